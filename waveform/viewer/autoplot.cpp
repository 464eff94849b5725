// The #AUTOPLOT and .WATCH line parser. Requests accumulate over every line of one listing or
// script in gAutoplotDirective; a plot copies them into gChartSetup (ApplyAutoplotSettings).
// The chart set-up owns its own copies of every text, so freeing one record never leaves the
// other pointing at freed text.
#include "viewer/autoplot.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "data/expressions.h"
#include "data/names.h"
#include "viewer/messages.h"
#include "viewer/text.h"

using wv::CopyText;

// Splits request lines into tokens and collects the wanted variables, chart kind, FFT forms and
// axis options for the plots. ParseAutoplotDirective feeds HandleToken one token at a time;
// options given without an analysis land in the directive's defaults, those naming one in
// gAutoplotAnalysisOptions. ApplyAutoplotSettings then deep-copies the directive, and
// ApplyAnalysisAxisOptions lays the options of the current analysis over that copy, so it has to
// run second. FRAPLOT axis limits bypass both steps and go straight into gChartSetup. List entries
// own their expression text, so a list must be released before its pointers are reset.
ChartSetup gAutoplotDirective;
ChartSetup gChartSetup;
AutoplotAnalysisOptions gAutoplotAnalysisOptions;

namespace {

// ParseAutoplotDirective drops the characters of a token beyond this length, so buffers of
// kTokenLimit + 1 hold any token with its terminator.
constexpr int kTokenLimit = 512;
constexpr int kOptionLimit = 128;

// The records an option of analysis A goes to: the directive's defaults when A is none.
AxisOptions* XOptionsFor(int a) {
  // Slot 0 of an analysis is X, slots 1 to 8 are the Y axes of the plots and slot 9 is the right
  // axis; ApplyAnalysisAxisOptions relies on the same layout.
  return a < 0 ? &gAutoplotDirective.xOptions : &gAutoplotAnalysisOptions.options[a][0];
}
AxisOptions* YOptionsFor(int a, int plot) {
  return a < 0 ? &gAutoplotDirective.yOptions[plot] : &gAutoplotAnalysisOptions.options[a][1 + plot];
}
AxisOptions* RightOptionsFor(int a) {
  return a < 0 ? &gAutoplotDirective.rightOptions : &gAutoplotAnalysisOptions.options[a][9];
}
// ApplyAnalysisAxisOptions skips an analysis whose count is 0, so each option stored in an
// analysis slot must be counted here. Negative numbers are ignored because the defaults travel
// with ApplyAutoplotSettings.
void CountOption(int a) {
  if (a >= 0 && a < AUTOPLOT_ANALYSES) ++gAutoplotAnalysisOptions.optionCount[a];
}

// Reads blanks, a sign and digits and ignores what follows, so "3X" gives 3 and "V(1)" gives 0.
// Digits stop being taken once the number reaches 1000000, which keeps long digit strings from
// overflowing: "12345678" gives 1234567.
int LeadingInteger(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  int sign = 1;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  long n = 0;
  while (*p >= '0' && *p <= '9' && n < 1000000) n = n * 10 + (*p++ - '0');
  return static_cast<int>(sign * n);
}

// Frees the entries with their texts and empties the X selections, leaving the setup ready to be
// filled again. Counters per analysis, chart kind and axis options are not touched. The next
// pointer is read before the entry is freed.
void ReleaseSetup(ChartSetup* s) {
  for (AutoplotEntry* e = s->head; e;) {
    AutoplotEntry* next = e->next;
    FreeVariableSelection(&e->selection);
    std::free(e);
    e = next;
  }
  s->head = s->tail = nullptr;
  s->count = 0;
  for (VariableSelection& x : s->xSelection) {
    FreeVariableSelection(&x);
    ResetVariableSelection(&x);
  }
}

// With deep false the new entry shares the expression pointer of sel and becomes its owner, so the
// caller must not free it afterwards. With deep true the entry gets its own copy through
// CopyVariableSelection. Returns null, with the list unchanged, when memory runs out.
AutoplotEntry* AppendEntry(ChartSetup* s, int analysis, const VariableSelection& sel, bool deep) {
  auto* e = static_cast<AutoplotEntry*>(wv::AllocateMemory(sizeof(AutoplotEntry), 0));
  if (!e) return nullptr;
  e->analysis = analysis;
  ResetVariableSelection(&e->selection);
  if (deep) CopyVariableSelection(&e->selection, &sel);
  else e->selection = sel;
  e->next = nullptr;
  if (s->tail) s->tail->next = e;
  else s->head = e;
  s->tail = e;
  ++s->count;
  return e;
}

// The line's state while its tokens are handled.
struct LineState {
  // While this is -1, requests count for every analysis and options go to the defaults.
  int analysis = -1;
  // Zero-based plot, so a typed 1 is stored as 0; -1 means that no plot was named.
  int plot = -1;
  // Set by YRIGHT and copied into the variables that follow it on the line; earlier ones keep the
  // left axis.
  int right = 0;
  // An "FFT(...)" token, kept until the whole line has been split and then given to ParseFftForms.
  std::string fftToken;
};

// Without a plot number the option is written to all eight Y axes, so "YLOG" alone makes each plot
// logarithmic. The setter is a plain function pointer, so the lambdas passed in capture nothing
// and get their data through the what pointer.
void SetYOptions(const LineState& st, void (*set)(AxisOptions*, const void*), const void* what) {
  if (st.plot >= 0) {
    set(YOptionsFor(st.analysis, st.plot), what);
  } else {
    for (int p = 0; p < 8; ++p) set(YOptionsFor(st.analysis, p), what);
  }
}

// limitsSet marks the four numbers as valid; ApplyAnalysisAxisOptions ignores them without it.
void SetLimits(AxisOptions* o, const double limits[3], int tickCount) {
  o->min = limits[0];
  o->max = limits[1];
  o->tick = limits[2];
  o->tickCount = tickCount;
  o->limitsSet = 1;
}

// Turns a token into a list entry. ParseAutoplotVariable yields an expression only for tokens with
// braces; for the others the run suffix is split off and the rest becomes the name. A false result
// means that memory ran out, which ends the line.
bool AddVariableRequest(LineState& st, const char* token) {
  AutoplotEntry entry{};
  ResetVariableSelection(&entry.selection);
  entry.analysis = st.analysis;
  entry.selection.plot = st.plot;
  entry.selection.axis = st.right;
  ParseAutoplotVariable(token, &entry);
  if (!entry.selection.expression) {
    char base[64];
    int run = SplitRunSuffix(token, base);
    CopyText(entry.selection.name, sizeof entry.selection.name, base);
    entry.selection.run = run;
  } else if (st.analysis == ANALYSIS_AC && entry.selection.form < 0) {
    // Same fallback as in ParseBracketVariable, for brace tokens that came without a form.
    entry.selection.form = 2;
  }
  // A new entry takes over the expression text; an equal listed one leaves it to be freed here.
  const bool listed = FindAutoplotEntry(&entry) != nullptr;
  // The lookup above must come before this call. Afterwards the new entry would find itself, count
  // as already listed, and have its expression freed while the list still points at it.
  int ok = AddAutoplotEntry(&entry, st.analysis, token);
  if (!ok || listed) FreeVariableSelection(&entry.selection);
  return ok != 0;
}

// One token at its position; returns false when the rest of the line is abandoned.
bool HandleToken(LineState& st, int position, const std::string& upper, const std::string& written) {
  // The upper-case text serves for matching and the written text only for labels, whose case must
  // survive. Tokens are tried as plot number or analysis, then as options, and finally as a
  // variable.
  const char* t = upper.c_str();
  ChartSetup& d = gAutoplotDirective;
  // The first token is the directive word itself.
  if (position == 0) return true;
  // Plot number and analysis are accepted only in the two places after the directive word, in
  // either order: "#AUTOPLOT AC 2 V(1)" and "#AUTOPLOT 2 AC V(1)" both give plot 1 (zero-based)
  // and AC. A token that fits neither goes on to the option tests below.
  if (position <= 2) {
    if (st.plot == -1) {
      int n = LeadingInteger(t);
      if (n >= 1 && n <= 8) {
        st.plot = n - 1;
        return true;
      }
    }
    if (st.analysis == -1) {
      int a = ParseAnalysisTypeName(t, 0);
      if (a >= 0) {
        st.analysis = a;
        return true;
      }
      if (!std::strcmp(t, "SMITHCHART")) { d.chartKind = CHART_SMITH; st.analysis = ANALYSIS_AC; return true; }
      // Unlike the other chart words this one leaves the analysis open, so an analysis name may
      // still follow it.
      if (!std::strcmp(t, "HISTOGRAM")) { d.chartKind = CHART_HISTOGRAM; return true; }
      if (!std::strcmp(t, "FFT")) {
        d.fftRequested = 1;
        // Plain FFT has no list of forms, so it gets the same form 2 that ParseFftForms falls back
        // to.
        d.fftForms[2] = 1;
        st.analysis = ANALYSIS_AC;
        return true;
      }
      if (!std::strncmp(t, "FFT(", 4)) {
        d.fftRequested = 1;
        st.fftToken = upper;
        st.analysis = ANALYSIS_AC;
        return true;
      }
      if (!std::strcmp(t, "POLARCHART")) { d.chartKind = CHART_POLAR; st.analysis = ANALYSIS_AC; return true; }
      if (!std::strcmp(t, "NYQUIST")) { d.chartKind = CHART_NYQUIST; st.analysis = ANALYSIS_AC; return true; }
      if (!std::strcmp(t, "BODE")) { d.chartKind = CHART_BODE; st.analysis = ANALYSIS_AC; return true; }
      if (!std::strcmp(t, "FRAPLOT")) { st.analysis = ANALYSIS_FRAPLOT; return true; }
    }
  }
  // FRAPLOT has no per-analysis slots: only its XAXIS= and YRAXIS= options are taken.
  const bool fra = st.analysis == ANALYSIS_FRAPLOT;
  // -2 is a marker, not a slot. CountOption ignores it, and the fra tests below keep it from the
  // option lookups, where a negative number would select the defaults.
  const int a = fra ? -2 : st.analysis;
  double limits[3];
  int tickCount = 0;
  if (!std::strcmp(t, "XLOG")) {
    if (!fra) {
      XOptionsFor(a)->log = 1;
      CountOption(a);
    }
    return true;
  }
  if (!std::strcmp(t, "YLOG")) {
    if (!fra) {
      SetYOptions(st, [](AxisOptions* o, const void*) { o->log = 1; }, nullptr);
      CountOption(a);
    }
    return true;
  }
  // Sets the X variable. A token without braces leaves no parsed name, so the text after "X=" is
  // used as it stands. The expression pointer moves from the local entry into the slot, which is
  // why the entry is not freed here.
  if (!std::strncmp(t, "X=", 2)) {
    if (fra) return true;
    AutoplotEntry entry{};
    ResetVariableSelection(&entry.selection);
    ParseAutoplotVariable(t + 2, &entry);
    VariableSelection& x = d.xSelection[a < 0 ? 0 : a];
    FreeVariableSelection(&x);
    ResetVariableSelection(&x);
    CopyText(x.name, sizeof x.name, entry.selection.name[0] ? entry.selection.name : t + 2);
    x.expression = entry.selection.expression;
    if (x.expression && std::strchr(x.expression, '@')) x.run = -1;
    // Without an analysis, slot 0 is filled first and copied to the other slots. A later line that
    // names an analysis then replaces its own slot only.
    if (a < 0) {
      for (int k = 1; k < AUTOPLOT_ANALYSES; ++k) {
        FreeVariableSelection(&d.xSelection[k]);
        ResetVariableSelection(&d.xSelection[k]);
        CopyVariableSelection(&d.xSelection[k], &d.xSelection[0]);
      }
    }
    return true;
  }
  if (!std::strncmp(t, "XAXIS=", 6)) {
    if (!ParseAxisLimitsOption(t, limits, &tickCount)) return true;
    if (fra) {
      gChartSetup.fraXMin = limits[0];
      gChartSetup.fraXMax = limits[1];
      gChartSetup.fraXTick = limits[2];
      // Bit 1 says that the X limits are set and bit 2 that the right ones are: 0 becomes 1, and 2
      // becomes 3, so limits from an earlier YRAXIS= stay marked.
      gChartSetup.fraLimitFlags = gChartSetup.fraLimitFlags >= 2 ? 3 : 1;
      return true;
    }
    SetLimits(XOptionsFor(a), limits, tickCount);
    CountOption(a);
    return true;
  }
  if (!std::strncmp(t, "YAXIS=", 6)) {
    if (fra || !ParseAxisLimitsOption(t, limits, &tickCount)) return true;
    // Carries the limits and the tick count through the single pointer of SetYOptions, which
    // finishes with it before this block ends.
    struct L { const double* l; int n; } what{limits, tickCount};
    SetYOptions(st, [](AxisOptions* o, const void* p) {
      const L* w = static_cast<const L*>(p);
      SetLimits(o, w->l, w->n);
    }, &what);
    CountOption(a);
    return true;
  }
  if (!std::strncmp(t, "XLABEL=", 7)) {
    char text[kTokenLimit + 1];
    // An empty or missing quoted text returns 0 and leaves the label as it was.
    if (!fra && ExtractQuotedText(written.c_str(), text, sizeof text) > 0) {
      CopyText(XOptionsFor(a)->label, sizeof(AxisOptions::label), text);
      CountOption(a);
    }
    return true;
  }
  if (!std::strncmp(t, "YLABEL=", 7)) {
    char text[kTokenLimit + 1];
    if (!fra && ExtractQuotedText(written.c_str(), text, sizeof text) > 0) {
      SetYOptions(st, [](AxisOptions* o, const void* p) {
        CopyText(o->label, sizeof o->label, static_cast<const char*>(p));
      }, text);
      CountOption(a);
    }
    return true;
  }
  if (!std::strcmp(t, "YRIGHT")) {
    // Plot 1 or no plot number passes; only the second and later plots are refused.
    if (st.plot >= 1) {
      ShowViewerInfo("#AUTOPLOT YRIGHT option not supported for multiple plots");
    } else {
      st.right = 1;
      // Variables after YRIGHT go to the first plot, even when no plot number was given.
      st.plot = 0;
    }
    return true;
  }
  if (!std::strncmp(t, "YRLABEL=", 8)) {
    if (st.plot >= 1) {
      ShowViewerInfo("#AUTOPLOT YRLABEL option not supported for multiple plots");
      return true;
    }
    char text[kTokenLimit + 1];
    if (!fra && ExtractQuotedText(written.c_str(), text, sizeof text) > 0) {
      CopyText(RightOptionsFor(a)->label, sizeof(AxisOptions::label), text);
      CountOption(a);
    }
    return true;
  }
  if (!std::strncmp(t, "YRAXIS=", 7)) {
    if (st.plot >= 1) {
      ShowViewerInfo("#AUTOPLOT YRAXIS option not supported for multiple plots");
      return true;
    }
    if (!ParseAxisLimitsOption(t, limits, &tickCount)) return true;
    if (fra) {
      gChartSetup.fraRightMin = limits[0];
      gChartSetup.fraRightMax = limits[1];
      gChartSetup.fraRightTick = limits[2];
      gChartSetup.fraLimitFlags |= 2;
      return true;
    }
    SetLimits(RightOptionsFor(a), limits, tickCount);
    CountOption(a);
    return true;
  }
  if (fra) return true;  // FRAPLOT variables have no analysis slot to be counted in
  // Whatever matched no option, a misspelt one included, is requested as a variable.
  return AddVariableRequest(st, t);
}

}  // namespace

void ResetAxisOptions(AxisOptions* o) { *o = AxisOptions{}; }

void ResetAnalysisAxisOptions(AxisOptions options[10]) {
  for (int i = 0; i < 10; ++i) ResetAxisOptions(&options[i]);
}

void ResetDefaultAxisOptions() {
  ResetAxisOptions(&gAutoplotDirective.xOptions);
  for (AxisOptions& o : gAutoplotDirective.yOptions) ResetAxisOptions(&o);
  ResetAxisOptions(&gAutoplotDirective.rightOptions);
}

// Forgets the entries without freeing them. Use it for a list that is empty or already released,
// and FreeAutoplotList for one that may hold entries.
void ResetAutoplotList() {
  ChartSetup& d = gAutoplotDirective;
  d.head = d.tail = nullptr;
  d.count = 0;
  for (int& n : d.entryCount) n = 0;
  d.fftRequested = 0;
  for (VariableSelection& x : d.xSelection) ResetVariableSelection(&x);
  d.chartKind = 0;
  for (int& f : d.fftForms) f = 0;
  ResetDefaultAxisOptions();
  d.lastAnalysis = d.lastChartKind = -1;
  d.inUse = 0;
  gAutoplotAnalysisOptions.lineCount = 0;
  for (int a = 0; a < AUTOPLOT_ANALYSES; ++a) {
    gAutoplotAnalysisOptions.optionCount[a] = 0;
    ResetAnalysisAxisOptions(gAutoplotAnalysisOptions.options[a]);
  }
}

void FreeAutoplotList() {
  // Must precede the reset, which clears the head pointer needed to reach the entries.
  ReleaseSetup(&gAutoplotDirective);
  ResetAutoplotList();
}

// Copies the text between the first two double quotes, or up to the end of the line when the
// second is missing, and cuts it to size - 1 characters. Returns the copied length: XLABEL="Time
// (s)" gives 8. No quotes and empty quotes both return 0.
int ExtractQuotedText(const char* text, char* out, int size) {
  if (size <= 0) return 0;
  out[0] = '\0';
  const char* q = std::strchr(text, '"');
  if (!q) return 0;
  const char* end = std::strchr(q + 1, '"');
  std::size_t n = end ? static_cast<std::size_t>(end - q - 1) : std::strlen(q + 1);
  if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
  std::memcpy(out, q + 1, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

// Reads "(min,max)" or "(min,max,tick)" after the option word. "XAXIS=(0,10,2)" splits into
// "XAXIS=", 0, 10 and 2 and gives 5 ticks. The parenthesis is needed, because "=" does not
// separate: in "XAXIS=0,10" the 0 would stay with the option word. A result of 0 makes the callers
// leave their axis unchanged.
int ParseAxisLimitsOption(const char* option, double limits[3], int* tickCount) {
  char text[kOptionLimit];
  CopyText(text, sizeof text, option);
  char* pieces[5] = {};
  char buffer[kOptionLimit];
  // strtok writes into the text it splits, and the pieces point into this buffer, so it must
  // outlive the loop below.
  CopyText(buffer, sizeof buffer, text);
  int n = 0;
  for (char* p = std::strtok(buffer, "(), \t"); p && n < 5; p = std::strtok(nullptr, "(), \t")) pieces[n++] = p;
  int numbers = 0;
  for (int i = 1; i < n && numbers < 3; ++i) {
    double v = 0;
    char piece[kOptionLimit];
    CopyText(piece, sizeof piece, pieces[i]);
    if (wv::ParseEngineeringNumber(piece, &v, 1) <= 0 || v == wv::UNSET_VALUE) {
      ShowViewerInfo("ERROR:\nInvalid #AUTOPLOT axis limits option:\n%s", option);
      return 0;
    }
    limits[numbers++] = v;
  }
  if (numbers < 2) {
    ShowViewerInfo("ERROR:\nInvalid #AUTOPLOT axis limits option:\n%s", option);
    return 0;
  }
  if (limits[0] >= limits[1]) {
    ShowViewerInfo("ERROR:\nInvalid #AUTOPLOT axis limit values in option:\n%s", option);
    return 0;
  }
  if (numbers == 2) {
    // Without a tick the range is divided into five: 0 to 10 gets a tick of 2.
    limits[2] = (limits[1] - limits[0]) / 5;
    *tickCount = 5;
    return 1;
  }
  if (limits[2] <= 0) {
    ShowViewerInfo("WARNING:\nInvalid #AUTOPLOT axis limits tick value option:\n%s", option);
    limits[2] = (limits[1] - limits[0]) / 5;
    return 0;
  }
  // Adding 0.5 before the cut to an integer rounds to the nearest count: 0 to 10 by 3 gives 3.83,
  // hence 3 ticks.
  double count = (limits[1] - limits[0]) / limits[2] + 0.5;
  if (count < 1 || count > 100) {
    ShowViewerInfo("WARNING:\nInvalid #AUTOPLOT axis limits tick value option:\n%s", option);
    limits[2] = (limits[1] - limits[0]) / 5;
    *tickCount = 5;
    return 0;
  }
  *tickCount = static_cast<int>(count);
  return 1;
}

// Handles "name=prefix[{expr}]", "prefix[{base=expr}]" and "prefix[{expr}]". In the first the text
// before "=" is the name; in the others the name is built from the base name and the form. Returns
// 0 when "[{" or a following "}]" is missing.
int ParseBracketVariable(const char* token, AutoplotEntry* entry) {
  VariableSelection& s = entry->selection;
  const char* open = std::strstr(token, "[{");
  if (!open) return 0;
  CopyText(s.name, sizeof s.name, token);
  const char* close = std::strstr(open + 2, "}]");
  if (!close) return 0;
  std::string expr(open + 2, close);
  const char* equals = std::strchr(token, '=');
  char built[64] = "";
  // An "=" behind the opening bracket belongs to the expression and does not name the result.
  if (equals && equals < open) {
    std::string name(token, equals);
    CopyText(s.name, sizeof s.name, name.c_str());
    int form = ParseFormPrefix(equals + 1);
    s.form = form >= 0 ? form : 2;
    if (!expr.empty()) MakeExpressionResultName(expr.c_str(), s.baseName);
  } else {
    int form = ParseFormPrefix(token);
    s.form = form >= 0 ? form : 2;
    std::size_t eq = expr.find('=');
    if (eq != std::string::npos) {
      CopyText(s.baseName, sizeof s.baseName, expr.substr(0, eq).c_str());
      MakeOutputVariableFormName(s.baseName, s.form, built);
    } else {
      MakeExpressionResultName(expr.c_str(), s.baseName);
      if (s.baseName[0]) MakeOutputVariableFormName(s.baseName, s.form, built);
    }
  }
  if (built[0]) CopyText(s.name, sizeof s.name, built);
  // The old text is freed first, so entry must come in with a null or heap-allocated expression.
  // Empty braces leave it null but still return 1; AddVariableRequest then handles the token as a
  // plain name.
  std::free(s.expression);
  s.expression = expr.empty() ? nullptr : wv::DuplicateString(expr.c_str());
  return 1;
}

// Tries the bracket shapes first, then "name={expr}" and "{expr}". "GAIN={V(2)/V(1)}" gives the
// name GAIN and the expression "GAIN=V(2)/V(1)", while a bare "{expr}" keeps the whole token as
// its name. Returns 0 without an expression when there is no brace or nothing inside it.
int ParseAutoplotVariable(const char* token, AutoplotEntry* entry) {
  VariableSelection& s = entry->selection;
  if (!std::strchr(token, '{')) return 0;
  if (ParseBracketVariable(token, entry)) return 1;
  CopyText(s.name, sizeof s.name, token);
  std::string expr;
  const char* assign = std::strstr(token, "={");
  if (assign) {
    std::string name(token, assign);
    CopyText(s.name, sizeof s.name, name.c_str());
    expr = name + "=" + (assign + 2);
  } else {
    expr = std::strchr(token, '{') + 1;
  }
  std::size_t close = expr.find('}');
  if (close != std::string::npos) expr.resize(close);
  // With an assignment expr already holds the name and "=", so "GAIN={}" leaves "GAIN=", 5
  // characters, which is no more than 4 + 1 and counts as empty.
  if (assign ? expr.size() <= std::strlen(s.name) + 1 : expr.empty()) return 0;
  std::free(s.expression);
  s.expression = wv::DuplicateString(expr.c_str());
  return s.expression ? 1 : 0;
}

// Entries are equal when analysis, plot, form and name agree; run and axis are not compared. A
// request without an expression also matches a listed one that has an expression, but one with an
// expression needs the same text.
AutoplotEntry* FindAutoplotEntry(const AutoplotEntry* entry) {
  const VariableSelection& n = entry->selection;
  for (AutoplotEntry* e = gAutoplotDirective.head; e; e = e->next) {
    const VariableSelection& o = e->selection;
    if (e->analysis != entry->analysis || o.plot != n.plot || o.form != n.form || std::strcmp(o.name, n.name))
      continue;
    if (!n.expression || (o.expression && !std::strcmp(o.expression, n.expression))) return e;
  }
  return nullptr;
}

// Returns 1 for an entry that is already listed too, without adding or counting it. A newly added
// entry takes over the expression pointer.
int AddAutoplotEntry(const AutoplotEntry* entry, int analysis, const char* token) {
  if (FindAutoplotEntry(entry)) return 1;
  if (!AppendEntry(&gAutoplotDirective, analysis, entry->selection, false)) {
    ReportOutOfMemory(0);
    return 0;
  }
  ChartSetup& d = gAutoplotDirective;
  // A request for every analysis counts for types 0 to 3, and for noise only when the token
  // contains NOISE. FRAPLOT lies outside the array and is not counted.
  if (analysis == -1) {
    for (int k = 0; k <= 3; ++k) ++d.entryCount[k];
    if (std::strstr(token, "NOISE")) ++d.entryCount[ANALYSIS_NOISE];
  } else if (analysis >= 0 && analysis < AUTOPLOT_ANALYSES) {
    ++d.entryCount[analysis];
  }
  return 1;
}

// Marks each form named in "FFT(a,b)". The first piece is the word FFT and is skipped; unknown
// names are passed over, and form 2 is used if none was recognised. Marks from earlier lines stay
// set.
void ParseFftForms(const char* token) {
  char buffer[kTokenLimit + 1];
  CopyText(buffer, sizeof buffer, token);
  bool any = false;
  int k = 0;
  for (char* p = std::strtok(buffer, "(),"); p; p = std::strtok(nullptr, "(),"), ++k) {
    if (k == 0) continue;
    int form = FindFunctionPrefix(p);
    if (form >= 0 && form <= 12) {
      gAutoplotDirective.fftForms[form] = 1;
      any = true;
    }
  }
  if (!any) gAutoplotDirective.fftForms[2] = 1;
}

// Both lines must match character by character, since the written text of a token is gathered at
// the positions of the upper-case one. Returns 0 only for a null line; a line abandoned halfway
// still returns 1 and keeps what it had stored.
int ParseAutoplotDirective(const char* upperLine, const char* writtenLine) {
  if (!upperLine || !writtenLine) return 0;
  const std::size_t length = std::strlen(upperLine);
  const std::size_t writtenLength = std::strlen(writtenLine);
  if (length > 0) ++gAutoplotAnalysisOptions.lineCount;
  LineState st;
  std::string upper, written;
  int depth = 0;
  int position = 0;
  // Ends the current token. Position advances only for tokens with text, so repeated separators do
  // not shift the places reserved for plot and analysis.
  auto finish = [&]() -> bool {
    while (!upper.empty() && upper.back() == ' ') upper.pop_back(), written.resize(upper.size());
    if (upper.empty()) return true;
    bool ok = HandleToken(st, position, upper, written);
    ++position;
    upper.clear();
    written.clear();
    depth = 0;
    return ok;
  };
  bool abandoned = false;
  // Runs on to the terminator, which ends the last token.
  for (std::size_t i = 0; i <= length && !abandoned; ++i) {
    char c = upperLine[i];
    // A shorter written line is filled up from the upper-case one, so both token strings keep
    // equal lengths.
    char w = i < writtenLength ? writtenLine[i] : c;
    if (c == '\0') {
      abandoned = !finish();
      break;
    }
    // Separators split only outside brackets and quotes. In "V(1,2)" the parenthesis raises the
    // depth to 1, the comma is kept, and the closing one returns it to 0 so that the next blank
    // ends the token.
    if ((c == ' ' || c == ',' || c == '\t') && depth == 0) {
      if (!upper.empty()) abandoned = !finish();
      continue;
    }
    if (upper.size() >= kTokenLimit) continue;
    upper += c;
    written += w;
    if (c == '\'' || c == '(' || c == '[' || c == '{') ++depth;
    else if (c == '"') depth = depth == 0 ? 1 : depth - 1;
    else if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
  }
  if (!st.fftToken.empty()) ParseFftForms(st.fftToken.c_str());
  for (AutoplotEntry* e = gAutoplotDirective.head; e; e = e->next)
    if (e->selection.expression && std::strchr(e->selection.expression, '@')) e->selection.run = -1;
  if (gAutoplotDirective.chartKind == CHART_BODE) {
    // Each plain voltage request becomes a gain (dB) and a phase request; entries added at the
    // tail are walked too, but they already carry a form and are passed over.
    for (AutoplotEntry* e = gAutoplotDirective.head; e; e = e->next) {
      VariableSelection& s = e->selection;
      // Requests with form 0 or 1 are already converted. This makes the pass repeatable, which
      // matters because the chart kind persists and each further line walks the list again.
      if (s.form == 0 || s.form == 1 || FindFunctionPrefix(s.name) >= 0 || std::strncmp(s.name, "V(", 2)) continue;
      char before[64], gain[64], phase[64];
      // The plain name is saved first, because s.name becomes the gain name before the phase name
      // is derived from it.
      CopyText(before, sizeof before, s.name);
      if (MakeOutputVariableFormName(before, 0, gain)) {
        CopyText(s.name, sizeof s.name, gain);
        s.form = 0;
      }
      AutoplotEntry p{};
      ResetVariableSelection(&p.selection);
      p.analysis = st.analysis;
      p.selection.plot = st.plot;
      p.selection.form = 1;
      CopyText(p.selection.name, sizeof p.selection.name,
               MakeOutputVariableFormName(before, 1, phase) ? phase : before);
      if (!AddAutoplotEntry(&p, st.analysis, p.selection.name)) break;
    }
  }
  return 1;
}

// Returns the number of entries copied. Without any requested variable it returns 0 and leaves the
// old setup alone, even if axis options were given. When memory runs out, the entries copied so
// far stay in the setup.
int ApplyAutoplotSettings() {
  ChartSetup& d = gAutoplotDirective;
  if (d.count == 0) return 0;
  ChartSetup& c = gChartSetup;
  // The old entries go first; the append loop would otherwise add the new ones behind them.
  ReleaseSetup(&c);
  c.chartKind = d.chartKind;
  std::memcpy(c.entryCount, d.entryCount, sizeof c.entryCount);
  for (int k = 0; k < AUTOPLOT_ANALYSES; ++k) CopyVariableSelection(&c.xSelection[k], &d.xSelection[k]);
  c.fftRequested = d.fftRequested;
  std::memcpy(c.fftForms, d.fftForms, sizeof c.fftForms);
  // Plain assignment is enough here, since AxisOptions holds its label inline and has no pointers.
  c.xOptions = d.xOptions;
  std::memcpy(c.yOptions, d.yOptions, sizeof c.yOptions);
  c.rightOptions = d.rightOptions;
  int copied = 0;
  for (AutoplotEntry* e = d.head; e; e = e->next) {
    if (!AppendEntry(&c, e->analysis, e->selection, true)) {
      ReportOutOfMemory(0);
      return copied;
    }
    ++copied;
  }
  return copied;
}

// Overwrites only what the current analysis set: a default X range of 0 to 10 survives when AC
// gave just XLOG. Logarithmic mode can be switched on here but not off. Returns 0 when there is
// nothing to lay over.
int ApplyAnalysisAxisOptions() {
  int a = gAnalysisState[0];
  if (gAutoplotAnalysisOptions.lineCount == 0 || a < 0 || a >= AUTOPLOT_ANALYSES ||
      gAutoplotAnalysisOptions.optionCount[a] == 0)
    return 0;
  // The targets are listed in the slot order of the source options, so one index serves both.
  AxisOptions* to[10] = {&gChartSetup.xOptions};
  for (int p = 0; p < 8; ++p) to[1 + p] = &gChartSetup.yOptions[p];
  to[9] = &gChartSetup.rightOptions;
  for (int i = 0; i < 10; ++i) {
    const AxisOptions& from = gAutoplotAnalysisOptions.options[a][i];
    if (from.log) to[i]->log = from.log;
    if (from.limitsSet) {
      to[i]->min = from.min;
      to[i]->max = from.max;
      to[i]->tick = from.tick;
      to[i]->tickCount = from.tickCount;
      to[i]->limitsSet = 1;
    }
    if (from.label[0]) CopyText(to[i]->label, sizeof to[i]->label, from.label);
  }
  return 1;
}

void ClearChartAxisOptions() {
  ResetAxisOptions(&gChartSetup.xOptions);
  for (AxisOptions& o : gChartSetup.yOptions) ResetAxisOptions(&o);
  ResetAxisOptions(&gChartSetup.rightOptions);
  gChartSetup.fraXMin = gChartSetup.fraXMax = gChartSetup.fraXTick = 0;
  gChartSetup.fraRightMin = gChartSetup.fraRightMax = gChartSetup.fraRightTick = 0;
}

// Like ResetAutoplotList, this drops the list without freeing it; FreeChartSetupList releases it
// first.
void ResetChartSetup() {
  ChartSetup& c = gChartSetup;
  c.head = c.tail = nullptr;
  c.count = 0;
  for (int& n : c.entryCount) n = 0;
  c.fftRequested = 0;
  for (VariableSelection& x : c.xSelection) ResetVariableSelection(&x);
  c.chartKind = 0;
  for (int& f : c.fftForms) f = 0;
  ClearChartAxisOptions();
  c.inUse = 0;
  c.fraLimitFlags = 0;
  c.lastAnalysis = c.lastChartKind = -1;
}

void FreeChartSetupList() {
  ReleaseSetup(&gChartSetup);
  ResetChartSetup();
}
