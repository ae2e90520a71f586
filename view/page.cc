#include "view/page.h"

#include <vector>

#include "convert/entry_check.h"
#include "convert/line_format.h"
#include "platform/platform.h"
#include "util/text.h"
#include "view/svg.h"

namespace folva {
namespace {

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

}  // namespace

void page_put(PageWriter* page, const std::string& text) {
  put_bytes(page, text.data(), text.size());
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
    page_put(page, plot_svg(*entry.plot, entry.name, entry.start_thousandths, entry.end_thousandths,
                            entry.start, entry.end));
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

}  // namespace folva
