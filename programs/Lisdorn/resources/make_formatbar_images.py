#!/usr/bin/env python3
"""Draws the output browser's format bar strips (16 and 24 pixel images) and the font list's two
glyphs as PNG files, with the schematic editor's small drawing helpers (standard library only).

Run from this folder: python3 make_formatbar_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "DrelmoEdX", "resources"))
from make_images import BLACK, BLUE, GREY, RED, WHITE, Image  # noqa: E402

DARK_RED = (128, 0, 0, 255)
TEAL = (0, 128, 128, 255)


class Pen:
    """Draws on an image in a 16-unit design grid scaled to the image's size, lines as thick as
    the scale asks."""

    def __init__(self, image, size):
        self.i = image
        self.k = size / 16.0
        self.w = max(1, int(round(self.k)))

    def p(self, v):
        return int(round(v * self.k))

    def line(self, x0, y0, x1, y1, colour, weight=1):
        w = max(1, int(round(self.w * weight)))
        for d in range(w):
            if abs(x1 - x0) >= abs(y1 - y0):
                self.i.line(self.p(x0), self.p(y0) + d, self.p(x1), self.p(y1) + d, colour)
            else:
                self.i.line(self.p(x0) + d, self.p(y0), self.p(x1) + d, self.p(y1), colour)

    def box(self, x0, y0, x1, y1, colour):
        for y in range(self.p(y0), self.p(y1) + self.w):
            for x in range(self.p(x0), self.p(x1) + self.w):
                self.i.put(x, y, colour)


def bold(q):
    # A heavy B: a stem and two bowls, each stroke two units wide.
    q.box(3, 2, 4, 13, BLACK)
    q.box(3, 2, 9, 3, BLACK)
    q.box(3, 7, 10, 8, BLACK)
    q.box(3, 12, 10, 13, BLACK)
    q.box(9, 3, 10, 6, BLACK)
    q.box(10, 8, 11, 12, BLACK)


def italic(q):
    q.line(6, 2, 11, 2, BLACK)
    q.line(4, 13, 9, 13, BLACK)
    q.line(9, 2, 6, 13, BLACK, 1.5)


def underline(q):
    q.line(4, 2, 4, 9, BLACK)
    q.line(11, 2, 11, 9, BLACK)
    q.line(5, 10, 10, 10, BLACK)
    q.line(3, 2, 5, 2, BLACK)
    q.line(10, 2, 12, 2, BLACK)
    q.line(3, 13, 12, 13, BLACK)


def color(q):
    # The letter A over a bar of colour.
    q.line(3, 10, 7, 1, BLACK)
    q.line(8, 1, 12, 10, BLACK)
    q.line(5, 7, 10, 7, BLACK)
    q.box(2, 12, 13, 14, RED)


def aligned(where):
    def draw(q):
        for row, length in enumerate((12, 8, 12, 8, 12)):
            y = 3 + 2.5 * row
            if where == "left":
                x0 = 2
            elif where == "right":
                x0 = 14 - length
            else:
                x0 = 8 - length / 2
            q.line(x0, y, x0 + length, y, BLACK)
    return draw


def bullets(q):
    for row in range(3):
        y = 3 + 4 * row
        q.box(2, y, 3, y + 1, BLUE)
        q.line(6, y, 14, y, BLACK)


BAR = [bold, italic, underline, color, aligned("left"), aligned("center"), aligned("right"), bullets]


def strip(size, path):
    image = Image(size * len(BAR), size)
    for index, draw in enumerate(BAR):
        tile = Image(size, size)
        draw(Pen(tile, size))
        image.blit(tile, size * index, 0)
    image.save(path)


def glyphs(path):
    """Two 16 x 15 glyphs on white (the list copies them with AND, so white leaves the entry's
    background): at x 0 the printer font (a small printer), at x 16 the TrueType font (a double T)."""
    image = Image(32, 15)
    image.rect(0, 0, 31, 14, WHITE, WHITE)
    # Printer: paper above a body with a slot.
    image.rect(4, 1, 11, 6, BLACK, WHITE)
    image.rect(1, 6, 14, 12, BLACK, GREY)
    image.line(3, 9, 12, 9, BLACK)
    image.rect(12, 7, 13, 8, TEAL, TEAL)
    # TrueType: a grey T behind a black one.
    for dx, dy, colour in ((16 + 2, 1, GREY), (16 + 6, 4, BLACK)):
        image.rect(dx, dy, dx + 8, dy + 1, colour, colour)
        image.rect(dx + 3, dy, dx + 5, dy + 9, colour, colour)
    image.save(path)


def main():
    strip(16, "formatbar.png")
    strip(24, "formatbar24.png")
    glyphs("fonttypes.png")


if __name__ == "__main__":
    main()
