// Probing and the embedded waveform window: the display switches the editor keeps, the probe
// modes and the entry points the editor's menus and sheet window call.
#pragma once
#include "platform/wintypes.h"

extern short gNodeNameMode;     // 0 nothing, 1 node numbers, 2 DC bias values
extern int gShowBiasVoltage;
extern int gShowBiasCurrent;
extern int gShowBiasPower;
extern int gProbeMode;          // 0 none, 1 waveform probe, 2 DC bias probe
extern HWND gBiasMeterWindow;   // modeless DC bias meter, or null
extern HWND gEmbeddedViewerWindow;
extern HACCEL gEmbeddedViewerAccel;

// Registers the window classes of the embedded waveform window; 0 on failure.
int RegisterViewerWindowClasses(HINSTANCE instance);

#include "probe/biasdata.h"
void DrawNodeAnnotations();

void StartCircuitProbe();
void EndCircuitProbe(int closeViewer);
void StartBiasPointProbe(HWND window);
int HandleProbeMouse(HWND window, UINT message, WPARAM keyFlags, LPARAM point);
int HandleBiasProbeMouse(HWND window, UINT message, WPARAM keyFlags, LPARAM point);
void TrackProbeDrag(LPARAM point);
void ShowPostSimulationOptions(HWND window, WPARAM code);
void ShowPostSimulationNoData(HWND window, WPARAM code);
