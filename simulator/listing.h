// The listing (.OUT) in the form the suite's listing readers and the output browser know: page
// header, version and title lines, the netlist echoed (its '#' directives with it), the notes and
// the simulator's messages with error and warning lines marked, the results of single-point
// analyses, the name of the waveform data file and the job time.
#pragma once
#include <string>
#include <vector>

#include "simulator/convert.h"
#include "simulator/prepare.h"

namespace sim {

extern const char* const kSuiteVersion;

struct ListingParts {
  std::string date;            // "12/14/26"
  std::string time;            // "12:29:54"
  std::string simulatorBanner; // "ngspice-39", empty when unknown
  int run = 0;                 // run number of a multiple/parallel simulation, 0 for none
  std::vector<std::string> netlist;
  std::vector<Notice> notices;           // line n > 0: after the echo of line n; 0: with the messages
  std::vector<std::string> messages;     // the simulator's output, as listing lines
  std::vector<std::string> printTables;  // the .PRINT tables, as listing lines
  std::vector<ResultTable> tables;
  std::string dataFileName;    // empty when no waveform data was written
  double seconds = 0;
};

std::string BuildListing(const ListingParts& parts);

// A table of single-point results (an operating point, a transfer function) as listing lines.
std::vector<std::string> TableLines(const ResultTable& table);

// Error and warning lines as the listing readers count them and the output browser finds them.
std::string ErrorLine(const std::string& text);
std::string WarningLine(const std::string& text);

// ngspice's output about the netlist (its banner and memory statistics left out) as listing lines,
// the results of the .MEAS cards under a heading of their own (a measurement ngspice could not make
// is a warning); errorCount gets the number of error lines, banner the "ngspice-NN" of its banner.
// Warnings about the device vectors the bridge saves are its own business and are left out.
std::vector<std::string> ListSimulatorOutput(const std::string& log, const std::vector<std::string>& addedVectors,
                                             int* errorCount, std::string* banner);

}  // namespace sim
