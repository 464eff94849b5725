// The two plot cursors: their records, turning them on and off, mouse mode 1, the readout text
// and its "Cursors" window, copying values, the Cursors menu state; their markers and the
// printed readout box; placing them on traces and points by the ten track modes, the position,
// fixed-value and shape dialogs and the track buttons of the toolbar.
#pragma once
#include <string>

#include "platform/wintypes.h"

struct AxisRecord;

struct CursorRecord {
  int shown;
  int shape;       // 0 small cross, 1 X, 2 vertical bar, 3 horizontal bar, 4 cross hair
  int savedShape;
  int trackMode;   // -1 free; 0 track data, 1 fix X, 2 fix Y, 3 max, 4 min, 5 peak, 6 trough, 7 max slope, 8 RMS, 9 mean
  int plot;
  int trace;       // index into gTraceItems; -1 none
  int point;       // -1 none
  int firstPoint, lastPoint;
  int tabStep;
  double x, y;     // data units (log10 values on logarithmic axes)
  double sweepValue;
  const char* xName;
  const char* yName;
  const char* sweepName;
};

struct CursorReadoutState {
  int options[7];  // 1 X2-X1, 2 Y2-Y1, 3 X2/X1, 4 Y2/Y1, 5 slope, 6 1/DX
  int longestLine;
  int lineCount;
  HWND window;
};

constexpr int CURSOR_LINE = 48;
constexpr int CURSOR_EXTRA_LINES = 8;

// The drawing side of a cursor.
struct CursorMarkState {
  int shown;
  int shape;
  int colour;
  int reserved;
  int px, py;      // page point, used when the cursor belongs to no plot
  int plot;        // -1 none
  double x, y;
  char lines[5][CURSOR_LINE];
};

struct CursorReadoutBox {
  int shown;
  int reserved;
  int left, top, right, bottom;  // page units
  POINT windowPos;
  char text[1024];
  int extraCount;
  char extra[CURSOR_EXTRA_LINES][CURSOR_LINE];
};

extern CursorRecord gCursors[2];
extern int gActiveCursor;  // 0, 1 or -1
extern CursorReadoutState gCursorReadoutState;
extern CursorMarkState gCursorMarks[2];
extern CursorReadoutBox gCursorReadout;
extern int gCursorButtonsShown;

// The active cursor's record; null when neither cursor is active.
CursorRecord* ActiveCursor();
// The Y axis the cursor's trace is drawn against (the right one for a right-axis trace); null
// when the cursor is on no plot.
const AxisRecord* CursorYAxis(const CursorRecord& c);
bool CursorOnDigitalPlot(const CursorRecord& c);

// ---- Turning cursors on and off, mouse mode 1, readout, menu -------------------------------
void ActivateCursor(int index, int show);
void ActivateFreeCursors();
void ClearCursors();
void ResetBothCursors();
void ResetCursorState();
int CursorMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int MoveActiveCursorToMouse(LPARAM lParam);
int LoadCursorTraceData();
int LoadTraceForCursor(int trace);
// Rebuilds the readout texts (marker lines, the joined text, the delta lines).
void BuildCursorReadoutText();
void UpdateCursorReadout();
LRESULT CursorReadoutWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int CopyCursorValues();
// The clipboard text of CopyCursorValues: "%G,%G", or "%G,%c" on a digital plot.
void FormatCursorValues(char* out, int size);
void UpdateCursorMenuItems(HMENU menu);
// The Cursors menu and the cursor toolbar commands; 0 for any other id.
int OnCursorCommand(HWND window, int id);

// ---- Markers and the printed readout box ---------------------------------------------------
void DrawCursorMarker(int shape, int colour, int px, int py);
void MoveCursorMarker(int index, int px, int py);
void DrawCursorMarkers();
void ResetCursorMarks();
void ClearCursorReadoutTexts();
void ResetCursorReadout();
void DrawCursorReadoutBox();
// The two rows of the readout on a rectangular plot area: each shown cursor's lines, and the
// extra (difference) lines shared between them.
void FormatCursorReadoutRows(std::string* first, std::string* second);

// ---- Positioning and track modes -----------------------------------------------------------
int FindNextTrace(int start, int direction, int plot);
void MoveCursorToTrace(int cursor, int traceStep, int plotStep, int plot);
void RefreshCursors();
int FindVisibleRange();
void SetCursorToPoint();
void UpdateCursorPosition();
// The page point of a cursor's marker in the plots as now laid out (its data point on its
// trace's axis, held inside its plot); false when its plot cannot be mapped.
bool CursorMarkPagePoint(int index, int* px, int* py);
void UpdateCursorFromIndex();
void RedrawFreeCursor();
int ApplyCursorTrackMode();
int SearchCursorValue(int direction);
int FindExtremum(int maximum);
int FindPeakOrTrough(int peak, int direction);
int FindMaxSlope();
int FindMeanOrRmsCrossing(int rms);
int StepCursorToCrossing(int direction);
int StepCursorToExtreme(int peak, int direction);
int SetCursorTrackMode(HWND window, int commandId);
int SetCursorPosition(HWND window);
int EditCursorShape(HWND window);
int PrepareCursorToolbarButtons();
int ShowCursorToolbarButtons();
void HideCursorToolbarButtons();
int CheckCursorTrackButton();
