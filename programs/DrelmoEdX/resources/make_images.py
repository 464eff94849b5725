#!/usr/bin/env python3
"""Draws the editor's cursors, icon and toolbar strip as PNG files (standard library only).

Run from this folder: python3 make_images.py
"""
import math
import struct
import zlib

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREY = (128, 128, 128, 255)
LIGHT = (200, 200, 200, 255)
BLUE = (0, 0, 200, 255)
RED = (200, 0, 0, 255)
GREEN = (0, 150, 0, 255)
YELLOW = (230, 200, 0, 255)
CLEAR = (0, 0, 0, 0)


class Image:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[CLEAR] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x0, y0, x1, y1, colour, fill=None):
        if fill is not None:
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    self.put(x, y, fill)
        self.line(x0, y0, x1, y0, colour)
        self.line(x1, y0, x1, y1, colour)
        self.line(x1, y1, x0, y1, colour)
        self.line(x0, y1, x0, y0, colour)

    def circle(self, cx, cy, r, colour):
        for i in range(64):
            a = 2 * math.pi * i / 64
            self.put(int(round(cx + r * math.cos(a))), int(round(cy + r * math.sin(a))), colour)

    def text(self, x, y, word, colour):
        for ch in word:
            rows = FONT[ch]
            for j, row in enumerate(rows):
                for i, bit in enumerate(row):
                    if bit == "#":
                        self.put(x + i, y + j, colour)
            x += 4

    def blit(self, other, ox, oy):
        for y in range(other.height):
            for x in range(other.width):
                self.put(ox + x, oy + y, other.pixels[y][x])

    def save(self, path):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                    + chunk(b"IEND", b""))


FONT = {
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "F": ["###", "#..", "##.", "#..", "#.."],
    "G": [".##", "#..", "#.#", "#.#", ".##"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "M": ["#.#", "###", "###", "#.#", "#.#"],
    "N": ["#.#", "###", "###", "###", "#.#"],
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": [".##", "#..", ".#.", "..#", "##."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "?": ["##.", "..#", ".#.", "...", ".#."],
    "%": ["#.#", "..#", ".#.", "#..", "#.#"],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
}


def outlined_arrow(img, x, y, scale=1):
    points = [(0, 0), (0, 12), (3, 9), (6, 14), (8, 13), (5, 8), (9, 8)]
    pts = [(x + px * scale, y + py * scale) for px, py in points]
    for i in range(len(pts)):
        a, b = pts[i], pts[(i + 1) % len(pts)]
        img.line(a[0], a[1], b[0], b[1], BLACK)


def cursors():
    c = Image(32, 32)  # rectangle: a cross hair with a small box
    c.line(0, 8, 16, 8, BLACK)
    c.line(8, 0, 8, 16, BLACK)
    c.rect(12, 12, 24, 22, BLACK)
    c.save("rect.png")

    c = Image(32, 32)  # select: arrow with a dashed box
    outlined_arrow(c, 0, 0)
    for x in range(10, 26, 2):
        c.put(x, 16, BLACK)
        c.put(x, 26, BLACK)
    for y in range(16, 27, 2):
        c.put(10, y, BLACK)
        c.put(25, y, BLACK)
    c.save("select.png")

    c = Image(32, 32)  # wire pen: a pen nib whose tip is the hot spot
    c.line(0, 15, 12, 3, BLACK)
    c.line(3, 18, 15, 6, BLACK)
    c.line(12, 3, 15, 6, BLACK)
    c.line(0, 15, 0, 18, BLACK)
    c.line(0, 18, 3, 18, BLACK)
    c.line(4, 22, 20, 22, BLUE)
    c.save("wirepen.png")

    c = Image(32, 32)  # move: four-way arrow
    c.line(2, 15, 28, 15, BLACK)
    c.line(15, 2, 15, 28, BLACK)
    for d in range(1, 4):
        c.line(2 + d, 15 - d, 2 + d, 15 + d, BLACK)
        c.line(28 - d, 15 - d, 28 - d, 15 + d, BLACK)
        c.line(15 - d, 2 + d, 15 + d, 2 + d, BLACK)
        c.line(15 - d, 28 - d, 15 + d, 28 - d, BLACK)
    c.save("move.png")

    c = Image(32, 32)  # pen: a thin pencil
    c.line(0, 0, 14, 14, BLACK)
    c.line(3, 0, 17, 14, BLACK)
    c.line(14, 14, 17, 14, BLACK)
    c.line(0, 0, 3, 0, BLACK)
    c.save("pen2.png")

    c = Image(32, 32)  # right arrow: mirrored arrow
    points = [(15, 0), (15, 12), (12, 9), (9, 14), (7, 13), (10, 8), (6, 8)]
    for i in range(len(points)):
        a, b = points[i], points[(i + 1) % len(points)]
        c.line(a[0], a[1], b[0], b[1], BLACK)
    c.save("arrowr.png")

    c = Image(32, 32)  # probe: a probe tip with its lead
    c.line(0, 0, 6, 6, BLACK)
    c.rect(6, 6, 12, 12, RED, RED)
    c.line(12, 12, 24, 24, BLACK)
    c.line(24, 24, 30, 22, BLACK)
    c.save("probe.png")


def icon():
    i = Image(32, 32)
    i.rect(0, 0, 31, 31, BLACK, WHITE)
    i.line(3, 16, 9, 16, BLUE)
    for k in range(5):  # resistor zig-zag
        i.line(9 + 3 * k, 12 if k % 2 == 0 else 20, 12 + 3 * k, 20 if k % 2 == 0 else 12, BLACK)
    i.line(24, 16, 28, 16, BLUE)
    i.line(6, 24, 26, 24, GREEN)
    for x in range(6, 27, 4):
        i.line(x, 24, x + 2, 22, GREEN)
    i.save("vizozuvor.png")


def tile(draw):
    t = Image(16, 16)
    draw(t)
    return t


def toolbar():
    t = {}
    t[0] = tile(lambda i: (i.rect(3, 1, 12, 14, BLACK, WHITE), i.line(9, 1, 12, 4, BLACK)))  # new
    t[1] = tile(lambda i: (i.rect(1, 5, 14, 13, BLACK, YELLOW), i.rect(1, 3, 6, 5, BLACK, YELLOW)))  # open
    t[2] = tile(lambda i: (i.rect(1, 1, 14, 14, BLACK, BLUE), i.rect(4, 1, 11, 6, BLACK, WHITE),
                           i.rect(4, 10, 11, 14, BLACK, LIGHT)))  # save
    t[3] = tile(lambda i: (i.rect(1, 6, 14, 12, BLACK, LIGHT), i.rect(4, 1, 11, 6, BLACK, WHITE),
                           i.rect(4, 11, 11, 14, BLACK, WHITE)))  # print
    t[4] = tile(lambda i: (i.circle(4, 12, 2, BLACK), i.circle(11, 12, 2, BLACK), i.line(5, 10, 11, 1, BLACK),
                           i.line(10, 10, 4, 1, BLACK)))  # cut
    t[5] = tile(lambda i: (i.rect(1, 1, 8, 10, BLACK, WHITE), i.rect(6, 5, 13, 14, BLACK, WHITE)))  # copy
    t[6] = tile(lambda i: (i.rect(2, 2, 11, 14, BLACK, YELLOW), i.rect(7, 6, 14, 15, BLACK, WHITE)))  # paste
    t[9] = tile(lambda i: (i.circle(6, 6, 4, BLACK), i.line(9, 9, 14, 14, BLACK), i.line(10, 9, 14, 13, BLACK)))
    t[13] = tile(lambda i: (i.circle(6, 6, 5, BLACK), i.line(3, 6, 9, 6, BLACK), i.line(10, 10, 14, 14, BLACK)))
    t[14] = tile(lambda i: (i.circle(6, 6, 5, BLACK), i.line(3, 6, 9, 6, BLACK), i.line(6, 3, 6, 9, BLACK),
                            i.line(10, 10, 14, 14, BLACK)))
    t[15] = tile(lambda i: (i.rect(1, 1, 14, 14, BLACK), i.rect(4, 4, 11, 11, BLUE)))  # zoom all
    t[17] = tile(lambda i: [i.line(4, 2 + k, 4 + k, 2 + k, GREEN) or i.line(4, 14 - k, 4 + k, 14 - k, GREEN)
                            for k in range(7)])  # run
    t[18] = tile(lambda i: i.text(6, 5, "?", BLUE))  # help
    t[19] = tile(lambda i: (i.rect(4, 2, 11, 13, BLACK, WHITE), i.line(1, 5, 4, 5, BLACK), i.line(11, 5, 14, 5, BLACK),
                            i.line(1, 10, 4, 10, BLACK), i.line(11, 10, 14, 10, BLACK)))  # part
    t[21] = tile(lambda i: (i.line(7, 6, 7, 14, BLACK), i.line(3, 5, 11, 5, RED), i.text(4, 0, "V", RED)))  # rail
    t[22] = tile(lambda i: (i.line(7, 1, 7, 8, BLACK), i.line(2, 8, 12, 8, BLACK), i.line(4, 10, 10, 10, BLACK),
                            i.line(6, 12, 8, 12, BLACK)))  # ground
    t[23] = tile(lambda i: (i.line(1, 12, 14, 12, BLUE), i.text(2, 3, "N1", BLACK)))  # label
    t[25] = tile(lambda i: (i.rect(2, 2, 13, 13, BLACK, LIGHT), i.text(3, 5, "DB", BLACK)))  # model database
    t[26] = tile(lambda i: i.text(2, 5, "TXT", BLACK))  # text
    t[27] = tile(lambda i: (i.line(1, 4, 8, 4, BLUE), i.line(8, 4, 8, 12, BLUE), i.line(8, 12, 14, 12, BLUE)))  # wire
    t[28] = tile(lambda i: (i.line(1, 12, 4, 4, GREEN), i.line(4, 4, 8, 12, GREEN), i.line(8, 12, 12, 4, GREEN),
                            i.line(12, 4, 14, 8, GREEN)))  # probe waveforms
    t[29] = tile(lambda i: (i.rect(1, 3, 14, 12, BLACK, WHITE), i.text(3, 5, "DC", RED)))  # probe bias
    t[30] = tile(lambda i: (i.rect(1, 1, 14, 14, BLACK, LIGHT), i.text(3, 5, "SIM", BLACK)))  # setup
    t[31] = tile(lambda i: (i.line(1, 1, 1, 14, BLACK), i.line(1, 14, 14, 14, BLACK), i.line(2, 12, 6, 4, RED),
                            i.line(6, 4, 10, 10, RED), i.line(10, 10, 14, 3, RED)))  # plot
    others = {7: "PC", 8: "UN", 10: "RE", 11: "MI", 12: "FL", 16: "1%", 20: "AM", 24: "PI"}
    for index, word in others.items():
        t[index] = tile(lambda i, w=word: (i.rect(0, 0, 15, 15, GREY), i.text(4, 5, w, BLACK)))
    strip = Image(16 * 32, 16)
    for index in range(32):
        strip.blit(t[index], 16 * index, 0)
    strip.save("toolbar.png")


if __name__ == "__main__":
    cursors()
    icon()
    toolbar()
