#!/usr/bin/env python3
"""Draws the pictures of the mine tab's header and writes them into resources/ as 2x PNG files:

    icon_message     the message entry's envelope, grey (22 x 16 points)
    msg_close        the message box with nothing new: a closed grey envelope (22 x 16)
    msg_open         the message box with unread messages: an open orange envelope (22 x 16)
    head_border_60   the round frame laid over the user's picture (60 x 60)
    icon_profile     the picture of nobody signed in: a grey figure on a light disc (60 x 60)

    python3 tools/icons/make_mine_images.py [output folder]   (default: the repository's resources/)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import circle, ellipse, polygon, ring, segment, union  # noqa: E402
from make_list_images import coverage, glyph_on_clear, write_images  # noqa: E402

S = 2
GREY = (0xB7, 0xB7, 0xB7)
ORANGE = (0xF3, 0x9C, 0x11)
LINE = 0.75 * S


def frame(x0, y0, x1, y1, half):
    return union(segment(x0, y0, x1, y0, half), segment(x1, y0, x1, y1, half), segment(x1, y1, x0, y1, half),
                 segment(x0, y1, x0, y0, half))


def closed_envelope():
    return union(frame(1 * S, 1 * S, 21 * S, 15 * S, LINE), segment(1 * S, 1 * S, 11 * S, 9 * S, LINE),
                 segment(21 * S, 1 * S, 11 * S, 9 * S, LINE))


def open_envelope():
    # The flap stands open above the body; a letter peeks out.
    body = union(frame(1 * S, 6 * S, 21 * S, 15 * S, LINE), segment(1 * S, 6 * S, 11 * S, 12 * S, LINE),
                 segment(21 * S, 6 * S, 11 * S, 12 * S, LINE))
    flap = union(segment(1 * S, 6 * S, 11 * S, 0.8 * S, LINE), segment(21 * S, 6 * S, 11 * S, 0.8 * S, LINE))
    letter = polygon([(6 * S, 3.5 * S), (16 * S, 3.5 * S), (16 * S, 5 * S), (6 * S, 5 * S)])
    return union(body, flap, letter)


def head_border():
    side = 60 * S
    return [[(0xFF, 0xFF, 0xFF, round(c * 255)) for c in row]
            for row in coverage(ring(side / 2, side / 2, side / 2, side / 2 - 2.5 * S), side, side)]


def profile():
    side = 60 * S
    disc = coverage(circle(side / 2, side / 2, side / 2), side, side)
    figure = coverage(union(circle(30 * S, 23 * S, 10 * S),
                            lambda x, y: ellipse(30 * S, 52 * S, 19 * S, 15 * S)(x, y) and y < 60 * S), side, side)
    ground, ink = (0xE3, 0xE3, 0xE3), (0xFF, 0xFF, 0xFF)
    rows = []
    for disc_row, figure_row in zip(disc, figure):
        rows.append([tuple(round(g + (i - g) * f) for g, i in zip(ground, ink)) + (round(d * 255),)
                     for d, f in zip(disc_row, [min(f, d) for f, d in zip(figure_row, disc_row)])])
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                             "resources")
    os.makedirs(out, exist_ok=True)
    w, h = 22 * S, 16 * S
    write_images(out, {
        "icon_message": (w, h, glyph_on_clear(closed_envelope(), w, h, GREY)),
        "msg_close": (w, h, glyph_on_clear(closed_envelope(), w, h, GREY)),
        "msg_open": (w, h, glyph_on_clear(open_envelope(), w, h, ORANGE)),
        "head_border_60": (60 * S, 60 * S, head_border()),
        "icon_profile": (60 * S, 60 * S, profile()),
    })


if __name__ == "__main__":
    main()
