#include "view/page.h"

#include <atomic>
#include <charconv>
#include <functional>
#include <vector>

#include "convert/convert_entry.h"
#include "convert/data_file.h"
#include "convert/entry_check.h"
#include "convert/line_format.h"
#include "platform/platform.h"
#include "util/memory.h"
#include "util/ordered_workers.h"
#include "util/text.h"
#include "util/threads.h"
#include "view/svg.h"

namespace folva {
namespace {

// A plot's drawing in device units: one unit a column across, and rows
// enough for a pixel each at the height the page gives it.
constexpr int kPlotRows = 300;
constexpr int kThumbnailRows = 40;

// At most this many intervals between ticks: about one label per 110 px
// across and one per 45 px up.
constexpr int kAbscissaIntervals = 8;
constexpr int kIntensityIntervals = 5;

constexpr double kHundredthsPerUnit = 100.0;  // the decimation counts in hundredths

constexpr const char kPageHead[] =
    "<!DOCTYPE html>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\"/>\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";

// Dark on white, for the screen and for paper alike. A view is a grid: the
// intensity labels left of the drawing, the abscissa labels under it, both
// as text of a fixed size placed by percentages, so that they stay legible
// however narrow the drawing is stretched. The square-root view shows when
// its radio button is checked; paper always gets the linear one.
constexpr const char kPageStyle[] =
    "<style>\n"
    "body { background: #ffffff; color: #1a1a1a; font-family: sans-serif; margin: 1.5em; }\n"
    "h1 { font-size: 1.5em; margin: 0 0 0.2em 0; }\n"
    "p.summary { margin: 0 0 1em 0; color: #333333; }\n"
    "a { color: #1f4e9c; }\n"
    "a.failed { color: #a40000; }\n"
    "ol.thumbs { list-style: none; margin: 0 0 1.5em 0; padding: 0; display: grid; "
    "grid-template-columns: repeat(auto-fill, minmax(7.5rem, 1fr)); gap: 0.5rem 0.6rem; }\n"
    "ol.thumbs li { break-inside: avoid; page-break-inside: avoid; }\n"
    "ol.thumbs a { display: block; text-decoration: none; color: #1a1a1a; }\n"
    "svg.thumb, span.nothumb { display: block; width: 100%; height: 2.5rem; "
    "border-bottom: 1px solid #999999; box-sizing: border-box; }\n"
    "span.nothumb { color: #a40000; font-size: 0.8rem; line-height: 2.5rem; "
    "text-align: center; background: #f6eeee; }\n"
    "span.caption { display: block; font-size: 0.75rem; white-space: nowrap; overflow: hidden; "
    "text-overflow: ellipsis; }\n"
    "section.entry { border-top: 1px solid #c8c8c8; padding: 0.6em 0; "
    "break-inside: avoid; page-break-inside: avoid; }\n"
    "h2 { font-size: 1.15em; margin: 0 0 0.3em 0; }\n"
    "h2 .number { color: #555555; margin-right: 0.4em; }\n"
    "p.links { margin: 0 0 0.3em 0; font-size: 0.9em; }\n"
    "p.links a, p.links span { margin-right: 1.2em; }\n"
    "table.facts { border-collapse: collapse; margin-bottom: 0.4em; }\n"
    "table.facts th, table.facts td { padding: 0.1em 1em 0.1em 0; text-align: right; "
    "font-variant-numeric: tabular-nums; }\n"
    "table.facts th { font-weight: normal; color: #555555; }\n"
    "td.bad { color: #a40000; font-weight: bold; }\n"
    "p.problem { color: #a40000; font-family: monospace; font-size: 1em; "
    "white-space: pre-wrap; }\n"
    "p.note { color: #444444; }\n"
    "div.figure { max-width: 72rem; padding-right: 1.2em; }\n"
    "div.figure label { font-size: 0.85em; margin-right: 1em; }\n"
    "div.view { display: grid; grid-template-columns: minmax(4.5em, max-content) 1fr; "
    "margin-top: 0.3em; }\n"
    "div.root-view, input.root:checked ~ div.linear-view { display: none; }\n"
    "input.root:checked ~ div.root-view { display: grid; }\n"
    "div.ys { grid-row: 1; grid-column: 1; position: relative; padding-right: 0.4em; "
    "font-size: 12px; font-variant-numeric: tabular-nums; }\n"
    "div.ys span { position: absolute; right: 0.4em; transform: translateY(50%); "
    "white-space: nowrap; }\n"
    "div.ys span.w { position: static; display: block; visibility: hidden; height: 0; "
    "transform: none; }\n"
    "svg.plot { grid-row: 1; grid-column: 2; display: block; width: 100%; height: 16rem; "
    "border-left: 1px solid #333333; border-bottom: 1px solid #333333; "
    "box-sizing: border-box; overflow: visible; }\n"
    "div.xs { grid-row: 2; grid-column: 2; position: relative; height: 1.4em; "
    "font-size: 12px; font-variant-numeric: tabular-nums; }\n"
    "div.xs span { position: absolute; top: 0.2em; transform: translateX(-50%); "
    "white-space: nowrap; }\n"
    "p.axes { grid-row: 3; grid-column: 1 / 3; margin: 0.1em 0 0 0; font-size: 12px; "
    "color: #444444; text-align: center; }\n"
    "svg path { fill: none; vector-effect: non-scaling-stroke; }\n"
    "svg .grid { stroke: #e2e2e2; stroke-width: 1; }\n"
    "svg .scan { stroke: #1f4e9c; stroke-width: 1.2; stroke-linejoin: round; "
    "stroke-linecap: round; }\n"
    "svg.thumb .scan { stroke-width: 1; }\n"
    "@media (max-width: 40em) {\n"
    "  body { margin: 0.6em; }\n"
    "  svg.plot { height: 11rem; }\n"
    "  div.xs span:nth-child(even) { display: none; }\n"
    "  ol.thumbs { grid-template-columns: repeat(auto-fill, minmax(5.2rem, 1fr)); "
    "gap: 0.4rem; }\n"
    "  svg.thumb, span.nothumb { height: 2rem; }\n"
    "  span.nothumb { line-height: 2rem; }\n"
    "}\n"
    "@media print {\n"
    "  body { margin: 0; font-size: 9pt; }\n"
    "  a { color: #1a1a1a; text-decoration: none; }\n"
    "  h1 { font-size: 14pt; }\n"
    "  h2 { font-size: 11pt; }\n"
    "  ol.thumbs { grid-template-columns: repeat(auto-fill, minmax(0.95in, 1fr)); "
    "gap: 0.06in 0.1in; }\n"
    "  svg.thumb, span.nothumb { height: 0.32in; }\n"
    "  span.nothumb { line-height: 0.32in; }\n"
    "  span.caption, span.nothumb { font-size: 8pt; }\n"
    "  section.entry { padding: 0.08in 0; }\n"
    "  div.figure input, div.figure label { display: none; }\n"
    "  div.figure div.linear-view { display: grid; }\n"
    "  div.figure div.root-view { display: none; }\n"
    "  svg.plot { height: 2.1in; }\n"
    "  div.ys, div.xs, p.axes { font-size: 8pt; }\n"
    "  p.links { font-size: 8pt; }\n"
    "  p.links a[href=\"#overview\"] { display: none; }\n"
    "}\n"
    "</style>\n";

template <typename Integer>
void append_integer(std::string* out, Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// A share of a width or height (0 to 1) as a percentage with one decimal.
void append_percent(std::string* out, double share) {
  long tenths = static_cast<long>(share * 1000.0 + 0.5);
  if (tenths < 0) tenths = 0;
  append_integer(out, tenths / 10);
  out->push_back('.');
  out->push_back(static_cast<char>('0' + tenths % 10));
  out->push_back('%');
}

std::string number_text(std::uint64_t n) {
  std::string text;
  append_integer(&text, n);
  return text;
}

// "N NAME", escaped: how the overview names an entry.
std::string entry_caption(const PageEntry& entry) {
  return number_text(static_cast<std::uint64_t>(entry.number)) + " " + escape_text(entry.name);
}

std::string section_link(const PageEntry& entry) {
  return "#entry-" + number_text(static_cast<std::uint64_t>(entry.number));
}

// The abscissa axis spans the printed abscissas that the columns cover, so
// that a tick stands over the points printed with its value; a range within
// one hundredth, whose points all print alike, keeps its own.
void abscissa_span(const PageEntry& entry, const Decimation& plot, double* left, double* right) {
  if (plot.last > plot.first) {
    *left = static_cast<double>(plot.first) / kHundredthsPerUnit;
    *right = static_cast<double>(plot.last) / kHundredthsPerUnit;
  } else {
    *left = entry.start;
    *right = entry.end;
  }
}

// The first printed abscissa (hundredths) that column c takes.
std::uint64_t column_start(const Decimation& plot, std::size_t c) {
  if (c == 0 || plot.columns_per_hundredth == 0.0) return plot.first;
  // The estimate is off by at most a unit of the product's rounding.
  auto h =
      plot.first + static_cast<std::uint64_t>(static_cast<double>(c) / plot.columns_per_hundredth);
  while (h > plot.first && column_of(plot, h - 1) >= c) --h;
  while (column_of(plot, h) < c) ++h;
  return h;
}

// Where the largest value lies: the printed abscissas of the first column
// that holds it, "at X" or "between X and Y".
std::string largest_at(const Decimation& plot) {
  std::size_t c = 0;
  while (c + 1 < plot.columns.size() &&
         (plot.columns[c].low > plot.columns[c].high || plot.columns[c].high != plot.maximum)) {
    ++c;
  }
  const std::uint64_t from = column_start(plot, c);
  std::uint64_t to = c + 1 < plot.columns.size() ? column_start(plot, c + 1) - 1 : plot.last;
  if (to < from) to = from;
  const std::string at = decimal_text(static_cast<long long>(from), -2);
  if (to == from) return "at abscissa " + at;
  return "between abscissa " + at + " and " + decimal_text(static_cast<long long>(to), -2);
}

// One view: intensity labels, the drawing, abscissa labels and a caption.
std::string plot_view(const PageEntry& entry, const Decimation& plot, PlotScale scale) {
  double left = 0;
  double right = 0;
  abscissa_span(entry, plot, &left, &right);
  const std::vector<Tick> across = choose_ticks(left, right, kAbscissaIntervals);
  const IntensityAxis axis = intensity_axis(plot.maximum, scale);
  const std::vector<Tick> up = intensity_ticks(axis, kIntensityIntervals);

  SvgPlot svg;
  svg.plot = &plot;
  svg.axis = axis;
  svg.height = kPlotRows;
  svg.css_class = "plot";
  for (const Tick& tick : across) svg.across.push_back((tick.value - left) / (right - left));
  for (const Tick& tick : up) svg.up.push_back(axis_share(axis, tick.value));

  const bool linear = scale == PlotScale::kLinear;
  const std::string name = escape_text(entry.name);
  const char* scale_words = linear ? "linear scale" : "square-root scale";
  svg.label = name + ": intensity on a " + scale_words + " from 0 to " + number_text(plot.maximum) +
              " against abscissa from " + thousandths_text(entry.start_thousandths) + " to " +
              thousandths_text(entry.end_thousandths) + "; the largest, " +
              number_text(plot.maximum) + ", " + largest_at(plot);

  std::string text = linear ? "<div class=\"view linear-view\">\n<div class=\"ys\">"
                            : "<div class=\"view root-view\">\n<div class=\"ys\">";
  // An unseen copy of the longest label gives the column its width.
  std::size_t widest = 0;
  for (std::size_t i = 1; i < up.size(); ++i) {
    if (up[i].label.size() > up[widest].label.size()) widest = i;
  }
  if (!up.empty()) text += "<span class=\"w\">" + up[widest].label + "</span>";
  for (std::size_t i = 0; i < up.size(); ++i) {
    text += "<span style=\"bottom:";
    append_percent(&text, svg.up[i]);
    text += "\">" + up[i].label + "</span>";
  }
  text += "</div>\n";
  text += plot_svg(svg);
  text += "\n<div class=\"xs\">";
  for (std::size_t i = 0; i < across.size(); ++i) {
    text += "<span style=\"left:";
    append_percent(&text, svg.across[i]);
    text += "\">" + across[i].label + "</span>";
  }
  text += "</div>\n<p class=\"axes\">" + name + ": intensity, " + scale_words +
          ", against abscissa</p>\n</div>\n";
  return text;
}

}  // namespace

std::string relative_link(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string link = "./";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~' || byte == '/';
    if (plain) {
      link.push_back(c);
    } else {
      link.push_back('%');
      link.push_back(kHex[byte >> 4]);
      link.push_back(kHex[byte & 15]);
    }
  }
  return link;
}

namespace {

// What the overview's summary says of the entries, gathered one entry at a
// time in their order.
struct PageCounts {
  std::size_t shown = 0;
  std::size_t plotted = 0;
  std::size_t empty = 0;
  std::size_t failures = 0;
  std::string failed;  // the links to the failed entries' sections
};

void count_entry(const PageEntry& entry, bool drawn, PageCounts* counts) {
  ++counts->shown;
  if (drawn) {
    ++counts->plotted;
  } else if (!entry.message.empty()) {
    counts->failed += counts->failures == 0 ? ": " : ", ";
    counts->failed +=
        "<a class=\"failed\" href=\"" + section_link(entry) + "\">" + entry_caption(entry) + "</a>";
    ++counts->failures;
  } else {
    ++counts->empty;
  }
}

std::string head_of(const std::string& directory_name, const PageCounts& counts,
                    long catalogue_entries) {
  const std::string name = escape_text(directory_name);
  // A record count of 0 says -1 entries; the page shows none.
  const long total = catalogue_entries > 0 ? catalogue_entries : 0;
  std::string count = number_text(counts.shown);
  if (static_cast<long>(counts.shown) != total)
    count += " of " + number_text(static_cast<std::uint64_t>(total));
  count += total == 1 ? " entry" : " entries";

  std::string head(kPageHead);
  head += "<title>" + name + ": " + count + "</title>\n";
  head += kPageStyle;
  head += "</head>\n<body>\n<header id=\"overview\">\n<h1>" + name +
          "</h1>\n<p class=\"summary\">Catalogue " + std::string(kIndexFileName) + ": " + count +
          ", " + number_text(counts.plotted) + " plotted, " + number_text(counts.failures) +
          " failed" + counts.failed;
  if (counts.empty > 0) head += "; " + number_text(counts.empty) + " with no lines to draw";
  head += ".</p>\n<ol class=\"thumbs\">\n";
  return head;
}

}  // namespace

std::string page_head(const std::string& directory_name, const std::vector<PageEntry>& entries,
                      const std::vector<char>& drawn, long catalogue_entries) {
  PageCounts counts;
  for (std::size_t i = 0; i < entries.size(); ++i) count_entry(entries[i], drawn[i] != 0, &counts);
  return head_of(directory_name, counts, catalogue_entries);
}

std::string page_thumbnail(const PageEntry& entry, const Decimation* plot) {
  std::string text = "<li><a href=\"" + section_link(entry) + "\">";
  if (plot != nullptr) {
    const Decimation merged = merged_columns(*plot, kThumbnailMerge);
    SvgPlot svg;
    svg.plot = &merged;
    svg.axis = intensity_axis(merged.maximum, PlotScale::kLinear);
    svg.height = kThumbnailRows;
    svg.css_class = "thumb";
    text += plot_svg(svg);
  } else {
    text += "<span class=\"nothumb\">";
    text += entry.message.empty() ? "no lines" : escape_text(entry.state);
    text += "</span>";
  }
  // The range too (an en dash between), so that scans of different ranges
  // are told apart.
  text += "<span class=\"caption\">" + entry_caption(entry) + " " +
          thousandths_text(entry.start_thousandths) + "&#8211;" +
          thousandths_text(entry.end_thousandths) + "</span></a></li>\n";
  return text;
}

std::string page_middle() { return "</ol>\n</header>\n<main>\n"; }

std::string page_section(const PageEntry& entry, const Decimation* plot) {
  const bool failed = !entry.message.empty();
  const std::string number = number_text(static_cast<std::uint64_t>(entry.number));
  std::string text = "<section class=\"entry\" id=\"entry-" + number +
                     "\">\n<h2><span class=\"number\">" + number + "</span><span class=\"name\">" +
                     escape_text(entry.name) + "</span></h2>\n";
  text += "<p class=\"links\"><a href=\"#overview\">Overview</a><span>";
  text += entry.tables.size() == 1 ? "Table:" : "Tables:";
  for (const PageTable& table : entry.tables) {
    const std::string name = escape_text(table.name);
    if (table.exists) {
      text += " <a href=\"" + escape_text(relative_link(table.name)) + "\">" + name + "</a>";
    } else {
      text += " " + name;
    }
  }
  text += "</span></p>\n";
  text +=
      "<table class=\"facts\">\n<tr><th>Start</th><th>End</th><th>Step</th><th>Lines</th>"
      "<th>Data</th></tr>\n<tr><td>" +
      thousandths_text(entry.start_thousandths) + "</td><td>" +
      thousandths_text(entry.end_thousandths) + "</td><td>" +
      thousandths_text(entry.step_thousandths) + "</td><td>" + number_text(entry.lines) +
      "</td><td" + (failed ? " class=\"bad\"" : "") + ">" + escape_text(entry.state) +
      "</td></tr>\n</table>\n";
  if (plot != nullptr) {
    text += "<div class=\"figure\">\n<input type=\"radio\" class=\"linear\" name=\"scale-" +
            number + "\" id=\"linear-" + number + "\" checked=\"checked\"/><label for=\"linear-" +
            number + "\">Linear</label><input type=\"radio\" class=\"root\" name=\"scale-" +
            number + "\" id=\"root-" + number + "\"/><label for=\"root-" + number +
            "\">&#8730; scale</label>\n";
    text += plot_view(entry, *plot, PlotScale::kLinear);
    text += plot_view(entry, *plot, PlotScale::kSquareRoot);
    text += "</div>\n";
  } else if (failed) {
    text += "<p class=\"problem\">" + escape_text(entry.message) + "</p>\n";
  } else {
    text += "<p class=\"note\">The range holds no lines: nothing to draw.</p>\n";
  }
  text += "</section>\n";
  return text;
}

std::string page_tail() { return "</main>\n</body>\n</html>\n"; }

void page_put(PageWriter* page, const std::string& text) {
  if (page->failed) return;
  page->pending.append(text);
  if (page->pending.size() >= kPageChunkSize) {
    if (!page->sink.write(page->sink.context, page->pending.data(), page->pending.size())) {
      page->failed = true;
    }
    page->pending.clear();
  }
}

bool page_flush(PageWriter* page) {
  if (!page->failed && !page->pending.empty()) {
    if (!page->sink.write(page->sink.context, page->pending.data(), page->pending.size())) {
      page->failed = true;
    }
    page->pending.clear();
  }
  return !page->failed;
}

namespace {

// Texts made on each worker wait for their turn, at most this many a
// worker, so that the memory stays that of a few sections.
constexpr std::size_t kTextsPerWorker = 4;

// A page of few entries is read and drawn on the calling thread.
unsigned page_workers(std::size_t entries) {
  return entries < kLeastJobsForThreads ? 1 : worker_threads();
}

// Puts text(0), text(1), ... text(count - 1) on the page in that order,
// each made on the workers where there are entries enough.
void put_in_order(PageWriter* page, std::size_t count,
                  const std::function<std::string(std::size_t)>& text) {
  const unsigned workers = page_workers(count);
  const std::size_t window = kTextsPerWorker * workers;
  std::vector<std::string> made;
  if (workers < 2 || !resize_values(&made, window)) {
    for (std::size_t i = 0; i < count && !page->failed; ++i) page_put(page, text(i));
    return;
  }
  run_in_order(
      count, workers, window, [&](std::size_t i) { made[i % window] = text(i); },
      [&](std::size_t i) {
        page_put(page, made[i % window]);
        std::string().swap(made[i % window]);
      });
}

}  // namespace

namespace {

// Makes entry i's facts into *entry and, where it has one, its plot into
// *plot; returns whether it has a plot.
using PageRemake = std::function<bool(std::size_t i, PageEntry* entry, Decimation* plot)>;

// The page after its head: the thumbnails and the sections of `count`
// entries, each entry made again by `remake` for each, so that only the
// entries and plots being drawn are held at once.
bool write_page_after(PageWriter* page, const std::string& head, std::size_t count,
                      const PageRemake& remake) {
  const auto with_plot = [&](std::size_t i, auto make) {
    PageEntry entry;
    Decimation plot;
    const bool ok = remake(i, &entry, &plot);
    return make(entry, ok ? &plot : nullptr);
  };
  page_put(page, head);
  put_in_order(page, count, [&](std::size_t i) {
    return with_plot(i,
                     [](const PageEntry& e, const Decimation* p) { return page_thumbnail(e, p); });
  });
  page_put(page, page_middle());
  put_in_order(page, count, [&](std::size_t i) {
    return with_plot(i, [](const PageEntry& e, const Decimation* p) { return page_section(e, p); });
  });
  page_put(page, page_tail());
  return page_flush(page);
}

}  // namespace

bool write_drawn_page(PageWriter* page, const std::string& directory_name, long catalogue_entries,
                      const std::vector<PageEntry>& entries, const std::vector<char>& drawn,
                      const PageDraw& draw) {
  // One entry's text with its plot made again where it has one: the plot
  // lives only while its text is made.
  return write_page_after(page, page_head(directory_name, entries, drawn, catalogue_entries),
                          entries.size(), [&](std::size_t i, PageEntry* entry, Decimation* plot) {
                            *entry = entries[i];
                            return drawn[i] != 0 && draw(i, entry, plot);
                          });
}

bool write_page_text(PageWriter* page, const std::string& directory_name, long catalogue_entries,
                     const std::vector<PageEntry>& entries,
                     const std::vector<const Decimation*>& plots) {
  std::vector<char> drawn(plots.size());
  for (std::size_t i = 0; i < plots.size(); ++i) drawn[i] = plots[i] != nullptr;
  return write_drawn_page(page, directory_name, catalogue_entries, entries, drawn,
                          [&](std::size_t i, PageEntry*, Decimation* plot) {
                            *plot = *plots[i];
                            return true;
                          });
}

namespace {

bool write_to_output(void* context, const char* data, std::size_t size) {
  return output_write(static_cast<OutputFile*>(context), data, size);
}

// One entry as the page shows it, its scan read into *plot (of `columns`
// columns) when it can be drawn; its tables are looked for beside the page.
// Returns true when it has a plot.
bool page_entry_for(const Catalogue& catalogue, int number, const std::vector<TableFormat>& formats,
                    std::size_t columns, Decimation* plot, PageEntry* shown,
                    std::atomic<bool>* memory_refused) {
  const IndexRecord& record = catalogue.records[static_cast<std::size_t>(number) - 1];
  const CataloguePlace& place = catalogue.place;
  const std::string& directory = place.directory;
  // The data file is opened once: the state is that of the file read.
  DataFile data;
  EntryInfo info = inspect_entry_in(directory, record, &data);
  const IndexEntry& entry = info.entry;
  shown->number = number;
  shown->name = entry.name;
  shown->start_thousandths = entry.start_thousandths;
  shown->end_thousandths = entry.end_thousandths;
  shown->step_thousandths = entry.step_thousandths;
  shown->start = entry.start;
  shown->end = entry.end;
  shown->lines = info.points;
  shown->message.clear();
  // A table is linked only when it is a plain name in the page's directory,
  // so that the link leads where the name does, and not when that name is
  // one of the catalogue's own files (entries X and X.txt), which no
  // conversion writes.
  shown->tables.clear();
  for (const TableFormat format : formats) {
    PageTable table;
    table.name = table_file_name(entry.name, format);
    std::uint64_t size = 0;
    table.exists = is_plain_file_name(table.name) &&
                   inspect_file(join_path(place.output_directory, table.name).c_str(), &size) ==
                       FileKind::kRegular &&
                   !table_is_catalogue_file(catalogue, table.name);
    shown->tables.push_back(table);
  }
  bool drawn = false;
  if (info.state == DataState::kOk && info.points > 0) {
    // The file was seen complete, but it may shrink before it is read: then
    // it shows what a conversion would have said.
    start_decimation(round_hundredths(entry.start), round_hundredths(entry.end), columns, plot);
    const Failure collected = collect_plot(entry, info.points, data.data.file, plot);
    if (collected.ok()) {
      drawn = true;
    } else if (collected.kind == FailureKind::kNoMemory) {
      // Not a fault of the entry's: the whole page fails, as a table
      // would, and an older page stays.
      memory_refused->store(true);
    } else {
      info.state = collected.kind == FailureKind::kEndedEarly ? DataState::kTooShort
                                                              : DataState::kUnreadable;
      shown->message = failure_text(collected);
    }
  }
  shown->state = data_state_word(info.state);
  if (info.state != DataState::kOk && shown->message.empty()) {
    shown->message = failure_text(entry_failure(info));
  }
  return drawn;
}

}  // namespace

int write_page(const Catalogue& catalogue, const std::vector<int>& numbers,
               const std::vector<TableFormat>& formats, const std::string& directory_name,
               const Messages& errors, std::FILE* out) {
  std::vector<int> every;
  const std::vector<int>* shown = &numbers;
  if (numbers.empty()) {
    for (long k = 1; k <= catalogue.entries; ++k) every.push_back(static_cast<int>(k));
    shown = &every;
  }

  OutputFile file;
  const std::string page_path = join_path(catalogue.place.output_directory, kPageFileName);
  if (!output_begin(page_path.c_str(), &file)) {
    print_failure(errors, make_failure(FailureKind::kOpen, kPageFileName, file.error_code));
    return 1;
  }
  // The overview at the top counts the entries plotted and failed before
  // its thumbnails, and the thumbnails come before the sections: the
  // entries are read once for their states, in order, through a window of
  // a few a worker, and each is read again for its thumbnail and for its
  // section, its plot made again where it has one. The memory holds a flag
  // an entry and the links to the failed ones, and otherwise only the
  // entries and plots being drawn, however many entries the page shows.
  std::vector<char> drawn;
  if (!resize_values(&drawn, shown->size())) {
    output_discard(&file);
    print_failure(errors, make_failure(FailureKind::kNoMemoryToWrite, kPageFileName, 0));
    return 1;
  }
  std::atomic<bool> memory_refused{false};
  const auto read_entry = [&](std::size_t i, std::size_t columns, PageEntry* entry,
                              Decimation* plot) {
    const int number = (*shown)[i];
    return page_entry_for(catalogue, number, formats, columns, plot, entry, &memory_refused);
  };
  const unsigned workers = page_workers(shown->size());
  const std::size_t window = kTextsPerWorker * workers;
  std::vector<PageEntry> read;
  if (!resize_values(&read, window)) {
    output_discard(&file);
    print_failure(errors, make_failure(FailureKind::kNoMemoryToWrite, kPageFileName, 0));
    return 1;
  }
  PageCounts counts;
  run_in_order(
      shown->size(), workers, window,
      [&](std::size_t i) {
        // The states need the whole scan read, not drawn: one column.
        Decimation plot;
        drawn[i] = read_entry(i, 1, &read[i % window], &plot);
      },
      [&](std::size_t i) { count_entry(read[i % window], drawn[i] != 0, &counts); });
  std::vector<PageEntry>().swap(read);
  const std::size_t plotted = counts.plotted;
  PageWriter page;
  page.sink = {write_to_output, &file};
  // The page's bytes were all taken, then it was put in place. An entry
  // without a plot when first read shows as it is read again, but without
  // a plot, as the overview counted it.
  bool written =
      write_page_after(&page, head_of(directory_name, counts, catalogue.entries), shown->size(),
                       [&](std::size_t i, PageEntry* entry, Decimation* plot) {
                         if (drawn[i] != 0) return read_entry(i, kPlotColumns, entry, plot);
                         Decimation unused;
                         read_entry(i, 1, entry, &unused);
                         return false;
                       });
  if (!written || memory_refused.load()) {
    output_discard(&file);
    print_failure(errors,
                  make_failure(written ? FailureKind::kNoMemoryToWrite : FailureKind::kWrite,
                               kPageFileName, file.error_code));
    return 1;
  }
  if (!output_commit(&file)) {
    print_failure(errors, make_failure(FailureKind::kWrite, kPageFileName, file.error_code));
    return 1;
  }
  print_sentence({out, kLineEnd}, Sentence::kPageEntries,
                 {printable_path(join_path(catalogue.place.shown_output, kPageFileName)),
                  std::to_string(shown->size()), std::to_string(plotted)});
  return 0;
}

}  // namespace folva
