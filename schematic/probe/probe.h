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
// Paint step: node names and the bias values shown, over the drawing.
void DrawNodeAnnotations();
// 0 when the page has no parts or numbering failed, else the numbering's result.
int PlaceNodeAnnotations();
// Builds the bias value list for the kinds shown: 1 ready, 0 bias file missing (reported), -1 no
// nodes or no memory.
int MapBiasToNodes();
void DrawBiasAnnotations();
// Shows what the last paint found to report (bad node numbers, a missing bias file): message
// boxes are never raised from inside painting.
void ReportPendingAnnotationMessages();

// 1 when probing started.
int StartCircuitProbe();
void EndCircuitProbe(int closeViewer);
// 1 when the DC bias meter is open.
int StartBiasPointProbe(HWND owner);
void ShowBiasMeterValues(HWND meter);
// Set while a run this editor started is expected to report its end; the end of a run of another
// editor or program leaves this one alone.
extern int gAwaitingSimulationDone;
int HandleProbeMouse(HWND window, UINT message, WPARAM keyFlags, LPARAM point);
int HandleBiasProbeMouse(HWND window, UINT message, WPARAM keyFlags, LPARAM point);
void TrackProbeDrag(LPARAM point);
// The dialogs offered when a run has ended: with results to plot, or without; the choice made
// (0 done, 1 plot or browse, 2 probe waveforms, 3 probe the bias point, -1 dialog failed).
INT_PTR ShowPostSimulationOptions(HWND owner, WPARAM code);
INT_PTR ShowPostSimulationNoData(HWND owner, WPARAM code);
