// The conversion written the plain way, one fprintf per line, for the
// whole-process benchmark to compare folva against. It reads the entry and
// the data file exactly as folva does and writes the same bytes.
//
// Usage: folva_fprintf_baseline ENTRY OUTPUT   (in the directory of INDEX)
#include <cstdio>
#include <cstdlib>

#include "catalogue/catalogue.h"
#include "util/messages.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: folva_fprintf_baseline ENTRY OUTPUT\n");
    return 2;
  }
  folva::Catalogue catalogue;
  const folva::Failure read = folva::read_catalogue(&catalogue);
  if (!read.ok()) {
    folva::print_failure({stdout, "\n"}, read);
    return 1;
  }
  const int number = std::atoi(argv[1]);
  if (number < 1 || number > catalogue.entries) {
    std::printf("Error: no entry %d\n", number);
    return 1;
  }
  const folva::IndexEntry entry = folva::catalogue_entry(catalogue, number);
  std::FILE* data = std::fopen(entry.name.c_str(), "rb");
  if (data == nullptr) {
    std::printf("Error: Could not open the file '%s'\n", entry.name.c_str());
    return 1;
  }
  std::FILE* text = std::fopen(argv[2], "wb");
  if (text == nullptr) {
    std::printf("Error: Could not open the file '%s'\n", argv[2]);
    std::fclose(data);
    return 1;
  }
  const double limit = entry.end - 0.00001;
  double x = entry.start;
  unsigned char block[128];
  while (x < limit) {
    if (std::fread(block, 1, sizeof block, data) != sizeof block) {
      std::printf("Error: The file '%s' is too short\n", entry.name.c_str());
      return 1;
    }
    for (int i = 0; i < 64 && x < limit; ++i) {
      const double s = block[2 * i] | block[2 * i + 1] << 8;
      std::fprintf(text, "%6.2f\t%6.0f\r\n", x, s * s * 0.00390625);
      x += entry.step;
    }
  }
  std::fclose(data);
  if (std::fclose(text) != 0) {
    std::printf("Error: Could not write the file '%s'\n", argv[2]);
    return 1;
  }
  return 0;
}
