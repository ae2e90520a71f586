/*
 * Reads typed numbers one character at a time, pushing back at most one so that the next read
 * starts there. When read_number finds no number, skip_non_number decides whether the rest of the
 * line is dropped.
 */
#include "app/number_input.h"

#include <climits>

namespace folva {
namespace {

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

NumberRead read_number(std::FILE* in, long long* value) {
  int c = std::getc(in);
  while (c != EOF && is_space(c)) c = std::getc(in);
  if (c == EOF) return NumberRead::kEnd;
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = std::getc(in);
  }
  // A sign already taken is not put back: of "-x", just "x" stays in the input.
  if (!is_digit(c)) {
    if (c == EOF) return NumberRead::kEnd;
    std::ungetc(c, in);
    return NumberRead::kNotNumber;
  }
  // Past INT_MAX + 1 the exact value no longer matters: it is out of range.
  constexpr long long kCap = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  while (is_digit(c)) {
    magnitude = magnitude * 10 + (c - '0');
    // Clamping after each digit keeps the next multiplication within long long, however many
    // digits follow.
    if (magnitude > kCap) magnitude = kCap;
    c = std::getc(in);
  }
  if (c != EOF) std::ungetc(c, in);
  *value = negative ? -magnitude : magnitude;
  return NumberRead::kNumber;
}

void skip_non_number(std::FILE* in) {
  int c = std::getc(in);
  // After "- 3" the space stays, and the next read_number skips it and gives 3.
  if (c == '+' || c == '-' || is_space(c)) {
    std::ungetc(c, in);
    return;
  }
  while (c != EOF && c != '\n') c = std::getc(in);
}

}  // namespace folva
