// The running editor with a page built in code: parts of a two-pin symbol, wires, dots and labels,
// driven with mouse messages in world coordinates.
#pragma once
#include <algorithm>
#include <cstdio>
#include <vector>
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "editing/connect.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/selection.h"
#include "editing/view.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/symbols/drawcommands.h"
#include "platform/wingdi.h"
#include "sheet_support.h"

// Puts objects straight into the editor's global state and drives the sheet window with mouse
// messages. SetUp fixes the window size, zoom and modes and picks a grid-snapped origin in x0_ and
// y0_. The builders and Mouse add that origin, while Wires and At subtract it, so a test states
// and checks the same small coordinates. Parts also need symbol_, so building starts only after
// SetUp.
class EditTestBase : public SheetTestBase {
 public:
  using WireList = std::vector<std::vector<int>>;
 protected:
  void SetUp() override {
    SheetTestBase::SetUp();
    // A fatal failure in the base ends only that function, so it has to be checked here before the
    // window is used.
    if (HasFatalFailure()) return;
    MoveWindow(gSheetWindow, 0, 0, 800, 600, TRUE);
    Command(181);  // 100 %
    gAutoJunctionMode = 1;
    gRubberBandMode = 1;
    x0_ = gViewOrigin[0] + 96;
    y0_ = gViewOrigin[1] + 96;
    SnapToGrid(&x0_, &y0_);
    // A two-pin symbol: pins at (-16, 0) and (16, 0) whose lines run in to -8 and 8.
    symbol_ = NewSymbolRecord();
    std::snprintf(symbol_->name, sizeof symbol_->name, "TWO");
    symbol_->kind = SYMBOL_KIND_PART;
    symbol_->region[0] = -16, symbol_->region[1] = -8, symbol_->region[2] = 16, symbol_->region[3] = 8;
    symbol_->pinCount = 2;
    symbol_->pins = static_cast<SymbolPin*>(AllocateMemory(2 * static_cast<int>(sizeof(SymbolPin)), 0));
    symbol_->pins[0] = SymbolPin{2, -16, 0, -8, 1, 0, "A"};
    symbol_->pins[1] = SymbolPin{4, 16, 0, 8, 2, 0, "B"};
    ParseDrawCommandList("R(-8,-4,8,4)", symbol_, 0);
  }
  // Parts point at symbol_, so they are freed before it.
  void TearDown() override {
    ClearSelection();
    FreeLiveObjectLists();
    FreeAllParts();
    FreeSymbolRecord(symbol_);
    SheetTestBase::TearDown();
  }
  // UpdateWindow makes the invalidated window paint before this returns, so Pixels can follow
  // directly.
  void Paint() {
    InvalidateRect(gSheetWindow, nullptr, TRUE);
    UpdateWindow(gSheetWindow);
  }
  std::vector<COLORREF> Pixels() {
    HDC dc = GetDC(gSheetWindow);
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc, &w, &h, &pixels));
    ReleaseDC(gSheetWindow, dc);
    return pixels;
  }
  // Mouse messages at world points relative to the page's test origin.
  void Mouse(UINT message, int x, int y, WPARAM keys = 0) {
    POINT d = WorldToDevice(x0_ + x, y0_ + y);
    // Zero keys means the flag of the button being pressed; other values go out unchanged, so the
    // caller must include the button itself.
    if (keys == 0) keys = message == WM_LBUTTONDOWN ? MK_LBUTTON : message == WM_RBUTTONDOWN ? MK_RBUTTON : 0;
    SendMessage(gSheetWindow, message, keys, MAKELPARAM(d.x, d.y));
  }
  void Click(int x, int y, WPARAM keys = 0) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y, keys ? keys | MK_LBUTTON : 0);
    Mouse(WM_LBUTTONUP, x, y, keys);
  }
  // No button release is sent.
  void RightClick(int x, int y) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_RBUTTONDOWN, x, y);
  }
  // The halfway move gives two moves with the button held: a drag from (0, 0) to (32, 16) passes
  // (16, 8).
  void Drag(int x1, int y1, int x2, int y2) {
    Mouse(WM_MOUSEMOVE, x1, y1);
    Mouse(WM_LBUTTONDOWN, x1, y1);
    Mouse(WM_MOUSEMOVE, (x1 + x2) / 2, (y1 + y2) / 2, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x2, y2, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x2, y2);
  }
  void Escape() { SendMessage(gSheetWindow, WM_KEYDOWN, VK_ESCAPE, 0); }

 public:
  // The position includes the origin, but the region is copied from the symbol as it is, relative
  // to the part. The owner is whatever gCurrentBlock holds at the call.
  PartRecord* Part(int x, int y, const char* reference) {
    PartRecord* p = NewPart();
    p->symbol = symbol_;
    std::snprintf(p->reference, sizeof p->reference, "%s", reference);
    std::snprintf(p->symbolName, sizeof p->symbolName, "TWO");
    p->position[0] = x0_ + x;
    p->position[1] = y0_ + y;
    std::copy(symbol_->region, symbol_->region + 4, p->region);
    p->pins = NewPartPins(symbol_);
    p->owner = gCurrentBlock;
    return p;
  }
  WireSegment* Wire(int x1, int y1, int x2, int y2) {
    WireSegment* w = NewWire();
    // Equal y values give 1, anything else 2, so pass only horizontal or vertical ends.
    w->direction = y1 == y2 ? 1 : 2;
    // Ends are put in rising order, so dx and dy are never negative: Wire(32, 0, 0, 0) stores x
    // from 0 to 32 and dx 32.
    w->x1 = x0_ + std::min(x1, x2), w->y1 = y0_ + std::min(y1, y2);
    w->x2 = x0_ + std::max(x1, x2), w->y2 = y0_ + std::max(y1, y2);
    w->dx = w->x2 - w->x1, w->dy = w->y2 - w->y1;
    w->owner = gCurrentBlock;
    return w;
  }
  JunctionDot* Dot(int x, int y) {
    JunctionDot* d = NewJunction();
    d->x = x0_ + x, d->y = y0_ + y;
    d->area[0] = d->area[1] = -3;
    d->area[2] = d->area[3] = 3;
    d->owner = gCurrentBlock;
    return d;
  }
  NodeLabel* Label(const char* name, int x, int y) {
    NodeLabel* l = NewNodeLabel();
    std::snprintf(l->name, sizeof l->name, "%s", name);
    l->x = x0_ + x, l->y = y0_ + y;
    l->length = 24;
    l->owner = gCurrentBlock;
    AssignLabel(l);
    return l;
  }
  // Wires relative to the origin, sorted.
  WireList Wires() const {
    // Rows hold direction, x1, y1, x2, y2; sorting makes the result independent of list order.
    // Wires of every block are included.
    WireList out;
    for (WireSegment* w = gWireList.head; w; w = w->next) out.push_back({w->direction, w->x1 - x0_, w->y1 - y0_, w->x2 - x0_, w->y2 - y0_});
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<int> At(const PartRecord* p) const { return {p->position[0] - x0_, p->position[1] - y0_}; }

  int x0_ = 0, y0_ = 0;
  SymbolRecord* symbol_ = nullptr;
};
