#include "driver/page.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "driver/entry_check.h"
#include "driver/listing.h"
#include "platform/platform.h"

namespace folva {
namespace {

// The plot's geometry in SVG user units: the plot area, one unit per pixel
// column, and the margins that hold the tick labels and the axis titles.
constexpr int kPlotLeft = 84;
constexpr int kPlotTop = 12;
constexpr int kPlotWidth = static_cast<int>(kPlotColumns);
constexpr int kPlotHeight = 300;
constexpr int kPlotRight = 28;
constexpr int kPlotBottom = 50;
constexpr int kViewWidth = kPlotLeft + kPlotWidth + kPlotRight;
constexpr int kViewHeight = kPlotTop + kPlotHeight + kPlotBottom;

// Vertical positions are written in tenths of a unit.
constexpr int kTenths = 10;
constexpr double kHundredthsPerUnit = 100.0;  // the decimation counts in hundredths

// At most this many intervals between ticks: about one label per 100 units
// across and one per 60 units up, so that labels of eight digits never meet.
constexpr int kAbscissaIntervals = 8;
constexpr int kIntensityIntervals = 5;

// Room for one "x,y " vertex of the polyline.
constexpr std::size_t kVertexRoom = 24;

constexpr const char kPageHead[] =
    "<!DOCTYPE html>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\"/>\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";

// Dark on white, for the screen and for paper alike; a plot is never split
// across printed pages.
constexpr const char kPageStyle[] =
    "<style>\n"
    "body { background: #ffffff; color: #1a1a1a; font-family: sans-serif; margin: 1.5em; }\n"
    "h1 { font-size: 1.5em; margin: 0 0 0.2em 0; }\n"
    "p.summary { margin: 0 0 1.5em 0; color: #444444; }\n"
    "section.entry { border-top: 1px solid #c8c8c8; padding: 0.8em 0; "
    "break-inside: avoid; page-break-inside: avoid; }\n"
    "h2 { font-size: 1.15em; margin: 0 0 0.4em 0; }\n"
    "h2 .number { color: #555555; margin-right: 0.4em; }\n"
    "table.facts { border-collapse: collapse; margin-bottom: 0.5em; }\n"
    "table.facts th, table.facts td { padding: 0.15em 1em 0.15em 0; text-align: right; "
    "font-variant-numeric: tabular-nums; }\n"
    "table.facts th { font-weight: normal; color: #555555; }\n"
    "td.bad { color: #a40000; font-weight: bold; }\n"
    "p.problem { color: #a40000; font-family: monospace; font-size: 1em; "
    "white-space: pre-wrap; }\n"
    "p.note { color: #444444; }\n"
    "svg.plot { display: block; width: 100%; max-width: 1112px; height: auto; }\n"
    "svg.plot text { font-family: sans-serif; font-size: 13px; fill: #1a1a1a; }\n"
    "svg.plot .grid { stroke: #e2e2e2; stroke-width: 1; }\n"
    "svg.plot .axis { stroke: #333333; stroke-width: 1.2; fill: none; }\n"
    "svg.plot .scan { stroke: #1f4e9c; stroke-width: 1.2; fill: none; "
    "stroke-linejoin: round; }\n"
    "svg.plot .dot { fill: #1f4e9c; }\n"
    "</style>\n";

void put_bytes(PageWriter* page, const char* data, std::size_t size) {
  if (page->failed) return;
  page->pending.append(data, size);
  if (page->pending.size() >= kPageChunkSize) {
    if (!page->sink.write(page->sink.context, page->pending.data(), page->pending.size())) {
      page->failed = true;
    }
    page->pending.clear();
  }
}

// Appends the decimal digits of an integer.
template <typename Integer>
void append_integer(std::string* out, Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// v rounded to the nearest whole number, halves away from 0, without the
// maths library, which the program never calls.
long rounded(double v) { return v >= 0 ? static_cast<long>(v + 0.5) : -static_cast<long>(0.5 - v); }

// Appends tenths as a decimal with one decimal ("312.5"), tenths >= 0.
char* put_tenths(char* out, long tenths) {
  out = std::to_chars(out, out + 16, tenths / kTenths).ptr;
  *out++ = '.';
  *out++ = static_cast<char>('0' + tenths % kTenths);
  return out;
}

void append_tenths(std::string* out, double units) {
  char text[24];
  const long tenths = rounded(units * kTenths);
  char* end = tenths < 0 ? put_tenths(text + 1, -tenths) : put_tenths(text, tenths);
  if (tenths < 0) text[0] = '-';
  out->append(text, static_cast<std::size_t>(end - text));
}

// The vertical position, in tenths, of an intensity on an axis from 0 to
// `top`.
long intensity_tenths(std::uint32_t intensity, std::uint32_t top) {
  const double share = static_cast<double>(intensity) / static_cast<double>(top);
  return (kPlotTop + kPlotHeight) * kTenths - rounded(share * kPlotHeight * kTenths);
}

// The grid lines, tick marks and labels of both axes: across from `left`
// to `right`, up from 0 to `top`.
void append_axes(std::string* svg, double left, double right, std::uint32_t top) {
  const double bottom = kPlotTop + kPlotHeight;
  const double span = right - left;
  const std::vector<Tick> across = choose_ticks(left, right, kAbscissaIntervals);
  const std::vector<Tick> up = choose_ticks(0.0, top, kIntensityIntervals);

  svg->append("<g class=\"grid\">");
  for (const Tick& tick : across) {
    const double x = kPlotLeft + (tick.value - left) / span * kPlotWidth;
    svg->append("<line x1=\"");
    append_tenths(svg, x);
    svg->append("\" y1=\"");
    append_integer(svg, kPlotTop);
    svg->append("\" x2=\"");
    append_tenths(svg, x);
    svg->append("\" y2=\"");
    append_tenths(svg, bottom + 5);
    svg->append("\"/>");
  }
  for (const Tick& tick : up) {
    const double y = bottom - tick.value / top * kPlotHeight;
    svg->append("<line x1=\"");
    append_integer(svg, kPlotLeft - 5);
    svg->append("\" y1=\"");
    append_tenths(svg, y);
    svg->append("\" x2=\"");
    append_integer(svg, kPlotLeft + kPlotWidth);
    svg->append("\" y2=\"");
    append_tenths(svg, y);
    svg->append("\"/>");
  }
  svg->append("</g>\n<g text-anchor=\"middle\">");
  for (const Tick& tick : across) {
    svg->append("<text x=\"");
    append_tenths(svg, kPlotLeft + (tick.value - left) / span * kPlotWidth);
    svg->append("\" y=\"");
    append_integer(svg, kPlotTop + kPlotHeight + 20);
    svg->append("\">");
    svg->append(tick.label);
    svg->append("</text>");
  }
  svg->append("<text x=\"");
  append_integer(svg, kPlotLeft + kPlotWidth / 2);
  svg->append("\" y=\"");
  append_integer(svg, kViewHeight - 8);
  svg->append("\">abscissa</text></g>\n<g text-anchor=\"end\">");
  for (const Tick& tick : up) {
    svg->append("<text x=\"");
    append_integer(svg, kPlotLeft - 8);
    svg->append("\" y=\"");
    append_tenths(svg, bottom - tick.value / top * kPlotHeight + 4.5);
    svg->append("\">");
    svg->append(tick.label);
    svg->append("</text>");
  }
  svg->append("</g>\n<text x=\"16\" y=\"");
  append_integer(svg, kPlotTop + kPlotHeight / 2);
  svg->append("\" text-anchor=\"middle\" transform=\"rotate(-90 16 ");
  append_integer(svg, kPlotTop + kPlotHeight / 2);
  svg->append(")\">intensity</text>\n<path class=\"axis\" d=\"M");
  append_integer(svg, kPlotLeft);
  svg->append(" ");
  append_integer(svg, kPlotTop);
  svg->append("V");
  append_integer(svg, kPlotTop + kPlotHeight);
  svg->append("H");
  append_integer(svg, kPlotLeft + kPlotWidth);
  svg->append("\"/>\n");
}

}  // namespace

std::string escape_text(const std::string& text) {
  const std::string shown = printable_name(text);
  std::string out;
  out.reserve(shown.size());
  for (const char c : shown) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void page_put(PageWriter* page, const std::string& text) {
  put_bytes(page, text.data(), text.size());
}

void write_plot_svg(PageWriter* page, const PageEntry& entry) {
  const Decimation& plot = *entry.plot;
  // An axis needs a range: a scan of zeros still gets one from 0 to 1.
  const std::uint32_t top = plot.maximum > 0 ? plot.maximum : 1;

  std::string svg;
  svg.reserve(plot.columns.size() * 2 * kVertexRoom + 4096);
  svg.append("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"plot\" viewBox=\"0 0 ");
  append_integer(&svg, kViewWidth);
  svg.append(" ");
  append_integer(&svg, kViewHeight);
  svg.append("\" role=\"img\" aria-label=\"");
  svg.append(escape_text(entry.name));
  svg.append(": intensity from 0 to ");
  append_integer(&svg, plot.maximum);
  svg.append(" against abscissa from ");
  svg.append(thousandths_text(entry.start_thousandths));
  svg.append(" to ");
  svg.append(thousandths_text(entry.end_thousandths));
  svg.append("\">\n");
  // The abscissa axis spans the printed abscissas the columns cover, so
  // that a tick stands over the points printed with its value; a range
  // within one hundredth, whose points all print alike, keeps its own.
  if (plot.last > plot.first) {
    append_axes(&svg, static_cast<double>(plot.first) / kHundredthsPerUnit,
                static_cast<double>(plot.last) / kHundredthsPerUnit, top);
  } else {
    append_axes(&svg, entry.start, entry.end, top);
  }

  // Each column's lowest and highest point, joined in the order that starts
  // nearer to where the line left the previous column.
  std::vector<char> vertices(plot.columns.size() * 2 * kVertexRoom);
  char* p = vertices.data();
  long previous = -1;
  std::size_t drawn = 0;
  bool lone_point = false;  // the last column drawn holds a single vertex
  long last_x = 0;
  for (std::size_t c = 0; c < plot.columns.size(); ++c) {
    const PlotColumn& column = plot.columns[c];
    if (column.low > column.high) continue;
    const long x = kPlotLeft + static_cast<long>(c);
    const long low = intensity_tenths(column.low, top);
    const long high = intensity_tenths(column.high, top);
    long ends[2] = {low, high};
    if (previous >= 0 && std::labs(previous - high) < std::labs(previous - low)) {
      ends[0] = high;
      ends[1] = low;
    }
    lone_point = low == high;
    for (int i = 0; i < (lone_point ? 1 : 2); ++i) {
      p = std::to_chars(p, p + kVertexRoom, x).ptr;
      *p++ = ',';
      p = put_tenths(p, ends[i]);
      *p++ = ' ';
    }
    previous = ends[lone_point ? 0 : 1];
    last_x = x;
    ++drawn;
  }
  if (drawn == 1 && lone_point) {
    // A single point makes no line: it is drawn as a dot.
    svg.append("<circle class=\"dot\" cx=\"");
    append_integer(&svg, last_x);
    svg.append("\" cy=\"");
    append_tenths(&svg, static_cast<double>(previous) / kTenths);
    svg.append("\" r=\"3\"/>\n");
  } else if (drawn > 0) {
    svg.append("<polyline class=\"scan\" points=\"");
    svg.append(vertices.data(), static_cast<std::size_t>(p - vertices.data() - 1));
    svg.append("\"/>\n");
  }
  svg.append("</svg>\n");
  page_put(page, svg);
}

void begin_page(PageWriter* page, const std::string& directory_name, std::size_t shown,
                long catalogue_entries) {
  const std::string name = escape_text(directory_name);
  // A record count of 0 says -1 entries; the page shows none.
  const long total = catalogue_entries > 0 ? catalogue_entries : 0;
  std::string count = std::to_string(shown);
  if (static_cast<long>(shown) != total) count += " of " + std::to_string(total);
  count += total == 1 ? " entry" : " entries";
  std::string head(kPageHead);
  head += "<title>" + name + ": " + count + "</title>\n";
  head += kPageStyle;
  head += "</head>\n<body>\n<h1>" + name + "</h1>\n<p class=\"summary\">Catalogue " +
          std::string(kIndexFileName) + ": " + count + "</p>\n";
  page_put(page, head);
}

void write_page_entry(PageWriter* page, const PageEntry& entry) {
  const bool ok_state = entry.message.empty();
  std::string text = "<section class=\"entry\" id=\"entry-" + std::to_string(entry.number) +
                     "\">\n<h2><span class=\"number\">" + std::to_string(entry.number) +
                     "</span><span class=\"name\">" + escape_text(entry.name) + "</span></h2>\n";
  text +=
      "<table class=\"facts\">\n<tr><th>Start</th><th>End</th><th>Step</th><th>Lines</th>"
      "<th>Data</th></tr>\n<tr><td>" +
      thousandths_text(entry.start_thousandths) + "</td><td>" +
      thousandths_text(entry.end_thousandths) + "</td><td>" +
      thousandths_text(entry.step_thousandths) + "</td><td>" + std::to_string(entry.lines) +
      "</td><td" + (ok_state ? "" : " class=\"bad\"") + ">" + escape_text(entry.state) +
      "</td></tr>\n</table>\n";
  page_put(page, text);
  if (entry.plot != nullptr) {
    write_plot_svg(page, entry);
  } else if (!entry.message.empty()) {
    page_put(page, "<p class=\"problem\">" + escape_text(entry.message) + "</p>\n");
  } else {
    page_put(page, "<p class=\"note\">The range holds no lines: nothing to draw.</p>\n");
  }
  page_put(page, "</section>\n");
}

bool end_page(PageWriter* page) {
  page_put(page, "</body>\n</html>\n");
  if (!page->failed && !page->pending.empty()) {
    if (!page->sink.write(page->sink.context, page->pending.data(), page->pending.size())) {
      page->failed = true;
    }
    page->pending.clear();
  }
  return !page->failed;
}

namespace {

bool write_to_output(void* context, const char* data, std::size_t size) {
  return output_write(static_cast<OutputFile*>(context), data, size);
}

// One entry as the page shows it, its scan read into *plot when it can be
// drawn. Returns true when it has a plot.
bool page_entry_for(const IndexRecord& record, int number, Decimation* plot, PageEntry* shown) {
  EntryInfo info = inspect_entry(record);
  const IndexEntry& entry = info.entry;
  shown->number = number;
  shown->name = entry.name;
  shown->start_thousandths = entry.start_thousandths;
  shown->end_thousandths = entry.end_thousandths;
  shown->step_thousandths = entry.step_thousandths;
  shown->start = entry.start;
  shown->end = entry.end;
  shown->lines = info.lines;
  shown->plot = nullptr;
  shown->message.clear();
  if (info.state == DataState::kOk && info.lines > 0) {
    // The file was seen complete, but it may be gone or shrink before it
    // is read: then it shows what a conversion would have said.
    std::FILE* data = open_input(entry.name.c_str());
    if (data == nullptr) {
      info.state = DataState::kUnreadable;
    } else {
      start_decimation(round_hundredths(entry.start), round_hundredths(entry.end), kPlotColumns,
                       plot);
      const ConvertStatus status = collect_plot(entry, info.lines, data, plot);
      std::fclose(data);
      if (status == ConvertStatus::kDone) {
        shown->plot = plot;
      } else {
        info.state =
            status == ConvertStatus::kDataShort ? DataState::kTooShort : DataState::kUnreadable;
        shown->message = read_failure_message(status, entry);
      }
    }
  }
  shown->state = data_state_word(info.state);
  if (info.state != DataState::kOk && shown->message.empty()) {
    shown->message = problem_message(info);
  }
  return shown->plot != nullptr;
}

}  // namespace

int write_page(const Catalogue& catalogue, const std::vector<int>& numbers,
               const std::string& directory_name, const Messages& errors, std::FILE* out) {
  std::vector<int> every;
  const std::vector<int>* shown = &numbers;
  if (numbers.empty()) {
    for (long k = 1; k <= catalogue.entries; ++k) every.push_back(static_cast<int>(k));
    shown = &every;
  }

  OutputFile file;
  if (!output_begin(kPageFileName, &file)) {
    print_message(errors, "Error: Could not open the file '%s'", kPageFileName);
    return 1;
  }
  PageWriter page;
  page.sink = {write_to_output, &file};
  begin_page(&page, directory_name, shown->size(), catalogue.entries);
  Decimation plot;
  PageEntry entry;
  std::size_t plotted = 0;
  for (const int number : *shown) {
    if (page_entry_for(catalogue.records[static_cast<std::size_t>(number) - 1], number, &plot,
                       &entry)) {
      ++plotted;
    }
    write_page_entry(&page, entry);
    if (page.failed) break;
  }
  if (!end_page(&page)) {
    output_discard(&file);
    print_message(errors, "Error: Could not write the file '%s'", kPageFileName);
    return 1;
  }
  if (!output_commit(&file)) {
    print_message(errors, "Error: Could not write the file '%s'", kPageFileName);
    return 1;
  }
  std::fprintf(out, "%s: %zu entries, %zu plotted%s", kPageFileName, shown->size(), plotted,
               kLineEnd);
  return 0;
}

int page_entries(const std::vector<EntryRange>& ranges) {
  Catalogue catalogue;
  std::vector<int> numbers;
  const int status = read_named_entries(ranges, false, &catalogue, &numbers);
  if (status != 0) return status;
  return write_page(catalogue, numbers, working_directory_name(), Messages{stderr, kLineEnd},
                    stdout);
}

std::string working_directory_name() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  if (error) return "";
  const std::string last = here.filename().u8string();
  return last.empty() ? here.u8string() : last;
}

}  // namespace folva
