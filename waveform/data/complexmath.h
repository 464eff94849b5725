// Complex values as (real, imaginary) pairs and the small helpers of complex arithmetic that the
// viewer shares (magnitude, phase, arithmetic on pairs, polar to rectangular, phase unwrapping).
// They need nothing of the data store, so code outside the viewer can link them alone.
#pragma once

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
