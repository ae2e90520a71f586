// The outputs being written, as the interruption handler sees them (a POSIX
// signal handler, or the console control handler that Windows runs on a
// thread of its own): one slot for each, held from output_begin to its
// commit or discard, and the naming lock that keeps new temporary files
// from appearing once an interruption has begun. Shared by the POSIX and
// the Windows files, which each walk g_live in their own handler.
//
// A table's output goes through these states:
//
//   free --claim_slot--> held --(naming lock)--> named ---commit---> free
//                          |                      |  \--discard---> free
//                          |                      \--interruption: removed
//                          \--(naming lock)--> in place --commit--> free
//                                                 |  \--discard--> free (emptied)
//                                                 \--interruption: emptied
//
// - held: the slot is claimed; no file exists that an interruption must undo.
// - named: a temporary file of that name exists, or is being created by the
//   thread that holds the naming lock. The name is set in the slot before
//   the file is created, both under the naming lock, so that the handler,
//   which takes the lock first, finds every file a live output has named.
// - in place: the target itself is being written (a directory that refuses
//   new files); its writes are counted, so that the handler empties it only
//   once no write is under way and none can start.
//
// An interruption takes the naming lock and keeps it: after that no thread
// names a temporary file, renames one (Windows) or starts a write in place,
// so the files the handler removes are all there ever are. A thread that
// is itself in the naming lock when its signal arrives (POSIX) never
// resumes, and the handler goes on without waiting for it.
#ifndef FOLVA_PLATFORM_LIVE_OUTPUTS_H_
#define FOLVA_PLATFORM_LIVE_OUTPUTS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace folva {

enum LiveKind : int { kSlotFree = 0, kSlotHeld = 1, kLiveNamed = 2, kLiveInPlace = 3 };
inline constexpr std::size_t kLiveNameSize = 4096;  // a path, directories and all
inline constexpr int kLiveSlots = 64;  // far more than the outputs ever written at once

struct LiveOutput {
  std::atomic<int> kind{kSlotFree};
  std::atomic<int> writers{0};  // writes in place under way
  std::intptr_t handle = -1;    // descriptor or HANDLE (-1: none yet)
  char name[kLiveNameSize];     // a temporary file's name
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

extern LiveOutput g_live[kLiveSlots];

// A free slot, or -1 when all are taken (then an interruption cannot clean
// up after this output, which never happens with the threads the program
// starts).
int claim_slot();

// Takes the naming lock; false once an interruption has begun (then nothing
// may be named, and the caller fails as if the file could not be created).
// The lock is held for a few system calls only.
bool begin_naming();
void end_naming();

// The interruption's side: waits until no other thread holds the naming
// lock, then holds it for the rest of the process.
void stop_naming();

// Under the naming lock: the slot now names a temporary file, which an
// interruption removes; then, once it is open, its handle.
void set_live_named(int slot, const std::string& name);
void set_live_handle(int slot, std::intptr_t handle);

// Under the naming lock: the slot now holds a target written in place,
// which an interruption empties.
void set_live_in_place(int slot, std::intptr_t handle);

// Around each write in place: begin_write_in_place is false once an
// interruption has begun (then nothing may be written).
bool begin_write_in_place(int slot);
void end_write_in_place(int slot);

// Runs `write`, a write of *file, counted when the file is a target written
// in place, so that an interruption empties the file only after it; false
// without writing, and *error_code the system's `interrupted_code`, once an
// interruption has begun. Other outputs are written as they are.
template <typename Write>
bool counted_write(OutputFile* file, Write write, int interrupted_code, int* error_code) {
  if (!file->in_place) return write();
  if (!begin_write_in_place(file->live_slot)) {
    *error_code = interrupted_code;
    return false;
  }
  const bool ok = write();
  end_write_in_place(file->live_slot);
  return ok;
}

// The interruption's side: waits until no write in place of the slot is
// under way on another thread (one on this thread never resumes).
void wait_for_writes_in_place(int slot);

// The slot holds nothing an interruption must undo, but stays claimed.
void clear_live(int slot);

// Gives the output's slot back.
void release_slot(OutputFile* file);

// A name for the temporary file of `target` that shows what it is
// (.NAME.txt.XXXXXX, beside the target: the directory is what comes up to
// the last of `separators`). The six characters are digits and small
// letters, a digit first and last, so that a stale one
// (is_stale_temporary_name) is never mistaken for a file of the user's,
// such as ".NAME.txt.backup". The first kProbedNames attempts give names
// that depend on the target and the attempt alone, so that a later run can
// look for what a run that died left by those names, without listing the
// directory; later attempts (as many runs writing one table at once) give
// names unique enough that an exclusive create rarely has to try again,
// `process` being the process's id.
inline constexpr unsigned kProbedNames = 4;
std::string temporary_name(const std::string& target, unsigned attempt, const char* separators,
                           unsigned long long process);

// How a table's begin looks for stale temporary files in `directory`:
// true when by the names of a listing (stale_candidates), false when by the
// probed names alone. A directory is listed once per process, at its first
// table when it is small (`is_small`: a listing costs about what the probes
// do), otherwise at its (kProbedTables + 1)th table, once a listing costs
// less than probing each table; a directory listed is not probed again.
// Thread-safe.
inline constexpr unsigned kProbedTables = 8;
bool sweep_by_listing(const std::string& directory, bool (*is_small)(const std::string&));

// True when `name`, a name in a directory, is one that temporary_name gives
// for a target whose own name in that directory is `target_base`.
bool is_temporary_name_of(const std::string& name, const std::string& target_base);

// The names in `directory` that may be temporary files left by runs that
// died, of the target whose name there is `target_base`. Each directory is
// listed once per process (by `list`, the platform's own listing), when its
// first table is begun: files named later belong to runs still going, or
// are left for the next run. Each name is handed out once. Thread-safe.
std::vector<std::string> stale_candidates(const std::string& directory,
                                          const std::string& target_base,
                                          std::vector<std::string> (*list)(const std::string&));

}  // namespace folva

#endif  // FOLVA_PLATFORM_LIVE_OUTPUTS_H_
