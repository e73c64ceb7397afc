#!/usr/bin/env python3
"""Draws the pictures of the destination screen and writes them into resources/ as 2x PNG files:

    icon_want_go        the want-to-go toggle of a wished destination (a full heart), 26 points square
    icon_want_bu_go     the toggle of any other destination (a heart outline), 26 points square
    weathericon_none    the weather icon while the day's own icon loads (a cloud), 40 x 36 points
    shadow_bg           the shade under a tile's caption: clear above, darkening over the lower
                        45 per cent to black at alpha 0.6, 98 points square (a sub-destination's
                        tile shows it whole; a module tile stretches it to its width)
    icon_hot            the mark of the hot sub-destinations' header (a flame), 16 points square
    line_bg2            the line under a module tile, 2 x 1 points
    sep_line_vertical   the line between two module tiles and between two areas of the search
                        tab's area grid, 1 x 4 points
    destination_star    the mark of the hot places' title line (a star), 11 points square

The placeholder picture "default_image" comes from make_gallery_images.py.

Deterministic, like make_icons.py, whose shapes it borrows.

    python3 tools/icons/make_destination_images.py [output folder]   (default: the repository's resources/)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import circle, ellipse, polygon, segment, star, union  # noqa: E402
from make_list_images import glyph_on_clear, write_images  # noqa: E402

WISHED = (238, 104, 99)
NOT_WISHED = (0x3C, 0xC7, 0xAE)
ORANGE = (0xF3, 0x9C, 0x11)
LINE = (0xE3, 0xE3, 0xE3)
SEPARATOR = (0xE5, 0xE5, 0xE5)


def heart(s, cx, cy, r):
    """A heart of two lobes and a point, r points wide per lobe."""
    return union(circle((cx - r * 0.9) * s, (cy - r * 0.3) * s, r * s),
                 circle((cx + r * 0.9) * s, (cy - r * 0.3) * s, r * s),
                 polygon([((cx - r * 1.85) * s, (cy + r * 0.05) * s), ((cx + r * 1.85) * s, (cy + r * 0.05) * s),
                          (cx * s, (cy + r * 2.0) * s)]))


def outline(outer, inner):
    return lambda x, y: outer(x, y) and not inner(x, y)


def cloud(s):
    return union(circle(14 * s, 21 * s, 7 * s), circle(21 * s, 15 * s, 9 * s), circle(28 * s, 21 * s, 7 * s),
                 polygon([(14 * s, 21 * s), (28 * s, 21 * s), (28 * s, 28 * s), (14 * s, 28 * s)]))


def flame(s):
    return union(ellipse(8 * s, 10.5 * s, 5 * s, 5 * s),
                 polygon([(3.2 * s, 10 * s), (8 * s, 0.5 * s), (12.8 * s, 10 * s)]))


def shade(width, height):
    """Clear over the upper 55 per cent, then darkening to black at alpha 0.6 at the bottom."""
    rows = []
    for y in range(height):
        a = 0 if y < height * 0.55 else round(150 * (y - height * 0.55) / (height * 0.45))
        rows.append([(0, 0, 0, a) for _ in range(width)])
    return rows


def solid(width, height, colour):
    return [[colour + (255,)] * width for _ in range(height)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    s = 2
    full = heart(s, 13, 10, 5.5)
    images = {
        "icon_want_go": (26 * s, 26 * s, glyph_on_clear(full, 26 * s, 26 * s, WISHED)),
        "icon_want_bu_go": (26 * s, 26 * s, glyph_on_clear(outline(full, heart(s, 13, 10.6, 3.9)),
                                                          26 * s, 26 * s, NOT_WISHED)),
        "weathericon_none": (40 * s, 36 * s, glyph_on_clear(cloud(s), 40 * s, 36 * s, (0xFF, 0xFF, 0xFF))),
        "shadow_bg": (98 * s, 98 * s, shade(98 * s, 98 * s)),
        "icon_hot": (16 * s, 16 * s, glyph_on_clear(flame(s), 16 * s, 16 * s, ORANGE)),
        "line_bg2": (2 * s, 1 * s, solid(2 * s, 1 * s, LINE)),
        "sep_line_vertical": (1 * s, 4 * s, solid(1 * s, 4 * s, SEPARATOR)),
        "destination_star": (11 * s, 11 * s, glyph_on_clear(star(5.5 * s, 5.9 * s, 5.4 * s, 2.3 * s),
                                                             11 * s, 11 * s, ORANGE)),
    }
    write_images(out, images)


if __name__ == "__main__":
    main()
