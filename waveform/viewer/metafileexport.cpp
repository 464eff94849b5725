// The plot as a vector drawing: an enhanced metafile with its frame in 0.01 mm, and a Windows
// metafile behind a placeable header; their options dialogs; the in-memory recordings the
// clipboard takes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/files.h"
#include "platform/pictureexport.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/drawing.h"
#include "viewer/fields.h"
#include "viewer/messages.h"
#include "viewer/outputs.h"
#include "viewer/render.h"
#include "viewer/settings.h"

namespace wv {

int gMetafileExportActive = 0;

namespace {

constexpr int ID_WIDTH = 4101, ID_HEIGHT = 4102, ID_MONO = 4104, ID_MODE0 = 4105, ID_MODE1 = 4106, ID_RESET = 4107;
// The placeable header holds 16-bit sizes.
constexpr int kLargestWmfSize = 32767;

// The options live in the settings array so that they are read and written with the settings.
MetafileOptions& Options(int kind) { return *reinterpret_cast<MetafileOptions*>(gMetafileSettings[kind]); }
static_assert(sizeof(MetafileOptions) == sizeof(gMetafileSettings[0]), "options and settings rows differ");

// The shown EMF values (cm or inches) and the unit they are in.
struct EmfFields {
  double width, height;
  int unit;
  int fromFields;  // the values shown are to be taken (the unit was switched, or Reset All)
} gEmfFields{};

void ShowEmfNumber(HWND dialog, int id, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);  // cm to the stored 0.01 mm, inches to 3 decimals
  SetDlgItemText(dialog, id, text);
}

void ShowEmfFields(HWND dialog) {
  ShowEmfNumber(dialog, ID_WIDTH, gEmfFields.width);
  ShowEmfNumber(dialog, ID_HEIGHT, gEmfFields.height);
}

// The field's number; the value kept when the text is no positive number.
void ReadEmfNumber(HWND dialog, int id, double* value) {
  char text[36] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end != text && v > 0 && v < 1e6) *value = v;
}

void FillEmfDialog(HWND dialog, const MetafileOptions& o) {
  const int unit = o.mode ? 1 : 0;
  double w = o.width * 0.001, h = o.height * 0.001;
  if (unit) {
    w /= 2.54;
    h /= 2.54;
  }
  gEmfFields = EmfFields{w, h, unit, 0};
  CheckRadioButton(dialog, ID_MODE0, ID_MODE1, unit ? ID_MODE1 : ID_MODE0);
  ShowEmfFields(dialog);
  CheckDlgButton(dialog, ID_MONO, o.monochrome ? BST_CHECKED : BST_UNCHECKED);
}

// A units button with a new choice: the fields are read and shown again in the new unit.
void SwitchEmfUnit(HWND dialog) {
  const int unit = IsDlgButtonChecked(dialog, ID_MODE1) == BST_CHECKED ? 1 : 0;
  if (unit == gEmfFields.unit) return;
  ReadEmfNumber(dialog, ID_WIDTH, &gEmfFields.width);
  ReadEmfNumber(dialog, ID_HEIGHT, &gEmfFields.height);
  const double f = unit ? 1 / 2.54 : 2.54;
  gEmfFields.width *= f;
  gEmfFields.height *= f;
  gEmfFields.unit = unit;
  gEmfFields.fromFields = 1;
  ShowEmfFields(dialog);
}

INT_PTR EmfOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  MetafileOptions& o = EmfOptions();
  if (EndOptionsDialogOnCancel(dialog, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      FillEmfDialog(dialog, o);
      SetFocus(GetDlgItem(dialog, ID_WIDTH));
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == ID_MODE0 || id == ID_MODE1) {
        SwitchEmfUnit(dialog);
        return TRUE;
      }
      if (id == ID_RESET) {
        FillEmfDialog(dialog, MetafileOptions{0, 15000, 10500, 0});
        gEmfFields.fromFields = 1;
        return TRUE;
      }
      if (id == IDOK) {
        SwitchEmfUnit(dialog);
        // A field the user left alone in the unit it was shown in keeps its stored value exactly.
        o.mode = gEmfFields.unit;
        const double toCm = o.mode ? 2.54 : 1;
        for (auto [field, shown, stored] : {std::tuple{ID_WIDTH, &gEmfFields.width, &o.width},
                                            std::tuple{ID_HEIGHT, &gEmfFields.height, &o.height}}) {
          if (!gEmfFields.fromFields && !SendDlgItemMessage(dialog, field, EM_GETMODIFY, 0, 0)) continue;
          ReadEmfNumber(dialog, field, shown);
          *stored = static_cast<int>(*shown * toCm * 1000 + 0.5);
        }
        o.monochrome = IsDlgButtonChecked(dialog, ID_MONO) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

void FillWmfDialog(HWND dialog, const MetafileOptions& o) {
  CheckRadioButton(dialog, ID_MODE0, ID_MODE1, o.mode ? ID_MODE1 : ID_MODE0);
  SetDlgItemInt(dialog, ID_WIDTH, static_cast<UINT>(o.width), TRUE);
  SetDlgItemInt(dialog, ID_HEIGHT, static_cast<UINT>(o.height), TRUE);
  CheckDlgButton(dialog, ID_MONO, o.monochrome ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR WmfOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  MetafileOptions& o = WmfOptions();
  if (EndOptionsDialogOnCancel(dialog, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      FillWmfDialog(dialog, o);
      SetFocus(GetDlgItem(dialog, ID_WIDTH));
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == ID_RESET) {
        FillWmfDialog(dialog, MetafileOptions{0, 15000, 10500, 0});
        return TRUE;
      }
      if (id == IDOK) {
        o.mode = IsDlgButtonChecked(dialog, ID_MODE1) == BST_CHECKED ? 1 : 0;
        // Sizes the header cannot hold are not taken.
        for (auto [field, value] : {std::pair{ID_WIDTH, &o.width}, std::pair{ID_HEIGHT, &o.height}}) {
          IntegerField f{field, 1, 0, *value};
          if (ReadDialogInteger(dialog, &f) == 1 && f.value > 0 && f.value <= kLargestWmfSize) *value = f.value;
          // A size from the settings file that the header cannot hold is brought into its range.
          *value = std::clamp(*value, 1, kLargestWmfSize);
        }
        o.monochrome = IsDlgButtonChecked(dialog, ID_MONO) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// Renders the plot into a metafile device context with the colours of the options.
void RenderIntoMetafile(HDC dc, const RECT& rect, int monochrome) {
  const int saved = gDisplayMode;
  if (monochrome && (gDisplayMode == 0 || gDisplayMode == 1)) gDisplayMode += 2;
  RenderPlotsToDevice(dc, rect, OUTPUT_METAFILE);
  EndPlotDrawing();
  gDrawDC = nullptr;
  gDisplayMode = saved;
}

void EndExport(HWND window, HCURSOR previous) {
  gMetafileExportActive = 0;
  if (window) InvalidateRect(window, nullptr, TRUE);
  SetCursor(previous);
}

// Writes the bytes beside the target and renames them into place; false when any step failed.
bool WriteWholeFile(const char* path, const std::vector<std::uint8_t>& bytes) {
  char scratch[4096] = "";
  std::FILE* f = OpenScratchBeside(path, scratch, sizeof scratch);  // new, under a unique name
  if (f == nullptr) return false;
  const std::string partial = scratch;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(partial.c_str(), path) == 0;
  if (!ok) std::remove(partial.c_str());
  return ok;
}

}  // namespace

MetafileOptions& EmfOptions() { return Options(1); }
MetafileOptions& WmfOptions() { return Options(0); }

int ShowEmfOptionsDialog(HWND owner) { return RunExportOptionsDialog(owner, "KV_IDD_EMFFILE_OPTS", EmfOptionsProc); }
int ShowWmfOptionsDialog(HWND owner) { return RunExportOptionsDialog(owner, "KV_IDD_METAFILE_OPTS", WmfOptionsProc); }

HENHMETAFILE RenderPlotToEnhMetafile(HWND window, const char* name) {
  if (!ShowEmfOptionsDialog(window)) return nullptr;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  gMetafileExportActive = 1;
  const MetafileOptions& o = EmfOptions();
  RECT frame{0, 0, o.width, o.height};
  HDC dc = CreateEnhMetaFile(nullptr, name, &frame, nullptr);
  if (dc == nullptr) {
    ShowViewerError(0, "Create enhanced metafile API failed");
    EndExport(window, previous);
    return nullptr;
  }
  SetMapMode(dc, MM_HIMETRIC);
  RenderIntoMetafile(dc, RECT{0, 0, o.width, -o.height}, o.monochrome);
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  if (metafile == nullptr) ShowViewerInfo("Error creating enhanced metafile");
  EndExport(window, previous);
  return metafile;
}

HENHMETAFILE RenderPlotToMemoryEmf(HWND window) { return RenderPlotToEnhMetafile(window, nullptr); }

int SavePlotAsEmf(HWND window) {
  char name[512];
  if (!AskExportName(window, "Save As EMF Picture File", "Enhanced metafiles (*.emf)\0*.emf\0", "EMF",
                     "Enhanced Metafile GetSaveFileName error 0x%lx", name, sizeof name))
    return 0;
  HENHMETAFILE metafile = RenderPlotToMemoryEmf(window);
  const bool ok = metafile != nullptr && WriteWholeFile(name, MetafileBytes(metafile));
  if (metafile) DeleteEnhMetaFile(metafile);
  if (ok) return 1;
  ShowViewerInfo("Error writing EMF file:\n%s", name);
  return 0;
}

HMETAFILE RenderPlotToWmf(HWND window, const char* name) {
  if (!ShowWmfOptionsDialog(window)) return nullptr;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  gMetafileExportActive = 1;
  HDC dc = CreateMetaFile(name);
  if (dc == nullptr) {
    ShowViewerInfo("Error creating WMF metafile context");
    EndExport(window, previous);
    return nullptr;
  }
  const MetafileOptions& o = WmfOptions();
  RenderIntoMetafile(dc, SetMetafilePictureMapping(dc, o.mode, o.width, o.height), o.monochrome);
  HMETAFILE metafile = CloseMetaFile(dc);
  EndExport(window, previous);
  return metafile;
}

std::vector<std::uint8_t> CreatePlotMetafilePict(HWND window) {
  HMETAFILE metafile = RenderPlotToWmf(window, nullptr);
  if (metafile == nullptr) return {};
  std::vector<std::uint8_t> bytes = PlaceableMetafileBytes(metafile, WmfOptions().width, WmfOptions().height);
  DeleteMetaFile(metafile);
  return bytes;
}

int WritePlaceableWmf(const char* temporary, const char* target) {
  // The picture is put together beside the target and renamed into place only when whole.
  switch (WritePlaceableMetafileFile(temporary, target, WmfOptions().width, WmfOptions().height)) {
    case PLACEABLE_WRITTEN: return 1;
    case PLACEABLE_TARGET_NOT_OPENED: ShowViewerInfo("Error opening WMF picture file:\n%s", target); return 0;
    case PLACEABLE_RECORDING_NOT_OPENED:
      ShowViewerInfo("Error opening temporary WMF picture file:\n%s", temporary);
      return 0;
    default: return 0;
  }
}

int SavePlotAsWmf(HWND window) {
  char name[512];
  if (!AskExportName(window, "Save As WMF Picture File", "Window metafiles (*.wmf)\0*.wmf\0", "WMF",
                     "Metafile GetSaveFileName error 0x%lx", name, sizeof name))
    return 0;
  // The temporary file goes to the temporary folder, or the current folder when that cannot be had.
  std::string temporary;
  const bool made = MakeRecordingFile("kvw", &temporary);
  HMETAFILE metafile = made ? RenderPlotToWmf(window, temporary.c_str()) : nullptr;
  int ok = 0;
  if (metafile != nullptr) {
    DeleteMetaFile(metafile);
    ok = WritePlaceableWmf(temporary.c_str(), name);
  }
  if (made) std::remove(temporary.c_str());
  if (!ok) ShowViewerInfo("Error writing WFM file:\n%s", name);
  return ok;
}

}  // namespace wv
