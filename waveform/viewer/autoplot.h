// #AUTOPLOT and .WATCH requests: the line parser that collects the wanted variables, the chart
// kind and the axis options, and the chart set-up that the next plot is made from.
#pragma once
#include "viewer/varselect.h"

// Holds the records passed from the line parser to the plot: a linked list of variable requests,
// plus axis options kept as defaults and per analysis. The same ChartSetup type serves for the
// collected directive and for the chart set-up, each with its own list. Clear a filled one with
// the Free functions, since the Reset functions only drop the pointers.
struct AutoplotEntry {
  int analysis;  // AnalysisType, -1 every analysis, 13 FRAPLOT
  VariableSelection selection;
  AutoplotEntry* next;
};

struct AxisOptions {
  int log;
  // The limits, tick and tickCount count only while this is 1.
  int limitsSet;
  double min, max;
  double tick;
  int tickCount;
  char label[64];
};

enum ChartKind { CHART_PLAIN = 0, CHART_SMITH = 1, CHART_HISTOGRAM = 2, CHART_POLAR = 3, CHART_NYQUIST = 4, CHART_BODE = 5 };
// Lies beyond AUTOPLOT_ANALYSES, so it must not index the arrays per analysis.
constexpr int ANALYSIS_FRAPLOT = 13;
constexpr int AUTOPLOT_ANALYSES = 10;

struct ChartSetup {
  int chartKind;
  AutoplotEntry* head;
  AutoplotEntry* tail;
  int count;
  // A request for every analysis raises several of these, so their sum can exceed count.
  int entryCount[AUTOPLOT_ANALYSES];
  VariableSelection xSelection[AUTOPLOT_ANALYSES];
  int fftRequested;
  // Index is the form number, 0 to 12; 1 means wanted.
  int fftForms[13];
  AxisOptions xOptions;
  AxisOptions yOptions[8];
  AxisOptions rightOptions;
  int lastAnalysis;
  int lastChartKind;
  int inUse;
  // Bit 1: fraX values set; bit 2: fraRight values set.
  int fraLimitFlags;
  double fraXMin, fraXMax, fraXTick;
  double fraRightMin, fraRightMax, fraRightTick;
};

struct AutoplotAnalysisOptions {
  int lineCount;
  int optionCount[AUTOPLOT_ANALYSES];
  AxisOptions options[AUTOPLOT_ANALYSES][10];  // X, Y of plots 1..8, right Y
};

extern ChartSetup gAutoplotDirective;
extern ChartSetup gChartSetup;
extern AutoplotAnalysisOptions gAutoplotAnalysisOptions;

int ParseAutoplotDirective(const char* upperLine, const char* writtenLine);
int ExtractQuotedText(const char* text, char* out, int size);
int ParseAxisLimitsOption(const char* option, double limits[3], int* tickCount);
int ParseAutoplotVariable(const char* token, AutoplotEntry* entry);
int ParseBracketVariable(const char* token, AutoplotEntry* entry);
int AddAutoplotEntry(const AutoplotEntry* entry, int analysis, const char* token);
AutoplotEntry* FindAutoplotEntry(const AutoplotEntry* entry);
void ParseFftForms(const char* token);
void FreeAutoplotList();
void ResetAutoplotList();
int ApplyAutoplotSettings();
int ApplyAnalysisAxisOptions();
void ResetAxisOptions(AxisOptions* o);
void ResetAnalysisAxisOptions(AxisOptions options[10]);
void ResetDefaultAxisOptions();
void ResetChartSetup();
void FreeChartSetupList();
void ClearChartAxisOptions();
