// What a click on the sheet names for probing: a node label, a wire, a part pin or a part body of
// the top-level circuit block.
#pragma once

struct ProbePick {
  int kind;          // 0 nothing, 1 node (label or wire), 2 pin or part body
  int pin;           // the pin's index; -1 for a node, see PickSheetTarget for a body
  char node[64];     // the node's name (a label's name where one is attached)
  char device[64];   // the SPICE device name of the part
};

// Picks at a snapped world point in gCurrentBlock (whose node table is loaded). A part body gives
// pin 0 and its node when bodyAsFirstPin is set (waveform probe), else pin -1 and no node (bias
// probe). Nothing found beeps.
int PickSheetTarget(int x, int y, int bodyAsFirstPin, ProbePick* out);

// The SPICE name of a part: its reference, or the element letter and the upper-cased reference
// when the letter is set and differs from the reference's first character.
void FormDeviceName(const char* reference, const char* elementType, char* out, int size);

// Puts the sheet window into a probe state (50 waveforms, 51 DC bias) on the page's top-level
// circuit: status panes, probe cursor rules and edge auto-scroll on (its value before is kept in
// savedAutoScroll).
void EnterSheetProbeState(int editState, const char* modeText, int* savedAutoScroll);
