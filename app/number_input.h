// Reading the entry number the user types in the dialogue, as "%d" reads
// it, and passing over input that cannot begin a number.
#ifndef FOLVA_APP_NUMBER_INPUT_H_
#define FOLVA_APP_NUMBER_INPUT_H_

#include <cstdio>

namespace folva {

// Result of reading one number from the dialogue's input.
enum class NumberRead {
  kNumber,     // a number was read into *value (clamped, see read_number)
  kNotNumber,  // the input cannot begin a number here; nothing is stored
  kEnd,        // the input ended (or failed) before a number
};

// Reads one decimal integer as "%d" does: skips white space, takes at most
// one sign and the digits after it, and leaves the first character that
// does not belong in the input. A value beyond the range of int is clamped
// to INT_MIN - 1 or INT_MAX + 1 so that it is never taken for a small one.
NumberRead read_number(std::FILE* in, long long* value);

// After a read that found no number: passes over the rest of the input
// line, its line feed included, when the character left there cannot begin
// a number ("abc"). White space or a sign left after a lone sign ("- 3",
// "-+3") stays for the next read, as "%d" leaves it.
void skip_non_number(std::FILE* in);

}  // namespace folva

#endif  // FOLVA_APP_NUMBER_INPUT_H_
