// Output variable names: their forms (VDB(OUT), DB[X]), the kind of quantity a name denotes,
// the analysis implied by a sweep name, ammeter currents and the sample derivative.
#pragma once

extern const char* const gOutputFormNames[23];

int FindFunctionPrefix(const char* form);
int ParseFormPrefix(const char* name);
int GetOutputVariablePrefixLength(const char* name);
int SplitOutputVariableForm(const char* name, char* base);
int MakeOutputVariableFormName(const char* base, int form, char* out);
int GetXVariableKind(const char* name);
int ClassifyVariableName(int analysisType, const char* name);
int ConvertAmmeterCurrentName(char* name);
void DifferentiateSamples(const double* x, const double* y, double* out, int n);
// SPICE3 variable names (out(0)..., v1#branch, @q1[ic]) in the viewer's form; out holds 64.
void ConvertSpice3VariableName(const char* name, const char* type, int analysisType, char* out);
