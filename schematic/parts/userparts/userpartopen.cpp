// The open dialog for user parts: the file-open dialog with the panel USERPART_OPEN_COMDLG, which
// previews each selected user part file (or the first symbol of a symbol library) and the part
// number, symbol name and description it gives. The symbol carries the part's model as its link.
#include "parts/userparts/userpartopen.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

#include "core/folders.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "parts/preview.h"
#include "parts/symbols/symbolfile.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/winuser.h"

char gLastOpenPartFolder[512] = "";

namespace {

enum : int { kPanelNumber = 101, kPanelSymbol = 102, kPanelDescription = 103, kPanelPreview = 110 };

UserPart gOpenPart = {};
SymbolRecord gOpenPartSymbol = {};
bool gOpenPartReady = false;
int gOpenPartKind = 0;  // 0 none, 1 a user part file, 2 a symbol library file
int gOpenPartMode = USER_PART_OPEN_INSERT;
char gOpenPartFile[260] = "";
// The selected part's symbol file and model file as written in it.
char gOpenPartSymbolFile[260] = "";
char gOpenPartModelFile[260] = "";

// The number shown for an extended error of the file dialog.
int FileDialogErrorNumber(DWORD code) {
  if (code == 0xFFFF) return 1;                                              // dialog failure
  if (code >= 0x0001 && code <= 0x0008) return static_cast<int>(code) + 1;   // structure size .. resource lock
  if (code == 0x0009 || code == 0x000A) return static_cast<int>(code) + 2;   // memory allocation, memory lock
  if (code == 0x000B) return 13;                                             // no hook
  if (code >= 0x1001 && code <= 0x100B) return static_cast<int>(code - 0x1001) + 14;  // printer errors
  if (code == 0x2001) return 25;                                             // no fonts
  if (code >= 0x3001 && code <= 0x3003) return static_cast<int>(code - 0x3001) + 26;  // file name errors
  return 0;
}

bool HasExtension(const char* path, const char* extension) {
  const char* dot = std::strrchr(path, '.');
  return dot && strcasecmp(dot, extension) == 0;
}

void EmptyOpenPartSymbol() {
  ClearSymbolRecord(&gOpenPartSymbol);
  InitSymbolRecord(&gOpenPartSymbol);
  gOpenPartSymbol.kind = SYMBOL_KIND_PART;
}

void SetSymbolLink(SymbolRecord* symbol, const char* file, int kind) {
  FreeIfNotNull(symbol->linkFile);
  symbol->linkFile = DuplicateString(file);
  symbol->linkKind = kind;
}

// A user part file: 1 with its symbol, 0 when the part was read but its symbol could not be, -1
// when the part could not be read.
int PreviewUserPartFile(const char* path) {
  if (!ReadUserPartHeader(path, &gOpenPart, gOpenPartMode == USER_PART_OPEN_EDIT ? 0 : 1)) return -1;
  CopyText(gOpenPartSymbolFile, gOpenPart.symbolFile, sizeof gOpenPartSymbolFile);
  CopyText(gOpenPartModelFile, gOpenPart.modelFile, sizeof gOpenPartModelFile);
  if (!LoadUserPartSymbol(path, &gOpenPartSymbol)) {
    EmptyOpenPartSymbol();
    return 0;
  }
  if (gOpenPart.modelFile[0]) {
    SetSymbolLink(&gOpenPartSymbol, gOpenPart.modelFile, gOpenPart.linkMode == USER_PART_LINK_INCLUDE ? 1 : 0);
  } else if (gOpenPart.netlistState != 0) {
    // The part file holds the model netlist itself: it is the part's include file.
    SetSymbolLink(&gOpenPartSymbol, path, 1);
  }
  if (gOpenPart.spiceDevice[0])
    CopyText(gOpenPartSymbol.spiceLetter, gOpenPart.spiceDevice, sizeof gOpenPartSymbol.spiceLetter);
  return 1;
}

// The first symbol of a symbol library file, its value proposed as the part number: 1, or 0.
int PreviewSymbolLibraryFile(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  char name[32] = "", description[64] = "";
  const int ok = ReadFirstSymbolHeading(file, name, description) && ParseSymbolText(file, &gOpenPartSymbol, name, description);
  std::fclose(file);
  if (!ok) {
    EmptyOpenPartSymbol();
    return 0;
  }
  SymbolRecord& symbol = gOpenPartSymbol;
  UserPart& part = gOpenPart;
  CopyText(part.filePath, path, sizeof part.filePath);
  CopyText(part.symbolFile, path, sizeof part.symbolFile);
  if (!symbol.value[0]) FillNameFromFileBase(path, symbol.value);
  CopyText(part.partNumber, symbol.value, sizeof part.partNumber);
  CopyText(part.model, symbol.value, sizeof part.model);
  CopyText(part.symbolName, symbol.name, sizeof part.symbolName);
  if (symbol.description[0]) CopyText(part.description, symbol.description, sizeof part.description);
  char link[260];
  const int found = GetFirstLibOrIncLine(path, link, sizeof link);  // 1 ".LIB", 2 ".INC"
  if (found) {
    SetSymbolLink(&symbol, link, found == 1 ? 0 : 1);
    CopyText(part.modelFile, link, sizeof part.modelFile);
    part.linkMode = found == 1 ? USER_PART_LINK_LIBRARY : USER_PART_LINK_INCLUDE;
  }
  return 1;
}

void ClearPanelTexts(HWND panel) {
  for (int id : {kPanelNumber, kPanelSymbol, kPanelDescription}) SetDlgItemText(panel, id, "");
}

// The panel after the selection changed to gOpenPartFile.
void UpdateUserPartPreview(HWND panel) {
  FreeUserPart(&gOpenPart);
  ClearPanelTexts(panel);
  EmptyOpenPartSymbol();
  gOpenPartSymbolFile[0] = gOpenPartModelFile[0] = 0;
  gOpenPartKind = HasExtension(gOpenPartFile, ".QVP") ? 1 : HasExtension(gOpenPartFile, ".SYM") ? 2 : 0;
  bool showTexts = false;
  if (gOpenPartKind == 1) {
    const int read = PreviewUserPartFile(gOpenPartFile);
    // Without its symbol a part is still shown for editing, not for placing.
    showTexts = read > 0 || (read == 0 && gOpenPartMode == USER_PART_OPEN_EDIT);
  } else if (gOpenPartKind == 2) {
    showTexts = PreviewSymbolLibraryFile(gOpenPartFile) > 0;
  }
  if (!showTexts) {
    FreeUserPart(&gOpenPart);
    gOpenPartKind = 0;
  } else {
    SetDlgItemText(panel, kPanelNumber, gOpenPart.partNumber);
    SetDlgItemText(panel, kPanelSymbol, gOpenPart.symbolName);
    SetDlgItemText(panel, kPanelDescription, gOpenPart.description);
  }
  SetSymbolPreview(&gOpenPartSymbol);
  InvalidateRect(panel, nullptr, TRUE);
  if (showTexts && !gOpenPart.modelFile[0] && gOpenPart.netlistState == 0)
    ShowInfoMessage("This part does not have a simulation model");
}

UINT_PTR OpenPanelHook(HWND panel, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      ClearPanelTexts(panel);
      InitSymbolPreview();
      return FALSE;  // the focus stays in the file list
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const OFNOTIFY*>(lParam);
      if (note == nullptr || (note->hdr.code != CDN_SELCHANGE && note->hdr.code != CDN_FILEOK)) return FALSE;
      char path[sizeof gOpenPartFile] = "";
      const LRESULT length = SendMessage(GetParent(panel), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
      if (length <= 0 || length > static_cast<LRESULT>(sizeof path)) path[0] = 0;  // none, or too long for a part
      // A name typed and confirmed without being selected first is previewed now.
      if (note->hdr.code == CDN_SELCHANGE || std::strcmp(path, gOpenPartFile) != 0) {
        CopyText(gOpenPartFile, path, sizeof gOpenPartFile);
        UpdateUserPartPreview(panel);
      }
      return FALSE;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(panel, &paint);
      EndPaint(panel, &paint);
      DrawSymbolPreview(GetDlgItem(panel, kPanelPreview), 0);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int OpenUserPartDialog(HWND owner, UserPart* part, SymbolRecord* symbol, int mode) {
  if (!gOpenPartReady) {
    InitUserPart(&gOpenPart);
    InitSymbolRecord(&gOpenPartSymbol);
    gOpenPartReady = true;
  }
  FreeUserPart(&gOpenPart);
  gOpenPartKind = 0;
  gOpenPartMode = mode == USER_PART_OPEN_EDIT ? USER_PART_OPEN_EDIT : USER_PART_OPEN_INSERT;
  gOpenPartFile[0] = 0;
  EmptyOpenPartSymbol();

  char path[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = gInstance;
  ofn.lpstrFilter = gOpenPartMode == USER_PART_OPEN_EDIT
                        ? "Orvantis part files (*.qvp)\0*.qvp\0"
                        : "Orvantis part files (*.qvp)\0*.qvp\0Symbol part files (*.sym)\0*.sym\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  // The folder last opened from, else the user parts folder when there is one, else the current
  // folder (the document's).
  const DWORD partsAttributes = GetFileAttributes(gPartsFolder);
  const bool partsFolder =
      gPartsFolder[0] && partsAttributes != INVALID_FILE_ATTRIBUTES && (partsAttributes & FILE_ATTRIBUTE_DIRECTORY);
  ofn.lpstrInitialDir = gLastOpenPartFolder[0] ? gLastOpenPartFolder : partsFolder ? gPartsFolder : nullptr;
  ofn.lpstrTitle = "Open User Part File";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  ofn.lpTemplateName = "USERPART_OPEN_COMDLG";
  ofn.lpfnHook = OpenPanelHook;
  const BOOL chosen = GetOpenFileName(&ofn);
  ClearSymbolPreview();  // the caller's own preview is its to show again
  if (!chosen) {
    const DWORD code = CommDlgExtendedError();
    if (code == 0) return 0;
    ShowErrorMessage(0, "Open error:\nGetOpenFileName error ID=%d", FileDialogErrorNumber(code));
    return -1;
  }
  if (symbol) {
    ClearSymbolRecord(symbol);
    CopySymbolRecord(&gOpenPartSymbol, symbol);
  }
  if (part) {
    if (gOpenPartKind == 1) LoadPendingNetlist(gOpenPartFile, &gOpenPart);
    CopyUserPart(&gOpenPart, part);
    if (gOpenPartMode == USER_PART_OPEN_EDIT && gOpenPartKind == 1) {
      CopyText(part->symbolFile, gOpenPartSymbolFile, sizeof part->symbolFile);
      CopyText(part->modelFile, gOpenPartModelFile, sizeof part->modelFile);
    }
  }
  PathParts parts;
  SplitPath(path, &parts);
  FormatText(gLastOpenPartFolder, sizeof gLastOpenPartFolder, "%s%s", parts.drive, parts.folder);
  return 1;
}
