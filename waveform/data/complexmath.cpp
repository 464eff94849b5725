/*
 * Arithmetic on complex pairs, with special values for zero or nearly zero input where a logarithm
 * or an angle would be useless. The functions keep no state: UnwrapPhaseStep has its caller carry
 * the offset and the previous result from point to point.
 */
#include "data/complexmath.h"

#include <cmath>
#include <complex>

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

// ---- Helpers ------------------------------------------------------------------------------

ComplexPair ComplexExp(ComplexPair z) {
  double m = std::exp(z.re);
  return {m * std::cos(z.im), m * std::sin(z.im)};
}

// The angle is atan2's for every z, so a negative real number has the angle pi (its logarithm
// is complex). The decimal logarithm keeps that angle in radians, as ngspice gives it.
ComplexPair ComplexLog(ComplexPair z) {
  double m = ComplexMagnitude(z);
  if (m == 0) return {100, 0};
  return {std::log(m), std::atan2(z.im, z.re)};
}

ComplexPair ComplexLog10(ComplexPair z) {
  double m = ComplexMagnitude(z);
  if (m == 0) return {100, 0};
  return {std::log10(m), std::atan2(z.im, z.re)};
}

ComplexPair ComplexSqrt(ComplexPair z) {
  std::complex<double> root = std::sqrt(std::complex<double>(z.re, z.im));
  return {root.real(), root.imag()};
}

// The result pair is complete before it is stored, so out may be the same object as a or b. An
// unknown op leaves *out unchanged.
void ApplyComplexOperator(char op, const ComplexPair* a, const ComplexPair* b, ComplexPair* out) {
  switch (op) {
    case '*': *out = {a->re * b->re - a->im * b->im, a->re * b->im + a->im * b->re}; break;
    case '+': *out = {a->re + b->re, a->im + b->im}; break;
    case '-': *out = {a->re - b->re, a->im - b->im}; break;
    case '/': {
      // (1, 2) / (3, 4) has d = 25 and gives (11 / 25, 2 / 25) = (0.44, 0.08).
      double d = b->re * b->re + b->im * b->im;
      *out = {(a->re * b->re + a->im * b->im) / d, (a->im * b->re - a->re * b->im) / d};
      break;
    }
    case 'i': {
      double m = ComplexMagnitude(*a);
      *out = {a->re / m, -a->im / m};
      break;
    }
    default: break;
  }
}

double ComplexMagnitude(ComplexPair z) { return std::sqrt(z.re * z.re + z.im * z.im); }

double ComplexPhaseRadians(ComplexPair z) { return ComplexMagnitude(z) < 1e-20 ? 0 : std::atan2(z.im, z.re); }

double ComplexPhaseDegrees(ComplexPair z) { return ComplexPhaseRadians(z) * 180 / kPi; }

double ComplexMagnitudeOrZero(double re, double im) {
  double m = std::sqrt(re * re + im * im);
  return m < 1e-37 ? 0 : m;
}

double ComplexPhaseOrZero(double re, double im) {
  return std::sqrt(re * re + im * im) < 1e-30 ? 0 : std::atan2(im, re) * 57.29577951308232;
}

void ComplexToMagnitudePhase(double re, double im, double* magnitude, double* degrees) {
  *magnitude = ComplexMagnitudeOrZero(re, im);
  *degrees = ComplexPhaseOrZero(re, im);
}

// Works in place: afterwards magnitude holds the real parts and degrees the imaginary parts.
void PolarToRectangularArrays(double* magnitude, double* degrees, int n) {
  for (int i = 0; i < n; ++i) {
    double m = magnitude[i], d = degrees[i] * 0.017453292519943295;
    magnitude[i] = m * std::cos(d);
    degrees[i] = m * std::sin(d);
  }
}

// A zero b counts as positive, and a zero a comes back unchanged.
double CopySign(double a, double b) {
  if (a == 0) return a;
  return b >= 0 ? std::fabs(a) : -std::fabs(a);
}

// Compares the raw angle with the previous raw one and shifts the offset by one turn after a jump
// of over 180. From 170 to -170, d is -340, the offset becomes 360 and the result is 190.
double UnwrapPhaseStep(double degrees, double previousUnwrapped, double* offset) {
  double d = degrees - (previousUnwrapped - *offset);
  if (std::fabs(d) > 180) *offset -= CopySign(360, d);
  return degrees + *offset;
}
