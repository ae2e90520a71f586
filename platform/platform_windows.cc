#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cctype>
#include <csignal>
#include <cstring>

#include "platform/live_outputs.h"
#include "platform/platform.h"

namespace folva {

const char kLineEnd[] = "\r\n";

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

// Ctrl-C, Ctrl-Break and the closing of the console window: the temporary
// files go (they were opened for shared deletion, so they vanish when the
// process ends), then the default handler ends the process.
BOOL WINAPI remove_live_output(DWORD) {
  for (LiveOutput& live : g_live) {
    const int kind = live.kind;
    if (kind == kLiveNamed) {
      DeleteFileA(live.name);
    } else if (kind == kLiveInPlace) {
      FILE_END_OF_FILE_INFO end{};
      SetFileInformationByHandle(reinterpret_cast<HANDLE>(live.handle), FileEndOfFileInfo, &end,
                                 sizeof end);
    }
  }
  return FALSE;
}

HANDLE handle_of(const OutputFile* file) { return reinterpret_cast<HANDLE>(file->handle); }

constexpr unsigned kNameAttempts = 100;

// Directories are separated by '/' or '\\'.
std::string temporary_name_for(const std::string& target, unsigned attempt) {
  return temporary_name(target, attempt, "/\\", GetCurrentProcessId());
}

bool is_regular_handle(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

}  // namespace

void platform_init() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleCtrlHandler(remove_live_output, TRUE);
}

std::FILE* open_input(const char* name) {
  // Opened by hand first so that a pipe or a device is refused before the
  // C library could wait on it.
  const HANDLE probe = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular = is_regular_handle(probe) && GetFileInformationByHandle(probe, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (!regular) {
    CloseHandle(probe);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(probe), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(probe);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "rb");
  if (file == nullptr) _close(fd);
  return file;
}

bool regular_file_size(std::FILE* file, std::uint64_t* size) {
  struct _stat64 info;
  if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFREG) == 0 || info.st_size < 0) {
    return false;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

FileKind inspect_file(const char* name, std::uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKind::kMissing
                                                                          : FileKind::kOther;
  }
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return FileKind::kOther;
  }
  *size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return FileKind::kRegular;
}

bool is_plain_file_name(const std::string& name) {
  return name.find_first_of("/\\:") == std::string::npos && !is_device_name(name);
}

std::string file_name_key(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// The directory ignores case, which file_name_key already accounts for; hard
// links are rare enough on the scans' disks to be left to it too.
bool is_same_file(const std::string& a, const std::string& b) {
  return file_name_key(a) == file_name_key(b);
}

bool output_begin(const char* target, OutputFile* file) {
  file->target = target;
  file->temporary.clear();
  file->in_place = false;
  file->handle = -1;
  const DWORD attributes = GetFileAttributesA(target);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                               FILE_ATTRIBUTE_DEVICE)) != 0) {
    return false;
  }
  file->live_slot = claim_slot();
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = temporary_name_for(file->target, attempt);
    set_live_named(file->live_slot, name);
    const HANDLE handle =
        CreateFileA(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file->temporary = name;
      file->handle = reinterpret_cast<std::intptr_t>(handle);
      return true;
    }
    const DWORD error = GetLastError();
    clear_live(file->live_slot);
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    if (error != ERROR_ACCESS_DENIED || !exists) {
      release_slot(file);
      return false;
    }
    break;
  }
  // The directory refuses new files: the existing table is written in place,
  // unless it is a link, which is never written through.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    release_slot(file);
    return false;
  }
  const HANDLE handle = CreateFileA(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !is_regular_handle(handle) ||
      !GetFileInformationByHandle(handle, &info) || info.nNumberOfLinks != 1 ||
      !SetEndOfFile(handle)) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    release_slot(file);
    return false;
  }
  set_live_in_place(file->live_slot, reinterpret_cast<std::intptr_t>(handle));
  file->in_place = true;
  file->handle = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

bool output_write(OutputFile* file, const char* data, std::size_t size) {
  constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk);
    DWORD wrote = 0;
    if (!WriteFile(handle_of(file), data, chunk, &wrote, nullptr) || wrote == 0) return false;
    data += wrote;
    size -= wrote;
  }
  return true;
}

bool output_write_at(OutputFile* file, std::uint64_t offset, const char* data, std::size_t size) {
  constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD wrote = 0;
    if (!WriteFile(handle_of(file), data, chunk, &wrote, &at) || wrote == 0) return false;
    data += wrote;
    size -= wrote;
    offset += wrote;
  }
  return true;
}

bool output_reserve(OutputFile*, std::uint64_t) { return false; }

bool output_set_size(OutputFile* file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(handle_of(file), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool output_commit(OutputFile* file) {
  const HANDLE handle = handle_of(file);
  file->handle = -1;
  if (file->in_place) {
    // Complete: the handler lets it be before its handle can be reused.
    release_slot(file);
    return CloseHandle(handle) != 0;
  }
  const bool closed = CloseHandle(handle) != 0;
  const bool ok = closed && MoveFileExA(file->temporary.c_str(), file->target.c_str(),
                                        MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileA(file->temporary.c_str());
  release_slot(file);
  file->temporary.clear();
  return ok;
}

void output_discard(OutputFile* file) {
  const HANDLE handle = handle_of(file);
  file->handle = -1;
  if (file->in_place) {
    FILE_END_OF_FILE_INFO end{};
    SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end);
  }
  CloseHandle(handle);
  if (!file->temporary.empty()) DeleteFileA(file->temporary.c_str());
  release_slot(file);
  file->temporary.clear();
}

unsigned usable_cores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  unsigned count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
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
