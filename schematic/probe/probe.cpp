// The editor's side of probing: the display switches and probe modes the editor keeps.
#include "probe/probe.h"
#include "platform/winuser.h"

short gNodeNameMode = 0;
int gShowBiasVoltage = 0;
int gShowBiasCurrent = 0;
int gShowBiasPower = 0;
int gProbeMode = 0;
HWND gBiasMeterWindow = nullptr;
HWND gEmbeddedViewerWindow = nullptr;
HACCEL gEmbeddedViewerAccel = nullptr;
int gAwaitingSimulationDone = 0;
