// From ngspice's plots to what the suite's readers take: waveform blocks under the suite's variable
// names, the bias tables of the operating point, and the single-point results for the listing.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "simulator/prepare.h"
#include "simulator/rawfile.h"
#include "simulator/results.h"

namespace sim {

struct ResultTable {
  std::string heading;                                   // "OPERATING POINT", "TRANSFER FUNCTION"
  std::vector<std::pair<std::string, double>> values;   // suite name, value
};

struct Converted {
  std::vector<DataBlock> blocks;
  BiasTables bias;
  bool hasBias = false;
  std::vector<ResultTable> tables;
};

// The plots' values are taken over (a large run's data is not held twice).
Converted ConvertPlots(std::vector<RawPlot>& plots, const PreparedNetlist& netlist);

// "v(out)" -> "V(OUT)", "i(v1)" and "v1#branch" -> "I(V1)", "i(@q1[ic])" -> "IC(Q1)".
std::string SuiteVariableName(const std::string& ngspiceName);

}  // namespace sim
