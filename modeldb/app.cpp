// The browser's shell: command line, start-up, the main frame with its three panes, the About box,
// Print, and the message boxes.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "modeldb/browser.h"
#include "platform/process.h"
#include "platform/winexport.h"
#include <algorithm>

namespace qvx {

// Takes the browser from its command line to a visible main window. InitInstance has
// ParseDatabaseCommandLine fill the globals below, copies the document file into the application's
// save target, and only then creates the document and frame, because the document loads its index
// from gProgramFolder. While the frame is being built, OnCreateClient registers it as the main
// window and puts three views of one document into a pane window. The message box helpers serve
// the document code too and turn button ids into small result codes.
char gProgramFolder[512];
char gDocumentFile[512];
char gSaveFolder[512];
int gNoAppend = 0;
int gShowMaximized = 0;

namespace {

constexpr UINT kResourceMainFrame = 128;

// Text beyond 1023 characters is cut, so a long path in a message is shortened rather than
// overrunning the buffer. The caller keeps ownership of args and must call va_end itself.
std::string FormatText(const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

bool EqualNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Cuts the text to fit and terminates it. The text goes in as an argument of "%s", so a percent
// sign in a path is not read as a format.
void Copy(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

// The window that holds the three panes: the tree and the list side by side in the top three
// quarters (the tree 260 pixels wide), the model text below them.
class CPaneWindow : public CWnd {
 public:
  explicit CPaneWindow(CMainFrame* frame) : m_frame(frame) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // The low word of lParam is the new client width, the high word the height. A size message may
    // arrive before the views exist, which is why Layout tests each pointer.
    if (msg == WM_SIZE) {
      Layout(LOWORD(lParam), HIWORD(lParam));
      return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  // For a client area of 800 by 600, top is 450 and tree 260: the list gets 540 by 450 and the
  // text 800 by 150. In very small windows the limits keep widths and heights from going negative;
  // at height 8, top is 10 and the text pane gets height 0.
  void Layout(int width, int height) {
    int top = std::max(10, height * 3 / 4);
    int tree = std::min(260, width);
    if (m_frame->m_treeView) m_frame->m_treeView->MoveWindow(0, 0, tree, top);
    if (m_frame->m_listView) m_frame->m_listView->MoveWindow(tree, 0, std::max(0, width - tree), top);
    if (m_frame->m_editView) m_frame->m_editView->MoveWindow(0, top, width, std::max(0, height - top));
  }
  // The object frees itself with its window, so it must be allocated with new and must not be
  // deleted by others once the window exists.
  void PostNcDestroy() override { delete this; }

 private:
  CMainFrame* m_frame;
};

class CAboutDlg : public CDialog {
 public:
  CAboutDlg() : CDialog("100", TheMainWindow()) {}
  BOOL OnInitDialog() override {
    // The base class goes first, and its result is passed on because it tells the dialog manager
    // whether to set the default focus.
    BOOL result = CDialog::OnInitDialog();
    char version[16];
    GetLibraryVersionText(version);
    char text[64];
    std::snprintf(text, sizeof text, "Model library version: %s", version);
    SetDlgItemText(m_hWnd, 1104, text);
    return result;
  }
};

}  // namespace

// ---- Message boxes -------------------------------------------------------------------------------

int ShowDatabaseError(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  int answer = MessageBox(nullptr, text.c_str(), code == 0 ? "Model Database - Error" : "Model Database - Fatal Error",
                          MB_OK | (code == 0 ? MB_ICONWARNING : MB_ICONERROR));
  // Code 0 is a warning after which the program carries on. PostQuitMessage only queues the end of
  // the message loop, with code as the exit code, so control still returns to the caller, which
  // must cope with the failure.
  if (code == 0) return answer;
  PostQuitMessage(code);
  return 0;
}

int ShowDatabaseInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  return MessageBox(nullptr, text.c_str(), "Model Database", MB_OK | MB_ICONINFORMATION);
}

int AskDatabaseQuestion(int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  UINT buttons = kind == 0 ? MB_YESNO : kind == 2 ? MB_YESNOCANCEL : kind == 3 ? MB_YESNO | MB_DEFBUTTON2 : MB_OKCANCEL;
  int answer = MessageBox(nullptr, text.c_str(), "Model Database", buttons | MB_ICONQUESTION);
  // Cancel, Esc and a message box that could not be shown (result 0) all end up as -1, so a caller
  // never takes them for a Yes or a No.
  if (answer == IDOK || answer == IDYES) return 1;
  return answer == IDNO ? 0 : -1;
}

// ---- Command line --------------------------------------------------------------------------------

void ParseDatabaseCommandLine(const char* modulePath, const char* commandLine) {
  std::string module = modulePath ? modulePath : "";
  size_t slash = module.find_last_of("/\\");
  // The separator stays on the folder: "C:\Tools\db.exe" gives "C:\Tools\". A module path without
  // a separator gives an empty folder.
  Copy(gProgramFolder, sizeof gProgramFolder, slash == std::string::npos ? std::string() : module.substr(0, slash + 1));
  gDocumentFile[0] = gSaveFolder[0] = '\0';
  gNoAppend = gShowMaximized = 0;
  // Set by -savepath until a token without a leading dash supplies the folder. Other switches may
  // stand between: "-savepath -na D:\out" sets both gNoAppend and the folder.
  bool savePending = false;
  const char* p = commandLine ? commandLine : "";
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    std::string token;
    if (*p == '"') {
      ++p;
      while (*p && *p != '"') token += *p++;
      if (*p == '"') ++p;
    } else {
      while (*p && *p != ' ' && *p != '\t') token += *p++;
    }
    if (token.empty()) break;
    // Switches match without regard to case, and unknown ones are skipped silently. Quotes are
    // already gone here, so a quoted name that begins with a dash also counts as a switch.
    if (token[0] == '-') {
      if (EqualNoCase(token, "-na")) gNoAppend = 1;
      else if (EqualNoCase(token, "-showmax")) gShowMaximized = 1;
      else if (EqualNoCase(token, "-savepath")) savePending = true;
    } else if (savePending) {
      Copy(gSaveFolder, sizeof gSaveFolder, token);
      savePending = false;
    } else if (gDocumentFile[0] == '\0') {
      // Only the first plain token becomes the document file; later ones are ignored.
      Copy(gDocumentFile, sizeof gDocumentFile, token);
    }
  }
}

// ---- Main frame ----------------------------------------------------------------------------------

CMainFrame::CMainFrame() {
  m_className = "OrvModelDatabaseFrame";
  // The document answers the enable query for Print but returns FALSE for the command itself,
  // which leaves the printing to this handler.
  AddCommand(ID_FILE_PRINT, [this] {
    if (m_editView != nullptr) m_editView->PrintModelText();
  });
}

BOOL CMainFrame::OnCreateClient(CCreateContext* context) {
  auto* panes = new CPaneWindow(this);
  RECT r{0, 0, 100, 100};
  if (!panes->CreateEx(0, "OrvModelDatabasePanes", "", WS_CHILD | WS_VISIBLE, r, this, ID_PANE_FIRST)) {
    delete panes;
    return FALSE;
  }
  m_panes = panes->m_hWnd;
  // The browser's one frame is its main window.
  if (TheApp()) TheApp()->m_pMainWnd = this;
  CDocument* doc = context ? context->currentDoc : nullptr;
  m_treeView = new CLibraryTreeView;
  m_listView = new CModelListView;
  m_editView = new CModelTextView;
  CView* views[3] = {m_treeView, m_listView, m_editView};
  for (int i = 0; i < 3; ++i) {
    if (!views[i]->Create(panes, ID_PANE_FIRST + 1 + i, doc)) {
      // Views before i already have windows and are left alone; the one that failed and those not
      // yet tried are deleted here. If the list fails (i = 1), list and text are deleted. The null
      // pointers then keep Layout and Print away from them.
      for (int j = i; j < 3; ++j) delete views[j];
      m_treeView = nullptr;
      m_listView = nullptr;
      m_editView = nullptr;
      return FALSE;
    }
  }
  RECT client;
  GetClientRect(&client);
  // Size messages that came before the views existed moved nothing, so the first layout is done by
  // hand.
  panes->Layout(client.right, client.bottom);
  SetActiveView(m_listView, FALSE);
  return TRUE;
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    // The base class handles creation before the bars are added. Returning -1 from WM_CREATE makes
    // Windows abandon the window.
    if (CFrameWnd::WindowProc(msg, wParam, lParam) == -1) return -1;
    if (!m_wndToolBar.Create(this, 128, {ID_FILE_SAVE, 0, ID_FIND_MODEL, ID_FIND_NEXT_MODEL, 0, ID_EDIT_CUT, ID_EDIT_COPY,
                                         ID_EDIT_PASTE}))
      return -1;
    if (!m_wndStatusBar.Create(this, {0, 59137, 59138, 59139})) return -1;
    return 0;
  }
  return CFrameWnd::WindowProc(msg, wParam, lParam);
}

void CMainFrame::OnUpdateFrameTitle() {
  CDocument* doc = GetActiveDocument();
  std::string title = "Orvantis Model Database";
  if (doc && !doc->GetTitle().empty()) title += " - " + doc->GetTitle();
  SetWindowText(title.c_str());
}

// ---- Application ---------------------------------------------------------------------------------

CRozadAibApp::CRozadAibApp() : CWinApp("QuorvellX") {
  AddCommand(ID_APP_ABOUT, [] { CAboutDlg().DoModal(); });
  AddCommand(ID_FILE_PRINT_SETUP, [] {
    PRINTDLG pd{};
    pd.hwndOwner = TheMainWindow() ? TheMainWindow()->m_hWnd : nullptr;
    pd.Flags = PD_PRINTSETUP;
    PrintDlg(&pd);
  });
}

// Gives null when there is no application object or it is of another class, so callers test the
// result. TheDatabaseFrame works the same way.
CRozadAibApp* TheDatabaseApp() { return dynamic_cast<CRozadAibApp*>(TheApp()); }
CMainFrame* TheDatabaseFrame() { return dynamic_cast<CMainFrame*>(TheMainWindow()); }

BOOL CRozadAibApp::InitInstance() {
  SetRegistryKey("Tervik Development");
  char module[512];
  GetModuleFileName(nullptr, module, sizeof module);
  ParseDatabaseCommandLine(module, m_lpCmdLine.c_str());
  m_saveFile = gDocumentFile;
  m_appendMode = false;
  LoadStdProfileSettings(4);
  ResetModelDatabaseReader();
  SetSkipProtectedModelText(1);
  UseUserModelSelectionFile();
  AddDocTemplate(new CSingleDocTemplate(
      kResourceMainFrame, [] { return new CRozadAibDoc; }, [] { return new CMainFrame; }, [] { return nullptr; }));
  OnFileNew();
  // OnCreateClient sets this pointer, so null means no frame came up. Code 0 is enough for the
  // message, because returning FALSE already ends the start.
  if (m_pMainWnd == nullptr) {
    ShowDatabaseError(0, "Cannot open the model database in:\n%s", gProgramFolder);
    return FALSE;
  }
  if (gDocumentFile[0]) {
    OpenDocumentFile(gDocumentFile);
    // Append mode needs a document file on the command line and no -na. From then on
    // MakeDefaultSaveFileName keeps that file for every model instead of deriving a name from the
    // model.
    if (!gNoAppend) m_appendMode = true;
  }
  m_pMainWnd->ShowWindow(gShowMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  UpdateWindow(m_pMainWnd->m_hWnd);
  return TRUE;
}

}  // namespace qvx
