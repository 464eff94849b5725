// Plot variables by name: a selection names a wanted variable (a vector, a form of a complex AC
// vector, a node-pair voltage or an expression), and loading turns a list of selections into
// traces, fitting the new traces' X vectors to the plot's X variable.
#pragma once
#include "data/store.h"

struct TraceItem;

struct VariableSelection {
  char name[64];
  char label[64];
  char xName[64];
  char* expression;  // owned; null for a plain variable
  char baseName[64]; // the complex vector whose form is wanted (also the result name of an expression)
  int form;          // OutputVariableForm, -1 worked out from the name
  int run;           // 0 every run, n run n only, -1 evaluate the expression once
  int plot;          // 0..7, -1 automatic
  int axis;          // 1 right Y axis of plot 1
  int matchCount;
  TraceItem* lastTrace;
};

extern VariableSelection gXVariableSelection;
extern int gAcceptComplexVectors;

void ResetVariableSelection(VariableSelection* s);
void CopyVariableSelection(VariableSelection* to, const VariableSelection* from);
void FreeVariableSelection(VariableSelection* s);

int LoadPlotVariables(VariableSelection* selections, int n, int dataClass);
DataVector* SelectTracesForVariable(VariableSelection* sel, int dataClass, int countOnly);
int AddTraceForVector(VariableSelection* sel, DataVector* v, DataVector* x);
int SelectionHasData(VariableSelection* sel, int dataClass);
int SelectionsHaveData(VariableSelection* selections, int n, int dataClass);
// How many of the selections exist (traces counted per selection, nothing made).
int CountPlotVariables(VariableSelection* selections, int n, int dataClass);
DataVector* AddTraceOfRun(TraceItem* trace, int run);
int SelectXVariable();
