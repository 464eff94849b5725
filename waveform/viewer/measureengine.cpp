// The measurement engine: the #MEASURE grammar and its list of specs, the spec run, finding a
// measurement's variables, value variables, the run loop every measuring routine follows, saving
// results per run and reporting them.
#include "viewer/measureloop.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/complexeval.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/listing.h"
#include "data/names.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/dialogutil.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"

using wv::CopyText;
using wv::UNSET_VALUE;

// Turns a #MEASURE line into a spec, runs it when its analysis has a data class, and supplies the
// variable search, run loop, saving and reporting that measurements share.
// ParseAndRunMeasureDirective empties the list, parses one line and runs what was added. Values
// given as variable names are loaded into slots, from which RunMeasureLoop takes one value per
// result. gAnalysisState[0] and gDataSourceClass[0] carry the current analysis and data class
// between functions, so FindMeasureVariables must succeed before GetRunXVector is used for a named
// X variable.
MeasureSpecList gMeasureSpecs = {nullptr, nullptr, 0};
// Slots 0 to 3 stand for value1, value2, xFrom and xTo in RunMeasureLoop. A set slot owns its
// malloc'd values and overrides the number in the set-up.
ValueVariableSlot gValueVariableSlots[4] = {};
// First value of the latest save. The single-case report prints it, so the report must follow the
// save with no other measurement in between.
double gShownMeasureValue = 0;
int gShownMeasureCases = 0;

namespace {

// The position plus one is the type number, so this order must agree with the MEASURE_ constants
// that RunMeasureSpecs switches on.
const char* const kMeasureNames[15] = {"VALUE", "MIN",   "MAX", "DELAY", "DELTA",     "WIDTH",      "FREQ", "XMIN",
                                       "XMAX",  "AREA",  "MEAN", "RMS",  "AMPLITUDE", "DUTYCYCLE%", "THD"};

// The words of one #MEASURE line, split at blanks, '=' and tabs.
std::vector<std::string> SplitMeasureLine(const char* line) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = line;; ++p) {
    // The terminator counts as a separator, so the last word is stored before the loop ends. Empty
    // words are dropped: "YVAL = 2" and "YVAL=2" both give YVAL and 2.
    if (*p == '\0' || *p == ' ' || *p == '=' || *p == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  return words;
}

// A value token: a number, a user parameter, or a stored vector loaded into the value's slot.
void ReadMeasureValue(const std::string& token, int slot, double* value) {
  char text[64];
  CopyText(text, sizeof text, token.c_str());
  double v = 0;
  // Numbers are tried first, so a parameter whose name reads as a number is never looked up.
  if (wv::ParseEngineeringNumber(text, &v, 1) > 0) {
    *value = v;
    return;
  }
  // Copies the token afresh, so the lookup does not depend on what the number parser did with its
  // buffer.
  CopyText(text, sizeof text, token.c_str());
  if (GetUserParameter(text, &v) > 0) {
    *value = v;
    return;
  }
  // If this fails too, the value stays as InitMeasureSpec set it and parsing carries on.
  if (LoadMeasureValueVariable(text, slot, &v) > 0) *value = v;
}

// Compares each field the parser can set and leaves out the list link. Two lines that differ only
// in PARAM are therefore different specs. A value variable counts only through its first value,
// the one copied into the spec.
bool SameSpec(const MeasureSpec& a, const MeasureSpec& b) {
  return a.analysis == b.analysis && a.type == b.type && a.value1 == b.value1 && a.value2 == b.value2 &&
         a.value3 == b.value3 && a.value4 == b.value4 && a.valueMode == b.valueMode && a.level == b.level &&
         a.edge1 == b.edge1 && a.edge2 == b.edge2 && a.saveAsParameter == b.saveAsParameter &&
         !std::strcmp(a.resultName, b.resultName) && !std::strcmp(a.yName, b.yName) &&
         !std::strcmp(a.xName, b.xName) && !std::strcmp(a.var2Name, b.var2Name);
}

// Form vectors (VDB(OUT) of the stored complex V(OUT)) for every run of the AC analysis; true
// when any was made or already existed.
bool DeriveAcFormVectors(const char* name) {
  char base[64];
  int form = SplitOutputVariableForm(name, base);
  // A name that does not split into a form and a base name has nothing to derive from.
  if (form < 0 || !base[0]) return false;
  if (!FindDataVector(base, 0, ANALYSIS_AC, -1, 1, 0)) return false;
  bool made = false;
  int runs = gDataClasses[0].maxRun[ANALYSIS_AC];
  // A run count of 0 still tries run 1. Runs without the stored base vector are passed over, and
  // one success is enough for a true result.
  for (int j = 1; j <= std::max(1, runs); ++j) {
    DataVector* v = FindDataVector(base, 0, ANALYSIS_AC, -1, 1, j);
    if (v && MakeAcFormVector(v, GetVectorSourceName(v), form)) made = true;
  }
  return made;
}

// The read-only result dialogs: the single result, the margins' two lines, the waveform
// properties' text.
struct InfoTexts {
  const char* caption;
  // An id of 0 marks an unused line, which is how dialogs with a single text skip the second
  // entry.
  int ids[2];
  const char* texts[2];
};

INT_PTR InfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* info = reinterpret_cast<const InfoTexts*>(lParam);
      if (info->caption) SetWindowText(dialog, info->caption);
      for (int k = 0; k < 2; ++k)
        if (info->ids[k]) SetDlgItemText(dialog, info->ids[k], info->texts[k]);
      SetFocus(GetDlgItem(dialog, IDOK));
      // FALSE tells Windows that the focus has been set here; TRUE would let it move the focus to
      // its own default control.
      return FALSE;
    }
    case WM_COMMAND:
      // The dialog only shows text, so OK and Cancel can end it with the same result.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam, 1);
    default: return FALSE;
  }
}

}  // namespace

// ---- The #MEASURE grammar --------------------------------------------------------------------

int FindMeasureTypeName(const char* name) {
  if (!name) return 0;
  // The comparison is case-sensitive, so the name must come in upper case. Returning the index
  // plus one keeps 0 free for "no match": DELAY at index 3 gives 4.
  for (int i = 0; i < 15; ++i)
    if (!std::strcmp(name, kMeasureNames[i])) return i + 1;
  return 0;
}

void InitMeasureSpec(MeasureSpec* spec) {
  *spec = MeasureSpec{};
  // Marks the values as not given, which a plain zero could not do because 0 is a valid level or
  // range limit.
  spec->value1 = spec->value2 = spec->value3 = spec->value4 = UNSET_VALUE;
}

MeasureSpec* FindMeasureSpec(const MeasureSpec* spec) {
  for (MeasureSpec* s = gMeasureSpecs.head; s; s = s->next)
    if (SameSpec(*s, *spec)) return s;
  return nullptr;
}

void FreeMeasureSpecs() {
  for (MeasureSpec* s = gMeasureSpecs.head; s;) {
    // The link has to be read before the node is deleted.
    MeasureSpec* next = s->next;
    delete s;
    s = next;
  }
  // Resets head and tail together; a tail left behind would make the next append write into freed
  // memory.
  gMeasureSpecs = MeasureSpecList{nullptr, nullptr, 0};
}

int ParseMeasureDirective(const char* upperLine) {
  // Slots left from an earlier line would override this line's numbers in RunMeasureLoop, so they
  // are cleared even if parsing then fails.
  ClearValueVariableSlots();
  std::vector<std::string> w = SplitMeasureLine(upperLine ? upperLine : "");
  // Word 0 is the command itself, so at least one more word is needed.
  if (w.size() < 2) return 0;
  MeasureSpec spec;
  InitMeasureSpec(&spec);
  std::size_t k = 1;
  // The type and the analysis may come in either order. If the first word is no type name, it has
  // to be an analysis and the type must follow.
  spec.type = FindMeasureTypeName(w[k].c_str());
  if (spec.type > 0) {
    if (++k >= w.size()) return 0;
    spec.analysis = ParseAnalysisTypeName(w[k].c_str(), 1);
    if (spec.analysis < 0) return 0;
  } else {
    spec.analysis = ParseAnalysisTypeName(w[k].c_str(), 0);
    if (spec.analysis < 0) {
      ShowViewerError(0, "Invalid spec or analysis %s in #MEASURE command", w[k].c_str());
      return 0;
    }
    if (++k >= w.size()) return 0;
    spec.type = FindMeasureTypeName(w[k].c_str());
    if (spec.type <= 0) return 0;
  }
  if (++k < w.size()) {
    // With "#MEASURE TRAN MAX PARAM PK YVAR=V(1)", TRAN being the analysis, word 3 is PARAM, word
    // 4 (PK) becomes the result name, and the options start at word 5.
    if (w[k] == "PARAM") {
      spec.saveAsParameter = 1;
      ++k;
    }
    // A line that ends here leaves the result name empty, which is not an error at this point.
    if (k < w.size()) CopyText(spec.resultName, sizeof spec.resultName, w[k].c_str());
  }
  for (++k; k < w.size(); ++k) {
    const std::string& key = w[k];
    const bool hasValue = k + 1 < w.size();
    // These helpers step k on to the word they consume, so the loop never takes a value for a
    // keyword. A keyword at the end of the line has no value and is silently ignored.
    auto name = [&](char* out) {
      if (hasValue) CopyText(out, 64, w[++k].c_str());
    };
    auto value = [&](int slot, double* out) {
      if (hasValue) ReadMeasureValue(w[++k], slot, out);
    };
    // Matching the start lets longer spellings through, so ABS and ABSOLUTE both select mode 0.
    // MIN and MAX are compared whole.
    auto prefix = [&](const char* p) { return key.compare(0, std::strlen(p), p) == 0; };
    if (key == "YVAR" || key == "VAR1") name(spec.yName);
    else if (key == "XVAR") name(spec.xName);
    else if (key == "VAR2") name(spec.var2Name);
    else if (key == "XVAL" || key == "YVAL" || key == "VAL1" || key == "F0") value(0, &spec.value1);
    else if (key == "VAL2" || key == "NH") value(1, &spec.value2);
    else if (key == "MIN") value(2, &spec.value3);
    else if (key == "MAX") value(3, &spec.value4);
    else if (prefix("ABS")) spec.valueMode = 0;
    else if (prefix("REL")) spec.valueMode = 1;
    else if (prefix("OFF")) spec.valueMode = 2;
    else if (prefix("HIGH")) spec.level = 1;
    else if (prefix("LOW")) spec.level = 2;
    else if (prefix("RISE") || prefix("FALL")) {
      // The first edge word sets edge1 and a later one sets edge2: "RISE FALL" gives 1 and -1. A
      // third would overwrite edge2.
      int edge = prefix("RISE") ? 1 : -1;
      if (spec.edge1 == 0) spec.edge1 = edge;
      else spec.edge2 = edge;
    } else {
      // One unknown option discards the whole spec, including the options already read.
      ShowViewerError(0, "Invalid option %s in #MEASURE command", key.c_str());
      return 0;
    }
  }
  // A spec already in the list is not added again, and the return value 0 does not tell this case
  // from a parse failure.
  if (spec.type <= 0 || FindMeasureSpec(&spec)) return 0;
  MeasureSpec* node = new (std::nothrow) MeasureSpec(spec);
  if (!node) return 0;
  node->next = nullptr;
  // Appending at the tail makes the specs run in the order they were added.
  if (gMeasureSpecs.tail) gMeasureSpecs.tail->next = node;
  else gMeasureSpecs.head = node;
  gMeasureSpecs.tail = node;
  ++gMeasureSpecs.count;
  return 1;
}

int RunMeasureSpecs() {
  if (gMeasureSpecs.count <= 0) return 0;
  ShowStatusText("Measuring specs ...");
  // Every spec sets the current analysis for its own lookups, so the user's choice is saved here
  // and restored after the loop.
  const int savedAnalysis = gAnalysisState[0];
  int ran = 0;
  for (MeasureSpec* s = gMeasureSpecs.head; s; s = s->next) {
    // Specs whose analysis has no data class are skipped, yet they are still freed with the rest
    // at the end.
    if (FindAnalysisDataClass(s->analysis) == 0) continue;
    gAnalysisState[0] = s->analysis;
    switch (s->type) {
      case MEASURE_VALUE: RunValueMeasureSpec(s); break;
      case MEASURE_MIN: case MEASURE_MAX: case MEASURE_XMIN: case MEASURE_XMAX: RunExtremeMeasureSpec(s); break;
      case MEASURE_DELAY: RunDelayMeasureSpec(s); break;
      case MEASURE_DELTA: RunDeltaMeasureSpec(s); break;
      case MEASURE_WIDTH: RunWidthMeasureSpec(s); break;
      case MEASURE_FREQ: RunFrequencyMeasureSpec(s); break;
      case MEASURE_AREA: RunAreaMeasureSpec(s); break;
      case MEASURE_MEAN: RunMeanMeasureSpec(s); break;
      case MEASURE_RMS: RunRmsMeasureSpec(s); break;
      case MEASURE_AMPLITUDE: RunAmplitudeMeasureSpec(s); break;
      case MEASURE_DUTYCYCLE: RunDutyCycleMeasureSpec(s); break;
      case MEASURE_THD: RunThdMeasureSpec(s); break;
      // This continues the for loop, not the switch, so a spec of unknown type is not counted as
      // run.
      default: continue;
    }
    // Counts specs handed to a routine, whether or not that routine found a result.
    ++ran;
  }
  gAnalysisState[0] = savedAnalysis;
  // The list is used up by one pass; calling again without parsing returns 0.
  FreeMeasureSpecs();
  EndStatusText();
  return ran;
}

int ParseAndRunMeasureDirective(const char* upperLine, const char* /*writtenLine*/) {
  FreeMeasureSpecs();
  // The result can be ignored: a failed parse leaves the list empty, and RunMeasureSpecs then
  // returns 0.
  ParseMeasureDirective(upperLine);
  return RunMeasureSpecs();
}

// The directive reaches this engine through the hook alone, so this must run before any #MEASURE
// line is to be handled.
void InstallMeasureHooks() { gViewerHooks.parseMeasureDirective = ParseAndRunMeasureDirective; }

// ---- Variables ------------------------------------------------------------------------------

int FindMeasureVariables(const char* yName, const char* xName) {
  const int a = gAnalysisState[0];
  int c = -1;
  DataVector* y = nullptr;
  // Data class 0 is searched first, then class 1. Only if both fail in an AC analysis are the form
  // vectors made from the stored complex data and class 0 searched again.
  if (a > 0 && (y = FindDataVector(yName, 0, a, -1, 0, 0))) c = 0;
  if (!y && (y = FindDataVector(yName, 1, a, -1, -1, 0))) c = 1;
  if (!y && a == ANALYSIS_AC && DeriveAcFormVectors(yName) && (y = FindDataVector(yName, 0, a, -1, 0, 0))) c = 0;
  if (!y) {
    ShowViewerInfo("ERROR MEASURE SPEC:\n\nCannot find Y variable %s", yName);
    return -1;
  }
  // The X variable needs a search only when it is named and is not already the Y vector's own X.
  // It must be found in the class where Y was found.
  if (xName && xName[0] && !(y->xVector && wv::EqualNoCase(xName, y->xVector->name))) {
    DataVector* x = FindDataVector(xName, c, a, -1, -1, 0);
    if (!x && a == ANALYSIS_AC && c == 0 && DeriveAcFormVectors(xName)) x = FindDataVector(xName, c, a, -1, 0, 0);
    if (!x) {
      ShowViewerInfo("ERROR MEASURE SPEC:\n\nCannot find X variable %s", xName);
      return -1;
    }
  }
  // Stored only once both variables are found, so a failed search leaves the previous class in
  // place.
  gDataSourceClass[0] = c;
  return c;
}

DataVector* GetRunXVector(const char* xName, DataVector* yVector, int run) {
  if (!yVector) return nullptr;
  // No name, or the name of the Y vector's own X, gives the attached vector, which is null for a
  // table without X.
  if (!xName || !xName[0] || (yVector->xVector && wv::EqualNoCase(xName, yVector->xVector->name)))
    return yVector->xVector;
  // A different X is looked up for the same run, in the class that FindMeasureVariables chose.
  return FindDataVector(xName, gDataSourceClass[0], gAnalysisState[0], -1, 0, run);
}

// ---- Value variables --------------------------------------------------------------------------

void ClearValueVariableSlots() {
  for (ValueVariableSlot& s : gValueVariableSlots) {
    // Freeing a null pointer does nothing, so unset slots need no test.
    std::free(s.values);
    s = ValueVariableSlot{};
  }
}

int LoadMeasureValueVariable(const char* name, int slot, double* out) {
  if (slot < 0 || slot > 3) return 0;
  ValueVariableSlot& s = gValueVariableSlots[slot];
  // The slot is emptied before the search, so after a failure it counts as unset and the set-up's
  // number applies.
  std::free(s.values);
  s = ValueVariableSlot{};
  // This is where SaveMeasureResults files its vectors, so the result of an earlier measurement
  // can serve as a value here.
  DataVector* v = FindDataVector(name, 1, ANALYSIS_OTHER, -1, 0, 0);
  if (!v) {
    ShowViewerError(0, "#MEASURE value variable %s not found", name);
    return 0;
  }
  double* values = v->pointCount > 0 ? static_cast<double*>(std::malloc(sizeof(double) * static_cast<std::size_t>(v->pointCount))) : nullptr;
  int read = values ? ReadVectorData(v, values) : 0;
  if (read < 1) {
    std::free(values);
    ShowViewerError(0, "Cannot load #MEASURE value variable %s data", name);
    return 0;
  }
  CopyText(s.name, sizeof s.name, name);
  s.set = 1;
  s.vector = v;
  // The slot takes over the buffer, and ClearValueVariableSlots or the next load frees it. The
  // count is the number of points read, not the number announced by the vector.
  s.values = values;
  s.count = read;
  *out = values[0];
  return 1;
}

// Returns 1 with a value, 0 for an unset slot and -1 for a set slot without data. The index is
// held within the stored values: with 3 values, result 5 uses index 2, the last one.
int GetMeasureValueForRun(int slot, int resultIndex, double* out) {
  if (slot < 0 || slot > 3 || !gValueVariableSlots[slot].set) return 0;
  const ValueVariableSlot& s = gValueVariableSlots[slot];
  if (!s.vector || !s.values || s.count < 1) return -1;
  *out = s.values[std::min(std::max(resultIndex, 0), s.count - 1)];
  return 1;
}

// The number stored with a result is the run it came from (the nominal run of a Monte Carlo or
// worst-case listing is run 0), so a run without a result shifts no later number.
int MeasureRunNumber(int run) { return gMonteCarloListing ? run - 1 : run; }

// ---- Saving and reporting ---------------------------------------------------------------------

int SaveMeasureResults(const double* runNumbers, const double* values, int count, const char* resultName,
                       int saveAsParameter) {
  // Having no results counts as success, which lets the launcher go on to its "no data" message.
  // It also protects the read of values[0] below.
  if (count <= 0) return 1;
  gShownMeasureValue = values[0];
  if (saveAsParameter) {
    // A parameter holds one number, so the values of any further runs are not saved in this mode.
    if (AddUserParameter(resultName, values[0]) < 1) {
      ShowViewerInfo("MEASURE %s: error saving spec data as parameter", resultName);
      return 0;
    }
    return 1;
  }
  // The run numbers go in first because the result vector takes them as its X vector. If they
  // cannot be stored, the result is not tried.
  DataVector* runs = AddDataVector(runNumbers, count, "RUN#", 1, ANALYSIS_OTHER, 0, 0, nullptr, -1);
  DataVector* result = runs ? AddDataVector(values, count, resultName, 1, ANALYSIS_OTHER, 0, 0, runs, -1) : nullptr;
  if (!result) {
    ShowViewerError(0, "MEASURE %s: Cannot save spec data", resultName);
    return 0;
  }
  return 1;
}

void FormatMeasureResultText(const char* resultName, double value, const char* unit, char* out, int size) {
  char number[40];
  wv::FormatEngineeringLabel(value, 10, number, sizeof number);
  std::snprintf(out, static_cast<std::size_t>(size), "%s = %s%s", resultName, number, unit ? unit : "");
}

void ShowMeasureInfoDialog(const char* templateName, const char* caption, int firstId, const char* firstText,
                           int secondId, const char* secondText) {
  // Lives on this stack frame only, which is enough because the texts are copied into the controls
  // when the dialog opens.
  InfoTexts info{caption, {firstId, secondId}, {firstText, secondText}};
  RunViewerDialog(gViewerWindow, templateName, InfoDlgProc, reinterpret_cast<LPARAM>(&info));
}

// One case shows its value, several show only their number, and none gives a message.
void ReportMeasureResultWithUnit(const char* displayName, const char* resultName, const char* unit, int cases) {
  gShownMeasureCases = cases;
  if (cases < 1) {
    ShowViewerInfo("MEASURE %s:\n\nNo data within spec found", displayName);
    return;
  }
  if (cases > 1) {
    ShowViewerInfo("MEASURE %s %s\n\n%d cases found.", displayName, resultName, cases);
    return;
  }
  char caption[96], text[256];
  std::snprintf(caption, sizeof caption, "Measure %s", displayName);
  FormatMeasureResultText(resultName, gShownMeasureValue, unit, text, sizeof text);
  ShowMeasureInfoDialog("KV_IDD_MEASURE_SHOWINFO", caption, 4414, text);
}

void ReportMeasureResult(const char* displayName, const char* resultName, int cases) {
  ReportMeasureResultWithUnit(displayName, resultName, "", cases);
}

// ---- Small shared helpers -----------------------------------------------------------------------

int NormalizeToUnitRange(double* values, int n) {
  // An empty array is left alone and reported as success.
  if (n <= 0) return 1;
  double lo = values[0], hi = values[0];
  for (int i = 1; i < n; ++i) {
    // fmin and fmax ignore a NaN operand, so a NaN point does not spoil the limits found from the
    // others.
    lo = std::fmin(lo, values[i]);
    hi = std::fmax(hi, values[i]);
  }
  const double span = hi - lo;
  // The values 2, 4 and 6 have a span of 4 and become 0, 0.5 and 1. A flat curve becomes all
  // zeros, which avoids dividing by a span near zero.
  for (int i = 0; i < n; ++i) values[i] = std::fabs(span) < 1e-29 ? 0 : (values[i] - lo) / span;
  return 1;
}

int SubtractExtremeValue(double* values, int n, int direction) {
  if (n <= 0) return 1;
  double e = values[0];
  // A negative direction picks the maximum, anything else the minimum. For 1, 3 and 2, direction
  // -1 gives -2, 0 and -1, while direction 1 gives 0, 2 and 1.
  for (int i = 1; i < n; ++i) e = direction < 0 ? std::fmax(e, values[i]) : std::fmin(e, values[i]);
  for (int i = 0; i < n; ++i) values[i] -= e;
  return 1;
}

void FillValueModeCombo(HWND dialog, int item, int mode) {
  SendDlgItemMessage(dialog, item, CB_RESETCONTENT, 0, 0);
  // The position in the list is the stored mode, so this order must match the 0, 1 and 2 that the
  // parser sets for ABS, REL and OFF.
  for (const char* text : {"Absolute values", "Relative values", "Offset values"})
    SendDlgItemMessage(dialog, item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendDlgItemMessage(dialog, item, CB_SETCURSEL, static_cast<WPARAM>(mode), 0);
}

int GetComboSelection(HWND dialog, int item) {
  // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, so callers must check the range
  // before using the result.
  return static_cast<int>(SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0));
}

// ---- The run loop -------------------------------------------------------------------------------

void MakeDefaultResultName(MeasureSetup* setup, const char* pattern, const char* a, const char* b) {
  // A name typed by the user or given in the spec is never replaced.
  if (setup->specName[0]) return;
  char name[32];
  // The pattern is a printf format and may use at most two %s, for a and then b; a pattern with
  // one ignores b. Longer names are cut to 31 characters.
  std::snprintf(name, sizeof name, pattern, a, b ? b : "");
  CopyText(setup->specName, sizeof setup->specName, name);
}

int ReadRunVector(DataVector* v, StoredValues* out) {
  if (!v || v->pointCount < 1) return 0;
  return out->Load(v);
}

namespace {

// The set-up's value, or this result's value of the value variable loaded into the slot.
double ValueForResult(int slot, int resultIndex, double value) {
  double v;
  // An unset slot and a slot without data both fall back to the set-up's number.
  return GetMeasureValueForRun(slot, resultIndex, &v) > 0 ? v : value;
}

}  // namespace

// Measures each run with the caller's compute function, collects the values that succeed and saves
// them together at the end. A run that lacks data or gives no value is left out and does not stop
// the loop.
int RunMeasureLoop(MeasureSetup* setup, int dataClass, const MeasureRunFn& compute, bool tableFallback) {
  const int a = gAnalysisState[0];
  // An unknown class or analysis still tries one run, and so does a run count of 0.
  int runs = 1;
  if (dataClass >= 0 && dataClass < gDataClassCount && a >= 0 && a < ANALYSIS_SLOTS)
    runs = std::max(1, gDataClasses[dataClass].maxRun[a]);
  std::vector<double> results, runNumbers;
  try {
    // Reserving for every run up front means that running out of memory for the results shows
    // before any measuring, and the push_back calls below need no further allocation.
    results.reserve(static_cast<std::size_t>(runs));
    runNumbers.reserve(static_cast<std::size_t>(runs));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  for (int j = 1; j <= runs; ++j) {
    MeasureRunData run;
    run.run = j;
    // Counts results so far, not runs, and picks the value-variable entry. If run 2 gives nothing,
    // run 3 still gets index 1.
    run.resultIndex = static_cast<int>(results.size());
    run.yVector = FindDataVector(setup->yVariable, dataClass, a, -1, 0, j);
    if (!run.yVector && tableFallback && j > 1) {
      // A single table (a vector without X) serves every run.
      DataVector* first = FindDataVector(setup->yVariable, dataClass, a, -1, 0, 1);
      if (first && !first->xVector) run.yVector = first;
    }
    // A table has no X vector of its own, so it is measured only when xVariable names one that can
    // be found; otherwise the run is skipped.
    DataVector* xVector = GetRunXVector(setup->xVariable, run.yVector, j);
    if (!run.yVector || !xVector) continue;
    int ny = ReadRunVector(run.yVector, &run.y), nx = ReadRunVector(xVector, &run.x);
    if (ny < 1 || nx < 1) continue;
    // The two vectors may differ in length; only points with both an X and a Y are used.
    run.n = std::min(nx, ny);
    run.value1 = ValueForResult(0, run.resultIndex, setup->value1);
    run.value2 = ValueForResult(1, run.resultIndex, setup->value2);
    run.xFrom = ValueForResult(2, run.resultIndex, setup->xFrom);
    run.xTo = ValueForResult(3, run.resultIndex, setup->xTo);
    double value = 0;
    if (compute(run, &value) > 0) {
      results.push_back(value);
      // Pushed together with the value, so both arrays keep the same length and order. In a Monte
      // Carlo listing, run 3 is stored as 2.
      runNumbers.push_back(MeasureRunNumber(j));
    }
  }
  // Set before saving because the launchers read the count for their report, and it is 0 when no
  // run gave a value.
  setup->caseCount = static_cast<int>(results.size());
  return SaveMeasureResults(runNumbers.data(), results.data(), setup->caseCount, setup->specName,
                            setup->saveAsParameter);
}
