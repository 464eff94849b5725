// Encrypted model files of the suite named by a netlist: ngspice gets a private clear copy of each
// for the run (a memory file where the system has them), and the copies go when the run ends.
#pragma once
#include <string>
#include <vector>

#include "simulator/modelcopy.h"
#include "simulator/prepare.h"

namespace sim {

// Points every include and library card of the netlist copy that names an encrypted model file
// at a clear copy made with the key file in keyFolder (see MakeModelCopy; a file copy goes into
// fallbackFolder). A file that cannot be decrypted gets an error notice and its card is left as
// it was. Returns the copies made, for RemoveModelCopies.
std::vector<ModelCopy> UseDecryptedModels(std::vector<std::string>* lines, const std::string& netlistFolder,
                                          const std::string& keyFolder, std::vector<Notice>* notices,
                                          const std::string& fallbackFolder = std::string());

}  // namespace sim
