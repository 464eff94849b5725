// Traces of many runs of the same variables: the I-V curves and Monte Carlo formats (one colour
// per variable, labels from the run) and the merging of same-name traces into one.
#pragma once

void ToggleIvCurveFormat();
void ApplyIvCurveFormat();
void EndIvCurveFormat();
void ToggleMonteCarloFormat();
void StartMonteCarloFormat();
void EndMonteCarloFormat();
void MergeSameNameTraces();
bool MergeAllSameNameTraces();
int MergeTraceGroup(int t);
