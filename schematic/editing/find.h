// Find: parts by reference or value, labels, texts and subcircuits, on the current sheet or on all
// sheets, continuing after the last match.
#pragma once
#include "platform/wintypes.h"

struct CircuitBlock;

struct FindOptions {
  char text[128];
  int kind;  // 0 part, 1 value, 2 label, 3 node number, 4 text, 5 subcircuit
  int startNew;
  int findAndSelect;
  int selectAll;
  int searchSubcircuits;
  int searchAllSheets;
  int showCoordinates;
  int exactMatch;
  int index;  // remembered index after the last match, -1 none
  int page;   // remembered page, -1 none
};
extern FindOptions gFindOptions;
extern int gFindHitCount;
extern CircuitBlock* gFoundSubcircuit;

int FindNext();
bool TextMatches(const char* text, const char* search, int exact);
