// Devices and models of the suite's simulator dialect that ngspice has no word for, rewritten into
// ngspice's own elements: what the model imports (IBIS buffers, Touchstone blocks) generate must
// simulate, not only parse.
#pragma once
#include <string>
#include <vector>

#include "simulator/prepare.h"

namespace sim {

struct DialectTranslation {
  // Line n stands for line n of the input: a rewritten card takes its first line, its continuation
  // lines become comments, so ngspice's messages still point at the user's lines.
  std::vector<std::string> lines;
  // Subcircuits that rewritten cards instantiate; they go at the top level of the file, before its
  // end (their names begin "orv_" and a number no two cards share).
  std::vector<std::string> definitions;
  std::vector<Notice> notices;
};

// `firstNumber` numbers the helper subcircuits, so that a netlist and the files it includes never
// define the same name twice. With `psMode` ngspice reads the lines in its compatibility mode for
// the other simulator's netlists (ngbehavior "ps"), which translates switch models (VSWITCH,
// ISWITCH) and the digital devices and their timing and interface models itself, as it sees fit:
// those are left to it as written.
DialectTranslation TranslateDialect(const std::vector<std::string>& lines, int firstNumber = 1, bool psMode = false);

// The suite's resistor, capacitor and inductor models (types RES, CAP and IND) multiply the value
// of every part that names them by their R, C or L; ngspice calls those types R, C and L and takes
// R, C or L for a default that a part's own value overrides. Rewrites such models into ngspice's
// types and puts each multiplier on its parts as ngspice's scale, and takes out the tolerance words
// (DEV, LOT) ngspice does not know. Runs on the copy ngspice gets, after a run's values are written
// in, so that a stepped or drawn multiplier takes effect.
void TranslatePassiveModels(std::vector<std::string>* lines);

}  // namespace sim
