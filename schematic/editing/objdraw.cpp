// Draw routines of the object kinds: junction dots, node labels, text objects, graphic shapes,
// highlight areas, pictures and subcircuit block areas, into the drawing already begun.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "core/messages.h"
#include "core/pages.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"

namespace {
// Draws the single object kinds into gSheetDC, turning sheet coordinates into device units on the
// way. Apart from RedrawPart, which opens a drawing of its own, the routines expect one to be open
// already. Labels and text objects in the preview colour appear as a dashed frame instead of their
// text. Text objects are measured while they are drawn, and the size is stored in their area, from
// which the frame for moving them is taken. Brushes and fonts created here are taken out of the
// context before they are deleted.
int Scale() { return gSheetScale > 0 ? gSheetScale : 1; }

void DrawWideTextAtWorld(int x, int y, const WCHAR* text) {
  POINT p = WorldToDevice(x, y);
  // Horizontal baseline text is lowered by 40 % of its height, which roughly centres it on the
  // point: a height of 20 gives 8 device units.
  if (!gDrawFont.vertical && gTextAlign.vertical == TA_BASELINE) p.y += (4 * gDrawFont.textHeight) / 10;
  MoveToEx(gSheetDC, p.x, p.y, nullptr);
  DrawWideTextAtCurrentPos(text);
}

// The null brush leaves what lies inside the frame visible. The pen style goes back to 0 at the
// end, or the lines drawn next would be dashed too.
void DashedFrame(int x1, int y1, int x2, int y2, int color) {
  SetPenAttributes(2, OutputPenWidth(1), color);
  HGDIOBJ old = SelectObject(gSheetDC, GetStockObject(NULL_BRUSH));
  POINT a = WorldToDevice(x1, y1), b = WorldToDevice(x2, y2);
  Rectangle(gSheetDC, a.x, a.y, b.x, b.y);
  SelectObject(gSheetDC, old);
  SetDrawPenStyle(0);
}

// A rectangle in device units with the current pen and a solid brush of a colour index, or
// no fill for a negative index.
void FilledRect(int l, int t, int r, int b, int fill) {
  HBRUSH brush = fill >= 0 ? CreateSolidBrush(ColorIndexToRgb(fill)) : nullptr;
  // Without a fill the stock null brush is used; it belongs to the system, so only a brush created
  // here is deleted, and only once it is no longer selected.
  HGDIOBJ old = SelectObject(gSheetDC, brush ? brush : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  Rectangle(gSheetDC, l, t, r, b);
  SelectObject(gSheetDC, old);
  if (brush) DeleteObject(brush);
}

// The text is measured first, because the frame depends on its size, and drawn last, because the
// filled frame would cover it.
void DrawTextBox(TextObject* text) {
  if (text->boxText == nullptr || text->boxText[0] == '\0') return;
  SetPenAttributes(0, OutputPenWidth(1), text->color);
  SetDrawTextColor(text->color);
  // Box text is drawn at 80 % of the normal size: a base of 20 with factor 1 gives 16. Small
  // factors can truncate to 0, so 1 is the least.
  int size = static_cast<int>(gDrawFont.baseSize * text->sizeFactor * 0.8f);
  SetFontSize(size > 0 ? size : 1);
  if (gOutputMode == OUTPUT_METAFILE) return;
  const WCHAR* wide = text->wideBoxText;
  RECT m{0, 0, 0, 0};
  // DT_CALCRECT only measures and draws nothing. The wide text is preferred here and in the
  // drawing below, so the two must keep making the same choice.
  if (wide != nullptr) DrawTextW(gSheetDC, wide, -1, &m, DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  else DrawText(gSheetDC, text->boxText, -1, &m, DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  // The size is kept in sheet units, so it does not depend on the zoom.
  text->area[2] = DeviceLengthToWorld(m.right);
  text->area[3] = DeviceLengthToWorldY(m.bottom);
  POINT a = WorldToDevice(text->x + text->area[0], text->y + text->area[1]);
  RECT r{a.x, a.y, a.x + m.right, a.y + m.bottom};
  int cw = gDrawFont.charWidth, th = gDrawFont.textHeight;
  // The frame is larger than the text: with a character width of 8 and a text height of 16 it adds
  // 4 on the left, 8 on the right and 8 above and below. A background of 0 means no fill.
  FilledRect(r.left - cw / 2, r.top - th / 2, r.right + cw, r.bottom + th / 2, text->background > 0 ? text->background + 16 : -1);
  // The corner triangle is a screen mark only and stays out of other outputs. Its legs are at
  // least 2 units long, so it remains visible when zoomed far out.
  if (gOutputMode == OUTPUT_SCREEN && (text->netlistOption == 1 || text->netlistOption == 2)) {
    int leg = std::max(WorldLengthToDevice(8), 2);
    int cx = r.right + cw - 2, cy = r.top - th / 2 + 1;
    POINT tri[3] = {{cx, cy}, {cx - leg, cy}, {cx, cy + leg}};
    int color = text->netlistOption == 1 ? 10 : 12;
    SetPenAttributes(0, 1, color);
    HBRUSH brush = CreateSolidBrush(ColorIndexToRgb(color));
    HGDIOBJ old = SelectObject(gSheetDC, brush);
    Polygon(gSheetDC, tri, 3);
    SelectObject(gSheetDC, old);
    DeleteObject(brush);
  }
  if (wide != nullptr) DrawTextW(gSheetDC, wide, -1, &r, DT_EXPANDTABS | DT_NOPREFIX | DT_NOCLIP);
  else DrawText(gSheetDC, text->boxText, -1, &r, DT_EXPANDTABS | DT_NOPREFIX | DT_NOCLIP);
}
}  // namespace

// For drawing one part outside a full repaint. Returns 0 without a part or when the drawing cannot
// be opened.
int RedrawPart(PartRecord* part) {
  if (part == nullptr || !BeginSheetDrawing()) return 0;
  DrawPartShape(part, 0);
  EndSheetDrawing();
  return 1;
}

void DrawJunctionAt(int x, int y, int color) {
  int r = std::abs(WorldLengthToDevice(Scale() * JUNCTION_HALF_SIZE));
  if (r < 1) r = 1;
  SetPenAttributes(0, OutputPenWidth(1), color);
  POINT p = WorldToDevice(x, y);
  // At this size an ellipse would be hardly recognisable, so a tiny rectangle stands for the dot.
  if (r == 1) {
    HGDIOBJ old = SelectObject(gSheetDC, GetStockObject(NULL_BRUSH));
    Rectangle(gSheetDC, p.x - 1, p.y - 1, p.x + 1, p.y + 1);
    SelectObject(gSheetDC, old);
    return;
  }
  HBRUSH brush = CreateSolidBrush(ColorIndexToRgb(color));
  HGDIOBJ old = SelectObject(gSheetDC, brush);
  Ellipse(gSheetDC, p.x - r, p.y - r, p.x + r, p.y + r);
  SelectObject(gSheetDC, old);
  DeleteObject(brush);
}

void DrawNodeLabelWithColor(const NodeLabel* label, int color) {
  if (color == PREVIEW_COLOR) {
    // The frame takes its width from the stored length and reaches one scaled grid step up and
    // down: y = 100 with step 10 and scale 1 gives 90 to 110.
    int s = gGridStep[1] * Scale();
    DashedFrame(label->x, label->y - s, label->x + label->length, label->y + s, color);
    return;
  }
  SetSymbolTextFontSize();
  SetDrawTextColor(color);
  SetSheetTextAlignment(0, 1);
  DrawSheetTextAt(label->x, label->y, label->name);
}

void DrawTextObjectContent(TextObject* text) {
  bool box = text->box != 0;
  const WCHAR* wide = box ? text->wideBoxText : text->wideText;
  // Wide and narrow text may each be missing, so the object counts as empty only when both are.
  bool empty = box ? (wide == nullptr || wide[0] == 0) && (text->boxText == nullptr || text->boxText[0] == '\0')
                   : text->wideText[0] == 0 && text->text[0] == '\0';
  if (empty) return;
  if (text->color == PREVIEW_COLOR) {
    DashedFrame(text->x + text->area[0], text->y + text->area[1], text->x + text->area[2], text->y + text->area[3], text->color);
    return;
  }
  if (box) {
    DrawTextBox(text);
    return;
  }
  // The size is truncated before scaling: 12 * 1.3 gives 15, and scale 2 then makes it 30, not 31.
  SetFontSize(Scale() * static_cast<int>(gDrawFont.baseSize * text->sizeFactor));
  SetDrawTextColor(text->color);
  SetSheetTextAlignment(0, 1);
  if (text->wideText[0] != 0) DrawWideTextAtWorld(text->x, text->y, text->wideText);
  else DrawSheetTextAt(text->x, text->y, text->text);
  // Only screen drawing updates the stored width; other outputs leave it as it was. The height is
  // not touched here.
  if (gOutputMode == OUTPUT_SCREEN) {
    SIZE s{0, 0};
    int n = 0;
    while (text->wideText[n] != 0) ++n;
    if (n > 0) GetTextExtentPoint32W(gSheetDC, text->wideText, n, &s);
    else GetTextExtentPoint32(gSheetDC, text->text, static_cast<int>(std::strlen(text->text)), &s);
    text->area[2] = DeviceLengthToWorld(s.cx);
  }
}

// Types without a case here draw nothing; the highlight areas have their own routine in
// DrawHighlightArea.
void DrawGraphicShapeContent(const GraphicShape* shape) {
  SetPenAttributes(0, OutputPenWidth(1), shape->color);
  switch (shape->type) {
    case 0:
      MoveToWorld(shape->area[0], shape->area[1]);
      LineToWorld(shape->area[2], shape->area[3]);
      break;
    case 1: {
      POINT a = WorldToDevice(shape->area[0], shape->area[1]), b = WorldToDevice(shape->area[2], shape->area[3]);
      FilledRect(a.x, a.y, b.x, b.y, -1);
      break;
    }
    case 2: {
      POINT c = WorldToDevice(shape->x, shape->y);
      // The radius is the distance from the centre to the left edge of the area: x = 100 and
      // area[0] = 70 give 30.
      int r = std::abs(WorldLengthToDevice(shape->x - shape->area[0]));
      HGDIOBJ old = SelectObject(gSheetDC, GetStockObject(NULL_BRUSH));
      DrawCircleAt(c.x, c.y, r);
      SelectObject(gSheetDC, old);
      break;
    }
    case 21: DrawGraphicText(shape); break;
    default: break;
  }
}

void DrawGraphicText(const GraphicShape* shape) {
  if (shape->wideText == nullptr || shape->wideText[0] == 0) return;
  POINT a = WorldToDevice(shape->area[0], shape->area[1]), b = WorldToDevice(shape->area[2], shape->area[3]);
  // In these two edit states the frame alone is drawn, without text or fill.
  if (gEditState == 24 || gEditState == 39) {
    SetPenAttributes(0, 1, shape->color);
    FilledRect(a.x, a.y, b.x, b.y, -1);
    return;
  }
  SetPenAttributes(0, OutputPenWidth(1), shape->color);
  int fill = shape->fill > 0 ? shape->fill + 16 : -1;
  if (shape->border) {
    FilledRect(a.x, a.y, b.x, b.y, fill);
  } else if (fill >= 0) {
    // Rectangle always uses the pen, so without a border the pen takes the fill colour and no
    // outline shows.
    SetPenAttributes(0, OutputPenWidth(1), fill);
    FilledRect(a.x, a.y, b.x, b.y, fill);
  }
  HFONT chosen = nullptr;
  HGDIOBJ previous = nullptr;
  if (shape->customFont && shape->logFont.faceName[0] != '\0') {
    LOGFONT lf{};
    // Half a unit is added away from zero before the cast truncates, which rounds negative heights
    // correctly too: -13 at zoom 1.5 is -19.5 and becomes -20.
    lf.lfHeight = static_cast<LONG>(shape->logFont.height * gZoom.y + (shape->logFont.height * gZoom.y < 0 ? -0.5 : 0.5));
    lf.lfWidth = shape->logFont.width;
    lf.lfWeight = shape->logFont.weight;
    lf.lfItalic = shape->logFont.italic;
    lf.lfUnderline = shape->logFont.underline;
    lf.lfStrikeOut = shape->logFont.strikeOut;
    lf.lfPitchAndFamily = shape->logFont.pitchAndFamily;
    std::memcpy(lf.lfFaceName, shape->logFont.faceName, sizeof lf.lfFaceName);
    // The copied face name may fill the whole array, so the terminator is forced.
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    chosen = CreateFontIndirect(&lf);
    // If the font cannot be made, the text is still drawn in the font selected at that moment.
    if (chosen == nullptr) ShowErrorMessage(0, "Cannot load font %s", lf.lfFaceName);
    else previous = SelectObject(gSheetDC, chosen);
  } else {
    SetFontSize(static_cast<int>(Scale() * gDrawFont.baseSize * shape->textSize));
  }
  SetDrawTextColor(shape->color);
  RECT m{0, 0, 0, 0};
  DrawTextW(gSheetDC, shape->wideText, -1, &m, DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  int cw = gDrawFont.charWidth, ch = gDrawFont.textHeight;
  // The rectangle is as wide as the measured text plus a small margin, so lines are justified
  // against the longest line and not against the frame of the shape.
  RECT r{a.x + cw / 2, a.y + ch / 4, a.x + m.right + 2 * (cw / 2), a.y + m.bottom + ch / 4};
  UINT just = shape->justification == 1 ? DT_LEFT : shape->justification == 2 ? DT_RIGHT : DT_CENTER;
  // Lines are laid out one by one so that each follows the justification.
  DrawTextW(gSheetDC, shape->wideText, -1, &r, just | DT_EXPANDTABS | DT_NOPREFIX | DT_NOCLIP);
  if (chosen != nullptr) {
    // The font must leave the context before it can be deleted.
    SelectObject(gSheetDC, previous);
    DeleteObject(chosen);
  }
}

void DrawHighlightArea(const GraphicShape* shape) {
  // Selection changes only the outline; the fill keeps its colour, so a selected area can still be
  // told from its neighbours.
  SetPenAttributes(0, OutputPenWidth(1), shape->selected ? gSelectionColor : shape->normalColour + 17);
  HBRUSH brush = CreateSolidBrush(ColorIndexToRgb(shape->fill + 17));
  HGDIOBJ old = SelectObject(gSheetDC, brush);
  if (shape->type == 11) {
    POINT a = WorldToDevice(shape->area[0], shape->area[1]), b = WorldToDevice(shape->area[2], shape->area[3]);
    Rectangle(gSheetDC, a.x, a.y, b.x, b.y);
  } else {
    POINT c = WorldToDevice(shape->x, shape->y);
    DrawCircleAt(c.x, c.y, std::abs(WorldLengthToDevice(shape->x - shape->area[0])));
  }
  SelectObject(gSheetDC, old);
  DeleteObject(brush);
}

void DrawBlockArea(const CircuitBlock* block, int color) {
  if (block == nullptr || !block->border) return;
  const int* a = block->area;
  // A block without an area yet (a new, empty subcircuit) has nothing to frame: its name and
  // description would land on each other at the sheet's corner, over the zone letters.
  if (a[0] >= a[2] || a[1] >= a[3]) return;
  // Skips blocks wholly outside the view; one that just touches its edge is still drawn.
  if (a[2] < gViewOrigin[0] || a[0] > gViewExtent.right || a[3] < gViewOrigin[1] || a[1] > gViewExtent.bottom) return;
  SetPenAttributes(1, OutputPenWidth(1), color);
  POINT p = WorldToDevice(a[0], a[1]), q = WorldToDevice(a[2], a[3]);
  FilledRect(p.x, p.y, q.x, q.y, -1);
  // Back to the normal pen style, so that the block style does not carry over to later lines.
  SetDrawPenStyle(0);
  SetSymbolTextFontSize();
  SetDrawTextColor(color);
  // The name goes above the area and the description under it, unless that reaches into the
  // ruler margin, over its zone letters: there the text goes inside the area.
  const bool ruler = gPageViewSettings.border == 1;
  const int textHeight = DeviceLengthToWorldY(gDrawFont.textHeight);
  // With a[1] = 30, a grid step of 10 and a text height of 12 the name would reach up to 13; a
  // ruler margin of 20 then moves it inside.
  const bool nameInside = ruler && a[1] - gGridStep[1] / 2 - textHeight < gRulerMargin[1];
  SetSheetTextAlignment(0, nameInside ? 2 : 0);
  DrawSheetTextAt(a[0] + gGridStep[0], nameInside ? a[1] + gGridStep[1] / 2 : a[1] - gGridStep[1] / 2, block->name);
  if (block->description != nullptr) {
    // The same test for the lower edge, measured from the sheet height; the alignment is swapped
    // as well, so the text grows away from the margin.
    const bool inside = ruler && a[3] + gGridStep[1] / 2 + textHeight > gSheetExtents.height - gRulerMargin[1];
    SetSheetTextAlignment(0, inside ? 0 : 2);
    DrawSheetTextAt(a[0] + gGridStep[0], inside ? a[3] - gGridStep[1] / 2 : a[3] + gGridStep[1] / 2, block->description);
  }
}
