// The waveform probe: what a click or a drag on the sheet names, the waveform of it that the last
// run left, and the hand-over to the editor's waveform window.
#pragma once
#include "platform/wintypes.h"

struct DataVector;

struct ProbeFoundTrace {
  int found;
  char name[128];
};

struct ProbeTarget {
  int summary[3][4];     // AC, DC sweep, transient: highest run, voltages, currents, digital
  int plotMultiple;      // 0 each probe replaces the plot, 1 each probe adds to it
  int selectedAnalysis;  // 0 AC, 1 DC sweep, 2 transient
  int dataTypeFilter;    // -1 all, 0 voltages, 1 device currents, 2 digital
  int complexForm;       // 0..6, the forms of an AC variable
  int pinIndex;          // -1 for a node picked by label or wire
  int traceKind;         // 0 voltage, 1 current, 2 digital; -1 cancelled
  int secondNodePicked;
  char nodeName[64];
  char secondNodeName[64];
  char deviceName[64];
  ProbeFoundTrace found[3];  // voltage, current, digital
  DataVector* vectors[4];    // voltage, current, digital, second node's voltage
};
extern ProbeTarget gProbeTarget;

// The editor window's split while probing: the half width it was moved by (0 not moved), its
// rectangle before, and whether it was maximised.
struct ProbeSplit {
  int half;
  RECT editor;
  int maximized;
};
extern ProbeSplit gProbeSplit;

void ResetProbeTarget();
// 0 nothing, 1 node, 2 pin or part body; first 1 fills nodeName, 0 secondNodeName.
int PickProbeTarget(int x, int y, int first);
// The waveform name of the current at a device's pin ("IC(Q1)"); 0 when the pin has none.
int FormDeviceCurrentName(const char* deviceName, int pin, char* out, int size);
// The number of trace kinds found for the picked target (0..3).
int FindProbeTraces();
int PlotProbeTrace();
// 1 OK, 0 cancelled (or the dialog could not be shown).
int ShowProbeOptionsDialog();
int ShowProbePlotOptionsDialog();
int ShowProbeComplexOptionsDialog();
