// The dialogs that ask which forms of a complex variable to plot: several (check boxes) or one.
#pragma once

// flags: 13 form flags (OutputVariableForm 0..12), preset and, on OK, stored. 1 OK, 0 Cancel.
int ChooseComplexForms(int flags[13], const char* variableName);
// The chosen form, or -1 on Cancel.
int ChooseComplexForm(int presetForm, const char* variableName);
