// The floor for replacing many small files in one directory: reads every
// *.txt of DIRECTORY into memory, then replaces each by the same bytes the
// way a table is replaced (a new unnamed file written whole, linked under a
// temporary name, renamed over the older file), on THREADS threads taking
// the files in turn. Prints the seconds the replacing took (the reading
// before it not counted) and the number of files.
//
// Usage: folva_bench_replace DIRECTORY THREADS
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Table {
  std::string name;
  std::string bytes;
};

bool read_whole(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

bool replace(const std::string& dir, const Table& table, unsigned thread) {
  const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const std::string temporary = dir + "/.replace." + std::to_string(thread);
  const std::string target = dir + "/" + table.name;
  const bool ok =
      write_all(fd, table.bytes) &&
      linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0 &&
      close(fd) == 0 && rename(temporary.c_str(), target.c_str()) == 0;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) < 1) {
    std::fprintf(stderr, "usage: folva_bench_replace DIRECTORY THREADS\n");
    return 2;
  }
  const std::string dir = argv[1];
  const auto threads = static_cast<unsigned>(std::atoi(argv[2]));
  std::vector<Table> tables;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) {
    std::fprintf(stderr, "cannot list %s\n", dir.c_str());
    return 1;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
      tables.push_back({name, ""});
    }
  }
  closedir(listing);
  for (Table& table : tables) {
    if (!read_whole(dir + "/" + table.name, &table.bytes)) {
      std::fprintf(stderr, "cannot read %s\n", table.name.c_str());
      return 1;
    }
  }

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (std::size_t i = next++; i < tables.size(); i = next++) {
        if (!replace(dir, tables[i], t)) failed = true;
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  if (failed) {
    std::fprintf(stderr, "a replacement failed\n");
    return 1;
  }
  std::printf("%.6f %zu\n", took.count(), tables.size());
  return 0;
}
