#include "util/memory.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "platform/platform.h"
#include "util/sentences.h"

namespace folva {
namespace {

// Enough for the exception object, the unwinding and the failure's
// sentence, which libstdc++'s own emergency pool may lack under a limit
// that refused it at the start.
constexpr std::size_t kReserveSize = std::size_t{16} << 10;

std::atomic<void*> g_reserve{nullptr};
std::FILE* g_sink = nullptr;
const char* g_eol = "\n";
bool g_printable_names = false;
std::atomic<bool> g_ending{false};
thread_local const std::string* t_converting = nullptr;
// The threads this thread runs, and how many ran when the innermost
// MemoryCatch began (-1: none is open).
thread_local int t_live_threads = 0;
thread_local int t_catch_threads = -1;

// `name` into `out` (of `size` bytes) as --list shows it, or as it is;
// allocates nothing.
void put_name(const std::string& name, bool printable, char* out, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::size_t at = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (at + 5 >= size) break;
    if (printable && (byte < 0x20 || byte >= 0x7f || c == '\\')) {
      out[at++] = '\\';
      out[at++] = 'x';
      out[at++] = kHex[byte >> 4];
      out[at++] = kHex[byte & 15];
    } else {
      out[at++] = c;
    }
  }
  out[at] = '\0';
}

// The reserve is spent: nothing more can be done safely but end the run,
// the way that keeps every older table.
[[noreturn]] void end_for_lack_of_memory() {
  if (g_ending.exchange(true)) {
    // Another thread is ending the run.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  remove_live_outputs();
  char name[256];
  char line[512];
  if (t_converting != nullptr) {
    put_name(*t_converting, g_printable_names, name, sizeof name);
    std::snprintf(line, sizeof line, sentence_pattern(Sentence::kNoMemoryToConvert), name);
  } else {
    std::snprintf(line, sizeof line, "%s", sentence_pattern(Sentence::kNoMemoryToRun));
  }
  if (g_sink != nullptr) {
    std::fflush(stdout);  // the dialogue's lines come first
    std::fputs(line, g_sink);
    std::fputs(g_eol, g_sink);
    std::fflush(g_sink);
  }
  std::_Exit(1);
}

void refused_allocation() {
  if (t_catch_threads < 0 || t_catch_threads != t_live_threads) end_for_lack_of_memory();
  void* reserve = g_reserve.exchange(nullptr);
  if (reserve == nullptr) end_for_lack_of_memory();
  std::free(reserve);
  throw std::bad_alloc();
}

}  // namespace

bool install_memory_guard(std::FILE* sink, const char* eol, bool printable_names) {
  g_sink = sink;
  g_eol = eol;
  g_printable_names = printable_names;
  g_reserve = std::malloc(kReserveSize);
  std::set_new_handler(refused_allocation);
  return g_reserve.load() != nullptr;
}

void restore_memory_reserve() {
  if (g_reserve.load() != nullptr) return;
  void* reserve = std::malloc(kReserveSize);
  void* none = nullptr;
  if (reserve != nullptr && !g_reserve.compare_exchange_strong(none, reserve)) std::free(reserve);
}

MemoryCatch::MemoryCatch() : outer(t_catch_threads) { t_catch_threads = t_live_threads; }

MemoryCatch::~MemoryCatch() { t_catch_threads = outer; }

void note_threads_started(unsigned count) { t_live_threads += static_cast<int>(count); }

void note_threads_joined(unsigned count) { t_live_threads -= static_cast<int>(count); }

ConvertingEntry::ConvertingEntry(const std::string& name) : before(t_converting) {
  t_converting = &name;
}

ConvertingEntry::~ConvertingEntry() { t_converting = before; }

}  // namespace folva
