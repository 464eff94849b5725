// IBIS import: the "Import IBIS Model" dialog over the loaded IBIS file, and the generator that
// writes a buffer model as a behavioural SPICE subcircuit with its V-I table subcircuits.
#pragma once
#include <cstdio>

#include "platform/wintypes.h"

// Chooses the file, loads it and runs IMPORT_IBIS_DLG: 1 on Import with the SPICE model name
// (64 characters) and the IBIS path (512 characters), 0 when cancelled or failed.
int RunIbisImportDialog(HWND owner, char* modelName, char* path);
void MakeIbisSpiceModelName(char* out);
int GetSelectedIbisModelKind();
void MakeIbisPartDescription(char* out);
// The choices of the "Pin model(s)" list for a pin of the current component.
void ListPinModels(int pin);
// Writes the chosen model as the subcircuit name: 1 when complete, 0 when the IBIS file cannot be
// read again (out is then closed), -1 when the model cannot be written whole (kind not supported,
// an I/O model without thresholds) after its message.
int WriteIbisSubcircuit(std::FILE* out, const char* name);
