#!/usr/bin/env python3
"""Draws the pictures of the account screens and writes them into resources/ as 2x PNG files:

    icon_horn               a message row's icon (a horn), 20 points square
    icon_unread             a message row's unread mark (an orange dot), 9 points square
    none_message            the empty message centre (an empty tray), 100 x 80 points
    icon_about              the about screen's application icon, 100 points square
    icon_app_cover          the frame laid over a recommended application's icon, 48 points square
    icon_gift               the mine tab's recommended-applications button (a gift), 22 points square
    icon_mine_section_01..03  the mine tab's section marks (a book, a heart, a star), 15 x 16 points
    icon_setting_account / _feedback / _recommend  the settings' section marks (a person, a
                            speech bubble, a thumb of stars), 15 x 16 points
    chat_me_bg, chat_sys_bg the feedback conversation's bubbles (the user's orange, the
                            service's grey), 60 x 40 points, scaled to each message
    share_icon_<type>       each sharing service's mark on a tile of its colour, 35 points square
                            (1 Sina Weibo, 2 Tencent Weibo, 6 QQ space, 7 Renren, 12 Evernote,
                            18 mail, 19 messages, 22 WeChat, 23 WeChat moments, 24 QQ)
    wzk_top_nav_bg          the account-binding screens' bar: light ground, a line along its
                            foot, 320 x 44 points

    python3 tools/icons/make_account_images.py [output folder]   (default: the repository's resources/)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import circle, ellipse, polygon, ring, segment, star, union  # noqa: E402
from make_list_images import coverage, glyph_on_clear, write_images  # noqa: E402

S = 2
ORANGE = (0xFA, 0x9F, 0x00)
GREY = (0xA3, 0xA3, 0xA3)
LIGHT = (0xCF, 0xCF, 0xCF)
WHITE = (0xFF, 0xFF, 0xFF)
GREEN = (0x1F, 0xA8, 0x5E)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


def frame(x0, y0, x1, y1, half):
    return union(segment(x0, y0, x1, y0, half), segment(x1, y0, x1, y1, half), segment(x1, y1, x0, y1, half),
                 segment(x0, y1, x0, y0, half))


def scaled(points, s):
    return [(x * s, y * s) for x, y in points]


def on_tile(glyph, side, ground, fore=WHITE, radius=None):
    """A glyph on a square of the ground colour with rounded corners (clear outside)."""
    r = radius if radius is not None else side * 0.22
    tile = rounded_rect(0, 0, side, side, r)
    rows = []
    for tile_row, glyph_row in zip(coverage(tile, side, side), coverage(glyph, side, side)):
        rows.append([tuple(round(g + (f - g) * c) for f, g in zip(fore, ground)) + (round(t * 255),)
                     for t, c in zip(tile_row, glyph_row)])
    return rows


# ---- Message centre -------------------------------------------------------------------------

def horn(s):
    body = polygon(scaled([(3, 8), (7, 8), (14, 3.5), (14, 16.5), (7, 12), (3, 12)], s))
    waves = union(segment(16.5 * s, 7 * s, 17.5 * s, 10 * s, 0.8 * s), segment(17.5 * s, 10 * s, 16.5 * s, 13 * s, 0.8 * s))
    handle = segment(6 * s, 12 * s, 7.5 * s, 17 * s, 1.1 * s)
    return union(body, waves, handle)


def tray(s):
    # An open tray with a paper edge above it: the centre has nothing to show.
    rim = union(segment(18 * s, 44 * s, 30 * s, 24 * s, 2 * s), segment(82 * s, 44 * s, 70 * s, 24 * s, 2 * s),
                segment(30 * s, 24 * s, 70 * s, 24 * s, 2 * s))
    base = minus(rounded_rect(16 * s, 44 * s, 84 * s, 70 * s, 5 * s), rounded_rect(20 * s, 48 * s, 80 * s, 66 * s, 2 * s))
    slot = union(segment(20 * s, 46 * s, 38 * s, 46 * s, 2 * s), segment(62 * s, 46 * s, 80 * s, 46 * s, 2 * s),
                 segment(38 * s, 46 * s, 42 * s, 54 * s, 2 * s), segment(62 * s, 46 * s, 58 * s, 54 * s, 2 * s),
                 segment(42 * s, 54 * s, 58 * s, 54 * s, 2 * s))
    paper = frame(36 * s, 8 * s, 64 * s, 36 * s, 1.5 * s)
    return union(rim, base, slot, minus(paper, lambda x, y: y > 24 * s - 2 * s))


# ---- About and the mine tab -----------------------------------------------------------------

def compass(s, c, r):
    """A compass rose: the application's mark."""
    needle = union(polygon([(c, c - r), (c + r * 0.28, c), (c, c + r), (c - r * 0.28, c)]),
                   polygon([(c - r, c), (c, c - r * 0.28), (c + r, c), (c, c + r * 0.28)]))
    return union(ring(c, c, r * 1.18, r * 1.05), needle)


def gift(s):
    box = minus(rounded_rect(3 * s, 9 * s, 19 * s, 20 * s, 1.5 * s), lambda x, y: 10 * s <= x <= 12 * s)
    lid = minus(rounded_rect(2 * s, 6 * s, 20 * s, 9.5 * s, 1 * s), lambda x, y: 10 * s <= x <= 12 * s)
    bow = union(ring(8 * s, 4 * s, 2.6 * s, 1.4 * s), ring(14 * s, 4 * s, 2.6 * s, 1.4 * s))
    return union(box, lid, bow)


def book(s):
    return union(minus(rounded_rect(1.5 * s, 1.5 * s, 13.5 * s, 14.5 * s, 1.5 * s),
                       rounded_rect(4.5 * s, 3.5 * s, 11.5 * s, 11 * s, 0.5 * s)),
                 segment(5.5 * s, 5.5 * s, 10.5 * s, 5.5 * s, 0.6 * s), segment(5.5 * s, 8 * s, 10.5 * s, 8 * s, 0.6 * s))


def heart(s):
    return union(circle(5 * s, 6 * s, 3.6 * s), circle(10 * s, 6 * s, 3.6 * s),
                 polygon(scaled([(1.6, 7.2), (13.4, 7.2), (7.5, 14.5)], s)))


def favourite_star(s):
    return star(7.5 * s, 8.6 * s, 7.3 * s, 3.1 * s)


def person(s):
    return union(circle(7.5 * s, 5 * s, 3.2 * s),
                 minus(ellipse(7.5 * s, 15 * s, 6.5 * s, 6 * s), lambda x, y: y > 15 * s))


def speech(s):
    return union(rounded_rect(1 * s, 2 * s, 14 * s, 11 * s, 2.5 * s), polygon(scaled([(4, 10), (8, 10), (3.5, 14.5)], s)))


def thumbs(s):
    return star(7.5 * s, 8.5 * s, 7 * s, 3 * s)


# ---- Conversation and binding ---------------------------------------------------------------

def bubble(s, tail_right):
    body = rounded_rect(4 * s, 0, 56 * s, 40 * s, 8 * s)
    if tail_right:
        tail = polygon(scaled([(52, 10), (60, 12), (52, 18)], s))
    else:
        tail = polygon(scaled([(8, 10), (0, 12), (8, 18)], s))
    return union(body, tail)


# ---- Sharing services -----------------------------------------------------------------------

def share_glyphs(s):
    c = 17.5 * s
    return {
        1: ((0xE6, 0x16, 0x2D), union(ring(c, c + 1 * s, 9 * s, 6.5 * s), circle(c - 2 * s, c + 1.5 * s, 3 * s),
                                      segment(c + 6 * s, c - 9 * s, c + 10 * s, c - 5 * s, 1.2 * s))),
        2: ((0x1E, 0x90, 0xD6), union(ring(c + 2 * s, c - 3 * s, 6 * s, 3.5 * s),
                                      segment(c - 3 * s, c + 1 * s, c - 7 * s, c + 10 * s, 1.6 * s))),
        6: ((0xF5, 0xB4, 0x00), star(c, c + 0.5 * s, 11 * s, 4.8 * s)),
        7: ((0x00, 0x5E, 0xAC), union(circle(c, c - 5 * s, 4.5 * s),
                                      minus(ellipse(c, c + 10 * s, 10 * s, 9 * s), lambda x, y: y > c + 10 * s))),
        12: ((0x2D, 0xBE, 0x60), minus(ellipse(c, c + 1 * s, 8 * s, 10 * s), segment(c, c - 9 * s, c, c + 11 * s, 0.8 * s))),
        18: ((0x5A, 0x8D, 0xD6), union(frame(7 * s, 10 * s, 28 * s, 25 * s, 1.2 * s),
                                       segment(7 * s, 10 * s, c, 19 * s, 1.2 * s), segment(28 * s, 10 * s, c, 19 * s, 1.2 * s))),
        19: ((0x4C, 0xC5, 0x52), union(ellipse(c, c - 1 * s, 11 * s, 8 * s),
                                       polygon(scaled([(10, 22), (15, 24), (8, 29)], s)))),
        22: ((0x09, 0xBB, 0x07), union(ellipse(c - 3 * s, c - 2 * s, 8 * s, 6.5 * s),
                                       minus(ellipse(c + 4 * s, c + 4 * s, 7 * s, 5.5 * s),
                                             ellipse(c - 3 * s, c - 2 * s, 9.2 * s, 7.7 * s)))),
        23: ((0x3E, 0xA8, 0x6A), union(*[segment(c + math.cos(a) * 4 * s, c + math.sin(a) * 4 * s,
                                                 c + math.cos(a + 1.1) * 10 * s, c + math.sin(a + 1.1) * 10 * s, 1.4 * s)
                                         for a in [k * math.pi / 3 for k in range(6)]], ring(c, c, 10.5 * s, 9 * s))),
        24: ((0x12, 0xB7, 0xF5), union(ellipse(c, c - 2 * s, 6.5 * s, 8 * s), ellipse(c, c + 7 * s, 9 * s, 4 * s))),
    }


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                             "resources")
    os.makedirs(out, exist_ok=True)
    s = S
    images = {
        "icon_horn": (20 * s, 20 * s, glyph_on_clear(horn(s), 20 * s, 20 * s, ORANGE)),
        "icon_unread": (9 * s, 9 * s, glyph_on_clear(circle(4.5 * s, 4.5 * s, 4.5 * s), 9 * s, 9 * s, ORANGE)),
        "none_message": (100 * s, 80 * s, glyph_on_clear(tray(s), 100 * s, 80 * s, LIGHT)),
        "icon_about": (100 * s, 100 * s, on_tile(compass(s, 50 * s, 30 * s), 100 * s, ORANGE)),
        "icon_app_cover": (48 * s, 48 * s, glyph_on_clear(
            minus(rounded_rect(0, 0, 48 * s, 48 * s, 10 * s), rounded_rect(1 * s, 1 * s, 47 * s, 47 * s, 9.5 * s)),
            48 * s, 48 * s, (0xD8, 0xD8, 0xD8))),
        "icon_gift": (22 * s, 22 * s, glyph_on_clear(gift(s), 22 * s, 22 * s, GREY)),
        "icon_mine_section_01": (15 * s, 16 * s, glyph_on_clear(book(s), 15 * s, 16 * s, ORANGE)),
        "icon_mine_section_02": (15 * s, 16 * s, glyph_on_clear(heart(s), 15 * s, 16 * s, ORANGE)),
        "icon_mine_section_03": (15 * s, 16 * s, glyph_on_clear(favourite_star(s), 15 * s, 16 * s, ORANGE)),
        "icon_setting_account": (15 * s, 16 * s, glyph_on_clear(person(s), 15 * s, 16 * s, ORANGE)),
        "icon_setting_feedback": (15 * s, 16 * s, glyph_on_clear(speech(s), 15 * s, 16 * s, ORANGE)),
        "icon_setting_recommend": (15 * s, 16 * s, glyph_on_clear(thumbs(s), 15 * s, 16 * s, ORANGE)),
        "chat_me_bg": (60 * s, 40 * s, glyph_on_clear(bubble(s, True), 60 * s, 40 * s, ORANGE)),
        "chat_sys_bg": (60 * s, 40 * s, glyph_on_clear(bubble(s, False), 60 * s, 40 * s, (0xED, 0xED, 0xED))),
    }
    images["wzk_top_nav_bg"] = (320 * s, 44 * s, [[(0xF4, 0xF4, 0xF4, 255)] * (320 * s)] * (43 * s) +
                                [[(0xCC, 0xCC, 0xCC, 255)] * (320 * s)] * s)
    for kind, (colour, glyph) in share_glyphs(s).items():
        images["share_icon_%d" % kind] = (35 * s, 35 * s, on_tile(glyph, 35 * s, colour))
    write_images(out, images)


if __name__ == "__main__":
    main()
