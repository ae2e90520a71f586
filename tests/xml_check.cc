/*
 * Checks that a text is well-formed markup in a narrow subset of XML: printable ASCII with tabs
 * and line ends, an optional doctype, then a single root element. The entry point screens the
 * bytes first, then walks the text once, handing each '<' to the tag parser and the text inside
 * elements to the character data parser. They share one cursor and a stack of open element names,
 * which pairs end tags with start tags. The first failure records its reason and position and ends
 * the check.
 */
#include "tests/xml_check.h"

#include <cstddef>
#include <set>
#include <vector>

namespace folva_test {
namespace {

constexpr const char kDoctype[] = "<!DOCTYPE html>";

bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool is_name_char(char c) {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Keeps a reference to the text and a pointer for the reason, so both must outlive the parser and
// the pointer must not be null.
struct Parser {
  const std::string& text;
  std::size_t at = 0;
  std::string* why;

  // Returns false so that a caller can report and give up in one statement. The position reported
  // is wherever the cursor stands at that moment.
  bool fail(const std::string& what) {
    *why = what + " at byte " + std::to_string(at);
    return false;
  }
  bool done() const { return at >= text.size(); }
  // Does not test for the end itself, so callers check done() first.
  char peek() const { return text[at]; }
  void skip_space() {
    while (!done() && is_space(peek())) ++at;
  }

  bool name(std::string* out) {
    if (done() || !is_name_start(peek())) return fail("expected a name");
    const std::size_t begin = at;
    while (!done() && is_name_char(peek())) ++at;
    *out = text.substr(begin, at - begin);
    return true;
  }

  // After '&': a predefined entity or a decimal or hexadecimal reference.
  bool reference() {
    ++at;
    const std::size_t end = text.find(';', at);
    // The ';' must come within ten bytes, so a bare '&' is not paired with a ';' far along in the
    // text. "&#x1F600;" has a body of 7 bytes and passes.
    if (end == std::string::npos || end - at > 10) return fail("'&' without a reference");
    const std::string body = text.substr(at, end - at);
    static const std::set<std::string> kEntities = {"lt", "gt", "amp", "quot", "apos"};
    bool ok = kEntities.count(body) == 1;
    if (!ok && body.size() >= 2 && body[0] == '#') {
      const bool hex = body[1] == 'x';
      const std::size_t from = hex ? 2 : 1;
      // At least one digit is required: "&#x;" has a body of 2 bytes and digits would start at 2,
      // so it is refused.
      ok = body.size() > from;
      for (std::size_t i = from; i < body.size() && ok; ++i) {
        const char c = body[i];
        ok = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
      }
    }
    if (!ok) return fail("unknown reference '&" + body + ";'");
    at = end + 1;
    return true;
  }

  // Character data up to the next '<' or the end.
  bool character_data() {
    while (!done() && peek() != '<') {
      if (peek() == '&') {
        if (!reference()) return false;
      } else {
        ++at;
      }
    }
    return true;
  }

  // The value ends at the same kind of quote that opened it; the other kind may stand inside.
  bool attribute_value() {
    if (done() || (peek() != '"' && peek() != '\'')) return fail("unquoted attribute value");
    const char quote = peek();
    ++at;
    while (!done() && peek() != quote) {
      if (peek() == '<') return fail("'<' in an attribute value");
      if (peek() == '&') {
        if (!reference()) return false;
      } else {
        ++at;
      }
    }
    if (done()) return fail("unterminated attribute value");
    ++at;
    return true;
  }

  // After '<': a start tag (which may close itself) or an end tag.
  bool tag(std::vector<std::string>* open, bool* root_closed) {
    ++at;
    if (!done() && peek() == '/') {
      ++at;
      std::string closing;
      if (!name(&closing)) return false;
      skip_space();
      if (done() || peek() != '>') return fail("malformed end tag");
      ++at;
      // Only the innermost open element may be closed: in "<a><b></a>" the top of the stack is b,
      // so the end tag is refused.
      if (open->empty() || open->back() != closing) return fail("mismatched </" + closing + ">");
      open->pop_back();
      *root_closed = open->empty();
      return true;
    }
    // Once the stack has emptied no start tag may follow, as in "<a/><b/>".
    if (*root_closed) return fail("a second root element");
    std::string element;
    if (!name(&element)) return false;
    std::set<std::string> seen;
    for (;;) {
      const std::size_t before = at;
      skip_space();
      if (done()) return fail("unterminated tag");
      if (peek() == '>') {
        ++at;
        open->push_back(element);
        return true;
      }
      if (peek() == '/') {
        ++at;
        if (done() || peek() != '>') return fail("'/' not followed by '>'");
        ++at;
        *root_closed = open->empty();
        return true;
      }
      // The cursor has not moved since the last name or value, so something like a="1"b="2" is
      // refused here.
      if (at == before) return fail("no space before an attribute");
      std::string attribute;
      if (!name(&attribute)) return false;
      if (!seen.insert(attribute).second) return fail("repeated attribute " + attribute);
      skip_space();
      if (done() || peek() != '=') return fail("attribute without '='");
      ++at;
      skip_space();
      if (!attribute_value()) return false;
    }
  }
};

}  // namespace

bool well_formed_xml(const std::string& text, std::string* why) {
  Parser parser{text, 0, why};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Screening everything first lets the parser work on single bytes; the cursor is moved to the
    // offending byte so that the message names its place.
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c > 0x7e) {
      parser.at = i;
      return parser.fail("byte " + std::to_string(c) + " outside printable ASCII");
    }
  }
  parser.skip_space();
  // The size less one leaves out the terminating NUL. The match is exact, including case.
  if (text.compare(parser.at, sizeof kDoctype - 1, kDoctype) == 0) {
    parser.at += sizeof kDoctype - 1;
  }
  std::vector<std::string> open;
  bool root_seen = false;
  bool root_closed = false;
  while (!parser.done()) {
    if (parser.peek() == '<') {
      if (text.compare(parser.at, 2, "<!") == 0 || text.compare(parser.at, 2, "<?") == 0) {
        return parser.fail("a declaration, comment or instruction");
      }
      root_seen = true;
      if (!parser.tag(&open, &root_closed)) return false;
    } else if (open.empty()) {
      if (!is_space(parser.peek())) return parser.fail("text outside the root element");
      // Between top-level elements only white space is stepped over, one byte at a time.
      ++parser.at;
    } else if (!parser.character_data()) {
      return false;
    }
  }
  if (!open.empty()) return parser.fail("<" + open.back() + "> never closed");
  // Reached by an empty text, or one with only white space or a doctype.
  if (!root_seen) return parser.fail("no root element");
  return true;
}

}  // namespace folva_test
