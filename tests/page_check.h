// What a written page says about itself, read back from its markup for the
// tests and the page's fuzz target: its ids, its links, its thumbnails and
// the counts of its overview, the vertices of a scan's line, and whether
// the page is safe markup.
#ifndef FOLVA_TESTS_PAGE_CHECK_H_
#define FOLVA_TESTS_PAGE_CHECK_H_

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace folva_test {

struct PageFacts {
  std::set<std::string> ids;                // every id="..."
  std::vector<std::string> fragment_links;  // every href="#x", as x
  std::vector<std::string> file_links;      // every other href, percent-decoded
  std::size_t sections = 0;                 // <section elements
  std::size_t thumbnails = 0;               // <svg class="thumb" elements
  std::size_t linear_views = 0;             // the two views of each plot
  std::size_t root_views = 0;
  std::string summary;  // the overview's counts line, markup removed
};

PageFacts read_page_facts(const std::string& html);

// Empty when every fragment link names an id of the page and every other
// link is "./NAME" with NAME a file in `files`; otherwise what does not
// resolve.
std::string unresolved_links(const PageFacts& facts, const std::set<std::string>& files);

// The counts line the overview shows: "Catalogue INDEX: N entries, P
// plotted, F failed" (N as "N of M" when `total` differs from `shown`),
// before the list of failed entries.
std::string expected_counts(std::size_t shown, long total, std::size_t plotted, std::size_t failed);

// The vertices of a path of the commands the scan's line uses (M once,
// then h, v and l, relative), in absolute device units; false when it holds
// anything else, a fraction among them.
bool path_vertices(const std::string& d, std::vector<std::pair<long, long>>* vertices);

// What every page must be: well-formed markup (well_formed_xml) that never
// opens a script. Empty when the page is so; otherwise what is wrong.
std::string unsafe_markup(const std::string& html);

}  // namespace folva_test

#endif  // FOLVA_TESTS_PAGE_CHECK_H_
