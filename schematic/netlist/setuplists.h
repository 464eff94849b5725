// The two list kinds of the simulation setup.
#pragma once

// A list of numbers: count values held in room for capacity.
struct SetupValueList {
  int count;
  int capacity;
  double* items;
};

// A list of names or text lines: each entry an own copy or null (an empty line).
struct SetupVarList {
  int count;
  int capacity;
  char** items;
};
