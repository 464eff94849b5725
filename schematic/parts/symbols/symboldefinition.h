// Symbol definitions: a short description of a symbol (name, texts, shape, pins with side and
// slot) from which a complete symbol with pins and draw commands is generated.
#pragma once
#include "parts/symbols/symbolrecord.h"

enum SymbolShape {
  SHAPE_RECTANGLE = 0,
  SHAPE_SQUARE = 1,
  SHAPE_CIRCLE = 2,
  SHAPE_GAIN = 3,
  SHAPE_FUNCTION = 4,
  SHAPE_AND = 5,
  SHAPE_OR = 6,
  SHAPE_BUFFER = 7,
  SHAPE_XOR = 8,
  SHAPE_RECTANGLE_HORIZONTAL = 9,
};

constexpr int PIN_SIDE_LEFT = 0;
constexpr int PIN_SIDE_RIGHT = 1;
constexpr int PIN_SIDE_TOP = 2;
constexpr int PIN_SIDE_BOTTOM = 3;

struct SymbolDefinitionPin {
  char name[16];
  int type;  // 0 standard, 1 inverted
  int side;
  int pos;
};

struct SymbolDefinition {
  char name[32];
  char description[64];
  char value[64];
  char package[32];
  char standardSymbol[32];
  int mode;
  int shape;
  int showPinName;
  int showPinOrder;
  int maxPins;
  int pinCount;
  int userPinSet;
  int fillColor;
  SymbolDefinitionPin* pins;
};

struct AutoShapeEntry {
  const char* text;
  int shape;
  int defaultPins;
};
constexpr int AUTO_SHAPE_COUNT = 10;
extern const AutoShapeEntry gAutoShapeList[AUTO_SHAPE_COUNT];

extern SymbolDefinition gSymbolDefinition;

void InitSymbolDefinition(SymbolDefinition* definition);
void FreeSymbolDefinition(SymbolDefinition* definition);
void CopySymbolDefinitionFields(SymbolDefinition* target, const SymbolDefinition* source);
SymbolDefinition* CloneSymbolDefinitionWithoutPins(const SymbolDefinition* source);
void ClearSymbolDefinitionPins(SymbolDefinition* definition);
int AssignDefaultSymbolPins();
int AssignRemainingSymbolPins(int first);
int SetSymbolDefinitionPinCount(int count);
SymbolRecord* GenerateDefaultSymbol();
// Keeps the pins of one side of a function shape inside its slots; returns the highest slot.
int NormalizeShapePinPositions(SymbolDefinition* definition, int side, int limit);
