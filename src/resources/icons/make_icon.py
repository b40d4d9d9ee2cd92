#!/usr/bin/env python3
"""Draws MAINICON: the front of a 9-pin serial connector on a Turkish-red tile.

Writes MAINICON.png (Linux, Qt resource, icon theme) and MAINICON.ico (Windows
resource), both 32 x 32 with the same 16-colour palette, so the two builds show the
very same picture, and MAINICON.rgba, the same 32 x 32 pixels as plain R, G, B, A bytes,
row by row: the window takes its icon from these, which needs no image decoder. The other sizes of the icon theme are the same shapes sampled
finer, with smooth edges, and its scalable icon is the same shapes in SVG. Only the standard library is used, so the icon can be
redrawn on any machine with Python 3.

    make_icon.py [DIR]          write both files into DIR (default: beside this script)
    make_icon.py --check [DIR]  exit 1 if the files in DIR are not what this script draws
    make_icon.py --theme DIR    write DIR/<size>x<size>/apps/seriport.png for the theme
                                sizes other than 32, and DIR/scalable/apps/seriport.svg
                                (the build does this)
"""

import struct
import sys
import zlib
from pathlib import Path

SIZE = 32
# The icon theme's other sizes; its 32 x 32 icon is MAINICON itself.
THEME_SIZES = (16, 24, 48, 64, 128, 256)

# Index 0 is transparent: the PNG marks it in tRNS, the ICO in its AND mask.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 transparent
    (0xE3, 0x0A, 0x17),  # 1 Turkish red: the tile
    (0x9E, 0x07, 0x11),  # 2 dark red: tile border, shadow
    (0xF2, 0x4B, 0x55),  # 3 light red: tile highlight
    (0xFF, 0xFF, 0xFF),  # 4 white: shell highlight
    (0xD4, 0xD7, 0xDC),  # 5 light grey: shell
    (0x8E, 0x93, 0x9B),  # 6 mid grey: shell shade
    (0x4A, 0x4E, 0x56),  # 7 dark grey: shell outline
    (0x1E, 0x22, 0x2B),  # 8 near black: insulator
    (0xF0, 0xC4, 0x50),  # 9 gold: pin
    (0x9C, 0x74, 0x1E),  # 10 dark gold: pin shade
    (0x00, 0x00, 0x00),  # 11-15 unused
    (0x00, 0x00, 0x00),
    (0x00, 0x00, 0x00),
    (0x00, 0x00, 0x00),
    (0x00, 0x00, 0x00),
]
assert len(PALETTE) == 16

(CLEAR, RED, DARK_RED, LIGHT_RED, WHITE, LIGHT_GREY, MID_GREY, DARK_GREY, BLACK, GOLD,
 DARK_GOLD) = range(11)


def rounded_square(x0, y0, x1, y1, radius):
    """Inside test for a rounded rectangle in continuous coordinates."""

    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2

    inside.svg = (f'<rect x="{x0:g}" y="{y0:g}" width="{x1 - x0:g}" height="{y1 - y0:g}" '
                  f'rx="{radius:g}"/>')
    return inside


def trapezoid(top, bottom, top_left, top_right, bottom_left, bottom_right):
    """Inside test for the D shape: a trapezoid, wide edge at the top."""

    def inside(x, y):
        if not (top <= y <= bottom):
            return False
        t = (y - top) / (bottom - top)
        left = top_left + (bottom_left - top_left) * t
        right = top_right + (bottom_right - top_right) * t
        return left <= x <= right

    inside.svg = (f'<polygon points="{top_left:g},{top:g} {top_right:g},{top:g} '
                  f'{bottom_right:g},{bottom:g} {bottom_left:g},{bottom:g}"/>')
    return inside


def layers():
    """The picture, top layer first, in the units of the 32 x 32 grid: each layer is
    (shape, colour, edge, top_edge, bottom_edge). A point of a shape takes an edge colour
    when the point one unit away in that direction lies outside the shape, which at 32
    pixels is exactly the shape's boundary pixels."""
    # The connector's metal shell with a shadow below and to the right of it.
    shell = (7.0, 24.0, 2.5, 29.5, 6.5, 25.5)
    shadow = trapezoid(shell[0] + 1, shell[1] + 1, *(v + 1 for v in shell[2:]))
    return [
        # The insulator that holds the pins: five on top, four below, as on a DE-9.
        (pins(), None, None, None, None),
        (trapezoid(10.0, 21.0, 5.5, 26.5, 8.5, 23.5), BLACK, None, None, None),
        (trapezoid(8.0, 23.0, 3.6, 28.4, 7.2, 24.8), LIGHT_GREY, None, WHITE, MID_GREY),
        (trapezoid(*shell), LIGHT_GREY, DARK_GREY, None, None),
        (shadow, DARK_RED, None, None, None),
        # The tile, lit from the top.
        (rounded_square(2.5, 1.6, 29.5, 3.4, 1), LIGHT_RED, None, None, None),
        (rounded_square(0.5, 0.5, 31.5, 31.5, 6), RED, DARK_RED, None, None),
    ]


def pins():
    """Each pin is two by two units, gold with a dark lower right quarter; the shape
    answers the colour itself."""
    spots = [(first_x + 4 * i, row_y) for row_y, first_x, count in ((12, 7, 5), (17, 9, 4))
             for i in range(count)]

    def colour(x, y):
        for px, py in spots:
            if px <= x < px + 2 and py <= y < py + 2:
                return DARK_GOLD if x >= px + 1 and y >= py + 1 else GOLD
        return None

    colour.svg = "".join(
        f'<rect x="{px}" y="{py}" width="2" height="2" fill="{hex_colour(GOLD)}"/>'
        f'<rect x="{px + 1}" y="{py + 1}" width="1" height="1" fill="{hex_colour(DARK_GOLD)}"/>'
        for px, py in spots)
    return colour


def hex_colour(index):
    return "#%02x%02x%02x" % PALETTE[index]


def svg_text():
    """The same layers as vector shapes, for the theme's scalable icon. A point whose
    neighbour one unit away lies inside a shape is a point of the shape moved by that
    unit, so an edge colour fills the shape and the shape's moved copies clip the colour
    inside the edge."""
    defs, body = [], []
    moves = {"l": (1, 0), "r": (-1, 0), "u": (0, 1), "d": (0, -1)}
    picture = layers()
    for k, (shape, colour, edge, top_edge, bottom_edge) in enumerate(reversed(picture)):
        if colour is None:
            body.append(shape.svg)
            continue
        defs.append(shape.svg.replace(" ", f' id="s{k}" ', 1))
        for name, (dx, dy) in moves.items():
            defs.append(f'<clipPath id="s{k}{name}"><use href="#s{k}" '
                        f'transform="translate({dx} {dy})"/></clipPath>')

        def clipped(fill, clips):
            inner = f'<use href="#s{k}" fill="{hex_colour(fill)}"/>'
            for name in clips:
                inner = f'<g clip-path="url(#s{k}{name})">{inner}</g>'
            return inner

        if top_edge is not None or bottom_edge is not None:
            # Top edge where the point above is outside, then bottom edge, then the fill.
            body.append(clipped(top_edge if top_edge is not None else colour, ""))
            body.append(clipped(bottom_edge if bottom_edge is not None else colour, "u"))
            body.append(clipped(colour, "ud"))
        elif edge is not None:
            body.append(clipped(edge, ""))
            body.append(clipped(colour, "lrud"))
        else:
            body.append(clipped(colour, ""))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
            f'viewBox="0 0 {SIZE} {SIZE}">\n'
            '<title>seriport</title>\n<defs>\n' + "\n".join(defs) + "\n</defs>\n" +
            "\n".join(body) + "\n</svg>\n")


def colour_at(picture, x, y):
    """The palette index at a point of the 32-unit grid."""
    for shape, colour, edge, top_edge, bottom_edge in picture:
        if colour is None:
            hit = shape(x, y)
            if hit is not None:
                return hit
            continue
        if not shape(x, y):
            continue
        if top_edge is not None and not shape(x, y - 1):
            return top_edge
        if bottom_edge is not None and not shape(x, y + 1):
            return bottom_edge
        if edge is not None and not (shape(x, y - 1) and shape(x, y + 1) and shape(x - 1, y)
                                     and shape(x + 1, y)):
            return edge
        return colour
    return CLEAR


def draw():
    """MAINICON: one sample at each pixel's centre, so every pixel is one palette colour."""
    picture = layers()
    return [[colour_at(picture, x + 0.5, y + 0.5) for x in range(SIZE)] for y in range(SIZE)]


def draw_rgba(size):
    """The same picture at another size, each pixel the average of a grid of samples, as
    straight (not premultiplied) RGBA rows."""
    picture = layers()
    n = max(2, 128 // size)  # samples per pixel side: 8 at 16 pixels, 2 from 64 up
    unit = SIZE / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for j in range(n):
                y = (py + (j + 0.5) / n) * unit
                for i in range(n):
                    index = colour_at(picture, (px + (i + 0.5) / n) * unit, y)
                    if index != CLEAR:
                        cr, cg, cb = PALETTE[index]
                        r, g, b, a = r + cr, g + cg, b + cb, a + 1
            if a == 0:
                row += bytes(4)
            else:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / (n * n))))
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_bytes(pixels):
    raw = b"".join(b"\x00" + pack_nibbles(row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0)) +
            chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE)) +
            chunk(b"tRNS", b"\x00") +
            chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def rgba_bytes(pixels):
    """Straight RGBA, 4 bytes a pixel, the rows top to bottom; index 0 is transparent."""
    out = bytearray()
    for row in pixels:
        for index in row:
            out += bytes(4) if index == CLEAR else bytes(PALETTE[index]) + b"\xff"
    return bytes(out)


def rgba_png_bytes(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def ico_bytes(pixels):
    # A 4-bit DIB: the height counts the colour bitmap and the AND mask together, and
    # rows run bottom-up. 32 pixels make 16 colour bytes and 4 mask bytes per row, both
    # already multiples of four, so no row padding is needed.
    colour = b"".join(pack_nibbles(row) for row in reversed(pixels))
    mask = b"".join(pack_bits([p == CLEAR for p in row]) for row in reversed(pixels))
    palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(colour) + len(mask),
                         0, 0, 16, 0)
    image = header + palette + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def pack_nibbles(row):
    return bytes((row[i] << 4) | row[i + 1] for i in range(0, len(row), 2))


def pack_bits(flags):
    return bytes(
        sum(1 << (7 - j) for j in range(8) if flags[i + j]) for i in range(0, len(flags), 8))


def png_content(data):
    """The chunks that define the picture, with the image data decompressed, so the
    check does not depend on which zlib compressed the committed file."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    chunks, pos, idat = [], 8, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IDAT":
            idat += body
        else:
            chunks.append((kind, body))
        pos += 12 + length
    return chunks, zlib.decompress(idat)


def write_theme(out):
    for size in THEME_SIZES:
        folder = out / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "seriport.png").write_bytes(rgba_png_bytes(draw_rgba(size)))
    folder = out / "scalable" / "apps"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "seriport.svg").write_text(svg_text(), encoding="utf-8")


def main(argv):
    if argv[:1] == ["--theme"] and len(argv) == 2:
        write_theme(Path(argv[1]))
        return 0
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    out = Path(args[0]) if args else Path(__file__).resolve().parent
    pixels = draw()
    png, ico, rgba = png_bytes(pixels), ico_bytes(pixels), rgba_bytes(pixels)
    if not check:
        (out / "MAINICON.png").write_bytes(png)
        (out / "MAINICON.ico").write_bytes(ico)
        (out / "MAINICON.rgba").write_bytes(rgba)
        return 0
    stale = []
    if png_content((out / "MAINICON.png").read_bytes()) != png_content(png):
        stale.append("MAINICON.png")
    if (out / "MAINICON.ico").read_bytes() != ico:
        stale.append("MAINICON.ico")
    rgba_file = out / "MAINICON.rgba"
    if not rgba_file.exists() or rgba_file.read_bytes() != rgba:
        stale.append("MAINICON.rgba")
    for name in stale:
        print(f"{out / name} differs from what {Path(__file__).name} draws; run it again",
              file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
