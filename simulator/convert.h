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
  std::vector<std::pair<std::string, double>> values;   // suite name, value (its real part)
  std::vector<double> imaginary;  // the imaginary parts of complex values (pole-zero roots); else empty
};

struct Converted {
  std::vector<DataBlock> blocks;
  std::vector<ResultTable> tables;
};

// The plots' values are taken over (a large run's data is not held twice).
Converted ConvertPlots(std::vector<RawPlot>& plots, const PreparedNetlist& netlist);

// The analysis a plot holds the results of, as a .MEAS card names it ("TRAN", "AC", "DC", "NOISE",
// "OP"); empty for others.
std::string AnalysisOf(const RawPlot& plot);

// The bias tables of the first operating point among plots; false when there is none or it holds
// nothing the tables show.
bool ConvertBias(const std::vector<RawPlot>& plots, const PreparedNetlist& netlist, BiasTables* bias);

// The device vectors the bridge saved (netlist.addedVectors) that ngspice left out of the plots of
// transient, DC and operating point results: parameters the device does not have.
std::vector<std::string> UnsavedDeviceVectors(const std::vector<RawPlot>& plots, const PreparedNetlist& netlist);

// "v(out)" -> "V(OUT)", "i(v1)" and "v1#branch" -> "I(V1)", "i(@q1[ic])" -> "IC(Q1)".
std::string SuiteVariableName(const std::string& ngspiceName);

}  // namespace sim
