#include "util/text.h"

#include <cstddef>

namespace folva {
namespace {

constexpr int kThousandthsExponent = -3;

}  // namespace

std::string decimal_text(long long n, int exponent) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (exponent >= 0) {
    if (n != 0) digits.append(static_cast<std::size_t>(exponent), '0');
  } else {
    const auto decimals = static_cast<std::size_t>(-exponent);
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
