// One run of ngspice on one prepared netlist in a run's private folder: the plots stream from a
// batch run of the analyses into a raw file there; the cards' run and the bias point's run, when
// the netlist needs them, run beside it, each in a folder of its own inside the run's folder; and
// what they said and wrote is read back. The folder's files stay until the folder is removed.
#pragma once
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "simulator/prepare.h"
#include "simulator/rawfile.h"
#include "simulator/runfolder.h"
#include "simulator/runner.h"

namespace sim {

struct NgspiceRun {
  bool written = false;      // false: the copy could not be written (error says why), ngspice not run
  std::string error;
  RunResult result{RunResult::kNotFound, 0};
  // What ngspice said about the user's netlist and analyses; what it says answering the bridge's
  // commands after them is the bridge's business and is left out.
  std::string log;
  bool haveData = false;     // the plots' file was there (known once StreamPlots read them)
  std::string dataError;     // what of it could not be read
  // The raw files of the user's analyses, in ngspice's order, not yet read: StreamPlots reads them
  // (one file, PlotsFile of the run folder, that holds every plot).
  std::vector<std::string> plotFiles;
  // The plots StreamPlots read (their headers only, unless it was asked to keep their points).
  std::vector<RawPlot> plots;
  // Plot by plot of the plots' raw file, the vectors ngspice wrote without values for them (names
  // it did not recognise, lower case): see KeptVector.
  std::vector<std::vector<std::string>> unsaved;
  // When reading what ngspice left must have ended, on the clock of Now().
  double deadline = 0;
  std::vector<std::vector<RawPlot>> printColumns;   // [print card][item]: one plot, or none
  std::vector<RawPlot> bias;                        // the bridge's operating point, when computed
  // What ngspice said while it computed the operating point of the bias file.
  std::string biasLog;
  // Above 0: the operating point took longer than this many seconds and ngspice was stopped there;
  // the user's results, written before it, are kept.
  double biasStoppedAfter = 0;
  // What of ngspice's files was cut or left out for its size, each said in a sentence.
  std::vector<std::string> cut;
  std::size_t plotCutsAt = 0;  // where in cut what is said of the plots' files goes, in the files' order
};

// Whether vector name of plot (0-based, in the raw file's order) whose scale is named scale is a
// result: not when ngspice could not save it, nor a device's current or power the bridge saved for
// the probe in a small-signal plot.
bool KeptVector(const NgspiceRun& run, const PreparedNetlist& netlist, std::size_t plot, const std::string& scale,
                const std::string& name);

// How long the operating point of the bias file may take when the user's analyses take
// analysisSeconds: never longer than they take (twice over), but some seconds in any case.
double BiasTimeLimit(double analysisSeconds);

// Runs ngspice (program, found on PATH unless a path) on netlist in workFolder, its files in
// runFolder, confined as asked, stopped after limitSeconds or when *cancel becomes non-zero. What
// it left is read within the same limitSeconds (a run whose reading outlasts them ends as timed
// out), its messages in part when they are megabytes long, and a data file larger than
// mostDataBytes (0: any size) not at all. The plots of the user's analyses are left in their files
// (plotFiles), for StreamPlots.
NgspiceRun RunNetlist(const std::string& program, const PreparedNetlist& netlist, const RunFolder& runFolder,
                      const std::string& workFolder, double limitSeconds, volatile std::sig_atomic_t* cancel,
                      const Confinement& confinement, unsigned long long mostDataBytes);

// Keeps every point of a plot StreamPlots hands on (in plot.values and plot.imag).
void KeepPoints(RawPlot& plot, RawReader& reader);

// Reads the plots of run.plotFiles one after another, each plot's header and then its points
// handed to take as they are read (through a buffer of bounded size: a file of any length is read
// without holding it); a file larger than mostDataBytes (0: any size) is not read, which run.cut
// says. Every plot's header is added to run.plots; the constants every ngspice session holds are
// no result of the user's and are passed over, and so is each vector KeptVector does not keep for
// netlist (a plot handed on has none of them, in its header or its points). false when run.deadline passed while the files were
// read: the run then ends as timed out. take may fill the plot's values (what is added to
// run.plots is the plot as take leaves it).
using TakePlot = std::function<void(RawPlot& plot, RawReader& reader)>;
bool StreamPlots(NgspiceRun* run, const PreparedNetlist& netlist, unsigned long long mostDataBytes, const TakePlot& take);

}  // namespace sim
