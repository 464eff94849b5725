// Part selection from the model database (the dialog MODEL_ALL_SELECT_DLG).
#pragma once
#include "parts/symbols/symbolrecord.h"
#include "platform/wintypes.h"

// Runs the dialog; 1 when a model was chosen and its symbol copied into symbol, with the model's
// name as value, its description, its library as symbol file and the link to the model (kind 2).
int SelectPartFromModelDatabase(HWND owner, SymbolRecord* symbol);
