// The values the DC bias meter shows for a picked node, pin or part.
#include "probe/biasmeter.h"

#include <cctype>
#include <cstring>

#include "core/strings.h"
#include "probe/biasdata.h"

// Turns a picked node or part into the strings the meter shows. FillBiasMeterTexts records the
// pick in the shared gBiasMeterTexts, empties the old values and fills in those the bias tables
// hold, calling FormatDeviceBiasValues for current and voltage. The first letter of a device name,
// in either case, selects the table and the labels. The tables must be loaded beforehand; while
// they are empty, nothing is found and the value texts stay empty.
BiasMeterTexts gBiasMeterTexts;

namespace {

char Letter(const char* name) {
  return name != nullptr ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))) : '\0';
}

bool LetterIn(const char* name, const char* letters) {
  const char c = Letter(name);
  // strchr also matches the terminating NUL, so without the first test an empty or null name would
  // belong to every set.
  return c != '\0' && std::strchr(letters, c) != nullptr;
}

}  // namespace

int FormatDeviceBiasValues(const char* deviceName, int pin, char* currentText, char* voltageText, int size) {
  currentText[0] = voltageText[0] = '\0';
  if (LetterIn(deviceName, "DEFGHRSV")) {
    if (const BiasDeviceEntry* d = FindBiasDevice(deviceName)) {
      FormatBiasValue(d->current, 6, "A", currentText, size);
      FormatBiasValue(d->voltage, 6, "V", voltageText, size);
      return 1;
    }
  }
  if (!LetterIn(deviceName, "JMQ")) return 0;
  const BiasTransistorEntry* t = FindBiasTransistor(deviceName);
  if (t == nullptr || pin < -1 || pin > 2) return 0;
  // With no pin given (-1) the current of pin 0 is shown: for Q1 that is IC, next to VCE. Pin 1
  // gives IB and VBE.
  const int currentPin = pin < 0 ? 0 : pin;
  FormatBiasValue(t->current[currentPin], 6, "A", currentText, size);
  FormatBiasValue(pin == 1 ? t->voltage2 : t->voltage1, 6, "V", voltageText, size);
  return 1;
}

const char* BiasVoltageLabel(const char* deviceName, int pin) {
  const char c = Letter(deviceName);
  if (pin < -1 || pin > 2) return "Voltage";
  if (c == 'J' || c == 'M') return pin == 1 ? "VGS" : "VDS";
  if (c == 'Q') return pin == 1 ? "VBE" : "VCE";
  return "Voltage";
}

const char* BiasCurrentLabel(const char* deviceName, int pin) {
  const char c = Letter(deviceName);
  static const char* const kFet[] = {"ID", "IG", "IS"};
  static const char* const kBipolar[] = {"IC", "IB", "IE"};
  if (pin < -1 || pin > 2) return "Current";
  const int p = pin < 0 ? 0 : pin;
  if (c == 'J' || c == 'M') return kFet[p];
  if (c == 'Q') return kBipolar[p];
  return "Current";
}

int FillBiasMeterTexts(int kind, const char* nodeName, const char* deviceName, int pin) {
  BiasMeterTexts& m = gBiasMeterTexts;
  // The texts of the previous pick are left as they were.
  if (kind <= 0) return 0;
  CopyText(m.nodeName, nodeName != nullptr ? nodeName : "", sizeof m.nodeName);
  CopyText(m.deviceName, deviceName != nullptr ? deviceName : "", sizeof m.deviceName);
  m.kind = kind;
  m.pin = kind == 2 ? pin : -1;
  if (m.nodeName[0] != '\0')
    FormatText(m.nodeCaption, sizeof m.nodeCaption, "V(%s)", m.nodeName);
  else
    m.nodeCaption[0] = '\0';
  m.nodeVoltage[0] = m.deviceVoltage[0] = m.deviceCurrent[0] = m.devicePower[0] = '\0';

  int found = 0;
  if (const BiasNodeEntry* n = m.nodeName[0] != '\0' ? FindBiasNode(m.nodeName) : nullptr) {
    FormatBiasValue(n->voltage, 6, "V", m.nodeVoltage, sizeof m.nodeVoltage);
    found++;
  }
  // A node pick ends here with 0 or 1; a kind 2 pick can reach 3: node voltage, current with
  // voltage, and power.
  if (kind == 1) return found;
  if (FormatDeviceBiasValues(m.deviceName, m.pin, m.deviceCurrent, m.deviceVoltage, sizeof m.deviceCurrent)) found++;
  if (LetterIn(m.deviceName, "DJMQRV")) {
    if (const BiasPowerEntry* p = FindBiasPower(m.deviceName)) {
      FormatBiasValue(p->power, 6, "W", m.devicePower, sizeof m.devicePower);
      found++;
    }
  }
  return found;
}
