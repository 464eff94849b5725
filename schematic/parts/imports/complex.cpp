/*
 * Works on complex values stored as two adjacent doubles. The exponential and logarithm hand over
 * to the ComplexPair versions, while the square root is worked out here by cases. Inputs are read
 * before out is written, so in and out may be the same array.
 */
#include "parts/imports/complex.h"

#include <cmath>

#include "waveform/data/complexmath.h"

void MakeComplex(double real, double imaginary, double* out) {
  out[0] = real;
  out[1] = imaginary;
}

double ComplexFromPolarDegrees(double magnitude, double degrees, double* out) {
  const double a = degrees * 3.141592653589793 / 180;
  out[0] = magnitude * std::cos(a);
  out[1] = magnitude * std::sin(a);
  return out[1];
}

void ComplexExp(const double* in, double* out) {
  const ComplexPair z = ComplexExp(ComplexPair{in[0], in[1]});
  out[0] = z.re;
  out[1] = z.im;
}

// The viewer's logarithm: a negative real number has the angle pi, scaled like the magnitude, so
// that 10 to the power of the result gives the number back.
void ComplexLog10(const double* in, double* out) {
  const ComplexPair z = ComplexLog10(ComplexPair{in[0], in[1]});
  out[0] = z.re;
  out[1] = z.im;
}

void ComplexSqrt(const double* in, double* out) {
  const double x = in[0], y = in[1];
  const double m = std::sqrt(x * x + y * y);
  double re = 0, im = 0;
  if (x == 0) {
    if (y > 0) re = im = std::sqrt(y / 2);
    else if (y < 0) {
      im = std::sqrt(-y / 2);
      re = -im;
    }
  } else if (x < 0) {
    if (y == 0) im = std::sqrt(-x);
    else {
      // For x < 0 the imaginary part is found first, because m - x then adds two magnitudes and
      // loses no digits: -3+4i gives m = 5, w = 2 and the root 1+2i.
      double w = std::sqrt((m - x) / 2);
      if (y < 0) w = -w;
      re = y / (2 * w);
      im = w;
    }
  } else if (y == 0) {
    re = std::sqrt(x);
  } else {
    double w = std::sqrt((m + x) / 2);
    // The sign moves to the real part: 3-4i gives w = -2 and the root -2+1i.
    if (y < 0) w = -w;
    re = w;
    im = y / (2 * w);
  }
  out[0] = re;
  out[1] = im;
}
