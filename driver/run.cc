/*
 * Converts one catalogue entry, chosen in a dialogue, to a text file named after its data file.
 * The checks on the data name, the step and the size come before the output is created, so an
 * entry they refuse starts no output. The samples are then converted and the output is committed
 * as the last step that can fail; a failure at any stage returns 1.
 */
#include <string>

#include "driver/driver.h"
#include "platform/platform.h"

namespace folva {

int run(std::FILE* in, std::FILE* out) {
  int number = 0;
  if (select_entry(in, out, &number) != 0) return 1;
  IndexEntry entry;
  if (read_entry(number, out, &entry) != 0) return 1;

  const std::string& data_name = entry.name;
  if (!is_plain_file_name(data_name)) {
    std::fprintf(out, "Error: The data name '%s' is not a file name in this directory\r\n",
                 data_name.c_str());
    return 1;
  }
  const std::string text_name = data_name + ".txt";

  std::FILE* data = open_input(data_name.c_str());
  if (data == nullptr) {
    std::fprintf(out, "Error: Could not open the file '%s'\r\n", data_name.c_str());
    return 1;
  }

  std::uint64_t lines = 0;
  if (!count_lines(entry, &lines)) {
    std::fprintf(out, "Error: The entry for the file '%s' has a step of 0 and never ends\r\n",
                 data_name.c_str());
    std::fclose(data);
    return 1;
  }
  std::uint64_t size = 0;
  // A sample takes two bytes, so a file of 2001 bytes holds 1000 samples and a range of 1001 lines
  // is refused. When the size cannot be had this check is skipped, and a short file shows up only
  // as kDataShort from the conversion.
  if (regular_file_size(data, &size) && size / 2 < lines) {
    std::fprintf(out, "Error: The file '%s' holds %llu samples, fewer than the %llu needed\r\n",
                 data_name.c_str(), static_cast<unsigned long long>(size / 2),
                 static_cast<unsigned long long>(lines));
    std::fclose(data);
    return 1;
  }

  OutputFile text;
  if (!output_create(text_name, &text)) {
    std::fprintf(out, "Error: Could not open the file '%s'\r\n", text_name.c_str());
    output_discard(&text);
    std::fclose(data);
    return 1;
  }

  std::fputs(" Converting Data ...\r\n", out);
  // Without the flush a buffered stream could hold this message back until the conversion is over.
  std::fflush(out);
  const ConvertStatus status = convert_scan(entry, lines, data, &text);
  std::fclose(data);
  switch (status) {
    case ConvertStatus::kDone:
      break;
    case ConvertStatus::kDataShort:
      std::fprintf(out, "Error: The file '%s' ended before the last sample of the range\r\n",
                   data_name.c_str());
      output_discard(&text);
      return 1;
    case ConvertStatus::kDataReadError:
      std::fprintf(out, "Error: Could not read the file '%s'\r\n", data_name.c_str());
      output_discard(&text);
      return 1;
    case ConvertStatus::kWriteError:
      std::fprintf(out, "Error: Could not write the file '%s'\r\n", text_name.c_str());
      output_discard(&text);
      return 1;
  }
  // Converting every sample is not yet success: the closing message waits for the commit.
  if (!output_commit(&text)) {
    std::fprintf(out, "Error: Could not write the file '%s'\r\n", text_name.c_str());
    return 1;
  }
  std::fputs("... Finished.\r\n", out);
  return 0;
}

}  // namespace folva
