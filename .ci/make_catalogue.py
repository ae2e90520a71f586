"""Writes a catalogue of realistic scans for the browser leg, with the
standard library alone.

Usage: python3 make_catalogue.py DIRECTORY ENTRIES

Each entry Snnn is a diffraction-like scan: 3 to 8 sharp peaks over a
decaying background with counting noise, at a step of 0.002 to 0.025, its
samples stored as 16 * sqrt(counts) (so that s * s / 256 gives the counts
back). The data files of two entries (the 17th and the third from the end,
when there are that many) are left out, so that the page shows failures.
"""
import array
import math
import os
import random
import struct
import sys

RECORD = 128


def word_pair(thousandths):
    return struct.pack("<HH", thousandths >> 16, thousandths & 0xFFFF)


def entry_record(name, start, end, step):
    record = bytearray(RECORD)
    record[0:8] = name.encode("ascii").ljust(8, b" ")
    record[18:22] = word_pair(start)
    record[22:26] = word_pair(end)
    record[30:34] = word_pair(step)
    return bytes(record)


def scan(rng, lines):
    background = 80 + rng.random() * 400
    decay = 1 + rng.random() * 3
    peaks = [
        (rng.random() * lines, 300 + rng.random() * 40000, lines * (0.0006 + rng.random() * 0.003))
        for _ in range(rng.randint(3, 8))
    ]
    samples = array.array("H")
    for i in range(lines):
        counts = background * math.exp(-decay * i / lines) + 20
        for position, height, width in peaks:
            u = (i - position) / width
            if -40 < u < 40:
                counts += height / (1 + u * u)
        counts = max(0.0, counts + rng.gauss(0, math.sqrt(counts)))
        samples.append(min(65535, int(round(16 * math.sqrt(counts)))))
    # Whole blocks of 64 samples, as an instrument stores them.
    while len(samples) % (RECORD // 2):
        samples.append(0)
    if sys.byteorder != "little":
        samples.byteswap()
    return samples.tobytes()


def main():
    directory, entries = sys.argv[1], int(sys.argv[2])
    os.makedirs(directory, exist_ok=True)
    rng = random.Random(20261224)
    missing = {17, entries - 2}
    records = [struct.pack("<H", entries + 1).ljust(RECORD, b"\0")]
    for k in range(1, entries + 1):
        name = "S%03d" % k
        step = rng.choice([2, 4, 5, 10, 20, 25])
        start = rng.randrange(2000, 20000, 10)
        lines = rng.randint(2000, 12000)
        end = start + lines * step
        records.append(entry_record(name, start, end, step))
        if k not in missing:
            with open(os.path.join(directory, name), "wb") as data:
                data.write(scan(rng, lines))
    with open(os.path.join(directory, "INDEX"), "wb") as index:
        index.write(b"".join(records))


main()
