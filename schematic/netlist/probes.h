// Probe variables in netlist texts: output variables recognised in tokens and expressions, and
// the .PROBE lines for the variables that the sheet's #AUTOPLOT and #CALC directives use.
#pragma once
#include <cstddef>
#include <cstdio>

constexpr int PROBE_NAME_SIZE = 72;  // names of at most 71 characters
constexpr int MAX_PROBE_VARIABLES = 64;

// What follows the first '{' up to the next '}' (or the end) into out (room for size
// characters); 1 when that is not empty.
int ExtractBracedExpression(const char* text, char* out, size_t size);
// 1 for V(..), I(..), D(..), B(..), H(..); 2 for I1( .. IS( forms; 0 otherwise.
int IsProbeOutputVariable(const char* text);
// 1 with the variable a token probes in out (room for 64 characters), else 0.
int ProbeVariableOfToken(const char* token, char* out);

// The expression scanner: a copy of the expression, upper-cased, consumed token by token.
void StartExpressionScan(const char* expression);
// 1 a variable (in out, room for 72 characters), -1 the end of the text, 0 any other token.
int ScanProbeExpressionToken(char* out);
// 1 with the next variable in out, 0 at the end.
int NextExpressionVariable(char* out);

extern char gProbeVariables[MAX_PROBE_VARIABLES][PROBE_NAME_SIZE];
extern int gProbeVariableCount;
int CollectDirectiveProbeVariables(const char* line);
void WriteDirectiveProbeLine(FILE* stream, const char* line);
// The .PROBE lines of the current page's directive texts (only while the save setup asks for the
// autoplot variables).
void WriteAutoplotProbeLines(FILE* stream);
