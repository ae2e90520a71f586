#include "platform/live_outputs.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace folva {

LiveOutput g_live[kLiveSlots];

namespace {

// The naming lock's word: held by a thread naming a file, and stopped for
// good once an interruption has begun.
constexpr int kNamingHeld = 1;
constexpr int kNamingStopped = 2;
std::atomic<int> g_naming{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler takes the lock");

// Whether this thread holds the naming lock, and the slot it is writing in
// place, for a handler that runs on this very thread.
thread_local bool t_naming = false;
thread_local int t_writing_slot = -1;

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kSuffixSize = 6;

bool is_suffix_char(char c, bool digit_only) {
  return (c >= '0' && c <= '9') || (!digit_only && c >= 'a' && c <= 'z');
}

// The candidates of each directory listed so far (a tree of catalogues
// lists thousands of directories).
std::mutex g_candidates_mutex;
std::unordered_map<std::string, std::vector<std::string>> g_candidates;

// The tables begun so far in each directory that has not been listed.
std::unordered_map<std::string, unsigned> g_probed_tables;

// A name that temporary_name gives for some target.
bool looks_like_temporary_name(const std::string& name) {
  return name.size() > 2 + kSuffixSize &&
         is_temporary_name_of(name, name.substr(1, name.size() - 2 - kSuffixSize));
}

}  // namespace

int claim_slot() {
  for (int i = 0; i < kLiveSlots; ++i) {
    int expected = kSlotFree;
    if (g_live[i].kind.compare_exchange_strong(expected, kSlotHeld)) {
      g_live[i].handle = -1;
      return i;
    }
  }
  return -1;
}

bool begin_naming() {
  for (;;) {
    int state = g_naming.load();
    if ((state & kNamingStopped) != 0) return false;
    if (state == 0 && g_naming.compare_exchange_weak(state, kNamingHeld)) {
      t_naming = true;
      return true;
    }
    std::this_thread::yield();
  }
}

void end_naming() {
  t_naming = false;
  // Only this thread can change the word while it holds the lock: the
  // handler waits for it, unless it runs on this thread, which then never
  // comes back here.
  g_naming.store(0);
}

void stop_naming() {
  for (;;) {
    int state = g_naming.load();
    if ((state & kNamingStopped) != 0) return;  // another handler got there first
    if ((state == 0 || t_naming) &&
        g_naming.compare_exchange_weak(state, kNamingHeld | kNamingStopped)) {
      return;
    }
    // Another thread is between two system calls of its naming.
    std::this_thread::yield();
  }
}

void set_live_named(int slot, const std::string& name) {
  if (slot < 0 || name.size() >= kLiveNameSize) return;  // longer than any the system opens
  std::memcpy(g_live[slot].name, name.c_str(), name.size() + 1);
  g_live[slot].handle = -1;
  g_live[slot].kind.store(kLiveNamed, std::memory_order_release);
}

void set_live_handle(int slot, std::intptr_t handle) {
  if (slot >= 0) g_live[slot].handle = handle;
}

void set_live_in_place(int slot, std::intptr_t handle) {
  if (slot < 0) return;
  g_live[slot].handle = handle;
  g_live[slot].kind.store(kLiveInPlace, std::memory_order_release);
}

bool begin_write_in_place(int slot) {
  // The count goes up before the lock's word is read, and the handler stops
  // the naming before it reads the count: one of the two sees the other.
  if (slot >= 0) g_live[slot].writers.fetch_add(1);
  if ((g_naming.load() & kNamingStopped) != 0) {
    if (slot >= 0) g_live[slot].writers.fetch_sub(1);
    return false;
  }
  t_writing_slot = slot;
  return true;
}

void end_write_in_place(int slot) {
  t_writing_slot = -1;
  if (slot >= 0) g_live[slot].writers.fetch_sub(1);
}

void wait_for_writes_in_place(int slot) {
  if (slot == t_writing_slot) return;
  while (g_live[slot].writers.load() != 0) std::this_thread::yield();
}

void clear_live(int slot) {
  if (slot >= 0) g_live[slot].kind.store(kSlotHeld, std::memory_order_release);
}

void release_slot(OutputFile* file) {
  if (file->live_slot >= 0) g_live[file->live_slot].kind.store(kSlotFree);
  file->live_slot = -1;
}

std::string temporary_name(const std::string& target, unsigned attempt, const char* separators,
                           unsigned long long process) {
  static std::atomic<unsigned> counter{0};
  const auto now =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  unsigned long long rest = (now * 0x9E3779B97F4A7C15ull) ^ (process << 20) ^
                            (static_cast<unsigned long long>(counter++) << 8) ^ attempt;
  const std::size_t base = target.find_last_of(separators) + 1;  // 0 when there is no directory
  std::string name = target.substr(0, base) + "." + target.substr(base) + ".";
  if (attempt < kProbedNames) {
    // FNV-1a of the target's name, so that tables of one directory do not
    // all share the same few names.
    rest = 0xcbf29ce484222325ull;
    for (std::size_t i = base; i < target.size(); ++i) {
      rest = (rest ^ static_cast<unsigned char>(target[i])) * 0x100000001b3ull;
    }
    rest += attempt * 0x9E3779B97F4A7C15ull;
    rest ^= rest >> 29;
  }
  for (std::size_t i = 0; i < kSuffixSize; ++i) {
    const unsigned radix = i == 0 || i == kSuffixSize - 1 ? 10 : 36;
    name += kDigits[rest % radix];
    rest /= radix;
  }
  return name;
}

bool is_temporary_name_of(const std::string& name, const std::string& target_base) {
  const std::size_t size = target_base.size();
  if (name.size() != size + 2 + kSuffixSize || name[0] != '.' ||
      name.compare(1, size, target_base) != 0 || name[size + 1] != '.') {
    return false;
  }
  for (std::size_t i = 0; i < kSuffixSize; ++i) {
    if (!is_suffix_char(name[size + 2 + i], i == 0 || i == kSuffixSize - 1)) return false;
  }
  return true;
}

bool sweep_by_listing(const std::string& directory, bool (*is_small)(const std::string&)) {
  {
    const std::lock_guard<std::mutex> lock(g_candidates_mutex);
    if (g_candidates.count(directory) != 0) return true;
    const auto probed = g_probed_tables.find(directory);
    if (probed != g_probed_tables.end()) {
      if (probed->second >= kProbedTables) return true;
      ++probed->second;
      return false;
    }
  }
  // Looked at outside the lock: a directory's size is one system call.
  const bool small = is_small(directory);
  const std::lock_guard<std::mutex> lock(g_candidates_mutex);
  if (small) return true;
  ++g_probed_tables[directory];
  return false;
}

std::vector<std::string> stale_candidates(const std::string& directory,
                                          const std::string& target_base,
                                          std::vector<std::string> (*list)(const std::string&)) {
  const std::lock_guard<std::mutex> lock(g_candidates_mutex);
  auto it = g_candidates.find(directory);
  if (it == g_candidates.end()) {
    std::vector<std::string> listed;
    for (std::string& name : list(directory)) {
      if (looks_like_temporary_name(name)) listed.push_back(std::move(name));
    }
    it = g_candidates.emplace(directory, std::move(listed)).first;
  }
  std::vector<std::string> taken;
  std::vector<std::string>& names = it->second;
  for (std::size_t i = 0; i < names.size();) {
    if (is_temporary_name_of(names[i], target_base)) {
      taken.push_back(std::move(names[i]));
      names[i] = std::move(names.back());
      names.pop_back();
    } else {
      ++i;
    }
  }
  return taken;
}

}  // namespace folva
