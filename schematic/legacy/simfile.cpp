// The companion setup file (.SIM) of the oldest schematics: three record layouts brought into the
// 7.0 layout, ten tagged lists and the 7.0 autoplot entries, converted into the current setup.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/documents.h"
#include "core/messages.h"
#include "core/strings.h"
#include "legacy/legacyfile.h"
#include "legacy/legacyio.h"
#include "legacy/simsetlists.h"
#include "netlist/setup.h"

using namespace legacy;

namespace {

// Both older layouts are widened to this size too, so ConvertRecord needs just one set of offsets.
constexpr int RECORD_70_BYTES = 2560;
// The last copy in WidenRecord ends exactly here: 0x3A6 + 76 is 1010, just as 0x1EA + 76 is 566
// for versions below 200.
constexpr int RECORD_200_BYTES = 1010;
constexpr int RECORD_100_BYTES = 566;
constexpr int AUTOPLOT_ENTRY_BYTES = 22;

// Holds one 7.0 entry between reading and conversion. The names in variables belong to the entry
// until ConvertLegacyPlot hands them to a plot; ReadLegacySetupFile frees what is left.
struct AutoplotEntry {
  int enable, type, analysis, plot, log;
  char xvar[64];
  SetupVarList variables;
};

// The file being read: a stream of its own, so that a schematic being read stays untouched.
Stream gSetupFile;

int S(const uint8_t* r, unsigned o) { return Int16At(r, o); }
// The record is packed, with doubles at offsets such as 0x076 (118) that are not multiples of 8,
// so fields are fetched by byte offset. SaneDouble is applied here for every number of the record.
double D(const uint8_t* r, unsigned o) { return SaneDouble(DoubleAt(r, o)); }
void T(const uint8_t* r, unsigned o, char* out, unsigned outSize) { TextAt(r, o, 32, out, outSize); }

// An empty path counts as absent without an attempt to open it.
bool CanOpen(const char* path) {
  FILE* file = path[0] != '\0' ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// The two older layouts widened into the 7.0 layout: absent fields read as zero.
void WidenRecord(int version, const uint8_t* old, uint8_t* record) {
  // Clearing must come first because the copies leave holes. Below version 200, VARTYPE at 0x1A2
  // and the step's NPTS and sweep values at 0x1E4 to 0x1FD receive nothing.
  std::memset(record, 0, RECORD_70_BYTES);
  if (version < 200) {
    // Offsets agree up to 0x1A2. The old layout has no VARTYPE there, so VAR and TYPE each move up
    // by its 32 bytes.
    std::memcpy(record, old, 0x1A2);
    std::memcpy(record + 0x1C2, old + 0x1A2, 32);    // VAR
    std::memcpy(record + 0x1E2, old + 0x1C2, 2);     // TYPE
    std::memcpy(record + 0x1FE, old + 0x1C4, 8);     // STEPVALUESLIST header
    std::memcpy(record + 0x206, old + 0x1CC, 10);    // Monte Carlo
    std::memcpy(record + 0x214, old + 0x1DA, 16);    // save section
    std::memcpy(record + 0x926, old + 0x1EA, 76);    // print section and autoplot words
  } else {
    // Here the offsets agree up to 0x226 and only the print section lies elsewhere. Its 76 bytes
    // end at 0x972, just before the alter word, which ReadSetup fills in.
    std::memcpy(record, old, 0x226);
    std::memcpy(record + 0x926, old + 0x3A6, 76);
  }
}

// Fills the fixed fields only; the lists follow the record in the file. Members without a field
// here, such as COMMAND and FMT of the save setup, keep what ResetSimulationSetup gave them.
void ConvertRecord(const uint8_t* r) {
  gAnalysisStatus = S(r, 0x000);
  gOpSetup.STATUS = S(r, 0x002), gOpSetup.OP = S(r, 0x004), gOpSetup.TF = S(r, 0x006);
  T(r, 0x008, gOpSetup.TFOUTVAR, sizeof gOpSetup.TFOUTVAR);
  T(r, 0x028, gOpSetup.TFINVAR, sizeof gOpSetup.TFINVAR);
  gOpSetup.SENS = S(r, 0x048);
  DcSetup& dc = gDcSetup;
  dc.STATUS = S(r, 0x052), dc.SWEEP = S(r, 0x054);
  T(r, 0x056, dc.VAR1, sizeof dc.VAR1);
  dc.VALUE10 = D(r, 0x076), dc.VALUE11 = D(r, 0x07E), dc.VALUE12 = D(r, 0x086);
  dc.NESTED = S(r, 0x08E);
  T(r, 0x090, dc.VAR2, sizeof dc.VAR2);
  dc.VALUE20 = D(r, 0x0B0), dc.VALUE21 = D(r, 0x0B8), dc.VALUE22 = D(r, 0x0C0);
  AcSetup& ac = gAcSetup;
  ac.STATUS = S(r, 0x0C8), ac.SWEEP = S(r, 0x0CA), ac.NPTS = S(r, 0x0CC);
  ac.FVALUE0 = D(r, 0x0CE), ac.FVALUE1 = D(r, 0x0D6);
  ac.NOISE = S(r, 0x0DE);
  T(r, 0x0E0, ac.NOUTVAR, sizeof ac.NOUTVAR);
  T(r, 0x100, ac.NINSRC, sizeof ac.NINSRC);
  ac.NINT = S(r, 0x120), ac.DISTO = S(r, 0x122);
  T(r, 0x124, ac.RLOAD, sizeof ac.RLOAD);
  ac.INTER = S(r, 0x144);
  ac.SKW2 = D(r, 0x146), ac.REFPWR = D(r, 0x14E), ac.SPW2 = D(r, 0x156);
  TranSetup& tran = gTranSetup;
  tran.STATUS = S(r, 0x15E);
  tran.VALUE0 = D(r, 0x160), tran.VALUE1 = D(r, 0x168), tran.VALUE2 = D(r, 0x170), tran.DELAY = D(r, 0x178);
  tran.UIC = S(r, 0x180);
  gFourSetup.STATUS = S(r, 0x182), gFourSetup.FREQ = D(r, 0x184), gFourSetup.NHARM = S(r, 0x18C);
  gTempSetup.STATUS = S(r, 0x196);
  StepSetup& step = gStepSetup;
  step.STATUS = S(r, 0x1A0);
  T(r, 0x1A2, step.VARTYPE, sizeof step.VARTYPE);
  T(r, 0x1C2, step.VAR, sizeof step.VAR);
  step.TYPE = S(r, 0x1E2), step.NPTS = S(r, 0x1E4);
  step.VSWEEP0 = D(r, 0x1E6), step.VSWEEP1 = D(r, 0x1EE), step.VSWEEP2 = D(r, 0x1F6);
  McSetup& mc = gMcSetup;
  mc.STATUS = S(r, 0x206), mc.CASES = S(r, 0x208), mc.SEED = S(r, 0x20A), mc.NSTAT = S(r, 0x20C), mc.SIZE = S(r, 0x20E);
  SaveSetup& save = gSaveSetup;
  save.STATUS = S(r, 0x214), save.MODE = S(r, 0x216), save.VONLY = S(r, 0x218), save.NOSUBCKT = S(r, 0x21A);
  gPrintSetups.PRINTSTATUS = S(r, 0x926), gPrintSetups.PRINTSEL = S(r, 0x928);
  // Entries are 12 bytes apart, so entry 2 has its words at 0x942 and 0x944.
  for (unsigned i = 0; i < PRINT_SETUP_COUNT; i++) {
    gPrintSetups.entries[i].STATUS = S(r, 0x92A + 12 * i);
    gPrintSetups.entries[i].ANLYS = S(r, 0x92C + 12 * i);
  }
  gAlterSetup.STATUS = S(r, 0x972);
  gWcSetup.STATUS = S(r, 0x97A);
}

}  // namespace

// Adds one autoplot entry to the current graph: 1 when a plot was added.
int ConvertLegacyPlot(AutoplotEntry* entry) {
  // NGRAPH must be at least 1 here; ConvertAutoplot sets it before the first call.
  GraphSetup& graph = gAutoplotSetup.graphs[gAutoplotSetup.NGRAPH - 1];
  if (entry->enable == 1) graph.STATUS = 1;
  // These settings are written even when no plot follows, so in a shared graph the last entry
  // decides. STATUS differs: one enabled entry turns it on and a later one does not turn it off.
  graph.ANLYS = entry->analysis;
  graph.TYPE = entry->type;
  graph.LOG = entry->log;
  if (entry->xvar[0] != '\0') CopyText(graph.XVAR, entry->xvar, sizeof graph.XVAR);
  if (entry->variables.count == 0) return 0;
  if (!ReserveGraphPlots(&graph, graph.NPLOT + 1)) return 0;
  PlotSetup& plot = graph.plots[graph.NPLOT];
  ClearPlotSetup(&plot);
  plot.STATUS = entry->enable;
  plot.PLOT = entry->plot;
  // The list changes owner without copying its names. Emptying the entry's copy keeps the final
  // cleanup from freeing names that the plot now uses.
  plot.PLOTVARLIST = entry->variables;
  entry->variables = SetupVarList{};
  // A name is added only while the text has at most 63 characters, so the worst case is 63 + 255 +
  // a space + the terminator = 320 bytes, within the 322 reserved.
  char description[64 + 256 + 2] = "";
  for (int i = 0; i < plot.PLOTVARLIST.count; i++) {
    const char* name = plot.PLOTVARLIST.items[i];
    if (std::strlen(description) > 63) break;
    std::strncat(description, name != nullptr ? name : "", 255);
    std::strcat(description, " ");
  }
  CopyText(plot.DESCR, description, sizeof plot.DESCR);
  return 1;
}

namespace {

void ConvertAutoplot(int status, std::vector<AutoplotEntry>& entries) {
  // Without entries the graphs stay as reset and the status word is dropped.
  if (entries.empty()) return;
  gAutoplotSetup.STATUS = status;
  gAutoplotSetup.SEL = 0;
  gAutoplotSetup.NGRAPH = 1;
  ResetGraphSetup(&gAutoplotSetup.graphs[0]);
  const AutoplotEntry* opener = &entries[0];
  for (size_t i = 0; i < entries.size(); i++) {
    AutoplotEntry& entry = entries[i];
    if (i > 0) {
      // The comparison is with the entry that opened the graph, and only type 0 can share. With
      // one analysis and types 0, 0, 1, 0, the first two share graph 1, the third opens graph 2
      // and the fourth graph 3.
      const bool joins = entry.analysis == opener->analysis && entry.type == opener->type && entry.type == 0;
      if (!joins) {
        // Reaching the limit is not an error: the graphs so far are kept, and the caller frees the
        // lists of the remaining entries.
        if (gAutoplotSetup.NGRAPH >= MAX_AUTOPLOT_GRAPHS) {
          ShowInfoMessage("Number of saved ver. 7.0 autoplot setups exceed new format");
          return;
        }
        gAutoplotSetup.NGRAPH++;
        ResetGraphSetup(&gAutoplotSetup.graphs[gAutoplotSetup.NGRAPH - 1]);
        opener = &entry;
      }
    }
    GraphSetup& graph = gAutoplotSetup.graphs[gAutoplotSetup.NGRAPH - 1];
    if (entry.xvar[0] != '\0') CopyText(graph.XVAR, entry.xvar, sizeof graph.XVAR);
    // NPLOT grows only after success, so an entry without variables leaves no empty plot behind.
    if (ConvertLegacyPlot(&entry) == 1) graph.NPLOT++;
  }
}

int ReadEntries(int n, std::vector<AutoplotEntry>& entries) {
  if (n <= 0) return 0;
  // Each entry takes at least its record, name length, tag and count.
  if (!gSetupFile.Holds(n, AUTOPLOT_ENTRY_BYTES + 2 + 16 + 2)) return 1;
  // The size check above comes before this allocation, so a damaged count cannot ask for entries
  // the file has no room for.
  entries.resize(static_cast<size_t>(n));
  for (AutoplotEntry& entry : entries) {
    entry = AutoplotEntry{};
    uint8_t record[AUTOPLOT_ENTRY_BYTES] = {};
    gSetupFile.Read(record, sizeof record);
    entry.enable = Int16At(record, 0), entry.type = Int16At(record, 2), entry.analysis = Int16At(record, 4);
    entry.plot = Int16At(record, 6), entry.log = Int16At(record, 8);
    int length = 0;
    gSetupFile.ReadInt16(&length);
    if (length < 0) return 1;
    if (length > 0) {
      // The stored length leaves out the terminator: a length of 4 is followed by 5 bytes, while a
      // length of 0 has no text at all.
      if (!gSetupFile.Holds(length + 1, 1)) return 1;
      std::vector<uint8_t> name(static_cast<size_t>(length) + 1);
      gSetupFile.Read(name.data(), name.size());
      TextAt(name.data(), 0, name.size(), entry.xvar, sizeof entry.xvar);
    }
    if (ReadLegacyVarList(gSetupFile, &entry.variables, "PLOTVARSTART", false) != 0) return 1;
  }
  return 0;
}

int ReadSetup(const char* path, std::vector<AutoplotEntry>& entries) {
  char identification[16];
  if (!gSetupFile.Read(identification, sizeof identification)) return 10;
  // Only the first 8 of the 16 bytes are compared, so the text needs no terminator.
  if (std::strncmp(identification, "SIMSETUP", 8) != 0) {
    ShowErrorMessage(0, "%s not a valid setup file", path);
    return 11;
  }
  int version = 0, second = 0;
  if (!gSetupFile.ReadInt16(&version)) return 20;
  // This failure is kept while an older record is still read, and the first code wins. A short 7.0
  // record returns 24 regardless.
  int remembered = gSetupFile.ReadInt16(&second) ? 0 : 21;
  uint8_t record[RECORD_70_BYTES];
  if (version < 300) {
    const int size = version < 200 ? RECORD_100_BYTES : RECORD_200_BYTES;
    uint8_t old[RECORD_200_BYTES] = {};
    if (!gSetupFile.Read(old, static_cast<size_t>(size)) && remembered == 0) remembered = version < 200 ? 22 : 23;
    WidenRecord(version, old, record);
    // The older layouts have no worst-case or alter words: the alter section follows its file.
    record[0x97A] = 0xFF, record[0x97B] = 0xFF;
    const int alter = CanOpen(gCompanionNames.alterFile) ? 1 : -1;
    // The word is stored low byte first: 1 becomes 01 00 and -1 becomes FF FF.
    record[0x972] = static_cast<uint8_t>(alter & 0xFF), record[0x973] = static_cast<uint8_t>((alter >> 8) & 0xFF);
  } else if (!gSetupFile.Read(record, sizeof record)) {
    return 24;
  }
  if (remembered != 0) return remembered;
  ConvertRecord(record);
  SetupVarList* names[] = {&gOpSetup.OPSENSVARLIST, &gFourSetup.FOURVARLIST};
  // The lists are read in file order, and the first failure ends the chain since the position
  // after it is no longer known.
  if (ReadLegacyVarList(gSetupFile, names[0], "OPVARSTART", false) != 0 ||
      ReadLegacyVarList(gSetupFile, names[1], "FOURVARSTART", false) != 0 ||
      ReadLegacyValueList(gSetupFile, &gTempSetup.TEMPVALUESLIST, "TEMPVALSTART", false) != 0 ||
      ReadLegacyValueList(gSetupFile, &gStepSetup.STEPVALUESLIST, "STEPVALSTART", false) != 0 ||
      ReadLegacyVarList(gSetupFile, &gSaveSetup.SAVEVARLIST, "SAVEVARSTART", false) != 0)
    return 1;
  for (PrintSetup& print : gPrintSetups.entries)
    if (ReadLegacyVarList(gSetupFile, &print.PRINTVARLIST, "PRINTVARSTART", false) != 0) return 1;
  const int code = ReadEntries(Int16At(record, 0x968), entries);
  if (code != 0) return code;
  // Conversion waits until every entry has been read.
  ConvertAutoplot(Int16At(record, 0x966), entries);
  return 0;
}

}  // namespace

int ReadLegacySetupFile(const char* path) {
  ResetSimulationSetup();
  // A missing file is no error: the result is 0 without a warning, and the setup holds its reset
  // values.
  if (path == nullptr || path[0] == '\0' || !gSetupFile.Load(path)) return 0;
  std::vector<AutoplotEntry> entries;
  const int code = ReadSetup(path, entries);
  // This runs after failure as well, when entries may be partly filled. Lists already handed to
  // plots are empty by now.
  for (AutoplotEntry& entry : entries) FreeSetupVarList(&entry.variables);
  gSetupFile.Close();
  if (code == 0) return 1;
  ShowWarningMessage("Error code %d reading simulation setup 7.0 format file:\n%s", code, path);
  // A failure can come after many fields were stored, so the second reset removes the
  // half-converted setup.
  ResetSimulationSetup();
  return 0;
}
