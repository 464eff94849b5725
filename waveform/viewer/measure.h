// Measurements: scalar properties of waveforms ("specs") measured over every run of an analysis,
// from the Tools > Measure spec menu or from #MEASURE lines. The set-ups, the parsed specs, the
// shared engine (variables, the run loop, value variables, saving and reporting), the kinds'
// measuring routines and spec runners, and the computations on the arrays of one run.
#pragma once
#include "data/store.h"
#include "platform/wintypes.h"
#include "viewer/text.h"

// ---- Set-ups ------------------------------------------------------------------------------
// One record shape serves every kind; each kind uses the fields it needs.
struct MeasureSetup {
  char specName[128];         // empty: the default result name is built
  char specName2[128];        // margins: the phase margin's name
  char yVariable[128];        // delay: waveform 1; margins: the gain variable
  char xVariable[64];         // empty: the Y vector's own X vector
  char secondVariable[128];   // delay: waveform 2; margins: the phase variable
  double value1, value2;      // levels or X values; UNSET_VALUE when empty
  double xFrom, xTo;          // X range; UNSET_VALUE leaves that side open
  int valueMode;              // 0 absolute, 1 relative, 2 offset
  int level;                  // width: 0 auto, 1 high, 2 low
  int edge1, edge2;           // delay: 0 any, 1 rise, -1 fall
  int harmonics;              // THD: 2..100, default 10
  int saveAsParameter;
  int caseCount;
  int wantMaximum, wantX;     // the shared MIN/MAX/XMIN/XMAX set-up
  int logInterpolation;       // margins
  double results[8];          // margins: f180, gain margin, f0dB, phase margin; properties: eight
  int found[2];               // margins: the gain and the phase margin of the last run were found
  int crossings[2];           // margins: how many falling crossings (phase, gain) the last run had
};

extern MeasureSetup gAmplitudeSetup, gAreaSetup, gDutyCycleSetup, gFrequencySetup, gThdSetup, gDelaySetup,
    gDeltaSetup, gMarginsSetup, gWaveformPropertiesSetup;
extern MeasureSetup gValueSetup, gExtremeSetup, gMeanSetup, gRmsSetup, gWidthSetup;

// ---- Parsed #MEASURE lines ----------------------------------------------------------------
enum MeasureType {
  MEASURE_VALUE = 1, MEASURE_MIN, MEASURE_MAX, MEASURE_DELAY, MEASURE_DELTA, MEASURE_WIDTH, MEASURE_FREQ,
  MEASURE_XMIN, MEASURE_XMAX, MEASURE_AREA, MEASURE_MEAN, MEASURE_RMS, MEASURE_AMPLITUDE, MEASURE_DUTYCYCLE,
  MEASURE_THD,
};

struct MeasureSpec {
  int analysis;
  int type;
  char resultName[64];
  char yName[64];
  char xName[64];
  char var2Name[64];
  double value1, value2, value3, value4;
  int valueMode;
  int level;
  int edge1, edge2;
  int saveAsParameter;
  MeasureSpec* next;
};

struct MeasureSpecList {
  MeasureSpec* head;
  MeasureSpec* tail;
  int count;
};
extern MeasureSpecList gMeasureSpecs;

// Value variables: a #MEASURE value written as the name of a stored vector gives one value per
// result from that vector.
struct ValueVariableSlot {
  char name[64];
  int set;
  DataVector* vector;
  double* values;
  int count;
};
extern ValueVariableSlot gValueVariableSlots[4];

// What the single-result dialog shows.
extern double gShownMeasureValue;
extern int gShownMeasureCases;

// ---- The #MEASURE grammar and the spec run --------------------------------------------------
int FindMeasureTypeName(const char* name);
void InitMeasureSpec(MeasureSpec* spec);
MeasureSpec* FindMeasureSpec(const MeasureSpec* spec);
int ParseMeasureDirective(const char* upperLine);
void FreeMeasureSpecs();
int RunMeasureSpecs();
// The queue's and the script runner's #MEASURE step: parse the line and run it at once.
int ParseAndRunMeasureDirective(const char* upperLine, const char* writtenLine);
void InstallMeasureHooks();

// ---- The engine -----------------------------------------------------------------------------
int FindMeasureVariables(const char* yName, const char* xName);
DataVector* GetRunXVector(const char* xName, DataVector* yVector, int run);
int LoadMeasureValueVariable(const char* name, int slot, double* out);
int GetMeasureValueForRun(int slot, int resultIndex, double* out);
void ClearValueVariableSlots();
int MeasureRunNumber(int run);
int SaveMeasureResults(const double* runNumbers, const double* values, int count, const char* resultName,
                       int saveAsParameter);
// A read-only result dialog: its caption (null: the template's own) and the texts of one or two
// of its controls.
void ShowMeasureInfoDialog(const char* templateName, const char* caption, int firstId, const char* firstText,
                           int secondId = 0, const char* secondText = nullptr);
void ReportMeasureResult(const char* displayName, const char* resultName, int cases);
void ReportMeasureResultWithUnit(const char* displayName, const char* resultName, const char* unit, int cases);
// The text of the single-result dialog: "%s = %s%s".
void FormatMeasureResultText(const char* resultName, double value, const char* unit, char* out, int size);
int NormalizeToUnitRange(double* values, int n);
int SubtractExtremeValue(double* values, int n, int direction);
// Whether x lies in [low, high], an UNSET_VALUE side left open. Inline: the measuring loops call
// it once a point.
inline bool IsInMeasureRange(double low, double high, double x) {
  return !((low < wv::UNSET_VALUE && x < low) || (high < wv::UNSET_VALUE && x > high));
}
void FillValueModeCombo(HWND dialog, int item, int mode);
int GetComboSelection(HWND dialog, int item);
void ResetAllMeasures();

// ---- Measuring routines (-1 a missing input, 0 nothing measured, else the save's result) ----
int MeasureAmplitude();
int MeasureArea();
int MeasureDutyCycle();
int MeasureFrequency();
int MeasureThd();
int MeasureDelay();
int MeasureDelta();
int MeasureMargins();
int MeasureValue();
int MeasureExtreme();
int MeasureMean();
int MeasureRms();
int MeasureWidth();
int ComputeWaveformProperties();

void ResetAmplitudeMeasure();
void ResetAreaMeasure();
void ResetDutyCycleMeasure();
void ResetFrequencyMeasure();
void ResetThdMeasure();
void ResetDelayMeasure();
void ResetDeltaMeasure();
void ResetMarginsMeasure();
void ResetValueMeasure();
void ResetExtremeMeasure();
void ResetMeanMeasure();
void ResetRmsMeasure();
void ResetWidthMeasure();

int RunAmplitudeMeasureSpec(const MeasureSpec* spec);
int RunAreaMeasureSpec(const MeasureSpec* spec);
int RunDutyCycleMeasureSpec(const MeasureSpec* spec);
int RunFrequencyMeasureSpec(const MeasureSpec* spec);
int RunThdMeasureSpec(const MeasureSpec* spec);
int RunDelayMeasureSpec(const MeasureSpec* spec);
int RunDeltaMeasureSpec(const MeasureSpec* spec);
int RunValueMeasureSpec(const MeasureSpec* spec);
int RunExtremeMeasureSpec(const MeasureSpec* spec);
int RunMeanMeasureSpec(const MeasureSpec* spec);
int RunRmsMeasureSpec(const MeasureSpec* spec);
int RunWidthMeasureSpec(const MeasureSpec* spec);

// ---- Menu launchers (1 when a result was shown) ------------------------------------------
int SetUpAmplitudeMeasure(HWND window);
int SetUpAreaMeasure(HWND window);
int SetUpDutyCycleMeasure(HWND window);
int SetUpFrequencyMeasure(HWND window);
int SetUpThdMeasure(HWND window);
int SetUpDelayMeasure(HWND window);
int SetUpDeltaMeasure(HWND window);
int SetUpMarginsMeasure(HWND window);
int ShowWaveformProperties(HWND window);
int SetUpValueMeasure(HWND window);
int SetUpMaximumMeasure(HWND window);
int SetUpMinimumMeasure(HWND window);
int SetUpXAtMaximumMeasure(HWND window);
int SetUpXAtMinimumMeasure(HWND window);
int SetUpMeanMeasure(HWND window);
int SetUpRmsMeasure(HWND window);
int SetUpWidthMeasure(HWND window);
// The Tools > Measure spec commands (4260-4293, 4284); 0 for any other id.
int OnMeasureCommand(HWND window, int id);
void ShowMarginsResult();
// The two lines of the margins' result dialog: "%s dB at %s Hz" and "%s deg at %s Hz", or
// "NOT FOUND" for a margin the last run did not find.
void FormatMarginsInfo(char* gainLine, char* phaseLine, int size);
extern int gBodePlotShown;
void FillWaveformPropertiesText(char* out, int size);
void AddBodeMarginInfo();

// ---- Computations on the arrays of one run (n points) ---------------------------------------
// v lies on the closed interval between a and b, whichever of them is the larger.
inline bool IsBetween(double v, double a, double b) { return (a <= v && v <= b) || (b <= v && v <= a); }
int FindExtremeIndex(int wantMax, const double* values, int first, int last);
int ComputeAmplitudeInRange(const double* x, const double* y, int n, double xFrom, double xTo, double* out);
int ComputeAreaInRange(const double* x, const double* y, int n, double value1, double value2, double xFrom,
                       double xTo, double* out);
int ComputeFrequency(const double* x, const double* y, int n, double level, double xFrom, double xTo, double* out);
int ComputeDutyCycle(const double* x, const double* y, int n, double level, double xFrom, double xTo, double* out);
int FindLevelFrequency(const double* freq, const double* response, int n, double level, double xFrom, double xTo,
                       int logInterpolation, double* out);
int FindFallingLevelFrequency(const double* freq, const double* response, int n, double level, double xFrom,
                              double xTo, int logInterpolation, double* out, int* count);
int InterpolateAtAbscissa(const double* abscissa, const double* values, int n, double a, double* out);
int AnalyzeHarmonics(const double* x, const double* y, int n, double xFrom, double xTo, double fundamental,
                     int harmonics, double* out);
int FindLevelCrossing(const double* x, const double* y, int i, int edge, double level, double* out);
int FindDelay(const double* x, const double* y1, const double* y2, int n, double level1, double level2, int edge1,
              int edge2, double xFrom, double xTo, int same, double* out);
int ComputeDelta(const double* x, const double* y, int n, double x1, double x2, double* out);
int FindExtremeInRange(const double* x, const double* y, int n, double xFrom, double xTo, int wantMax, double* out,
                       double* atX);
int ComputeMeanInRange(const double* x, const double* y, int n, double xFrom, double xTo, double* out);
int ComputeRmsInRange(const double* x, const double* y, int n, double xFrom, double xTo, double* out);
int ComputeValueAtX(const double* x, const double* y, int n, double atX, double yLow, double yHigh, double* out);
int ComputePulseWidth(const double* x, const double* y, int n, double level, double xLow, double xHigh, int levelKind,
                      double* out);
