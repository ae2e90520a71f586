// Small writers for the project's own catalogue generators (the bundled
// sample and the benchmark scan): the stored byte layouts of INDEX records
// and samples, and a checked whole-file write.
#ifndef FOLVA_TOOLS_SCAN_WRITER_H_
#define FOLVA_TOOLS_SCAN_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace folva_tools {

inline constexpr std::size_t kRecord = 128;

// A count of thousandths as stored: two little-endian 16-bit words, the more
// significant word first.
inline void put_word_pair(unsigned char* p, std::uint32_t thousandths) {
  const std::uint32_t high = thousandths >> 16;
  const std::uint32_t low = thousandths & 0xffff;
  p[0] = static_cast<unsigned char>(high & 0xff);
  p[1] = static_cast<unsigned char>(high >> 8);
  p[2] = static_cast<unsigned char>(low & 0xff);
  p[3] = static_cast<unsigned char>(low >> 8);
}

// Fills `record` (128 bytes) as an entry: the name padded with spaces to 8
// bytes, and the start, end and step word pairs.
inline void put_entry(unsigned char* record, const std::string& name, std::uint32_t start,
                      std::uint32_t end, std::uint32_t step) {
  for (std::size_t i = 0; i < 8; ++i) {
    record[i] = static_cast<unsigned char>(i < name.size() ? name[i] : ' ');
  }
  put_word_pair(record + 18, start);
  put_word_pair(record + 22, end);
  put_word_pair(record + 30, step);
}

// A 16-bit little-endian sample at index j of a data file's bytes.
inline void put_sample(std::vector<unsigned char>* data, std::size_t j, std::uint16_t s) {
  (*data)[2 * j] = static_cast<unsigned char>(s & 0xff);
  (*data)[2 * j + 1] = static_cast<unsigned char>(s >> 8);
}

// The data file of `lines` samples from 300 to 1323 in whole blocks, drawn
// from *state by a linear congruential generator, so that every run of a
// generator writes the same bytes.
inline std::vector<unsigned char> random_samples(std::size_t lines, std::uint32_t* state) {
  constexpr std::size_t kSamplesPerBlock = kRecord / 2;
  std::vector<unsigned char> data((lines + kSamplesPerBlock - 1) / kSamplesPerBlock * kRecord, 0);
  for (std::size_t j = 0; j < lines; ++j) {
    *state = *state * 1664525u + 1013904223u;
    put_sample(&data, j, static_cast<std::uint16_t>(300 + (*state >> 22)));
  }
  return data;
}

// An INDEX for `entries` entries, its records left zero but the first one's
// count of records (the entries and itself).
inline std::vector<unsigned char> empty_index(std::size_t entries) {
  std::vector<unsigned char> index((entries + 1) * kRecord, 0);
  index[0] = static_cast<unsigned char>((entries + 1) & 0xff);
  index[1] = static_cast<unsigned char>((entries + 1) >> 8);
  return index;
}

inline bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace folva_tools

#endif  // FOLVA_TOOLS_SCAN_WRITER_H_
