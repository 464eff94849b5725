// The current circuit: its paths from the command line, the backup made the first time a view of
// it gets the focus, and the job status recorded for the launcher when its document closes.
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/files.h"
#include "platform/profile.h"
#include "texteditor/editor.h"

namespace ved {

char gCircuitPath[260];
char gOutputPath[260];
char gCircuitFolder[260];
int gCircuitKnown = 0;

namespace {

// The circuits backed up in this process: a second view of the same circuit (a split pane, a new
// window) keeps the first backup instead of copying the possibly saved file over it.
std::set<std::string>& BackedUp() {
  static std::set<std::string> paths;
  return paths;
}

}  // namespace

int SetUpCircuitPaths(const char* path) {
  char full[260];
  if (path == nullptr || GetFullPathName(path, sizeof full, full, nullptr) == 0 || std::strlen(full) >= sizeof full - 1) {
    ShowEditorInfo("File path invalid for file:\n\n%s", path ? path : "");
    return 0;
  }
  if (full[0] != '\0') {
    std::string folder, name, extension;
    SplitEditorPath(full, &folder, &name, &extension);
    std::string circuit = full;
    if (extension == ".") circuit = folder + name + ".CIR";
    std::snprintf(gCircuitPath, sizeof gCircuitPath, "%s", circuit.c_str());
    if (folder.empty()) {
      char current[260];
      GetCurrentDirectory(sizeof current, current);
      folder = std::string(current) + "/";
    }
    std::snprintf(gCircuitFolder, sizeof gCircuitFolder, "%s", folder.c_str());
    std::snprintf(gOutputPath, sizeof gOutputPath, "%s%s.out", folder.c_str(), name.c_str());
  }
  gCircuitKnown = static_cast<int>(std::strlen(gCircuitPath));
  return 1;
}

int MakeBackupCopy(char* backupPath) {
  if (gCircuitPath[0] == '\0') {
    backupPath[0] = '\0';
    return 0;
  }
  char full[260];
  if (GetFullPathName(gCircuitPath, sizeof full, full, nullptr) == 0) std::snprintf(full, sizeof full, "%s", gCircuitPath);
  std::string backup = WithExtension(full, ".bac");
  std::snprintf(backupPath, 260, "%s", backup.c_str());
  if (BackedUp().count(full)) return 1;
  if (!CopyFile(full, backup.c_str(), FALSE)) return 0;
  BackedUp().insert(full);
  return 1;
}

void WriteJobStatus(const char* path, const char* title) {
  ProfileChangeSet changes(gIniPath);
  std::string folder, name, extension;
  SplitEditorPath(path, &folder, &name, &extension);
  if (EqualNoCase(extension, ".cir")) {
    std::snprintf(gCircuitFolder, sizeof gCircuitFolder, "%s", folder.c_str());
    WritePrivateProfileString("JobStatus", "WorkType", "1", gIniPath);
    WritePrivateProfileString("JobStatus", "LastPath", folder.c_str(), gIniPath);
    WritePrivateProfileString("JobStatus", "LastFile", path, gIniPath);
    WritePrivateProfileString("JobStatus", "LastTitle", title, gIniPath);
    if (EqualNoCase(path, gCircuitPath)) {
      // With the circuit gone the simulation commands have nothing to act on.
      gCircuitPath[0] = '\0';
      gCircuitKnown = 0;
    }
  }
  char engine[16];
  std::snprintf(engine, sizeof engine, "%d", gEditorSettings.engine);
  WritePrivateProfileString("Orvantis", "SimulatorOption", engine, gIniPath);
}

}  // namespace ved
