#!/usr/bin/env python3
"""Draws the pictures of the place sections and the hotel-date calendar and writes them into
resources/ as 2x PNG files: rating stars, the head's phone, map and shadow pictures, lines,
the show-more and recommendation marks, the date bar's icons, the booking pill, the ticket
arrow, the calendar's button backgrounds, day selections and callout. Plain shapes, drawn the
same on every run.

    python3 tools/icons/make_place_images.py [output folder]   (default: the repository's resources/)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import png_bytes  # noqa: E402

ORANGE = (0xF3, 0x9C, 0x11)
GREY = (0xC8, 0xC8, 0xC8)
WHITE = (0xFF, 0xFF, 0xFF)


def png(path, w, h, pixel):
    rows = b""
    for y in range(h):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(w))
    with open(path, "wb") as f:
        f.write(png_bytes(w, h, rows))


def solid(color, alpha=255):
    return lambda x, y: (*color, alpha)


def shape(color, inside):
    return lambda x, y: (*color, 255) if inside(x + 0.5, y + 0.5) else (0, 0, 0, 0)


def star(cx, cy, r):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))

    def inside(x, y):
        n, hit = len(pts), False
        for i in range(n):
            (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                hit = not hit
        return hit
    return inside


def rounded(w, h, r):
    def inside(x, y):
        cx = min(max(x, r), w - r)
        cy = min(max(y, r), h - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def chevron(w, h, t):
    # A ">" of stroke t.
    def inside(x, y):
        d = abs(y - h / 2) * (w * 0.6) / (h / 2)
        return abs(x - (w * 0.2 + (w * 0.6 - d))) <= t
    return inside


def handset(x, y):
    # A telephone handset: two rounded ends joined by a curved grip, on a 40-pixel square.
    ear = (x - 10) ** 2 + (y - 9) ** 2 <= 36
    mouth = (x - 30) ** 2 + (y - 31) ** 2 <= 36
    grip = abs(math.hypot(x - 34, y - 6) - 22) <= 3.2 and x < 30 and y > 8
    return ear or mouth or grip


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
    s = 2
    images = {
        "rank_icon": (12, 12, shape(GREY, star(12, 12, 11.5))),
        "rank_highlight": (12, 12, shape(ORANGE, star(12, 12, 11.5))),
        "poi_tel_icon": (20, 20, shape(WHITE, handset)),
        "poi_map_icon": (14, 20, shape(WHITE, lambda x, y: (x - 14) ** 2 + (y - 14) ** 2 <= 120 or (abs(x - 14) < (40 - y) * 0.4 and 14 < y < 38))),
        "mddhome_subtitle_shadow": (2, 60, lambda x, y: (0, 0, 0, int(150 * y / 120))),
        "sep_line_horizontal": (1, 1, solid((0xDF, 0xDF, 0xDF))),
        "line_bg": (1, 1, solid((0xDF, 0xDF, 0xDF))),
        "poi_more_icon": (20, 10, shape((0xA4, 0xA4, 0xA4), lambda x, y: abs(x - 20) - 2 <= 20 - y * 1.8 and abs(x - 20) + 4 >= 20 - y * 1.8)),
        "icon_poi_recommed": (12, 12, shape(ORANGE, star(12, 12, 11.5))),
        "poi_cal_icon": (18, 18, shape(ORANGE, lambda x, y: (4 <= x <= 32 and 6 <= y <= 32) and not (8 <= x <= 28 and 14 <= y <= 28))),
        "poi_arrow_icon": (8, 14, shape((0xA4, 0xA4, 0xA4), chevron(16, 28, 2.5))),
        "arrow": (8, 14, shape((0xA4, 0xA4, 0xA4), chevron(16, 28, 2.5))),
        # Drawn at the sizes they are shown at, since image views scale rather than stretch.
        "btn_bg": (60, 29, shape(ORANGE, rounded(120, 58, 6))),
        "DSLCalendarButtonCancelBackground": (148, 35, lambda x, y: (*ORANGE, 255) if not rounded(292, 66, 6)(x - 1.5, y - 1.5) and rounded(296, 70, 8)(x + 0.5, y + 0.5) else (255, 255, 255, 255 if rounded(296, 70, 8)(x + 0.5, y + 0.5) else 0)),
        "DSLCalendarButtonConfirmBackground": (148, 35, shape(ORANGE, rounded(296, 70, 8))),
        "DSLCalendarDaySelection": (46, 44, shape(ORANGE, rounded(92, 88, 16))),
        "DSLCalendarDaySelection-left": (46, 44, shape(ORANGE, lambda x, y: x > 40 or rounded(92, 88, 16)(x, y))),
        "DSLCalendarDaySelection-middle": (46, 44, solid(ORANGE)),
        "DSLCalendarDaySelection-right": (46, 44, shape(ORANGE, lambda x, y: x < 52 or rounded(92, 88, 16)(x, y))),
        "DSLCalendarDayCallout": (76, 99, shape(ORANGE, lambda x, y: rounded(152, 110, 16)(x, y) or (abs(x - 76) < (150 - y) * 0.6 and y < 140))),
    }
    for name, (w, h, pixel) in images.items():
        png(os.path.join(out, name + "@2x.png"), w * s, h * s, pixel)


if __name__ == "__main__":
    main()
