#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws Brisel's window icon (a sheet with a table on a green tile, and a paw print) as PNGs
# of 16 and 32 pixels. Standard library only: run it again after changing the picture.
import struct
import zlib
from pathlib import Path

GREEN = (46, 125, 50)
SHEET = (250, 250, 245)
INK = (60, 60, 60)
ORANGE = (255, 128, 64)


def inside(x, y):
    """Colour of the picture at (x, y) in the unit square, or None for transparent."""
    # rounded tile
    r = 0.18
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    colour = GREEN
    # the sheet
    if 0.16 <= x <= 0.84 and 0.12 <= y <= 0.88:
        colour = SHEET
        # rows of the table
        for top in (0.22, 0.40, 0.58):
            if top <= y <= top + 0.08 and 0.24 <= x <= 0.76:
                colour = INK
        # the column break
        if 0.42 <= x <= 0.47 and 0.20 <= y <= 0.68:
            colour = SHEET
    # paw print in the lower right corner
    pads = [(0.70, 0.80, 0.11), (0.55, 0.66, 0.045), (0.66, 0.60, 0.045), (0.78, 0.62, 0.045)]
    for px, py, pr in pads:
        if (x - px) ** 2 + (y - py) ** 2 <= pr * pr:
            colour = ORANGE
    return colour


def render(size, samples=4):
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sj in range(samples):
                for si in range(samples):
                    c = inside((i + (si + 0.5) / samples) / size, (j + (sj + 0.5) / samples) / size)
                    if c is not None:
                        hits += 1
                        for k in range(3):
                            acc[k] += c[k]
            if hits:
                row += bytes(acc[k] // hits for k in range(3))
                row.append(255 * hits // (samples * samples))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    for size in (16, 32):
        (here / f"brisel-{size}.png").write_bytes(png(size, render(size)))
