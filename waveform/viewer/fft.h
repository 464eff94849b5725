// The FFT display: the spectrum of the plotted transient traces in chosen complex forms, the
// FFT of a named variable for "#CALC FFT", and the trace list put aside while a transform shows.
#pragma once
#include "data/store.h"
#include "platform/wintypes.h"

// The forms (OutputVariableForm 0..12) the FFT display shows.
extern int gFftFormFlags[13];

// In-place radix-2 transform of n = 2^k points; forward uses the positive exponent.
// 1 when done (one point is its own transform), 0 when n is no power of two or memory ran out.
int ComputeFft(double* re, double* im, int n, int inverse);
void FftForward(double* re, double* im, int n);
// The number of resampled points for f taken points: a power of two, at least 2, capped by the
// size setting.
int FftSampleCount(int taken);
// The complex FFT of a real vector into the class (window xStart..xStop when xStart < xStop).
DataVector* FftOfVector(DataVector* vector, int dataClass, double xStart, double xStop);
void MakeFftName(const DataVector* vector, char* name);  // name: 64 characters
int ComputeFftOfVariable(const char* name);
void ShowFftPlot();
int ShowFftTraces(double xStart, double xStop);
int AutoplotFft();
void UndoFft();
void UndoTransform();
void SaveTraceList();
void RestoreTraceList();
int SetTraceListFromVectors(DataVector** vectors, int n);
// A new plot starts: the traces put aside and the transform flag are dropped.
void DiscardTransform();
// Sets the data side's hook for "#CALC FFT".
void InstallFftHooks();
