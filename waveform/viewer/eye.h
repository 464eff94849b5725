// The eye display: the time axis of the plotted transient traces folded into one period.
#pragma once
#include "platform/wintypes.h"

struct EyeSettings {
  double period;
  double delay;
  double minimum;
  double maximum;
};
extern EyeSettings gEyeSettings;

// The folded time of t: in [-period/2 - delay, period/2 - delay).
double FoldEyeTime(double t, double period, double delay);
int ChangeEyeDisplay(HWND parent);
int BuildEyeDisplay(double period, double delay);
void UndoEyeDisplay();
// Forgets the remembered X vectors (a new plot starts).
void ForgetEyeXVectors();
