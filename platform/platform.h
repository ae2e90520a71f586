// The few places where the program depends on the operating system. Each
// operation has one POSIX and one Windows implementation; nothing outside
// this folder tests which system it runs on.
#ifndef FOLVA_PLATFORM_PLATFORM_H_
#define FOLVA_PLATFORM_PLATFORM_H_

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
