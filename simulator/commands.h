// How ngspice is run on a netlist: the copies it reads and the bridge's own commands in them.
// Every plot comes from a batch run that streams each vector into a raw file as it is computed
// (ngspice then holds no run in memory); the .PRINT columns, the measurements and the Fourier
// tables from a run that keeps only the vectors those cards name; the bias point from a run of
// its own that computes the operating point alone. Every word of the commands comes from the
// bridge or is a checked name or expression.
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

// The line ngspice echoes in the run of the cards once the user's analyses (and their
// measurements and Fourier tables) are done: what it says after it answers the bridge's own commands.
extern const char* const kResultsMark;

// The line ngspice echoes when it starts on the bridge's own operating point: what it says after
// it is about the bias point.
extern const char* const kBiasMark;

// The raw file the user's analyses stream their plots into, one after another in ngspice's order.
std::string PlotsFile(const std::string& folder);

// The file of column item of print card request (both 0-based) in folder.
std::string PrintColumnFile(const std::string& folder, std::size_t request, std::size_t item);

// True when a .PRINT item can be handed to ngspice as an expression: names, numbers, operators,
// parentheses, commas and device parameters ("@r1[i]") only, nothing the command language would
// take as a substitution, a redirection, a quote or a separator.
bool PlainExpression(const std::string& item);

// The copy for the plots' run: the prepared lines with .SAVE cards of the device vectors the probe
// and the .PRINT cards need (SaveCards), no command.
std::vector<std::string> SaveCards(const PreparedNetlist& netlist);
std::string MainCopy(const PreparedNetlist& netlist);

// True when the netlist has cards only ngspice's own run of them evaluates (.PRINT, .MEAS, .FOUR).
bool WantsCards(const PreparedNetlist& netlist);

// The vectors the .PRINT, .FOUR and .MEAS cards may name, each a word the command language takes
// as a name; {"all"} when they need what no list names.
std::vector<std::string> CardVectors(const PreparedNetlist& netlist);

// The control section (".control" to ".endc") of the cards' run: only the vectors the cards name
// are saved, the analyses run, then the Fourier tables and the .PRINT columns.
std::vector<std::string> BridgeCommands(const PreparedNetlist& netlist, const CommandFiles& files);

// The text ngspice is handed for the cards' run: the prepared lines with the control section
// before the end.
std::string NetlistCopy(const PreparedNetlist& netlist, const CommandFiles& files);

// The control section and the copy of the bias point's run: the operating point alone, with every
// node and the devices' currents and powers saved.
std::vector<std::string> BiasCommands(const PreparedNetlist& netlist, const CommandFiles& files);
std::string BiasCopy(const PreparedNetlist& netlist, const CommandFiles& files);

}  // namespace sim
