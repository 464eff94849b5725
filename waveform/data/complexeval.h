// The complex expression evaluator and the real forms of a stored complex vector (decibels,
// phase, group delay, dBm, integrated noise ...); the complex helpers are in complexmath.h.
#pragma once
#include "data/complexmath.h"
#include "data/store.h"

// Evaluates the token list at the context's point as a complex value: 1 with the result, 0
// after a parse error (outputs untouched).
int EvaluateComplexExpression(double* re, double* im);

// Real form vectors of a complex vector (forms 0..12 of the output variable forms).
DataVector* MakeComplexFormVector(DataVector* vector, const char* sourceName, int form, int dataClass,
                                  int analysisType, const char* resultName, DataVector* xVector);
DataVector* MakeAcFormVectorInClass(DataVector* vector, const char* sourceName, int form, int dataClass);
DataVector* MakeAcFormVector(DataVector* vector, const char* sourceName, int form);
// The form of n points (re, im over x) into out; x may be null for forms that do not need it.
// Returns the number of result points (0 for a form that cannot be computed).
int ComputeComplexForm(const double* re, const double* im, const double* x, int n, int form, double* out);
