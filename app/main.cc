// The program: the dialogue without arguments; otherwise the command line
// read, and the mode its row names run in the catalogue of the working
// directory (after -C) or over the trees of --tree.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exit_pause.h"
#include "app/modes.h"
#include "app/modes/dialogue.h"
#include "app/modes/tree.h"
#include "app/usage.h"
#include "platform/platform.h"
#include "run/places.h"
#include "util/memory.h"
#include "util/messages.h"
#include "util/text.h"

namespace {

int run_command_line(const folva::CommandLine& line) {
  const folva::ModeRow& mode = folva::mode_row(line.mode);
  if (!mode.in_catalogue) return mode.run(line, folva::CataloguePlace());
  int error_code = 0;
  if (!line.directory.empty() && !folva::change_directory(line.directory, &error_code)) {
    folva::print_failure(
        {stderr, folva::kLineEnd},
        folva::make_failure(folva::FailureKind::kChangeDirectory, line.directory, error_code));
    return 1;
  }
  if (line.tree) return folva::run_tree(line, mode);
  // Only named here: each mode makes its output directory once it knows
  // that it writes, so that finding the place cannot fail.
  folva::CataloguePlace place;
  folva::catalogue_place(folva::place_options(line), {}, folva::OutputDirectory::kLeave,
                         {stderr, folva::kLineEnd}, &place);
  return mode.run(line, place);
}

// The run cannot go on for lack of memory.
int no_memory_to_run(std::FILE* out, const char* eol) {
  std::fflush(stdout);
  std::fputs(folva::sentence_pattern(folva::Sentence::kNoMemoryToRun), out);
  std::fputs(eol, out);
  std::fflush(out);
  return 1;
}

int run_main(int argc, char** argv) {
  if (argc <= 1) {
    if (!folva::install_memory_guard(stdout, folva::kDialogueLineEnd, false))
      return no_memory_to_run(stdout, folva::kDialogueLineEnd);
    return folva::run_dialogue_mode(folva::CommandLine(), folva::CataloguePlace());
  }
  if (!folva::install_memory_guard(stderr, folva::kLineEnd, true)) {
    return no_memory_to_run(stderr, folva::kLineEnd);
  }
  const std::vector<std::string> args = folva::program_arguments(argc, argv);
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

}  // namespace

int main(int argc, char** argv) {
  folva::platform_init();
  // A refused allocation that no conversion took as its failure ends the
  // run here, without a temporary file left (util/memory.h).
  const folva::MemoryCatch catching;
  try {
    return run_main(argc, argv);
  } catch (const std::bad_alloc&) {
    folva::remove_live_outputs();
    return no_memory_to_run(argc <= 1 ? stdout : stderr,
                            argc <= 1 ? folva::kDialogueLineEnd : folva::kLineEnd);
  }
}
