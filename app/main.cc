#include <cstdio>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/command_line.h"
#include "app/dialogue.h"
#include "app/exit_pause.h"
#include "app/list_mode.h"
#include "app/page_mode.h"
#include "app/usage.h"
#include "platform/platform.h"
#include "util/messages.h"

namespace {

// Without arguments: the dialogue, its output and its closing prompt.
int run_dialogue() {
  int status = folva::run(stdin, stdout);
  // A console log that could not be written (a full disk, a closed pipe)
  // must not end as a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  return folva::exit_pause(status);
}

int run_command_line(const folva::CommandLine& line) {
  switch (line.mode) {
    case folva::Mode::kConvert:
    case folva::Mode::kAll:
      return folva::convert_entries(line.ranges, line.tables);
    case folva::Mode::kList:
      return folva::list_entries(line.ranges);
    case folva::Mode::kHtml:
      return folva::page_entries(line.ranges, line.tables);
    case folva::Mode::kHelp:
      folva::print_usage(stdout, folva::kLineEnd);
      return 0;
    case folva::Mode::kVersion:
      folva::print_sentence({stdout, folva::kLineEnd}, folva::Sentence::kVersion, {FOLVA_VERSION});
      return 0;
    case folva::Mode::kDialogue:
      break;
  }
  return run_dialogue();
}

}  // namespace

int main(int argc, char** argv) {
  folva::platform_init();
  if (argc <= 1) return run_dialogue();
  const std::vector<std::string> args(argv + 1, argv + argc);
  folva::CommandLine line;
  std::string error;
  if (!folva::parse_command_line(args, &line, &error)) {
    folva::print_usage_error(stderr, error, folva::kLineEnd);
    return folva::kUsageStatus;
  }
  folva::set_output_sync(line.sync);
  int status = run_command_line(line);
  // Results that could not be written (a full disk) must not end as a
  // success, nor silently: standard error says why.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    folva::print_failure({stderr, folva::kLineEnd},
                         folva::make_failure(folva::FailureKind::kStandardOutput, ""));
    status = 1;
  }
  return status;
}
