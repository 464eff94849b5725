// The selectable variable list (qualifying vectors, filters, narrowing, display names, marks),
// the plot variables dialog and its loader, the one-variable dialog, and adding and deleting
// traces with the trace picker.
#include "viewer/vardialogs.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "data/complexeval.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/probe.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/autoplot.h"
#include "viewer/axes.h"
#include "viewer/complexoptions.h"
#include "viewer/dialogutil.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/status.h"
#include "viewer/text.h"
#include "viewer/traces.h"

using wv::CopyText;

// Lets the user pick data vectors into ten target lists and turns the picks into traces.
// SelectPlotVariables resets the shared state in gVariableDialog, presets filters when there are
// too many vectors, builds the sorted entries, runs the dialog and has LoadSelectedVariables walk
// the lists. Counting comes before building, since it supplies the size, the run count and the
// subcircuit flag. Entries and picks point at vectors they do not own, but own their expression
// strings.
VariableDialogState gVariableDialog;

namespace {

VariableDialogState& S() { return gVariableDialog; }
const char* gDialogTitle = "";

// A name counts as inside a subcircuit when it has ".X" anywhere, or "(X" together with a dot:
// V(X1.OUT) does, V(X1) does not. The test is case-sensitive.
bool IsSubcircuitName(const char* name) {
  return std::strstr(name, ".X") || (std::strstr(name, "(X") && std::strchr(name, '.'));
}

// With AC on show and data class 1 selected, noise and distortion vectors qualify too; otherwise
// the analysis must match exactly.
bool PassesAnalysis(const DataVector* v) {
  int shown = gAnalysisState[0];
  if (shown == ANALYSIS_AC)
    return v->analysisType == ANALYSIS_AC ||
           (gDataSourceClass[0] == 1 && (v->analysisType == ANALYSIS_NOISE || v->analysisType == ANALYSIS_DISTORTION));
  return v->analysisType == shown;
}

// The filter value is a row of kTypeTexts, from 0 for any to 4 for the rest. What it tests depends
// on the analysis: subKind or the first letter for DC and transient, ranges of subKind for AC, and
// the name elsewhere.
bool PassesType(const DataVector* v) {
  int f = S().typeFilter;
  if (f == 0) return true;
  int kind = v->subKind;
  char c = v->name[0];
  switch (gAnalysisState[0]) {
    case ANALYSIS_DC_SWEEP:
    case ANALYSIS_TRANSIENT:
      if (f == 1) return kind == 1 || c == 'V';
      if (f == 2) return kind == 2 || c == 'I';
      if (f == 3) return kind == PLOT_KIND_DIGITAL;
      return kind != 1 && kind != 2 && kind != PLOT_KIND_DIGITAL;
    case ANALYSIS_AC:
      if (f == 1) return kind >= 1 && kind <= 6;
      if (f == 2) return kind >= 11 && kind <= 16;
      if (f == 3) return false;
      return !(kind >= 1 && kind <= 6) && !(kind >= 11 && kind <= 16);
    case ANALYSIS_NOISE:
      if (f == 1) return c == 'V' || !std::strcmp(v->name, "ONOISE");
      if (f == 2) return c == 'I';
      if (f == 3) return false;
      return c != 'V' && c != 'I';
    default:
      if (f == 1) return c == 'V';
      if (f == 2) return c == 'I';
      if (f == 3) return false;
      return c != 'V' && c != 'I';
  }
}

// Combines run, level and type. caseFilter 0 lets every run through; levelFilter 1 drops
// subcircuit names, 2 keeps nothing else. The analysis is not tested here, so callers ask
// PassesAnalysis as well.
bool PassesFilters(const DataVector* v) {
  VariableDialogState& s = S();
  if (s.caseFilter != 0 && v->run != s.caseFilter) return false;
  bool sub = IsSubcircuitName(v->name);
  if ((s.levelFilter == 1 && sub) || (s.levelFilter == 2 && !sub)) return false;
  return PassesType(v);
}

DataClass* ShownClass() {
  int c = gDataSourceClass[0];
  return c >= 0 && c < gDataClassCount ? &gDataClasses[c] : nullptr;
}

void FreeSelectedLists() {
  VariableDialogState& s = S();
  for (int t = 0; t < 10; ++t) {
    for (SelectedVariable* n = s.selectedHead[t]; n;) {
      SelectedVariable* next = n->next;
      std::free(n->expression);
      std::free(n);
      n = next;
    }
    s.selectedHead[t] = s.selectedTail[t] = nullptr;
    s.selectedCount[t] = 0;
  }
}

// Appends at the tail, so picks keep the order they were made in, which becomes the trace order.
// Null means memory ran out and the list is unchanged.
SelectedVariable* AppendNode(int target, const char* text, DataVector* v, int state) {
  auto* n = static_cast<SelectedVariable*>(wv::AllocateMemory(sizeof(SelectedVariable), 0));
  if (!n) return nullptr;
  std::memset(n, 0, sizeof *n);
  CopyText(n->text, sizeof n->text, text);
  n->vector = v;
  n->state = state;
  VariableDialogState& s = S();
  if (s.selectedTail[target]) s.selectedTail[target]->next = n;
  else s.selectedHead[target] = n;
  s.selectedTail[target] = n;
  ++s.selectedCount[target];
  return n;
}

// Rows go in in the order of entries because AddPicks uses row numbers as indices into that array;
// a list box that sorted for itself would break this.
void FillList(HWND list) {
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < S().entryCount; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S().entries[i].text));
}

void MarkPicked(HWND list) {
  VariableDialogState& s = S();
  for (int i = 0; i < s.entryCount; ++i) {
    VariableListEntry& e = s.entries[i];
    bool picked = false;
    for (int t = 0; t <= 8 && !picked; ++t)
      for (SelectedVariable* n = s.selectedHead[t]; n; n = n->next)
        if (n->vector == e.vector) picked = true;
    // The first character is the mark column that VectorDisplayName leaves blank. Marks are
    // written after BuildVariableList has sorted, so a picked row keeps its place instead of
    // moving with the "+".
    e.text[0] = picked ? '+' : ' ';
    if (!picked) e.state = 0;
  }
  if (list) FillList(list);
}

void ShowSelected(HWND dialog) {
  HWND list = GetDlgItem(dialog, 4102);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  int target = S().target;
  for (SelectedVariable* n = S().selectedHead[target]; n; n = n->next) {
    std::string text = std::string(n->text) + (n->state == 11 ? "*" : "");
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void Rebuild(HWND dialog) {
  BuildVariableList(CountSelectableVariables());
  MarkPicked(GetDlgItem(dialog, 4101));
}

// Makes a vector for each ticked form of v and returns the number of picks added. Mode 1 records
// the form, so that loading can derive it for other runs; mode -1 leaves formPlusOne 0, so loading
// searches by the derived vector's name; mode 0 makes vectors without picking them.
int AddFormPicks(DataVector* v, int allCases, int mode) {
  int made = 0;
  for (int i = 0; i <= 12; ++i) {
    if (!S().forms[i]) continue;
    DataVector* d = MakeAcFormVectorInClass(v, nullptr, i, gDataSourceClass[0]);
    if (!d || mode == 0) continue;
    char text[64];
    VectorDisplayName(d, 0, 64, text);
    SelectedVariable* n = AppendNode(S().target, text, d, allCases ? 11 : 1);
    if (!n) break;
    n->formPlusOne = mode < 0 ? 0 : i + 1;
    n->complexVector = v;
    ++made;
  }
  return made;
}

// Evaluates once under the run filter, or for runs 1 to caseCount when all cases are wanted. Only
// the first run gives picks: with three cases and a real result, run 1 makes one pick in state 11,
// and runs 2 and 3 make vectors that LoadSelectedVariables finds by name.
int AddExpressionPicks(int allCases) {
  VariableDialogState& s = S();
  int made = 0;
  int first = allCases ? 1 : s.caseFilter, last = allCases ? s.caseCount : s.caseFilter;
  for (int j = first; j <= last; ++j) {
    // The run to evaluate is passed through this global, so it is put back at once, before any
    // early exit from the loop.
    int saved = gDataSourceClass[1];
    gDataSourceClass[1] = j;
    DataVector* v = EvaluateExpressionToVector(s.expression, gXVectorOverride);
    gDataSourceClass[1] = saved;
    if (!v) break;
    if (v->complex && !gAcceptComplexVectors) {
      if (j == first && !ChooseComplexForms(s.forms, v->name)) break;
      made += AddFormPicks(v, allCases, j == first ? -1 : 0);
    } else if (j == first) {
      char text[64];
      VectorDisplayName(v, 0, 64, text);
      SelectedVariable* n = AppendNode(s.target, text, v, allCases ? 11 : 1);
      if (n) {
        n->expression = wv::DuplicateString(s.expression);
        ++made;
      }
    }
  }
  return made;
}

// "Add", "All Cases", a double click or OK: the selected rows and the typed expression.
void AddPicks(HWND dialog, int button) {
  VariableDialogState& s = S();
  const bool allCases = button == 4104;
  HWND list = GetDlgItem(dialog, 4101);
  int selected = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
  int added = 0;
  bool madeVectors = false;
  if (selected > 0) {
    std::vector<int> rows(static_cast<std::size_t>(selected));
    SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(rows.data()));
    for (int r : rows) {
      if (r < 0 || r >= s.entryCount) continue;
      VariableListEntry& e = s.entries[r];
      if (e.vector->complex && !gAcceptComplexVectors) {
        if (!ChooseComplexForms(s.forms, e.vector->name)) continue;
        int n = AddFormPicks(e.vector, allCases, 1);
        added += n;
        // Derived vectors may be missing from the entries, so the list has to be rebuilt and not
        // merely marked again.
        madeVectors = madeVectors || n > 0;
        continue;
      }
      SelectedVariable* n = AppendNode(s.target, e.text + 1, e.vector, allCases ? 11 : 1);
      if (!n) break;
      if (e.expression) n->expression = wv::DuplicateString(e.expression);
      e.state = n->state;
      ++added;
    }
  }
  char typed[256] = "";
  GetDlgItemText(dialog, 4103, typed, sizeof typed);
  wv::TrimLeadingBlanks(typed);
  bool expressionAdded = false;
  if (typed[0]) {
    std::string text(typed);
    // Text in braces wins over what surrounds it: "gain {V(2)/V(1)}" evaluates V(2)/V(1). Without
    // a closing brace the rest of the text is taken.
    std::size_t open = text.find('{');
    if (open != std::string::npos) {
      std::size_t close = text.find('}', open + 1);
      text = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    CopyText(s.expression, sizeof s.expression, text.c_str());
    AddExpressionToHistory(s.expression);
    int n = AddExpressionPicks(allCases);
    added += n;
    madeVectors = madeVectors || n > 0;
    expressionAdded = true;
    s.expression[0] = '\0';
    SetDlgItemText(dialog, 4103, "");
  }
  if (button == IDOK) return;
  if (selected > 0 || expressionAdded) {
    ShowSelected(dialog);
    if (madeVectors) Rebuild(dialog);
    else MarkPicked(list);
    SetFocus(GetDlgItem(dialog, IDOK));
  } else if (!added) {
    ShowViewerWarning("Nothing to add");
  }
}

// Removes the highlighted picks of the current target or, after a question, all of that target's
// picks. It does nothing while rows are highlighted in the variable list.
void ClearPicks(HWND dialog) {
  VariableDialogState& s = S();
  HWND list = GetDlgItem(dialog, 4101);
  if (SendMessage(list, LB_GETSELCOUNT, 0, 0) > 0) return;
  HWND selectedList = GetDlgItem(dialog, 4102);
  int t = s.target;
  int n = static_cast<int>(SendMessage(selectedList, LB_GETSELCOUNT, 0, 0));
  if (n > 0) {
    std::vector<int> rows(static_cast<std::size_t>(n));
    SendMessage(selectedList, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(rows.data()));
    // Row numbers are matched while the list is still whole; marking with state -1 first lets the
    // second pass unlink without renumbering.
    int index = 0;
    for (SelectedVariable* node = s.selectedHead[t]; node; node = node->next, ++index)
      if (std::find(rows.begin(), rows.end(), index) != rows.end()) node->state = -1;
    // Walking by the address of the link lets the head go like any other node. The tail is rebuilt
    // from the survivors: taking c out of a, b, c leaves it at b, and taking out all three leaves
    // it null.
    SelectedVariable** link = &s.selectedHead[t];
    s.selectedTail[t] = nullptr;
    while (*link) {
      SelectedVariable* node = *link;
      if (node->state == -1) {
        *link = node->next;
        std::free(node->expression);
        std::free(node);
        --s.selectedCount[t];
      } else {
        s.selectedTail[t] = node;
        link = &node->next;
      }
    }
  } else if (AskViewerQuestion(0, "Do you want to clear all selected variables?") == 1) {
    for (SelectedVariable* node = s.selectedHead[t]; node;) {
      SelectedVariable* next = node->next;
      std::free(node->expression);
      std::free(node);
      node = next;
    }
    s.selectedHead[t] = s.selectedTail[t] = nullptr;
    s.selectedCount[t] = 0;
  }
  ShowSelected(dialog);
  MarkPicked(list);
  SetFocus(list);
}

// Targets 1 and 9 are the two axes of the same plot, so the axis controls are live for these
// alone. Their picks sit in separate lists, hence the refresh.
void SetTarget(HWND dialog, int target) {
  VariableDialogState& s = S();
  EnableWindow(GetDlgItem(dialog, 4119), target == 1 || target == 9);
  EnableWindow(GetDlgItem(dialog, 4120), target == 1 || target == 9);
  EnableWindow(GetDlgItem(dialog, 4121), target == 1 || target == 9);
  s.target = target;
  ShowSelected(dialog);
}

void FillCombo(HWND combo, const char* const* texts, int n, int selection) {
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < n; ++i) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// The order must match the values PassesType tests, since the combo box row is stored straight
// into typeFilter.
const char* const kTypeTexts[] = {"Any", "V only", "I only", "Digital", "Other"};

INT_PTR PlotVariablesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  VariableDialogState& s = S();
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowText(dialog, gDialogTitle);
      // The dialog starts with subcircuit names left out, whatever NarrowVariableList chose. This
      // has to be set before Rebuild, which reads it.
      s.levelFilter = 1;
      CheckRadioButton(dialog, 4409, 4411, 4410);
      Rebuild(dialog);
      ShowSelected(dialog);
      FillCombo(GetDlgItem(dialog, 4105), kTypeTexts, 5, s.typeFilter);
      HWND cases = GetDlgItem(dialog, 4106);
      SendMessage(cases, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("All"));
      // Row 0 is "All" and row r is run r, so the row number serves as caseFilter unchanged.
      for (int r = 1; r <= s.caseCount && r <= 1000; ++r) {
        char text[32];
        std::snprintf(text, sizeof text, "Run# %d", r);
        SendMessage(cases, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      }
      SendMessage(cases, CB_SETCURSEL, static_cast<WPARAM>(s.caseFilter), 0);
      EnableWindow(cases, s.caseCount > 1);
      CheckRadioButton(dialog, 4110, 4118, 4110 + (s.target == 9 ? 1 : s.target));
      SetTarget(dialog, s.target);
      CheckRadioButton(dialog, 4119, 4120, s.rightAxis ? 4120 : 4119);
      for (int i = 0; i < s.historyCount; ++i)
        SendDlgItemMessage(dialog, 4103, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.history[i]));
      SetDlgItemText(dialog, 4103, s.expression);
      EnableWindow(GetDlgItem(dialog, 4104), s.caseCount > 1);
      SetFocus(GetDlgItem(dialog, 4101));
      // FALSE tells Windows that the focus has been set here, so it does not move it to the
      // default control.
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == 4101 && code == LBN_DBLCLK) {
        AddPicks(dialog, 4109);
        return TRUE;
      }
      if (id >= 4409 && id <= 4411 && code == BN_CLICKED) {
        if (s.levelFilter != id - 4409) {
          s.levelFilter = id - 4409;
          Rebuild(dialog);
        }
        return TRUE;
      }
      if ((id == 4105 || id == 4106) && code == CBN_SELCHANGE) {
        int value = static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0));
        int& filter = id == 4105 ? s.typeFilter : s.caseFilter;
        // CB_GETCURSEL gives -1 when no row is selected; that must not reach the filter.
        if (value >= 0 && value != filter) {
          filter = value;
          Rebuild(dialog);
        }
        return TRUE;
      }
      if (id >= 4110 && id <= 4118 && code == BN_CLICKED) {
        if (s.target != id - 4110) {
          s.rightAxis = 0;
          CheckRadioButton(dialog, 4119, 4120, 4119);
          SetTarget(dialog, id - 4110);
        }
        return TRUE;
      }
      if (id == 4120 && code == BN_CLICKED) {
        if (!s.rightAxis) {
          s.rightAxis = 1;
          SetTarget(dialog, 9);
        }
        return TRUE;
      }
      if (id == 4119 && code == BN_CLICKED) {
        if (s.rightAxis) {
          s.rightAxis = 0;
          SetTarget(dialog, 1);
        }
        return TRUE;
      }
      if (id == 4109 || id == 4104) {
        AddPicks(dialog, id);
        return TRUE;
      }
      if (id == 4108) {
        ClearPicks(dialog);
        return TRUE;
      }
      if (id == IDOK) {
        // OK also takes the highlighted rows and the typed text. They must be in the lists before
        // the dialog ends, as SelectPlotVariables looks there next.
        AddPicks(dialog, IDOK);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, id);
    }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

// With all filters off, the count that follows refreshes caseCount from the data class. The
// expression history is left alone and carries over to the next dialog.
void ResetDialogState(int target) {
  VariableDialogState& s = S();
  s.chosenVector = nullptr;
  s.target = target;
  s.rightAxis = 0;
  s.levelFilter = s.typeFilter = s.caseFilter = 0;
  s.hasSubcircuitNames = 0;
  FreeSelectedLists();
  s.expression[0] = '\0';
  for (int& f : s.forms) f = 0;
  s.forms[0] = 1;
}

// False means there is no room or memory for a trace; a vector whose data cannot be loaded gives
// true and is passed over, so the caller goes on with the rest.
bool AddTraceForPick(DataVector* v, int target) {
  DataVector* x = v->xVector ? v->xVector : v;
  if (v->xVector && v->dataClass == 0 && v->filePos < 0 && !LoadProbeVector(v, v->name)) return true;
  if (!EnsureTraceCapacity(gTraceCount + 1)) return false;
  TraceItem* t = NewTraceItem();
  if (!t) return false;
  t->yVector = v;
  t->xVector = x;
  VectorDisplayName(v, 0, 64, t->label);
  // Targets 1 to 8 are plots 0 to 7, so target 3 gives plot 2; target 9 is plot 0 on axis 1, and
  // target 0 leaves the plot at -1.
  t->plot = target >= 1 && target <= 8 ? target - 1 : target == 9 ? 0 : -1;
  t->axis = target == 9 ? 1 : 0;
  gTraceItems[gTraceCount++] = t;
  return true;
}

}  // namespace

// Besides counting, this updates caseCount and hasSubcircuitNames, which NarrowVariableList and
// the dialog read. Without filters caseCount comes from the class; with filters it can only grow,
// so choosing run 1 does not hide that other runs exist.
int CountSelectableVariables() {
  VariableDialogState& s = S();
  DataClass* c = ShownClass();
  if (!c) return 0;
  int n = 0;
  const bool noFilter = !s.caseFilter && !s.levelFilter && !s.typeFilter;
  int shown = gAnalysisState[0];
  if (noFilter) s.caseCount = shown >= 0 && shown < ANALYSIS_SLOTS ? c->maxRun[shown] : 1;
  for (DataVector* v = c->head; v; v = v->next) {
    if (!PassesAnalysis(v)) continue;
    if (noFilter) {
      ++n;
      if (!s.hasSubcircuitNames && IsSubcircuitName(v->name)) s.hasSubcircuitNames = 1;
      continue;
    }
    if (v->run > s.caseCount) s.caseCount = v->run;
    if (s.caseFilter && v->run != s.caseFilter) continue;
    if (IsSubcircuitName(v->name)) s.hasSubcircuitNames = 1;
    if (PassesFilters(v)) ++n;
  }
  return n;
}

void FreeVariableList() {
  VariableDialogState& s = S();
  for (int i = 0; i < s.entryCount; ++i) std::free(s.entries[i].expression);
  std::free(s.entries);
  s.entries = nullptr;
  s.entryCount = s.entryCapacity = 0;
}

// Takes at most n entries, so n should be a count made under the same filters. The old list is
// freed first, and references into entries do not outlive a rebuild.
int BuildVariableList(int n) {
  FreeVariableList();
  VariableDialogState& s = S();
  DataClass* c = ShownClass();
  if (!c || n <= 0) return 0;
  s.entryCapacity = n + 10;
  s.entries = static_cast<VariableListEntry*>(
      wv::AllocateMemory(sizeof(VariableListEntry) * static_cast<std::size_t>(s.entryCapacity), 0));
  if (!s.entries) {
    s.entryCapacity = 0;
    return 0;
  }
  for (DataVector* v = c->head; v && s.entryCount < n; v = v->next) {
    if (!PassesAnalysis(v) || !PassesFilters(v)) continue;
    VariableListEntry& e = s.entries[s.entryCount++];
    VectorDisplayName(v, 1, 64, e.text);
    e.expression = nullptr;
    e.state = 0;
    e.vector = v;
  }
  // Sorting is by display text, character by character, so V(1)@10 comes before V(1)@2.
  std::sort(s.entries, s.entries + s.entryCount, [](const VariableListEntry& a, const VariableListEntry& b) {
    return std::strcmp(a.text, b.text) < 0;  // bytes as unsigned: strcmp compares so
  });
  return s.entryCount;
}

// Sets filters in turn until the count fits: run 1 alone, then no subcircuit names, then voltages.
// With a limit of 16000, 40000 vectors in four equal runs drop to 10000 at the first step and the
// rest is skipped. The voltage step does not count again, so SelectPlotVariables takes a new
// count.
int NarrowVariableList(int limit) {
  VariableDialogState& s = S();
  int count = CountSelectableVariables();
  if (count > limit && s.caseCount >= 2) {
    s.caseFilter = 1;
    count = CountSelectableVariables();
  }
  if (count > limit) {
    if (s.hasSubcircuitNames) {
      s.levelFilter = 1;
      count = CountSelectableVariables();
      if (count > limit) s.typeFilter = 1;
    } else {
      s.typeFilter = 1;
    }
  }
  return count;
}

// The suffix is the source name or, failing that, the run from 2 up. With n of zero or less, out
// is left untouched.
void VectorDisplayName(const DataVector* v, int withMark, int n, char* out) {
  if (n <= 0) return;
  std::string text = withMark ? " " : "";
  text += v->name;
  const char* source = v->sourceIndex > 0 ? GetVectorSourceName(v) : nullptr;
  const std::size_t room = static_cast<std::size_t>(n - 1);
  if (source && source[0]) {
    text += std::string("@") + source;
  } else if (v->run >= 2) {
    std::string run = std::to_string(v->run);
    // A long name is shortened ahead of its run number, which would otherwise be cut off. For n
    // 64, a 60-character name and run 12, room is 63 and keep 58; 58 characters, two dots and
    // "@12" fill the 63 exactly.
    if (text.size() + 1 + 5 > room) {
      std::size_t keep = room > 3 + run.size() ? room - 3 - run.size() : 0;
      text = text.substr(0, keep) + "..";
    }
    text += "@" + run;
  }
  if (text.size() > room) text = text.substr(0, room >= 2 ? room - 2 : 0) + "..";
  CopyText(out, static_cast<std::size_t>(n), text.c_str());
}

// Newest first, five at most; a text already listed keeps its place. At five, lowering the count
// lets the shift overwrite the oldest, and running from the end copies each slot before it is
// replaced.
void AddExpressionToHistory(const char* text) {
  VariableDialogState& s = S();
  for (int i = 0; i < s.historyCount; ++i)
    if (!std::strcmp(s.history[i], text)) return;
  if (s.historyCount == 5) --s.historyCount;
  for (int i = s.historyCount; i > 0; --i) std::memcpy(s.history[i], s.history[i - 1], sizeof s.history[i]);
  CopyText(s.history[0], sizeof s.history[0], text);
  ++s.historyCount;
}

int LoadSelectedVariables() {
  VariableDialogState& s = S();
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ShowStatusText("Loading selected data...");
  int made = 0;
  for (int target = 0; target < 10; ++target) {
    if (!s.selectedHead[target]) continue;
    if (!EnsureTraceCapacity(gTraceCount + s.selectedCount[target])) break;
    int index = 0;
    for (SelectedVariable* n = s.selectedHead[target]; n; n = n->next, ++index) {
      if (!n->vector) continue;
      UpdateStatusText("Loading selected data...\nPlot %d variables\n%d of %d", target, index, s.selectedCount[target]);
      if (!AddTraceForPick(n->vector, target)) break;
      ++made;
      if (n->state != 11) continue;
      // With a recorded form the search follows the complex vector's name and the form is made
      // anew for each run; otherwise the picked vector's own name is searched for.
      DataVector* base = n->formPlusOne && n->complexVector ? n->complexVector : n->vector;
      int slot = base->analysisType >= 0 && base->analysisType < ANALYSIS_SLOTS ? base->analysisType : 0;
      int cases = gDataClasses[base->dataClass].maxRun[slot];
      UpdateStatusText("Selecting %s\nfor all %d cases...", n->vector->name, cases);
      for (DataVector* other = FindNextSameNameVector(base, nullptr); other;
           other = FindNextSameNameVector(base, other)) {
        if (other == base) continue;
        DataVector* v = other;
        if (n->formPlusOne) v = MakeAcFormVectorInClass(other, nullptr, n->formPlusOne - 1, other->dataClass);
        if (v && AddTraceForPick(v, target)) ++made;
      }
      UpdateStatusText("Loading selected data...");
    }
  }
  CloseStatusWindow();
  SetCursor(previous);
  return made;
}

int SelectPlotVariables(const char* title, int target, const std::function<void()>& beforeLoading) {
  ResetDialogState(target);
  NarrowVariableList(16000);
  if (BuildVariableList(CountSelectableVariables()) <= 0) {
    FreeVariableList();
    ShowViewerInfo("No applicable data");
    return 0;
  }
  gDialogTitle = title;
  INT_PTR r = RunViewerDialog(gViewerWindow, "KV_IDD_SELVARIABLE", PlotVariablesProc);
  // The picks hold vector pointers and copies of the text, nothing inside entries, so the list can
  // go before loading.
  FreeVariableList();
  int made = 0;
  // OK with nothing selected is no choice: the plot shown stays as it is, as with Cancel.
  bool chosen = false;
  for (int t = 0; t < 10 && !chosen; ++t)
    for (const SelectedVariable* n = S().selectedHead[t]; n && !chosen; n = n->next) chosen = n->vector != nullptr;
  if (r == IDOK && chosen) {
    if (beforeLoading) beforeLoading();
    made = LoadSelectedVariables();
  }
  FreeSelectedLists();
  return made;
}

int ChooseVariablesForNewPlot(HWND window, const std::function<int(const std::function<void()>&)>& choose,
                              void (*alsoClear)()) {
  const int state[2] = {gAnalysisState[0], gAnalysisState[1]};
  const int source[2] = {gDataSourceClass[0], gDataSourceClass[1]};
  bool cleared = false;
  // The step captures locals by reference, so choose must call it before returning and not keep it
  // for later.
  const int r = choose([&] {
    ClearPlot();
    ResetPlotWindowState(window);
    if (alsoClear) alsoClear();
    cleared = true;
  });
  // Once the plot is cleared the newly chosen analysis and source must stay; otherwise both pairs
  // go back, to agree with the plot still shown.
  if (!cleared)
    for (int k = 0; k < 2; ++k) {
      gAnalysisState[k] = state[k];
      gDataSourceClass[k] = source[k];
    }
  return r;
}
