#!/usr/bin/env python3
"""Draws the pictures of the welcome tour (and the navigation bar's pre-7.0 picture) and writes
them into resources/: the tour's as 2x PNG files, smooth-edged, the bar's as a 1x PNG file.

    welcome_base1        a step of the tour at rest: a pale dot, 30 points
    welcome_base2        the white disc behind a grown picture, 80 points
    welcome_earth        the globe: seas, continents and a meridian, 140 points
    welcome_text1, _2    the tags beside the globe (an orange and a grey one), 40 x 14 points
    welcome_focus1..3    the rings that flash on the globe, 14 points
    welcome_play, _eat, _hotel, _detail, _user
                         the feature pictures: a white glyph (a flag, a bowl, a bed, a note, two
                         travellers) on a disc of the feature's colour, 80 points
    welcome_num_1..40    the travellers' counter filling up, 60 x 12 points
    welcome_cover        the guide's cover: a landscape card with rounded corners, 200 x 130
    welcome_buttonBG     the start button's ground: orange, rounded, 210 x 47 points
    poi_top_nav_bg       the navigation bar on systems before 7.0 (under the status bar too)

Deterministic: running it again changes no file unless the drawing here changes.

    python3 tools/icons/make_welcome_images.py [output folder]   (default: resources/)

Pure Python 3 with zlib; no imaging library is needed.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_account_images import minus, rounded_rect  # noqa: E402
from make_icons import circle, ellipse, png_bytes, polygon, ring, segment, union  # noqa: E402
from make_list_images import coverage, glyph_on_clear, write_images  # noqa: E402

S = 2
ORANGE = (0xF3, 0x9C, 0x11)
GREEN = (0x1F, 0xA8, 0x5E)
BLUE = (0x3A, 0x8E, 0xD8)
SEA = (0x5B, 0xA8, 0xE0)
LAND = (0x6C, 0xC0, 0x7A)
GREY = (0xA4, 0xA4, 0xA4)
PALE = (0xDD, 0xDD, 0xDD)
DARK = (0x60, 0x60, 0x60)
WHITE = (0xFF, 0xFF, 0xFF)


def layered(width, height, layers):
    """Shapes painted in order over a clear ground: [(shape, colour)], smooth-edged."""
    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for shape, colour in layers:
        for y, row in enumerate(coverage(shape, width, height)):
            out = rows[y]
            for x, c in enumerate(row):
                if c == 0:
                    continue
                r, g, b, a = out[x]
                a0 = a / 255
                a1 = c + a0 * (1 - c)
                mix = [(colour[k] * c + (r, g, b)[k] * a0 * (1 - c)) / a1 for k in range(3)]
                out[x] = (round(mix[0]), round(mix[1]), round(mix[2]), round(a1 * 255))
    return rows


def disc(side, colour, glyph=None):
    r = side * S / 2
    layers = [(circle(r, r, r), colour)]
    if glyph:
        layers.append((glyph, WHITE))
    return side * S, side * S, layered(side * S, side * S, layers)


def globe():
    side = 140 * S
    c = side / 2
    sea = circle(c, c, c)
    lands = [ellipse(c - 30 * S, c - 25 * S, 26 * S, 18 * S), ellipse(c - 18 * S, c + 22 * S, 14 * S, 26 * S),
             ellipse(c + 30 * S, c - 18 * S, 30 * S, 16 * S), ellipse(c + 28 * S, c + 30 * S, 16 * S, 12 * S)]
    land = lambda x, y: sea(x, y) and any(l(x, y) for l in lands)
    meridian = lambda x, y: sea(x, y) and abs(((x - c) / (0.45 * c)) ** 2 + ((y - c) / c) ** 2 - 1) < 0.03
    return side, side, layered(side, side, [(sea, SEA), (land, LAND), (meridian, (0x8C, 0xC4, 0xEC))])


def tag(colour):
    w, h = 40 * S, 14 * S
    body = rounded_rect(0, 0, w, h, 7 * S)
    dots = union(*[circle((10 + 10 * k) * S, 7 * S, 1.8 * S) for k in range(3)])
    return w, h, layered(w, h, [(body, colour), (dots, WHITE)])


def focus(colour):
    side = 14 * S
    r = side / 2
    return side, side, layered(side, side, [(ring(r, r, r, r - 2.5 * S), colour), (circle(r, r, 2.5 * S), colour)])


def glyphs():
    c = 40 * S
    flag = union(segment(28 * S, 22 * S, 28 * S, 60 * S, 2 * S),
                 polygon([(29 * S, 22 * S), (56 * S, 28 * S), (29 * S, 40 * S)]))
    bowl = union(minus(circle(c, 42 * S, 20 * S), lambda x, y: y < 44 * S), segment(18 * S, 44 * S, 62 * S, 44 * S, 1.6 * S),
                 segment(30 * S, 18 * S, 40 * S, 38 * S, 1.5 * S), segment(40 * S, 16 * S, 46 * S, 38 * S, 1.5 * S))
    bed = union(segment(20 * S, 26 * S, 20 * S, 56 * S, 2 * S), segment(60 * S, 44 * S, 60 * S, 56 * S, 2 * S),
                polygon([(20 * S, 44 * S), (60 * S, 44 * S), (60 * S, 50 * S), (20 * S, 50 * S)]),
                circle(28 * S, 38 * S, 5 * S), polygon([(35 * S, 33 * S), (58 * S, 33 * S), (60 * S, 43 * S), (35 * S, 43 * S)]))
    note = union(minus(rounded_rect(24 * S, 18 * S, 56 * S, 62 * S, 4 * S), rounded_rect(28 * S, 22 * S, 52 * S, 58 * S, 2 * S)),
                 *[segment(32 * S, y * S, 48 * S, y * S, 1.5 * S) for y in (31, 39, 47)])
    people = union(circle(32 * S, 30 * S, 7 * S), minus(ellipse(32 * S, 56 * S, 13 * S, 14 * S), lambda x, y: y > 56 * S),
                   circle(50 * S, 32 * S, 6 * S), minus(ellipse(50 * S, 56 * S, 11 * S, 12 * S), lambda x, y: y > 56 * S))
    return flag, bowl, bed, note, people


def counter(step):
    w, h = 60 * S, 12 * S
    track = rounded_rect(0, 3 * S, w, 9 * S, 3 * S)
    filled = w * step / 40
    bar = lambda x, y: x <= filled and track(x, y)
    return w, h, layered(w, h, [(track, PALE), (bar, ORANGE)])


def cover():
    w, h = 200 * S, 130 * S
    card = rounded_rect(0, 0, w, h, 8 * S)
    rows = []
    shape = coverage(card, w, h)
    for y in range(h):
        t = y / (h - 1)
        sky = (round(0x9C + (0xDD - 0x9C) * t), round(0xCB + (0xEE - 0xCB) * t), round(0xEC + (0xF7 - 0xEC) * t))
        row = []
        for x in range(w):
            u = x / (w - 1)
            far = h * (0.55 + 0.08 * math.sin(u * 7 + 1))
            near = h * (0.72 + 0.06 * math.sin(u * 4 + 2.5))
            colour = (0x4E, 0x9A, 0x5C) if y >= near else ((0x86, 0xBC, 0x8E) if y >= far else sky)
            if (x - w * 0.75) ** 2 + (y - h * 0.3) ** 2 <= (11 * S) ** 2 and y < far:
                colour = (0xFF, 0xD0, 0x5A)
            row.append(colour + (round(shape[y][x] * 255),))
        rows.append(row)
    return w, h, rows


def button():
    w, h = 210 * S, 47 * S
    shape = coverage(rounded_rect(0, 0, w, h, 6 * S), w, h)
    rows = []
    for y in range(h):
        t = y / (h - 1)
        colour = (round(0xF6 - 0x18 * t), round(0xA5 - 0x1C * t), round(0x1E - 0x0C * t))
        rows.append([colour + (round(c * 255),) for c in shape[y]])
    return w, h, rows


def images():
    flag, bowl, bed, note, people = glyphs()
    yield "welcome_base1", disc(30, PALE, ring(15 * S, 15 * S, 15 * S, 12 * S))
    yield "welcome_base2", disc(80, WHITE)
    yield "welcome_earth", globe()
    yield "welcome_text1", tag(ORANGE)
    yield "welcome_text2", tag(GREY)
    for i, colour in enumerate((ORANGE, GREEN, BLUE), 1):
        yield "welcome_focus%d" % i, focus(colour)
    yield "welcome_play", disc(80, ORANGE, flag)
    yield "welcome_eat", disc(80, GREEN, bowl)
    yield "welcome_hotel", disc(80, BLUE, bed)
    yield "welcome_detail", disc(80, DARK, note)
    yield "welcome_user", disc(80, (0xE8, 0x6A, 0x5C), people)
    for n in range(1, 41):
        yield "welcome_num_%d" % n, counter(n)
    yield "welcome_cover", cover()
    yield "welcome_buttonBG", button()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    drawn = dict(images())
    write_images(out, drawn)
    # The 1x pictures these replace would only be found where no 2x one is.
    for name in drawn:
        old = os.path.join(out, name + ".png")
        if os.path.exists(old):
            os.remove(old)
    # The navigation bar's picture on systems before 7.0 (it reaches under the status bar).
    raw = bytearray()
    for _ in range(64):
        raw.append(0)
        raw.extend(bytes((0xF7, 0xF7, 0xF7, 0xFF)) * 320)
    with open(os.path.join(out, "poi_top_nav_bg.png"), "wb") as f:
        f.write(png_bytes(320, 64, raw))


if __name__ == "__main__":
    main()
