#!/usr/bin/env python3
"""Draws the pictures of the travel-note and sale pages and writes them into resources/ as 2x PNG
files: the favourite star (on, off), the comment bubble, the share arrow, the refresh arrow of the
navigation bar, the "voted" badge and the sale type badges.

Deterministic, like make_list_images.py, whose helpers it uses.

    python3 tools/icons/make_page_images.py [output folder]   (default: the repository's resources/)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import circle, polygon, ring, segment, star, union  # noqa: E402
from make_list_images import arc_ring, glyph_on_clear, write_images  # noqa: E402

ORANGE = (0xF3, 0x9C, 0x11)
GREY = (0x96, 0x96, 0x96)


def star_outline(c, outer, inner, width):
    full = star(c, c, outer, inner)
    hole = star(c, c, outer - width * 1.6, inner - width * 0.8)
    return lambda x, y: full(x, y) and not hole(x, y)


def bubble(s):
    body = lambda x, y: 3 * s <= x <= 19 * s and 4 * s <= y <= 15 * s and not (
        5 * s < x < 17 * s and 6 * s < y < 13 * s)
    tail = polygon([(6 * s, 15 * s), (11 * s, 15 * s), (6 * s, 19 * s)])
    return union(body, tail)


def share_arrow(s):
    shaft = segment(11 * s, 16 * s, 11 * s, 5 * s, 1.2 * s)
    head = polygon([(6 * s, 9 * s), (11 * s, 3 * s), (16 * s, 9 * s)])
    tray = lambda x, y: (4 * s <= x <= 18 * s and 17 * s <= y <= 19 * s) or (
        4 * s <= x <= 6 * s and 12 * s <= y <= 19 * s) or (16 * s <= x <= 18 * s and 12 * s <= y <= 19 * s)
    return union(shaft, head, tray)


def refresh_arrow(s):
    c, r = 18 * s, 10 * s
    head = polygon([(c + r - 5 * s, c - 1 * s), (c + r + 5 * s, c - 1 * s), (c + r, c + 6 * s)])
    return union(arc_ring(c, c, r + 1.5 * s, r - 1.5 * s, 0.35, math.pi * 1.9), head)


def voted(s):
    return union(ring(37.5 * s, 37.5 * s, 36 * s, 32 * s), segment(22 * s, 37.5 * s, 53 * s, 37.5 * s, 3 * s),
                 segment(37.5 * s, 22 * s, 37.5 * s, 53 * s, 3 * s))


def badge(s, colour):
    box = lambda x, y: 0 <= x <= 36 * s and 0 <= y <= 16 * s
    return box, colour


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    s = 2
    g = 22 * s
    images = {
        "travelnote_favorite_true": (g, g, glyph_on_clear(star(11 * s, 11 * s, 9 * s, 4 * s), g, g, ORANGE)),
        "travelnote_favorite_false": (g, g, glyph_on_clear(star_outline(11 * s, 9 * s, 4 * s, 1.2 * s), g, g, GREY)),
        "travelnote_comment": (g, g, glyph_on_clear(bubble(s), g, g, GREY)),
        "icon_share": (g, g, glyph_on_clear(share_arrow(s), g, g, GREY)),
        "browser_btn_refresh": (36 * s, 36 * s, glyph_on_clear(refresh_arrow(s), 36 * s, 36 * s, ORANGE)),
        "travelnote_voted": (75 * s, 75 * s, glyph_on_clear(voted(s), 75 * s, 75 * s, ORANGE)),
    }
    for name, colour in (("sale_type_hotel", (0x3A, 0x9B, 0xDC)), ("sale_type_plane_hotel", (0x8E, 0x5C, 0xC8)),
                         ("sale_type_plane", (0x2E, 0xB8, 0x8A)), ("sale_type_ticket", (0xE8, 0x5D, 0x75)),
                         ("sale_type_rent", (0x5D, 0x6D, 0x7E)), ("sale_type_ship", (0x16, 0x7A, 0xB5)),
                         ("sale_type_default", ORANGE)):
        shape, c = badge(s, colour)
        images[name] = (36 * s, 16 * s, glyph_on_clear(shape, 36 * s, 16 * s, c))
    write_images(out, images)


if __name__ == "__main__":
    main()
