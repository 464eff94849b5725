// Files a netlist copy includes are read by ngspice as part of the circuit, commands and all: a
// .CONTROL block in a model library runs as surely as one in the netlist. ngspice is handed only
// what the bridge itself read and checked: each included file is read once, checked, and written
// as a copy into the run's private folder, and the include cards name the copies, so a file
// swapped after the check, or a name ngspice would look up elsewhere, never reaches ngspice.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "simulator/prepare.h"

namespace sim {

// The file an include card of ngspice names. ngspice takes any line whose first word begins
// ".inc" as an include and any whose first word begins ".lib" and names a file and a section as a
// library; a ".lib" word with one name opens a section of a library and names no file.
struct IncludeReference {
  bool found = false;
  std::string name;       // as written, without quotes
  std::size_t nameStart;  // where the name (with its quotes) begins and ends in the line
  std::size_t nameEnd;
};
IncludeReference FindIncludeReference(const std::string& line);

// Rewrites the include and library cards of lines (the copy for ngspice, line n being line n of
// the netlist) to name checked copies in runFolder. Relative names are looked up beside the file
// that names them, then in netlistFolder (where ngspice runs); "~" is the user's home. A card that
// leads, directly or through further includes, to a file holding ngspice commands (a .CONTROL
// block, a *# line or a script title), to one that cannot be read or is no regular file, to more
// than kMaxUserFileBytes of included files in all, to a loop or to includes nested too deep becomes
// a comment with an error notice, and so does one naming a private file outside the netlist's folder
// (or in a hidden folder below it): one that neither its group nor others may read, or that lies
// in a folder others may not enter (a home folder of mode 0700). ownCopies are the bridge's own
// model copies (memory files): they are read and checked where they are, then hold the lines as
// ngspice reads them, and may include nothing. Every file is read as ngspice reads it
// (NgspiceLines), and a numerical device or model naming a file outside the run is left out with
// an error (RefuseDeviceFilesOutsideTheRun), in the netlist's lines too. The data files the code
// models' cards name (FindCodeModelFiles; a relative name is netlistFolder's) are checked as
// included files are and copied into runFolder as "data-N.txt", which the cards then name: ngspice
// finds that plain name beside the netlist copy it reads, or in the folder NGSPICE_INPUT_DIR names,
// which must be runFolder. A card whose file is refused is left out with an error. Once stopped()
// says so, no further file is read (and the cards left are reported as not read). With psMode
// ngspice reads the included files in its compatibility mode for the other simulator's netlists,
// which translates what that mode covers itself (TranslateDialect).
void CopyCheckedIncludes(std::vector<std::string>* lines, const std::string& netlistFolder, const std::string& runFolder,
                         const std::vector<std::string>& ownCopies, std::vector<Notice>* notices,
                         const std::function<bool()>& stopped = {}, bool psMode = false);

}  // namespace sim
