// The simulation setup block group at the end of format 80 and 85 schematics: the fixed setup
// record, its tagged lists, the run options, the autoplot graphs, the post-processor words and
// the additions of later block versions.
#include <cstring>

#include "core/messages.h"
#include "core/strings.h"
#include "legacy/legacyfile.h"
#include "legacy/legacyio.h"
#include "legacy/simsetlists.h"
#include "netlist/setup.h"

using namespace legacy;

namespace {

// The whole record must be read although the last field used ends at 1396, because the tagged
// lists start right behind it.
constexpr int FIXED_RECORD_BYTES = 1656;
constexpr int GRAPH_RECORD_BYTES = 680;
constexpr int PLOT_RECORD_BYTES = 192;
// Upper limit for the plot count stored in a graph record, checked before any room is reserved.
constexpr int MAX_GRAPH_PLOTS = 1000;

int I(const uint8_t* r, unsigned o) { return Int32At(r, o); }
// Doubles in the fixed record lie at multiples of 8, so offsets can skip bytes: VAR2 of the DC
// sweep ends at 260 + 64 = 324, yet VALUE20 starts at 328.
double D(const uint8_t* r, unsigned o) { return SaneDouble(DoubleAt(r, o)); }
// Unlike in the .SIM record, text widths vary here (64, 128 or 256 bytes), so each call passes its
// own.
void T(const uint8_t* r, unsigned o, unsigned size, char* out, unsigned outSize) { TextAt(r, o, size, out, outSize); }

// Copies the fixed fields and leaves the lists alone; ReadGroup reads those next. Second sweeps,
// TSAVEMIN and the frequency-response setup are not in this record and come from the later
// additions.
void ConvertFixedRecord(const uint8_t* r) {
  gAnalysisStatus = I(r, 0);
  OpSetup& op = gOpSetup;
  op.STATUS = I(r, 4), op.OP = I(r, 8), op.TF = I(r, 12);
  T(r, 16, 64, op.TFOUTVAR, sizeof op.TFOUTVAR);
  T(r, 80, 64, op.TFINVAR, sizeof op.TFINVAR);
  op.SENS = I(r, 144);
  DcSetup& dc = gDcSetup;
  dc.STATUS = I(r, 160), dc.SWEEP = I(r, 164);
  T(r, 168, 64, dc.VAR1, sizeof dc.VAR1);
  dc.VALUE10 = D(r, 232), dc.VALUE11 = D(r, 240), dc.VALUE12 = D(r, 248);
  dc.NESTED = I(r, 256);
  T(r, 260, 64, dc.VAR2, sizeof dc.VAR2);
  dc.VALUE20 = D(r, 328), dc.VALUE21 = D(r, 336), dc.VALUE22 = D(r, 344);
  AcSetup& ac = gAcSetup;
  ac.STATUS = I(r, 352), ac.SWEEP = I(r, 356), ac.NPTS = I(r, 360);
  ac.FVALUE0 = D(r, 368), ac.FVALUE1 = D(r, 376);
  ac.NOISE = I(r, 384);
  T(r, 388, 64, ac.NOUTVAR, sizeof ac.NOUTVAR);
  T(r, 452, 64, ac.NINSRC, sizeof ac.NINSRC);
  ac.NINT = I(r, 516);
  T(r, 524, 64, ac.RLOAD, sizeof ac.RLOAD);
  ac.INTER = I(r, 588);
  ac.SKW2 = D(r, 592), ac.REFPWR = D(r, 600), ac.SPW2 = D(r, 608);
  ac.DISTO = 0;  // the distortion analysis is not offered any more
  TranSetup& tran = gTranSetup;
  tran.STATUS = I(r, 616);
  tran.VALUE0 = D(r, 624), tran.VALUE1 = D(r, 632), tran.VALUE2 = D(r, 640), tran.DELAY = D(r, 648);
  tran.UIC = I(r, 656);
  gFourSetup.STATUS = I(r, 664), gFourSetup.FREQ = D(r, 672), gFourSetup.NHARM = I(r, 680);
  gTempSetup.STATUS = I(r, 696);
  StepSetup& step = gStepSetup;
  step.STATUS = I(r, 720);
  T(r, 724, 64, step.VARTYPE, sizeof step.VARTYPE);
  T(r, 788, 64, step.VAR, sizeof step.VAR);
  step.TYPE = I(r, 852), step.NPTS = I(r, 856);
  step.VSWEEP0 = D(r, 864), step.VSWEEP1 = D(r, 872), step.VSWEEP2 = D(r, 880);
  McSetup& mc = gMcSetup;
  mc.STATUS = I(r, 908), mc.CASES = I(r, 912), mc.SEED = I(r, 916), mc.NSTAT = I(r, 920), mc.SIZE = I(r, 924);
  BiasSetup& bias = gBiasSetup;
  bias.STATUS = I(r, 936), bias.SAVELOAD = I(r, 940), bias.ANLYS = I(r, 944), bias.NOSUBCKT = I(r, 948);
  bias.VALUE = D(r, 952);
  T(r, 960, 256, bias.FILENAME, sizeof bias.FILENAME);
  SaveSetup& save = gSaveSetup;
  save.STATUS = I(r, 1216), save.MODE = I(r, 1220), save.VONLY = I(r, 1224), save.NOSUBCKT = I(r, 1228);
  save.COMMAND = I(r, 1232), save.FMT = I(r, 1236);
  gPrintSetups.PRINTSTATUS = I(r, 1252), gPrintSetups.PRINTSEL = I(r, 1256);
  // Entries are 20 bytes apart, so entry 2 has its words at 1300 and 1304.
  for (unsigned i = 0; i < PRINT_SETUP_COUNT; i++) {
    gPrintSetups.entries[i].STATUS = I(r, 1260 + 20 * i);
    gPrintSetups.entries[i].ANLYS = I(r, 1264 + 20 * i);
  }
  gAlterSetup.STATUS = I(r, 1376);
  gWcSetup.STATUS = I(r, 1388), gWcSetup.IOPT = I(r, 1392);
}

// The word at 664, between OPT2 and selectedPlot, is the number of plots. It is left to
// ReadGraphs, which must check it before NPLOT may grow.
void ConvertGraph(const uint8_t* r, GraphSetup* g) {
  g->STATUS = I(r, 0);
  T(r, 4, 128, g->DESCR, sizeof g->DESCR);
  g->TYPE = I(r, 132), g->ANLYS = I(r, 136), g->LOG = I(r, 140), g->XSCALE = I(r, 144);
  g->XMIN = D(r, 152), g->XMAX = D(r, 160), g->XTICK = D(r, 168);
  g->YSCALE = I(r, 176);
  g->YMIN = D(r, 184), g->YMAX = D(r, 192), g->YTICK = D(r, 200);
  T(r, 208, 64, g->XVAR, sizeof g->XVAR);
  T(r, 272, 64, g->XLABEL, sizeof g->XLABEL);
  T(r, 336, 64, g->YLABEL, sizeof g->YLABEL);
  T(r, 400, 128, g->TITLE, sizeof g->TITLE);
  T(r, 528, 128, g->SUBTITLE, sizeof g->SUBTITLE);
  g->OPT1 = I(r, 656), g->OPT2 = I(r, 660);
  g->selectedPlot = I(r, 668);
}

// Sets everything but PLOTVARLIST, which follows the record as a tagged list. The caller clears
// the plot first.
void ConvertPlot(const uint8_t* r, PlotSetup* p) {
  p->STATUS = I(r, 0);
  T(r, 4, 64, p->DESCR, sizeof p->DESCR);
  p->IDESCR = I(r, 68), p->PLOT = I(r, 72), p->YRIGHT = I(r, 76), p->YLOG = I(r, 80), p->YSCALE = I(r, 84);
  p->YMIN = D(r, 88), p->YMAX = D(r, 96), p->YTICK = D(r, 104);
  T(r, 112, 64, p->YLABEL, sizeof p->YLABEL);
}

// Checks the next marker and sets one of two codes: shortCode when it cannot be read, otherCode
// when it differs.
bool Marker(const char* expected, int shortCode, int otherCode, int* code) {
  char marker[17];
  if (!gLegacyFile.ReadMarker(marker)) return *code = shortCode, false;
  // The terminator is compared as well, so a longer marker with the same beginning does not pass.
  // For ">PLOT BLOCK<" that makes 13 bytes.
  if (std::memcmp(marker, expected, std::strlen(expected) + 1) != 0) return *code = otherCode, false;
  return true;
}

// Leaves code untouched on success, so calls can be chained with || and the code returned is that
// of the first failure.
bool Word(int* out, int failCode, int* code) {
  if (gLegacyFile.ReadInt32(out)) return true;
  *code = failCode;
  return false;
}

int ReadGraphs() {
  int code = 0;
  if (!Marker(">PLOT BLOCK<", 501, 502, &code)) return code;
  int count = 0;
  // Code 502 stands for a wrong marker as well as for an unreadable STATUS word.
  if (!Word(&gAutoplotSetup.STATUS, 502, &code) || !Word(&gAutoplotSetup.SEL, 503, &code) || !Word(&count, 504, &code))
    return code;
  // The count indexes the fixed graphs array below, so it is checked before the loop. A count
  // equal to MAX_AUTOPLOT_GRAPHS is refused too.
  if (count >= MAX_AUTOPLOT_GRAPHS || count < 0) return 505;
  for (int i = 0; i < count; i++) {
    GraphSetup& graph = gAutoplotSetup.graphs[i];
    uint8_t record[GRAPH_RECORD_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) return 507;
    ConvertGraph(record, &graph);
    // NGRAPH here, and NPLOT further down, are raised before the contents are complete, so after a
    // failure the counts already cover the partly read graph and plot when the setup is reset.
    gAutoplotSetup.NGRAPH = i + 1;
    const int plots = Int32At(record, 664);
    // The file must still hold all the plot records: 1000 plots need at least 192000 bytes. This
    // keeps a damaged count from reserving room for nothing.
    if (plots < 0 || plots > MAX_GRAPH_PLOTS || !gLegacyFile.Holds(plots, PLOT_RECORD_BYTES)) return 508;
    if (!ReserveGraphPlots(&graph, plots)) return 508;
    for (int p = 0; p < plots; p++) {
      PlotSetup& plot = graph.plots[p];
      ClearPlotSetup(&plot);
      graph.NPLOT = p + 1;
      uint8_t plotRecord[PLOT_RECORD_BYTES];
      if (!gLegacyFile.Read(plotRecord, sizeof plotRecord)) return 510;
      ConvertPlot(plotRecord, &plot);
      // Each plot's variable list directly follows its record, so records and lists alternate and
      // cannot be read in bulk.
      if (ReadLegacyVarList(gLegacyFile, &plot.PLOTVARLIST, "PLOTVARSTART", true) != 0) return 1;
    }
  }
  return 0;
}

// The frequency-response record of block version 403 and its list of frequency, amplitude values.
int ReadOlderFra() {
  uint8_t r[152];
  if (!gLegacyFile.Read(r, sizeof r)) return 620;
  // The reset comes after the record has been read and before any member is set. VLIMS, NOSAVETS
  // and NODE1 have no field in this version and keep their reset values.
  ResetFraSetup();
  FraSetup& fra = gFraSetup;
  fra.STATUS = I(r, 0);
  T(r, 4, 64, fra.VNAME, sizeof fra.VNAME);
  fra.TYPE = I(r, 68), fra.NPTS = I(r, 72);
  fra.VSWEEP0 = D(r, 80), fra.VSWEEP1 = D(r, 88), fra.VSWEEP2 = D(r, 96);
  for (unsigned i = 0; i < 4; i++) fra.VOPTS[i] = D(r, 104 + 8 * i);
  SetupValueList values{};
  if (ReadLegacyValueList(gLegacyFile, &values, "FRAVALSTART", true) != 0) return 1;
  // Two numbers make one text line, as the current setup keeps the table as text: 10, 1, 100, 2
  // become "10,1" and "100,2". With an odd count the last number is dropped.
  for (int i = 0; i + 1 < values.count; i += 2) {
    char line[80];
    FormatText(line, sizeof line, "%G,%G", values.items[i], values.items[i + 1]);
    AppendSetupVar(&fra.FRATABLEVARLIST, line);
  }
  // The numbers now exist as text in FRATABLEVARLIST, so the temporary list can go.
  FreeSetupValueList(&values);
  return 0;
}

// Reads the layout used from version 404 on. It has 8 limits and 6 options, and its table is
// already a text list, so it needs no conversion.
int ReadFra() {
  uint8_t r[296];
  if (!gLegacyFile.Read(r, sizeof r)) return 620;
  FraSetup& fra = gFraSetup;
  fra.STATUS = I(r, 0);
  T(r, 4, 64, fra.VNAME, sizeof fra.VNAME);
  fra.TYPE = I(r, 68), fra.NPTS = I(r, 72), fra.NOSAVETS = I(r, 76);
  fra.VSWEEP0 = D(r, 80), fra.VSWEEP1 = D(r, 88), fra.VSWEEP2 = D(r, 96);
  for (unsigned i = 0; i < 8; i++) fra.VLIMS[i] = D(r, 104 + 8 * i);
  for (unsigned i = 0; i < 6; i++) fra.VOPTS[i] = D(r, 168 + 8 * i);
  T(r, 228, 64, fra.NODE1, sizeof fra.NODE1);
  // A failed list gives its nonzero result to ReadGroup as the error code.
  return ReadLegacyVarList(gLegacyFile, &fra.FRATABLEVARLIST, "FRAVALSTART", true);
}

// Reads two records, each followed by its own lists: first the DC sweep with two value lists, then
// the second step sweep with one.
int ReadSecondSweeps() {
  uint8_t dc[36];
  if (!gLegacyFile.Read(dc, sizeof dc)) return 630;
  gDcSetup.SWEEP2 = I(dc, 0), gDcSetup.NPTSDEC = I(dc, 4), gDcSetup.NPTSDEC2 = I(dc, 8);
  if (ReadLegacyValueList(gLegacyFile, &gDcSetup.DCOTHERDATA1LIST, "DCSETVAL1START", true) != 0 ||
      ReadLegacyValueList(gLegacyFile, &gDcSetup.DCOTHERDATA2LIST, "DCSETVAL2START", true) != 0)
    return 1;
  uint8_t r[184];
  if (!gLegacyFile.Read(r, sizeof r)) return 631;
  StepSetup& step = gStepSetup;
  step.STATUS2 = I(r, 0);
  T(r, 8, 64, step.VARTYPE2, sizeof step.VARTYPE2);
  T(r, 72, 64, step.VAR2, sizeof step.VAR2);
  step.TYPE2 = I(r, 136), step.NPTS2 = I(r, 140);
  step.VSWEEP20 = D(r, 144), step.VSWEEP21 = D(r, 152), step.VSWEEP22 = D(r, 160);
  return ReadLegacyValueList(gLegacyFile, &step.STEP2VALUESLIST, "STEP2VALSTART", true);
}

// Reads the group strictly from front to back and returns 0 or the first error code. Setup globals
// are filled along the way, so after a failure they are incomplete until the caller resets them.
int ReadGroup() {
  int code = 0;
  if (!Marker(">SIMSET BLOCK<", 410, 411, &code)) return code;
  int version = 0;
  // Versions 400 to 409 are accepted; 406 to 409 are read just like 405.
  if (!gLegacyFile.ReadInt32(&version) || version < 400 || version > 409) {
    ShowInfoMessage("Simulation setup data format %d not supported by this version", version);
    return 421;
  }
  if (!gLegacyFile.Skip(4)) return 422;
  uint8_t record[FIXED_RECORD_BYTES];
  if (!gLegacyFile.Read(record, sizeof record)) return 424;
  ConvertFixedRecord(record);
  if (ReadLegacyVarList(gLegacyFile, &gOpSetup.OPSENSVARLIST, "OPVARSTART", true) != 0 ||
      ReadLegacyVarList(gLegacyFile, &gFourSetup.FOURVARLIST, "FOURVARSTART", true) != 0 ||
      ReadLegacyValueList(gLegacyFile, &gTempSetup.TEMPVALUESLIST, "TEMPVALSTART", true) != 0 ||
      ReadLegacyValueList(gLegacyFile, &gStepSetup.STEPVALUESLIST, "STEPVALSTART", true) != 0 ||
      ReadLegacyVarList(gLegacyFile, &gSaveSetup.SAVEVARLIST, "SAVEVARSTART", true) != 0)
    return 1;
  for (PrintSetup& print : gPrintSetups.entries)
    if (ReadLegacyVarList(gLegacyFile, &print.PRINTVARLIST, "PRINTVARSTART", true) != 0) return 1;
  // From the run options only the count is taken; the plot marker must follow at once.
  if (!Marker(">RUNOPT BLOCK<", 451, 452, &code) || !Word(&gRunOptSetup.NOPT, 453, &code)) return code;
  if ((code = ReadGraphs()) != 0) return code;
  if (!Marker(">POST BLOCK<", 600, 601, &code) || !Word(&gPostSetup.STATUS, 602, &code) ||
      !Word(&gPostSetup.SEL, 603, &code) || !Word(&gPostSetup.NCOMM, 604, &code))
    return code;
  // From here on the version decides what follows, and the additions build up. Version 403, for
  // example, has the data output words, TSAVEMIN and the older frequency-response record, but no
  // second sweeps. Reading a part the version lacks would shift everything behind it.
  if (version > 400) {
    if (!Word(&gDataOutOptions.NUMDGT, 610, &code) || !Word(&gDataOutOptions.USERFILE, 611, &code)) return code;
    uint8_t name[512];
    if (!gLegacyFile.Read(name, sizeof name)) return 612;
    TextAt(name, 0, 512, gDataOutOptions.FILENAME, sizeof gDataOutOptions.FILENAME);
  }
  if (version > 401) {
    if (!gLegacyFile.ReadDouble(&gSaveSetup.TSAVEMIN)) return 613;
    // This value is read straight from the stream and not through D, so it needs its own
    // SaneDouble call.
    gSaveSetup.TSAVEMIN = SaneDouble(gSaveSetup.TSAVEMIN);
  }
  // Versions 403 and later have exactly one of the two frequency-response layouts.
  if (version == 403 && (code = ReadOlderFra()) != 0) return code;
  if (version > 403 && (code = ReadFra()) != 0) return code;
  if (version >= 405 && (code = ReadSecondSweeps()) != 0) return code;
  return 0;
}

}  // namespace

int ReadLegacySimsetBlock() {
  // Resetting first matters because older versions leave out whole parts, which would otherwise
  // keep the values of an earlier schematic.
  ResetSimulationSetup();
  const int code = ReadGroup();
  if (code == 0) return 1;
  ShowWarningMessage("Error number %d reading simulation setup", code);
  // Removes what was stored before the error. The position in gLegacyFile is not moved back.
  ResetSimulationSetup();
  return 0;
}
