// The editor's application: command line, start-up and end, the main and child frames, the about
// box and the message boxes.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "parts/modelcipher.h"
#include "platform/files.h"
#include "platform/process.h"
#include "texteditor/editor.h"

namespace ved {

char gProgramFolder[512];
int gSuiteMode = 0;
int gStartMaximized = 0;
UINT gSimulationMessage = 0;
int gFontFace = 1;
int gFontSize = 1;

namespace {

constexpr UINT kResourceMainFrame = 128;
constexpr UINT kResourceSuite = 129;
constexpr UINT kResourcePlain = 130;

void FormatInto(char* text, size_t size, const char* format, va_list args) { std::vsnprintf(text, size, format, args); }

int AnswerOf(int answer) {
  if (answer == IDOK || answer == IDYES) return 1;
  return answer == IDNO ? 0 : -1;
}

// Kind 3 is Yes/No with No the default: a question whose Yes loses someone's work.
UINT QuestionButtons(int kind) {
  return kind == 0 || kind == 10 ? MB_YESNO : kind == 2 ? MB_YESNOCANCEL : kind == 3 ? MB_YESNO | MB_DEFBUTTON2 : MB_OKCANCEL;
}

// A token: a run of non-blanks, or a double-quoted text without its quotes.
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

// ---- Message boxes -------------------------------------------------------------------------------

void ShowEditorError(int code, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatInto(text, sizeof text, format, args);
  va_end(args);
  MessageBox(nullptr, text, code == 0 ? "Orvantis Editor - Error" : "Orvantis Editor - Fatal Error",
             MB_OK | (code == 0 ? MB_ICONWARNING : MB_ICONERROR));
  if (code != 0) PostQuitMessage(code);
}

void ShowEditorInfo(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatInto(text, sizeof text, format, args);
  va_end(args);
  MessageBox(nullptr, text, "Orvantis Editor", MB_OK | MB_ICONINFORMATION);
}

int AskEditorQuestion(int kind, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatInto(text, sizeof text, format, args);
  va_end(args);
  return AnswerOf(MessageBox(nullptr, text, "Orvantis Editor",
                             QuestionButtons(kind) | (kind == 10 ? MB_ICONINFORMATION : MB_ICONQUESTION)));
}

int AskRunQuestion(int kind, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatInto(text, sizeof text, format, args);
  va_end(args);
  return AnswerOf(MessageBox(nullptr, text, "Orvantis Schematic - Warning", QuestionButtons(kind == 10 ? 1 : kind) | MB_ICONQUESTION));
}

// ---- Helpers ------------------------------------------------------------------------------------------

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

void SplitEditorPath(const char* path, std::string* folder, std::string* name, std::string* extension) {
  std::string p = path ? path : "";
  size_t slash = p.find_last_of("/\\");
  std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  if (folder) *folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  size_t dot = base.rfind('.');
  if (name) *name = dot == std::string::npos ? base : base.substr(0, dot);
  if (extension) *extension = dot == std::string::npos ? std::string() : base.substr(dot);
}

std::string WithExtension(const std::string& path, const char* extension) {
  std::string folder, name, ext;
  SplitEditorPath(path.c_str(), &folder, &name, &ext);
  return folder + name + extension;
}

std::string ReadEditorCommandLine(const char* commandLine) {
  std::string file, token;
  const char* p = commandLine ? commandLine : "";
  while (*p) {
    p = ReadToken(p, &token);
    if (token.empty()) break;
    if (token[0] == '-') {
      if (EqualNoCase(token, "-qvs")) gSuiteMode = 1;
      else if (EqualNoCase(token, "-SHOWMAX")) gStartMaximized = 1;
    } else if (file.empty()) {
      file = token;
    }
  }
  return file;
}

LOGFONT EditorFont(int face, int size) {
  static const int kHeights[3][3] = {{10, 10, 16}, {0, 0, 0}, {20, 32, 32}};
  LOGFONT lf{};
  face = face < 0 || face > 2 ? 1 : face;
  size = size < 0 || size > 2 ? 1 : size;
  lf.lfHeight = kHeights[size][face];
  lf.lfWeight = 400;
  lf.lfCharSet = 0;
  lf.lfPitchAndFamily = 1;  // fixed pitch
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face == 0 ? "Courier" : face == 1 ? "FIXEDSYS" : "Courier New");
  return lf;
}

// ---- Frames ----------------------------------------------------------------------------------------

void CChildFrame::ActivateFrame(int) { CMDIChildWnd::ActivateFrame(SW_SHOWMAXIMIZED); }

BOOL CChildFrame::OnCreateClient(CCreateContext* context) {
  m_wndSplitter = new CSplitterWnd;
  SIZE minimum{30, 30};
  if (!m_wndSplitter->CreateDynamic(this, 2, 2, minimum, context, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                                    ID_PANE_FIRST)) {
    if (m_wndSplitter->m_hWnd == nullptr) delete m_wndSplitter;
    m_wndSplitter = nullptr;
    return FALSE;
  }
  return TRUE;
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    if (CMDIFrameWnd::WindowProc(msg, wParam, lParam) == -1) return -1;
    if (!m_wndToolBar.Create(this, 128, {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_PRINT, 0, ID_EDIT_CUT,
                                         ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_FIND,
                                         ID_EDIT_REPEAT, ID_EDIT_FIND_PREVIOUS, ID_EDIT_REPLACE, 0, 37223, 37224, 37225,
                                         37226, 0, 32809, 32816}))
      return -1;
    if (!m_wndStatusBar.Create(this, {0, 37903, 37900, 37902, ID_INDICATOR_OVR, 37901, 59137, 59138, 59139})) return -1;
    return 0;
  }
  return CMDIFrameWnd::WindowProc(msg, wParam, lParam);
}

// ---- Application ------------------------------------------------------------------------------------

namespace {

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* parent) : CDialog("100", parent) {}
};

}  // namespace

CSampleApp::CSampleApp() : CWinApp("VelnorEdX") {
  AddCommand(ID_APP_ABOUT, [this] { CAboutDlg(m_pMainWnd).DoModal(); });
  AddCommand(ID_FILE_OPEN, [this] {
    char path[260];
    std::snprintf(path, sizeof path, "%s", gCircuitPath);
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    ofn.lpstrFilter =
        "SPICE circuit files (*.cir)\0*.cir\0All SPICE netlist files (*.cdl,*.cir,*.ckt,*.sp)\0*.cdl;*.cir;*.ckt;*.sp\0"
        "Miscellaneous command files (*.mis)\0*.mis\0Model files (*.mod)\0*.mod\0Library files (*.lib)\0*.lib\0"
        "Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = "Open";
    ofn.lpstrDefExt = "CIR";
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (GetOpenFileName(&ofn)) {
      OpenDocumentFile(path);
    } else if (DWORD error = CommDlgExtendedError(); error != 0) {
      ShowEditorError(0, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
    }
  });
}

BOOL CSampleApp::InitInstance() {
  SetRegistryKey("Tervik Development");
  gSimulationMessage = RegisterWindowMessage("QVM_SIMULATION");
  char module[512];
  GetModuleFileName(nullptr, module, sizeof module);
  std::string folder;
  SplitEditorPath(module, &folder, nullptr, nullptr);
  std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", folder.c_str());

  std::string file = ReadEditorCommandLine(m_lpCmdLine.c_str());
  if (!file.empty()) {
    if (gSuiteMode) {
      std::snprintf(gCircuitPath, sizeof gCircuitPath, "%s", file.c_str());
      if (!SetUpCircuitPaths(file.c_str())) file.clear();
      else file = gCircuitPath;
    }
    if (!file.empty()) {
      // A missing file is made new and empty, never through a (dangling) link under its name.
      std::FILE* f = std::fopen(file.c_str(), "rb");
      if (f != nullptr) {
        std::fclose(f);
      } else if (!CreateEmptyFile(file.c_str())) {
        ShowEditorInfo("Cannot open file:\n%s\n\nInvalid file path.", file.c_str());
        file.clear();
      }
    }
  }

  LoadStdProfileSettings(4);
  gFontFace = static_cast<int>(GetProfileInt("VelnorEditor", "FontFaceIndex", gFontFace));
  gFontSize = static_cast<int>(GetProfileInt("VelnorEditor", "FontSizeIndex", gFontSize));
  if (gFontFace < 0 || gFontFace > 2) gFontFace = 1;
  if (gFontSize < 0 || gFontSize > 2) gFontSize = 1;

  AddDocTemplate(new CMultiDocTemplate(
      gSuiteMode ? kResourceSuite : kResourcePlain, [] { return new CSampleDoc; }, [] { return new CChildFrame; },
      [] { return new CSampleView; }));

  auto* frame = new CMainFrame;
  if (!frame->LoadFrame(kResourceMainFrame, WS_OVERLAPPEDWINDOW, nullptr, nullptr)) {
    if (frame->m_hWnd == nullptr) delete frame;
    return FALSE;
  }
  m_pMainWnd = frame;
  DragAcceptFiles(frame->m_hWnd, TRUE);

  if (gSuiteMode) {
    LocateIniFile();
    ReadEditorSettings();
    ReadModelCipherParams(gIniPath);
  }
  if (!file.empty()) {
    frame->ShowWindow(m_nCmdShow);
    OpenDocumentFile(file.c_str());
  } else {
    OnFileNew();
  }
  if (gStartMaximized) m_nCmdShow = SW_SHOWMAXIMIZED;
  frame->ShowWindow(m_nCmdShow);
  UpdateWindow(frame->m_hWnd);
  return TRUE;
}

int CSampleApp::ExitInstance() {
  WriteProfileInt("VelnorEditor", "FontFaceIndex", gFontFace);
  WriteProfileInt("VelnorEditor", "FontSizeIndex", gFontSize);
  return CWinApp::ExitInstance();
}

}  // namespace ved
