// Round axis limits, tick steps and division counts from the data range of each axis, for
// linear, logarithmic, right and digital axes.
#pragma once
#include "viewer/plots.h"

void ComputeLogAxisLimits(int decadesOnly, double lo, double hi, double* lower, double* upper, int* decades,
                          int* subStep);
void ComputeNiceAxisLimits(AxisRecord* axis, int maxDivisions);
void AlignAxisDivisions(AxisRecord* right, AxisRecord* left);
int ScaleAllAxes();
void SetDigitalPlotAxis(int plot);
// Snaps min and max (decades) of a log axis to decades or sub-decades and sets its tick count and
// log start step.
void ChooseLogAxisLimits(AxisRecord* axis);
