// Files named by the models of numerical devices: ngspice writes a device's internal state to
// files whose names begin with an output card's "rootfile" (a "~" there is the user's home), and
// reads an options card's "ic.file" and a doping card's "infile". A project handed over could
// have ngspice write anywhere the user may, or read any file into the listing, through them.
// ngspice runs in the run's own folder: a plain name (no folder, no "~") is a file there.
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
// file parameters name anything but a plain file name becomes a comment and is reported. Lines
// before firstCard (a netlist's title) are no cards.
std::vector<DeviceFileRefusal> RefuseDeviceFilesOutsideTheRun(std::vector<std::string>* lines, std::size_t firstCard = 0);

}  // namespace sim
