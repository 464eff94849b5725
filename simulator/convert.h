// From ngspice's plots to what the suite's readers take: waveform blocks under the suite's variable
// names, the bias tables of the operating point, and the single-point results for the listing.
#pragma once
#include <functional>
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
  // The blocks held in memory: every block made (ConvertPlots), or where the blocks went to a data
  // file as they were made (PlotConverter), the ones the .PRINT tables are made from.
  std::vector<DataBlock> blocks;
  std::vector<ResultTable> tables;
  std::size_t count = 0;  // the blocks made
};

// Each plot's values are let go of once it is converted: a run's data is held twice for one plot
// at most.
Converted ConvertPlots(std::vector<RawPlot>& plots, const PreparedNetlist& netlist);

// Converts plots one at a time as their points are read, so that no plot is held: the points of a
// waveform plot go into sink as they come (a block of the data file); a plot of one point becomes
// a table. What ConvertPlots makes of the same plots, block by block and point by point.
class PlotConverter {
 public:
  // Gives the next point of a plot (a value per variable; the imaginary parts of a complex one);
  // false at its end.
  using NextPoint = std::function<bool(double* re, double* im)>;
  // Gives the next point as a binary raw file holds it (RawReader::NextPointBytes); null at the end.
  using NextPointBytes = std::function<const char*()>;

  // keepPrinted: the blocks the netlist's .PRINT tables are made from are also kept in memory
  // (result().blocks), with all their points and the variables the tables read (PrintedVariables).
  PlotConverter(const PreparedNetlist& netlist, BlockSink* sink, bool keepPrinted);
  // plot: the header (name, flags, names and kinds); points: how many points next gives, where
  // known beforehand (-1: unknown).
  // nextBytes, where given, gives the same points as next does: a block that takes every
  // variable as it is then goes into a sink that copies such points without looking at them.
  void Take(const RawPlot& plot, long long points, const NextPoint& next, const NextPointBytes& nextBytes = nullptr);
  // The plot the reader read last, its points from the reader.
  void Take(const RawPlot& plot, RawReader& reader);
  Converted& result() { return out_; }

 private:
  void Begin(const DataBlock& block);
  void Point(const double* values, const double* imag);

  const PreparedNetlist& netlist_;
  BlockSink* sink_;
  bool keepPrinted_;
  Converted out_;
  // The kept block the points go into (null: none), and the nested sweep's parts still to come
  // after a kept head of a DC table.
  DataBlock* kept_ = nullptr;
  std::size_t headOf_ = 0, partsLeft_ = 0;
  std::vector<std::string> headNames_;       // the names of the kept head's block, every variable
  std::vector<std::size_t> keptVariables_;   // the variables of the kept block's points (PrintedVariables)
  std::vector<std::pair<int, bool>> printed_;  // (analysis type, noise) of the tables still to find
};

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
