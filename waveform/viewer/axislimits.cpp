// Round axis limits and ticks from the data ranges: linear steps of 1, 2, 2.5, 3, 4 and 5 times a
// power of ten, decades and sub-decades on log axes, right axes aligned to the left grid, and
// the fixed bands of digital plots.
#include "viewer/axislimits.h"
#include <cmath>
#include "viewer/axes.h"

namespace {

// Rounds toward zero, not down: -3.2 gives -3. SetLinear corrects its limits for this according to
// their sign.
double IntPart(double v) { return std::trunc(v); }

void SetLinear(AxisRecord* axis, double lo, double hi, int maxDivisions) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
  if (lo > hi) std::swap(lo, hi);
  // A range that is empty or relatively tiny is widened so that a step can be found: 5 to 5
  // becomes 4.5 to 5.5, and 0 to 0 becomes -0.5 to 0.5.
  if (hi == lo || (hi != 0 && std::fabs(1 - lo / hi) < 1e-5)) {
    if (hi == 0 && lo == 0) {
      lo = -0.5;
      hi = 0.5;
    } else if (hi >= 0) {
      lo *= 0.9;
      hi *= 1.1;
    } else {
      lo *= 1.1;
      hi *= 0.9;
    }
    if (lo > hi) std::swap(lo, hi);  // a positive and a negative end are widened the other way
  }
  // Ends near the largest doubles would make the range or the rounded limits infinite.
  lo = std::fmax(lo, -1e300);
  hi = std::fmin(hi, 1e300);
  double w = hi - lo;
  double p = std::pow(10.0, IntPart(std::log10(std::fabs(w))));
  // Brings q to between about 1 and 10. For a range of 0.05 truncation gives p = 0.1, which is
  // corrected to 0.01, so q = 5; an exact 100 gives p = 10 and q = 10.
  if (p >= 0.9999 * std::fabs(w)) p /= 10;
  double q = std::fabs(w) / p;
  double s;
  if (q < 1.0001) s = 0.2 * p;
  else if (q < 1.2501) s = (q >= 1.1999 && q <= 1.2001) ? 0.2 * p : 0.25 * p;
  else if (q <= 1.4001) s = 0.3 * p;
  else if (q <= 2.0001) s = 0.4 * p;
  else if (q <= 3.0001) s = 0.5 * p;
  else if (q <= 6.0001) s = p;
  else s = 2 * p;
  double T = 0, B = 0;
  int n = 0;
  for (int guard = 0; guard < 200; ++guard) {
    T = IntPart(hi / s) * s;
    // The relative margin of 1e-5 keeps rounding noise in the data from adding an empty division.
    if (hi >= 0 ? T < 0.99999 * hi : T < 1.00001 * hi) T += s;
    B = IntPart(lo / s) * s;
    if (B > lo) B -= s;
    double divisions = IntPart((T - B) / s);
    // Converting a NaN or an oversized double to int is undefined, so such counts become a
    // million, which exceeds any sensible maximum and makes the step double.
    n = divisions >= 0 && divisions <= 1e6 ? static_cast<int>(divisions) : 1000000;
    if (n == 1) {
      n = 2;
      s /= 2;
    }
    // Truncation can lose a division, as when 4 is computed as 3.9999999; a remainder above a
    // quarter step restores it.
    if ((T - B) - 0.25 * s > n * s) ++n;
    if (n <= maxDivisions) break;
    s *= 2;
  }
  if (T == B) {
    n = 1;
    T += s;
  }
  axis->min = B;
  axis->max = T;
  axis->tick = s;
  axis->tickCount = n;
  axis->logStartStep = 0;
}

void SetLogDecades(AxisRecord* axis, double lo, double hi) {
  double lower, upper;
  int decades, sub;
  ComputeLogAxisLimits(1, lo, hi, &lower, &upper, &decades, &sub);
  axis->min = lower;
  if (decades <= 20) {
    axis->tick = 1;
    axis->tickCount = decades;
    axis->max = upper;
  } else {
    // Thins the ticks of very long axes. With 50 decades s starts at 2, but 50 / 2 is 25, so s
    // becomes 3; 17 ticks then cover 51 decades and the maximum moves up by one.
    int s = decades / 20;
    if (decades / s > 20) ++s;
    int count = static_cast<int>(std::ceil((upper - lower) / s));
    axis->tick = s;
    axis->tickCount = count;
    axis->max = lower + count * s;
  }
  axis->logStartStep = sub;
}

// One more step at the top (up) or bottom of an axis.
void Extend(AxisRecord* axis, bool up, int count) {
  // tickCount is left alone, so callers have to set it to match.
  for (int i = 0; i < count; ++i) {
    if (up) axis->max += axis->tick;
    else axis->min -= axis->tick;
  }
}

// Refits the axis to exactly k divisions. Limits 0 to 10 with k = 6 give a step of 1.67, a maximum
// of 10.02 and a minimum of 0.
void Recompute(AxisRecord* axis, int k) {
  double exact = (axis->max - axis->min) / k;
  double step = std::round(exact * 100.0) / 100.0;
  // Below 0.005 a division (currents) two decimal places give 0: two significant digits instead.
  if (step <= 0 && exact > 0) {
    // For an exact step of 0.00123, p is 0.0001 and the step becomes 0.0012.
    double p = std::pow(10.0, std::floor(std::log10(exact)) - 1);
    step = std::round(exact / p) * p;
  }
  if (!(step > 0) || !std::isfinite(step)) return;
  axis->tick = step;
  axis->max = std::round(axis->max / step) * step;
  axis->min = axis->max - k * step;
  axis->tickCount = k;
}

}  // namespace

// Takes and returns exponents of ten. Without decadesOnly the ends snap to 2, 4, 6, 8 or 10 times
// a decade: 1.5 to 2.5 (about 32 to 316) gives 1.301 to 2.602 (20 to 400), with subStep 2. The
// decade count still spans whole decades, here 1 to 3, so 2.
void ComputeLogAxisLimits(int decadesOnly, double lo, double hi, double* lower, double* upper, int* decades,
                          int* subStep) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
  if (lo > hi) std::swap(lo, hi);
  *subStep = 1;
  double L = std::floor(lo), H = std::floor(hi);
  double mean = (std::fabs(hi) + std::fabs(H)) / 2;
  // Keeps an upper end that lies a rounding error above a whole decade from claiming another
  // decade.
  double tolerance = mean <= 1e-15 ? 1e-14 : 1e-14 * mean;
  double K = std::fabs(hi - H) <= tolerance ? H : H + 1;
  if (decadesOnly) {
    *lower = L;
    *upper = K;
  } else {
    *lower = L;
    if (lo > L) {
      for (int i = 1; i <= 5; ++i) {
        if (lo < L + std::log10(2.0 * i)) {
          if (i > 1) {
            *lower = L + std::log10(2.0 * (i - 1));
            *subStep = i;
          }
          break;
        }
      }
    }
    *upper = H;
    if (hi > H) {
      for (int i = 1; i <= 5; ++i) {
        if (hi <= H + std::log10(2.0 * i)) {
          *upper = H + std::log10(2.0 * i);
          break;
        }
      }
    }
  }
  *decades = static_cast<int>(K - L);
  // Happens when both ends lie on the same whole decade: 3 to 3 becomes 2 to 4.
  if (*lower == *upper) {
    *lower -= 1;
    *upper += 1;
    *decades = 2;
  }
}

void ChooseLogAxisLimits(AxisRecord* axis) {
  double lower, upper;
  int decades, sub;
  // Starts from the limits already in the record, not from the data range.
  ComputeLogAxisLimits(0, axis->min, axis->max, &lower, &upper, &decades, &sub);
  axis->min = lower;
  axis->max = upper;
  axis->tick = 1;
  axis->tickCount = decades;
  axis->logStartStep = sub;
}

void ComputeNiceAxisLimits(AxisRecord* axis, int maxDivisions) {
  if (maxDivisions <= 0) maxDivisions = 6;
  if (axis->logMode != 0) SetLogDecades(axis, axis->dataMin, axis->dataMax);
  else SetLinear(axis, axis->dataMin, axis->dataMax, maxDivisions);
}

// Gives both axes the same number of divisions so that one grid serves them. Either axis may be
// changed, so the left one must have its limits and tick count before the call.
void AlignAxisDivisions(AxisRecord* right, AxisRecord* left) {
  int k = left->tickCount;
  if (right->logMode != 0) {
    SetLogDecades(right, right->dataMin, right->dataMax);
    int diff = k - right->tickCount;
    if (diff == 1) {
      Extend(right, true, 1);
      right->tickCount = k;
    } else if (diff > 1) {
      // An odd division goes to the top: a difference of 3 adds one below and two above.
      Extend(right, false, diff / 2);
      Extend(right, true, diff - diff / 2);
      right->tickCount = k;
    } else if (diff < 0) {
      int d = -diff;
      Extend(left, false, d / 2);
      Extend(left, true, d - d / 2);
      left->tickCount = right->tickCount;
    }
    return;
  }
  SetLinear(right, right->dataMin, right->dataMax, (k >= 3 && k <= 5) ? k + 1 : 6);
  int j = right->tickCount;
  int diff = k - j;
  if (diff == 0) return;
  if (diff == 1) {
    right->tickCount = k;
    // The new division goes to the end where the data has less room.
    Extend(right, (right->dataMin - right->min) > (right->max - right->dataMax), 1);
  } else if (diff == -1) {
    left->tickCount = j;
    // The room above the left data is measured from its data maximum.
    Extend(left, (left->dataMin - left->min) > (left->max - left->dataMax), 1);
  } else if (diff == 2) {
    Extend(right, true, 1);
    Extend(right, false, 1);
    right->tickCount = k;
  } else if (diff == -2) {
    Extend(left, true, 1);
    Extend(left, false, 1);
    left->tickCount = j;
  } else if (diff > 2) {
    // With half as many divisions, halving the tick is enough and the limits stay put.
    if (2 * j == k) {
      right->tick /= 2;
      right->tickCount = k;
    } else {
      Recompute(right, k);
    }
  } else {
    if (2 * k == j) {
      left->tick /= 2;
      left->tickCount = j;
    } else {
      Recompute(left, j);
    }
  }
}

void SetDigitalPlotAxis(int plot) {
  PlotRecord& p = gPlotTable[plot];
  AxisRecord& y = p.yAxis;
  double typed = y.dataMax >= 0 && y.dataMax <= 1000 ? y.dataMax : 0;  // a typed band count within reason
  // With a range set by the user, dataMax serves as the number of bands instead of the trace
  // count.
  int bands = y.userDataRange == 1 ? static_cast<int>(typed) : p.traceCount;
  int extra = gPlotCount == 1 ? 4 : gPlotCount == 2 ? 2 : gPlotCount == 3 ? 1 : 0;
  // Fewer plots leave more spare bands: 3 traces in a single plot give 7 bands and an axis from -8
  // to 56.
  if (bands <= 6) bands += extra;
  y.min = -8;
  y.tick = 8;
  y.tickCount = bands;
  y.max = 8.0 * bands;
}

int ScaleAllAxes() {
  if (gPlotCount <= 0) return 0;
  for (AxisRecord& x : gXAxes)
    if (x.placement >= 0 && !x.fixedLimits) ComputeNiceAxisLimits(&x, 6);
  int maxDivisions = gPlotCount > 4 ? 4 : 6;
  for (int i = 0; i < gPlotCount; ++i) {
    PlotRecord& p = gPlotTable[i];
    if (p.kind == PLOT_KIND_DIGITAL) {
      SetDigitalPlotAxis(i);
      continue;
    }
    // Adds a division when the data reaches the upper limit: data from 0 to 8 gets limits 0 to 8
    // with 4 ticks, then 0 to 10 with 5.
    auto topUp = [](AxisRecord& a) {
      if (!(a.dataMax < a.max)) {
        a.max += a.tick;
        ++a.tickCount;
      }
    };
    if (!p.yAxis.fixedLimits) {
      ComputeNiceAxisLimits(&p.yAxis, maxDivisions);
      topUp(p.yAxis);
    }
    if (RightAxisInUse(p) && !p.rightAxis.fixedLimits) {
      // Runs after the left axis is finished, because the alignment starts from its tick count.
      if (gPlotOptions.gridMode != 0) AlignAxisDivisions(&p.rightAxis, &p.yAxis);
      else ComputeNiceAxisLimits(&p.rightAxis, maxDivisions);
      topUp(p.rightAxis);
    }
  }
  return 1;
}
