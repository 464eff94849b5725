// The trace options dialog: changes are kept per listed trace while the dialog is open and
// written into the traces on OK.
#include "viewer/traceoptions.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "data/hooks.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/dialogutil.h"
#include "viewer/drawing.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/text.h"
#include "viewer/traces.h"

// Lets the user change the look, label and plot of listed traces. EditTraceOptions starts with a
// fresh gOptions and runs the dialog; BuildList picks the traces the filter admits, ShowCurrentRow
// loads one into the controls, and ReadControls stores the controls in that row's record before
// another row is shown. ApplyEdits copies the records into the traces, on OK or when the user
// agrees to save at a filter change. The rows, the edits and the list box share one row index and
// must stay in step.
const char* const kTraceColourNames[16] = {"Black", "Blue",  "Green",  "Cyan",    "Red",     "Magenta",
                                           "Brown", "L Grey", "Gray",  "L Blue",  "L Green", "L Cyan",
                                           "L Red", "L Magenta", "Yellow", "White"};
// The position of a name is the number stored in a trace's symbol, so a trace with 4 shows as
// "Solid circle"; reordering would change what existing numbers mean. Line types and pen widths
// work the same way.
const char* const kTraceSymbolNames[12] = {"None",         "Circle",        "Square",          "Triangle",
                                           "Solid circle", "Solid square",  "Solid triangle",  "Dot",
                                           "Bar",          "Vertical line", "Bar nonzero",     "Vertical line nonzero"};
const char* const kTraceLineTypeNames[10] = {"Blank",      "Solid",        "Dashed",     "Dash-dot",  "Dotted",
                                             "Short dash", "Dash-dot-dot", "Dotdot-dot", "Long dash", "Dot-dot-dot"};
const char* const kTracePenWidthNames[6] = {"Thin", "Normal", "x2", "x3", "x5", "x7"};

namespace {

// Pending options of one row. newLabel is null until the trace is renamed, and the record owns it.
struct TraceOptionsEdit {
  char* newLabel;
  int display;
  // 0 leaves the plot alone, otherwise it is the plot index plus 1: a trace in plot index 2 has
  // choice 3, "Plot 3".
  int plotChoice;
  int lineType;
  int width;
  // An index into kTraceColourNames, not the colour number the trace stores.
  int colourChoice;
  int symbol;
};

struct OptionsDialogState {
  std::vector<TraceOptionsEdit*> edits;
  std::vector<int> rows;  // row -> trace index
  int current = -1;
  int filter = 0;
  int changes = 0;
  int layout = 0;
  int nameEdited = 0;
  // What the controls were last known to hold, which ReadControls compares against. Its newLabel
  // is only a borrowed pointer and must not be freed through it.
  TraceOptionsEdit shown{};
};
OptionsDialogState gOptions;
int gLastTraceFilter = 0;

void FreeEdits() {
  for (TraceOptionsEdit* e : gOptions.edits)
    if (e) {
      std::free(e->newLabel);
      delete e;
    }
  gOptions.edits.clear();
}

int Sel(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0)); }
void SetSel(HWND dialog, int id, int i) { SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0); }

int DisplayRadio(HWND dialog) {
  if (IsDlgButtonChecked(dialog, 4110) == BST_CHECKED) return 1;
  if (IsDlgButtonChecked(dialog, 4108) == BST_CHECKED) return -1;
  return 0;
}

// Follows the trace's colour number through the colour roles to a name index; a value out of range
// at either step gives 7, "L Grey".
int ColourNameOf(int colourNumber) {
  int c = colourNumber >= 0 && colourNumber < 28 ? gColorRoles.trace[colourNumber] : 7;
  return c >= 0 && c < 16 ? c : 7;
}

void ShowEdit(HWND dialog, const TraceOptionsEdit& e) {
  SetSel(dialog, 4103, e.plotChoice);
  SetSel(dialog, 4105, e.colourChoice);
  SetSel(dialog, 4106, e.symbol);
  SetSel(dialog, 4104, e.lineType);
  SetSel(dialog, 4107, e.width);
  CheckRadioButton(dialog, 4108, 4110, e.display == 1 ? 4110 : e.display == -1 ? 4108 : 4109);
  gOptions.shown = e;
}

void ShowCurrentRow(HWND dialog) {
  gOptions.nameEdited = 0;
  int row = gOptions.current;
  if (row < 0 || row >= static_cast<int>(gOptions.rows.size())) return;
  TraceItem* t = gTraceItems[gOptions.rows[row]];
  // The record is made from the trace the first time the row is shown; later visits show the
  // pending values instead.
  if (!gOptions.edits[row]) {
    auto* e = new TraceOptionsEdit{nullptr, t->display, t->plot + 1, t->lineType, t->width, ColourNameOf(t->colour), t->symbol};
    gOptions.edits[row] = e;
  }
  ShowEdit(dialog, *gOptions.edits[row]);
  SetDlgItemText(dialog, 4112, gOptions.edits[row]->newLabel ? gOptions.edits[row]->newLabel : t->label);
  SendDlgItemMessage(dialog, 4112, EM_SETMODIFY, 0, 0);
  char points[32];
  std::snprintf(points, sizeof points, "%lu", t->yVector ? static_cast<unsigned long>(t->yVector->pointCount) : 0UL);
  SetDlgItemText(dialog, 4102, points);
  SetFocus(GetDlgItem(dialog, 4114));
}

void TakeName(HWND dialog, TraceOptionsEdit* e) {
  if (!gOptions.nameEdited) return;
  gOptions.nameEdited = 0;
  char text[64];
  // Loading text into the field can also raise the change notice, so the field's own modified flag
  // decides whether the user typed.
  if (!SendDlgItemMessage(dialog, 4112, EM_GETMODIFY, 0, 0)) return;
  GetDlgItemText(dialog, 4112, text, sizeof text);
  if (!text[0]) return;
  std::free(e->newLabel);
  e->newLabel = wv::DuplicateString(text);
  int row = gOptions.current;
  // A list box string cannot be changed in place, so the row is deleted and inserted at the same
  // index, then selected again because deletion drops the selection.
  SendDlgItemMessage(dialog, 4114, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
  SendDlgItemMessage(dialog, 4114, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  SendDlgItemMessage(dialog, 4114, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

void ReadControls(HWND dialog) {
  int row = gOptions.current;
  if (row < 0 || row >= static_cast<int>(gOptions.rows.size())) return;
  TraceOptionsEdit now = gOptions.shown;
  now.plotChoice = Sel(dialog, 4103);
  now.colourChoice = Sel(dialog, 4105);
  now.symbol = Sel(dialog, 4106);
  now.lineType = Sel(dialog, 4104);
  now.width = Sel(dialog, 4107);
  now.display = DisplayRadio(dialog);
  const TraceOptionsEdit& s = gOptions.shown;
  bool differs = now.plotChoice != s.plotChoice || now.colourChoice != s.colourChoice || now.symbol != s.symbol ||
                 now.lineType != s.lineType || now.width != s.width || now.display != s.display;
  if (now.plotChoice != s.plotChoice) gOptions.layout = 1;
  if (!differs && !gOptions.nameEdited) return;
  TraceOptionsEdit*& e = gOptions.edits[row];
  if (!e) e = new TraceOptionsEdit{};
  // The copy in now carries the pointer from shown, which may be older than the record's own
  // label, so the record's pointer is kept across the assignment.
  char* label = e->newLabel;
  *e = now;
  e->newLabel = label;
  gOptions.shown = now;
  TakeName(dialog, e);
  ++gOptions.changes;
}

// Rows without a record are passed over, and with no counted change nothing is written. Plot
// choice 0 keeps the trace's plot.
void ApplyEdits() {
  if (gOptions.changes <= 0) return;
  for (std::size_t r = 0; r < gOptions.rows.size(); ++r) {
    TraceOptionsEdit* e = gOptions.edits[r];
    int index = gOptions.rows[r];
    if (!e || index < 0 || index >= gTraceCount) continue;
    TraceItem* t = gTraceItems[index];
    if (e->newLabel) wv::CopyText(t->label, sizeof t->label, e->newLabel);
    if (e->plotChoice > 0) t->plot = e->plotChoice - 1;
    t->display = e->display;
    t->lineType = e->lineType;
    t->symbol = e->symbol;
    t->width = e->width;
    t->colour = FindPaletteIndex(e->colourChoice);
  }
  gOptions.changes = 0;
}

// Throws away the pending records, so changes worth keeping must be applied before the call.
void BuildList(HWND dialog) {
  FreeEdits();
  gOptions.rows.clear();
  SendDlgItemMessage(dialog, 4114, LB_RESETCONTENT, 0, 0);
  // Filter 0 takes all traces; filter 2 takes those whose plot index is 1.
  for (int i = 0; i < gTraceCount; ++i)
    if (gOptions.filter == 0 || gTraceItems[i]->plot == gOptions.filter - 1) gOptions.rows.push_back(i);
  // Set before the early return, so that with an empty list ReadControls and the rename and
  // apply-to-all commands find no row to work on.
  gOptions.current = -1;
  if (gOptions.rows.empty()) {
    ShowViewerInfo("No traces in this plot");
    return;
  }
  gOptions.edits.assign(gOptions.rows.size(), nullptr);
  for (int i : gOptions.rows)
    SendDlgItemMessage(dialog, 4114, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gTraceItems[i]->label));
  gOptions.current = 0;
  SendDlgItemMessage(dialog, 4114, LB_SETCURSEL, 0, 0);
  gOptions.changes = 0;
  ShowCurrentRow(dialog);
}

// An item's index is the value read back from the combo box, so the box must not sort its items.
void FillCombo(HWND dialog, int id, const char* const* names, int n) {
  for (int i = 0; i < n; ++i) SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i]));
}

void InitTraceOptionsDialog(HWND dialog) {
  SendDlgItemMessage(dialog, 4103, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("No change"));
  for (int p = 1; p <= MAX_PLOTS; ++p) {
    char text[16];
    std::snprintf(text, sizeof text, "Plot %d", p);
    SendDlgItemMessage(dialog, 4103, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  FillCombo(dialog, 4105, kTraceColourNames, 16);
  FillCombo(dialog, 4106, kTraceSymbolNames, 12);
  FillCombo(dialog, 4104, kTraceLineTypeNames, 10);
  FillCombo(dialog, 4107, kTracePenWidthNames, 6);
  // 63 characters and the terminator fill TakeName's 64-byte buffer.
  SendDlgItemMessage(dialog, 4112, EM_LIMITTEXT, 63, 0);
  for (int p = 0; p < MAX_PLOTS; ++p) EnableWindow(GetDlgItem(dialog, 4117 + p), p < gPlotCount);
  CheckRadioButton(dialog, 4116, 4124, gOptions.filter == 0 ? 4116 : 4116 + gOptions.filter);
  BuildList(dialog);
}

INT_PTR TraceOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: InitTraceOptionsDialog(dialog); return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == 4112 && code == EN_CHANGE) {
        gOptions.nameEdited = 1;
        return TRUE;
      }
      if (id == 4114 && code == LBN_SELCHANGE) {
        int row = static_cast<int>(SendDlgItemMessage(dialog, 4114, LB_GETCURSEL, 0, 0));
        if (row >= 0 && row != gOptions.current) {
          ReadControls(dialog);
          gOptions.current = row;
          ShowCurrentRow(dialog);
        }
        return TRUE;
      }
      if (id >= 4116 && id <= 4124) {
        int filter = id - 4116;
        if (filter == gOptions.filter || IsDlgButtonChecked(dialog, id) != BST_CHECKED) return TRUE;
        ReadControls(dialog);
        if (gOptions.changes > 0) {
          // Yes writes to the traces at once, and a later Cancel does not undo it; No loses the
          // changes, as BuildList frees the records.
          if (MessageBox(nullptr, "Save changes to traces?", "New Trace List", MB_YESNO) == IDYES) ApplyEdits();
        }
        gOptions.filter = filter;
        BuildList(dialog);
        return TRUE;
      }
      switch (id) {
        case 4113:
          if (gOptions.current >= 0) {
            gOptions.nameEdited = 1;
            TraceOptionsEdit*& e = gOptions.edits[gOptions.current];
            if (!e) e = new TraceOptionsEdit(gOptions.shown);
            TakeName(dialog, e);
            ++gOptions.changes;
          }
          return TRUE;
        case 4111:
          if (gOptions.current < 0) return TRUE;
          if (MessageBox(nullptr, "Are you sure you want to apply\n these options to all traces?", "Apply All Traces",
                         MB_YESNO) != IDYES)
            return TRUE;
          ReadControls(dialog);
          for (std::size_t r = 0; r < gOptions.rows.size(); ++r) {
            TraceOptionsEdit*& e = gOptions.edits[r];
            // Each row takes the shown options but keeps its own pending label; a pointer shared
            // between rows would be freed more than once.
            char* label = e ? e->newLabel : nullptr;
            if (!e) e = new TraceOptionsEdit{};
            *e = gOptions.shown;
            e->newLabel = label;
            ++gOptions.changes;
          }
          if (gOptions.shown.plotChoice > 0) gOptions.layout = 1;
          SetFocus(GetDlgItem(dialog, IDOK));
          return TRUE;
        case 4115:
          if (MessageBox(nullptr, "Are you sure you want to reset\n options for all traces?", "Reset All Traces",
                         MB_YESNO) != IDYES)
            return TRUE;
          // The next styles follow from these values, so they are set before InitTraceAttributes
          // runs. That call writes into the traces at once, not into the records.
          for (int p = 0; p < gPlotCount; ++p) {
            if (gOptions.filter != 0 && p != gOptions.filter - 1) continue;
            gPlotTable[p].lastStyle = 0;
            gPlotTable[p].lastColor = 16;
            gPlotTable[p].lastThird = 0;
          }
          for (int index : gOptions.rows) InitTraceAttributes(index, 0);
          // Drops the pending records, which could otherwise put the old options back on OK.
          BuildList(dialog);
          SetFocus(GetDlgItem(dialog, IDOK));
          return TRUE;
        case IDOK:
          ReadControls(dialog);
          ApplyEdits();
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

int EditTraceOptions(int filter) {
  gOptions = OptionsDialogState{};
  // A filter outside 0 to MAX_PLOTS, such as -1, reopens the dialog with the one used last.
  gOptions.filter = filter >= 0 && filter <= MAX_PLOTS ? filter : gLastTraceFilter;
  INT_PTR r = RunViewerDialog(gViewerWindow, "KV_IDD_TRACEOPTIONS", TraceOptionsDlgProc);
  gLastTraceFilter = gOptions.filter;
  // Frees the records before any return; the reset of gOptions at the next opening would lose
  // their pointers.
  FreeEdits();
  if (r == -1) return 0;
  if (gOptions.layout) return 2;
  return r == 1 ? 1 : 0;
}
