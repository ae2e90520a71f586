#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Marks an open file for deletion when its last handle closes (which the
// process's end does): the one way to delete a file whose handle shares no
// deletion.
bool delete_by_handle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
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
        DeleteFileA(live.name);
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
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((directory + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.cFileName[0] == '.') names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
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
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
      DeleteFileA(path.c_str());
    }
  }
}

// Gives the open temporary file the target's name, replacing what has it,
// through its own handle (which a rename by name could not open, as it
// shares no deletion).
bool rename_by_handle(HANDLE handle, const std::string& target) {
  const int length = MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) +
                                    static_cast<std::size_t>(length) * sizeof(WCHAR));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(static_cast<std::size_t>(length - 1) * sizeof(WCHAR));
  if (MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, rename->FileName, length) != length) {
    return false;
  }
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

std::string error_reason(int error_code) {
  if (error_code == kNotRegularFile) return "Not a regular file";
  char text[512];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error_code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     text, sizeof text, nullptr);
  std::string reason(text, length);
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
  const HANDLE probe = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    *error_code = static_cast<int>(GetLastError());
    // A directory cannot be opened as a file: Windows says access is
    // denied, where the reason is that it is no regular file.
    const DWORD attributes = GetFileAttributesA(name);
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
  if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data)) {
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
std::string file_name_key(const std::string& name) {
  std::string key = name;
  while (!key.empty() && (key.back() == '.' || key.back() == ' ')) key.pop_back();
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool file_identity(const char* name, bool follow_links, FileId* id) {
  // No access asked for: the attributes and the index can be read even of
  // a file that another process holds without sharing.
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, flags, nullptr);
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
  const HANDLE handle = CreateFileA(
      name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
  const DWORD attributes = GetFileAttributesA(target);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                               FILE_ATTRIBUTE_DEVICE)) != 0) {
    // What opening it for writing would give.
    file->error_code = ERROR_ACCESS_DENIED;
    return false;
  }
  remove_stale_temporaries(file->target);
  file->live_slot = claim_slot();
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
    const HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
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
  const HANDLE handle = CreateFileA(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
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
    // A failure in place leaves the file empty.
    if (!flushed) empty_by_handle(handle);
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
  if (SetCurrentDirectoryA(path.c_str())) return true;
  *error_code = static_cast<int>(GetLastError());
  return false;
}

bool make_directories(const std::string& path, int* error_code) {
  // Each missing directory from the top down; a drive ("C:") or a
  // separator alone is there already.
  for (std::size_t end = path.find_first_of("/\\", 1);; end = path.find_first_of("/\\", end + 1)) {
    const std::string part = path.substr(0, end);
    const bool is_drive = part.size() == 2 && part[1] == ':';
    if (!part.empty() && !is_drive && !CreateDirectoryA(part.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      *error_code = static_cast<int>(GetLastError());
      return false;
    }
    if (end == std::string::npos) break;
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return true;
  }
  *error_code = ERROR_DIRECTORY;
  return false;
}

bool directory_id(const std::string& path, DirectoryId* id) {
  // A directory opens only with backup semantics; nothing is read.
  const HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA(join_path(path, "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    *error_code = static_cast<int>(GetLastError());
    return false;
  }
  do {
    const char* name = found.cFileName;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    // Junctions and symbolic links are reparse points: not followed.
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      names->emplace_back(name);
    }
  } while (FindNextFileA(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    *error_code = static_cast<int>(error);
    return false;
  }
  return true;
}

bool is_regular_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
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
  const DWORD attributes = GetFileAttributesA(join_path(parent, name).c_str());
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
