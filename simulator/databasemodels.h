// Model database entries named by a netlist (".INC/KRB <library> <model> [<position>]"): the
// suite's simulator reads the database itself; ngspice gets the model's text in a private file.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "simulator/modelcopy.h"
#include "simulator/prepare.h"

namespace sim {

// Points every ".INC/KRB" card of the netlist copy at a private copy (see MakeModelCopy; a file
// copy goes into fallbackFolder) holding the model's text from the database in databaseFolder. An
// entry that cannot be included gets an error notice and its card becomes a comment. Returns the
// copies made, for RemoveModelCopies.
std::vector<ModelCopy> UseDatabaseModels(std::vector<std::string>* lines, const std::string& databaseFolder,
                                         std::vector<Notice>* notices, const std::string& fallbackFolder = std::string());

// Writes a database model's text into stream: 1 written, else why not (the codes of the model
// database's netlist include). Set by the program (UseModelDatabaseReader), so that the bridge
// links the database reader only where it runs; without it the cards are left as they are.
using DatabaseModelWriter = int (*)(const char* folder, const char* library, const char* model, int position, FILE* stream);
extern DatabaseModelWriter gDatabaseModelWriter;
// Sets gDatabaseModelWriter to the model database reader of the schematic parts.
void UseModelDatabaseReader();

}  // namespace sim
