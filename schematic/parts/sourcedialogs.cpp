// Independent source dialogs: the source setup, the nine transient function dialogs and the
// noise dialog, all on the working record gSourceSetup.
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "parts/partdialogs.h"
#include "parts/partrecords.h"
#include "parts/sourcesetup.h"
#include "platform/commdlg.h"
#include "platform/winuser.h"

namespace {

// Edits the dc, ac, transient and noise settings of an independent source through modal dialogs.
// EditIndependentSource loads the selected part into gSourceSetup and runs the main dialog, from
// which the function and noise dialogs open. Those write to gSourceSetup on their own OK, but only
// OK in the main dialog stores the record in the part. The controls are addressed by plain numbers
// whose meaning differs from dialog to dialog, and several loops rely on the numbers being
// consecutive.
constexpr int kFunctionButtonFirst = 108;  // 108 None, then the functions alphabetically
// Indexed by button number minus 108, so button 109 gives SOURCE_AM. The order is that of the
// buttons, not of the function ids.
constexpr int kButtonFunction[10] = {SOURCE_NONE, SOURCE_AM,     SOURCE_EXP,  SOURCE_FILE, SOURCE_PULSE,
                                     SOURCE_PWL,  SOURCE_RANDOM, SOURCE_SFAM, SOURCE_SFFM, SOURCE_SIN};
// Indexed by function id, so the order has to follow the SOURCE_ constants. Entry 0 has no dialog,
// and ShowSourceFunctionDialog refuses that id.
constexpr const char* kFunctionTemplates[10] = {nullptr,           "EXPSRC_SETUP_DLG",  "FILESRC_SETUP_DLG",
                                                "PULSESRC_SETUP_DLG", "PWLSRC_SETUP_DLG", "SFFMSRC_SETUP_DLG",
                                                "SINSRC_SETUP_DLG",   "RANDOMSRC_SETUP_DLG", "AMSRC_SETUP_DLG",
                                                "SFAMSRC_SETUP_DLG"};

// The noise kinds' parameter labels.
constexpr const char* kNoiseLabels[5][6] = {
    {"Spectral density*", "Frequency low limit*", "Frequency high limit*"},
    {"Spectral density constant*", "1/f cutoff frequency", "Frequency exponent*", "White spectral density*",
     "Frequency low limit*", "Frequency high limit*"},
    {"Resistance*", "Temperature*", "Frequency low limit*", "Frequency high limit*"},
    {"Spectral density constant*", "Current*", "Current exponent*", "Frequency exponent*", "Frequency low limit*",
     "Frequency high limit*"},
    {"Current*", "Frequency low limit*", "Frequency high limit*"},
};
int gNoiseShownKind = 0;  // 0..4, remembered between dialogs

// Setting a text from the program clears this flag, so after the dialog is filled it reports the
// user's edits.
bool Modified(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, EM_GETMODIFY, 0, 0) != 0; }

// An untouched field leaves out as it was, so the stored text survives even if the control shows
// it differently.
void ReadField(HWND dialog, int id, char* out, int size) {
  if (Modified(dialog, id)) GetDlgItemText(dialog, id, out, size);
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Edit controls of a function dialog, in the order of its parameter texts (0 for the flag of
// the distribution, which is a pair of radio buttons).
int FunctionControls(int id, int* controls) {
  if (id == SOURCE_RANDOM) {
    // The fifth text is the flag without an edit control; callers skip the 0 and handle the radio
    // buttons 112 and 113 themselves.
    const int c[9] = {104, 105, 106, 107, 0, 108, 109, 110, 111};
    std::memcpy(controls, c, sizeof c);
    return 9;
  }
  // PWL has five plain fields, 101 to 105; control 106 holds its rows and is handled apart.
  // Callers pass room for nine numbers, which bounds the parameter count of the other functions.
  const int n = id == SOURCE_PWL ? 5 : SourceFunctionParameterCount(id);
  for (int i = 0; i < n; i++) controls[i] = 101 + i;
  return n;
}

// Only enables or disables the four fields; their texts stay and are still read on OK.
void EnableGaussian(HWND dialog) {
  const BOOL on = Checked(dialog, 113);
  for (int id = 108; id <= 111; id++) EnableWindow(GetDlgItem(dialog, id), on);
}

INT_PTR FunctionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Windows passes the function id only with WM_INITDIALOG, so it is kept here for the later
  // commands. One variable serves all the function dialogs, so only one may be open at a time.
  static int id = 0;
  SourceSetup& s = gSourceSetup;
  switch (message) {
    case WM_INITDIALOG: {
      id = static_cast<int>(lParam);
      SourceFunctionSetup& f = s.functions[id];
      int controls[9];
      const int n = FunctionControls(id, controls);
      if (id == SOURCE_FILE) {
        SetDlgItemText(dialog, 101, s.fileName);
      } else {
        for (int i = 0; i < n; i++)
          if (controls[i]) SetDlgItemText(dialog, controls[i], f.texts[i]);
      }
      if (id == SOURCE_RANDOM) {
        // A non-empty fifth text selects 113; OK writes it back as "1" or as an empty text.
        CheckDlgButton(dialog, f.texts[4][0] ? 113 : 112, BST_CHECKED);
        EnableGaussian(dialog);
      }
      if (id == SOURCE_PWL) {
        std::string rows;
        // A multiline edit control breaks lines at CR LF, so a lone LF would not do.
        for (int r = 0; r < s.pwlCount; r++) rows += std::string(s.pwlRows[r]) + "\r\n";
        SetDlgItemText(dialog, 106, rows.c_str());
        SetFocus(GetDlgItem(dialog, 106));
      } else {
        SetFocus(GetDlgItem(dialog, controls[0]));
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 112:
        case 113:
          if (id == SOURCE_RANDOM) EnableGaussian(dialog);
          return TRUE;
        case 102:
          // In the other function dialogs 102 can be an ordinary edit field, whose notifications
          // must not open the file chooser.
          if (id == SOURCE_FILE) {
            char file[256] = "";
            OPENFILENAME ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.hwndOwner = dialog;
            ofn.lpstrFile = file;
            ofn.nMaxFile = sizeof file;
            ofn.lpstrTitle = "Select Source Data File";
            // The filter is a list of label and pattern pairs closed by two zero bytes; the
            // literal's own terminator supplies the second.
            ofn.lpstrFilter = "Data files(*.txt,*.dat)\0*.txt;*.dat\0All files(*.*)\0*.*\0";
            ofn.lpstrDefExt = "TXT";
            ofn.nFilterIndex = 1;
            ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
            // A plain Cancel also returns zero, but with an extended error of 0, so the message
            // appears only for a real failure.
            if (GetOpenFileName(&ofn)) {
              SetDlgItemText(dialog, 101, file);
              SendDlgItemMessage(dialog, 101, EM_SETMODIFY, TRUE, 0);
            } else if (const DWORD code = CommDlgExtendedError()) {
              ShowErrorMessage(0, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(code));
            }
            return TRUE;
          }
          return FALSE;
        case IDOK: {
          SourceFunctionSetup& f = s.functions[id];
          f.state = 1;
          if (id == SOURCE_FILE) {
            GetDlgItemText(dialog, 101, s.fileName, sizeof s.fileName);
            // A blank name only warns; the dialog still closes with OK.
            if (!s.fileName[0]) ShowWarningMessage("FILE source file name is blank");
          } else {
            int controls[9];
            const int n = FunctionControls(id, controls);
            for (int i = 0; i < n; i++)
              if (controls[i]) ReadField(dialog, controls[i], f.texts[i], 64);
            if (id == SOURCE_RANDOM) CopyText(f.texts[4], Checked(dialog, 113) ? "1" : "", 64);
          }
          // Unedited rows stay as they are; an edit replaces the whole list.
          if (id == SOURCE_PWL && Modified(dialog, 106)) {
            const int length = GetWindowTextLength(GetDlgItem(dialog, 106));
            std::string text(static_cast<size_t>(length) + 1, '\0');
            GetDlgItemText(dialog, 106, text.data(), length + 1);
            // GetWindowTextLength may report more than the text holds, so the string is cut at the
            // terminator.
            text.resize(std::strlen(text.c_str()));
            // Must leave pwlCount at 0, because the loop below appends from there into the new
            // block.
            FreePwlSourcePoints();
            // One more than the line feeds is an upper bound, since blank lines are dropped. "0
            // 0", "1m 5" and a final line break give 3 slots of 64 bytes, of which 2 are filled.
            int lines = 1;
            for (char c : text) lines += c == '\n';
            s.pwlRows = static_cast<char(*)[64]>(AllocateMemory(lines * 64, 0));
            size_t start = 0;
            // The <= lets the piece after the last line feed be handled; start then becomes size +
            // 1 and the loop ends. If the allocation gave null, no row is stored.
            while (s.pwlRows && start <= text.size()) {
              size_t end = text.find('\n', start);
              if (end == std::string::npos) end = text.size();
              std::string line = text.substr(start, end - start);
              if (!line.empty() && line.back() == '\r') line.pop_back();
              if (line.size() > 255) line.resize(255);
              if (!line.empty()) CopyText(s.pwlRows[s.pwlCount++], line.c_str(), 64);
              start = end + 1;
            }
          }
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

// Shows one kind, counted from 0. Kinds with fewer than six parameters have null labels at the end
// of their row; those labels go blank and their edits are disabled.
void ShowNoiseKind(HWND dialog, int kind) {
  for (int i = 0; i < 5; i++) CheckDlgButton(dialog, 157 + i, i == kind ? BST_CHECKED : BST_UNCHECKED);
  for (int i = 0; i < 6; i++) {
    const char* label = kNoiseLabels[kind][i];
    SetDlgItemText(dialog, 101 + i, label ? label : "");
    SetDlgItemText(dialog, 111 + i, gNoiseKindTexts[kind][i]);
    EnableWindow(GetDlgItem(dialog, 111 + i), label != nullptr);
  }
}

// Has to run before ShowNoiseKind refills the edits, or the typed texts of the kind being left are
// lost.
void StoreNoiseEdits(HWND dialog, int kind) {
  for (int i = 0; i < 6; i++) ReadField(dialog, 111 + i, gNoiseKindTexts[kind][i], 64);
}

INT_PTR NoiseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  SourceSetup& s = gSourceSetup;
  switch (message) {
    case WM_INITDIALOG:
      // The record counts the kinds from 1 and the dialog from 0. A value outside 1 to 5 opens the
      // kind shown last, with its remembered texts.
      if (s.noiseKind >= 1 && s.noiseKind <= 5) {
        gNoiseShownKind = s.noiseKind - 1;
        for (int i = 0; i < 6; i++) CopyText(gNoiseKindTexts[gNoiseShownKind][i], s.noiseTexts[i], 64);
      }
      ShowNoiseKind(dialog, gNoiseShownKind);
      SetFocus(GetDlgItem(dialog, 111));
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id >= 157 && id <= 161) {
        // Each kind keeps its own texts, so switching away and back restores them. Button 159 is
        // kind 2 here and is stored as 3 on OK.
        if (id - 157 != gNoiseShownKind) {
          StoreNoiseEdits(dialog, gNoiseShownKind);
          gNoiseShownKind = id - 157;
          ShowNoiseKind(dialog, gNoiseShownKind);
        }
        return TRUE;
      }
      if (id == IDOK) {
        s.noiseKind = gNoiseShownKind + 1;
        // The edits go to the texts of the kind first, as the copy into the record takes all six
        // from there.
        StoreNoiseEdits(dialog, gNoiseShownKind);
        for (int i = 0; i < 6; i++) CopyText(s.noiseTexts[i], gNoiseKindTexts[gNoiseShownKind][i], 64);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

void InitSourceDialog(HWND dialog) {
  const SourceSetup& s = gSourceSetup;
  SetDlgItemText(dialog, 101, gSelectedPart->reference);
  // With -1 the box keeps the state the dialog template gives it; the same goes for the two below.
  if (s.dcEnabled != -1) CheckDlgButton(dialog, 102, s.dcEnabled > 0 ? BST_CHECKED : BST_UNCHECKED);
  if (s.acEnabled != -1) CheckDlgButton(dialog, 104, s.acEnabled > 0 ? BST_CHECKED : BST_UNCHECKED);
  if (s.hideParameters != -1) CheckDlgButton(dialog, 120, s.hideParameters > 0 ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(dialog, 103, s.dcValue);
  SetDlgItemText(dialog, 105, s.acMagnitude);
  SetDlgItemText(dialog, 106, s.acPhase);
  // 1 is ramp on, another non-zero value is ramp off with a time worth showing, and 0 leaves both
  // controls alone.
  if (s.rampEnabled != 0) {
    CheckDlgButton(dialog, 125, s.rampEnabled == 1 ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(dialog, 126, s.rampTime);
  }
  EnableWindow(GetDlgItem(dialog, 125), s.dcEnabled > 0);
  EnableWindow(GetDlgItem(dialog, 126), s.dcEnabled > 0);
  // None is the fallback when the stored function matches no button.
  int button = kFunctionButtonFirst;
  for (int i = 0; i < 10; i++)
    if (kButtonFunction[i] == s.transientFunction) button = kFunctionButtonFirst + i;
  CheckDlgButton(dialog, button, BST_CHECKED);
  // Where noise is not allowed the box is cleared as well as disabled, so ReadSourceDialog reads
  // it as off.
  if (gNoiseAllowed) {
    CheckDlgButton(dialog, 124, s.noiseEnabled > 0 ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, 123), s.noiseEnabled != -1);
  } else {
    CheckDlgButton(dialog, 124, BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, 124), FALSE);
    EnableWindow(GetDlgItem(dialog, 123), FALSE);
  }
  CheckDlgButton(dialog, 122, s.userAttributes ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, 121), s.userAttributes ? TRUE : FALSE);
  SetFocus(GetDlgItem(dialog, 102));
}

void ReadSourceDialog(HWND dialog) {
  SourceSetup& s = gSourceSetup;
  s.present = 1;
  s.userAttributes = Checked(dialog, 122);
  s.dcEnabled = Checked(dialog, 102);
  s.acEnabled = Checked(dialog, 104);
  s.hideParameters = Checked(dialog, 120);
  s.noiseEnabled = Checked(dialog, 124);
  // Clearing a ramp that was in use gives -1, not 0, so its time is shown again next time; one
  // never set stays 0.
  s.rampEnabled = Checked(dialog, 125) ? 1 : (s.rampEnabled != 0 ? -1 : 0);
  ReadField(dialog, 103, s.dcValue, 128);
  ReadField(dialog, 126, s.rampTime, 64);
  ReadField(dialog, 105, s.acMagnitude, 64);
  ReadField(dialog, 106, s.acPhase, 64);
  for (int i = 0; i < 10; i++)
    if (Checked(dialog, kFunctionButtonFirst + i)) s.transientFunction = kButtonFunction[i];
  // With dc, ac and the transient function all off, noise alone decides whether a source is
  // present.
  if (s.dcEnabled <= 0 && s.acEnabled <= 0 && s.transientFunction <= 0) s.present = s.noiseEnabled > 0 ? 1 : 0;
}

INT_PTR SourceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: InitSourceDialog(dialog); return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      switch (id) {
        case 102: {
          const BOOL on = Checked(dialog, 102);
          EnableWindow(GetDlgItem(dialog, 125), on);
          EnableWindow(GetDlgItem(dialog, 126), on);
          // The ramp needs dc, so switching dc off clears it too.
          if (!on) CheckDlgButton(dialog, 125, BST_UNCHECKED);
          SetFocus(GetDlgItem(dialog, 103));
          return TRUE;
        }
        case 104: SetFocus(GetDlgItem(dialog, 105)); return TRUE;
        case 125:
          // Ramp and transient function exclude each other: checking the ramp selects None, and a
          // function button clears the ramp further down.
          if (Checked(dialog, 125))
            for (int i = 0; i < 10; i++)
              CheckDlgButton(dialog, kFunctionButtonFirst + i, i == 0 ? BST_CHECKED : BST_UNCHECKED);
          SetFocus(GetDlgItem(dialog, 126));
          return TRUE;
        case 123: ShowNoiseSourceDialog(dialog); return TRUE;
        case 124:
          EnableWindow(GetDlgItem(dialog, 123), Checked(dialog, 124));
          SetFocus(GetDlgItem(dialog, 123));
          return TRUE;
        case 122: EnableWindow(GetDlgItem(dialog, 121), Checked(dialog, 122)); return TRUE;
        case 121: ShowPartAttributesDialog(dialog); return TRUE;
        case IDOK: {
          PartRecord* part = gSelectedPart;
          if (Modified(dialog, 101)) GetDlgItemText(dialog, 101, part->reference, 16);
          // The record must be read before the display texts are built and the part is stored, as
          // both work from it.
          ReadSourceDialog(dialog);
          // With user attributes on, the texts are not rebuilt from the settings.
          if (!gSourceSetup.userAttributes) BuildSourceDisplayTexts(part);
          StoreSourceSetupInPart(part);
          gDocumentModified = 1;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default:
          // Covers 109 to 117. None, 108, has no dialog; the choice itself is read from the
          // buttons on OK.
          if (id > kFunctionButtonFirst && id < kFunctionButtonFirst + 10) {
            ShowSourceFunctionDialog(dialog, kButtonFunction[id - kFunctionButtonFirst]);
            CheckDlgButton(dialog, 125, BST_UNCHECKED);
            return TRUE;
          }
          return FALSE;
      }
    }
    default: return FALSE;
  }
}

// Puts in the function id at WM_INITDIALOG, so the dialog works whatever lParam it was opened
// with.
INT_PTR ExpProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return FunctionProc(dialog, message, wParam, message == WM_INITDIALOG ? static_cast<LPARAM>(SOURCE_EXP) : lParam);
}

}  // namespace

// Has to run before the EXP dialog is opened through gExpSourceSetupProc.
void RegisterSourceDialogs() { gExpSourceSetupProc = ExpProc; }

int ShowSourceFunctionDialog(HWND owner, int id) {
  // A refused id and a dialog that cannot be shown both return 0, the same as Cancel.
  if (id < 1 || id >= SOURCE_FUNCTION_COUNT) return 0;
  const INT_PTR result =
      DialogBoxParam(GetModuleHandle(nullptr), kFunctionTemplates[id], owner, FunctionProc, static_cast<LPARAM>(id));
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return static_cast<int>(result);
}

int ShowNoiseSourceDialog(HWND owner) {
  const INT_PTR result = DialogBoxParam(GetModuleHandle(nullptr), "NOISESRC_SETUP_DLG", owner, NoiseProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return static_cast<int>(result);
}

int EditIndependentSource(HWND owner) {
  PartRecord* part = gSelectedPart;
  const int kind = ClassifySourcePart(part);
  if (kind == 0) return -1;
  if (kind == 2) gNoiseAllowed = 1;
  // The reset comes before the load so that settings of the source edited before do not carry
  // over.
  ResetSourceSetup();
  LoadSourceSetupFromPart(part);
  INT_PTR result = DialogBoxParam(GetModuleHandle(nullptr), "IVSOURCE_ATTR_DLG", owner, SourceProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    // -1 is kept for a part that is not an independent source, so a failed dialog reports 0 like
    // Cancel.
    result = 0;
  }
  // The rows are needed until the main dialog's OK has stored them, and are released on Cancel and
  // failure too.
  FreePwlSourcePoints();
  return static_cast<int>(result);
}
