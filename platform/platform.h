// The few places where the program depends on the operating system. Each
// operation has one POSIX and one Windows implementation; nothing outside
// this folder tests which system it runs on.
#ifndef FOLVA_PLATFORM_PLATFORM_H_
#define FOLVA_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace folva {

// Prepares the standard streams: on Windows standard output is switched to
// binary mode so that the CR LF the program writes is never doubled.
void platform_init();

// Opens an existing file by a name relative to the working directory for
// reading in binary mode. A directory does not count as a file (it cannot be
// opened as one on Windows, and is refused the same way elsewhere).
std::FILE* open_input(const char* name);

// Creates or empties a file for writing, in binary mode: every byte written
// reaches the file unchanged.
std::FILE* create_output(const char* name);

// ---- Local stand-in for the table's temporary file (the replacement output
// being built on main); same declared shape, replaced by main's on merge. ----

// A table being written: a temporary file beside the target, renamed over
// the target only once complete.
struct OutputFile {
  std::intptr_t handle = -1;  // the file descriptor, or the Windows HANDLE
  std::string name;           // the table's own name
  std::string temp_name;      // the temporary file written first
};

// Creates the temporary file for the table `name`.
bool output_create(const std::string& name, OutputFile* file);

// Appends the whole buffer at the current position; false on any failure.
bool output_write(OutputFile* file, const char* data, std::size_t size);

// Writes the whole buffer at `offset`; safe from several threads at once on
// disjoint ranges.
bool output_write_at(OutputFile* file, std::uint64_t offset, const char* data, std::size_t size);

// Preallocates `size` bytes where the file system does that cheaply; false,
// harmlessly, where it does not.
bool output_reserve(OutputFile* file, std::uint64_t size);

// Truncates or extends the file to exactly `size` bytes.
bool output_set_size(OutputFile* file, std::uint64_t size);

// Closes the temporary file and renames it over the table; on failure the
// temporary file is removed.
bool output_commit(OutputFile* file);

// Closes and removes the temporary file.
void output_discard(OutputFile* file);

// ---- End of the stand-in. ----

// The size in bytes of an open regular file; false when the file is not a
// regular file or its size cannot be learnt.
bool regular_file_size(std::FILE* file, std::uint64_t* size);

// True when `name` names a file in the working directory and nothing else:
// no directory separator, no drive, no device.
bool is_plain_file_name(const std::string& name);

// True when standard output is an interactive console or terminal.
bool stdout_is_console();

// Opens the console's own input device (not standard input) and reads one
// byte from it, which returns when the user presses Enter. Returns true when
// the byte was read or the device reached end of file; otherwise false with
// the system's error code in *error_code.
bool wait_for_console_enter(int* error_code);

}  // namespace folva

#endif  // FOLVA_PLATFORM_PLATFORM_H_
