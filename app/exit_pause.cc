#include "app/exit_pause.h"

#include <cstdio>

#include "app/modes/dialogue.h"
#include "platform/platform.h"
#include "util/messages.h"

namespace folva {

int exit_pause(int status) {
  std::fflush(stdout);
  if (!stdout_is_console()) return status;
  // A window that closes when the program ends would take its last
  // messages with it: keep it open until the user has read them.
  const Messages console{stdout, kDialogueLineEnd};
  print_line(console, "");
  print_line(console, " ");
  print_sentence(console, Sentence::kPressEnter);
  std::fflush(stdout);
  Failure unread = make_failure(FailureKind::kConsole, "");
  if (!wait_for_console_enter(&unread.error_code)) {
    print_failure(console, unread);
    std::fflush(stdout);
  }
  return status;
}

}  // namespace folva
