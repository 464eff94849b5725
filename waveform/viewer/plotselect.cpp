// Autoplot execution: the collected requests loaded as traces, the traces distributed into
// stacked plots by sub-kind, the right axis of plot 1, captions, styles, axis options and the
// header texts; the New Plot command and the pole-zero plot.
#include "viewer/plotselect.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "data/tabulate.h"
#include "data/writedata.h"
#include "data/hooks.h"
#include "data/listing.h"
#include "data/names.h"
#include "data/openfile.h"
#include "data/store.h"
#include "platform/winuser.h"
#include "viewer/autoplot.h"
#include "viewer/axes.h"
#include "viewer/bode.h"
#include "viewer/chartcommands.h"
#include "viewer/commands.h"
#include "viewer/fft.h"
#include "viewer/legend.h"
#include "viewer/measure.h"
#include "viewer/messages.h"
#include "viewer/plotareas.h"
#include "viewer/plotsetup.h"
#include "viewer/scripts.h"
#include "viewer/status.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"

using wv::CopyText;

// Builds a plot from the data of the chosen analysis: loads variables as traces, spreads them over
// the stacked plots and fills in captions, styles, axis options and header texts. RunAutoPlot and
// NewProbePlot are the entry commands; they go through LoadAutoplotData or LoadNewPlotData, where
// -1 means that the plot is laid out but still has to be drawn. ArrangePlotLayout runs the layout
// steps in an order they depend on. The steps share gTraceItems, gPlotTable and the analysis in
// gAnalysisState[0].
int gPlotFirstTrace[9];
int gTraceLabelsOn = 0;
int gFraPlotMode = 0;
int gTransformKind = 0;

namespace {

// Searches the vectors of every data class for one that uses v as its X; a vector that is its own
// X does not count.
bool IsXVector(const DataVector* v) {
  for (int c = 0; c < gDataClassCount; ++c)
    for (DataVector* o = gDataClasses[c].head; o; o = o->next)
      if (o->xVector == v && o != v) return true;
  return false;
}

// A short or failed read gives an empty result, so callers handle it like a vector without points.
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

// An index out of range counts as no vectors, so callers may pass an analysis or class that is not
// yet chosen.
int TypeCount(int dataClass, int analysis) {
  if (dataClass < 0 || dataClass >= gDataClassCount || analysis < 0 || analysis >= ANALYSIS_SLOTS) return 0;
  return gDataClasses[dataClass].typeCount[analysis];
}

// A sweep whose last steps grow is logarithmic (raw files carry no sweep kind).
bool LooksLogarithmic(DataVector* x) {
  if (!x) return false;
  std::vector<double> values = Values(x);
  std::size_t n = values.size();
  if (n < 3 || !(values[n - 3] > 0)) return false;
  double d1 = values[n - 2] - values[n - 3], d2 = values[n - 1] - values[n - 2];
  // Steps that agree within a millionth count as linear. 10, 20, 30 ends in steps of 10 and 10 and
  // gives false; 10, 100, 1000 ends in 90 and 900 and gives true.
  return std::fabs(d2 - d1) > 1e-6 * std::fabs(d2);
}

int SubKindOf(const TraceItem* t) { return t->yVector ? t->yVector->subKind : 0; }

// The group of a sub-kind in the plot order of the analysis (see DistributeTracesToPlots).
enum { kGroupCount = 6 };
// The result indexes marked in DistributeOnce, so it must stay below kGroupCount, and lower groups
// get earlier plots. In a transient, sub-kinds 1, 2, 9 and 5 give groups 0, 1, 2 and 3.
int GroupOf(int analysis, int kind) {
  switch (analysis) {
    case ANALYSIS_OTHER:
    case ANALYSIS_TRANSIENT:
      if (kind <= 1) return 0;
      if (kind == 2) return 1;
      if (kind == PLOT_KIND_DIGITAL) return 2;
      return 3;
    case ANALYSIS_DC_SWEEP: return kind <= 1 ? 0 : kind == 2 ? 1 : 2;
    case ANALYSIS_AC:
    case ANALYSIS_FOURIER:
      if (kind <= 4 || kind == 15 || kind == 16 || (kind >= 18 && kind <= 20)) return 0;
      if (kind == 6) return 1;
      if (kind == 5) return 2;
      if (kind >= 7 && kind <= 14) return 3;
      if (kind == 17) return 4;
      return 5;
    case ANALYSIS_NOISE: return kind == 2 ? 1 : 0;
    default: return 0;
  }
}

// Places traces by their own claim in t->plot first, then in a claimed plot of the same sub-kind,
// then in a new plot for their group. False means that a digital trace needs a plot and the claims
// left none; the assignments are then incomplete and have to be reset before another try.
bool DistributeOnce(bool allowClaims) {
  for (int p = 0; p < MAX_PLOTS; ++p) {
    gPlotFirstTrace[p] = 0;
    // -1 marks a plot without a claim, so the search by sub-kind below passes over it.
    gPlotTable[p].kind = -1;
  }
  const int analysis = gAnalysisState[0];
  int g = 0;
  if (allowClaims) {
    for (int i = 0; i < gTraceCount; ++i) {
      TraceItem* t = gTraceItems[i];
      if (t->plot < 0 || t->plot >= MAX_PLOTS) {
        t->plot = -1;
        continue;
      }
      if (gPlotTable[t->plot].kind == -1) gPlotTable[t->plot].kind = SubKindOf(t);
      // g is one past the highest claimed plot, not the number of claims. A single claim on index
      // 2 makes g = 3, and new groups start at index 3.
      if (t->plot + 1 > g) g = t->plot + 1;
    }
  }
  bool marked[kGroupCount] = {};
  int markedCount = 0;
  bool needDigital = false;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    if (t->plot >= 0) continue;
    int kind = SubKindOf(t);
    for (int p = 0; p < g; ++p)
      if (gPlotTable[p].kind == kind) {
        t->plot = p;
        break;
      }
    if (t->plot >= 0) continue;
    int group = GroupOf(analysis, kind);
    bool digital = (analysis == ANALYSIS_OTHER || analysis == ANALYSIS_TRANSIENT) && kind == PLOT_KIND_DIGITAL;
    if (digital && !marked[2]) {
      marked[2] = true;
      ++markedCount;
      needDigital = true;
      // This reserves a plot behind the digital one. If no trace lands there it does not show,
      // since gPlotCount is taken from the traces' final places.
      group = 3;  // a digital trace marks the group of the other kinds too
    }
    // A group that no longer fits stays unmarked, and its traces fall back to plot 0 below.
    if (!marked[group] && g + markedCount < MAX_PLOTS) {
      marked[group] = true;
      ++markedCount;
    }
  }
  if (needDigital && g + 1 > MAX_PLOTS) return false;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    if (t->plot >= 0) continue;
    int group = GroupOf(analysis, SubKindOf(t));
    int u = 0;
    if (marked[group])
      for (int k = 0; k <= group; ++k) u += marked[k];
    t->plot = u > 0 && g + u <= MAX_PLOTS ? g + u - 1 : 0;
  }
  return true;
}

// The Y axis caption of a plot from one trace's vector, when more than one plot is shown.
const char* SeveralPlotsCaption(int analysis, const DataVector* v) {
  int kind = v->subKind;
  switch (analysis) {
    case ANALYSIS_AC:
    case ANALYSIS_FOURIER:
      if (kind == 3 || kind == 13) return "REAL";
      if (kind == 4 || kind == 14) return "IMAGINARY";
      if (kind == 5) return "PHASE";
      if (kind == 15 || kind == 17) return "GROUP DELAY";
      if (kind == 18) return "GROUP VELOCITY";
      if (kind >= 19) return "AC RESPONSE";
      return "MAGNITUDE";
    case ANALYSIS_NOISE: return "NOISE";
    case ANALYSIS_DISTORTION: return "DISTORTION";
    case ANALYSIS_PZ: return "FREQ IMAG";
    case ANALYSIS_OTHER:
    case ANALYSIS_DC_SWEEP:
    case ANALYSIS_TRANSIENT:
      if (kind == 2) return "I";
      if (kind == 3) return "POWER";
      if (kind == 4) return "RESISTANCE";
      // A name starting with V gives the general caption V; another name is returned itself, so
      // the pointer is good only while the vector exists and the caller copies the text.
      if (kind <= 1) return (v->name[0] == 'V' || v->name[0] == 'v') ? "V" : v->name;
      if (kind == PLOT_KIND_DIGITAL) return "DIGITAL WFMS";
      return "";
    default: return "";
  }
}

const char* OnePlotCaption(int analysis, const DataVector* v, int plotKind) {
  switch (analysis) {
    case ANALYSIS_DC_SWEEP: return "DC TRANSFER CURVES";
    case ANALYSIS_TRANSIENT: return plotKind == PLOT_KIND_DIGITAL ? "DIGITAL WAVEFORMS" : "TRANSIENT RESPONSES";
    case ANALYSIS_AC: return gTransformKind == 1 ? "FOURIER COMPONENTS" : "AC RESPONSES";
    case ANALYSIS_NOISE: return "NOISE OUTPUTS";
    case ANALYSIS_DISTORTION: return "DISTORTION OUTPUTS";
    case ANALYSIS_PZ: return "FREQ IMAG";
    case ANALYSIS_FOURIER:
      // The name is tested first, so a vector with FFT in its name gets this caption whatever
      // gFraPlotMode holds.
      if (std::strstr(v->name, "FFT")) return "FOURIER COMPONENTS";
      return gFraPlotMode == 0 ? "FOURIER HARMONICS" : "GAIN";
    default: return "";
  }
}

}  // namespace

// Counts how many of the requested variables can be found for an analysis, without loading them.
// With no requests it gives the number of class 1 vectors, the same ones LoadAutoplotVariables
// would take.
int CountAutoplotVariables(int analysis, int dataClass) {
  if (analysis < 0 || analysis >= AUTOPLOT_ANALYSES) return 0;
  int n = gChartSetup.entryCount[analysis];
  if (n == 0) return TypeCount(1, analysis);
  ShowStatusText("Check autoplot variables...");
  std::vector<VariableSelection> selections;
  for (AutoplotEntry* e = gChartSetup.head; e && static_cast<int>(selections.size()) < n; e = e->next) {
    // An entry with analysis -1 applies to every analysis.
    if (e->analysis != analysis && e->analysis != -1) continue;
    VariableSelection s;
    ResetVariableSelection(&s);
    CopyText(s.name, sizeof s.name, e->selection.name);
    // The string still belongs to the setup entry, so these selections must not go through
    // FreeVariableSelection.
    s.expression = e->selection.expression;  // shared for the check only
    s.form = e->selection.form;
    s.run = e->selection.run;
    CopyText(s.baseName, sizeof s.baseName, e->selection.baseName);
    selections.push_back(s);
  }
  int saved = gAnalysisState[0];
  // CountPlotVariables is not passed the analysis, so it is set here for the calls and put back
  // afterwards; a return in between would leave the wrong analysis selected.
  gAnalysisState[0] = analysis;
  int count = CountPlotVariables(selections.data(), static_cast<int>(selections.size()), dataClass);
  // When class 0 does not hold them all, the whole list is counted again in class 1, and that
  // count replaces the first.
  if (count < static_cast<int>(selections.size()) && dataClass == 0 && TypeCount(1, analysis) > 0)
    count = CountPlotVariables(selections.data(), static_cast<int>(selections.size()), 1);
  gAnalysisState[0] = saved;
  EndStatusText();
  return count;
}

void LoadAutoplotVariables() {
  const int a = gAnalysisState[0];
  // A negative class means that none has been chosen; the branches below then pick one, and it is
  // stored at the end.
  int k = gDataSourceClass[0];
  if (a < 0 || a >= AUTOPLOT_ANALYSES) return;
  UpdateStatusText("Select autoplot variables...");
  const int entries = gChartSetup.entryCount[a];
  int n = entries ? entries : TypeCount(1, a);
  if (n == 0) {
    // Tells data that exists only in class 0 from no data at all, as a plot without requests draws
    // on class 1.
    if (TypeCount(0, a) > 0) ShowViewerInfo("No auto plot data available - use Probe option");
    else ShowViewerInfo("No data available");
    return;
  }
  std::vector<VariableSelection> selections(static_cast<std::size_t>(n));
  for (VariableSelection& s : selections) ResetVariableSelection(&s);
  FreeVariableSelection(&gXVariableSelection);
  ResetVariableSelection(&gXVariableSelection);
  int count = 0;
  if (!entries) {
    for (DataVector* v = gDataClasses[1].head; v && count < n; v = v->next) {
      // Without requests the candidates are first-run vectors of this analysis with an X vector of
      // their own; a vector that is its own X is an axis, not a curve.
      if (v->run > 1 || v->analysisType != a || !v->xVector || v->xVector == v) continue;
      CopyText(selections[static_cast<std::size_t>(count++)].name, sizeof(VariableSelection::name), v->name);
    }
    if (k < 0) k = 1;
  } else {
    if (k < 0) {
      // Class 0 is preferred and class 1 is the fallback; with neither, no load is tried.
      if (TypeCount(0, a) > 0) k = 0;
      else if (TypeCount(1, a) > 0) k = 1;
      else {
        ShowViewerInfo("#AUTOPLOT data not available");
        return;
      }
    }
    for (AutoplotEntry* e = gChartSetup.head; e && count < n; e = e->next) {
      if (e->analysis != a && e->analysis != -1) continue;
      VariableSelection& s = selections[static_cast<std::size_t>(count++)];
      CopyText(s.name, sizeof s.name, e->selection.name);
      CopyText(s.label, sizeof s.label, e->selection.label);
      // Duplicated because the selections are freed at the end, which must not take the setup's
      // own string with it.
      if (e->selection.expression) s.expression = wv::DuplicateString(e->selection.expression);
      CopyText(s.baseName, sizeof s.baseName, e->selection.baseName);
      s.form = e->selection.form;
      s.run = e->selection.run;
      s.plot = e->selection.plot;
      s.axis = e->selection.axis;
    }
    CopyVariableSelection(&gXVariableSelection, &gChartSetup.xSelection[a]);
  }
  UpdateStatusText("Autoplot select %d variables...", count);
  int loaded = LoadPlotVariables(selections.data(), count, k);
  // Requests not met from class 0 get a second try in class 1. The full list is passed again, the
  // new count is added, and class 1 becomes the class in use.
  if (loaded < count && entries && k == 0 && TypeCount(1, a) > 0) {
    loaded += LoadPlotVariables(selections.data(), count, 1);
    k = 1;
  }
  if (loaded == 0) ShowViewerInfo("Selected autoplot analysis/data not available");
  UpdateStatusText("Autoplot %d variables selected", loaded);
  gDataSourceClass[0] = k;
  if (entries) {
    for (int i = 0; i < count; ++i) {
      VariableSelection& s = selections[static_cast<std::size_t>(i)];
      if (!s.expression) continue;
      UpdateStatusText("Autoplot save expression %d", i);
      // Carries the name of an expression back to the setup. The first entry with the same
      // expression text takes it if its own name is empty, and the search ends there either way.
      for (AutoplotEntry* e = gChartSetup.head; e; e = e->next) {
        if ((e->analysis != a && e->analysis != -1) || !e->selection.expression ||
            std::strcmp(e->selection.expression, s.expression))
          continue;
        if (!e->selection.name[0]) CopyText(e->selection.name, sizeof e->selection.name, s.name);
        break;
      }
    }
    if (gXVariableSelection.expression && !gChartSetup.xSelection[a].name[0])
      CopyText(gChartSetup.xSelection[a].name, sizeof(VariableSelection::name), gXVariableSelection.name);
  }
  // Releases the duplicated expressions; the names needed later have been copied back by now.
  for (VariableSelection& s : selections) FreeVariableSelection(&s);
}

namespace {

// Pole-zero plots name their two traces by the axes' captions; labels beside them would repeat
// POLES and ZEROS over the roots. Only this plot's options change, not the saved ones.
void SwitchTraceLabelsOff() {
  gTraceLabelsOn = 0;
  gPlotOptions.labelTraces = 0;
}

}  // namespace

// Begins by resetting the layout, so it has to run before ArrangePlotLayout fills in the axis and
// plot records.
int SetPlotTitlesFromSource() {
  ResetPlotLayout();
  std::string comment;
  const int r = static_cast<int>(std::strlen(gListingInfo.revisionText));
  if (gListingInfo.commentLine[0]) {
    comment = gListingInfo.commentLine;
  } else {
    comment = std::string("File: ") + gDataFileName;
    // Room is kept for the revision text. A path that is too long is cut to its part from the last
    // slash, so /data/run.out shows as "File: ../run.out"; if that is still over 253 characters it
    // is cut again.
    if (static_cast<int>(comment.size()) >= 252 - r) {
      const char* slash = std::strrchr(gDataFileName, '/');
      comment = std::string("File: ..") + (slash ? slash : gDataFileName);
      if (comment.size() > 253) comment = comment.substr(0, 253) + "..";
    }
    if (r) comment += std::string("   ") + gListingInfo.revisionText;
  }
  // The status bar shows the comment once the titles were edited: it names the file now shown,
  // never the one before.
  if (gStatusBarParts[2].text[0] && std::strcmp(gStatusBarParts[2].text, gPlotCommentText.text) == 0)
    SetStatusBarText(2, comment.c_str(), -1);
  // Replaced only after the status bar comparison above, which needs the old comment.
  CopyText(gPlotCommentText.text, sizeof gPlotCommentText.text, comment.c_str());
  // Text tables and complex text files bring their own title and subtitle (their readers set
  // them); the other files take the listing's.
  if (gDataFileType == 1 || gDataFileType == 6) {
    CopyText(gPlotTitleText.text, sizeof gPlotTitleText.text, gPlotTitle);
    CopyText(gPlotSubtitleText.text, sizeof gPlotSubtitleText.text, gPlotSubtitle);
    // Returns before the run information lines, which keep what they held.
    return 1;
  }
  CopyText(gPlotTitleText.text, sizeof gPlotTitleText.text,
           gListingInfo.titleLine[0] ? gListingInfo.titleLine : gPlotTitle);
  CopyText(gPlotSubtitleText.text, sizeof gPlotSubtitleText.text, gPlotSubtitle);
  const char* lines[] = {gListingInfo.versionText, gListingInfo.dateText, gListingInfo.timeText,
                         gListingInfo.temperatureText};
  for (int i = 0; i < 4; ++i) {
    CopyText(gRunInfoLines[i].text, sizeof gRunInfoLines[i].text, lines[i]);
    InitPlotTextRecord(&gRunInfoLines[i]);
  }
  return 1;
}

void DistributeTracesToPlots() {
  if (!DistributeOnce(true)) {
    // A failed first pass has already set some places, so all are cleared. The second pass ignores
    // claims and starts with g = 0, where a digital trace does find a plot.
    for (int i = 0; i < gTraceCount; ++i) gTraceItems[i]->plot = -1;
    DistributeOnce(false);
  }
  gPlotCount = 0;
  for (int p = 0; p < MAX_PLOTS; ++p) gPlotTable[p].traceCount = 0;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    // DistributeOnce has given each trace an index from 0 to MAX_PLOTS - 1 by now, so it is used
    // unchecked.
    PlotRecord& p = gPlotTable[t->plot];
    ++p.traceCount;
    bool first = p.traceCount == 1;
    // The count follows the highest index used, so a lone trace claimed for index 2 gives three
    // plots.
    if (t->plot + 1 > gPlotCount) gPlotCount = t->plot + 1;
    if (!first) continue;
    gPlotFirstTrace[t->plot] = i;
    // The first trace of a plot decides its kind and Y unit, and the first trace of plot 0 also
    // gives the shared X unit.
    p.kind = SubKindOf(t);
    GetVariableUnit(p.yAxis.unitName, sizeof p.yAxis.unitName, t->label);
    if (t->plot == 0)
      GetVariableUnit(gXAxis.unitName, sizeof gXAxis.unitName,
                      t->xName ? t->xName : t->xVector ? t->xVector->name : "");
  }
}

int AssignRightAxisTraces() {
  PlotRecord& p1 = gPlotTable[0];
  p1.rightAxis.placement = 0;
  int n = 0, first = -1;
  bool left = false;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    // Only plot 0 has a right axis, so the mark is cleared on traces elsewhere.
    if (t->axis && t->plot != 0) t->axis = 0;
    if (t->plot != 0) continue;
    if (t->axis) {
      if (first < 0) first = i;
      ++n;
    } else {
      left = true;
    }
  }
  if (n == 0) return 0;
  if (left) {
    // Until here traceCount covered both axes. Five traces with two marked leave 3 on the left and
    // 2 on the right.
    p1.traceCount -= n;
    p1.rightTraceCount = n;
    p1.firstRightTrace = first;
    p1.rightAxis.placement = 1;
    GetVariableUnit(p1.rightAxis.unitName, sizeof p1.rightAxis.unitName, gTraceItems[first]->label);
    return 1;
  }
  // With every trace of plot 0 marked for the right, the left axis would be empty, so they all go
  // back to the left and no right axis is used.
  for (int i = 0; i < gTraceCount; ++i) gTraceItems[i]->axis = 0;
  return 0;
}

void MakeXAxisCaption(int trace) {
  char* caption = gXAxis.caption;
  const int a = gAnalysisState[0];
  // The sources are tried in order: the label from the options, the caption from the data, the
  // default of the analysis, and last the name of the trace's X.
  if (gChartSetup.xOptions.label[0]) {
    CopyText(caption, sizeof gXAxis.caption, gChartSetup.xOptions.label);
    return;
  }
  if (gDataXCaption[0]) {
    CopyText(caption, sizeof gXAxis.caption, gDataXCaption);
    return;
  }
  const char* text = "";
  if (a == ANALYSIS_TRANSIENT) text = "TIME";
  else if (a == ANALYSIS_PZ) text = "FREQ REAL";
  else if (a == ANALYSIS_AC || a == ANALYSIS_NOISE || a == ANALYSIS_DISTORTION || a == ANALYSIS_FOURIER)
    text = "FREQUENCY";
  CopyText(caption, sizeof gXAxis.caption, text);
  // A chosen X variable makes the analysis default misleading, so the caption is emptied and the X
  // name below takes its place.
  if (a >= 0 && a < AUTOPLOT_ANALYSES && gChartSetup.xSelection[a].name[0]) caption[0] = '\0';
  if (!caption[0] && trace >= 0 && trace < gTraceCount) {
    const TraceItem* t = gTraceItems[trace];
    CopyText(caption, sizeof gXAxis.caption, t->xName ? t->xName : t->xVector ? t->xVector->name : "");
  }
}

void MakePlotCaption(int axis, int trace) {
  // 0 to 7 stand for the Y axes of the plots and 8 for the right axis of the first plot.
  if (axis < 0 || axis > 8) return;
  const bool right = axis == 8;
  const int plot = right ? 0 : axis;
  AxisRecord& rec = right ? gPlotTable[0].rightAxis : gPlotTable[plot].yAxis;
  const AxisOptions& options = right ? gChartSetup.rightOptions : gChartSetup.yOptions[axis];
  if (options.label[0]) {
    CopyText(rec.caption, sizeof rec.caption, options.label);
    return;
  }
  // A caption already there is kept; only a label from the options, handled above, replaces it.
  if (rec.caption[0]) return;
  // A negative trace asks for the first one on this axis, with left and right told apart by the
  // axis mark.
  if (trace < 0) {
    for (int i = 0; i < gTraceCount; ++i)
      if (gTraceItems[i]->plot == plot && (gTraceItems[i]->axis != 0) == right) {
        trace = i;
        break;
      }
  }
  if (trace < 0 || trace >= gTraceCount || !gTraceItems[trace]->yVector) return;
  const TraceItem* t = gTraceItems[trace];
  const int a = gAnalysisState[0];
  const char* text;
  // The caption from the data describes one Y axis, so it is used only for the left axis of a
  // single plot.
  if (gPlotCount == 1) text = !right && gDataYCaption[0] ? gDataYCaption : OnePlotCaption(a, t->yVector, gPlotTable[plot].kind);
  else text = SeveralPlotsCaption(a, t->yVector);
  CopyText(rec.caption, sizeof rec.caption, text);
  if (a == ANALYSIS_PZ) return;
  int onAxis = right ? gPlotTable[0].rightTraceCount : gPlotTable[plot].traceCount;
  // A lone trace names its axis better than a general caption, and its label also fills an empty
  // one. Pole-zero plots have returned above, which keeps FREQ IMAG.
  if (onAxis == 1 || !rec.caption[0]) CopyText(rec.caption, sizeof rec.caption, t->label);
}

void SetDefaultAxisCaptions() {
  if (gTraceCount == 0) return;
  if (!gXAxis.caption[0]) MakeXAxisCaption(gPlotFirstTrace[0]);
  for (int i = 0; i < gPlotCount; ++i) MakePlotCaption(i, gPlotFirstTrace[i]);
  if (gPlotTable[0].rightAxis.placement == 1) MakePlotCaption(8, gPlotFirstTrace[8]);
}

void InitNewTraceStyles() {
  for (int i = 0; i < gTraceCount; ++i) InitTraceAttributes(i, 0);
  if (gAnalysisState[0] != ANALYSIS_FOURIER) return;
  int fra = 0;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    // fra counts the FRA labels up to and including this trace, so the order of the traces
    // matters. Labels "V(1)", "FRA GAIN" and "FRA PHASE" give counts 0, 1 and 2, and the last two
    // get symbols 4 and 5.
    if (std::strstr(t->label, "FRA")) ++fra;
    int kind = SubKindOf(t);
    if (fra == 0) {
      // Traces ahead of the first FRA label get line type 0 and a symbol chosen by sub-kind.
      t->lineType = 0;
      t->symbol = kind == 6 || kind == 16 || kind == 26 ? 11 : 9;
    } else if (fra == 2) {
      t->symbol = 5;
    } else {
      t->symbol = std::strstr(t->label, "PHASE") && !std::strstr(t->label, "GAIN") ? 5 : 4;
    }
  }
}

void ApplyAxisOptionsToPlots() {
  const int a = gAnalysisState[0];
  bool logX = false;
  // Reads the X caption, so SetDefaultAxisCaptions has to run first. A label from the options that
  // does not start with FREQ rules out this automatic log axis.
  if ((a == ANALYSIS_AC || a == ANALYSIS_NOISE || a == ANALYSIS_DISTORTION) &&
      wv::StartsWithNoCase(gXAxis.caption, "FREQ") && !gListingInfo.acLinearSweep && gTransformKind == 0 &&
      gChartKind != 1) {
    // Raw files carry no sweep kind: a sweep that is not LIN shows in its own growing steps.
    DataVector* x = gTraceCount > 0 ? gTraceItems[0]->xVector : nullptr;
    // Without an X vector to look at, a logarithmic axis is assumed.
    logX = !x || LooksLogarithmic(x);
  }
  if (a == ANALYSIS_FOURIER && gListingInfo.fraResultsPresent && gListingInfo.fraLogScale) logX = true;
  // The option can only add a log axis; leaving it off does not undo one chosen above.
  if (logX || gChartSetup.xOptions.log) gXAxis.logMode = 1;
  for (int i = 0; i < MAX_PLOTS; ++i)
    if (gChartSetup.yOptions[i].log) gPlotTable[i].yAxis.logMode = 1;
  auto limits = [](AxisRecord& axis, const AxisOptions& o) {
    // Without set limits the record is left as it is, so fixedLimits is not raised.
    if (!o.limitsSet) return;
    axis.fixedLimits = 1;
    axis.min = o.min;
    axis.max = o.max;
    axis.tick = o.tick;
    axis.tickCount = o.tickCount;
  };
  limits(gXAxis, gChartSetup.xOptions);
  for (int i = 0; i < MAX_PLOTS; ++i) limits(gPlotTable[i].yAxis, gChartSetup.yOptions[i]);
  limits(gPlotTable[0].rightAxis, gChartSetup.rightOptions);
}

void ArrangePlotLayout() {
  gPlotCount = 0;
  // The distribution comes first because the right axis needs each trace's plot. The split then
  // corrects traceCount, which the captions test, and the X caption in turn decides about the log
  // axis.
  DistributeTracesToPlots();
  if (gPlotCount == 0) return;
  AssignRightAxisTraces();
  // Slot 8 holds the first trace of the right axis. It has a meaning only while placement is 1,
  // which SetDefaultAxisCaptions checks.
  gPlotFirstTrace[8] = gPlotTable[0].firstRightTrace;
  SetDefaultAxisCaptions();
  InitNewTraceStyles();
  ApplyAxisOptionsToPlots();
  // The fourth line held the temperature until now; a Fourier plot shows the distortion text
  // there.
  if (gAnalysisState[0] == ANALYSIS_FOURIER) CopyText(gRunInfoLines[3].text, sizeof gRunInfoLines[3].text, gListingInfo.thdText);
  if (gAnalysisState[0] == ANALYSIS_DC_SWEEP && (gListingInfo.dcSweepKind == 1 || gListingInfo.dcSweepKind == 2))
    gPlotOptions.direction = gListingInfo.dcSweepKind;
}

// Returns -1 when a plot is laid out and must still be drawn, 0 when no traces were loaded, and 1
// when AutoplotFft or BuildAutoplotChart took over, so that the caller does no drawing of its own.
int LoadAutoplotData() {
  if (gAnalysisState[0] == ANALYSIS_AC && AutoplotFft() != 0) return 1;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ShowStatusText("Loading autoplot data...");
  ResetPlotLayout();
  if (gAnalysisState[0] == ANALYSIS_PZ) {
    // The roots become traces; the plot is then laid out like any other, with the pole-zero
    // captions ("FREQ REAL", "FREQ IMAG") and radian units.
    if (gTraceCount == 0) ShowPoleZeroPlot();
    gRadianFrequency = 1;
  } else if (gTraceCount == 0) {
    // The round charts and the Nyquist plot take complex vectors whole.
    const int kind = gChartSetup.chartKind;
    // Raised for this one load and cleared right after it, so later loads do not take complex
    // vectors as well.
    if (kind == CHART_SMITH || kind == CHART_POLAR || kind == CHART_NYQUIST) gAcceptComplexVectors = 1;
    LoadAutoplotVariables();
    gAcceptComplexVectors = 0;
  }
  // Restored before the first return that follows the load, so the wait cursor does not stay
  // behind.
  SetCursor(previous);
  UpdateStatusText("Autoplot data loaded count %d", gTraceCount);
  if (gTraceCount == 0) {
    CloseStatusWindow();
    return 0;
  }
  UpdateStatusText("Initializing plot...");
  SetPlotTitlesFromSource();
  if (BuildAutoplotChart(gChartSetup.chartKind)) return 1;
  // FRA results send a Fourier analysis down the Bode branch below, whatever chart kind the setup
  // asks for.
  if (gListingInfo.fraResultsPresent) gFraPlotMode = 1;
  if ((gChartSetup.chartKind == CHART_BODE && gAnalysisState[0] == ANALYSIS_AC) ||
      (gAnalysisState[0] == ANALYSIS_FOURIER && gFraPlotMode)) {
    if (SetUpBodePlot(gPlotFirstTrace)) gBodePlotShown = 1;
    else {
      // When the Bode setup fails, the plot becomes a plain one with the ordinary layout.
      gChartSetup.chartKind = CHART_PLAIN;
      ArrangePlotLayout();
    }
  } else {
    ArrangePlotLayout();
  }
  // Has to follow SetPlotTitlesFromSource, whose layout reset brings the saved label option back.
  if (gAnalysisState[0] == ANALYSIS_PZ) SwitchTraceLabelsOff();
  CloseStatusWindow();
  return -1;
}

int LoadAutoplotAndDraw(int /*ignored*/) {
  int r = LoadAutoplotData();
  if (r != -1) return r;
  // Remembered only for a plot laid out here, so RunAutoPlot can tell whether the next one is of
  // the same analysis and chart kind.
  gChartSetup.lastAnalysis = gAnalysisState[0];
  gChartSetup.lastChartKind = gChartSetup.chartKind;
  SetUpAndRedrawPlot();
  return 1;
}

int RunAutoPlot(HWND window) {
  ClearPlot();
  ResetPlotWindowState(window);
  if (gChartSetup.inUse) FreeChartSetupList();
  int n = ApplyAutoplotSettings();
  // The old plot is already cleared here, so giving up the selection leaves an empty window.
  if (SelectAnalysis(2) <= 0) return 0;
  // Without new settings, axis options made for another analysis or chart kind are dropped, so
  // limits meant for a time axis do not land on a frequency axis.
  if (n == 0 && (gAnalysisState[0] != gChartSetup.lastAnalysis || gChartSetup.chartKind != gChartSetup.lastChartKind))
    ClearChartAxisOptions();
  // Runs after the clearing above, which would otherwise wipe the options just applied.
  ApplyAnalysisAxisOptions();
  return LoadAutoplotAndDraw(0);
}

// Loads nothing itself: the traces must already be there, chosen through SelectPlotVariables. The
// result is -1 when the plot is ready to draw and 0 without traces.
int LoadNewPlotData() {
  ShowStatusText("Loading probe data...");
  UpdateStatusText("NewPlot data loaded count %d", gTraceCount);
  if (gTraceCount == 0) {
    CloseStatusWindow();
    return 0;
  }
  SetPlotTitlesFromSource();
  ArrangePlotLayout();
  if (gAnalysisState[0] == ANALYSIS_PZ) SwitchTraceLabelsOff();
  CloseStatusWindow();
  return -1;
}

int NewProbePlot(HWND window) {
  // Answering No leaves the present traces and the chart setup in place, and the command goes on.
  if (gTraceCount > 0 &&
      MessageBox(nullptr, " Clear current plot data? ", "PROBE", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    ClearPlot();
    ResetPlotWindowState(window);
    FreeChartSetupList();
  }
  if (SelectAnalysis(0) <= 0) return 0;
  if (SelectPlotVariables("SELECT PROBE PLOT VARIABLES", 0) <= 0 || gTraceCount == 0) return 0;
  int saved = gChartSetup.chartKind;
  // This command draws a plain plot, so the chart kind is 0 during layout and drawing; the saved
  // kind comes back for the next autoplot.
  gChartSetup.chartKind = 0;
  int r = LoadNewPlotData();
  if (r == -1) SetUpAndRedrawPlot();
  gChartSetup.chartKind = saved;
  // Makes the next RunAutoPlot free this setup list before it applies its own settings.
  gChartSetup.inUse = 1;
  return r == -1 ? 1 : 0;
}

// Gathers the roots into two lists and adds each list as one trace, with the real parts as X and
// the imaginary parts as Y.
void ShowPoleZeroPlot() {
  // Poles and zeros come as one vector each (POLES, ZEROS) or as one vector per root.
  struct Roots {
    const char* label;
    std::vector<double> re, im;
  } roots[2] = {{"POLES", {}, {}}, {"ZEROS", {}, {}}};
  const int dataClass = gDataSourceClass[0];
  for (DataVector* v = gDataClasses[dataClass].head; v; v = v->next) {
    // X vectors are passed over because they hold only real parts, which are read below together
    // with the vector that uses them.
    if (v->analysisType != ANALYSIS_PZ || IsXVector(v)) continue;
    std::string upper(v->name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Names are compared in capitals and POLE is tested first; a vector with neither word is left
    // out.
    int which = upper.find("POLE") != std::string::npos ? 0 : upper.find("ZERO") != std::string::npos ? 1 : -1;
    if (which < 0) continue;
    std::vector<double> re, im;
    if (v->complex) {
      if (!ComplexValues(v, &re, &im)) continue;
    } else if (v->xVector) {
      // The reader already split the root: real part as X, imaginary part as the values.
      re = Values(v->xVector);
      im = Values(v);
      // Real and imaginary parts pair up by index, so lists of unequal length, as after a failed
      // read, are skipped.
      if (re.size() != im.size()) continue;
    } else {
      re = Values(v);
      // A real vector without an X holds roots on the real axis, so the imaginary parts are zero.
      im.assign(re.size(), 0.0);
    }
    for (std::size_t i = 0; i < re.size(); ++i) {
      // Drops a root when either part is infinite or NaN, so the two lists stay the same length.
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
    // The X vector must exist first, as the Y vector is tied to it; if either fails, only this
    // group of roots is lost.
    DataVector* y = x ? AddDataVector(r.im.data(), n, yName.c_str(), 2, ANALYSIS_PZ, 0, 0, x, 0) : nullptr;
    if (!y || !AddTrace(y, r.label, 0)) continue;
    ++added;
  }
  if (!added) {
    ShowViewerInfo("Selected pole-zero analysis data not available");
    return;
  }
  gRadianFrequency = 1;
}

// Fills the hook tables through which code elsewhere reaches these viewer functions. The lambdas
// adapt calls whose result is to be dropped, such as NewProbePlot.
void InstallViewerPlotHooks() {
  gViewerHooks.clearTraceList = ClearTraceList;
  gViewerHooks.clearPlot = ClearPlot;
  gViewerHooks.resetPlotWindowState = ResetPlotWindowState;
  gViewerHooks.selectAnalysis = SelectAnalysis;
  gViewerHooks.applyAutoplotSettings = [] { ApplyAutoplotSettings(); };
  gViewerHooks.freeChartSetupList = FreeChartSetupList;
  gViewerHooks.clearPostprocessorState = ClearPostprocessorState;
  gViewerHooks.runScriptFile = [] { RunScriptFile(); };
  gViewerHooks.newProbePlot = [](HWND window) { NewProbePlot(window); };
  gViewerHooks.loadAutoplotAndDraw = [](int mode) {
    // LoadAutoplotAndDraw does not apply these options itself; RunAutoPlot likewise does so just
    // before calling it.
    ApplyAnalysisAxisOptions();  // the chosen analysis' own #AUTOPLOT options
    LoadAutoplotAndDraw(mode);
  };
  gViewerHooks.reloadTracesFromSource = ReloadTracesFromSource;
  gViewerHooks.reloadTracesForRun = ReloadTracesForRun;
  gViewerHooks.runTabulateDirectives = RunTabulateDirectives;
  gViewerHooks.runWriteDataDirectives = RunWriteDataDirectives;
  gClearTraceListHook = ClearTraceList;
  InstallFftHooks();
}
