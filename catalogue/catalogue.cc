#include "catalogue/catalogue.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>

#include "platform/platform.h"

namespace folva {
namespace {

constexpr int kEntriesPerLine = 5;

unsigned char ascii_upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
}

// Orders names as a directory that ignores the case of letters sees them.
bool less_ignoring_case(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return ascii_upper(x) < ascii_upper(y);
  });
}

// The same order, and names equal but for case by their bytes, so that
// copies of one name lie side by side.
bool less_ignoring_case_then_exact(const std::string& a, const std::string& b) {
  if (less_ignoring_case(a, b)) return true;
  if (less_ignoring_case(b, a)) return false;
  return a < b;
}

constexpr char kDialogueLineEnd[] = "\r\n";
constexpr std::size_t kMessageSize = 512;

// Reads the next whole record. On a short read, prints why (a read error or
// the file ending before record `number`) and returns false, so that no
// record is ever taken from what an earlier read left in the buffer.
bool read_record(std::FILE* file, unsigned number, const Messages& errors, IndexRecord* record) {
  if (std::fread(record->bytes, 1, kRecordSize, file) == kRecordSize) return true;
  if (std::ferror(file)) {
    print_message(errors, "Error: Could not read the file '%s'", kIndexFileName);
  } else {
    print_message(errors, "Error: The file '%s' ends before record %u", kIndexFileName, number);
  }
  return false;
}

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

void print_message(const Messages& messages, const char* format, ...) {
  char text[kMessageSize];
  std::va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (messages.text != nullptr) {
    messages.text->append(text).append(messages.eol);
  } else {
    std::fprintf(messages.file, "%s%s", text, messages.eol);
  }
}

IndexEntry decode_entry(const IndexRecord& record) {
  IndexEntry entry;
  std::size_t length = 0;
  while (length < kNameSize && record.bytes[kNameOffset + length] != ' ' &&
         record.bytes[kNameOffset + length] != '\0') {
    ++length;
  }
  entry.name.assign(reinterpret_cast<const char*>(record.bytes + kNameOffset), length);
  entry.start = word_pair_value(record, kStartOffset);
  entry.end = word_pair_value(record, kEndOffset);
  entry.step = word_pair_value(record, kStepOffset);
  entry.start_thousandths = word_pair_thousandths(record, kStartOffset);
  entry.end_thousandths = word_pair_thousandths(record, kEndOffset);
  entry.step_thousandths = word_pair_thousandths(record, kStepOffset);
  return entry;
}

std::string listing_name(const IndexRecord& record) {
  const auto* field = reinterpret_cast<const char*>(record.bytes + kNameOffset);
  const void* nul = std::memchr(field, '\0', kNameSize);
  const std::size_t length =
      nul == nullptr ? kNameSize : static_cast<std::size_t>(static_cast<const char*>(nul) - field);
  return std::string(field, length);
}

void print_listing(std::FILE* out, long entries, const std::vector<std::string>& names) {
  std::fprintf(out, "*** FOLVA.EXE ***\r\n\r\n Total Number of Identified Data : %2ld\r\n",
               entries);
  int on_line = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (on_line == kEntriesPerLine) {
      std::fputs("\r\n", out);
      on_line = 0;
    }
    std::fprintf(out, " [%2zu] %8s", i + 1, names[i].c_str());
    ++on_line;
  }
  std::fputs("\r\n", out);
}

NumberRead read_number(std::FILE* in, long long* value) {
  int c = std::getc(in);
  while (c != EOF && is_space(c)) c = std::getc(in);
  if (c == EOF) return NumberRead::kEnd;
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = std::getc(in);
  }
  if (!is_digit(c)) {
    if (c == EOF) return NumberRead::kEnd;
    std::ungetc(c, in);
    return NumberRead::kNotNumber;
  }
  // Past INT_MAX + 1 the exact value no longer matters: it is out of range.
  constexpr long long kCap = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  while (is_digit(c)) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kCap) magnitude = kCap;
    c = std::getc(in);
  }
  if (c != EOF) std::ungetc(c, in);
  *value = negative ? -magnitude : magnitude;
  return NumberRead::kNumber;
}

void skip_non_number(std::FILE* in) {
  int c = std::getc(in);
  if (c == '+' || c == '-' || is_space(c)) {
    std::ungetc(c, in);
    return;
  }
  while (c != EOF && c != '\n') c = std::getc(in);
}

int read_catalogue(const Messages& errors, Catalogue* catalogue) {
  std::FILE* file = open_input(kIndexFileName);
  if (file == nullptr) {
    print_message(errors, "Error: Could not open the file '%s'", kIndexFileName);
    return 1;
  }
  // The whole catalogue is read before anything is shown, so that a file
  // shorter than its count says gives one clear error and no partial list.
  IndexRecord header;
  if (!read_record(file, 0, errors, &header)) {
    std::fclose(file);
    return 1;
  }
  const unsigned count = record_count(header);
  catalogue->entries = static_cast<long>(count) - 1;
  catalogue->records.clear();
  catalogue->records.resize(count > 0 ? count - 1 : 0);
  for (unsigned i = 1; i < count; ++i) {
    if (!read_record(file, i, errors, &catalogue->records[i - 1])) {
      std::fclose(file);
      return 1;
    }
  }
  std::fclose(file);
  // Sorted once, so that checking a name against every entry's costs a
  // search, not a pass over the catalogue, for each of many conversions.
  catalogue->data_names.clear();
  catalogue->data_names.reserve(catalogue->records.size());
  for (const IndexRecord& record : catalogue->records) {
    catalogue->data_names.push_back(decode_entry(record).name);
  }
  std::sort(catalogue->data_names.begin(), catalogue->data_names.end(),
            less_ignoring_case_then_exact);
  return 0;
}

std::string folded_name(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = static_cast<char>(ascii_upper(c));
  return folded;
}

bool is_catalogue_file(const Catalogue& catalogue, const std::string& name) {
  const std::string key = file_name_key(name);
  if (key == file_name_key(kIndexFileName)) return true;
  // The data names equal to `name` but for case: the same name where the
  // file system says so, or one file where the directory ignores case.
  const auto same = std::equal_range(catalogue.data_names.begin(), catalogue.data_names.end(), name,
                                     less_ignoring_case);
  for (auto it = same.first; it != same.second; ++it) {
    if (it != same.first && *it == *(it - 1)) continue;  // asked already
    if (file_name_key(*it) == key || is_same_file(*it, name)) return true;
  }
  return false;
}

IndexEntry catalogue_entry(const Catalogue& catalogue, int number) {
  return decode_entry(catalogue.records[static_cast<std::size_t>(number - 1)]);
}

int select_entry(std::FILE* in, std::FILE* out, Catalogue* catalogue, int* number) {
  if (read_catalogue({out, kDialogueLineEnd}, catalogue) != 0) return 1;
  std::vector<std::string> names;
  names.reserve(catalogue->records.size());
  for (const IndexRecord& record : catalogue->records) names.push_back(listing_name(record));

  const long entries = catalogue->entries;
  print_listing(out, entries, names);
  if (entries < 1) {
    std::fprintf(out, "Error: The file '%s' lists no entries\r\n", kIndexFileName);
    return 1;
  }

  long long chosen = 0;
  while (chosen < 1 || chosen > entries) {
    std::fprintf(out, " Select No. of Data ( 1 - %2ld) : ", entries);
    std::fflush(out);
    const NumberRead result = read_number(in, &chosen);
    if (result == NumberRead::kEnd) {
      // The prompt has no line break; end its line so the message starts one.
      std::fprintf(out, "\r\nError: The input ended before an entry of '%s' was chosen\r\n",
                   kIndexFileName);
      return 1;
    }
    if (result == NumberRead::kNotNumber) skip_non_number(in);
  }
  *number = static_cast<int>(chosen);
  return 0;
}

int read_entry(int number, std::FILE* out, IndexEntry* entry) {
  Catalogue catalogue;
  if (read_catalogue({out, kDialogueLineEnd}, &catalogue) != 0) return 1;
  if (number < 1 || number > catalogue.entries) {
    std::fprintf(out, "Error: The file '%s' ends before record %d\r\n", kIndexFileName, number);
    return 1;
  }
  *entry = catalogue_entry(catalogue, number);
  return 0;
}

}  // namespace folva
