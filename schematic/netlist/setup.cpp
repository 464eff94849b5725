// Simulation setup: the analyses, outputs and switches of the open document, their defaults and
// list helpers, and the choice of simulator program.
#include "netlist/setup.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "core/messages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "platform/winuser.h"

// Keeps the simulation settings of the open document in global structures and turns their lists
// into dialog text and back. InitSimulationSetup empties the lists without freeing them;
// ResetSimulationSetup frees what they hold, puts the defaults in and can be repeated. Lists grow
// through AppendSetupVar and AppendSetupValue. The Show functions format a list into a dialog
// control, and the Read functions parse the control again only after an edit, replacing the whole
// list. SelectSimulatorProgram copies the command of the chosen engine into gSimulatorProgram.
char gSimulatorProgram[260] = "";
const char gBuiltinSimulatorProgram[] = "vezeZu.exe";
int gConfirmSimulatorBeforeRun = 1;

int gAnalysisStatus = 0;
OpSetup gOpSetup;
DcSetup gDcSetup;
AcSetup gAcSetup;
TranSetup gTranSetup;
FourSetup gFourSetup;
TempSetup gTempSetup;
StepSetup gStepSetup;
McSetup gMcSetup;
BiasSetup gBiasSetup;
SaveSetup gSaveSetup;
PrintSetups gPrintSetups;
AlterSetup gAlterSetup;
WcSetup gWcSetup;
PostSetup gPostSetup;
RunOptSetup gRunOptSetup;
DataOutOptions gDataOutOptions;
FraSetup gFraSetup;

// Forgets the array without freeing it, so it suits a list that owns nothing yet or whose memory
// has just been released.
void ClearSetupList(SetupValueList* list) {
  list->count = 0;
  list->capacity = 0;
  list->items = nullptr;
}

void ClearSetupList(SetupVarList* list) {
  list->count = 0;
  list->capacity = 0;
  list->items = nullptr;
}

// The loop runs to capacity, not count, which works because AppendSetupVar sets the unused slots
// to null. The list ends up empty and can be filled again.
void FreeSetupVarList(SetupVarList* list) {
  if (list->items != nullptr) {
    for (int i = 0; i < list->capacity; i++) FreeIfNotNull(list->items[i]);
    FreeIfNotNull(list->items);
  }
  ClearSetupList(list);
}

// The numbers lie in the array itself, so one release is enough.
void FreeSetupValueList(SetupValueList* list) {
  FreeIfNotNull(list->items);
  ClearSetupList(list);
}

// Stores a copy of text. A null or empty text still takes a slot, as a null entry, so readers have
// to allow for null. Returns 0 when memory is short, with the earlier entries intact.
int AppendSetupVar(SetupVarList* list, const char* text) {
  if (list->items == nullptr || list->count >= list->capacity) {
    // Room grows by 16: the 17th entry takes the capacity from 16 to 32. The new array is made
    // before the old one is released, so a failure loses no entries.
    const int capacity = list->capacity + 16;
    auto** items = static_cast<char**>(AllocateMemory(static_cast<int>(sizeof(char*)) * capacity, 0));
    if (items == nullptr) return 0;
    for (int i = 0; i < capacity; i++) items[i] = nullptr;
    for (int i = 0; i < list->count && list->items != nullptr; i++) items[i] = list->items[i];
    // The strings now belong to the new array, so only the old pointer array is released.
    FreeIfNotNull(list->items);
    list->items = items;
    list->capacity = capacity;
  }
  char* copy = nullptr;
  if (text != nullptr && text[0] != '\0') {
    copy = DuplicateString(text);
    if (copy == nullptr) return 0;
  }
  list->items[list->count++] = copy;
  return 1;
}

// Grows like AppendSetupVar, but slots past count are not filled in, because freeing this list
// does not look at its items.
int AppendSetupValue(SetupValueList* list, double value) {
  if (list->items == nullptr || list->count >= list->capacity) {
    const int capacity = list->capacity + 16;
    auto* items = static_cast<double*>(AllocateMemory(static_cast<int>(sizeof(double)) * capacity, 0));
    if (items == nullptr) return 0;
    for (int i = 0; i < list->count && list->items != nullptr; i++) items[i] = list->items[i];
    FreeIfNotNull(list->items);
    list->items = items;
    list->capacity = capacity;
  }
  list->items[list->count++] = value;
  return 1;
}

void ResetOpSetup() {
  FreeSetupVarList(&gOpSetup.OPSENSVARLIST);
  gOpSetup.STATUS = -1;
  gOpSetup.OP = 0;
  gOpSetup.TF = 0;
  gOpSetup.TFOUTVAR[0] = '\0';
  gOpSetup.TFINVAR[0] = '\0';
  gOpSetup.SENS = 0;
}

void ResetBiasSetup() {
  gBiasSetup.STATUS = -1;
  gBiasSetup.SAVELOAD = 0;
  gBiasSetup.ANLYS = 0;
  gBiasSetup.NOSUBCKT = 0;
  gBiasSetup.VALUE = 0.0;
  gBiasSetup.FILENAME[0] = '\0';
}

void ResetDcSetup() {
  FreeSetupValueList(&gDcSetup.DCOTHERDATA1LIST);
  FreeSetupValueList(&gDcSetup.DCOTHERDATA2LIST);
  gDcSetup.STATUS = -1;
  gDcSetup.SWEEP = 0;
  gDcSetup.VAR1[0] = '\0';
  gDcSetup.VALUE10 = gDcSetup.VALUE11 = gDcSetup.VALUE12 = 0.0;
  gDcSetup.NESTED = 0;
  gDcSetup.VAR2[0] = '\0';
  gDcSetup.VALUE20 = gDcSetup.VALUE21 = gDcSetup.VALUE22 = 0.0;
  gDcSetup.SWEEP2 = 0;
  gDcSetup.NPTSDEC = 0;
  gDcSetup.NPTSDEC2 = 0;
}

void ResetTranSetup() {
  gTranSetup.STATUS = -1;
  gTranSetup.VALUE0 = 0.0;
  gTranSetup.VALUE1 = 0.0;
  // These two start as UNSET_VALUE rather than 0.0, so code that reads them has to test for the
  // marker before using the number.
  gTranSetup.VALUE2 = UNSET_VALUE;
  gTranSetup.DELAY = UNSET_VALUE;
  gTranSetup.UIC = 0;
}

void ResetFourSetup() {
  FreeSetupVarList(&gFourSetup.FOURVARLIST);
  gFourSetup.STATUS = -1;
  gFourSetup.FREQ = UNSET_VALUE;
  gFourSetup.NHARM = 9;
}

void ResetAcSetup() {
  gAcSetup.STATUS = -1;
  gAcSetup.SWEEP = 0;
  gAcSetup.NPTS = 10;
  gAcSetup.FVALUE0 = UNSET_VALUE;
  gAcSetup.FVALUE1 = UNSET_VALUE;
  gAcSetup.NOISE = 0;
  gAcSetup.NOUTVAR[0] = '\0';
  gAcSetup.NINSRC[0] = '\0';
  gAcSetup.NINT = 0;
  gAcSetup.DISTO = 0;
  gAcSetup.RLOAD[0] = '\0';
  gAcSetup.INTER = 0;
  gAcSetup.SKW2 = UNSET_VALUE;
  gAcSetup.REFPWR = UNSET_VALUE;
  gAcSetup.SPW2 = UNSET_VALUE;
}

void ResetTempSetup() {
  FreeSetupValueList(&gTempSetup.TEMPVALUESLIST);
  gTempSetup.STATUS = -1;
}

// Both sweeps are reset, each with its own status and value list.
void ResetStepSetup() {
  FreeSetupValueList(&gStepSetup.STEPVALUESLIST);
  FreeSetupValueList(&gStepSetup.STEP2VALUESLIST);
  gStepSetup.STATUS = -1;
  gStepSetup.VARTYPE[0] = '\0';
  gStepSetup.VAR[0] = '\0';
  gStepSetup.TYPE = 0;
  gStepSetup.NPTS = 1;
  gStepSetup.VSWEEP0 = gStepSetup.VSWEEP1 = gStepSetup.VSWEEP2 = 0.0;
  gStepSetup.STATUS2 = -1;
  gStepSetup.VARTYPE2[0] = '\0';
  gStepSetup.VAR2[0] = '\0';
  gStepSetup.TYPE2 = 0;
  gStepSetup.NPTS2 = 1;
  gStepSetup.VSWEEP20 = gStepSetup.VSWEEP21 = gStepSetup.VSWEEP22 = 0.0;
}

void ResetMcSetup() { gMcSetup = McSetup{-1, 0, 0, 0, 0}; }

void ResetWcSetup() { gWcSetup = WcSetup{0, 0}; }

// STATUS starts at 1 here, not at the -1 that ResetDcSetup and its like use. With MODE 0
// WriteAutoplotProbeLines writes nothing, since it asks for 2. TSAVEMIN is not touched;
// ResetSimulationSetup clears it separately.
void ResetSaveSetup() {
  FreeSetupVarList(&gSaveSetup.SAVEVARLIST);
  gSaveSetup.STATUS = 1;
  gSaveSetup.MODE = 0;
  gSaveSetup.VONLY = 0;
  gSaveSetup.NOSUBCKT = 1;
  gSaveSetup.COMMAND = 0;
  gSaveSetup.FMT = 0;
}

void ResetFraSetup() {
  FreeSetupVarList(&gFraSetup.FRATABLEVARLIST);
  gFraSetup.STATUS = -1;
  gFraSetup.VNAME[0] = '\0';
  gFraSetup.TYPE = 0;
  gFraSetup.NPTS = 1;
  gFraSetup.NOSAVETS = 0;
  gFraSetup.VSWEEP0 = gFraSetup.VSWEEP1 = gFraSetup.VSWEEP2 = 0.0;
  // The count and the limits are reset together, so no limit of an earlier setup stays behind.
  gFraSetup.vlimsCount = 0;
  for (double& v : gFraSetup.VLIMS) v = UNSET_VALUE;
  for (double& v : gFraSetup.VOPTS) v = UNSET_VALUE;
  gFraSetup.NODE1[0] = '\0';
  gFraSetup.NODE2[0] = '\0';
  for (double& v : gFraSetup.AXISDB) v = UNSET_VALUE;
  for (double& v : gFraSetup.AXISPHASE) v = UNSET_VALUE;
}

void ResetPrintSetups() {
  gPrintSetups.PRINTSTATUS = -1;
  gPrintSetups.PRINTSEL = 0;
  for (int i = 0; i < PRINT_SETUP_COUNT; i++) {
    PrintSetup& entry = gPrintSetups.entries[i];
    FreeSetupVarList(&entry.PRINTVARLIST);
    entry.STATUS = 0;
    // An entry's position decides its analysis, and ANLYS repeats that index. The default names
    // below rely on it: 3 is noise and 4 is distortion.
    entry.ANLYS = i;
  }
  // Noise and distortion start with their usual outputs; a list that cannot be made stays empty.
  static const char* const kNoise[] = {"INOISE", "ONOISE"};
  static const char* const kDistortion[] = {"HD2", "HD3", "SIM2", "DIM2", "DIM3"};
  // AppendSetupVar copies these constant names, so the lists can later be freed like any other.
  for (const char* name : kNoise)
    if (!AppendSetupVar(&gPrintSetups.entries[3].PRINTVARLIST, name)) break;
  for (const char* name : kDistortion)
    if (!AppendSetupVar(&gPrintSetups.entries[4].PRINTVARLIST, name)) break;
}

// The list pointers are dropped, not freed: calling this on filled lists would lose their memory.
void InitSimulationSetup() {
  gAnalysisStatus = 0;
  ClearSetupList(&gOpSetup.OPSENSVARLIST);
  ClearSetupList(&gDcSetup.DCOTHERDATA1LIST);
  ClearSetupList(&gDcSetup.DCOTHERDATA2LIST);
  ClearSetupList(&gFourSetup.FOURVARLIST);
  ClearSetupList(&gTempSetup.TEMPVALUESLIST);
  ClearSetupList(&gStepSetup.STEPVALUESLIST);
  ClearSetupList(&gStepSetup.STEP2VALUESLIST);
  ClearSetupList(&gSaveSetup.SAVEVARLIST);
  ClearSetupList(&gFraSetup.FRATABLEVARLIST);
  gPrintSetups.PRINTSTATUS = 0;
  for (PrintSetup& entry : gPrintSetups.entries) ClearSetupList(&entry.PRINTVARLIST);
  InitAutoplotSetup();
  InitPostSetup();
}

// The resets free each list before setting defaults, so the list pointers must be null or come
// from the append functions.
void ResetSimulationSetup() {
  gAnalysisStatus = 0;
  ResetOpSetup();
  ResetBiasSetup();
  ResetDcSetup();
  ResetTranSetup();
  ResetFourSetup();
  ResetAcSetup();
  ResetTempSetup();
  ResetStepSetup();
  ResetMcSetup();
  ResetWcSetup();
  ResetSaveSetup();
  gSaveSetup.TSAVEMIN = 0.0;
  ResetPrintSetups();
  gAlterSetup.STATUS = -1;
  gRunOptSetup = RunOptSetup{0, 0};
  gDataOutOptions.NUMDGT = 0;
  gDataOutOptions.MAXCOL = 0;
  gDataOutOptions.USERFILE = 0;
  gDataOutOptions.FILENAME[0] = '\0';
  ResetFraSetup();
  ResetAutoplotSetup();
  ResetPostSetup();
}

// An engine number other than 1, 2 or 3 selects the built-in program. The command is copied, up to
// 259 characters of it, so a later change of the settings takes effect only after another call.
void SelectSimulatorProgram() {
  const char* command = gBuiltinSimulatorProgram;
  switch (gSimulatorEngine) {
    case 1: command = gXspiceCommand; break;
    case 2: command = gLtspiceCommand; break;
    case 3: command = gSimulationCommand; break;
    default: break;
  }
  std::snprintf(gSimulatorProgram, sizeof gSimulatorProgram, "%s", command);
}

void MarkSimulatorChosen() { gConfirmSimulatorBeforeRun = 0; }

namespace {

// The longest text taken from or shown in a single-line list field; buffers add one character for
// the terminator.
constexpr int FIELD_TEXT_LIMIT = 255;
// FormatVarListWrapped stops adding entries once its text is longer than this, so the text can run
// over by one entry. ShowVarListWrapped leaves 1024 characters of room for that.
constexpr size_t WRAPPED_TEXT_LIMIT = 9872;

// Calls take(word) for every blank-separated word of text; stops when take returns false.
template <class Take>
void ForEachWord(const char* text, Take take) {
  // Only blanks and tabs separate words, so a line break would become part of a word;
  // SetVarListFromLines cuts the lines apart first.
  const char* p = text != nullptr ? text : "";
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') p++;
    std::string word(start, static_cast<size_t>(p - start));
    if (!take(word)) return;
  }
}

std::string FieldText(const char* text) {
  std::string s = text != nullptr ? text : "";
  if (s.size() > FIELD_TEXT_LIMIT) s.resize(FIELD_TEXT_LIMIT);
  return s;
}

// Protects a list from its own display: a field may show a shortened list or rounded numbers, and
// reading it back unedited would store those.
bool FieldModified(HWND window, int id) { return SendDlgItemMessage(window, id, EM_GETMODIFY, 0, 0) != 0; }

std::string ControlText(HWND window, int id, int size) {
  // One extra character holds the terminator, and the zero fill gives an empty string when the
  // control yields nothing.
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  GetDlgItemText(window, id, buffer.data(), size + 1);
  return buffer.data();
}

}  // namespace

// Replaces the list. The old entries are freed before text is read, so text must not point into
// them. The count returned is lower than the number of words when memory runs short.
int SetVarListFromText(SetupVarList* list, const char* text) {
  FreeSetupVarList(list);
  const std::string field = FieldText(text);
  ForEachWord(field.c_str(), [&](const std::string& word) { return AppendSetupVar(list, word.c_str()) != 0; });
  return list->count;
}

// The limit of 255 characters applies to each line here, not to the whole text. Blank lines add
// nothing: A B, an empty line and then C give three entries.
int SetVarListFromLines(SetupVarList* list, const char* text) {
  FreeSetupVarList(list);
  const char* p = text != nullptr ? text : "";
  // Carries a failed append out of the word loop, so that the remaining lines are dropped too.
  bool ok = true;
  while (ok && *p != '\0') {
    const char* end = p;
    while (*end != '\0' && *end != '\n' && *end != '\r') end++;
    std::string line(p, static_cast<size_t>(end - p));
    if (line.size() > FIELD_TEXT_LIMIT) line.resize(FIELD_TEXT_LIMIT);
    ForEachWord(line.c_str(), [&](const std::string& word) { return ok = AppendSetupVar(list, word.c_str()) != 0; });
    p = end;
    while (*p == '\r' || *p == '\n') p++;
  }
  return list->count;
}

// Words that are not numbers are skipped and do not end the list: 1 2x 3 stores 1 and 3.
int SetValueListFromText(SetupValueList* list, const char* text) {
  FreeSetupValueList(list);
  const std::string field = FieldText(text);
  ForEachWord(field.c_str(), [&](const std::string& word) {
    // The field was cut to 255 characters, so each word fits whole and the parsed length can be
    // compared with the word's own.
    char buffer[FIELD_TEXT_LIMIT + 1];
    CopyText(buffer, word.c_str(), sizeof buffer);
    double value = 0;
    const int used = ParseEngineeringNumber(buffer, &value, 1);
    // A number parses when it takes the whole word, or when a scale suffix was recognised (unit
    // letters may follow it: 10uF); "2x" is no number.
    const bool number = used > 0 && (used == static_cast<int>(word.size()) ||
                                      std::isalpha(static_cast<unsigned char>(buffer[used - 1])) ||
                                      buffer[used - 1] == '%');
    // Returning true goes on with the next word; only a failed append stops the walk.
    if (!number) return true;
    return AppendSetupValue(list, value) != 0;
  });
  return list->count;
}

// The result has at most 255 characters, so a long list is shown only in part and its last name
// may be cut. Null entries count as empty text.
void FormatVarListField(const SetupVarList* list, char* out, size_t size) {
  std::string text;
  for (int i = 0; list->items != nullptr && i < list->count; i++) {
    const char* entry = list->items[i] != nullptr ? list->items[i] : "";
    if (std::strlen(entry) > 256 || text.size() >= 256) break;
    if (!text.empty()) text += ' ';
    text += entry;
  }
  if (text.size() > FIELD_TEXT_LIMIT) text.resize(FIELD_TEXT_LIMIT);
  CopyText(out, text.c_str(), size);
}

void FormatVarListWrapped(const SetupVarList* list, int width, char* out, size_t size) {
  std::string text;
  size_t lineLength = 0;
  // The break comes after the entry that reaches this length, not before it. With width 20 the
  // mark is 15: names of four characters bring the line to 4, 9, 14 and 19, so the fourth ends it.
  // A width of 5 or less puts each non-empty entry on its own line.
  const size_t breakAt = width > 5 ? static_cast<size_t>(width - 5) : 1;
  for (int i = 0; list->items != nullptr && i < list->count && text.size() <= WRAPPED_TEXT_LIMIT; i++) {
    const char* entry = list->items[i] != nullptr ? list->items[i] : "";
    if (lineLength > 0) {
      text += ' ';
      lineLength++;
    }
    text += entry;
    lineLength += std::strlen(entry);
    if (lineLength >= breakAt) {
      // A Windows multi-line edit control needs this pair to start a new line; SetVarListFromLines
      // takes both characters as line ends.
      text += "\r\n";
      lineLength = 0;
    }
  }
  CopyText(out, text.c_str(), size);
}

// %G keeps six significant digits: 1234567 is shown as 1.23457E+06 and 0.000001 as 1E-06. Each
// number is followed by a blank, the last one too.
void FormatValueListField(const SetupValueList* list, char* out, size_t size) {
  std::string text;
  for (int i = 0; list->items != nullptr && i < list->count && text.size() < 256; i++) {
    char number[64];
    std::snprintf(number, sizeof number, "%G ", list->items[i]);
    text += number;
  }
  CopyText(out, text.c_str(), size);
}

// Returns the number of entries whether or not the field was read, so 0 means an empty list and
// not an unedited field.
int ReadVarListField(HWND window, int id, SetupVarList* list) {
  if (!FieldModified(window, id)) return list->count;
  return SetVarListFromText(list, ControlText(window, id, FIELD_TEXT_LIMIT).c_str());
}

// The whole control is fetched, up to 65535 characters, because the length limit is applied line
// by line afterwards.
int ReadVarListLines(HWND window, int id, SetupVarList* list) {
  if (!FieldModified(window, id)) return list->count;
  return SetVarListFromLines(list, ControlText(window, id, 65535).c_str());
}

int ReadValueListField(HWND window, int id, SetupValueList* list) {
  if (!FieldModified(window, id)) return list->count;
  return SetValueListFromText(list, ControlText(window, id, FIELD_TEXT_LIMIT).c_str());
}

void ShowVarListField(HWND window, int id, const SetupVarList* list) {
  char text[FIELD_TEXT_LIMIT + 1];
  FormatVarListField(list, text, sizeof text);
  SetDlgItemText(window, id, text);
}

void ShowVarListWrapped(HWND window, int id, const SetupVarList* list, int width) {
  std::vector<char> text(WRAPPED_TEXT_LIMIT + 1024, '\0');
  FormatVarListWrapped(list, width, text.data(), text.size());
  SetDlgItemText(window, id, text.data());
}

void ShowValueListField(HWND window, int id, const SetupValueList* list) {
  // The formatter adds its last number while the text is still below 256 characters, and a %G
  // number is short, so 512 holds the whole result.
  char text[512];
  FormatValueListField(list, text, sizeof text);
  SetDlgItemText(window, id, text);
}
