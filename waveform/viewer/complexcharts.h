// The Nyquist plot, the polar chart and the Smith chart: complex AC results as curves in the
// complex plane. Each chart trace plots a new vector of imaginary parts I[name] over a new
// vector of real parts R[name], both in data class 2.
#pragma once
#include <functional>
#include "platform/wintypes.h"

extern int gPolarChartShown;
extern int gSmithChartShown;

int ShowNyquistPlot(HWND window);
int ShowPolarChart(HWND window);
int ShowSmithChart(HWND window);
int SelectNyquistVariables(const std::function<void()>& beforeLoading = {});
int SelectPolarVariables(const std::function<void()>& beforeLoading = {});
int SelectSmithVariables(const std::function<void()>& beforeLoading = {});
int BuildNyquistTraces(int start);
int BuildPolarTraces(int start);
int BuildSmithTraces(int start);
void BuildNyquistChart(int start);
void BuildPolarChart(int start);
void BuildSmithChart(int start);
int SetUpNyquistPlot();
int SetUpPolarPlot();
int SetUpSmithChart();
void ScalePolarChartAxes();
void FreeChartTraceVectors(int index);
void ReflectionToImpedance(double re, double im, double* r, double* x, double* vswr);
