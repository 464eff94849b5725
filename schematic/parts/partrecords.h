// Placed parts: the part record with its pins and options, the live part list of the current
// sheet, and the operations that create, copy, free, find, select and re-point parts.
#pragma once
#include "parts/symbols/symbolrecord.h"

struct NodeLabel;
struct CircuitBlock;
struct FileLink;

template <class T>
struct ObjectList {
  T* head;
  T* tail;
  int count;
};

struct PartPin {
  int node;          // -1 until the node numbering assigns one
  NodeLabel* label;  // not owned
};

struct PartOption {
  int ival;
  double dval;
  char* name;  // owned, may be null
};

constexpr int PART_OPTION_MINIMUM = 21;

struct PartRecord {
  SymbolRecord* symbol;  // not owned: an entry of the symbol table
  char symbolName[32];
  char reference[32];
  char value[64];
  char* parameterText[4];
  int parameterShown[4];
  char elementType[4];
  int region[4];    // x1, y1, x2, y2 relative to the position, scaled
  int position[2];  // x, y
  int rotationCount;
  int rotationSteps[8];
  int alternateView;
  int color;
  int selected;
  int disabled;
  float scale;
  PartPin* pins;
  int optionCount;
  PartOption* options;
  char* syntax;
  char* package;
  FileLink* modelLink;  // not owned
  CircuitBlock* owner;  // not owned
  PartRecord* next;
};

extern ObjectList<PartRecord> gPartList;
extern PartRecord* gSelectedPart;

void InitPartRecord(PartRecord* part);
PartRecord* NewPart();
void FreePartOptions(PartRecord* part);
int AllocatePartOptions(PartRecord* part, int n);
void FreePartContents(PartRecord* part);
int DeletePartRecord(PartRecord* part);
void RemovePartFromCircuit(PartRecord* part);
void FreeAllParts();
void FreePartList(PartRecord* chain, int* countRecord);
void ResetPartPins(PartRecord* part);

int CopyPartRecord(PartRecord* target, const PartRecord* source);
PartRecord* SnapshotParts(int* countOut);
int AppendPartsFromSnapshot(const PartRecord* array, int n);
void FreePartSnapshot(PartRecord* array, int n);

PartRecord* FindPartAtCursor();
PartRecord* FindPartByReference(const char* reference, const CircuitBlock* block);
int PartHasDeviceLetter(const PartRecord* part, const char* letter);

int SelectPart(PartRecord* part);
int DeselectPart();

int ScaleSymbolCoordinate(int value);
void ScaleSymbolPoint(int* x, int* y);
void RebuildPinsOfSymbolUsers(const SymbolRecord* symbol);
void RepointPartsToSymbol(const SymbolRecord* oldSymbol, SymbolRecord* newSymbol);
void ReplacePartSymbol(const SymbolRecord* oldSymbol, SymbolRecord* newSymbol);
int TrimSymbolName(char* name);
int ParsePartDescription(const char* text, PartRecord* part, char* symbolNameOut);
// A fresh pin array for the part's symbol (every node -1, no label); null when it has no pins.
PartPin* NewPartPins(const SymbolRecord* symbol);
