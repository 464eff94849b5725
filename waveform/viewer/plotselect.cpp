// The plain plot arrangement after a load: the analysis shown, traces of its vectors grouped by
// kind and unit into up to eight plots (AC vectors as magnitude in dB and phase), captions, the
// header texts and run information, and the pole-zero plot.
#include "viewer/plotselect.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "data/hooks.h"
#include "data/listing.h"
#include "data/names.h"
#include "data/openfile.h"
#include "data/store.h"
#include "viewer/axes.h"
#include "viewer/legend.h"
#include "viewer/messages.h"
#include "viewer/plotareas.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"
#include "viewer/traces.h"

namespace {

constexpr int kAnalysisOrder[] = {ANALYSIS_TRANSIENT, ANALYSIS_AC, ANALYSIS_DC_SWEEP, ANALYSIS_NOISE, ANALYSIS_PZ,
                                  ANALYSIS_DISTORTION, ANALYSIS_FOURIER};
constexpr int kMaxAutoTraces = 64;

bool ClassHas(int dataClass, int analysis) {
  if (dataClass >= gDataClassCount) return false;
  for (DataVector* v = gDataClasses[dataClass].head; v; v = v->next)
    if (v->analysisType == analysis && v->pointCount > 0) return true;
  return false;
}

bool IsXVector(const DataVector* v) {
  for (int c = 0; c < gDataClassCount; ++c)
    for (DataVector* o = gDataClasses[c].head; o; o = o->next)
      if (o->xVector == v) return true;
  return false;
}

std::vector<double> Values(DataVector* v) {
  std::vector<double> out(static_cast<std::size_t>(v->pointCount > 0 ? v->pointCount : 0));
  if (!out.empty() && ReadVectorData(v, out.data()) != v->pointCount) out.clear();
  return out;
}

bool ComplexValues(DataVector* v, std::vector<double>* re, std::vector<double>* im) {
  re->assign(static_cast<std::size_t>(v->pointCount > 0 ? v->pointCount : 0), 0.0);
  im->assign(re->size(), 0.0);
  return !re->empty() && ReadComplexVectorData(v, re->data(), im->data());
}

// Magnitude in dB and phase in degrees of a complex vector, as vectors of the transform class.
void AddAcForms(DataVector* v, std::vector<DataVector*>* out) {
  std::vector<double> re, im;
  if (!ComplexValues(v, &re, &im)) return;
  std::vector<double> db(re.size()), phase(re.size());
  for (std::size_t i = 0; i < re.size(); ++i) {
    double m = std::hypot(re[i], im[i]);
    db[i] = m > 0 ? 20 * std::log10(m) : -600;
    phase[i] = std::atan2(im[i], re[i]) * 180 / M_PI;
  }
  for (int form : {0, 1}) {
    char name[64];
    MakeOutputVariableFormName(v->name, form, name);
    const std::vector<double>& values = form == 0 ? db : phase;
    DataVector* d = AddDataVector(values.data(), static_cast<int>(values.size()), name, 2, v->analysisType,
                                  ClassifyVariableName(v->analysisType, name), 0, v->xVector, 0);
    if (d) out->push_back(d);
  }
}

// A sweep whose last steps grow is logarithmic; points at or below zero are left out on such an
// axis when the traces are loaded.
bool LooksLogarithmic(DataVector* x) {
  std::vector<double> values = Values(x);
  std::size_t n = values.size();
  if (n < 3 || !(values[n - 3] > 0)) return false;
  double d1 = values[n - 2] - values[n - 3], d2 = values[n - 1] - values[n - 2];
  return std::fabs(d2 - d1) > 1e-6 * std::fabs(d2);
}

const char* CaptionForUnit(const char* unit, int kind) {
  if (kind == PLOT_KIND_DIGITAL) return "Digital";
  if (!std::strcmp(unit, "V")) return "Voltage";
  if (!std::strcmp(unit, "A")) return "Current";
  if (!std::strcmp(unit, "dB")) return "Magnitude";
  if (!std::strcmp(unit, "deg")) return "Phase";
  return "";
}

}  // namespace

int SelectAnalysis(int /*mode*/) {
  for (int dataClass : {0, 1}) {
    for (int analysis : kAnalysisOrder) {
      if (!ClassHas(dataClass, analysis)) continue;
      gAnalysisState[0] = analysis;
      gDataSourceClass[0] = dataClass;
      return 1;
    }
  }
  return -1;
}

void DistributeTracesToPlots() {
  struct Group {
    int kind;
    char unit[16];
  };
  std::vector<Group> groups;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    if (t->plot >= 0) continue;
    Group g{t->yVector ? t->yVector->subKind : 0, ""};
    GetVariableUnit(g.unit, sizeof g.unit, t->label);
    int index = -1;
    for (std::size_t k = 0; k < groups.size(); ++k)
      if (groups[k].kind == g.kind && !std::strcmp(groups[k].unit, g.unit)) index = static_cast<int>(k);
    if (index < 0) {
      if (groups.size() < MAX_PLOTS) {
        groups.push_back(g);
        index = static_cast<int>(groups.size()) - 1;
      } else {
        index = MAX_PLOTS - 1;
      }
    }
    t->plot = index;
    gPlotTable[index].kind = groups[static_cast<std::size_t>(index)].kind;
  }
}

void SetDefaultAxisCaptions() {
  for (int p = 0; p < MAX_PLOTS; ++p) {
    if (gPlotTable[p].yAxis.caption[0]) continue;
    for (int i = 0; i < gTraceCount; ++i) {
      const TraceItem* t = gTraceItems[i];
      if (t->plot != p) continue;
      char unit[16];
      GetVariableUnit(unit, sizeof unit, t->label);
      wv::CopyText(gPlotTable[p].yAxis.caption, sizeof gPlotTable[p].yAxis.caption,
                   CaptionForUnit(unit, gPlotTable[p].kind));
      if (!gPlotTable[p].yAxis.unitName[0] && gPlotTable[p].kind != PLOT_KIND_DIGITAL)
        wv::CopyText(gPlotTable[p].yAxis.unitName, sizeof gPlotTable[p].yAxis.unitName, unit);
      break;
    }
  }
  if (!gXAxis.caption[0] && gTraceCount > 0 && gTraceItems[0]->xVector)
    wv::CopyText(gXAxis.caption, sizeof gXAxis.caption, gTraceItems[0]->xVector->name);
}

void SetPlotTitlesFromSource() {
  char title[256];
  if (gListingInfo.commentLine[0]) {
    wv::CopyText(title, sizeof title, gListingInfo.commentLine);
  } else {
    const char* name = std::strrchr(gDataFileName, '/');
    std::string file = std::string("File: ") + (name ? name + 1 : gDataFileName);
    wv::CopyText(title, sizeof title, file.c_str());
  }
  if (gListingInfo.revisionText[0]) {
    std::string t = std::string(title) + "   " + gListingInfo.revisionText;
    wv::CopyText(title, sizeof title, t.c_str());
  }
  wv::CopyText(gPlotTitleText.text, sizeof gPlotTitleText.text, title);
  wv::CopyText(gPlotSubtitleText.text, sizeof gPlotSubtitleText.text,
               gListingInfo.titleLine[0] ? gListingInfo.titleLine : gPlotSubtitle);
  const char* lines[] = {gListingInfo.versionText, gListingInfo.dateText, gListingInfo.timeText,
                         gListingInfo.temperatureText};
  const char* labels[] = {"", "Date: ", "Time: ", "Temp: "};
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (!lines[i][0]) continue;
    char text[64];
    std::snprintf(text, sizeof text, "%s%s", labels[i], lines[i]);
    wv::CopyText(gRunInfoLines[k].text, sizeof gRunInfoLines[k].text, text);
    InitPlotTextRecord(&gRunInfoLines[k]);
    ++k;
  }
  for (; k < 12; ++k) gRunInfoLines[k].text[0] = '\0';
}

void ShowPoleZeroPlot() {
  // Poles and zeros come as one vector each (POLES, ZEROS) or as one vector per root.
  struct Roots {
    const char* label;
    std::vector<double> re, im;
  } roots[2] = {{"POLES", {}, {}}, {"ZEROS", {}, {}}};
  const int dataClass = gDataSourceClass[0];
  for (DataVector* v = gDataClasses[dataClass].head; v; v = v->next) {
    if (v->analysisType != ANALYSIS_PZ || IsXVector(v)) continue;
    std::string upper(v->name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int which = upper.find("POLE") != std::string::npos ? 0 : upper.find("ZERO") != std::string::npos ? 1 : -1;
    if (which < 0) continue;
    std::vector<double> re, im;
    if (v->complex) {
      if (!ComplexValues(v, &re, &im)) continue;
    } else if (v->xVector) {
      // The reader already split the root: real part as X, imaginary part as the values.
      re = Values(v->xVector);
      im = Values(v);
      if (re.size() != im.size()) continue;
    } else {
      re = Values(v);
      im.assign(re.size(), 0.0);
    }
    for (std::size_t i = 0; i < re.size(); ++i) {
      if (!std::isfinite(re[i]) || !std::isfinite(im[i])) continue;
      roots[which].re.push_back(re[i]);
      roots[which].im.push_back(im[i]);
    }
  }
  int added = 0;
  for (Roots& r : roots) {
    if (r.re.empty()) continue;
    std::string xName = std::string("RE[") + r.label + "]";
    std::string yName = std::string("IM[") + r.label + "]";
    int n = static_cast<int>(r.re.size());
    DataVector* x = AddDataVector(r.re.data(), n, xName.c_str(), 2, ANALYSIS_PZ, 0, 0, nullptr, 0);
    DataVector* y = x ? AddDataVector(r.im.data(), n, yName.c_str(), 2, ANALYSIS_PZ, 0, 0, x, 0) : nullptr;
    if (!y || !AddTrace(y, r.label, 0)) continue;
    ++added;
  }
  if (!added) {
    ShowViewerInfo("Selected pole-zero analysis data not available");
    return;
  }
  gRadianFrequency = 1;
  gPlotTable[0].kind = 0;
  wv::CopyText(gXAxis.caption, sizeof gXAxis.caption, "Real");
  wv::CopyText(gPlotTable[0].yAxis.caption, sizeof gPlotTable[0].yAxis.caption, "Imaginary");
  for (int i = 0; i < gTraceCount; ++i) InitTraceAttributes(i, 0);
  SetPlotTitlesFromSource();
  gPlotLoaded = 1;
  SetUpAndRedrawPlot();
}

void LoadAutoplotAndDraw(int /*mode*/) {
  ResetPlotLayout();
  if (gAnalysisState[0] == ANALYSIS_PZ) {
    ShowPoleZeroPlot();
    return;
  }
  std::vector<DataVector*> chosen;
  DataVector* xVector = nullptr;
  for (DataVector* v = gDataClasses[gDataSourceClass[0]].head; v; v = v->next) {
    if (v->analysisType != gAnalysisState[0] || v->pointCount <= 0 || v->run > 1 || IsXVector(v)) continue;
    if (static_cast<int>(chosen.size()) >= kMaxAutoTraces) break;
    if (!xVector) xVector = v->xVector;
    if (v->complex) AddAcForms(v, &chosen);
    else chosen.push_back(v);
  }
  if (chosen.empty()) {
    ShowViewerInfo("No data available");
    return;
  }
  if (gAnalysisState[0] == ANALYSIS_AC && xVector && LooksLogarithmic(xVector)) gXAxis.logMode = 1;
  for (DataVector* v : chosen) AddTrace(v, v->name, -1);
  DistributeTracesToPlots();
  SetDefaultAxisCaptions();
  for (int p = 0; p < MAX_PLOTS; ++p) gPlotTable[p].lastColor = 16;
  for (int i = 0; i < gTraceCount; ++i) InitTraceAttributes(i, 0);
  SetPlotTitlesFromSource();
  SetUpAndRedrawPlot();
}

void InstallViewerPlotHooks() {
  gViewerHooks.clearTraceList = ClearTraceList;
  gViewerHooks.clearPlot = ClearPlot;
  gViewerHooks.resetPlotWindowState = ResetPlotWindowState;
  gViewerHooks.selectAnalysis = SelectAnalysis;
  gViewerHooks.loadAutoplotAndDraw = LoadAutoplotAndDraw;
  gViewerHooks.reloadTracesFromSource = ReloadTracesFromSource;
  gViewerHooks.reloadTracesForRun = ReloadTracesForRun;
  gClearTraceListHook = ClearTraceList;
}
