#!/usr/bin/env python3
"""Draws the pictures of the shared chrome (pull-to-refresh, tab bar, alert panel, the reader's
marking guide) and writes them into resources/ as 2x PNG files:

    refresh_line         the string the lantern hangs from, 1 x 2 points, stretched
    refresh_top_pic      the picture the pulled list uncovers (a lantern festoon), 146 x 67 points
    refresh_lantern1..3  the lantern at rest and swinging, 45 x 51 points
    nav_bg               the tab bar's ground with its top line, 320 x 51 points
    all_view_bg          the alert panel's ground (plain white), 4 points square, scaled
    draw_error_guide     the reader's guide to marking a mistake (a finger drawing a circle),
                         200 x 200 points

    python3 tools/icons/make_chrome_images.py [output folder]   (default: the repository's resources/)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_account_images import minus, rounded_rect  # noqa: E402
from make_icons import circle, ellipse, polygon, segment, union  # noqa: E402
from make_list_images import coverage, glyph_on_clear, write_images  # noqa: E402

S = 2
RED = (0xE8, 0x4C, 0x3D)
GOLD = (0xF3, 0x9C, 0x11)
STRING = (0xC8, 0xC8, 0xC8)
WHITE = (0xFF, 0xFF, 0xFF)


def two_tone(body, trim, width, height, body_colour, trim_colour):
    """The body in one colour with the trim over it in another (clear outside both)."""
    rows = []
    for b_row, t_row in zip(coverage(body, width, height), coverage(trim, width, height)):
        row = []
        for b, t in zip(b_row, t_row):
            a = max(b, t)
            colour = tuple(round(bc + (tc - bc) * (t / a if a else 0)) for bc, tc in zip(body_colour, trim_colour))
            row.append(colour + (round(a * 255),))
        rows.append(row)
    return rows


def lantern(s, swing):
    """A round lantern hanging from the top centre, turned by `swing` radians."""
    top = (22.5 * s, 0)

    def turned(shape):
        cos, sin = math.cos(-swing), math.sin(-swing)

        def inside(x, y):
            dx, dy = x - top[0], y - top[1]
            return shape(top[0] + dx * cos - dy * sin, top[1] + dx * sin + dy * cos)
        return inside

    body = ellipse(22.5 * s, 27 * s, 14 * s, 12 * s)
    caps = union(rounded_rect(16.5 * s, 12 * s, 28.5 * s, 16.5 * s, 1.5 * s),
                 rounded_rect(16.5 * s, 37.5 * s, 28.5 * s, 42 * s, 1.5 * s))
    tassel = segment(22.5 * s, 42 * s, 22.5 * s, 49 * s, 1 * s)
    cord = segment(22.5 * s, 0, 22.5 * s, 12 * s, 0.6 * s)
    ribs = union(*[minus(ellipse(22.5 * s, 27 * s, w * s, 12 * s), ellipse(22.5 * s, 27 * s, (w - 0.8) * s, 12 * s))
                   for w in (5, 10)])
    return turned(union(body, cord, tassel)), turned(union(caps, ribs, cord, tassel))


def festoon(s):
    string = union(*[segment((x0 * s), (y0 * s), (x1 * s), (y1 * s), 0.6 * s)
                     for x0, y0, x1, y1 in ((0, 8, 36, 18), (36, 18, 73, 22), (73, 22, 110, 18), (110, 18, 146, 8))])
    lights = union(*[ellipse(x * s, (y + 7) * s, 5 * s, 6 * s) for x, y in ((18, 13), (54, 20), (92, 20), (128, 13))])
    return string, lights


def guide(s):
    """A dashed circle and the finger drawing it."""
    c, r = 100 * s, 60 * s
    dashes = union(*[segment(c + math.cos(a) * r, 90 * s + math.sin(a) * r, c + math.cos(a + 0.18) * r,
                             90 * s + math.sin(a + 0.18) * r, 2 * s) for a in [k * 0.36 for k in range(16)]])
    finger = union(rounded_rect(142 * s, 118 * s, 156 * s, 170 * s, 7 * s),
                   rounded_rect(136 * s, 150 * s, 176 * s, 196 * s, 12 * s))
    nail = ellipse(149 * s, 124 * s, 4 * s, 4.5 * s)
    arrow = polygon([(c + r - 8 * s, 90 * s - 2 * s), (c + r + 8 * s, 90 * s - 2 * s), (c + r, 90 * s + 10 * s)])
    return union(dashes, minus(finger, nail), arrow)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                             "resources")
    os.makedirs(out, exist_ok=True)
    s = S
    images = {
        "refresh_line": (1 * s, 2 * s, [[STRING + (255,)] * s] * (2 * s)),
        "nav_bg": (320 * s, 51 * s, [[(0xD8, 0xD8, 0xD8, 255)] * (320 * s)] * s +
                   [[(0xF7, 0xF7, 0xF7, 255)] * (320 * s)] * (50 * s)),
        "all_view_bg": (4 * s, 4 * s, [[WHITE + (255,)] * (4 * s)] * (4 * s)),
        "draw_error_guide": (200 * s, 200 * s, glyph_on_clear(guide(s), 200 * s, 200 * s, WHITE)),
    }
    string, lights = festoon(s)
    images["refresh_top_pic"] = (146 * s, 67 * s, two_tone(string, lights, 146 * s, 67 * s, STRING, RED))
    for n, swing in enumerate((0.0, 0.12, -0.12), 1):
        body, trim = lantern(s, swing)
        images["refresh_lantern%d" % n] = (45 * s, 51 * s, two_tone(body, trim, 45 * s, 51 * s, RED, GOLD))
    write_images(out, images)


if __name__ == "__main__":
    main()
