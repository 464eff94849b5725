// The symbol preview of the dialogs that pick or edit a symbol: a private copy of the symbol and a
// part placing it, drawn scaled to fit a dialog control.
#pragma once
#include "parts/partrecords.h"
#include "platform/wintypes.h"

struct SymbolPreview {
  SymbolRecord symbol;  // owned copy
  PartRecord part;      // part.symbol is &symbol while something is shown
};

extern SymbolPreview gSymbolPreview;

void InitSymbolPreview();
void SetSymbolPreview(const SymbolRecord* symbol);
void SetSymbolPreviewFromDescription(const char* description, int libraryIndex, int tableIndex);
void ClearSymbolPreview();
// A dialog opened over another that shows a preview keeps that one aside and brings it back after.
void SetAsideSymbolPreview(SymbolPreview* keep);
void BringBackSymbolPreview(SymbolPreview* keep);
// 1 while a symbol is shown.
int SymbolPreviewShown();
// Draws the preview into the dialog control (on its dialog's surface, under the control's frame).
void DrawSymbolPreview(HWND control, int gridMode);
// Draws the preview into rect of dc; the zoom and offsets used come back through the pointers.
void DrawSymbolPreviewInto(HDC dc, const RECT& rect, int gridMode, double* zoomOut = nullptr, int* xOffsetOut = nullptr,
                           int* yOffsetOut = nullptr);
