/*
 * Keeps the one table that ties each mode to its option, its rules and its functions, and finds
 * rows in it. mode_rows builds the table on its first call and returns the same vector afterwards;
 * mode_row searches that vector and returns a reference into it. Modes may share a function:
 * kConvert and kAll both use run_convert_mode and differ in the entries they take and in going
 * with --tree.
 */
#include "app/modes.h"

#include "app/modes/convert.h"
#include "app/modes/dialogue.h"
#include "app/modes/help.h"
#include "app/modes/list.h"
#include "app/modes/nexus.h"
#include "app/modes/page.h"

namespace folva {

// Values meet ModeRow's fields by position, and five bools stand side by side, so two swapped ones
// still compile. For kHtml they read: in a catalogue, no conversion, names tables, writes, goes
// with --tree.
const std::vector<ModeRow>& mode_rows() {
  // Each row: mode, option, short option, help; entries, in a catalogue,
  // converts, names tables, writes, with --tree; run, show, summary; why
  // this build lacks it; takes --wavelength alone (false unless given).
  static const std::vector<ModeRow> rows = {
      {Mode::kDialogue, nullptr, nullptr, nullptr, ModeEntries::kNone, true, false, false, true,
       false, run_dialogue_mode, nullptr, nullptr, nullptr},
      {Mode::kConvert, nullptr, nullptr, nullptr, ModeEntries::kRequired, true, true, false, true,
       false, run_convert_mode, nullptr, nullptr, nullptr},
      {Mode::kAll, "--all", "-a", "  -a, --all              convert every entry",
       ModeEntries::kNone, true, true, false, true, true, run_convert_mode, nullptr, nullptr,
       nullptr},
      {Mode::kList, "--list", "-l",
       "  -l, --list             list the catalogue, or the given entries", ModeEntries::kOptional,
       true, false, false, false, true, run_list_mode, show_list, nullptr, nullptr},
      {Mode::kHtml, "--html", nullptr,
       "      --html             write the catalogue as the page INDEX.html",
       ModeEntries::kOptional, true, false, true, true, true, run_page_mode, show_page,
       page_tree_summary, nullptr},
      {Mode::kNexus, "--nexus", nullptr, kNexusHelp, ModeEntries::kOptional, true, false, false,
       true, true, run_nexus_mode, show_nexus, nexus_tree_summary, kNexusUnbuilt, true},
      {Mode::kHelp, "--help", "-h", "  -h, --help             show this help and exit",
       ModeEntries::kNone, false, false, false, false, false, run_help_mode, nullptr, nullptr,
       nullptr},
      {Mode::kVersion, "--version", "-V", "  -V, --version          show the version and exit",
       ModeEntries::kNone, false, false, false, false, false, run_version_mode, nullptr, nullptr,
       nullptr},
  };
  return rows;
}

const ModeRow& mode_row(Mode mode) {
  for (const ModeRow& row : mode_rows()) {
    if (row.mode == mode) return row;
  }
  // A value without a row gets the first one, the dialogue.
  return mode_rows().front();
}

}  // namespace folva
