#include "convert/convert_scan.h"

#include <memory>

#include "convert/parallel_convert.h"
#include "util/memory.h"

namespace folva {
namespace {

// Lines are written in blocks of about kOutputSize bytes.
constexpr std::size_t kOutputSize = std::size_t{1} << 18;

Failure write_failure(const OutputFile& text) {
  return make_failure(FailureKind::kWrite, text.target, text.error_code);
}

}  // namespace

Failure convert_scan_in_one_thread(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                                   OutputFile* text, const TableLayout& layout) {
  // Buffers no larger than the scan needs, left uninitialised: a small
  // table touches only the pages it fills.
  const std::size_t read_blocks = read_blocks_for(lines);
  const std::size_t line_room = table_line_room(layout.format);
  const std::size_t output_size =
      lines < kOutputSize / line_room ? static_cast<std::size_t>(lines) * line_room : kOutputSize;
  // Whole blocks read as one run of bytes, since a batch of lines spans them.
  const std::unique_ptr<unsigned char[]> input =
      allocate_array<unsigned char>(read_blocks * sizeof(SampleBlock));
  const std::unique_ptr<char[]> output = allocate_array<char>(output_size);
  if (!input || !output) return make_failure(FailureKind::kNoMemory, entry.name);
  char* const output_begin = output.get();
  char* const output_end = output_begin + output_size;
  char* p = output_begin;

  if (!layout.header.empty() && !output_write(text, layout.header.data(), layout.header.size())) {
    return write_failure(*text);
  }
  LinePosition at = first_line_position(entry);
  std::uint64_t remaining = lines;
  while (remaining > 0) {
    std::size_t due = 0;
    Failure read = read_samples(data, entry.name, remaining, read_blocks, input.get(), &due);
    if (!read.ok()) return read;
    // As many lines at a time as surely fit in the rest of the buffer.
    for (std::size_t done = 0; done < due;) {
      std::size_t room = static_cast<std::size_t>(output_end - p) / line_room;
      if (room == 0) {
        const auto size = static_cast<std::size_t>(p - output_begin);
        if (!output_write(text, output_begin, size)) return write_failure(*text);
        p = output_begin;
        room = output_size / line_room;
      }
      const std::size_t count = due - done < room ? due - done : room;
      p = format_table_lines(p, layout.format, entry, &at, input.get() + 2 * done, count);
      done += count;
    }
    remaining -= due;
  }
  const auto size = static_cast<std::size_t>(p - output_begin);
  if (size > 0 && !output_write(text, output_begin, size)) return write_failure(*text);
  return Failure();
}

Failure convert_scan(const IndexEntry& entry, std::uint64_t lines, std::FILE* data,
                     OutputFile* text, const TableLayout& layout) {
  ParallelPlan plan;
  Failure status;
  // A table written in place has this thread as its only writer, so that
  // an interruption, which empties it, leaves no other thread writing to it.
  if (!text->in_place && plan_parallel_conversion(entry, lines, layout.format, &plan) &&
      convert_scan_in_threads(entry, lines, data, text, layout, plan, &status)) {
    return status;
  }
  return convert_scan_in_one_thread(entry, lines, data, text, layout);
}

}  // namespace folva
