// Packed device-independent bitmaps made from bitmaps, the .BMP file around them, and the header
// of a placeable Windows metafile: the byte layouts every program's picture export shares.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/wingdi.h"
#include "platform/wintypes.h"

// A packed DIB: header, colour table, then the pixel rows bottom row first, each padded to four
// bytes. The header kind is told by its first field (40: info header, else a 12-byte core header).
using PackedDib = std::vector<std::uint8_t>;

// dibType 0 RGB, 1 RLE8, 2 RLE4 (a run-length layout keeps its own depth); bits 1, 4, 8 or 24
// (others rounded up to the next of these, 0 the bitmap's 24). Null when the bitmap is null or
// cannot be read.
PackedDib* BitmapToDib(HBITMAP bitmap, int dibType, int bits);
// The 12-byte core header with 3-byte colour entries, uncompressed; null also for a bitmap wider
// or higher than 65535 pixels.
PackedDib* BitmapToCoreDib(HBITMAP bitmap, int bits);
// The 14-byte .BMP file header that goes before a packed DIB.
std::vector<std::uint8_t> BmpFileHeader(const PackedDib& dib);
// Writes header and DIB beside the target and renames the file into place, so that a failed
// write never leaves a partial picture under the name. 1 written, 0 not.
int WriteDibToBmpFile(const char* path, const PackedDib* dib);
int DibColorCount(const std::uint8_t* header);
// Bytes of the colour table: 4 per colour after an info header, 3 after a core header.
int DibPaletteSize(const std::uint8_t* header);

// The 22-byte header of a placeable Windows metafile of the given picture size (1000 units per
// inch; width and height are 16-bit fields).
void FillPlaceableHeader(std::uint8_t header[22], int width, int height);
