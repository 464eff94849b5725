// The suite's launcher Orvantis: start-up, settings and folders, the program runner, the launch
// dialog with the recent projects, the Apps and Help dialogs and the folder settings.
#pragma once
#include <string>

#include "platform/winuser.h"

namespace orl {

// ---- Process-wide state ----------------------------------------------------------------------
extern char gProgramFolder[512];  // with a trailing separator
extern char gIniPath[512];
extern std::string gSchematicCommand, gTextEditorCommand, gViewerCommand, gModelDatabaseCommand;
extern std::string gPdfViewCommand;  // empty, or the viewer in double quotes
extern int gStartMaximizedSchematic;
extern std::string gUserFolder, gPublicFolder;

// One of the four folders with its option (0 public, 1 user, 2 other) and candidate paths.
struct FolderSetting {
  std::string value;
  int option = -1;
  std::string candidates[3];
};
enum FolderIndex { kProject = 0, kLibrary = 1, kParts = 2, kExamples = 3 };
extern FolderSetting gFolders[4];

extern int gWorkType;  // 0 schematic project, 1 SPICE text project
extern std::string gLastPath, gLastFile, gLastTitle;
struct RecentEntry {
  std::string file, title;
};
constexpr int kRecentCount = 10;
extern RecentEntry gRecent[kRecentCount];

struct StartRequest {
  bool help = false;
  bool apps = false;
  int kind = 0;  // 1 schematic, 2 circuit, 3 output
  std::string path;
};

// ---- Start-up (startup.cpp) --------------------------------------------------------------------
// The whole launcher: start-up, the file or dialog, the end. Returns the exit code.
int LauncherMain(const char* commandLine);
void ResetLauncher();
StartRequest ReadLauncherCommandLine(const char* commandLine);
void ReadLauncherSettings();
void DeriveFolders();
// Starts the file's program; true when started.
bool OpenCommandLineFile(const StartRequest& request);
int LaunchProgram(const std::string& command, const char* arguments, const std::string& file, int show);
void WriteWorkType();
std::string FolderOf(const std::string& path);
bool HasExtension(const std::string& path, const char* extension);

void ShowLauncherError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ShowLauncherInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowLauncherWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowLauncherDialogFailure();
// The owner of the message boxes: the dialog handling a command, else none.
extern HWND gMessageOwner;

// ---- Launch dialog and recent projects (launchdialog.cpp) --------------------------------------
int ShowLaunchDialog();
void RefreshLaunchDialog(HWND dialog);
void AddLastFileToRecent();
void CompactRecentList();
int RecentDisplayText(int index, std::string* display, std::string* title, std::string* file);
void FillRecentCombo(HWND dialog);
void SelectRecentEntry(HWND dialog);
int NewProject(HWND dialog);
int OpenSavedSchematic(HWND dialog);
int OpenSavedSpiceFile(HWND dialog);
int OpenLastProject(HWND dialog);
int ChooseProjectFile(HWND owner, int kind, const char* title, const std::string& initialFolder);
bool IsSchematicExtension(const std::string& path);

// ---- Apps and Help (appshelp.cpp) ------------------------------------------------------------
int ShowAppsDialog(HWND owner);
int ShowAppsDialogAlone();
int ShowHelpDialog(HWND owner);
int ShowHelpDialogAlone();
int OpenExampleFile(HWND owner);
int OpenWithShell(const char* prefix, const char* name);

// ---- Folder settings (foldersettings.cpp) ------------------------------------------------------
int ShowFolderSettings(HWND owner);
int ChooseFolder(HWND owner, std::string* path);

}  // namespace orl
