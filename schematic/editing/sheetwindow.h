// The sheet window: the child of the editor frame that shows and edits the current page,
// together with the view, status bar and toolbar state that every editing tool reads.
#pragma once
#include "platform/wintypes.h"

struct PartRecord;

// Default colour index of each object kind (overridden by the colour settings).
struct DefaultColors {
  int wire = 9;
  int junction = 0;
  int part = 0;
  int label = 9;
  int text = 0;
  int graphics = 0;
};

extern HWND gSheetWindow;         // set on every call of the sheet procedure
extern int gDocumentReady;        // nothing is painted or tracked while 0
extern POINT gCursorPos;          // world point, normally snapped to the grid
extern int gSelectionColor;       // 12
extern int gDisabledColor;        // 8
extern DefaultColors gDefaultColors;
extern int gGridStep[2];          // 8, 8 world units
extern int gSheetScale;           // symbol scale, 1 or 2
extern int gEditState;            // -1 idle
extern int gAutoScrollEnabled;    // -1 unavailable, 0 off, >0 a tool runs
extern int gAutoScrollEdge;       // 0 none, 1 right, 2 top, 3 left, 4 bottom
extern int gCursorWireOption;     // wire tool cursor choice, default 1

// Sheet window
bool RegisterSheetWindowClass(HINSTANCE instance);
HWND CreateSheetWindow(const char* name);
void ResizeSheetWindow(int frameWidth, int frameHeight);
LRESULT SheetWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Passes a button message to the running tool; 1 when no handler took it.
int DispatchSheetMouse(HWND window, UINT message, WPARAM keyFlags, LPARAM point);
void InvalidateSheetWindow();
// Auto-scroll while a tool rests the cursor at a view edge (1 right, 2 top, 3 left, 4 bottom).
int CursorAtViewEdge(int x, int y);
int UpdateAutoScroll();
int CheckAutoScrollOnTimer();
void ScrollSheetOneStep(int edge);
int RedrawPart(PartRecord* part);

// Status bar (logical panes 0..4) and status message window
void InitStatusPanes();
int CreateStatusBar(HWND frame);
void PlaceStatusBar(int frameWidth, int frameHeight);
void SetStatusPaneText(int pane, const char* text, int width);
const char* GetStatusPaneText(int pane);
void RefreshStatusPanes();
void ShowStatusMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CloseStatusMessage();
bool RegisterStatusMessageClass(HINSTANCE instance);
extern HWND gStatusMessageWindow;
extern char gStatusMessageText[260];
extern HWND gStatusBarWindow;
extern int gEditorStatusBarHeight;

// Toolbar
int CreateToolbar(HWND frame);
void AutoSizeAndShowToolbar();
int GetToolbarTooltip(LPARAM notification);
extern HWND gToolbarWindow;
extern int gEditorToolbarHeight;

// View and zoom
void ZoomIn();
void ZoomOut();
void Zoom100();
void ZoomAll();
void ZoomFitPage();
void ShowDrawingOptions(HWND owner);
void ApplyDrawingDefaults();
void ShowCursorCoordinates();

// Drawing fonts
void InitDefaultFont();
void RestoreSavedFont();
void ChooseDrawingFont(HWND owner);
HDC CreateDefaultPrinterDC();  // null: no printer fonts on this system
void ApplyDefaultFont();
extern int gDefaultFontInUse;  // 1 while the default drawing font is in use
