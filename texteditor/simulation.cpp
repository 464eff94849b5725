// The settings file, the simulator engines and the Run command, and the other programs the
// editor starts. Programs are started detached and never waited for.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "texteditor/editor.h"

namespace ved {

// Holds the editor's settings and turns them into command lines for the simulator, the viewer and
// the model browser. LocateIniFile has to run before ReadEditorSettings, because every read goes
// through gIniPath. ReadEditorSettings and SelectEngine both reduce the chosen engine to one
// string, simulatorCommand, which RunSimulation starts after saving the circuit. The circuit's
// paths come from the globals that SetUpCircuitPaths fills, and an empty gCircuitPath makes
// RunSimulation and OpenCompanionFile do nothing.
EditorSettings gEditorSettings;
char gIniPath[512];

namespace {

const char* kSection = "Orvantis";
constexpr const char* kDefaultSimulator = "vezezu.exe";

// The present value is passed as the default, so a key absent from the file leaves the setting
// unchanged. Values are cut at 511 characters.
std::string ReadString(const char* key, const std::string& current) {
  char buffer[512];
  GetPrivateProfileString(kSection, key, current.c_str(), buffer, sizeof buffer, gIniPath);
  return buffer;
}

// Built anew at each use, so that it follows the batch setting: the command is followed by "
// -ascii", and by " -b" in batch mode.
std::string LtspiceCommandLine() {
  return gEditorSettings.ltspiceCommand + " -ascii" + (gEditorSettings.ltspiceBatch ? " -b" : "");
}

// True for a folder as well as a file. stat follows links, so a link whose target is gone counts
// as absent.
bool FileExists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

}  // namespace

// A settings file in the program folder wins; the one in the Windows folder is used only when that
// is absent.
void LocateIniFile() {
  char path[600];
  std::snprintf(path, sizeof path, "%sORVANTIS.INI", gProgramFolder);
  char found[512];
  if (FindFileNoCase(path, found, sizeof found) && FileExists(found)) {
    std::snprintf(gIniPath, sizeof gIniPath, "%s", found);
    return;
  }
  char windows[480];
  if (GetWindowsDirectory(windows, sizeof windows) == 0) {
    ShowEditorError(0, "Cannot write to ORVANTIS.INI configuration file");
    // The precision keeps the path within the 512 bytes of gIniPath, as path itself can be longer.
    std::snprintf(gIniPath, sizeof gIniPath, "%.500s", path);
    return;
  }
  // At most 479 characters of folder and 13 of "/ORVANTIS.INI" make 492, which fits gIniPath.
  std::snprintf(path, sizeof path, "%s/ORVANTIS.INI", windows);
  FindFileNoCase(path, gIniPath, sizeof gIniPath);
}

void ReadEditorSettings() {
  EditorSettings& s = gEditorSettings;
  s.otherCommand = ReadString("SimulationCommand", s.otherCommand);
  // Read with an empty default instead of the present command, so that a command really given in
  // the file can be told from the built-in one and marks the engine as available.
  if (std::string v = ReadString("XSPICECommand", ""); !v.empty()) {
    s.xspiceCommand = v;
    s.xspiceAvailable = 1;
  }
  if (std::string v = ReadString("LTspiceCommand", ""); !v.empty()) {
    s.ltspiceCommand = v;
    s.ltspiceAvailable = 1;
  }
  if (EqualNoCase(ReadString("LTspiceCommandMode", ""), "batch")) s.ltspiceBatch = 1;
  s.viewerCommand = ReadString("PostProcessorCommand", s.viewerCommand);
  s.browserCommand = ReadString("BrowseFileCommand", s.browserCommand);
  // Read after the commands, so an explicit option overrides what they implied: with XSPICECommand
  // set and XSpiceOption=0, XSPICE is unavailable and SimulatorOption=1 falls back to engine 0
  // below.
  s.xspiceAvailable = static_cast<int>(GetPrivateProfileInt(kSection, "XSpiceOption", s.xspiceAvailable, gIniPath));
  s.ltspiceAvailable = static_cast<int>(GetPrivateProfileInt(kSection, "LTspiceOption", s.ltspiceAvailable, gIniPath));
  s.engine = static_cast<int>(GetPrivateProfileInt(kSection, "SimulatorOption", s.engine, gIniPath));
  if (s.engine < 0 || s.engine > 3) s.engine = 0;
  if ((s.engine == 1 && !s.xspiceAvailable) || (s.engine == 2 && !s.ltspiceAvailable) || (s.engine == 3 && s.otherCommand.empty()))
    s.engine = 0;
  // Comes after the fallback and the batch mode, since both decide the command. Engine 0 has no
  // branch and leaves simulatorCommand as it stands.
  if (s.engine == 1) s.simulatorCommand = s.xspiceCommand;
  else if (s.engine == 2) s.simulatorCommand = LtspiceCommandLine();
  else if (s.engine == 3) s.simulatorCommand = s.otherCommand;
  s.calculatorCommand = ReadString("CalculatorCommand", s.calculatorCommand);
}

// The argument is appended as it is, so a path that may contain blanks must be quoted by the
// caller. Returns 1 when the program was started, which says nothing about how it ended.
int RunCommandLine(const char* command, const char* argument, const char* extra, int show) {
  std::string line = command ? command : "";
  if (argument && *argument) line += std::string(" ") + argument;
  if (extra && *extra) line += std::string(" ") + extra;
  UINT result = WinExec(line.c_str(), static_cast<UINT>(show));
  // WinExec reports failure with values below 32.
  if (result >= 32) return 1;
  ShowEditorError(0, "Command: %s failed.\nError code %d", line.c_str(), static_cast<int>(result));
  return 0;
}

// Works like RunCommandLine without the extra argument, but hands back WinExec's own result
// instead of 1 or 0.
UINT RunProgram(const char* command, const char* argument, int show) {
  std::string line = command ? command : "";
  if (argument && *argument) line += std::string(" ") + argument;
  UINT result = WinExec(line.c_str(), static_cast<UINT>(show));
  if (result < 32) ShowEditorError(0, "Command: %s failed.\nError code %d", line.c_str(), static_cast<int>(result));
  return result;
}

const char* EngineName(int engine) {
  static const char* const kNames[] = {"Orvantis (default)", "XSPICE Option", "LTspice Simulator", "Other"};
  return engine >= 0 && engine <= 3 ? kNames[engine] : kNames[0];
}

// Changes the settings in memory only; WriteJobStatus later stores the engine number in the
// settings file. Clearing firstRun also spares the user the question in RunSimulation, since the
// engine has just been chosen by hand.
void SelectEngine(int engine) {
  EditorSettings& s = gEditorSettings;
  s.firstRun = 0;
  s.engine = engine;
  if (engine == 0) s.simulatorCommand = kDefaultSimulator;
  else if (engine == 1) s.simulatorCommand = s.xspiceCommand;
  else if (engine == 2) s.simulatorCommand = LtspiceCommandLine();
  else s.simulatorCommand = s.otherCommand;
}

// The order matters: the document is loaded completely, then saved if modified, and only then is
// the simulator started on the file.
void RunSimulation() {
  EditorSettings& s = gEditorSettings;
  if (gCircuitPath[0] == '\0') return;
  // Asked only while an engine other than the default comes from the settings file and has not
  // been confirmed. Answering no leaves firstRun set, so the next run asks again.
  if (s.firstRun && s.engine != 0 &&
      AskRunQuestion(1, "Simulator selected is %s\nDo you want to run simulation?", EngineName(s.engine)) != 1)
    return;
  s.firstRun = 0;
  // A copy, so that opening, saving and starting all use the same path even if the global changes
  // meanwhile.
  std::string circuit = gCircuitPath;
  CDocument* doc = TheApp() ? TheApp()->OpenDocumentFile(circuit.c_str()) : nullptr;
  // The circuit is read whole before the simulator may touch its file.
  if (auto* circuitDoc = dynamic_cast<CSampleDoc*>(doc)) circuitDoc->m_xTextBuffer.FinishLoading();
  // A circuit that could not be saved is not simulated: the simulator would read an old text.
  if (doc != nullptr && doc->IsModified() && !doc->OnSaveDocument(circuit.c_str())) return;
  PostMessage(HWND_BROADCAST, gSimulationMessage, 1, 0);
  // Started programs inherit this folder, so relative file names resolve beside the circuit.
  SetCurrentDirectory(gCircuitFolder);
  std::string quoted = plat::QuoteArgument(circuit);
  // The user's own simulator is started without the -QVS switch, and the viewer follows if a
  // listing is on disk at that moment.
  if (s.engine == 3) {
    RunCommandLine(s.simulatorCommand.c_str(), quoted.c_str(), nullptr, SW_SHOWNORMAL);
    std::string output = OutputFilePath();
    if (FileExists(output.c_str()))
      RunCommandLine(s.viewerCommand.c_str(), plat::QuoteArgument(output).c_str(), nullptr, SW_SHOWMAXIMIZED);
  } else {
    RunCommandLine(s.simulatorCommand.c_str(), quoted.c_str(), "-QVS", SW_SHOWNORMAL);
  }
}

std::string OutputFilePath() {
  char found[520];
  FindFileNoCase(gOutputPath, found, sizeof found);
  return found;
}

void OpenCompanionFile(const char* extension, bool mustExist) {
  if (gCircuitPath[0] == '\0') return;
  std::string path = WithExtension(gCircuitPath, extension);
  // A companion written by another program may differ in case (x.CMD beside x.cir).
  char found[520];
  // When no file matches, path keeps the name built from the circuit, which is then reported or
  // created.
  if (FindFileNoCase(path.c_str(), found, sizeof found)) path = found;
  if (!FileExists(path.c_str())) {
    if (mustExist) {
      ShowEditorInfo("%s not found.\n\nSpecify Setup menu options first.", path.c_str());
      return;
    }
    // Made new and empty: a dangling link under the companion's name does not create its target.
    if (!CreateEmptyFile(path.c_str())) {
      ShowEditorInfo("Cannot open file:\n%s\n\nInvalid file path.", path.c_str());
      return;
    }
  }
  if (TheApp()) TheApp()->OpenDocumentFile(path.c_str());
}

void OpenModelFileInBrowser() {
  char path[260] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = TheMainWindow() ? TheMainWindow()->m_hWnd : nullptr;
  ofn.lpstrFilter =
      "Model library files (*.lib)\0*.lib\0SPICE model files (*.txt,*.mod,*.sp,*.sub,*.inc)\0*.txt;*.mod;*.sp;*.sub;*.inc\0"
      "All files (*.*)\0*.*\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  // Below the 260 bytes of path, so the chosen name always fits.
  ofn.nMaxFile = 256;
  ofn.lpstrTitle = "Open SPICE Model File";
  ofn.lpstrDefExt = "LIB";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (GetOpenFileName(&ofn)) {
    RunProgram(gEditorSettings.browserCommand.c_str(), plat::QuoteArgument(path).c_str(), SW_SHOWNORMAL);
  } else if (DWORD error = CommDlgExtendedError(); error != 0) {
    ShowEditorError(0, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
  }
}

}  // namespace ved
