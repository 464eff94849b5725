// Files a netlist copy includes are read by ngspice as part of the circuit, commands and all: a
// .CONTROL block in a model library runs as surely as one in the netlist. The bridge reads every
// file the copy would make ngspice read and keeps back the cards that lead to such a block.
#pragma once
#include <string>
#include <vector>

#include "simulator/prepare.h"

namespace sim {

// Turns into comments the .INCLUDE, .INC and .LIB cards of lines (the copy for ngspice, line n
// being line n of the netlist) that lead, directly or through further includes, to a file holding
// a .CONTROL block, each with an error notice. Relative names are looked up as ngspice does: beside
// the file that names them, then in folder (where ngspice runs).
void DropIncludesWithCommands(std::vector<std::string>* lines, const std::string& folder, std::vector<Notice>* notices);

}  // namespace sim
