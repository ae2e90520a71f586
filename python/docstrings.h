// The docstrings of the Python module `folva`, one constant each, that the
// bindings (folva_module.cc) give to the module, its classes and their
// members. The type stub folva.pyi repeats them for editors and type
// checkers; a test of the module (python/tests/test_catalogue.py) checks
// that the two say the same.
#ifndef FOLVA_PYTHON_DOCSTRINGS_H_
#define FOLVA_PYTHON_DOCSTRINGS_H_

namespace folva {
namespace docstrings {

constexpr char kModule[] =
    "A catalogue of measurement scans (the file INDEX and the data files it names) read\n"
    "into numpy arrays in memory, with the checks and messages of the folva program.\n"
    "\n"
    "    cat = folva.Catalogue('path/to/scans')\n"
    "    x, y = cat.entry(3).read()\n";

constexpr char kError[] =
    "A failure of the folva module; str() of it is the folva program's own message.";

constexpr char kFileError[] =
    "A failure whose cause is a file (INDEX or a data file): a folva.Error and an\n"
    "OSError, with filename set, and errno where the system gave an error code.";

constexpr char kEntry[] =
    "One entry of a catalogue: its data file's name, its range as stored, and\n"
    "the state of its data file (the words of folva --list) when the catalogue\n"
    "was read. Entries come from a Catalogue; they cannot be made directly.";

constexpr char kEntryNumber[] = "The entry's number in the catalogue, from 1.";

constexpr char kEntryName[] =
    "The data file's name as folva --list shows it: every byte outside printable\n"
    "ASCII, and the backslash, written as \\xHH.";

constexpr char kEntryNameBytes[] = "The data file's name, the bytes as stored.";

constexpr char kEntryStart[] = "The first abscissa (start_thousandths / 1000).";

constexpr char kEntryEnd[] = "The end of the range, itself not a point (end_thousandths / 1000).";

constexpr char kEntryStep[] = "The distance between points (step_thousandths / 1000).";

constexpr char kEntryStartThousandths[] = "The first abscissa in thousandths, exactly as stored.";

constexpr char kEntryEndThousandths[] = "The end of the range in thousandths, exactly as stored.";

constexpr char kEntryStepThousandths[] = "The step in thousandths, exactly as stored.";

constexpr char kEntryPoints[] =
    "The number of points: the k with start + k*step below the end, counted exactly\n"
    "in thousandths (0 for a step of 0).";

constexpr char kEntryState[] =
    "'ok', 'missing', 'too short', 'step 0', 'not a file name' or 'unreadable', as\n"
    "folva --list says, when the catalogue was read.";

constexpr char kEntryRead[] =
    "read() -> (x, y): float64 arrays of the points' abscissas, x[k] =\n"
    "(start_thousandths + k*step_thousandths) / 1000 computed exactly, and\n"
    "intensities y = s*s/256 (exact, not rounded) of the stored samples s.\n"
    "The data file is checked as a conversion checks it (a regular file, long\n"
    "enough) and read again on each call; failures raise folva.Error.";

constexpr char kEntrySamples[] = "samples() -> uint16 array of the points' samples, as stored.";

constexpr char kEntrySigma[] =
    "sigma() -> float64 array of the counting errors s/16 (the square root of\n"
    "the intensity), exact.";

constexpr char kEntryToFrame[] =
    "to_frame() -> pandas.DataFrame with the columns abscissa, intensity and sigma.\n"
    "Raises ImportError when pandas cannot be imported.";

constexpr char kCatalogue[] =
    "Catalogue(path='.'): the catalogue file INDEX in the directory path,\n"
    "read once, and its entries, each with its data file's state. A\n"
    "failure to read INDEX raises folva.FileError.";

constexpr char kCatalogueLen[] = "The number of entries.";

constexpr char kCatalogueEntry[] =
    "entry(number) -> Entry: the entry by its number, from 1 to len(catalogue), as listed.";

constexpr char kCatalogueIter[] = "The entries in order, from number 1.";

constexpr char kCataloguePath[] = "The directory whose INDEX was read.";

}  // namespace docstrings
}  // namespace folva

#endif  // FOLVA_PYTHON_DOCSTRINGS_H_
