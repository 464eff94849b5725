// "Edit User Part": every field of a user part, its symbol and its model netlist, saved into the
// part's file.
#include "parts/userparts/userpartedit.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "core/dialogfields.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "parts/commands.h"
#include "parts/preview.h"
#include "parts/selectsymbol.h"
#include "parts/symbols/symboleditor.h"
#include "parts/symbols/symbolnew.h"
#include "parts/userparts/userpartfile.h"
#include "parts/userparts/userpartopen.h"
#include "platform/commdlg.h"
#include "platform/resources.h"
#include "platform/winuser.h"

// Runs the dialog that edits a user part and writes it to its file. EditUserPart, CreateUserPart
// and OpenAndEditUserPart prepare a part and a working symbol, then RunEditDialog shows them and
// cleans up. ShowFields fills the controls from the part, and StoreAndSave reads them back, writes
// the file and appends the netlist. The symbol commands work on gEditPartSymbol, which is copied
// into the part only on saving. Since this state is global, just one such dialog can run at a
// time.
const UserPartDeviceType gDeviceTypes[USER_PART_DEVICE_TYPE_COUNT] = {
    {"", ""}, {"ADC", "ADC"}, {"ANALOG", "analog function"}, {"BJT", "BJT"}, {"CABLE", "cable"},
    {"CMOS", "CMOS digital"}, {"COMPARATOR", "comparator"}, {"DIGITAL", "digital function"}, {"DIODE", "diode"},
    {"ECL", "ECL digital"}, {"GASFET", "GaAs FET"}, {"HBT", "HBT"}, {"IAMP", "instrumentation amp"},
    {"IBIS", "IBIS model"}, {"IGBT", "IGBT"}, {"JFET", "JFET"}, {"MAG", "magnetic component"}, {"MESFET", "MESFET"},
    {"MOSFET", "MOSFET"}, {"OPAMP", "op amp"}, {"OPTO", "optoelectronics"}, {"OTHER", "other"},
    {"PASSIVE", "passive component"}, {"POWER", "power"}, {"RF", "RF"}, {"SEMI", "semiconductor"},
    {"SENSOR", "sensor"}, {"SMPS", "SMPS"}, {"SYSTEM", "system block"}, {"THERMAL", "thermal model"},
    {"THYRISTOR", "thyristor"}, {"TTL", "TTL digital"}, {"TUBE", "tube"}, {"VARISTOR", "varistor"},
    {"VREG", "voltage regulator"}, {"VREF", "voltage reference"}, {"ZENER", "Zener diode"}};

namespace {

// kLinkNone, kLinkInc and kLinkLib must stay consecutive: they form one radio group, and the
// button to check is found as kLinkNone + linkMode.
enum : int {
  kNumber = 101, kFile = 102, kModelFile = 103, kLinkNone = 104, kLinkInc = 105, kLinkLib = 106, kSpice = 107,
  kPreview = 108, kType = 109, kDescription = 110, kNew = 111, kModel = 112, kNetlist = 113, kBrowse = 114,
  kModelBrowse = 115, kSymbolName = 116, kSymbolSource = 117, kEditSymbol = 118, kSaveAs = 119, kBrowseSymbol = 120
};
enum : int { kFromLibraries = 168, kFromUserParts = 169 };

// Belongs to the caller and is set only while RunEditDialog is running.
UserPart* gEditPart = nullptr;
// The symbol being edited, kept apart from the part's own. It owns its allocations, so it is
// cleared before another symbol is copied in.
SymbolRecord gEditPartSymbol = {};
// Makes OK ask for a file name and disables browsing for another part.
int gNewUserPartMode = 0;
// Set when a symbol was created or edited here, so that saving embeds it even in a part that had
// no embedded symbol before.
int gEmbedNewSymbol = 0;
int gPartSymbolChanged = 0;
int gSymbolSourceChoice = 0;  // the last answer of "Browse for User Part Symbol"

// The preview shows the working symbol (other dialogs borrow the preview meanwhile).
void RefreshPreview(HWND dialog) {
  SetSymbolPreview(&gEditPartSymbol);
  InvalidateRect(dialog, nullptr, FALSE);
}

bool Modified(HWND dialog, int id) { return DialogItemModified(dialog, id); }
std::string FieldText(HWND dialog, int id) { return DialogItemText(dialog, id); }

void ShowFields(HWND dialog) {
  UserPart* p = gEditPart;
  // Without a stored part number or model, the file's base name is shown in its place. The part
  // itself takes it over only when the fields are saved.
  char base[64] = "";
  if (p->filePath[0]) GetFileBaseName(p->filePath, base, sizeof base);
  SetDlgItemText(dialog, kNumber, p->partNumber[0] ? p->partNumber : base);
  SetDlgItemText(dialog, kModel, p->model[0] ? p->model : base);
  SetDlgItemText(dialog, kFile, p->filePath);
  SetDlgItemText(dialog, kDescription, p->description);
  SetDlgItemText(dialog, kSymbolName, p->symbolName);
  std::string source = p->symbolFile;
  // An embedded symbol has no source file of its own, so the part's file name is shown. Saving
  // reads that text back into symbolFile, and the embedding step there clears it again.
  if (source.empty() && p->symbolEmbedded && p->filePath[0]) {
    PathParts parts;
    SplitPath(p->filePath, &parts);
    source = std::string(parts.name) + parts.extension;
  }
  SetDlgItemText(dialog, kSymbolSource, source.c_str());
  SetDlgItemText(dialog, kModelFile, p->modelFile);
  // This runs again for each part opened with "Browse", so the old entries have to go first.
  SendDlgItemMessage(dialog, kType, CB_RESETCONTENT, 0, 0);
  // An unknown device type keeps row 0, the blank entry.
  int selected = 0;
  for (int i = 0; i < USER_PART_DEVICE_TYPE_COUNT; i++) {
    char line[64];
    FormatText(line, sizeof line, "%s %s", gDeviceTypes[i].code, gDeviceTypes[i].text);
    // The row must equal the table index, because saving turns it back into a code. The table has
    // VREG before VREF, so a combo box that sorts would store the wrong type.
    SendDlgItemMessage(dialog, kType, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    if (strcasecmp(gDeviceTypes[i].code, p->deviceType) == 0) selected = i;
  }
  SendDlgItemMessage(dialog, kType, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  FillSpiceDeviceList(dialog, kSpice, p->spiceDevice);
  CheckRadioButton(dialog, kLinkNone, kLinkLib, kLinkNone + p->linkMode);
  // Another part shown after "Browse" replaces the netlist of the one before.
  EnableWindow(GetDlgItem(dialog, kNetlist), TRUE);
  if (p->netlistState == 0) {
    SetDlgItemText(dialog, kNetlist, "");
  } else if (ShowModelNetlist(dialog, kNetlist) == 2) {
    // In state 2 the text is not edited in the field: it is disabled, and saving takes the netlist
    // from the buffer instead.
    p->netlistState = 2;
    EnableWindow(GetDlgItem(dialog, kNetlist), FALSE);
  }
  // Filling the fields must not count as typing. StoreAndSave relies on this for the netlist,
  // where a set flag means that the text is to be written from the field.
  for (int id : {kNumber, kModel, kDescription, kSymbolName, kSymbolSource, kModelFile, kNetlist})
    SendDlgItemMessage(dialog, id, EM_SETMODIFY, FALSE, 0);
  RefreshPreview(dialog);
}

// The fields into the part, then the file written with its netlist; false when a question stopped it.
bool StoreAndSave(HWND dialog, const char* path) {
  // The part is overwritten before any question is asked, so a "no" leaves the dialog open with
  // the part already holding the new values. A null path is passed when the part is to go to the
  // file it already has.
  UserPart* p = gEditPart;
  CopyText(p->partNumber, FieldText(dialog, kNumber).c_str(), sizeof p->partNumber);
  CopyText(p->model, FieldText(dialog, kModel).c_str(), sizeof p->model);
  CopyText(p->symbolName, FieldText(dialog, kSymbolName).c_str(), sizeof p->symbolName);
  CopyText(p->description, FieldText(dialog, kDescription).c_str(), sizeof p->description);
  CopyText(p->modelFile, FieldText(dialog, kModelFile).c_str(), sizeof p->modelFile);
  CopyText(p->symbolFile, FieldText(dialog, kSymbolSource).c_str(), sizeof p->symbolFile);
  const int type = static_cast<int>(SendDlgItemMessage(dialog, kType, CB_GETCURSEL, 0, 0));
  // Row 0 and the -1 of an empty selection both store an empty type.
  CopyText(p->deviceType, type > 0 && type < USER_PART_DEVICE_TYPE_COUNT ? gDeviceTypes[type].code : "", sizeof p->deviceType);
  CopyText(p->spiceDevice, SelectedSpiceLetter(dialog, kSpice), sizeof p->spiceDevice);
  // Without a model file the link buttons are ignored and the mode is none.
  p->linkMode = !p->modelFile[0]                                       ? USER_PART_LINK_NONE
                : IsDlgButtonChecked(dialog, kLinkInc) == BST_CHECKED ? USER_PART_LINK_INCLUDE
                : IsDlgButtonChecked(dialog, kLinkLib) == BST_CHECKED ? USER_PART_LINK_LIBRARY
                                                                       : USER_PART_LINK_NONE;
  if (Modified(dialog, kNetlist)) p->netlistState = 1;
  // The working symbol replaces the part's own here. The old one is cleared first to release what
  // it holds, and symbolFile is emptied because the symbol now lives in the part.
  if (gEmbedNewSymbol || p->symbolEmbedded) {
    p->symbolEmbedded = 1;
    p->symbolFile[0] = 0;
    ClearSymbolRecord(&p->symbol);
    CopySymbolRecord(&gEditPartSymbol, &p->symbol);
  }
  if (!p->partNumber[0]) CopyText(p->partNumber, p->model, sizeof p->partNumber);
  // The question is skipped only for a symbol that is both named and embedded. Any answer but yes
  // stops the save.
  if ((!p->symbolName[0] || !p->symbolEmbedded) &&
      AskQuestion(2, "No symbol specified for part.\nDo you want to save anyway?") != 1)
    return false;
  // Either a linked model file or a netlist counts as a model, so the question comes only when
  // both are missing.
  if (p->linkMode == USER_PART_LINK_NONE && p->netlistState == 0 &&
      AskQuestion(2, "No model specified for part.\nDo you want to save anyway?") != 1)
    return false;
  if (!WriteUserPartFile(p, path)) return true;  // the write said why; the save ends all the same
  // The netlist is added to the end of the file just written, so this has to follow the write. A
  // failed append resets the state to 0, yet the save still counts as finished.
  if (p->netlistState == 1) {
    if (!AppendNetlistFromEdit(dialog, p->filePath, kNetlist)) p->netlistState = 0;
  } else if (p->netlistState == 2) {
    if (!AppendNetlistFromBuffer(p->filePath)) p->netlistState = 0;
  }
  return true;
}

void SaveAs(HWND dialog) {
  char path[512] = "";
  if (!gEditPart->filePath[0]) {
    std::string name = FieldText(dialog, kNumber);
    // Only the part number up to its first space is suggested: "AB12 rev2" gives AB12.QVP. A part
    // that already has a file offers that path instead.
    name = name.substr(0, name.find(' '));
    if (!name.empty()) FormatText(path, sizeof path, "%s.QVP", name.c_str());
  } else {
    CopyText(path, gEditPart->filePath, sizeof path);
  }
  if (!SaveUserPartFileDialog(dialog, path, sizeof path)) return;
  // A refused question keeps the dialog open, even though a path was already chosen.
  if (StoreAndSave(dialog, path)) EndDialog(dialog, 1);
}

void BrowseModel(HWND dialog) {
  char path[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = "All model files(*.lib,*.mod,*.inc,*.sub,*.sp,*.txt)\0*.lib;*.mod;*.inc;*.sub;*.sp;*.txt\0"
                    "Model library files(*.lib)\0*.lib\0Model files(*.mod,*.inc,*.sub,*.sp,*.txt)\0"
                    "*.mod;*.inc;*.sub;*.sp;*.txt\0SPICE netlist files(*.cir,*.sp)\0*.cir;*.sp\0All files(*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrInitialDir = gPartsFolder;
  ofn.lpstrTitle = "Model Files";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) {
    // A cancelled file dialog reports code 0, so only real failures show a message.
    const DWORD code = CommDlgExtendedError();
    if (code) ShowErrorMessage(0, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(code));
    return;
  }
  SetDlgItemText(dialog, kModelFile, path);
  std::string upper = path;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Picks the link mode from the path in upper case: parts.lib selects the library link, parts.mod
  // the include. This sets only the buttons and the field; the part gets the values on saving.
  CheckRadioButton(dialog, kLinkNone, kLinkLib, upper.find(".LIB") != std::string::npos ? kLinkLib : kLinkInc);
}

void NewSymbol(HWND dialog) {
  SymbolRecord* symbol = NewSymbolDialog(dialog);
  if (symbol == nullptr) {
    // The symbol dialog may have used the preview, so it is pointed back at the working symbol
    // even when nothing was created.
    RefreshPreview(dialog);
    return;
  }
  const std::string number = FieldText(dialog, kNumber);
  // An unnamed symbol takes the part number, and a bare "X" gets it appended: with part number
  // AB12 it becomes XAB12.
  if (!symbol->name[0]) CopyText(symbol->name, number.c_str(), sizeof symbol->name);
  else if (std::strcmp(symbol->name, "X") == 0) CopyText(symbol->name, ("X" + number).c_str(), sizeof symbol->name);
  gEmbedNewSymbol = gPartSymbolChanged = 1;
  gEditPart->symbolFile[0] = 0;
  ClearSymbolRecord(&gEditPartSymbol);
  CopySymbolRecord(symbol, &gEditPartSymbol);
  FreeSymbolRecord(symbol);
  SetDlgItemText(dialog, kSymbolName, gEditPartSymbol.name);
  SetDlgItemText(dialog, kSymbolSource, "");
  RefreshPreview(dialog);
}

// "Browse" for another part: the one being edited may be saved first; a cancelled choice keeps it.
void BrowseOtherPart(HWND dialog) {
  // A negative answer abandons the browsing, yes saves first, and no goes on without saving. If
  // the save is stopped by one of its own questions, the current part stays.
  const int answer = AskQuestion(2, "Do you want to save this part?");
  if (answer < 0) return;
  if (answer == 1 && !StoreAndSave(dialog, nullptr)) return;
  if (OpenUserPartDialog(dialog, gEditPart, &gEditPartSymbol, USER_PART_OPEN_EDIT) != 1) {
    RefreshPreview(dialog);
    return;
  }
  // The symbol is the loaded part's own again.
  gEmbedNewSymbol = gPartSymbolChanged = 0;
  ShowFields(dialog);
}

// Symbol "Browse": a symbol from the symbol libraries or from another user part becomes the
// part's embedded symbol; a cancelled choice changes nothing.
void BrowseSymbol(HWND dialog) {
  const int source = BrowseSymbolSourceDialog(dialog);
  if (source < 0) return;
  // The choice is loaded into a separate record, so the working symbol stays intact until the
  // choice is known to be good.
  SymbolRecord chosen;
  InitSymbolRecord(&chosen);
  std::string symbolFile;
  bool ok;
  if (source == 0) {
    // A symbol without a name counts as no choice.
    ok = SelectSymbolFromLibraries(dialog, "Select New Symbol", &chosen) == 1 && chosen.name[0];
    if (ok && chosen.symbolFile) symbolFile = chosen.symbolFile;
  } else {
    // Only the symbol of the other part is wanted, so no part is passed to receive the rest.
    ok = OpenUserPartDialog(dialog, nullptr, &chosen, USER_PART_OPEN_EDIT) == 1 && chosen.name[0];
  }
  if (ok) {
    ClearSymbolRecord(&gEditPartSymbol);
    gEditPartSymbol = chosen;  // the record's allocations move with it
    gEditPart->symbolEmbedded = 1;
    // symbolEmbedded already makes StoreAndSave embed the symbol, so the flag for new symbols is
    // not needed.
    gEmbedNewSymbol = gPartSymbolChanged = 0;
    CopyText(gEditPart->symbolName, gEditPartSymbol.name, sizeof gEditPart->symbolName);
    CopyText(gEditPart->symbolFile, symbolFile.c_str(), sizeof gEditPart->symbolFile);
    SetDlgItemText(dialog, kSymbolName, gEditPartSymbol.name);
    SetDlgItemText(dialog, kSymbolSource, gEditPart->symbolFile);
  } else {
    // Only the rejected record is cleared. After the assignment above, its allocations belong to
    // gEditPartSymbol and clearing them would leave that one with freed memory.
    ClearSymbolRecord(&chosen);
  }
  RefreshPreview(dialog);
}

INT_PTR BrowseSymbolSourceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, kFromLibraries, kFromUserParts, gSymbolSourceChoice == 1 ? kFromUserParts : kFromLibraries);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // Stored only on OK, so a cancel keeps the previous answer as the default for next time.
          gSymbolSourceChoice = IsDlgButtonChecked(dialog, kFromUserParts) == BST_CHECKED ? 1 : 0;
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

INT_PTR EditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      EnableWindow(GetDlgItem(dialog, kBrowse), !gNewUserPartMode);
      ShowFields(dialog);
      SetFocus(GetDlgItem(dialog, kNumber));
      // FALSE tells the system that the focus was already set here; TRUE would move it to the
      // default control.
      return FALSE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The empty paint pair marks the window as painted; without it WM_PAINT would keep coming.
      // The preview is drawn afterwards so that it lies on top.
      BeginPaint(dialog, &paint);
      EndPaint(dialog, &paint);
      DrawSymbolPreview(GetDlgItem(dialog, kPreview), 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // A part without a file cannot be saved in place, so OK acts like "Save As" for it.
          if (gNewUserPartMode || !gEditPart->filePath[0]) {
            SaveAs(dialog);
          } else if (StoreAndSave(dialog, nullptr)) {
            EndDialog(dialog, 1);
          }
          return TRUE;
        case kSaveAs: SaveAs(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kModelBrowse: BrowseModel(dialog); return TRUE;
        case kNew: NewSymbol(dialog); return TRUE;
        case kEditSymbol:
          // The editor works on the working symbol itself, and a result above 0 marks it for
          // embedding on the next save.
          if (EditSymbol(dialog, &gEditPartSymbol, nullptr, "Edit User Part Symbol") > 0) {
            gEmbedNewSymbol = gPartSymbolChanged = 1;
            SetDlgItemText(dialog, kSymbolName, gEditPartSymbol.name);
          }
          RefreshPreview(dialog);
          return TRUE;
        case kBrowse: BrowseOtherPart(dialog); return TRUE;
        case kBrowseSymbol: BrowseSymbol(dialog); return TRUE;
        default: return FALSE;
      }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

// Expects gEditPartSymbol to be filled in and gNewUserPartMode to be set. Returns 1 when the
// dialog ended through a save, which includes a failed file write, and 0 on cancel or when the
// dialog could not open.
int RunEditDialog(HWND owner, UserPart* part) {
  gEditPart = part;
  gEmbedNewSymbol = gPartSymbolChanged = 0;
  const INT_PTR result = DialogBoxParam(gInstance, "USERPART_EDIT_DLG", owner, EditDialogProc, 0);
  // Runs for every outcome, so the next caller finds an empty working symbol and the preview no
  // longer refers to this one.
  ClearSymbolRecord(&gEditPartSymbol);
  InitSymbolRecord(&gEditPartSymbol);
  ClearSymbolPreview();
  gEditPart = nullptr;
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return result == 1 ? 1 : 0;
}

}  // namespace

// Returns 0 for the symbol libraries, 1 for user parts and -1 when cancelled or when the dialog
// could not open.
int BrowseSymbolSourceDialog(HWND owner) {
  const INT_PTR result = DialogBoxParam(gInstance, "USERPART_BROWSESYMBOL_DLG", owner, BrowseSymbolSourceProc, 0);
  if (result == -1) ShowDialogFailedMessage();
  return result == IDOK ? gSymbolSourceChoice : -1;
}

int EditUserPart(HWND owner, UserPart* part, const SymbolRecord* symbol) {
  if (!part) return 0;
  // The working symbol is initialised without being cleared, which relies on the previous
  // RunEditDialog having released it.
  InitSymbolRecord(&gEditPartSymbol);
  // A symbol passed in takes precedence over the embedded one. If it has a name the part is marked
  // as embedding it, so that saving stores it in the part.
  if (symbol) {
    CopySymbolRecord(symbol, &gEditPartSymbol);
    if (symbol->name[0]) part->symbolEmbedded = 1;
  } else if (part->symbolEmbedded) {
    CopySymbolRecord(&part->symbol, &gEditPartSymbol);
  }
  gNewUserPartMode = 0;
  return RunEditDialog(owner, part);
}

int CreateUserPart(HWND window) {
  UserPart part;
  InitUserPart(&part);
  InitSymbolRecord(&gEditPartSymbol);
  gNewUserPartMode = 1;
  const int result = RunEditDialog(window, &part);
  // The mode is reset so that it does not carry over into a later edit. The part is freed as well,
  // so the saved file is all that remains of it.
  gNewUserPartMode = 0;
  FreeUserPart(&part);
  return result;
}

int OpenAndEditUserPart(HWND window) {
  UserPart part;
  InitUserPart(&part);
  InitSymbolRecord(&gEditPartSymbol);
  // After a failed file dialog the dialog opens on the empty part, which has no file to save into.
  if (OpenUserPartDialog(window, &part, &gEditPartSymbol, USER_PART_OPEN_EDIT) == 0) {
    // When no part was opened, anything the dialog had put into the working symbol is released
    // here, since RunEditDialog does not get to do it.
    ClearSymbolRecord(&gEditPartSymbol);
    InitSymbolRecord(&gEditPartSymbol);
    FreeUserPart(&part);
    return 0;
  }
  gNewUserPartMode = 0;
  const int result = RunEditDialog(window, &part);
  FreeUserPart(&part);
  return result;
}
