// Files named by the models of numerical devices: ngspice writes a device's internal state to
// files whose names begin with an output card's "rootfile" (a "~" there is the user's home), and
// reads an options card's "ic.file" and a doping card's "infile". A project handed over could
// have ngspice write anywhere the user may, or read any file into the listing, through them.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace sim {

struct DeviceFileRefusal {
  std::size_t line;  // 0-based last line of the model card
  std::string text;
};

// In lines (a netlist copy, or a file it includes, as ngspice reads them), each model card whose
// file parameters are all plain names (no folder, no "~") is kept with its output root moved into
// runFolder, where the run's own files go; the files it reads must be plain names of files in
// netlistFolder (where ngspice runs), no links. Any other model card naming a file becomes a
// comment and is reported. Lines before firstCard (a netlist's title) are no cards.
std::vector<DeviceFileRefusal> ConfineDeviceFiles(std::vector<std::string>* lines, const std::string& netlistFolder,
                                                  const std::string& runFolder, std::size_t firstCard = 0);

}  // namespace sim
