// Metafile playback of pictures embedded in documents: the first byte chooses the format (odd:
// enhanced), the rest are the metafile's bytes, played into a small bitmap. A metafile refused
// leaves the bitmap as it was.
#include "fuzz_support.h"
#include "platform/wingdi.h"
#include "platform/winexport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 48);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 64, 48};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const BOOL played = PlayMetafileBytes(dc, data + 1, size - 1, (data[0] & 1) != 0, &all);
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  if (!GetBitmapPixels(bitmap, &width, &height, &pixels) || width != 64 || height != 48) __builtin_trap();
  if (!played)
    for (COLORREF c : pixels)
      if (c != RGB(255, 255, 255)) __builtin_trap();
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  fuzz::EndInput();
  return 0;
}
