/*
 * Turns one buffer model of an IBIS file into a SPICE subcircuit and saves it as a user part.
 * ImportIbisModel runs the dialog, which loads the file and leaves the chosen corner, pin, model
 * and typed name in the global gIbisFile. The naming and writing functions take their choices from
 * there, so they have to run after the dialog and before another file is loaded. The
 * current-voltage tables are copied from the IBIS file itself, which is reopened while the
 * subcircuit is written.
 */
#include "parts/imports/ibisimport.h"

#include <strings.h>

#include <cstring>

#include "core/help.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "parts/commands.h"
#include "parts/imports/ibisreader.h"
#include "parts/imports/importparts.h"
#include "platform/commdlg.h"
#include "platform/winuser.h"

namespace {

constexpr int ID_FILE = 360, ID_PINS = 361, ID_COMPONENT = 362, ID_TYPICAL = 363, ID_MINIMUM = 364, ID_MAXIMUM = 365,
              ID_MODEL_TYPE = 366, ID_LOGIC_OUTPUT = 367, ID_ALL_MODELS = 368, ID_NAME = 369, ID_PIN_COUNT = 185,
              ID_MODEL_COUNT = 186, ID_PIN_MODELS = 204;

// Indexed by chosenCorner. The radio button IDs follow the same order, so ID_TYPICAL +
// chosenCorner is the button of that corner.
const char* const kCornerWords[3] = {"Typical", "Minimum", "Maximum"};

// The corner rule: the chosen corner's value, else the typical one, else the default.
const char* CornerValue(const IbisValue* values, const char* fallback) {
  const int corner = gIbisFile.chosenCorner;
  if (values[corner].given) return values[corner].text;
  // With the maximum chosen and only a typical value given, the typical text is returned; the
  // fallback is used when neither is given.
  if (corner != IBIS_TYPICAL && values[IBIS_TYPICAL].given) return values[IBIS_TYPICAL].text;
  return fallback;
}

// Returns null both when no pin is chosen (-1) and when the index lies outside the current
// component's pins, so callers can test the pointer alone.
const IbisPin* ChosenPin() {
  const IbisFile& f = gIbisFile;
  return f.chosenPin >= 0 && f.chosenPin < f.currentPinCount ? &f.currentPins[f.chosenPin] : nullptr;
}

// The pointers lead into gIbisFile's own text or to literals, so they hold only as long as the
// loaded file data stays unchanged.
struct PackageValues {
  const char* r;
  const char* l;
  const char* c;
  const char* cComp;  // null when none
};

PackageValues GetIbisPackageValues(const IbisModel& m) {
  const IbisPackage& p = gIbisFile.currentPackage;
  PackageValues v{CornerValue(p.rPkg, "0"), CornerValue(p.lPkg, "0"), CornerValue(p.cPkg, "0"), CornerValue(m.cComp, nullptr)};
  // Values given for the chosen pin replace the package's one by one: a pin with only rPin given
  // still takes l and c from the package. Pin values have no corners.
  if (const IbisPin* pin = ChosenPin()) {
    if (pin->rPin.given) v.r = pin->rPin.text;
    if (pin->lPin.given) v.l = pin->lPin.text;
    if (pin->cPin.given) v.c = pin->cPin.text;
  }
  return v;
}

// The results are slopes in volts per second; the default 10E9 is 10 V per ns.
void GetIbisRampValues(const IbisModel& m, const char** rise, const char** fall) {
  *rise = CornerValue(m.dvdtRise, "10E9");
  *fall = CornerValue(m.dvdtFall, "10E9");
}

// Copies one table as "+ voltage, current" continuation lines. It moves the shared read position
// of gIbisFile.file and overwrites gIbisFile.line, so the file must be open and two tables cannot
// be read in turns.
void WriteIbisTableRows(std::FILE* out, const IbisModel& m, const char* section) {
  if (!SeekIbisModelSection(m.bodyStart, section)) return;
  const int corner = gIbisFile.chosenCorner;
  char words[9][64];
  while (ReadIbisLine() >= 0) {
    // The next bracketed keyword ends the table.
    if (gIbisFile.line[0] == '[') break;
    const int n = SplitIbisRow(gIbisFile.line, words);
    if (n < 2) continue;
    // words[0] is the voltage and words[1] the typical current, so corner 2 needs four words and
    // takes words[3]. A shorter row falls back to the typical column.
    const char* current = n >= corner + 2 ? words[corner + 1] : words[1];
    // A row without a number in the column taken is left out, since NA cannot stand in a TABLE
    // list.
    if (std::strcmp(current, "NA") == 0) continue;
    std::fprintf(out, "+ %s, %s\n", words[0], current);
  }
}

struct TableKind {
  const char* head;
  const char* close;
};

// The head ends in "TABLE {V(1,2)} =", which the rows continue with their leading "+". If the
// section cannot be reached, head and close are still written around no rows; WriteIbisSubcircuit
// then turns the result into -1 when errorFlag is set.
void WriteTable(std::FILE* out, const IbisModel& m, const TableKind& kind, const char* section) {
  std::fputs(kind.head, out);
  WriteIbisTableRows(out, m, section);
  std::fputs(kind.close, out);
}

// These definitions are written inside the buffer's own .SUBCKT, before its .ENDS, so their fixed
// names stay local to it. The spelling number picks the keyword form to search for, with an
// underscore for 2 and with a blank otherwise.
void WriteClampTables(std::FILE* out, const IbisModel& m) {
  if (m.gndClampTable)
    WriteTable(out, m,
               {".SUBCKT GND_CLAMP 3    4   1   2\n* Connections     Out+ Out In+ In\nGGndClamp 3 4 TABLE {V(1,2)} =\n",
                ".ENDS GND_CLAMP\n"},
               m.gndClampSpelling == 2 ? "GND_Clamp" : "GND Clamp");
  if (m.powerClampTable)
    WriteTable(out, m,
               {".SUBCKT POWER_CLAMP 3    4   1   2\n* Connections       Out+ Out In+ In\nGPwrClamp 3 4 TABLE {V(1,2)} =\n",
                ".ENDS POWER_CLAMP\n"},
               m.powerClampSpelling == 2 ? "POWER_Clamp" : "POWER Clamp");
}

void WriteIbisModelComments(std::FILE* out, const IbisModel& m, const char* manufacturer) {
  const IbisFile& f = gIbisFile;
  std::fprintf(out, "*\n* Component: \t%s\n* Manufacturer: %s\n*\n", f.firstComponentName, manufacturer);
  // Both branches leave the line open, because the corner word is appended to it below.
  if (const IbisPin* pin = ChosenPin()) std::fprintf(out, "* Pin: %s (%s) \tModel: %s", pin->name, pin->signal, pin->modelName);
  else std::fprintf(out, "* Model: %s", m.name);
  std::fprintf(out, " \t%s\n", kCornerWords[f.chosenCorner]);
  std::fprintf(out, "* Model type: \t%s\n", m.modelType);
  if (m.polarity[0]) std::fprintf(out, "* Polarity: \t%s\n", m.polarity);
  if (m.enable[0]) std::fprintf(out, "* Enable: \t\t%s\n", m.enable);
  if (m.vinl.given) std::fprintf(out, "* Vinl: %s\n", m.vinl.text);
  if (m.vinh.given) std::fprintf(out, "* Vinh: %s\n", m.vinh.text);
  // An empty fallback marks a value that is given neither for the corner nor as typical, and its
  // comment line is then left out.
  const char* range = CornerValue(m.voltageRange, "");
  const char* gnd = CornerValue(m.gndClampRef, "");
  const char* power = CornerValue(m.powerClampRef, "");
  if (range[0]) std::fprintf(out, "* Voltage range: %s\n", range);
  if (gnd[0]) std::fprintf(out, "* Ground clamp reference: %s\n", gnd);
  if (power[0]) std::fprintf(out, "* Power clamp reference: %s\n", power);
  std::fputs("\n", out);
}

// The manufacturer of the component shown in the dialog.
const char* Manufacturer() {
  const IbisFile& f = gIbisFile;
  const int c = f.currentComponent;
  return c >= 0 && c < f.componentCount ? f.components[c].manufacturer : "";
}

// Node 5 is the inside of the buffer. The order of the nodes on the .SUBCKT line has to match the
// pins of the symbol that IbisSymbolOfKind returns, and dout exists only with the logic output.
void WriteInputBuffer(std::FILE* out, const IbisModel& m, const char* name) {
  const bool logic = gIbisFile.logicOutput != 0;
  std::fprintf(out, logic ? ".SUBCKT %s in dout vcc vee\n" : ".SUBCKT %s in vcc vee\n", name);
  WriteIbisModelComments(out, m, Manufacturer());
  const PackageValues p = GetIbisPackageValues(m);
  // The package is R in series with L between in and node 5, with C from in to ground. The 100 ohm
  // ROSNB lies across the inductor and damps its ringing.
  std::fprintf(out, "ROSNB 5 1 100\nROPKG 1 in %s\nCOPKG in 0 %s\nLOPKG 5 1 %s\n", p.r, p.c, p.l);
  if (p.cComp) std::fprintf(out, "CCOMP 5 0 %s\n", p.cComp);
  if (m.gndClampTable) std::fputs("XGCLAMP 5 vee 5 vee GND_CLAMP\n", out);
  // The control nodes are vcc and 5, in that order, because IBIS gives power clamp voltages as
  // measured down from the supply: with vcc at 3.3 V and node 5 at 4 V the table is read at -0.7
  // V.
  if (m.powerClampTable) std::fputs("XPCLAMP 5 vcc vcc 5 POWER_CLAMP\n", out);
  if (logic) {
    std::fputs("UOUT BUF dout 5 IBISBUF IBISAD\n.MODEL IBISBUF UGATE (TPLH=10PS TPHL=10PS)\n", out);
    // The input thresholds become the limits of the digital input, with 0.5 V and 1.5 V standing
    // in for missing ones.
    std::fprintf(out, ".MODEL IBISAD UIO (VLMAX=%s VHMIN=%s", m.vinl.given ? m.vinl.text : "0.5", m.vinh.given ? m.vinh.text : "1.5");
    std::fputs(" TSW0=10PS TSW1=10PS TSWX=10PS TSWZ=10PS)\n", out);
  }
  std::fputs("*\n", out);
  WriteClampTables(out, m);
  std::fputs("*\n.ENDS\n\n", out);
}

// Writes the part shared by the output, three-state and I/O buffers. It relies on nodes a and b,
// on vcc, vee and out, and on the parameter CINT, which the caller must have written before. A
// high b connects the pull-up to the pin and a high a the pull-down. The closing .ENDS is written
// here too.
void WriteOutputStage(std::FILE* out, const IbisModel& m, const char* rise, const char* fall) {
  const PackageValues p = GetIbisPackageValues(m);
  // Node 10 copies the pin voltage without loading the pin. S1 and S2 hand it to pu and pd while
  // their side waits, so a new ramp starts from where the pin stands.
  std::fputs("* Rise/fall rate modeling\nEPIN 10 0 pin 0 1\n", out);
  // The source charges C1 with CINT times the slope, which makes the voltage slope independent of
  // CINT: 1 pF and 10E9 V/s give 10 mA, and 10 mA into 1 pF is 10 V per ns. The table falls to
  // zero current over the last 0.1 V, so the ramp stops at vcc.
  std::fprintf(out, "* Up ramp\nG1 0 pu TABLE {V(vcc,pu)} = 0,0 0.1,{CINT*%s}\n", rise);
  std::fputs("C1 vcc pu {CINT}\nRC1 pu 0 1E15\nS1 10 pu a 0 SMOD\n", out);
  std::fprintf(out, "* Down ramp\nG2 pd 0 TABLE {V(pd,vee)} = 0,0 0.1,{CINT*%s}\n", fall);
  std::fputs("C2 pd vee {CINT}\nRC2 pd 0 1E15\nS2 pd 10 b 0 SMOD\n", out);
  std::fputs("* Pull-up/pull-down\nS3 3 pin b 0 SMOD\nS4 4 pin a 0 SMOD\n", out);
  // The pull-up table is driven by V(pu,3). With b high node 3 is tied to the pin, so the drive
  // grows as pu ramps away from the pin voltage towards vcc.
  if (m.pullupTable) std::fputs("X1 3 vcc pu 3 PULL_UP\n", out);
  if (m.pulldownTable) std::fputs("X2 4 vee 4 pd PULL_DOWN\n", out);
  std::fputs("* Diode Clamps\n", out);
  if (m.gndClampTable) std::fputs("XGCLAMP pin vee pin vee GND_CLAMP\n", out);
  if (m.powerClampTable) std::fputs("XPCLAMP pin vcc vcc pin POWER_CLAMP\n", out);
  std::fputs("* Package Parasitics\n", out);
  if (p.cComp) std::fprintf(out, "CCOMP pin 0 %s\n", p.cComp);
  std::fprintf(out, "ROSNB pin 8 100\nLOPKG pin 8 %s\nROPKG 8 out %s\nCOPKG out 0 %s\n", p.l, p.r, p.c);
  std::fputs(".MODEL SMOD VSWITCH RON=0.1M ROFF=1E12 VOFF=1.15 VON=1.25\n*\n", out);
  WriteClampTables(out, m);
  if (m.pullupTable)
    WriteTable(out, m,
               {".SUBCKT PULL_UP 3    4   1   2\n* Connections   Out+ Out In+ In\nGPullUp 3 4 TABLE {V(1,2)} =\n",
                ".ENDS PULL_UP\n"},
               "Pullup");
  if (m.pulldownTable)
    WriteTable(out, m,
               {".SUBCKT PULL_DOWN 3    4   1   2\n* Connections       Out+ Out In+ In\nGPullDown 3 4 TABLE {V(1,2)} =\n",
                ".ENDS PULL_DOWN\n"},
               "Pulldown");
  std::fputs("*\n.ENDS\n\n", out);
}

// Both gates are NANDs of switches: a is low when in and enbl1 are high, and b is low when a and
// enbl1 are high. When disabled, a and b are both high, so pu and pd follow the pin and both
// output tables see about 0 V. VIT holds enbl1 at zero for the first 10 ps and releases it fully
// by 20 ps.
constexpr const char* kThreeStateLogic =
    "* Input logic\nVIT dt 0 PWL 0 0 10p 0 20p 1\nEIT enbl1 0 MULTIPLY enbl 0 dt 0\nRA1 vcc a 10K\nSA1 a 1 in 0 SWGATE\n"
    "SA2 1 0 enbl1 0 SWGATE\nRB1 vcc b 10K\nSB1 b 2 a 0 SWGATE\nSB2 2 0 enbl1 0 SWGATE\n";
// VINL and VINH are subcircuit parameters here, so a text that uses this model has to declare them
// in its PARAMS list.
constexpr const char* kSwitchModel = ".MODEL SWGATE VSWITCH (RON=1 ROFF=1MEG VOFF={VINL} VON={VINH})\n";

// Output (kind 2) and three-state (kind 4) buffers.
void WriteOutputBuffer(std::FILE* out, const IbisModel& m, const char* name, bool threeState) {
  std::fprintf(out, threeState ? ".SUBCKT %s in out vcc vee enbl PARAMS:\n" : ".SUBCKT %s in out vcc vee PARAMS:\n", name);
  std::fprintf(out, "+ CINT=1pF\n+ VINL=%s\n+ VINH=%s\n", m.vinl.given ? m.vinl.text : "0.5", m.vinh.given ? m.vinh.text : "1");
  WriteIbisModelComments(out, m, Manufacturer());
  const char *rise, *fall;
  GetIbisRampValues(m, &rise, &fall);
  std::fprintf(out, "* Ramp dVdt_R: %s\n* Ramp dVdt_F: %s\n\n", rise, fall);
  if (threeState) std::fputs(kThreeStateLogic, out);
  else std::fputs("* Input logic\nRA1 vcc a 10K\nSA1 a 0 in 0 SWGATE\nRB1 vcc b 10K\nSB1 b 0 a 0 SWGATE\n", out);
  std::fputs(kSwitchModel, out);
  WriteOutputStage(out, m, rise, fall);
}

int WriteIoBuffer(std::FILE* out, const IbisModel& m, const char* name) {
  std::fprintf(out, ".SUBCKT %s in out vcc vee enbl\n+ PARAMS: CINT=1pF\n", name);
  WriteIbisModelComments(out, m, Manufacturer());
  const char *rise, *fall;
  GetIbisRampValues(m, &rise, &fall);
  std::fprintf(out, "* Ramp dVdt_R: %s\n* Ramp dVdt_F: %s\n\n", rise, fall);
  std::fputs(kThreeStateLogic, out);
  // Unlike the output buffers, an I/O model gets no default thresholds. Part of the text is
  // already written at this point, and the result -1 makes ImportIbisModel drop it.
  if (!m.vinl.given) {
    ShowInfoMessage("Error: IBIS I/O model %s Vinl value not found", name);
    return -1;
  }
  if (!m.vinh.given) {
    ShowInfoMessage("Error: IBIS I/O model %s Vinh value not found", name);
    return -1;
  }
  std::fprintf(out, ".MODEL SWGATE VSWITCH (RON=1 ROFF=1MEG VOFF=%s VON=%s)\n", m.vinl.text, m.vinh.text);
  WriteOutputStage(out, m, rise, fall);
  return 1;
}

// ---- The dialog ----------------------------------------------------------------------------

void ShowSelectedIbisModel(HWND dialog) {
  IbisFile& f = gIbisFile;
  if (f.chosenModel < 0 || f.chosenModel >= f.modelCount) {
    SetDlgItemText(dialog, ID_MODEL_TYPE, "");
    SetDlgItemText(dialog, ID_NAME, "");
  } else {
    const IbisModel& m = f.models[f.chosenModel];
    SetDlgItemText(dialog, ID_MODEL_TYPE, m.modelType);
    char name[64];
    // A name typed for the previous model would otherwise win over the generated one in
    // MakeIbisSpiceModelName.
    f.userModelName[0] = '\0';
    MakeIbisSpiceModelName(name);
    SetDlgItemText(dialog, ID_NAME, name);
    SendDlgItemMessage(dialog, ID_NAME, EM_SETMODIFY, FALSE, 0);
    EnableWindow(GetDlgItem(dialog, ID_LOGIC_OUTPUT), m.kind == IBIS_KIND_INPUT);
  }
  // Cleared last, because setting the text above can itself send EN_CHANGE, which sets the flag as
  // if the user had typed.
  f.nameEdited = 0;
}

void FillPinList(HWND dialog) {
  HWND list = GetDlgItem(dialog, ID_PINS);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  char line[128];
  for (int i = 0; i < gIbisFile.currentPinCount; i++) {
    std::snprintf(line, sizeof line, "%s \t%s", gIbisFile.currentPins[i].name, gIbisFile.currentPins[i].signal);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
}

void InitIbisDialog(HWND dialog) {
  IbisFile& f = gIbisFile;
  SetDlgItemText(dialog, ID_FILE, f.path);
  for (int c = 0; c < f.componentCount; c++)
    SendDlgItemMessage(dialog, ID_COMPONENT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.components[c].name));
  // Selecting by message sends no CBN_SELCHANGE, so currentPins must already hold the pins of the
  // first component when the dialog opens.
  SendDlgItemMessage(dialog, ID_COMPONENT, CB_SETCURSEL, 0, 0);
  char label[64];
  std::snprintf(label, sizeof label, "Pins/signals (%d):", f.componentCount > 0 ? f.components[0].pinCount : 0);
  SetDlgItemText(dialog, ID_PIN_COUNT, label);
  FillPinList(dialog);
  std::snprintf(label, sizeof label, "Models (%d):", f.modelCount);
  SetDlgItemText(dialog, ID_MODEL_COUNT, label);
  for (int i = 0; i < f.modelCount; i++)
    SendDlgItemMessage(dialog, ID_ALL_MODELS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.models[i].name));
  CheckRadioButton(dialog, ID_TYPICAL, ID_MAXIMUM, ID_TYPICAL + f.chosenCorner);
  EnableWindow(GetDlgItem(dialog, ID_LOGIC_OUTPUT), FALSE);
  SetFocus(GetDlgItem(dialog, IDOK));
}

void PinChosen(HWND dialog) {
  IbisFile& f = gIbisFile;
  const int row = static_cast<int>(SendDlgItemMessage(dialog, ID_PINS, LB_GETCURSEL, 0, 0));
  if (row >= 0 && row < f.currentPinCount) f.chosenPin = row;
  SendDlgItemMessage(dialog, ID_ALL_MODELS, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // Cleared before the pin's models are listed, so a pin for which none is found leaves no model
  // chosen and OK refuses to close the dialog.
  f.chosenModel = -1;
  SendDlgItemMessage(dialog, ID_PIN_MODELS, CB_RESETCONTENT, 0, 0);
  if (f.chosenPin >= 0) {
    ListPinModels(f.chosenPin);
    for (int i = 0; i < f.pinModelChoiceCount; i++)
      SendDlgItemMessage(dialog, ID_PIN_MODELS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.pinModelChoices[i].text));
    if (f.pinModelChoiceCount > 0) {
      // The first choice is taken at once; its modelIndex is copied without a check and tested
      // against modelCount where it is used.
      SendDlgItemMessage(dialog, ID_PIN_MODELS, CB_SETCURSEL, 0, 0);
      f.chosenModel = f.pinModelChoices[0].modelIndex;
    }
  }
  ShowSelectedIbisModel(dialog);
}

// Moves the dialog's settings into gIbisFile. A result of 0 keeps the dialog open.
int ConfirmIbisImport(HWND dialog) {
  IbisFile& f = gIbisFile;
  if (f.chosenModel < 0 || f.chosenModel >= f.modelCount) {
    ShowInfoMessage("No IBIS model selected");
    return 0;
  }
  IbisModel& m = f.models[f.chosenModel];
  f.logicOutput = 0;
  // The box can stay checked after it is disabled for another kind of model, so the kind is tested
  // as well.
  if (IsDlgButtonChecked(dialog, ID_LOGIC_OUTPUT) == BST_CHECKED && m.kind == IBIS_KIND_INPUT) {
    // The change is made in the model table itself, so that the symbol choice and
    // WriteIbisSubcircuit later see the same kind.
    m.kind = IBIS_KIND_INPUT_LOGIC;
    f.logicOutput = 1;
  }
  f.chosenCorner = IsDlgButtonChecked(dialog, ID_MINIMUM) == BST_CHECKED   ? IBIS_MINIMUM
                   : IsDlgButtonChecked(dialog, ID_MAXIMUM) == BST_CHECKED ? IBIS_MAXIMUM
                                                                           : IBIS_TYPICAL;
  if (f.nameEdited && SendDlgItemMessage(dialog, ID_NAME, EM_GETMODIFY, 0, 0)) {
    char typed[256] = "";
    GetDlgItemText(dialog, ID_NAME, typed, sizeof typed);
    TrimLeadingBlanks(typed);
    // A blank would end the name on the .SUBCKT line, so "my buf" becomes "my". A name left empty
    // brings back the generated one.
    typed[std::strcspn(typed, " \t")] = '\0';
    CopyText(f.userModelName, typed, sizeof f.userModelName);
  }
  return 1;
}

INT_PTR IbisImportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  IbisFile& f = gIbisFile;
  switch (message) {
    case WM_INITDIALOG:
      InitIbisDialog(dialog);
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case ID_COMPONENT:
          if (code == CBN_SELCHANGE && f.componentCount >= 2) {
            SelectIbisComponent(static_cast<int>(SendDlgItemMessage(dialog, ID_COMPONENT, CB_GETCURSEL, 0, 0)));
            FillPinList(dialog);
            // Both choices are dropped, as chosenPin indexes the pin list that was just replaced.
            f.chosenPin = f.chosenModel = -1;
            SendDlgItemMessage(dialog, ID_PIN_MODELS, CB_RESETCONTENT, 0, 0);
            ShowSelectedIbisModel(dialog);
          }
          return TRUE;
        case ID_PINS:
          if (code == LBN_SELCHANGE) PinChosen(dialog);
          return TRUE;
        case ID_PIN_MODELS:
          if (code == CBN_SELCHANGE) {
            const int row = static_cast<int>(SendDlgItemMessage(dialog, ID_PIN_MODELS, CB_GETCURSEL, 0, 0));
            if (row >= 0 && row < f.pinModelChoiceCount) f.chosenModel = f.pinModelChoices[row].modelIndex;
            ShowSelectedIbisModel(dialog);
          }
          return TRUE;
        case ID_ALL_MODELS:
          if (code == LBN_SELCHANGE) {
            const int row = static_cast<int>(SendDlgItemMessage(dialog, ID_ALL_MODELS, LB_GETCURSEL, 0, 0));
            if (row >= 0 && row < f.modelCount) f.chosenModel = row;
            // A model picked from the full list belongs to no pin, so package values come from the
            // component and the name from the model.
            f.chosenPin = -1;
            SendDlgItemMessage(dialog, ID_PINS, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            SendDlgItemMessage(dialog, ID_PIN_MODELS, CB_RESETCONTENT, 0, 0);
            ShowSelectedIbisModel(dialog);
          }
          return TRUE;
        case ID_NAME:
          if (code == EN_CHANGE) f.nameEdited = 1;
          return TRUE;
        case IDOK:
          if (ConfirmIbisImport(dialog)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// Fills pinModelChoices for a pin. The pin's model name may name a selector, whose entries become
// the choices; otherwise it stands for a single model.
void ListPinModels(int pinIndex) {
  IbisFile& f = gIbisFile;
  f.pinModelChoiceCount = 0;
  if (pinIndex < 0 || pinIndex >= f.currentPinCount) return;
  const IbisPin& pin = f.currentPins[pinIndex];
  bool selector = false;
  for (int s = 0; s < f.selectorCount; s++) {
    if (strcasecmp(f.selectors[s].name, pin.modelName) != 0) continue;
    selector = true;
    for (int e = 0; e < f.selectors[s].count && f.pinModelChoiceCount < IBIS_MAX_PIN_MODEL_CHOICES; e++) {
      const IbisSelectorEntry& entry = f.selectors[s].entries[e];
      IbisPinModelChoice& choice = f.pinModelChoices[f.pinModelChoiceCount++];
      if (entry.description[0]) std::snprintf(choice.text, sizeof choice.text, "%s (%s)", entry.modelName, entry.description);
      else CopyText(choice.text, entry.modelName, sizeof choice.text);
      choice.modelIndex = entry.modelIndex;
    }
  }
  // A selector that was found settles the matter even if it has no entries: the list is then empty
  // and no message appears.
  if (selector) return;
  if (pin.modelIndex < 0) {
    ShowInfoMessage("IBIS model %s not found for pin %s", pin.modelName, pin.name);
    return;
  }
  CopyText(f.pinModelChoices[0].text, pin.modelName, sizeof f.pinModelChoices[0].text);
  f.pinModelChoices[0].modelIndex = pin.modelIndex;
  f.pinModelChoiceCount = 1;
}

// out needs room for 64 characters. A typed name comes first, then the pin, then the model:
// component "AB12 X" with pin 7 gives "AB12_IBIS_PIN_7".
void MakeIbisSpiceModelName(char* out) {
  const IbisFile& f = gIbisFile;
  if (f.userModelName[0]) {
    CopyText(out, f.userModelName, 64);
    return;
  }
  char first[64];
  CopyText(first, f.firstComponentName, sizeof first);
  first[std::strcspn(first, " \t")] = '\0';
  if (const IbisPin* pin = ChosenPin()) FormatText(out, 64, "%s_IBIS_PIN_%s", first, pin->name);
  else if (f.chosenModel >= 0 && f.chosenModel < f.modelCount) FormatText(out, 64, "%s_IBIS_%s", first, f.models[f.chosenModel].name);
  else FormatText(out, 64, "%s_IBIS_", first);
}

int GetSelectedIbisModelKind() {
  const IbisFile& f = gIbisFile;
  return f.chosenModel >= 0 && f.chosenModel < f.modelCount ? f.models[f.chosenModel].kind : IBIS_KIND_UNKNOWN;
}

void MakeIbisPartDescription(char* out) {
  const IbisFile& f = gIbisFile;
  const char* corner = kCornerWords[f.chosenCorner];
  const char* model = f.chosenModel >= 0 && f.chosenModel < f.modelCount ? f.models[f.chosenModel].name : "";
  if (const IbisPin* pin = ChosenPin())
    FormatText(out, 128, "%s pin %s (%s) IBIS model %s %s", f.firstComponentName, pin->name, pin->signal, pin->modelName, corner);
  else FormatText(out, 128, "%s IBIS model %s %s", f.firstComponentName, model, corner);
}

// Returns 1 for a complete subcircuit, -1 when the model cannot be written and 0 when the IBIS
// file cannot be opened.
int WriteIbisSubcircuit(std::FILE* out, const char* name) {
  IbisFile& f = gIbisFile;
  f.file = std::fopen(f.path, "r");
  if (f.file == nullptr) {
    ShowErrorMessage(0, "Cannot open IBIS model file:\n%s", f.path);
    std::fclose(out);
    return 0;
  }
  // Clears what loading left behind, so that errorFlag at the end speaks for this run alone.
  f.endFlag = f.errorFlag = f.lineCount = 0;
  char version[16];
  GetProgramVersionNumber(version, sizeof version);
  version[6] = '\0';
  std::fprintf(out, "* Orvantis %s IBIS model import utility\n", version);
  std::fprintf(out, "* IBIS File: \t%s\n* IBIS Ver: \t%s\n* Model Rev: \t%s\n* Model Date: \t%s\n* Model Source: %s\n*\n", f.path,
               f.ibisVersion, f.fileRevision, f.date, f.source);
  // Stays -1 on the paths that only show a message.
  int result = -1;
  if (f.chosenModel < 0 || f.chosenModel >= f.modelCount) {
    ShowInfoMessage("IBIS model type invalid/unknown");
  } else {
    const IbisModel& m = f.models[f.chosenModel];
    switch (m.kind) {
      case IBIS_KIND_OUTPUT: WriteOutputBuffer(out, m, name, false); result = 1; break;
      case IBIS_KIND_THREE_STATE: WriteOutputBuffer(out, m, name, true); result = 1; break;
      case IBIS_KIND_IO: result = WriteIoBuffer(out, m, name); break;
      case IBIS_KIND_INPUT:
      case IBIS_KIND_INPUT_LOGIC: WriteInputBuffer(out, m, name); result = 1; break;
      case IBIS_KIND_UNSUPPORTED: ShowInfoMessage("IBIS model type %s not supported", m.modelType); break;
      default: ShowInfoMessage("IBIS model type invalid/unknown"); break;
    }
  }
  std::fclose(f.file);
  f.file = nullptr;
  // A table that could not be reached leaves the subcircuit without its rows.
  if (result == 1 && f.errorFlag) result = -1;
  return result;
}

// Choices from an earlier import are reset first. On OK the result is 1, modelName receives up to
// 64 characters and path up to 512; otherwise both are left untouched.
int RunIbisImportDialog(HWND owner, char* modelName, char* path) {
  IbisFile& f = gIbisFile;
  f.chosenCorner = IBIS_TYPICAL;
  f.chosenPin = f.chosenModel = -1;
  f.logicOutput = f.nameEdited = 0;
  f.userModelName[0] = '\0';
  f.pinModelChoiceCount = 0;
  OPENFILENAME ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = "IBIS model files (*.ibs)\0*.ibs\0All files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  // f.path serves as both the name first offered and the result.
  ofn.lpstrFile = f.path;
  ofn.nMaxFile = sizeof f.path;
  ofn.lpstrTitle = "Open IBIS Model File";
  ofn.lpstrDefExt = "ibs";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) {
    // The error code is 0 when the user just cancelled, and then no message is shown.
    const DWORD error = CommDlgExtendedError();
    if (error != 0) ShowErrorMessage(0, "Open error:\nGetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
    return 0;
  }
  if (LoadIbisFile() <= 0) return 0;
  const INT_PTR result = DialogBoxParam(gInstance, "IMPORT_IBIS_DLG", owner, IbisImportDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result == 1) {
    MakeIbisSpiceModelName(modelName);
    CopyText(path, f.path, 512);
  }
  return static_cast<int>(result);
}

namespace {

// The part symbol of each buffer kind; its pins follow the subcircuit's nodes.
const char* IbisSymbolOfKind(int kind) {
  switch (kind) {
    case IBIS_KIND_INPUT: return "XIBISIN";
    // An input with logic output has the nodes in, dout, vcc and vee, the same layout as an output
    // buffer, so both share a symbol.
    case IBIS_KIND_INPUT_LOGIC:
    case IBIS_KIND_OUTPUT: return "XIBISBUF";
    // Both of these have enbl as a fifth node.
    case IBIS_KIND_IO:
    case IBIS_KIND_THREE_STATE: return "XIBISBUF3";
    default: return nullptr;
  }
}

}  // namespace

// The early returns all come before the part and symbol are initialized, so the two release calls
// at the end cover the remaining paths.
void ImportIbisModel(HWND owner) {
  char name[64] = "", path[512] = "";
  if (RunIbisImportDialog(owner, name, path) != 1) return;
  const int kind = GetSelectedIbisModelKind();
  if (kind == IBIS_KIND_UNSUPPORTED) {
    ShowInfoMessage("IBIS model type not supported");
    return;
  }
  const char* symbolName = IbisSymbolOfKind(kind);
  if (symbolName == nullptr) {
    ShowInfoMessage("Invalid IBIS model symbol type");
    return;
  }
  // The subcircuit is made before anything is saved: a model that cannot be written whole leaves
  // no part behind.
  int written = 0;
  const std::string netlist = WrittenText(WriteIbisSubcircuit, name, &written);
  if (written != 1) return;
  UserPart part;
  InitUserPart(&part);
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  const int found = LoadModelDatabaseSymbol(symbolName, &symbol);
  if (found == 0) ShowErrorMessage(0, "Cannot find IBIS model part symbol %s", symbolName);
  // The part is saved only with its symbol loaded.
  if (found == 1) {
    char file[sizeof part.filePath];
    CopyText(file, path, sizeof file);
    ReplaceFileName(file, name, sizeof file);
    ReplaceFileExtension(file, ".qvp", sizeof file);
    CopyText(part.filePath, file, sizeof part.filePath);
    char description[128];
    MakeIbisPartDescription(description);
    CopyText(part.description, description, sizeof part.description);
    // The subcircuit keeps the name it was made with: the part's model name as saved names it.
    const std::string made = name;
    const int saved = SaveImportedSubcircuitPart(
        owner, &part, name, &symbol,
        [&netlist, &made](const char* model) {
          // Works on a copy, so the text as first written is still there if another name is asked
          // for.
          std::string text = netlist;
          if (made == model) return text;
          // The blank after the name keeps longer names that begin the same way from matching, and
          // 8 is the length of ".SUBCKT ". With "A_IBIS_B" renamed to "A_IBIS_B2" the replaced
          // line no longer matches, so the search moves on.
          for (size_t at = 0; (at = text.find(".SUBCKT " + made + " ", at)) != std::string::npos;)
            text.replace(at + 8, made.size(), model);
          return text;
        },
        false);
    // A result of 0 passes without a message here.
    if (saved < 0)
      ShowInfoMessage("Cannot open user part file:\n%s\n\nfor importing IBIS model", part.filePath);
    else if (saved > 0)
      ShowInfoMessage("IBIS model successfully imported as user part:\n\n%s", part.filePath);
  }
  FreeUserPart(&part);
  ClearSymbolRecord(&symbol);
}
