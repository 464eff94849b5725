// #CALC: calculated vectors asked for by a listing or a script after the data is loaded, such as
// #CALC AC GAIN=V(OUT)/V(IN) DB[GAIN=V(OUT)/V(IN)] (the complex GAIN and its decibel form).
#pragma once

struct CalcDefinition {
  int analysis;         // 0..5 an analysis type, 6 the FFT slot, -1 every analysis
  int formIndex;        // the output variable form derived from the result, or -1
  char* expression;     // owned
  char resultName[64];  // name of the derived form vector
  char* written;        // the definition as written on the line (owned), for finding repeats
  CalcDefinition* next;
};

constexpr int CALC_SLOTS = 7;

extern CalcDefinition* gCalcDefinitions;
extern CalcDefinition* gCalcDefinitionsTail;
extern int gCalcDefinitionCount;
extern int gCalcSlotCounts[CALC_SLOTS];
extern char* gCalcXNames[CALC_SLOTS];
// Computes the FFT of a variable for "#CALC FFT" (set by the viewer's transform code).
extern int (*gCalcFftHook)(const char* variable);

void ParseCalcDirective(char* line);
int AddCalcDefinition(const char* text, int analysis);
CalcDefinition* FindCalcDefinition(const char* text, int analysis);
int ParseCalcFormSyntax(const char* text, char* expression, char* resultName);
void RunCalcDirectives();
void FreeCalcDefinitions();
void ResetCalcDefinitions();
