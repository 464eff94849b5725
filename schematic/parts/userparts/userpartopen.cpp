// Opening a user part file (or the first symbol of a symbol library) for the Insert Part dialog:
// the part's symbol, carrying the part's model as its link.
#include <strings.h>

#include <cstring>

#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"
#include "parts/insertpart.h"
#include "parts/symbols/symbolfile.h"
#include "parts/userparts/userpartfile.h"
#include "platform/commdlg.h"

char gLastOpenPartFolder[512] = "";

namespace {

UserPart gOpenPart = {};
bool gOpenPartReady = false;

// The number shown for an extended error of the file dialog.
int FileDialogErrorNumber(DWORD code) {
  if (code == 0xFFFF) return 1;                           // dialog failure
  if (code >= 0x0001 && code <= 0x0008) return static_cast<int>(code) + 1;   // structure size .. resource lock
  if (code == 0x0009 || code == 0x000A) return static_cast<int>(code) + 2;   // memory allocation, memory lock
  if (code == 0x000B) return 13;                          // no hook
  if (code >= 0x1001 && code <= 0x100B) return static_cast<int>(code - 0x1001) + 14;  // printer errors
  if (code == 0x2001) return 25;                          // no fonts
  if (code >= 0x3001 && code <= 0x3003) return static_cast<int>(code - 0x3001) + 26;  // file name errors
  return 0;
}

bool HasExtension(const char* path, const char* extension) {
  const char* dot = std::strrchr(path, '.');
  return dot && strcasecmp(dot, extension) == 0;
}

// The symbol of a user part file, with the part's model as its link: 1, or 0.
int UserPartSymbol(const char* path, SymbolRecord* symbol) {
  if (!ReadUserPartHeader(path, &gOpenPart, 1)) return 0;
  if (!LoadUserPartSymbol(path, symbol)) return 0;
  FreeIfNotNull(symbol->linkFile);
  symbol->linkFile = nullptr;
  if (gOpenPart.modelFile[0]) {
    symbol->linkFile = DuplicateString(gOpenPart.modelFile);
    symbol->linkKind = gOpenPart.linkMode == USER_PART_LINK_INCLUDE ? 1 : 0;
  } else if (gOpenPart.netlistState != 0) {
    // The part file holds the model netlist itself: it is the part's include file.
    symbol->linkFile = DuplicateString(path);
    symbol->linkKind = 1;
  }
  if (gOpenPart.spiceDevice[0]) CopyText(symbol->spiceLetter, gOpenPart.spiceDevice, sizeof symbol->spiceLetter);
  if (!gOpenPart.modelFile[0] && gOpenPart.netlistState == 0) ShowInfoMessage("This part does not have a simulation model");
  return 1;
}

// The first symbol of a symbol library file, its value proposed as the part number.
int LibraryFileSymbol(const char* path, SymbolRecord* symbol) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  char name[32], description[64];
  int ok = ReadFirstSymbolHeading(file, name, description) && ParseSymbolText(file, symbol, name, description);
  std::fclose(file);
  if (!ok) return 0;
  if (!symbol->value[0]) FillNameFromFileBase(path, symbol->value);
  char link[512] = "";
  if (GetFirstLibOrIncLine(path, link, sizeof link)) {
    FreeIfNotNull(symbol->linkFile);
    symbol->linkFile = DuplicateString(link);
  }
  return 1;
}

}  // namespace

int OpenUserPartDialog(HWND owner, SymbolRecord* symbol) {
  if (!gOpenPartReady) {
    InitUserPart(&gOpenPart);
    gOpenPartReady = true;
  }
  FreeUserPart(&gOpenPart);
  char path[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = "User part files (*.qvp)\0*.qvp\0Symbol library files (*.sym)\0*.sym\0All files(*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrInitialDir = gLastOpenPartFolder[0] ? gLastOpenPartFolder : gPartsFolder;
  ofn.lpstrTitle = "Open User Part File";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) {
    const DWORD code = CommDlgExtendedError();
    if (code == 0) return 0;
    ShowErrorMessage(0, "Open error:\nGetOpenFileName error ID=%d", FileDialogErrorNumber(code));
    return -1;
  }
  SymbolRecord read;
  InitSymbolRecord(&read);
  int ok = 0;
  if (HasExtension(path, ".QVP"))
    ok = UserPartSymbol(path, &read);
  else if (HasExtension(path, ".SYM"))
    ok = LibraryFileSymbol(path, &read);
  if (ok && symbol) {
    ClearSymbolRecord(symbol);
    *symbol = read;
  } else {
    ClearSymbolRecord(&read);
  }
  if (ok) {
    PathParts parts;
    SplitPath(path, &parts);
    FormatText(gLastOpenPartFolder, sizeof gLastOpenPartFolder, "%s%s", parts.drive, parts.folder);
  }
  return ok;
}
