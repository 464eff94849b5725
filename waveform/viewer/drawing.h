// The viewer's drawing layer: everything is drawn on a fixed logical page in page units and
// converted here to the device of the moment (window, plot screen bitmap, printer, metafile or
// picture bitmap), with the viewer's pens, colours, dash rows, markers and text items.
#pragma once
#include "platform/wingdi.h"
#include "platform/wintypes.h"

constexpr int PAGE_WIDTH = 24320;
constexpr int PAGE_HEIGHT = 18240;

// Output kinds
constexpr int OUTPUT_SCREEN = 0;
constexpr int OUTPUT_PRINTER = 1;
constexpr int OUTPUT_METAFILE = 3;
constexpr int OUTPUT_PICTURE = 4;

struct DeviceMapping {
  int originX, originY;
  int right, bottom;
  int deviceWidth, deviceHeight;
  double scaleX, scaleY;  // device units per page unit
  int colourCount;
};

struct PlotAreaRect {
  int left, top, width, height;
};

struct ColorRoles {
  int frame;
  int grid;
  int text;
  int cursor;
  int trace[28];  // colour number -> palette index
};

struct TextMetrics {
  int v[22];  // [0] user font, [1] label size, [3],[4] char width/height page, [5],[6] device
};

struct TextItem {
  char* text;
  int reserved0;
  int plotRelative;
  int x, y;
  int reserved1;
  int hAlign, vAlign;
  int length;
  int colour;
  TextMetrics metrics;
  TextItem* next;
};

struct PlotTextRecord {
  char text[32];
  int reserved0;
  int plotRelative;
  int x, y;
  int reserved1;
  int hAlign, vAlign;
  int colour;
  TextMetrics metrics;
};

struct TextList {
  TextItem* head;
  TextItem* tail;
  int count;
};

struct PlotPen {
  int style;  // 0..5 as the system's pen styles
  int width;  // device units 1..50
  COLORREF colour;
  HPEN created;
  HGDIOBJ replaced;
  int dotted;
};

extern HDC gDrawDC;
extern int gOutputDevice;
extern DeviceMapping gDeviceMapping;
// The device X and Y of PageToDevice, each alone.
inline int PageToDeviceX(int x) { return static_cast<int>(x * gDeviceMapping.scaleX + 0.5 + gDeviceMapping.originX); }
inline int PageToDeviceY(int y) { return static_cast<int>(y * gDeviceMapping.scaleY + 0.5 + gDeviceMapping.originY); }
extern PlotAreaRect gPlotArea;
extern POINT gCurrentPoint;
extern int gDisplayMode;
extern PlotPen gPlotPen;
extern const int gPlotColorTable[16][3];
extern ColorRoles gColorRoles;
extern int gTextAlignH, gTextAlignV;
extern TextMetrics gTextMetrics;
extern TextMetrics gBaseTextMetrics;
extern TextList gLegendItems;
extern int gOpaqueLabels;
extern int gDoublePrintPen;
extern const int DASH_PATTERNS[9][12];

// Coordinates
void PageToDevice(int x, int y, int* dx, int* dy);
void DeviceToPage(int dx, int dy, int* x, int* y);
void PlotRelativeToPage(int u, int v, int* x, int* y);
void PageToPlotRelative(int x, int y, int* u, int* v);

// Lines
void MoveToPlot(int x, int y);
void LineToPlot(int x, int y);
void MoveByPlot(int dx, int dy);
void LineByPlot(int dx, int dy);
void GetCurrentPlotPoint(int* x, int* y);
void DrawLineDda(int x1, int y1, int x2, int y2);
// Between BeginLineBatch and EndLineBatch the lines of LineToPlot are gathered and handed to the
// device together (PolylineTo: the same pixels as one LineTo each); any other use of the plot
// pen's position hands the gathered ones over first. Only LineToPlot and MoveToPlot may draw on
// the device context meanwhile, or FlushLineBatch must be called before.
void BeginLineBatch();
// LineToPlot to a point known in device units (the plot pen's page position is the caller's).
void LineToDevice(int dx, int dy);
void FlushLineBatch();
void EndLineBatch();
void SetDashStyle(int row);
void DashedLineTo(int x, int y);
void DashedMoveTo(int x, int y);
void SetDotPeriod();
int DashRow();

// Pens and colours
void SetPlotPen(int style, int width, int colour);
void SelectCurrentPen();
void ReleasePlotPen();
int LineWidthForOutput(double w);
COLORREF PlotColorToRgb(int index);
void SetTextColorIndex(int index);
int FindPaletteIndex(int colour);
void SetTextAlignment(int horizontal, int vertical);

// Text
void DrawTextAt(int x, int y, const char* text);
void DrawTextAtCurrentPos(const char* text);
void MeasureText(const char* text, int* w, int* h);

// Clipping and markers
void SetPlotClipRegion(int penWidth, const RECT& plotRect);
void RestoreClipRegion();
void DrawMarker(int dx, int dy, int shape, int colour);

// Text items and lists
void InitTextItem(TextItem* item);
void ResetTextItem(TextItem* item);
TextItem* NewTextItem();
void RemoveTextItem(TextItem* item);
void FreeLegendTextList();
void InitPlotTextRecord(PlotTextRecord* record);
void DrawTextItem(const TextItem* item);
void DrawPlotTextRecord(const PlotTextRecord* record);
