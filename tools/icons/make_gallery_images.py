#!/usr/bin/env python3
"""Draws the pictures of a place's comments and its photo gallery and writes them into
resources/ as 2x PNG files: the thumbnail and photo placeholders, the four default portraits,
the gallery's top shadow, the panel's handle line, tab and arrow, and the back button over
photos. Plain shapes, drawn the same on every run (the drawing helpers are the place
pictures').

    python3 tools/icons/make_gallery_images.py [output folder]   (default: the repository's resources/)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_place_images import png, rounded, shape, chevron  # noqa: E402

PLACEHOLDER = (0xE4, 0xE4, 0xE4)
MOUNTAIN = (0xC8, 0xC8, 0xC8)
WHITE = (0xFF, 0xFF, 0xFF)
PORTRAITS = [(0x8E, 0xC5, 0xE8), (0xF3, 0xB4, 0x6A), (0x9C, 0xD0, 0x8F), (0xD9, 0x9A, 0xC4)]


def picture_placeholder(w, h):
    # A grey card with a pale sun and two hills: "a picture comes here".
    def pixel(x, y):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        if (u - 0.68) ** 2 + (v - 0.32) ** 2 <= 0.008:
            return (*WHITE, 255)
        if v > 0.78 - 0.35 * max(0.0, 1 - abs(u - 0.35) / 0.35) or v > 0.8 - 0.22 * max(0.0, 1 - abs(u - 0.75) / 0.3):
            return (*MOUNTAIN, 255)
        return (*PLACEHOLDER, 255)
    return pixel


def portrait(color):
    # A round face over round shoulders on a coloured disc.
    def pixel(x, y):
        cx, cy, r = 30, 30, 30
        if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 > r * r:
            return (0, 0, 0, 0)
        head = (x + 0.5 - 30) ** 2 + (y + 0.5 - 24) ** 2 <= 100
        body = (x + 0.5 - 30) ** 2 + (y + 0.5 - 58) ** 2 <= 400
        return (*WHITE, 255) if head or body else (*color, 255)
    return pixel


def back_over_photo(x, y):
    # A white "<" on a dark disc.
    if 22 <= x < 38 and 16 <= y < 44 and chevron(16, 28, 2.5)(38 - x - 0.5, y - 16 + 0.5):
        return (*WHITE, 255)
    return (0, 0, 0, 110) if rounded(60, 60, 30)(x + 0.5, y + 0.5) else (0, 0, 0, 0)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
    s = 2
    images = {
        "notes_cover180": (90, 90, picture_placeholder(180, 180)),
        "default_image": (77, 77, picture_placeholder(154, 154)),
        "pic_view_topshadow": (2, 200, lambda x, y: (0, 0, 0, int(150 * (1 - y / 400)))),
        "pic_view_list_btn_bgline": (2, 5, lambda x, y: (0xF3, 0x9C, 0x11, 255) if y >= 6 else (0, 0, 0, 0)),
        "pic_view_list_btn_bg": (44, 24, shape((0xF3, 0x9C, 0x11), lambda x, y: rounded(88, 60, 10)(x, y) and y < 48)),
        "pic_view_list_btn_up": (14, 8, shape(WHITE, lambda x, y: abs(abs(x - 14) - y * 0.875) <= 2.2 and y <= 16)),
        "icon_back_overpic": (30, 30, back_over_photo),
    }
    for i, color in enumerate(PORTRAITS):
        images["default_user_icon_%02d" % (i + 1)] = (30, 30, portrait(color))
    for name, (w, h, pixel) in images.items():
        png(os.path.join(out, name + "@2x.png"), w * s, h * s, pixel)


if __name__ == "__main__":
    main()
