// The editor's side of probing: the display switches, the dialogs offered when a run has ended,
// and the entry points of the waveform probe and its embedded window, which are not built yet
// (they do nothing, so that the menus and the sheet window already reach them).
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

// Not built yet: the waveform probe.
void StartCircuitProbe() {}
void EndCircuitProbe(int /*closeViewer*/) {}
void TrackProbeDrag(LPARAM /*point*/) {}
int HandleProbeMouse(HWND, UINT, WPARAM, LPARAM) { return 0; }

