#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the program's Windows icon from the window icon's PNG pictures.

    make_icon.py OUTPUT.ico PICTURE.png...

Each RGBA picture is stored in 16 colours (the standard Windows palette), in 256 colours (its
most frequent colours) and in true colour with its alpha channel; Windows picks the one that
suits the screen. Standard library only.
"""
import struct
import sys
import zlib

# The 16 colours that every Windows display shows.
STANDARD_16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def read_png(path):
    """Width, height and rows of (r, g, b, a) of an 8-bit RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"make_icon: {path} is no PNG picture")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        sys.exit(f"make_icon: {path} is not 8-bit RGBA without interlacing")
    raw = zlib.decompress(idat)
    stride = 4 * width
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            up_left = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - up_left
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - up_left), 2, up_left))[2]
                line[x] = (line[x] + near) & 255
        rows.append([tuple(line[x:x + 4]) for x in range(0, stride, 4)])
        previous = line
    return width, height, rows


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)))


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def mask_rows(width, rows):
    """The AND mask, bottom row first: 1 where the picture is transparent."""
    out = b""
    for row in reversed(rows):
        bits = bytearray((width + 7) // 8)
        for x, pixel in enumerate(row):
            if pixel[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += padded(bytes(bits))
    return out


def indexed_image(width, height, rows, palette, bits):
    """A BITMAPINFOHEADER image of palette indices, `bits` per pixel, with its mask."""
    pixels = b""
    for row in reversed(rows):
        indices = [nearest(palette, p) if p[3] >= 128 else 0 for p in row]
        if bits == 4:
            packed = bytes((indices[x] << 4) | (indices[x + 1] if x + 1 < width else 0)
                           for x in range(0, width, 2))
        else:
            packed = bytes(indices)
        pixels += padded(packed)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    colours += b"\0" * (4 * (2 ** bits - len(palette)))
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0, 0, 0, 0, 0, 0)
    return header + colours + pixels + mask_rows(width, rows)


def true_colour_image(width, height, rows):
    pixels = b"".join(bytes(c for r, g, b, a in row for c in (b, g, r, a)) for row in reversed(rows))
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + pixels + mask_rows(width, rows)


def most_frequent(rows, count):
    seen = {}
    for row in rows:
        for r, g, b, a in row:
            if a >= 128:
                seen[(r, g, b)] = seen.get((r, g, b), 0) + 1
    ranked = sorted(seen, key=lambda colour: (-seen[colour], colour))
    return ranked[:count] or [(0, 0, 0)]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    entries = []
    for path in sys.argv[2:]:
        width, height, rows = read_png(path)
        entries.append((width, height, 16, 4, indexed_image(width, height, rows, STANDARD_16, 4)))
        entries.append((width, height, 0, 8,
                        indexed_image(width, height, rows, most_frequent(rows, 256), 8)))
        entries.append((width, height, 0, 32, true_colour_image(width, height, rows)))
    offset = 6 + 16 * len(entries)
    directory, images = struct.pack("<HHH", 0, 1, len(entries)), b""
    for width, height, colours, bits, image in entries:
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, colours, 0, 1, bits,
                                 len(image), offset)
        offset += len(image)
        images += image
    with open(sys.argv[1], "wb") as out:
        out.write(directory + images)


if __name__ == "__main__":
    main()
