#!/usr/bin/env python3
"""Writes the pictures of the trace cases: grey PNG files at 254 dots per
inch (ten pixels a millimetre)."""
import math
import struct
import zlib


def png(name, width, height, black):
    rows = b"".join(
        b"\0" + bytes(0 if black(x + 0.5, y + 0.5) else 255 for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
        f.write(chunk(b"pHYs", struct.pack(">IIB", 10000, 10000, 1)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def rect(x, y, x0, y0, x1, y1):
    return x0 <= x <= x1 and y0 <= y <= y1


def segment(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


# A disc, a square with a square hole and a letter L (rows from the top).
png("shapes.png", 120, 80, lambda x, y: math.hypot(x - 25, y - 40) <= 18
    or (rect(x, y, 50, 22, 90, 62) and not rect(x, y, 62, 34, 78, 50))
    or rect(x, y, 98, 15, 104, 65) or rect(x, y, 98, 59, 114, 65))
# Strokes three pixels wide: level, upright and slanting.
png("strokes.png", 80, 60, lambda x, y: min(segment(x, y, 10, 10.5, 70, 10.5), segment(x, y, 10.5, 20, 10.5, 50),
                                            segment(x, y, 25, 50, 70, 20)) <= 1.5)
png("blank.png", 20, 10, lambda x, y: False)
