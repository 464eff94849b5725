// The one way the bridge reads a text it hands ngspice (the netlist, the files it includes, the
// clear copies of encrypted and database models, a schematic's command files): line by line as
// ngspice's own input reader reads it. ngspice drops every carriage return wherever it stands, so
// ".con<CR>trol" is ".control" to it, and a line ends for it at its first NUL byte. Every check of
// the bridge looks at these lines, and ngspice is handed these lines, so what ngspice reads is
// what was checked.
#pragma once
#include <string>
#include <vector>

namespace sim {

// The lines of text as ngspice reads them: split at line feeds, without any carriage return, each
// cut at its first NUL byte. Line n is the text's line n (its nth line feed), so that messages
// still point at the user's lines.
std::vector<std::string> NgspiceLines(const std::string& text);

// The lines as the text of a file for ngspice, each ended by a line feed.
std::string NgspiceText(const std::vector<std::string>& lines);

}  // namespace sim
