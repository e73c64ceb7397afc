#!/usr/bin/env python3
"""Draws the pictures of the maps and writes them into resources/ as 2x PNG files:

    map_poi_bg[_hot][_selected]       a place pin's body: a drop, orange (red when hot, blue or
                                      dark red when selected), 30 x 40 points
    map_poi_food|hotel|view[_selected] the pin's white glyph (fork and knife, bed, mountain),
                                      yellow when selected, drawn on the pin's own frame
    poi_map_btn_bg, poi_gps_icon      the map panel's locate button, 40 points round
    gps_btn_bg, gps_btn_icon          the place map's locate button, 30 points square
    gps_btn_route                     the route button of the navigation bar, 30 points
    poi_point                         the place's dot, 9 points
    poi_tit_bg                        the name label's bubble, 80 x 50 points, its pointer 19
                                      points from the left (stretched from 58 points in)

Deterministic, like make_icons.py, whose shapes it borrows.

    python3 tools/icons/make_map_images.py [output folder]   (default: the repository's resources/)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import circle, png_bytes, polygon, ring, segment, union  # noqa: E402

SAMPLES = 3
ORANGE = (0xF3, 0x9C, 0x11, 255)
RED = (0xE0, 0x35, 0x2B, 255)
BLUE = (0x1E, 0x88, 0xE5, 255)
DARK_RED = (0xA3, 0x1D, 0x16, 255)
WHITE = (0xFF, 0xFF, 0xFF, 255)
YELLOW = (0xFF, 0xE0, 0x82, 255)
GPS_BLUE = (0x1E, 0x7C, 0xF2, 255)
GREY = (0x60, 0x60, 0x60, 255)
BORDER = (0xB8, 0xB8, 0xB8, 255)
BUBBLE = (0x22, 0x22, 0x22, 205)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def render(w, h, layers):
    """Layers (shape, RGBA) painted in order with source-over, each pixel supersampled."""
    raw = bytearray()
    step = 1.0 / SAMPLES
    for py in range(h):
        raw.append(0)
        for px in range(w):
            r = g = b = a = 0.0  # premultiplied
            for shape, (cr, cg, cb, ca) in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(px + (sx + 0.5) * step, py + (sy + 0.5) * step):
                            hits += 1
                if not hits:
                    continue
                alpha = ca / 255 * hits / (SAMPLES * SAMPLES)
                r = cr * alpha + r * (1 - alpha)
                g = cg * alpha + g * (1 - alpha)
                b = cb * alpha + b * (1 - alpha)
                a = alpha + a * (1 - alpha)
            if a > 0:
                raw.extend((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                raw.extend((0, 0, 0, 0))
    return png_bytes(w, h, raw)


# The pin: 60 x 80 pixels, its head a circle about (30, 28), its tip at the bottom middle.
def drop(grow):
    return union(circle(30, 28, 24 + grow), polygon([(10 - grow, 38), (50 + grow, 38), (30, 79)]))


PIN_GLYPHS = {
    "food": union(segment(22, 16, 22, 40, 2.2), segment(17, 16, 17, 25, 1.5), segment(27, 16, 27, 25, 1.5),
                  segment(17, 26, 27, 26, 2), polygon([(35, 15), (41, 18), (41, 29), (37, 29), (37, 40), (35, 40)])),
    "hotel": union(segment(15, 22, 15, 38, 2), segment(15, 33, 45, 33, 3), segment(45, 30, 45, 38, 2),
                   circle(21, 27, 3.5), rounded_rect(26, 24, 45, 30, 2)),
    "view": union(polygon([(12, 39), (25, 18), (33, 30), (37, 25), (48, 39)]), circle(40, 17, 4)),
}

# A locating arrow (pointing up and to the right).
def arrow(s, ox=0, oy=0):
    return polygon([(ox + 0.15 * s, oy + 0.5 * s), (ox + 0.85 * s, oy + 0.15 * s),
                    (ox + 0.5 * s, oy + 0.85 * s), (ox + 0.45 * s, oy + 0.55 * s)])


def images():
    out = {}
    bodies = {"": ORANGE, "_hot": RED, "_selected": BLUE, "_hot_selected": DARK_RED}
    for suffix, colour in bodies.items():
        out["map_poi_bg" + suffix] = render(60, 80, [(drop(1.5), WHITE), (drop(0), colour)])
    for name, glyph in PIN_GLYPHS.items():
        out["map_poi_" + name] = render(60, 80, [(glyph, WHITE)])
        out["map_poi_" + name + "_selected"] = render(60, 80, [(glyph, YELLOW)])
    out["poi_map_btn_bg"] = render(80, 80, [(circle(40, 40, 38), BORDER), (circle(40, 40, 36.5), WHITE)])
    out["poi_gps_icon"] = render(80, 80, [(arrow(40, 20, 20), GPS_BLUE)])
    out["gps_btn_bg"] = render(60, 60, [(rounded_rect(0, 0, 60, 60, 8), BORDER), (rounded_rect(2, 2, 58, 58, 6.5), WHITE)])
    out["gps_btn_icon"] = render(60, 60, [(arrow(32, 14, 14), GPS_BLUE)])
    out["gps_btn_route"] = render(60, 60, [(union(segment(16, 48, 16, 30, 3), segment(16, 30, 40, 30, 3),
                                                  polygon([(38, 20), (50, 30), (38, 40)])), GREY)])
    out["poi_point"] = render(18, 18, [(circle(9, 9, 8.5), WHITE), (circle(9, 9, 6), ORANGE)])
    out["poi_tit_bg"] = render(160, 100, [(union(rounded_rect(0, 0, 160, 82, 14),
                                                 polygon([(26, 80), (50, 80), (38, 100)])), BUBBLE)])
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    for name, data in images().items():
        with open(os.path.join(out, name + "@2x.png"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
