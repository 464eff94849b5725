// The editor's side of probing. The embedded waveform window, the probes and the post-simulation
// dialogs are not built yet: their entry points are here and do nothing, so that the menus,
// the sheet window and the simulator's completion message already reach them.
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

namespace {

LRESULT ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT ViewerCursorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int RegisterViewerWindowClasses(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = ViewerWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "KELVANE";
  if (!RegisterClass(&wc)) return 0;

  WNDCLASS cursorClass{};
  cursorClass.style = CS_HREDRAW | CS_VREDRAW;
  cursorClass.lpfnWndProc = ViewerCursorWindowProc;
  cursorClass.hInstance = instance;
  cursorClass.lpszClassName = "KV_CURSOR_CHILD";
  if (!RegisterClass(&cursorClass)) return 0;
  return 1;
}

// Not built yet: node names and bias values are not drawn.
void DrawNodeAnnotations() {}

// Not built yet: the waveform probe.
void StartCircuitProbe() {}
void EndCircuitProbe(int /*closeViewer*/) {}
void TrackProbeDrag(LPARAM /*point*/) {}
int HandleProbeMouse(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Not built yet: the DC bias probe and its meter.
void StartBiasPointProbe(HWND /*window*/) {}
int HandleBiasProbeMouse(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Not built yet: the dialogs offered when the simulator has finished.
void ShowPostSimulationOptions(HWND /*window*/, WPARAM /*code*/) {}
void ShowPostSimulationNoData(HWND /*window*/, WPARAM /*code*/) {}
