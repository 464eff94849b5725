// Complex values kept as two doubles, real part first: the constructors that the S-parameter
// import uses and the exponential, decimal logarithm and square root on such pairs.
#pragma once

void MakeComplex(double real, double imaginary, double* out);
// out = magnitude at the angle (degrees); returns the imaginary part.
double ComplexFromPolarDegrees(double magnitude, double degrees, double* out);
void ComplexExp(const double* in, double* out);
// (log10 |in|, the angle divided by ln 10), (100, 0) for 0.
void ComplexLog10(const double* in, double* out);
// A square root of in: the one with a negative real part when the imaginary part is negative and
// the real part is not, otherwise the one with a non-negative real part.
void ComplexSqrt(const double* in, double* out);
