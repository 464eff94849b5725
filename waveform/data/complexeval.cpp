/*
 * Runs a compiled expression over a block of points in complex arithmetic, and turns stored
 * complex vectors into real ones such as decibels, phase or group delay. EvaluateComplexExpression
 * compiles the token list and runs it for a single point through RunComplexProgram, a stack
 * machine whose operands are blocks of real and imaginary parts. The other path goes through
 * MakeComplexFormVector, which reads a vector's data, has ComputeComplexForm convert it and adds
 * the result to the store. The block buffers are static and shared by successive runs, so one run
 * must finish before another begins.
 */
#include "data/complexeval.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

#include "data/exprprogram.h"
#include "data/names.h"
#include "data/probe.h"
#include "viewer/messages.h"
#include "viewer/text.h"

using namespace wv;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLn10 = 2.302585092994046;

std::complex<double> ToStd(ComplexPair z) { return {z.re, z.im}; }
ComplexPair FromStd(std::complex<double> z) { return {z.real(), z.imag()}; }

}  // namespace

// ---- The complex evaluator ----------------------------------------------------------------

namespace {

// Functions with a real result, such as magnitude and phase, return it in re with im 0, so the
// next step can go on working with a pair. The phase is in radians here, whereas the phase forms
// of ComputeComplexForm are in degrees.
ComplexPair ComplexFunction(int function, ComplexPair z) {
  std::complex<double> c = ToStd(z);
  switch (function) {
    case FN_M: return {ComplexMagnitude(z), 0};
    // There is no floor as in ComputeComplexForm: a zero value gives minus infinity.
    case FN_DB: return {20 * std::log10(ComplexMagnitude(z)), 0};
    case FN_P: return {ComplexPhaseRadians(z), 0};
    case FN_R: return {z.re, 0};
    case FN_IMG: return {z.im, 0};
    case FN_EXP: return ComplexExp(z);
    case FN_SQRT: return ComplexSqrt(z);
    // (3, 4) gives (9 - 16, 2 * 12) = (-7, 24).
    case FN_SQR: return {z.re * z.re - z.im * z.im, 2 * z.re * z.im};
    case FN_LOG10: return ComplexLog10(z);
    case FN_LOG: return ComplexLog(z);
    // The imaginary part is dropped: (3, 4) becomes (0, 3).
    case FN_JCMPLX: return {0, z.re};
    // The functions of real arguments with their complex meanings: ABS(V(OUT)) of AC data is
    // the magnitude, COS of a complex value the complex cosine.
    case FN_ABS: return {ComplexMagnitude(z), 0};
    case FN_COS: return FromStd(std::cos(c));
    case FN_SIN: return FromStd(std::sin(c));
    case FN_TAN: return FromStd(std::tan(c));
    case FN_COSH: return FromStd(std::cosh(c));
    case FN_SINH: return FromStd(std::sinh(c));
    case FN_TANH: return FromStd(std::tanh(c));
    case FN_ACOS: return FromStd(std::acos(c));
    case FN_ASIN: return FromStd(std::asin(c));
    case FN_ATAN: return FromStd(std::atan(c));
    case FN_POW10: return FromStd(std::exp(c * kLn10));
    default: return z;  // ROUND, TRUNC, URAMP, DIFF and the running statistics
  }
}

// A view of one operand that owns nothing: the pointers lead either into a variable slot's stored
// values or into the run's own buffers.
struct ComplexBlock {
  const double* re;
  const double* im;
};

// Points straight into the slot when the whole block lies within the stored points, which saves a
// copy. Otherwise it fills the caller's buffers, with infinity in both parts if the variable
// cannot be loaded.
ComplexBlock VariableBlock(DataVector* vector, long long first, int count, double* ownRe, double* ownIm) {
  int index = LoadExpressionVariable(vector, true);
  if (index < 0) {
    std::fill(ownRe, ownRe + count, std::numeric_limits<double>::infinity());
    std::fill(ownIm, ownIm + count, std::numeric_limits<double>::infinity());
    return {ownRe, ownIm};
  }
  const ExpressionVariableSlot& slot = gExpressionContext.slots[index];
  if (first + count <= slot.pointCount) return {slot.values + first, slot.imaginary + first};
  for (int k = 0; k < count; ++k) {
    // Points past the end repeat the last stored one: with 10 points, first 8 and count 4, the
    // block holds points 8, 9, 9, 9.
    long long i = std::min<long long>(first + k, slot.pointCount - 1);
    ownRe[k] = slot.values[i];
    ownIm[k] = slot.imaginary[i];
  }
  return {ownRe, ownIm};
}

}  // namespace

// Stack entry i owns two stretches of kExpressionBlock doubles, so count must not exceed
// kExpressionBlock and program.depth must cover the highest stack the steps reach.
void RunComplexProgram(const ExpressionProgram& program, long long first, int count, double* re, double* im) {
  static std::vector<double> buffers;
  int depth = std::max(program.depth, 1);
  std::size_t need = static_cast<std::size_t>(depth) * 2 * kExpressionBlock;
  // Growing may move the storage, so it has to happen before the steps take pointers into it.
  if (buffers.size() < need) buffers.resize(need);
  ComplexBlock values[MAX_EXPRESSION_TOKENS];
  int sp = 0;
  // Entry 3, for example, keeps its real parts at 6 * kExpressionBlock and its imaginary parts at
  // 7 * kExpressionBlock.
  auto ownRe = [&](int i) { return buffers.data() + static_cast<std::size_t>(2 * i) * kExpressionBlock; };
  auto ownIm = [&](int i) { return buffers.data() + static_cast<std::size_t>(2 * i + 1) * kExpressionBlock; };
  for (const ProgramStep& s : program.steps) {
    switch (s.op) {
      case OP_CONSTANT: {
        double* r = ownRe(sp);
        double* i = ownIm(sp);
        std::fill(r, r + count, s.constant);
        std::fill(i, i + count, 0.0);
        values[sp++] = {r, i};
        break;
      }
      case OP_VARIABLE:
        values[sp] = VariableBlock(s.vector, first, count, ownRe(sp), ownIm(sp));
        ++sp;
        break;
      case OP_NEGATE:
      case OP_FUNCTION: {
        // The operand may be a view of a variable's stored values, so the result goes to the
        // entry's own buffers and the stored data stays unchanged. When the operand already lies
        // there, the loop still works, since z takes both parts before either is overwritten.
        ComplexBlock a = values[sp - 1];
        double* r = ownRe(sp - 1);
        double* i = ownIm(sp - 1);
        for (int k = 0; k < count; ++k) {
          ComplexPair z{a.re[k], a.im[k]};
          // Subtracting from 0 turns an imaginary 0 into +0, where a unary minus would give -0.
          // Negating (1, 0) thus has the phase +pi and not -pi.
          ComplexPair out = s.op == OP_NEGATE ? ComplexPair{0 - z.re, 0 - z.im} : ComplexFunction(s.function, z);
          r[k] = out.re;
          i[k] = out.im;
        }
        values[sp - 1] = {r, i};
        break;
      }
      default: {
        // The left operand lies below the right one. The result replaces the left entry and the
        // stack shrinks by one, so for a - b the entries 0 and 1 become entry 0.
        ComplexBlock a = values[sp - 2], b = values[sp - 1];
        double* r = ownRe(sp - 2);
        double* i = ownIm(sp - 2);
        char op = s.op == OP_ADD ? '+' : s.op == OP_SUBTRACT ? '-' : s.op == OP_MULTIPLY ? '*' : '/';
        for (int k = 0; k < count; ++k) {
          ComplexPair x{a.re[k], a.im[k]}, y{b.re[k], b.im[k]}, out{};
          ApplyComplexOperator(op, &x, &y, &out);
          r[k] = out.re;
          i[k] = out.im;
        }
        values[sp - 2] = {r, i};
        --sp;
      }
    }
  }
  // A program without steps leaves the outputs as they were.
  if (sp > 0) {
    std::copy(values[0].re, values[0].re + count, re);
    std::copy(values[0].im, values[0].im + count, im);
  }
}

// Runs the block evaluator with a block of one point, the context's pointIndex.
int EvaluateComplexExpression(double* re, double* im) {
  ExpressionProgram program;
  if (!CompileExpression(1, &program)) return 0;
  RunComplexProgram(program, gExpressionContext.pointIndex, 1, re, im);
  return 1;
}

// ---- Forms of complex vectors -----------------------------------------------------------------

int ComputeComplexForm(const double* re, const double* im, const double* x, int n, int form, double* out) {
  if (n < 1 || form < 0 || form > 12) return 0;
  auto magnitude = [&](int k) { return ComplexMagnitudeOrZero(re[k], im[k]); };
  // The floor keeps the logarithms finite: a zero magnitude comes out as 20 * log10(1e-100) =
  // -2000 dB.
  auto floored = [&](int k) { return std::max(magnitude(k), 1e-100); };
  auto unwrapped = [&](std::vector<double>* phase) {
    double offset = 0, previous = 0;
    phase->resize(static_cast<std::size_t>(n));
    // The chained assignment stores the unwrapped phase and also keeps it as the reference for the
    // next point. The first point is compared with 0, so it stays within -180 to 180 degrees.
    for (int k = 0; k < n; ++k) previous = (*phase)[static_cast<std::size_t>(k)] =
                                    UnwrapPhaseStep(ComplexPhaseOrZero(re[k], im[k]), previous, &offset);
  };
  switch (form) {
    case 0: for (int k = 0; k < n; ++k) out[k] = 20 * std::log10(floored(k)); return n;
    case 1: {
      std::vector<double> phase;
      unwrapped(&phase);
      std::copy(phase.begin(), phase.end(), out);
      return n;
    }
    case 2: for (int k = 0; k < n; ++k) out[k] = magnitude(k); return n;
    case 3: for (int k = 0; k < n; ++k) out[k] = ComplexPhaseOrZero(re[k], im[k]); return n;
    case 4: std::copy(re, re + n, out); return n;
    case 5: std::copy(im, im + n, out); return n;
    case 6:
    case 7: {
      if (!x) return 0;
      std::vector<double> phase;
      unwrapped(&phase);
      // The slope has to be in radians, because group delay is -(1 / 2 pi) times the derivative of
      // the phase over frequency.
      for (double& p : phase) p *= kPi / 180;
      DifferentiateSamples(x, phase.data(), out, n);
      for (int k = 0; k < n; ++k) {
        double g = -(1 / (2 * kPi)) * out[k];
        // Form 7 is the reciprocal of form 6. Where the delay is within 1e-29 of zero the result
        // is held at 1e29, which avoids a division by zero.
        out[k] = form == 6 ? g : (std::fabs(g) > 1e-29 ? 1 / g : 1e29);
      }
      return n;
    }
    case 8: for (int k = 0; k < n; ++k) out[k] = 10 * std::log10(floored(k) / 0.001); return n;
    case 9:
      for (int k = 0; k < n; ++k) {
        // Magnitude 1 gives v * v = 0.5, then 0.5 / 50 / 0.001 = 10, and so a result of 10.
        double v = floored(k) / std::sqrt(2.0);
        out[k] = 10 * std::log10((v * v / 50) / 0.001);
      }
      return n;
    case 10: {
      if (!x) return 0;
      double sum = 0;
      out[0] = 0;
      for (int k = 1; k < n; ++k) {
        double a = magnitude(k - 1), b = magnitude(k);
        // Trapezoid rule on the squared magnitude, with the root of the running sum as output:
        // magnitude 3 at x = 0 and x = 4 adds 9 * 4 = 36 and gives 6.
        sum += (a * a + b * b) / 2 * (x[k] - x[k - 1]);
        out[k] = std::sqrt(sum);
      }
      return n;
    }
    case 11: for (int k = 0; k < n; ++k) out[k] = 20 * std::log10(floored(k) / std::sqrt(2.0)); return n;
    // Only form 12 gets here, as the range check has refused larger numbers. The factor 1e6 adds
    // 120 dB to the result of form 11.
    default: for (int k = 0; k < n; ++k) out[k] = 20 * std::log10(floored(k) / std::sqrt(2.0) * 1e6); return n;
  }
}

DataVector* MakeComplexFormVector(DataVector* vector, const char* sourceName, int form, int dataClass,
                                  int analysisType, const char* resultName, DataVector* xVector) {
  if (form < 0 || !vector) return nullptr;
  // A negative filePos means that the data is not in the store yet. The point count is read after
  // this load.
  if (vector->filePos < 0 && !LoadProbeVector(vector, sourceName)) return nullptr;
  int n = vector->pointCount;
  if (n < 1 || form > 12) return nullptr;
  DataVector* x = xVector ? xVector : vector->xVector;
  bool needsX = form == 6 || form == 7 || form == 10;
  if (needsX && (!x || x->pointCount < 1)) return nullptr;
  std::vector<double> re, im, xs, result;
  try {
    re.resize(static_cast<std::size_t>(n));
    im.resize(static_cast<std::size_t>(n));
    result.resize(static_cast<std::size_t>(n));
    // X may have more points than the vector, so its buffer takes the larger count.
    if (needsX) xs.resize(static_cast<std::size_t>(std::max(n, x->pointCount)));
  } catch (const std::bad_alloc&) {
    ShowViewerError(0, "Cannot allocate memory for complex data arrays");
    return nullptr;
  }
  int read;
  if (vector->complex) {
    read = ReadComplexVectorData(vector, re.data(), im.data());
  } else {
    // A real vector is the complex vector with no imaginary part.
    read = ReadVectorData(vector, re.data());
  }
  if (read < 1) return nullptr;
  if (needsX) {
    int xRead = ReadVectorData(x, xs.data());
    if (xRead < 1) return nullptr;
    // If one of the two reads came out shorter, the form covers just the points that have both a
    // value and an X.
    read = std::min(read, xRead);
  }
  int count = ComputeComplexForm(re.data(), im.data(), needsX ? xs.data() : nullptr, read, form, result.data());
  if (count < 1) return nullptr;
  char name[64];
  if (resultName && *resultName) CopyText(name, sizeof name, resultName);
  else MakeOutputVariableFormName(vector->name, form, name);
  int subKind = ClassifyVariableName(analysisType, name);
  // The sub-kind was found from the name before this change, and the vector is stored with the
  // changed name: an 'A' in second place becomes 'P'.
  if (analysisType == ANALYSIS_FOURIER && subKind == 5 && name[0] && name[1] == 'A') name[1] = 'P';
  DataVector* made = AddDataVector(result.data(), count, name, dataClass, analysisType, subKind, 0, x, -1);
  if (made) made->sourceIndex = vector->sourceIndex;
  return made;
}

// The empty result name makes the callee build one from the vector's name and the form, and the
// null X selects the vector's own X vector.
DataVector* MakeAcFormVectorInClass(DataVector* vector, const char* sourceName, int form, int dataClass) {
  return MakeComplexFormVector(vector, sourceName, form, dataClass, ANALYSIS_AC, "", nullptr);
}

DataVector* MakeAcFormVector(DataVector* vector, const char* sourceName, int form) {
  if (form < 0) return nullptr;
  return MakeAcFormVectorInClass(vector, sourceName, form, 0);
}
