// The few places where the program depends on the operating system. Each
// operation has one POSIX and one Windows implementation; nothing outside
// this folder tests which system it runs on.
#ifndef FOLVA_PLATFORM_PLATFORM_H_
#define FOLVA_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace folva {

// How the command-line modes end their lines, as the platform's own tools
// do (the tables and the dialogue always use CR LF).
extern const char kLineEnd[];

// A table written in place is dated before every data file until it is
// complete (where the run may set its times: on POSIX the file's owner),
// and an interruption empties it, so that --update never takes a table
// cut short for a current one.

// Prepares the process before anything else runs: standard descriptors that
// are closed are opened on the null device (so that no file the program
// opens can take their place); a file size limit makes a write fail
// instead of ending the process; the interrupting signals (Ctrl-C) remove a
// table's temporary file before they take their usual effect; on Windows
// standard output and standard error are switched to binary mode so that
// the CR LF the program writes is never doubled.
void platform_init();

// The program's arguments after its name, in UTF-8 (on Windows read from
// the system's wide-character command line, so that no name is mapped
// through the ANSI code page; elsewhere argv as it stands).
std::vector<std::string> program_arguments(int argc, char** argv);

// The error code given for a file refused because it is not a regular file
// (a directory, a FIFO, a device, a socket), which the system itself opened
// without an error.
inline constexpr int kNotRegularFile = -1;

// The system's reason for an error code (errno on POSIX systems, a
// GetLastError code on Windows, or kNotRegularFile), as one line of text
// without a final period: "No such file or directory".
std::string error_reason(int error_code);

// The system's error code behind the C library's last failed read or write
// on a stream (ferror set): errno, or on Windows the code the system gave
// the library.
int stream_error_code();

// Opens an existing regular file (a link to one is fine) by a name relative
// to the working directory for reading in binary mode. A directory, a FIFO,
// a device or a socket is refused at once, without blocking. With `size`,
// the file's size in bytes, as the opening saw it. On failure, nullptr
// with the system's error code in *error_code.
std::FILE* open_input(const char* name, int* error_code, std::uint64_t* size = nullptr);

// The size in bytes of an open regular file; false when the file is not a
// regular file or its size cannot be learnt.
bool regular_file_size(std::FILE* file, std::uint64_t* size);

// True when the error code says that there is no file by the name given
// (ENOENT; on Windows, no such file or no such path).
bool is_missing_file(int error_code);

// What a name in the working directory is, seen without opening it.
enum class FileKind {
  kMissing,  // nothing by that name
  kRegular,  // a regular file that can be read (*size is set)
  kOther,    // a directory, a device, a FIFO, or a file that cannot be read
};
FileKind inspect_file(const char* name, std::uint64_t* size);

// When a file was last written, to the file system's full resolution
// (nanoseconds on POSIX, 100 ns on Windows), for --update's comparisons.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};
inline bool operator<(const FileTime& a, const FileTime& b) {
  return a.seconds != b.seconds ? a.seconds < b.seconds : a.nanoseconds < b.nanoseconds;
}

// A directory entry as --update looks at it, without opening it.
struct FileStamp {
  bool regular = false;     // a regular file (with follow_links false: not a link to one)
  std::uint64_t links = 0;  // its names (hard links)
  std::uint64_t size = 0;
  FileTime modified;
};

// The stamp of `name` (a link followed, or with follow_links false the
// entry itself); false when there is nothing by that name or it cannot be
// looked at.
bool file_stamp(const char* name, bool follow_links, FileStamp* stamp);

// True when `name` names a file in the working directory and nothing else:
// no directory separator, no drive, no device.
bool is_plain_file_name(const std::string& name);

// The form in which the file system compares a plain name: two names name
// the same directory entry when their keys are equal (on Windows, which
// ignores the case of letters, the key has them in upper case).
std::string file_name_key(const std::string& name);

// What tells one file from another whatever its names: the device and the
// inode on POSIX, the volume's serial number and the file index on Windows.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
};
inline bool operator==(const FileId& a, const FileId& b) {
  return a.volume == b.volume && a.file == b.file;
}
inline bool operator<(const FileId& a, const FileId& b) {
  return a.volume != b.volume ? a.volume < b.volume : a.file < b.file;
}

// The identity of the file that `name` leads to, links followed, or with
// follow_links false of the directory entry itself (a link is a file of its
// own); false when there is none.
bool file_identity(const char* name, bool follow_links, FileId* id);

// A directory entry as it stands, a link not followed: its identity, how
// many names its file has (hard links), and whether it is a symbolic link.
// False when there is none.
struct EntryFacts {
  FileId id;
  std::uint64_t names = 0;
  bool is_link = false;
};
bool entry_facts(const char* name, EntryFacts* facts);

// The names in `directory` ("" for the working directory) that are
// symbolic links, or whose type the listing does not say, into *names, in
// one pass over the directory without a look at each file. False where a
// listing cannot tell links apart (Windows): then any name may be one.
bool list_possible_links(const std::string& directory, std::vector<std::string>* names);

// True when the two names, plain or both in one directory (`dir/a` and
// `dir/b`), lead to one existing file: a directory that ignores the case of
// letters (FAT, even on Linux) gives names that differ only in case one
// entry, and two links to one file are that file too.
bool is_same_file(const std::string& a, const std::string& b);

// A file being written in place of `target`. The bytes go to a new
// temporary file in the same directory, which output_commit renames over
// the target only when it is complete: until then the target, whatever it
// is (an older table, a link), stays untouched, and a link named like the
// target is replaced, never written through. Where the directory refuses
// new files but the target is a writable regular file of its own, the
// target is emptied and written in place instead (in_place).
//
// States: output_begin -> live (registered, so that an interrupting signal
// removes the temporary file, or empties an in-place target; several may be
// live at once, on different threads) ->
// output_commit (renamed into place) or output_discard (removed); either
// leaves it closed and unregistered. platform/live_outputs.h draws the
// states as the interruption handler sees them.
struct OutputFile {
  std::intptr_t handle = -1;  // descriptor or HANDLE
  std::string target;
  std::string temporary;  // the temporary file's name; empty while it has none
  bool in_place = false;
  int replaced_mode = -1;       // the permission bits of the file replaced; -1: none was there
  bool target_existed = false;  // anything of the target's name, when the file was begun
  int live_slot = -1;           // where the signal handler finds it
  // Set before output_begin for a file that is read back as it is written
  // (output_read_at): it is opened for reading too.
  bool readable = false;
  // The system's error code of the last of output_begin, output_write,
  // output_set_size and output_commit that failed.
  int error_code = 0;
};

// With `sync`, every table is flushed to the device before it takes its
// name, and (POSIX) its directory after, so that a power loss leaves the
// old table or the new one; without, the system writes them back when it
// will. Set once, before any output is begun.
void set_output_sync(bool sync);

// Before creating its own, removes the temporary files of `target` that
// runs which died have left (each named as temporary_name gives it and held
// by no process: a live run holds a lock on each of its temporary files
// for as long as it has it, flock on POSIX, a handle that shares no
// deletion on Windows). Then creates the temporary file for `target`; false when no file can be
// written for it (then nothing was changed).
bool output_begin(const char* target, OutputFile* file);

// Writes the whole buffer at the end of what was written; false on failure.
bool output_write(OutputFile* file, const char* data, std::size_t size);

// Writes the whole buffer at `offset`, whatever was written before, for a
// file written out of order (the NeXus file); false on failure.
bool output_write_at(OutputFile* file, std::uint64_t offset, const char* data, std::size_t size);

// Reads `size` bytes at `offset` of a file begun `readable`, the bytes
// past its end as zeros; false on failure.
bool output_read_at(OutputFile* file, std::uint64_t offset, char* data, std::size_t size);

// Reserves `size` bytes for the file where the file system does so cheaply
// (without writing zeros); returns false, harmlessly, where it does not.
bool output_reserve(OutputFile* file, std::uint64_t size);

// Makes the file exactly `size` bytes long.
bool output_set_size(OutputFile* file, std::uint64_t size);

// Closes the file and gives it the target's name, keeping the permission
// bits of the file it replaces. False when that failed; then the file was
// discarded and the target is as it was.
bool output_commit(OutputFile* file);

// Closes and removes the temporary file (an in-place target is left empty).
void output_discard(OutputFile* file);

// For an end of the process that must not leave temporary files: stops
// the naming of new ones for good and removes every live one (an in-place
// target is emptied), as an interrupting signal does.
void remove_live_outputs();

// True when the system's error code says that memory was refused.
bool is_memory_refusal(int error_code);

// The interrupting signals held back on the calling thread while it starts
// threads, which inherit that and so never take one: the signals go to
// the threads that never start others' work (the main thread), where the
// handler runs. Returns what release_interruptions needs to put the
// calling thread back as it was. Nothing to do on Windows.
unsigned hold_interruptions();
void release_interruptions(unsigned held);

// The processor cores this process may run on (its affinity, where the
// system has one), or 0 when that cannot be learnt.
unsigned usable_cores();

// True when standard output is an interactive console or terminal.
bool stdout_is_console();

// True when standard error is an interactive console or terminal.
bool stderr_is_console();

// The separator this system writes between a directory and a name.
extern const char kDirectorySeparator[];

// `name` in `directory`: `name` alone when `directory` is empty (the
// working directory), when `name` is absolute, and when `name` is empty
// (which opens nothing: an entry with an empty data name is missing
// wherever its catalogue is, and never the directory itself); else the two
// joined by kDirectorySeparator unless `directory` already ends in a
// separator. Every path of a file in a directory is made here.
std::string join_path(const std::string& directory, const std::string& name);

// Makes `path` the working directory. False with the system's error code
// in *error_code.
bool change_directory(const std::string& path, int* error_code);

// Creates the directory `path` and every missing directory above it; one
// that exists already is fine. Under set_output_sync (POSIX) each directory
// made is flushed in its parent before this returns. False with the
// system's error code.
bool make_directories(const std::string& path, int* error_code);

// What tells two paths to one directory apart from paths to two: the
// volume and the file's number on it.
struct DirectoryId {
  std::uint64_t volume = 0;
  std::uint64_t node = 0;
};
inline bool same_directory_id(const DirectoryId& a, const DirectoryId& b) {
  return a.volume == b.volume && a.node == b.node;
}

// The identity of the directory `path` (a link to one is followed); false
// when it is not a directory or cannot be looked at.
bool directory_id(const std::string& path, DirectoryId* id);

// The names of the directories in the directory `path`, in no particular
// order: directories themselves only, never a symbolic link (or another
// reparse point) to one, nor "." and "..". Sets *id to the identity of
// `path`. False with the system's error code when it cannot be read.
bool read_subdirectories(const std::string& path, std::vector<std::string>* names, DirectoryId* id,
                         int* error_code);

// Whether `path` names a regular file (a link to one is followed), looked at
// without opening it.
bool is_regular_file(const std::string& path);

// The directory `name` in the directory `parent`, reached through `parent`
// opened and found to be still the directory `parent_id` (not one put in
// its place since), and then `name` opened relative to it without
// following a symbolic link (POSIX: openat with O_NOFOLLOW | O_DIRECTORY).
// What was found there; kMissing also when `parent` is no longer
// `parent_id` or `name` is now a link or no directory: what is walked
// never leads out of where it began.
enum class SubdirectoryKind { kDirectory, kMissing, kUnreadable };

// read_subdirectories of the directory `name` in `parent` reached so.
// kUnreadable with the system's error code when it cannot be read.
SubdirectoryKind read_subdirectories_in(const std::string& parent, const DirectoryId& parent_id,
                                        const std::string& name, std::vector<std::string>* names,
                                        DirectoryId* id, int* error_code);

// Whether the directory `name` in `parent`, reached so, holds a regular file
// `file` (a link to one is followed, as is_regular_file does).
bool holds_regular_file_in(const std::string& parent, const DirectoryId& parent_id,
                           const std::string& name, const char* file);

// Opens the console's own input device (not standard input) and reads one
// byte from it, which returns when the user presses Enter. Returns true when
// the byte was read or the device reached end of file; otherwise false with
// the system's error code in *error_code.
bool wait_for_console_enter(int* error_code);

// Loads the shared library `soname` (a library that only some runs need,
// so that the others do not load it at their start). Returns its handle,
// or nullptr with what the loader said in *reason.
void* load_library(const char* soname, std::string* reason);

// The address of `name` in a library of load_library, or nullptr.
void* library_symbol(void* library, const char* name);

}  // namespace folva

#endif  // FOLVA_PLATFORM_PLATFORM_H_
