// Metafile export: the enhanced metafile with its 0.01 mm frame, the placeable Windows metafile
// (a 22-byte header before the metafile), their options dialogs, and the in-memory recordings
// the clipboard takes.
#include <cstdio>
#include <cstring>
#include <string>
#include "core/dialogfields.h"
#include "platform/pictureexport.h"
#include "core/messages.h"
#include "core/startup.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/pictures.h"
#include "editing/sheetwindow.h"
#include "platform/winuser.h"

// Records the sheet as an enhanced or a Windows metafile, into a file or, with a null path, into
// memory. Each creation routine first runs its options dialog, which writes gMetafileOptions on
// OK, and then renders with those options, so the choices carry over to the next export. An
// enhanced metafile is recorded straight into the chosen file. A Windows metafile is recorded into
// a temporary file first, and the placeable file is then built from that recording.
MetafileOptions gMetafileOptions{0, 30000, 21000, 6000, 4500, 1};

namespace {

constexpr int ID_WIDTH = 101, ID_HEIGHT = 102, ID_MONO = 104, ID_UNIT0 = 105, ID_UNIT1 = 106;

// The EMF dialog's shown values and the unit they are in.
struct EmfDialogValues {
  // Both numbers are in the unit held in unit, so all three have to change together.
  NumberField width, height;
  int unit;
} gEmfDialogValues{};

// Unit 1 asks for 3 significant digits because converted sizes are seldom round: 30 cm becomes
// 11.811 inches.
void ShowEmfValues(HWND dialog) {
  const int digits = gEmfDialogValues.unit ? 3 : -1;
  gEmfDialogValues.width.significantDigits = digits;
  gEmfDialogValues.height.significantDigits = digits;
  ShowNumberField(dialog, &gEmfDialogValues.width);
  ShowNumberField(dialog, &gEmfDialogValues.height);
}

// Edits stay in gEmfDialogValues while the dialog is open and reach gMetafileOptions only on OK,
// so a cancelled dialog leaves the stored options as they were.
INT_PTR EmfOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (EndOptionsDialogOnCancel(dialog, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      const int unit = gMetafileOptions.units ? 1 : 0;
      // Sizes are stored in 0.01 mm, so 30000 * 0.001 gives 30 cm; the inch display divides that
      // by 2.54.
      double w = gMetafileOptions.emfWidth * 0.001, h = gMetafileOptions.emfHeight * 0.001;
      if (unit) {
        w /= 2.54;
        h /= 2.54;
      }
      gEmfDialogValues = EmfDialogValues{NumberField{ID_WIDTH, 0, 0, 0, w}, NumberField{ID_HEIGHT, 0, 0, 0, h}, unit};
      CheckRadioButton(dialog, ID_UNIT0, ID_UNIT1, unit ? ID_UNIT1 : ID_UNIT0);
      ShowEmfValues(dialog);
      CheckDlgButton(dialog, ID_MONO, gMetafileOptions.monochrome > 0 ? BST_CHECKED : BST_UNCHECKED);
      SetFocus(GetDlgItem(dialog, ID_WIDTH));
      // FALSE tells Windows that the focus is already set; TRUE would make it choose the focus
      // itself.
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == ID_UNIT0 || id == ID_UNIT1) {
        const int checked = IsDlgButtonChecked(dialog, ID_UNIT1) == BST_CHECKED ? 1 : 0;
        // A click on the button that is already chosen must not convert the numbers a second time.
        if (checked != gEmfDialogValues.unit) {
          // Read back first, so that what the user has typed is converted and not the values last
          // shown.
          ReadNumberField(dialog, &gEmfDialogValues.width);
          ReadNumberField(dialog, &gEmfDialogValues.height);
          const double f = checked ? 1 / 2.54 : 2.54;
          gEmfDialogValues.width.value *= f;
          gEmfDialogValues.height.value *= f;
          gEmfDialogValues.unit = checked;
          ShowEmfValues(dialog);
        }
        return TRUE;
      }
      if (id == IDOK) {
        gMetafileOptions.units = IsDlgButtonChecked(dialog, ID_UNIT1) == BST_CHECKED ? 1 : 0;
        ReadNumberField(dialog, &gEmfDialogValues.width);
        ReadNumberField(dialog, &gEmfDialogValues.height);
        double w = gEmfDialogValues.width.value, h = gEmfDialogValues.height.value;
        // Back to centimetres before storing: 11.811 inches gives 29.99994 cm, and the rounding
        // below turns that into 30000 again.
        if (gMetafileOptions.units) {
          w *= 2.54;
          h *= 2.54;
        }
        // An empty or unreadable field keeps the size it had.
        if (w > 0 && w < 1e6) gMetafileOptions.emfWidth = static_cast<int>(w * 1000 + 0.5);
        // The upper limit keeps the product below 1e9, which fits an int.
        if (h > 0 && h < 1e6) gMetafileOptions.emfHeight = static_cast<int>(h * 1000 + 0.5);
        gMetafileOptions.monochrome = IsDlgButtonChecked(dialog, ID_MONO) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// Both dialogs use the same control ids. These fields are filled again from gMetafileOptions each
// time the dialog opens.
IntegerField gWmfWidth{ID_WIDTH, 1, 0, 0}, gWmfHeight{ID_HEIGHT, 1, 0, 0};

// Unlike the EMF dialog, switching the unit converts nothing here: the numbers stay as typed, and
// the unit is handed on with them when the mapping is set up.
INT_PTR MetafileOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (EndOptionsDialogOnCancel(dialog, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, ID_UNIT0, ID_UNIT1, gMetafileOptions.units ? ID_UNIT1 : ID_UNIT0);
      gWmfWidth = IntegerField{ID_WIDTH, 1, 0, gMetafileOptions.wmfWidth};
      gWmfHeight = IntegerField{ID_HEIGHT, 1, 0, gMetafileOptions.wmfHeight};
      ShowIntegerField(dialog, &gWmfWidth);
      ShowIntegerField(dialog, &gWmfHeight);
      CheckDlgButton(dialog, ID_MONO, gMetafileOptions.monochrome > 0 ? BST_CHECKED : BST_UNCHECKED);
      SetFocus(GetDlgItem(dialog, ID_WIDTH));
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        gMetafileOptions.units = IsDlgButtonChecked(dialog, ID_UNIT1) == BST_CHECKED ? 1 : 0;
        ReadIntegerField(dialog, &gWmfWidth);
        ReadIntegerField(dialog, &gWmfHeight);
        gMetafileOptions.wmfWidth = gWmfWidth.value;
        gMetafileOptions.wmfHeight = gWmfHeight.value;
        gMetafileOptions.monochrome = IsDlgButtonChecked(dialog, ID_MONO) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

int ShowEmfOptions(HWND owner) { return RunExportOptions(owner, "EMFFILE_OPTS_DLG", EmfOptionsDialogProc); }
int ShowMetafileOptions(HWND owner) { return RunExportOptions(owner, "METAFILE_OPTS_DLG", MetafileOptionsDialogProc); }

// A null path makes the recording live in memory. The caller owns the returned handle; null means
// that the options dialog gave no go-ahead or that the recording failed.
HENHMETAFILE CreateEmfPicture(HWND owner, const char* path) {
  if (!ShowEmfOptions(owner)) return nullptr;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int width = gMetafileOptions.emfWidth, height = gMetafileOptions.emfHeight;
  // CreateEnhMetaFile takes its frame in 0.01 mm, the unit in which the options are stored, so no
  // conversion is needed.
  RECT frame{0, 0, width, height};
  HDC dc = CreateEnhMetaFile(nullptr, path, &frame, nullptr);
  if (dc == nullptr) {
    SetCursor(previous);
    ShowErrorMessage(0, "Create enhanced metafile API failed");
    return nullptr;
  }
  SetMapMode(dc, MM_HIMETRIC);
  // One MM_HIMETRIC unit is 0.01 mm, which matches the frame, but y grows upwards, so the bottom
  // of the picture lies at -height.
  RECT r{0, 0, width, -height};
  if (gDocumentReady) {
    // The flag is global, so it is raised for this one rendering only; left set, it would still be
    // there for later drawing.
    gEnhancedMetafileOutput = 1;
    RenderSheetForExport(dc, r, OUTPUT_METAFILE);
    gEnhancedMetafileOutput = 0;
  }
  // Closing ends the recording and uses up the device context; only the metafile handle remains.
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  if (metafile == nullptr) ShowInfoMessage("Error creating enhanced metafile");
  if (owner) InvalidateRect(owner, nullptr, FALSE);
  SetCursor(previous);
  return metafile;
}

HENHMETAFILE CreateClipboardEmf(HWND owner) { return CreateEmfPicture(owner, nullptr); }

void SaveAsEmfPicture(HWND owner) {
  char path[512];
  // The filter is a list of null-separated pairs that must end in two nulls; the second one is the
  // terminator of the literal.
  if (!AskExportPath(owner, "Save As EMF Picture File", "Enhanced metafiles (*.emf)\0*.emf\0Other files (*.*)\0*.*\0",
                     "EMF", "Enhanced Metafile GetSaveFileName error 0x%lx", path, sizeof path))
    return;
  HENHMETAFILE metafile = CreateEmfPicture(owner, path);
  if (metafile == nullptr) {
    ShowInfoMessage("Error writing EMF file:\n%s", path);
    return;
  }
  // Frees the handle only; the file on disk stays.
  DeleteEnhMetaFile(metafile);
}

// As with CreateEmfPicture, a null path records in memory and the caller owns the handle.
HMETAFILE CreateDrawingMetafile(HWND owner, const char* path) {
  if (!ShowMetafileOptions(owner)) return nullptr;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  HDC dc = CreateMetaFile(path);
  if (dc == nullptr) {
    SetCursor(previous);
    ShowInfoMessage("Error creating WMF metafile context");
    return nullptr;
  }
  // The mapping has to be recorded before anything is drawn, and the rectangle it returns is the
  // area the sheet is rendered into.
  const RECT r =
      SetMetafilePictureMapping(dc, gMetafileOptions.units, gMetafileOptions.wmfWidth, gMetafileOptions.wmfHeight);
  if (gDocumentReady) RenderSheetForExport(dc, r, OUTPUT_METAFILE);
  HMETAFILE metafile = CloseMetaFile(dc);
  if (owner) InvalidateRect(owner, nullptr, FALSE);
  SetCursor(previous);
  return metafile;
}

void SaveAsWmfPicture(HWND owner) {
  char path[512];
  if (!AskExportPath(owner, "Save As WMF Picture File", "Window metafiles (*.wmf)\0*.wmf\0Other files (*.*)\0*.*\0", "WMF",
                     "WMF Metafile GetSaveFileName error 0x%lx", path, sizeof path))
    return;
  // The 22-byte header must come before the metafile records, which CreateMetaFile cannot do, so
  // the recording goes to a temporary file first.
  std::string temp;
  const bool made = MakeRecordingFile("qvw", &temp);
  auto fail = [&] { ShowInfoMessage("Error writing WFM file:\n%s", path); };
  HMETAFILE metafile = made ? CreateDrawingMetafile(owner, temp.c_str()) : nullptr;
  if (metafile == nullptr) {
    // With no recording to use, the temporary file is removed here.
    if (made) std::remove(temp.c_str());
    fail();
    return;
  }
  // Releases the handle; the recording itself stays on disk for the next step to read.
  DeleteMetaFile(metafile);
  // The picture is put together beside the chosen file and renamed into place only when whole.
  switch (WritePlaceableMetafileFile(temp.c_str(), path, gMetafileOptions.wmfWidth, gMetafileOptions.wmfHeight)) {
    case PLACEABLE_WRITTEN: return;
    case PLACEABLE_TARGET_NOT_OPENED: ShowInfoMessage("Error opening WMF picture file:\n%s", path); break;
    case PLACEABLE_RECORDING_NOT_OPENED:
      ShowInfoMessage("Error opening temporary WMF picture file:\n%s", temp.c_str());
      break;
    default: break;
  }
  fail();
}
