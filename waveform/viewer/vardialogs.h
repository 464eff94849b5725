// Choosing what to plot: the list of selectable variables with its filters, the plot variables
// dialog, the one-variable dialog, and adding and deleting traces.
#pragma once
#include <cstddef>
#include <functional>
#include "data/store.h"
#include "platform/wintypes.h"

struct VariableListEntry {
  char text[64];  // the mark (blank or "+") and the display name
  char* expression;
  int state;      // 0 not picked, 1 picked, 11 picked for all cases
  DataVector* vector;
};

struct SelectedVariable {
  char text[64];
  char* expression;
  int state;
  int formPlusOne;
  DataVector* vector;
  DataVector* complexVector;
  SelectedVariable* next;
};

struct VariableDialogState {
  DataVector* chosenVector;
  VariableListEntry* entries;
  int entryCapacity, entryCount;
  int target;
  int rightAxis;
  int levelFilter, typeFilter, hasSubcircuitNames, caseFilter, caseCount;
  int selectedCount[10];
  SelectedVariable* selectedHead[10];
  SelectedVariable* selectedTail[10];
  char expression[256];
  int forms[13];
  int historyCount;
  char history[5][256];
};

extern VariableDialogState gVariableDialog;

int CountSelectableVariables();
int BuildVariableList(int n);
void FreeVariableList();
int NarrowVariableList(int limit);
void VectorDisplayName(const DataVector* v, int withMark, int n, char* out);
void AddExpressionToHistory(const char* text);
// beforeLoading runs once the variables are chosen (OK), before they become traces.
int SelectPlotVariables(const char* title, int target, const std::function<void()>& beforeLoading = {});
// A new plot or chart in place of the one shown in window. choose asks for the analysis and the
// variables, handing the step it is given to SelectPlotVariables; that step clears the plot (and
// runs alsoClear) once the variables are chosen. Until then the plot shown stays: a cancelled
// choice leaves it, and the analysis it shows, as they were. The result is choose's.
int ChooseVariablesForNewPlot(HWND window, const std::function<int(const std::function<void()>&)>& choose,
                              void (*alsoClear)() = nullptr);
int LoadSelectedVariables();
DataVector* SelectOneVariable(const char* title);
int AddTraces(int target);
int PickTraces(const char* title);
void DeleteMarkedTraces(int index);
