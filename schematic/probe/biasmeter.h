// The DC bias meter's texts: the values of the node and device picked, from the bias tables.
#pragma once

struct BiasMeterTexts {
  char nodeName[64];
  char nodeCaption[72];  // "V(node)"
  char deviceName[64];
  char nodeVoltage[32];
  char deviceVoltage[32];
  char deviceCurrent[32];
  char devicePower[32];
  int kind;  // of the last pick: 0 nothing, 1 node, 2 pin or part
  int pin;   // -1 none
};

extern BiasMeterTexts gBiasMeterTexts;

// The current and voltage of a device with 6 significant digits and their units; 1 when the
// device is in the tables. Two-terminal devices (D E F G H R S V) give their current and voltage,
// transistors (J M Q) the current of the pin and VDS/VCE (pins -1, 0, 2) or VGS/VBE (pin 1).
int FormatDeviceBiasValues(const char* deviceName, int pin, char* currentText, char* voltageText, int size);
// The meter's labels for the device voltage and current ("VDS", "IG", ... or "Voltage", "Current").
const char* BiasVoltageLabel(const char* deviceName, int pin);
const char* BiasCurrentLabel(const char* deviceName, int pin);
// Fills the meter texts for a pick (kind 1 node, 2 pin or part); the number of values found.
int FillBiasMeterTexts(int kind, const char* nodeName, const char* deviceName, int pin);
