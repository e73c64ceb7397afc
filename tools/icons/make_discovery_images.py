#!/usr/bin/env python3
"""Draws the pictures of the discovery tab and its lists, and writes them into resources/ as 2x
PNG files:

    icon_hp_orvianta     entry "看游记": an open book on an orange disc, 55 points square
    icon_hp_travelnote   entry "逛专题": a stack of cards on a blue disc
    icon_hp_sales        entry "找特价": a price tag on a red disc
    icon_hp_waiting      entry "打磨中": three dots on a grey disc, 66 x 55 points
    icon_search          the navigation bar's search button, a magnifier, 22 points square
    vxr_icon_round       the placeholder of a picture that has not arrived, 40 points square
    icon_arrow_up        the daily notes bar's arrow, 18 x 8 points
    travelnote_daily_button_more_shadow   a shadow fading upwards, 320 x 6 points
    icon_clock           the clock before a date, 12 points square
    dot, dot_hover       a topic dot at rest and lit, 3 points square
    tit_bar              the title bubble over the lit dot, 40 x 30 points; it stretches at 6
                         points from its left, so its point lies left of that, over the dot
    top_num_bg           the rank badge of a top list's picture, 30 points square
    none_list, none_list_sale, none_favorite_note, none_favorite_mdd
                         the pictures of empty lists (a list, a tag, a note, a pin), 120 x 90

Deterministic, like make_icons.py, whose shapes it borrows.

    python3 tools/icons/make_discovery_images.py [output folder]   (default: the repository's resources/)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import circle, polygon, ring, segment, union  # noqa: E402
from make_list_images import coverage, glyph_on_clear, write_images  # noqa: E402

S = 2
ORANGE = (0xF3, 0x9C, 0x11)
BLUE = (0x4A, 0x90, 0xD9)
RED = (0xE8, 0x5D, 0x4A)
GREY = (0xB4, 0xB4, 0xB4)
LIGHT = (0xC8, 0xC8, 0xC8)
WHITE = (0xFF, 0xFF, 0xFF)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def two_tone(width, height, layers):
    """layers: (shape, colour) from the bottom up, on a clear ground."""
    covers = [(coverage(shape, width, height), colour) for shape, colour in layers]
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for cover, colour in covers:
                c = cover[py][px]
                if c <= 0:
                    continue
                # "over" compositing with straight alpha
                na = c + a * (1 - c)
                r = (colour[0] * c + r * a * (1 - c)) / na
                g = (colour[1] * c + g * a * (1 - c)) / na
                b = (colour[2] * c + b * a * (1 - c)) / na
                a = na
            row.append((round(r), round(g), round(b), round(a * 255)))
        rows.append(row)
    return rows


def entry(width, colour, glyph):
    w, h = width * S, 55 * S
    disc = circle(w / 2, h / 2, 26 * S)
    return (w, h, two_tone(w, h, [(disc, colour), (glyph(w / 2, h / 2), WHITE)]))


def book(cx, cy):
    s = S
    left = polygon([(cx - 14 * s, cy - 9 * s), (cx - 1 * s, cy - 6 * s), (cx - 1 * s, cy + 11 * s),
                    (cx - 14 * s, cy + 8 * s)])
    right = polygon([(cx + 1 * s, cy - 6 * s), (cx + 14 * s, cy - 9 * s), (cx + 14 * s, cy + 8 * s),
                     (cx + 1 * s, cy + 11 * s)])
    return union(left, right)


def cards(cx, cy):
    s = S
    back = minus(rect(cx - 9 * s, cy - 12 * s, cx + 13 * s, cy + 6 * s), rect(cx - 7 * s, cy - 10 * s, cx + 11 * s, cy + 4 * s))
    front = rect(cx - 13 * s, cy - 6 * s, cx + 9 * s, cy + 12 * s)
    return union(back, front)


def tag(cx, cy):
    s = S
    body = polygon([(cx - 12 * s, cy - 2 * s), (cx - 2 * s, cy - 12 * s), (cx + 12 * s, cy - 12 * s),
                    (cx + 12 * s, cy + 2 * s), (cx + 2 * s, cy + 12 * s)])
    return minus(body, circle(cx + 6 * s, cy - 6 * s, 3 * s))


def dots(cx, cy):
    s = S
    return union(circle(cx - 10 * s, cy, 3 * s), circle(cx, cy, 3 * s), circle(cx + 10 * s, cy, 3 * s))


def magnifier(s):
    c = 9 * s
    return union(ring(c, c, 7 * s, 5 * s), segment(c + 5 * s, c + 5 * s, 20 * s, 20 * s, 1.3 * s))


def round_icon(s):
    c = 20 * s
    return union(ring(c, c, 12 * s, 10 * s), circle(c, c, 4 * s))


def arrow_up(s):
    return union(segment(1.5 * s, 6.5 * s, 9 * s, 1.5 * s, 1.1 * s), segment(9 * s, 1.5 * s, 16.5 * s, 6.5 * s, 1.1 * s))


def clock(s):
    c = 6 * s
    return union(ring(c, c, 5.5 * s, 4.5 * s), segment(c, c, c, 2.5 * s, 0.5 * s), segment(c, c, c + 2.5 * s, c, 0.5 * s))


def shadow(width, height):
    rows = []
    for py in range(height):
        alpha = round(60 * (py + 1) / height)
        rows.append([(0, 0, 0, alpha)] * width)
    return rows


def bubble(s):
    w, h = 40 * s, 30 * s
    body = rect(0, 0, w, 22 * s)
    tail = polygon([(0.5 * s, 21 * s), (5.5 * s, 21 * s), (1.5 * s, 27 * s)])
    return union(body, tail)


def empty_picture(glyph):
    w, h = 120 * S, 90 * S
    return (w, h, glyph_on_clear(glyph, w, h, LIGHT))


def list_glyph(s):
    lines = [rect(40 * s, (22 + 16 * i) * s, 84 * s, (26 + 16 * i) * s) for i in range(4)]
    bullets = [circle(33 * s, (24 + 16 * i) * s, 3 * s) for i in range(4)]
    return union(*(lines + bullets))


def pin(s):
    c = 60 * S
    head = minus(circle(c, 36 * s, 16 * s), circle(c, 36 * s, 6 * s))
    point = polygon([(c - 13 * s, 44 * s), (c + 13 * s, 44 * s), (c, 76 * s)])
    return union(head, point)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    s = S
    images = {
        "icon_hp_orvianta": entry(55, ORANGE, book),
        "icon_hp_travelnote": entry(55, BLUE, cards),
        "icon_hp_sales": entry(55, RED, tag),
        "icon_hp_waiting": entry(66, GREY, dots),
        "icon_search": (22 * s, 22 * s, glyph_on_clear(magnifier(s), 22 * s, 22 * s, (0x8A, 0x8A, 0x8A))),
        "vxr_icon_round": (40 * s, 40 * s, glyph_on_clear(round_icon(s), 40 * s, 40 * s, WHITE)),
        "icon_arrow_up": (18 * s, 8 * s, glyph_on_clear(arrow_up(s), 18 * s, 8 * s, ORANGE)),
        "travelnote_daily_button_more_shadow": (320 * s, 6 * s, shadow(320 * s, 6 * s)),
        "icon_clock": (12 * s, 12 * s, glyph_on_clear(clock(s), 12 * s, 12 * s, WHITE)),
        "dot": (3 * s, 3 * s, glyph_on_clear(circle(1.5 * s, 1.5 * s, 1.5 * s), 3 * s, 3 * s, LIGHT)),
        "dot_hover": (3 * s, 3 * s, glyph_on_clear(circle(1.5 * s, 1.5 * s, 1.5 * s), 3 * s, 3 * s, ORANGE)),
        "tit_bar": (40 * s, 30 * s, glyph_on_clear(bubble(s), 40 * s, 30 * s, ORANGE)),
        "top_num_bg": (30 * s, 30 * s, glyph_on_clear(polygon([(30 * s, 0), (30 * s, 30 * s), (0, 30 * s)]),
                                                      30 * s, 30 * s, ORANGE)),
        "none_list": empty_picture(list_glyph(s)),
        "none_list_sale": empty_picture(tag(60 * s, 45 * s)),
        "none_favorite_note": empty_picture(book(60 * s, 45 * s)),
        "none_favorite_mdd": empty_picture(pin(s)),
    }
    write_images(out, images)


if __name__ == "__main__":
    main()
