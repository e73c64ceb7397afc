#!/usr/bin/env python3
"""Draws the pictures of the search tab and its lists and writes them into resources/ as 2x PNG
files: the section icons and section header grounds of the search results, the empty-search
picture, the hot-destination button ground, the continent outlines of the area grid,
the search bar's ground and the note row's counters and badge. The hot mark, the vertical
line and the tile shadow are the destination screen's (make_destination_images.py).

Deterministic, like make_list_images.py, whose drawing it uses.

    python3 tools/icons/make_search_images.py [output folder]   (default: the repository's resources/)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import circle, polygon, ring, segment, star, union  # noqa: E402
from make_list_images import glyph_on_clear, write_images  # noqa: E402

S = 2
ORANGE = (0xF3, 0x9C, 0x11)
GREY = (0xC8, 0xC8, 0xC8)
LIGHT = (0xD9, 0xD9, 0xD9)


def solid(w, h, colour):
    return [[colour for _ in range(w)] for _ in range(h)]


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def magnifier(s, size):
    c, r = size * 0.42 * s, size * 0.28 * s
    return union(ring(c, c, r, r - 0.09 * size * s),
                 segment(c + r * 0.7, c + r * 0.7, size * 0.9 * s, size * 0.9 * s, 0.06 * size * s))


def clock(s):
    return union(ring(7.5 * s, 7.5 * s, 7 * s, 5.6 * s), segment(7.5 * s, 7.5 * s, 7.5 * s, 3.5 * s, 0.7 * s),
                 segment(7.5 * s, 7.5 * s, 10.5 * s, 7.5 * s, 0.7 * s))


def pin(s):
    return union(polygon([(3 * s, 7 * s), (12 * s, 7 * s), (7.5 * s, 14.5 * s)]), ring(7.5 * s, 6 * s, 5 * s, 2 * s))


def note(s):
    frame = lambda x, y: 2 * s <= x <= 13 * s and 1 * s <= y <= 14 * s and not (3.4 * s < x < 11.6 * s and 2.4 * s < y < 12.6 * s)
    return union(frame, segment(5 * s, 5 * s, 10 * s, 5 * s, 0.6 * s), segment(5 * s, 8 * s, 10 * s, 8 * s, 0.6 * s),
                 segment(5 * s, 11 * s, 8.5 * s, 11 * s, 0.6 * s))


def bulb(s):
    return union(circle(7.5 * s, 6 * s, 5 * s), rect(5.5 * s, 10 * s, 9.5 * s, 14 * s))



def continent(s, seed):
    # A rounded blob per area, different for each, 40 x 36 points.
    points = []
    import math
    for i in range(10):
        a = 2 * math.pi * i / 10
        r = 13 + 4 * math.sin(a * (seed % 3 + 2) + seed)
        points.append((20 * s + r * s * math.cos(a), 18 * s + r * s * 0.85 * math.sin(a)))
    return polygon(points)


def rounded_frame(w, h, r, s):
    outer = lambda x, y: r * s <= x <= (w - r) * s and 0 <= y <= h * s or 0 <= x <= w * s and r * s <= y <= (h - r) * s \
        or any(circle(cx * s, cy * s, r * s)(x, y) for cx, cy in ((r, r), (w - r, r), (r, h - r), (w - r, h - r)))
    inner_r = r - 1
    inner = lambda x, y: (r * s <= x <= (w - r) * s and 1 * s <= y <= (h - 1) * s) or (
        1 * s <= x <= (w - 1) * s and r * s <= y <= (h - r) * s) or any(
        circle(cx * s, cy * s, inner_r * s)(x, y) for cx, cy in ((r, r), (w - r, r), (r, h - r), (w - r, h - r)))
    return lambda x, y: outer(x, y) and not inner(x, y)



def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    s = S
    icon = lambda shape, colour=ORANGE: (15 * s, 15 * s, glyph_on_clear(shape, 15 * s, 15 * s, colour))
    images = {
        "icon_search_history": icon(clock(s)),
        "icon_search_mdd": icon(pin(s)),
        "icon_search_vote": icon(note(s)),
        "icon_search_suggest": icon(bulb(s)),
        "empty_search": (80 * s, 80 * s, glyph_on_clear(magnifier(s, 80), 80 * s, 80 * s, GREY)),
        "float_text_bg": (20 * s, 40 * s, [[(0xF7, 0xF7, 0xF7, 255) if y >= 16 * s else (255, 255, 255, 0)
                                           for _ in range(20 * s)] for y in range(40 * s)]),
        "float_line_bg": (20 * s, 40 * s, [[(0xE5, 0xE5, 0xE5, 255) if y >= 39 * s else (0xF7, 0xF7, 0xF7, 255)
                                           if y >= 16 * s else (255, 255, 255, 0) for _ in range(20 * s)]
                                          for y in range(40 * s)]),
        "icon_btn_round": (28 * s, 25 * s, glyph_on_clear(rounded_frame(28, 25, 12, s), 28 * s, 25 * s, LIGHT)),
        # The bar's grey with a hairline along its foot, kept by the bar's caps (1 and 22).
        "searchbar_bg": (4 * s, 44 * s, [[(0xB8, 0xB8, 0xBD, 255) if y == 44 * s - 1 else (0xD6, 0xD6, 0xDB, 255)]
                                         * (4 * s) for y in range(44 * s)]),
        # The field's frame, its corners (caps of 7) as round as the search bar's field ground.
        "searchbar_input_bg": (16 * s, 28 * s, glyph_on_clear(rounded_frame(16, 28, 5, s), 16 * s, 28 * s, LIGHT)),
        "count_pic": (10 * s, 10 * s, glyph_on_clear(note(s * 10 / 15), 10 * s, 10 * s, GREY)),
        "count_browse": (10 * s, 10 * s, glyph_on_clear(union(ring(5 * s, 5 * s, 4.6 * s, 3.4 * s), circle(5 * s, 5 * s, 1.6 * s)),
                                                        10 * s, 10 * s, GREY)),
        "note_treasure": (20 * s, 20 * s, glyph_on_clear(star(10 * s, 10 * s, 9 * s, 4 * s), 20 * s, 20 * s, ORANGE)),
    }
    for area in range(1, 8):
        images["area_map_%d" % area] = (40 * s, 36 * s, glyph_on_clear(continent(s, area), 40 * s, 36 * s, LIGHT))
    write_images(out, images)


if __name__ == "__main__":
    main()
