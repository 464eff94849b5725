// The simulation setup dialogs: the main dialog with one enable box and one setup button per
// analysis or output option, and one dialog per analysis. They edit the setup records in place.
#include "netlist/simsetup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "netlist/autoplotdlg.h"
#include "netlist/commands.h"
#include "netlist/setup.h"
#include "netlist/setupfields.h"
#include "platform/winuser.h"

using namespace setupdlg;

// Runs the modal dialogs that edit the global simulation setup records. The main dialog works from
// a table that ties each enable box to a status, a setup button and a first-click action. A
// negative status means not set up yet, 0 means set up but off, and 1 means on. Each dialog
// procedure fills its controls from a record and writes them back on OK, so cancelling the main
// dialog does not undo what a nested dialog has stored. Frequency response limits are the
// exception: they are edited in this copy and reach the record only when the frequency response
// dialog is confirmed.
FraLimitsCopy gFraLimitsCopy;

namespace {

// A number counts as set when it lies below this threshold. Unset fields hold a huge marker value,
// so comparing against a limit avoids testing for one exact bit pattern. Infinity also counts as
// unset, and so does a NaN, because the comparison is then false.
bool IsSet(double value) { return value < 9.8989001e299; }
// Moves a record from "not set up" to "set up but off". A status of 0 or 1 stays as it is, so
// confirming a dialog again never switches an enabled analysis off here.
void RaiseStatus(int* status) {
  if (*status < 0) *status = 0;
}

// ---- Main dialog ----------------------------------------------------------------------------

struct MainRow {
  // Control ids in the main dialog: the enable box and the setup button of the same row.
  int check, button;
  // Points straight at the status field of the global record, so the table reads and writes live
  // data and holds no state of its own.
  int* status;
  void (*open)(HWND);    // the setup button
  void (*ensure)(HWND);  // a click of the enable box
};

void OpenBiasPoint(HWND owner) { ShowBiasPointSetupDialog(owner); }
void OpenDcSweep(HWND owner) { ShowDcSweepDialog(owner); }
void OpenTransient(HWND owner) { ShowTransientSetupDialog(owner); }
void OpenAcSweep(HWND owner) { ShowAcSweepDialog(owner); }
void OpenTemperature(HWND owner) { ShowTemperatureSetupDialog(owner); }
void OpenStep(HWND owner) { ShowStepSetupDialog(owner); }
void OpenMonteCarlo(HWND owner) { ShowMonteCarloSetupDialog(owner); }
void OpenAlter(HWND) { OpenAlterFileFromSetup(); }
void EnsureAlter(HWND) { OpenAlterFileOnce(); }
void OpenPost(HWND) { EditPostProcessorDirectives(); }
void EnsurePost(HWND) { EnsurePostProcessorDirectives(); }
void OpenSave(HWND owner) { ShowSaveSetupDialog(owner); }
// Opens the dialog only while the record has not been set up. Once the status is 0 or 1, a click
// on the box just toggles it.
void EnsureSave(HWND owner) {
  if (gSaveSetup.STATUS < 0) ShowSaveSetupDialog(owner);
}
void OpenPrint(HWND owner) { ShowPrintSetupDialog(owner); }
// Tests PRINTSTATUS, which covers the print setup as a whole. Each entry also has a STATUS of its
// own, which the print dialog edits.
void EnsurePrint(HWND owner) {
  if (gPrintSetups.PRINTSTATUS < 0) ShowPrintSetupDialog(owner);
}
void OpenAutoplot(HWND owner) { ShowAutoplotSetupDialog(owner); }
void EnsureAutoplot(HWND owner) {
  if (gAutoplotSetup.STATUS < 0) ShowAutoplotSetupDialog(owner);
}

// One row per analysis or output option. MainProc uses this table to fill the boxes, to store them
// and to route clicks, so a new option needs a row here plus the matching controls, but no new
// case in the procedure.
const MainRow kMainRows[] = {
    {109, 102, &gOpSetup.STATUS, OpenBiasPoint, EnsureBiasPointSetup},
    {101, 103, &gDcSetup.STATUS, OpenDcSweep, EnsureDcSweepSetup},
    {110, 104, &gTranSetup.STATUS, OpenTransient, EnsureTransientSetup},
    {111, 105, &gAcSetup.STATUS, OpenAcSweep, EnsureAcSweepSetup},
    {112, 106, &gTempSetup.STATUS, OpenTemperature, EnsureTemperatureSetup},
    {113, 107, &gStepSetup.STATUS, OpenStep, EnsureStepSetup},
    {114, 108, &gMcSetup.STATUS, OpenMonteCarlo, ShowMonteCarloSetupIfUnset},
    {123, 124, &gAlterSetup.STATUS, OpenAlter, EnsureAlter},
    {115, 122, &gPostSetup.STATUS, OpenPost, EnsurePost},
    {116, 119, &gSaveSetup.STATUS, OpenSave, EnsureSave},
    {117, 120, &gPrintSetups.PRINTSTATUS, OpenPrint, EnsurePrint},
    {118, 121, &gAutoplotSetup.STATUS, OpenAutoplot, EnsureAutoplot},
};

INT_PTR MainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // Both a negative status and 0 show as an empty box; only a positive one is ticked.
      for (const MainRow& row : kMainRows) Check(dialog, row.check, *row.status > 0);
      Focus(dialog, 115);
      // FALSE tells Windows to leave the keyboard focus where the line above put it. The other
      // procedures that set the focus during initialisation return FALSE for the same reason.
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (HandleCancel(dialog, wParam)) return TRUE;
      if (id == IDOK) {
        // Collects whether at least one row is enabled. For example, with only the transient box
        // ticked, one status becomes 1, the others 0, and gAnalysisStatus ends up 1; with no box
        // ticked it is 0.
        int any = 0;
        for (const MainRow& row : kMainRows) {
          *row.status = Checked(dialog, row.check) ? 1 : 0;
          any |= *row.status;
        }
        gAnalysisStatus = any ? 1 : 0;
        // Counts as a change to the document on every OK, even if no box was altered.
        gDocumentModified++;
        EndDialog(dialog, 1);
        return TRUE;
      }
      for (const MainRow& row : kMainRows) {
        if (id == row.button) {
          row.open(dialog);
          return TRUE;
        }
        // The box sends this on ticking and on clearing alike. The action itself checks whether
        // setup is still needed, and the status is not written until OK reads the box.
        if (id == row.check) {
          row.ensure(dialog);
          return TRUE;
        }
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ---- Bias point ------------------------------------------------------------------------------

INT_PTR BiasPointProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  OpSetup& s = gOpSetup;
  switch (message) {
    case WM_INITDIALOG:
      Check(dialog, 101, s.OP > 0);
      Check(dialog, 102, s.TF > 0);
      SetDlgItemText(dialog, 103, s.TFINVAR);
      SetDlgItemText(dialog, 104, s.TFOUTVAR);
      Check(dialog, 105, s.SENS > 0);
      ShowVarListField(dialog, 106, &s.OPSENSVARLIST);
      Focus(dialog, 101);
      return FALSE;
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      if (LOWORD(wParam) != IDOK) return FALSE;
      s.OP = Checked(dialog, 101) ? 1 : 0;
      s.TF = Checked(dialog, 102) ? 1 : 0;
      ReadText(dialog, 103, s.TFINVAR, sizeof s.TFINVAR);
      ReadText(dialog, 104, s.TFOUTVAR, sizeof s.TFOUTVAR);
      s.SENS = Checked(dialog, 105) ? 1 : 0;
      // Has to follow the line that reads box 105, because it overrides it: a list field that
      // yields 0 entries turns SENS off even when the box is ticked.
      if (ReadVarListField(dialog, 106, &s.OPSENSVARLIST) == 0) s.SENS = 0;
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- DC sweep --------------------------------------------------------------------------------

void EnableDcControls(HWND dialog) {
  const bool linear = !Checked(dialog, 111);
  Enable(dialog, 104, linear);
  Enable(dialog, 112, !linear);
  const bool list = Checked(dialog, 114);
  for (int id = 106; id <= 108; id++) Enable(dialog, id, !list);
  Enable(dialog, 115, list);
}

// Edits gDcSetup, with the first sweep in fields 101 to 104 and 112 and the second in 105 to 108
// and 115. Disabled fields are still read on OK, so numbers entered for the mode not in use
// survive a later switch back.
INT_PTR DcSweepProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  DcSetup& s = gDcSetup;
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, 101, s.VAR1);
      // Only the value 1 selects button 111. Every other SWEEP shows as 110 and is written back as
      // 0.
      Check(dialog, s.SWEEP == 1 ? 111 : 110, true);
      ShowNumber(dialog, 102, s.VALUE10);
      ShowNumber(dialog, 103, s.VALUE11);
      ShowNumber(dialog, 104, s.VALUE12);
      ShowInteger(dialog, 112, s.NPTSDEC, s.NPTSDEC > 0);
      Check(dialog, 109, s.NESTED >= 1);
      SetDlgItemText(dialog, 105, s.VAR2);
      // The list form of the second sweep is stored as 3, and anything else shows as the range
      // form. A SWEEP2 of 2, for instance, ticks 113 and becomes 0 on OK.
      Check(dialog, s.SWEEP2 == 3 ? 114 : 113, true);
      ShowNumber(dialog, 106, s.VALUE20);
      ShowNumber(dialog, 107, s.VALUE21);
      ShowNumber(dialog, 108, s.VALUE22);
      ShowValueListField(dialog, 115, &s.DCOTHERDATA2LIST);
      EnableDcControls(dialog);
      Focus(dialog, 101);
      return FALSE;
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      switch (LOWORD(wParam)) {
        case 110:
        case 111:
        case 113:
        case 114:
          EnableDcControls(dialog);
          return TRUE;
        case IDOK:
          ReadText(dialog, 101, s.VAR1, sizeof s.VAR1);
          s.SWEEP = Checked(dialog, 111) ? 1 : 0;
          ReadNumber(dialog, 102, &s.VALUE10);
          ReadNumber(dialog, 103, &s.VALUE11);
          ReadNumber(dialog, 104, &s.VALUE12);
          ReadInteger(dialog, 112, &s.NPTSDEC);
          s.NESTED = Checked(dialog, 109) ? 1 : 0;
          ReadText(dialog, 105, s.VAR2, sizeof s.VAR2);
          s.SWEEP2 = Checked(dialog, 114) ? 3 : 0;
          ReadNumber(dialog, 106, &s.VALUE20);
          ReadNumber(dialog, 107, &s.VALUE21);
          ReadNumber(dialog, 108, &s.VALUE22);
          // The list is read in either mode, so it is kept while the range form is selected. If it
          // yields 0 entries, the sweep falls back to the range form, overriding the 3 that may
          // have been stored above.
          if (ReadValueListField(dialog, 115, &s.DCOTHERDATA2LIST) == 0) s.SWEEP2 = 0;
          EndDialog(dialog, 1);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// ---- Transient and Fourier -------------------------------------------------------------------

INT_PTR TransientProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  TranSetup& s = gTranSetup;
  FourSetup& f = gFourSetup;
  switch (message) {
    case WM_INITDIALOG:
      ShowNumber(dialog, 101, s.VALUE0);
      ShowNumber(dialog, 102, s.VALUE1);
      ShowNumber(dialog, 103, s.VALUE2);
      ShowNumber(dialog, 104, s.DELAY);
      Check(dialog, 105, s.UIC > 0);
      Check(dialog, 106, f.STATUS >= 1);
      ShowNumber(dialog, 107, f.FREQ);
      ShowInteger(dialog, 108, f.NHARM);
      ShowVarListField(dialog, 109, &f.FOURVARLIST);
      Check(dialog, 110, gFraSetup.STATUS >= 1);
      Focus(dialog, 101);
      return FALSE;
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      switch (LOWORD(wParam)) {
        case 110:
          // Opens the nested dialog only while that record is not set up. Confirming it raises the
          // status to 0, so later clicks on the box just toggle it.
          if (gFraSetup.STATUS < 0) ShowFraSetupDialog(dialog);
          return TRUE;
        case 169:
          ShowFraSetupDialog(dialog);
          return TRUE;
        case IDOK:
          ReadNumber(dialog, 101, &s.VALUE0);
          ReadNumber(dialog, 102, &s.VALUE1);
          ReadNumber(dialog, 103, &s.VALUE2);
          ReadNumber(dialog, 104, &s.DELAY);
          s.UIC = Checked(dialog, 105) ? 1 : 0;
          f.STATUS = Checked(dialog, 106) ? 1 : 0;
          ReadNumber(dialog, 107, &f.FREQ);
          ReadInteger(dialog, 108, &f.NHARM);
          gFraSetup.STATUS = Checked(dialog, 110) ? 1 : 0;
          // The list is read first, so it is stored whether or not Fourier is ticked; the status
          // test only decides about the message. A ticked Fourier with 0 variables is switched off
          // and reported, and the dialog still closes.
          if (ReadVarListField(dialog, 109, &f.FOURVARLIST) == 0 && f.STATUS == 1) {
            f.STATUS = 0;
            ShowInfoMessage("Fourier harmonic setup output variable name missing/invalid");
          }
          EndDialog(dialog, 1);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// ---- AC sweep and noise ----------------------------------------------------------------------

void ShowAcPointsLabel(HWND dialog) {
  const char* label = Checked(dialog, 102) ? "Points/octave:" : Checked(dialog, 103) ? "Total points:" : "Points/decade:";
  SetDlgItemText(dialog, 111, label);
}

INT_PTR AcSweepProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  AcSetup& s = gAcSetup;
  switch (message) {
    case WM_INITDIALOG:
      // SWEEP values 0, 1 and 2 map to buttons 101, 102 and 103: a stored 2 ticks 103, the total
      // points choice. A value outside that range falls back to 101, so no stored number can
      // address an unrelated control.
      Check(dialog, 101 + (s.SWEEP >= 0 && s.SWEEP <= 2 ? s.SWEEP : 0), true);
      ShowAcPointsLabel(dialog);
      ShowInteger(dialog, 104, s.NPTS);
      ShowNumber(dialog, 105, s.FVALUE0);
      ShowNumber(dialog, 106, s.FVALUE1);
      Check(dialog, 107, s.NOISE > 0);
      Focus(dialog, 105);
      return FALSE;
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      switch (LOWORD(wParam)) {
        case 101:
        case 102:
        case 103:
          ShowAcPointsLabel(dialog);
          return TRUE;
        case 107:
          // The noise dialog does not touch NOISE, which stays negative until OK is pressed here.
          // Until then every click on the box opens that dialog.
          if (s.NOISE < 0) ShowNoiseSetupDialog(dialog);
          return TRUE;
        case 108:
          ShowNoiseSetupDialog(dialog);
          return TRUE;
        case IDOK:
          s.SWEEP = Checked(dialog, 102) ? 1 : Checked(dialog, 103) ? 2 : 0;
          ReadInteger(dialog, 104, &s.NPTS);
          ReadNumber(dialog, 105, &s.FVALUE0);
          ReadNumber(dialog, 106, &s.FVALUE1);
          s.NOISE = Checked(dialog, 107) ? 1 : 0;
          EndDialog(dialog, 1);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// Edits the noise fields, which are part of gAcSetup. They are written at once on OK, so
// cancelling the AC dialog afterwards does not restore them.
INT_PTR NoiseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  AcSetup& s = gAcSetup;
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, 101, s.NINSRC);
      SetDlgItemText(dialog, 102, s.NOUTVAR);
      ShowInteger(dialog, 103, s.NINT);
      Focus(dialog, 101);
      return FALSE;
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      if (LOWORD(wParam) != IDOK) return FALSE;
      ReadText(dialog, 101, s.NINSRC, sizeof s.NINSRC);
      ReadText(dialog, 102, s.NOUTVAR, sizeof s.NOUTVAR);
      ReadInteger(dialog, 103, &s.NINT);
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- Temperature -----------------------------------------------------------------------------

INT_PTR TemperatureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      ShowValueListField(dialog, 101, &gTempSetup.TEMPVALUESLIST);
      Focus(dialog, 101);
      return FALSE;
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      if (LOWORD(wParam) != IDOK) return FALSE;
      // Temperature has no other input than this list, so 0 entries switch the analysis off.
      // ShowAndRaise then leaves that 0 alone, as it only changes negative values.
      if (ReadValueListField(dialog, 101, &gTempSetup.TEMPVALUESLIST) == 0) gTempSetup.STATUS = 0;
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- Frequency response, its amplitude limits and its table ---------------------------------

constexpr int kLimitFields[8] = {104, 105, 106, 107, 108, 109, 110, 111};

// Edits gFraLimitsCopy, never the record itself. A count of -1 is a marker that the clear button
// was pressed; otherwise the count is the number of pairs.
INT_PTR FraLimitsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  FraLimitsCopy& c = gFraLimitsCopy;
  switch (message) {
    case WM_INITDIALOG:
      for (int i = 0; i < 8; i++) ShowNumber(dialog, kLimitFields[i], c.values[i]);
      // With limits already present the focus goes to OK, so Enter accepts them; with none it goes
      // to the first field.
      Focus(dialog, c.count != 0 ? IDOK : 104);
      return FALSE;
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      switch (LOWORD(wParam)) {
        case 125:
          for (int id : kLimitFields) SetDlgItemText(dialog, id, "");
          // Only the fields and this marker change here. The values stay in the copy until OK,
          // where the marker causes all eight to be reset.
          c.count = -1;
          return TRUE;
        case IDOK: {
          if (c.count == -1) {
            for (double& v : c.values) v = UNSET_VALUE;
            c.count = 0;
            EndDialog(dialog, 1);
            return TRUE;
          }
          int n = 0;
          for (int i = 0; i < 8; i++) {
            ReadNumber(dialog, kLimitFields[i], &c.values[i]);
            // Counts only fields that are both filled and positive, so a zero or a negative entry
            // is treated like an empty one.
            if (IsSet(c.values[i]) && c.values[i] > 0) n++;
          }
          // Two numbers make one pair: six valid fields give three pairs. The copy has been
          // overwritten by now, so values that fail the checks below remain in it while the dialog
          // stays open.
          c.count = n / 2;
          // No limits at all is a valid choice and closes the dialog without a message.
          if (n == 0) {
            EndDialog(dialog, 1);
            return TRUE;
          }
          bool failed = false;
          if (n % 2 != 0) {
            ShowInfoMessage("Incomplete signal amplitude limits specified");
            failed = true;
          }
          // At least two pairs are needed, so a single complete pair is refused too.
          if (n < 4) {
            ShowInfoMessage("Incomplete signal amplitude limits specified");
            failed = true;
          }
          // Compares each frequency with the one before it. With six values it tests values[0] <
          // values[2] and values[2] < values[4]; equal frequencies fail. The index runs to n, so
          // it relies on the fields being filled from the first one without gaps.
          for (int j = 2; j < n; j += 2) {
            if (!(c.values[j - 2] < c.values[j])) {
              ShowInfoMessage("Invalid frequencies specified for signal amplitude limits");
              failed = true;
            }
          }
          if (failed)
            Focus(dialog, 104);
          else
            EndDialog(dialog, 1);
          return TRUE;
        }
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// Shows the frequency table as one entry per line and rebuilds the list from the text on OK. It
// writes to gFraSetup directly, so unlike the limits the table is not restored when the frequency
// response dialog is cancelled.
INT_PTR FraTableProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  SetupVarList& list = gFraSetup.FRATABLEVARLIST;
  switch (message) {
    case WM_INITDIALOG: {
      std::string text;
      for (int i = 0; list.items != nullptr && i < list.count; i++)
        text += std::string(list.items[i] != nullptr ? list.items[i] : "") + "\r\n";
      SetDlgItemText(dialog, 106, text.c_str());
      // Clears the edit control's changed flag after filling it, so that OK can tell the user's
      // edits from this text.
      SendDlgItemMessage(dialog, 106, EM_SETMODIFY, FALSE, 0);
      Focus(dialog, 106);
      return FALSE;
    }
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      if (LOWORD(wParam) != IDOK) return FALSE;
      // Untouched text leaves the list alone; only an edited field causes it to be freed and built
      // again.
      if (Modified(dialog, 106)) {
        const int length = GetWindowTextLength(GetDlgItem(dialog, 106));
        // One extra byte for the terminator that GetDlgItemText writes; the length from Windows
        // does not include it.
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        GetDlgItemText(dialog, 106, text.data(), length + 1);
        // The old entries can be dropped here because the new text has already been copied into
        // the local buffer.
        FreeSetupVarList(&list);
        const char* p = text.data();
        while (*p != '\0') {
          const char* end = p;
          while (*end != '\0' && *end != '\r' && *end != '\n') end++;
          std::string line(p, static_cast<size_t>(end - p));
          // Longer lines are cut to 127 characters before they are stored.
          if (line.size() > 127) line.resize(127);
          // Blank lines are skipped, and a failed append ends the rebuild with the entries added
          // so far. The text "1k", an empty line and "2k" gives two entries.
          if (!line.empty() && !AppendSetupVar(&list, line.c_str())) break;
          p = end;
          while (*p == '\r' || *p == '\n') p++;
        }
      }
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

// Enables the step field for a linear sweep, the point count for a decade sweep and the table
// button for a table. A table brings its own frequencies, so the start and stop fields and button
// 172 are off in that mode. It also moves the focus, to the source name if none is stored.
void EnableFraControls(HWND dialog) {
  const bool linear = Checked(dialog, 104), decade = Checked(dialog, 105), table = Checked(dialog, 106);
  Enable(dialog, 110, linear);
  Enable(dialog, 111, decade);
  Enable(dialog, 171, table);
  for (int id : {108, 109, 172}) Enable(dialog, id, !table);
  Focus(dialog, gFraSetup.VNAME[0] == '\0' ? 101 : table ? 171 : 108);
}

// The second node is open for input once the first has text. It also stays open while it holds
// text itself, since otherwise a leftover entry could not be deleted after the first node was
// emptied.
void EnableFraNegativeNode(HWND dialog) {
  Enable(dialog, 117, GetWindowTextLength(GetDlgItem(dialog, 116)) > 0 ||
                          GetWindowTextLength(GetDlgItem(dialog, 117)) > 0);
}

// The checks of one plot axis; true when it passes.
bool CheckFraAxis(const double* axis, const char* incomplete, const char* limits, const char* tick,
                  const char* tooSmall) {
  // Counts how many of minimum, maximum and tick step are filled. All three or none is complete.
  // Three empty fields pass the tests below as well: the equal markers give a range of 0 and the
  // huge step is positive.
  const int set = IsSet(axis[0]) + IsSet(axis[1]) + IsSet(axis[2]);
  bool ok = true;
  if (set == 1 || set == 2) {
    ShowInfoMessage("%s", incomplete);
    ok = false;
  }
  if (axis[1] < axis[0]) {
    ShowInfoMessage("%s", limits);
    ok = false;
  }
  if (axis[2] <= 0) {
    ShowInfoMessage("%s", tick);
    // The division is reached only with a positive step, so it cannot divide by zero. The added
    // 0.5 rounds to whole steps: 0 to 100 in steps of 1 gives 100.5 and passes, while 0 to 101
    // gives 101.5 and is refused.
    ok = false;
  } else if ((axis[1] - axis[0]) / axis[2] + 0.5 >= 101.0) {  // more than 100 whole steps
    ShowInfoMessage("%s", tooSmall);
    ok = false;
  }
  return ok;
}

// Edits gFraSetup and opens the table and limits dialogs. OK first stores every field and then
// validates, so rejected values are already in the record when the user is sent back to correct
// them, and a Cancel after that does not take them out.
INT_PTR FraProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  FraSetup& s = gFraSetup;
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, 101, s.VNAME);
      // TYPE 0, 1 and 2 stand for linear, decade and table, on buttons 104, 105 and 106. An
      // out-of-range value shows as linear.
      Check(dialog, 104 + (s.TYPE >= 0 && s.TYPE <= 2 ? s.TYPE : 0), true);
      ShowNumber(dialog, 108, s.VSWEEP0);
      ShowNumber(dialog, 109, s.VSWEEP1);
      ShowNumber(dialog, 110, s.VSWEEP2);
      ShowInteger(dialog, 111, s.NPTS);
      ShowNumber(dialog, 112, s.VOPTS[0]);
      Check(dialog, 179, s.NOSAVETS > 0);
      ShowNumber(dialog, 114, s.VOPTS[2]);
      ShowNumber(dialog, 115, s.VOPTS[3]);
      ShowNumber(dialog, 113, s.VOPTS[1]);
      SetDlgItemText(dialog, 116, s.NODE1);
      SetDlgItemText(dialog, 117, s.NODE2);
      for (int i = 0; i < 3; i++) {
        // The two axes alternate in the control ids: magnitude uses 118, 120 and 122, phase uses
        // 119, 121 and 123, each in the order minimum, maximum, tick step.
        ShowNumber(dialog, 118 + 2 * i, s.AXISDB[i]);
        ShowNumber(dialog, 119 + 2 * i, s.AXISPHASE[i]);
      }
      // Both enable helpers read the controls, so they run after the node texts and the sweep type
      // have been filled in.
      EnableFraNegativeNode(dialog);
      EnableFraControls(dialog);
      return FALSE;
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      switch (LOWORD(wParam)) {
        case 104:
        case 105:
        case 106:
          EnableFraControls(dialog);
          return TRUE;
        case 116:
        case 117:
          EnableFraNegativeNode(dialog);
          return TRUE;
        case 171:
          ShowFraTableDialog(dialog);
          return TRUE;
        case 172:
          setupdlg::Run(dialog, "FRA_VLIM_SETUP_DLG", FraLimitsProc);
          return TRUE;
        case IDOK: {
          ReadText(dialog, 101, s.VNAME, sizeof s.VNAME);
          s.TYPE = Checked(dialog, 105) ? 1 : Checked(dialog, 106) ? 2 : 0;
          ReadNumber(dialog, 108, &s.VSWEEP0);
          ReadNumber(dialog, 109, &s.VSWEEP1);
          ReadNumber(dialog, 110, &s.VSWEEP2);
          ReadInteger(dialog, 111, &s.NPTS);
          ReadNumber(dialog, 112, &s.VOPTS[0]);
          s.NOSAVETS = Checked(dialog, 179) ? 1 : 0;
          ReadNumber(dialog, 114, &s.VOPTS[2]);
          ReadNumber(dialog, 115, &s.VOPTS[3]);
          ReadNumber(dialog, 113, &s.VOPTS[1]);
          ReadText(dialog, 116, s.NODE1, sizeof s.NODE1);
          ReadText(dialog, 117, s.NODE2, sizeof s.NODE2);
          for (int i = 0; i < 3; i++) {
            ReadNumber(dialog, 118 + 2 * i, &s.AXISDB[i]);
            ReadNumber(dialog, 119 + 2 * i, &s.AXISPHASE[i]);
          }
          // Commits the working copy of the limits. Until this point changes from the limits
          // dialog exist only in gFraLimitsCopy, so cancelling this dialog drops them.
          std::memcpy(s.VLIMS, gFraLimitsCopy.values, sizeof s.VLIMS);
          // A count of -1, left when the clear button was pressed but its dialog not confirmed, is
          // stored as 0.
          s.vlimsCount = gFraLimitsCopy.count > 0 ? gFraLimitsCopy.count : 0;
          // Holds the control that gets the focus after a failed check, with 0 meaning that all
          // passed. Every check runs and shows its own message, and the last failing one decides
          // the focus.
          int focus = 0;
          if (s.VNAME[0] == '\0') {
            ShowInfoMessage("V source name missing");
            focus = 101;
          }
          if (s.TYPE == 0 && s.VSWEEP2 <= 0) {
            ShowInfoMessage("Invalid linear sweep step value %G", s.VSWEEP2);
            focus = 110;
          }
          if (s.TYPE == 1 && s.NPTS <= 0) {
            ShowInfoMessage("Invalid number of points/dec %d", s.NPTS);
            focus = 111;
          }
          // The table dialog writes straight to the record, so the count seen here is the current
          // one.
          if (s.TYPE == 2 && s.FRATABLEVARLIST.count == 0) {
            ShowInfoMessage("Invalid frequency table specified");
            focus = 171;
          }
          // The second node is optional, but it is not accepted without the first.
          if (s.NODE2[0] != '\0' && s.NODE1[0] == '\0') {
            ShowInfoMessage("Invalid measurement nodes specification");
            focus = 116;
          }
          if (!CheckFraAxis(s.AXISDB, "Incomplete magnitude(dB) plot scaling options specified",
                            "Invalid magnitude(dB) plot scaling limits specified",
                            "Invalid magnitude(dB) plot axis tick step", "Magnitude(dB) plot axis tick step too small"))
            focus = 118;
          if (!CheckFraAxis(s.AXISPHASE, "Incomplete phase plot scaling options specified",
                            "Invalid phase plot scaling limits specified", "Invalid phase plot axis tick step",
                            "Phase plot axis tick step too small"))
            focus = 119;
          if (focus != 0)
            Focus(dialog, focus);
          else
            EndDialog(dialog, 1);
          return TRUE;
        }
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// ---- Parametric step -------------------------------------------------------------------------

void EnableStepControls(HWND dialog) {
  const bool list = Checked(dialog, 103);
  const bool linear = Checked(dialog, 104);
  for (int id : {108, 109}) Enable(dialog, id, !list);
  Enable(dialog, 110, linear);
  Enable(dialog, 111, !list && !linear);
  Enable(dialog, 102, list);
  Focus(dialog, gStepSetup.VAR[0] == '\0' ? 101 : list ? 102 : 108);
}

INT_PTR StepProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  StepSetup& s = gStepSetup;
  switch (message) {
    case WM_INITDIALOG: {
      // The last decimal digit of TYPE is the mode and a ten on top selects button 115. A TYPE of
      // 12 gives mode 2, ticking 105 and 115. Adding 10 before the second remainder keeps negative
      // values in range: -1 becomes 9, which the next line turns into mode 0.
      const int mode = ((s.TYPE % 10) + 10) % 10;
      Check(dialog, 103 + (mode <= 3 ? mode : 0), true);
      Check(dialog, s.TYPE >= 10 ? 115 : 114, true);
      SetDlgItemText(dialog, 101, s.VAR);
      Check(dialog, std::strcmp(s.VARTYPE, "PARAM") == 0 ? 113 : 112, true);
      ShowNumber(dialog, 108, s.VSWEEP0);
      ShowNumber(dialog, 109, s.VSWEEP1);
      ShowNumber(dialog, 110, s.VSWEEP2);
      ShowInteger(dialog, 111, s.NPTS);
      ShowValueListField(dialog, 102, &s.STEPVALUESLIST);
      EnableStepControls(dialog);
      return FALSE;
    }
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      switch (LOWORD(wParam)) {
        case 103:
        case 104:
        case 105:
        case 106:
          EnableStepControls(dialog);
          return TRUE;
        case IDOK: {
          int mode = 0;
          for (int i = 1; i <= 3; i++)
            if (Checked(dialog, 103 + i)) mode = i;
          // Packs both radio groups back into one number, the reverse of the split done at
          // initialisation: mode 3 with button 115 gives 13.
          s.TYPE = mode + (Checked(dialog, 115) ? 10 : 0);
          ReadText(dialog, 101, s.VAR, sizeof s.VAR);
          // The kind of variable is stored as text: "PARAM" for button 113 and an empty string for
          // 112. Initialisation compares against the same word, so the two places must agree.
          CopyText(s.VARTYPE, Checked(dialog, 113) ? "PARAM" : "", sizeof s.VARTYPE);
          ReadNumber(dialog, 108, &s.VSWEEP0);
          ReadNumber(dialog, 109, &s.VSWEEP1);
          ReadNumber(dialog, 110, &s.VSWEEP2);
          ReadInteger(dialog, 111, &s.NPTS);
          if (ReadValueListField(dialog, 102, &s.STEPVALUESLIST) == 0) s.STATUS = 0;
          int focus = 0;
          if (s.VAR[0] == '\0') {
            ShowInfoMessage("Step variable name missing");
            focus = 101;
          }
          if (mode == 1 && s.VSWEEP2 <= 0) {
            ShowInfoMessage("Invalid sweep step value %G", s.VSWEEP2);
            focus = 110;
          }
          // Modes 2 and 3 share the point count field; linear needs a step instead and the list
          // mode needs neither.
          if ((mode == 2 || mode == 3) && s.NPTS <= 0) {
            ShowInfoMessage("Invalid number of points %d", s.NPTS);
            focus = 111;
          }
          if (focus != 0)
            Focus(dialog, focus);
          else
            EndDialog(dialog, 1);
          return TRUE;
        }
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// ---- Monte Carlo and worst case --------------------------------------------------------------

INT_PTR MonteCarloProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  McSetup& m = gMcSetup;
  WcSetup& w = gWcSetup;
  switch (message) {
    case WM_INITDIALOG:
      // Takes effect as soon as the dialog opens, so the worst case status is no longer negative
      // even after a Cancel.
      if (w.STATUS < 0) w.STATUS = 0;
      Check(dialog, w.STATUS == 1 ? 102 : 101, true);
      ShowInteger(dialog, 103, m.CASES);
      ShowInteger(dialog, 104, m.SEED);
      Check(dialog, 105 + (w.IOPT >= 0 && w.IOPT <= 2 ? w.IOPT : 0), true);
      Check(dialog, 110, m.NSTAT < 0);
      Focus(dialog, 103);
      return FALSE;
    case WM_COMMAND: {
      if (HandleCancel(dialog, wParam)) return TRUE;
      if (LOWORD(wParam) != IDOK) return FALSE;
      w.STATUS = Checked(dialog, 102) ? 1 : 0;
      ReadInteger(dialog, 103, &m.CASES);
      const int zero = 0;
      ReadInteger(dialog, 104, &m.SEED, &zero);
      w.IOPT = Checked(dialog, 106) ? 1 : Checked(dialog, 107) ? 2 : 0;
      // The box is stored as a sign: -1 when ticked and 0 when not. Initialisation treats any
      // negative number as ticked.
      m.NSTAT = Checked(dialog, 110) ? -1 : 0;
      EndDialog(dialog, 1);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// ---- Save data -------------------------------------------------------------------------------

void EnableSaveControls(HWND dialog) {
  const bool everything = Checked(dialog, 101);
  Enable(dialog, 103, everything);
  Enable(dialog, 104, everything);
  Enable(dialog, 105, !everything);
  Enable(dialog, 108, !everything);
}

INT_PTR SaveProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  SaveSetup& s = gSaveSetup;
  switch (message) {
    case WM_INITDIALOG:
      Check(dialog, s.MODE == 0 ? 101 : 102, true);
      Check(dialog, 103, s.VONLY > 0);
      Check(dialog, 104, s.NOSUBCKT > 0);
      // MODE combines a radio pair and a box: 0 is button 101, 1 is button 102 alone, and 2 is
      // button 102 with box 108 ticked. The OK branch packs them the same way.
      Check(dialog, 108, s.MODE == 2);
      ShowVarListWrapped(dialog, 105, &s.SAVEVARLIST, 45);
      SendDlgItemMessage(dialog, 105, EM_SETMODIFY, FALSE, 0);
      Check(dialog, 106, s.FMT > 0);
      // Zero means no minimum time, so the field is left blank instead of showing a 0.
      if (s.TSAVEMIN > 0) ShowNumber(dialog, 107, s.TSAVEMIN);
      EnableSaveControls(dialog);
      // TRUE lets Windows give the focus to the first control, because no control is focused here.
      return TRUE;
    case WM_COMMAND:
      if (HandleCancel(dialog, wParam)) return TRUE;
      switch (LOWORD(wParam)) {
        case 101:
        case 102:
          EnableSaveControls(dialog);
          return TRUE;
        case IDOK:
          s.MODE = Checked(dialog, 101) ? 0 : Checked(dialog, 108) ? 2 : 1;
          s.VONLY = Checked(dialog, 103) ? 1 : 0;
          s.NOSUBCKT = Checked(dialog, 104) ? 1 : 0;
          if (ReadVarListLines(dialog, 105, &s.SAVEVARLIST) == 0) s.STATUS = 0;
          s.FMT = Checked(dialog, 106) ? 1 : 0;
          ReadNumber(dialog, 107, &s.TSAVEMIN);
          // An empty field reads as unset and is turned back into 0, which keeps the round trip
          // consistent with how the value is shown.
          if (!IsSet(s.TSAVEMIN)) s.TSAVEMIN = 0;
          EndDialog(dialog, 1);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// ---- Print data ------------------------------------------------------------------------------

void ShowPrintEntry(HWND dialog) {
  const int sel = gPrintSetups.PRINTSEL >= 0 && gPrintSetups.PRINTSEL < PRINT_SETUP_COUNT ? gPrintSetups.PRINTSEL : 0;
  PrintSetup& e = gPrintSetups.entries[sel];
  CheckRadioButton(dialog, 101, 105, 101 + sel);
  Check(dialog, 107, e.STATUS != 0);
  // This box belongs to entry 1, where ANLYS is 5 when ticked and 1 when not. It shows that state
  // for every entry but can be changed only while entry 1 is selected.
  Check(dialog, 108, gPrintSetups.entries[1].ANLYS == 5);
  Enable(dialog, 108, sel == 1);
  ShowVarListField(dialog, 109, &e.PRINTVARLIST);
  SendDlgItemMessage(dialog, 109, EM_SETMODIFY, FALSE, 0);
}

// Writes the controls to the entry that PRINTSEL names, not to the one whose radio button is
// ticked. It must therefore be called before PRINTSEL changes.
void StorePrintEntry(HWND dialog) {
  const int sel = gPrintSetups.PRINTSEL >= 0 && gPrintSetups.PRINTSEL < PRINT_SETUP_COUNT ? gPrintSetups.PRINTSEL : 0;
  PrintSetup& e = gPrintSetups.entries[sel];
  e.STATUS = Checked(dialog, 107) ? 1 : 0;
  if (sel == 1) e.ANLYS = Checked(dialog, 108) ? 5 : 1;
  if (ReadVarListField(dialog, 109, &e.PRINTVARLIST) == 0) e.STATUS = 0;
  int digits = gDataOutOptions.NUMDGT;
  ReadInteger(dialog, 110, &digits);
  // Only 4 to 15 digits are accepted. Any other number, such as 3 or 16, is ignored without a
  // message and the previous setting stays.
  if (digits >= 4 && digits <= 15) gDataOutOptions.NUMDGT = digits;
  gDataOutOptions.USERFILE = Checked(dialog, 111) ? 1 : 0;
  if (Modified(dialog, 112)) {
    ReadText(dialog, 112, gDataOutOptions.FILENAME, sizeof gDataOutOptions.FILENAME);
    // Strips trailing blanks from the file name. The test on n stops the loop at the start of the
    // buffer, so a name made only of blanks becomes empty.
    size_t n = std::strlen(gDataOutOptions.FILENAME);
    while (n > 0 && gDataOutOptions.FILENAME[n - 1] == ' ') gDataOutOptions.FILENAME[--n] = '\0';
  }
}

INT_PTR PrintProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      ShowPrintEntry(dialog);
      ShowInteger(dialog, 110, gDataOutOptions.NUMDGT, gDataOutOptions.NUMDGT > 0);
      Check(dialog, 111, gDataOutOptions.USERFILE > 0);
      SetDlgItemText(dialog, 112, gDataOutOptions.FILENAME);
      return TRUE;
    case WM_COMMAND: {
      if (HandleCancel(dialog, wParam)) return TRUE;
      const int id = LOWORD(wParam);
      if (id >= 101 && id <= 105) {
        // A click on the entry already shown does nothing, which keeps unsaved edits on screen.
        // Otherwise the order matters: store the old entry, switch PRINTSEL, then show the new
        // one. Entries left this way are already saved, so a later Cancel does not undo them.
        if (id - 101 != gPrintSetups.PRINTSEL) {
          StorePrintEntry(dialog);
          gPrintSetups.PRINTSEL = id - 101;
          ShowPrintEntry(dialog);
        }
        return TRUE;
      }
      if (id != IDOK) return FALSE;
      StorePrintEntry(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Common path of the dialogs that edit one record. A nonzero result means the dialog was
// confirmed, and only then is the status raised from negative to 0. Pass a null status when the
// record has none to raise, as the noise and table dialogs do.
int ShowAndRaise(HWND owner, const char* name, DLGPROC procedure, int* status) {
  const int result = static_cast<int>(setupdlg::Run(owner, name, procedure));
  if (result && status != nullptr) RaiseStatus(status);
  return result;
}

}  // namespace

int ShowSimulationSetupDialog(HWND owner) {
  return static_cast<int>(setupdlg::Run(owner, "SIMSET_MAIN_DLG", MainProc));
}

int ShowBiasPointSetupDialog(HWND owner) { return ShowAndRaise(owner, "SIMSET_OP_DLG", BiasPointProc, &gOpSetup.STATUS); }
// The first click on the box presets OP, so the dialog opens with its first option ticked. The
// preset is written to the record before the dialog runs and remains there if it is cancelled.
void EnsureBiasPointSetup(HWND owner) {
  if (gOpSetup.STATUS >= 0) return;
  gOpSetup.OP = 1;
  ShowBiasPointSetupDialog(owner);
}

int ShowDcSweepDialog(HWND owner) { return ShowAndRaise(owner, "SIMSET_DC_DLG", DcSweepProc, &gDcSetup.STATUS); }
void EnsureDcSweepSetup(HWND owner) {
  if (gDcSetup.STATUS < 0) ShowDcSweepDialog(owner);
}

int ShowTransientSetupDialog(HWND owner) {
  const int result = ShowAndRaise(owner, "SIMSET_TRAN_DLG", TransientProc, &gTranSetup.STATUS);
  // Runs after the dialog has stored 0 or 1 and overrides it: without a frequency, Fourier goes
  // back to "not set up" even if its box was ticked.
  if (result && !IsSet(gFourSetup.FREQ)) gFourSetup.STATUS = -1;
  return result;
}
void EnsureTransientSetup(HWND owner) {
  if (gTranSetup.STATUS < 0) ShowTransientSetupDialog(owner);
}

int ShowAcSweepDialog(HWND owner) { return ShowAndRaise(owner, "SIMSET_AC_DLG", AcSweepProc, &gAcSetup.STATUS); }
void EnsureAcSweepSetup(HWND owner) {
  if (gAcSetup.STATUS < 0) ShowAcSweepDialog(owner);
}

int ShowNoiseSetupDialog(HWND owner) { return ShowAndRaise(owner, "SIMSET_NOISE_DLG", NoiseProc, nullptr); }

// Loads the stored limits into the working copy before the dialog opens, which also discards
// anything left there by an earlier, cancelled session. FraProc copies them back on OK.
int ShowFraSetupDialog(HWND owner) {
  std::memcpy(gFraLimitsCopy.values, gFraSetup.VLIMS, sizeof gFraLimitsCopy.values);
  gFraLimitsCopy.count = gFraSetup.vlimsCount;
  return ShowAndRaise(owner, "FRA_SETUP_DLG", FraProc, &gFraSetup.STATUS);
}

int ShowFraTableDialog(HWND owner) { return ShowAndRaise(owner, "FRA_TABLE_SETUP_DLG", FraTableProc, nullptr); }

int ShowTemperatureSetupDialog(HWND owner) {
  return ShowAndRaise(owner, "SIMSET_TEMP_DLG", TemperatureProc, &gTempSetup.STATUS);
}
void EnsureTemperatureSetup(HWND owner) {
  if (gTempSetup.STATUS < 0) ShowTemperatureSetupDialog(owner);
}

int ShowStepSetupDialog(HWND owner) { return ShowAndRaise(owner, "SIMSET_STEP_DLG", StepProc, &gStepSetup.STATUS); }
void EnsureStepSetup(HWND owner) {
  if (gStepSetup.STATUS < 0) ShowStepSetupDialog(owner);
}

int ShowMonteCarloSetupDialog(HWND owner) {
  return ShowAndRaise(owner, "SIMSET_MC_DLG", MonteCarloProc, &gMcSetup.STATUS);
}
// Used by the main table as the first-click action, so the dialog appears only while gMcSetup has
// not been set up.
void ShowMonteCarloSetupIfUnset(HWND owner) {
  if (gMcSetup.STATUS < 0) ShowMonteCarloSetupDialog(owner);
}

int ShowSaveSetupDialog(HWND owner) { return ShowAndRaise(owner, "SIMSET_SAVE_DLG", SaveProc, &gSaveSetup.STATUS); }

int ShowPrintSetupDialog(HWND owner) {
  return ShowAndRaise(owner, "SIMSET_PRT_DLG", PrintProc, &gPrintSetups.PRINTSTATUS);
}

// Opens the directives for editing and marks them as set up. No result is checked, so the status
// rises from negative to 0 whatever was done in the editor.
void EditPostProcessorDirectives() {
  EditPostProcessFile();
  RaiseStatus(&gPostSetup.STATUS);
}

// First-click action for the main dialog: once the status is 0 or 1, the editor opens only through
// the setup button.
void EnsurePostProcessorDirectives() {
  if (gPostSetup.STATUS < 0) EditPostProcessorDirectives();
}
