#include <cstdio>

#include "driver/driver.h"
#include "platform/platform.h"

int main() {
  folva::platform_init();
  int status = folva::run(stdin, stdout);
  // A console log that could not be written (a full disk, a closed pipe)
  // must not end as a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  return folva::exit_pause(status);
}
