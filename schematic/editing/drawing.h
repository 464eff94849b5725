// The drawing layer: one device context at a time, the world/device conversion, pens, the
// drawing font, text alignment and the colour table through which every colour is chosen.
#pragma once
#include "platform/wingdi.h"
#include "platform/wintypes.h"

// Kind of output of the drawing in progress.
constexpr int OUTPUT_SCREEN = 0;
constexpr int OUTPUT_PRINTER = 1;
constexpr int OUTPUT_METAFILE = 3;
constexpr int OUTPUT_COLOR_BITMAP = 4;
constexpr int OUTPUT_MONO_BITMAP = 5;

constexpr int COLOR_TABLE_SIZE = 24;
constexpr int PREVIEW_COLOR = 3;  // objects in this colour are hidden by the normal paint

struct OutputRect {
  int left, top, right, bottom;
  int width, height;  // height negative when the device's y axis points up
  int dpi;
  int polygonCapable;
};
struct DoublePair {
  double x, y;
};
struct IntPair {
  int x, y;
};

struct PenState {
  int style;  // 0..5: solid, dash, dot, dash-dot, dash-dot-dot, null
  int width;  // 1..50 device units
  int color;  // colour index
  HPEN pen;
  HGDIOBJ replaced;
};

struct DrawFont {
  LOGFONT description;
  HFONT font;
  HGDIOBJ replaced;
  int pointSize;    // chosen size P (18 for the default font)
  int currentSize;  // requested size relative to the base size 18
  float factor;     // size factor of the zoom and the output
  int vertical;
  int textHeight, charWidth;            // device units
  double worldTextHeight, worldCharWidth;
  int baseSize;                         // 18
  int defaultFont;
  LOGFONT saved;                        // what the font settings read and write
  int restorePending;
};

struct TextAlignState {
  UINT horizontal;  // TA_LEFT, TA_CENTER, TA_RIGHT
  UINT vertical;    // TA_BOTTOM, TA_BASELINE, TA_TOP
};

extern int gOutputMode;
extern HDC gSheetDC;  // null when no drawing is in progress
extern OutputRect gOutputRect;
extern DoublePair gZoom;
extern IntPair gOutputMargin;
extern IntPair gDrawableSize;
extern DoublePair gWorldPerPixel;
extern PenState gPenState;
extern DrawFont gDrawFont;
extern int gFontSource;  // 0 the default font, -1 a chosen or restored font
extern TextAlignState gTextAlign;
extern int gEnhancedMetafileOutput;
extern int gColorTable[COLOR_TABLE_SIZE][3];

// Colour slots (colour indexes); the object kinds' defaults are gDefaultColors.
extern int gSheetBackgroundColor;
extern int gFrameColor;
extern int gGridColor;
extern int gNodeNameColor;
extern int gBiasColors[3];

// Coordinates (truncation toward zero)
POINT WorldToDevice(int x, int y);
POINT DeviceToWorld(int x, int y);
int WorldLengthToDevice(int length);
int WorldLengthToDeviceY(int length);
int DeviceLengthToWorld(int length);
int DeviceLengthToWorldY(int length);
void MoveToWorld(int x, int y);
void LineToWorld(int x, int y);
void DrawCircleAt(int x, int y, int r);

// Colours
COLORREF ColorIndexToRgb(int index);

// Pens
void SetPenAttributes(int style, int width, int color);
void SetDrawPenStyle(int style);
void CreateAndSelectPen();
void ReleaseDrawPen();
int OutputPenWidth(int width);

// Fonts
void ScaleFontToZoom();
void SetFontSize(int size);
void ResetFontScale();
void SetSymbolTextFontSize();
void SetTextVertical(int flag);
void CreateDrawingFont();
void ReleaseSheetFont();

// Text
void SetSheetTextAlignment(int horizontal, int vertical);
void SetDrawTextColor(int index);
void SetTextColors(int text, int background);
void SetBackgroundOpaque(int flag);
void DrawSheetTextAt(int x, int y, const char* text);
void DrawSheetTextAtCurrentPos(const char* text);
void DrawWideTextAtCurrentPos(const WCHAR* text);
int MeasureMultilineText(const char* text, int* width, int* height);
int MeasureMultilineWideText(const WCHAR* text, int* width, int* height);

// Immediate drawing on the sheet window outside a paint
int BeginSheetDrawing();
void EndSheetDrawing();

// Integer distances for the hit tests
int DistanceToNearerEnd(int px, int py, int x1, int y1, int x2, int y2);
int DistanceToAxisSegment(int px, int py, int x1, int y1, int x2, int y2, int orientation);
int DistanceBetweenAxisSegments(const POINT& a1, const POINT& a2, int orientationA, const POINT& b1, const POINT& b2,
                                int orientationB);
