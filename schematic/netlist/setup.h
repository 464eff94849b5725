// The document's simulation setup and the simulator program a run starts.
#pragma once

extern char gSimulatorProgram[260];
extern const char gBuiltinSimulatorProgram[];  // "vezeZu.exe"

#include "netlist/autoplot.h"
#include "netlist/setuplists.h"
#include <cstddef>
#include "platform/wintypes.h"

struct OpSetup {
  int STATUS, OP, TF;
  char TFOUTVAR[64], TFINVAR[64];
  int SENS;
  SetupVarList OPSENSVARLIST;
};
struct DcSetup {
  int STATUS, SWEEP;
  char VAR1[64];
  double VALUE10, VALUE11, VALUE12;
  int NESTED;
  char VAR2[64];
  double VALUE20, VALUE21, VALUE22;
  int SWEEP2, NPTSDEC, NPTSDEC2;
  SetupValueList DCOTHERDATA1LIST, DCOTHERDATA2LIST;
};
struct AcSetup {
  int STATUS, SWEEP, NPTS;
  double FVALUE0, FVALUE1;
  int NOISE;
  char NOUTVAR[64], NINSRC[64];
  int NINT, DISTO;
  char RLOAD[64];
  int INTER;
  double SKW2, REFPWR, SPW2;
};
struct TranSetup {
  int STATUS;
  double VALUE0, VALUE1, VALUE2, DELAY;
  int UIC;
};
struct FourSetup {
  int STATUS;
  double FREQ;
  int NHARM;
  SetupVarList FOURVARLIST;
};
struct TempSetup {
  int STATUS;
  SetupValueList TEMPVALUESLIST;
};
struct StepSetup {
  int STATUS;
  char VARTYPE[64], VAR[64];
  int TYPE, NPTS;
  double VSWEEP0, VSWEEP1, VSWEEP2;
  SetupValueList STEPVALUESLIST;
  int STATUS2;
  char VARTYPE2[64], VAR2[64];
  int TYPE2, NPTS2;
  double VSWEEP20, VSWEEP21, VSWEEP22;
  SetupValueList STEP2VALUESLIST;
};
struct McSetup {
  int STATUS, CASES, SEED, NSTAT, SIZE;
};
struct BiasSetup {
  int STATUS, SAVELOAD, ANLYS, NOSUBCKT;
  double VALUE;
  char FILENAME[256];
};
struct SaveSetup {
  int STATUS, MODE, VONLY, NOSUBCKT, COMMAND, FMT;
  SetupVarList SAVEVARLIST;
  double TSAVEMIN;
};
struct PrintSetup {
  int STATUS, ANLYS;
  SetupVarList PRINTVARLIST;
};
constexpr int PRINT_SETUP_COUNT = 5;
struct PrintSetups {
  int PRINTSTATUS, PRINTSEL;
  PrintSetup entries[PRINT_SETUP_COUNT];
};
struct AlterSetup {
  int STATUS;
};
struct WcSetup {
  int STATUS, IOPT;
};
struct PostSetup {
  int STATUS, SEL, NCOMM;
};
struct RunOptSetup {
  int NOPT, SEL;
};
struct DataOutOptions {
  int NUMDGT, MAXCOL, USERFILE;
  char FILENAME[512];
};
struct FraSetup {
  int STATUS;
  char VNAME[64];
  int TYPE, NPTS, NOSAVETS;
  double VSWEEP0, VSWEEP1, VSWEEP2;
  int vlimsCount;
  double VLIMS[8];
  double VOPTS[6];
  SetupVarList FRATABLEVARLIST;
  char NODE1[64], NODE2[64];
  double AXISDB[3];
  double AXISPHASE[3];
};

extern int gAnalysisStatus;
extern OpSetup gOpSetup;
extern DcSetup gDcSetup;
extern AcSetup gAcSetup;
extern TranSetup gTranSetup;
extern FourSetup gFourSetup;
extern TempSetup gTempSetup;
extern StepSetup gStepSetup;
extern McSetup gMcSetup;
extern BiasSetup gBiasSetup;
extern SaveSetup gSaveSetup;
extern PrintSetups gPrintSetups;
extern AlterSetup gAlterSetup;
extern WcSetup gWcSetup;
extern PostSetup gPostSetup;
extern RunOptSetup gRunOptSetup;
extern DataOutOptions gDataOutOptions;
extern FraSetup gFraSetup;

// List helpers. ClearSetupList* forget the entries without releasing them.
void ClearSetupList(SetupValueList* list);
void ClearSetupList(SetupVarList* list);
void FreeSetupVarList(SetupVarList* list);
void FreeSetupValueList(SetupValueList* list);
// Appends a copy of text (null or empty: a null entry); grows by 16. 1, or 0 when memory failed.
int AppendSetupVar(SetupVarList* list, const char* text);
int AppendSetupValue(SetupValueList* list, double value);

// Lists from and to the text of dialog fields. The text helpers do the work; the field functions
// read or show an edit control of a dialog (a field that was not modified is not read).
// Words separated by blanks: the list is released first and filled with copies of the words.
int SetVarListFromText(SetupVarList* list, const char* text);
// Every line's words appended (lines separated by CR LF or LF, each cut to 255 characters).
int SetVarListFromLines(SetupVarList* list, const char* text);
// Words parsed as engineering numbers; words that are no number are dropped.
int SetValueListFromText(SetupValueList* list, const char* text);
// The entries joined by single blanks, at most 255 characters.
void FormatVarListField(const SetupVarList* list, char* out, size_t size);
// The entries joined by blanks, a CR LF whenever a line reaches width - 5 characters.
void FormatVarListWrapped(const SetupVarList* list, int width, char* out, size_t size);
// The values as "%G " one after another until the text holds 256 characters.
void FormatValueListField(const SetupValueList* list, char* out, size_t size);
int ReadVarListField(HWND window, int id, SetupVarList* list);
int ReadVarListLines(HWND window, int id, SetupVarList* list);
int ReadValueListField(HWND window, int id, SetupValueList* list);
void ShowVarListField(HWND window, int id, const SetupVarList* list);
void ShowVarListWrapped(HWND window, int id, const SetupVarList* list, int width);
void ShowValueListField(HWND window, int id, const SetupValueList* list);

// Single-section resets: release the section's lists and set its defaults.
void ResetOpSetup();
void ResetBiasSetup();
void ResetDcSetup();
void ResetTranSetup();
void ResetFourSetup();
void ResetAcSetup();
void ResetTempSetup();
void ResetStepSetup();
void ResetMcSetup();
void ResetWcSetup();
void ResetSaveSetup();  // TSAVEMIN kept
void ResetFraSetup();
void ResetPrintSetups();

// Start-up: zeroes the setup records without freeing anything.
void InitSimulationSetup();
// Start-up load, New and before a read: frees the setup lists and sets the defaults.
void ResetSimulationSetup();
// gSimulatorProgram from the chosen engine (0 built-in, 1 XSPICE, 2 LTspice, 3 user command).
void SelectSimulatorProgram();
// Clears the flag that makes the next run ask to confirm the simulator.
void MarkSimulatorChosen();
extern int gConfirmSimulatorBeforeRun;
