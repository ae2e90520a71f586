/*
 * Builds a message's text and sends it to one sink. print_sentence and print_failure both end in
 * print_line, which appends to the string when there is one and otherwise writes to the stream.
 * For a failure, the names are made printable first, then the sentence is built, and the place and
 * the reason are added to the finished text.
 */
#include "util/messages.h"

#include <string>

#include "platform/platform.h"
#include "util/text.h"

namespace folva {

void print_line(const Messages& messages, const std::string& text) {
  if (messages.text != nullptr) {
    messages.text->append(text).append(messages.eol);
  } else {
    std::fwrite(text.data(), 1, text.size(), messages.file);
    std::fputs(messages.eol, messages.file);
  }
}

void print_sentence(const Messages& messages, Sentence sentence,
                    std::initializer_list<std::string> values) {
  print_line(messages, sentence_text(sentence, values));
}

void print_failure(const Messages& messages, const Failure& failure) {
  std::string text;
  if (messages.raw_names) {
    text = failure_text(failure);
  } else {
    // The caller's failure is const, so the names are replaced in a copy.
    Failure shown = failure;
    shown.file = printable_path(failure.file);
    shown.other_file = printable_path(failure.other_file);
    text = failure_text(shown);
  }
  if (messages.place != nullptr) {
    // Every failure's sentence begins with this word and a space.
    static const char kError[] = "Error:";
    // Six characters without the closing zero, so the place goes in at 7: "Error: data: Could not
    // ...".
    const std::size_t word = sizeof kError - 1;
    if (text.compare(0, word, kError) == 0)
      text.insert(word + 1, std::string(messages.place) + ": ");
  }
  // The directories' failures are new: they always say why.
  const bool directory = failure.kind == FailureKind::kChangeDirectory ||
                         failure.kind == FailureKind::kCreateDirectory ||
                         failure.kind == FailureKind::kReadDirectory;
  if ((messages.place != nullptr || directory) && failure.error_code != 0) {
    text += ": " + error_reason(failure.error_code);
  }
  print_line(messages, text);
}

}  // namespace folva
