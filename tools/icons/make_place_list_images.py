#!/usr/bin/env python3
"""Draws the pictures of the place lists and the favourite places, and writes them into
resources/ as 2x PNG files:

    none_favorite_poi   the picture of no favourite places (a pin with a star), 60 points square
    topicon_food        the header icon of food (a bowl with chopsticks), 37 points square
    topicon_hotel       the header icon of lodging (a bed), 37 points square
    topicon_view        the header icon of sights (a mountain under a sun), 37 points square
    topicon_gouwu       the header icon of shopping (a bag), 37 points square
    topicon_yule        the header icon of entertainment (a star), 37 points square
    poi_narrow_icon     the button that turns the full map back into the list (three lines), 40 x 38 points
    poi_list_favorite_true / poi_list_favorite_false   a row's favourite mark (a full or empty star), 30 points square

The picture of an empty list (none_list) is the discovery lists' (make_discovery_images.py).

Deterministic, like make_icons.py, whose shapes it borrows.

    python3 tools/icons/make_place_list_images.py [output folder]   (default: the repository's resources/)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import circle, polygon, ring, segment, star, union  # noqa: E402
from make_list_images import glyph_on_clear, write_images  # noqa: E402

GREY = (0xC8, 0xC8, 0xC8)
ORANGE = (0xF3, 0x9C, 0x11)
WHITE = (0xFF, 0xFF, 0xFF)
TYPE_COLOURS = {
    "topicon_food": (0xF0, 0x7B, 0x3F),
    "topicon_hotel": (0x5B, 0x9B, 0xD5),
    "topicon_view": (0x3C, 0xC7, 0xAE),
    "topicon_gouwu": (0xE0, 0x5A, 0x8A),
    "topicon_yule": (0x9B, 0x6F, 0xD6),
}


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def pin(s, cx, top, r):
    head = circle(cx * s, (top + r) * s, r * s)
    tip = polygon([((cx - r * 0.8) * s, (top + r * 1.5) * s), ((cx + r * 0.8) * s, (top + r * 1.5) * s),
                   (cx * s, (top + r * 2.9) * s)])
    return minus(union(head, tip), circle(cx * s, (top + r) * s, r * 0.4 * s))


def badge(s, size, colour, glyph):
    """A round badge of the colour with a white glyph cut into it."""
    disc = circle(size * s / 2, size * s / 2, size * s / 2 - 0.5)
    rows = []
    for disc_row, glyph_row in zip(glyph_on_clear(disc, size * s, size * s, colour),
                                   glyph_on_clear(glyph, size * s, size * s, WHITE)):
        row = []
        for (r, g, b, a), (_, _, _, ga) in zip(disc_row, glyph_row):
            t = ga / 255
            row.append((round(r + (255 - r) * t), round(g + (255 - g) * t), round(b + (255 - b) * t), a))
        rows.append(row)
    return rows


def glyphs(s):
    u = lambda v: v * s  # noqa: E731
    bowl = union(polygon([(u(9), u(19)), (u(28), u(19)), (u(24), u(27)), (u(13), u(27))]),
                 segment(u(14), u(8), u(22), u(17), u(1)), segment(u(18), u(7), u(24), u(17), u(1)))
    bed = union(polygon([(u(8), u(18)), (u(29), u(18)), (u(29), u(23)), (u(8), u(23))]),
                segment(u(8), u(12), u(8), u(27), u(1.2)), segment(u(29), u(18), u(29), u(27), u(1.2)),
                circle(u(12.5), u(15.5), u(2.5)))
    view = union(polygon([(u(7), u(27)), (u(16), u(14)), (u(21), u(21)), (u(24), u(17)), (u(30), u(27))]),
                 circle(u(25), u(11), u(2.8)))
    bag = union(polygon([(u(10), u(15)), (u(27), u(15)), (u(28), u(28)), (u(9), u(28))]),
                ring(u(18.5), u(15), u(5), u(3.4)))
    fun = star(u(18.5), u(19), u(10), u(4.2))
    return {"topicon_food": bowl, "topicon_hotel": bed, "topicon_view": view, "topicon_gouwu": bag,
            "topicon_yule": fun}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    s = 2
    ground = segment(12 * s, 50 * s, 48 * s, 50 * s, 1.5 * s)
    no_favourite = union(pin(s, 30, 8, 12), ground, star(46 * s, 14 * s, 8 * s, 3.4 * s))
    lines = union(*[segment(12 * s, y * s, 28 * s, y * s, 1.3 * s) for y in (13, 19, 25)])
    images = {
        "none_favorite_poi": (60 * s, 60 * s, glyph_on_clear(no_favourite, 60 * s, 60 * s, GREY)),
        "poi_narrow_icon": (40 * s, 38 * s, glyph_on_clear(lines, 40 * s, 38 * s, (0x60, 0x60, 0x60))),
        "poi_list_favorite_true": (30 * s, 30 * s, glyph_on_clear(star(15 * s, 16 * s, 11 * s, 4.6 * s),
                                                                  30 * s, 30 * s, ORANGE)),
        "poi_list_favorite_false": (30 * s, 30 * s, glyph_on_clear(
            minus(star(15 * s, 16 * s, 11 * s, 4.6 * s), star(15 * s, 16 * s, 7.5 * s, 3.1 * s)),
            30 * s, 30 * s, GREY)),
    }
    for name, glyph in glyphs(s).items():
        images[name] = (37 * s, 37 * s, badge(s, 37, TYPE_COLOURS[name], glyph))
    write_images(out, images)


if __name__ == "__main__":
    main()
