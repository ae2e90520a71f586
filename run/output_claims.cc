#include "run/output_claims.h"

#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "util/text.h"

namespace folva {
namespace {

// The number of a directory in the run, one for each key: its identity
// where it can be learnt (so that two paths to one directory, a link or
// "a/../a", are one), else its absolute path, its dots resolved.
std::size_t directory_number(OutputClaims* claims, const std::string& directory) {
  const auto known = claims->directory_keys.find(directory);
  if (known != claims->directory_keys.end()) return known->second;
  const std::string path = directory.empty() ? "." : directory;
  DirectoryId id;
  std::string key;
  if (directory_id(path, &id)) {
    key = "id:" + std::to_string(id.volume) + ":" + std::to_string(id.node);
  } else {
    std::error_code error;
    // Each part in the form the file system compares it in, so that a
    // directory not made yet is one whatever the case of its letters
    // where the system ignores it (R/Run1 and R/run1 on Windows).
    const std::filesystem::path whole =
        std::filesystem::absolute(std::filesystem::u8path(path), error).lexically_normal();
    key = "path:";
    for (const std::filesystem::path& part : whole) key += file_name_key(part.u8string()) + "/";
  }
  // Two paths of one directory (one key) get one number.
  const std::size_t number =
      claims->directory_numbers.emplace(key, claims->directory_numbers.size()).first->second;
  claims->directory_keys.emplace(directory, number);
  return number;
}

std::string shown_text(const std::string& shown) {
  return shown.empty() ? "." : printable_path(shown);
}

}  // namespace

bool claim_output(OutputClaims* claims, const std::string& directory, const std::string& name,
                  const OutputWriter& writer, const std::string& shown_file,
                  const Messages& errors) {
  const auto claimed = claims->writers.emplace(
      std::make_pair(directory_number(claims, directory), file_name_key(name)),
      ClaimedWriter{writer.catalogue, writer.entry});
  if (claimed.second) {
    if (claims->shown.count(writer.catalogue) == 0)
      claims->shown.emplace(writer.catalogue, writer.shown);
    return true;
  }
  const ClaimedWriter& first = claimed.first->second;
  const std::string file = printable_path(shown_file);
  if (first.catalogue == writer.catalogue) {
    print_sentence(errors, Sentence::kWrittenForEntry,
                   {file, std::to_string(first.entry), std::to_string(writer.entry)});
  } else {
    print_sentence(errors, Sentence::kWrittenInRun,
                   {file, shown_text(claims->shown[first.catalogue]), shown_text(writer.shown)});
  }
  return false;
}

}  // namespace folva
