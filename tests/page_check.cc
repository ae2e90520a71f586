/*
 * Reads facts back out of a generated HTML page by plain string searches, so that tests can
 * compare them with what they expect. One pass gathers ids, links, element counts and the summary
 * text into a PageFacts, and the link check then works from those facts and a set of file names
 * without looking at the page again. The summary wording, path data and markup checks stand alone
 * and share no state. The two checks that return a string report problems in it, and an empty
 * string means none were found.
 */
#include "tests/page_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "tests/xml_check.h"

namespace folva_test {
namespace {

// The values of every attribute `name`="..." in `html`.
std::vector<std::string> attribute_values(const std::string& html, const std::string& name) {
  std::vector<std::string> values;
  // The leading space keeps a longer name from matching: looking for id does not find
  // data-id="...".
  const std::string key = " " + name + "=\"";
  for (std::size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    const std::size_t to = html.find('"', from);
    if (to == std::string::npos) break;
    values.push_back(html.substr(from, to - from));
  }
  return values;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// "&amp;" and the other references the page writes, back to characters.
std::string unescaped(const std::string& text) {
  // One pass from left to right, so decoded text is not decoded again: "&amp;lt;" gives "&lt;",
  // not "<". Unknown references stay as written.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find(';', i);
    if (end == std::string::npos) {
      out += text.substr(i);
      break;
    }
    const std::string name = text.substr(i + 1, end - i - 1);
    if (name == "amp")
      out += '&';
    else if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "quot")
      out += '"';
    else if (name == "#39")
      out += '\'';
    else
      out += "&" + name + ";";
    i = end;
  }
  return out;
}

std::string percent_decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

PageFacts read_page_facts(const std::string& html) {
  PageFacts facts;
  for (const std::string& id : attribute_values(html, "id")) facts.ids.insert(id);
  for (const std::string& href : attribute_values(html, "href")) {
    if (!href.empty() && href[0] == '#') {
      facts.fragment_links.push_back(href.substr(1));
    } else {
      // Undone in the reverse order of writing: the attribute's references are the outer layer,
      // the percent codes the inner one.
      facts.file_links.push_back(percent_decoded(unescaped(href)));
    }
  }
  facts.sections = occurrences(html, "<section");
  facts.thumbnails = occurrences(html, "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"thumb\"");
  facts.linear_views = occurrences(html, "<div class=\"view linear-view\">");
  facts.root_views = occurrences(html, "<div class=\"view root-view\">");
  const std::size_t from = html.find("<p class=\"summary\">");
  const std::size_t to = html.find("</p>", from);
  if (from != std::string::npos && to != std::string::npos) {
    bool in_tag = false;
    // 19 is the length of the opening tag searched for above, so the copy starts at the text. Tags
    // are dropped before references are decoded; otherwise a "&lt;" in the text would be taken for
    // the start of a tag.
    for (std::size_t i = from + 19; i < to; ++i) {
      if (html[i] == '<') in_tag = true;
      if (!in_tag) facts.summary += html[i];
      if (html[i] == '>') in_tag = false;
    }
    facts.summary = unescaped(facts.summary);
  }
  return facts;
}

std::string unresolved_links(const PageFacts& facts, const std::set<std::string>& files) {
  std::string why;
  for (const std::string& fragment : facts.fragment_links) {
    if (facts.ids.count(fragment) == 0) why += "#" + fragment + " names no id\n";
  }
  for (const std::string& link : facts.file_links) {
    // A file link must be relative, starting with "./"; the rest must match a name in `files`
    // exactly.
    if (link.rfind("./", 0) != 0 || files.count(link.substr(2)) == 0) {
      why += link + " names no file\n";
    }
  }
  return why;
}

std::string expected_counts(std::size_t shown, long total, std::size_t plotted,
                            std::size_t failed) {
  // A negative total counts as zero. The noun follows the total, not the number shown: 1 of 5
  // gives "1 of 5 entries", while 1 of 1 gives "1 entry".
  const long entries = total > 0 ? total : 0;
  std::string text = "Catalogue INDEX: " + std::to_string(shown);
  if (static_cast<long>(shown) != entries) text += " of " + std::to_string(entries);
  text += entries == 1 ? " entry" : " entries";
  return text + ", " + std::to_string(plotted) + " plotted, " + std::to_string(failed) + " failed";
}

// Turns path data into absolute points, one per command: "M10 20h5v-3l2 4" gives (10,20), (15,20),
// (15,17), (17,21). `vertices` must come in empty, or the M is refused. On false it keeps the
// points read before the failure.
bool path_vertices(const std::string& d, std::vector<std::pair<long, long>>* vertices) {
  std::size_t at = 0;
  long x = 0;
  long y = 0;
  const auto number = [&d, &at](long* value) {
    while (at < d.size() && d[at] == ' ') ++at;
    char* end = nullptr;
    *value = std::strtol(d.c_str() + at, &end, 10);
    const std::size_t used = static_cast<std::size_t>(end - (d.c_str() + at));
    at += used;
    // Fails when no digits were read or a decimal point follows, so only whole numbers pass.
    return used > 0 && (at == d.size() || d[at] != '.');
  };
  while (at < d.size()) {
    const char command = d[at++];
    long a = 0;
    long b = 0;
    if (command == 'M' && vertices->empty()) {
      if (!number(&x) || !number(&y)) return false;
    } else if (command == 'h') {
      if (!number(&a)) return false;
      x += a;
    } else if (command == 'v') {
      if (!number(&a)) return false;
      y += a;
    } else if (command == 'l') {
      if (!number(&a) || !number(&b)) return false;
      x += a;
      y += b;
    } else {
      return false;
    }
    vertices->emplace_back(x, y);
  }
  return true;
}

std::string unsafe_markup(const std::string& html) {
  std::string why;
  // An empty reason would read as success, so a failure without one gets a fixed text.
  if (!well_formed_xml(html, &why)) return why.empty() ? "not well-formed" : why;
  std::string lower = html;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("<script") == std::string::npos ? std::string() : "a script is opened";
}

}  // namespace folva_test
