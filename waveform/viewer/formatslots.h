// The hundred plot format slots beside a data file (slot 00 the last session), the recall and
// save dialogs, and the format options dialog.
#pragma once

void FormatSlotPath(char* out, int size, int slot);
int ReadFormatSlotDescription(int slot, char* description);
void DeleteFormatSlotFile(int slot);
void SaveLastSessionFormat();
int RecallLastSessionFormat();
int RecallPlotFormat();
void SavePlotFormat();
int EditFormatOptions();
