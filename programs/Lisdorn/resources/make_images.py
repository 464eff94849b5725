#!/usr/bin/env python3
"""Draws the output browser's standard toolbar strips (16 x 16 images, and 24 x 24 for screens of
120 or more dots per inch) and its window icons as PNG files with the schematic editor's small
drawing helpers (standard library only).

Run from this folder: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "DrelmoEdX", "resources"))
from make_images import BLACK, BLUE, GREEN, GREY, LIGHT, RED, WHITE, YELLOW, Image  # noqa: E402


class Scaled:
    """Draws on an image in the 16-unit grid of the small images, scaled to the image's size."""

    def __init__(self, image, k):
        self.i = image
        self.k = k

    def s(self, v):
        return int(round(v * self.k))

    def line(self, x0, y0, x1, y1, c):
        self.i.line(self.s(x0), self.s(y0), self.s(x1), self.s(y1), c)

    def rect(self, x0, y0, x1, y1, c, fill=None):
        self.i.rect(self.s(x0), self.s(y0), self.s(x1), self.s(y1), c, fill)

    def circle(self, cx, cy, r, c):
        self.i.circle(self.s(cx), self.s(cy), self.s(r), c)

    def text(self, x, y, word, c):
        self.i.text(self.s(x), self.s(y), word, c)


def page(d, fill=WHITE):
    d.rect(3, 1, 12, 14, BLACK, fill)


def lines(d, top, count, colour=GREY):
    for k in range(count):
        d.line(5, top + 2 * k, 10, top + 2 * k, colour)


# The 13 buttons of the standard toolbar, in the order of their commands: New, Open, Save, Print
# Direct, Print Preview, Find, Cut, Copy, Paste, Undo, Date and Time, Find Next Error Message, Find
# Next Warning Message.
DRAWINGS = [
    lambda d: (page(d), d.line(9, 1, 12, 4, BLACK), d.line(9, 1, 9, 4, BLACK), d.line(9, 4, 12, 4, BLACK)),
    lambda d: (d.rect(1, 5, 14, 13, BLACK, YELLOW), d.rect(1, 3, 6, 5, BLACK, YELLOW), d.line(4, 8, 15, 8, BLACK)),
    lambda d: (d.rect(1, 1, 14, 14, BLACK, BLUE), d.rect(4, 1, 11, 6, BLACK, WHITE), d.rect(4, 10, 11, 14, BLACK, LIGHT)),
    lambda d: (d.rect(1, 6, 14, 12, BLACK, LIGHT), d.rect(4, 1, 11, 6, BLACK, WHITE), d.rect(4, 10, 11, 14, BLACK, WHITE),
               d.line(12, 8, 13, 8, GREEN)),
    lambda d: (page(d), lines(d, 3, 3), d.circle(9, 10, 3, BLACK), d.line(11, 12, 14, 15, BLACK)),
    lambda d: (d.circle(6, 6, 4, BLACK), d.line(9, 9, 14, 14, BLACK), d.line(10, 9, 14, 13, BLACK)),
    lambda d: (d.circle(4, 12, 2, BLACK), d.circle(11, 12, 2, BLACK), d.line(5, 10, 11, 1, BLACK),
               d.line(10, 10, 4, 1, BLACK)),
    lambda d: (d.rect(1, 1, 8, 10, BLACK, WHITE), d.rect(6, 5, 13, 14, BLACK, WHITE), lines(d, 8, 3)),
    lambda d: (d.rect(2, 2, 11, 14, BLACK, YELLOW), d.rect(5, 1, 8, 3, BLACK, LIGHT), d.rect(7, 6, 14, 15, BLACK, WHITE)),
    lambda d: (d.line(3, 8, 12, 8, BLUE), d.line(3, 8, 7, 4, BLUE), d.line(3, 8, 7, 12, BLUE), d.line(12, 8, 12, 13, BLUE)),
    lambda d: (d.circle(8, 8, 6, BLACK), d.line(8, 8, 8, 4, BLACK), d.line(8, 8, 11, 8, RED)),
    lambda d: (page(d), lines(d, 3, 2), d.rect(4, 8, 11, 11, RED, RED), d.line(5, 13, 10, 13, GREY)),
    lambda d: (page(d), lines(d, 3, 2), d.rect(4, 8, 11, 11, YELLOW, YELLOW), d.line(5, 13, 10, 13, GREY)),
]


def strip(size, path):
    image = Image(size * len(DRAWINGS), size)
    for index, draw in enumerate(DRAWINGS):
        tile = Image(size, size)
        draw(Scaled(tile, size / 16))
        image.blit(tile, size * index, 0)
    image.save(path)


def icon(path, draw):
    i = Image(32, 32)
    d = Scaled(i, 2)
    d.rect(2, 0, 13, 15, BLACK, WHITE)
    draw(i)
    i.save(path)


def main():
    strip(16, "toolbar.png")
    strip(24, "toolbar_large.png")
    # The program: a listing with an error line marked.
    icon("lisdorn.png", lambda i: ([i.line(8, 5 + 3 * k, 23, 5 + 3 * k, GREY) for k in range(7)],
                                   i.rect(7, 13, 24, 16, RED, RED)))
    # Rich text: lines in colour and a heading.
    icon("richtext.png", lambda i: (i.rect(7, 4, 20, 7, BLUE, BLUE), [i.line(8, 11 + 3 * k, 23, 11 + 3 * k,
                                    (RED, GREEN, BLACK)[k % 3]) for k in range(6)]))
    # Plain text: grey lines only.
    icon("text.png", lambda i: [i.line(8, 5 + 3 * k, 23 - (k % 3) * 3, 5 + 3 * k, GREY) for k in range(8)])
    # A Write document: the letter W above lines.
    icon("write.png", lambda i: (i.text(13, 4, "V", BLUE), i.text(16, 4, "V", BLUE),
                                 [i.line(8, 13 + 3 * k, 23, 13 + 3 * k, GREY) for k in range(5)]))


if __name__ == "__main__":
    main()
