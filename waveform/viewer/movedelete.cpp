// The move/delete dialog: cut, copy and paste traces among the plots on a private move list,
// empty a plot, add new traces to a chosen plot. The traces change only when the list is applied.
#include <cstring>
#include <vector>
#include "data/hooks.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axes.h"
#include "viewer/cursors.h"
#include "viewer/dialogutil.h"
#include "viewer/labels.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/traceoptions.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"

namespace {

// One placement of a trace, which is named by its index in gTraceItems. A trace pasted into
// several plots has several entries; applying the list gives the first live one the trace itself
// and the others copies.
struct MoveListEntry {
  int trace;
  int state;  // 0 in its plot, -1 cut away
  int plot;   // 0..7, -1 the right Y axis of plot 1
  int axis;
  int marked;
};

// Kept at file level because the dialog procedure gets no state of its own; MoveDeleteTraces
// resets it before and after the dialog.
struct MoveDialogState {
  std::vector<MoveListEntry> entries;
  // Row number in the list box to index in entries. It holds only while the list box keeps its
  // rows in the order they were added.
  std::vector<int> rows;
  int plotShown = 0;
  int pasteAxis = 0;
  int changed = 0;
  // The number of plots when the dialog opened or last added traces, compared with the final
  // number after it closes.
  int plotCount = 0;
  const char* title = "";
};
MoveDialogState gMove;

// The right axis is treated as a plot of its own, -1, but only for plot 0: a trace with axis 1 in
// plot 2 gets an entry with plot 2 and axis 0.
void AppendEntryFor(int trace) {
  const TraceItem* t = gTraceItems[trace];
  MoveListEntry e{trace, 0, t->plot, 0, 0};
  if (t->plot == 0 && t->axis == 1) e.plot = -1, e.axis = 1;
  gMove.entries.push_back(e);
}

// Rebuilds the list box and rows together, since the two must match row for row. Refilling also
// drops the selection, so callers follow it with EnableButtons.
void FillList(HWND dialog) {
  SendDlgItemMessage(dialog, 4102, LB_RESETCONTENT, 0, 0);
  gMove.rows.clear();
  for (std::size_t i = 0; i < gMove.entries.size(); ++i) {
    const MoveListEntry& e = gMove.entries[i];
    if (e.plot != gMove.plotShown || e.state != 0 || e.trace < 0 || e.trace >= gTraceCount) continue;
    gMove.rows.push_back(static_cast<int>(i));
    SendDlgItemMessage(dialog, 4102, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gTraceItems[e.trace]->label));
  }
}

int SelectedCount(HWND dialog) { return static_cast<int>(SendDlgItemMessage(dialog, 4102, LB_GETSELCOUNT, 0, 0)); }

int MarkedCount() {
  int n = 0;
  for (const MoveListEntry& e : gMove.entries) n += e.marked;
  return n;
}

// Cut and Copy need a selection in the plot shown; Paste needs marked entries, which may belong to
// another plot.
void EnableButtons(HWND dialog) {
  bool selected = SelectedCount(dialog) > 0;
  EnableWindow(GetDlgItem(dialog, 4104), selected);
  EnableWindow(GetDlgItem(dialog, 4103), selected);
  EnableWindow(GetDlgItem(dialog, 4105), MarkedCount() > 0);
}

void ShowPlotControls(HWND dialog) {
  const char* caption = "";
  // A plot number at or past gPlotCount has no caption yet and shows an empty one, but can still
  // be chosen as a place to paste.
  if (gMove.plotShown == -1) caption = gPlotTable[0].rightAxis.caption;
  else if (gMove.plotShown < gPlotCount) caption = gPlotTable[gMove.plotShown].yAxis.caption;
  SetDlgItemText(dialog, 4106, caption);
  bool first = gMove.plotShown <= 0;
  for (int id : {4121, 4119, 4120}) EnableWindow(GetDlgItem(dialog, id), first);
  CheckRadioButton(dialog, 4119, 4120, gMove.plotShown == -1 ? 4120 : 4119);
  FillList(dialog);
  EnableButtons(dialog);
}

// Replaces the earlier marks. They are kept on the entries rather than the rows, so they outlive a
// switch to another plot, which rebuilds the rows.
void MarkSelected(HWND dialog) {
  for (MoveListEntry& e : gMove.entries) e.marked = 0;
  int n = static_cast<int>(gMove.rows.size());
  for (int r = 0; r < n; ++r)
    if (SendDlgItemMessage(dialog, 4102, LB_GETSEL, static_cast<WPARAM>(r), 0) > 0) gMove.entries[gMove.rows[r]].marked = 1;
}

// Puts the marked traces into the plot shown. Marks stay set, so the same traces can be pasted
// again. Trace 3 cut from plot 0 and pasted into plot 2 reuses its cut entry; pasted next into
// plot 4 it finds none and gets a second entry, which becomes a copy when the list is applied.
void Paste() {
  // Collected first, because the loop below appends to entries and may move them in memory.
  // Indices stay valid where references would not.
  std::vector<int> marked;
  for (std::size_t i = 0; i < gMove.entries.size(); ++i)
    if (gMove.entries[i].marked) marked.push_back(static_cast<int>(i));
  for (int i : marked) {
    int trace = gMove.entries[i].trace;
    MoveListEntry* reuse = nullptr;
    for (MoveListEntry& e : gMove.entries)
      if (e.trace == trace && e.state == -1) {
        reuse = &e;
        break;
      }
    if (!reuse) {
      // Starts as cut; the lines below then place it just like a reused entry.
      gMove.entries.push_back(MoveListEntry{trace, -1, 0, 0, 0});
      reuse = &gMove.entries.back();
    }
    reuse->plot = gMove.plotShown;
    reuse->axis = gMove.pasteAxis;
    reuse->state = 0;
  }
}

// Carries the list over to the real traces. With traces 0 to 2, entries putting trace 0 in plots 0
// and 3 and trace 2 in plot 1, and trace 1 cut, trace 0 goes to plot 0, a copy of it is appended
// for plot 3, trace 2 goes to plot 1 and trace 1 is deleted.
void ApplyMoveList() {
  if (!gMove.changed) return;
  gPlotSetupPending = 1;
  const int original = gTraceCount;
  // Here -1 means not yet claimed by an entry, unlike in the list, where it is the right axis.
  for (int i = 0; i < original; ++i) gTraceItems[i]->plot = -1;
  for (const MoveListEntry& e : gMove.entries) {
    if (e.state != 0 || e.trace < 0 || e.trace >= original) continue;
    // The right axis belongs to plot 0; the entry's axis field keeps the two apart.
    int target = e.plot < 0 ? 0 : e.plot;
    TraceItem* t = gTraceItems[e.trace];
    if (t->plot < 0) {
      t->plot = target;
      t->axis = e.axis;
      continue;
    }
    // The trace already has a place, so this entry needs a copy. If there is no room or memory for
    // one, this placement is dropped and the rest go on.
    if (!EnsureTraceCapacity(gTraceCount)) continue;
    TraceItem* copy = NewTraceItem();
    if (!copy) continue;
    CopyTraceItem(copy, t);
    copy->plot = target;
    copy->axis = e.axis;
    gTraceItems[gTraceCount++] = copy;
  }
  // Traces that no live entry claimed are deleted. The index stays put after a deletion, so that
  // the trace now standing there is examined too.
  for (int i = 0; i < gTraceCount;) {
    if (gTraceItems[i]->plot < 0) DeleteMarkedTraces(i);
    else ++i;
  }
  gMove.changed = 0;
  gPlotSetupPending = 0;
}

// Pending moves are applied first, so they take effect here and a later Cancel does not undo them.
void AddNewTraces(HWND dialog) {
  ApplyMoveList();
  int before = gTraceCount;
  // AddTraces is given the plot number plus 1, and 0 for the right axis: plot 0 gives 1, plot 3
  // gives 4.
  int target = gMove.plotShown < 0 ? 0 : gMove.plotShown + 1;
  if (AddTraces(target)) {
    // Entries of the list refer to traces by index; the list starts again from the traces now.
    gMove.entries.clear();
    for (int i = 0; i < gTraceCount; ++i) AppendEntryFor(i);
  }
  (void)before;
  gMove.changed = 0;
  // Later plot count checks start from here, so plots just added do not count as new when the
  // dialog closes.
  gMove.plotCount = gPlotCount;
  FillList(dialog);
  EnableButtons(dialog);
}

INT_PTR MoveDeleteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowText(dialog, gMove.title);
      CheckRadioButton(dialog, 4111, 4118, 4111);
      ShowPlotControls(dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id >= 4111 && id <= 4118) {
        int plot = id - 4111;
        // Picking the plot already shown does nothing. While the right axis is shown plotShown is
        // -1, so picking the first plot returns to its left axis.
        if (plot != gMove.plotShown && IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
          gMove.plotShown = plot;
          gMove.pasteAxis = 0;
          ShowPlotControls(dialog);
        }
        return TRUE;
      }
      switch (id) {
        case 4119:
          if (gMove.plotShown == -1) {
            gMove.plotShown = 0;
            gMove.pasteAxis = 0;
          }
          ShowPlotControls(dialog);
          return TRUE;
        case 4120:
          if (gMove.plotShown != -1) {
            gMove.plotShown = -1;
            gMove.pasteAxis = 1;
          }
          ShowPlotControls(dialog);
          return TRUE;
        case 4102:
          if (code == LBN_SELCHANGE) EnableButtons(dialog);
          return TRUE;
        // Only marks the entries; no trace has moved, so changed is left alone.
        case 4103:  // Copy
          MarkSelected(dialog);
          EnableButtons(dialog);
          return TRUE;
        case 4104:  // Cut
          MarkSelected(dialog);
          // Cut entries stay in the list with state -1, hidden by FillList but still marked, ready
          // for Paste to reuse.
          for (MoveListEntry& e : gMove.entries)
            if (e.marked) e.state = -1;
          gMove.changed = 1;
          FillList(dialog);
          EnableButtons(dialog);
          return TRUE;
        case 4105:  // Paste
          Paste();
          gMove.changed = 1;
          FillList(dialog);
          EnableButtons(dialog);
          return TRUE;
        // Works like a cut of the rows shown, so the contents can be pasted elsewhere. On plot 0
        // the traces of the right axis are not among the rows and stay.
        case 4108:  // Clear/Delete Plot
          for (MoveListEntry& e : gMove.entries) e.marked = 0;
          for (int r : gMove.rows) {
            gMove.entries[r].marked = 1;
            gMove.entries[r].state = -1;
          }
          gMove.changed = 1;
          FillList(dialog);
          EnableButtons(dialog);
          return TRUE;
        case 4109: AddNewTraces(dialog); return TRUE;
        case IDOK:
          ApplyMoveList();
          EndDialog(dialog, 1);
          return TRUE;
        default: return EndDialogOnCancel(dialog, LOWORD(wParam));
      }
    }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

}  // namespace

// Runs the dialog and, after OK with redraw set, brings captions, units and trace attributes up to
// date. Returns 1 for OK and 0 for Cancel or a dialog that could not be shown.
int MoveDeleteTraces(HWND window, const char* title, int redraw) {
  gMove = MoveDialogState{};
  gMove.title = title;
  for (int i = 0; i < gTraceCount; ++i) {
    AppendEntryFor(i);
    if (gTraceItems[i]->axis) gMove.pasteAxis = 1;
  }
  gMove.plotCount = gPlotCount;
  INT_PTR r = RunViewerDialog(window, "KV_IDD_TRACESMOVEDEL", MoveDeleteDlgProc);
  // Taken out before the next line resets the state.
  const int remembered = gMove.plotCount;
  gMove = MoveDialogState{};
  if (r == -1) return 0;
  // Also runs after Cancel, because adding new traces may already have changed the real ones.
  CompactPlotList();
  if (r != 1 || !redraw) return static_cast<int>(r == 1);
  // With the last trace gone there is nothing to set up, so the plot is marked as not loaded and
  // the window redrawn empty.
  if (gTraceCount == 0) {
    gPlotLoaded = 0;
    gPlotCount = 0;
    RedrawPlotWindow(window);
    return 1;
  }
  gPlotSetupPending = 1;
  // Plots that existed before take their caption and unit from their first trace, as that may have
  // changed. Captions the user edited are kept, together with their unit.
  for (int p = 0; p < remembered && p < gPlotCount && p < MAX_PLOTS; ++p) {
    if (gCaptionEdited[p]) continue;
    int first = FindFirstTraceOfPlot(p);
    gPlotTable[p].traceCount = first >= 0 ? 1 : 0;
    if (first < 0) continue;
    gPlotTable[p].yAxis.caption[0] = '\0';
    MakePlotCaption(p, first);
    GetVariableUnit(gPlotTable[p].yAxis.unitName, sizeof gPlotTable[p].yAxis.unitName, gTraceItems[first]->label);
  }
  // Slot 8, after the eight plots 0 to 7, stands for the right axis.
  if (AssignRightAxisTraces() && !gCaptionEdited[8]) {
    gPlotTable[0].rightAxis.caption[0] = '\0';
    MakePlotCaption(8, -1);
  }
  // A different number of plots restarts the style and colour bookkeeping of the plots, and the
  // traces are given their attributes afresh.
  if (gPlotCount != remembered) {
    ClearCursors();
    for (PlotRecord& p : gPlotTable) {
      p.lastStyle = 0;
      p.lastColor = 16;
      p.lastThird = 0;
    }
    for (int i = 0; i < gTraceCount; ++i) InitTraceAttributes(i, 0);
    // Covers only plots beyond the earlier count: going from 2 to 4 sets up plots 2 and 3. With
    // fewer plots than before the loop does nothing.
    for (int p = remembered; p < gPlotCount; ++p) {
      ResetPlotRecord(&gPlotTable[p]);
      int first = FindFirstTraceOfPlot(p);
      if (first < 0) continue;
      MakePlotCaption(p, first);
      GetVariableUnit(gPlotTable[p].yAxis.unitName, sizeof gPlotTable[p].yAxis.unitName, gTraceItems[first]->label);
    }
  }
  gPlotSetupPending = 0;
  SetUpAndRedrawPlot();
  return 1;
}
