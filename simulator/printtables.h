// The .PRINT tables of the listing, made from the waveform data: ngspice prints none while it
// writes a raw file. They take the form the listing readers read tables in.
#pragma once
#include <string>
#include <vector>

#include "simulator/prepare.h"
#include "simulator/rawfile.h"
#include "simulator/results.h"

namespace sim {

// The listing lines of every table the netlist asks for; computed[r][i] is the vector ngspice made
// of item i of print card r, used where the item is none of the data's names or the suite's forms
// of them (an empty plot where ngspice made none). A name or an analysis the results do not hold is
// noted (as a warning after its card) and left out.
std::vector<std::string> BuildPrintTables(const PreparedNetlist& netlist, const std::vector<DataBlock>& blocks,
                                          const std::vector<std::vector<RawPlot>>& computed,
                                          std::vector<Notice>* notices);

// The variables of block (indexes of its names, ascending, the sweep first) that the tables of
// its analysis may read: every one where a card prints ALL; the sweep alone where none prints it.
// A block that holds only these gives the tables the whole block gives.
std::vector<std::size_t> PrintedVariables(const PreparedNetlist& netlist, const DataBlock& block);

}  // namespace sim
