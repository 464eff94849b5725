// The Touchstone reader: network parameters of a 1- to 4-port device over frequency (.S1P to
// .S4P) become AC data: a real FREQ vector and one complex vector per matrix element.
#pragma once

constexpr int MAX_TOUCHSTONE_POINTS = 16000;

// Returns the number of parameter vectors added (FREQ not counted). takeInfo: old data were
// cleared, so the file's captions become the plot's.
int ReadTouchstoneFile(const char* fileName, int takeInfo);
