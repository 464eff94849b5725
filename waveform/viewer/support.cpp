// Small support routines of the viewer and its embedded window (see support.h).
#include "viewer/support.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "data/expressions.h"
#include "data/hooks.h"
#include "data/openfile.h"
#include "data/store.h"
#include "viewer/drawing.h"
#include "viewer/fft.h"
#include "viewer/fonts.h"
#include "viewer/messages.h"
#include "viewer/outputs.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/settings.h"
#include "viewer/status.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/varselect.h"

// The values arrays are owned here and released with std::free, so they must come from malloc or
// its relatives.
MeasureResultRecord gMeasureResultRecords[4] = {};
PlotObjectArray gPlotObjects = {nullptr, 0};

namespace {

constexpr double kPi = 3.14159265358979323846;

// The data-space position of the plot pen of MoveToPlotPoint and LineToPlotPoint.
double gPenX = 0, gPenY = 0;
// Calls of PlotDottedPixel since its last pixel.
int gDotCount = 0;

// Moves the pen by a step in data units. The position is kept unclamped and only the device point
// is held to the axis rectangle, so a step out and the same step back lead to the old place. It
// advances even without a DC.
void StepPlotPen(double dx, double dy, bool draw) {
  gPenX += dx;
  gPenY += dy;
  int x = 0, y = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  DataToDevice(gPenX, gPenY, &x, &y);
  DataToDevice(gAxisMapping.xMin, gAxisMapping.yMin, &x0, &y0);
  DataToDevice(gAxisMapping.xMax, gAxisMapping.yMax, &x1, &y1);
  // Either corner may have the larger device coordinate, depending on the axis direction, hence
  // the min and max.
  x = std::clamp(x, std::min(x0, x1), std::max(x0, x1));
  y = std::clamp(y, std::min(y0, y1), std::max(y0, y1));
  if (gDrawDC == nullptr) return;
  if (draw) LineTo(gDrawDC, x, y);
  else MoveToEx(gDrawDC, x, y, nullptr);
}

// The dot spacing of dotted lines on the current output.
int DotPeriod() {
  if (gOutputDevice == OUTPUT_SCREEN) return 1;
  // The height may be negative, so its size is what counts: 4800 gives a period of 8.
  const int h = std::abs(gDeviceMapping.deviceHeight);
  return h > 12000 ? 32 : h > 7000 ? 16 : h > 3000 ? 8 : h > 1600 ? 4 : 1;
}

}  // namespace

int PlotNamedCircuitData(int analysisType, const char* name, int form) {
  if (name == nullptr || !name[0]) return 0;
  ShowStatusText("Loading plot data...");
  gAnalysisState[0] = analysisType;
  const int dataClass = FindAnalysisDataClass(analysisType);
  VariableSelection s;
  ResetVariableSelection(&s);
  wv::CopyText(s.name, sizeof s.name, name);
  s.form = form;
  // With eight plots or more the selection goes to the last index, 7.
  s.plot = gPlotCount < 8 ? gPlotCount : 7;
  // An analysis without a data class counts as nothing loaded and ends in the same message.
  const int loaded = dataClass >= 0 ? LoadPlotVariables(&s, 1, dataClass) : 0;
  FreeVariableSelection(&s);
  if (loaded <= 0) {
    ShowViewerInfo("Probe circuit data %s not available", name);
    return 0;
  }
  UpdateStatusText("Initializing plot...");
  ArrangePlotLayout();
  SetUpAndRedrawPlot();
  gPlotLoaded = 1;
  return 1;
}

void ReloadProbeViewSettings(const char* path) {
  LocateIniFile();
  const char* saved = gViewerSettingsSection;
  gViewerSettingsSection = "ProbeView";
  ReadViewerSettings();
  // The section name is swapped for this one read only; without restoring it, later users of the
  // settings would work on the other section.
  gViewerSettingsSection = saved;
  if (path != nullptr) SetOutputFileNames(path, -1);
}

void FreePrintDialogHandles() { wv::ForgetPrinterSettings(); }

// Deletes the objects before the array that holds their handles. The emptied record makes a second
// call harmless.
void FreePlotObjectArray() {
  for (int i = 0; i < gPlotObjects.count; ++i)
    if (gPlotObjects.objects[i]) DeleteObject(gPlotObjects.objects[i]);
  std::free(gPlotObjects.objects);
  gPlotObjects = PlotObjectArray{nullptr, 0};
}

void ClearAllTraceItems() { ClearTraceList(); }

void ClearDataClassWithFile(int dataClass) {
  // When ClearDataClass returns 0, the file stays open and the temporary file stays on disk.
  if (!ClearDataClass(dataClass)) return;
  DataClass& c = gDataClasses[dataClass];
  if (c.file >= 0) close(c.file);
  // Marked closed, because the system may hand the same descriptor number to another file, which a
  // second call would then close.
  c.file = -1;
  if (c.tempFileName[0]) unlink(c.tempFileName);
  c.tempFileName[0] = '\0';
}

void FreeUserExpressions() {
  for (auto& e : gRecentExpressions) e[0] = '\0';
  gRecentExpressionCount = 0;
}

PackedDib* CaptureScreenToDib() {
  HBITMAP screen = CaptureScreenImage();
  return wv::ConvertBitmapToDib(screen, wv::gCaptureOptions.dibType, wv::gCaptureOptions.bits);
}

// Takes a netlist one line at a time and returns how many parameters the line added. Whether the
// lines are inside a subcircuit is remembered between calls, so lines must come in order, and mode
// 0 starts a new netlist, even with a null line. Parameters inside a subcircuit are passed over.
int ReadNetlistParameters(const char* line, int mode) {
  static int inSubcircuit = 0;
  if (mode == 0) inSubcircuit = 0;
  if (line == nullptr) return 0;
  std::string upper(line);
  // Names are therefore stored in upper case, and unit letters lose their case too.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t start = upper.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  if (upper.compare(start, 8, ".SUBCKT ") == 0) inSubcircuit = 1;
  if (upper.compare(start, 6, ".ENDS ") == 0 || upper.compare(start, 5, ".ENDS") == 0) {
    inSubcircuit = 0;
    return 0;
  }
  if (inSubcircuit || upper.compare(start, 7, ".PARAM ") != 0) return 0;
  // name=value pairs after the keyword; blanks around "=" are allowed.
  std::string rest = upper.substr(start + 7);
  int taken = 0;
  std::size_t at = 0;
  // For "a = 2k, b=3" the first name is "A" and its value "2K", ending at the comma; the second
  // name starts as ", B" and is trimmed to "B".
  while (at < rest.size()) {
    const std::size_t eq = rest.find('=', at);
    if (eq == std::string::npos) break;
    std::string name = rest.substr(at, eq - at);
    name.erase(0, name.find_first_not_of(" \t,"));
    // If the name is all blanks, the search gives npos, and npos + 1 wraps to 0, leaving an empty
    // name.
    name.erase(name.find_last_not_of(" \t") + 1);
    std::size_t v = rest.find_first_not_of(" \t", eq + 1);
    if (v == std::string::npos) break;
    std::size_t end = rest.find_first_of(" \t,", v);
    if (end == std::string::npos) end = rest.size();
    std::string value = rest.substr(v, end - v);
    // Moved on before the checks, so that a rejected pair is skipped and the next one still read.
    at = end;
    if (name.empty() || name.size() > 31 || !std::isalpha(static_cast<unsigned char>(name[0]))) continue;
    double number = 0;
    if (wv::ParseEngineeringNumber(value.data(), &number, 1) <= 0) continue;
    if (gUserParameterCount >= MAX_USER_PARAMETERS) {
      ShowViewerWarning("Number of user parameters exceed - rest ignored");
      break;
    }
    if (AddUserParameter(name.c_str(), number)) ++taken;
  }
  return taken;
}

int ComputeNormalisedFft(double* re, double* im, int n) {
  // The length must be a power of two, which has a single bit set: 8 & 7 is 0, while 6 & 5 is 4.
  if (re == nullptr || im == nullptr || n <= 0 || (n & (n - 1)) != 0) return 0;
  // The transform's inverse direction is this one: the negative exponent, scaled by 1/n.
  return ComputeFft(re, im, n, 1);
}

// Narrows each value to a 4-byte float, so about seven digits survive. A result below n means that
// a write failed.
int WriteFloats(const double* values, int n, std::FILE* file) {
  int written = 0;
  for (; written < n; ++written) {
    const float f = static_cast<float>(values[written]);
    if (std::fwrite(&f, sizeof f, 1, file) != 1) break;
  }
  return written;
}

int ReadValues64(double* values, int n, std::FILE* file) {
  // The test on n matters: a negative count would become a huge unsigned one. Fewer than n are
  // returned at the end of the file or on an error.
  return n > 0 ? static_cast<int>(std::fread(values, 8, static_cast<std::size_t>(n), file)) : 0;
}

int WriteValues64(const double* values, int n, std::FILE* file) {
  return n > 0 ? static_cast<int>(std::fwrite(values, 8, static_cast<std::size_t>(n), file)) : 0;
}

// Despite the names, both functions take a step from the pen's last position, not a point.
void MoveToPlotPoint(double dx, double dy) { StepPlotPen(dx, dy, false); }
void LineToPlotPoint(double dx, double dy) { StepPlotPen(dx, dy, true); }

void SetPlotFontPointSize(int /*kind*/, int points) {
  // Points are 1/72 inch; the output's own resolution gives the device height, at least 1.
  const int dpi = gDrawDC ? GetDeviceCaps(gDrawDC, LOGPIXELSY) : 96;
  // For example, 12 points at 600 dpi give 100 device units, and 10 points at 96 dpi give 13.
  const long h = std::lround(points * (dpi > 0 ? dpi : 96) / 72.0);
  // A positive lfHeight asks for the height of the character cell; a negative one would mean the
  // characters without their internal leading.
  gPlotFont.lfHeight = static_cast<int>(std::clamp(h, 1L, 10000L));
  CreatePlotFont();
}

// Scales a distance only; no origin is added, so the result is not a device position.
int ScaleXToDevice(double x) { return static_cast<int>(std::lround(x * gDeviceMapping.scaleX)); }

void SetPlotPenColorIndex(int index) {
  if (index < 0 || index > 15) return;
  SetPlotPen(gPlotPen.style, gPlotPen.width, index);
}

void PlotDottedPixel(int x, int y, HDC dc) {
  // A pixel is set on every call after a full period: period 1 draws each second call, period 8
  // each ninth. The count runs on from one line to the next.
  if (++gDotCount <= DotPeriod()) return;
  gDotCount = 0;
  if (dc) SetPixel(dc, x, y, gPlotPen.colour);
}

void ResetTextLabelRecord(TextLabelRecord* label) {
  label->text[0] = '\0';
  label->visible = 1;
  // The font and colour are copied as they are now; a later change of the plot font does not reach
  // the label.
  wv::CopyText(label->faceName, sizeof label->faceName, gPlotFont.lfFaceName);
  label->colour = gColorRoles.text;
}

void ResetMeasureResultRecords() {
  for (MeasureResultRecord& r : gMeasureResultRecords) {
    std::free(r.values);
    r = MeasureResultRecord{nullptr, 0};
  }
}

void SortDoubles(double* values, int n) {
  // The values must not contain NaN, which has no consistent order under the comparison.
  if (values && n > 1) std::stable_sort(values, values + n);
}

// Sorts by the first array and carries the second along. Equal values keep their order: 3, 1, 3
// with 10, 20, 30 becomes 1, 3, 3 with 20, 10, 30.
void SortDoublesWithCompanion(double* values, double* other, int n) {
  if (!values || !other || n < 2) return;
  std::vector<std::pair<double, double>> pairs(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) pairs[static_cast<std::size_t>(i)] = {values[i], other[i]};
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 0; i < n; ++i) values[i] = pairs[static_cast<std::size_t>(i)].first, other[i] = pairs[static_cast<std::size_t>(i)].second;
}

// Removes repeats anywhere in the arrays, not just neighbours, and keeps the first of each in the
// original order. Only exactly equal pairs count: (1,2), (3,4), (1,2) leaves two points and
// returns 1.
int RemoveDuplicatePoints(double* x, double* y, int* n) {
  if (!x || !y || !n || *n < 2) return 0;
  std::set<std::pair<double, double>> seen;
  int kept = 0;
  for (int i = 0; i < *n; ++i) {
    if (!seen.insert({x[i], y[i]}).second) continue;
    // Writing in place works because kept never passes i, so no unread point is overwritten.
    x[kept] = x[i];
    y[kept] = y[i];
    ++kept;
  }
  const int removed = *n - kept;
  *n = kept;
  return removed;
}

// Follows a phase from point to point. The caller keeps previous and offset between calls and must
// pass points in order. Raw phases 3.0 and then -3.0 jump by -6.0, so the offset grows by 2 pi and
// the result is about 3.28 instead of a fall.
double UnwrappedPhase(double re, double im, int unwrap, double* previous, double* offset) {
  // A vector of almost no length has no meaningful angle and counts as phase 0.
  const double phase = std::hypot(re, im) < 1e-20 ? 0 : std::atan2(im, re);
  if (!unwrap) {
    *previous = phase;
    return phase;
  }
  // The previous raw phase is the stored (unwrapped) one less the offset it carried.
  const double rawPrevious = *previous - *offset;
  const double jump = phase - rawPrevious;
  // The signs must differ as well, so a step from 0 to exactly pi is not taken for a wrap.
  if (std::fabs(jump) >= kPi && (phase < 0) != (rawPrevious < 0)) *offset += jump < 0 ? 2 * kPi : -2 * kPi;
  *previous = phase + *offset;
  return *previous;
}

// The text needs room for n + 1 characters; one already longer than n is left as it is.
void PadWithBlanks(char* text, int n) {
  int length = static_cast<int>(std::strlen(text));
  while (length < n) text[length++] = ' ';
  text[length] = '\0';
}

int FormatNumberInWidth(double x, char* text, int digits, int width) {
  const bool exponent = std::fabs(x) > 0 && std::fabs(x) < 0.01;
  char buffer[64] = "";
  // Drops one digit at a time until the text fits: 123.456 with 6 digits and width 5 goes through
  // "123.456" and "123.46" to "123.5". A negative precision would count as none given, hence the
  // start at 0 or more.
  for (int d = std::max(digits, 0);; --d) {
    std::snprintf(buffer, sizeof buffer, exponent ? "%-.*E" : "%-.*G", d, x);
    if (static_cast<int>(std::strlen(buffer)) <= width || d == 0) break;
  }
  // What does not fit even without digits is cut.
  if (width >= 0 && width < static_cast<int>(sizeof buffer) && static_cast<int>(std::strlen(buffer)) > width)
    buffer[width] = '\0';
  wv::CopyText(text, static_cast<std::size_t>(std::max(width, 0)) + 1, buffer);  // text holds width + 1
  return static_cast<int>(std::strlen(text));
}

double ClampToFloatRange(double x) {
  // Zero must leave here, or it would be raised to 1e-37.
  if (x == 0 || std::isnan(x)) return x;
  // Infinity becomes 1e37 and -5e-40 becomes -1e-37; both limits are within the normal range of a
  // float.
  const double m = std::clamp(std::fabs(x), 1e-37, 1e37);
  return static_cast<double>(static_cast<float>(x < 0 ? -m : m));
}

// Returns -1, with the value untouched, when no number starts the text; otherwise the kind of the
// suffix, or 0 for none.
int ParseNumberWithUnitToFloat(const char* text, double* value, int suffixes) {
  if (text == nullptr) return -1;
  std::string copy(text);
  copy.erase(0, copy.find_first_not_of(" \t"));
  for (char& c : copy) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* start = copy.c_str();
  char* end = nullptr;
  double v = std::strtod(start, &end);
  if (end == start) return -1;
  int kind = 0;
  // A zero skips the suffixes, so "0K" returns kind 0, unlike "1K".
  if (suffixes && v != 0) {
    const std::string s(end);
    struct Suffix {
      const char* text;
      double factor;
      int kind;
    };
    // The first match wins, so longer suffixes must stand before their own beginnings: "5MEG" is
    // 5e6, but with "M" first it would be 5e-3. The root of 2 turns an RMS value into a peak
    // value.
    static const Suffix kSuffixes[] = {{"VRMS", std::sqrt(2.0), 4}, {"VRM", std::sqrt(2.0), 3}, {"MEG", 1e6, 3},
                                       {"MHZ", 1e6, 3},           {"MIL", 2.54e-5, 3},        {"RMS", std::sqrt(2.0), 3},
                                       {"%", 0.01, 1},            {"F", 1e-15, 1},            {"G", 1e9, 1},
                                       {"K", 1e3, 1},             {"M", 1e-3, 1},             {"N", 1e-9, 1},
                                       {"P", 1e-12, 1},           {"T", 1e12, 1},             {"U", 1e-6, 1}};
    for (const Suffix& x : kSuffixes)
      if (s.compare(0, std::strlen(x.text), x.text) == 0) {
        v *= x.factor;
        kind = x.kind;
        break;
      }
  }
  *value = ClampToFloatRange(v);
  return kind;
}
