// Simulation command cards, autoplot directives and subcircuit headers.
#include "netlist/cards.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "core/documents.h"
#include "core/folders.h"
#include "core/help.h"
#include "core/settings.h"
#include "core/strings.h"
#include "netlist/blocks.h"
#include "netlist/netlist.h"
#include "netlist/probes.h"
#include "netlist/setup.h"
#include "parts/partrecords.h"
#include "probe/outputnames.h"

namespace {

bool IsSet(double value) { return value < 9.8989001e299; }

// The attribute lets the compiler check the arguments against the format. One call yields at most
// 1023 characters and the rest is cut, so cards of open length are built by appending several
// short results.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Uses fputs rather than a printf call, so a percent sign inside a name or label reaches the
// netlist unchanged.
void Put(FILE* stream, const std::string& text) { fputs(text.c_str(), stream); }

// A line of values or names that continues on "+ " lines once it reaches 136 characters.
struct WrappedLine {
  FILE* stream;
  // Starts with the card's keyword, given at initialization, and afterwards holds the text not yet
  // written.
  std::string line;
  // Each piece brings its own leading blank. The length is tested after appending, so a piece is
  // never split but a line can exceed 136: 134 characters plus " 25" gives 137, which is written,
  // and the next piece starts after "+ ".
  void Add(const std::string& piece) {
    line += piece;
    if (line.size() >= 136) {
      Put(stream, line + "\n");
      line = "+ ";
    }
  }
  // Must be called after the last Add, since nothing else writes the remainder. A line holding
  // only "+ " means the last piece was just flushed, so no empty continuation is written.
  void Finish() {
    if (!line.empty() && line != "+ ") Put(stream, line + "\n");
    line.clear();
  }
};

// Numbering used by the autoplot graphs: 1 is DC, 2 TRAN, 3 AC. Zero and values outside the table
// give an empty name.
const char* AnalysisName(int analysis) {
  static const char* const kNames[] = {"", "DC", "TRAN", "AC", "NOISE", "DISTO", "FOUR", "OTHER"};
  return analysis >= 0 && analysis <= 7 ? kNames[analysis] : "";
}

void WriteOperatingPoint(FILE* f) {
  if (gOpSetup.STATUS != 1) return;
  if (gOpSetup.OP > 0) Put(f, ".OP\n");
  if (gOpSetup.TF == 1) Put(f, Format(".TF %s %s\n", gOpSetup.TFOUTVAR, gOpSetup.TFINVAR));
  if (gOpSetup.SENS == 1) {
    std::string line = ".SENS";
    for (int i = 0; i < gOpSetup.OPSENSVARLIST.count; i++)
      if (gOpSetup.OPSENSVARLIST.items[i]) line += Format(" %s", gOpSetup.OPSENSVARLIST.items[i]);
    Put(f, line + "\n");
  }
}

// Writes the card in two steps: the first part leaves the line open, and either the nested sweep
// or the plain newline ends it. The result tells WriteSetupCommands that an analysis needing
// output was written.
bool WriteDcSweep(FILE* f) {
  const DcSetup& d = gDcSetup;
  if (d.STATUS != 1) return false;
  if (d.SWEEP == 1)
    Put(f, Format(".DC DEC %s %G %G %d", d.VAR1, d.VALUE10, d.VALUE11, d.NPTSDEC));
  else
    Put(f, Format(".DC %s %G %G %G", d.VAR1, d.VALUE10, d.VALUE11, d.VALUE12));
  if (d.NESTED) {
    // A nested list puts each value on its own continuation line, so two values 1 and 5 become "+
    // 1" and "+ 5" below the LIST line.
    if (d.SWEEP2 == 3) {
      Put(f, Format(" %s LIST\n", d.VAR2));
      for (int i = 0; i < d.DCOTHERDATA2LIST.count; i++) Put(f, Format("+ %G\n", d.DCOTHERDATA2LIST.items[i]));
    } else {
      Put(f, Format(" %s %G %G %G\n", d.VAR2, d.VALUE20, d.VALUE21, d.VALUE22));
    }
  } else {
    Put(f, "\n");
  }
  return true;
}

void WriteFourier(FILE* f) {
  const FourSetup& s = gFourSetup;
  if (s.STATUS != 1) return;
  std::string line = Format(".FOUR %G", s.FREQ);
  // Nine harmonics is the usual SPICE default, so the count appears only when it differs.
  if (s.NHARM != 9) line += Format(" %d", s.NHARM);
  for (int i = 0; i < s.FOURVARLIST.count; i++)
    if (s.FOURVARLIST.items[i]) line += Format(" %s", s.FOURVARLIST.items[i]);
  Put(f, line + "\n");
}

void WriteFrequencyResponse(FILE* f) {
  const FraSetup& s = gFraSetup;
  if (s.STATUS != 1) return;
  std::string line;
  if (s.TYPE == 1) {
    line = Format(".FRA %s DEC %G %G %d", s.VNAME, s.VSWEEP0, s.VSWEEP1, s.NPTS);
  } else if (s.TYPE == 2) {
    // The table form writes its header and rows at once; the node and options that follow then
    // gather on one more continuation line. The other forms keep everything on the .FRA line
    // itself.
    Put(f, Format(".FRA %s TABLE\n", s.VNAME));
    for (int i = 0; i < s.FRATABLEVARLIST.count; i++) {
      const char* name = s.FRATABLEVARLIST.items[i];
      // Rows starting with * or ; are comments in SPICE text and are left out of the table.
      if (name && name[0] != '*' && name[0] != ';') Put(f, Format("+ %s\n", name));
    }
    line = "+ ";
  } else {
    line = Format(".FRA %s %G %G %G", s.VNAME, s.VSWEEP0, s.VSWEEP1, s.VSWEEP2);
  }
  if (s.NODE1[0]) {
    line += Format(" V(%s", s.NODE1);
    if (s.NODE2[0]) line += Format(",%s", s.NODE2);
    line += ")";
  }
  if (IsSet(s.VOPTS[0])) line += Format(" TSS=%G", s.VOPTS[0]);
  if (IsSet(s.VOPTS[1])) line += Format(" TDMAX=%G", s.VOPTS[1]);
  if (IsSet(s.VOPTS[2])) line += Format(" TRMAX=%G", s.VOPTS[2]);
  if (IsSet(s.VOPTS[3])) line += Format(" NPER=%d", static_cast<int>(s.VOPTS[3]));
  if (s.NOSAVETS == 1) line += " NOSAVETS";
  const int pairs = s.vlimsCount;  // complete frequency, amplitude pairs
  // The limits need at least two pairs and are not used with a table. At most eight numbers are
  // written: three pairs give six values with commas after the first five, while five pairs are
  // cut to four.
  if (s.TYPE != 2 && pairs > 1) {
    line += " VLIM=";
    const int n = pairs * 2 <= 8 ? pairs * 2 : 8;
    for (int i = 0; i < n; i++) line += Format(i + 1 < n ? "%G," : "%G", s.VLIMS[i]);
  }
  Put(f, line + "\n");
  // The values are positional, so a later one is written only when those before it are set: 10,
  // unset, 5 gives "(10)". A missing first value drops the whole directive. Called after the .FRA
  // card is finished, so each directive gets its own line.
  auto axis = [&](const double* values, const char* name) {
    if (!IsSet(values[0])) return;
    std::string a = Format("#AUTOPLOT FRAPLOT %s=(%G", name, values[0]);
    if (IsSet(values[1])) a += Format(",%G", values[1]);
    if (IsSet(values[1]) && IsSet(values[2])) a += Format(",%G", values[2]);
    Put(f, a + ")\n");
  };
  axis(s.AXISDB, "YAXIS");
  axis(s.AXISPHASE, "YRAXIS");
}

bool WriteTransient(FILE* f) {
  const TranSetup& t = gTranSetup;
  if (t.STATUS != 1) return false;
  std::string line = Format(".TRAN %G %G", t.VALUE0, t.VALUE1);
  if (IsSet(t.DELAY)) line += Format(" %G", t.DELAY);
  // The fourth number is positional, so an unset delay needs a 0 in its place: values 1 and 100
  // with VALUE2 at 0.5 give ".TRAN 1 100 0 0.5". Without the 0, the 0.5 would be read as the
  // delay.
  if (IsSet(t.VALUE2)) line += IsSet(t.DELAY) ? Format(" %G", t.VALUE2) : Format(" 0 %G", t.VALUE2);
  if (t.UIC) line += " UIC";
  Put(f, line + "\n");
  // Fourier and frequency response cards are written only from here, so switching the transient
  // setup off drops them even if their own STATUS is 1.
  WriteFourier(f);
  WriteFrequencyResponse(f);
  return true;
}

bool WriteAcSweep(FILE* f) {
  const AcSetup& a = gAcSetup;
  if (a.STATUS != 1) return false;
  static const char* const kSweeps[] = {"DEC", "OCT", "LIN"};
  const char* sweep = a.SWEEP >= 0 && a.SWEEP <= 2 ? kSweeps[a.SWEEP] : "DEC";
  Put(f, Format(".AC %s %i %G %G\n", sweep, a.NPTS, a.FVALUE0, a.FVALUE1));
  // Noise and distortion cards depend on the AC sweep in the same way: the early return above
  // skips them when it is off.
  if (a.NOISE == 1) {
    Put(f, Format(".NOISE %s %s", a.NOUTVAR, a.NINSRC));
    Put(f, a.NINT >= 1 ? Format(" %d\n", a.NINT) : std::string("\n"));
  }
  if (a.DISTO == 1) {
    std::string line = Format(".DISTO %s", a.RLOAD);
    if (a.INTER > 0) {
      line += Format(" %d", a.INTER);
      const double values[3] = {a.SKW2, a.REFPWR, a.SPW2};
      for (double v : values) {
        // Stops at the first unset value instead of skipping it, since a later number would slide
        // into the wrong position.
        if (!IsSet(v)) break;
        line += Format(" %G", v);
      }
    }
    Put(f, line + "\n");
  }
  return true;
}

void WriteTemperatures(FILE* f) {
  if (gTempSetup.STATUS != 1 || gTempSetup.TEMPVALUESLIST.count == 0) return;
  WrappedLine w{f, ".TEMP"};
  for (int i = 0; i < gTempSetup.TEMPVALUESLIST.count; i++) w.Add(Format(" %G", gTempSetup.TEMPVALUESLIST.items[i]));
  w.Finish();
}

void WriteParameterStep(FILE* f) {
  const StepSetup& s = gStepSetup;
  if (s.STATUS != 1) return;
  const std::string variable = std::strcmp(s.VARTYPE, "PARAM") == 0 ? std::string("PARAM ") + s.VAR : s.VAR;
  static const char* const kRanges[] = {"LIST", "LIN", "DEC", "OCT"};
  // TYPE 0 to 3 picks the range kind, and 10 to 13 picks the same kinds with a percent sign: 12
  // gives base 2 and "DEC%". Other values, such as 5 or 14, fall outside the table and write no
  // card.
  const int base = s.TYPE >= 10 ? s.TYPE - 10 : s.TYPE;
  if (base < 0 || base > 3) return;
  const std::string type = std::string(kRanges[base]) + (s.TYPE >= 10 ? "%" : "");
  if (base >= 1) {
    std::string line = Format(".STEP %s %s %G %G ", type.c_str(), variable.c_str(), s.VSWEEP0, s.VSWEEP1);
    // A linear step ends with the real number VSWEEP2, while DEC and OCT end with the integer
    // point count.
    line += (s.TYPE == 1 || s.TYPE == 11) ? Format("%G", s.VSWEEP2) : Format("%d", s.NPTS);
    Put(f, line + "\n");
    return;
  }
  if (s.STEPVALUESLIST.count == 0) return;
  WrappedLine w{f, Format(".STEP %s ", variable.c_str()) + type};
  for (int i = 0; i < s.STEPVALUESLIST.count; i++) w.Add(Format(" %G", s.STEPVALUESLIST.items[i]));
  w.Finish();
}

void WriteMonteCarlo(FILE* f) {
  if (gMcSetup.STATUS != 1) return;
  // The worst case card replaces the .MC card and needs both setups on, because the Monte Carlo
  // STATUS was already tested above.
  if (gWcSetup.STATUS == 1) {
    std::string line = ".WC ";
    if (gWcSetup.IOPT == 1) line += " CORNERS";
    if (gWcSetup.IOPT == 2) line += " NOCORNER";
    Put(f, line + "\n");
  } else {
    std::string line = Format(".MC %d", gMcSetup.CASES);
    if (gMcSetup.SEED > 0) line += Format(" SEED=%d", gMcSetup.SEED);
    Put(f, line + "\n");
  }
  // The statistics defaults ship beside the program: named by their full path, since the
  // simulator runs in the document's folder.
  if (gMcSetup.NSTAT < 0) Put(f, Format(".INC \"%s\"\n\n", gStatsDefaultPath[0] ? gStatsDefaultPath : "STATSDEFAULT.TXT"));
}

// Returns true whenever the save setup is on, whichever lines it produced; WriteSetupCommands uses
// this to decide whether the run has an output request.
bool WriteSaving(FILE* f) {
  const SaveSetup& s = gSaveSetup;
  if (s.STATUS != 1) return false;
  if (s.FMT) Put(f, ".SAVE REAL4DATA\n");
  if (s.TSAVEMIN > 0 && IsSet(s.TSAVEMIN)) Put(f, Format(".SAVE TSAVEMIN=%g\n", s.TSAVEMIN));
  // Mode 0 names no variables: a bare .SAVE with its filters is the whole request, so the variable
  // list and the autoplot names are not consulted.
  if (s.MODE == 0) {
    std::string line = ".SAVE";
    if (s.VONLY) line += " VONLY";
    if (s.NOSUBCKT) line += " NOSUBCKT";
    Put(f, line + "\n");
    return true;
  }
  if (s.SAVEVARLIST.count > 0) {
    WrappedLine w{f, ".SAVE"};
    for (int i = 0; i < s.SAVEVARLIST.count; i++)
      if (s.SAVEVARLIST.items[i]) w.Add(Format(" %s", s.SAVEVARLIST.items[i]));
    w.Finish();
  }
  // Mode 2 adds the autoplot variables after the listed ones. They are collected separately, so a
  // name in both lists is written twice.
  if (s.MODE == 2 && gAutoplotSetup.STATUS == 1) WriteAutoplotSaveNames(f);
  return true;
}

bool WritePrinting(FILE* f) {
  const PrintSetups& p = gPrintSetups;
  if (p.PRINTSTATUS != 1) return false;
  if (gDataOutOptions.NUMDGT > 0) Put(f, Format(".PRINT NUMDGT=%d\n", gDataOutOptions.NUMDGT));
  if (gDataOutOptions.USERFILE) Put(f, Format(".PRINT FILE \"%s\"\n", gDataOutOptions.FILENAME));
  // Here the numbering starts with DC at 0, unlike AnalysisName where DC is 1; the two tables
  // cannot be swapped.
  static const char* const kAnalyses[] = {"DC", "TRAN", "AC", "NOISE", "DISTO", "TRAN/ALL"};
  for (const PrintSetup& e : p.entries) {
    if (!e.STATUS) continue;
    const char* analysis = e.ANLYS >= 0 && e.ANLYS <= 5 ? kAnalyses[e.ANLYS] : "";
    // Null entries are dropped first, so the loop below can recognize the last name by its index.
    std::vector<const char*> names;
    for (int i = 0; i < e.PRINTVARLIST.count; i++)
      if (e.PRINTVARLIST.items[i]) names.push_back(e.PRINTVARLIST.items[i]);
    std::string line = Format(".PRINT %s", analysis);
    int inLine = 0;
    // True while line holds text not yet written. It starts true, so an entry without names still
    // writes its bare .PRINT card.
    bool pending = true;
    for (size_t i = 0; i < names.size(); i++) {
      if (!pending) {
        line = Format(".PRINT %s", analysis);
        inLine = 0;
        pending = true;
      }
      line += Format(" %s", names[i]);
      inLine++;
      // A card is closed after five names or past 136 characters, and the next name opens a new
      // .PRINT card instead of a continuation. Seven names give cards of five and two.
      if (line.size() > 136 || inLine == 5) {
        Put(f, line + "\n");
        pending = false;
        if (i + 1 == names.size()) Put(f, "\n");
      }
    }
    if (pending) Put(f, line + "\n");
  }
  return true;
}

void WriteAutoplotDirectives(FILE* f) {
  const AutoplotSetup& a = gAutoplotSetup;
  if (a.STATUS != 1) return;
  static const char* const kCharts[] = {"", "SMITHCHART", "HISTOGRAM", "FFT", "NYQUIST", "POLARCHART", "BODE"};
  // NGRAPH is also bounded by the size of the graphs array.
  for (int g = 0; g < a.NGRAPH && g < MAX_AUTOPLOT_GRAPHS; g++) {
    const GraphSetup& graph = a.graphs[g];
    if (!graph.STATUS) continue;
    if (a.NGRAPH > 1) Put(f, Format("\n* Autoplot graph #%d\n", g + 1));
    std::string text;
    // Axis logarithms and the X variable apply only to a plain graph. LOG is 1 for X, 2 for Y and
    // 3 for both.
    if (graph.TYPE == 0) {
      if (graph.LOG == 1 || graph.LOG == 3) text += " XLOG";
      if (graph.LOG == 2 || graph.LOG == 3) text += " YLOG";
      if (graph.XVAR[0]) text += Format(" X=%s", graph.XVAR);
    }
    if (graph.XSCALE == 1) text += Format(" XAXIS=(%G,%G,%G)", graph.XMIN, graph.XMAX, graph.XTICK);
    const char* analysis = AnalysisName(graph.ANLYS);
    if (!text.empty())
      Put(f, graph.ANLYS >= 1 ? Format("#AUTOPLOT %s %s\n", analysis, text.c_str()) : Format("#AUTOPLOT %s\n", text.c_str()));
    if (graph.XLABEL[0])
      Put(f, graph.ANLYS >= 1 ? Format("#AUTOPLOT %s XLABEL=\"%s\"\n", analysis, graph.XLABEL)
                              : Format("#AUTOPLOT XLABEL=\"%s\"\n", graph.XLABEL));
    const char* chart = graph.TYPE >= 0 && graph.TYPE <= 6 ? kCharts[graph.TYPE] : "";
    for (int p = 0; p < graph.NPLOT && graph.plots; p++) {
      const PlotSetup& plot = graph.plots[p];
      if (!plot.STATUS) continue;
      // The prefix grows in a fixed order as the plot's directives are written: the label line
      // comes before YLOG is added, and the scale line before YRIGHT. The curve lines carry both,
      // so moving one of these steps changes which directives show the option.
      std::string prefix = Format("#AUTOPLOT %s", chart);
      if (graph.ANLYS > 0 && graph.TYPE != 1) prefix += Format(" %s", analysis);
      if (plot.PLOT > 0) prefix += Format(" %d", plot.PLOT);
      if (plot.YLABEL[0])
        Put(f, prefix + Format(plot.YRIGHT == 1 ? " YRLABEL=\"%s\" " : " YLABEL=\"%s\" ", plot.YLABEL) + "\n");
      if (plot.YLOG == 1) prefix += " YLOG";
      if (plot.YSCALE == 1)
        Put(f, prefix + Format(plot.YRIGHT == 1 ? " YRAXIS=(%G,%G,%G)" : " YAXIS=(%G,%G,%G)", plot.YMIN, plot.YMAX,
                               plot.YTICK) + "\n");
      if (plot.YRIGHT == 1) prefix += " YRIGHT";
      std::string line = prefix;
      for (int i = 0; i < plot.PLOTVARLIST.count; i++) {
        if (!plot.PLOTVARLIST.items[i]) continue;
        line += Format(" %s", plot.PLOTVARLIST.items[i]);
        // Looks ahead for another non-null name, so that a long line is broken only when something
        // follows; otherwise a directive without variables would be written.
        bool remain = false;
        for (int j = i + 1; j < plot.PLOTVARLIST.count; j++)
          if (plot.PLOTVARLIST.items[j]) remain = true;
        if (line.size() > 136 && remain) {
          Put(f, line + "\n");
          // A continued list repeats the full prefix, because each #AUTOPLOT line stands alone.
          line = prefix;
        }
      }
      if (plot.IDESCR)
        Put(f, Format("%s  ;%s\n", line.c_str(), plot.DESCR));
      else
        Put(f, line + "\n");
    }
  }
}

// Filled through AddSaveName and emptied by WriteAutoplotSaveNames both before and after its pass,
// so names added outside that pass do not reach its output.
std::vector<std::string> gSaveNames;

}  // namespace

// Names are compared without regard to case, and the first spelling is kept. Null and empty names
// also return 0. At most 131 characters are stored.
int AddSaveName(const char* name) {
  if (!name || !name[0]) return 0;
  for (const auto& known : gSaveNames)
    if (strcasecmp(known.c_str(), name) == 0) return 0;
  gSaveNames.emplace_back(std::string(name).substr(0, 131));
  return 1;
}

// Works in three passes: count the plot variables, collect the distinct names, then write them.
// Graphs and plots that are switched off are skipped in both of the first two passes.
int WriteAutoplotSaveNames(FILE* stream) {
  const AutoplotSetup& a = gAutoplotSetup;
  int total = 0;
  for (int g = 0; g < a.NGRAPH && g < MAX_AUTOPLOT_GRAPHS; g++) {
    const GraphSetup& graph = a.graphs[g];
    if (!graph.STATUS || !graph.plots) continue;
    for (int p = 0; p < graph.NPLOT; p++)
      if (graph.plots[p].STATUS) total += graph.plots[p].PLOTVARLIST.count;
  }
  // The count only serves this early exit and the reservation below. One expression can yield
  // several names, so the list may still grow beyond it.
  if (total == 0 || !stream) return 0;
  gSaveNames.clear();
  gSaveNames.reserve(static_cast<size_t>(total * 2 > 64 ? total * 2 : 64));
  for (int g = 0; g < a.NGRAPH && g < MAX_AUTOPLOT_GRAPHS; g++) {
    const GraphSetup& graph = a.graphs[g];
    if (!graph.STATUS || !graph.plots) continue;
    for (int p = 0; p < graph.NPLOT; p++) {
      const PlotSetup& plot = graph.plots[p];
      if (!plot.STATUS) continue;
      for (int i = 0; i < plot.PLOTVARLIST.count; i++) {
        const char* name = plot.PLOTVARLIST.items[i];
        if (!name) continue;
        char expression[1024];
        // A braced expression is not saved itself; each variable found in it is added instead, and
        // AddSaveName drops the repeats.
        if (ExtractBracedExpression(name, expression, sizeof expression)) {
          StartExpressionScan(expression);
          char variable[PROBE_NAME_SIZE];
          while (NextExpressionVariable(variable)) AddSaveName(variable);
        } else if (graph.ANLYS == 3) {
          // An AC graph saves the base variable of a name that asks for a form of it.
          char base[64];
          if (ParseOutputFunctionName(name, base) > 0 && std::strcmp(base, name) != 0) AddSaveName(base);
        } else {
          AddSaveName(name);
        }
      }
    }
  }
  std::string line = ".SAVE";
  for (const auto& name : gSaveNames) {
    line += " " + name;
    // Each full line is followed by a new .SAVE card. When the last name fills a line exactly, the
    // bare keyword left over is not written.
    if (line.size() >= 137) {
      Put(stream, line + "\n");
      line = ".SAVE";
    }
  }
  if (line != ".SAVE") Put(stream, line + "\n");
  const int written = static_cast<int>(gSaveNames.size());
  gSaveNames.clear();
  return written;
}

// Writes the cards in a fixed order, each writer testing its own STATUS. With only a DC sweep on
// and neither saving nor printing, the result is -1; with only the operating point on it is 1.
int WriteSetupCommands(FILE* f, const char* title) {
  if (!f || gAnalysisStatus < 1) return 0;
  Put(f, Format("\n* %s\n", title ? title : ""));
  WriteOperatingPoint(f);
  bool analysis = WriteDcSweep(f);
  // The writer stands left of the || so that it always runs. The other way round, a DC sweep would
  // short-circuit the test and the transient card would be lost.
  analysis = WriteTransient(f) || analysis;
  analysis = WriteAcSweep(f) || analysis;
  WriteTemperatures(f);
  WriteParameterStep(f);
  WriteMonteCarlo(f);
  const bool saved = WriteSaving(f);
  const bool printed = WritePrinting(f);
  if (gSimulatorEngine == 0) Put(f, "\n.OPTION SAVEOPB\n");
  WriteAutoplotDirectives(f);
  Put(f, "\n");
  return analysis && !saved && !printed ? -1 : 1;
}

// Builds the header from gCurrentBlock, with the pins in the order of its ioPins array, which sets
// the order of the subcircuit's terminals.
void WriteSubcktHeader(int withSourceComment) {
  FILE* f = gNetlistStream;
  CircuitBlock* block = gCurrentBlock;
  if (!f || !block) return;
  if (withSourceComment) {
    char banner[128];
    FormatEditorBanner(banner, sizeof banner);
    Put(f, Format("\n*Source: %s File: %s", banner, gDocumentPath));
  }
  Put(f, "\n");
  std::string line = Format(".SUBCKT %s ", block->name);
  bool first = true;
  for (int i = 0; i < block->ioPinCount && block->ioPins; i++) {
    const PartRecord* pin = block->ioPins[i];
    if (!pin) continue;
    line += " ";
    // A pin is named by its value when it has one, otherwise by its reference.
    line += pin->value[0] ? pin->value : pin->reference;
    if (line.size() >= 70) {
      Put(f, line + "\n");
      line = "+ ";
      first = false;
    }
  }
  // The first line is written even for a block without pins. After a wrap, a line of just "+ " has
  // nothing left to write and is dropped.
  if (first || line.size() > 2) Put(f, line + "\n");
  if (block->description && block->description[0]) Put(f, Format("* %s\n", block->description));
  if (block->parameterCount > 0 && block->parameters) {
    // The parameters continue the .SUBCKT card, hence the plus sign on every line; a description
    // follows its value after a semicolon as an inline comment.
    Put(f, "+ PARAMS:\n");
    for (int i = 0; i < block->parameterCount; i++) {
      const SubcircuitParameter& p = block->parameters[i];
      Put(f, Format("+  %s = %G", p.name, static_cast<double>(p.value)));
      Put(f, p.description && p.description[0] ? Format("  ; %s\n", p.description) : std::string("\n"));
    }
    Put(f, "\n");
  }
}

// Takes the name from gCurrentBlock at the time of the call, so the current block must be the same
// one as when WriteSubcktHeader ran. Without a stream or block it writes nothing.
void WriteEndsLine() {
  if (gNetlistStream && gCurrentBlock) Put(gNetlistStream, Format(".ENDS %s\n\n", gCurrentBlock->name));
}
