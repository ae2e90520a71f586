#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cctype>

#include "platform/platform.h"

namespace folva {
namespace {

// Names that Windows maps to devices whatever extension follows them
// ("CON", "NUL.txt", "com1"): reading or writing them would not touch a file.
// The serial and parallel ports take a digit, 0 as well, or one of the
// superscripts 1, 2 and 3 of the ANSI code page (bytes B9, B2 and B3).
bool is_device_name(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$") {
    return true;
  }
  if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  const char number = base[3];
  return (number >= '0' && number <= '9') || number == '\xb9' || number == '\xb2' ||
         number == '\xb3';
}

}  // namespace

void platform_init() { _setmode(_fileno(stdout), _O_BINARY); }

std::FILE* open_input(const char* name) { return std::fopen(name, "rb"); }

std::FILE* create_output(const char* name) { return std::fopen(name, "wb"); }

// ---- Stand-in for the replacement output (see platform.h). ----

namespace {

HANDLE file_handle(const OutputFile* file) { return reinterpret_cast<HANDLE>(file->handle); }

// WriteFile takes at most a DWORD at a time.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

}  // namespace

bool output_create(const std::string& name, OutputFile* file) {
  file->name = name;
  file->temp_name = name + ".tmp";
  // A table that may not be written is not replaced either.
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  HANDLE handle = CreateFileA(file->temp_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  file->handle = reinterpret_cast<std::intptr_t>(handle);
  if (handle == INVALID_HANDLE_VALUE) {
    file->handle = -1;
    return false;
  }
  return true;
}

bool output_write(OutputFile* file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD part = static_cast<DWORD>(size < kLargestWrite ? size : kLargestWrite);
    DWORD done = 0;
    if (!WriteFile(file_handle(file), data, part, &done, nullptr) || done == 0) return false;
    data += done;
    size -= done;
  }
  return true;
}

bool output_write_at(OutputFile* file, std::uint64_t offset, const char* data, std::size_t size) {
  // With an OVERLAPPED offset on a synchronous handle each call writes at
  // its own position, whatever other threads do with the file pointer.
  while (size > 0) {
    const DWORD part = static_cast<DWORD>(size < kLargestWrite ? size : kLargestWrite);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    if (!WriteFile(file_handle(file), data, part, &done, &at) || done == 0) return false;
    data += done;
    size -= done;
    offset += done;
  }
  return true;
}

bool output_reserve(OutputFile*, std::uint64_t) { return false; }

bool output_set_size(OutputFile* file, std::uint64_t size) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(file_handle(file), position, nullptr, FILE_BEGIN) &&
         SetEndOfFile(file_handle(file));
}

bool output_commit(OutputFile* file) {
  const bool closed = CloseHandle(file_handle(file)) != 0;
  file->handle = -1;
  if (closed &&
      MoveFileExA(file->temp_name.c_str(), file->name.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return true;
  }
  DeleteFileA(file->temp_name.c_str());
  return false;
}

void output_discard(OutputFile* file) {
  if (file->handle != -1) CloseHandle(file_handle(file));
  file->handle = -1;
  DeleteFileA(file->temp_name.c_str());
}

// ---- End of the stand-in. ----

bool regular_file_size(std::FILE* file, std::uint64_t* size) {
  struct _stat64 info;
  if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFREG) == 0 || info.st_size < 0) {
    return false;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool is_plain_file_name(const std::string& name) {
  return name.find_first_of("/\\:") == std::string::npos && !is_device_name(name);
}

bool stdout_is_console() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool wait_for_console_enter(int* error_code) {
  HANDLE console =
      CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    *error_code = static_cast<int>(GetLastError());
    return false;
  }
  char byte = 0;
  DWORD got = 0;
  const BOOL ok = ReadFile(console, &byte, 1, &got, nullptr);
  const DWORD read_error = GetLastError();
  CloseHandle(console);
  if (!ok) {
    *error_code = static_cast<int>(read_error);
    return false;
  }
  return true;
}

}  // namespace folva
