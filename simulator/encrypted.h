// Encrypted model files of the suite named by a netlist: ngspice gets a private clear copy of each
// for the run, and the copies go when the run ends.
#pragma once
#include <string>
#include <vector>

#include "simulator/prepare.h"

namespace sim {

// Points every include and library card of the netlist copy that names an encrypted model file
// at a clear copy made with the key file in keyFolder (mode 0600, in $TMPDIR or the system's
// temporary folder). A file that cannot be decrypted gets an error notice and its card is left as
// it was. Returns the copies made, for RemoveDecryptedModels.
std::vector<std::string> UseDecryptedModels(std::vector<std::string>* lines, const std::string& netlistFolder,
                                            const std::string& keyFolder, std::vector<Notice>* notices);
void RemoveDecryptedModels(std::vector<std::string>* copies);

}  // namespace sim
