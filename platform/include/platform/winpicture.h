// Picture files: the common image formats read, told their size, drawn scaled and clipped into a
// device context, and bitmaps encoded as JPEG, PNG, GIF or TIFF. Nothing is cached: every call
// reads the file again, so a file changed on disk shows its new content at the next draw.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/wingdi.h"
#include "platform/wintypes.h"

// The size in pixels from the file's header; FALSE (0 × 0) when the file is missing or not a
// picture of a readable kind.
BOOL ReadPictureFileSize(LPCSTR path, int* width, int* height);

// Draws the picture with its upper left corner at the logical point (x, y), scaleX × scaleY
// logical units per pixel, inside the logical clip rectangle, with a one-pixel black frame when
// frame is set. Only the part that can show is decoded, at the size it is shown. 1 drawn (also
// when nothing of it shows), -1 the file could not be read or decoded (or is 10 pixels or less in
// either direction), 0 when the device context has no pixels (a metafile recording).
int DrawPictureFileScaled(HDC dc, LPCSTR path, int x, int y, double scaleX, double scaleY, const RECT& clip, BOOL frame);

// Encodes a bitmap into a file by the MIME type "image/jpeg", "image/png", "image/gif" or
// "image/tiff"; FALSE for another type, a bitmap that cannot be read or a file that cannot be
// written. GIF pictures keep their colours exactly up to 256 of them; more are mapped to a fixed
// palette.
BOOL SaveBitmapAsPictureFile(HBITMAP bitmap, LPCSTR path, LPCSTR mimeType);
// The bytes of a bitmap encoded as SaveBitmapAsPictureFile would write them (not GIF); empty for
// another type or a bitmap that cannot be read.
std::vector<std::uint8_t> EncodeBitmap(HBITMAP bitmap, LPCSTR mimeType);
// 1 when an encoder for the MIME type exists.
BOOL HasPictureEncoder(LPCSTR mimeType);
