#include "app/exit_pause.h"

#include <cstdio>

#include "platform/platform.h"

namespace folva {

int exit_pause(int status) {
  std::fflush(stdout);
  if (!stdout_is_console()) return status;
  // A window that closes when the program ends would take its last
  // messages with it: keep it open until the user has read them.
  std::fputs("\r\n \r\n Press Enter to continue \r\n", stdout);
  std::fflush(stdout);
  int error_code = 0;
  if (!wait_for_console_enter(&error_code)) {
    std::printf("exit routine error GetLastError=%i \r\n", error_code);
    std::fflush(stdout);
  }
  return status;
}

}  // namespace folva
