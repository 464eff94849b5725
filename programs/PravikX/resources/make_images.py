#!/usr/bin/env python3
"""Draws the viewer's icon and cursors as PNG files (standard library only).

Run from this folder: python3 make_images.py
"""
import struct
import zlib

CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREEN = (0, 160, 0, 255)
NAVY = (0, 0, 128, 255)


def save(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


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
    """The 28 images of the main toolbar, 16 x 16 each in one strip: a framed pattern apiece."""
    p = [[CLEAR] * (16 * 28) for _ in range(16)]
    for i in range(28):
        c = ((i * 53) % 200 + 40, (i * 97) % 200 + 40, (i * 31) % 200 + 40, 255)
        for y in range(3, 13):
            for x in range(3, 13):
                if (x + y + i) % ((i % 4) + 2) == 0 or x in (3, 12) or y in (3, 12):
                    p[y][i * 16 + x] = c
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
