#!/usr/bin/env python3
"""Draws the pictures of the welcome tour (and the navigation bar's pre-7.0 picture) and writes them into resources/ as 1x PNG files.

Flat shapes in the application's colours: the small dot of the base icons, the globe, the
round feature pictures, the caption and focus marks, the counter of 40 steps, the cover and
the start button's background. Deterministic: running it again changes no file unless the
drawing here changes.

    python3 tools/icons/make_welcome_images.py [output folder]   (default: resources/)

Pure Python 3 with zlib; no imaging library is needed.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import png_bytes  # noqa: E402

ORANGE = (0xF3, 0x9C, 0x11)
GREEN = (0x1F, 0xA8, 0x5E)
BLUE = (0x3A, 0x8E, 0xD8)
GREY = (0xA4, 0xA4, 0xA4)
DARK = (0x60, 0x60, 0x60)
WHITE = (0xFF, 0xFF, 0xFF)


def png(width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x + 0.5, y + 0.5))
    return png_bytes(width, height, raw)


def disc(size, colour, ring=None):
    r = size / 2

    def pixel(x, y):
        d = ((x - r) ** 2 + (y - r) ** 2) ** 0.5
        if d > r:
            return (0, 0, 0, 0)
        if ring and d > r - 4:
            return ring + (255,)
        return colour + (255,)
    return size, size, pixel


def rect(width, height, colour, alpha=255):
    return width, height, lambda x, y: colour + (alpha,)


def globe(size):
    r = size / 2

    def pixel(x, y):
        d = ((x - r) ** 2 + (y - r) ** 2) ** 0.5
        if d > r:
            return (0, 0, 0, 0)
        land = (int(x / 12) * 7 + int(y / 12) * 3) % 5 == 0
        return (GREEN if land else BLUE) + (255,)
    return size, size, pixel


def counter(step):
    # A bar that fills from the left as the count runs up.
    def pixel(x, y):
        return (ORANGE if x < 60 * step / 40 else GREY) + (255,)
    return 60, 12, pixel


def gradient(width, height):
    def pixel(x, y):
        t = y / height
        return (int(0xF3 - 0x20 * t), int(0x9C - 0x20 * t), 0x11, 255)
    return width, height, pixel


def images():
    yield "welcome_base1", disc(30, GREY)
    yield "welcome_base2", disc(80, WHITE)
    yield "welcome_earth", globe(140)
    yield "welcome_text1", rect(40, 14, ORANGE)
    yield "welcome_text2", rect(40, 14, DARK)
    for i, colour in enumerate((ORANGE, GREEN, BLUE), 1):
        yield "welcome_focus%d" % i, disc(14, colour)
    yield "welcome_play", disc(80, ORANGE, ring=DARK)
    yield "welcome_eat", disc(80, GREEN, ring=DARK)
    yield "welcome_hotel", disc(80, BLUE, ring=DARK)
    yield "welcome_detail", disc(80, GREY, ring=DARK)
    yield "welcome_user", disc(80, ORANGE, ring=GREEN)
    for n in range(1, 41):
        yield "welcome_num_%d" % n, counter(n)
    yield "welcome_cover", rect(200, 130, BLUE)
    yield "welcome_buttonBG", gradient(210, 47)
    # The navigation bar's picture on systems before 7.0 (it reaches under the status bar).
    yield "poi_top_nav_bg", rect(320, 64, (0xF7, 0xF7, 0xF7))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, pixel) in images():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(w, h, pixel))


if __name__ == "__main__":
    main()
