// Part placement: the part-to-place prepared from a symbol by the insert commands or a paste, its
// preview, and each left press that puts a copy on the sheet with its reference designator.
#pragma once
#include "platform/wintypes.h"

struct PartRecord;
struct SymbolRecord;

int PlacePartAtCursor(HWND window, UINT message, LPARAM point);
void StartPastePart(HWND window, const PartRecord* part);
int PreparePlacementReference();
void EndPartPlacement();
void SetPlacementPartFromSymbol(SymbolRecord* symbol, const char* value, const char* reference);
int SetPlacementPartByIndex(int index, const char* value, const char* reference);
int SetPlacementPartByName(const char* name, const char* value, const char* reference);
int SetPlacementPartBySymbolName(const char* name, const char* value, const char* reference);
void SetPartValueFromSymbol();

// Dialogs of power rails, I/O pins and node label pins (1 when a part was prepared; EditPowerRail
// and EditNodeLabelPin give -1 when the selected part is not theirs).
int InsertPowerRail(HWND window);
int EditPowerRail(HWND window);
int InsertIoPin(HWND window);
int InsertNodeLabelPin(HWND window);
int EditNodeLabelPin(HWND window);
