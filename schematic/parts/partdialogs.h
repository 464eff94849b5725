// Part attribute dialogs: the Attributes command's dispatch by part kind, the general part
// dialog with its model-link chooser, the K coupling, F/H source, I/O pin and ammeter dialogs, and
// the update of power rails that share an edited rail's name.
#pragma once
#include "platform/wintypes.h"

struct PartRecord;

void EditSelectedPartAttributes(HWND owner);
int ShowPartAttributesDialog(HWND owner);
int ShowCouplingPartDialog(HWND owner);
int ShowFhSourceDialog(HWND owner);
int EditIoPinPart(HWND owner);
int EditAmmeterPart(HWND owner);
int ChooseAmmeterPart(HWND owner);
void UpdateMatchingPowerRails(PartRecord* part);
