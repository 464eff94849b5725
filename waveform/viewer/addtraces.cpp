// The one-variable dialog, adding traces to the plots shown, and deleting traces picked in the
// trace picker or by index.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "data/complexeval.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axes.h"
#include "viewer/complexcharts.h"
#include "viewer/complexoptions.h"
#include "viewer/dialogutil.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"
#include "viewer/varselect.h"

namespace {

// Lets the user pick data for the plots and take traces away again. The one-variable dialog yields
// a single vector, either a listed one or the result of a typed expression. Adding traces runs the
// shared variable selection and then gives plots, axes and attributes to the new traces while the
// old ones stay where they are. Deleting has two phases: the picker marks traces by setting
// display to 2, then a second pass frees the marked ones and closes the gaps in gTraceItems. The
// dialog procedures get title, filter and mark count through file-level variables, which must be
// set before a dialog opens.
const char* gTitle = "";
int gShowPlot = 0;  // 0 all traces, n the traces of plot n
// Running total for one picker session: double-clicks and OK both add to it, and PickTraces
// returns it.
int gMarked = 0;

// The combo box row is stored in typeFilter unchanged, so the order of these texts fixes the
// filter values; "Digital" is 3.
const char* const kTypeTexts[] = {"Any", "V only", "I only", "Digital", "Other"};

// Rows go in by entry order because OK uses the selected row directly as an index into entries. A
// sorting list box would pair texts with the wrong vectors.
void RefillOneList(HWND dialog) {
  HWND list = GetDlgItem(dialog, 4101);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < gVariableDialog.entryCount; ++i)
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gVariableDialog.entries[i].text));
}

INT_PTR OneVariableProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  VariableDialogState& s = gVariableDialog;
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowText(dialog, gTitle);
      RefillOneList(dialog);
      const char* levels[] = {"All", "Top level", "Subckts"};
      for (const char* t : levels) SendDlgItemMessage(dialog, 4103, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      SendDlgItemMessage(dialog, 4103, CB_SETCURSEL, static_cast<WPARAM>(s.levelFilter), 0);
      EnableWindow(GetDlgItem(dialog, 4103), s.hasSubcircuitNames);
      for (const char* t : kTypeTexts) SendDlgItemMessage(dialog, 4105, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      SendDlgItemMessage(dialog, 4105, CB_SETCURSEL, static_cast<WPARAM>(s.typeFilter), 0);
      // Above 100 cases "All" is not offered: the box holds "Nominal" alone and is disabled.
      if (s.caseCount <= 100) {
        SendDlgItemMessage(dialog, 4104, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("All"));
        SendDlgItemMessage(dialog, 4104, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Nominal"));
        SendDlgItemMessage(dialog, 4104, CB_SETCURSEL, static_cast<WPARAM>(s.caseFilter ? 1 : 0), 0);
        EnableWindow(GetDlgItem(dialog, 4104), s.caseCount >= 2);
      } else {
        SendDlgItemMessage(dialog, 4104, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Nominal"));
        SendDlgItemMessage(dialog, 4104, CB_SETCURSEL, 0, 0);
        EnableWindow(GetDlgItem(dialog, 4104), FALSE);
      }
      SetFocus(GetDlgItem(dialog, 4101));
      // FALSE tells the dialog manager that the focus has been set here; TRUE would move it to the
      // default control.
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id >= 4103 && id <= 4105 && code == CBN_SELCHANGE) {
        int value = static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0));
        int* filter = id == 4103 ? &s.levelFilter : id == 4105 ? &s.typeFilter : &s.caseFilter;
        // With more than 100 cases "Nominal" sits in row 0, while caseFilter uses 1 for it, so the
        // row is translated.
        if (id == 4104 && s.caseCount > 100) value = 1;
        // CB_GETCURSEL gives -1 without a selection. That and an unchanged choice skip the
        // rebuild.
        if (value >= 0 && value != *filter) {
          *filter = value;
          BuildVariableList(CountSelectableVariables());
          RefillOneList(dialog);
        }
        return TRUE;
      }
      if (id == IDOK) {
        char text[256] = "";
        GetDlgItemText(dialog, 4102, text, sizeof text);
        wv::TrimLeadingBlanks(text);
        // A typed expression wins over the list; the selected row counts only when the text is
        // empty after trimming.
        if (text[0]) {
          s.chosenVector = EvaluateExpressionToVector(text, nullptr);
        } else {
          int row = static_cast<int>(SendDlgItemMessage(dialog, 4101, LB_GETCURSEL, 0, 0));
          s.chosenVector = row >= 0 && row < s.entryCount ? s.entries[row].vector : nullptr;
        }
        // Unless the caller accepts complex data, a complex vector is turned into one of its real
        // forms here. A negative form leaves no vector, so the dialog ends with IDOK and the
        // caller still gets null.
        if (s.chosenVector && s.chosenVector->complex && !gAcceptComplexVectors) {
          int form = ChooseComplexForm(0, s.chosenVector->name);
          s.chosenVector =
              form < 0 ? nullptr : MakeAcFormVectorInClass(s.chosenVector, nullptr, form, gDataSourceClass[0]);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, id);
    }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

void FillTraceList(HWND dialog) {
  HWND list = GetDlgItem(dialog, 4101);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < gTraceCount; ++i)
    if (gShowPlot == 0 || gTraceItems[i]->plot == gShowPlot - 1)
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gTraceItems[i]->label));
}

// The n-th listed row's trace under the filter in force.
int TraceOfRow(int row) {
  // Without a filter the row is the trace index itself, returned unchecked; MarkSelectedTraces
  // tests the range.
  if (gShowPlot == 0) return row;
  // The row counts down only at traces of the shown plot, since && skips the decrement for others.
  // With gShowPlot 2, traces on plots 0, 1, 1 and row 1, trace 1 lowers row to 0 and trace 2 is
  // returned.
  for (int i = 0; i < gTraceCount; ++i)
    if (gTraceItems[i]->plot == gShowPlot - 1 && row-- == 0) return i;
  return -1;
}

// Returns how many traces were newly marked. One already marked is skipped, so a double-click
// followed by OK does not count it twice; DeleteMarkedTraces uses the total as its stopping point.
int MarkSelectedTraces(HWND dialog) {
  HWND list = GetDlgItem(dialog, 4101);
  int n = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
  // An LB_ERR result is negative and would become a huge vector size, so it ends here together
  // with an empty selection.
  if (n <= 0) return 0;
  std::vector<int> rows(static_cast<std::size_t>(n));
  SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(rows.data()));
  int marked = 0;
  for (int r : rows) {
    int t = TraceOfRow(r);
    if (t < 0 || t >= gTraceCount || gTraceItems[t]->display == 2) continue;
    gTraceItems[t]->display = 2;
    ++marked;
  }
  return marked;
}

INT_PTR PickTracesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowText(dialog, gTitle);
      FillTraceList(dialog);
      HWND show = GetDlgItem(dialog, 4102);
      SendMessage(show, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("All traces"));
      // Row 0 is "All traces", so row p is plot p and the row can be stored in gShowPlot as it is.
      for (int p = 1; p <= gPlotCount && p <= 8; ++p) {
        char text[32];
        std::snprintf(text, sizeof text, "Plot %d traces", p);
        SendMessage(show, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      }
      SendMessage(show, CB_SETCURSEL, 0, 0);
      EnableWindow(show, gPlotCount > 1);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == 4102 && code == CBN_SELCHANGE) {
        gShowPlot = static_cast<int>(SendDlgItemMessage(dialog, 4102, CB_GETCURSEL, 0, 0));
        if (gShowPlot < 0) gShowPlot = 0;
        FillTraceList(dialog);
        return TRUE;
      }
      if (id == 4103) {
        SendDlgItemMessage(dialog, 4101, LB_SETSEL, TRUE, -1);
        SetFocus(GetDlgItem(dialog, IDOK));
        return TRUE;
      }
      if (id == 4101 && code == LBN_DBLCLK) {
        // The dialog stays open after a double-click. Marks live in the traces, not in the list
        // rows, so they outlast a change of the plot filter.
        gMarked += MarkSelectedTraces(dialog);
        return TRUE;
      }
      if (id == IDOK) {
        gMarked += MarkSelectedTraces(dialog);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, id);
    }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

}  // namespace

// Clears the filters so that each call starts unfiltered. Null means no data, a cancel, a dialog
// that failed to open, or an OK that produced no vector.
DataVector* SelectOneVariable(const char* title) {
  VariableDialogState& s = gVariableDialog;
  s.chosenVector = nullptr;
  s.levelFilter = s.typeFilter = s.caseFilter = 0;
  s.expression[0] = '\0';
  NarrowVariableList(100);
  if (BuildVariableList(CountSelectableVariables()) <= 0) {
    FreeVariableList();
    ShowViewerInfo("No applicable data");
    return nullptr;
  }
  gTitle = title;
  INT_PTR r = DialogBoxParam(gAppInstance, "KV_IDD_SELONEVAR", gViewerWindow, OneVariableProc, 0);
  FreeVariableList();
  if (r == -1) ShowDialogFailure();
  return r == IDOK ? s.chosenVector : nullptr;
}

int AddTraces(int target) {
  // Only a negative result stops here. A cancelled analysis dialog gives 0, and the selection goes
  // on with the analysis in force.
  if (SelectAnalysis(0) < 0) return 0;
  const int plots = gPlotCount;
  gPlotSetupPending = 1;
  // Chart kinds 1 to 3 take complex vectors as they are. The flag is dropped right after the
  // selection so that later dialogs ask for a real form again.
  gAcceptComplexVectors = gChartKind == 1 || gChartKind == 2 || gChartKind == 3;
  // Splits the trace list: the steps below treat every index from here on as new, which relies on
  // the selection appending traces at the end.
  const int before = gTraceCount;
  int c = SelectPlotVariables("SELECT ADD TRACES VARIABLES", target);
  gAcceptComplexVectors = 0;
  if (gTraceCount == 0) {
    gPlotLoaded = 0;
    gPlotCount = 0;
    return 0;
  }
  if (c <= 0) {
    gPlotSetupPending = 0;
    return 0;
  }
  // Traces added to a chart are converted and the chart is set up again.
  if (gChartKind >= 1 && gChartKind <= 3) {
    gPlotSetupPending = 0;
    if (gChartKind == 1) BuildSmithChart(before);
    else if (gChartKind == 2) BuildPolarChart(before);
    else BuildNyquistChart(before);
    return 1;
  }
  if (gXVectorOverride)
    for (int i = before; i < gTraceCount; ++i) gTraceItems[i]->xVector = gXVectorOverride;
  for (int p = plots; p < MAX_PLOTS; ++p) ResetPlotRecord(&gPlotTable[p]);
  // Traces already placed keep their plots; only the new ones are distributed.
  std::vector<int> kept(static_cast<std::size_t>(before));
  for (int i = 0; i < before; ++i) kept[static_cast<std::size_t>(i)] = gTraceItems[i]->plot;
  DistributeTracesToPlots();
  // The old plot numbers must be back before CompactPlotList runs, so that it works on the final
  // placement.
  for (int i = 0; i < before; ++i) gTraceItems[i]->plot = kept[static_cast<std::size_t>(i)];
  CompactPlotList();
  for (int p = plots; p < gPlotCount; ++p) {
    gPlotTable[p].yAxis.caption[0] = '\0';
    MakePlotCaption(p, FindFirstTraceOfPlot(p));
  }
  if (AssignRightAxisTraces()) {
    gPlotTable[0].rightAxis.caption[0] = '\0';
    MakePlotCaption(8, -1);
  }
  for (int i = before; i < gTraceCount; ++i) InitTraceAttributes(i, 0);
  SetUpAndRedrawPlot();
  return 1;
}

// On OK the marks stay in the traces for the caller to use, and the count of new marks is
// returned.
int PickTraces(const char* title) {
  if (gTraceCount == 0) {
    ShowViewerWarning("No traces available");
    return 0;
  }
  gTitle = title;
  gShowPlot = 0;
  gMarked = 0;
  INT_PTR r = RunViewerDialog(gViewerWindow, "KV_IDD_SELTRACES", PickTracesProc);
  if (gPlotWindow) InvalidateRect(gPlotWindow, nullptr, FALSE);
  if (r != IDOK) {
    // Marks made by double-clicks before a cancel are withdrawn; otherwise the next deletion would
    // find them.
    for (int i = 0; i < gTraceCount; ++i)
      if (gTraceItems[i]->display == 2) gTraceItems[i]->display = 0;
    return 0;
  }
  return gMarked;
}

// An index of 0 or more deletes that trace without asking; a negative one opens the picker.
void DeleteMarkedTraces(int index) {
  int marked;
  if (index >= 0) {
    if (index >= gTraceCount) return;
    gTraceItems[index]->display = 2;
    marked = 1;
  } else {
    marked = PickTraces("DELETE TRACES");
    if (marked == 0) return;
  }
  int deleted = 0;
  // After a deletion i stays put, because the next trace slides into its slot. With B and C marked
  // in A, B, C, B goes at i = 1, C moves to 1 and goes too, leaving a count of 1.
  for (int i = 0; i < gTraceCount && deleted < marked;) {
    TraceItem* t = gTraceItems[i];
    if (t->display != 2) {
      ++i;
      continue;
    }
    // A chart trace's real and imaginary part vectors were made for it alone.
    if (gChartKind >= 1 && gChartKind <= 3) FreeChartTraceVectors(i);
    FreeTraceItem(t);
    // Trace records are released with std::free, so they must come from malloc or calloc, not from
    // new.
    std::free(t);
    for (int k = i; k + 1 < gTraceCount; ++k) gTraceItems[k] = gTraceItems[k + 1];
    --gTraceCount;
    ++deleted;
  }
  FreeTraceDataCache();
  // When called with an index, the redraw and the reset of the plot state for an emptied list are
  // left to the caller.
  if (index >= 0) return;
  if (gTraceCount == 0) {
    ShowViewerWarning("No traces available");
    gPlotCount = 0;
    gPlotLoaded = 0;
    RedrawPlotWindow(gPlotWindow);
    return;
  }
  SetUpAndRedrawPlot();
}
