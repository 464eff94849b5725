#!/usr/bin/env python3
"""Draws the viewer's icon and cursors as PNG files with the schematic editor's image helper
(standard library only).

Run from this folder: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "DrelmoEdX", "resources"))
from make_images import BLACK, CLEAR, WHITE, Image  # noqa: E402

GREEN = (0, 160, 0, 255)
NAVY = (0, 0, 128, 255)


def save(path, pixels):
    image = Image(len(pixels[0]), len(pixels))
    image.pixels = pixels
    image.save(path)


def icon():
    import math
    p = [[NAVY] * 32 for _ in range(32)]
    for x in range(32):
        for y in (0, 31):
            p[y][x] = WHITE
            p[x][y] = WHITE
    for x in range(2, 30):
        y = int(16 - 10 * math.sin((x - 2) / 28 * 2 * math.pi))
        for dy in (0, 1):
            p[y + dy][x] = GREEN
    return p


def rect_cursor():
    p = [[CLEAR] * 16 for _ in range(16)]
    for i in range(16):
        p[8][i] = BLACK
        p[i][8] = BLACK
    for i in range(4, 13):
        p[4][i] = p[12][i] = p[i][4] = p[i][12] = BLACK
    return p


def select_cursor():
    p = [[CLEAR] * 16 for _ in range(16)]
    for y in range(12):
        for x in range(y // 2 + 1):
            p[y][x] = WHITE if 0 < x < y // 2 and y < 11 else BLACK
    return p


def toolbar():
    """The 28 images of the main toolbar, 16 x 16 each in one strip. The buttons show: 0 auto
    plot, 1 open, 3 print, 4 delete/move trace, 14 zoom area, 15 zoom all, 18 help, 22 cursor,
    24 add trace, 26 user label, 27 new plot; the images no button uses show a small plot."""
    import math
    W = 16 * 28
    p = [[CLEAR] * W for _ in range(16)]
    GREY = (128, 128, 128, 255)
    LIGHT = (220, 220, 220, 255)
    YELLOW = (230, 190, 40, 255)
    DARK_YELLOW = (160, 120, 0, 255)
    RED = (200, 0, 0, 255)
    BLUE = (0, 0, 200, 255)
    BRIGHT_GREEN = (0, 170, 0, 255)

    def put(i, x, y, c):
        if 0 <= x < 16 and 0 <= y < 16:
            p[y][i * 16 + x] = c

    def line(i, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for k in range(n + 1):
            put(i, round(x0 + (x1 - x0) * k / n), round(y0 + (y1 - y0) * k / n), c)

    def box(i, x0, y0, x1, y1, c, fill=None):
        if fill is not None:
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    put(i, x, y, fill)
        line(i, x0, y0, x1, y0, c)
        line(i, x1, y0, x1, y1, c)
        line(i, x1, y1, x0, y1, c)
        line(i, x0, y1, x0, y0, c)

    def axes(i):
        line(i, 2, 1, 2, 13, BLACK)
        line(i, 2, 13, 14, 13, BLACK)

    def curve(i, c, x0=3, x1=14, mid=8, amp=4):
        last = None
        for x in range(x0, x1 + 1):
            y = int(round(mid - amp * math.sin((x - x0) / (x1 - x0) * 2 * math.pi)))
            if last is not None:
                line(i, x - 1, last, x, y, c)
            last = y

    def circle(i, cx, cy, r, c):
        for k in range(48):
            a = 2 * math.pi * k / 48
            put(i, int(round(cx + r * math.cos(a))), int(round(cy + r * math.sin(a))), c)

    for i in range(28):
        if i == 0:  # auto plot: a plot with a curve and a spark
            axes(i)
            curve(i, BRIGHT_GREEN)
            line(i, 11, 1, 9, 4, RED)
            line(i, 9, 4, 12, 4, RED)
            line(i, 12, 4, 10, 7, RED)
        elif i == 1:  # open: a folder
            box(i, 1, 4, 14, 13, DARK_YELLOW, YELLOW)
            box(i, 1, 3, 6, 4, DARK_YELLOW, YELLOW)
            line(i, 3, 7, 15, 7, DARK_YELLOW)
        elif i == 3:  # print: a printer with paper
            box(i, 4, 1, 11, 6, GREY, WHITE)
            box(i, 1, 6, 14, 11, BLACK, LIGHT)
            box(i, 4, 10, 11, 14, GREY, WHITE)
            put(i, 12, 8, BRIGHT_GREEN)
        elif i == 4:  # delete or move a trace: a curve struck out
            axes(i)
            curve(i, BLUE)
            line(i, 5, 3, 13, 11, RED)
            line(i, 13, 3, 5, 11, RED)
        elif i in (14, 15):  # zoom area, zoom all: a magnifier over a dotted frame or four arrows
            INK = (48, 48, 48, 255)
            if i == 14:
                for x in range(1, 11, 2):
                    put(i, x, 1, INK)
                    put(i, x, 10, INK)
                for y in range(1, 11, 2):
                    put(i, 1, y, INK)
                    put(i, 10, y, INK)
            else:
                for (x0, y0, dx, dy) in ((1, 1, 1, 1), (14, 1, -1, 1), (1, 14, 1, -1), (14, 14, -1, -1)):
                    line(i, x0, y0, x0 + 3 * dx, y0 + 3 * dy, INK)
                    line(i, x0, y0, x0 + 2 * dx, y0, INK)
                    line(i, x0, y0, x0, y0 + 2 * dy, INK)
            circle(i, 7, 7, 3, BLUE)
            line(i, 10, 10, 13, 13, INK)
            line(i, 11, 10, 14, 13, INK)
        elif i == 18:  # help: a question mark in a blue disc
            for y in range(16):
                for x in range(16):
                    if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 49:
                        put(i, x, y, BLUE)
            for (x, y) in ((6, 4), (7, 3), (8, 3), (9, 4), (9, 5), (8, 6), (7, 7), (7, 8), (7, 11)):
                put(i, x, y, WHITE)
                put(i, x + 1 if (x, y) == (7, 11) else x, y, WHITE)
        elif i == 22:  # cursor: a cross hair on a curve
            axes(i)
            curve(i, BLUE)
            line(i, 8, 1, 8, 12, RED)
            line(i, 3, 8, 14, 8, RED)
            box(i, 7, 7, 9, 9, RED)
        elif i == 24:  # add a trace: a curve and a plus
            axes(i)
            curve(i, BLUE, mid=9, amp=3)
            line(i, 11, 1, 11, 7, BRIGHT_GREEN)
            line(i, 8, 4, 14, 4, BRIGHT_GREEN)
            line(i, 12, 1, 12, 7, BRIGHT_GREEN)
            line(i, 8, 5, 14, 5, BRIGHT_GREEN)
        elif i == 26:  # user label: a letter A on a tag
            box(i, 1, 3, 14, 12, BLACK, WHITE)
            line(i, 4, 10, 7, 5, BLACK)
            line(i, 7, 5, 10, 10, BLACK)
            line(i, 5, 8, 9, 8, BLACK)
            line(i, 12, 5, 12, 10, BLUE)
        elif i == 27:  # new plot: an empty sheet with axes and a star
            box(i, 2, 1, 13, 14, GREY, WHITE)
            line(i, 4, 3, 4, 12, BLACK)
            line(i, 4, 12, 12, 12, BLACK)
            line(i, 6, 9, 11, 4, BRIGHT_GREEN)
            for (x, y) in ((12, 1), (11, 2), (13, 2), (12, 3)):
                put(i, x, y, YELLOW)
        else:  # not on a button: a small framed plot
            box(i, 2, 2, 13, 13, GREY, WHITE)
            curve(i, GREY, 3, 12, 8, 3)
    return p


def cursor_bar():
    """The 14 images of the cursor toolbar buttons (numbered on from 28): a marker sign on a
    small trace, one sign per track mode and readout button."""
    import math
    p = [[CLEAR] * (16 * 14) for _ in range(16)]
    for i in range(14):
        for x in range(1, 15):
            y = int(8 - 5 * math.sin((x - 1) / 14 * 2 * math.pi))
            p[y][i * 16 + x] = GREEN
        for k in range(-3, 4):
            yy = 8 + (k if i % 2 else 0)
            p[min(max(yy, 0), 15)][i * 16 + 8 + k] = NAVY
            p[min(max(8 + k, 0), 15)][i * 16 + 8 + (0 if i % 3 else k)] = NAVY
    return p


save("kelvane.png", icon())
save("rect.png", rect_cursor())
save("select.png", select_cursor())
save("toolbar.png", toolbar())
save("cursorbar.png", cursor_bar())
