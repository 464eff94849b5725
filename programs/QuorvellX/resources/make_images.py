#!/usr/bin/env python3
"""Draws the model database browser's icon, toolbar strip and model-list images as PNG files with
the schematic editor's small drawing helpers (standard library only).

Run from this folder: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "DrelmoEdX", "resources"))
from make_images import BLACK, BLUE, GREEN, LIGHT, RED, WHITE, YELLOW, Image, tile  # noqa: E402


def strip(tiles, size, path):
    image = Image(size * len(tiles), size)
    for index, t in enumerate(tiles):
        image.blit(t, size * index, 0)
    image.save(path)


def main():
    strip([
        tile(lambda i: (i.rect(1, 1, 14, 14, BLACK, BLUE), i.rect(4, 1, 11, 6, BLACK, WHITE))),  # save
        tile(lambda i: (i.circle(6, 6, 4, BLACK), i.line(9, 9, 14, 14, BLACK))),  # find model
        tile(lambda i: (i.circle(5, 6, 4, BLACK), i.line(8, 9, 11, 12, BLACK), i.line(12, 3, 15, 6, GREEN))),  # next
        tile(lambda i: (i.circle(4, 12, 2, BLACK), i.circle(11, 12, 2, BLACK), i.line(5, 10, 11, 1, BLACK),
                        i.line(10, 10, 4, 1, BLACK))),  # cut
        tile(lambda i: (i.rect(1, 1, 8, 10, BLACK, WHITE), i.rect(6, 5, 13, 14, BLACK, WHITE))),  # copy
        tile(lambda i: (i.rect(2, 2, 11, 14, BLACK, YELLOW), i.rect(7, 6, 14, 15, BLACK, WHITE))),  # paste
    ], 16, "toolbar.png")
    # Model list images: eight device pictures, the eighth the overlay mark.
    colours = [BLUE, GREEN, RED, YELLOW, LIGHT, BLUE, GREEN, RED]
    for size, path in ((16, "models16.png"), (32, "models32.png")):
        tiles = []
        for k, colour in enumerate(colours):
            t = Image(size, size)
            t.rect(1, 1, size - 2, size - 2, BLACK, WHITE if k == 7 else colour)
            tiles.append(t)
        strip(tiles, size, path)
    icon = Image(32, 32)
    icon.rect(0, 0, 31, 31, BLACK, WHITE)
    icon.rect(4, 6, 27, 25, BLACK, LIGHT)
    icon.text(8, 12, "DB", BLACK)
    icon.save("quorvell.png")


if __name__ == "__main__":
    main()
