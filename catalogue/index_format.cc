/*
 * Decodes the name, range and step of an INDEX entry, or extracts its raw name field for the
 * listing.
 */
#include "catalogue/index_format.h"

#include <cstring>

namespace folva {

IndexEntry decode_entry(const IndexRecord& record) {
  IndexEntry entry;
  std::size_t length = 0;
  // data_name_of in catalogue.cc repeats this scan, and both must stop at the same byte.
  while (length < kNameSize && record.bytes[kNameOffset + length] != ' ' &&
         record.bytes[kNameOffset + length] != '\0') {
    ++length;
  }
  entry.name.assign(reinterpret_cast<const char*>(record.bytes + kNameOffset), length);
  entry.start = word_pair_value(record, kStartOffset);
  entry.end = word_pair_value(record, kEndOffset);
  entry.step = word_pair_value(record, kStepOffset);
  // Stored words 1 and 34464 give 65536 + 34464 = 100000 here, and 100.0 in `start`.
  entry.start_thousandths = word_pair_thousandths(record, kStartOffset);
  entry.end_thousandths = word_pair_thousandths(record, kEndOffset);
  entry.step_thousandths = word_pair_thousandths(record, kStepOffset);
  return entry;
}

std::string listing_name(const IndexRecord& record) {
  const auto* field = reinterpret_cast<const char*>(record.bytes + kNameOffset);
  // A full field has no NUL, so the search is bounded by kNameSize.
  const void* nul = std::memchr(field, '\0', kNameSize);
  const std::size_t length =
      nul == nullptr ? kNameSize : static_cast<std::size_t>(static_cast<const char*>(nul) - field);
  return std::string(field, length);
}

}  // namespace folva
