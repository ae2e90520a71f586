#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sched.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/live_outputs.h"
#include "platform/platform.h"

namespace folva {

const char kLineEnd[] = "\n";

namespace {

// The signals that end a run early and must not leave a temporary file.
constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Dates a table written in place before every data file, so that a write
// cut short (the process killed between its writes, or the file emptied by
// the handler) is never taken for a current table by --update; the commit
// dates it now. Only the file's owner may set such a time: for a table of
// another's, an interruption leaves it empty, which is never current
// either. futimens is safe in a signal handler.
void mark_unfinished(int fd) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  futimens(fd, times);
}

// Empties a file; when even that fails there is nothing more to do.
void empty_file(int fd) {
  if (ftruncate(fd, 0) != 0) return;
  mark_unfinished(fd);
}

// Whichever thread the signal reaches (the main thread, as the workers
// hold the signals back), no temporary file is named from here on, and
// then every one that is named goes (see live_outputs.h for the states).
void remove_every_live_output() {
  stop_naming();
  for (int slot = 0; slot < kLiveSlots; ++slot) {
    LiveOutput& live = g_live[slot];
    const int kind = live.kind.load(std::memory_order_acquire);
    if (kind == kLiveNamed) {
      unlink(live.name);
    } else if (kind == kLiveInPlace) {
      // An in-place table cannot be kept; an empty one is never mistaken
      // for a complete one. A write under way on another thread ends
      // first, and no other starts.
      wait_for_writes_in_place(slot);
      empty_file(static_cast<int>(live.handle));
    }
  }
}

extern "C" void remove_live_output(int signal_number) {
  const int saved_errno = errno;
  remove_every_live_output();
  // The default action, taken when the handler returns, ends the process
  // the way the signal always does, so the exit status still tells.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
  errno = saved_errno;
}

// The signals that the handler catches, as a set.
sigset_t interrupting_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kInterruptingSignals) sigaddset(&set, signal_number);
  return set;
}

// The standard descriptors that are closed get the null device, so that
// the next file opened cannot become standard input or output.
void fill_standard_descriptors() {
  // One poll tells which of the three are closed (POLLNVAL), without
  // waiting for any.
  pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(standard, 3, 0) < 0) return;
  for (const pollfd& descriptor : standard) {
    if ((descriptor.revents & POLLNVAL) == 0) continue;
    const int fd = descriptor.fd;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void install_signal_handlers() {
  // Each handler is installed by one call that also returns what it
  // replaces; the signals are held back meanwhile, so that one which
  // whoever started the program ignores (nohup) is never caught before it
  // is ignored again.
  const sigset_t interrupting = interrupting_set();
  sigset_t before;
  const bool held = pthread_sigmask(SIG_BLOCK, &interrupting, &before) == 0;
  struct sigaction action {};
  action.sa_handler = remove_live_output;
  action.sa_mask = interrupting;
  for (int signal_number : kInterruptingSignals) {
    struct sigaction old {};
    if (sigaction(signal_number, &action, &old) != 0) continue;
    // A signal ignored by whoever started the program stays ignored.
    if (old.sa_handler == SIG_IGN) sigaction(signal_number, &old, nullptr);
  }
  if (held) pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // A file size limit makes the write fail with EFBIG, an ordinary error.
  signal(SIGXFSZ, SIG_IGN);
}

// Opens without blocking (a FIFO with no writer would block), makes sure
// the file is regular, then returns to blocking reads.
int open_regular(const char* name, int flags, std::uint64_t* size = nullptr) {
  const int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode) || info.st_size < 0) {
    error = kNotRegularFile;
  } else {
    // The status flags are those it was opened with (no O_APPEND, no
    // O_DIRECT), less O_NONBLOCK.
    if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) error = errno;
    if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
  }
  if (error != 0) {
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool g_sync = false;

// Flushes the directory that holds `target` to the device (its new entry).
bool sync_directory(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // A file system that cannot flush a directory (EINVAL) keeps its entries
  // some other way.
  const bool ok = fsync(fd) == 0 || errno == EINVAL;
  const int error = errno;
  close(fd);
  errno = error;
  return ok;
}

// The lock that tells a live run's temporary file from one a dead run
// left. A file system without flock gives none; its temporary files are
// then never taken for stale ones either, as their lock cannot be had.
void lock_temporary(int fd) {
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// The names in a directory ("dir/" or "").
std::vector<std::string> list_directory(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') names.emplace_back(entry->d_name);
  }
  closedir(listing);
  return names;
}

// Removes `path` when it is a regular file that no process holds the lock
// of, and still the file that was locked.
void remove_if_stale(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held;
  struct stat named;
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino) {
    unlink(path.c_str());
  }
  close(fd);
}

// Directories are separated by '/' alone.
std::string temporary_name_for(const std::string& target, unsigned attempt) {
  return temporary_name(target, attempt, "/", static_cast<unsigned long long>(getpid()));
}

// A directory whose listing takes about as long as probing a few names:
// one of a few blocks (a directory's size grows with its entries on the
// common file systems; one whose size says nothing is listed).
constexpr off_t kSmallDirectory = 16 * 1024;

bool is_small_directory(const std::string& directory) {
  struct stat info;
  return stat(directory.empty() ? "." : directory.c_str(), &info) != 0 ||
         info.st_size <= kSmallDirectory;
}

void remove_stale_temporaries(const std::string& target) {
  const std::size_t base = target.rfind('/') + 1;  // 0 when there is no directory
  const std::string directory = target.substr(0, base);
  if (!sweep_by_listing(directory, is_small_directory)) {
    for (unsigned attempt = 0; attempt < kProbedNames; ++attempt) {
      remove_if_stale(temporary_name_for(target, attempt));
    }
    return;
  }
  for (const std::string& name : stale_candidates(directory, target.substr(base), list_directory)) {
    remove_if_stale(directory + name);
  }
}

// A write that took nothing, which a regular file gives only when it is full.
constexpr int kNothingWritten = ENOSPC;

// Writes the whole buffer; on failure false with the error code in *error.
bool write_all(int fd, const char* data, std::size_t size, int* error) {
  while (size > 0) {
    const ssize_t wrote = write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      *error = wrote < 0 ? errno : kNothingWritten;
      return false;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Closes and keeps close's error code, if any, in *error.
bool close_keeping_error(int fd, int* error) {
  if (close(fd) == 0) return true;
  *error = errno;
  return false;
}

constexpr unsigned kNameAttempts = 100;
constexpr mode_t kDefaultMode = 0666;  // less the umask

#ifdef __linux__
// A file with no name until it is complete, so that not even a crash
// leaves a temporary file behind. Its name is given through /proc, which
// needs no privilege (AT_EMPTY_PATH does).
constexpr char kProcFdDir[] = "/proc/self/fd/";

int open_unnamed(const std::string& target, int access_mode) {
  static const bool proc_fds = access(kProcFdDir, X_OK) == 0;
  if (!proc_fds) return -1;
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const int fd = open(directory.c_str(), O_TMPFILE | access_mode | O_CLOEXEC, kDefaultMode);
  // Locked before it has a name, so that no other run ever sees it unlocked.
  if (fd >= 0) lock_temporary(fd);
  return fd;
}

bool link_unnamed(int fd, const std::string& name) {
  const std::string path = kProcFdDir + std::to_string(fd);
  return linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}
#else
int open_unnamed(const std::string&, int) { return -1; }
bool link_unnamed(int, const std::string&) { return false; }
#endif

int open_named(const std::string& target, int access_mode, int slot, std::string* name) {
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    *name = temporary_name_for(target, attempt);
    if (!begin_naming()) {
      errno = EINTR;  // an interruption has begun
      break;
    }
    set_live_named(slot, *name);
    const int fd = open(name->c_str(), access_mode | O_CREAT | O_EXCL | O_CLOEXEC, kDefaultMode);
    const int error = errno;
    if (fd < 0) clear_live(slot);
    end_naming();
    if (fd >= 0) {
      // Another run may have taken the file for a stale one between its
      // creation and the lock; then it has no name any more, and another
      // is tried.
      lock_temporary(fd);
      struct stat info;
      if (fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
      close(fd);
      clear_live(slot);
      continue;
    }
    errno = error;
    if (errno != EEXIST) break;
  }
  name->clear();
  return -1;
}

// The directory refuses new files: the target itself is written, but only
// when it is a regular file with no other name (a hard link would carry
// the table to another file).
int open_in_place(const char* target, int access_mode, int slot) {
  if (!begin_naming()) {
    errno = EINTR;  // an interruption has begun
    return -1;
  }
  int fd = open_regular(target, access_mode | O_NOFOLLOW);
  int error = errno;
  struct stat info;
  if (fd >= 0) {
    const bool seen = fstat(fd, &info) == 0;
    if (!seen || info.st_nlink != 1) {
      error = seen ? EMLINK : errno;  // a file of several names is not written through
      close(fd);
      fd = -1;
    }
  }
  if (fd >= 0) set_live_in_place(slot, fd);
  if (fd >= 0 && ftruncate(fd, 0) != 0) {
    error = errno;
    clear_live(slot);
    close(fd);
    fd = -1;
  }
  end_naming();
  errno = error;
  return fd;
}

int fd_of(const OutputFile* file) { return static_cast<int>(file->handle); }

// Whether a failed chmod said that the file system has no permission bits
// to set, rather than that setting them failed.
bool keeps_no_permission_bits(int error) {
  return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

}  // namespace

void set_output_sync(bool sync) { g_sync = sync; }

void remove_live_outputs() { remove_every_live_output(); }

bool is_memory_refusal(int error_code) { return error_code == ENOMEM; }

unsigned hold_interruptions() {
  const sigset_t set = interrupting_set();
  sigset_t before;
  if (pthread_sigmask(SIG_BLOCK, &set, &before) != 0) return 0;
  unsigned held = 0;
  for (std::size_t i = 0; i < sizeof kInterruptingSignals / sizeof kInterruptingSignals[0]; ++i) {
    if (sigismember(&before, kInterruptingSignals[i]) == 1) held |= 1u << i;
  }
  return held;
}

void release_interruptions(unsigned held) {
  sigset_t set;
  sigemptyset(&set);
  for (std::size_t i = 0; i < sizeof kInterruptingSignals / sizeof kInterruptingSignals[0]; ++i) {
    if ((held & (1u << i)) == 0) sigaddset(&set, kInterruptingSignals[i]);
  }
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void platform_init() {
  fill_standard_descriptors();
  install_signal_handlers();
}

std::string error_reason(int error_code) {
  if (error_code == kNotRegularFile) return "Not a regular file";
  // strerror may share its buffer between threads; the text is copied
  // under the lock.
  static std::mutex reason_lock;
  const std::lock_guard<std::mutex> lock(reason_lock);
  return std::strerror(error_code);
}

int stream_error_code() { return errno; }

std::FILE* open_input(const char* name, int* error_code, std::uint64_t* size) {
  const int fd = open_regular(name, O_RDONLY, size);
  if (fd < 0) {
    *error_code = errno;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    *error_code = errno;
    close(fd);
    return nullptr;
  }
  // The readers take whole blocks and records, read straight into their
  // own buffers: a buffer of the C library's would only copy them again
  // (and cost the stat it is sized by).
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

bool regular_file_size(std::FILE* file, std::uint64_t* size) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool is_missing_file(int error_code) { return error_code == ENOENT; }

FileKind inspect_file(const char* name, std::uint64_t* size) {
  struct stat info;
  if (stat(name, &info) != 0) return is_missing_file(errno) ? FileKind::kMissing : FileKind::kOther;
  if (!S_ISREG(info.st_mode) || info.st_size < 0 || access(name, R_OK) != 0) {
    return FileKind::kOther;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return FileKind::kRegular;
}

bool file_identity(const char* name, bool follow_links, FileId* id) {
  struct stat info;
  if ((follow_links ? stat(name, &info) : lstat(name, &info)) != 0) return false;
  id->volume = static_cast<std::uint64_t>(info.st_dev);
  id->file = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

bool entry_facts(const char* name, EntryFacts* facts) {
  struct stat info;
  if (lstat(name, &info) != 0) return false;
  facts->id.volume = static_cast<std::uint64_t>(info.st_dev);
  facts->id.file = static_cast<std::uint64_t>(info.st_ino);
  facts->names = static_cast<std::uint64_t>(info.st_nlink);
  facts->is_link = S_ISLNK(info.st_mode);
  return true;
}

bool list_possible_links(const std::string& directory, std::vector<std::string>* names) {
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return false;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) names->emplace_back(entry->d_name);
  }
  closedir(listing);
  return true;
}

bool is_plain_file_name(const std::string& name) { return name.find('/') == std::string::npos; }

std::string file_name_key(const std::string& name) { return name; }

bool is_same_file(const std::string& a, const std::string& b) {
  // lstat: a symbolic link is an entry of its own, replaced by a rename
  // without touching what it points to.
  struct stat info_a;
  struct stat info_b;
  if (lstat(a.c_str(), &info_a) != 0 || lstat(b.c_str(), &info_b) != 0) return false;
  if (info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino) return true;
  // Some file systems (FAT through FUSE) number each spelling of a name
  // anew: there two existing names are one entry when the directory lists
  // only one of the two spellings.
  bool listed_a = false;
  bool listed_b = false;
  const std::size_t slash = a.rfind('/');
  const std::string base_a = slash == std::string::npos ? a : a.substr(slash + 1);
  const std::string base_b = slash == std::string::npos ? b : b.substr(b.rfind('/') + 1);
  DIR* directory = opendir(slash == std::string::npos ? "." : a.substr(0, slash + 1).c_str());
  if (directory == nullptr) return true;  // unknown: taken as one, so nothing is written over
  while (const dirent* entry = readdir(directory)) {
    listed_a = listed_a || base_a == entry->d_name;
    listed_b = listed_b || base_b == entry->d_name;
  }
  closedir(directory);
  return !(listed_a && listed_b);
}

bool output_begin(const char* target, OutputFile* file) {
  file->target = target;
  file->temporary.clear();
  file->in_place = false;
  file->handle = -1;
  file->error_code = 0;
  struct stat info;
  const bool exists = lstat(target, &info) == 0;
  file->replaced_mode =
      exists && S_ISREG(info.st_mode) ? static_cast<int>(info.st_mode & 07777) : -1;
  file->target_existed = exists;
  // A directory cannot be replaced by a table, and a table its owner made
  // read-only is not replaced behind the owner's back.
  if (exists && S_ISDIR(info.st_mode)) {
    file->error_code = EISDIR;
    return false;
  }
  if (exists && S_ISREG(info.st_mode) && access(target, W_OK) != 0) {
    file->error_code = errno;
    return false;
  }
  remove_stale_temporaries(file->target);
  file->live_slot = claim_slot();
  const int access_mode = file->readable ? O_RDWR : O_WRONLY;
  int fd = open_unnamed(file->target, access_mode);
  if (fd < 0) fd = open_named(file->target, access_mode, file->live_slot, &file->temporary);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && exists &&
      S_ISREG(info.st_mode)) {
    fd = open_in_place(target, access_mode, file->live_slot);
    file->in_place = fd >= 0;
  }
  if (fd < 0) {
    file->error_code = errno;
    release_slot(file);
    return false;
  }
  file->handle = fd;
  return true;
}

bool output_write(OutputFile* file, const char* data, std::size_t size) {
  return counted_write(
      file,
      [&] {
        const bool ok = write_all(fd_of(file), data, size, &file->error_code);
        if (file->in_place) mark_unfinished(fd_of(file));
        return ok;
      },
      EINTR, &file->error_code);
}

bool output_write_at(OutputFile* file, std::uint64_t offset, const char* data, std::size_t size) {
  return counted_write(
      file,
      [&] {
        while (size > 0) {
          const ssize_t wrote = pwrite(fd_of(file), data, size, static_cast<off_t>(offset));
          if (wrote < 0 && errno == EINTR) continue;
          if (wrote <= 0) {
            file->error_code = wrote < 0 ? errno : kNothingWritten;
            return false;
          }
          data += wrote;
          size -= static_cast<std::size_t>(wrote);
          offset += static_cast<std::uint64_t>(wrote);
        }
        return true;
      },
      EINTR, &file->error_code);
}

bool output_read_at(OutputFile* file, std::uint64_t offset, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = pread(fd_of(file), data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file->error_code = errno;
      return false;
    }
    if (got == 0) break;  // the end of the file: the rest reads as zeros
    data += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  std::memset(data, 0, size);
  return true;
}

bool output_reserve(OutputFile* file, std::uint64_t size) {
#ifdef __linux__
  // Only where reserving allocates extents without writing zeros (tmpfs,
  // for one, fills the pages).
  struct statfs info;
  if (fstatfs(fd_of(file), &info) != 0) return false;
  const auto type = static_cast<unsigned long>(info.f_type);
  if (type != EXT4_SUPER_MAGIC && type != XFS_SUPER_MAGIC && type != BTRFS_SUPER_MAGIC) {
    return false;
  }
  int ignored = 0;  // a reservation refused is no failure
  return counted_write(
      file, [&] { return fallocate(fd_of(file), 0, 0, static_cast<off_t>(size)) == 0; }, EINTR,
      &ignored);
#else
  (void)file;
  (void)size;
  return false;
#endif
}

bool output_set_size(OutputFile* file, std::uint64_t size) {
  return counted_write(
      file,
      [&] {
        if (ftruncate(fd_of(file), static_cast<off_t>(size)) == 0) return true;
        file->error_code = errno;
        return false;
      },
      EINTR, &file->error_code);
}

namespace {

// How output_commit ends a file that output_begin made. Each path makes one
// change of state, and the slot is given back in one place, after it:
//
//   in place --flush (--sync)--------------------------------> kept
//       \--the flush failed------------------------------------> emptied
//   unnamed or named --the permission bits, flush (--sync)--> ready
//       \--either failed: closed, a named one removed---------> gone
//   ready, unnamed, nothing to replace --linked as the target--> the table
//       \--its close or the directory's flush failed: unlinked-> gone
//       \--the link failed-------------------------------------> as unnamed below
//   ready, unnamed --linked under a temporary name--------------> named
//       \--no name could be had: closed-------------------------> gone
//   named --closed, renamed over the target--------------------> the table
//       \--the close or the rename failed: removed--------------> gone
//
// Only an in-place target leaves its slot for the handler to act on until
// it is complete; a named one leaves its name, which the handler would
// remove, until after the rename, when that name no longer exists.
enum class Linked { kNot, kCommitted, kFailed };

// In place: flushed under --sync. A table that may not be on the device is
// a failure, and a failure in place leaves the file empty.
bool commit_in_place(OutputFile* file, int fd) {
  // Dated now: while it was being written it was dated before its data,
  // so that --update never takes a table cut short for current.
  bool ok = futimens(fd, nullptr) == 0 && (!g_sync || fsync(fd) == 0);
  if (!ok) file->error_code = errno;
  if (!ok) empty_file(fd);
  // Complete: the handler lets it be before its descriptor can be reused.
  clear_live(file->live_slot);
  return close_keeping_error(fd, &file->error_code) && ok;
}

// The table keeps the permission bits of the one it replaces. A file
// system that keeps none (FAT and other FUSE file systems answer ENOSYS or
// EOPNOTSUPP) has none to keep, and the table is still replaced there.
// Under --sync the bytes reach the device before the file has a name
// that a reader could take for the table. False, the file closed and
// removed, when either failed.
bool make_ready(OutputFile* file, int fd) {
  if ((file->replaced_mode >= 0 && fchmod(fd, static_cast<mode_t>(file->replaced_mode)) != 0 &&
       !keeps_no_permission_bits(errno)) ||
      (g_sync && fsync(fd) != 0)) {
    file->error_code = errno;
    close(fd);
    if (!file->temporary.empty()) unlink(file->temporary.c_str());
    return false;
  }
  return true;
}

// Where there was nothing to replace, the unnamed file takes the target's
// name at once: a reader sees no table or the complete one. kNot when it
// is named or there was a target, or the link failed.
Linked link_as_target(OutputFile* file, int fd) {
  if (!file->temporary.empty() || file->target_existed || !link_unnamed(fd, file->target)) {
    return Linked::kNot;
  }
  if (close_keeping_error(fd, &file->error_code)) {
    if (!g_sync || sync_directory(file->target)) return Linked::kCommitted;
    file->error_code = errno;
  }
  unlink(file->target.c_str());  // the table just made, never an older one
  return Linked::kFailed;
}

// The unnamed file gets a temporary name first, since linking cannot
// replace an existing name; the rename then can. It is locked already, so
// that no other run removes it. False, the file closed, when no name could
// be had.
bool link_as_temporary(OutputFile* file, int fd) {
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    file->temporary = temporary_name_for(file->target, attempt);
    if (!begin_naming()) {
      file->error_code = EINTR;  // an interruption has begun
      file->temporary.clear();
      break;
    }
    set_live_named(file->live_slot, file->temporary);
    const bool linked = link_unnamed(fd, file->temporary);
    const int error = linked ? 0 : errno;
    if (!linked) clear_live(file->live_slot);
    end_naming();
    if (linked) return true;
    file->temporary.clear();
    file->error_code = error;
    if (error != EEXIST) break;
  }
  close(fd);
  return false;
}

// The descriptor is closed before the rename, as a file system may report
// a failed write only then; a copy keeps the lock until the file has the
// target's name. On failure the temporary file is removed.
bool rename_over_target(OutputFile* file, int fd) {
  const int lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  bool ok = close_keeping_error(fd, &file->error_code);
  if (ok && rename(file->temporary.c_str(), file->target.c_str()) != 0) {
    file->error_code = errno;
    ok = false;
  }
  if (!ok) unlink(file->temporary.c_str());
  if (lock >= 0) close(lock);
  // The rename reaches the device with the directory. Should that fail, the
  // new table has its name, but a power loss could still undo it: reported.
  if (ok && g_sync) {
    ok = sync_directory(file->target);
    if (!ok) file->error_code = errno;
  }
  return ok;
}

// One of the paths drawn above; the file is closed after any of them.
bool finish_output(OutputFile* file, int fd) {
  if (file->in_place) return commit_in_place(file, fd);
  if (!make_ready(file, fd)) return false;
  switch (link_as_target(file, fd)) {
    case Linked::kCommitted:
      return true;
    case Linked::kFailed:
      return false;
    case Linked::kNot:
      break;
  }
  if (file->temporary.empty() && !link_as_temporary(file, fd)) return false;
  return rename_over_target(file, fd);
}

}  // namespace

bool output_commit(OutputFile* file) {
  const int fd = fd_of(file);
  file->handle = -1;
  const bool ok = finish_output(file, fd);
  release_slot(file);
  file->temporary.clear();
  return ok;
}

void output_discard(OutputFile* file) {
  const int fd = fd_of(file);
  file->handle = -1;
  if (fd < 0) return;
  if (file->in_place) empty_file(fd);
  // Removed while still locked, so that no other run takes it meanwhile.
  if (!file->temporary.empty()) unlink(file->temporary.c_str());
  close(fd);
  release_slot(file);
  file->temporary.clear();
}

unsigned usable_cores() {
#ifdef __linux__
  // A process held to some cores (taskset, a container's cpuset) must not
  // start a thread for every core of the machine.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 0;
}

bool stdout_is_console() { return isatty(STDOUT_FILENO) == 1; }

bool stderr_is_console() { return isatty(STDERR_FILENO) == 1; }

const char kDirectorySeparator[] = "/";

std::string join_path(const std::string& directory, const std::string& name) {
  if (directory.empty() || name.empty() || name[0] == '/') return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool change_directory(const std::string& path, int* error_code) {
  if (chdir(path.c_str()) == 0) return true;
  *error_code = errno;
  return false;
}

bool make_directories(const std::string& path, int* error_code) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    *error_code = ENOTDIR;
    return false;
  }
  // The missing directories, from the bottom up to the first that exists.
  std::vector<std::string> missing;
  for (std::string part = path;;) {
    if (stat(part.c_str(), &info) == 0) break;
    missing.push_back(part);
    const std::size_t slash = part.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    part.erase(slash);
  }
  // Each made from the top down; one made meanwhile by another process (or
  // another thread of this run) is as good as one made here. Under --sync
  // each new entry reaches the device in its parent before anything below
  // it is reported, so that a power loss cannot take a synced table with
  // its directory.
  for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
    if (mkdir(part->c_str(), 0777) != 0 && errno != EEXIST) {
      *error_code = errno;
      return false;
    }
    if (g_sync && !sync_directory(*part)) {
      *error_code = errno;
      return false;
    }
  }
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  *error_code = ENOTDIR;
  return false;
}

bool directory_id(const std::string& path, DirectoryId* id) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  id->volume = static_cast<std::uint64_t>(info.st_dev);
  id->node = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

namespace {

// The names of the subdirectories of the directory open as `directory`
// (closed here), its identity in *id.
bool read_open_subdirectories(DIR* directory, std::vector<std::string>* names, DirectoryId* id,
                              int* error_code) {
  struct stat info;
  if (directory == nullptr || fstat(dirfd(directory), &info) != 0) {
    *error_code = errno;
    if (directory != nullptr) closedir(directory);
    return false;
  }
  id->volume = static_cast<std::uint64_t>(info.st_dev);
  id->node = static_cast<std::uint64_t>(info.st_ino);
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(directory);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    bool is_directory = false;
#ifdef DT_DIR
    if (entry->d_type == DT_DIR) is_directory = true;
    if (entry->d_type == DT_UNKNOWN)
#endif
    {
      struct stat child;
      is_directory = fstatat(dirfd(directory), name, &child, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISDIR(child.st_mode);
    }
    if (is_directory) names->emplace_back(name);
  }
  const int read_error = errno;
  closedir(directory);
  if (read_error != 0) {
    *error_code = read_error;
    return false;
  }
  return true;
}

// The directory `name` in `parent` as read_subdirectories_in describes:
// a descriptor, or -1 with kMissing or kUnreadable and the error code.
int open_subdirectory(const std::string& parent, const DirectoryId& parent_id,
                      const std::string& name, SubdirectoryKind* kind, int* error_code) {
  *kind = SubdirectoryKind::kUnreadable;
  const int parent_fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) {
    *error_code = errno;
    if (errno == ENOENT || errno == ENOTDIR) *kind = SubdirectoryKind::kMissing;
    return -1;
  }
  struct stat info;
  if (fstat(parent_fd, &info) != 0 || static_cast<std::uint64_t>(info.st_dev) != parent_id.volume ||
      static_cast<std::uint64_t>(info.st_ino) != parent_id.node) {
    // Another directory has taken the parent's name since it was read.
    close(parent_fd);
    *kind = SubdirectoryKind::kMissing;
    *error_code = ENOENT;
    return -1;
  }
  const int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  *error_code = errno;
  close(parent_fd);
  if (fd < 0 && (*error_code == ENOENT || *error_code == ENOTDIR || *error_code == ELOOP)) {
    *kind = SubdirectoryKind::kMissing;
  }
  if (fd >= 0) *kind = SubdirectoryKind::kDirectory;
  return fd;
}

}  // namespace

bool read_subdirectories(const std::string& path, std::vector<std::string>* names, DirectoryId* id,
                         int* error_code) {
  names->clear();
  return read_open_subdirectories(opendir(path.c_str()), names, id, error_code);
}

SubdirectoryKind read_subdirectories_in(const std::string& parent, const DirectoryId& parent_id,
                                        const std::string& name, std::vector<std::string>* names,
                                        DirectoryId* id, int* error_code) {
  names->clear();
  SubdirectoryKind kind = SubdirectoryKind::kUnreadable;
  const int fd = open_subdirectory(parent, parent_id, name, &kind, error_code);
  if (fd < 0) return kind;
  DIR* directory = fdopendir(fd);
  if (directory == nullptr) {
    *error_code = errno;
    close(fd);
    return SubdirectoryKind::kUnreadable;
  }
  return read_open_subdirectories(directory, names, id, error_code) ? SubdirectoryKind::kDirectory
                                                                    : SubdirectoryKind::kUnreadable;
}

bool holds_regular_file_in(const std::string& parent, const DirectoryId& parent_id,
                           const std::string& name, const char* file) {
  SubdirectoryKind kind = SubdirectoryKind::kUnreadable;
  int error_code = 0;
  const int fd = open_subdirectory(parent, parent_id, name, &kind, &error_code);
  if (fd < 0) return false;
  struct stat info;
  const bool regular = fstatat(fd, file, &info, 0) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return regular;
}

bool file_stamp(const char* name, bool follow_links, FileStamp* stamp) {
  struct stat info;
  if ((follow_links ? stat(name, &info) : lstat(name, &info)) != 0) return false;
  stamp->regular = S_ISREG(info.st_mode);
  stamp->links = static_cast<std::uint64_t>(info.st_nlink);
  stamp->size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
#ifdef __APPLE__
  stamp->modified = {info.st_mtimespec.tv_sec, info.st_mtimespec.tv_nsec};
#else
  stamp->modified = {info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
#endif
  return true;
}

bool is_regular_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool wait_for_console_enter(int* error_code) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error_code = errno;
    return false;
  }
  char byte = 0;
  ssize_t got = 0;
  do {
    got = read(fd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  const int read_error = errno;
  close(fd);
  if (got < 0) {
    *error_code = read_error;
    return false;
  }
  return true;
}

void* load_library(const char* soname, std::string* reason) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* said = dlerror();
    *reason = said != nullptr ? said : "not found";
  }
  return handle;
}

void* library_symbol(void* library, const char* name) { return dlsym(library, name); }

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace folva
