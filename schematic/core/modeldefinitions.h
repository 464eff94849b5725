// The model definitions file QVPMODEL.DEF of the program folder: the SPICE model types that the
// import of models as user parts knows, read once from its section MODEL.
#pragma once
#include <cstdio>

constexpr int MAX_MODEL_DEFINITIONS = 100;

struct ModelDefinition {
  char name[16];      // the word of a .MODEL statement
  int field2;
  char typeText[16];  // handed to the importer; also the section listing the type's parameters
  int typeNumber;     // returned by each look-up
  int field5;
  int field6;         // at least parameterCount + 1
  int parameterCount;
  char shortText[4];
  void* parameterTable;  // filled by the importer; empty here
};

struct ModelDefinitionTable {
  ModelDefinition entries[MAX_MODEL_DEFINITIONS];
  int count;
  int loaded;
  FILE* file;  // stays open for the section look-ups
};

extern ModelDefinitionTable gModelDefinitions;

// 1 when the table holds at least one entry (read now or before); 0 after the reason was shown.
int LoadModelDefinitions();
// The type number of the named model type (any case), its type text copied into text (16 bytes);
// 0 and an empty text when the name is not in the table.
int FindModelDefinition(const char* name, char* text);
// Rewinds the open file to the line after the heading "[name]": 1, or 0 for an empty name or none.
int FindModelDefinitionsSection(const char* name);
// Closes the file and empties the table (end of the program, tests).
void FreeModelDefinitions();
