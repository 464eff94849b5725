// The simulation setup dialogs. Each edits the document's setup records in place; a sub-dialog's
// OK stores at once. "Show" launchers run their dialog and return its result (0 for Cancel or a
// dialog that could not be shown); "Ensure" launchers run it only while the record was never set
// up. After OK a launcher raises the record's STATUS to at least 0.
#pragma once
#include "platform/wintypes.h"

int ShowSimulationSetupDialog(HWND owner);  // also declared for the menus in netlist/commands.h
int ShowBiasPointSetupDialog(HWND owner);
void EnsureBiasPointSetup(HWND owner);
int ShowDcSweepDialog(HWND owner);
void EnsureDcSweepSetup(HWND owner);
int ShowTransientSetupDialog(HWND owner);
void EnsureTransientSetup(HWND owner);
int ShowAcSweepDialog(HWND owner);
void EnsureAcSweepSetup(HWND owner);
int ShowNoiseSetupDialog(HWND owner);
int ShowFraSetupDialog(HWND owner);
int ShowFraTableDialog(HWND owner);
int ShowTemperatureSetupDialog(HWND owner);
void EnsureTemperatureSetup(HWND owner);
int ShowStepSetupDialog(HWND owner);
void EnsureStepSetup(HWND owner);
int ShowMonteCarloSetupDialog(HWND owner);
void ShowMonteCarloSetupIfUnset(HWND owner);
int ShowSaveSetupDialog(HWND owner);
int ShowPrintSetupDialog(HWND owner);
// The .PPD file in the text editor; the post-processor setup is then included (STATUS >= 0).
void EditPostProcessorDirectives();
void EnsurePostProcessorDirectives();

// The amplitude limits the frequency response dialogs work on: loaded when the frequency response
// dialog opens, stored back by its OK.
struct FraLimitsCopy {
  double values[8];
  int count;  // complete pairs at the last OK of the limits dialog; -1 after Clear
};
extern FraLimitsCopy gFraLimitsCopy;
