// Schematic symbols in memory: the symbol record with its pins and parsed draw commands, and the
// operations that create, copy, compare, check and attach them.
#pragma once

struct PartRecord;

constexpr int MAX_DRAW_COMMANDS = 255;
constexpr int DRAW_COMMAND_PARAMS = 16;

// Symbol kinds.
constexpr int SYMBOL_KIND_GROUND = 1;
constexpr int SYMBOL_KIND_PART = 2;
constexpr int SYMBOL_KIND_HIDDEN = 3;
constexpr int SYMBOL_KIND_POWER_RAIL = 4;
constexpr int SYMBOL_KIND_IO_PIN = 5;
constexpr int SYMBOL_KIND_NODE_LABEL = 6;

// One parsed draw command (see drawcommands.h for the language).
struct DrawCommand {
  char letter;
  int count;                    // P and Z: numbers stored (twice the point count)
  int p[DRAW_COMMAND_PARAMS];
  char text[16];                // T only
};

struct SymbolPin {
  int kind;      // 1 top, 2 left, 3 bottom, 4 right; 5..8 the same with an inversion bubble
  int x;         // connection point (outer end of the pin line)
  int y;
  int end;       // inner end: a y for kinds 1, 3, 5, 7, an x for the others
  int number;    // -1 when none
  int reserved;  // carried unchanged through schematic files
  char name[16];
};

struct SymbolRecord {
  int index;
  int kind;
  int attributeMode;
  char name[32];
  char description[64];
  char value[64];
  char package[32];
  char referencePrefix[2];
  char spiceLetter[2];
  int region[4];  // x1, y1, x2, y2
  int pinCount;
  SymbolPin* pins;
  int commandCount;
  DrawCommand* commands;
  int rotatable;
  int secondViewKind;  // 0 none, 1 rotated view, 2 alternate view
  int secondCommandCount;
  DrawCommand* secondCommands;
  int secondRegion[4];
  SymbolPin* secondPins;
  char* bitmapPath;
  char* netlistTemplate;
  char* secondTemplate;
  int linkKind;
  char* linkFile;
  char* symbolFile;
};

extern int gSymbolRecordCount;

void InitSymbolPin(SymbolPin* pin);
void InitSymbolRecord(SymbolRecord* record);
SymbolRecord* NewSymbolRecord();
void ClearSymbolRecord(SymbolRecord* record);
void FreeSymbolRecord(SymbolRecord* record);
SymbolRecord* CloneSymbolRecord(const SymbolRecord* source);
int CopySymbolRecord(const SymbolRecord* source, SymbolRecord* target);
int SymbolsEqual(const SymbolRecord* a, const SymbolRecord* b);
int ValidateSymbol(SymbolRecord* record);
void AttachSymbolToPart(PartRecord* part, SymbolRecord* symbol);
int IsSymbolUsedByParts(const SymbolRecord* symbol);
void FillNameFromFileBase(const char* path, char* name);

// The symbol kind that library text gives a symbol name (ground, rail, I/O pin, node label, part).
int SymbolKindFromName(const char* name);
