#!/usr/bin/env python3
"""Draws the pictures of a destination's guide chapters and head and writes them into
resources/ as 2x PNG files:

    icon_overview, icon_map, icon_lightspot, icon_view, icon_hotel, icon_food, icon_shopping,
    icon_play, icon_plan, icon_jieri, icon_information, icon_traffic_neibu, icon_traffic_waibu,
    icon_travel, icon_youji, icon_default
                         the chapter buttons' icons, orange glyphs 24 x 25 points
    home_icon_border     a chapter button's frame, 70 points square, stretched at its middle
                         to the button
    content_tit_bg       a chapter line's ground with its bottom line, 300 x 40 points
    home_btn_bg          the orange disc behind the head's buttons, 24 points square
    back_icon_white      the head's back chevron, white with a soft shadow, 12 x 20 points
    catalog_head_bg1..3  the head's pictures while the destination's own loads, 320 x 200 points
    logo                 the mark under a chapter group, 64 x 20 points
    weathericon_sunny, _cloudy, _cloud, _snow, _rain, _fog, _wind, _snow&rain, _lightning,
    _partlycloudysun     the weather types' icons, white glyphs 40 x 36 points like weathericon_none

    python3 tools/icons/make_chapter_images.py [output folder]   (default: the repository's resources/)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_account_images import frame, minus, rounded_rect  # noqa: E402
from make_icons import circle, ellipse, polygon, ring, segment, star, union  # noqa: E402
from make_list_images import coverage, glyph_on_clear, write_images  # noqa: E402

S = 2
ORANGE = (0xF3, 0x9C, 0x11)
WHITE = (0xFF, 0xFF, 0xFF)
BORDER = (0xE3, 0xE3, 0xE3)


def p(points, s):
    return polygon([(x * s, y * s) for x, y in points])


def line(s, x0, y0, x1, y1, w=1.2):
    return segment(x0 * s, y0 * s, x1 * s, y1 * s, w * s)


# ---- Chapter icons: 24 x 25 points ----------------------------------------------------------

def chapter_glyphs(s):
    c = 12
    return {
        "icon_overview": union(ring(c * s, 12.5 * s, 10 * s, 8.5 * s), circle(c * s, 8 * s, 1.5 * s),
                               line(s, c, 11, c, 18, 1.3)),
        "icon_map": union(line(s, 2, 6, 8, 3), line(s, 8, 3, 16, 6), line(s, 16, 6, 22, 3), line(s, 22, 3, 22, 19),
                          line(s, 22, 19, 16, 22), line(s, 16, 22, 8, 19), line(s, 8, 19, 2, 22), line(s, 2, 22, 2, 6),
                          line(s, 8, 3, 8, 19), line(s, 16, 6, 16, 22)),
        "icon_lightspot": star(c * s, 13 * s, 11 * s, 4.6 * s),
        "icon_view": union(p([(1, 21), (9, 7), (15, 16), (18, 12), (23, 21)], s), circle(18 * s, 6 * s, 2.5 * s)),
        "icon_hotel": union(line(s, 3, 6, 3, 21), line(s, 21, 14, 21, 21), p([(3, 14), (21, 14), (21, 17), (3, 17)], s),
                            circle(7.5 * s, 11 * s, 2.5 * s), p([(11, 9), (20, 9), (21, 13.5), (11, 13.5)], s)),
        "icon_food": union(line(s, 6, 3, 6, 22), line(s, 3, 3, 3, 9), line(s, 9, 3, 9, 9), line(s, 3, 9, 9, 9),
                           ellipse(17 * s, 8 * s, 3.5 * s, 6 * s), line(s, 17, 12, 17, 22)),
        "icon_shopping": union(minus(rounded_rect(3 * s, 8 * s, 21 * s, 23 * s, 2 * s),
                                     rounded_rect(5 * s, 10 * s, 19 * s, 21 * s, 1 * s)),
                               minus(ring(c * s, 8 * s, 5 * s, 3.6 * s), lambda x, y: y > 8 * s)),
        "icon_play": union(ring(c * s, 12.5 * s, 10 * s, 8.5 * s), p([(9.5, 7.5), (17, 12.5), (9.5, 17.5)], s)),
        "icon_plan": union(frame(3 * s, 4 * s, 21 * s, 22 * s, 0.7 * s), line(s, 3, 9, 21, 9),
                           line(s, 8, 2, 8, 6), line(s, 16, 2, 16, 6), circle(8 * s, 14 * s, 1.5 * s),
                           circle(c * s, 14 * s, 1.5 * s), circle(16 * s, 14 * s, 1.5 * s), circle(8 * s, 18 * s, 1.5 * s)),
        "icon_jieri": union(ellipse(c * s, 10 * s, 7 * s, 8 * s), p([(10, 17.5), (14, 17.5), (12, 20)], s),
                            line(s, 12, 20, 12, 24, 0.6)),
        "icon_information": union(ring(c * s, 12.5 * s, 10 * s, 8.5 * s), circle(c * s, 7.5 * s, 1.6 * s),
                                  line(s, c, 11, c, 18, 1.5)),
        # The traffic icons keep their crossed names: the chapters ask for them that way.
        "icon_traffic_neibu": union(p([(2, 13), (22, 13), (15, 8), (9, 8)], s), rounded_rect(1 * s, 12 * s, 23 * s, 18 * s, 1.5 * s),
                                    circle(6 * s, 19 * s, 2.5 * s), circle(18 * s, 19 * s, 2.5 * s)),
        "icon_traffic_waibu": union(p([(12, 1), (14, 9), (23, 14), (23, 16), (14, 13), (13.5, 19), (16, 21.5), (16, 23),
                                       (12, 22), (8, 23), (8, 21.5), (10.5, 19), (10, 13), (1, 16), (1, 14), (10, 9)], s)),
        "icon_travel": union(minus(rounded_rect(2 * s, 7 * s, 22 * s, 22 * s, 2 * s), rounded_rect(4 * s, 9 * s, 20 * s, 20 * s, 1 * s)),
                             frame(8 * s, 3 * s, 16 * s, 7 * s, 0.8 * s), line(s, 2, 13, 22, 13)),
        "icon_youji": union(p([(4, 19), (17, 6), (20, 9), (7, 22), (3, 23)], s), line(s, 3, 23, 21, 23, 0.8)),
        "icon_default": union(circle(6 * s, 12.5 * s, 2 * s), circle(c * s, 12.5 * s, 2 * s), circle(18 * s, 12.5 * s, 2 * s)),
    }


# ---- Weather icons: 40 x 36 points ----------------------------------------------------------

def sun(s, cx, cy, r):
    rays = union(*[segment(cx + math.cos(a) * (r + 2.5 * s), cy + math.sin(a) * (r + 2.5 * s),
                           cx + math.cos(a) * (r + 5.5 * s), cy + math.sin(a) * (r + 5.5 * s), 1.2 * s)
                   for a in [k * math.pi / 4 for k in range(8)]])
    return union(circle(cx, cy, r), rays)


def cloud(s, dx=0, dy=0, k=1.0):
    def at(x, y):
        return (dx + 20 + (x - 20) * k) * s, (dy + 18 + (y - 18) * k) * s
    (a, b), (c, d), (e, f) = at(13, 20), at(20, 14), at(27, 20)
    (g, h), (i, j) = at(13, 20), at(27, 27)
    return union(circle(a, b, 7 * s * k), circle(c, d, 9 * s * k), circle(e, f, 7 * s * k),
                 polygon([(g, h), (i, h), (i, j), (g, j)]))


def drops(s, y0):
    return union(*[segment((13 + 7 * n) * s, y0 * s, (11 + 7 * n) * s, (y0 + 4) * s, 1.1 * s) for n in range(3)])


def flakes(s, y0):
    return union(*[circle((13 + 7 * n) * s, (y0 + 2) * s, 1.6 * s) for n in range(3)])


def weather_glyphs(s):
    small = cloud(s, 0, -4, 0.9)
    return {
        "weathericon_sunny": sun(s, 20 * s, 18 * s, 7 * s),
        "weathericon_cloudy": union(cloud(s), sun(s, 27 * s, 10 * s, 4.5 * s)),
        "weathericon_cloud": union(cloud(s, -3, 2, 0.8), cloud(s, 4, -3, 0.8)),
        "weathericon_snow": union(small, flakes(s, 28)),
        "weathericon_rain": union(small, drops(s, 28)),
        "weathericon_fog": union(*[segment(7 * s, y * s, 33 * s, y * s, 1.3 * s) for y in (10, 16, 22, 28)]),
        "weathericon_wind": union(line(s, 5, 12, 26, 12), minus(ring(27 * s, 8 * s, 5 * s, 3.6 * s), lambda x, y: y < 8 * s and x < 27 * s),
                                  line(s, 5, 19, 32, 19), line(s, 5, 26, 22, 26),
                                  minus(ring(23 * s, 30 * s, 4 * s, 2.6 * s), lambda x, y: y > 30 * s and x < 23 * s)),
        "weathericon_snow&rain": union(small, circle(13 * s, 30 * s, 1.6 * s), line(s, 20, 28, 18, 32),
                                       circle(27 * s, 30 * s, 1.6 * s)),
        "weathericon_lightning": union(small, p([(21, 24), (16, 31), (20, 31), (17, 36), (25, 28), (21, 28), (23, 24)], s)),
        "weathericon_partlycloudysun": union(sun(s, 14 * s, 12 * s, 5 * s), cloud(s, 4, 4, 0.75)),
    }


# ---- The head -------------------------------------------------------------------------------

def landscape(width, height, sky_top, sky_bottom, hill, ridge):
    """A soft landscape: a sky in two tones, a far ridge and a near hill."""
    rows = []
    for y in range(height):
        t = y / (height - 1)
        sky = tuple(round(a + (b - a) * t) for a, b in zip(sky_top, sky_bottom))
        row = []
        for x in range(width):
            u = x / (width - 1)
            far = height * (0.55 + 0.08 * math.sin(u * 7.0 + 1.0) + 0.04 * math.sin(u * 17.0))
            near = height * (0.75 + 0.07 * math.sin(u * 4.0 + 2.5))
            colour = hill if y >= near else (ridge if y >= far else sky)
            row.append(colour + (255,))
        rows.append(row)
    return rows


def shadowed(shape, width, height, colour, offset, blur_alpha=0.35):
    """A white glyph over a soft dark copy of itself, so that it reads on any picture."""
    over = coverage(shape, width, height)
    under = coverage(lambda x, y: shape(x, y - offset) or shape(x - 1, y - offset) or shape(x + 1, y - offset),
                     width, height)
    rows = []
    for o_row, u_row in zip(over, under):
        row = []
        for o, u in zip(o_row, u_row):
            a = o + (1 - o) * u * blur_alpha
            if a == 0:
                row.append((0, 0, 0, 0))
                continue
            row.append(tuple(round(c * o / a) for c in colour) + (round(a * 255),))
        rows.append(row)
    return rows


def mark(s):
    """The application's mark beside three bars: a small compass and a rule."""
    c, r = 10 * s, 7 * s
    needle = union(polygon([(c, c - r), (c + r * 0.3, c), (c, c + r), (c - r * 0.3, c)]),
                   polygon([(c - r, c), (c, c - r * 0.3), (c + r, c), (c, c + r * 0.3)]))
    bars = union(*[segment(22 * s, y * s, x1 * s, y * s, 1 * s) for y, x1 in ((6, 60), (10, 52), (14, 44))])
    return union(ring(c, c, r + 1.5 * s, r + 0.4 * s), needle, bars)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                             "resources")
    os.makedirs(out, exist_ok=True)
    s = S
    images = {}
    for name, glyph in chapter_glyphs(s).items():
        images[name] = (24 * s, 25 * s, glyph_on_clear(glyph, 24 * s, 25 * s, ORANGE))
    for name, glyph in weather_glyphs(s).items():
        images[name] = (40 * s, 36 * s, shadowed(glyph, 40 * s, 36 * s, WHITE, 1 * s))
    images["home_icon_border"] = (70 * s, 70 * s, glyph_on_clear(
        minus(rounded_rect(0, 0, 70 * s, 70 * s, 4 * s), rounded_rect(1 * s, 1 * s, 69 * s, 69 * s, 3 * s)),
        70 * s, 70 * s, BORDER))
    images["content_tit_bg"] = (300 * s, 40 * s, [[(0xFF, 0xFF, 0xFF, 255)] * (300 * s)] * (39 * s) +
                                [[BORDER + (255,)] * (300 * s)] * s)
    images["home_btn_bg"] = (24 * s, 24 * s, glyph_on_clear(circle(12 * s, 12 * s, 12 * s), 24 * s, 24 * s, ORANGE))
    images["back_icon_white"] = (12 * s, 20 * s, shadowed(
        union(segment(10 * s, 2 * s, 2.5 * s, 9.5 * s, 1.4 * s), segment(2.5 * s, 9.5 * s, 10 * s, 17 * s, 1.4 * s)),
        12 * s, 20 * s, WHITE, 1 * s, 0.5))
    grounds = [((0x8E, 0xC5, 0xE8), (0xD8, 0xEC, 0xF6), (0x5B, 0x8C, 0x5A), (0x7F, 0xA8, 0x8C)),
               ((0xF2, 0xB2, 0x7A), (0xF8, 0xDD, 0xB6), (0x8A, 0x6A, 0x55), (0xB0, 0x8E, 0x73)),
               ((0x9A, 0xA8, 0xC8), (0xD9, 0xDE, 0xEA), (0x5C, 0x66, 0x80), (0x86, 0x90, 0xA8))]
    for n, (top, bottom, hill, ridge) in enumerate(grounds, 1):
        images["catalog_head_bg%d" % n] = (320 * s, 200 * s, landscape(320 * s, 200 * s, top, bottom, hill, ridge))
    images["logo"] = (64 * s, 20 * s, glyph_on_clear(mark(s), 64 * s, 20 * s, (0xC8, 0xC8, 0xC8)))
    write_images(out, images)


if __name__ == "__main__":
    main()
