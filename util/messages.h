// Where messages go: a stream with its line end, or a string that gathers
// the messages of a conversion on a worker thread until they are printed in
// order; and the printing of the table's sentences and of failures there.
#ifndef FOLVA_UTIL_MESSAGES_H_
#define FOLVA_UTIL_MESSAGES_H_

#include <cstdio>
#include <initializer_list>
#include <string>

#include "util/failure.h"
#include "util/sentences.h"

namespace folva {

// Where failure messages go and how their lines end: to `file`, or, when
// `text` is given, gathered there (a conversion on a worker thread, whose
// messages are printed in order later).
struct Messages {
  std::FILE* file;
  const char* eol;
  std::string* text = nullptr;
  // The catalogue's directory as the user gave it (-C, a tree), or nullptr
  // in the working directory: a failure's sentence then names it after
  // "Error: " and ends with the system's reason, when there is one.
  const char* place = nullptr;
  // The dialogue's: the names in a failure's sentence printed as they are.
  // Elsewhere (the command-line modes) each is shown as --list shows it
  // (printable_name), so that no byte of a name moves the terminal.
  bool raw_names = false;
};

// Prints `text` and the line end.
void print_line(const Messages& messages, const std::string& text);

// Prints a sentence of the table (util/sentences.h) with its values, and
// the line end.
void print_sentence(const Messages& messages, Sentence sentence,
                    std::initializer_list<std::string> values = {});

// Prints the failure's sentence and the line end; with messages.place, as
// "Error: PLACE: sentence: reason" (a directory's failure always gives the
// system's reason).
void print_failure(const Messages& messages, const Failure& failure);

}  // namespace folva

#endif  // FOLVA_UTIL_MESSAGES_H_
