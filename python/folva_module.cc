// The Python module `folva`: a catalogue's entries, and their scans as
// numpy arrays read straight from the data files, with no table written;
// a whole catalogue as one pandas frame or xarray dataset read in C++; the
// program's own tree walk; entries and catalogues pickled by path and
// number. This file is the module's edge: it turns the program's failures
// into Python exceptions and gives the docstrings (docstrings.h); the
// reading is in scan_arrays.
#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/entry_check.h"
#include "platform/platform.h"
#include "python/docstrings.h"
#include "python/scan_arrays.h"
#include "run/tree_walk.h"
#include "util/messages.h"
#include "util/text.h"

namespace py = pybind11;
namespace doc = folva::docstrings;

namespace {

// folva.Error, and folva.FileError (also an OSError) where a file is the
// cause; created when the module is imported.
PyObject* g_error = nullptr;
PyObject* g_file_error = nullptr;

// The members of folva.State, one for each DataState in the order of the
// enumeration, and their Python names.
constexpr folva::DataState kStates[] = {
    folva::DataState::kOk,       folva::DataState::kMissing,     folva::DataState::kTooShort,
    folva::DataState::kStepZero, folva::DataState::kNotFileName, folva::DataState::kUnreadable,
};
constexpr const char* kStateNames[] = {"OK",        "MISSING",         "TOO_SHORT",
                                       "STEP_ZERO", "NOT_A_FILE_NAME", "UNREADABLE"};
constexpr std::size_t kStateCount = sizeof kStates / sizeof kStates[0];
PyObject* g_states[kStateCount] = {};

py::object state_member(folva::DataState state) {
  for (std::size_t i = 0; i < kStateCount; ++i) {
    if (kStates[i] == state) return py::reinterpret_borrow<py::object>(g_states[i]);
  }
  return py::none();
}

// The program's sentence without the word "Error: " that begins it on a
// terminal: after "folva.FileError:" a Python user reads the sentence alone.
std::string sentence_of(const std::string& text) {
  static const char kWord[] = "Error: ";
  const std::size_t length = sizeof kWord - 1;
  return text.compare(0, length, kWord) == 0 ? text.substr(length) : text;
}

// The Python form of a file name: the bytes as the file system holds them,
// undecodable ones kept as surrogates (os.fsdecode).
py::object file_name_object(const std::string& path) {
  PyObject* name =
      PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
  if (name == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(name);
}

// The path as the file system spells it, from str, bytes or any os.PathLike.
std::string path_bytes(const py::object& path) {
  const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
  std::string name(encoded);
  // The system would read the path only up to a NUL; open() refuses it.
  if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return name;
}

// A folva.FileError when a file is the cause, a folva.Error otherwise, with
// the program's sentence as the message and errno and filename set where
// known (the filename is empty for an entry whose data name is).
py::object make_error(const std::string& message, const std::string& path, int error_code,
                      bool names_file) {
  PyObject* type = names_file ? g_file_error : g_error;
  py::object error = py::reinterpret_borrow<py::object>(type)(sentence_of(message));
  if (names_file) {
    error.attr("filename") = file_name_object(path);
    // strerror stays None: with it set, str() would show the system's words
    // in place of the program's sentence.
    if (error_code != 0) error.attr("errno") = error_code;
  }
  return error;
}

[[noreturn]] void raise_error(const py::object& error) {
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

py::object scan_error(const folva::ScanFailure& failure) {
  const bool names_file = failure.state != folva::DataState::kStepZero &&
                          failure.state != folva::DataState::kNotFileName;
  return make_error(failure.message, failure.path, failure.error_code, names_file);
}

// One catalogue as read, shared by its entries.
struct CatalogueData {
  std::string directory;
  std::string absolute;  // the directory from the root, as a pickle carries it
  folva::Catalogue catalogue;
};

struct Entry {
  std::shared_ptr<const CatalogueData> data;
  int number = 0;
  folva::EntryInfo info;  // as inspected when the catalogue was read
};

struct PyCatalogue {
  std::shared_ptr<const CatalogueData> data;
  std::vector<Entry> entries;
};

// Reads INDEX and, when `inspect` holds, inspects every entry's data file,
// with the interpreter free for other threads meanwhile (a catalogue of
// thousands of entries asks the file system about each).
folva::Failure load_catalogue(const std::string& directory, bool inspect, PyCatalogue* out) {
  auto data = std::make_shared<CatalogueData>();
  data->directory = directory;
  // Made absolute now, while the working directory is the one it was given
  // against: another process, or this one after a chdir, finds it again.
  data->absolute = path_bytes(py::module_::import("os").attr("path").attr("abspath")(
      py::bytes(directory.empty() ? std::string(".") : directory)));
  out->data = data;
  py::gil_scoped_release released;
  folva::Failure read = folva::read_catalogue_in(directory, &data->catalogue);
  if (read.ok() && inspect) {
    out->entries.reserve(data->catalogue.records.size());
    int number = 0;
    for (const folva::IndexRecord& record : data->catalogue.records) {
      out->entries.push_back({data, ++number, folva::inspect_points(directory, record)});
    }
  }
  return read;
}

py::object catalogue_error(const std::string& directory, const folva::Failure& read) {
  // The system's code where opening INDEX failed; none for a file that
  // is not regular, refused without one, nor for a short or unread file.
  const bool system_code = read.kind == folva::FailureKind::kOpen && read.error_code > 0;
  return make_error(folva::failure_text(read), folva::join_path(directory, folva::kIndexFileName),
                    system_code ? read.error_code : 0, true);
}

PyCatalogue open_catalogue(const std::string& directory) {
  PyCatalogue catalogue;
  const folva::Failure read = load_catalogue(directory, true, &catalogue);
  if (!read.ok()) raise_error(catalogue_error(directory, read));
  return catalogue;
}

[[noreturn]] void no_entry(long number, std::size_t count) {
  throw py::index_error("folva: no entry " + std::to_string(number) + " in a catalogue of " +
                        std::to_string(count) + " entries");
}

// The entry `number` of the catalogue in `directory`, its INDEX read again
// and its data file alone inspected: how a pickled entry is unpickled.
Entry open_entry(const std::string& directory, long number) {
  PyCatalogue catalogue;
  const folva::Failure read = load_catalogue(directory, false, &catalogue);
  if (!read.ok()) raise_error(catalogue_error(directory, read));
  const auto& records = catalogue.data->catalogue.records;
  if (number < 1 || static_cast<std::size_t>(number) > records.size()) {
    no_entry(number, records.size());
  }
  const folva::IndexRecord& record = records[static_cast<std::size_t>(number - 1)];
  return {catalogue.data, static_cast<int>(number), folva::inspect_points(directory, record)};
}

// The directory as a pickle carries it: absolute, so that another process
// with another working directory finds the same catalogue.
py::object absolute_path(const CatalogueData& data) { return file_name_object(data.absolute); }

// The entry as it is now: its data file inspected again, since it may
// have changed since the catalogue was read, and kept open in *file for
// the reading.
folva::EntryInfo fresh_info(const Entry& entry, folva::DataFile* file) {
  return folva::inspect_points(
      entry.data->directory,
      entry.data->catalogue.records[static_cast<std::size_t>(entry.number - 1)], file);
}

// Reads the entry's points into new arrays, one per column asked for, with
// the interpreter free for other threads while the file is read.
struct Columns {
  bool x = false, y = false, sigma = false, samples = false;
};

py::tuple read_columns(const Entry& entry, const Columns& columns) {
  folva::DataFile file;
  folva::EntryInfo info;
  {
    py::gil_scoped_release released;
    info = fresh_info(entry, &file);
  }
  if (info.state != folva::DataState::kOk) {
    raise_error(scan_error(folva::state_failure(entry.data->directory, info)));
  }
  const auto n = static_cast<py::ssize_t>(info.points);
  py::array_t<double> x(columns.x ? n : 0);
  py::array_t<double> y(columns.y ? n : 0);
  py::array_t<double> sigma(columns.sigma ? n : 0);
  py::array_t<std::uint16_t> samples(columns.samples ? n : 0);
  folva::ScanArrays arrays;
  if (columns.x) arrays.x = x.mutable_data();
  if (columns.y) arrays.y = y.mutable_data();
  if (columns.sigma) arrays.sigma = sigma.mutable_data();
  if (columns.samples) arrays.samples = samples.mutable_data();
  folva::ScanFailure failure;
  {
    py::gil_scoped_release released;
    failure = folva::read_scan(entry.data->directory, info, file.data.file, arrays);
  }
  if (failure.failed()) raise_error(scan_error(failure));
  py::list out;
  if (columns.x) out.append(x);
  if (columns.y) out.append(y);
  if (columns.sigma) out.append(sigma);
  if (columns.samples) out.append(samples);
  return py::tuple(out);
}

// Imports pandas or xarray for `what`, or raises an ImportError that names
// the Debian package to install.
py::object import_for(const char* module, const char* package, const char* what) {
  try {
    return py::module_::import(module);
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) throw;
    const std::string message = std::string("folva: ") + what + " needs " + module +
                                ", which cannot be imported (on Debian: apt-get install " +
                                package + "); Entry.read() needs numpy alone";
    PyErr_SetString(PyExc_ImportError, message.c_str());
    throw py::error_already_set();
  }
}

py::object import_pandas(const char* what) { return import_for("pandas", "python3-pandas", what); }
py::object import_xarray(const char* what) { return import_for("xarray", "python3-xarray", what); }

// The names of an entry's metadata, as the frames' and datasets' attrs hold
// them: the range as exact decimals ("10.000") and in thousandths.
void add_entry_fields(const Entry& entry, py::dict* attrs) {
  const folva::IndexEntry& e = entry.info.entry;
  (*attrs)["entry"] = entry.number;
  (*attrs)["name"] = folva::printable_name(e.name);
  (*attrs)["start"] = folva::thousandths_text(e.start_thousandths);
  (*attrs)["end"] = folva::thousandths_text(e.end_thousandths);
  (*attrs)["step"] = folva::thousandths_text(e.step_thousandths);
  (*attrs)["start_thousandths"] = e.start_thousandths;
  (*attrs)["end_thousandths"] = e.end_thousandths;
  (*attrs)["step_thousandths"] = e.step_thousandths;
  (*attrs)["points"] = entry.info.points;
}

constexpr const char* kEntryFields[] = {"entry",
                                        "name",
                                        "start",
                                        "end",
                                        "step",
                                        "start_thousandths",
                                        "end_thousandths",
                                        "step_thousandths",
                                        "points"};

void add_catalogue_fields(const CatalogueData& data, py::dict* attrs) {
  (*attrs)["catalogue"] = file_name_object(data.directory);
  (*attrs)["folva_version"] = FOLVA_VERSION;
}

py::dict entry_attrs(const Entry& entry) {
  py::dict attrs;
  add_entry_fields(entry, &attrs);
  add_catalogue_fields(*entry.data, &attrs);
  return attrs;
}

py::object entry_frame(const Entry& entry) {
  const py::object pandas = import_pandas("Entry.to_frame()");
  const py::tuple columns = read_columns(entry, {true, true, true, false});
  py::dict frame;
  frame["abscissa"] = columns[0];
  frame["intensity"] = columns[1];
  frame["sigma"] = columns[2];
  py::object out = pandas.attr("DataFrame")(frame);
  out.attr("attrs") = entry_attrs(entry);
  return out;
}

py::object entry_dataset(const Entry& entry) {
  const py::object xarray = import_xarray("Entry.to_xarray()");
  const py::tuple columns = read_columns(entry, {true, true, true, false});
  py::dict variables;
  variables["intensity"] = py::make_tuple("abscissa", columns[1]);
  variables["sigma"] = py::make_tuple("abscissa", columns[2]);
  py::dict coordinates;
  coordinates["abscissa"] = columns[0];
  return xarray.attr("Dataset")(variables, coordinates, entry_attrs(entry));
}

// The entries a catalogue's frame or dataset holds: all of them, in order,
// or those numbered in `entries`, each once.
std::vector<const Entry*> chosen_entries(const PyCatalogue& catalogue, const py::object& entries) {
  std::vector<const Entry*> chosen;
  if (entries.is_none()) {
    for (const Entry& entry : catalogue.entries) chosen.push_back(&entry);
    return chosen;
  }
  std::set<long> seen;
  for (const py::handle item : entries) {
    if (PyIndex_Check(item.ptr()) == 0) {
      throw py::type_error("folva: entries must be entry numbers, not " +
                           std::string(py::str(py::type::of(item).attr("__name__"))));
    }
    const auto number = py::cast<long>(item);
    if (number < 1 || static_cast<std::size_t>(number) > catalogue.entries.size()) {
      no_entry(number, catalogue.entries.size());
    }
    if (!seen.insert(number).second) {
      throw py::value_error("folva: entry " + std::to_string(number) + " is named twice");
    }
    chosen.push_back(&catalogue.entries[static_cast<std::size_t>(number - 1)]);
  }
  return chosen;
}

bool skips_errors(const std::string& errors) {
  if (errors == "skip") return true;
  if (errors == "raise") return false;
  throw py::value_error("folva: errors must be 'raise' or 'skip', not '" + errors + "'");
}

// The points of several entries read into one array of three rows
// (abscissas, intensities, sigmas), one entry after another, and the
// entries that failed, each with its failure.
struct CataloguePoints {
  std::vector<const Entry*> read;  // the entries whose points are in `values`
  std::vector<folva::EntryInfo> infos;
  std::vector<std::uint64_t> offsets;  // where each one's points begin
  std::uint64_t total = 0;
  py::array_t<double> values;  // shape (3, total)
  std::vector<std::pair<const Entry*, folva::ScanFailure>> failed;
};

// Reads `chosen` in order. With `skip`, an entry that fails is left out and
// listed in `failed`; without it, the first failure is raised.
CataloguePoints read_points(const std::vector<const Entry*>& chosen, bool skip) {
  CataloguePoints points;
  {
    py::gil_scoped_release released;
    for (const Entry* entry : chosen) {
      // Only looked at here: each file is opened again for its reading, so
      // that no more than one is open at a time, whatever the entries.
      const folva::EntryInfo info = fresh_info(*entry, nullptr);
      if (info.state != folva::DataState::kOk) {
        points.failed.emplace_back(entry, folva::state_failure(entry->data->directory, info));
        if (!skip) break;
        continue;
      }
      points.read.push_back(entry);
      points.infos.push_back(info);
      points.offsets.push_back(points.total);
      points.total += info.points;
    }
  }
  if (!skip && !points.failed.empty()) raise_error(scan_error(points.failed.front().second));
  const auto total = static_cast<py::ssize_t>(points.total);
  points.values = py::array_t<double>({static_cast<py::ssize_t>(3), total});
  double* values = points.values.mutable_data();
  std::vector<folva::ScanFailure> read_failures(points.read.size());
  bool any_failed = false;
  {
    py::gil_scoped_release released;
    for (std::size_t i = 0; i < points.read.size(); ++i) {
      folva::ScanArrays arrays;
      arrays.x = values + points.offsets[i];
      arrays.y = values + points.total + points.offsets[i];
      arrays.sigma = values + 2 * points.total + points.offsets[i];
      const std::string& directory = points.read[i]->data->directory;
      folva::DataFile file;
      const folva::EntryInfo now = fresh_info(*points.read[i], &file);
      read_failures[i] = now.state != folva::DataState::kOk
                             ? folva::state_failure(directory, now)
                             : folva::read_scan(directory, points.infos[i], file.data.file, arrays);
      if (read_failures[i].failed()) {
        any_failed = true;
        if (!skip) break;
      }
    }
  }
  if (!any_failed) return points;
  // A data file changed between its inspection and its reading: rare, so
  // the entries that were read are copied into a new array.
  for (std::size_t i = 0; i < points.read.size(); ++i) {
    if (read_failures[i].failed()) {
      if (!skip) raise_error(scan_error(read_failures[i]));
      points.failed.emplace_back(points.read[i], read_failures[i]);
    }
  }
  CataloguePoints kept;
  kept.failed = std::move(points.failed);
  for (std::size_t i = 0; i < points.read.size(); ++i) {
    if (read_failures[i].failed()) continue;
    kept.read.push_back(points.read[i]);
    kept.infos.push_back(points.infos[i]);
    kept.offsets.push_back(kept.total);
    kept.total += points.infos[i].points;
  }
  kept.values =
      py::array_t<double>({static_cast<py::ssize_t>(3), static_cast<py::ssize_t>(kept.total)});
  double* to = kept.values.mutable_data();
  for (std::size_t i = 0, k = 0; i < points.read.size(); ++i) {
    if (read_failures[i].failed()) continue;
    for (std::uint64_t row = 0; row < 3; ++row) {
      std::memcpy(to + row * kept.total + kept.offsets[k],
                  values + row * points.total + points.offsets[i],
                  points.infos[i].points * sizeof(double));
    }
    ++k;
  }
  // The failures in the entries' order, as the first pass found them and
  // as the reading did.
  std::sort(kept.failed.begin(), kept.failed.end(),
            [](const auto& a, const auto& b) { return a.first->number < b.first->number; });
  return kept;
}

// The attrs of a catalogue's frame or dataset: each entry field a list in
// the entries' order, the catalogue, the version, and with errors="skip"
// the failed entries as (number, sentence).
py::dict catalogue_attrs(const PyCatalogue& catalogue, const CataloguePoints& points, bool skip) {
  py::dict attrs;
  std::vector<py::list> lists(sizeof kEntryFields / sizeof kEntryFields[0]);
  for (const Entry* entry : points.read) {
    py::dict fields;
    add_entry_fields(*entry, &fields);
    for (std::size_t f = 0; f < lists.size(); ++f) lists[f].append(fields[kEntryFields[f]]);
  }
  for (std::size_t f = 0; f < lists.size(); ++f) attrs[kEntryFields[f]] = lists[f];
  add_catalogue_fields(*catalogue.data, &attrs);
  if (skip) {
    py::list failed;
    for (const auto& [entry, failure] : points.failed) {
      failed.append(py::make_tuple(entry->number, sentence_of(failure.message)));
    }
    attrs["failed"] = failed;
  }
  return attrs;
}

py::list entry_numbers(const CataloguePoints& points) {
  py::list numbers;
  for (const Entry* entry : points.read) numbers.append(entry->number);
  return numbers;
}

py::object catalogue_frame(const PyCatalogue& catalogue, const py::object& entries,
                           const std::string& errors) {
  const py::object pandas = import_pandas("Catalogue.to_frame()");
  const bool skip = skips_errors(errors);
  const CataloguePoints points = read_points(chosen_entries(catalogue, entries), skip);
  py::array_t<std::int32_t> codes(static_cast<py::ssize_t>(points.total));
  std::int32_t* code = codes.mutable_data();
  for (std::size_t i = 0; i < points.read.size(); ++i) {
    std::fill_n(code + points.offsets[i], points.infos[i].points, static_cast<std::int32_t>(i));
  }
  // The frame takes the three rows as its one block of floats, uncopied.
  py::list names;
  names.append("abscissa");
  names.append("intensity");
  names.append("sigma");
  py::object frame = pandas.attr("DataFrame")(points.values.attr("T"), py::arg("columns") = names,
                                              py::arg("copy") = false);
  const py::object categories = pandas.attr("Index")(entry_numbers(points));
  frame.attr("insert")(0, "entry",
                       pandas.attr("Categorical").attr("from_codes")(codes, categories));
  frame.attr("attrs") = catalogue_attrs(catalogue, points, skip);
  return frame;
}

// One Dataset along `entry` when every entry read has the same abscissas,
// otherwise a dict of one Dataset per entry, by number.
py::object catalogue_dataset(const PyCatalogue& catalogue, const py::object& entries,
                             const std::string& errors) {
  const py::object xarray = import_xarray("Catalogue.to_xarray()");
  const bool skip = skips_errors(errors);
  const CataloguePoints points = read_points(chosen_entries(catalogue, entries), skip);
  bool shared = !points.read.empty();
  for (const folva::EntryInfo& info : points.infos) {
    const folva::EntryInfo& first = points.infos.front();
    shared = shared && info.points == first.points &&
             info.entry.start_thousandths == first.entry.start_thousandths &&
             info.entry.step_thousandths == first.entry.step_thousandths;
  }
  const py::object rows = points.values;
  auto row = [&](int r, std::uint64_t from, std::uint64_t count) {
    return rows[py::make_tuple(
        r, py::slice(static_cast<py::ssize_t>(from), static_cast<py::ssize_t>(from + count), 1))];
  };
  if (shared) {
    const std::uint64_t n = points.infos.front().points;
    const py::tuple shape = py::make_tuple(points.read.size(), n);
    py::dict variables;
    variables["intensity"] = py::make_tuple(py::make_tuple("entry", "abscissa"),
                                            row(1, 0, points.total).attr("reshape")(shape));
    variables["sigma"] = py::make_tuple(py::make_tuple("entry", "abscissa"),
                                        row(2, 0, points.total).attr("reshape")(shape));
    py::dict coordinates;
    coordinates["entry"] = entry_numbers(points);
    coordinates["abscissa"] = row(0, 0, n);
    return xarray.attr("Dataset")(variables, coordinates, catalogue_attrs(catalogue, points, skip));
  }
  py::dict datasets;
  for (std::size_t i = 0; i < points.read.size(); ++i) {
    const std::uint64_t from = points.offsets[i];
    const std::uint64_t n = points.infos[i].points;
    py::dict variables;
    variables["intensity"] = py::make_tuple("abscissa", row(1, from, n));
    variables["sigma"] = py::make_tuple("abscissa", row(2, from, n));
    py::dict coordinates;
    coordinates["abscissa"] = row(0, from, n);
    datasets[py::int_(points.read[i]->number)] =
        xarray.attr("Dataset")(variables, coordinates, entry_attrs(*points.read[i]));
  }
  return datasets;
}

// A walk of a tree as folva --tree walks it, its catalogues one at a time.
struct Walk {
  folva::TreeWalk walk;
  std::uint64_t shard = 0, shards = 0;  // shards 0: every catalogue
  bool yield_errors = false;
  // A step is being taken with the interpreter free: another thread's
  // next() on the same walk is refused, as a running generator's is.
  bool busy = false;
};

// A failure met in a walk, as the program reports it there: after the
// catalogue's directory, and with the system's reason where there is one.
std::string placed_sentence(const std::string& directory, const folva::Failure& failure) {
  std::string text;
  const std::string shown = folva::printable_name(directory);
  const folva::Messages gathered{nullptr, "", &text, shown.c_str()};
  folva::print_failure(gathered, failure);
  return text;
}

py::object directory_error(const folva::TreeStep& step) {
  const folva::Failure failure =
      folva::make_failure(folva::FailureKind::kReadDirectory, step.path, step.error_code);
  return make_error(placed_sentence(step.path, failure), step.path, step.error_code, true);
}

py::object next_catalogue(Walk& walk) {
  for (;;) {
    folva::TreeStep step;
    if (walk.busy) throw py::value_error("folva: the walk is already taking a step");
    walk.busy = true;
    {
      py::gil_scoped_release released;
      step = folva::next_in_tree(&walk.walk);
    }
    walk.busy = false;
    if (step.kind == folva::TreeStep::kEnd) throw py::stop_iteration();
    if (walk.shards != 0 && !folva::in_shard(step.relative, walk.shard, walk.shards)) continue;
    py::object error;
    if (step.kind == folva::TreeStep::kUnreadable) {
      error = directory_error(step);
    } else {
      PyCatalogue catalogue;
      const folva::Failure read = load_catalogue(step.path, true, &catalogue);
      if (read.ok()) return py::cast(std::move(catalogue));
      error = catalogue_error(step.path, read);
      error.attr("args") = py::make_tuple(sentence_of(placed_sentence(step.path, read)));
    }
    if (walk.yield_errors) return error;
    raise_error(error);
  }
}

Walk begin_walk(const py::object& root, const py::object& shard, const std::string& errors) {
  Walk walk;
  if (errors == "yield") {
    walk.yield_errors = true;
  } else if (errors != "raise") {
    throw py::value_error("folva: errors must be 'raise' or 'yield', not '" + errors + "'");
  }
  if (!shard.is_none()) {
    const py::tuple pair = py::tuple(shard);
    const long long k = pair.size() == 2 ? py::cast<long long>(pair[0]) : 0;
    const long long n = pair.size() == 2 ? py::cast<long long>(pair[1]) : 0;
    if (n < 1 || k < 1 || k > n) {
      throw py::value_error("folva: shard must be (k, n) with 1 <= k <= n, not " +
                            std::string(py::str(shard)));
    }
    walk.shard = static_cast<std::uint64_t>(k);
    walk.shards = static_cast<std::uint64_t>(n);
  }
  // One root, or several in a list or tuple, as after --tree.
  std::vector<std::string> roots;
  if (py::isinstance<py::list>(root) || py::isinstance<py::tuple>(root)) {
    for (const py::handle item : root)
      roots.push_back(path_bytes(py::reinterpret_borrow<py::object>(item)));
  } else {
    roots.push_back(path_bytes(root));
  }
  walk.walk = folva::begin_tree_walk(roots);
  return walk;
}

py::bytes name_bytes(const Entry& entry) { return py::bytes(entry.info.entry.name); }

std::string entry_repr(const Entry& entry) {
  const folva::IndexEntry& e = entry.info.entry;
  return "<folva.Entry " + std::to_string(entry.number) + " '" + folva::printable_name(e.name) +
         "' " + folva::thousandths_text(e.start_thousandths) + " to " +
         folva::thousandths_text(e.end_thousandths) + " step " +
         folva::thousandths_text(e.step_thousandths) + ", " + std::to_string(entry.info.points) +
         " points, " + folva::data_state_word(entry.info.state) + ">";
}

// The class body of folva.State: a str enumeration whose members are the
// listing's words, so that they compare, hash, print and show (repr) as
// those words did before the enumeration, in code written for them.
std::string state_class_source() {
  std::string source =
      "import enum\n"
      "class State(str, enum.Enum):\n"
      "    __hash__ = str.__hash__\n"
      "    __repr__ = str.__repr__\n"
      "    def __str__(self):\n"
      "        return str.__str__(self)\n"
      "    def __format__(self, format_text):\n"
      "        return str.__format__(str.__str__(self), format_text)\n";
  for (std::size_t i = 0; i < kStateCount; ++i) {
    source +=
        std::string("    ") + kStateNames[i] + " = '" + folva::data_state_word(kStates[i]) + "'\n";
  }
  return source;
}

}  // namespace

PYBIND11_MODULE(folva, m) {
  m.doc() = doc::kModule;
  m.attr("__version__") = FOLVA_VERSION;

  // The exceptions are Python classes: FileError's str() must be the
  // program's sentence, where OSError's own would show the file name.
  py::dict scope;
  scope["__name__"] = "folva";
  py::exec(R"(
class Error(Exception):
    pass

class FileError(Error, OSError):
    def __str__(self):
        return str(self.args[0]) if self.args else ""
)",
           scope);
  py::exec(state_class_source(), scope);
  scope["Error"].attr("__doc__") = doc::kError;
  scope["FileError"].attr("__doc__") = doc::kFileError;
  scope["State"].attr("__doc__") = doc::kState;
  m.add_object("Error", scope["Error"]);
  m.add_object("FileError", scope["FileError"]);
  m.add_object("State", scope["State"]);
  g_error = scope["Error"].ptr();
  g_file_error = scope["FileError"].ptr();
  for (std::size_t i = 0; i < kStateCount; ++i) {
    g_states[i] = scope["State"].attr(kStateNames[i]).ptr();
  }

  py::class_<Entry>(m, "Entry", doc::kEntry)
      .def_readonly("number", &Entry::number, doc::kEntryNumber)
      .def_property_readonly(
          "name", [](const Entry& e) { return folva::printable_name(e.info.entry.name); },
          doc::kEntryName)
      .def_property_readonly("name_bytes", &name_bytes, doc::kEntryNameBytes)
      .def_property_readonly(
          "start", [](const Entry& e) { return e.info.entry.start_thousandths / 1000.0; },
          doc::kEntryStart)
      .def_property_readonly(
          "end", [](const Entry& e) { return e.info.entry.end_thousandths / 1000.0; },
          doc::kEntryEnd)
      .def_property_readonly(
          "step", [](const Entry& e) { return e.info.entry.step_thousandths / 1000.0; },
          doc::kEntryStep)
      .def_property_readonly(
          "start_thousandths", [](const Entry& e) { return e.info.entry.start_thousandths; },
          doc::kEntryStartThousandths)
      .def_property_readonly(
          "end_thousandths", [](const Entry& e) { return e.info.entry.end_thousandths; },
          doc::kEntryEndThousandths)
      .def_property_readonly(
          "step_thousandths", [](const Entry& e) { return e.info.entry.step_thousandths; },
          doc::kEntryStepThousandths)
      .def_property_readonly(
          "points", [](const Entry& e) { return e.info.points; }, doc::kEntryPoints)
      .def_property_readonly(
          "state", [](const Entry& e) { return state_member(e.info.state); }, doc::kEntryState)
      .def_property_readonly(
          "catalogue", [](const Entry& e) { return file_name_object(e.data->directory); },
          doc::kEntryCatalogue)
      .def(
          "read",
          [](const Entry& e) {
            const py::tuple c = read_columns(e, {true, true, false, false});
            return py::make_tuple(c[0], c[1]);
          },
          doc::kEntryRead)
      .def(
          "samples",
          [](const Entry& e) -> py::object {
            return read_columns(e, {false, false, false, true})[0];
          },
          doc::kEntrySamples)
      .def(
          "sigma",
          [](const Entry& e) -> py::object {
            return read_columns(e, {false, false, true, false})[0];
          },
          doc::kEntrySigma)
      .def("to_frame", &entry_frame, doc::kEntryToFrame)
      .def("to_xarray", &entry_dataset, doc::kEntryToXarray)
      .def("__reduce__",
           [](const Entry& e) {
             return py::make_tuple(py::module_::import("folva").attr("_entry"),
                                   py::make_tuple(absolute_path(*e.data), e.number));
           })
      .def("__copy__", [](const Entry& e) { return e; })
      .def("__deepcopy__", [](const Entry& e, const py::object&) { return e; })
      .def("__repr__", &entry_repr);

  py::class_<PyCatalogue>(m, "Catalogue", doc::kCatalogue)
      .def(py::init([](const py::object& path) { return open_catalogue(path_bytes(path)); }),
           py::arg("path") = ".")
      .def(
          "__len__", [](const PyCatalogue& c) { return c.entries.size(); }, doc::kCatalogueLen)
      .def(
          "entry",
          [](const PyCatalogue& c, long number) -> const Entry& {
            if (number < 1 || static_cast<std::size_t>(number) > c.entries.size()) {
              no_entry(number, c.entries.size());
            }
            return c.entries[static_cast<std::size_t>(number - 1)];
          },
          py::arg("number"), py::return_value_policy::reference_internal, doc::kCatalogueEntry)
      .def(
          "__iter__",
          [](const PyCatalogue& c) {
            return py::make_iterator(c.entries.begin(), c.entries.end());
          },
          py::keep_alive<0, 1>(), doc::kCatalogueIter)
      .def("to_frame", &catalogue_frame, py::arg("entries") = py::none(),
           py::arg("errors") = "raise", doc::kCatalogueToFrame)
      .def("to_xarray", &catalogue_dataset, py::arg("entries") = py::none(),
           py::arg("errors") = "raise", doc::kCatalogueToXarray)
      .def("__reduce__",
           [](const PyCatalogue& c) {
             return py::make_tuple(py::module_::import("folva").attr("Catalogue"),
                                   py::make_tuple(absolute_path(*c.data)));
           })
      .def("__copy__", [](const PyCatalogue& c) { return c; })
      .def("__deepcopy__", [](const PyCatalogue& c, const py::object&) { return c; })
      .def("__repr__",
           [](const PyCatalogue& c) {
             return "<folva.Catalogue '" + folva::printable_name(c.data->directory) + "', " +
                    std::to_string(c.entries.size()) + " entries>";
           })
      .def_property_readonly(
          "path", [](const PyCatalogue& c) { return file_name_object(c.data->directory); },
          doc::kCataloguePath);

  py::class_<Walk>(m, "_Walk")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &next_catalogue);

  m.def("walk", &begin_walk, py::arg("root"), py::arg("shard") = py::none(),
        py::arg("errors") = "raise", doc::kWalk);
  // Unpickling an entry: a Python function, since pickle cannot name a
  // compiled one; it opens the entry by its catalogue's path and number.
  scope["_open_entry"] = py::cpp_function(
      [](const py::object& path, long number) { return open_entry(path_bytes(path), number); },
      py::arg("path"), py::arg("number"));
  py::exec(R"(
def _entry(path, number):
    return _open_entry(path, number)
)",
           scope);
  m.add_object("_entry", scope["_entry"]);
}
