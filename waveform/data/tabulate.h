// #TABULATE: single values a simulator prints into its listing (a name, an equals sign and the
// value, or a row of name and value), collected in listing order into data vectors of class 1
// (analysis OTHER) over the run number or over another collected variable.
#pragma once
#include "platform/wintypes.h"

struct TabulateEntry {
  char name[64];
  char xName[64];  // empty: over the run number
  TabulateEntry* next;
};

struct TabulateList {
  TabulateEntry* head;
  TabulateEntry* tail;
  int count;
};
extern TabulateList gTabulateList;
extern char gTabulateName[64];  // the name typed last in the Tabulate Variable dialog

struct DataVector;

void AddTabulateEntry(const char* upperLine);
void RunTabulateDirectives();
void FreeTabulateList();
TabulateEntry* FindTabulateRequest(const TabulateEntry* entry);
// The number of values collected from the listing stream (gListingFile); 0 when none.
int TabulateFromListing(const char* name, const char* xName);
DataVector* MakeTabulateVector(const char* name, DataVector* xVector, int collapseRepeats);
// Menu command Tools > Tabulate...
void TabulateVariable(HWND window);
