// The Axis menu's dialogs: Options (command 4180) and Limits (command 4181).
#pragma once

// Each returns 1 when the axes were changed and the plot set up again, 0 when cancelled.
int EditAxisOptions();
int EditAxisLimits();
