#include "util/messages.h"

#include <cstdarg>

namespace folva {
namespace {

constexpr std::size_t kMessageSize = 512;

}  // namespace

void print_message(const Messages& messages, const char* format, ...) {
  char text[kMessageSize];
  std::va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (messages.text != nullptr) {
    messages.text->append(text).append(messages.eol);
  } else {
    std::fprintf(messages.file, "%s%s", text, messages.eol);
  }
}

}  // namespace folva
