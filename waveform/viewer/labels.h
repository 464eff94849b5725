// User labels: free texts placed on the plot in plot-relative units, their text dialog, and the
// mouse side of adding, deleting, editing and dragging them in the main window. Also the
// Titles and Captions dialog, which edits the texts printed around the plots.
#pragma once
#include "platform/wintypes.h"
#include "viewer/drawing.h"

extern TextList gUserLabels;
extern char gLabelText[256];
extern POINT gLabelPoint;  // page point of the last click in add-label mode

// The XOR rectangle of a label drag (device pixels).
struct DragRectangle {
  int left, top, right, bottom;
  int state;  // 0 none, 1 dragging, 2 finished
  int colour;
  int penStyle;
};
extern DragRectangle gDragRect;

// Label list
void AddUserLabel(int x, int y, const char* text);
void AddSavedUserLabel(const TextItem* record);
int SetUserLabelText(TextItem* label, int x, int y, const char* text);
void DeleteUserLabel(TextItem* label);
void ClearUserLabels();
int DrawAllUserLabels();

// Dialog
int AddUserLabelAt(HWND window);
int EditLabelText(HWND owner, char* text, int size);

// Mouse handlers of the main window
int PlaceLabelMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void RememberLabelPoint(LPARAM lParam);
TextItem* FindUserLabelAt(int x, int y);
int DeleteUserLabelMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int EditUserLabelMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int MoveUserLabelMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SetLabelDragOrigin(LPARAM lParam);
void ClearLabelDragOrigin();
// Ends a label drag under way (Esc, right click): the outline is erased and nothing moves.
void CancelLabelDrag();
int BeginUserLabelDrag(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void EndUserLabelMode();
// Sets the page mapping of the plot window's client area when the last rendering went to
// another output (printer, picture), so that mouse points convert correctly.
void PrepareWindowMapping(HWND window);

// Titles and captions
extern int gYCaptionPlot;
extern int gCaptionEdited[9];
int EditPlotTitles(HWND window);
