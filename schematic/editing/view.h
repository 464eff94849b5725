// The sheet view: sheet size, zoom, view origin and extent, scroll bars, grid and the cursor.
#pragma once
#include "platform/wintypes.h"

// Zoom codes (the page's zoom); other values keep the current scale.
constexpr int ZOOM_400 = 1;
constexpr int ZOOM_200 = 2;
constexpr int ZOOM_150 = 3;
constexpr int ZOOM_100 = 4;
constexpr int ZOOM_80 = 5;
constexpr int ZOOM_FIT_PAGE = 6;
constexpr int ZOOM_ALL = 7;
constexpr int ZOOM_50 = 8;
constexpr int ZOOM_25 = 16;
constexpr int ZOOM_16 = 25;
constexpr int ZOOM_12 = 32;

constexpr int SHEET_SIZE_COUNT = 8;
constexpr int ZONE_SIZE = 160;  // 20 grid steps

struct SheetExtents {
  int minX, minY, width, height;
};
struct ViewExtent {
  int width, height, right, bottom;
};
struct ScrollAxis {
  int steps;     // step count
  int unit;      // world units per step
  int maximum;
  int position;
};

extern SheetExtents gSheetExtents;
extern char gSheetSizeLabel[16];
extern ViewExtent gViewExtent;
extern ScrollAxis gScrollState[2];
extern float gZoomFactors[2];
extern int gRecentrePending;  // the next render centres the view on gViewCentre
extern int gPreviewErased;
extern int gRulerMargin[2];

// Sheet sizes: the dialog text, world extents and title-block label of each size code.
const char* SheetSizeName(int code);
void SheetSizeOf(int code, int* width, int* height);

int ZoomPercent(int code);  // 0 for Fit Page, Zoom All and unknown codes
void ApplyZoom();
void GetZoomFactors(float* x, float* y);
void SetupDrawContext(const RECT& rect, int outputMode);
void RecomputeViewExtents();
void SetViewOriginX(int x);
void SetViewOriginY(int y);
void AlignViewOriginX();
void AlignViewOriginY();
void ResetOriginWhenSheetFits();
void CentreViewOnCursor();
void UpdateScrollBars();
int HandleHorizontalScroll(int code, int position);
int HandleVerticalScroll(int code, int position);
void SnapToGrid(int* x, int* y);
void DrawGridDots();
void MoveCursorTo(int x, int y);
void CentreCursorInView();
void CentreCursorOnGrid();
void TrackMouseCursor(LPARAM point);
void FormatZoneLetter(int index, char* text, int size);
void RecentreView();
void ZoomToArea(int x1, int y1, int x2, int y2);
void ResetPageViewSettings();
void ApplyColorDefaults();
void SetSheetSizeExtents();
// Bounding box of the page's objects; 0 when the page is empty.
int ComputeDrawingExtents(RECT* box);
