"""The NeXus file of --nexus in the programs that read NeXus: h5py and silx.

Usage: python3 read_nexus.py extend DIRECTORY
       python3 read_nexus.py check DIRECTORY

`extend` adds to a catalogue (.ci/make_catalogue.py's) the entries that a
reader must see handled: hostile data names (a backslash, bytes outside
ASCII, a quote), a step of 0, a data file too short and a scan of two
million points.

`check` reads DIRECTORY/INDEX.nxs with h5py, beside the xy and xye tables
that folva wrote for the same entries, and fails unless every entry that
has a table has a group whose abscissas are exactly the xy table's, whose
intensities round to its intensities and are exactly s*s/256, whose
errors are exactly the xye table's sigma, and whose samples are the data
file's, and whose instrument/monochromator/wavelength is the one in the
xy table's header (none without it); unless every other entry is listed in the root's @failed_entries;
unless silx.io.nxdata.is_valid_nxdata holds for every NXdata group and
silx.io.nxdata.get_default finds the root's default plot.
"""
import os
import struct
import sys

import h5py
import numpy
import silx.io.nxdata

RECORD = 128


def read_index(directory):
    with open(os.path.join(directory, "INDEX"), "rb") as index:
        data = index.read()
    count = struct.unpack_from("<H", data, 0)[0]
    entries = []
    for k in range(1, count):
        record = data[k * RECORD:(k + 1) * RECORD]
        name = record[0:8].split(b" ")[0].split(b"\0")[0]

        def pair(offset):
            high, low = struct.unpack_from("<HH", record, offset)
            return high << 16 | low

        entries.append((name, pair(18), pair(22), pair(30)))
    return data[:RECORD], entries


def extend(directory):
    header, entries = read_index(directory)
    with open(os.path.join(directory, "INDEX"), "rb") as index:
        records = index.read()[RECORD:RECORD * (len(entries) + 1)]
    added = []
    for name, samples in ((b"H\\\x80\xff", 100), (b"Q'x\"", 50)):
        added.append((name, 10000, 10000 + 20 * samples, 20))
        with open(os.path.join(directory.encode(), name), "wb") as data:
            data.write(numpy.arange(samples, dtype="<u2").tobytes())
    added.append((b"ZERO", 10000, 10100, 0))
    with open(os.path.join(directory, "ZERO"), "wb") as data:
        data.write(bytes(64))
    added.append((b"SHORT", 10000, 20000, 20))
    with open(os.path.join(directory, "SHORT"), "wb") as data:
        data.write(bytes(200))
    points = 2_000_000
    added.append((b"LONG", 5000, 5000 + 2 * points, 2))
    rng = numpy.random.default_rng(29)
    long_samples = rng.integers(0, 65536, size=points, dtype=numpy.uint16)
    with open(os.path.join(directory, "LONG"), "wb") as data:
        data.write(long_samples.astype("<u2").tobytes())
    for name, start, end, step in added:
        record = bytearray(RECORD)
        record[0:8] = name.ljust(8, b" ")
        for offset, value in ((18, start), (22, end), (30, step)):
            struct.pack_into("<HH", record, offset, value >> 16, value & 0xFFFF)
        records += bytes(record)
    header = bytearray(header)
    struct.pack_into("<H", header, 0, len(entries) + len(added) + 1)
    with open(os.path.join(directory, "INDEX"), "wb") as index:
        index.write(bytes(header) + records)


def table_columns(path):
    """The columns of an xy or xye table, its '#' lines aside, as text."""
    with open(path, "rb") as table:
        lines = [line for line in table.read().split(b"\n") if line and not line.startswith(b"#")]
    return [column for column in zip(*(line.split(b"\t") for line in lines))]


def table_wavelength(path):
    """The xy table's '# wavelength: ' as ([A] or [A, A2], RATIO or None), or None."""
    with open(path, "rb") as table:
        for line in table.read().split(b"\n"):
            if line.startswith(b"# wavelength: "):
                parts = [float(part) for part in line[len(b"# wavelength: "):].split(b",")]
                return parts[:2], (parts[2] if len(parts) == 3 else None)
            if not line.startswith(b"#"):
                return None
    return None


def wavelength_checks(entry, expected):
    """The monochromator's wavelength against the table's, or its absence."""
    if expected is None:
        return {"no instrument without --wavelength": "instrument" not in entry}
    values, ratio = expected
    monochromator = entry.get("instrument/monochromator")
    if monochromator is None or "wavelength" not in monochromator:
        return {"instrument/monochromator/wavelength": False}
    wavelength = monochromator["wavelength"]
    return {
        "NX_class of instrument": entry["instrument"].attrs.get("NX_class") == "NXinstrument",
        "NX_class of monochromator": monochromator.attrs.get("NX_class") == "NXmonochromator",
        "wavelength": numpy.array_equal(numpy.atleast_1d(wavelength[()]), numpy.array(values))
        and wavelength.ndim == (0 if len(values) == 1 else 1),
        "wavelength units": wavelength.attrs.get("units") == "angstrom",
        "wavelength ratio": wavelength.attrs.get("ratio") == ratio,
    }


def check(directory):
    _, entries = read_index(directory)
    failures = []
    with h5py.File(os.path.join(directory, "INDEX.nxs"), "r") as nexus:
        failed = {int(text.split(":", 1)[0]): text for text in nexus.attrs.get("failed_entries", [])}
        groups = 0
        for number, (name, start, end, step) in enumerate(entries, 1):
            group = f"entry_{number}"
            xy = os.path.join(directory.encode(), name + b".xy")
            if not os.path.exists(xy):
                if group in nexus or number not in failed:
                    failures.append(f"{group}: no table, yet a group or not in @failed_entries")
                continue
            if group not in nexus:
                failures.append(f"{group}: a table but no group ({failed.get(number)})")
                continue
            groups += 1
            entry = nexus[group]
            data = entry["data"]
            if entry["title"].attrs["raw_name"].tobytes() != name:
                failures.append(f"{group}: raw_name is not {name!r}")
            if not silx.io.nxdata.is_valid_nxdata(data):
                failures.append(f"{group}/data is not valid NXdata for silx")
            abscissa, intensity = table_columns(xy)
            _, _, sigma = table_columns(os.path.join(directory.encode(), name + b".xye"))
            points = len(abscissa)
            samples = data["samples"][()]
            with open(os.path.join(directory.encode(), name), "rb") as stored:
                stored_samples = numpy.frombuffer(stored.read(2 * points), dtype="<u2")
            checks = {
                "points": int(entry["points"][()]) == points == len(samples),
                "two_theta": numpy.array_equal(data["two_theta"][()],
                                               numpy.array(abscissa, dtype=float)),
                "intensity": numpy.array_equal(data["intensity"][()],
                                               samples.astype(float) ** 2 / 256),
                "rounded intensity": numpy.array_equal(
                    (samples.astype(numpy.uint32) ** 2 + 128) >> 8,
                    numpy.array(intensity, dtype=numpy.uint32)),
                "intensity_errors": numpy.array_equal(data["intensity_errors"][()],
                                                      numpy.array(sigma, dtype=float)),
                "samples": numpy.array_equal(samples, stored_samples),
                "start": entry["start_thousandths"][()] == start and entry["start"][()] == start / 1000,
                "step": entry["step_thousandths"][()] == step and entry["step"][()] == step / 1000,
            }
            checks.update(wavelength_checks(entry, table_wavelength(xy)))
            failures += [f"{group}: {what} differs" for what, ok in checks.items() if not ok]
        default = silx.io.nxdata.get_default(nexus)
        if default is None or not default.is_valid:
            failures.append("silx finds no default plot")
        print(f"{groups} groups read, {len(failed)} entries listed as failed")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("extend", "check"):
        sys.exit(__doc__)
    if sys.argv[1] == "extend":
        extend(sys.argv[2])
    else:
        sys.exit(check(sys.argv[2]))
