// Circuit blocks of a sheet: the first is the sheet's top-level circuit, every further one a
// subcircuit drawn inside its own area. Every object of the sheet points to its block.
#pragma once
#include "parts/designators.h"

struct PartRecord;
struct SymbolRecord;
struct SymbolDefinition;
struct CircuitNode;

struct SubcircuitParameter {
  char name[16];
  float value;
  char* description;  // owned, may be null
};

constexpr int MAX_BLOCK_PARAMETERS = 1000;
constexpr int BLOCK_AREA_MARGIN = 8;

struct CircuitBlock {
  int index;
  char* description;
  char name[64];
  int ioPinCount;
  PartRecord** ioPins;  // array owned, parts not
  int parameterCount;
  SubcircuitParameter* parameters;
  DesignatorCounters designators;
  int area[4];
  int border;
  int firstNode;
  int nodeCapacity;
  int nodeCount;
  CircuitNode* nodes;  // owned
  int renumber;
  int autoSymbol;
  int disabled;
  SymbolDefinition* symbolDefinition;  // owned, may be null
  SymbolRecord* blockSymbol;           // an entry of the symbol table, not owned
  CircuitBlock* next;
};

extern CircuitBlock* gBlockList;
extern CircuitBlock* gBlockListTail;
extern int gBlockCount;
extern CircuitBlock* gCurrentBlock;
extern int gBlockPinsChanged;

void InitCircuitBlock(CircuitBlock* block);
void ClearBlockParameters(CircuitBlock* block);
// Frees the block's parameters with their descriptions; the block has none afterwards.
void FreeBlockParameters(CircuitBlock* block);
// Gives destination its own copy of source's parameters (descriptions duplicated); what destination
// held before is not freed. None when the copy cannot be allocated.
void CopyBlockParameters(CircuitBlock* destination, const CircuitBlock* source);
CircuitBlock* NewCircuitBlock();
void ClearCircuitBlock(CircuitBlock* block);
int DeleteCircuitBlock(CircuitBlock* block);
void FreeCircuitBlocks();
int ResetCircuitBlocks();
void CopyCircuitBlock(CircuitBlock* destination, const CircuitBlock* source);
CircuitBlock* FindCircuitBlockByIndex(int index);
int CollectBlockIOPins();
int CompareIOPinParts(const PartRecord* a, const PartRecord* b);
void ComputeBlockArea();
void SelectBlockObjects();
int IsCircuitBlockEmpty(const CircuitBlock* block);
CircuitBlock* FindSubcircuitByName(const char* name, int* pageOut);
int CheckPointInBlockArea(int x1, int y1, int x2, int y2, int pageFlag, const char* objectText);
int CheckTopLevelObjectsInBlocks();
CircuitBlock* SnapshotCircuitBlocks(int* countOut, int* currentIndexOut);
int RestoreCircuitBlocks(CircuitBlock* snapshot, int count, CircuitBlock** newBlocks);
void FreeCircuitBlockSnapshot(CircuitBlock* snapshot, int count);
void FreeCircuitBlockChain(CircuitBlock* first, int* counter);
// Stores the live block list (head, tail, count) into the current page's record.
void StoreBlockListInPage();
