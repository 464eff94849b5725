// Digital primitives placed as U devices: the U Logic Symbol dialog, the symbol name formed from the
// primitive and its sizes, and the generators of gate, buffer, register and decoder symbols.
#pragma once
#include <string>
#include "parts/symbols/symbolrecord.h"
#include "platform/wintypes.h"

constexpr int ULOGIC_PRIMITIVE_COUNT = 33;

struct ULogicPrimitive {
  const char* name;
  int type;
  const char* option1Label;
  int option1Default;
  const char* option2Label;
  int option2Default;
};

extern const ULogicPrimitive kULogicPrimitives[ULOGIC_PRIMITIVE_COUNT];

struct ULogicSelection {
  int type;  // -1 none
  char primitive[16];
  int optionCount;
  int option1Default, option1;
  char option1Label[16];
  int option2Default, option2;
  char option2Label[16];
  char symbolName[32];
};

extern ULogicSelection gULogicSelection;

int ChooseULogicSymbolPart(HWND owner);
SymbolRecord* GetULogicSymbol(HWND owner);
int RunULogicSymbolDialog(HWND owner);
void ResetULogicSelection();
// Chooses list entry of the primitive table: type, name, options and their defaults.
void SelectULogicPrimitive(int entry);
void SetULogicOptions();
void ComposeULogicSymbolName();
SymbolRecord* GenerateULogicSymbol();
int BitsNeeded(int n);
// The draw-command text a generator gives the current selection (pins and region go to symbol).
std::string GenerateGateSymbol(SymbolRecord* symbol);
std::string GenerateBufferSymbol(SymbolRecord* symbol);
std::string GenerateRegisterSymbol(SymbolRecord* symbol);
std::string GenerateDecoderSymbol(SymbolRecord* symbol);
