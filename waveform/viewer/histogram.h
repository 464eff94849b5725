// The histogram plot: the values of the selected variables pooled, counted into bins around
// their mean and plotted as the COUNT vector, with the statistics in the information lines; a
// Gaussian of the same mean and deviation, the yield of an accept range, and the options.
#pragma once
#include "data/store.h"
#include "platform/wintypes.h"

struct HistogramRecord {
  double minimum, maximum;
  int sampleCount;
  double firstBinStart, lastBinEnd;
  double mean, sd;
  double binSize;
  int binCount;
  double yield;
  double acceptMinimum, acceptMaximum;
  DataVector* source;
  DataVector* countVector;
};

struct HistogramPool {
  double* values;
  int count;
};

extern HistogramRecord gHistogram;
extern HistogramPool gHistogramPool;
extern int gHistogramShown;
extern int gGaussianFitShown;
extern int gYieldShown;

int ShowHistogram(HWND window);
int BuildHistogram();
void ComputeSampleStatistics(const double* values, int n, double* mean, double* sd);
void ChooseHistogramBins();
int CountHistogramBins(const double* values, int n);
int ScaleHistogramAxes();
void SetHistogramInfoLines();
int RebuildHistogram();
int ComputeHistogramYield();
int FitGaussian(HWND window);
void ComputeGaussianBinCounts(double firstBinStart, double binSize, int binCount, double mean, double sd,
                              int sampleCount, double* centres, double* counts);
double NormalAreaFromZero(double z);
int EditHistogramOptions(HWND window);
int ShowHistogramYield(HWND window);
void FreeHistogramPool();
