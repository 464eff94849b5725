// The measurement kinds: each kind's set-up and reset, its measuring routine over the runs and
// its spec runner; the gain and phase margins with the Bode plot's information lines; the
// waveform properties.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "data/expressions.h"
#include "data/hooks.h"
#include "viewer/legend.h"
#include "viewer/measureloop.h"
#include "viewer/messages.h"
#include "viewer/text.h"
#include "viewer/traces.h"

using wv::CopyText;
using wv::UNSET_VALUE;

namespace {
// The waveform properties' X range starts open; that set-up has no reset.
MeasureSetup OpenRangeSetup() {
  MeasureSetup s{};
  s.value1 = s.value2 = s.xFrom = s.xTo = wv::UNSET_VALUE;
  return s;
}
}  // namespace

// One set-up per kind, shared by its dialog-style entry (Measure...) and its spec runner
// (Run...Spec). The inputs stay in the set-up between calls, so a second measurement of the same
// kind starts from the first one's names and limits unless the kind's reset runs in between.
MeasureSetup gAmplitudeSetup, gAreaSetup, gDutyCycleSetup, gFrequencySetup, gThdSetup, gDelaySetup, gDeltaSetup,
    gMarginsSetup;
MeasureSetup gWaveformPropertiesSetup = OpenRangeSetup();
MeasureSetup gValueSetup, gExtremeSetup, gMeanSetup, gRmsSetup, gWidthSetup;

namespace {

// Brings a set-up back to open values and limits, empty names and 10 harmonics. An empty specName
// matters: it is what lets the measuring routine make up a default result name again.
void ResetSetup(MeasureSetup* s) {
  // These two flags say which extreme is meant and whether its X is wanted. They are choices of
  // the kind rather than inputs, so they are carried over the wipe below.
  const int keepMax = s->wantMaximum, keepX = s->wantX;
  *s = MeasureSetup{};
  // Zero is a usable value and a usable limit, so a field nobody filled in has to hold
  // UNSET_VALUE. The checks elsewhere read value >= UNSET_VALUE as not given.
  s->value1 = s->value2 = s->xFrom = s->xTo = UNSET_VALUE;
  s->harmonics = 10;
  s->wantMaximum = keepMax;
  s->wantX = keepX;
}

// The fields every spec runner copies: result name, Y, X, parameter flag.
void CopySpecNames(MeasureSetup* s, const MeasureSpec* spec, bool withX) {
  // With withX false the X name is left as it is. The runners that pass false reset the set-up
  // first, so there it stays empty.
  CopyText(s->specName, sizeof s->specName, spec->resultName);
  CopyText(s->yVariable, sizeof s->yVariable, spec->yName);
  if (withX) CopyText(s->xVariable, sizeof s->xVariable, spec->xName);
  s->saveAsParameter = spec->saveAsParameter;
}

// Empty Y variable: the kind's message and -1; else the class holding the variables or -1.
int StartMeasure(MeasureSetup* s, const char* missingMessage, bool infoBox = false) {
  if (!s->yVariable[0]) {
    if (infoBox) ShowViewerInfo("%s", missingMessage);
    else ShowViewerError(0, "%s", missingMessage);
    // The -2 keeps an input the user left out apart from a failed variable search, which is also
    // negative. NotStarted turns -2 into -1 and any other negative answer into 0, so callers must
    // pass it the number unchanged.
    return -2;
  }
  return FindMeasureVariables(s->yVariable, s->xVariable);
}

// The result of a measuring routine from StartMeasure's answer: -1 for a missing input, 0 for
// variables not found.
int NotStarted(int c) { return c == -2 ? -1 : 0; }

// Changes the values in place before a level is looked for: mode 1 rescales them, mode 2 shifts
// them by an extreme, and any other mode leaves them alone. In mode 2 only the sign of reference
// counts: -0.5 passes -1, while 0, 3 or an unset reference passes 1.
void ApplyValueMode(int mode, double* values, int n, double reference) {
  if (mode == 1) NormalizeToUnitRange(values, n);
  else if (mode == 2) SubtractExtremeValue(values, n, reference < 0 ? -1 : 1);
}

}  // namespace

// ---- Resets -----------------------------------------------------------------------------------

void ResetAmplitudeMeasure() { ResetSetup(&gAmplitudeSetup); }
// The mode is saved around the wipe, so a plain area reset keeps it. ResetAllMeasures has to clear
// it separately.
void ResetAreaMeasure() {
  int mode = gAreaSetup.valueMode;
  ResetSetup(&gAreaSetup);
  gAreaSetup.valueMode = mode;
}
void ResetDutyCycleMeasure() { ResetSetup(&gDutyCycleSetup); }
void ResetFrequencyMeasure() { ResetSetup(&gFrequencySetup); }
void ResetThdMeasure() { ResetSetup(&gThdSetup); }
void ResetDelayMeasure() { ResetSetup(&gDelaySetup); }
void ResetDeltaMeasure() { ResetSetup(&gDeltaSetup); }
void ResetMarginsMeasure() { ResetSetup(&gMarginsSetup); }
void ResetValueMeasure() { ResetSetup(&gValueSetup); }
void ResetExtremeMeasure() { ResetSetup(&gExtremeSetup); }
void ResetMeanMeasure() { ResetSetup(&gMeanSetup); }
void ResetRmsMeasure() { ResetSetup(&gRmsSetup); }
void ResetWidthMeasure() { ResetSetup(&gWidthSetup); }

// Runs the reset of each of the thirteen resettable kinds. The extreme kind's wantMaximum and
// wantX still survive, because ResetSetup carries them over.
void ResetAllMeasures() {
  for (auto reset : {ResetAmplitudeMeasure, ResetAreaMeasure, ResetDutyCycleMeasure, ResetFrequencyMeasure,
                     ResetThdMeasure, ResetDelayMeasure, ResetDeltaMeasure, ResetMarginsMeasure, ResetValueMeasure,
                     ResetExtremeMeasure, ResetMeanMeasure, ResetRmsMeasure, ResetWidthMeasure})
    reset();
  // Must come after the loop: ResetAreaMeasure puts the old mode back, so clearing it earlier
  // would also work only by chance of order, and leaving it out would keep the mode.
  gAreaSetup.valueMode = 0;
  ClearValueVariableSlots();
}

// ---- Amplitude and area ---------------------------------------------------------------------

int MeasureAmplitude() {
  MeasureSetup* s = &gAmplitudeSetup;
  int c = StartMeasure(s, "MEASURE AMPLITUDE: Y variable not specified");
  if (c < 0) return NotStarted(c);
  MakeDefaultResultName(s, "AMPL[%s]", s->yVariable);
  // The loop calls this for each run with that run's data in r; the routine's answer says whether
  // out holds a result for the run.
  return RunMeasureLoop(s, c, [](MeasureRunData& r, double* out) {
    return ComputeAmplitudeInRange(r.x.data(), r.y.data(), r.n, r.xFrom, r.xTo, out);
  });
}

int MeasureArea() {
  MeasureSetup* s = &gAreaSetup;
  int c = StartMeasure(s, "MEASURE AREA: Y variable not specified");
  if (c < 0) return NotStarted(c);
  MakeDefaultResultName(s, "AREA[%s]", s->yVariable);
  return RunMeasureLoop(s, c, [](MeasureRunData& r, double* out) {
    // The two values come from r and not from the set-up, since the loop may supply them per run
    // through value variables.
    return ComputeAreaInRange(r.x.data(), r.y.data(), r.n, r.value1, r.value2, r.xFrom, r.xTo, out);
  });
}

int RunAmplitudeMeasureSpec(const MeasureSpec* spec) {
  // The reset comes first so that nothing of an earlier measurement, such as its X variable or
  // result name, leaks into this one. The spec's value3 and value4 are the X limits; value1 and
  // value2 play no part in an amplitude.
  ResetAmplitudeMeasure();
  MeasureSetup* s = &gAmplitudeSetup;
  CopySpecNames(s, spec, false);
  s->xFrom = spec->value3;
  s->xTo = spec->value4;
  return MeasureAmplitude();
}

int RunAreaMeasureSpec(const MeasureSpec* spec) {
  ResetAreaMeasure();
  MeasureSetup* s = &gAreaSetup;
  CopySpecNames(s, spec, false);
  // Set after the reset, which would otherwise leave the mode of the previous area measurement in
  // force.
  s->valueMode = spec->valueMode;
  s->value1 = spec->value1;
  s->value2 = spec->value2;
  s->xFrom = spec->value3;
  s->xTo = spec->value4;
  return MeasureArea();
}

// ---- Frequency, duty cycle and THD ----------------------------------------------------------------

namespace {

using LevelComputation = int (*)(const double*, const double*, int, double, double, double, double*);

// Common body of the frequency and duty cycle measurements, which differ only in message, default
// name and the compute routine. There is no check for a missing level: an unset one is handed on
// to compute.
int MeasureAtLevel(MeasureSetup* s, const char* missing, const char* pattern, LevelComputation compute) {
  int c = StartMeasure(s, missing);
  if (c < 0) return NotStarted(c);
  MakeDefaultResultName(s, pattern, s->yVariable);
  return RunMeasureLoop(s, c, [s, compute](MeasureRunData& r, double* out) {
    // The mode is applied first, so the level is compared with the changed values and not with the
    // stored ones. The same level thus means something else in mode 0 than in mode 1.
    ApplyValueMode(s->valueMode, r.y.data(), r.n, r.value1);
    // Any positive answer counts as one result for the run; zero and negative answers both become
    // 0.
    return compute(r.x.data(), r.y.data(), r.n, r.value1, r.xFrom, r.xTo, out) > 0 ? 1 : 0;
  });
}

// The spec layout of both level kinds: value1 is the level, value3 and value4 the X limits, and
// value2 is not used.
void CopyLevelSpec(MeasureSetup* s, const MeasureSpec* spec) {
  CopySpecNames(s, spec, true);
  s->valueMode = spec->valueMode;
  s->value1 = spec->value1;
  s->xFrom = spec->value3;
  s->xTo = spec->value4;
}

}  // namespace

int MeasureFrequency() {
  return MeasureAtLevel(&gFrequencySetup, "MEASURE FREQ: Y variable not specified", "FREQ[%s]", ComputeFrequency);
}

int MeasureDutyCycle() {
  return MeasureAtLevel(&gDutyCycleSetup, "MEASURE DUTYCYCLE: Y variable not specified", "DC[%s]",
                        ComputeDutyCycle);
}

int RunFrequencyMeasureSpec(const MeasureSpec* spec) {
  ResetFrequencyMeasure();
  CopyLevelSpec(&gFrequencySetup, spec);
  return MeasureFrequency();
}

int RunDutyCycleMeasureSpec(const MeasureSpec* spec) {
  ResetDutyCycleMeasure();
  CopyLevelSpec(&gDutyCycleSetup, spec);
  return MeasureDutyCycle();
}

int MeasureThd() {
  MeasureSetup* s = &gThdSetup;
  // The X variable is blanked even when a caller set one, so the search in StartMeasure goes by
  // the Y variable alone.
  s->xVariable[0] = '\0';
  int c = StartMeasure(s, "MEASURE THD: Y variable not specified", true);
  if (c < 0) return NotStarted(c);
  MakeDefaultResultName(s, "THD[%s]", s->yVariable);
  return RunMeasureLoop(s, c, [s](MeasureRunData& r, double* out) {
    double fundamental = r.value1;
    // The fundamental is optional. Unset, zero, negative and NaN all fail this test in the same
    // way and lead to a search in the run's own data; writing it as !(fundamental > 0) is what
    // catches NaN. The variable is local to the run, so a frequency found in one run is not reused
    // for the next.
    if (fundamental >= UNSET_VALUE || !(fundamental > 0)) {
      if (ComputeFrequency(r.x.data(), r.y.data(), r.n, UNSET_VALUE, r.xFrom, r.xTo, &fundamental) <= 0) {
        ShowViewerInfo("MEASURE THD: cannot find fundamental frequency");
        // Without a fundamental there is nothing to count harmonics from, so the run yields no
        // result.
        return 0;
      }
    }
    return AnalyzeHarmonics(r.x.data(), r.y.data(), r.n, r.xFrom, r.xTo, fundamental, s->harmonics, out);
  });
}

int RunThdMeasureSpec(const MeasureSpec* spec) {
  ResetThdMeasure();
  MeasureSetup* s = &gThdSetup;
  CopySpecNames(s, spec, false);
  s->value1 = spec->value1;
  const double nh = spec->value2;
  // The range is tested on the double before the cast, because converting a huge or NaN value to
  // int is undefined. The fraction is then dropped: 5 gives 5 and 100.7 gives 100, while 1.9, 101
  // and an unset value fall back to 10.
  s->harmonics = nh < UNSET_VALUE && nh >= 2 && nh < 101 && static_cast<int>(nh) >= 2 && static_cast<int>(nh) <= 100
                     ? static_cast<int>(nh)
                     : 10;
  s->xFrom = spec->value3;
  s->xTo = spec->value4;
  return MeasureThd();
}

// ---- Delay and delta ----------------------------------------------------------------------------

int MeasureDelay() {
  // Measures from a crossing on the Y variable to one on the second variable. Only the Y variable
  // and the first level are required; the rest is filled in from them. It has its own checks
  // instead of StartMeasure, since two variables must be found.
  MeasureSetup* s = &gDelaySetup;
  if (!s->yVariable[0]) {
    ShowViewerError(0, "MEASURE DELAY Y variable not defined");
    return -1;
  }
  if (s->value1 >= UNSET_VALUE) {
    ShowViewerError(0, "MEASURE DELAY Y value 1 not defined");
    return -1;
  }
  // The second variable and level default to the first ones. With only V1 and 0.5 given, the
  // measurement runs from V1 at 0.5 to V1 at 0.5. The defaults are written into the set-up, so
  // they stay there until the next reset.
  if (!s->secondVariable[0]) CopyText(s->secondVariable, sizeof s->secondVariable, s->yVariable);
  if (s->value2 >= UNSET_VALUE) s->value2 = s->value1;
  s->xVariable[0] = '\0';
  if (FindMeasureVariables(s->yVariable, "") < 0) return 0;
  int c = FindMeasureVariables(s->secondVariable, "");
  if (c < 0) return 0;
  // True only when both ends name the same variable, ignoring case, and the same level; FindDelay
  // is told so. One variable at levels 0.1 and 0.9 is not the same.
  const bool same = wv::EqualNoCase(s->secondVariable, s->yVariable) && s->value2 == s->value1;
  MakeDefaultResultName(s, "TD[%s,%s]", s->yVariable, s->secondVariable);
  return RunMeasureLoop(s, c, [s, c, same](MeasureRunData& r, double* out) {
    StoredValues y2;
    // The second vector is looked up for the run being measured, so both ends belong to the same
    // run.
    DataVector* v2 = FindDataVector(s->secondVariable, c, gAnalysisState[0], -1, 0, r.run);
    // A rise or fall time measures one vector against itself: with the values as they are, it
    // is read once.
    const bool shared = v2 && v2 == r.yVector && s->valueMode == 0;
    int n2 = shared ? static_cast<int>(r.y.size()) : ReadRunVector(v2, &y2);
    // A run whose second variable has no points is left without a result.
    if (n2 < 1) return 0;
    const double* second = shared ? r.y.data() : y2.data();
    // Both curves are read against r.x by index, so only the points that both have can be used:
    // with 1000 and 800 points, n is 800.
    const int n = std::min(r.n, n2);
    // The offset's direction follows the set-up's levels, not the value variables'.
    ApplyValueMode(s->valueMode, r.y.data(), n, s->value1);
    // Skipped for a shared vector, whose values are already in r.y. Sharing needs mode 0 because
    // in the other modes each curve may need a change of its own: levels of -1 and 1, for example,
    // shift the two copies by different extremes.
    if (!shared) ApplyValueMode(s->valueMode, y2.data(), n, s->value2);
    return FindDelay(r.x.data(), r.y.data(), second, n, r.value1, r.value2, s->edge1, s->edge2, r.xFrom, r.xTo,
                     same, out);
  });
}

int RunDelayMeasureSpec(const MeasureSpec* spec) {
  ResetDelayMeasure();
  MeasureSetup* s = &gDelaySetup;
  CopySpecNames(s, spec, false);
  CopyText(s->secondVariable, sizeof s->secondVariable, spec->var2Name);
  s->valueMode = spec->valueMode;
  s->value1 = spec->value1;
  s->value2 = spec->value2;
  s->xFrom = spec->value3;
  s->xTo = spec->value4;
  s->edge1 = spec->edge1;
  // An edge2 of 0 means not given and takes the first edge.
  s->edge2 = spec->edge2 != 0 ? spec->edge2 : spec->edge1;
  return MeasureDelay();
}

int MeasureDelta() {
  MeasureSetup* s = &gDeltaSetup;
  // The chain stops at the first problem, so one message is shown however many inputs are missing.
  // The order follows the set-up: variable, first X, second X, then mode.
  const char* missing = !s->yVariable[0]                ? "MEASURE DELTA: Y variable not defined"
                        : s->value1 >= UNSET_VALUE      ? "MEASURE DELTA: X value 1 not defined"
                        : s->value2 >= UNSET_VALUE      ? "MEASURE DELTA: X value 2 not defined"
                        : s->valueMode == 2             ? "MEASURE DELTA: offset values not allowed"
                                                        : nullptr;
  if (missing) {
    ShowViewerError(0, "%s", missing);
    return -1;
  }
  int c = FindMeasureVariables(s->yVariable, s->xVariable);
  if (c < 0) return 0;
  MakeDefaultResultName(s, "DEL[%s]", s->yVariable);
  return RunMeasureLoop(s, c, [s](MeasureRunData& r, double* out) {
    // The two values of a delta are X positions, so it is X and not Y that is rescaled here. They
    // are then given on the rescaled axis.
    if (s->valueMode == 1) NormalizeToUnitRange(r.x.data(), static_cast<int>(r.x.size()));
    return ComputeDelta(r.x.data(), r.y.data(), r.n, r.value1, r.value2, out);
  });
}

int RunDeltaMeasureSpec(const MeasureSpec* spec) {
  ResetDeltaMeasure();
  MeasureSetup* s = &gDeltaSetup;
  CopySpecNames(s, spec, true);
  s->valueMode = spec->valueMode;
  s->value1 = spec->value1;
  s->value2 = spec->value2;
  return MeasureDelta();
}

// ---- Extreme, mean, RMS, value and width --------------------------------------------------------

int MeasureExtreme() {
  MeasureSetup* s = &gExtremeSetup;
  int c = StartMeasure(s, "MEASURE MIN/MAX Y variable not defined");
  if (c < 0) return NotStarted(c);
  MakeDefaultResultName(s, s->wantMaximum ? "MAX[%s]" : "MIN[%s]", s->yVariable);
  // One routine serves four spec types: it finds the extreme and where it lies, then hands back
  // one of the two.
  return RunMeasureLoop(s, c, [s](MeasureRunData& r, double* out) {
    double atX = 0;
    if (!FindExtremeInRange(r.x.data(), r.y.data(), r.n, r.xFrom, r.xTo, s->wantMaximum, out, &atX)) return 0;
    // Replaces the extreme's value by its X position.
    if (s->wantX) *out = atX;
    return 1;
  });
}

int RunExtremeMeasureSpec(const MeasureSpec* spec) {
  ResetExtremeMeasure();
  MeasureSetup* s = &gExtremeSetup;
  // Both flags are written for each type, since the reset keeps the old ones. MEASURE_XMAX sets
  // both, MEASURE_MAX only wantMaximum, MEASURE_XMIN only wantX, and any other type clears both.
  s->wantMaximum = spec->type == MEASURE_MAX || spec->type == MEASURE_XMAX;
  s->wantX = spec->type == MEASURE_XMIN || spec->type == MEASURE_XMAX;
  CopySpecNames(s, spec, true);
  s->xFrom = spec->value3;
  s->xTo = spec->value4;
  return MeasureExtreme();
}

namespace {

// Common body of mean and RMS. Like THD, it drops the X variable before the search.
int MeasureAverage(MeasureSetup* s, const char* missing, const char* pattern, bool rms) {
  s->xVariable[0] = '\0';
  int c = StartMeasure(s, missing);
  if (c < 0) return NotStarted(c);
  MakeDefaultResultName(s, pattern, s->yVariable);
  return RunMeasureLoop(s, c, [rms](MeasureRunData& r, double* out) {
    return rms ? ComputeRmsInRange(r.x.data(), r.y.data(), r.n, r.xFrom, r.xTo, out)
               : ComputeMeanInRange(r.x.data(), r.y.data(), r.n, r.xFrom, r.xTo, out);
  });
}

// s must be the set-up belonging to rms: it is filled here, but MeasureRms and MeasureMean read
// their own global. A mismatched pair would fill one set-up and measure with the other.
int RunAverageSpec(MeasureSetup* s, const MeasureSpec* spec, bool rms) {
  ResetSetup(s);
  CopySpecNames(s, spec, false);
  s->xFrom = spec->value3;
  s->xTo = spec->value4;
  return rms ? MeasureRms() : MeasureMean();
}

}  // namespace

int MeasureMean() { return MeasureAverage(&gMeanSetup, "MEASURE MEAN: Y variable not specified", "MEAN[%s]", false); }
int MeasureRms() { return MeasureAverage(&gRmsSetup, "MEASURE RMS: Y variable not specified", "RMS[%s]", true); }
int RunMeanMeasureSpec(const MeasureSpec* spec) { return RunAverageSpec(&gMeanSetup, spec, false); }
int RunRmsMeasureSpec(const MeasureSpec* spec) { return RunAverageSpec(&gRmsSetup, spec, true); }

int MeasureValue() {
  MeasureSetup* s = &gValueSetup;
  // The X value is checked only once a Y variable is named. With neither given, StartMeasure
  // reports the missing variable, and one message is shown instead of two.
  if (s->yVariable[0] && s->value1 >= UNSET_VALUE) {
    ShowViewerError(0, "MEASURE VALUE: X value not defined");
    return -1;
  }
  int c = StartMeasure(s, "MEASURE VALUE: Y variable not defined");
  if (c < 0) return NotStarted(c);
  MakeDefaultResultName(s, "VAL[%s]", s->yVariable);
  return RunMeasureLoop(s, c, [s](MeasureRunData& r, double* out) {
    // The range of a value is its accepted Y range.
    ApplyValueMode(s->valueMode, r.x.data(), static_cast<int>(r.x.size()), r.value1);
    return ComputeValueAtX(r.x.data(), r.y.data(), r.n, r.value1, r.xFrom, r.xTo, out);
  }, true);
}

int RunValueMeasureSpec(const MeasureSpec* spec) {
  ResetValueMeasure();
  MeasureSetup* s = &gValueSetup;
  CopySpecNames(s, spec, true);
  s->valueMode = spec->valueMode;
  s->value1 = spec->value1;
  s->xFrom = spec->value3;  // the accepted Y range
  s->xTo = spec->value4;
  return MeasureValue();
}

int MeasureWidth() {
  MeasureSetup* s = &gWidthSetup;
  // As for the value kind, a missing Y variable is left to StartMeasure, so that only one message
  // appears.
  if (s->yVariable[0] && s->value1 >= UNSET_VALUE) {
    ShowViewerError(0, "MEASURE WIDTH: Y value not defined");
    return -1;
  }
  int c = StartMeasure(s, "MEASURE WIDTH: Y variable not defined");
  if (c < 0) return NotStarted(c);
  MakeDefaultResultName(s, "WIDTH[%s]", s->yVariable);
  return RunMeasureLoop(s, c, [s](MeasureRunData& r, double* out) {
    // The offset's direction follows the set-up's level, not the value variable's.
    ApplyValueMode(s->valueMode, r.y.data(), r.n, s->value1);
    // The level looked for is the run's own, r.value1, although the offset above was chosen by the
    // set-up's. s->level goes through to the pulse search unchanged.
    return ComputePulseWidth(r.x.data(), r.y.data(), r.n, r.value1, r.xFrom, r.xTo, s->level, out);
  });
}

int RunWidthMeasureSpec(const MeasureSpec* spec) {
  ResetWidthMeasure();
  MeasureSetup* s = &gWidthSetup;
  CopySpecNames(s, spec, true);
  s->valueMode = spec->valueMode;
  s->level = spec->level;
  s->value1 = spec->value1;
  s->xFrom = spec->value3;
  s->xTo = spec->value4;
  return MeasureWidth();
}

// ---- Gain and phase margins ---------------------------------------------------------------------

// A run is a case when either margin was found; the one not found is stored as 0, and the found
// flags of the last run tell the result dialog which of them is real.
int MeasureMargins() {
  MeasureSetup* s = &gMarginsSetup;
  // Layout of results: 0 is the frequency where the phase falls through -180, 1 the gain margin, 2
  // the frequency where the gain falls through 0, 3 the phase margin. Index 0 of found and
  // crossings belongs to the first pair, index 1 to the second. Clearing them before the checks
  // keeps an early return from leaving old margins on show.
  for (double& r : s->results) r = 0;
  s->found[0] = s->found[1] = 0;
  s->crossings[0] = s->crossings[1] = 0;
  if (!s->yVariable[0]) {
    ShowViewerError(0, "MEASURE GPMARGINS: gain variable not defined");
    return -1;
  }
  if (!s->secondVariable[0]) {
    ShowViewerError(0, "MEASURE GPMARGINS: phase variable not defined");
    return -1;
  }
  int gainClass = FindMeasureVariables(s->yVariable, "");
  if (gainClass < 0) return 0;
  int phaseClass = FindMeasureVariables(s->secondVariable, "");
  if (phaseClass < 0) return 0;
  gDataSourceClass[0] = gainClass;
  const int a = gAnalysisState[0];
  // At least one run is tried, even when the class reports no runs or the analysis index lies
  // outside the table.
  const int runs = a >= 0 && a < ANALYSIS_SLOTS ? std::max(1, gDataClasses[gainClass].maxRun[a]) : 1;
  // The variable name is cut at 120 characters, so a default result name is at most 124 characters
  // long. Names already set are kept.
  if (!s->specName[0]) std::snprintf(s->specName, sizeof s->specName, "GM[%.120s]", s->yVariable);
  if (!s->specName2[0]) std::snprintf(s->specName2, sizeof s->specName2, "PM[%.120s]", s->secondVariable);
  std::vector<double> gains, phases, runNumbers;
  for (int j = 1; j <= runs; ++j) {
    DataVector* g = FindDataVector(s->yVariable, gainClass, a, -1, 0, j);
    DataVector* p = FindDataVector(s->secondVariable, phaseClass, a, -1, 0, j);
    // Both curves and their X vectors are needed; a run lacking one of them is passed over.
    if (!g || !p || !g->xVector || !p->xVector) continue;
    StoredValues gain, gainX, phase, phaseX;
    // The shorter of values and abscissas counts, so no index runs past either array. Gain and
    // phase keep separate X arrays and may have different lengths.
    int nGain = std::min(ReadRunVector(g, &gain), ReadRunVector(g->xVector, &gainX));
    int nPhase = std::min(ReadRunVector(p, &phase), ReadRunVector(p->xVector, &phaseX));
    if (nGain < 1 || nPhase < 1) continue;
    // The result dialog shows the last run measured: a run without both variables keeps the one
    // before it.
    for (double& r : s->results) r = 0;
    s->found[0] = s->found[1] = 0;
    double f, v;
    // Gain margin: the frequency comes from the phase curve and the value is then read off the
    // gain curve there. Both steps must succeed; if the gain curve gives no value at f, this
    // margin is not found.
    if (FindFallingLevelFrequency(phaseX.data(), phase.data(), nPhase, -180, s->xFrom, s->xTo, s->logInterpolation,
                                  &f, &s->crossings[0]) &&
        InterpolateAtAbscissa(gainX.data(), gain.data(), nGain, f, &v)) {
      s->results[0] = f;
      // The margin is how far the gain lies below 0 dB: a gain of -12 gives a margin of 12, a gain
      // of 3 gives -3.
      s->results[1] = -v;
      s->found[0] = 1;
    }
    // Phase margin, the other way round: the frequency comes from the gain curve and the value
    // from the phase curve.
    if (FindFallingLevelFrequency(gainX.data(), gain.data(), nGain, 0, s->xFrom, s->xTo, s->logInterpolation, &f,
                                  &s->crossings[1]) &&
        InterpolateAtAbscissa(phaseX.data(), phase.data(), nPhase, f, &v)) {
      s->results[2] = f;
      // The distance of the phase from -180: a phase of -135 gives 45, a phase of -200 gives -20.
      s->results[3] = v + 180;
      s->found[1] = 1;
    }
    if (s->found[0] || s->found[1]) {
      // The three lists grow together, so entry i of each belongs to the same run. If the second
      // of three runs has no margin, each list has two entries and the run numbers are those of
      // runs 1 and 3.
      gains.push_back(s->results[1]);
      phases.push_back(s->results[3]);
      runNumbers.push_back(MeasureRunNumber(j));
    }
  }
  s->caseCount = static_cast<int>(gains.size());
  SaveMeasureResults(runNumbers.data(), gains.data(), s->caseCount, s->specName, s->saveAsParameter);
  // Gain and phase margins are saved as two results with the same run numbers. The return value is
  // that of the second save only.
  return SaveMeasureResults(runNumbers.data(), phases.data(), s->caseCount, s->specName2, s->saveAsParameter);
}

void AddBodeMarginInfo() {
  // The margins are those of the plot's one gain and one phase trace. A plot of more (the runs of
  // a stepped or Monte Carlo circuit, say) has no one pair to read them from: it shows none, and
  // no complaint about a measurement the user did not ask for.
  if (gTraceCount > 2) return;
  MeasureSetup* s = &gMarginsSetup;
  // This works through the same set-up as a margin measurement asked for by the user, so the
  // inputs and results held there are replaced.
  ResetMarginsMeasure();
  CopyText(s->specName, sizeof s->specName, "GAINMARGIN");
  CopyText(s->specName2, sizeof s->specName2, "PHASEMARGIN");
  s->logInterpolation = 1;
  // The first trace is taken as the gain and the second as the phase; the order of the traces
  // decides, not their names.
  if (gTraceCount >= 1 && gTraceCount <= 2 && gTraceItems[0]->yVector)
    CopyText(s->yVariable, sizeof s->yVariable, gTraceItems[0]->yVector->name);
  if (gTraceCount >= 2 && gTraceItems[1]->yVector)
    CopyText(s->secondVariable, sizeof s->secondVariable, gTraceItems[1]->yVector->name);
  if (MeasureMargins() <= 0) return;
  CopyText(gRunInfoLines[3].text, sizeof gRunInfoLines[3].text, " ");
  const char* labels[4] = {"Freq@180=%s", "Gain margin=%s", "Freq@0dB=%s", "Phase margin=%s"};
  int line = 4;
  // Each margin comes before its frequency: gain margin, frequency at -180, phase margin,
  // frequency at 0 dB. A result of 0 is taken as not found and its line is left out without a gap,
  // since line moves on only after a line is written.
  for (int k : {1, 0, 3, 2}) {
    if (s->results[k] == 0 || line >= 12) continue;
    // Five digits, a sign, a point, an exponent or a prefix: room for it beside the longest label.
    char number[16];
    wv::FormatEngineeringLabel(s->results[k], 5, number, sizeof number);
    std::snprintf(gRunInfoLines[line].text, sizeof gRunInfoLines[0].text, labels[k], number);
    // Where the response falls through the level more than once, the frequency line says that
    // the first crossing was taken.
    const int crossings = s->crossings[k / 2];
    if ((k == 0 || k == 2) && crossings > 1) {
      std::size_t used = std::strlen(gRunInfoLines[line].text);
      // Appended behind the text already there, with only the remaining room given, so a long line
      // is cut and not overrun.
      std::snprintf(gRunInfoLines[line].text + used, sizeof gRunInfoLines[0].text - used, " 1st of %d", crossings);
    }
    ++line;
  }
}

// ---- Waveform properties ----------------------------------------------------------------------

int ComputeWaveformProperties() {
  MeasureSetup* s = &gWaveformPropertiesSetup;
  // Each property starts as unset, so one that cannot be computed stays out of the text that
  // FillWaveformPropertiesText builds.
  for (double& r : s->results) r = UNSET_VALUE;
  if (!s->yVariable[0]) {
    ShowViewerInfo("Waveform properties: variable not specified");
    return 0;
  }
  int c = FindMeasureVariables(s->yVariable, "");
  if (c < 0) return 0;
  DataVector* v = FindDataVector(s->yVariable, c, gAnalysisState[0], -1, 0, 0);
  if (!v || !v->xVector) return 0;
  StoredValues x, y;
  const int n = std::min(ReadRunVector(v->xVector, &x), ReadRunVector(v, &y));
  if (n < 1) return 0;
  const double from = s->xFrom, to = s->xTo;
  const double* xs = x.data();
  const double* ys = y.data();
  double* r = s->results;  // amplitude, frequency, duty cycle, maximum, minimum, average, RMS, THD
  int found = 0;
  // Stores a value only if its computation succeeded, and counts it. This is why value can be
  // reused below: what a failed call leaves in it is not stored.
  auto take = [&](int k, int ok, double value) {
    if (ok > 0) {
      r[k] = value;
      ++found;
    }
  };
  double value = 0, atX = 0;
  int ok = ComputeAmplitudeInRange(xs, ys, n, from, to, &value);
  take(0, ok, value);
  double frequency = 0;
  ok = ComputeFrequency(xs, ys, n, UNSET_VALUE, from, to, &frequency);
  take(1, ok, frequency);
  // The THD needs the fundamental just found, so this must stay between the frequency and the duty
  // cycle calls, while ok still holds the frequency's answer. With no frequency, the THD stays
  // unset.
  if (ok > 0) {
    int thd = AnalyzeHarmonics(xs, ys, n, from, to, frequency, 10, &value);
    take(7, thd, value);
  }
  ok = ComputeDutyCycle(xs, ys, n, UNSET_VALUE, from, to, &value);
  take(2, ok, value);
  ok = FindExtremeInRange(xs, ys, n, from, to, 1, &value, &atX);
  take(3, ok, value);
  ok = FindExtremeInRange(xs, ys, n, from, to, 0, &value, &atX);
  take(4, ok, value);
  ok = ComputeMeanInRange(xs, ys, n, from, to, &value);
  take(5, ok, value);
  ok = ComputeRmsInRange(xs, ys, n, from, to, &value);
  take(6, ok, value);
  // The number of properties found, from 0 to 8; 0 also stands for a missing variable or data.
  return found;
}

// Only formats what the last ComputeWaveformProperties left in the set-up, so that has to run
// first.
void FillWaveformPropertiesText(char* out, int size) {
  const MeasureSetup* s = &gWaveformPropertiesSetup;
  std::string text = "Waveform: ";
  text += s->yVariable;
  text += "\r\n\r\n";
  // In the order shown: amplitude, frequency, duty cycle, maximum, minimum, average, RMS, THD.
  // One tab each: every label is narrower than the box's first tab stop, so the values stand in
  // one column (a second tab would put the short labels' values in the next one).
  const char* formats[8] = {"Amplitude: \t%s\r\n", "Frequency: \t%sHz\r\n", "Duty cycle: \t%s%%\r\n",
                            "Maximum: \t%s\r\n",   "Minimum: \t%s\r\n",     "Average: \t%s\r\n",
                            "RMS: \t%s\r\n",       "THD: \t%s%%\r\n"};
  for (int k = 0; k < 8; ++k) {
    if (s->results[k] >= UNSET_VALUE) continue;
    char number[40], line[96];
    wv::FormatEngineeringLabel(s->results[k], 10, number, sizeof number);
    // The doubled percent signs in the formats come out as one: a duty cycle of 50 reads 50%.
    std::snprintf(line, sizeof line, formats[k], number);
    text += line;
  }
  // No more than 2000 bytes are used, however large the buffer: a size of 500 stays 500, while
  // 5000 becomes 2000.
  CopyText(out, static_cast<std::size_t>(size < 2000 ? size : 2000), text.c_str());
}
