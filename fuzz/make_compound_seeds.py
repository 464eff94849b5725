#!/usr/bin/env python3
"""Writes compound-file seeds for the document-type target: a 512-byte header, one allocation
table sector and a directory, with and without a Word stream and summary information, in 512-
and 4096-byte sectors, and one whose directory chain loops. Usage: make_compound_seeds.py FOLDER"""
import struct
import sys

FREE, END, FAT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD


def entry(name, kind):
    encoded = (name + "\0").encode("utf-16-le")
    e = bytearray(128)
    e[0:len(encoded)] = encoded
    struct.pack_into("<HBB", e, 0x40, len(encoded), kind, 1)
    struct.pack_into("<III", e, 0x44, FREE, FREE, FREE)
    struct.pack_into("<II", e, 0x74, END, 0)
    return bytes(e)


def compound(names, shift=9, loop=False):
    size = 1 << shift
    header = bytearray(512)
    header[0:8] = bytes.fromhex("d0cf11e0a1b11ae1")
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3 if shift == 9 else 4, 0xFFFE, shift, 6)
    struct.pack_into("<I", header, 0x2C, 1)          # one allocation table sector
    struct.pack_into("<I", header, 0x30, 1)          # the directory starts in sector 1
    struct.pack_into("<I", header, 0x38, 4096)
    struct.pack_into("<II", header, 0x3C, END, 0)   # no mini table
    struct.pack_into("<II", header, 0x44, END, 0)   # no further table sectors
    header[0x4C:0x200] = b"\xff" * (0x200 - 0x4C)
    struct.pack_into("<I", header, 0x4C, 0)          # the table is sector 0
    entries = [entry("Root Entry", 5)] + [entry(n, 2) for n in names]
    per = size // 128
    directory = b"".join(entries)
    sectors = max(1, -(-len(entries) // per))
    directory += b"\0" * (sectors * size - len(directory))
    table = [FAT] + [s + 1 for s in range(1, sectors)] + [1 if loop else END]
    table += [FREE] * (size // 4 - len(table))
    out = bytes(header) + b"\0" * (size - 512)
    out += struct.pack("<%dI" % (size // 4), *table) + directory
    return out


seeds = {
    "compound-word": compound(["WordDocument", "1Table"]),
    "compound-word-summary": compound(["WordDocument", "1Table", "\x05SummaryInformation", "\x05DocumentSummaryInformation", "CompObj"]),
    "compound-other": compound(["Workbook", "\x05SummaryInformation"]),
    "compound-4096": compound(["WordDocument", "\x05SummaryInformation"], shift=12),
    "compound-loop": compound(["WordDocument"] * 5, loop=True),
}
for name, data in seeds.items():
    with open(sys.argv[1] + "/" + name, "wb") as f:
        f.write(data)
