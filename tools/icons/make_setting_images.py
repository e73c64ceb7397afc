#!/usr/bin/env python3
"""Draws the icons of the applications the settings tab recommends and writes them into
resources/ as 2x PNG files, 48 points square: a white glyph on an orange tile with rounded
corners.

    app_recmd_map      the map application (a pin)
    app_recmd_hotel    the hotel application (a bed)

    python3 tools/icons/make_setting_images.py [output folder]   (default: the repository's resources/)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import circle, polygon, segment, union  # noqa: E402
from make_list_images import coverage, write_images  # noqa: E402

ORANGE = (0xF3, 0x9C, 0x11)
WHITE = (0xFF, 0xFF, 0xFF)
S = 2
SIDE = 48 * S


def tile(x, y):
    """A square with corners rounded by 10 points."""
    r = 10 * S
    cx = min(max(x, r), SIDE - r)
    cy = min(max(y, r), SIDE - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def on_tile(glyph):
    rows = []
    for tile_row, glyph_row in zip(coverage(tile, SIDE, SIDE), coverage(glyph, SIDE, SIDE)):
        rows.append([tuple(round(o + (w - o) * g) for w, o in zip(WHITE, ORANGE)) + (round(t * 255),)
                     for t, g in zip(tile_row, glyph_row)])
    return rows


def pin():
    head = circle(24 * S, 20 * S, 9 * S)
    hole = circle(24 * S, 20 * S, 3.5 * S)
    point = polygon([(16.5 * S, 24 * S), (31.5 * S, 24 * S), (24 * S, 38 * S)])
    return lambda x, y: (head(x, y) or point(x, y)) and not hole(x, y)


def bed():
    return union(segment(12 * S, 16 * S, 12 * S, 36 * S, 1.6 * S), segment(36 * S, 27 * S, 36 * S, 36 * S, 1.6 * S),
                 polygon([(12 * S, 27 * S), (36 * S, 27 * S), (36 * S, 31 * S), (12 * S, 31 * S)]),
                 circle(17 * S, 23 * S, 3 * S),
                 polygon([(22 * S, 20 * S), (34 * S, 20 * S), (36 * S, 26 * S), (22 * S, 26 * S)]))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                             "resources")
    os.makedirs(out, exist_ok=True)
    write_images(out, {"app_recmd_map": (SIDE, SIDE, on_tile(pin())), "app_recmd_hotel": (SIDE, SIDE, on_tile(bed()))})


if __name__ == "__main__":
    main()
