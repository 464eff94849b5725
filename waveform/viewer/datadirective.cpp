/*
 * Reads a #DATA statement into a single shared record and later carries it out, adding new vectors
 * computed from an existing one. LIMIT selects points by value, WINDOW selects them by X, and
 * INTERPOLATE resamples them at even steps. ParseDataDirective must fill the record before
 * RunDataDirective uses it. The chosen operation hands a lambda to ForEachRun, which loads the
 * runs one by one, and the results go through StoreDataResult. Lookups and storage take the
 * analysis type from gAnalysisState[0], which is switched for the duration and then put back.
 */
#include "viewer/datadirective.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/complexeval.h"
#include "data/expressions.h"
#include "data/names.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"

using namespace wv;

DataDirective gDataDirective;

namespace {

// The most points one vector can hold.
constexpr double kMaxPoints = 2147483647.0;

// The runs of the directive's variable with their values and X values.
struct RunData {
  DataVector* vector;
  std::vector<double> xs, ys;
  // The smaller of the two counts read, so xs or ys can be longer than n; loops must stop at n.
  int n;
};

// A false return makes ForEachRun skip the run without a message, so gaps in the run numbers do no
// harm.
bool LoadRun(int dataClass, int run, RunData* out) {
  DataVector* v = FindDataVector(gDataDirective.variable, dataClass, gAnalysisState[0], -1, 0, run);
  if (!v || !v->xVector || v->pointCount < 1 || v->xVector->pointCount < 1) return false;
  try {
    out->ys.resize(static_cast<std::size_t>(v->pointCount));
    out->xs.resize(static_cast<std::size_t>(v->xVector->pointCount));
  } catch (const std::bad_alloc&) {
    return false;
  }
  int ny = ReadVectorData(v, out->ys.data());
  int nx = ReadVectorData(v->xVector, out->xs.data());
  out->n = std::min(nx, ny);
  out->vector = v;
  return out->n > 0;
}

// Runs op over every run the directive names, in the variable's data class; the number of
// vectors made.
template <typename Op>
int ForEachRun(Op op) {
  int dataClass = FindDataVariableClass(gDataDirective.variable);
  if (dataClass < 0) return 0;
  int savedClass = gDataSourceClass[0];
  gDataSourceClass[0] = dataClass;
  int first = gDataDirective.run, last = gDataDirective.run;
  // A negative run, as ALL sets it, means runs 1 to the highest one of this class for the current
  // analysis.
  if (gDataDirective.run < 0) {
    first = 1;
    last = gDataClasses[dataClass].maxRun[gAnalysisState[0]];
  }
  int made = 0;
  for (int run = first; run <= last; ++run) {
    RunData data;
    if (LoadRun(dataClass, run, &data)) made += op(data, dataClass);
  }
  gDataSourceClass[0] = savedClass;
  return made;
}

// An exact comparison with the marker set by ResetDataDirective, so a limit of zero counts as
// given.
bool Given(double v) { return v != UNSET_VALUE; }

// The points LIMIT or WINDOW kept; over the source's X vector when none was dropped.
int StoreKeptPoints(const RunData& r, const std::vector<double>& xs, const std::vector<double>& ys, int dataClass) {
  if (ys.empty()) return 0;
  // The source X vector may be shared only if its length matches the result. With 100 values read
  // against 101 X points, n is 100 and a new X vector is stored even though no point was dropped.
  bool same = static_cast<int>(ys.size()) == r.n && r.n == r.vector->xVector->pointCount;
  return StoreDataResult(xs.data(), ys.data(), static_cast<int>(ys.size()), gDataDirective.name, r.vector->xVector,
                         dataClass, same);
}

}  // namespace

void ResetDataDirective() {
  gDataDirective = DataDirective{};
  // Zero is a usable limit, so these three need a marker of their own for "not given".
  gDataDirective.dx = UNSET_VALUE;
  gDataDirective.minimum = UNSET_VALUE;
  gDataDirective.maximum = UNSET_VALUE;
}

// The result becomes the directive's kind; the comparison is case-sensitive, and 0 means no such
// operation.
int MatchDataKeyword(const char* word) {
  if (std::strcmp(word, "LIMIT") == 0) return 1;
  if (std::strcmp(word, "WINDOW") == 0) return 2;
  if (std::strcmp(word, "INTERPOLATE") == 0) return 3;
  return 0;
}

// Blanks, tabs and equals signs all separate words, so "MIN=2" and "MIN 2" read alike. The first
// word is not examined; then come operation, analysis and result name by position, and options
// from the fifth word on.
void ParseDataDirective(char* line) {
  ResetDataDirective();
  char copy[512];
  CopyText(copy, sizeof copy, line);
  std::vector<std::string> words;
  for (char* p = copy; *p;) {
    p += std::strspn(p, " =\t");
    if (!*p) break;
    std::size_t n = std::strcspn(p, " =\t");
    words.emplace_back(p, n);
    p += n;
  }
  DataDirective& d = gDataDirective;
  // The assignment inside the test is intended: an unknown operation leaves kind at 0, and
  // RunDataDirective then does nothing.
  if (words.size() < 2 || !(d.kind = MatchDataKeyword(words[1].c_str()))) return;
  if (words.size() < 3 || (d.analysis = ParseAnalysisTypeName(words[2].c_str(), 0)) < 0) {
    d.kind = 0;
    return;
  }
  bool tooLong = false;
  if (words.size() > 3) {
    tooLong = words[3].size() > 63;
    CopyText(d.name, sizeof d.name, words[3].c_str());
  }
  bool all = false;
  for (std::size_t i = 4; i < words.size(); ++i) {
    const std::string& w = words[i];
    bool hasNext = i + 1 < words.size();
    if (w == "VAR" && hasNext) {
      tooLong = tooLong || words[i + 1].size() > 63;
      CopyText(d.variable, sizeof d.variable, words[++i].c_str());
    } else if ((w == "DX" || w == "MIN" || w == "MAX") && hasNext) {
      char number[80];
      CopyText(number, sizeof number, words[++i].c_str());
      double value;
      double* target = w == "DX" ? &d.dx : w == "MIN" ? &d.minimum : &d.maximum;
      // Here i already stands on the value. Text that does not parse as a number is tried as a
      // user parameter; if that fails too, the field keeps what it held.
      if (ParseEngineeringNumber(number, &value, 1) > 0 || GetUserParameter(words[i].c_str(), &value)) *target = value;
    } else if (w == "CLIP") {
      // The flag is shared: for LIMIT it means clamp, for WINDOW it means zero. CLIP or ZERO given
      // with another operation is accepted without effect.
      if (d.kind == 1) d.flag = 1;
    } else if (w == "ZERO") {
      if (d.kind == 2) d.flag = 1;
    } else if (w == "ALL") {
      all = true;
      d.run = -1;
    } else {
      // VAR, DX, MIN or MAX as the last word has no value and also ends here. Reading stops, but
      // what was read before it still stands.
      ShowViewerError(0, "Invalid option %s in #DATA command", w.c_str());
      break;
    }
  }
  if (tooLong) {
    // A name that does not fit a vector name is refused rather than cut to another name.
    ShowViewerError(0, "#DATA statement name too long (at most 63 characters)");
    d.kind = 0;
  } else if (!d.name[0]) {
    ShowViewerError(0, "#DATA statement name not specified");
    d.kind = 0;
  } else if (!d.variable[0]) {
    ShowViewerError(0, "#DATA statement variable not specified");
    d.kind = 0;
  } else if (!all) {
    char base[64];
    // Without ALL the run comes from the variable's own suffix. The suffix is cut off because the
    // lookup takes the run as a separate argument.
    d.run = SplitRunSuffix(d.variable, base);
    if (d.run > 0) CopyText(d.variable, sizeof d.variable, base);
  }
}

// Tries class 0, then class 1, and for AC finally derives the variable from its complex base.
// Returns the class, or -1 after an error message.
int FindDataVariableClass(const char* variable) {
  int type = gAnalysisState[0];
  if (type > 0 && FindDataVector(variable, 0, type, -1, 0, 0)) return 0;
  if (FindDataVector(variable, 1, type, -1, -1, 0)) return 1;
  if (type == ANALYSIS_AC) {
    char base[64];
    int form = SplitOutputVariableForm(variable, base);
    if (form >= 0 && std::strcmp(base, variable) != 0) {
      // Derived into class 0 for every run whose complex base exists, under the name as written.
      bool made = false;
      int runs = gDataClassCount > 0 ? gDataClasses[0].maxRun[type] : 0;
      for (int run = 1; run <= runs; ++run) {
        DataVector* b = FindDataVector(base, 0, type, -1, 1, run);
        if (b && MakeComplexFormVector(b, base, form, 0, ANALYSIS_AC, variable, nullptr)) made = true;
      }
      // One derived run is enough; runs without a base are skipped later by LoadRun.
      if (made) return 0;
    }
  }
  ShowViewerError(0, "#DATA statement cannot find variable %s", variable);
  return -1;
}

// With sameX set, xs is ignored and the new values are attached to sourceX. Otherwise an X vector
// is added first, under the source's name and subKind, because the Y vector needs it as its link.
// The 1 or 0 returned feeds ForEachRun's count.
int StoreDataResult(const double* xs, const double* ys, int n, const char* name, DataVector* sourceX, int dataClass,
                    int sameX) {
  DataVector* x = sourceX;
  int type = gAnalysisState[0];
  if (!sameX) {
    x = AddDataVector(xs, n, sourceX ? sourceX->name : "X", dataClass, type, sourceX ? sourceX->subKind : 0, 0,
                      nullptr, -1);
  }
  if (!x || !AddDataVector(ys, n, name, dataClass, type, 0, 0, x, -1)) {
    ShowViewerError(0, "#DATA %s: cannot save new data", name);
    return 0;
  }
  return 1;
}

int LimitDataVector() {
  const DataDirective& d = gDataDirective;
  if (!Given(d.minimum) && !Given(d.maximum)) {
    ShowViewerError(0, "#DATA LIMIT no limit specified");
    return 0;
  }
  return ForEachRun([&](RunData& r, int dataClass) {
    std::vector<double> xs, ys;
    for (int i = 0; i < r.n; ++i) {
      double y = r.ys[static_cast<std::size_t>(i)];
      if (Given(d.minimum) && y < d.minimum) {
        // With MIN 0 and MAX 5, the values -1, 3, 7 leave only 3 with its X; with CLIP they become
        // 0, 3, 5 and all X values stay. Values equal to a limit are kept.
        if (!d.flag) continue;
        y = d.minimum;
      }
      if (Given(d.maximum) && y > d.maximum) {
        if (!d.flag) continue;
        y = d.maximum;
      }
      xs.push_back(r.xs[static_cast<std::size_t>(i)]);
      ys.push_back(y);
    }
    return StoreKeptPoints(r, xs, ys, dataClass);
  });
}

int WindowDataVector() {
  const DataDirective& d = gDataDirective;
  if (!Given(d.minimum) && !Given(d.maximum)) {
    ShowViewerError(0, "#DATA WINDOW no limit specified");
    return 0;
  }
  return ForEachRun([&](RunData& r, int dataClass) {
    std::vector<double> xs, ys;
    for (int i = 0; i < r.n; ++i) {
      double x = r.xs[static_cast<std::size_t>(i)], y = r.ys[static_cast<std::size_t>(i)];
      if ((Given(d.minimum) && x < d.minimum) || (Given(d.maximum) && x > d.maximum)) {
        // With MIN 1 and MAX 2, points at X 0, 1, 2, 3 leave those at 1 and 2; with ZERO all four
        // stay, and Y is 0 at X 0 and 3.
        if (!d.flag) continue;
        y = 0;
      }
      xs.push_back(x);
      ys.push_back(y);
    }
    return StoreKeptPoints(r, xs, ys, dataClass);
  });
}

int InterpolateDataVector() {
  const DataDirective& d = gDataDirective;
  if (!(d.dx > 0)) {
    ShowViewerError(0, "#DATA INTERPOLATE DX value must be greater than zero");
    return 0;
  }
  return ForEachRun([&](RunData& r, int dataClass) {
    // Searched rather than taken from the ends, so X need not be ascending.
    auto [lo, hi] = std::minmax_element(r.xs.begin(), r.xs.begin() + r.n);
    double minimum = Given(d.minimum) ? d.minimum : *lo;
    double maximum = Given(d.maximum) ? d.maximum : *hi;
    // Counted in floating point first: a tiny step must not wrap the count of points.
    double points = std::floor((maximum - minimum) / d.dx) + 1;
    // Both ends count: 0 to 10 gives 5 points with DX 2.5, and floor(3.33) + 1 = 4 with DX 3. A
    // maximum below the minimum gives zero or less, and the negated test also catches NaN.
    if (!(points >= 1)) return 0;
    // Must precede the cast, since a larger value does not fit an int.
    if (points > kMaxPoints) {
      ShowViewerError(0, "#DATA INTERPOLATE %s: too many data points", d.name);
      return 0;
    }
    int count = static_cast<int>(points);
    // Declining skips only this run; ForEachRun goes on, and the next large run asks again.
    if (count > 1000000 &&
        AskViewerQuestion(0, "#DATA INTERPOLATE requires %d million data points.\nDo you want to continue?",
                          count / 1000000) != 1)
      return 0;
    std::vector<double> xs, ys;
    try {
      xs.resize(static_cast<std::size_t>(count));
      ys.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory(0);
      return 0;
    }
    ResampleUniform(r.n, r.xs.data(), r.ys.data(), minimum, maximum, d.dx, count, xs.data(), ys.data());
    return StoreDataResult(xs.data(), ys.data(), count, d.name, r.vector->xVector, dataClass, 0);
  });
}

void RunDataDirective() {
  if (gDataDirective.kind == 0) return;
  ShowStatusText("Processing #DATA command ...");
  if (FindAnalysisDataClass(gDataDirective.analysis) != 0) {
    int saved = gAnalysisState[0];
    // The operations and their helpers read the type from here, not from the directive.
    gAnalysisState[0] = gDataDirective.analysis;
    switch (gDataDirective.kind) {
      case 1: LimitDataVector(); break;
      case 2: WindowDataVector(); break;
      default: InterpolateDataVector(); break;
    }
    gAnalysisState[0] = saved;
  }
  // Reached also when the analysis has no data, so the request is dropped either way.
  ResetDataDirective();
}
