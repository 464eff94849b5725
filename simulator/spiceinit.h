// ngspice's start-up file of settings (".spiceinit"), which plain ngspice runs as commands before it
// reads a netlist: the one in the folder it starts in, else the user's. Some model libraries need a
// setting of it (ngspice's compatibility mode) to be read at all. ngspice itself never reads the
// file in the bridge's runs; the bridge takes from it only what sets how ngspice reads or simulates
// a netlist, and hands that to ngspice on its command line.
#pragma once
#include <string>
#include <vector>

#include "simulator/prepare.h"

namespace sim {

// What the bridge takes of a start-up file.
struct SpiceInit {
  std::string path;                  // the file read; empty when there is none
  std::vector<std::string> settings;  // "name=value" or "name", each for ngspice's "-D"
  // num_threads, -1 when not set. ngspice reads it as a number when an analysis sets the circuit
  // up, and takes a "-D" setting for a text, which it ignores: it is no "-D" setting.
  int threads = -1;
  std::vector<Notice> notices;        // the lines left out, or why the file was not read
};

// Where ngspice's compatibility mode for the other simulator's netlists is on (an ngbehavior
// holding "ps", unless "spe" turns it off): in the files the netlist includes, and with "a" in the
// netlist itself. ngspice then translates that simulator's switch models and digital devices itself.
struct PsMode {
  bool includedFiles = false;
  bool netlist = false;
};
PsMode PsModeOf(const std::vector<std::string>& settings);

// The settings of the text of a start-up file named path (for the notices). Only "set" of the
// variables that change how a netlist is read or simulated, to plain values, is taken; every other
// line (a command, a variable naming a program, a file or a folder, a value with anything the
// command language would expand) is left out and its number reported, its text never quoted (the
// file may be anything a link leads to).
SpiceInit ParseSpiceInit(const std::string& text, const std::string& path);

// The start-up file plain ngspice would read for a netlist in folder, read (a regular file of a
// bounded size only) and parsed: the one in SPICE_USERINIT_DIR, else the folder's, else the one in
// home (HOME when empty).
SpiceInit ReadSpiceInit(const std::string& folder, const std::string& home = std::string());

}  // namespace sim
