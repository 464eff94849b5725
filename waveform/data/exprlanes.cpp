#include "data/exprlanes.h"

#include <cmath>
#include <cstring>

#include "data/exprprogram.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

int gExpressionLaneLimit = 64;

namespace {

// One operation at one point: the scalar form of every lane, and what the points past the last
// whole vector of a block get.
template <int Op>
double Scalar(double x, double y) {
  if constexpr (Op == OP_ADD) return x + y;
  else if constexpr (Op == OP_SUBTRACT) return x - y;
  else if constexpr (Op == OP_MULTIPLY) return x * y;
  else return x / y;
}

double ScalarFunction(int function, double x) {
  switch (function) {
    case FN_ABS: return std::fabs(x);
    case FN_SQRT: return std::sqrt(x);
    case FN_SQR: return x * x;
    default: return -x;
  }
}

template <int Op>
void CombineRest(const double* a, bool blockA, const double* b, bool blockB, double* out, int k, int count) {
  for (; k < count; ++k) out[k] = Scalar<Op>(blockA ? a[k] : *a, blockB ? b[k] : *b);
}

void CombineRest(int op, const double* a, bool blockA, const double* b, bool blockB, double* out, int k, int count) {
  switch (op) {
    case OP_ADD: CombineRest<OP_ADD>(a, blockA, b, blockB, out, k, count); break;
    case OP_SUBTRACT: CombineRest<OP_SUBTRACT>(a, blockA, b, blockB, out, k, count); break;
    case OP_MULTIPLY: CombineRest<OP_MULTIPLY>(a, blockA, b, blockB, out, k, count); break;
    default: CombineRest<OP_DIVIDE>(a, blockA, b, blockB, out, k, count); break;
  }
}

void ApplyRest(int function, const double* a, double* out, int k, int count) {
  for (; k < count; ++k) out[k] = ScalarFunction(function, a[k]);
}

#if defined(__x86_64__)

// Vectors of 2, 4 and 8 doubles, and of as many 64-bit integers for the sign bit. They are only
// ever held in locals of functions inlined into one compiled for their width, never passed.
typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));
typedef long long Bits2 __attribute__((vector_size(16)));
typedef long long Bits4 __attribute__((vector_size(32)));
typedef long long Bits8 __attribute__((vector_size(64)));

template <typename L>
constexpr int kWidth = static_cast<int>(sizeof(L) / sizeof(double));

// The whole vectors of the block; the index of the first point left over.
template <typename L, int Op>
[[gnu::always_inline]] inline int CombineWhole(const double* a, bool blockA, const double* b, bool blockB, double* out,
                                               int count) {
  constexpr int n = kWidth<L>;
  L x, y;
  for (int j = 0; j < n; ++j) x[j] = *a, y[j] = *b;  // the single values, where one is
  int k = 0;
  for (; k + n <= count; k += n) {
    if (blockA) std::memcpy(&x, a + k, sizeof x);
    if (blockB) std::memcpy(&y, b + k, sizeof y);
    L z;
    if constexpr (Op == OP_ADD) z = x + y;
    else if constexpr (Op == OP_SUBTRACT) z = x - y;
    else if constexpr (Op == OP_MULTIPLY) z = x * y;
    else z = x / y;
    std::memcpy(out + k, &z, sizeof z);
  }
  return k;
}

template <typename L>
[[gnu::always_inline]] inline int CombineWhole(int op, const double* a, bool blockA, const double* b, bool blockB,
                                               double* out, int count) {
  switch (op) {
    case OP_ADD: return CombineWhole<L, OP_ADD>(a, blockA, b, blockB, out, count);
    case OP_SUBTRACT: return CombineWhole<L, OP_SUBTRACT>(a, blockA, b, blockB, out, count);
    case OP_MULTIPLY: return CombineWhole<L, OP_MULTIPLY>(a, blockA, b, blockB, out, count);
    default: return CombineWhole<L, OP_DIVIDE>(a, blockA, b, blockB, out, count);
  }
}

// The absolute value clears the sign bit and the negation flips it, as the scalar forms do,
// NaNs included; the square is one multiplication. Square roots are each width's own.
template <typename L, typename B>
[[gnu::always_inline]] inline int ApplyWhole(int function, const double* a, double* out, int count) {
  constexpr int n = kWidth<L>;
  B sign;
  for (int j = 0; j < n; ++j) sign[j] = static_cast<long long>(1ULL << 63);
  int k = 0;
  for (; k + n <= count; k += n) {
    L x;
    std::memcpy(&x, a + k, sizeof x);
    if (function == FN_ABS) x = (L)((B)x & ~sign);
    else if (function == FN_SQR) x = x * x;
    else x = (L)((B)x ^ sign);
    std::memcpy(out + k, &x, sizeof x);
  }
  return k;
}

[[gnu::target("avx512f")]] void Combine8(int op, const double* a, bool blockA, const double* b, bool blockB,
                                         double* out, int count) {
  CombineRest(op, a, blockA, b, blockB, out, CombineWhole<Lanes8>(op, a, blockA, b, blockB, out, count), count);
}

[[gnu::target("avx")]] void Combine4(int op, const double* a, bool blockA, const double* b, bool blockB,
                                      double* out, int count) {
  CombineRest(op, a, blockA, b, blockB, out, CombineWhole<Lanes4>(op, a, blockA, b, blockB, out, count), count);
}

void Combine2(int op, const double* a, bool blockA, const double* b, bool blockB, double* out, int count) {
  CombineRest(op, a, blockA, b, blockB, out, CombineWhole<Lanes2>(op, a, blockA, b, blockB, out, count), count);
}

[[gnu::target("avx512f")]] void Apply8(int function, const double* a, double* out, int count) {
  int k = 0;
  if (function == FN_SQRT) {
    // All eight lanes taken (the masked form: the plain one trips a false warning of the compiler).
    for (; k + 8 <= count; k += 8) {
      const __m512d x = _mm512_loadu_pd(a + k);
      _mm512_storeu_pd(out + k, _mm512_mask_sqrt_pd(x, 0xFF, x));
    }
  } else {
    k = ApplyWhole<Lanes8, Bits8>(function, a, out, count);
  }
  ApplyRest(function, a, out, k, count);
}

[[gnu::target("avx")]] void Apply4(int function, const double* a, double* out, int count) {
  int k = 0;
  if (function == FN_SQRT) {
    for (; k + 4 <= count; k += 4) _mm256_storeu_pd(out + k, _mm256_sqrt_pd(_mm256_loadu_pd(a + k)));
  } else {
    k = ApplyWhole<Lanes4, Bits4>(function, a, out, count);
  }
  ApplyRest(function, a, out, k, count);
}

void Apply2(int function, const double* a, double* out, int count) {
  int k = 0;
  if (function == FN_SQRT) {
    for (; k + 2 <= count; k += 2) _mm_storeu_pd(out + k, _mm_sqrt_pd(_mm_loadu_pd(a + k)));
  } else {
    k = ApplyWhole<Lanes2, Bits2>(function, a, out, count);
  }
  ApplyRest(function, a, out, k, count);
}

// The wider forms pay twice: more points to an instruction, and instructions of the newer coding,
// which do not slow down when code elsewhere in the process has left the upper halves of the
// vector registers in use (the two-wide steps of the older coding ran three times slower then).
// The widest vectors both the processor (and its system, which must save their registers) and
// gExpressionLaneLimit allow.
int LaneBytes() {
  static const int processor = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return 64;
    if (__builtin_cpu_supports("avx")) return 32;
    return 16;
  }();
  return processor < gExpressionLaneLimit ? processor : gExpressionLaneLimit;
}

#endif

}  // namespace

void CombineLanes(int op, const double* a, bool blockA, const double* b, bool blockB, double* out, int count) {
#if defined(__x86_64__)
  const int bytes = LaneBytes();
  if (bytes >= 64) return Combine8(op, a, blockA, b, blockB, out, count);
  if (bytes >= 32) return Combine4(op, a, blockA, b, blockB, out, count);
  return Combine2(op, a, blockA, b, blockB, out, count);
#else
  CombineRest(op, a, blockA, b, blockB, out, 0, count);
#endif
}

void ApplyLanes(int function, const double* a, double* out, int count) {
#if defined(__x86_64__)
  const int bytes = LaneBytes();
  if (bytes >= 64) return Apply8(function, a, out, count);
  if (bytes >= 32) return Apply4(function, a, out, count);
  return Apply2(function, a, out, count);
#else
  ApplyRest(function, a, out, 0, count);
#endif
}
