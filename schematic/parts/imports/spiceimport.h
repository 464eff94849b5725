// Import of one model of a SPICE model file as a user part: the scan of the file's .MODEL and
// .SUBCKT statements, the "User Part Import Model" dialog and the part's default symbol.
#pragma once
#include <cstdio>

#include "parts/symbols/symbolrecord.h"
#include "parts/userparts/userpartfile.h"
#include "platform/wintypes.h"

constexpr int IMPORT_MAX_MODELS = 2000;
constexpr int IMPORT_MAX_NODES = 64;

struct ImportedModelPin {
  char name[16];
  char symbolPinName[16];
  int reserved;
};

struct ImportedModelEntry {
  int typeNumber;  // 0 subcircuit (or a model type the definitions do not know), -1 invalid
  char typeText[16];
  char name[64];
  char symbolName[32];
  char deviceLetter[2];
  int pinCount;    // the subcircuit's nodes
  int nodeCount;   // of them held in nodes (at most IMPORT_MAX_NODES)
  ImportedModelPin* nodes;
  long linePosition;
};

struct ImportModelTable {
  char path[512];
  int count;
  ImportedModelEntry entries[IMPORT_MAX_MODELS];
  int selected;
  ImportedModelEntry working;
  ImportedModelPin workingNodes[IMPORT_MAX_NODES];
  int workingIndex;
  int inBlockComment;
  std::FILE* file;  // the temporary copy being scanned
  // Options of the dialog.
  int linkToFile;
  int includeEntireFile;
  int assignDefaultSymbol;
  int useNodeNamesAsPins;
  char partName[64];
  SymbolRecord symbol;
};

extern ImportModelTable gImportModelTable;

// Scans the open copy: the number of statements listed, -1 when refused.
int ScanModelFile();
// 1 read to its .ENDS, -1 the file ended first, 0 the line names no subcircuit.
int ParseSubcircuitHeader(const char* line);
// 1 a comment line, 2 a "*$" key line, 0 otherwise; keeps the block-comment state.
int IsModelCommentLine(const char* line);
// Runs PART_IMPORT_DLG over the scanned entries: 1 Create Part, 0 cancelled, -1 not shown.
int RunPartImportDialog(HWND owner);
int AssignDefaultImportSymbol();
// Fills the part from the selected entry, the options and the default symbol (the model text read
// from the temporary copy when it is copied): 1 when filled.
int BuildImportedUserPart(UserPart* part);
// Releases the node arrays of the scanned entries.
void FreeImportedModels();
