#!/usr/bin/env python3
"""Draws the circuit text editor's icon and toolbar strip, and the launcher's icons, as PNG files
with the schematic editor's small drawing helpers (standard library only).

Run from this folder: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "DrelmoEdX", "resources"))
from make_images import BLACK, BLUE, GREEN, GREY, LIGHT, RED, WHITE, YELLOW, Image, tile  # noqa: E402


def page(i, colour=WHITE):
    i.rect(3, 1, 12, 14, BLACK, colour)


def toolbar():
    tiles = [
        tile(lambda i: (page(i), i.line(9, 1, 12, 4, BLACK))),  # new
        tile(lambda i: (i.rect(1, 5, 14, 13, BLACK, YELLOW), i.rect(1, 3, 6, 5, BLACK, YELLOW))),  # open
        tile(lambda i: (i.rect(1, 1, 14, 14, BLACK, BLUE), i.rect(4, 1, 11, 6, BLACK, WHITE))),  # save
        tile(lambda i: (i.rect(1, 6, 14, 12, BLACK, LIGHT), i.rect(4, 1, 11, 6, BLACK, WHITE))),  # print
        tile(lambda i: (i.circle(4, 12, 2, BLACK), i.circle(11, 12, 2, BLACK), i.line(5, 10, 11, 1, BLACK),
                        i.line(10, 10, 4, 1, BLACK))),  # cut
        tile(lambda i: (i.rect(1, 1, 8, 10, BLACK, WHITE), i.rect(6, 5, 13, 14, BLACK, WHITE))),  # copy
        tile(lambda i: (i.rect(2, 2, 11, 14, BLACK, YELLOW), i.rect(7, 6, 14, 15, BLACK, WHITE))),  # paste
        tile(lambda i: (i.line(3, 8, 12, 8, BLUE), i.line(3, 8, 7, 4, BLUE), i.line(3, 8, 7, 12, BLUE))),  # undo
        tile(lambda i: (i.line(3, 8, 12, 8, BLUE), i.line(12, 8, 8, 4, BLUE), i.line(12, 8, 8, 12, BLUE))),  # redo
        tile(lambda i: (i.circle(6, 6, 4, BLACK), i.line(9, 9, 14, 14, BLACK))),  # find
        tile(lambda i: (i.circle(5, 6, 4, BLACK), i.line(8, 9, 11, 12, BLACK), i.line(12, 3, 15, 6, GREEN))),
        tile(lambda i: (i.circle(10, 6, 4, BLACK), i.line(7, 9, 4, 12, BLACK), i.line(3, 3, 0, 6, GREEN))),
        tile(lambda i: (i.text(1, 5, "AB", BLACK), i.line(1, 13, 14, 13, RED))),  # replace
        tile(lambda i: i.rect(4, 2, 11, 13, BLACK, BLUE)),  # toggle bookmark
        tile(lambda i: (i.rect(4, 2, 11, 13, BLACK, BLUE), i.line(7, 14, 7, 15, BLACK))),
        tile(lambda i: (i.rect(4, 2, 11, 13, BLACK, BLUE), i.line(7, 0, 7, 1, BLACK))),
        tile(lambda i: (i.rect(4, 2, 11, 13, BLACK, LIGHT), i.line(2, 2, 13, 13, RED))),
        tile(lambda i: [i.line(4, 2 + k, 4 + k, 2 + k, GREEN) or i.line(4, 14 - k, 4 + k, 14 - k, GREEN)
                        for k in range(7)]),  # run
        tile(lambda i: i.text(6, 5, "?", BLUE)),  # simulator reference
    ]
    strip = Image(16 * len(tiles), 16)
    for index, t in enumerate(tiles):
        strip.blit(t, 16 * index, 0)
    strip.save("toolbar.png")


def icon(path, draw):
    i = Image(32, 32)
    i.rect(0, 0, 31, 31, BLACK, WHITE)
    draw(i)
    i.save(path)


def main():
    toolbar()
    icon("velnor.png", lambda i: (i.text(3, 6, "CIR", BLUE), [i.line(4, 18 + 3 * k, 27, 18 + 3 * k, GREY) for k in range(4)]))
    launcher = os.path.join("..", "..", "Orvantis", "resources")
    icons = {
        "edit.png": lambda i: (i.text(3, 6, "CIR", BLUE), i.line(4, 20, 27, 20, GREY)),
        "filecabn.png": lambda i: (i.rect(6, 3, 25, 28, BLACK, LIGHT), i.line(6, 15, 25, 15, BLACK),
                                   i.line(13, 9, 18, 9, BLACK), i.line(13, 21, 18, 21, BLACK)),
        "apps.png": lambda i: [i.rect(4 + 13 * (k % 2), 4 + 13 * (k // 2), 14 + 13 * (k % 2), 14 + 13 * (k // 2), BLACK, BLUE)
                               for k in range(4)],
        "ahelp32.png": lambda i: i.text(12, 12, "?", BLUE),
        "settings.png": lambda i: (i.circle(15, 15, 8, BLACK), i.circle(15, 15, 3, BLACK)),
        "kv.png": lambda i: (i.line(2, 26, 10, 8, GREEN), i.line(10, 8, 18, 24, GREEN), i.line(18, 24, 28, 6, GREEN)),
        "krb.png": lambda i: (i.rect(4, 6, 27, 25, BLACK, LIGHT), i.text(8, 12, "DB", BLACK)),
        "vizozuvor.png": lambda i: (i.line(3, 16, 9, 16, BLUE), i.line(9, 12, 22, 20, BLACK), i.line(24, 16, 28, 16, BLUE)),
    }
    for name, draw in icons.items():
        icon(os.path.join(launcher, name), draw)


if __name__ == "__main__":
    main()
