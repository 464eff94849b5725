// The two axis dialogs of the Axis menu: Options (scale, unit and caption of each axis) and
// Limits (data range, limits and tick spacing of each axis, checked before anything is applied).
#include "viewer/axisdialogs.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axes.h"
#include "viewer/dialogutil.h"
#include "viewer/fields.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"

namespace {

// Both dialogs number the axes alike: 0 is the X axis, 1 to 8 are left Y axes (plot index plus
// one), and 9 is the right axis of the first plot. The number indexes gAxisLimitsRows and
// gAxisOptionsWork, so both need ten elements.
constexpr int kRightEntry = 9;

// ---- Limits ----------------------------------------------------------------------------

struct LimitsRowFields {
  wv::NumberField field[5];  // data min, data max, low limit, high limit, tick spacing
  // Filled during validation and passed on by ApplyRow; no control of the dialog shows it.
  int tickCount;
};
// Kept outside the dialog procedure because EditAxisLimits applies the rows after the dialog has
// closed. Rows of unused plots can hold values from an earlier run, so the loops stop at
// gPlotCount.
LimitsRowFields gAxisLimitsRows[10];

// A row owns five consecutive control ids, in the order of LimitsRowFields::field. Row 1 starts at
// 4107, row 2 at 4112 and row 8 at 4142; its last control, 4146, comes just before the right axis
// at 4147.
int FirstControl(int row) { return row == 0 ? 4101 : row == kRightEntry ? 4147 : 4107 + 5 * (row - 1); }

AxisRecord* AxisOfRow(int row) {
  if (row == 0) return &gXAxis;
  if (row == kRightEntry) return &gPlotTable[0].rightAxis;
  return &gPlotTable[row - 1].yAxis;
}

// A log axis keeps its values as exponents of ten, while the dialog shows plain numbers: a stored
// minimum of 2 appears as 100.
void ShowAxisLimitsRow(HWND dialog, int row, const AxisRecord* axis) {
  LimitsRowFields& r = gAxisLimitsRows[row];
  const double values[5] = {axis->dataMin, axis->dataMax, axis->min, axis->max, axis->tick};
  for (int k = 0; k < 5; ++k) {
    r.field[k] = wv::NumberField{FirstControl(row) + k, 5, 0, 0, axis->logMode == 1 ? std::pow(10.0, values[k]) : values[k]};
    wv::ShowDialogNumber(dialog, &r.field[k]);
  }
}

// The tick field is separate because a log axis leaves it disabled even when the rest of its row
// can be edited.
void EnableRow(HWND dialog, int row, bool enable, bool tick) {
  for (int k = 0; k < 4; ++k) EnableWindow(GetDlgItem(dialog, FirstControl(row) + k), enable);
  EnableWindow(GetDlgItem(dialog, FirstControl(row) + 4), enable && tick);
}

void InitAxisLimitsDialog(HWND dialog) {
  ShowAxisLimitsRow(dialog, 0, &gXAxis);
  EnableRow(dialog, 0, true, gXAxis.logMode == 0);
  for (int p = 0; p < MAX_PLOTS; ++p) {
    // Rows past the last plot are disabled but not filled, since their plot records are not in
    // use.
    bool used = p < gPlotCount;
    if (used) ShowAxisLimitsRow(dialog, p + 1, &gPlotTable[p].yAxis);
    EnableRow(dialog, p + 1, used, used && gPlotTable[p].yAxis.logMode == 0);
  }
  bool right = gPlotCount > 0 && RightAxisInUse(gPlotTable[0]);
  if (right) ShowAxisLimitsRow(dialog, kRightEntry, &gPlotTable[0].rightAxis);
  EnableRow(dialog, kRightEntry, right, right && gPlotTable[0].rightAxis.logMode == 0);
  // WM_INITDIALOG must return FALSE after this, otherwise the system would move the focus to its
  // own default control.
  SetFocus(GetDlgItem(dialog, 4103));
}

// The order of the pointers must match the order of the fields on screen. tickCount starts at zero
// here; CheckAxisLimitsRow or ApplyRow supplies it.
AxisLimitsRow RowValues(const LimitsRowFields& r) {
  AxisLimitsRow row{};
  double* values[5] = {&row.dataMin, &row.dataMax, &row.low, &row.high, &row.tick};
  for (int k = 0; k < 5; ++k) {
    *values[k] = r.field[k].value;
    row.changed[k] = r.field[k].changed != 0;
  }
  return row;
}

// Returns 0 so that a validator can report the error, place the focus and fail in one statement.
int Refuse(HWND dialog, int control) {
  SetFocus(GetDlgItem(dialog, control));
  return 0;
}

// Reads the five controls of one row into gAxisLimitsRows and checks them. The axis record itself
// is not written here, so a refused or cancelled dialog leaves it as it was.
int ValidateYAxisLimitsRow(HWND dialog, int row) {
  LimitsRowFields& r = gAxisLimitsRows[row];
  for (wv::NumberField& f : r.field) wv::GetDialogNumber(dialog, &f);
  int k = row == kRightEntry ? 9 : row;
  AxisLimitsRow values = RowValues(r);
  int logMode = row == kRightEntry ? gPlotTable[0].yAxis.logMode : AxisOfRow(row)->logMode;
  int wrong = CheckAxisLimitsRow(&values, logMode);
  r.tickCount = values.tickCount;
  // The focus goes to the first field of the wrong group: offset 0 is the data range, 2 the limits
  // and 4 the tick spacing, which also stands for too many ticks.
  int first = FirstControl(row);
  switch (wrong) {
    case 1: ShowViewerError(0, "Invalid Y%d data range specified", k); return Refuse(dialog, first);
    case 3: ShowViewerError(0, "Invalid Y%d axis limits specified", k); return Refuse(dialog, first + 2);
    case 5: ShowViewerError(0, "Y%d tick spacing is zero or negative", k); return Refuse(dialog, first + 4);
    case 6:
      if (row == kRightEntry)
        ShowViewerError(0, "Too many Y%d right ticks: %d \ninvalid limits or spacing specified", 1, values.tickCount);
      else
        ShowViewerError(0, "Too many Y%d ticks: %d \ninvalid limits or spacing specified", k, values.tickCount);
      return Refuse(dialog, first + 4);
    default: return 1;
  }
}

// Checks X first, then the left axes, then the right axis, and stops at the first wrong row, so
// one message appears per attempt. Rows after the wrong one have not been read from the dialog
// yet, so the values may be applied only when this returns 1.
int ValidateAxisLimits(HWND dialog) {
  LimitsRowFields& x = gAxisLimitsRows[0];
  for (wv::NumberField& f : x.field) wv::ReadDialogNumber(dialog, &f, 0);
  AxisLimitsRow values = RowValues(x);
  int wrong = CheckAxisLimitsRow(&values, gXAxis.logMode);
  x.tickCount = values.tickCount;
  switch (wrong) {
    case 1: ShowViewerInfo("Invalid X data range specified"); return Refuse(dialog, 4101);
    case 3: ShowViewerInfo("Invalid X axis limits specified"); return Refuse(dialog, 4103);
    case 5: ShowViewerInfo("Invalid X tick spacing specified"); return Refuse(dialog, 4105);
    case 6: ShowViewerInfo("Too many X ticks: \ninvalid limits or spacing specified"); return Refuse(dialog, 4105);
    default: break;
  }
  for (int p = 0; p < gPlotCount; ++p)
    if (!ValidateYAxisLimitsRow(dialog, p + 1)) return 0;
  if (gPlotCount > 0 && RightAxisInUse(gPlotTable[0]) && !ValidateYAxisLimitsRow(dialog, kRightEntry)) return 0;
  return 1;
}

INT_PTR AxisLimitsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message == WM_INITDIALOG) {
    InitAxisLimitsDialog(dialog);
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      // A failed check keeps the dialog open for correction. The result 1 is what EditAxisLimits
      // takes as permission to apply the rows.
      if (ValidateAxisLimits(dialog)) EndDialog(dialog, 1);
      return TRUE;
    default: return EndDialogOnCancel(dialog, LOWORD(wParam));
  }
}

void ApplyRow(int row) {
  AxisLimitsRow values = RowValues(gAxisLimitsRows[row]);
  // RowValues leaves the count at zero, so the one found during validation is put back before the
  // row is applied.
  values.tickCount = gAxisLimitsRows[row].tickCount;
  ApplyAxisLimitsRow(&values, AxisOfRow(row));
}

// ---- Options ---------------------------------------------------------------------------

struct AxisOptionsEntry {
  // Set once the entry has been read back from the controls; ApplyAxisOptionsEntry skips entries
  // without it.
  int edited;
  int log;
  int unitMode;
  int unitLabelling;
  wv::NumberField unitFactor;
  char unitPrefix[8];
  char unitName[16];
  char caption[64];
};
// Working copies of the axis settings. Switching between axes in the list stores edits here, and
// the axis records change only after OK, so Cancel needs no undo.
AxisOptionsEntry gAxisOptionsWork[10];
struct {
  // Set when a control of the shown entry was touched since it was loaded.
  int changed;
  // Entry number, not list row; the two differ for the right axis.
  int selected;
  // List row of the right axis, or 0 when it is not listed. Row 0 belongs to the X axis, so 0 is
  // free to mean none.
  int rightRow;
} gAxisOptionsState;

void FormatAxisListEntry(char* out, std::size_t size, const char* axisName, const char* caption, int width) {
  char line[128];
  std::snprintf(line, sizeof line, "%s: %s", axisName, caption);
  // Overwrites the tail so that the dots end exactly at width: with a width of 36 they start at
  // offset 33, and the new terminator cuts off the rest.
  if (static_cast<int>(std::strlen(line)) > width) std::snprintf(line + width - 3, sizeof line - width + 3, "...");
  wv::CopyText(out, size, line);
}

void AxisEntryName(int entry, char* out, std::size_t size) {
  if (entry == 0) std::snprintf(out, size, "X bottom");
  else if (entry == kRightEntry) std::snprintf(out, size, "Y plot 1 right");
  else std::snprintf(out, size, "Y plot %d", entry);
}

// List rows equal entry numbers except for the right axis. With three plots the list has rows 0 to
// 4, and row 4 stands for entry 9.
int EntryOfListRow(int row) {
  if (gAxisOptionsState.rightRow && row == gAxisOptionsState.rightRow) return kRightEntry;
  return row;
}

// Button 4106 is unit mode 2, in which name, prefix and factor cannot be edited.
void EnableUnitFields(HWND dialog) {
  bool on = !IsDlgButtonChecked(dialog, 4106);
  for (int id : {4107, 4108, 4109}) EnableWindow(GetDlgItem(dialog, id), on);
}

void ShowAxisOptionsEntry(HWND dialog) {
  AxisOptionsEntry& e = gAxisOptionsWork[gAxisOptionsState.selected];
  SetDlgItemText(dialog, 4110, e.caption);
  CheckRadioButton(dialog, 4102, 4103, e.log ? 4103 : 4102);
  CheckRadioButton(dialog, 4104, 4106, e.unitMode == 1 ? 4105 : e.unitMode == 2 ? 4106 : 4104);
  CheckRadioButton(dialog, 4115, 4116, e.unitLabelling ? 4116 : 4115);
  SetDlgItemText(dialog, 4107, e.unitName);
  SetDlgItemText(dialog, 4108, e.unitPrefix);
  wv::ShowDialogNumber(dialog, &e.unitFactor);
  EnableUnitFields(dialog);
  // Must come last: filling the edit controls can send change notifications, which the dialog
  // procedure would count as edits by the user.
  gAxisOptionsState.changed = 0;
}

// Stores the controls in the working entry named by selected, so it has to run before selected
// moves to another axis. Without a recorded change it does nothing and the entry stays unedited.
void ReadAxisOptionsDialog(HWND dialog) {
  if (!gAxisOptionsState.changed) return;
  int entry = gAxisOptionsState.selected;
  AxisOptionsEntry& e = gAxisOptionsWork[entry];
  char text[128];
  GetDlgItemText(dialog, 4110, text, sizeof text);
  if (std::strcmp(text, e.caption) != 0) {
    wv::CopyText(e.caption, sizeof e.caption, text);
    char name[32], line[128];
    AxisEntryName(entry, name, sizeof name);
    FormatAxisListEntry(line, sizeof line, name, e.caption, 36);
    int row = entry == kRightEntry ? gAxisOptionsState.rightRow : entry;
    // A list box cannot change the text of a row in place, so the row is deleted and inserted
    // again at the same position, which keeps EntryOfListRow correct.
    SendDlgItemMessage(dialog, 4111, LB_DELETESTRING, row, 0);
    SendDlgItemMessage(dialog, 4111, LB_INSERTSTRING, row, reinterpret_cast<LPARAM>(line));
    SendDlgItemMessage(dialog, 4111, LB_SETCURSEL, row, 0);
  }
  e.log = IsDlgButtonChecked(dialog, 4103) ? 1 : 0;
  GetDlgItemText(dialog, 4107, e.unitName, sizeof e.unitName);
  e.unitMode = IsDlgButtonChecked(dialog, 4105) ? 1 : IsDlgButtonChecked(dialog, 4106) ? 2 : 0;
  e.unitLabelling = IsDlgButtonChecked(dialog, 4116) ? 1 : 0;
  // A changed factor or prefix selects unit mode 1 whatever the radio buttons say, so these tests
  // must follow the reading of the buttons. A changed unit name has no such effect.
  if (wv::GetDialogNumber(dialog, &e.unitFactor) > 0 && e.unitFactor.changed) e.unitMode = 1;
  char prefix[8];
  GetDlgItemText(dialog, 4108, prefix, sizeof prefix);
  if (std::strcmp(prefix, e.unitPrefix) != 0) {
    wv::CopyText(e.unitPrefix, sizeof e.unitPrefix, prefix);
    e.unitMode = 1;
  }
  e.edited = 1;
  gAxisOptionsState.changed = 0;
}

void InitAxisOptionsEntry(int entry, const AxisRecord* axis) {
  AxisOptionsEntry& e = gAxisOptionsWork[entry];
  e.edited = 0;
  wv::CopyText(e.caption, sizeof e.caption, axis->caption);
  e.log = axis->logMode != 0 ? 1 : 0;
  e.unitMode = axis->unitMode;
  // The labelling style is one global setting, not a field of the axis; each entry carries a copy
  // for the radio buttons.
  e.unitLabelling = gUnitLabelMode;
  e.unitFactor = wv::NumberField{4109, 5, 0, 0, axis->unitScale};
  wv::CopyText(e.unitPrefix, sizeof e.unitPrefix, axis->unitPrefix);
  wv::CopyText(e.unitName, sizeof e.unitName, axis->unitName);
}

void InitAxisOptionsDialog(HWND dialog) {
  // Fills the working entry and the list row of an axis together and returns the row's index. Axes
  // must be added in entry order, and the list must not sort them, because EntryOfListRow uses the
  // row as the entry number.
  auto add = [&](int entry, const AxisRecord* axis) {
    InitAxisOptionsEntry(entry, axis);
    char name[32], line[128];
    AxisEntryName(entry, name, sizeof name);
    FormatAxisListEntry(line, sizeof line, name, axis->caption, 36);
    return static_cast<int>(SendDlgItemMessage(dialog, 4111, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line)));
  };
  add(0, &gXAxis);
  for (int p = 0; p < gPlotCount; ++p) add(p + 1, &gPlotTable[p].yAxis);
  if (gPlotCount > 0 && RightAxisInUse(gPlotTable[0])) gAxisOptionsState.rightRow = add(kRightEntry, &gPlotTable[0].rightAxis);
  SendDlgItemMessage(dialog, 4111, LB_SETCURSEL, 0, 0);
  ShowAxisOptionsEntry(dialog);
  SetFocus(GetDlgItem(dialog, 4111));
}

INT_PTR AxisOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message == WM_INITDIALOG) {
    InitAxisOptionsDialog(dialog);
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  switch (id) {
    case 4102:
    case 4103:
    case 4107:
    case 4108:
    case 4109:
    case 4110: gAxisOptionsState.changed = 1; return FALSE;
    case 4104:
    case 4105:
    case 4106:
      gAxisOptionsState.changed = 1;
      // Moving to or from button 4106 changes whether the unit fields may be edited.
      EnableUnitFields(dialog);
      return TRUE;
    case 4111:
      if (HIWORD(wParam) == LBN_SELCHANGE) {
        ReadAxisOptionsDialog(dialog);
        int row = static_cast<int>(SendDlgItemMessage(dialog, 4111, LB_GETCURSEL, 0, 0));
        if (row >= 0) gAxisOptionsState.selected = EntryOfListRow(row);
        ShowAxisOptionsEntry(dialog);
        SetFocus(GetDlgItem(dialog, 4102));
      }
      return TRUE;
    case IDOK:
      // Forces the shown entry to be read even if no notification marked it. Buttons 4115 and
      // 4116, for example, have no case above, yet their state is picked up here.
      gAxisOptionsState.changed = 1;
      ReadAxisOptionsDialog(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    default: return EndDialogOnCancel(dialog, LOWORD(wParam));
  }
}

void ApplyAxisOptionsEntry(int entry, AxisRecord* axis) {
  const AxisOptionsEntry& e = gAxisOptionsWork[entry];
  if (!e.edited) return;
  wv::CopyText(axis->caption, sizeof axis->caption, e.caption);
  // Linear limits are plain values and log limits are exponents, so old limits mean nothing after
  // a change of scale. Clearing fixedLimits lets ScaleAllAxes choose new ones. The comparison
  // needs the old logMode and so precedes its assignment.
  if (e.log != (axis->logMode != 0 ? 1 : 0)) axis->fixedLimits = 0;
  axis->logMode = e.log;
  axis->unitMode = e.unitMode;
  gUnitLabelMode = e.unitLabelling;
  // An unset or zero factor becomes 1.
  axis->unitScale = e.unitFactor.value != wv::UNSET_VALUE && e.unitFactor.value != 0 ? e.unitFactor.value : 1.0;
  wv::CopyText(axis->unitName, sizeof axis->unitName, e.unitName);
  wv::CopyText(axis->unitPrefix, sizeof axis->unitPrefix, e.unitPrefix);
}

}  // namespace

int EditAxisLimits() {
  INT_PTR result = RunViewerDialog(gViewerWindow, "KV_IDD_AXISLIMITS", AxisLimitsDlgProc);
  if (result != 1) return 0;
  ApplyRow(0);
  for (int p = 0; p < gPlotCount; ++p) ApplyRow(p + 1);
  if (gPlotCount > 0 && RightAxisInUse(gPlotTable[0])) ApplyRow(kRightEntry);
  // Looks for an axis with a data range set by the user but no fixed limits. Only then is there a
  // choice to offer: limits recomputed from that range, or the present ones kept.
  bool rangeOnly = gXAxis.userDataRange && !gXAxis.fixedLimits;
  for (int p = 0; p < gPlotCount; ++p)
    rangeOnly = rangeOnly || (gPlotTable[p].yAxis.userDataRange && !gPlotTable[p].yAxis.fixedLimits);
  // Any answer other than 1 takes the branch that only refreshes unit scales and rebuilds the
  // screen. Without such an axis no question is asked and the full setup runs.
  if (rangeOnly && AskViewerQuestion(0, "Auto update axes limits?") != 1) {
    UpdateAxisUnitScales();
    RebuildPlotScreen();
  } else {
    SetUpAndRedrawPlot();
  }
  return 1;
}

int EditAxisOptions() {
  // rightRow must be cleared before each run, since the dialog sets it only when a right axis is
  // in use; a leftover value would turn a left axis row into entry 9.
  gAxisOptionsState = {0, 0, 0};
  INT_PTR result = RunViewerDialog(gViewerWindow, "KV_IDD_AXISOPTIONS", AxisOptionsDlgProc);
  if (result != 1) return 0;
  ApplyAxisOptionsEntry(0, &gXAxis);
  for (int p = 0; p < gPlotCount; ++p) ApplyAxisOptionsEntry(p + 1, &gPlotTable[p].yAxis);
  if (gPlotCount > 0 && RightAxisInUse(gPlotTable[0])) ApplyAxisOptionsEntry(kRightEntry, &gPlotTable[0].rightAxis);
  SetUpAndRedrawPlot();
  return 1;
}
