// Shared by the viewer's tests that draw the plots into a memory device context and compare
// pictures pixel by pixel.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "viewer/plots.h"
#include "viewer/render.h"

// The plots drawn as the screen (or the device given) shows them into dc (width x height), read
// back.
inline std::vector<COLORREF> RenderPlotPixels(HDC dc, int width, int height, int device = OUTPUT_SCREEN);

// The same into a vector of the caller's: one that has the picture's size already is reused as
// it is, not made afresh (pictures of millions of pixels are compared many times over).
inline void RenderPlotPixelsInto(HDC dc, int width, int height, int device, std::vector<COLORREF>* pixels) {
  RECT r{0, 0, width, height};
  RenderPlotsToDevice(dc, r, device);
  EndPlotDrawing();
  int w = 0, h = 0;
  EXPECT_TRUE(plat::testkit::ReadDcPixels(dc, &w, &h, pixels));
}

inline std::vector<COLORREF> RenderPlotPixels(HDC dc, int width, int height, int device) {
  std::vector<COLORREF> pixels;
  RenderPlotPixelsInto(dc, width, height, device, &pixels);
  return pixels;
}
