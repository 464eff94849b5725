// Files named by devices and models that ngspice's devices read or write themselves, past the
// include cards: a numerical device writes its internal state to files whose names begin with an
// output card's "rootfile" and reads an "ic.file" (a model's options card, or the device line) and
// a doping card's "infile"; the code models read data files ("filesource" and the tables' "file",
// "d_source"'s "input_file", "d_state"'s "state_file"). A project handed over could have ngspice
// write anywhere the user may, or read any file into the listing, through them. They are read
// here as ngspice-39 reads them: a numerical model's parameter by any prefix of its name (ngspice
// takes any unique one: "ro" and "rootf" are "rootfile"), a device's or code model's parameter by
// its whole name; any case, the value after blanks, "=" or ",".
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace sim {

struct DeviceFileRefusal {
  std::size_t line;  // 0-based last line of the card
  std::string text;
};

// In lines (a netlist copy, or a file it includes, as ngspice reads them), each model card and
// device line whose numerical-device file parameters name anything but a plain file name (of the
// folder ngspice runs in: no folder, no "~") becomes a comment and is reported. Lines before
// firstCard (a netlist's title) are no cards.
std::vector<DeviceFileRefusal> RefuseDeviceFilesOutsideTheRun(std::vector<std::string>* lines, std::size_t firstCard = 0);

// A data file a code model's card names, which ngspice looks for, when the name is relative, in the
// netlist's folder (the top netlist's, for a card of an included file too).
struct DataFileReference {
  std::size_t first = 0, last = 0;  // the card's first and last lines (0-based)
  std::size_t line = 0;             // the line that holds the value
  std::size_t valueStart = 0;       // the value in that line, quotes included
  std::size_t valueEnd = 0;
  std::string name;                 // the file as ngspice opens it: lower case (ngspice lowers a .model card), unquoted
  std::string what;                 // "the file parameter of the filesource model ramp"
  std::string problem;              // not empty: the card names its file in a way that cannot be checked
  // The card names no file: ngspice reads the model's default file ("filesource.txt"), named here;
  // the parameter naming a copy would go at valueStart (valueEnd the same) of line, as `parameter`.
  bool absent = false;
  std::string parameter;
};

// Every file parameter of the code models' cards in lines, in order, and the default file of a card
// that names none.
std::vector<DataFileReference> FindCodeModelFiles(const std::vector<std::string>& lines, std::size_t firstCard = 0);

}  // namespace sim
