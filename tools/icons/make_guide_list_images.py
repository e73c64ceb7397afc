#!/usr/bin/env python3
"""Draws the pictures of the guide lists and writes them into resources/ as 2x PNG files:

    btn_border          the ground of a guide row's delete and download buttons: a white square
                        in a 1-point orange frame, 10 points square (stretched by its cap insets)
    default_book_cover  the cover of a guide whose own cover has not come: a light page in a
                        1-point grey frame with a darker title band and two text lines,
                        78 x 110 points

Deterministic, like make_icons.py, whose PNG writer it uses.

    python3 tools/icons/make_guide_list_images.py [output folder]   (default: the repository's resources/)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import png_bytes  # noqa: E402

SCALE = 2
ORANGE = (0xFA, 0x9F, 0x00)
WHITE = (0xFF, 0xFF, 0xFF)
FRAME = (0xD0, 0xD0, 0xD0)
PAGE = (0xEE, 0xEE, 0xEE)
TITLE = (0xC4, 0xC4, 0xC4)
TEXT = (0xD6, 0xD6, 0xD6)


def picture(width, height, colour_at):
    """An opaque picture: colour_at(x, y) for each pixel."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        for x in range(width):
            raw.extend(colour_at(x, y))
            raw.append(255)
    return png_bytes(width, height, raw)


def inside(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def button_border():
    s, size = SCALE, 10 * SCALE

    def colour(x, y):
        return WHITE if inside(x, y, s, s, size - 1 - s, size - 1 - s) else ORANGE
    return picture(size, size, colour)


def book_cover():
    s, width, height = SCALE, 78 * SCALE, 110 * SCALE

    def colour(x, y):
        if not inside(x, y, s, s, width - 1 - s, height - 1 - s):
            return FRAME
        if inside(x, y, 12 * s, 30 * s, 66 * s - 1, 42 * s - 1):
            return TITLE
        if inside(x, y, 20 * s, 50 * s, 58 * s - 1, 54 * s - 1) or inside(x, y, 20 * s, 59 * s, 58 * s - 1, 63 * s - 1):
            return TEXT
        return PAGE
    return picture(width, height, colour)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    for name, data in (("btn_border", button_border()), ("default_book_cover", book_cover())):
        path = os.path.join(out, "%s@2x.png" % name)
        with open(path, "wb") as f:
            f.write(data)
        print(os.path.normpath(path))


if __name__ == "__main__":
    main()
