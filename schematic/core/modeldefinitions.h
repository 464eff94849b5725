// The model definitions file QVPMODEL.DEF of the program folder: the SPICE model types that the
// import of models as user parts knows, read once from its section MODEL.
#pragma once

constexpr int MAX_MODEL_DEFINITIONS = 100;

struct ModelDefinition {
  char name[16];      // the type word of a .MODEL statement
  int kind;
  char typeText[16];  // handed to the importer; names the section of the type's parameters
  int typeNumber;     // returned by each look-up
  int field5;
  int field6;
  int parameterCount;
  char shortText[4];
  void* parameters;   // the parameter table, not read here
};

struct ModelDefinitions {
  int loaded;
  int count;
  ModelDefinition entries[MAX_MODEL_DEFINITIONS];
};

extern ModelDefinitions gModelDefinitions;

// 1 when the definitions are loaded (at once when they already are), 0 after the message.
int LoadModelDefinitions();
// The type number of a type word (any case) with its type text, 0 and an empty text when unknown.
int FindModelDefinition(const char* typeName, char* text);
// Rewinds the definitions file to the line of the section "[name]"; 0 when there is none.
int FindModelDefinitionsSection(const char* name);
// Closes the file and forgets the table (the next load reads the file again).
void FreeModelDefinitions();
