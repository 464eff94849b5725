// Shared by the printing tests: one page of a PDF the suite printed, rasterised at 72 dots per
// inch by pdftoppm, and the box around its ink (pixels darker than mid grey).
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "shellrun.h"

namespace pdfpage {

struct Ink {
  int width = 0, height = 0;      // the page in pixels
  int left = 0, top = 0;          // the ink's first column and row
  int right = -1, bottom = -1;    // its last column and row; right < 0 when the page is blank
};

// Rasterises page `page` of pdf into pngBase + ".png"; false when that picture cannot be read.
inline bool ReadInk(const std::string& pdf, int page, const std::string& pngBase, Ink* ink) {
  const std::string number = std::to_string(page);
  shellrun::Shell("pdftoppm -r 72 -f " + number + " -l " + number + " -png -singlefile '" + pdf + "' '" + pngBase + "'");
  std::vector<COLORREF> pixels;
  *ink = Ink{};
  if (!plat::testkit::ReadPng(pngBase + ".png", &ink->width, &ink->height, &pixels)) return false;
  ink->left = ink->width, ink->top = ink->height;
  for (int y = 0; y < ink->height; ++y)
    for (int x = 0; x < ink->width; ++x) {
      COLORREF c = pixels[static_cast<size_t>(y) * ink->width + x];
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) >= 384) continue;
      ink->left = std::min(ink->left, x), ink->top = std::min(ink->top, y);
      ink->right = std::max(ink->right, x), ink->bottom = std::max(ink->bottom, y);
    }
  return true;
}

}  // namespace pdfpage
