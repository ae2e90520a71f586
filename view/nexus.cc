// The NeXus file through HDF5's C library. HDF5 writes a file out of order
// (its superblock last, its object headers where they were placed), so it
// is given a file driver of its own that writes through the platform's
// output (output_write_at), which names, renames and cleans up after the
// NeXus file as after every table. The points go in pieces of
// kNexusPiecePoints into contiguous datasets, written where they lie in the
// file, so that nothing of a scan is held but the piece.
#include "view/nexus.h"

#include <hdf5.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "convert/abscissa.h"
#include "convert/convert_entry.h"
#include "convert/entry_check.h"
#include "convert/line_format.h"
#include "convert/samples.h"
#include "platform/platform.h"
#include "util/coding.h"
#include "util/scoped_file.h"
#include "util/text.h"

namespace folva {
namespace {

// --- HDF5, loaded only for the NeXus file: the program's other modes start
// without its libraries (a few dozen with their own), which cost every run
// its start and would not fit in a small address space.

#define FOLVA_HDF5_FUNCTIONS(X) \
  X(H5Aclose)                   \
  X(H5Acreate2)                 \
  X(H5Awrite)                   \
  X(H5Dclose)                   \
  X(H5Dcreate2)                 \
  X(H5Dget_space)               \
  X(H5Dwrite)                   \
  X(H5Eset_auto2)               \
  X(H5FDregister)               \
  X(H5Fclose)                   \
  X(H5Fcreate)                  \
  X(H5Gclose)                   \
  X(H5Gcreate2)                 \
  X(H5Ldelete)                  \
  X(H5Pclose)                   \
  X(H5Pcreate)                  \
  X(H5Pget_driver_info)         \
  X(H5Pget_mdc_config)          \
  X(H5Pset_alloc_time)          \
  X(H5Pset_buffer)              \
  X(H5Pset_driver)              \
  X(H5Pset_fill_time)           \
  X(H5Pset_layout)              \
  X(H5Pset_link_creation_order) \
  X(H5Pset_mdc_config)          \
  X(H5Pset_obj_track_times)     \
  X(H5set_free_list_limits)     \
  X(H5Sclose)                   \
  X(H5Screate)                  \
  X(H5Screate_simple)           \
  X(H5Sselect_hyperslab)        \
  X(H5Tclose)                   \
  X(H5Tcopy)                    \
  X(H5Tset_cset)                \
  X(H5Tset_size)
#define FOLVA_HDF5_IDS(X)        \
  X(H5P_CLS_DATASET_CREATE_ID_g) \
  X(H5P_CLS_DATASET_XFER_ID_g)   \
  X(H5P_CLS_FILE_ACCESS_ID_g)    \
  X(H5P_CLS_FILE_CREATE_ID_g)    \
  X(H5P_CLS_GROUP_CREATE_ID_g)   \
  X(H5T_C_S1_g)                  \
  X(H5T_IEEE_F64LE_g)            \
  X(H5T_NATIVE_DOUBLE_g)         \
  X(H5T_NATIVE_INT32_g)          \
  X(H5T_NATIVE_UCHAR_g)          \
  X(H5T_NATIVE_UINT16_g)         \
  X(H5T_NATIVE_UINT32_g)         \
  X(H5T_NATIVE_ULLONG_g)         \
  X(H5T_STD_I32LE_g)             \
  X(H5T_STD_U16LE_g)             \
  X(H5T_STD_U32LE_g)             \
  X(H5T_STD_U64LE_g)             \
  X(H5T_STD_U8LE_g)

// The functions and the ids of the predefined types and property classes
// that the file is written with, found in the loaded library.
struct Hdf5 {
#define FOLVA_HDF5_FUNCTION(name) decltype(&::name) name = nullptr;
  FOLVA_HDF5_FUNCTIONS(FOLVA_HDF5_FUNCTION)
#undef FOLVA_HDF5_FUNCTION
#define FOLVA_HDF5_ID(name) hid_t name = -1;
  FOLVA_HDF5_IDS(FOLVA_HDF5_ID)
#undef FOLVA_HDF5_ID
};

Hdf5 lib;

// Loads the library the program was built with (FOLVA_HDF5_SONAME) once; false
// with what the loader said in *reason when it could not be.
bool load_hdf5(std::string* reason) {
  static std::string failed;
  static const bool loaded = [] {
    void* handle = load_library(FOLVA_HDF5_SONAME, &failed);
    if (handle == nullptr) return false;
    bool found = true;
    const auto find = [&](const char* name) {
      void* symbol = library_symbol(handle, name);
      if (symbol == nullptr) {
        failed = std::string("no ") + name;
        found = false;
      }
      return symbol;
    };
    using Open = herr_t (*)();
    using Version = herr_t (*)(unsigned*, unsigned*, unsigned*);
    const auto open = reinterpret_cast<Open>(find("H5open"));
    const auto version = reinterpret_cast<Version>(find("H5get_libversion"));
    if (open == nullptr || version == nullptr || open() < 0) return false;
    // The structures given to the library (the driver's class, the cache's
    // configuration) are those of the headers' release.
    unsigned major = 0;
    unsigned minor = 0;
    unsigned release = 0;
    if (version(&major, &minor, &release) < 0 || major != H5_VERS_MAJOR || minor != H5_VERS_MINOR) {
      failed = "its version " + std::to_string(major) + "." + std::to_string(minor) +
               " is not the " H5_VERS_INFO " the program was built with";
      return false;
    }
#define FOLVA_HDF5_FUNCTION(name) lib.name = reinterpret_cast<decltype(lib.name)>(find(#name));
    FOLVA_HDF5_FUNCTIONS(FOLVA_HDF5_FUNCTION)
#undef FOLVA_HDF5_FUNCTION
#define FOLVA_HDF5_ID(name) \
  if (const void* id = find(#name)) lib.name = *static_cast<const hid_t*>(id);
    FOLVA_HDF5_IDS(FOLVA_HDF5_ID)
#undef FOLVA_HDF5_ID
    return found;
  }();
  if (!loaded) *reason = failed;
  return loaded;
}

// --- The file driver: HDF5's reads and writes at addresses of the output.

struct DriverConfig {
  OutputFile* output;
};

// HDF5 writes an entry's objects as a few dozen small pieces, most of
// them one after another: those below kCombinedBytes are gathered while
// they follow each other and written as one.
constexpr std::size_t kCombinedBytes = std::size_t{1} << 18;

struct DriverFile {
  H5FD_t base;  // first, as HDF5 sees it
  OutputFile* output;
  haddr_t eoa;                       // the end of what HDF5 has allocated
  haddr_t eof;                       // the end of what was written, the gathered bytes with it
  std::unique_ptr<char[]> gathered;  // kCombinedBytes
  std::size_t gathered_size;
  haddr_t gathered_at;
};

// Writes the bytes gathered; false when the output failed.
bool write_gathered(DriverFile* file) {
  if (file->gathered_size == 0) return true;
  const bool ok =
      output_write_at(file->output, file->gathered_at, file->gathered.get(), file->gathered_size);
  file->gathered_size = 0;
  return ok;
}

// As the POSIX driver: the largest offset a signed 64-bit file offset holds.
constexpr haddr_t kMaxAddress = (haddr_t{1} << 63) - 1;

void* driver_fapl_get(H5FD_t* file) {
  auto* config = new (std::nothrow) DriverConfig;
  if (config != nullptr) config->output = reinterpret_cast<DriverFile*>(file)->output;
  return config;
}

void* driver_fapl_copy(const void* from) {
  auto* config = new (std::nothrow) DriverConfig;
  if (config != nullptr) *config = *static_cast<const DriverConfig*>(from);
  return config;
}

herr_t driver_fapl_free(void* config) {
  delete static_cast<DriverConfig*>(config);
  return 0;
}

H5FD_t* driver_open(const char*, unsigned, hid_t fapl, haddr_t maxaddr) {
  if (maxaddr == 0 || maxaddr > kMaxAddress) return nullptr;
  const auto* config = static_cast<const DriverConfig*>(lib.H5Pget_driver_info(fapl));
  if (config == nullptr || config->output == nullptr) return nullptr;
  auto* file = new (std::nothrow) DriverFile{};
  if (file == nullptr) return nullptr;
  file->gathered.reset(new (std::nothrow) char[kCombinedBytes]);
  if (!file->gathered) {
    delete file;
    return nullptr;
  }
  file->output = config->output;
  return &file->base;
}

herr_t driver_close(H5FD_t* base) {
  auto* file = reinterpret_cast<DriverFile*>(base);
  const bool ok = write_gathered(file);
  delete file;
  return ok ? 0 : -1;
}

herr_t driver_flush(H5FD_t* base, hid_t, hbool_t) {
  return write_gathered(reinterpret_cast<DriverFile*>(base)) ? 0 : -1;
}

int driver_compare(const H5FD_t* a, const H5FD_t* b) {
  const OutputFile* x = reinterpret_cast<const DriverFile*>(a)->output;
  const OutputFile* y = reinterpret_cast<const DriverFile*>(b)->output;
  return x < y ? -1 : x > y ? 1 : 0;
}

herr_t driver_query(const H5FD_t*, unsigned long* flags) {
  // Metadata gathered into blocks; no driver information in the
  // superblock, so that any HDF5 reader opens the file. No sieve buffer
  // and no metadata accumulator: the points go straight to the file.
  *flags = H5FD_FEAT_AGGREGATE_METADATA | H5FD_FEAT_AGGREGATE_SMALLDATA |
           H5FD_FEAT_DEFAULT_VFD_COMPATIBLE;
  return 0;
}

haddr_t driver_get_eoa(const H5FD_t* file, H5FD_mem_t) {
  return reinterpret_cast<const DriverFile*>(file)->eoa;
}

herr_t driver_set_eoa(H5FD_t* file, H5FD_mem_t, haddr_t address) {
  reinterpret_cast<DriverFile*>(file)->eoa = address;
  return 0;
}

haddr_t driver_get_eof(const H5FD_t* file, H5FD_mem_t) {
  return reinterpret_cast<const DriverFile*>(file)->eof;
}

herr_t driver_read(H5FD_t* base, H5FD_mem_t, hid_t, haddr_t address, std::size_t size,
                   void* buffer) {
  auto* file = reinterpret_cast<DriverFile*>(base);
  if (!write_gathered(file)) return -1;
  return output_read_at(file->output, address, static_cast<char*>(buffer), size) ? 0 : -1;
}

herr_t driver_write(H5FD_t* base, H5FD_mem_t, hid_t, haddr_t address, std::size_t size,
                    const void* buffer) {
  auto* file = reinterpret_cast<DriverFile*>(base);
  const char* bytes = static_cast<const char*>(buffer);
  if (address + size > file->eof) file->eof = address + size;
  const haddr_t gathered_end = file->gathered_at + file->gathered_size;
  if (file->gathered_size > 0 && address >= file->gathered_at && address + size <= gathered_end) {
    // Written again while still gathered.
    std::memcpy(file->gathered.get() + (address - file->gathered_at), bytes, size);
    return 0;
  }
  if (file->gathered_size > 0 && address == gathered_end &&
      file->gathered_size + size <= kCombinedBytes) {
    std::memcpy(file->gathered.get() + file->gathered_size, bytes, size);
    file->gathered_size += size;
    return 0;
  }
  if (!write_gathered(file)) return -1;
  if (size >= kCombinedBytes) return output_write_at(file->output, address, bytes, size) ? 0 : -1;
  std::memcpy(file->gathered.get(), bytes, size);
  file->gathered_at = address;
  file->gathered_size = size;
  return 0;
}

herr_t driver_truncate(H5FD_t* base, hid_t, hbool_t) {
  auto* file = reinterpret_cast<DriverFile*>(base);
  if (!write_gathered(file)) return -1;
  if (file->eoa == file->eof) return 0;
  if (!output_set_size(file->output, file->eoa)) return -1;
  file->eof = file->eoa;
  return 0;
}

H5FD_class_t make_driver_class() {
  H5FD_class_t c{};
  c.name = "folva_output";
  c.maxaddr = kMaxAddress;
  c.fc_degree = H5F_CLOSE_WEAK;
  c.fapl_size = sizeof(DriverConfig);
  c.fapl_get = driver_fapl_get;
  c.fapl_copy = driver_fapl_copy;
  c.fapl_free = driver_fapl_free;
  c.open = driver_open;
  c.close = driver_close;
  c.cmp = driver_compare;
  c.query = driver_query;
  c.get_eoa = driver_get_eoa;
  c.set_eoa = driver_set_eoa;
  c.get_eof = driver_get_eof;
  c.read = driver_read;
  c.write = driver_write;
  c.truncate = driver_truncate;
  c.flush = driver_flush;
  for (H5FD_mem_t& map : c.fl_map) map = H5FD_MEM_DEFAULT;
  return c;
}

// The driver, registered once for the process; negative when HDF5
// refused it.
hid_t output_driver() {
  static const H5FD_class_t kClass = make_driver_class();
  static const hid_t kDriver = [] {
    // Failures are this program's values, told in its own words, not
    // HDF5's error stack on standard error.
    lib.H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // The blocks HDF5 keeps for reuse once freed, which would otherwise
    // grow with the number of entries: a megabyte of each kind at most.
    lib.H5set_free_list_limits(1 << 20, 1 << 18, 1 << 20, 1 << 18, 1 << 20, 1 << 18);
    return lib.H5FDregister(&kClass);
  }();
  return kDriver;
}

// --- HDF5 objects, each closed by its holder.

struct Hid {
  hid_t id = -1;
  herr_t (*close)(hid_t) = nullptr;
  Hid(hid_t made, herr_t (*closing)(hid_t)) : id(made), close(closing) {}
  ~Hid() {
    if (id >= 0) close(id);
  }
  Hid(const Hid&) = delete;
  Hid& operator=(const Hid&) = delete;
  bool ok() const { return id >= 0; }
};

// A variable-length UTF-8 string type, and a scalar's space: made once for
// the process, as the other kept ids (the entries' thousands of objects
// would otherwise each make and close their own); negative when HDF5
// refused.
hid_t string_type() {
  static const hid_t kType = [] {
    const hid_t type = lib.H5Tcopy(lib.H5T_C_S1_g);
    if (type < 0) return type;
    if (lib.H5Tset_size(type, H5T_VARIABLE) < 0 || lib.H5Tset_cset(type, H5T_CSET_UTF8) < 0) {
      lib.H5Tclose(type);
      return hid_t{-1};
    }
    return type;
  }();
  return kType;
}

hid_t scalar_space() {
  static const hid_t kSpace = lib.H5Screate(H5S_SCALAR);
  return kSpace;
}

bool put_string_attribute(hid_t object, const char* name, const std::string& value) {
  const hid_t type = string_type();
  if (type < 0 || scalar_space() < 0) return false;
  const Hid attribute(lib.H5Acreate2(object, name, type, scalar_space(), H5P_DEFAULT, H5P_DEFAULT),
                      lib.H5Aclose);
  const char* text = value.c_str();
  return attribute.ok() && lib.H5Awrite(attribute.id, type, &text) >= 0;
}

bool put_strings_attribute(hid_t object, const char* name, const std::vector<std::string>& values) {
  const hid_t type = string_type();
  const hsize_t count = values.size();
  const Hid space(lib.H5Screate_simple(1, &count, nullptr), lib.H5Sclose);
  if (type < 0 || !space.ok()) return false;
  const Hid attribute(lib.H5Acreate2(object, name, type, space.id, H5P_DEFAULT, H5P_DEFAULT),
                      lib.H5Aclose);
  std::vector<const char*> texts;
  for (const std::string& value : values) texts.push_back(value.c_str());
  return attribute.ok() && lib.H5Awrite(attribute.id, type, texts.data()) >= 0;
}

// A scalar attribute of a number: `file_type` as stored, `memory_type` as
// *value is.
bool put_number_attribute(hid_t object, const char* name, hid_t file_type, hid_t memory_type,
                          const void* value) {
  if (scalar_space() < 0) return false;
  const Hid attribute(
      lib.H5Acreate2(object, name, file_type, scalar_space(), H5P_DEFAULT, H5P_DEFAULT),
      lib.H5Aclose);
  return attribute.ok() && lib.H5Awrite(attribute.id, memory_type, value) >= 0;
}

// The bytes of `value`, as stored, as an attribute of unsigned bytes.
bool put_bytes_attribute(hid_t object, const char* name, const std::string& value) {
  const hsize_t count = value.size();
  const Hid space(lib.H5Screate_simple(1, &count, nullptr), lib.H5Sclose);
  if (!space.ok()) return false;
  const Hid attribute(
      lib.H5Acreate2(object, name, lib.H5T_STD_U8LE_g, space.id, H5P_DEFAULT, H5P_DEFAULT),
      lib.H5Aclose);
  return attribute.ok() &&
         (count == 0 || lib.H5Awrite(attribute.id, lib.H5T_NATIVE_UCHAR_g, value.data()) >= 0);
}

// A group of NeXus class `nx_class`, or -1.
hid_t make_group(hid_t parent, const char* name, const char* nx_class) {
  // Without the times of creation and change, as the datasets: the same
  // catalogue gives the same bytes, and each object is a little smaller to
  // make.
  static const hid_t kCreation = [] {
    const hid_t creation = lib.H5Pcreate(lib.H5P_CLS_GROUP_CREATE_ID_g);
    if (creation >= 0 && lib.H5Pset_obj_track_times(creation, 0) < 0) {
      lib.H5Pclose(creation);
      return hid_t{-1};
    }
    return creation;
  }();
  if (kCreation < 0) return -1;
  const hid_t group = lib.H5Gcreate2(parent, name, H5P_DEFAULT, kCreation, H5P_DEFAULT);
  if (group < 0) return group;
  if (!put_string_attribute(group, "NX_class", nx_class)) {
    lib.H5Gclose(group);
    return -1;
  }
  return group;
}

// The transfer of a scalar: a string's conversion to its stored form gets a
// buffer of a few kilobytes, not the megabyte that HDF5 takes (and clears)
// by default on every write, which for a title an entry cost more than all
// its points.
hid_t small_transfer() {
  static const hid_t kTransfer = [] {
    const hid_t transfer = lib.H5Pcreate(lib.H5P_CLS_DATASET_XFER_ID_g);
    if (transfer >= 0 && lib.H5Pset_buffer(transfer, 4096, nullptr, nullptr) < 0) {
      lib.H5Pclose(transfer);
      return hid_t{H5P_DEFAULT};
    }
    return transfer < 0 ? hid_t{H5P_DEFAULT} : transfer;
  }();
  return kTransfer;
}

// A scalar dataset, kept in its object header (compact): `file_type` as
// stored, `memory_type` as *value is. Its dataset id is closed unless
// `kept`, which then holds it.
// `count` values when above 0, a scalar when 0.
bool put_values(hid_t parent, const char* name, hid_t file_type, hid_t memory_type, hsize_t count,
                const void* value, hid_t* kept = nullptr) {
  // Kept in the object header (compact), made once.
  static const hid_t kLayout = [] {
    const hid_t layout = lib.H5Pcreate(lib.H5P_CLS_DATASET_CREATE_ID_g);
    if (layout >= 0 &&
        (lib.H5Pset_layout(layout, H5D_COMPACT) < 0 || lib.H5Pset_obj_track_times(layout, 0) < 0)) {
      lib.H5Pclose(layout);
      return hid_t{-1};
    }
    return layout;
  }();
  const Hid simple(count == 0 ? -1 : lib.H5Screate_simple(1, &count, nullptr), lib.H5Sclose);
  const hid_t space = count == 0 ? scalar_space() : simple.id;
  if (space < 0 || kLayout < 0) return false;
  const hid_t dataset =
      lib.H5Dcreate2(parent, name, file_type, space, H5P_DEFAULT, kLayout, H5P_DEFAULT);
  if (dataset < 0) return false;
  const bool ok =
      lib.H5Dwrite(dataset, memory_type, H5S_ALL, H5S_ALL, small_transfer(), value) >= 0;
  if (ok && kept != nullptr) {
    *kept = dataset;
  } else {
    lib.H5Dclose(dataset);
  }
  return ok;
}

bool put_scalar(hid_t parent, const char* name, hid_t file_type, hid_t memory_type,
                const void* value, hid_t* kept = nullptr) {
  return put_values(parent, name, file_type, memory_type, 0, value, kept);
}

bool put_string(hid_t parent, const char* name, const std::string& value, hid_t* kept = nullptr) {
  const hid_t type = string_type();
  const char* text = value.c_str();
  return type >= 0 && put_scalar(parent, name, type, type, &text, kept);
}

// A one-dimensional dataset of `points` values, contiguous, its space
// allocated at once and never filled, so that each piece is written once
// where it lies.
hid_t make_series(hid_t parent, const char* name, hid_t file_type, std::uint64_t points) {
  static const hid_t kLayout = [] {
    const hid_t layout = lib.H5Pcreate(lib.H5P_CLS_DATASET_CREATE_ID_g);
    if (layout >= 0 && (lib.H5Pset_layout(layout, H5D_CONTIGUOUS) < 0 ||
                        lib.H5Pset_alloc_time(layout, H5D_ALLOC_TIME_EARLY) < 0 ||
                        lib.H5Pset_fill_time(layout, H5D_FILL_TIME_NEVER) < 0 ||
                        lib.H5Pset_obj_track_times(layout, 0) < 0)) {
      lib.H5Pclose(layout);
      return hid_t{-1};
    }
    return layout;
  }();
  const hsize_t count = points;
  const Hid space(lib.H5Screate_simple(1, &count, nullptr), lib.H5Sclose);
  if (!space.ok() || kLayout < 0) return -1;
  return lib.H5Dcreate2(parent, name, file_type, space.id, H5P_DEFAULT, kLayout, H5P_DEFAULT);
}

// Writes `count` values at `first` of a series.
bool put_piece(hid_t dataset, hid_t memory_type, std::uint64_t first, std::size_t count,
               const void* values) {
  const hsize_t start = first;
  const hsize_t size = count;
  const Hid file_space(lib.H5Dget_space(dataset), lib.H5Sclose);
  const Hid memory_space(lib.H5Screate_simple(1, &size, nullptr), lib.H5Sclose);
  if (!file_space.ok() || !memory_space.ok() ||
      lib.H5Sselect_hyperslab(file_space.id, H5S_SELECT_SET, &start, nullptr, &size, nullptr) < 0) {
    return false;
  }
  return lib.H5Dwrite(dataset, memory_type, memory_space.id, file_space.id, H5P_DEFAULT, values) >=
         0;
}

// --- One entry.

// Why a group could not be made: the entry's data (the entry fails, the
// file goes on) or the file itself (the whole file fails).
struct EntryResult {
  bool written = false;
  Failure entry_failure;  // the entry's data could not be read
  bool file_failed = false;
};

// The buffers of one piece, made once for the file.
struct PieceBuffers {
  std::unique_ptr<unsigned char[]> blocks;
  std::unique_ptr<double[]> two_theta;
  std::unique_ptr<double[]> intensity;
  std::unique_ptr<double[]> errors;
  std::unique_ptr<std::uint16_t[]> samples;
};

bool make_buffers(PieceBuffers* buffers) {
  constexpr std::size_t kBlocks = kNexusPiecePoints / kSamplesPerBlock;
  buffers->blocks.reset(new (std::nothrow) unsigned char[kBlocks * kBlockSize]);
  buffers->two_theta.reset(new (std::nothrow) double[kNexusPiecePoints]);
  buffers->intensity.reset(new (std::nothrow) double[kNexusPiecePoints]);
  buffers->errors.reset(new (std::nothrow) double[kNexusPiecePoints]);
  buffers->samples.reset(new (std::nothrow) std::uint16_t[kNexusPiecePoints]);
  return buffers->blocks && buffers->two_theta && buffers->intensity && buffers->errors &&
         buffers->samples;
}

// The facts of the entry, in its group.
bool put_facts(hid_t group, const IndexEntry& entry, int number, std::uint64_t points) {
  hid_t title_id = -1;
  if (!put_string(group, "title", printable_name(entry.name), &title_id)) return false;
  const Hid title(title_id, lib.H5Dclose);
  if (!put_bytes_attribute(title.id, "raw_name", entry.name)) return false;
  const std::int32_t number32 = number;
  if (!put_scalar(group, "entry_number", lib.H5T_STD_I32LE_g, lib.H5T_NATIVE_INT32_g, &number32))
    return false;
  struct Bound {
    const char* name;
    const char* thousandths_name;
    std::uint32_t thousandths;
  };
  const Bound bounds[] = {{"start", "start_thousandths", entry.start_thousandths},
                          {"end", "end_thousandths", entry.end_thousandths},
                          {"step", "step_thousandths", entry.step_thousandths}};
  for (const Bound& bound : bounds) {
    const double value = bound.thousandths / 1000.0;
    hid_t decimal_id = -1;
    if (!put_scalar(group, bound.thousandths_name, lib.H5T_STD_U32LE_g, lib.H5T_NATIVE_UINT32_g,
                    &bound.thousandths) ||
        !put_scalar(group, bound.name, lib.H5T_IEEE_F64LE_g, lib.H5T_NATIVE_DOUBLE_g, &value,
                    &decimal_id)) {
      return false;
    }
    const Hid decimal(decimal_id, lib.H5Dclose);
    if (!put_string_attribute(decimal.id, "units", "degree")) return false;
  }
  const unsigned long long points64 = points;
  return put_scalar(group, "points", lib.H5T_STD_U64LE_g, lib.H5T_NATIVE_ULLONG_g, &points64);
}

// The radiation's wavelength in angstroms, in instrument/monochromator:
// one value, or the pair with the second's intensity over the first's as
// the attribute @ratio.
bool put_wavelength(hid_t entry_group, const Wavelength& wavelength) {
  const Hid instrument(make_group(entry_group, "instrument", "NXinstrument"), lib.H5Gclose);
  if (!instrument.ok()) return false;
  const Hid monochromator(make_group(instrument.id, "monochromator", "NXmonochromator"),
                          lib.H5Gclose);
  if (!monochromator.ok()) return false;
  const bool pair = !wavelength.second.empty();
  const double values[] = {std::strtod(wavelength.first.c_str(), nullptr),
                           pair ? std::strtod(wavelength.second.c_str(), nullptr) : 0.0};
  hid_t dataset_id = -1;
  if (!put_values(monochromator.id, "wavelength", lib.H5T_IEEE_F64LE_g, lib.H5T_NATIVE_DOUBLE_g,
                  pair ? 2 : 0, values, &dataset_id)) {
    return false;
  }
  const Hid dataset(dataset_id, lib.H5Dclose);
  if (!put_string_attribute(dataset.id, "units", "angstrom")) return false;
  if (!pair) return true;
  const double ratio = std::strtod(wavelength.ratio.c_str(), nullptr);
  return put_number_attribute(dataset.id, "ratio", lib.H5T_IEEE_F64LE_g, lib.H5T_NATIVE_DOUBLE_g,
                              &ratio);
}

// The NXdata group of the entry's points, read from `data` piece by piece.
EntryResult put_data(hid_t group, const IndexEntry& entry, std::uint64_t points, std::FILE* data,
                     PieceBuffers* buffers) {
  EntryResult result;
  result.file_failed = true;
  const Hid nxdata(make_group(group, "data", "NXdata"), lib.H5Gclose);
  if (!nxdata.ok() || !put_string_attribute(nxdata.id, "signal", "intensity") ||
      !put_string_attribute(nxdata.id, "axes", "two_theta")) {
    return result;
  }
  const std::int32_t axis_index = 0;
  if (!put_number_attribute(nxdata.id, "two_theta_indices", lib.H5T_STD_I32LE_g,
                            lib.H5T_NATIVE_INT32_g, &axis_index)) {
    return result;
  }
  const Hid two_theta(make_series(nxdata.id, "two_theta", lib.H5T_IEEE_F64LE_g, points),
                      lib.H5Dclose);
  const Hid intensity(make_series(nxdata.id, "intensity", lib.H5T_IEEE_F64LE_g, points),
                      lib.H5Dclose);
  const Hid errors(make_series(nxdata.id, "intensity_errors", lib.H5T_IEEE_F64LE_g, points),
                   lib.H5Dclose);
  const Hid samples(make_series(nxdata.id, "samples", lib.H5T_STD_U16LE_g, points), lib.H5Dclose);
  if (!two_theta.ok() || !intensity.ok() || !errors.ok() || !samples.ok() ||
      !put_string_attribute(two_theta.id, "units", "degree") ||
      !put_string_attribute(intensity.id, "units", "counts")) {
    return result;
  }
  const std::size_t blocks =
      read_blocks_for(points < kNexusPiecePoints ? points : kNexusPiecePoints);
  std::uint64_t done = 0;
  while (done < points) {
    std::size_t count = 0;
    Failure read =
        read_samples(data, entry.name, points - done, blocks, buffers->blocks.get(), &count);
    if (!read.ok()) {
      result.file_failed = false;
      result.entry_failure = read;
      return result;
    }
    // Exactly start + k*step in thousandths, an integer below 2^53, then
    // one rounding: the double nearest the decimal the xy table writes.
    const std::uint64_t first = entry.start_thousandths + done * entry.step_thousandths;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint16_t s = decode_fixed16(buffers->blocks.get() + 2 * i);
      buffers->samples[i] = s;
      buffers->two_theta[i] = static_cast<double>(first + i * entry.step_thousandths) / 1000.0;
      // s*s/256 and the sixteenths of sigma over 16 are exact in a double.
      buffers->intensity[i] = static_cast<double>(std::uint32_t{s} * s) / 256.0;
      buffers->errors[i] = static_cast<double>(sigma_sixteenths(s)) / 16.0;
    }
    if (!put_piece(two_theta.id, lib.H5T_NATIVE_DOUBLE_g, done, count, buffers->two_theta.get()) ||
        !put_piece(intensity.id, lib.H5T_NATIVE_DOUBLE_g, done, count, buffers->intensity.get()) ||
        !put_piece(errors.id, lib.H5T_NATIVE_DOUBLE_g, done, count, buffers->errors.get()) ||
        !put_piece(samples.id, lib.H5T_NATIVE_UINT16_g, done, count, buffers->samples.get())) {
      return result;
    }
    done += count;
  }
  result.file_failed = false;
  result.written = true;
  return result;
}

std::string entry_group_name(int number) { return "entry_" + std::to_string(number); }

EntryResult put_entry(hid_t file, const Catalogue& catalogue, int number,
                      const Wavelength& wavelength, PieceBuffers* buffers) {
  EntryResult result;
  const IndexRecord& record = catalogue.records[static_cast<std::size_t>(number) - 1];
  // The one check of every mode: the data file opened once, its state
  // decided from that opening, and read from it.
  DataFile data_file;
  const EntryInfo info =
      inspect_entry_in(catalogue.place.directory, record, &data_file, RangeCount::kExactPoints);
  const IndexEntry& entry = info.entry;
  if (info.state != DataState::kOk) {
    result.entry_failure = entry_failure(info);
    return result;
  }
  const std::uint64_t points = info.points;
  const ScopedFile& data = data_file.data;
  const std::string name = entry_group_name(number);
  const hid_t group = make_group(file, name.c_str(), "NXentry");
  if (group < 0) {
    result.file_failed = true;
    return result;
  }
  bool ok =
      put_string_attribute(group, "default", "data") && put_facts(group, entry, number, points);
  if (ok && !wavelength.first.empty()) ok = put_wavelength(group, wavelength);
  if (ok) result = put_data(group, entry, points, data.file, buffers);
  ok = ok && !result.file_failed;
  if (lib.H5Gclose(group) < 0) ok = false;
  if (!ok) {
    result.file_failed = true;
    return result;
  }
  // A scan that ended early or could not be read leaves no group.
  if (!result.written && lib.H5Ldelete(file, name.c_str(), H5P_DEFAULT) < 0)
    result.file_failed = true;
  return result;
}

// H5F_ACC_TRUNC, whose macro calls the linked library's version check.
constexpr unsigned kTruncate = 0x0002u;

// The file's access: the driver on `output`, and a metadata cache of 64 KiB
// (an entry's objects are never visited again once written), so that the
// memory stays flat however many entries there are: the cache counts the
// objects' size in the file, and a megabyte of them held 7 MB more for a
// catalogue of 1,000 entries than 64 KiB do, no faster.
hid_t make_access(OutputFile* output) {
  const hid_t access = lib.H5Pcreate(lib.H5P_CLS_FILE_ACCESS_ID_g);
  if (access < 0) return access;
  const DriverConfig config{output};
  H5AC_cache_config_t cache;
  cache.version = H5AC__CURR_CACHE_CONFIG_VERSION;
  bool ok = lib.H5Pset_driver(access, output_driver(), &config) >= 0 &&
            lib.H5Pget_mdc_config(access, &cache) >= 0;
  if (ok) {
    cache.set_initial_size = 1;
    cache.initial_size = std::size_t{1} << 16;
    cache.min_size = std::size_t{1} << 15;
    cache.max_size = std::size_t{1} << 16;
    ok = lib.H5Pset_mdc_config(access, &cache) >= 0;
  }
  if (!ok) {
    lib.H5Pclose(access);
    return -1;
  }
  return access;
}

// The whole file in *output, begun. False when HDF5 failed (then
// output->error_code may say why); the entries that failed are in
// *failures.
bool put_file(OutputFile* output, const Catalogue& catalogue, const std::vector<int>& shown,
              const std::string& creator, const Wavelength& wavelength,
              std::vector<Failure>* failures, std::vector<std::string>* reasons,
              std::size_t* written) {
  if (output_driver() < 0) return false;
  PieceBuffers buffers;
  if (!make_buffers(&buffers)) return false;
  const Hid access(make_access(output), lib.H5Pclose);
  // The root's links in the order of the entries, as h5dump and h5py show
  // them.
  const Hid creation(lib.H5Pcreate(lib.H5P_CLS_FILE_CREATE_ID_g), lib.H5Pclose);
  if (!access.ok() || !creation.ok() ||
      lib.H5Pset_link_creation_order(creation.id, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED) <
          0) {
    return false;
  }
  const hid_t file = lib.H5Fcreate(kNexusFileName, kTruncate, creation.id, access.id);
  if (file < 0) return false;
  bool ok = put_string_attribute(file, "NX_class", "NXroot") &&
            put_string_attribute(file, "creator", creator) &&
            put_string_attribute(file, "file_name", kNexusFileName);
  std::string first;
  for (std::size_t i = 0; ok && i < shown.size(); ++i) {
    const EntryResult result = put_entry(file, catalogue, shown[i], wavelength, &buffers);
    if (result.file_failed) {
      ok = false;
    } else if (result.written) {
      if (first.empty()) first = entry_group_name(shown[i]);
      ++*written;
    } else {
      failures->push_back(result.entry_failure);
      reasons->push_back(std::to_string(shown[i]) + ": " + failure_text(result.entry_failure));
    }
  }
  if (ok && !first.empty()) ok = put_string_attribute(file, "default", first);
  if (ok && !reasons->empty()) ok = put_strings_attribute(file, "failed_entries", *reasons);
  if (lib.H5Fclose(file) < 0) ok = false;
  return ok;
}

}  // namespace

bool write_nexus(const Catalogue& catalogue, const std::vector<int>& numbers,
                 const std::string& creator, const Wavelength& wavelength, const Messages& errors,
                 std::FILE* out, NexusCounts* counts) {
  std::vector<int> every;
  const std::vector<int>* shown = &numbers;
  if (numbers.empty()) {
    for (long k = 1; k <= catalogue.entries; ++k) every.push_back(static_cast<int>(k));
    shown = &every;
  }
  std::string reason;
  if (!load_hdf5(&reason)) {
    print_sentence(errors, Sentence::kNexusNoLibrary, {FOLVA_HDF5_SONAME, reason});
    return false;
  }
  if (table_is_catalogue_file(catalogue, kNexusFileName)) {
    Failure listed = make_failure(FailureKind::kListedInCatalogue, kNexusFileName);
    listed.other_file = kIndexFileName;
    print_failure(errors, listed);
    return false;
  }
  OutputFile output;
  output.readable = true;
  const std::string path = join_path(catalogue.place.output_directory, kNexusFileName);
  if (!output_begin(path.c_str(), &output)) {
    print_failure(errors, make_failure(FailureKind::kOpen, kNexusFileName, output.error_code));
    return false;
  }
  std::vector<Failure> failures;
  std::vector<std::string> reasons;
  std::size_t written = 0;
  if (!put_file(&output, catalogue, *shown, creator, wavelength, &failures, &reasons, &written)) {
    const int error_code = output.error_code;
    output_discard(&output);
    print_failure(errors, make_failure(FailureKind::kWrite, kNexusFileName, error_code));
    return false;
  }
  if (!output_commit(&output)) {
    print_failure(errors, make_failure(FailureKind::kWrite, kNexusFileName, output.error_code));
    return false;
  }
  for (const Failure& failure : failures) print_failure(errors, failure);
  print_sentence({out, kLineEnd}, Sentence::kNexusEntries,
                 {printable_path(join_path(catalogue.place.shown_output, kNexusFileName)),
                  std::to_string(written)});
  counts->written = written;
  counts->failed = failures.size();
  return true;
}

}  // namespace folva
