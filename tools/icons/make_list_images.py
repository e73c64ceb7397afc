#!/usr/bin/env python3
"""Draws the pictures of the shared list views and writes them into resources/ as 2x PNG files:

    re_load       the picture of an empty or failed list (a circling arrow), 60 points square
    default_img   the picture of the tap-to-refresh button (a framed landscape), 44 x 34 points
    notes_cover   the placeholder of a travel note's cover while it loads, 106 x 70 points

Deterministic, like make_icons.py, whose shapes it borrows.

    python3 tools/icons/make_list_images.py [output folder]   (default: the repository's resources/)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_icons as icons  # noqa: E402
from make_icons import circle, png_bytes, polygon, ring, segment, union  # noqa: E402

SAMPLES = 4
GREY = (0xC8, 0xC8, 0xC8)


def arc_ring(cx, cy, outer, inner, start, end):
    """A ring cut to the angles from start to end (radians, clockwise from three o'clock)."""
    band = ring(cx, cy, outer, inner)

    def inside(x, y):
        if not band(x, y):
            return False
        a = math.atan2(y - cy, x - cx) % (2 * math.pi)
        return start <= a <= end
    return inside


def reload_glyph(s):
    # s: pixels per point. Three quarters of a ring with an arrow head where it ends.
    c, r = 30 * s, 20 * s
    head = polygon([(c + r - 7 * s, c - 2 * s), (c + r + 7 * s, c - 2 * s), (c + r, c + 7 * s)])
    return union(arc_ring(c, c, r + 3 * s, r - 3 * s, math.pi * 0.0 + 0.35, math.pi * 1.9), head)


def picture_glyph(s, x0, y0, w, h):
    frame = lambda x, y: x0 <= x <= x0 + w and y0 <= y <= y0 + h and not (
        x0 + 3 * s < x < x0 + w - 3 * s and y0 + 3 * s < y < y0 + h - 3 * s)
    hill = polygon([(x0 + 4 * s, y0 + h - 4 * s), (x0 + w * 0.45, y0 + h * 0.35), (x0 + w * 0.7, y0 + h - 4 * s)])
    hill2 = polygon([(x0 + w * 0.5, y0 + h - 4 * s), (x0 + w * 0.72, y0 + h * 0.55), (x0 + w - 4 * s, y0 + h - 4 * s)])
    sun = circle(x0 + w * 0.75, y0 + h * 0.3, 3.5 * s)
    return union(frame, hill, hill2, sun)


def coverage(shape, width, height):
    return icons.coverage(shape, width, height, SAMPLES)


def png(width, height, pixel_rows):
    """pixel_rows: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixel_rows:
        raw.append(0)
        for p in row:
            raw.extend(p)
    return png_bytes(width, height, raw)


def glyph_on_clear(shape, width, height, colour):
    return [[colour + (round(c * 255),) for c in row] for row in coverage(shape, width, height)]


def glyph_on_ground(shape, width, height, colour, ground):
    out = []
    for row in coverage(shape, width, height):
        out.append([tuple(round(g + (f - g) * c) for f, g in zip(colour, ground)) + (255,) for c in row])
    return out


def write_images(out, images):
    """images: name -> (width, height, pixel rows), written as name@2x.png."""
    for name, (w, h, rows) in images.items():
        path = os.path.join(out, "%s@2x.png" % name)
        with open(path, "wb") as f:
            f.write(png(w, h, rows))
        print(os.path.normpath(path))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    s = 2
    images = {
        "re_load": (60 * s, 60 * s, glyph_on_clear(reload_glyph(s), 60 * s, 60 * s, GREY)),
        "default_img": (44 * s, 34 * s, glyph_on_clear(picture_glyph(s, 2 * s, 2 * s, 40 * s, 30 * s),
                                                      44 * s, 34 * s, GREY)),
        "notes_cover": (106 * s, 70 * s, glyph_on_ground(picture_glyph(s, 37 * s, 21 * s, 32 * s, 26 * s),
                                                        106 * s, 70 * s, (0xD6, 0xD6, 0xD6), (0xEE, 0xEE, 0xEE))),
    }
    write_images(out, images)


if __name__ == "__main__":
    main()
