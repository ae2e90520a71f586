#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/command_line.h"
#include "app/dialogue.h"
#include "app/exit_pause.h"
#include "app/list_mode.h"
#include "app/page_mode.h"
#include "app/places.h"
#include "app/tree_mode.h"
#include "app/usage.h"
#include "platform/platform.h"
#include "util/memory.h"
#include "util/messages.h"
#include "util/text.h"

namespace {

// The dialogue, its output and its closing prompt.
int run_dialogue(const folva::CataloguePlace& place) {
  int status = folva::run(stdin, stdout, place);
  // A console log that could not be written (a full disk, a closed pipe)
  // must not end as a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  return folva::exit_pause(status);
}

int run_command_line(const folva::CommandLine& line) {
  if (line.mode == folva::Mode::kHelp) {
    folva::print_usage(stdout, folva::kLineEnd);
    return 0;
  }
  if (line.mode == folva::Mode::kVersion) {
    folva::print_version(stdout, FOLVA_VERSION, folva::kLineEnd);
    return 0;
  }
  int error_code = 0;
  if (!line.directory.empty() && !folva::change_directory(line.directory, &error_code)) {
    folva::print_failure(
        {stderr, folva::kLineEnd},
        folva::make_failure(folva::FailureKind::kChangeDirectory, line.directory, error_code));
    return 1;
  }
  folva::BatchOptions options;
  options.tables = line.tables;
  options.quiet = line.quiet;
  if (line.tree) return folva::run_tree(line, options);
  // The dialogue tells its failures on its own output.
  const bool dialogue = line.mode == folva::Mode::kDialogue;
  const folva::Messages errors = dialogue ? folva::Messages{stdout, folva::kDialogueLineEnd}
                                          : folva::Messages{stderr, folva::kLineEnd};
  folva::CataloguePlace place;
  if (!folva::catalogue_place(line, "", "", false, errors, &place)) {
    return dialogue ? folva::exit_pause(1) : 1;
  }
  switch (line.mode) {
    case folva::Mode::kConvert:
    case folva::Mode::kAll:
      return folva::convert_entries(line.ranges, place, options);
    case folva::Mode::kList:
      return folva::list_entries(line.ranges, place);
    case folva::Mode::kHtml:
      return folva::page_entries(line.ranges, line.tables, place);
    case folva::Mode::kHelp:
    case folva::Mode::kVersion:
    case folva::Mode::kDialogue:
      break;
  }
  return run_dialogue(place);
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
    if (!folva::install_memory_guard(stdout, "\r\n", false))
      return no_memory_to_run(stdout, "\r\n");
    return run_dialogue(folva::CataloguePlace());
  }
  if (!folva::install_memory_guard(stderr, folva::kLineEnd, true)) {
    return no_memory_to_run(stderr, folva::kLineEnd);
  }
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
    return no_memory_to_run(argc <= 1 ? stdout : stderr, argc <= 1 ? "\r\n" : folva::kLineEnd);
  }
}
