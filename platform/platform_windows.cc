#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/live_outputs.h"
#include "platform/platform.h"

namespace folva {

const char kLineEnd[] = "\r\n";

namespace {

// Paths: the program holds them in UTF-8, the system takes them in UTF-16.
// Every name goes through the wide-character calls, so that no name is
// mapped through the ANSI code page (where a letter outside it becomes
// another, or "?").
std::wstring wide_text(const std::string& text) {
  if (text.empty()) return std::wstring();
  // A name whose bytes are not UTF-8 (one read from an old catalogue) is
  // taken in the ANSI code page, as before the names were Unicode.
  UINT code_page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  const int size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (length <= 0) {
    code_page = CP_ACP;
    flags = 0;
    length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  }
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), size, &wide[0], length);
  return wide;
}

std::string utf8_text(const wchar_t* text, std::size_t size) {
  if (size == 0) return std::string();
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), &narrow[0], length, nullptr,
                      nullptr);
  return narrow;
}

std::string utf8_text(const wchar_t* text) { return utf8_text(text, std::wcslen(text)); }

bool is_separator(wchar_t c) { return c == L'/' || c == L'\\'; }

// True when a part of the path ends in a dot or a space (but is not "."
// or ".."), which the usual resolution of a path would drop.
bool has_trailing_dot_or_space(const std::wstring& path) {
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = begin;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::wstring part = path.substr(begin, end - begin);
    if (!part.empty() && part != L"." && part != L".." &&
        (part.back() == L'.' || part.back() == L' ')) {
      return true;
    }
    begin = end + 1;
  }
  return false;
}

// The path as the system takes it. A path with a part that ends in a dot or
// a space is given whole, in the "\\?\" form that the system takes as it
// stands: made absolute, its separators '\', "." and ".." resolved here,
// so that "a." names "a." and never "a".
std::wstring system_path(const std::string& path) {
  std::wstring wide = wide_text(path);
  if (!has_trailing_dot_or_space(wide) || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  std::wstring prefix;
  std::wstring rest;
  if (wide.size() >= 2 && wide[0] == L'\\' && wide[1] == L'\\') {
    prefix = L"\\\\?\\UNC\\";  // \\server\share\...
    rest = wide.substr(2);
  } else if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') {
    prefix = L"\\\\?\\" + wide.substr(0, 3);
    rest = wide.substr(3);
  } else {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring current(size, L'\0');
    current.resize(GetCurrentDirectoryW(size, &current[0]));
    if (current.size() < 2) return wide;
    if (wide.size() >= 2 && wide[1] == L':') return wide;  // "C:name": left to the system
    if (!wide.empty() && wide[0] == L'\\') {
      // From the root of the working directory's drive.
      if (current[1] != L':') return wide;
      prefix = L"\\\\?\\" + current.substr(0, 2) + L"\\";
      rest = wide.substr(1);
    } else if (current.size() >= 2 && current[0] == L'\\' && current[1] == L'\\') {
      prefix = L"\\\\?\\UNC\\";
      rest = current.substr(2) + L"\\" + wide;
    } else {
      prefix = L"\\\\?\\" + current.substr(0, 3);
      rest = current.substr(3) + L"\\" + wide;
    }
  }
  std::vector<std::wstring> parts;
  std::size_t begin = 0;
  while (begin <= rest.size()) {
    std::size_t end = rest.find(L'\\', begin);
    if (end == std::wstring::npos) end = rest.size();
    const std::wstring part = rest.substr(begin, end - begin);
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    begin = end + 1;
  }
  std::wstring whole = prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) whole += L'\\';
    whole += parts[i];
  }
  return whole;
}

std::wstring system_path(const char* path) { return system_path(std::string(path)); }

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
  // The superscripts in UTF-8, as the names now are, and as the single
  // bytes of the ANSI code page that a name not in UTF-8 is taken in.
  if (base.size() == 5 && base[3] == '\xc2') base.erase(3, 1);
  if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  const char number = base[3];
  return (number >= '0' && number <= '9') || number == '\xb9' || number == '\xb2' ||
         number == '\xb3';
}

// Marks an open file for deletion when its last handle closes (which the
// process's end does): the one way to delete a file whose handle shares no
// deletion.
bool delete_by_handle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

// Dates a table written in place at the earliest time there is and keeps
// its writes from dating it again (a time of all ones suspends that for the
// handle), so that a write cut short is never taken for a current table by
// --update; the commit dates it now.
void mark_unfinished(HANDLE handle) {
  FILETIME earliest{1, 0};
  SetFileTime(handle, nullptr, nullptr, &earliest);
  FILETIME suspend{0xFFFFFFFF, 0xFFFFFFFF};
  SetFileTime(handle, nullptr, nullptr, &suspend);
}

bool empty_by_handle(HANDLE handle) {
  FILE_END_OF_FILE_INFO end{};
  return SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) != 0;
}

// Ctrl-C, Ctrl-Break and the closing of the console window, on a thread of
// their own: once no other thread is naming or renaming a temporary file,
// none may any more (see live_outputs.h for the states); then every one
// goes, and the default handler ends the process.
void remove_every_live_output() {
  stop_naming();
  for (int slot = 0; slot < kLiveSlots; ++slot) {
    LiveOutput& live = g_live[slot];
    const int kind = live.kind;
    if (kind == kLiveNamed) {
      if (live.handle == -1 || !delete_by_handle(reinterpret_cast<HANDLE>(live.handle))) {
        DeleteFileW(system_path(live.name).c_str());
      }
    } else if (kind == kLiveInPlace) {
      wait_for_writes_in_place(slot);
      empty_by_handle(reinterpret_cast<HANDLE>(live.handle));
    }
  }
}

BOOL WINAPI remove_live_output(DWORD) {
  remove_every_live_output();
  return FALSE;
}

HANDLE handle_of(const OutputFile* file) { return reinterpret_cast<HANDLE>(file->handle); }

constexpr unsigned kNameAttempts = 100;

// Directories are separated by '/' or '\\'.
std::string temporary_name_for(const std::string& target, unsigned attempt) {
  return temporary_name(target, attempt, "/\\", GetCurrentProcessId());
}

bool is_regular_handle(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

bool g_sync = false;

// The names in a directory ("dir\\", "dir/" or "").
std::vector<std::string> list_directory(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(system_path(directory + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.cFileName[0] == L'.') names.push_back(utf8_text(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// A live run's temporary file is open without shared deletion, so that
// deleting it fails; one that a dead run left is deleted.
void remove_stale_temporaries(const std::string& target) {
  const std::size_t base = target.find_last_of("/\\") + 1;  // 0 when there is no directory
  const std::string directory = target.substr(0, base);
  for (const std::string& name : stale_candidates(directory, target.substr(base), list_directory)) {
    const std::string path = directory + name;
    const std::wstring wide = system_path(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
      DeleteFileW(wide.c_str());
    }
  }
}

// Gives the open temporary file the target's name, replacing what has it,
// through its own handle (which a rename by name could not open, as it
// shares no deletion).
bool rename_by_handle(HANDLE handle, const std::string& target) {
  const std::wstring name = system_path(target);
  if (name.empty()) return false;
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(WCHAR));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
  std::memcpy(rename->FileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  return SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

void set_output_sync(bool sync) { g_sync = sync; }

void remove_live_outputs() { remove_every_live_output(); }

bool is_memory_refusal(int error_code) {
  return error_code == ERROR_NOT_ENOUGH_MEMORY || error_code == ERROR_OUTOFMEMORY;
}

// The console's control handler has a thread of its own; no other thread
// takes the interruption.
unsigned hold_interruptions() { return 0; }
void release_interruptions(unsigned) {}

void platform_init() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleCtrlHandler(remove_live_output, TRUE);
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    // Not the command line the C library read: its own words, as they are.
    if (wide != nullptr) LocalFree(wide);
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(utf8_text(wide[i]));
  LocalFree(wide);
  return args;
}

std::string error_reason(int error_code) {
  if (error_code == kNotRegularFile) return "Not a regular file";
  wchar_t text[512];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error_code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     text, sizeof text / sizeof text[0], nullptr);
  std::string reason = utf8_text(text, length);
  // The system's texts end with a period and a line break.
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "Error " + std::to_string(static_cast<unsigned long>(error_code));
  return reason;
}

int stream_error_code() { return static_cast<int>(_doserrno); }

std::FILE* open_input(const char* name, int* error_code, std::uint64_t* size) {
  // Opened by hand first so that a pipe or a device is refused before the
  // C library could wait on it.
  const std::wstring wide = system_path(name);
  const HANDLE probe = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    *error_code = static_cast<int>(GetLastError());
    // A directory cannot be opened as a file: Windows says access is
    // denied, where the reason is that it is no regular file.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (*error_code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      *error_code = kNotRegularFile;
    }
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular = is_regular_handle(probe) && GetFileInformationByHandle(probe, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (!regular) {
    *error_code = kNotRegularFile;
    CloseHandle(probe);
    return nullptr;
  }
  if (size != nullptr) {
    *size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }
  // The C library reports its own failures in errno; the system's nearest
  // codes stand for them.
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(probe), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    *error_code = ERROR_TOO_MANY_OPEN_FILES;
    CloseHandle(probe);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "rb");
  if (file == nullptr) {
    *error_code = ERROR_NOT_ENOUGH_MEMORY;
    _close(fd);
  }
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

bool is_missing_file(int error_code) {
  return error_code == ERROR_FILE_NOT_FOUND || error_code == ERROR_PATH_NOT_FOUND;
}

FileKind inspect_file(const char* name, std::uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(system_path(name).c_str(), GetFileExInfoStandard, &data)) {
    return is_missing_file(static_cast<int>(GetLastError())) ? FileKind::kMissing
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

// Windows drops the dots and spaces that end a name ("X.txt." and "X.txt "
// open X.txt) and ignores the case of letters.
// Letters beyond ASCII are folded too ("Ωmega" and "ωMEGA" are one name),
// as the file system's own table of upper case does.
std::string file_name_key(const std::string& name) {
  std::string key = name;
  while (!key.empty() && (key.back() == '.' || key.back() == ' ')) key.pop_back();
  std::wstring wide = wide_text(key);
  if (!wide.empty()) {
    const int size = static_cast<int>(wide.size());
    std::wstring upper(wide.size(), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), size, &upper[0], size,
                      nullptr, nullptr, 0) == size) {
      return utf8_text(upper.c_str(), upper.size());
    }
  }
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool file_identity(const char* name, bool follow_links, FileId* id) {
  // No access asked for: the attributes and the index can be read even of
  // a file that another process holds without sharing.
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle = CreateFileW(system_path(name).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!ok) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool entry_facts(const char* name, EntryFacts* facts) {
  const HANDLE handle = CreateFileW(
      system_path(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!ok) return false;
  facts->id.volume = info.dwVolumeSerialNumber;
  facts->id.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts->names = info.nNumberOfLinks;
  // A reparse point is not told apart: the catalogue's files are then
  // compared with it as with any file.
  facts->is_link = false;
  return true;
}

// A listing here does not say which names are links.
bool list_possible_links(const std::string&, std::vector<std::string>*) { return false; }

// The directory ignores case and the dots and spaces at the end, which
// file_name_key accounts for; two links to one file have one identity.
bool is_same_file(const std::string& a, const std::string& b) {
  if (file_name_key(a) == file_name_key(b)) return true;
  FileId id_a;
  FileId id_b;
  return file_identity(a.c_str(), false, &id_a) && file_identity(b.c_str(), false, &id_b) &&
         id_a == id_b;
}

bool output_begin(const char* target, OutputFile* file) {
  file->target = target;
  file->temporary.clear();
  file->in_place = false;
  file->handle = -1;
  file->error_code = 0;
  const std::wstring wide_target = system_path(target);
  const DWORD attributes = GetFileAttributesW(wide_target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                               FILE_ATTRIBUTE_DEVICE)) != 0) {
    // What opening it for writing would give.
    file->error_code = ERROR_ACCESS_DENIED;
    return false;
  }
  remove_stale_temporaries(file->target);
  file->live_slot = claim_slot();
  const DWORD access = file->readable ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = temporary_name_for(file->target, attempt);
    if (!begin_naming()) {
      file->error_code = ERROR_OPERATION_ABORTED;  // an interruption has begun
      release_slot(file);
      return false;
    }
    set_live_named(file->live_slot, name);
    // Without shared deletion: while this handle is open no other run can
    // delete the file, which tells it from one that a dead run left.
    const HANDLE handle = CreateFileW(system_path(name).c_str(), access | DELETE, FILE_SHARE_READ,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (handle != INVALID_HANDLE_VALUE) {
      set_live_handle(file->live_slot, reinterpret_cast<std::intptr_t>(handle));
    } else {
      clear_live(file->live_slot);
    }
    end_naming();
    if (handle != INVALID_HANDLE_VALUE) {
      file->temporary = name;
      file->handle = reinterpret_cast<std::intptr_t>(handle);
      return true;
    }
    file->error_code = static_cast<int>(error);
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
  if (!begin_naming()) {
    file->error_code = ERROR_OPERATION_ABORTED;  // an interruption has begun
    release_slot(file);
    return false;
  }
  const HANDLE handle = CreateFileW(wide_target.c_str(), access, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !is_regular_handle(handle) ||
      !GetFileInformationByHandle(handle, &info) || info.nNumberOfLinks != 1 ||
      !SetEndOfFile(handle)) {
    // A handle that is not a regular file's, or one of several names, is
    // refused as the directory refused a new file.
    const DWORD error = GetLastError();
    file->error_code = handle == INVALID_HANDLE_VALUE || error != ERROR_SUCCESS
                           ? static_cast<int>(error)
                           : ERROR_ACCESS_DENIED;
    end_naming();
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    release_slot(file);
    return false;
  }
  mark_unfinished(handle);
  set_live_in_place(file->live_slot, reinterpret_cast<std::intptr_t>(handle));
  end_naming();
  file->in_place = true;
  file->handle = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

bool output_write(OutputFile* file, const char* data, std::size_t size) {
  return counted_write(
      file,
      [&] {
        constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
        while (size > 0) {
          const DWORD chunk = static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk);
          DWORD wrote = 0;
          if (!WriteFile(handle_of(file), data, chunk, &wrote, nullptr) || wrote == 0) {
            file->error_code = wrote == 0 ? ERROR_DISK_FULL : static_cast<int>(GetLastError());
            return false;
          }
          data += wrote;
          size -= wrote;
        }
        return true;
      },
      ERROR_OPERATION_ABORTED, &file->error_code);
}

bool output_write_at(OutputFile* file, std::uint64_t offset, const char* data, std::size_t size) {
  return counted_write(
      file,
      [&] {
        constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
        while (size > 0) {
          const DWORD chunk = static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk);
          OVERLAPPED at{};
          at.Offset = static_cast<DWORD>(offset);
          at.OffsetHigh = static_cast<DWORD>(offset >> 32);
          DWORD wrote = 0;
          if (!WriteFile(handle_of(file), data, chunk, &wrote, &at) || wrote == 0) {
            file->error_code = wrote == 0 ? ERROR_DISK_FULL : static_cast<int>(GetLastError());
            return false;
          }
          data += wrote;
          size -= wrote;
          offset += wrote;
        }
        return true;
      },
      ERROR_OPERATION_ABORTED, &file->error_code);
}

bool output_read_at(OutputFile* file, std::uint64_t offset, char* data, std::size_t size) {
  constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(handle_of(file), data, chunk, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      file->error_code = static_cast<int>(GetLastError());
      return false;
    }
    if (got == 0) break;  // the end of the file: the rest reads as zeros
    data += got;
    size -= got;
    offset += got;
  }
  std::memset(data, 0, size);
  return true;
}

bool output_reserve(OutputFile*, std::uint64_t) { return false; }

bool output_set_size(OutputFile* file, std::uint64_t size) {
  return counted_write(
      file,
      [&] {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        if (SetFileInformationByHandle(handle_of(file), FileEndOfFileInfo, &end, sizeof end) != 0) {
          return true;
        }
        file->error_code = static_cast<int>(GetLastError());
        return false;
      },
      ERROR_OPERATION_ABORTED, &file->error_code);
}

bool output_commit(OutputFile* file) {
  const HANDLE handle = handle_of(file);
  file->handle = -1;
  // Under --sync the bytes reach the device before the file has a name
  // that a reader could take for the table.
  const bool flushed = !g_sync || FlushFileBuffers(handle) != 0;
  if (!flushed) file->error_code = static_cast<int>(GetLastError());
  if (file->in_place) {
    // A failure in place leaves the file empty; a complete one is dated now.
    if (!flushed) empty_by_handle(handle);
    if (flushed) {
      FILETIME now{};
      GetSystemTimeAsFileTime(&now);
      SetFileTime(handle, nullptr, nullptr, &now);
    }
    // Complete: the handler lets it be before its handle can be reused.
    release_slot(file);
    const bool closed = CloseHandle(handle) != 0;
    if (!closed) file->error_code = static_cast<int>(GetLastError());
    return closed && flushed;
  }
  // Renamed under the naming lock, so that the handler never deletes a
  // file that has just become the table.
  bool ok = flushed;
  if (ok && !begin_naming()) {
    file->error_code = ERROR_OPERATION_ABORTED;  // an interruption has begun
    ok = false;
  } else if (ok) {
    ok = rename_by_handle(handle, file->target);
    if (ok) {
      clear_live(file->live_slot);
    } else {
      file->error_code = static_cast<int>(GetLastError());
    }
    end_naming();
  }
  if (!ok) delete_by_handle(handle);
  if (CloseHandle(handle) == 0 && ok) {
    file->error_code = static_cast<int>(GetLastError());
    ok = false;
  }
  release_slot(file);
  file->temporary.clear();
  return ok;
}

void output_discard(OutputFile* file) {
  const HANDLE handle = handle_of(file);
  file->handle = -1;
  if (file->in_place) {
    empty_by_handle(handle);
  } else {
    delete_by_handle(handle);
  }
  CloseHandle(handle);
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

bool stderr_is_console() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

const char kDirectorySeparator[] = "\\";

std::string join_path(const std::string& directory, const std::string& name) {
  if (directory.empty() || name.empty()) return name;
  const bool absolute = name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':');
  if (absolute) return name;
  const char last = directory.back();
  return last == '/' || last == '\\' || last == ':' ? directory + name : directory + "\\" + name;
}

bool change_directory(const std::string& path, int* error_code) {
  if (SetCurrentDirectoryW(system_path(path).c_str())) return true;
  *error_code = static_cast<int>(GetLastError());
  return false;
}

bool make_directories(const std::string& path, int* error_code) {
  // Each missing directory from the top down; a drive ("C:") or a
  // separator alone is there already.
  for (std::size_t end = path.find_first_of("/\\", 1);; end = path.find_first_of("/\\", end + 1)) {
    const std::string part = path.substr(0, end);
    const bool is_drive = part.size() == 2 && part[1] == ':';
    if (!part.empty() && !is_drive && !CreateDirectoryW(system_path(part).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      *error_code = static_cast<int>(GetLastError());
      return false;
    }
    if (end == std::string::npos) break;
  }
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return true;
  }
  *error_code = ERROR_DIRECTORY;
  return false;
}

bool directory_id(const std::string& path, DirectoryId* id) {
  // A directory opens only with backup semantics; nothing is read.
  const HANDLE handle = CreateFileW(system_path(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(handle, &info) &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(handle);
  if (!ok) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool read_subdirectories(const std::string& path, std::vector<std::string>* names, DirectoryId* id,
                         int* error_code) {
  names->clear();
  if (!directory_id(path, id)) {
    *error_code = static_cast<int>(GetLastError());
    return false;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(system_path(join_path(path, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    *error_code = static_cast<int>(GetLastError());
    return false;
  }
  do {
    const wchar_t* name = found.cFileName;
    if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
    // Junctions and symbolic links are reparse points: not followed.
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      names->push_back(utf8_text(name));
    }
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    *error_code = static_cast<int>(error);
    return false;
  }
  return true;
}

bool file_stamp(const char* name, bool follow_links, FileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(system_path(name).c_str(), GetFileExInfoStandard, &data)) return false;
  const DWORD other = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                      (follow_links ? 0 : FILE_ATTRIBUTE_REPARSE_POINT);
  stamp->regular = (data.dwFileAttributes & other) == 0;
  stamp->links = 2;  // not learnt without opening the file: taken as more than one
  stamp->size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime;  // 100 ns since 1601
  stamp->modified = {static_cast<std::int64_t>(ticks / 10000000),
                     static_cast<std::int64_t>(ticks % 10000000) * 100};
  return true;
}

bool is_regular_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

namespace {

// Whether `name` in `parent` may be walked into: `parent` is still the
// directory `parent_id`, and `name` a directory that is no reparse point.
// Checked by name: a handle-based walk is still to come here.
SubdirectoryKind check_subdirectory(const std::string& parent, const DirectoryId& parent_id,
                                    const std::string& name) {
  DirectoryId now;
  if (!directory_id(parent, &now) || !same_directory_id(now, parent_id)) {
    return SubdirectoryKind::kMissing;
  }
  const DWORD attributes = GetFileAttributesW(system_path(join_path(parent, name)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return SubdirectoryKind::kMissing;
  }
  return SubdirectoryKind::kDirectory;
}

}  // namespace

SubdirectoryKind read_subdirectories_in(const std::string& parent, const DirectoryId& parent_id,
                                        const std::string& name, std::vector<std::string>* names,
                                        DirectoryId* id, int* error_code) {
  names->clear();
  const SubdirectoryKind kind = check_subdirectory(parent, parent_id, name);
  if (kind != SubdirectoryKind::kDirectory) return kind;
  return read_subdirectories(join_path(parent, name), names, id, error_code)
             ? SubdirectoryKind::kDirectory
             : SubdirectoryKind::kUnreadable;
}

bool holds_regular_file_in(const std::string& parent, const DirectoryId& parent_id,
                           const std::string& name, const char* file) {
  return check_subdirectory(parent, parent_id, name) == SubdirectoryKind::kDirectory &&
         is_regular_file(join_path(join_path(parent, name), file));
}

bool wait_for_console_enter(int* error_code) {
  HANDLE console =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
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

void* load_library(const char* soname, std::string* reason) {
  HMODULE module = LoadLibraryW(wide_text(soname).c_str());
  if (module == nullptr) *reason = error_reason(static_cast<int>(GetLastError()));
  return reinterpret_cast<void*>(module);
}

void* library_symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace folva
