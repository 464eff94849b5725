// The bridge's own commands to ngspice, appended to the netlist copy as its only control section:
// run the user's analyses as written (ngspice evaluates the netlist's .MEAS cards in that run),
// keep every plot, work out the .PRINT columns, the Fourier tables and, apart from the user's
// analyses, the bias point. Every word comes from the bridge or is a checked name or expression.
#pragma once
#include <string>
#include <vector>

#include "simulator/prepare.h"

namespace sim {

// The files ngspice writes for the bridge, all in the run's private folder.
struct CommandFiles {
  std::string bias;    // the bridge's operating point
  std::string folder;  // the folder the print column files go to
};

// The line ngspice echoes once the user's analyses (and their measurements and Fourier tables)
// are done: what it says after it answers the bridge's own commands.
extern const char* const kResultsMark;

// The line ngspice echoes when it starts on the bridge's own operating point, after the user's
// results are written: from then on it may be stopped without loss to them.
extern const char* const kBiasMark;

// After the mark, ngspice says each plot it writes on a line of its own: this word, the plot's name.
extern const char* const kPlotMark;

// The file a plot of the user's analyses is written into.
std::string PlotFile(const std::string& folder, const std::string& plot);

// The file of column item of print card request (both 0-based) in folder.
std::string PrintColumnFile(const std::string& folder, std::size_t request, std::size_t item);

// True when a .PRINT item can be handed to ngspice as an expression: names, numbers, operators,
// parentheses, commas and device parameters ("@r1[i]") only, nothing the command language would
// take as a substitution, a redirection, a quote or a separator.
bool PlainExpression(const std::string& item);

// The control section (".control" to ".endc") for the copy.
std::vector<std::string> BridgeCommands(const PreparedNetlist& netlist, const CommandFiles& files);

// The text ngspice is handed: the prepared lines with the bridge's control section before the end.
std::string NetlistCopy(const PreparedNetlist& netlist, const CommandFiles& files);

}  // namespace sim
