// Rendering of the current sheet into any device context, and the draw routines of each object
// kind that the renderer and the editing tools share.
#pragma once
#include "editing/objects.h"
#include "parts/partrecords.h"
#include "platform/wintypes.h"

struct CircuitBlock;

void RenderSheet(HDC dc, const RECT& rect, int outputMode);
// 0 all objects; 1 and 2 only the selected ones (2 also leaves out block areas and rubber-band wires).
void RenderObjects(int mode);
void DrawPartShape(const PartRecord* part, int mode);
void DrawPartPins(const PartRecord* part, int mode);
// The radius of a pin's inversion circle, in symbol units.
constexpr int kPinCircleRadius = 4;
// The inner end of a symbol pin's line (where its texts stand) and the centre of its inversion
// circle, in symbol units; true when the pin has the circle.
bool PinInnerPoints(const SymbolPin& pin, POINT* end, POINT* circle);
// Where a pin's name, number and order texts stand: beside the inner end of a pin whose direction
// code after the part's transformation is t, point its connection point, l the radius of its
// inversion circle (0 without), W and H the character width and text height, all in one unit
// (device or world). alignH/alignV is the alignment of the text drawn before, which a pin without
// a direction keeps.
struct PinTextPlace {
  int x, y, h, v;  // the point and the alignment codes of SetSheetTextAlignment
};
struct PinTextPlaces {
  PinTextPlace name, number, order;
};
PinTextPlaces PlacePinTexts(int t, POINT end, POINT point, int l, int W, int H, int alignH, int alignV);
void DrawWireLine(int x, int y, int dx, int dy, int color);
void DrawElbowLine(int x1, int y1, int x2, int y2, int kind, int color);
void DrawSheetBackground();
void DrawSheetFrame();
void DrawTitleBlock();

// Object kinds
constexpr int JUNCTION_HALF_SIZE = 3;
void DrawJunctionAt(int x, int y, int color);
void DrawNodeLabelWithColor(const NodeLabel* label, int color);
void DrawTextObjectContent(TextObject* text);
void DrawGraphicShapeContent(const GraphicShape* shape);
void DrawGraphicText(const GraphicShape* shape);
void DrawHighlightArea(const GraphicShape* shape);
void DrawPictureObject(PictureObject* picture);
void DrawBlockArea(const CircuitBlock* block, int color);

// 1 once the message about a part without a symbol has been shown in this run.
extern int gMissingSymbolReported;
