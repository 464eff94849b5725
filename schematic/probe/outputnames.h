// Output-variable names with a function prefix: DB[V(2)] or VDB(2) ask for a form (decibels,
// phase, magnitude...) of the complex variable V(2).
#pragma once

// The function's table index + 1 with its base variable in base (room for 64 characters); 0 for
// a null name. A name without a recognised prefix gives 3 (magnitude) and itself as base.
int ParseOutputFunctionName(const char* name, char* base);
// Table index of the prefix written before a '[', -1 when there is none.
int FindBracketFunctionPrefix(const char* name);
