/*
 * Writes decimals by placing zeros and a point in an integer's digits, and makes names printable
 * by escaping bytes. printable_name is the base of the other two name functions: escape_text
 * replaces markup characters in its result, and printable_path falls back on it for what it does
 * not keep as it is.
 */
#include "util/text.h"

#include <cstddef>

#include "platform/platform.h"

namespace folva {
namespace {

constexpr int kThousandthsExponent = -3;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length of the UTF-8 sequence of one printable character beyond ASCII
// at `at` (not a C1 control, a line or paragraph separator, a mark that
// turns the direction of text, nor a byte order mark), or 0.
std::size_t printable_utf8_length(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is not a character; its bytes are then escaped one
  // by one.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3f);
  }
  // Refuses a code written in more bytes than it needs: e0 80 af decodes to 0x2f, below 0x800, and
  // would otherwise pass for a longer character.
  const std::uint32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (code < shortest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  if (code < 0xa0 || code == 0xad || (code >= 0x200b && code <= 0x200f) ||
      (code >= 0x2028 && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069) || code == 0xfeff) {
    return 0;
  }
  return length;
}

}  // namespace

std::string decimal_text(long long n, int exponent) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (exponent >= 0) {
    // Zero stays "0" instead of becoming a row of zeros.
    if (n != 0) digits.append(static_cast<std::size_t>(exponent), '0');
  } else {
    const auto decimals = static_cast<std::size_t>(-exponent);
    // Leaves at least one digit before the point: for (5, -3), "5" becomes "0005" and then
    // "0.005".
    if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
    digits.insert(digits.size() - decimals, 1, '.');
  }
  return n < 0 ? "-" + digits : digits;
}

std::string thousandths_text(std::uint32_t thousandths) {
  return decimal_text(thousandths, kThousandthsExponent);
}

std::string printable_name(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7e || c == '\\') {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string printable_path(const std::string& path) {
  if (kDirectorySeparator[0] != '\\') return printable_name(path);
  std::string plain = path;
  for (char& c : plain) {
    if (c == '/') c = '\\';
  }
  std::string shown;
  for (std::size_t at = 0; at < plain.size();) {
    const char c = plain[at];
    const std::size_t letter = printable_utf8_length(plain, at);
    // The whole sequence is copied and stepped over, so its later bytes are not looked at alone
    // and escaped.
    if (letter > 0) {
      shown.append(plain, at, letter);
      at += letter;
      continue;
    }
    // A separator reads back as itself unless it would read as an escape.
    const bool reads_as_escape = c == '\\' && at + 3 < plain.size() && plain[at + 1] == 'x' &&
                                 is_hex_digit(plain[at + 2]) && is_hex_digit(plain[at + 3]);
    if (c == '\\' && !reads_as_escape) {
      shown += c;
    } else {
      // Printable ASCII comes back unchanged; a backslash becomes \x5c, so a stored \x41 is shown
      // as \x5cx41 and not mistaken for an escaped 'A'.
      shown += printable_name(std::string(1, c));
    }
    ++at;
  }
  return shown;
}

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

}  // namespace folva
