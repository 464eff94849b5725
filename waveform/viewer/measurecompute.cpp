// The computations of the measurements on the X and Y arrays of one run. Each gives 1 (or a
// count) with its value, or 0 when the run has no result; none of them loops longer than the
// arrays, whatever the values (NaN compares false and is passed over).
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "data/complexeval.h"
#include "data/expressions.h"
#include "viewer/measure.h"
#include "viewer/messages.h"
#include "viewer/text.h"

using wv::UNSET_VALUE;

namespace {

// The X where the segment (x0, y0)-(x1, y1) meets the level.
double CrossingX(double y0, double x0, double y1, double x1, double level) {
  return InterpolateLinear(y0, x0, y1, x1, level);
}

// The level halfway between the extremes of the points inside the range; false (after the
// kind's message) for a flat waveform or no point inside.
bool MeanLevel(const double* x, const double* y, int n, double xFrom, double xTo, const char* kind, double* level) {
  double lo = 9.99e299, hi = -9.99e299;
  for (int i = 0; i < n; ++i) {
    if (!IsInMeasureRange(xFrom, xTo, x[i])) continue;
    if (y[i] < lo) lo = y[i];
    if (y[i] > hi) hi = y[i];
  }
  if (!(hi - lo >= 1e-30)) {
    ShowViewerError(0, "MEASURE %s: cannot find mean value", kind);
    return false;
  }
  *level = (hi + lo) / 2;
  return true;
}

// The trapezoid integral of f(y) over the in-range points and the X span they cover. With
// reachLimits (the time average and RMS), a limit that falls between two samples is reached by
// the line between them, so the result does not depend on where the samples happen to lie.
template <typename F>
int IntegrateInRange(const double* x, const double* y, int n, double xFrom, double xTo, F f, double* sum,
                     double* span, double* firstY, bool reachLimits = false) {
  *sum = 0;
  *span = 0;
  int i = 0;
  while (i < n && !IsInMeasureRange(xFrom, xTo, x[i])) ++i;
  if (i >= n) return 0;
  double px = x[i], py = f(y[i]);
  double x0 = px;
  *firstY = py;
  int inside = 1;
  // The running sum is kept in a local (written through the pointer, which may alias the values,
  // each step would wait for its store to be read back), and a range unset on both sides is not
  // tested at each point: the loop stays small enough to run at the speed of its adds.
  double total = 0;
  // The piece from the lower limit to the first sample inside.
  if (reachLimits && i > 0 && xFrom < wv::UNSET_VALUE && x[i - 1] < xFrom && xFrom < x[i]) {
    const double fy = f(InterpolateLinear(x[i - 1], y[i - 1], x[i], y[i], xFrom));
    total += (fy + py) * 0.5 * (x[i] - xFrom);
    x0 = xFrom;
  }
  int last = i;
  auto walk = [&](auto tested) {
    for (++i; i < n; ++i) {
      if (tested && !IsInMeasureRange(xFrom, xTo, x[i])) continue;
      const double fy = f(y[i]);
      total += (fy + py) * 0.5 * (x[i] - px);
      px = x[i];
      py = fy;
      last = i;
      ++inside;
    }
  };
  if (xFrom >= wv::UNSET_VALUE && xTo >= wv::UNSET_VALUE)
    walk(std::false_type{});
  else
    walk(std::true_type{});
  // The piece from the last sample inside to the upper limit.
  if (reachLimits && last + 1 < n && xTo < wv::UNSET_VALUE && x[last] < xTo && xTo < x[last + 1]) {
    const double fy = f(InterpolateLinear(x[last], y[last], x[last + 1], y[last + 1], xTo));
    total += (fy + py) * 0.5 * (xTo - px);
    px = xTo;
  }
  *sum = total;
  *span = px - x0;
  return inside;
}

}  // namespace

// ---- Amplitude and area ---------------------------------------------------------------------

// The running extreme is compared in double precision: a small swing on a large offset keeps
// its true extreme.
int FindExtremeIndex(int wantMax, const double* values, int first, int last) {
  if (last < first) return first;
  int best = first;
  double extreme = values[first];
  for (int i = first + 1; i <= last; ++i) {
    if (wantMax ? values[i] > extreme : values[i] < extreme) {
      extreme = values[i];
      best = i;
    }
  }
  return best;
}

int ComputeAmplitudeInRange(const double* x, const double* y, int n, double xFrom, double xTo, double* out) {
  *out = 0;
  if (n <= 4) return 0;
  int b = 0;
  while (b < n && !IsInMeasureRange(xFrom, xTo, x[b])) ++b;
  if (b >= n) return 0;
  int e = b;
  while (e + 1 < n && IsInMeasureRange(xFrom, xTo, x[e + 1])) ++e;
  if (b == e) return 0;
  *out = y[FindExtremeIndex(1, y, b, e)] - y[FindExtremeIndex(0, y, b, e)];
  return 1;
}

int ComputeAreaInRange(const double* x, const double* y, int n, double /*value1*/, double /*value2*/, double xFrom,
                       double xTo, double* out) {
  *out = 0;
  if (n <= 0) return 0;
  double sum, span, firstY;
  IntegrateInRange(x, y, n, xFrom, xTo, [](double v) { return v; }, &sum, &span, &firstY);
  *out = sum;
  return 1;
}

// ---- Frequency and duty cycle -----------------------------------------------------------------

// A sample lying exactly on the level belongs to the two segments that share it; it is one
// crossing, so a crossing at the X of the one before is passed over.
int ComputeFrequency(const double* x, const double* y, int n, double level, double xFrom, double xTo, double* out) {
  *out = 0;
  if (n <= 1) return 0;
  if (level >= UNSET_VALUE && !MeanLevel(x, y, n, xFrom, xTo, "FREQ", &level)) return 0;
  bool started = false, haveLast = false;
  double tStart = 0, last = 0, sum = 0;
  int counted = 0, periods = 0;
  for (int k = 0; k + 1 < n; ++k) {
    if (!IsInMeasureRange(xFrom, xTo, x[k + 1]) || !IsBetween(level, y[k], y[k + 1])) continue;
    double t = CrossingX(y[k], x[k], y[k + 1], x[k + 1], level);
    if (haveLast && t == last) continue;
    last = t;
    haveLast = true;
    if (!started) {
      tStart = t;
      started = true;
    } else if (t > tStart && ++counted == 2) {
      sum += t - tStart;
      ++periods;
      tStart = t;
      counted = 0;
    }
  }
  if (periods <= 0 || !(sum > 0)) return 0;
  *out = periods / sum;
  return periods;
}

int ComputeDutyCycle(const double* x, const double* y, int n, double level, double xFrom, double xTo, double* out) {
  *out = 0;
  if (n <= 1) return 0;
  if (level >= UNSET_VALUE && !MeanLevel(x, y, n, xFrom, xTo, "DUTYCYCLE", &level)) return 0;
  enum { kWaitRise, kWaitFall, kWaitNextRise } state = kWaitRise;
  double tRise = 0, tFall = 0, sum = 0;
  int periods = 0;
  for (int k = 0; k + 1 < n; ++k) {
    if (!IsInMeasureRange(xFrom, xTo, x[k + 1])) continue;
    const double y0 = y[k], y1 = y[k + 1];
    const bool rise = y0 <= level && level <= y1, fall = y0 >= level && level >= y1;
    if (state == kWaitRise) {
      if (rise) {
        tRise = CrossingX(y0, x[k], y1, x[k + 1], level);
        state = kWaitFall;
      }
    } else if (state == kWaitFall) {
      if (fall) {
        double t = CrossingX(y0, x[k], y1, x[k + 1], level);
        if (t > tRise) {
          tFall = t;
          state = kWaitNextRise;
        }
      }
    } else if (rise) {
      double t = CrossingX(y0, x[k], y1, x[k + 1], level);
      if (t > tFall) {
        sum += (tFall - tRise) / (t - tRise);
        ++periods;
        tRise = t;
        state = kWaitFall;
      }
    }
  }
  if (periods < 1) return 0;
  *out = sum / periods * 100;
  return periods;
}

// ---- Gain and phase margins ---------------------------------------------------------------

int FindLevelFrequency(const double* freq, const double* response, int n, double level, double xFrom, double xTo,
                       int logInterpolation, double* out) {
  *out = 0;
  if (n < 1) return 0;
  if (response[0] == level && IsInMeasureRange(xFrom, xTo, freq[0])) {
    *out = freq[0];
    return 1;
  }
  for (int i = 1; i < n; ++i) {
    if (response[i] == level && IsInMeasureRange(xFrom, xTo, freq[i])) {
      *out = freq[i];
      return 1;
    }
    const double a = response[i - 1], b = response[i];
    if (!IsBetween(level, a, b)) continue;
    double f;
    if (logInterpolation && freq[i - 1] > 0 && freq[i] > 0)
      f = std::pow(10.0, InterpolateLinear(a, std::log10(freq[i - 1]), b, std::log10(freq[i]), level));
    else
      f = InterpolateLinear(a, freq[i - 1], b, freq[i], level);
    if (IsInMeasureRange(xFrom, xTo, f)) {
      *out = f;
      return 1;
    }
  }
  return 0;
}

// A loop's margins are read where its response falls through the level: the gain through 0 dB on
// its way down (a resonant peak rises through 0 dB first), the phase through -180 degrees. The
// first such crossing inside the range is the answer; *count says how many there are, so that a
// reader can be told which one was taken.
int FindFallingLevelFrequency(const double* freq, const double* response, int n, double level, double xFrom,
                              double xTo, int logInterpolation, double* out, int* count) {
  *out = 0;
  *count = 0;
  for (int i = 1; i < n; ++i) {
    const double a = response[i - 1], b = response[i];
    // A segment that ends on the level falls through it; one that starts on it only when it is
    // the first (the point before it would have ended on the level already).
    if (!(a > b) || !(b <= level) || !(a > level || (a == level && i == 1))) continue;
    double f;
    if (b == level)
      f = freq[i];
    else if (a == level)
      f = freq[i - 1];
    else if (logInterpolation && freq[i - 1] > 0 && freq[i] > 0)
      f = std::pow(10.0, InterpolateLinear(a, std::log10(freq[i - 1]), b, std::log10(freq[i]), level));
    else
      f = InterpolateLinear(a, freq[i - 1], b, freq[i], level);
    if (!IsInMeasureRange(xFrom, xTo, f)) continue;
    if (++*count == 1) *out = f;
  }
  return *count > 0;
}

int InterpolateAtAbscissa(const double* abscissa, const double* values, int n, double a, double* out) {
  *out = 0;
  if (n < 1) return 0;
  if (n == 1) {
    if (abscissa[0] != a) return 0;
    *out = values[0];
    return 1;
  }
  for (int i = 1; i < n; ++i) {
    const double p = abscissa[i - 1], q = abscissa[i];
    if (IsBetween(a, p, q)) {
      *out = InterpolateLinear(p, values[i - 1], q, values[i], a);
      return 1;
    }
  }
  return 0;
}

// ---- THD ------------------------------------------------------------------------------------

// One fundamental period at the end of the range is resampled and its Fourier coefficients
// summed. A fundamental that is not a positive number, or time data ending at or below 0 (which
// would give no sample step), give no result.
int AnalyzeHarmonics(const double* x, const double* y, int n, double xFrom, double xTo, double fundamental,
                     int harmonics, double* out) {
  *out = 0;
  if (n <= 1 || !(fundamental > 0) || !std::isfinite(fundamental)) return 0;
  if (harmonics < 2) harmonics = 2;
  if (harmonics > 100) harmonics = 100;
  double tMin = x[n - 1], tMax = 0;
  for (int i = 0; i < n; ++i) {
    if (!IsInMeasureRange(xFrom, xTo, x[i])) continue;
    tMin = std::min(tMin, x[i]);
    tMax = std::max(tMax, x[i]);
  }
  const double period = 1 / fundamental;
  const double tStart = tMax - period;
  if (!(tMin <= tStart)) {
    ShowViewerInfo("Cannot measure THD: time data less than one fundamental period");
    return 0;
  }
  double step = std::min(x[n - 1] / n, period / 100);
  if (!(step > 0)) step = period / 100;
  // With time data starting at 0 a period never takes more samples than the data has; time
  // data ending just above 0 could ask for billions, so the resampling is kept to twice the
  // data's points at most.
  const double limit = std::max(100.0, 2.0 * n);
  if (period / step > limit) step = period / limit;
  const double samples = period / step + 0.5;
  if (!(samples >= 1)) return 0;
  const int count = static_cast<int>(samples);
  std::vector<double> sinSum(static_cast<std::size_t>(harmonics) + 1, 0.0), cosSum(sinSum);
  ResetInterpolationCursor();
  for (int i = 0; i < count; ++i) {
    const double t = tStart + i * step;
    if (t > tMax) break;
    const double v = InterpolateAt(t, x, y, n);
    const double w = i * 2 * M_PI / count;
    // sin(h w) and cos(h w) by the angle-addition recurrence: one sine and cosine per sample.
    const double s1 = std::sin(w), c1 = std::cos(w);
    double s = s1, c = c1;
    for (int h = 1; h <= harmonics; ++h) {
      sinSum[static_cast<std::size_t>(h)] += s * v;
      cosSum[static_cast<std::size_t>(h)] += c * v;
      const double sn = s * c1 + c * s1;
      c = c * c1 - s * s1;
      s = sn;
    }
  }
  double amplitude[101] = {};
  for (int h = 1; h <= harmonics; ++h) {
    double magnitude, degrees;
    ComplexToMagnitudePhase(sinSum[static_cast<std::size_t>(h)] * 2 / count,
                            cosSum[static_cast<std::size_t>(h)] * 2 / count, &magnitude, &degrees);
    amplitude[h] = magnitude;
  }
  if (!(amplitude[1] > 0)) return 0;
  double sum = 0;
  for (int h = 2; h <= harmonics; ++h) sum += (amplitude[h] / amplitude[1]) * (amplitude[h] / amplitude[1]);
  *out = 100 * std::sqrt(sum);
  return 1;
}

// ---- Delay and delta ------------------------------------------------------------------------

int FindLevelCrossing(const double* x, const double* y, int i, int edge, double level, double* out) {
  const double y0 = y[i - 1], y1 = y[i];
  const bool fall = y0 >= level && level >= y1;
  const bool rise = level >= y0 && y1 >= level;
  if (edge > 0 ? !rise : edge < 0 ? !fall : !(rise || fall)) return 0;
  *out = CrossingX(y0, x[i - 1], y1, x[i], level);
  return 1;
}

namespace {

// Points tested at once for a crossing before they are walked one by one.
constexpr int kCrossingBlock = 64;

// Whether no segment ending at points [i, i + kCrossingBlock) can cross the level: every value
// from y[i - 1] to the block's last lies on one side of it. A crossing needs both ends of its
// segment on the level or either side of it (NaN fails every comparison, so a block with a NaN is
// walked point by point, where no NaN segment crosses either). The comparisons are counted rather
// than branched on, so the test is a few instructions for a whole block.
bool NoCrossingIn(const double* y, int i, double level) {
  int above = 0, below = 0;
  for (int j = i - 1; j < i + kCrossingBlock; ++j) {
    above += y[j] > level;
    below += y[j] < level;
  }
  return above == kCrossingBlock + 1 || below == kCrossingBlock + 1;
}

}  // namespace

int FindDelay(const double* x, const double* y1, const double* y2, int n, double level1, double level2, int edge1,
              int edge2, double xFrom, double xTo, int same, double* out) {
  *out = 0;
  if (n <= 1) return 0;
  bool found1 = false, found2 = false;
  double t1 = 0, t2 = 0;
  for (int i = 1; i < n; ++i) {
    // A block where no crossing still looked for can lie changes nothing below (the range test
    // only leaves crossings out), so it is passed over whole.
    if ((i - 1) % kCrossingBlock == 0 && n - i >= kCrossingBlock && (found1 || NoCrossingIn(y1, i, level1)) &&
        (found2 || NoCrossingIn(y2, i, level2))) {
      i += kCrossingBlock - 1;
      continue;
    }
    if (!IsInMeasureRange(xFrom, xTo, x[i])) continue;
    bool justFound = false;
    if (!found1) {
      found1 = FindLevelCrossing(x, y1, i, edge1, level1, &t1) != 0;
      justFound = found1;
    }
    // With one waveform and one level, the crossing just found is not also the second one.
    if (!found2 && !(justFound && same)) found2 = FindLevelCrossing(x, y2, i, edge2, level2, &t2) != 0;
    if (found1 && found2) {
      double d = t2 - t1;
      if (d >= 0) {
        *out = d;
        return 1;
      }
      found2 = false;
    }
  }
  return 0;
}

int ComputeDelta(const double* x, const double* y, int n, double x1, double x2, double* out) {
  *out = 0;
  if (n <= 1) return 0;
  double v1, v2;
  if (!InterpolateAtAbscissa(x, y, n, x1, &v1) || !InterpolateAtAbscissa(x, y, n, x2, &v2)) return 0;
  *out = v2 - v1;
  return 1;
}

// ---- Extreme, mean, RMS, value and width ------------------------------------------------------

// Only a value actually taken is a result: a range of NaN samples gives none.
int FindExtremeInRange(const double* x, const double* y, int n, double xFrom, double xTo, int wantMax, double* out,
                       double* atX) {
  *out = 0;
  double extreme = wantMax ? -9.99e29 : 9.99e29, where = 0;
  bool taken = false;
  for (int i = 0; i < n; ++i) {
    if (!IsInMeasureRange(xFrom, xTo, x[i])) continue;
    if (wantMax ? y[i] > extreme : y[i] < extreme) {
      extreme = y[i];
      where = x[i];
      taken = true;
    }
  }
  if (!taken) return 0;
  *out = extreme;
  if (atX) *atX = where;
  return 1;
}

// No sample in the range is no result (a 0 there would be a value the data never had); samples
// that all share one X average to the first.
int ComputeMeanInRange(const double* x, const double* y, int n, double xFrom, double xTo, double* out) {
  *out = 0;
  if (n <= 0) return 0;
  double sum, span, firstY;
  int inside = IntegrateInRange(x, y, n, xFrom, xTo, [](double v) { return v; }, &sum, &span, &firstY, true);
  if (inside < 1) return 0;
  *out = span == 0 ? firstY : sum / span;
  return 1;
}

int ComputeRmsInRange(const double* x, const double* y, int n, double xFrom, double xTo, double* out) {
  *out = 0;
  if (n <= 0) return 0;
  double sum, span, firstY;
  int inside = IntegrateInRange(x, y, n, xFrom, xTo, [](double v) { return v * v; }, &sum, &span, &firstY, true);
  if (inside < 1) return 0;
  *out = std::sqrt(span == 0 ? firstY : sum / span);
  return 1;
}

int ComputeValueAtX(const double* x, const double* y, int n, double atX, double yLow, double yHigh, double* out) {
  *out = 0;
  if (n < 1) return 0;
  if (n == 1) {
    if (x[0] != atX || !IsInMeasureRange(yLow, yHigh, y[0])) return 0;
    *out = y[0];
    return 1;
  }
  for (int k = 1; k < n; ++k) {
    const double p = x[k - 1], q = x[k];
    if (!IsBetween(atX, p, q)) continue;
    double v = InterpolateLinear(p, y[k - 1], q, y[k], atX);
    if (IsInMeasureRange(yLow, yHigh, v)) {
      *out = v;
      return 1;
    }
  }
  return 0;
}

int ComputePulseWidth(const double* x, const double* y, int n, double level, double xLow, double xHigh, int levelKind,
                      double* out) {
  *out = 0;
  if (n < 2) return 0;
  int d = 0;
  bool haveFirst = false;
  double first = 0;
  if (levelKind == 1) {
    d = 1;
  } else if (levelKind == 2) {
    d = -1;
  } else {
    bool onLevel = false;
    for (int i = 0; i < n && d == 0; ++i) {
      if (!IsInMeasureRange(xLow, xHigh, x[i])) continue;
      if (y[i] < level) {
        d = onLevel ? -1 : 1;
      } else if (y[i] > level) {
        d = onLevel ? 1 : -1;
      } else if (!onLevel) {
        onLevel = true;
        first = x[i];
        haveFirst = true;
      }
    }
    if (d == 0) return 0;
  }
  for (int k = 1; k < n; ++k) {
    if (!IsInMeasureRange(xLow, xHigh, x[k])) continue;
    const double y0 = y[k - 1], y1 = y[k];
    const bool fall = y0 >= level && level >= y1, rise = y0 <= level && level <= y1;
    if (!haveFirst) {
      if (d < 0 ? fall : rise) {
        first = CrossingX(y0, x[k - 1], y1, x[k], level);
        haveFirst = true;
      }
    } else if (d < 0 ? rise : fall) {
      double second = CrossingX(y0, x[k - 1], y1, x[k], level);
      if (second > first) {
        *out = second - first;
        return 1;
      }
    }
  }
  return 0;
}
