// Where failure messages go: a stream with its line end, or a string that
// gathers the messages of a conversion on a worker thread until they are
// printed in order.
#ifndef FOLVA_UTIL_MESSAGES_H_
#define FOLVA_UTIL_MESSAGES_H_

#include <cstdio>
#include <string>

namespace folva {

// Where failure messages go and how their lines end: to `file`, or, when
// `text` is given, gathered there (a conversion on a worker thread, whose
// messages are printed in order later).
struct Messages {
  std::FILE* file;
  const char* eol;
  std::string* text = nullptr;
};

// Prints one message, "printf" style, followed by the line end.
void print_message(const Messages& messages, const char* format, ...);

}  // namespace folva

#endif  // FOLVA_UTIL_MESSAGES_H_
