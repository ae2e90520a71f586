#include "platform/live_outputs.h"

#include <chrono>
#include <cstring>

namespace folva {

LiveOutput g_live[kLiveSlots];

int claim_slot() {
  for (int i = 0; i < kLiveSlots; ++i) {
    int expected = kSlotFree;
    if (g_live[i].kind.compare_exchange_strong(expected, kSlotHeld)) return i;
  }
  return -1;
}

void set_live_named(int slot, const std::string& name) {
  if (slot < 0 || name.size() >= kLiveNameSize) return;  // plain names are far shorter
  std::memcpy(g_live[slot].name, name.c_str(), name.size() + 1);
  g_live[slot].kind.store(kLiveNamed, std::memory_order_release);
}

void set_live_in_place(int slot, std::intptr_t handle) {
  if (slot < 0) return;
  g_live[slot].handle = handle;
  g_live[slot].kind.store(kLiveInPlace, std::memory_order_release);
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
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const std::size_t base = target.find_last_of(separators) + 1;  // 0 when there is no directory
  std::string name = target.substr(0, base) + "." + target.substr(base) + ".";
  for (int i = 0; i < 6; ++i) {
    name += kDigits[rest % 36];
    rest /= 36;
  }
  return name;
}

}  // namespace folva
