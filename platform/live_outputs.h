// The outputs being written, as the interruption handler sees them (a POSIX
// signal handler, or the console control handler that Windows runs on a
// thread of its own): one slot for each, held from output_begin to its
// commit or discard. A slot's name or handle is filled in before its kind
// says it is there; the kinds are lock-free atomics, which a signal handler
// may read. Shared by the POSIX and the Windows files, which each walk
// g_live in their own handler.
#ifndef FOLVA_PLATFORM_LIVE_OUTPUTS_H_
#define FOLVA_PLATFORM_LIVE_OUTPUTS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace folva {

enum LiveKind : int { kSlotFree = 0, kSlotHeld = 1, kLiveNamed = 2, kLiveInPlace = 3 };
inline constexpr std::size_t kLiveNameSize = 64;
inline constexpr int kLiveSlots = 64;  // far more than the outputs ever written at once

struct LiveOutput {
  std::atomic<int> kind{kSlotFree};
  std::intptr_t handle = -1;  // descriptor or HANDLE of an in-place target
  char name[kLiveNameSize];   // a temporary file's name
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

extern LiveOutput g_live[kLiveSlots];

// A free slot, or -1 when all are taken (then an interruption cannot clean
// up after this output, which never happens with the threads the program
// starts).
int claim_slot();

// The slot now names a temporary file, which an interruption removes.
void set_live_named(int slot, const std::string& name);

// The slot now holds a target written in place, which an interruption
// empties.
void set_live_in_place(int slot, std::intptr_t handle);

// The slot holds nothing an interruption must undo, but stays claimed.
void clear_live(int slot);

// Gives the output's slot back.
void release_slot(OutputFile* file);

// A name for the temporary file of `target` that shows what it is
// (.NAME.txt.XXXXXX, beside the target: the directory is what comes up to
// the last of `separators`), unique enough that an exclusive create rarely
// has to try again. `process` is the process's id.
std::string temporary_name(const std::string& target, unsigned attempt, const char* separators,
                           unsigned long long process);

}  // namespace folva

#endif  // FOLVA_PLATFORM_LIVE_OUTPUTS_H_
