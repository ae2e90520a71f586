// The Python module `folva`: a catalogue's entries, and their scans as
// numpy arrays read straight from the data files, with no table written.
// This file is the module's edge: it turns the program's failures into
// Python exceptions and gives the docstrings (docstrings.h); the reading
// is in scan_arrays.
#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "convert/entry_check.h"
#include "platform/platform.h"
#include "python/docstrings.h"
#include "python/scan_arrays.h"
#include "util/text.h"

namespace py = pybind11;
namespace doc = folva::docstrings;

namespace {

// folva.Error, and folva.FileError (also an OSError) where a file is the
// cause; created when the module is imported.
PyObject* g_error = nullptr;
PyObject* g_file_error = nullptr;

// The Python form of a file name: the bytes as the file system holds them,
// undecodable ones kept as surrogates (os.fsdecode).
py::object file_name_object(const std::string& path) {
  PyObject* name =
      PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
  if (name == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(name);
}

// Raises folva.FileError when a file is the cause, folva.Error otherwise,
// with the program's sentence as the message and errno and filename set
// where known (the filename is empty for an entry whose data name is).
[[noreturn]] void raise_failure(const std::string& message, const std::string& path, int error_code,
                                bool names_file) {
  PyObject* type = names_file ? g_file_error : g_error;
  py::object error = py::reinterpret_borrow<py::object>(type)(message);
  if (names_file) {
    error.attr("filename") = file_name_object(path);
    // strerror stays None: with it set, str() would show the system's words
    // in place of the program's sentence.
    if (error_code != 0) error.attr("errno") = error_code;
  }
  PyErr_SetObject(type, error.ptr());
  throw py::error_already_set();
}

[[noreturn]] void raise_failure(const folva::ScanFailure& failure) {
  const bool names_file = failure.state != folva::DataState::kStepZero &&
                          failure.state != folva::DataState::kNotFileName;
  raise_failure(failure.message, failure.path, failure.error_code, names_file);
}

// One catalogue as read, shared by its entries.
struct CatalogueData {
  std::string directory;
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

// Reads INDEX and inspects every entry's data file, with the interpreter
// free for other threads meanwhile (a catalogue of thousands of entries
// asks the file system about each).
PyCatalogue open_catalogue(const std::string& directory) {
  auto data = std::make_shared<CatalogueData>();
  data->directory = directory;
  PyCatalogue catalogue;
  catalogue.data = data;
  folva::Failure read;
  {
    py::gil_scoped_release released;
    read = folva::read_catalogue_in(directory, &data->catalogue);
    if (read.ok()) {
      catalogue.entries.reserve(data->catalogue.records.size());
      int number = 0;
      for (const folva::IndexRecord& record : data->catalogue.records) {
        catalogue.entries.push_back({data, ++number, folva::inspect_points(directory, record)});
      }
    }
  }
  if (!read.ok()) {
    // The system's code where opening INDEX failed; none for a file that
    // is not regular, refused without one, nor for a short or unread file.
    const bool system_code = read.kind == folva::FailureKind::kOpen && read.error_code > 0;
    raise_failure(folva::failure_text(read), folva::join_path(directory, folva::kIndexFileName),
                  system_code ? read.error_code : 0, true);
  }
  return catalogue;
}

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
    raise_failure(folva::state_failure(entry.data->directory, info));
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
  if (failure.failed()) raise_failure(failure);
  py::list out;
  if (columns.x) out.append(x);
  if (columns.y) out.append(y);
  if (columns.sigma) out.append(sigma);
  if (columns.samples) out.append(samples);
  return py::tuple(out);
}

py::object to_frame(const Entry& entry) {
  py::object pandas;
  try {
    pandas = py::module_::import("pandas");
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) throw;
    PyErr_SetString(PyExc_ImportError,
                    "folva: Entry.to_frame() needs pandas, which cannot be imported "
                    "(on Debian: apt-get install python3-pandas); Entry.read() needs numpy alone");
    throw py::error_already_set();
  }
  const py::tuple columns = read_columns(entry, {true, true, true, false});
  py::dict frame;
  frame["abscissa"] = columns[0];
  frame["intensity"] = columns[1];
  frame["sigma"] = columns[2];
  return pandas.attr("DataFrame")(frame);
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

}  // namespace

PYBIND11_MODULE(folva, m) {
  m.doc() = doc::kModule;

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
  scope["Error"].attr("__doc__") = doc::kError;
  scope["FileError"].attr("__doc__") = doc::kFileError;
  m.add_object("Error", scope["Error"]);
  m.add_object("FileError", scope["FileError"]);
  g_error = scope["Error"].ptr();
  g_file_error = scope["FileError"].ptr();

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
          "state", [](const Entry& e) { return folva::data_state_word(e.info.state); },
          doc::kEntryState)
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
      .def("to_frame", &to_frame, doc::kEntryToFrame)
      .def("__repr__", &entry_repr);

  py::class_<PyCatalogue>(m, "Catalogue", doc::kCatalogue)
      .def(py::init([](const py::object& path) {
             // str, bytes or any os.PathLike, as the file system spells it.
             const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
             const std::string name(encoded);
             // The system would read the path only up to a NUL; open() refuses it.
             if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
             return open_catalogue(name);
           }),
           py::arg("path") = ".")
      .def(
          "__len__", [](const PyCatalogue& c) { return c.entries.size(); }, doc::kCatalogueLen)
      .def(
          "entry",
          [](const PyCatalogue& c, long number) -> const Entry& {
            if (number < 1 || static_cast<std::size_t>(number) > c.entries.size()) {
              throw py::index_error("folva: no entry " + std::to_string(number) +
                                    " in a catalogue of " + std::to_string(c.entries.size()) +
                                    " entries");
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
      .def("__repr__",
           [](const PyCatalogue& c) {
             return "<folva.Catalogue '" + folva::printable_name(c.data->directory) + "', " +
                    std::to_string(c.entries.size()) + " entries>";
           })
      .def_property_readonly(
          "path", [](const PyCatalogue& c) { return file_name_object(c.data->directory); },
          doc::kCataloguePath);
}
