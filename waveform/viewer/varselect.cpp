// Plot variables by name into traces: direct matches, forms of complex AC vectors, node-pair
// voltages and expressions evaluated per run, then the X variable of the plot.
#include "viewer/varselect.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "data/complexeval.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/names.h"
#include "data/probe.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"

using wv::CopyText;

// Finds the vectors that a selection names and makes traces of them. For each selection
// SelectTracesForVariable tries three sources, stopping at the first that gives anything: vectors
// of that name, forms of complex vectors, then expressions. Matches go through Match, which either
// counts them or has AddTraceForVector write them at gLoading.next, so gLoading must be set before
// traces are made. Once the Y traces exist, LoadPlotVariables uses gXVariableSelection to replace
// their X vectors. Evaluation for a run works by setting gDataSourceClass[1] for the time of the
// call.
VariableSelection gXVariableSelection = {"", "", "", nullptr, "", -1, 0, -1, 0, 0, nullptr};
// Non-zero lets complex vectors become traces as they are; the stage that derives forms from them
// is then skipped.
int gAcceptComplexVectors = 0;

namespace {

// Where the next trace goes while a load runs.
struct LoadingState {
  int next = 0;
  int highest = 0;
  int selection = 0;
  int selections = 0;
} gLoading;

int HighestRun(int dataClass) {
  int a = gAnalysisState[0];
  if (dataClass < 0 || dataClass >= gDataClassCount || a < 0 || a >= ANALYSIS_SLOTS) return 1;
  int r = gDataClasses[dataClass].maxRun[a];
  return r < 1 ? 1 : r;
}

bool AnalysisFits(const DataVector* v) {
  return v->analysisType == gAnalysisState[0] || v->analysisType == ANALYSIS_OTHER;
}

bool XFits(const VariableSelection* sel, const DataVector* v) {
  if (!sel->xName[0]) return true;
  return v->xVector && wv::EqualNoCase(v->xVector->name, sel->xName);
}

bool IsNodePair(const char* name) { return std::strncmp(name, "V(", 2) == 0 && std::strchr(name, ','); }

// V(1,2) gives V(1,2)=V(1)-V(2).
std::string NodeDifferenceExpression(const char* name) {
  std::string n(name), d(name);
  std::size_t comma = d.find(',');
  d.replace(comma, 1, ")-V(");
  return n + "=" + d;
}

// One match: a trace (or a count). Returns -1 when the load must stop.
int Match(VariableSelection* sel, DataVector* v, DataVector* x, int countOnly) {
  if (countOnly) {
    ++sel->matchCount;
    return 1;
  }
  return AddTraceForVector(sel, v, x);
}

DataVector* Evaluate(const char* expression, int run) {
  int saved = gDataSourceClass[1];
  gDataSourceClass[1] = run;
  DataVector* v = EvaluateExpressionToVector(expression, nullptr);
  gDataSourceClass[1] = saved;
  return v;
}

bool HasComplexOfRun(const char* base, int run) {
  int n = 0;
  DataVector* const* list = VectorsNamed(base, 0, &n);
  for (int i = 0; i < n; ++i)
    if (list[i]->complex && AnalysisFits(list[i]) && (run <= 0 || list[i]->run == run)) return true;
  return false;
}

// Evaluates expression for the runs the selection allows, skipping runs that already have the
// complex vector named base; each result gives its name to base.
void EvaluatePerRun(VariableSelection* sel, const char* expression, char* base) {
  const int runs = HighestRun(0);
  if (sel->run > 0 && HasComplexOfRun(base, sel->run)) return;
  for (int i = 1; i <= runs; ++i) {
    if (sel->run == 0 && HasComplexOfRun(base, i)) continue;
    DataVector* v = Evaluate(expression, i);
    if (!v) break;
    // base must hold 64 characters, as each result's name is copied into it; later checks then
    // look for that name.
    CopyText(base, 64, v->name);
  }
}

}  // namespace

// Sets expression to null without freeing it, so it can be used on an uninitialised selection; one
// that owns a string has to go through FreeVariableSelection first. Form -1 means none given and
// run 0 means all runs.
void ResetVariableSelection(VariableSelection* s) {
  s->name[0] = s->label[0] = s->xName[0] = s->baseName[0] = '\0';
  s->expression = nullptr;
  s->form = -1;
  s->plot = -1;
  s->run = 0;
  s->axis = 0;
  s->matchCount = 0;
  s->lastTrace = nullptr;
}

void CopyVariableSelection(VariableSelection* to, const VariableSelection* from) {
  *to = *from;
  // Each copy owns its string; sharing it would have FreeVariableSelection free it twice. The
  // target must not own a string beforehand.
  to->expression = from->expression ? wv::DuplicateString(from->expression) : nullptr;
}

void FreeVariableSelection(VariableSelection* s) {
  std::free(s->expression);
  s->expression = nullptr;
}

// Returns 1 for a trace made, 0 for a vector passed over and -1 when the load must stop. A stop
// can come with a trace made: with highest 10, the trace that brings next to 10 gives 1, and the
// one that brings it to 11 gives -1.
int AddTraceForVector(VariableSelection* sel, DataVector* v, DataVector* x) {
  if (v->dataClass == 0 && v->filePos < 0 && !LoadProbeVector(v, v->name)) return 0;
  if (gLoading.next >= gTraceCapacity && !EnsureTraceCapacity(gLoading.next + 1)) return -1;
  TraceItem* t = NewTraceItem();
  if (!t) return 0;
  t->yVector = v;
  t->xVector = x ? x : v;
  CopyText(t->label, sizeof t->label, sel->label[0] ? sel->label : v->name);
  SetTraceLabel(v, t);
  t->plot = sel->plot;
  t->axis = sel->axis;
  gTraceItems[gLoading.next++] = t;
  if (gLoading.next > gTraceCount) gTraceCount = gLoading.next;
  ++sel->matchCount;
  sel->lastTrace = t;
  UpdateStatusText("Select plot variable %d of %d\nCount %d", gLoading.selection, gLoading.selections, gLoading.next);
  return gLoading.highest < gLoading.next ? -1 : 1;
}

// Returns the last vector taken, or null for no match as well as for a stop. Run 0 takes every
// run, a positive one just that run, and -1 evaluates an expression once instead of per run. The
// selection's name and label may be rewritten on the way.
DataVector* SelectTracesForVariable(VariableSelection* sel, int dataClass, int countOnly) {
  DataVector* last = nullptr;
  const int shown = gAnalysisState[0];
  auto take = [&](DataVector* v, DataVector* x) -> bool {
    int r = Match(sel, v, x, countOnly);
    if (r < 0) return false;
    if (r > 0) last = v;
    return true;
  };
  // 1. Vectors of that name.
  if (sel->name[0]) {
    // The rename is written into the selection, so the later stages search for the new name too.
    if (shown == ANALYSIS_NOISE) {
      static const char* const renames[][2] = {
          {"V(ONOISE)", "VM(ONOISE)"}, {"V(INOISE)", "VM(INOISE)"}, {"I(INOISE)", "IM(INOISE)"}};
      for (const auto& r : renames)
        if (wv::EqualNoCase(sel->name, r[0])) CopyText(sel->name, sizeof sel->name, r[1]);
    }
    int n = 0;
    DataVector* const* list = VectorsNamed(sel->name, dataClass, &n);
    for (int i = 0; i < n; ++i) {
      DataVector* v = list[i];
      if ((v->complex && !gAcceptComplexVectors) || !AnalysisFits(v)) continue;
      if (sel->run != 0 && v->run != sel->run) continue;
      if (!XFits(sel, v)) continue;
      if (!take(v, v->xVector)) return nullptr;
      if (sel->run != 0) break;
    }
    if (last) return last;
  }
  // 2. Forms of complex AC vectors.
  if ((shown == ANALYSIS_AC || shown == ANALYSIS_NOISE) && dataClass == 0 && !gAcceptComplexVectors) {
    char base[64];
    CopyText(base, sizeof base, sel->name);
    int split = -1;
    if (!sel->baseName[0] || sel->form < 0) {
      char b[64];
      split = SplitOutputVariableForm(sel->name, b);
      if (split >= 0 && b[0]) CopyText(base, sizeof base, b);
    }
    if (sel->baseName[0]) CopyText(base, sizeof base, sel->baseName);
    // A form given by the selection wins, then the one split from the name, then form 2. The base
    // is chosen likewise: baseName, then the split part, then the name itself.
    int form = sel->form >= 0 ? sel->form : split >= 0 ? split : 2;
    // The expression is built from base before the call, which then overwrites base with the
    // result's name.
    if (IsNodePair(base)) EvaluatePerRun(sel, NodeDifferenceExpression(base).c_str(), base);
    if (sel->expression) {
      if (sel->run == -1) {
        if (!HasComplexOfRun(base, 0)) {
          DataVector* v = Evaluate(sel->expression, 0);
          if (v) {
            // With no source index VectorDisplayName shows the name without a source suffix.
            v->sourceIndex = 0;
            CopyText(base, sizeof base, v->name);
          }
        }
      } else {
        EvaluatePerRun(sel, sel->expression, base);
      }
    }
    int n = 0;
    DataVector* const* list = VectorsNamed(base, 0, &n);
    // Derived vectors join the same name list, so the candidates are taken first.
    std::vector<DataVector*> candidates(list, list + n);
    for (DataVector* v : candidates) {
      if (!v->complex || !AnalysisFits(v) || (sel->run > 0 && v->run != sel->run) || !XFits(sel, v)) continue;
      DataVector* d = MakeAcFormVector(v, nullptr, form);
      if (!d) break;
      // The derived vector is listed under its form's name; its trace carries the name asked for
      // (V(OUT) for the magnitude of V(OUT)).
      const bool ownLabel = sel->label[0] != '\0';
      if (!ownLabel) CopyText(sel->label, sizeof sel->label, sel->name);
      const bool ok = take(d, v->xVector);
      // Put back before the stop is tested, so neither way out leaves the borrowed label in the
      // selection.
      if (!ownLabel) sel->label[0] = '\0';
      if (!ok) return nullptr;
      if (sel->run > 0) break;
    }
    // Real vectors of the base name serve when no complex one did; they are taken without applying
    // a form.
    if (!last) {
      for (DataVector* v : candidates) {
        if (v->complex || !AnalysisFits(v) || (sel->run > 0 && v->run != sel->run) || !XFits(sel, v)) continue;
        if (!take(v, v->xVector)) return nullptr;
        if (sel->run > 0) break;
      }
    }
    if (last) return last;
  }
  // 3. Expressions, node-pair voltages among them.
  std::string pair;
  if (IsNodePair(sel->name) && !sel->expression) {
    pair = NodeDifferenceExpression(sel->name);
  }
  const char* expression = sel->expression ? sel->expression : pair.empty() ? nullptr : pair.c_str();
  if (expression) {
    auto takeResult = [&](DataVector* v) -> bool {
      CopyText(sel->name, sizeof sel->name, v->name);
      CopyText(sel->label, sizeof sel->label, v->name);
      return take(v, v->xVector);
    };
    if (sel->run == -1) {
      DataVector* v = Evaluate(expression, 0);
      if (v && !takeResult(v)) return nullptr;
    } else {
      const int runs = HighestRun(dataClass);
      for (int i = 1; i <= runs; ++i) {
        // With three runs, a selection of run 2 evaluates once and one of run 5 not at all.
        if (sel->run != 0 && sel->run != i) continue;
        std::string copy(expression);  // the evaluation may rename the selection
        DataVector* v = Evaluate(copy.c_str(), i);
        if (!v) break;
        if (!takeResult(v)) return nullptr;
      }
    }
  }
  return last;
}

int LoadPlotVariables(VariableSelection* selections, int n, int dataClass) {
  if (n <= 0) return 0;
  gDataSourceClass[0] = dataClass;
  // Room for every run of every selection would be n x runs; the list grows as traces come
  // instead, so a modest pick in data of many runs is not refused.
  if (!EnsureTraceCapacity(gTraceCount + 1)) return 0;
  const int start = gTraceCount;
  gLoading.next = start;
  gLoading.highest = TRACE_LIMIT;
  gLoading.selections = n;
  for (int i = 0; i < n; ++i) {
    // A selection that already has matches is skipped, so matchCount must be 0 for it to load.
    if (selections[i].matchCount) continue;
    gLoading.selection = i + 1;
    UpdateStatusText("Loading data plot variable\n%d of %d", i + 1, n);
    if (!SelectTracesForVariable(&selections[i], dataClass, 0) && gLoading.next > gLoading.highest) break;
    PumpMessages(1);
    if (gLoading.next >= gLoading.highest) break;
  }
  int made = gLoading.next - start;
  UpdateStatusText("%d plot variables data loaded", made);
  if (made == 0) return 0;
  VariableSelection& xs = gXVariableSelection;
  if (xs.name[0] || xs.expression) {
    // One run is enough: the call below makes no traces and only finds a fallback X, evaluating an
    // expression if need be. It comes before the loop because it can change xs.name, which the
    // loop searches for.
    if (xs.run == 0) xs.run = 1;
    xs.matchCount = 0;
    DataVector* p = SelectTracesForVariable(&xs, dataClass, 1);
    int given = 0;
    DataVector* previousOld = nullptr;
    DataVector* previousFound = nullptr;
    for (int k = start; k < gLoading.next; ++k) {
      TraceItem* t = gTraceItems[k];
      UpdateStatusText("Select plot variables...\nUpdate X var. %d", k);
      DataVector* y = t->yVector;
      DataVector* found = nullptr;
      if (previousFound && t->xVector == previousOld) {
        found = previousFound;
      } else {
        // The X of the trace's own run comes first, then a lookup with run 0, then the fallback p.
        // Neighbours that shared an X vector reuse the last result.
        found = FindDataVector(xs.name, y->dataClass, y->analysisType, -1, -1, y->run);
        if (!found && y->run >= 2) found = FindDataVector(xs.name, y->dataClass, y->analysisType, -1, -1, 0);
        if (!found) found = p;
      }
      previousOld = t->xVector;
      previousFound = found;
      if (!found) continue;
      if (found->dataClass == 0 && found->filePos < 0 && !LoadProbeVector(found, found->name)) continue;
      t->xVector = found;
      ++given;
    }
    if (!given) ShowViewerInfo("Selected X variable not available");
  }
  // When none of the new traces belongs to the analysis on show, the state changes to
  // ANALYSIS_OTHER.
  bool shownPresent = false;
  for (int k = start; k < gLoading.next; ++k)
    if (gTraceItems[k]->yVector->analysisType == gAnalysisState[0]) shownPresent = true;
  if (!shownPresent) gAnalysisState[0] = ANALYSIS_OTHER;
  gTraceCount = gLoading.next;
  UpdateStatusText("Selected plot variables count %d", made);
  return made;
}

// Looks for data without making traces. The noise names are translated in a copy, so unlike a load
// it leaves the selection as it is; the data class set here stays set.
int SelectionHasData(VariableSelection* sel, int dataClass) {
  gDataSourceClass[0] = dataClass;
  char name[64];
  CopyText(name, sizeof name, sel->name);
  if (gAnalysisState[0] == ANALYSIS_NOISE) {
    if (wv::EqualNoCase(name, "V(ONOISE)")) CopyText(name, sizeof name, "VM(ONOISE)");
    else if (wv::EqualNoCase(name, "V(INOISE)")) CopyText(name, sizeof name, "VM(INOISE)");
    else if (wv::EqualNoCase(name, "I(INOISE)")) CopyText(name, sizeof name, "IM(INOISE)");
  }
  int n = 0;
  DataVector* const* list = VectorsNamed(name, dataClass, &n);
  for (int i = 0; i < n; ++i) {
    DataVector* v = list[i];
    if ((v->complex && !gAcceptComplexVectors) || !AnalysisFits(v)) continue;
    if (sel->run > 0 && v->run != sel->run) continue;
    if (XFits(sel, v)) return 1;
  }
  const int shown = gAnalysisState[0];
  if ((shown == ANALYSIS_AC || shown == ANALYSIS_NOISE) && dataClass == 0 && !gAcceptComplexVectors) return 0;
  if (!sel->expression) return 0;
  int saved = gDataSourceClass[1];
  // A single run stands for the selection: -1 checks with 0, a numbered run with itself, and 0,
  // all runs, with run 1.
  int run = sel->run == -1 ? 0 : sel->run > 0 ? sel->run : 1;
  if (sel->run > HighestRun(dataClass)) return 0;
  gDataSourceClass[1] = run;
  int ok = CheckExpression(sel->expression);
  gDataSourceClass[1] = saved;
  return ok > 0 ? 1 : 0;
}

int SelectionsHaveData(VariableSelection* selections, int n, int dataClass) {
  for (int i = 0; i < n; ++i)
    if (SelectionHasData(&selections[i], dataClass)) return 1;
  return 0;
}

// Counts selections, not traces: one with data in five runs adds 1.
int CountPlotVariables(VariableSelection* selections, int n, int dataClass) {
  int count = 0;
  for (int i = 0; i < n; ++i) count += SelectionHasData(&selections[i], dataClass);
  return count;
}

// Finds the trace's variable in another run by way of a temporary selection made from its Y
// vector. Null means that nothing was found, the trace has no Y vector or there is no room.
DataVector* AddTraceOfRun(TraceItem* trace, int run) {
  if (!trace || !trace->yVector || !EnsureTraceCapacity(gTraceCount + 1)) return nullptr;
  gLoading.next = gTraceCount;
  gLoading.highest = gTraceCapacity;
  VariableSelection sel;
  ResetVariableSelection(&sel);
  DataVector* y = trace->yVector;
  CopyText(sel.name, sizeof sel.name, y->name);
  sel.expression = y->expression;  // shared, not freed here
  if (y->analysisType == ANALYSIS_AC && y->expression) CopyText(sel.baseName, sizeof sel.baseName, y->name);
  sel.run = run;
  int before = gTraceCount;
  DataVector* v = SelectTracesForVariable(&sel, y->dataClass, 0);
  if (gTraceCount == before && v) ++gTraceCount;
  return v;
}

int SelectXVariable() {
  DataVector* v = SelectOneVariable("SELECT X VARIABLE");
  if (!v) return 0;
  // The override serves traces added later, the call after it those already there; a cancelled
  // dialog changes neither.
  gXVectorOverride = v;
  SetXVectorForAllTraces(v);
  return 1;
}
