// The launcher's start-up: command line, settings, the suite's folders, the program runner and
// the message boxes.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "launcher/launcher.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "texteditor/editor.h"

namespace orl {

// Turns a command line and the settings file into a running launcher: a named file goes straight
// to its program, and otherwise one of the dialogs is shown. LauncherMain sets the order: read the
// command line, find the program folder, reset the globals, locate the settings file, read it,
// then derive the folders. The globals below carry the results of each step to the next and to the
// dialogs. Because the reset values double as the defaults for missing keys, reading the settings
// without a reset first would keep values from an earlier run.
char gProgramFolder[512];
char gIniPath[512];
std::string gSchematicCommand, gTextEditorCommand, gViewerCommand, gModelDatabaseCommand;
std::string gPdfViewCommand;
int gStartMaximizedSchematic = 1;
std::string gUserFolder, gPublicFolder;
FolderSetting gFolders[4];
int gWorkType = 0;
std::string gLastPath, gLastFile, gLastTitle;
RecentEntry gRecent[kRecentCount];
HWND gMessageOwner = nullptr;

namespace {

constexpr const char* kCaptionWord = "Orvantis";

// Longer messages are cut to 511 characters, so a very long path can lose the end of the text
// shown.
std::string Format(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

// The current value is the default, so a missing key leaves the setting as it was. size must not
// exceed the 512 bytes of buffer.
std::string ReadString(const char* section, const char* key, const std::string& current, int size = 512) {
  char buffer[512];
  GetPrivateProfileString(section, key, current.c_str(), buffer, static_cast<DWORD>(size), gIniPath);
  return buffer;
}

// The profile call returns an unsigned number; the cast brings a default of -1 back as -1, which
// DeriveFolders takes as no option chosen.
int ReadInt(const char* section, const char* key, int current) {
  return static_cast<int>(GetPrivateProfileInt(section, key, current, gIniPath));
}

// Takes one token from p and returns the position after it. Quotes count only at the start of a
// token: "/my work/amp.cir" in quotes comes back as one token without them, and an unclosed quote
// runs to the end of the text. An empty token results when only blanks are left.
const char* ReadToken(const char* p, std::string* token) {
  while (*p == ' ' || *p == '\t') ++p;
  token->clear();
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') *token += *p++;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') *token += *p++;
  }
  return p;
}

}  // namespace

// ---- Message boxes ------------------------------------------------------------------------------

void ShowLauncherError(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  std::string caption = std::string(code == 0 ? "Error " : "Fatal Error ") + kCaptionWord;
  MessageBox(gMessageOwner, text.c_str(), caption.c_str(), MB_OK | MB_TASKMODAL | (code == 0 ? MB_ICONWARNING : MB_ICONERROR));
  // Only a nonzero code ends the program's message loop; code 0 reports the error and lets the
  // launcher go on.
  if (code != 0) PostQuitMessage(code);
}

void ShowLauncherInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  MessageBox(gMessageOwner, text.c_str(), kCaptionWord, MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
}

void ShowLauncherWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  std::string caption = std::string("Warning ") + kCaptionWord;
  MessageBox(gMessageOwner, text.c_str(), caption.c_str(), MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
}

void ShowLauncherDialogFailure() {
  std::string caption = std::string(kCaptionWord) + " - System Error";
  MessageBox(nullptr, "Unable to display dialog", caption.c_str(), MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_TASKMODAL);
}

// ---- Helpers ------------------------------------------------------------------------------------------

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool HasExtension(const std::string& path, const char* extension) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder name: "/a.cir/notes" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return ved::EqualNoCase(path.substr(dot), extension);
}

void WriteWorkType() {
  WritePrivateProfileString("JobStatus", "WorkType", std::to_string(gWorkType).c_str(), gIniPath);
}

// Joins command, arguments and file with single blanks and returns 1 when started, 0 after
// reporting a failure. The file is added as given, so a caller whose path may hold blanks has to
// pass it already quoted.
int LaunchProgram(const std::string& command, const char* arguments, const std::string& file, int show) {
  std::string line = command;
  if (arguments && *arguments) line += std::string(" ") + arguments;
  if (!file.empty()) line += " " + file;
  UINT result = WinExec(line.c_str(), static_cast<UINT>(show));
  // WinExec reports success with a value above 31; smaller values are error codes, shown in the
  // message.
  if (result >= 32) return 1;
  ShowLauncherError(0, "Command: %s failed.\nError code %d", line.c_str(), static_cast<int>(result));
  return 0;
}

// ---- Start-up -------------------------------------------------------------------------------------------

void ResetLauncher() {
  gWorkType = 0;
  gLastFile.clear();
  gLastTitle.clear();
  gLastPath.clear();
  gUserFolder.clear();
  gPublicFolder.clear();
  gPdfViewCommand.clear();
  gStartMaximizedSchematic = 1;
  for (RecentEntry& e : gRecent) e = RecentEntry();
  for (FolderSetting& f : gFolders) f = FolderSetting();
  gSchematicCommand = "DrelmoEdXd.exe";
  gTextEditorCommand = "VelnorEdXd.exe";
  gViewerCommand = "PravikXd.exe";
  gModelDatabaseCommand = "QuorvellXd.exe";
  gMessageOwner = nullptr;
}

// Collects options and the first file with a known extension. In: -x notes.txt "/my work/amp.cir"
// other.sch, the unknown option and the text file are passed over, amp.cir gives kind 2, and
// other.sch is ignored.
StartRequest ReadLauncherCommandLine(const char* commandLine) {
  StartRequest request;
  std::string token;
  const char* p = commandLine ? commandLine : "";
  while (*p) {
    p = ReadToken(p, &token);
    if (token.empty()) break;
    if (token[0] == '-') {
      // Matched as a prefix, so "-helpme" also asks for help.
      if (token.rfind("-help", 0) == 0) request.help = true;
      else if (token.rfind("-apps", 0) == 0) request.apps = true;
      continue;
    }
    // Options are handled above this test, so they still count after the file has been found.
    if (request.kind != 0) continue;
    int kind = HasExtension(token, ".SCH") ? 1 : HasExtension(token, ".CIR") ? 2 : HasExtension(token, ".OUT") ? 3 : 0;
    if (kind != 0) {
      request.kind = kind;
      request.path = token;
    }
  }
  return request;
}

void ReadLauncherSettings() {
  const char* s = "Orvantis";
  gTextEditorCommand = ReadString(s, "EditFileCommand", gTextEditorCommand);
  gSchematicCommand = ReadString(s, "SchematicCommand", gSchematicCommand);
  gViewerCommand = ReadString(s, "PostProcessorCommand", gViewerCommand);
  gFolders[kExamples].value = ReadString(s, "ExamplesPath", gFolders[kExamples].value);
  gFolders[kProject].value = ReadString(s, "ProjectFolder", gFolders[kProject].value);
  gStartMaximizedSchematic = ReadInt(s, "StartMaximizedSchematic", gStartMaximizedSchematic);
  // Read with an empty default rather than the current value: that value already carries its
  // quotes and would be quoted a second time.
  std::string pdf = ReadString(s, "PDFViewCommand", "");
  // Kept in double quotes, so that a viewer path with blanks stays one program name.
  if (!pdf.empty()) gPdfViewCommand = "\"" + pdf + "\"";
  gUserFolder = ReadString(s, "UserFolder", gUserFolder);
  gPublicFolder = ReadString(s, "PublicFolder", gPublicFolder);
  // The smaller size limits this folder to 255 characters.
  gFolders[kLibrary].value = ReadString(s, "LibraryFolder", gFolders[kLibrary].value, 256);
  gFolders[kProject].option = ReadInt(s, "ProjectFolderOption", gFolders[kProject].option);
  gFolders[kLibrary].option = ReadInt(s, "LibraryFolderOption", gFolders[kLibrary].option);
  gFolders[kExamples].option = ReadInt(s, "ExamplesFolderOption", gFolders[kExamples].option);
  gFolders[kParts].value = ReadString("Schematic", "PartsFolder", gFolders[kParts].value, 256);
  gFolders[kParts].option = ReadInt("Schematic", "PartsFolderOption", gFolders[kParts].option);
}

// Fills the three candidates of each folder and settles its option. Needs the settings read first,
// and runs through the folders in index order because the project folder can supply the user
// folder that the later ones build on.
void DeriveFolders() {
  static const char* const kSuffixes[4] = {"/Circuits", "/Lib", "/Parts", "/Demo/Examples"};
  for (int i = 0; i < 4; ++i) {
    FolderSetting& f = gFolders[i];
    f.candidates[0] = gPublicFolder.empty() ? std::string() : gPublicFolder + kSuffixes[i];
    f.candidates[1] = gUserFolder.empty() ? std::string() : gUserFolder + kSuffixes[i];
    // No separator is added here, since gProgramFolder already ends with one.
    f.candidates[2] = i == kExamples ? std::string(gProgramFolder) + "Examples" : std::string();
    // Anything outside 0 to 2 counts as unset, which also keeps the index into candidates at the
    // end of the loop within bounds.
    bool unset = f.option < 0 || f.option > 2;
    if (i == kExamples && f.value.empty()) {
      // No examples folder set: the examples shipped in the program folder.
      f.value = f.candidates[2];
      if (unset) f.option = 2;
      // The option is settled now; without this the block below would change it to 1.
      unset = false;
    }
    if (unset) {
      if (i == kProject && gUserFolder.empty()) {
        // A project folder below a "Circuits" folder names the user's folder.
        size_t at = f.value.find("/Circuits");
        if (at == std::string::npos) at = f.value.find("\\Circuits");
        if (at != std::string::npos) {
          // "/home/ann/Circuits/job1" gives "/home/ann", so the library candidate in the next
          // round becomes "/home/ann/Lib". The value is also written to the settings, so later
          // starts read it directly.
          gUserFolder = f.value.substr(0, at);
          WritePrivateProfileString("Orvantis", "UserFolder", gUserFolder.c_str(), gIniPath);
          f.candidates[1] = gUserFolder + kSuffixes[i];
        }
      }
      f.option = 1;
    }
    // The chosen candidate holds the folder's current value.
    f.candidates[f.option] = f.value;
  }
}

// Expects a nonzero kind; anything but 1 or 2 goes to the viewer. The path is quoted so that one
// with blanks arrives as a single argument.
bool OpenCommandLineFile(const StartRequest& request) {
  std::string quoted = plat::QuoteArgument(request.path);
  std::string line;
  if (request.kind == 1) line = gSchematicCommand + " " + quoted;
  else if (request.kind == 2) line = gTextEditorCommand + " -qvs " + quoted;
  else line = gViewerCommand + " " + quoted;
  if (WinExec(line.c_str(), SW_SHOWNORMAL) >= 32) return true;
  ShowLauncherInfo("Cannot open file:\n\n%s", request.path.c_str());
  return false;
}

int LauncherMain(const char* commandLine) {
  StartRequest request = ReadLauncherCommandLine(commandLine);
  char module[512];
  GetModuleFileName(nullptr, module, sizeof module);
  std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", FolderOf(module).c_str());
  ResetLauncher();
  // The settings file is found as the circuit editor finds it.
  std::snprintf(ved::gProgramFolder, sizeof ved::gProgramFolder, "%s", gProgramFolder);
  ved::LocateIniFile();
  // Has to come before the settings are read, as all profile reads and writes here go through
  // gIniPath.
  std::snprintf(gIniPath, sizeof gIniPath, "%s", ved::gIniPath);
  ReadLauncherSettings();
  DeriveFolders();
  // A file whose program fails to start does not end the launcher: after the message it carries on
  // to a dialog.
  if (request.kind != 0 && OpenCommandLineFile(request)) return 0;
  if (request.help) ShowHelpDialogAlone();
  else if (request.apps) ShowAppsDialogAlone();
  else ShowLaunchDialog();
  return 0;
}

}  // namespace orl
