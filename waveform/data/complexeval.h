// Complex values: the small helpers the viewer shares (magnitude, phase, arithmetic on pairs,
// polar to rectangular, phase unwrapping), the complex expression evaluator, and the real forms
// of a stored complex vector (decibels, phase, group delay, dBm, integrated noise ...).
#pragma once
#include "data/store.h"

struct ComplexPair {
  double re;
  double im;
};

// Helpers of complex arithmetic.
ComplexPair ComplexExp(ComplexPair z);
ComplexPair ComplexLog10(ComplexPair z);  // (100, 0) for 0
ComplexPair ComplexLog(ComplexPair z);    // (100, 0) for 0
ComplexPair ComplexSqrt(ComplexPair z);
// op: '*', '+', '-', '/' or 'i' (the conjugate of a over its magnitude).
void ApplyComplexOperator(char op, const ComplexPair* a, const ComplexPair* b, ComplexPair* out);
double ComplexMagnitude(ComplexPair z);
double ComplexPhaseRadians(ComplexPair z);
double ComplexPhaseDegrees(ComplexPair z);
double ComplexMagnitudeOrZero(double re, double im);
double ComplexPhaseOrZero(double re, double im);
void ComplexToMagnitudePhase(double re, double im, double* magnitude, double* degrees);
void PolarToRectangularArrays(double* magnitude, double* degrees, int n);
double UnwrapPhaseStep(double degrees, double previousUnwrapped, double* offset);
double CopySign(double a, double b);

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
