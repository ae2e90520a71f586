"""Checks that a PNG screenshot shows a drawn page, with the standard library.

Usage: python3 png_not_blank.py FILE.png WIDTH HEIGHT

Decodes the PNG (8-bit RGB or RGBA, as Chromium writes it) and fails unless
it has the given size, at least MIN_INK of its pixels differ from the
background (the most common colour, which must be light) and some pixels
are the plots' blue.
"""
import struct
import sys
import zlib

MIN_INK = 0.005  # of all pixels: text, axes and lines together


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        sys.exit(f"{path}: not an 8-bit RGB or RGBA PNG without interlacing")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1 : at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, bpp, rows


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    got_width, got_height, bpp, rows = read_png(path)
    if (got_width, got_height) != (width, height):
        sys.exit(f"{path}: {got_width}x{got_height}, not {width}x{height}")
    counts = {}
    for row in rows:
        for i in range(0, len(row), bpp):
            pixel = row[i : i + 3]
            counts[pixel] = counts.get(pixel, 0) + 1
    background = max(counts, key=counts.get)
    total = width * height
    ink = total - counts[background]
    blue = sum(n for p, n in counts.items() if p[2] > p[0] + 60 and p[2] > p[1] + 30)
    if min(background) < 200:
        sys.exit(f"{path}: the background {tuple(background)} is not light")
    if ink < MIN_INK * total:
        sys.exit(f"{path}: blank, {ink} of {total} pixels differ from the background")
    if blue == 0:
        sys.exit(f"{path}: no plot line drawn (no blue pixel)")
    print(f"{path}: {width}x{height}, background {tuple(background)}, {100 * ink / total:.1f}% ink, {blue} blue pixels")


main()
