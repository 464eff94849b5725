// Rendering of the current sheet: the context and zoom for the output, the frame with its zones,
// the grid and the title block, then every object of the page in a fixed order.
#include "editing/render.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "core/messages.h"
#include "core/pages.h"
#include "core/titleblock.h"
#include "editing/drawing.h"
#include "editing/graphics.h"
#include "editing/interpreter.h"
#include "editing/move.h"
#include "editing/rubberbox.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "parts/symbols/transforms.h"
#include "probe/probe.h"

// Draws the current sheet, on screen or for export, through one shared device context. RenderSheet
// sets that context, the output mode and the zoom, settles the view origin and extents, and then
// paints from back to front: frame, grid, title block, objects. The object passes skip what lies
// outside the view extents, so those must be final before RenderObjects runs. Pen, font and text
// alignment are shared state that one routine leaves for the next, and the output mode decides the
// colours, the empty frame and the pin markers.
int gMissingSymbolReported = 0;

namespace {

// The corners may come in either order, as for a wire running left: x1 = 100 with dx = -40 is
// tested as 60 to 100. Touching the edge of the view counts as meeting it.
bool Meets(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return x2 >= gViewOrigin[0] && x1 <= gViewExtent.right && y2 >= gViewOrigin[1] && y1 <= gViewExtent.bottom;
}

// The colour an object is drawn in: grey when disabled in its kind's colour, the kind's colour
// on every output but the screen.
int ObjectColor(int color, int kindDefault, int disabled) {
  // On screen an object in any other colour keeps it even when disabled, so a highlight is not
  // hidden by the grey.
  if (color == kindDefault && disabled) color = gDisabledColor;
  if (gOutputMode != OUTPUT_SCREEN) color = kindDefault;
  return color;
}

void ReportMissingSymbol(const PartRecord* part) {
  if (gMissingSymbolReported) return;
  // Set before the message appears, since the message box can cause another paint that comes
  // through here.
  gMissingSymbolReported = 1;
  ShowErrorMessage(0, "Part %s symbol pointer is NULL", part->reference);
}

// Single-line text in a device cell, bottom-aligned, left or centred.
void CellText(const char* text, int left, int top, int right, int bottom, UINT horizontal) {
  if (text == nullptr || text[0] == '\0') return;
  RECT r{left, top, right, bottom};
  // DT_NOPREFIX keeps an ampersand in the user's text from turning into an underline; DT_BOTTOM
  // works only together with DT_SINGLELINE.
  DrawText(gSheetDC, text, -1, &r, DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX | horizontal);
}

// Measures in device units with the font now selected, so the font size has to be set before the
// call.
int TextWidth(const char* text) {
  SIZE s{0, 0};
  GetTextExtentPoint32(gSheetDC, text, static_cast<int>(std::strlen(text)), &s);
  return s.cx;
}

}  // namespace

void RenderSheet(HDC dc, const RECT& rect, int outputMode) {
  if (dc == nullptr || rect.right <= 0 || rect.bottom == 0) return;  // nothing to draw into
  gSheetDC = dc;
  // Nothing of ours is selected into this context yet, so the font and pen remembered from an
  // earlier one must not count as current.
  gDrawFont.font = nullptr;
  gPenState.pen = nullptr;
  SetupDrawContext(rect, outputMode);
  ApplyZoom();
  if (gRecentrePending) {
    int x = gViewCentre[0], y = gViewCentre[1];
    SnapToGrid(&x, &y);
    gCursorPos = POINT{x, y};
    CentreViewOnCursor();
    gRecentrePending = 0;
  }
  if (gViewCentrePending) {
    // Here the same two values are used as the view origin, not its centre. This step runs second,
    // so its origin is applied last when both flags are set.
    SetViewOriginX(gViewCentre[0]);
    SetViewOriginY(gViewCentre[1]);
    gViewCentrePending = 0;
  }
  // Runs after the origin has its final value, because each visibility test below compares with
  // these extents.
  RecomputeViewExtents();
  UpdateScrollBars();
  DrawSheetBackground();
  RenderObjects(0);
  DrawNodeAnnotations();
  if (outputMode == OUTPUT_SCREEN) {
    // The paint wiped every XOR preview: the box is drawn again so that the next step erases
    // it; the tools' other previews are drawn afresh on the next move.
    RedrawRubberBoxAfterPaint();
    gPreviewErased = 1;
    DrawMovePreviewsAfterPaint();
    RedrawMovingGraphicShape();
  }
  CentreCursorInView();
  // The pen and font are released while gSheetDC is still set, as they belong to that context. The
  // context itself stays the caller's to release.
  ReleaseDrawPen();
  ReleaseSheetFont();
  gSheetDC = nullptr;
}

void RenderObjects(int mode) {
  // A full drawing leaves out objects in PREVIEW_COLOR; the other modes go by selection alone and
  // ignore the colour.
  auto takesPart = [mode](int color, int selected) { return mode == 0 ? color != PREVIEW_COLOR : selected != 0; };
  // 1. Highlight areas, behind everything else.
  for (GraphicShape* g = gGraphicsList.head; g; g = g->next) {
    // Types 11 and 12 are the highlight areas. Pass 8 skips the same two types, so the tests must
    // stay in step or a shape is drawn twice or not at all.
    if (g->type != 11 && g->type != 12) continue;
    if (mode != 0 && !g->selected) continue;
    if (Meets(g->area[0], g->area[1], g->area[2], g->area[3])) DrawHighlightArea(g);
  }
  // 2. Parts.
  for (PartRecord* p = gPartList.head; p; p = p->next) {
    if (!takesPart(p->color, p->selected)) continue;
    if (p->symbol == nullptr) {
      // Reported once per run: a message box inside a paint would paint again and again.
      ReportMissingSymbol(p);
      continue;
    }
    int kind = p->symbol->kind;
    if (kind != 1 && kind != 2 && kind != 4 && kind != 5 && kind != 6) continue;
    // The region is relative to the part's position: at x = 200, a region from -30 to 30 covers
    // 170 to 230.
    if (!Meets(p->position[0] + p->region[0], p->position[1] + p->region[1], p->position[0] + p->region[2],
               p->position[1] + p->region[3]))
      continue;
    int own = p->color;
    // DrawPartShape takes the colour from the record, so the output colour is lent to it for the
    // call. Nothing may leave the loop body before the part's own colour is put back.
    p->color = ObjectColor(own, gDefaultColors.part, p->disabled);
    DrawPartShape(p, mode == 0 ? 0 : 1);
    p->color = own;
  }
  // 3. Wires.
  for (WireSegment* w = gWireList.head; w; w = w->next) {
    if (!takesPart(w->color, w->selected) || (mode == 2 && w->rubberBand)) continue;
    if (!Meets(w->x1, w->y1, w->x1 + w->dx, w->y1 + w->dy)) continue;
    DrawWireLine(w->x1, w->y1, w->dx, w->dy, ObjectColor(w->color, gDefaultColors.wire, w->disabled));
  }
  // 4. Junction dots.
  int h = JUNCTION_HALF_SIZE * (gSheetScale > 0 ? gSheetScale : 1);
  for (JunctionDot* j = gJunctionList.head; j; j = j->next) {
    if (!takesPart(j->color, j->selected)) continue;
    if (!Meets(j->x - h, j->y - h, j->x + h, j->y + h)) continue;
    DrawJunctionAt(j->x, j->y, ObjectColor(j->color, gDefaultColors.junction, j->disabled));
  }
  // 5. Node labels.
  SetTextVertical(0);
  int s = (gSheetScale > 0 ? gSheetScale : 1) * gGridStep[1];
  for (NodeLabel* l = gLabelList.head; l; l = l->next) {
    if (!takesPart(l->color, l->selected)) continue;
    // The label's length gives its horizontal reach; one scaled grid step above and below allows
    // for the height of the text.
    if (l->x + l->length < gViewOrigin[0] || l->x > gViewExtent.right || l->y + s < gViewOrigin[1] || l->y - s > gViewExtent.bottom)
      continue;
    DrawNodeLabelWithColor(l, ObjectColor(l->color, gDefaultColors.label, l->disabled));
  }
  // 6. Subcircuit block areas.
  if (mode != 2 && gBlockList != nullptr) {
    // The walk starts at the second node, so the first one in the list gets no area.
    for (CircuitBlock* b = gBlockList->next; b; b = b->next)
      DrawBlockArea(b, b == gCurrentBlock ? gSelectionColor : gDefaultColors.part);
  }
  // 7. Text objects.
  for (TextObject* t = gTextList.head; t; t = t->next) {
    if (!takesPart(t->color, t->selected)) continue;
    if (!Meets(t->x + t->area[0], t->y + t->area[1], t->x + t->area[2], t->y + t->area[3])) continue;
    int own = t->color;
    // Texts are compared with their own normal colour instead of a common default, so a disabled
    // text with a custom colour also turns grey on screen.
    if (own == t->normalColour && t->disabled) t->color = gDisabledColor;
    if (gOutputMode != OUTPUT_SCREEN) t->color = gDefaultColors.text;
    DrawTextObjectContent(t);
    t->color = own;
  }
  // 8. Graphic shapes.
  for (GraphicShape* g = gGraphicsList.head; g; g = g->next) {
    if (g->type == 11 || g->type == 12) continue;
    if (!takesPart(g->color, g->selected)) continue;
    if (!Meets(g->area[0], g->area[1], g->area[2], g->area[3])) continue;
    int own = g->color;
    if (gOutputMode != OUTPUT_SCREEN) g->color = gDefaultColors.graphics;
    DrawGraphicShapeContent(g);
    g->color = own;
  }
  // 9. Pictures.
  for (PictureObject* p = gPictureList.head; p; p = p->next) {
    if (!takesPart(p->color, p->selected)) continue;
    if (Meets(p->x, p->y, p->right, p->bottom)) DrawPictureObject(p);
  }
  ResetFontScale();
}

// Draws the symbol's commands in list order and then the pins. The pen and the text colour and
// size are set first because the commands and DrawPartPins draw with whatever is current. A symbol
// without commands returns early, so its pins are not drawn either.
void DrawPartShape(const PartRecord* part, int mode) {
  if (part->symbol == nullptr) {
    ReportMissingSymbol(part);
    return;
  }
  gPartDrawColor = part->color;
  SetPenAttributes(0, OutputPenWidth(1), part->color);
  SetDrawTextColor(part->color);
  SetSymbolTextFontSize();
  const SymbolRecord* symbol = part->symbol;
  if (symbol->commandCount <= 0 || symbol->commands == nullptr) return;
  MoveToWorld(part->position[0], part->position[1]);
  // This call has no command, so DrawSymbolCommand has to accept null; it comes before the
  // symbol's own commands.
  DrawSymbolCommand(nullptr, mode, part);
  int n = std::min(symbol->commandCount, MAX_DRAW_COMMANDS);
  for (int i = 0; i < n; ++i) DrawSymbolCommand(&symbol->commands[i], mode, part);
  if (symbol->pinCount > 0 && symbol->pins != nullptr) DrawPartPins(part, mode);
}

// Odd kinds run along y, even ones along x, and kinds 5 to 8 carry the circle between the line and
// pin.end. For kind 5 with pin.y = 0 and pin.end = 20, the line stops at 12, the centre is at 16
// and the circle fills 12 to 20. Kinds 7 and 8 do the same with the sign reversed. Any other kind
// leaves both points on the connection point.
bool PinInnerPoints(const SymbolPin& pin, POINT* end, POINT* circle) {
  const int r = kPinCircleRadius, d = pin.kind;
  *end = POINT{pin.x, pin.y};
  switch (d) {
    case 1: case 3: end->y = pin.end; break;
    case 2: case 4: end->x = pin.end; break;
    case 5: end->y = pin.end - 2 * r; break;
    case 6: end->x = pin.end - 2 * r; break;
    case 7: end->y = pin.end + 2 * r; break;
    case 8: end->x = pin.end + 2 * r; break;
    default: break;
  }
  *circle = POINT{pin.x, pin.y};
  if (d < 5 || d > 8) return false;
  if (d == 5) circle->y = pin.end - r;
  else if (d == 6) circle->x = pin.end - r;
  else if (d == 7) circle->y = pin.end + r;
  else circle->x = pin.end + r;
  return true;
}

// The distance 2 * l takes the texts past the inversion circle, and W / 2 adds a small gap. For t
// = 2, end = (100, 50), l = 4, W = 8 and H = 10, the name goes to (112, 53) and the number to (88,
// 42). The order text stands at the connection point, not at the inner end.
PinTextPlaces PlacePinTexts(int t, POINT end, POINT point, int l, int W, int H, int alignH, int alignV) {
  PinTextPlaces at{{end.x, end.y, alignH, alignV}, {end.x, end.y, alignH, alignV}, {point.x, point.y, alignH, alignV}};
  switch (t) {
    case 1: case 5:
      at.name = {end.x, end.y + 2 * l, 1, 2};
      at.number = {end.x + W / 2, end.y - 2 * l, 0, 0};
      at.order.h = 1, at.order.v = 0;
      break;
    case 2: case 6:
      at.name = {end.x + W / 2 + 2 * l, end.y + 3 * H / 10, 0, 1};
      at.number = {end.x - 2 * l - W / 2, end.y - 2 * l, 2, 0};
      at.order = {point.x, point.y + 3 * H / 10, 2, 1};
      break;
    case 3: case 7:
      at.name = {end.x, end.y - 2 * l, 1, 0};
      at.number = {end.x + W / 2, end.y + 2 * l, 0, 2};
      at.order.h = 1, at.order.v = 2;
      break;
    case 4: case 8:
      at.name = {end.x - 2 * l - W / 2, end.y + 3 * H / 10, 2, 1};
      at.number = {end.x + W / 2 + 2 * l, end.y - 2 * l, 0, 0};
      at.order = {point.x, point.y + 3 * H / 10, 0, 1};
      break;
    default:
      // A pin without a direction keeps the earlier alignment; for vertical code 1 its texts get
      // the same shift of 3 * H / 10 as those of horizontal pins.
      if (alignV == 1) {
        at.name.y += 3 * H / 10;
        at.number.y += 3 * H / 10;
        at.order.y += 3 * H / 10;
      }
      break;
  }
  return at;
}

void DrawPartPins(const PartRecord* part, int mode) {
  const SymbolRecord* symbol = part->symbol;
  // Scaling and the part's transformation act about the symbol's own origin, so the part's
  // position is added only after both.
  auto placed = [part](int x, int y) {
    ScaleSymbolPoint(&x, &y);
    TransformPointByPart(part, &x, &y);
    return WorldToDevice(x + part->position[0], y + part->position[1]);
  };
  int vertical = 0, h = 0, v = 0;
  TransformTextAlignmentByPart(part, &vertical, &h, &v);
  SetTextVertical(vertical);
  HGDIOBJ oldBrush = SelectObject(gSheetDC, GetStockObject(NULL_BRUSH));
  const int r = kPinCircleRadius;
  int W = gDrawFont.charWidth, H = gDrawFont.textHeight;
  int alignH = h, alignV = v;
  for (int i = 0; i < symbol->pinCount; ++i) {
    const SymbolPin& pin = symbol->pins[i];
    int t = pin.kind;
    // The turned direction serves the texts, the end pixel and the circle test. PinInnerPoints
    // gets the untransformed pin, since placed() turns its points afterwards; using t there would
    // turn them twice.
    TransformDirectionByPart(part, &t);
    POINT P = placed(pin.x, pin.y);
    POINT inner{}, centre{};
    const bool inverted = PinInnerPoints(pin, &inner, &centre);
    POINT E = placed(inner.x, inner.y);
    int l = 0;
    POINT C{0, 0};
    if (inverted) {
      C = placed(centre.x, centre.y);
      // The two points lie one radius apart along one axis, so the larger difference is the radius
      // in device units at the present zoom. The minimum of 1 keeps the circle visible when zoomed
      // far out.
      l = std::max(std::abs(C.y - E.y), std::abs(C.x - E.x));
      if (l < 1) l = 1;
    }
    POINT end = E;
    // LineTo does not draw its last pixel, so the end is moved one pixel further along the pin's
    // direction to close the gap to the body or circle.
    if (t == 1 || t == 5) end.y += 1;
    else if (t == 2 || t == 6) end.x += 1;
    else if (t == 3 || t == 7) end.y -= 1;
    else if (t == 4 || t == 8) end.x -= 1;
    MoveToEx(gSheetDC, P.x, P.y, nullptr);
    LineTo(gSheetDC, end.x, end.y);
    if (t >= 5 && t <= 8) DrawCircleAt(C.x, C.y, l);
    if (gOutputMode == OUTPUT_SCREEN) {
      // Marks the connection point on screen only; the null brush leaves the square hollow.
      // Rectangle leaves out its right and bottom edges, so the added 1 centres it: half = 3 gives
      // 7 pixels.
      int half = WorldLengthToDevice((gSheetScale > 0 ? gSheetScale : 1) * (r / 2));
      Rectangle(gSheetDC, P.x - half, P.y - half, P.x + half + 1, P.y + half + 1);
    }
    // Mode 1 draws lines and circles but no texts.
    if (mode == 1) continue;
    char number[16], order[16];
    std::snprintf(number, sizeof number, "%d", pin.number);
    // The order is the pin's place in the symbol's list counted from 1, which can differ from
    // pin.number.
    std::snprintf(order, sizeof order, "%d", i + 1);
    auto text = [](int x, int y, int ah, int av, const char* s) {
      SetSheetTextAlignment(ah, av);
      MoveToEx(gSheetDC, x, y, nullptr);
      DrawSheetTextAtCurrentPos(s);
    };
    const PinTextPlaces at = PlacePinTexts(t, E, P, l, W, H, alignH, alignV);
    if (pin.name[0] != '\0') text(at.name.x, at.name.y, at.name.h, at.name.v, pin.name);
    // A negative number means that the pin shows none.
    if (pin.number >= 0) text(at.number.x, at.number.y, at.number.h, at.number.v, number);
    if (mode == 2) {
      SetDrawTextColor(gSelectionColor);
      text(at.order.x, at.order.y, at.order.h, at.order.v, order);
      SetDrawTextColor(part->color);
    }
    // Handed to the next pin, where PlacePinTexts uses it if that pin has no direction.
    alignH = at.name.h;
    alignV = at.name.v;
  }
  SelectObject(gSheetDC, oldBrush);
}

void DrawWireLine(int x, int y, int dx, int dy, int color) {
  SetPenAttributes(0, OutputPenWidth(1), color);
  MoveToWorld(x, y);
  LineToWorld(x + dx, y + dy);
}

// Kind 1 goes horizontally first, kind 2 vertically first: from (0, 0) to (30, 20) the corner is
// at (30, 0) or (0, 20). Any other kind draws nothing, and a second leg of zero length is left
// out.
void DrawElbowLine(int x1, int y1, int x2, int y2, int kind, int color) {
  if (kind != 1 && kind != 2) return;
  SetPenAttributes(0, OutputPenWidth(1), color);
  MoveToWorld(x1, y1);
  if (kind == 1) {
    LineToWorld(x2, y1);
    if (y2 != y1) LineToWorld(x2, y2);
  } else {
    LineToWorld(x1, y2);
    if (x2 != x1) LineToWorld(x2, y2);
  }
}

// The frame comes first because it fills the sheet with the background colour and would cover the
// grid and title block.
void DrawSheetBackground() {
  DrawSheetFrame();
  DrawGridDots();
  DrawTitleBlock();
}

void DrawSheetFrame() {
  int border = gPageViewSettings.border;
  // Without a border these outputs get neither an outline nor a background fill.
  if (border == 0 && (gOutputMode == OUTPUT_PRINTER || gOutputMode == OUTPUT_METAFILE || gOutputMode == OUTPUT_MONO_BITMAP))
    return;
  int style = 0, color = gFrameColor;
  if (border == 0 && gOutputMode == OUTPUT_SCREEN) style = 2;
  // The colour bitmap still needs its background filled, so the outline is drawn in the background
  // colour and does not show.
  if (border == 0 && gOutputMode == OUTPUT_COLOR_BITMAP) color = gSheetBackgroundColor;
  SetPenAttributes(style, OutputPenWidth(1), color);
  HBRUSH brush = CreateSolidBrush(ColorIndexToRgb(gSheetBackgroundColor));
  HGDIOBJ oldBrush = SelectObject(gSheetDC, brush);
  const int W = gSheetExtents.width, H = gSheetExtents.height;
  POINT o = WorldToDevice(gViewOrigin[0], gViewOrigin[1]), far = WorldToDevice(W, H);
  // Only the part from the view origin onwards is filled. The added 1 takes in the right and
  // bottom edges that Rectangle leaves out.
  Rectangle(gSheetDC, o.x, o.y, far.x + 1, far.y + 1);
  if (border == 1) {
    const int mx = gRulerMargin[0], my = gRulerMargin[1];
    POINT a = WorldToDevice(mx, my), b = WorldToDevice(W - mx, H - my);
    Rectangle(gSheetDC, a.x, a.y, b.x + 1, b.y + 1);
    SetFontSize(static_cast<int>(18 * 1.25));
    SetDrawTextColor(gFrameColor);
    SetSheetTextAlignment(1, 1);
    bool topVisible = gViewOrigin[1] < my, bottomVisible = gViewExtent.bottom > H - my;
    bool leftVisible = gViewOrigin[0] < mx, rightVisible = gViewExtent.right > W - mx;
    char text[16];
    int i = 0;
    // The index i advances for zones scrolled out of view too, so a zone keeps its letter wherever
    // the view stands.
    for (int x = 0; x <= std::min(W - mx, gViewExtent.right); x += ZONE_SIZE, ++i) {
      if (x >= gViewOrigin[0] && x >= mx) {
        if (topVisible) { MoveToWorld(x, 0); LineToWorld(x, my); }
        if (bottomVisible) { MoveToWorld(x, H - my); LineToWorld(x, H); }
      }
      int c = x + ZONE_SIZE / 2;
      // The last zone of some sizes is cut by the inner frame before its middle (A portrait and
      // Legal): its letter goes in the middle of the part that is there, not on the sheet's edge.
      if (c > W - mx && x < W - mx) c = (x + W - mx) / 2;
      if (c > mx && c >= gViewOrigin[0] && c <= gViewExtent.right) {
        FormatZoneLetter(i, text, sizeof text);
        if (topVisible) DrawSheetTextAt(c, my - my / 2, text);
        if (bottomVisible) DrawSheetTextAt(c, H - my + my / 2, text);
      }
    }
    int j = 1;
    for (int y = 0; y <= std::min(H - my, gViewExtent.bottom); y += ZONE_SIZE, ++j) {
      if (y >= gViewOrigin[1] && y >= my) {
        if (leftVisible) { MoveToWorld(0, y); LineToWorld(mx, y); }
        if (rightVisible) { MoveToWorld(W - mx, y); LineToWorld(W, y); }
      }
      int c = y + ZONE_SIZE / 2;
      // Unlike the columns, a last row whose middle lies beyond the inner frame gets no number.
      if (c > my && c <= H - my && c >= gViewOrigin[1] && c <= gViewExtent.bottom) {
        std::snprintf(text, sizeof text, "%d", j);
        if (leftVisible) DrawSheetTextAt(mx - mx / 2, c, text);
        if (rightVisible) DrawSheetTextAt(W - mx + mx / 2, c, text);
      }
    }
  }
  SelectObject(gSheetDC, oldBrush);
  DeleteObject(brush);
  ResetFontScale();
}

// The block is anchored to the lower right corner of the sheet, or of the inner frame when there
// is a border, and grows up and to the left. Its size is worked out in sheet units, while the rows
// inside are laid out downwards in device units.
void DrawTitleBlock() {
  if (!gPageViewSettings.title) return;
  const TitleBlock& tb = gTitleBlock;
  SetFontSize(24);
  const int u = 4 * gGridStep[1], w = static_cast<int>(1.5 * gGridStep[0]);
  bool hasSubtitle = tb.subtitle[0] != '\0', hasFile = tb.file[0] != '\0';
  // A field holding only the label "Drawn by:" counts as empty and gets no row.
  int d = (tb.drawnBy[0] != '\0' && std::strcmp(tb.drawnBy, "Drawn by:") != 0) ? 4 : 3;
  int r = hasFile ? d : d - 1;
  // The title takes 2 units, a subtitle 1 more, and each further row 1.75. With no subtitle, file
  // or drawn-by text, r = 2 gives 5.5 units: the title, the page row and the date row. The height
  // has to agree with the row steps below.
  int height = static_cast<int>((r * 1.75 + 2) * u) + (hasSubtitle ? u : 0);
  int size = gPageViewSettings.size;
  // Long texts ask for the wide block on any sheet size, since the cells do not grow with their
  // contents.
  bool wide = size == 2 || size == 3 || size == 4 || size == 5 || size == 6 || std::strlen(tb.title) > 45 ||
              std::strlen(tb.subtitle) > 45 || std::strlen(tb.file) > 52;
  int width = (wide ? 58 : 48) * w;
  int right = gSheetExtents.width, bottom = gSheetExtents.height;
  if (gPageViewSettings.border == 1) {
    right -= gRulerMargin[0];
    bottom -= gRulerMargin[1];
  }
  int left = right - width, top = bottom - height;
  if (left > gViewExtent.right || top > gViewExtent.bottom) return;
  SetPenAttributes(0, OutputPenWidth(1), gFrameColor);
  SetDrawTextColor(gFrameColor);
  POINT lt = WorldToDevice(left, top), rb = WorldToDevice(right, bottom);
  Rectangle(gSheetDC, lt.x, lt.y, rb.x + 1, rb.y + 1);
  const int ux = WorldLengthToDevice(w), uy = WorldLengthToDeviceY(u);
  const int L = lt.x, T = lt.y, Rd = rb.x, Bd = rb.y;
  auto separator = [&](int y) {
    MoveToEx(gSheetDC, L, y, nullptr);
    LineTo(gSheetDC, Rd, y);
  };
  // Title and subtitle.
  int y1 = T + (hasSubtitle ? 3 : 2) * uy;
  separator(y1);
  int titleBottom = hasSubtitle ? y1 - uy : y1;
  // A title too wide for the block gets a smaller font and starts at the left, so that its
  // beginning stays readable if it is still cut. The size goes back to 24 for the subtitle.
  if (TextWidth(tb.title) > Rd - L) {
    SetFontSize(22);
    CellText(tb.title, L + ux, T, Rd, titleBottom, DT_LEFT);
    SetFontSize(24);
  } else {
    CellText(tb.title, L, T, Rd, titleBottom, DT_CENTER);
  }
  if (hasSubtitle) CellText(tb.subtitle, L + ux, titleBottom, Rd, y1, DT_CENTER);
  // Page, size and number.
  int y2 = static_cast<int>(y1 + 1.75 * uy);
  separator(y2);
  SetFontSize(24);
  CellText(tb.sheet, L + ux, y1, L + 16 * ux, y2, DT_LEFT);
  CellText(gSheetSizeLabel, L + 16 * ux, y1, L + 28 * ux, y2, DT_LEFT);
  CellText(tb.number, L + 28 * ux, y1, Rd, y2, DT_LEFT);
  // Revision and dates.
  int y3 = static_cast<int>(y2 + 1.75 * uy);
  separator(y3);
  char line[200];
  // The cell shows what fits of the three fields.
  if (std::snprintf(line, sizeof line, "%s  %s    %s", tb.rev, tb.revised, tb.created) < 0) line[0] = '\0';
  CellText(line, L + ux, y2, Rd - ux, y3, DT_LEFT);
  int last = y3;
  if (d == 4) {
    int y4 = static_cast<int>(y3 + 1.75 * uy);
    // Without a file row the block's own bottom edge closes this row, so no separator is needed.
    if (hasFile) separator(y4);
    CellText(tb.drawnBy, L + ux, y3, Rd - 21 * ux, y4, DT_LEFT);
    last = y4;
  }
  if (hasFile) {
    size_t n = std::strlen(tb.file);
    // Longer names get the smaller font, and from 61 characters on they also start higher to leave
    // room for a second line. A name of 55 characters uses size 22 and starts uy / 2 down; one of
    // 70 starts uy / 4 down.
    SetFontSize(n < 51 ? 24 : 22);
    RECT box{L + ux, last + (n < 61 ? uy / 2 : uy / 4), Rd - ux, Bd};
    DrawText(gSheetDC, tb.file, -1, &box, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  }
  ResetFontScale();
}
