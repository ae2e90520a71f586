// The docstrings of the Python module `folva`, one constant each, that the
// bindings (folva_module.cc) give to the module, its classes and their
// members. The type stub folva.pyi repeats them for editors and type
// checkers; a test of the module (python/tests/test_catalogue.py) checks
// that the two say the same.
#ifndef FOLVA_PYTHON_DOCSTRINGS_H_
#define FOLVA_PYTHON_DOCSTRINGS_H_

namespace folva {
namespace docstrings {

// Adjacent literals are joined with nothing between them, so each line of a docstring here must
// carry its own \n or two lines of help() run together.
constexpr char kModule[] =
    "A catalogue of measurement scans (the file INDEX and the data files it names) read\n"
    "into numpy arrays in memory, with the checks and messages of the folva program.\n"
    "\n"
    "    cat = folva.Catalogue('path/to/scans')\n"
    "    x, y = cat.entry(3).read()\n";

// The class is made by Python code run at import, so this text is assigned to its __doc__
// afterwards. Only a leading "Error: " is cut from a message; the same word further in stays.
constexpr char kError[] =
    "A failure of the folva module; str() of it is the folva program's own sentence,\n"
    "without the word 'Error: ' that begins it on a terminal.";

// An entry whose state is 'step 0' or 'not a file name' raises plain folva.Error instead, so
// catching OSError misses those two.
constexpr char kFileError[] =
    "A failure whose cause is a file (INDEX or a data file): a folva.Error and an\n"
    "OSError, with filename set, and errno where the system gave an error code.";

constexpr char kEntry[] =
    "One entry of a catalogue: its data file's name, its range as stored, and\n"
    "the state of its data file (the words of folva --list) when the catalogue\n"
    "was read. Entries come from a Catalogue; they cannot be made directly.";

constexpr char kEntryNumber[] = "The entry's number in the catalogue, from 1.";

// The doubled backslash is C++ escaping: Python shows \xHH.
constexpr char kEntryName[] =
    "The data file's name as folva --list shows it: every byte outside printable\n"
    "ASCII, and the backslash, written as \\xHH.";

constexpr char kEntryNameBytes[] = "The data file's name, the bytes as stored.";

constexpr char kEntryStart[] = "The first abscissa (start_thousandths / 1000).";

// With start 10000, end 10010 and step 5 thousandths the points are 10.000 and 10.005; 10.010 is
// left out.
constexpr char kEntryEnd[] = "The end of the range, itself not a point (end_thousandths / 1000).";

constexpr char kEntryStep[] = "The distance between points (step_thousandths / 1000).";

constexpr char kEntryStartThousandths[] = "The first abscissa in thousandths, exactly as stored.";

constexpr char kEntryEndThousandths[] = "The end of the range in thousandths, exactly as stored.";

constexpr char kEntryStepThousandths[] = "The step in thousandths, exactly as stored.";

// For example, start 10000, end 10011 and step 5 give k = 0, 1, 2, so 3 points.
constexpr char kEntryPoints[] =
    "The number of points: the k with start + k*step below the end, counted exactly\n"
    "in thousandths (0 for a step of 0).";

// A snapshot that later reads do not update: they inspect the file again, so an entry marked 'ok'
// can still fail and one marked 'missing' can succeed.
constexpr char kEntryState[] =
    "The data file's state when the catalogue was read, a folva.State: equal to\n"
    "'ok', 'missing', 'too short', 'step 0', 'not a file name' or 'unreadable', as\n"
    "folva --list says.";

constexpr char kEntryCatalogue[] = "The directory of the entry's catalogue.";

// A sample of 32 gives 32*32/256 = 4. The square of a 16-bit sample fits in 32 bits and 256 is a
// power of two, so a float64 holds every intensity exactly.
constexpr char kEntryRead[] =
    "read() -> (x, y): float64 arrays of the points' abscissas, x[k] =\n"
    "(start_thousandths + k*step_thousandths) / 1000 computed exactly, and\n"
    "intensities y = s*s/256 (exact, not rounded) of the stored samples s.\n"
    "The data file is checked as a conversion checks it (a regular file, long\n"
    "enough) and read again on each call; failures raise folva.Error.";

// Squaring this array in its own type wraps: 256*256 becomes 0 in uint16. Convert it first.
constexpr char kEntrySamples[] = "samples() -> uint16 array of the points' samples, as stored.";

constexpr char kEntrySigma[] =
    "sigma() -> float64 array of the counting errors, exact: the xye table's sigma\n"
    "column, computed by the one function that writes it.";

// pandas is imported before the data file is opened, so its absence is reported first. The text
// decimals keep their zeros: 10000 thousandths is "10.000".
constexpr char kEntryToFrame[] =
    "to_frame() -> pandas.DataFrame with the columns abscissa, intensity and sigma,\n"
    "and in its attrs the entry, name, start, end, step (exact decimals, as\n"
    "text), start_thousandths, end_thousandths, step_thousandths, points,\n"
    "catalogue and folva_version. Raises ImportError when pandas cannot be imported.";

constexpr char kEntryToXarray[] =
    "to_xarray() -> xarray.Dataset of intensity and sigma over the coordinate\n"
    "abscissa, with the attrs of to_frame(). Raises ImportError when xarray\n"
    "cannot be imported.";

// A bad data file does not stop the construction; it shows only in that entry's state.
constexpr char kCatalogue[] =
    "Catalogue(path='.'): the catalogue file INDEX in the directory path,\n"
    "read once, and its entries, each with its data file's state. A\n"
    "failure to read INDEX raises folva.FileError.";

constexpr char kCatalogueLen[] = "The number of entries.";

// Zero and negative numbers raise IndexError; they do not count from the end.
constexpr char kCatalogueEntry[] =
    "entry(number) -> Entry: the entry by its number, from 1 to len(catalogue), as listed.";

constexpr char kCatalogueIter[] = "The entries in order, from number 1.";

constexpr char kCataloguePath[] = "The directory whose INDEX was read.";

// A number out of range or named twice raises even with errors='skip', since the choice is checked
// before any reading. The categories keep the requested order: entries=[7, 3] gives entry 7 code 0
// and entry 3 code 1.
constexpr char kCatalogueToFrame[] =
    "to_frame(entries=None, errors='raise') -> pandas.DataFrame in long form: the\n"
    "columns entry (categorical, the entry numbers), abscissa, intensity and\n"
    "sigma, of every entry or of the numbers in entries, in that order, read in\n"
    "one pass into the frame's arrays. Its attrs hold each field of\n"
    "Entry.to_frame()'s attrs as a list in the entries' order, and catalogue and\n"
    "folva_version. errors='raise' raises the first entry's failure;\n"
    "errors='skip' leaves failing entries out and lists them in\n"
    "attrs['failed'] as (number, sentence).";

// Sameness is judged by start, step and number of points, not by the end: from 10000 in steps of
// 5, ends of 10011 and 10014 both give 3 points and share one dataset.
constexpr char kCatalogueToXarray[] =
    "to_xarray(entries=None, errors='raise') -> xarray.Dataset along entry and\n"
    "abscissa when every entry read has the same abscissas, otherwise a dict of\n"
    "one Entry.to_xarray() dataset per entry number (empty when none is read).\n"
    "The entries, errors and attrs are those of to_frame().";

// The members' words are taken from the listing's own function at import, so a word changed there
// must be changed here too.
constexpr char kState[] =
    "The state of an entry's data file, as folva --list words it; each member is\n"
    "a str equal to its word, State.OK == 'ok', State.TOO_SHORT == 'too short',\n"
    "and str() and repr() show the word as a str's do.";

// The shard is chosen before INDEX is read, so failures in other shards' directories are not
// reported. After a raised FileError, next() on the same iterator continues with the following
// directory, where a Python generator would have ended.
constexpr char kWalk[] =
    "walk(root, shard=None, errors='raise') -> iterator of Catalogue: the catalogues\n"
    "under root (a path, or a list of them) in the order of folva --tree, by the\n"
    "program's own walk (every directory holding a regular file INDEX, paths in\n"
    "bytewise order, no symbolic link followed, no directory entered twice).\n"
    "shard=(k, n) keeps the catalogues of folva --shard k/n. A directory that\n"
    "cannot be read, or an INDEX that cannot, raises folva.FileError with the\n"
    "program's sentence after the directory (errors='raise'), or is yielded as\n"
    "that FileError in its place (errors='yield'); the walk goes on past it.";

}  // namespace docstrings
}  // namespace folva

#endif  // FOLVA_PYTHON_DOCSTRINGS_H_
