// Traces of many runs of the same variables: the I-V curves and Monte Carlo formats (one colour
// per variable, labels from the run) and the merging of same-name traces into one.
#pragma once

void ToggleIvCurveFormat();
void ApplyIvCurveFormat();
// Whether a plotted trace holds the inner sweeps of a nested DC sweep one after the other: the
// I-V curves format can split it.
bool NestedSweepPlotted();
void EndIvCurveFormat();
void ToggleMonteCarloFormat();
void StartMonteCarloFormat();
void EndMonteCarloFormat();
void MergeSameNameTraces();
bool MergeAllSameNameTraces();
int MergeTraceGroup(int t);
