// Tick labels and axis captions: value formats, decimals, the thinning of X labels, the two-label
// form of low plots, and captions with their unit parts.
#include "viewer/ticklabels.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "viewer/axes.h"
#include "viewer/drawing.h"
#include "viewer/fonts.h"
#include "viewer/plotareas.h"
#include "viewer/text.h"

// Turns axis tick values into label text and draws or measures the labels and captions of the X
// and Y axes. A format is chosen from an axis's limits and step; each tick is then written,
// measured for its width and, where room allows, drawn. While labels are laid out, the shared axis
// mapping holds limits divided by the unit scale, and gTickLabelSuffix holds the unit prefix to
// append; both are put back afterwards. Y labels must come before their caption, because the
// widest label decides where the caption goes.
char gTickLabelSuffix[8] = "";

namespace {

void Append(char* text, std::size_t size, const char* more) {
  std::size_t n = std::strlen(text);
  if (n < size) wv::CopyText(text + n, size - n, more);
}

// *k is written only on success, so callers must test the result first. The 1e6 bound keeps the
// cast within int range.
bool NearInteger(double v, int* k) {
  double r = std::round(v);
  if (std::fabs(v - r) <= 1e-4 && std::fabs(r) < 1e6) {
    *k = static_cast<int>(r);
    return true;
  }
  return false;
}

// A metric of zero or less counts as 1, so the spacings and offsets built on it do not collapse to
// nothing.
int CharWidth() { return gBaseTextMetrics.v[3] > 0 ? gBaseTextMetrics.v[3] : 1; }
int CharHeight() { return gBaseTextMetrics.v[4] > 0 ? gBaseTextMetrics.v[4] : 1; }

double Fraction(double v) { return std::fabs(v - std::trunc(v)); }

// Limits of an axis for labelling: divided by the unit scale unless the axis has no units.
void ScaledLimits(const AxisRecord* axis, double* min, double* max, double* step, int* baseSpacing) {
  *baseSpacing = 4;
  // Cleared before any test, so that the prefix of the axis labelled before cannot end up on this
  // one.
  gTickLabelSuffix[0] = '\0';
  // Limits of a log axis are exponents, which the callers raise to powers of ten, so dividing them
  // by a unit scale would be meaningless. A scale of 0 counts as 1 to avoid dividing by zero.
  double scale = axis->unitMode == 2 || axis->logMode != 0 || !(axis->unitScale != 0) ? 1.0 : axis->unitScale;
  *min = axis->min / scale;
  *max = axis->max / scale;
  *step = axis->tick / scale;
  // In label mode 0 the prefix follows each number and labels get five characters of room instead
  // of four. In mode 1 ComposeCaption puts it in the caption, so it appears in one place only.
  if (axis->unitMode != 2 && axis->logMode == 0 && gUnitLabelMode == 0 && axis->unitPrefix[0]) {
    wv::CopyText(gTickLabelSuffix, sizeof gTickLabelSuffix, axis->unitPrefix);
    *baseSpacing = 5;
  }
}

// The next tick value: log axes that start between decades go on from whole decades.
double NextTick(double h, double min, double max, double step, int k, const AxisRecord* axis) {
  // With a step of 1, a log axis that starts at 0.3 goes on to 1, not 1.3, because the first value
  // is floored to 0 before the step is added.
  if (axis->logMode != 0 && axis->logStartStep > 1 && k == 0) h = std::floor(h);
  h += step;
  // A sum of steps that lands within rounding of zero is zero, not a tiny negative value.
  if (std::fabs(h) < std::fabs(step) * 1e-9) h = 0;
  // The last step ends on the maximum: from 0 to 10 by 4 the values are 0, 4, 8 and 10, since 12
  // is past 10.4. This also lets the callers' loops stop at their test against the maximum.
  if (h > max + 0.1 * step) h = max;
  (void)min;
  return h;
}

}  // namespace

// Tries 0, 1, 2... decimals until rounding changes the value by no more than a millionth of the
// step. For 51.00105 with step 0.0002, four decimals are off by 0.00005, so the answer is 5. With
// a step of 0 only an exact match counts.
int DecimalsOfTick(double v, double step) {
  const double tolerance = std::fabs(step) * 1e-6;
  double p = 1;
  for (int d = 0; d < kMostDecimals; ++d, p *= 10)
    if (std::fabs(v - std::round(v * p) / p) <= tolerance) return d;
  return kMostDecimals;
}

// Returns 1 when a label was written, and 0 with empty text for a nonzero value of a kind above 3.
// Kinds up to 1 are decimal numbers, 3 writes small powers of ten out in full, and 2 splits the
// number into a "x10" text and a separate exponent. The buffer must hold at least one character.
int FormatTickLabel(double value, int kind, int digits, char* text, std::size_t size, char* exponent,
                    std::size_t exponentSize) {
  text[0] = '\0';
  if (exponent && exponentSize) exponent[0] = '\0';
  // At most one digit, so the format strings built from it below fit their 16 characters.
  int n = digits > 9 ? 9 : digits < 0 ? 0 : digits;
  // Zero is settled before the kinds are told apart: it has no logarithm for kind 3, and in kind 2
  // it must leave the exponent empty so that none is drawn.
  if (value == 0) {
    wv::CopyText(text, size, "0");
    return 1;
  }
  if (kind <= 1) {
    if (std::fabs(value) < 1e-20) {
      wv::CopyText(text, size, "+0");
      return 1;
    }
    char format[16];
    if (kind == 1 || kind == -1) {
      std::snprintf(format, sizeof format, "%%.%df", n);
      std::snprintf(text, size, format, value);
      if (!std::strcmp(text, "0.0") || !std::strcmp(text, "-0.0")) wv::CopyText(text, size, "0");
      if (std::strcmp(text, "0") != 0 && std::strcmp(text, "-0") != 0) Append(text, size, gTickLabelSuffix);
    } else if (digits > 0) {
      // Fine steps: the decimals the steps need, so that every label is its own tick's value.
      std::snprintf(text, size, "%.*f", std::min(digits, kMostDecimals), value);
      // Reading the text back catches values that round to zero at these decimals: "-0.000"
      // becomes a plain "0" and gets no unit prefix.
      if (std::strtod(text, nullptr) == 0) wv::CopyText(text, size, "0");
      if (std::strcmp(text, "0") != 0) Append(text, size, gTickLabelSuffix);
    } else {
      // Going through float and six significant digits hides the rounding noise of summed steps:
      // 0.30000000000000004 prints as 0.3.
      std::snprintf(text, size, "%g", static_cast<double>(static_cast<float>(value)));
      std::size_t cut = static_cast<std::size_t>(digits <= 0 ? 12 : digits);
      if (std::strlen(text) > cut && cut < size) text[cut] = '\0';
      if (!std::strcmp(text, "0.0") || !std::strcmp(text, "-0.0")) wv::CopyText(text, size, "0");
      if (std::strcmp(text, "-0") != 0) Append(text, size, gTickLabelSuffix);
    }
    return 1;
  }
  if (kind == 3) {
    static const char* const decades[] = {"0.001", "0.01", "0.1", "1", "10", "100", "1000"};
    int k;
    // The test order matters, as k is set only when the logarithm is near an integer. For 0.01 the
    // logarithm is -2, which picks entry 1, "0.01"; the range -3 to 3 matches the table's seven
    // entries.
    if (NearInteger(std::log10(std::fabs(value)), &k) && k >= -3 && k <= 3) {
      std::snprintf(text, size, "%s%s", value < 0 ? "-" : "", decades[k + 3]);
    } else {
      std::snprintf(text, size, "%g", static_cast<double>(static_cast<float>(value)));
      if (std::strlen(text) > 9 && size > 9) text[9] = '\0';
    }
    return 1;
  }
  if (kind == 2) {
    char format[16], printed[64];
    std::snprintf(format, sizeof format, "%%.%dE", n);
    std::snprintf(printed, sizeof printed, format, value);
    char* e = std::strchr(printed, 'E');
    const char* exp = "";
    if (e) {
      *e = '\0';
      // The printed number is cut in two at the E: 1.25E-05 leaves "1.25" for the text and "-05"
      // here, which becomes the exponent "-5" once its leading zeros are dropped.
      exp = e + 1;
    }
    std::snprintf(text, size, "%sx10", printed);
    // A power of ten as the digits show it (1.00x10) is written as the power alone.
    if (std::fabs(std::strtod(printed, nullptr)) == 1) wv::CopyText(text, size, value < 0 ? "-10" : "10");
    if (exponent && exponentSize) {
      bool negative = *exp == '-';
      if (*exp == '+' || *exp == '-') ++exp;
      while (exp[0] == '0' && exp[1] != '\0') ++exp;
      std::snprintf(exponent, exponentSize, "%s%s", negative ? "-" : "", exp);
    }
    return 1;
  }
  return 0;
}

namespace {
// While set, the Y labels are only measured (the layout asks how wide they will be).
bool gMeasureOnly = false;
}  // namespace

// Returns the label's width in page units, or 0 when the value has no format. While gMeasureOnly
// is set nothing is drawn, but the text alignment is still changed.
int DrawTickLabel(int x, int y, double value, int kind, int digits, int hAlign, int vAlign) {
  SetTextAlignment(hAlign, vAlign);
  char text[64], exponent[16];
  if (!FormatTickLabel(value, kind, digits, text, sizeof text, exponent, sizeof exponent)) return 0;
  if (kind != 2) {
    if (!gMeasureOnly) DrawTextAt(x, y, text);
    int w, h;
    MeasureText(text, &w, &h);
    return gDeviceMapping.scaleX > 0 ? static_cast<int>(w / gDeviceMapping.scaleX) : w;
  }
  int width;
  if (gOutputDevice == OUTPUT_METAFILE) {
    width = static_cast<int>(std::strlen(text) + std::strlen(exponent)) * gBaseTextMetrics.v[5];
  } else {
    int w1, h1, w2, h2;
    MeasureText(text, &w1, &h1);
    MeasureText(exponent, &w2, &h2);
    width = w1 + w2;
  }
  if (gMeasureOnly) return gDeviceMapping.scaleX > 0 ? static_cast<int>(width / gDeviceMapping.scaleX) : width;
  int dx, dy;
  PageToDevice(x, y, &dx, &dy);
  // A kind 2 label is drawn in two pieces, so the text alignment cannot centre or right-align it
  // as a whole. The start is moved by the joint width instead: a width of 60 centred on 200 starts
  // at 170.
  if (hAlign == 1) dx -= width / 2;
  else if (hAlign == 2) dx -= width;
  if (gDrawDC) MoveToEx(gDrawDC, dx, dy, nullptr);
  SetTextAlignment(0, 1);
  DrawTextAtCurrentPos(text);
  if (exponent[0] && gDrawDC) {
    // The exponent starts where the pen stands after the mantissa; the label's start is only the
    // fallback should the position not be read.
    POINT p{dx, dy};
    GetCurrentPositionEx(gDrawDC, &p);
    MoveToEx(gDrawDC, p.x, p.y - gBaseTextMetrics.v[6] / 2, nullptr);
    // The size change must be undone after the exponent, or each such label would shrink the font
    // for the text that follows.
    ChangePlotFontSize(-1);
    DrawTextAtCurrentPos(exponent);
    ChangePlotFontSize(1);
  }
  return gDeviceMapping.scaleX > 0 ? static_cast<int>(width / gDeviceMapping.scaleX) : width;
}

// Runs the drawing code with drawing switched off, so the width matches what would be drawn. The
// flag is restored, not cleared, so that a measurement already under way goes on.
int MeasureTickLabel(double value, int kind, int digits) {
  const bool saved = gMeasureOnly;
  gMeasureOnly = true;
  const int width = DrawTickLabel(0, 0, value, kind, digits, 0, 1);
  gMeasureOnly = saved;
  return width;
}

// Gives 0 to 3 decimals, and 0 for steps outside 0.1 to 10000. For 0.25 with step 0.25, the
// fractions of 0.25 and 2.5 are not whole but 25 is, so two decimals are needed.
int DecimalsNeeded(double v, double step) {
  double s = std::fabs(step);
  if (!(s >= 0.1 && s < 10000)) return 0;
  // A fraction just under 1 also counts as whole, as with 2.999999, and so does one that is
  // negligible beside the step.
  auto whole = [&](double f, bool strict) {
    return f == 0 || (strict ? f > 0.99999 : f >= 0.99999) || (strict ? std::fabs(f / step) < 1e-9
                                                                     : std::fabs(f / step) <= 1e-9);
  };
  if (whole(Fraction(v), false)) return 0;
  if (whole(Fraction(10 * v), true)) return 1;
  if (whole(Fraction(100 * v), true)) return 2;
  return 3;
}

TickLabelFormat ChooseTickLabelFormat(int log, double min, double max, double step) {
  TickLabelFormat f{0, 0};
  if (log != 0) {
    // Limits are exponents here: an axis from 0 to 3 shows 1 to 1000 in full, while one from 0 to
    // 5 uses powers of ten.
    f.kind = (min >= -3 && max < 4) ? 3 : 2;
    return f;
  }
  double m = std::max(std::fabs(min), std::fabs(max));
  if (m > 0.01 && m < 10000) {
    if (std::fabs(step) >= 0.1 && std::fabs(step) < 10000) {
      f.kind = 1;
      // The most demanding of the three wins: limits 0.5 and 2 with step 0.25 need 1, 0 and 2
      // decimals, so every label gets two.
      f.digits = std::max({DecimalsNeeded(step, step), DecimalsNeeded(min, step), DecimalsNeeded(max, step), 0});
    }
  } else {
    f.kind = 2;
    f.digits = 2;
  }
  // A step that is small beside the minimum needs more digits to tell neighbours apart. In kind 2,
  // a minimum of 20000 with step 10 has a ratio of 0.0005, which raises the digits from 2 to 4.
  if (std::fabs(min) > 1e-30 && f.kind > 0) {
    double r = std::fabs(step / min);
    if (f.kind == 2 && r < 0.01) ++f.digits;
    if (r < 0.001) ++f.digits;
    if (r < 1e-4) ++f.digits;
  }
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(min)) return f;
  // Ticks that start off the step's grid (51.00105, 51.00125, ...) or steps finer than the
  // format's digits get as many decimals as the step and the first tick need: rounded, labels
  // would repeat or lie about their ticks.
  if (f.kind == 0) {
    if (m > 0.01 && m < 10000) f.digits = std::max(DecimalsOfTick(step, step), DecimalsOfTick(min, step));
  } else if (f.kind == 2 && m > 0) {
    // Decimals are counted on the mantissa at the scale of the largest limit. With limits 20000
    // and 25000 and step 250, the step is 0.025 of 10000, so three decimals are used.
    const double unit = std::pow(10.0, std::floor(std::log10(m)));
    const int need = std::max(DecimalsOfTick(step / unit, step / unit), DecimalsOfTick(min / unit, step / unit));
    f.digits = std::max(f.digits, std::min(need, 9));
  }
  return f;
}

void ComposeCaption(const AxisRecord* axis, bool yCaption, char* out, std::size_t size) {
  wv::CopyText(out, size, axis->caption);
  if (axis->unitMode == 2) return;
  const char* open = std::strstr(out, yCaption ? " (" : "(");
  if (open) {
    const char* close = std::strchr(open + (yCaption ? 2 : 1), ')');
    // Only brackets with something in them count as a unit given by the caption itself; an empty
    // "()" still gets the axis's unit appended.
    if (close && close != open + (yCaption ? 2 : 1)) return;
  }
  bool prefix = axis->unitPrefix[0] && gUnitLabelMode == 1 && axis->logMode == 0;
  if (!prefix && !axis->unitName[0]) return;
  char unit[40];
  std::snprintf(unit, sizeof unit, " (%s%s)", prefix ? axis->unitPrefix : "", axis->unitName);
  Append(out, size, unit);
}

void DrawXCaption(AxisRecord* axis) {
  char text[128];
  ComposeCaption(axis, false, text, sizeof text);
  axis->captionX = gAxisMapping.xOrigin + gAxisMapping.plotWidth / 2;
  axis->captionY = gAxisMapping.yOrigin + gAxisMapping.plotHeight + 3 * CharHeight();
  if (!text[0]) return;
  SetTextColorIndex(gColorRoles.text);
  SetTextAlignment(1, 1);
  DrawTextAt(axis->captionX, axis->captionY, text);
}

int TextDeviceWidth(const char* text) {
  int w = 0, h = 0;
  MeasureText(text, &w, &h);
  return w > 0 ? w : static_cast<int>(std::strlen(text)) * (gBaseTextMetrics.v[5] > 0 ? gBaseTextMetrics.v[5] : 1);
}

// Drops characters from the end until the text with ".." fits the room, given in device units.
// Returns false with an empty result when no cut fits; a least of 3 tries "Pressure" at 7
// characters down to 3. That least must not be negative, since it is compared as an unsigned size.
bool ShortenTextToFit(const char* text, double room, int least, char* out, std::size_t size) {
  if (!size) return false;
  if (TextDeviceWidth(text) <= room) {
    wv::CopyText(out, size, text);
    return true;
  }
  std::size_t n = std::strlen(text);
  // Leaves space in the buffer for the two dots and the terminator.
  const int most = static_cast<int>(size > 3 ? size - 3 : 0);
  while (n > static_cast<std::size_t>(least)) {
    --n;
    while (n > 1 && text[n - 1] == ' ') --n;
    std::snprintf(out, size, "%.*s..", std::min(static_cast<int>(n), most), text);
    if (TextDeviceWidth(out) <= room) return true;
  }
  out[0] = '\0';
  return false;
}

void DrawYCaption(AxisRecord* axis) {
  char text[128];
  ComposeCaption(axis, true, text, sizeof text);
  axis->captionY = gAxisMapping.yOrigin + gAxisMapping.plotHeight / 2;
  if (!text[0]) return;
  // The rotated caption stays beside its own plot: a caption longer than the plot is high is
  // shortened (ending in ".."), and dropped when not even a few characters fit.
  const double scaleY = gDeviceMapping.scaleY > 0 ? gDeviceMapping.scaleY : 1;
  char cut[132];
  // Rotated text runs along the plot's height, so the height in device units is its room.
  if (!ShortenTextToFit(text, gAxisMapping.plotHeight * scaleY, 3, cut, sizeof cut)) return;
  wv::CopyText(text, sizeof text, cut);
  SetTextColorIndex(gColorRoles.text);
  SetFontRotation(1);
  SetTextAlignment(1, 1);
  DrawTextAt(axis->captionX, axis->captionY, text);
  SetFontRotation(0);
}

void DrawXTickLabels(AxisRecord* axis) {
  AxisMapping& m = gAxisMapping;
  int baseSpacing = 4;
  if (axis->unitMode != 2) ScaledLimits(axis, &m.xMin, &m.xMax, &m.xStep, &baseSpacing);
  // The scale must follow the divided limits so that ticks keep their places: 0 to 5000 over 500
  // units becomes 0 to 5 at 100 per unit. Equal limits would divide by zero.
  if (m.xMax != m.xMin) m.xScale = m.plotWidth / (m.xMax - m.xMin);
  TickLabelFormat f = ChooseTickLabelFormat(axis->logMode, m.xMin, m.xMax, m.xStep);
  int cw = CharWidth(), ch = CharHeight();
  int spacing;
  if (axis->logMode != 0) spacing = (static_cast<int>(m.xMin + 0.5) == m.xMin ? 4 : 9) * cw;
  else spacing = (f.kind == 2 ? 9 : baseSpacing) * cw;
  int count = axis->tickCount;
  // Labelled ticks lie at least the widest label and a quarter character apart, so that neighbouring
  // labels never touch (long labels of a fine zoom in a narrow window).
  if (m.xStep > 0 && std::isfinite(m.xStep)) {
    const bool saved = gMeasureOnly;
    gMeasureOnly = true;
    int widest = 0;
    double v = m.xMin;
    // Steps through the same values as the drawing loop below, so no label drawn there can be
    // wider than the widest found here.
    for (int k = 0; k <= count; ++k) {
      widest = std::max(widest, DrawTickLabel(0, 0, axis->logMode != 0 ? std::pow(10.0, v) : v, f.kind, f.digits, 1, 1));
      if (v >= m.xMax) break;
      v = NextTick(v, m.xMin, m.xMax, m.xStep, k, axis);
    }
    gMeasureOnly = saved;
    spacing = std::max(spacing, widest + cw / 4);
  }
  // Takes the smallest number of ticks that covers the spacing: with ticks 30 apart and a spacing
  // of 70, every third is labelled.
  int skip = 1;
  while (skip < count && DataXToPage(m.xMin + skip * m.xStep) - m.xOrigin < spacing) ++skip;
  int y = gPlotArea.top + gPlotArea.height + static_cast<int>(ch * (f.kind == 2 ? 1.4 : 1.2));
  SetTextColorIndex(gColorRoles.text);
  double h = m.xMin;
  if (m.xStep > 0 && std::isfinite(m.xStep)) {
    for (int k = 0; k <= count; ++k) {
      if (k % skip == 0) {
        double v = axis->logMode != 0 ? std::pow(10.0, h) : h;
        DrawTickLabel(DataXToPage(h), y, v, f.kind, f.digits, 1, 1);
      }
      if (h >= m.xMax) break;
      h = NextTick(h, m.xMin, m.xMax, m.xStep, k, axis);
    }
  }
  // The mapping goes back to the axis's own limits, because data drawn through it later is not
  // divided by the unit scale.
  m.xMin = axis->min;
  m.xMax = axis->max;
  m.xStep = axis->tick;
  gTickLabelSuffix[0] = '\0';
  if (m.xMax != m.xMin) m.xScale = m.plotWidth / (m.xMax - m.xMin);
  DrawXCaption(&gXAxis);
}

namespace {

void DrawYTickLabels(AxisRecord* axis, bool right) {
  AxisMapping& m = gAxisMapping;
  int baseSpacing;
  double min = axis->min, max = axis->max, step = axis->tick;
  if (axis->unitMode != 2) ScaledLimits(axis, &min, &max, &step, &baseSpacing);
  m.yMin = min;
  m.yMax = max;
  m.yStep = step;
  if (max != min) m.yScale = m.plotHeight / (max - min);
  TickLabelFormat f = ChooseTickLabelFormat(axis->logMode, min, max, step);
  int cw = CharWidth(), ch = CharHeight();
  bool linearMantissa = f.kind == 2 && axis->logMode == 0;
  int axisX = right ? m.xOrigin + m.plotWidth : axis->x;
  int x;
  if (right) x = linearMantissa ? static_cast<int>(axis->x - cw / 2.0) + cw : axisX + cw;
  else x = linearMantissa ? static_cast<int>(axisX - cw / 2.0) - cw / 2 : axisX - cw / 2;
  int hAlign = right ? 0 : 2;
  int widest = 0;
  SetTextColorIndex(gColorRoles.text);
  // Turns a position on the axis into the value to print; with logMode -1 it is negated, so
  // position 2 reads -100.
  auto shown = [&](double h) {
    double v = axis->logMode != 0 ? std::pow(10.0, h) : h;
    return axis->logMode == -1 ? -v : v;
  };
  // Labels are a character high: where ticks lie closer than that, only every n-th is labelled
  // (counted from the bottom, the top one always kept), so that no two labels overlap.
  int every = 1;
  double spacing = 0;
  if (step > 0 && std::isfinite(step) && axis->tickCount > 0) {
    // With characters 12 high and ticks 5 apart, labels need 15 units, so every third tick is
    // labelled.
    spacing = std::fabs(static_cast<double>(DataYToPage(min + step) - DataYToPage(min)));
    while (every < axis->tickCount && every * spacing < 1.25 * ch) ++every;
  }
  if (step > 0 && std::isfinite(step) &&
      (DataYToPage(min + step) - m.yOrigin < 2 * ch ||
       (every > 1 && std::fabs(static_cast<double>(DataYToPage(max) - DataYToPage(min))) < 2.5 * ch))) {
    widest = std::max(widest, DrawTickLabel(x, DataYToPage(min) - ch / 4, shown(min), f.kind, f.digits, hAlign, 1));
    widest = std::max(widest, DrawTickLabel(x, DataYToPage(max) + ch / 2, shown(max), f.kind, f.digits, hAlign, 1));
  } else if (axis->tickCount >= 0 && step > 0 && std::isfinite(step)) {
    if (right) x = m.xOrigin + m.plotWidth + cw;
    double h = min;
    for (int k = 0; k <= axis->tickCount; ++k) {
      // The top label is known by its index: a sum of steps can fall a rounding error short of
      // the maximum (0.8 + 6 x 0.4 < 3.2).
      const bool top = k == axis->tickCount || h >= max;
      int py = DataYToPage(h);
      if (k == 0) py = DataYToPage(min);
      else if (top) py += ch / 2;
      else py += ch / 4;
      // With thinned labels, one that would touch the top label is left out.
      const bool labelled = top || (k % every == 0 && (every == 1 || (axis->tickCount - k) * spacing >= 1.25 * ch));
      // With 10 steps, every third labelled, ticks 5 apart and 15 needed, the labels are 0, 3, 6
      // and 10; tick 9 is left out, being only 5 from the top.
      if (labelled) widest = std::max(widest, DrawTickLabel(x, py, shown(h), f.kind, f.digits, hAlign, 1));
      if (h >= max) break;
      h = NextTick(h, min, max, step, k, axis);
    }
  }
  // The two measuring functions below work the widest label back out of this formula, so a change
  // here must be made there as well.
  axis->captionX = right ? m.xOrigin + m.plotWidth + 5 * cw + widest : x - 3 * cw - widest;
  m.yMin = axis->min;
  m.yMax = axis->max;
  m.yStep = axis->tick;
  if (m.yMax != m.yMin) m.yScale = m.plotHeight / (m.yMax - m.yMin);
  gTickLabelSuffix[0] = '\0';
}

}  // namespace

int MeasureLeftYTickLabels(AxisRecord* axis) {
  // The label code overwrites the mapping and the caption position, so both are kept and put back:
  // measuring must not move anything.
  const AxisMapping saved = gAxisMapping;
  const int captionX = axis->captionX;
  const int x = axis->x;
  gMeasureOnly = true;
  DrawYTickLabels(axis, false);
  gMeasureOnly = false;
  // The caption x is the label x less three characters and the widest label.
  const int cw = CharWidth();
  // With axis x 100, characters 8 wide and a widest label of 30, the caption lands at 42, and 72
  // less 42 gives 30 back. Kind 2 labels on a linear axis sit half a character further left, which
  // adds to the result.
  const int widest = (x - cw / 2 - 3 * cw) - axis->captionX;
  axis->captionX = captionX;
  gAxisMapping = saved;
  return widest > 0 ? widest : 0;
}

int MeasureRightYTickLabels(AxisRecord* axis) {
  const AxisMapping saved = gAxisMapping;
  const int captionX = axis->captionX;
  gMeasureOnly = true;
  DrawYTickLabels(axis, true);
  gMeasureOnly = false;
  // The caption x is the plot's right edge plus five characters and the widest label.
  const int widest = axis->captionX - (saved.xOrigin + saved.plotWidth + 5 * CharWidth());
  axis->captionX = captionX;
  gAxisMapping = saved;
  return widest > 0 ? widest : 0;
}

void DrawLeftYTickLabels(AxisRecord* axis) { DrawYTickLabels(axis, false); }
void DrawRightYTickLabels(AxisRecord* axis) { DrawYTickLabels(axis, true); }

void DrawPlotYLabels() {
  PlotRecord& p = gPlotTable[gCurrentPlot];
  if (p.kind != PLOT_KIND_DIGITAL) {
    DrawLeftYTickLabels(&p.yAxis);
    if (RightAxisInUse(p)) DrawRightYTickLabels(&p.rightAxis);
  }
  // Captions come after the tick labels, which set their x position. A digital plot has no tick
  // labels drawn here, so its captions use the x already in the axis record.
  DrawYCaption(&p.yAxis);
  if (RightAxisInUse(p)) DrawYCaption(&p.rightAxis);
}
