// Simulation setup. The analysis records, their dialogs and their file block come with the
// netlist writer; for now the setup holds only the choice of simulator program.
#include "netlist/setup.h"
#include <cstdio>
#include "core/settings.h"

char gSimulatorProgram[260] = "";
const char gBuiltinSimulatorProgram[] = "vezeZu.exe";
int gConfirmSimulatorBeforeRun = 1;

// The setup records do not exist yet: nothing to zero or to reset.
void InitSimulationSetup() {}
void ResetSimulationSetup() {}

void SelectSimulatorProgram() {
  const char* command = gBuiltinSimulatorProgram;
  switch (gSimulatorEngine) {
    case 1: command = gXspiceCommand; break;
    case 2: command = gLtspiceCommand; break;
    case 3: command = gSimulationCommand; break;
    default: break;
  }
  std::snprintf(gSimulatorProgram, sizeof gSimulatorProgram, "%s", command);
}

void MarkSimulatorChosen() { gConfirmSimulatorBeforeRun = 0; }
