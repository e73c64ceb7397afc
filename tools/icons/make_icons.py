#!/usr/bin/env python3
"""Draws the tab bar's icons and the navigation bar's back and finished icons, and writes them
into resources/ as 2x PNG files.

The icons are plain geometric glyphs (a person, a star, a magnifier, three dots; a chevron and a
check mark; the reader's catalog and error-report icons, the rows' arrow; the guide rows' arrow, pause bars, check mark; the empty list's book, 80 points square), drawn 25 points square at scale 2 (50 x 50 pixels): the tab icons grey for a tab
at rest and the accent colour for the selected tab, the bar icons in the bar's grey. The output is deterministic, so running the script again changes no file unless
the drawing here changes.

    python3 tools/icons/make_icons.py [output folder]   (default: the repository's resources/)

Pure Python 3 with zlib; no imaging library is needed.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 50            # pixels: 25 points at 2x
SAMPLES = 4          # samples per pixel side, for smooth edges
NORMAL = (0x8A, 0x8A, 0x8A)
SELECTED = (0x1F, 0xA8, 0x5E)


# ---- Shapes: each answers whether a point (in pixels, y down) is inside. ------------------

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def above(limit, shape):
    return lambda x, y: y <= limit and shape(x, y)


def segment(x0, y0, x1, y1, half_width):
    """A thick line with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half_width * half_width
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def star(cx, cy, outer, inner, points=5):
    corners = []
    for k in range(points * 2):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / points
        corners.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(corners)


GLYPHS = {
    # A person: head and shoulders.
    "mine": union(circle(25, 16, 8), above(42, ellipse(25, 44, 16, 15))),
    # A star (the discovery tab's top picks).
    "top": star(25, 26.5, 21, 8.5),
    # A magnifier: the lens ring and its handle.
    "search": union(ring(21, 21, 14, 10), segment(31, 31, 41, 41, 3)),
    # Three dots.
    "more": union(circle(11, 25, 4.5), circle(25, 25, 4.5), circle(39, 25, 4.5)),
}


# Navigation bar buttons: back (a chevron) and finished (a check mark), in the bar's grey.
BAR_COLOUR = (0x60, 0x60, 0x60)
BAR_GLYPHS = {
    "icon_back": union(segment(31, 11, 18, 25, 2.5), segment(18, 25, 31, 39, 2.5)),
    "icon_finished": union(segment(12, 26, 21, 35, 2.5), segment(21, 35, 38, 15, 2.5)),
    # The reader's bottom bar: the catalog (lines of a list), an error report (a pencil), and
    # the arrow at the end of a row that opens more (a chevron pointing right: catalog entries,
    # settings and message rows).
    "icon_catalog": union(circle(12, 15, 2.5), circle(12, 25, 2.5), circle(12, 35, 2.5),
                          segment(19, 15, 39, 15, 2), segment(19, 25, 39, 25, 2), segment(19, 35, 39, 35, 2)),
    "reportError": union(segment(14, 36, 34, 16, 3.5), polygon([(10, 40), (12, 33), (17, 38)]),
                         segment(13, 43, 38, 43, 1.5)),
    "icon_arrow": union(segment(20, 15, 30, 25, 2.5), segment(30, 25, 20, 35, 2.5)),
}
# The login kit's account-binding screens name their back chevron apart.
BAR_GLYPHS["wzk_icon_back"] = BAR_GLYPHS["icon_back"]


# Guide rows: the centre of a download ring (a down arrow to start, two bars while paused, a
# check mark when installed) in the ring's accent colour, and the grey book of an empty list.
GUIDE_COLOUR = (0xF3, 0x9C, 0x12)
GUIDE_GLYPHS = {
    "icon_cell_download": union(segment(25, 10, 25, 34, 2.5), segment(15, 25, 25, 35, 2.5),
                                segment(25, 35, 35, 25, 2.5)),
    "icon_download_arrow": union(segment(25, 10, 25, 34, 2.5), segment(15, 25, 25, 35, 2.5),
                                 segment(25, 35, 35, 25, 2.5), segment(13, 41, 37, 41, 2)),
    "icon_mine_pause": union(segment(19, 14, 19, 36, 3), segment(31, 14, 31, 36, 3)),
    "icon_cell_finish": union(segment(13, 26, 21, 34, 2.5), segment(21, 34, 37, 17, 2.5)),
}
EMPTY_COLOUR = (0xB0, 0xB0, 0xB0)
EMPTY_SIZE = 160     # pixels: the picture of an empty list is 80 points square, as the others
EMPTY_GLYPHS = {
    "none_down_book": union(polygon([(10, 8), (38, 8), (38, 42), (10, 42)]),
                            segment(14, 46, 40, 46, 1.5), segment(40, 12, 40, 46, 1.5)),
}


# ---- Rendering and PNG writing ------------------------------------------------------------

def coverage(shape, width=SIZE, height=SIZE, samples=SAMPLES):
    """Each pixel's share of its samples x samples points that lie inside the shape, by rows."""
    rows = []
    step = 1.0 / samples
    for py in range(height):
        row = []
        for px in range(width):
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    if shape(px + (sx + 0.5) * step, py + (sy + 0.5) * step):
                        hits += 1
            row.append(hits / (samples * samples))
        rows.append(row)
    return rows


def png_bytes(width, height, scanlines):
    """An 8-bit RGBA PNG; scanlines: each row a filter byte (0, none) and its pixels' RGBA."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(scanlines), 9)) + chunk(b"IEND", b""))


def png(rows, colour):
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        for c in row:
            raw.extend(colour)
            raw.append(round(c * 255))
    return png_bytes(len(rows[0]), len(rows), raw)


def scaled(shape, size):
    """The shape, drawn on SIZE pixels, stretched to fill size pixels."""
    factor = SIZE / size
    return lambda x, y: shape(x * factor, y * factor)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    for name, shape in GLYPHS.items():
        rows = coverage(shape)
        for suffix, colour in (("", NORMAL), ("_visited", SELECTED)):
            path = os.path.join(out, "nav_icon_%s%s@2x.png" % (name, suffix))
            with open(path, "wb") as f:
                f.write(png(rows, colour))
            print(os.path.normpath(path))
    for glyphs, colour, size in ((BAR_GLYPHS, BAR_COLOUR, SIZE), (GUIDE_GLYPHS, GUIDE_COLOUR, SIZE),
                                 (EMPTY_GLYPHS, EMPTY_COLOUR, EMPTY_SIZE)):
        for name, shape in glyphs.items():
            path = os.path.join(out, "%s@2x.png" % name)
            with open(path, "wb") as f:
                f.write(png(coverage(scaled(shape, size), size, size), colour))
            print(os.path.normpath(path))


if __name__ == "__main__":
    main()
