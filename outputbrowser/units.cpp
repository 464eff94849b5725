// The measurement units in which the browser shows lengths (indents, tab stops, page margins),
// and the conversions between twips and the texts the user reads and types.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "outputbrowser/browser.h"

namespace lsd {

// Only the first four can be the current unit; the other three let a typed length use those words.
MeasurementUnit gMeasurementUnits[kMeasurementUnitCount] = {
    {1440, 180, 720, 1440, 90, 169, false, "\""},  {568, 142, 284, 568, 142, 173, true, "cm"},
    {20, 120, 720, 720, 100, 174, true, "pt"},     {240, 240, 1440, 1440, 120, 175, true, "pi"},
    {1440, 180, 720, 1440, 90, 170, false, "in"},  {1440, 180, 720, 1440, 90, 171, false, "inch"},
    {1440, 180, 720, 1440, 90, 172, false, "inches"},
};

void LoadUnitAbbreviations() {
  for (MeasurementUnit& unit : gMeasurementUnits) {
    std::string text = LoadText(static_cast<UINT>(unit.abbreviationId));
    if (!text.empty()) unit.abbreviation = text;
  }
}

const MeasurementUnit& CurrentUnit() {
  CBrowserApp* app = BrowserApp();
  int units = app != nullptr ? app->m_units : 0;
  return gMeasurementUnits[units >= 0 && units < 4 ? units : 0];
}

bool MeasurementFromText(const char* text, int* twips) {
  if (text == nullptr || *text == '\0' || twips == nullptr) return false;
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  if (end == text) return false;  // no number to read
  while (*end == ' ') ++end;
  const MeasurementUnit* unit = &CurrentUnit();
  if (*end != '\0') {
    unit = nullptr;
    for (const MeasurementUnit& u : gMeasurementUnits)
      if (strcasecmp(end, u.abbreviation.c_str()) == 0) {
        unit = &u;
        break;
      }
    if (unit == nullptr) return false;
  }
  const double product = static_cast<double>(value) * unit->twipsPerUnit;
  if (!std::isfinite(product) || std::fabs(product) > 2e9) return false;
  *twips = static_cast<int>(product >= 0 ? product + 0.5 : product - 0.5);
  return true;
}

std::string MeasurementToText(int twips, int decimals) {
  const MeasurementUnit& unit = CurrentUnit();
  const long long u = unit.twipsPerUnit;
  decimals = std::max(0, std::min(decimals, 9));
  // The digits of |twips| / u, rounded at the last one.
  std::vector<long long> digits(static_cast<size_t>(decimals) + 1);
  long long magnitude = std::llabs(static_cast<long long>(twips));
  digits[0] = magnitude / u;
  long long remainder = magnitude % u;
  for (int i = 1; i <= decimals; ++i) {
    digits[static_cast<size_t>(i)] = 10 * remainder / u;
    remainder = 10 * remainder % u;
  }
  if (10 * remainder >= u / 2) {
    for (int i = decimals; i >= 0; --i) {
      if (++digits[static_cast<size_t>(i)] < 10 || i == 0) break;
      digits[static_cast<size_t>(i)] = 0;
    }
  }
  int shown = decimals;
  while (shown > 0 && digits[static_cast<size_t>(shown)] == 0) --shown;
  char number[64];
  std::snprintf(number, sizeof number, "%.*f", shown, static_cast<double>(twips) / static_cast<double>(u));
  return std::string(number) + (unit.spaceBefore ? " " : "") + unit.abbreviation;
}

}  // namespace lsd
