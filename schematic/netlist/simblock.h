// The SIMULATION block of the schematic text file: the document's simulation setup written after
// the sheets and read back with the schematic file's tokenizer and error reporting.
#pragma once
#include "netlist/setuplists.h"

// Writes the block to gSchematicFile: 1 when its first line could not be written, else 0.
int WriteSimulationBlock();
// Reads the block after its "<SIMULATION>" line: 0 after "</SIMULATION>", negative when the file
// ends inside the block (reported as "Error %d reading simulation setup").
int ReadSimulationBlock();

// The list that follows a list's own tag line; negative at the end of the file.
int ReadSetupValueList(SetupValueList* list);
int ReadSetupVarList(SetupVarList* list);
void WriteSetupValueList(const SetupValueList* list, const char* tag);
void WriteSetupVarList(const SetupVarList* list, const char* tag);
