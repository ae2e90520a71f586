// Writes the seed corpora of the fuzz targets: SAMPLE_DIR is the bundled
// sample (its INDEX and data files are among the seeds), and OUT_DIR gets
// one folder per target (index, number, run) of small generated cases.
//
// Usage: folva_fuzz_corpus SAMPLE_DIR OUT_DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/harness.h"

namespace fs = std::filesystem;
using folva_fuzz::RunInput;
using folva_test::index_bytes;
using folva_test::StoredEntry;

namespace {

// Names come from list positions, so inserting a seed in the middle renames those after it.
void write_seeds(const fs::path& dir, const std::vector<std::string>& seeds) {
  fs::create_directories(dir);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    folva_test::write_file(dir / ("seed-" + std::to_string(i)), seeds[i]);
  }
}

std::string ramp(std::size_t samples) {
  return folva_test::sample_bytes(folva_test::ramp(samples));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: folva_fuzz_corpus SAMPLE_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path sample = argv[1];
  const fs::path out = argv[2];
  const std::string sample_index = folva_test::read_file(sample / "INDEX");
  // Stops before anything is written to OUT_DIR.
  if (sample_index.empty()) {
    std::printf("Error: Could not open the file '%s'\n", (sample / "INDEX").string().c_str());
    return 1;
  }

  // Twelve entries fill two listing lines of five and start a third, and reach two-digit numbers.
  std::vector<StoredEntry> twelve;
  for (int k = 1; k <= 12; ++k) twelve.push_back({"S" + std::to_string(k), 1000, 1100, 10});
  const std::string one = index_bytes({{"AB12", 10000, 10100, 20}});
  // Covers a file shorter than the header, counts of 0 and 1, and a count of 8 with three records
  // where seven are due. The names then try a full eight bytes, an early NUL, a leading space and
  // an inner space.
  write_seeds(out / "index",
              {sample_index, std::string(50, '\x08'), index_bytes(0, {}), index_bytes(1, {}),
               index_bytes(8, {{"AB12", 1, 2, 3}, {"CD", 4, 5, 6}, {"EF", 7, 8, 9}}),
               index_bytes({{"ABCDEFGH", 0, 0xffffffffu, 1},
                            {std::string("AB\0\0\0\0\0\0", 8), 10000, 100000, 20},
                            {" LEAD", 5, 6, 7},
                            {"A B", 1000000, 1048576, 1}}),
               index_bytes(twelve), one});

  // 4294967299 and -4294967293 would both become 3 if cut to 32 bits, while the model rejects them
  // and goes on to the 7. Others leave text after a number, split a sign from its digits, or end
  // without a choice.
  write_seeds(out / "number", {"1\n", "3\n", "0\n9\n3\n", "9 4\n", "\n\n  \t+3\n", "007\n", "5x\n",
                               "abc 4\n2\n", "4294967299\n-4294967293\n7", "-+3\n", "+ 5\n",
                               "-\n200\n", "", "  \n\n", "99999999999999999999\n201\n"});

  const std::string si640 = folva_test::read_file(sample / "SI640");
  const std::string edge = folva_test::read_file(sample / "EDGE1K");
  // 255 and 256 lie on either side of a byte boundary, and 65535 is the largest 16-bit value.
  const std::string five = folva_test::sample_bytes({0, 16, 255, 256, 65535, 7});
  // Each row is flags, INDEX, data file and typed text. The generated entries include equal start
  // and end, a zero step, values up to the 32-bit limit, a name with "../" and one equal to INDEX
  // itself. In "0\n13\nx\n12\n", 0 and 13 fall outside the twelve entries, the x line is passed
  // over, and 12 is taken at the fourth prompt.
  const std::vector<RunInput> runs = {
      {0, sample_index, si640, "3\n"},
      {0, sample_index, edge, "5\n"},
      {0, sample_index, "", "7\n"},
      {0, one, five, "1\n"},
      {folva_fuzz::kOldText, one, five.substr(0, 7), "1\n"},
      {folva_fuzz::kTextIsDir, one, five, "1\n"},
      {folva_fuzz::kDataIsDir, one, five, "1\n"},
      {0, index_bytes({{"AB12", 10000, 10000, 20}}), "", "1\n"},
      {0, index_bytes({{"AB12", 10000, 20000, 0}}), five, "1\n"},
      {0, index_bytes({{"ABCDEFGH", 1000000, 1000640, 10}}), ramp(64), "1\n"},
      {0, index_bytes({{"ABCDEFGH", 4294900000u, 0xffffffffu, 1}}), ramp(200), "1\n"},
      {0, index_bytes({{"../AB12", 1000, 1010, 1}}), ramp(10), "1\n"},
      {0, index_bytes({{"INDEX", 0, 64, 1}}), "", "1\n"},
      {0, index_bytes(twelve), ramp(10), "0\n13\nx\n12\n"},
      // The table's name is another entry's data file, which it must not replace.
      {0, index_bytes({{"AB12", 10000, 10100, 20}, {"AB12.txt", 10000, 10100, 20}}), five, "1\n"},
      // A name holding a quote and CR LF: its message spans two lines.
      {0, index_bytes({{std::string("\x0c\xdd\x0c\x02\x0d\x27\x0d\x0a", 8), 1000, 1010, 10}}), "",
       "1\n"},
  };
  // The layout must stay the one unpack_run_input reads, or the flags and lengths of these seeds
  // would be taken from the wrong bytes.
  std::vector<std::string> packed;
  for (const RunInput& run : runs) packed.push_back(folva_fuzz::pack_run_input(run));
  write_seeds(out / "run", packed);
  return 0;
}
