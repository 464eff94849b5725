// The circuit text editor VelnorEdX: application, frames, document and view, the process-wide
// state of the editor and its message boxes.
#pragma once
#include <set>
#include <string>

#include "platform/framework.h"
#include "platform/files.h"
#include "platform/frameworktext.h"

namespace ved {

// ---- Process-wide state ------------------------------------------------------------------------
extern char gProgramFolder[512];  // with a trailing separator
extern int gSuiteMode;            // -qvs
extern int gStartMaximized;       // -SHOWMAX
extern UINT gSimulationMessage;   // QVM_SIMULATION
extern int gFontFace;             // 0 Courier, 1 System Fixed (FIXEDSYS), 2 Courier New
extern int gFontSize;             // 0 small, 1 medium, 2 large

// The current circuit.
extern char gCircuitPath[260];
extern char gOutputPath[260];
extern char gCircuitFolder[260];
extern int gCircuitKnown;

// Settings of the simulation commands (section "Orvantis" of ORVANTIS.INI).
struct EditorSettings {
  int engine = 0;  // 0 suite simulator, 1 XSPICE, 2 LTspice, 3 other
  std::string simulatorCommand = "vezezu.exe";
  std::string xspiceCommand = "dizaze32.exe";
  int xspiceAvailable = 0;
  std::string ltspiceCommand = "C:\\Program Files\\LTC\\LTspiceXVII\\XVIIx64.exe";
  int ltspiceAvailable = 0;
  int ltspiceBatch = 0;
  std::string otherCommand;
  std::string viewerCommand = "pravikxd.exe";
  std::string browserCommand = "lisdorn.exe";
  std::string calculatorCommand = "CALC";
  int firstRun = 1;
};
extern EditorSettings gEditorSettings;
extern char gIniPath[512];

// ---- Message boxes -----------------------------------------------------------------------------
void ShowEditorError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ShowEditorInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
int AskEditorQuestion(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
int AskRunQuestion(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- Settings and programs (simulation.cpp) ------------------------------------------------------
void LocateIniFile();
void ReadEditorSettings();
// The command line: command, then " " argument and " " extra when given; started with WinExec.
int RunCommandLine(const char* command, const char* argument, const char* extra, int show);
UINT RunProgram(const char* command, const char* argument, int show);
const char* EngineName(int engine);
void SelectEngine(int engine);
void RunSimulation();
// The listing of the current circuit: the simulator names it with its own letter case (x.OUT for
// x.cir), so an existing file whose name differs only in case is the one meant.
std::string OutputFilePath();
void OpenCompanionFile(const char* extension, bool mustExist);
void OpenModelFileInBrowser();

// ---- Current circuit, job status, backups (circuit.cpp) -------------------------------------
int SetUpCircuitPaths(const char* path);
int MakeBackupCopy(char* backupPath);
void WriteJobStatus(const char* path, const char* title);

// ---- Model search and encryption --------------------------------------------------------------
extern char gLibraryPath[260];
extern char gModelName[64];
extern int gModelKind;
extern char gModelFilePath[520];
int ExtractLibraryModel();
void SearchModelLibrary();
void EncryptModelFileCommand();

// ---- Classes ----------------------------------------------------------------------------------
class CSampleDoc;

class CSampleTextBuffer : public CTextBuffer {
 public:
  explicit CSampleTextBuffer(CSampleDoc* doc) : m_pOwnerDoc(doc) {}
  void SetModified(BOOL modified = TRUE) override;
  void OnLoadingEnded(const char* path, BOOL complete, const std::string& error) override;

 private:
  CSampleDoc* m_pOwnerDoc;
};

class CSampleDoc : public CDocument {
 public:
  CSampleDoc();
  void DeleteContents() override;
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(const char* path) override;
  BOOL OnSaveDocument(const char* path) override;
  void OnCloseDocument() override;
  // The whole file is in the buffer (or reading it failed part way).
  void OnFileRead(const char* path, BOOL complete, const std::string& error);
  CSampleTextBuffer m_xTextBuffer;
  LOGFONT m_lf{};

 private:
  // The file as this editor last read or wrote it: a save finds when someone else changed it.
  std::string m_stampPath;
  FileStamp m_stamp;
  void RememberFile(const char* path);
};

class CSampleView : public CTextView {
 public:
  CSampleView();
  CSampleDoc* GetDocument() const { return static_cast<CSampleDoc*>(m_pDocument); }
  CTextBuffer* LocateTextBuffer() override;
  DWORD ParseLine(DWORD cookie, int lineIndex, TEXTBLOCK* blocks, int& count) override;
  COLORREF GetColor(int colorIndex) override;
  void OnInitialUpdate() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnViewFocus();
  void RestoreOriginalFile();
  void ApplyFontChoice();

  int m_circuitState = 0;  // 0 not examined, 1 circuit, -1 not a circuit
  char m_circuitPath[260] = "";
  char m_outputPath[260] = "";
  char m_circuitFolder[260] = "";
  int m_backupMade = 0;
  char m_backupPath[260] = "";
};

class CChildFrame : public CMDIChildWnd {
 public:
  void ActivateFrame(int cmdShow = -1) override;
  BOOL OnCreateClient(CCreateContext* context) override;
  CSplitterWnd* m_wndSplitter = nullptr;
};

class CMainFrame : public CMDIFrameWnd {
 public:
  CMainFrame() { m_className = "VELNOREDX"; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CSampleApp : public CWinApp {
 public:
  CSampleApp();
  BOOL InitInstance() override;
  int ExitInstance() override;
};

// The editor's font record for a face and size choice.
LOGFONT EditorFont(int face, int size);
// Reads the command line: switches and the first file; returns the file ("" for none).
std::string ReadEditorCommandLine(const char* commandLine);
// Splits a path into its folder (drive and folder, with the trailing separator), name and
// extension (with its dot).
void SplitEditorPath(const char* path, std::string* folder, std::string* name, std::string* extension);
bool EqualNoCase(const std::string& a, const std::string& b);
// The path with its extension replaced (or added).
std::string WithExtension(const std::string& path, const char* extension);

}  // namespace ved

using namespace ved;
