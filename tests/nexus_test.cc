// --nexus, the built program: the file read back with HDF5 (every entry's
// facts and points exactly, the failed entries listed), the older file kept
// when the new one cannot be written, nothing left by an interruption, and
// the flushes of --sync.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/harness.h"

namespace fs = std::filesystem;
using namespace folva_test;

namespace {

const std::string kOldFile = "an older NeXus file";

// The file, opened for reading; closed when the holder goes.
struct ReadFile {
  hid_t id = -1;
  explicit ReadFile(const fs::path& path) {
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    id = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  }
  ~ReadFile() {
    if (id >= 0) H5Fclose(id);
  }
};

bool exists(hid_t file, const std::string& path) {
  return H5Lexists(file, path.c_str(), H5P_DEFAULT) > 0;
}

// A string attribute, or a scalar string dataset when `attribute` is empty.
std::string read_string(hid_t file, const std::string& object, const std::string& attribute) {
  std::string value = "(unreadable)";
  const hid_t type = H5Tcopy(H5T_C_S1);
  H5Tset_size(type, H5T_VARIABLE);
  H5Tset_cset(type, H5T_CSET_UTF8);
  char* text = nullptr;
  if (attribute.empty()) {
    const hid_t dataset = H5Dopen2(file, object.c_str(), H5P_DEFAULT);
    if (dataset >= 0 && H5Dread(dataset, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, &text) >= 0) {
      value = text;
      H5free_memory(text);
    }
    if (dataset >= 0) H5Dclose(dataset);
  } else {
    const hid_t a =
        H5Aopen_by_name(file, object.c_str(), attribute.c_str(), H5P_DEFAULT, H5P_DEFAULT);
    if (a >= 0 && H5Aread(a, type, &text) >= 0) {
      value = text;
      H5free_memory(text);
    }
    if (a >= 0) H5Aclose(a);
  }
  H5Tclose(type);
  return value;
}

std::vector<std::string> read_strings_attribute(hid_t file, const std::string& name) {
  std::vector<std::string> values;
  const hid_t a = H5Aopen_by_name(file, "/", name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
  if (a < 0) return values;
  const hid_t space = H5Aget_space(a);
  const auto count = static_cast<std::size_t>(H5Sget_simple_extent_npoints(space));
  const hid_t type = H5Tcopy(H5T_C_S1);
  H5Tset_size(type, H5T_VARIABLE);
  H5Tset_cset(type, H5T_CSET_UTF8);
  std::vector<char*> texts(count);
  if (H5Aread(a, type, texts.data()) >= 0) {
    for (char* text : texts) {
      values.emplace_back(text);
      H5free_memory(text);
    }
  }
  H5Tclose(type);
  H5Sclose(space);
  H5Aclose(a);
  return values;
}

// A dataset's values in `memory_type` (T as HDF5 names it).
template <typename T>
std::vector<T> read_values(hid_t file, const std::string& path, hid_t memory_type) {
  std::vector<T> values;
  const hid_t dataset = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
  if (dataset < 0) return values;
  const hid_t space = H5Dget_space(dataset);
  values.resize(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
  if (!values.empty() &&
      H5Dread(dataset, memory_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0) {
    values.clear();
  }
  H5Sclose(space);
  H5Dclose(dataset);
  return values;
}

std::string raw_name(hid_t file, const std::string& title) {
  const hid_t a = H5Aopen_by_name(file, title.c_str(), "raw_name", H5P_DEFAULT, H5P_DEFAULT);
  if (a < 0) return "(none)";
  const hid_t space = H5Aget_space(a);
  std::string bytes(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)), '\0');
  if (!bytes.empty()) H5Aread(a, H5T_NATIVE_UCHAR, &bytes[0]);
  H5Sclose(space);
  H5Aclose(a);
  return bytes;
}

// Entries 1 and 3 can be read (3 with a name of a backslash and a byte
// outside ASCII); 2 has no data file and 4 a step of 0.
void mixed_catalogue(const fs::path& dir) {
  const std::string hostile = "B\\\x80";
  write_file(dir / "INDEX", index_bytes({{"A", 10000, 10100, 20},
                                         {"LOST", 10000, 10100, 20},
                                         {hostile, 990000, 990030, 10},
                                         {"Z", 10000, 10100, 0}}));
  write_file(dir / "A", sample_bytes(ramp(5)));
  write_file(dir / hostile, sample_bytes({65535, 0, 16}));
  write_file(dir / "Z", sample_bytes(ramp(5)));
}

TEST(Nexus, EveryReadableEntryExactlyAndTheFailedOnesListed) {
  ScratchDir dir;
  mixed_catalogue(dir.path);
  const RunResult run = run_with_args(dir.path, {"--nexus"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "INDEX.nxs: 2 entries\n");
  EXPECT_NE(run.err.find("LOST"), std::string::npos) << run.err;
  EXPECT_EQ(list_dir(dir.path),
            (std::vector<std::string>{"A", "B\\\x80", "INDEX", "INDEX.nxs", "Z"}));

  const ReadFile file(dir.path / "INDEX.nxs");
  ASSERT_GE(file.id, 0);
  EXPECT_EQ(read_string(file.id, "/", "NX_class"), "NXroot");
  EXPECT_EQ(read_string(file.id, "/", "default"), "entry_1");
  EXPECT_EQ(read_string(file.id, "/", "creator"), "folva " FOLVA_VERSION);
  const std::vector<std::string> failed = read_strings_attribute(file.id, "failed_entries");
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].rfind("2: Error: ", 0), 0u) << failed[0];
  EXPECT_EQ(failed[1].rfind("4: Error: ", 0), 0u) << failed[1];
  EXPECT_FALSE(exists(file.id, "entry_2"));
  EXPECT_FALSE(exists(file.id, "entry_4"));

  struct Expected {
    std::string group;
    std::string title;
    std::string raw;
    std::uint64_t start, step;
    std::vector<std::uint16_t> samples;
  };
  const Expected expected[] = {{"entry_1", "A", "A", 10000, 20, ramp(5)},
                               {"entry_3", "B\\x5c\\x80", "B\\\x80", 990000, 10, {65535, 0, 16}}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.group);
    EXPECT_EQ(read_string(file.id, e.group, "NX_class"), "NXentry");
    EXPECT_EQ(read_string(file.id, e.group + "/title", ""), e.title);
    EXPECT_EQ(raw_name(file.id, e.group + "/title"), e.raw);
    const std::string data = e.group + "/data";
    EXPECT_EQ(read_string(file.id, data, "NX_class"), "NXdata");
    EXPECT_EQ(read_string(file.id, data, "signal"), "intensity");
    EXPECT_EQ(read_string(file.id, data, "axes"), "two_theta");
    EXPECT_EQ(read_values<std::uint64_t>(file.id, e.group + "/points", H5T_NATIVE_UINT64),
              std::vector<std::uint64_t>{e.samples.size()});
    EXPECT_EQ(read_values<std::uint16_t>(file.id, data + "/samples", H5T_NATIVE_UINT16), e.samples);
    std::vector<double> two_theta;
    std::vector<double> intensity;
    std::vector<double> errors;
    for (std::size_t k = 0; k < e.samples.size(); ++k) {
      const double s = e.samples[k];
      two_theta.push_back(static_cast<double>(e.start + k * e.step) / 1000.0);
      intensity.push_back(s * s / 256.0);
      // As the xye table: 1 where the count written (s*s/256 rounded) is 0.
      errors.push_back(s < 12 ? 1.0 : s / 16.0);
    }
    EXPECT_EQ(read_values<double>(file.id, data + "/two_theta", H5T_NATIVE_DOUBLE), two_theta);
    EXPECT_EQ(read_values<double>(file.id, data + "/intensity", H5T_NATIVE_DOUBLE), intensity);
    EXPECT_EQ(read_values<double>(file.id, data + "/intensity_errors", H5T_NATIVE_DOUBLE), errors);
  }
}

// The entries given, in their order: only their groups, and @default the
// first of them.
TEST(Nexus, TheEntriesGivenAlone) {
  ScratchDir dir;
  mixed_catalogue(dir.path);
  const RunResult run = run_with_args(dir.path, {"--nexus", "3", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "INDEX.nxs: 2 entries\n");
  const ReadFile file(dir.path / "INDEX.nxs");
  ASSERT_GE(file.id, 0);
  EXPECT_EQ(read_string(file.id, "/", "default"), "entry_3");
  EXPECT_TRUE(read_strings_attribute(file.id, "failed_entries").empty());
  EXPECT_TRUE(exists(file.id, "entry_1"));
  EXPECT_FALSE(exists(file.id, "entry_2"));
}

// The objects carry no times: the same catalogue written a second later
// gives the same bytes.
TEST(Nexus, TheSameCatalogueGivesTheSameBytes) {
  ScratchDir dir;
  mixed_catalogue(dir.path);
  ASSERT_EQ(run_with_args(dir.path, {"--nexus"}).status, 1);
  const std::string first = read_file(dir.path / "INDEX.nxs");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_EQ(run_with_args(dir.path, {"--nexus"}).status, 1);
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(read_file(dir.path / "INDEX.nxs") == first);
}

// A file that cannot be written leaves what has its name as it was and no
// temporary file: a directory, or a data file of the catalogue (a hard link
// to it).
TEST(Nexus, AFileNotWrittenKeepsTheOlderOne) {
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"A", 10000, 10100, 20}}));
  write_file(dir.path / "A", sample_bytes(ramp(5)));
  fs::create_directory(dir.path / "out");
  fs::create_directory(dir.path / "out" / "INDEX.nxs");
  const RunResult refused = run_with_args(dir.path, {"--nexus", "-o", "out"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("INDEX.nxs"), std::string::npos) << refused.err;
  EXPECT_EQ(list_dir(dir.path / "out"), std::vector<std::string>{"INDEX.nxs"});

  fs::create_hard_link(dir.path / "A", dir.path / "INDEX.nxs");
  const RunResult listed = run_with_args(dir.path, {"--nexus"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.err.find("is listed in 'INDEX'"), std::string::npos) << listed.err;
  EXPECT_EQ(read_file(dir.path / "A"), sample_bytes(ramp(5)));
  fs::remove(dir.path / "INDEX.nxs");

  // Written over an older file, which it replaces whole.
  write_file(dir.path / "INDEX.nxs", kOldFile);
  EXPECT_EQ(run_with_args(dir.path, {"--nexus"}).status, 0);
  const ReadFile file(dir.path / "INDEX.nxs");
  EXPECT_GE(file.id, 0);
  EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"A", "INDEX", "INDEX.nxs", "out"}));
}

// --wavelength in every entry's instrument/monochromator, in angstroms: one
// value as a scalar, a pair as two values with the second's intensity over
// the first's in @ratio; without it no instrument group. The options about
// tables that the file does not take are refused.
TEST(Nexus, TheWavelengthInEveryEntrysMonochromator) {
  struct Case {
    std::vector<std::string> args;
    std::vector<double> wavelength;  // empty: none written
    double ratio;                    // 0: no @ratio
  };
  const Case cases[] = {
      {{"--nexus"}, {}, 0},
      {{"--nexus", "--wavelength=1.5406"}, {1.5406}, 0},
      {{"--wavelength", "1.5406,1.5444", "--nexus", "3"}, {1.5406, 1.5444}, 0.5},
      {{"--nexus", "--wavelength=0.70932,0.71361,0.25"}, {0.70932, 0.71361}, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ScratchDir dir;
    mixed_catalogue(dir.path);
    const RunResult run = run_with_args(dir.path, c.args);
    ASSERT_EQ(run.out, "INDEX.nxs: " + std::string(c.args.size() == 4 ? "1" : "2") + " entries\n")
        << run.err;
    const ReadFile file(dir.path / "INDEX.nxs");
    ASSERT_GE(file.id, 0);
    for (const std::string entry : {"entry_1", "entry_3"}) {
      if (c.args.size() == 4 && entry == "entry_1") continue;
      SCOPED_TRACE(entry);
      const std::string instrument = entry + "/instrument";
      const std::string path = instrument + "/monochromator/wavelength";
      if (c.wavelength.empty()) {
        EXPECT_FALSE(exists(file.id, instrument));
        continue;
      }
      EXPECT_EQ(read_string(file.id, instrument, "NX_class"), "NXinstrument");
      EXPECT_EQ(read_string(file.id, instrument + "/monochromator", "NX_class"), "NXmonochromator");
      EXPECT_EQ(read_values<double>(file.id, path, H5T_NATIVE_DOUBLE), c.wavelength);
      EXPECT_EQ(read_string(file.id, path, "units"), "angstrom");
      double ratio = 0;
      const hid_t a = H5Aopen_by_name(file.id, path.c_str(), "ratio", H5P_DEFAULT, H5P_DEFAULT);
      if (a >= 0) {
        H5Aread(a, H5T_NATIVE_DOUBLE, &ratio);
        H5Aclose(a);
      }
      EXPECT_EQ(ratio, c.ratio);
    }
  }

  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--nexus", "-f", "xy"}, "'-f' is for converting, not for '--nexus'"},
      {{"--wavelength=1.5", "--format=xye", "--nexus"},
       "'--format=xye' is for converting, not for '--nexus'"},
      {{"--nexus", "--wavelength=1.5", "--no-header"},
       "'--no-header' is for converting, not for '--nexus'"},
      {{"--nexus", "--name={entry}"}, "'--name={entry}' is for converting, not for '--nexus'"},
  };
  for (const auto& [args, message] : refused) {
    SCOPED_TRACE(message);
    ScratchDir dir;
    mixed_catalogue(dir.path);
    const RunResult run = run_with_args(dir.path, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "folva: " + message + "\nTry 'folva --help'.\n");
    EXPECT_FALSE(fs::exists(dir.path / "INDEX.nxs"));
  }
}

#ifdef FOLVA_SLOW_PWRITE
// A signal while a long scan is being written (each of its writes slowed):
// the older file stays and no temporary file is left, whichever signal it
// is.
TEST(Nexus, InterruptionLeavesTheOlderFileAndNoTemporary) {
  constexpr std::uint32_t kPoints = 2000000;
  ScratchDir dir;
  write_file(dir.path / "INDEX", index_bytes({{"D", 10000, 10000 + 20 * kPoints, 20}}));
  write_file(dir.path / "D", sample_bytes(ramp(kPoints)));
  for (const int signal_number : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    write_file(dir.path / "INDEX.nxs", kOldFile);
    RunOptions options;
    options.args = {"--nexus"};
    // A sanitizer's runtime checks that it is loaded first; the shim is.
    options.env = {{"LD_PRELOAD", FOLVA_SLOW_PWRITE}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    RunningProgram program;
    ASSERT_TRUE(start_program(dir.path, options, &program));
    // Once a few megabytes of the file are written, well before its end.
    const std::string io = "/proc/" + std::to_string(program.pid) + "/io";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string text = read_file(io);
      const std::size_t at = text.find("wchar: ");
      if (at != std::string::npos && std::stoll(text.substr(at + 7)) > (4 << 20)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(program.pid, signal_number);
    const RunResult ended = wait_program(&program);
    EXPECT_EQ(ended.status, 128 + signal_number);
    EXPECT_EQ(read_file(dir.path / "INDEX.nxs"), kOldFile);
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"D", "INDEX", "INDEX.nxs"}));
  }
}

#endif

#ifdef FOLVA_SYNC_TRACE
// --sync flushes the file before it takes its name and the directory after,
// as for a table.
TEST(Nexus, SyncFlushesTheFileBeforeItsName) {
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "--sync" : "no --sync");
    ScratchDir dir;
    ScratchDir log;
    write_file(dir.path / "INDEX", index_bytes({{"A", 10000, 10100, 20}}));
    write_file(dir.path / "A", sample_bytes(ramp(5)));
    write_file(dir.path / "INDEX.nxs", kOldFile);
    RunOptions options;
    options.args = {"--nexus"};
    if (sync) options.args.push_back("--sync");
    options.env = {{"LD_PRELOAD", FOLVA_SYNC_TRACE},
                   {"FOLVA_SYNC_LOG", (log.path / "calls").string()},
                   {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    EXPECT_EQ(run_program(dir.path, options).status, 0);
    EXPECT_EQ(read_file(log.path / "calls"),
              sync ? "fsync file\nlink\nrename\nfsync directory\n" : "link\nrename\n");
  }
}
#endif

}  // namespace
