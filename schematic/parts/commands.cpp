// Entry points of the part dialogs and commands. The dialogs, the user-part files, the model
// import and encryption and the model database reader come later; until then each entry point
// is reached from its menu command and does nothing, and the choosers report "cancelled".
#include "parts/commands.h"
#include <cstdio>
#include <cstring>
#include "platform/files.h"

void CreateUserPart(HWND /*window*/) {}
void OpenAndEditUserPart(HWND /*window*/) {}
void ImportModelAsUserPart(HWND /*window*/) {}
void ImportSParameterFile(HWND /*window*/) {}
void ImportIbisModel(HWND /*window*/) {}
void ShowSymbolUtilities(HWND /*window*/) {}

// The reader holds nothing yet.
void ResetModelDatabaseReader() {}
void CloseModelDatabase() {}

void DeleteModelSelectionFile(const char* folder) {
  if (!folder) return;
  char path[MAX_PATH + 32];
  std::size_t length = std::strlen(folder);
  // The folder usually ends in a separator; one is added only when it is missing, so the file
  // name is never glued to the folder's last name.
  bool hasSeparator = length > 0 && (folder[length - 1] == '/' || folder[length - 1] == '\\');
  int written = std::snprintf(path, sizeof path, "%s%sKRBSELMODEL.INF", folder, (hasSeparator || length == 0) ? "" : "/");
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof path) return;
  char found[MAX_PATH + 32];
  FindFileNoCase(path, found, sizeof found);
  if (GetFileAttributes(found) != INVALID_FILE_ATTRIBUTES) DeleteFile(found);
}
