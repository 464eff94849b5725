// vezeZu: the suite's simulator. Runs ngspice on a netlist and leaves the listing, waveform data
// and bias file the suite reads; see simulator/bridge.h for the exit statuses.
#include "simulator/bridge.h"
#include "simulator/databasemodels.h"

int main(int argc, char** argv) {
  sim::UseModelDatabaseReader();
  return sim::RunBridge(argc, argv);
}
