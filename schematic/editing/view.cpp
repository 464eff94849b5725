// The sheet's view: sheet sizes, zoom codes and steps, the view origin and extent, scroll bars,
// grid dots and snapping, the cursor position with its status text, and the Drawing Options.
#include "editing/view.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdio>
#include <cstring>
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/titleblock.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "platform/winuser.h"
#include "probe/probe.h"

// Turns a zoom code, a sheet size and an output surface into the numbers that drawing, scrolling
// and cursor code share. SetupDrawContext records the drawable size, then ApplyZoom derives world
// units per pixel and RecomputeViewExtents works out the visible part of the sheet. The zoom
// commands only store a code and a centre and invalidate the window, so the scale stays old until
// ApplyZoom runs. Origins, extents and the cursor are in world units, and most rounding uses
// gGridStep. Axis 0 is horizontal and axis 1 vertical in the paired arrays.
SheetExtents gSheetExtents{0, 0, 1600, 1200};
char gSheetSizeLabel[16] = "Size: A";
ViewExtent gViewExtent{0, 0, 0, 0};
ScrollAxis gScrollState[2] = {{2, 8, 0, 0}, {2, 8, 0, 0}};
float gZoomFactors[2] = {1.0f, 1.0f};
int gRecentrePending = 0;
int gPreviewErased = 0;
int gRulerMargin[2] = {32, 32};

namespace {

struct SheetSize {
  const char* name;
  int width, height;
  const char* label;
};
// The order is fixed: gPageViewSettings.size indexes this table, the size radio buttons map to it
// by offset, and SetupDrawContext tests for the portrait entries 1 and 7 by number.
const SheetSize kSheetSizes[SHEET_SIZE_COUNT] = {
    {"A/A4  11x8.5", 1600, 1200, "Size: A"},  {"A portrait", 1200, 1600, "Size: AP"},
    {"B/A3  17x11", 2560, 1440, "Size: B"},   {"C/A2  22x17", 3200, 2400, "Size: C"},
    {"D/A1  34x22", 5120, 3200, "Size: D"},   {"E/A0  44x34", 6720, 5120, "Size: E"},
    {"Legal 14x8.5", 2000, 1200, "Size: LGL"}, {"B portrait", 1440, 2560, "Size: BP"}};

// A size code outside the table falls back to entry 0, so callers may pass a stored setting
// unchecked.
const SheetSize& SizeEntry(int code) { return kSheetSizes[(code >= 0 && code < SHEET_SIZE_COUNT) ? code : 0]; }

// Returns 0 for the two fit modes and for unknown codes. ApplyZoom takes 0 as the sign that there
// is no fixed factor and the scale must come from the sheet size.
double ZoomFactorOf(int code) {
  switch (code) {
    case ZOOM_400: return 4;
    case ZOOM_200: return 2;
    case ZOOM_150: return 1.5;
    case ZOOM_100: return 1;
    case ZOOM_80: return 0.75;
    case ZOOM_50: return 0.5;
    case ZOOM_25: return 0.25;
    case ZOOM_16: return 0.16;
    case ZOOM_12: return 0.125;
    default: return 0;
  }
}

int GridX() { return gGridStep[0]; }
int GridY() { return gGridStep[1]; }

// Centre of the view, the point a zoom step keeps in the middle.
void RememberZoomCentre() {
  // This reads the extents of the zoom still in force, so it has to run before ApplyZoom
  // recomputes them for the new code.
  gViewCentre[0] = gViewOrigin[0] + gViewExtent.width / 2;
  gViewCentre[1] = gViewOrigin[1] + gViewExtent.height / 2;
}

void SetZoomCode(int code) {
  gPageViewSettings.zoom = static_cast<short>(code);
}

// Scroll position for an origin (both axes share the rule).
int PositionForOrigin(int axis, int origin, int viewEnd, int sheetEnd) {
  ScrollAxis& s = gScrollState[axis];
  int position;
  // With more than two steps the position is the origin in scroll units. An origin above 0 but
  // smaller than one unit still gives 1, so the bar does not claim to be at the start.
  if (s.steps > 2) {
    position = s.unit > 0 ? origin / s.unit : 0;
    if (position == 0 && origin > 0) position = 1;
  } else {
    // A two-step bar only tells start from not-start: origin 0 gives 0, and any other origin keeps
    // a nonzero position or becomes 1.
    position = origin == 0 ? 0 : (s.position == 0 ? 1 : s.position);
  }
  // A view that reaches the sheet's end puts the thumb at the maximum, even when the division
  // above gave less. This also caps positions beyond the range.
  if (!(viewEnd < sheetEnd && position <= s.maximum)) position = s.maximum;
  return position;
}

// Moves one axis of the view and keeps origin, far edge and scroll position in step. An origin
// within the ruler margin of the sheet's start snaps to the start, and a far edge within the
// margin of its end snaps to the end. The view size must already be current.
void SetOrigin(int axis, int value) {
  int minimum = axis == 0 ? gSheetExtents.minX : gSheetExtents.minY;
  int sheet = axis == 0 ? gSheetExtents.width : gSheetExtents.height;
  int size = axis == 0 ? gViewExtent.width : gViewExtent.height;
  int step2 = 2 * (axis == 0 ? GridX() : GridY());
  if (value < minimum + gRulerMargin[axis]) value = minimum;
  int end = value + size;
  if (sheet - gRulerMargin[axis] < end) {
    end = sheet;
    value = sheet - size;
  }
  // Positive origins are rounded up to a multiple of two grid steps. With a grid of 10, an origin
  // of 130 becomes (130 / 20 + 1) * 20 = 140, and the far edge is recomputed so that it stays
  // origin plus size.
  if (value != 0 && value % step2 != 0 && value > 0) {
    value = (value / step2 + 1) * step2;
    end = value + size;
  }
  gViewOrigin[axis] = value;
  if (axis == 0) gViewExtent.right = end;
  else gViewExtent.bottom = end;
  gScrollState[axis].position = PositionForOrigin(axis, value, end, sheet);
}

// Applies the same two-step rounding as SetOrigin, but neither limits the result to the sheet nor
// updates the scroll position.
void AlignOrigin(int axis) {
  int step2 = 2 * (axis == 0 ? GridX() : GridY());
  int v = gViewOrigin[axis];
  if (v != 0 && v % step2 != 0 && v > 0) v = (v / step2 + 1) * step2;
  gViewOrigin[axis] = v;
  if (axis == 0) gViewExtent.right = v + gViewExtent.width;
  else gViewExtent.bottom = v + gViewExtent.height;
}

// Chooses the scroll unit and range for one axis from how much of the sheet lies outside the view.
// It does not move the origin, only the thumb that represents it.
void UpdateAxis(int axis) {
  HWND window = gSheetWindow;
  int size = axis == 0 ? gViewExtent.width : gViewExtent.height;
  int sheet = axis == 0 ? gSheetExtents.width : gSheetExtents.height;
  int grid = axis == 0 ? GridX() : GridY();
  ScrollAxis& s = gScrollState[axis];
  // Before the first extent computation the size is 0, and the division by size below would fail.
  if (size <= 0) return;
  if (size < sheet) {
    int free = sheet - size;
    int n = free / grid;
    if (n > 4) {
      // The unit is chosen for about 16 steps per view length of hidden sheet, in whole grid
      // steps. Sheet 1600, view 800 and grid 10 give free 800, ratio 1, k = 800 / 16 / 10 = 5, so
      // the unit is 50 with 16 steps and a maximum of 15. A view of 400 gives ratio 3, k = 2, unit
      // 20 and 60 steps.
      int ratio = free / size;
      if (ratio < 1) ratio = 1;
      int k = free / (ratio * 16) / grid;
      s.unit = grid * (k > 1 ? k : 1);
      n = free / s.unit;
      s.steps = n;
      s.maximum = n - 1;
    } else if (n > 2) {
      s.unit = grid;
      s.steps = n;
      s.maximum = n - 1;
    }
    // With so little left to scroll, the bar becomes a two-position switch between the start and
    // the end of the sheet, which HandleScroll and PositionForOrigin treat specially.
    if (n <= 2) {
      s.steps = 2;
      s.maximum = 1;
      s.unit = grid;
    }
  } else {
    s.maximum = 0;
  }
  // The whole sheet is visible in this mode, so there is nothing to scroll. A range of 0 to 0
  // hides a standard Windows scroll bar.
  if (gPageViewSettings.zoom == ZOOM_FIT_PAGE) s.maximum = 0;
  int end = axis == 0 ? gViewExtent.right : gViewExtent.bottom;
  s.position = PositionForOrigin(axis, gViewOrigin[axis], end, sheet);
  if (window != nullptr) {
    // The range is set without a redraw so that the bar is painted once, by the position call that
    // follows.
    SetScrollRange(window, axis == 0 ? SB_HORZ : SB_VERT, 0, s.maximum, FALSE);
    SetScrollPos(window, axis == 0 ? SB_HORZ : SB_VERT, s.position, gPageViewSettings.zoom != ZOOM_FIT_PAGE);
  }
}

// Turns a scroll bar message into a new origin. Returns 1 if the view moved and 0 if the position
// is unchanged or the code is not handled, in which case nothing is repainted.
int HandleScroll(int axis, int code, int thumb) {
  ScrollAxis& s = gScrollState[axis];
  int bar = axis == 0 ? SB_HORZ : SB_VERT;
  int p = gSheetWindow ? GetScrollPos(gSheetWindow, bar) : s.position;
  int old = p;
  // Set for moves to the right or down, so that reaching the sheet's end by such a move also puts
  // the thumb at its maximum.
  bool towardsEnd = false;
  switch (code) {
    case SB_LINEUP: p = (p == 0 || s.steps == 2) ? 0 : p - 1; break;
    case SB_LINEDOWN:
      p = s.steps == 2 ? s.maximum : (p + 1 > s.maximum ? s.maximum : p + 1);
      towardsEnd = true;
      break;
    case SB_PAGEUP:
      if (s.steps == 2) p = 0;
      else p -= s.steps > 3 ? s.steps / 4 : 1;
      if (p < 0) p = 0;
      break;
    case SB_PAGEDOWN:
      p += s.steps >= 4 ? s.steps / 4 : 1;
      if (p > s.maximum) p = s.maximum;
      towardsEnd = true;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      p = thumb;
      if (gSheetWindow) SetScrollPos(gSheetWindow, bar, p, TRUE);
      break;
    default: return 0;
  }
  if (p == old) return 0;
  int minimum = axis == 0 ? gSheetExtents.minX : gSheetExtents.minY;
  int sheet = axis == 0 ? gSheetExtents.width : gSheetExtents.height;
  int size = axis == 0 ? gViewExtent.width : gViewExtent.height;
  int origin = p * s.unit;
  // Anything less than one unit from the start counts as the start, so the view cannot stop just
  // short of the edge.
  if (origin < s.unit + minimum) {
    origin = minimum;
    p = 0;
  }
  // The last position means the end of the sheet, not p * unit, because the units rarely divide
  // the hidden length exactly. With sheet 1600, view 790 and unit 50, position 15 gives 810 rather
  // than 750.
  if (origin + size > sheet || p == s.maximum) {
    origin = sheet - size;
    if (towardsEnd) p = s.maximum;
  }
  // The origin is stored directly, without the rounding to two grid steps that SetOrigin applies.
  gViewOrigin[axis] = origin;
  s.position = p;
  if (gSheetWindow) SetScrollPos(gSheetWindow, bar, p, TRUE);
  InvalidateSheetWindow();
  gPreviewErased = 1;
  return 1;
}

void ShowZoomText() {
  char text[16];
  int code = gPageViewSettings.zoom;
  if (code == ZOOM_FIT_PAGE) std::snprintf(text, sizeof text, "Page");
  else if (code == ZOOM_ALL) std::snprintf(text, sizeof text, "All");
  else if (ZoomPercent(code) > 0) std::snprintf(text, sizeof text, "%d%%", ZoomPercent(code));
  else return;
  SetStatusPaneText(4, text, -1);
}

}  // namespace

const char* SheetSizeName(int code) { return SizeEntry(code).name; }

void SheetSizeOf(int code, int* width, int* height) {
  *width = SizeEntry(code).width;
  *height = SizeEntry(code).height;
}

int ZoomPercent(int code) {
  switch (code) {
    case ZOOM_400: return 400;
    case ZOOM_200: return 200;
    case ZOOM_150: return 150;
    case ZOOM_100: return 100;
    case ZOOM_80: return 80;
    case ZOOM_50: return 50;
    case ZOOM_25: return 25;
    case ZOOM_16: return 16;
    case ZOOM_12: return 12;
    default: return 0;
  }
}

// Steps to the next larger magnification. Code 1 is the largest and 32 the smallest fixed step.
// The cases list the steps that are not a plain halving; the default covers 2 to 1 and 16 to 8.
void ZoomIn() {
  int code = gPageViewSettings.zoom;
  // At the largest step it returns before the centre is touched, so no repaint is requested.
  if (code < 2) return;
  switch (code) {
    case 3: code = 2; break;
    case 4: code = 3; break;
    case 5: code = 4; break;
    // Codes 6 and 7 are not steps that ZoomToArea produces, but a stored one is still led back
    // into the sequence here and in ZoomOut.
    case 6: case 7: case 8: code = 5; break;
    case 25: code = 16; break;
    case 32: code = 25; break;
    default: code /= 2; break;
  }
  SetZoomCode(code);
  RememberZoomCentre();
  gRecentrePending = 1;
  InvalidateSheetWindow();
}

// The reverse walk of ZoomIn: 1, 2, 3, 4, 5, 8, 16, 25, 32. The default doubles 1 to 2 and 8 to
// 16, and codes from 32 up are left alone.
void ZoomOut() {
  int code = gPageViewSettings.zoom;
  if (code >= 32) return;
  switch (code) {
    case 2: code = 3; break;
    case 3: code = 4; break;
    case 4: code = 5; break;
    case 5: code = 8; break;
    case 6: case 7: code = 16; break;
    case 16: code = 25; break;
    case 25: code = 32; break;
    default: code *= 2; break;
  }
  SetZoomCode(code);
  RememberZoomCentre();
  gRecentrePending = 1;
  InvalidateSheetWindow();
}

namespace {
void ZoomToCode(int code) {
  SetZoomCode(code);
  RememberZoomCentre();
  gRecentrePending = 1;
  InvalidateSheetWindow();
}
}  // namespace

void Zoom100() { ZoomToCode(ZOOM_100); }
void ZoomAll() { ZoomToCode(ZOOM_ALL); }
void ZoomFitPage() { ZoomToCode(ZOOM_FIT_PAGE); }

void RecentreView() {
  gRecentrePending = 1;
  InvalidateSheetWindow();
}

// Picks the largest listed step at which the rectangle still fits on both axes, and makes its
// middle the new view centre. The corners must be ordered, since a negative width or height gives
// a negative factor and ends at code 32.
void ZoomToArea(int x1, int y1, int x2, int y2) {
  // An empty rectangle would divide by zero below.
  if (x2 == x1 || y2 == y1) return;
  float fy = static_cast<float>(gDrawableSize.y) / static_cast<float>(y2 - y1);
  float fx = static_cast<float>(gDrawableSize.x) / static_cast<float>(x2 - x1);
  // The tighter axis decides. A 300 by 200 area in an 800 by 600 window gives 2.67 and 3, so f is
  // 2.67 and code 2 is chosen; taking the larger factor could cut off the width.
  float f = fy < fx ? fy : fx;
  int code = f >= 4 ? 1 : f >= 2 ? 2 : f >= 1.5f ? 3 : f >= 1 ? 4 : f >= 0.75f ? 5 : f >= 0.5f ? 8 : f >= 0.25f ? 16 : 32;
  SetZoomCode(code);
  gEditState = -1;
  gViewCentre[0] = (x1 + x2) / 2;
  gViewCentre[1] = (y1 + y2) / 2;
  gRecentrePending = 1;
  InvalidateSheetWindow();
}

// Turns the stored zoom code into the scale and view extents. It needs gDrawableSize from
// SetupDrawContext, and sets the sheet extents first because both fit modes divide by them. An
// unknown code keeps the previous scale.
void ApplyZoom() {
  gSheetScale = gPageViewSettings.scale == 2 ? 2 : 1;
  SetSheetSizeExtents();
  int code = gPageViewSettings.zoom;
  double factor = ZoomFactorOf(code);
  // The sheet's far edge is a line of its own (the frame and the title block are drawn up to and
  // including it): the whole sheet fits when that edge lands on the last pixel, not one beyond.
  int dw = gDrawableSize.x > 1 ? gDrawableSize.x - 1 : 1, dh = gDrawableSize.y > 1 ? gDrawableSize.y - 1 : 1;
  if (factor > 0) {
    gWorldPerPixel.x = gWorldPerPixel.y = 1.0 / factor;
  } else if (code == ZOOM_FIT_PAGE) {
    // Each axis gets its own scale here, so the sheet fills the window and may look stretched.
    gWorldPerPixel.x = static_cast<double>(gSheetExtents.width) / dw;
    gWorldPerPixel.y = static_cast<double>(gSheetExtents.height) / dh;
    gViewOrigin[0] = gViewOrigin[1] = 0;
  } else if (code == ZOOM_ALL) {
    double rx = static_cast<double>(gSheetExtents.width) / dw, ry = static_cast<double>(gSheetExtents.height) / dh;
    // The larger ratio is used for both axes, which keeps proportions and leaves spare room on the
    // other axis.
    gWorldPerPixel.x = gWorldPerPixel.y = rx > ry ? rx : ry;
    gViewOrigin[0] = gViewOrigin[1] = 0;
  }
  gZoomFactors[0] = static_cast<float>(1.0 / gWorldPerPixel.x);
  gZoomFactors[1] = static_cast<float>(1.0 / gWorldPerPixel.y);
  RecomputeViewExtents();
  ShowZoomText();
}

void GetZoomFactors(float* x, float* y) {
  *x = gZoomFactors[0];
  *y = gZoomFactors[1];
}

// Derives everything that depends on gWorldPerPixel and the current origin. Call it after either
// changes, or the far edges and gZoom no longer match.
void RecomputeViewExtents() {
  int w = static_cast<int>(gDrawableSize.x * gWorldPerPixel.x);
  int h = static_cast<int>(gDrawableSize.y * gWorldPerPixel.y);
  // The view is never counted as larger than the sheet. UpdateAxis relies on this: when the size
  // equals the sheet it sets the scroll maximum to 0.
  gViewExtent.width = (gSheetExtents.width - gSheetExtents.minX) < w ? gSheetExtents.width - gSheetExtents.minX : w;
  gViewExtent.height = (gSheetExtents.height - gSheetExtents.minY) < h ? gSheetExtents.height - gSheetExtents.minY : h;
  gViewExtent.right = gViewOrigin[0] + gViewExtent.width;
  gViewExtent.bottom = gViewOrigin[1] + gViewExtent.height;
  gZoom.x = 1.0 / gWorldPerPixel.x;
  // A negative output height means a y axis that runs the other way, so only the vertical zoom
  // changes sign.
  int sign = gOutputRect.height < 0 ? -1 : 1;
  gZoom.y = sign * 1.0 / gWorldPerPixel.y;
  ResetFontScale();
  gRulerMargin[0] = 4 * GridX();
  gRulerMargin[1] = 4 * GridY();
}

// Prepares the shared output state for one target: its area, margins, resolution and colours.
// Except for metafiles, only the right and bottom of the rectangle are used, as width and height.
// It resets gZoom to 1, so a scaled view needs ApplyZoom afterwards.
void SetupDrawContext(const RECT& rect, int mode) {
  gOutputMode = mode;
  gOutputRect = OutputRect{0, 0, rect.right, rect.bottom, rect.right, rect.bottom, 96, 1};
  if (gSheetDC != nullptr) {
    int dx = GetDeviceCaps(gSheetDC, LOGPIXELSX), dy = GetDeviceCaps(gSheetDC, LOGPIXELSY);
    // The lower resolution of the two axes is kept, and 96 stands when there is no device context.
    gOutputRect.dpi = dx < dy ? dx : dy;
    gOutputRect.polygonCapable = (GetDeviceCaps(gSheetDC, POLYGONALCAPS) & PC_POLYGON) != 0;
  }
  gZoom = DoublePair{1.0, 1.0};
  gDrawableSize = IntPair{rect.right, rect.bottom};
  gOutputMargin = IntPair{0, 0};
  ScaleFontToZoom();
  if (mode == OUTPUT_PRINTER) {
    int width = rect.right, height = rect.bottom;
    gOutputRect.right = static_cast<int>(0.98 * width);
    gOutputRect.left = static_cast<int>(0.02 * width);
    gOutputRect.top = static_cast<int>(0.05 * height);
    int size = gPageViewSettings.size;
    // Portrait sheets (1 and 7) and wide paper may use the height down to 95 percent. A landscape
    // sheet on upright paper stops at 58 percent: paper of 2000 by 3000 gives a drawable area
    // about 1920 wide and 1590 high.
    double fraction = (size == 1 || size == 7 || 0.98 * width >= height) ? 0.95 : 0.58;
    gOutputRect.bottom = static_cast<int>(height * fraction);
    gOutputMargin = IntPair{gOutputRect.left, gOutputRect.top};
    gDrawableSize = IntPair{gOutputRect.right - gOutputRect.left, gOutputRect.bottom - gOutputRect.top};
  } else if (mode == OUTPUT_METAFILE) {
    gOutputMargin = IntPair{rect.left, rect.top};
    // A metafile's right and bottom may be negative, as extents; the drawable size needs their
    // absolute values, while gOutputRect keeps the sign that RecomputeViewExtents reads.
    gDrawableSize = IntPair{rect.right < 0 ? -rect.right : rect.right, rect.bottom < 0 ? -rect.bottom : rect.bottom};
  }
  // These targets get one ink colour on a plain background. The globals are overwritten, and a
  // later call for another mode restores them through ApplyColorDefaults.
  if (mode == OUTPUT_PRINTER || mode == OUTPUT_METAFILE || mode == OUTPUT_MONO_BITMAP) {
    gSheetBackgroundColor = 15;
    gFrameColor = 0;
    gDefaultColors.wire = gDefaultColors.junction = gDefaultColors.part = 0;
    gDefaultColors.label = gDefaultColors.text = 0;
    gNodeNameColor = 0;
    gBiasColors[0] = 0;
  } else {
    ApplyColorDefaults();
  }
  ResetFontScale();
  // Without this, text would fill its background box and cover lines beneath it.
  if (gSheetDC != nullptr) SetBkMode(gSheetDC, TRANSPARENT);
}

void SetViewOriginX(int x) { SetOrigin(0, x); }
void SetViewOriginY(int y) { SetOrigin(1, y); }
void AlignViewOriginX() { AlignOrigin(0); }
void AlignViewOriginY() { AlignOrigin(1); }

void ResetOriginWhenSheetFits() {
  if (gViewExtent.width >= gSheetExtents.width && gViewOrigin[0] != 0) gViewOrigin[0] = 0;
  if (gViewExtent.height >= gSheetExtents.height && gViewOrigin[1] != 0) gViewOrigin[1] = 0;
}

void CentreViewOnCursor() {
  // Half the view is rounded down to whole grid steps before it is subtracted. With width 790,
  // grid 10 and the cursor at 1000, that is 1000 - 390 = 610, which SetOrigin then rounds to 620.
  SetViewOriginX(gCursorPos.x - ((gViewExtent.width / 2) / GridX()) * GridX());
  SetViewOriginY(gCursorPos.y - ((gViewExtent.height / 2) / GridY()) * GridY());
}

void UpdateScrollBars() {
  UpdateAxis(0);
  UpdateAxis(1);
}

int HandleHorizontalScroll(int code, int position) { return HandleScroll(0, code, position); }
int HandleVerticalScroll(int code, int position) { return HandleScroll(1, code, position); }

// Rounds to the nearest grid point, halves upward: with a grid of 10, 14 becomes 10 and 15 becomes
// 20. The cast truncates toward zero, so this holds for coordinates from 0 up.
void SnapToGrid(int* x, int* y) {
  *x = GridX() * static_cast<int>(*x / static_cast<double>(GridX()) + 0.5);
  *y = GridY() * static_cast<int>(*y / static_cast<double>(GridY()) + 0.5);
}

void DrawGridDots() {
  if (gOutputMode != OUTPUT_SCREEN || !gPageViewSettings.grid || gSheetDC == nullptr) return;
  int d = static_cast<int>(2 * GridX() * gZoom.x);
  // Dots are thinned out as the view shrinks so that they stay apart on screen. With a grid of 10
  // at zoom 0.25, d is 5 and the dots are 4 steps apart: 40 units, or 10 pixels.
  int steps = d <= 2 ? 16 : d <= 4 ? 8 : d <= 8 ? 4 : 2;
  int sx = steps * GridX(), sy = steps * GridY();
  int x0 = gViewOrigin[0], y0 = gViewOrigin[1];
  if (x0 % GridX() != 0) x0 += GridX();
  if (y0 % GridY() != 0) y0 += GridY();
  // Where the view reaches the sheet's edge, the dots stop one grid step before it and leave the
  // border line clear.
  int endX = gViewExtent.right >= gSheetExtents.width ? gSheetExtents.width - GridX() : gViewExtent.right;
  int endY = (gViewExtent.bottom >= gSheetExtents.height ? gSheetExtents.height - GridY() : gViewExtent.bottom) + 1;
  COLORREF color = ColorIndexToRgb(gGridColor);
  for (int y = y0; y <= endY; y += sy) {
    if (y == gViewOrigin[1]) continue;
    for (int x = x0; x <= endX; x += sx) {
      if (x == gViewOrigin[0]) continue;
      POINT p = WorldToDevice(x, y);
      SetPixel(gSheetDC, p.x, p.y, color);
    }
  }
}

// Moves both the stored position and the mouse pointer to the nearest grid point. The status text
// is left to the caller.
void MoveCursorTo(int x, int y) {
  SnapToGrid(&x, &y);
  if (x == gCursorPos.x && y == gCursorPos.y) return;
  // Stored before the pointer moves, so that a resulting mouse message which snaps to the same
  // point returns early in TrackMouseCursor.
  gCursorPos = POINT{x, y};
  if (gSheetWindow == nullptr) return;
  POINT p = WorldToDevice(x, y);
  ClientToScreen(gSheetWindow, &p);
  SetCursorPos(p.x, p.y);
}

void TrackMouseCursor(LPARAM point) {
  if (!gDocumentReady) return;
  POINT w = DeviceToWorld(GET_X_LPARAM(point), GET_Y_LPARAM(point));
  int x = w.x, y = w.y;
  SnapToGrid(&x, &y);
  // Mouse moves within the same grid cell end here, which avoids rewriting the status text for
  // every pixel.
  if (x == gCursorPos.x && y == gCursorPos.y) return;
  gCursorPos = POINT{x, y};
  ShowCursorCoordinates();
}

// Sets only the stored position, without snapping it or moving the pointer; CentreCursorOnGrid
// does both.
void CentreCursorInView() {
  gCursorPos = POINT{gViewOrigin[0] + gViewExtent.width / 2 + GridX(), gViewOrigin[1] + gViewExtent.height / 2 + GridY()};
  ShowCursorCoordinates();
}

void CentreCursorOnGrid() {
  int x = gViewOrigin[0] + gViewExtent.width / 2 + GridX(), y = gViewOrigin[1] + gViewExtent.height / 2 + GridY();
  SnapToGrid(&x, &y);
  if (x != gCursorPos.x || y != gCursorPos.y) {
    // This value cannot equal a snapped point in the view, so the equality test in MoveCursorTo
    // does not stop the move.
    gCursorPos = POINT{0x7fffffff, 0};
    MoveCursorTo(x, y);
  }
  ShowCursorCoordinates();
}

// Letters repeat after Z with a number behind them: 0 is A, 25 is Z, 26 is A1 and 53 is B2.
// Negative indexes count as 0.
void FormatZoneLetter(int index, char* text, int size) {
  if (index < 0) index = 0;
  char letter = static_cast<char>('A' + index % 26);
  if (index / 26 != 0) std::snprintf(text, static_cast<size_t>(size), "%c%d", letter, index / 26);
  else std::snprintf(text, static_cast<size_t>(size), "%c", letter);
}

void ShowCursorCoordinates() {
  char text[64];
  // With the ruler border, the position is shown in zones to match, with the letter for x;
  // otherwise it is shown in plain world units.
  if (gPageViewSettings.border == 1) {
    char zone[16];
    FormatZoneLetter(static_cast<int>(gCursorPos.x / static_cast<double>(ZONE_SIZE)), zone, sizeof zone);
    std::snprintf(text, sizeof text, "  %.2f(%s):%5.2f", gCursorPos.x / static_cast<double>(ZONE_SIZE), zone,
                  gCursorPos.y / static_cast<double>(ZONE_SIZE));
  } else {
    std::snprintf(text, sizeof text, "  %d,%d", static_cast<int>(gCursorPos.x), static_cast<int>(gCursorPos.y));
  }
  SetStatusPaneText(0, text, -1);
}

void ResetPageViewSettings() {
  // The values are matched by position, so this line depends on the member order of
  // PageViewSettings.
  gPageViewSettings = PageViewSettings{ZOOM_100, 1, 1, 1, 0, 1};
  gNodeNameMode = 0;
  gViewCentre[0] = gViewCentre[1] = 0;
}

void ApplyColorDefaults() {
  gSheetBackgroundColor = gBackgroundColor > 0 ? 16 : 15;
  gFrameColor = 0;
  gGridColor = 7;
  // A negative setting means none was given and selects the fallback; 3 is replaced by 23, and
  // other values pass through. For wires, -1 gives 9 and 5 stays 5.
  auto take = [](int setting, int fallback) { return setting < 0 ? fallback : (setting == 3 ? 23 : setting); };
  // The settings hold wire, symbol, junction, label and text colours in this order.
  gDefaultColors.wire = take(gIniColors[0], 9);
  gDefaultColors.part = take(gIniColors[1], 0);
  gDefaultColors.junction = take(gIniColors[2], 0);
  gDefaultColors.label = take(gIniColors[3], 9);
  gDefaultColors.text = take(gIniColors[4], 0);
  gDefaultColors.graphics = 0;
  gSelectionColor = 12;
  gDisabledColor = 8;
  gNodeNameColor = 2;
  gBiasColors[0] = 2;
  gBiasColors[1] = 3;
  gBiasColors[2] = 12;
}

// Loads the extents and both copies of the size label from the current size setting. It does not
// touch the view, whose extents need RecomputeViewExtents afterwards.
void SetSheetSizeExtents() {
  const SheetSize& s = SizeEntry(gPageViewSettings.size);
  gSheetExtents = SheetExtents{0, 0, s.width, s.height};
  std::snprintf(gSheetSizeLabel, sizeof gSheetSizeLabel, "%s", s.label);
  std::snprintf(gTitleBlock.size, sizeof gTitleBlock.size, "%s", s.label);
}

// Resets the drawing state to an unscaled view at the sheet's corner. The sheet size comes from
// gPageViewSettings, so those settings must be in place first.
void ApplyDrawingDefaults() {
  ApplyColorDefaults();
  SetSheetSizeExtents();
  gWorldPerPixel = DoublePair{1.0, 1.0};
  gZoom = DoublePair{1.0, 1.0};
  gViewOrigin[0] = gViewOrigin[1] = 0;
  gCursorPos = POINT{0, 0};
  gSheetScale = 1;
}

// Computes the box around the parts, wires, labels, texts, graphics and pictures. Returns 0 and an
// empty box if there are none; box may be null when only that answer is wanted. Junction dots are
// not counted.
int ComputeDrawingExtents(RECT* box) {
  // The box starts inside out, so the first object sets its edges. The 64-bit type keeps sums of
  // positions and offsets from overflowing.
  long long minX = gSheetExtents.width, minY = gSheetExtents.height, maxX = 0, maxY = 0;
  bool any = false;
  auto grow = [&](long long x1, long long y1, long long x2, long long y2) {
    minX = std::min({minX, x1, x2});
    minY = std::min({minY, y1, y2});
    maxX = std::max({maxX, x1, x2});
    maxY = std::max({maxY, y1, y2});
    any = true;
  };
  // A part widens the box by a margin of 8 on each edge it pushes out.
  constexpr int kPartMargin = 8;
  for (PartRecord* p = gPartList.head; p; p = p->next) {
    const long long left = static_cast<long long>(p->position[0]) + p->region[0];
    const long long top = static_cast<long long>(p->position[1]) + p->region[1];
    const long long right = static_cast<long long>(p->position[0]) + p->region[2];
    const long long bottom = static_cast<long long>(p->position[1]) + p->region[3];
    // The margin is added only when an edge is pushed out. A part at left 100 sets minX to 92, and
    // a later one at 95 changes nothing because 95 is not below 92.
    if (left < minX) minX = left - kPartMargin;
    if (top < minY) minY = top - kPartMargin;
    if (right > maxX) maxX = right + kPartMargin;
    if (bottom > maxY) maxY = bottom + kPartMargin;
    any = true;
  }
  // Labels are taken as one grid step high above and below their line, times the sheet scale.
  const long long s = static_cast<long long>(gSheetScale > 0 ? gSheetScale : 1) * gGridStep[1];
  for (WireSegment* w = gWireList.head; w; w = w->next) grow(w->x1, w->y1, w->x2, w->y2);
  for (NodeLabel* l = gLabelList.head; l; l = l->next) grow(l->x, l->y - s, static_cast<long long>(l->x) + l->length, l->y + s);
  for (TextObject* t = gTextList.head; t; t = t->next)
    grow(static_cast<long long>(t->x) + t->area[0], static_cast<long long>(t->y) + t->area[1],
         static_cast<long long>(t->x) + t->area[2], static_cast<long long>(t->y) + t->area[3]);
  for (GraphicShape* g = gGraphicsList.head; g; g = g->next) grow(g->area[0], g->area[1], g->area[2], g->area[3]);
  for (PictureObject* p = gPictureList.head; p; p = p->next) grow(p->x, p->y, p->right, p->bottom);
  // Wires, graphics and pictures count as a drawing too: a sheet must not shrink below them.
  if (!any) {
    if (box) *box = RECT{0, 0, 0, 0};
    return 0;
  }
  auto clamp = [](long long v) {
    // The limit of 2^30 fits a LONG and leaves room for callers to add small amounts without
    // overflow.
    return static_cast<LONG>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
  };
  if (box) {
    *box = RECT{clamp(std::max(0LL, minX - gGridStep[0])), clamp(std::max(0LL, minY - gGridStep[1])), clamp(maxX),
                clamp(maxY)};
  }
  return 1;
}

// ---- Drawing Options ----

namespace {
constexpr int ID_BORDER_NONE = 101, ID_BORDER_RULER = 102, ID_BORDER_BOX = 103;
constexpr int ID_SCALE_1 = 104, ID_SCALE_2 = 105;
// Eight consecutive ids, one for each sheet size in table order: the id minus ID_SIZE_FIRST is the
// size code, so 106 is 0 and 113 is 7.
constexpr int ID_SIZE_FIRST = 106, ID_SIZE_LAST = 113;
constexpr int ID_GRID = 123, ID_TITLE = 124;

// Fills the controls from gPageViewSettings and, on OK, writes them straight back. It ends with 1
// for OK and 0 for Cancel; applying or undoing the change is up to ShowDrawingOptions.
INT_PTR DrawingOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      int border = gPageViewSettings.border;
      CheckRadioButton(dialog, ID_BORDER_NONE, ID_BORDER_BOX, border == 1 ? ID_BORDER_RULER : border == 2 ? ID_BORDER_BOX : ID_BORDER_NONE);
      CheckRadioButton(dialog, ID_SCALE_1, ID_SCALE_2, gPageViewSettings.scale == 2 ? ID_SCALE_2 : ID_SCALE_1);
      int size = gPageViewSettings.size;
      if (size < 0 || size >= SHEET_SIZE_COUNT) size = 0;
      CheckRadioButton(dialog, ID_SIZE_FIRST, ID_SIZE_LAST, ID_SIZE_FIRST + size);
      CheckDlgButton(dialog, ID_GRID, gPageViewSettings.grid ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, ID_TITLE, gPageViewSettings.title ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        gPageViewSettings.border = static_cast<short>(IsDlgButtonChecked(dialog, ID_BORDER_RULER) == BST_CHECKED ? 1
                                                      : IsDlgButtonChecked(dialog, ID_BORDER_BOX) == BST_CHECKED ? 2 : 0);
        gPageViewSettings.scale = static_cast<short>(IsDlgButtonChecked(dialog, ID_SCALE_2) == BST_CHECKED ? 2 : 1);
        for (int id = ID_SIZE_FIRST; id <= ID_SIZE_LAST; ++id) {
          if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
            gPageViewSettings.size = static_cast<short>(id - ID_SIZE_FIRST);
            break;
          }
        }
        gPageViewSettings.grid = static_cast<short>(IsDlgButtonChecked(dialog, ID_GRID) == BST_CHECKED ? 1 : 0);
        gPageViewSettings.title = static_cast<short>(IsDlgButtonChecked(dialog, ID_TITLE) == BST_CHECKED ? 1 : 0);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}
}  // namespace

void ShowDrawingOptions(HWND owner) {
  // This copy serves both to undo a cancelled dialog and to detect a changed sheet size.
  PageViewSettings before = gPageViewSettings;
  INT_PTR result = DialogBoxParam(gInstance, "DRAW_OPTS_DLG", owner, DrawingOptionsProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return;
  }
  if (result != 1) {
    gPageViewSettings = before;
    return;
  }
  if (gPageViewSettings.size != before.size) {
    // The new extents must be loaded before the check, because the drawing is measured against the
    // new sheet.
    SetSheetSizeExtents();
    RECT box;
    if (ComputeDrawingExtents(&box) && (box.right > gSheetExtents.width || box.bottom > gSheetExtents.height)) {
      ShowErrorMessage(0, "Schematic too large for selected sheet size.\nPrevious sheet size restored");
      // Only the size goes back; the other options chosen in the dialog stay. A drawing that
      // reaches x = 2500 fits size B at 2560, but is refused on size A at 1600.
      gPageViewSettings.size = before.size;
      SetSheetSizeExtents();
    }
  }
  gSheetScale = gPageViewSettings.scale;
  // Replaces the previous zoom with the whole-sheet view and requests the repaint that makes the
  // new options visible.
  ZoomAll();
}
