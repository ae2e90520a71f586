// The archive benchmark's floor: a program that only writes the tables of
// a converted tree, from memory, with a given number of threads. It reads
// every "*.txt" under REFERENCE first (not timed), then creates each at the
// same relative path under TARGET (whose directories exist) with one write,
// and prints the seconds the writing took.
//
// Usage: folva_bench_tree_writer REFERENCE TARGET THREADS
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Table {
  std::string path;  // relative to the tree's root
  std::string bytes;
};

bool write_table(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::setvbuf(file, nullptr, _IONBF, 0);  // one write of the whole table
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: folva_bench_tree_writer REFERENCE TARGET THREADS\n");
    return 2;
  }
  const fs::path reference = argv[1];
  const std::string target = argv[2];
  const unsigned threads = static_cast<unsigned>(std::max(1, std::atoi(argv[3])));
  std::vector<Table> tables;
  for (const auto& item : fs::recursive_directory_iterator(reference)) {
    if (!item.is_regular_file() || item.path().extension() != ".txt") continue;
    std::ifstream in(item.path(), std::ios::binary);
    tables.push_back({fs::relative(item.path(), reference).string(),
                      std::string(std::istreambuf_iterator<char>(in), {})});
  }
  // In the order of the paths, as folva --tree takes them.
  std::sort(tables.begin(), tables.end(),
            [](const Table& a, const Table& b) { return a.path < b.path; });
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (std::size_t i = next++; i < tables.size(); i = next++) {
        if (!write_table(target + "/" + tables[i].path, tables[i].bytes)) failed = true;
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  const auto t1 = std::chrono::steady_clock::now();
  if (failed) {
    std::fprintf(stderr, "folva_bench_tree_writer: a table could not be written\n");
    return 1;
  }
  std::printf("%.6f\n", std::chrono::duration<double>(t1 - t0).count());
  return 0;
}
