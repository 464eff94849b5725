// The complex variable plot options: check boxes 4102..4113 for the forms DB, P, M, A, R, I, G,
// GV, DBM, DBMV, DBV and DBUV (form 10 has no box), or one of them for a single choice.
#include "viewer/complexoptions.h"
#include <cstdio>
#include <cstring>
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/bode.h"
#include "viewer/dialogutil.h"
#include "viewer/messages.h"

namespace {

constexpr int kForms[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12};

struct State {
  int flags[13];
  char caption[128];
  int single;
} gState;

INT_PTR ComplexOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowText(dialog, gState.caption);
      bool one = false;
      for (int i = 0; i < 12; ++i) {
        bool on = gState.flags[kForms[i]] != 0 && !(gState.single && one);
        one = one || on;
        CheckDlgButton(dialog, 4102 + i, on ? BST_CHECKED : BST_UNCHECKED);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        bool taken = false;
        for (int i = 0; i < 12; ++i) {
          bool on = IsDlgButtonChecked(dialog, 4102 + i) == BST_CHECKED && !(gState.single && taken);
          taken = taken || on;
          gState.flags[kForms[i]] = on ? 1 : 0;
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, LOWORD(wParam));
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

int Show(const char* templateName) {
  INT_PTR r = RunViewerDialog(gViewerWindow, templateName, ComplexOptionsProc);
  return r == IDOK ? 1 : 0;
}

}  // namespace

int ChooseComplexForms(int flags[13], const char* variableName) {
  for (int i = 0; i < 13; ++i) gState.flags[i] = flags[i];
  // A Bode plot wants the gain and the phase of a complex variable.
  if (gBodeVariableSelection) gState.flags[1] = 1;
  if (std::strcmp(variableName, "FFTPLOT") == 0)
    std::snprintf(gState.caption, sizeof gState.caption, "FFT Plot Options");
  else
    std::snprintf(gState.caption, sizeof gState.caption, "Complex Variable %s Plot Options", variableName);
  gState.single = 0;
  if (!Show("KV_IDD_COMPLEXOPTS")) return 0;
  for (int i = 0; i < 13; ++i) flags[i] = gState.flags[i];
  return 1;
}

int ChooseComplexForm(int presetForm, const char* variableName) {
  for (int& f : gState.flags) f = 0;
  if (presetForm >= 0 && presetForm < 13) gState.flags[presetForm] = 1;
  std::snprintf(gState.caption, sizeof gState.caption, "Complex Variable %s Plot Option", variableName);
  gState.single = 1;
  if (!Show("KV_IDD_COMPLEX1OPT")) return -1;
  for (int i : kForms)
    if (gState.flags[i]) return i;
  return -1;
}
