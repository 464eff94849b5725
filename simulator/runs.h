// Netlists that ask for several runs (.STEP, a .TEMP list, .MC, .WC, .FRA) are carried out as one
// ngspice run per value: each run gets its own copy of the prepared netlist with the varied value
// written into it, and the results of all runs become the named data blocks of one data file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "simulator/prepare.h"
#include "simulator/rawfile.h"

namespace sim {

// One line of a run's netlist copy put in place of the prepared line of the same number.
struct RunEdit {
  std::size_t line;  // 0-based line of the prepared netlist
  std::string text;
};

struct RunSpec {
  std::string label;   // names the run's data: what was varied and to which value ("R1=2000 TEMP=50")
  std::string detail;  // the same for the listing, with every value a Monte Carlo run drew
  std::vector<RunEdit> edits;
  // Above 0: a run of a frequency response (.FRA) at this frequency, a transient with the card's
  // source a sine, whose result is the first harmonic of the output against the source's.
  double fraFrequency = 0;
  // Which run of the netlist a frequency response run belongs to (with .STEP, .MC or .WC each run
  // has a frequency response of its own), and what that run varied ("R1=2000"; empty for one).
  std::size_t fraSet = 0;
  std::string fraSetName;
};

struct RunPlan {
  std::vector<RunSpec> runs;  // none: the netlist is run once, as it is
  bool monteCarlo = false;    // .MC or .WC: the first run is the nominal one (but for .WC CORNERS)
  std::vector<Notice> notices;
  // The .FRA card's output and its source's voltage, each as the node voltages ngspice names
  // ("v(out)"), the second empty for ground.
  std::string fraOutput[2], fraInput[2];
  std::string fraCaption;           // "V(OUT) / V1"
};

// The runs the netlist's .STEP, .TEMP, .MC and .WC cards ask for. netlist is the user's text,
// prepared the lines ngspice is given (same line numbers); the edits rewrite prepared lines.
// The values of .MC runs come from a generator seeded with the card's SEED (1 without one), so
// the same netlist gives the same runs every time.
RunPlan PlanRuns(const std::vector<std::string>& netlist, const std::vector<std::string>& prepared);

// The prepared netlist of one run: the edits applied; a frequency response run computes no table,
// measurement, Fourier table or bias, only its transient.
PreparedNetlist RunNetlistOf(const PreparedNetlist& prepared, const RunSpec& run);

// The first harmonic (magnitude, phase in degrees) of the voltage between two nodes over the last
// period of a transient at frequency. What is left of the circuit's settling over that period is
// taken out as a straight line first, so that a response that has not quite settled still gives
// its steady gain and phase. false when the plot lacks the nodes or a whole period.
struct Harmonic {
  double magnitude, phase;
};
bool FirstHarmonic(const RawPlot& transient, const std::string nodes[2], double frequency, Harmonic* out);

// A number as the netlist writes it ("2.2K", "1MEG", "10u", "5"); false when the word is none.
bool ParseSpiceNumber(const std::string& word, double* value);

// The values of a sweep: LIN start stop step, DEC/OCT start stop points-per-decade/octave.
// Empty (with the reason in error) when the sweep makes no sense or has more than limit values.
std::vector<double> SweepValues(const std::string& type, double start, double stop, double step, std::size_t limit,
                                std::string* error);

}  // namespace sim
