// The bridge in the suite simulator's place: given a netlist and the options the suite passes, it
// prepares the netlist for ngspice, runs ngspice, writes the listing, the waveform data and the
// bias file beside the netlist and tells the suite's programs that the simulation ended.
#pragma once

namespace sim {

// Exit statuses of the bridge.
enum BridgeStatus {
  kFinishedWithData = 0,   // ngspice finished; waveform data was written
  kFinishedNoData = 1,     // ngspice finished; nothing to plot (an operating point only, say)
  kFinishedWithErrors = 2, // the listing holds error lines (waveform data written when any was left)
  kBadInput = 3,           // no netlist named, or the netlist cannot be read
  kSimulatorMissing = 4,   // ngspice could not be found, started or confined
  kTimeLimit = 5,          // ngspice was stopped at the time limit
  kCancelled = 6,          // the bridge was asked to stop (SIGTERM, SIGINT or SIGHUP)
  kCannotWrite = 7,        // the result files could not be written
};

// The whole run; argv as the program got it. Returns the exit status.
int RunBridge(int argc, char** argv);

}  // namespace sim
