// The document/view class framework of the class-based programs: application, document
// templates, documents, views, frames (single, multiple-document and child frames), splitter,
// control bars, dialogs with data exchange, file dialogs, command routing with update handlers
// (view -> document -> frame -> application) and the registry profile (an INI file in the user's
// configuration folder). Built on the window layer's own API.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/commdlg.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

// Standard command ids of the framework (values of the programs' resource scripts).
#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601
#define ID_FILE_CLOSE 57602
#define ID_FILE_SAVE 57603
#define ID_FILE_SAVE_AS 57604
#define ID_FILE_PAGE_SETUP 57605
#define ID_FILE_PRINT_SETUP 57606
#define ID_FILE_PRINT 57607
#define ID_FILE_PRINT_DIRECT 57608
#define ID_FILE_PRINT_PREVIEW 57609
#define ID_FILE_MRU_FILE1 57616
#define ID_FILE_MRU_LAST 57631
#define ID_EDIT_CLEAR 57632
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_FIND 57636
#define ID_EDIT_PASTE 57637
#define ID_EDIT_REPEAT 57640
#define ID_EDIT_REPLACE 57641
#define ID_EDIT_SELECT_ALL 57642
#define ID_EDIT_UNDO 57643
#define ID_EDIT_REDO 57644
#define ID_WINDOW_NEW 57648
#define ID_WINDOW_ARRANGE 57649
#define ID_WINDOW_CASCADE 57650
#define ID_WINDOW_TILE_HORZ 57651
#define ID_WINDOW_SPLIT 57653
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define ID_CONTEXT_HELP 57669  // Shift+F1: the frame's help mode
#define ID_NEXT_PANE 57680
#define ID_PREV_PANE 57681
#define ID_VIEW_TOOLBAR 59392
#define ID_VIEW_STATUS_BAR 59393
#define ID_PANE_FIRST 59648
#define ID_TOOLBAR_WINDOW 59392
#define ID_STATUS_BAR_WINDOW 59393
#define ID_FIRST_CHILD_WINDOW 0xFF00
#define IDS_IDLE_MESSAGE 57345

class CCmdTarget;
class CWnd;
class CView;
class CDocument;
class CFrameWnd;
class CMDIChildWnd;
class CDocTemplate;
class CWinApp;

// The state an update handler gives a menu item or toolbar button.
class CCmdUI {
 public:
  explicit CCmdUI(UINT id) : m_nID(id) {}
  void Enable(BOOL on = TRUE) { m_enabled = on != FALSE; m_handled = true; }
  void SetCheck(int check = 1) { m_check = check; m_handled = true; }
  void SetRadio(BOOL on = TRUE) { m_check = on ? 1 : 0; m_radio = true; m_handled = true; }
  void SetText(const char* text) { m_text = text ? text : ""; m_textSet = true; m_handled = true; }
  UINT m_nID;
  bool m_enabled = true;
  int m_check = -1;  // -1: not set
  bool m_radio = false;
  bool m_handled = false;
  bool m_textSet = false;
  std::string m_text;
};

// Commands and their update handlers of one object, and the routing of a command to it.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // Executes (ui == nullptr) or updates the command; true when a handler of this target or of the
  // targets it routes to took it.
  virtual BOOL OnCmdMsg(UINT id, CCmdUI* ui);

 protected:
  void AddCommand(UINT id, std::function<void()> handler);
  void AddCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
  void AddUpdate(UINT id, std::function<void(CCmdUI*)> handler);
  void AddUpdateRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);
  // Only this target's own tables.
  BOOL DispatchOwn(UINT id, CCmdUI* ui);

 private:
  struct Entry {
    UINT first, last;
    std::function<void(UINT)> command;
    std::function<void(CCmdUI*)> update;
  };
  std::vector<Entry> entries_;
};

// ---- Menus ---------------------------------------------------------------------------------------

// A menu object that owns its menu. The owner-drawn items (MF_OWNERDRAW) of a live menu object are
// measured and drawn by its MeasureItem and DrawItem: the framework's window procedure of the window
// that shows the menu hands WM_MEASUREITEM and WM_DRAWITEM for them to the object.
class CMenu {
 public:
  CMenu() = default;
  virtual ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  BOOL CreatePopupMenu();
  // text is the item's text, or for MF_OWNERDRAW its item data.
  BOOL AppendMenu(UINT flags, UINT_PTR id, const char* text = nullptr);
  BOOL DestroyMenu();
  virtual void MeasureItem(MEASUREITEMSTRUCT* /*mis*/) {}
  virtual void DrawItem(DRAWITEMSTRUCT* /*dis*/) {}
  // The live menu object of a menu; null when it has none.
  static CMenu* FromHandle(HMENU menu);
  // The live menu object with an owner-drawn item of this command; null when there is none.
  static CMenu* FromOwnerDrawnCommand(UINT command);
  HMENU m_hMenu = nullptr;
};

// ---- Windows -------------------------------------------------------------------------------------

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(HWND hwnd);
  // Creates the window of a class the framework registers (under className) for its objects.
  BOOL CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                UINT idOrMenu, HMENU menu = nullptr);
  BOOL DestroyWindow();
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND: routes menu, accelerator and control commands through OnCmdMsg.
  virtual BOOL OnWndCommand(WPARAM wParam, LPARAM lParam);
  // Called after the window is gone; frames and views delete themselves here.
  virtual void PostNcDestroy() {}
  CWnd* GetParent() const;
  CFrameWnd* GetParentFrame() const;
  void ShowWindow(int cmd) { ::ShowWindow(m_hWnd, cmd); }
  void SetWindowText(const char* text) { ::SetWindowText(m_hWnd, text); }
  std::string GetWindowText() const;
  LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) { return ::SendMessage(m_hWnd, msg, w, l); }
  void MoveWindow(int x, int y, int cx, int cy) { ::MoveWindow(m_hWnd, x, y, cx, cy, TRUE); }
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }

 protected:
  LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam) { return ::DefWindowProc(m_hWnd, msg, wParam, lParam); }
  friend LRESULT FrameworkWndProc(HWND, UINT, WPARAM, LPARAM);
};

// The window procedure of every framework window.
LRESULT FrameworkWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Documents ----------------------------------------------------------------------------------

class CDocument : public CCmdTarget {
 public:
  CDocument();
  ~CDocument() override;
  const std::string& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const char* title);
  const std::string& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(const char* path, BOOL addToRecent = TRUE);
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified != FALSE; }
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  const std::vector<CView*>& GetViews() const { return m_viewList; }
  void AddView(CView* view);
  void RemoveView(CView* view);
  void UpdateAllViews(CView* sender, LPARAM hint = 0);

  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(const char* path);
  virtual BOOL OnSaveDocument(const char* path);
  virtual void OnCloseDocument();
  virtual void DeleteContents() {}
  // The question on close: TRUE when the document may be closed (saved or not wanted).
  virtual BOOL SaveModified();
  virtual BOOL DoSave(const char* path, BOOL replace = TRUE);
  BOOL DoFileSave();
  // After a save of the document that failed or was declined: says so and offers Save As (saveAs,
  // by default DoSave with the name dialog), leaving without the changes, or keeping the
  // document (the default button). TRUE when the document may go (saved, or discarded).
  BOOL AfterUnsavedSave(const std::function<BOOL()>& saveAs = {});
  BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;

  std::string m_strTitle;
  std::string m_strPathName;
  bool m_bModified = false;
  bool m_bAutoDelete = true;
  CDocTemplate* m_pDocTemplate = nullptr;
  std::vector<CView*> m_viewList;
};

// ---- Views --------------------------------------------------------------------------------------

class CView : public CWnd {
 public:
  CDocument* GetDocument() const { return m_pDocument; }
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
  virtual void OnUpdate(CView* /*sender*/, LPARAM /*hint*/) { ::InvalidateRect(m_hWnd, nullptr, TRUE); }
  virtual void OnDraw(HDC /*dc*/) {}
  virtual void OnActivateView(BOOL /*activate*/) {}
  // Creates the view's window as a child of parent with the given id.
  virtual BOOL Create(CWnd* parent, UINT id, CDocument* document);
  // Shows a popup menu (a context menu) whose commands and update handlers go through this view's
  // frame; returns when it closed.
  void TrackPopup(HMENU popup, int x, int y);
  BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  CDocument* m_pDocument = nullptr;
};

// A view whose whole client area is one child widget of the layer: the text, list, tree and
// rich-text views build on it.
class CCtrlView : public CView {
 public:
  explicit CCtrlView(const char* controlClass, DWORD style) : m_controlClass(controlClass), m_controlStyle(style) {}
  HWND GetControl() const { return m_hControl; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual BOOL CreateControl();
  std::string m_controlClass;
  DWORD m_controlStyle;
  HWND m_hControl = nullptr;
};

class CListView : public CCtrlView {
 public:
  CListView() : CCtrlView(WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS) {}
};

class CTreeView : public CCtrlView {
 public:
  CTreeView() : CCtrlView(WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS) {}
};

class CRichEditView : public CCtrlView {
 public:
  CRichEditView() : CCtrlView(RICHEDIT_CLASS, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL) {}
};

// Factories of the classes a template creates.
using DocumentFactory = std::function<CDocument*()>;
using ViewFactory = std::function<CView*()>;
using FrameFactory = std::function<CFrameWnd*()>;

// What a frame needs to create its views.
struct CCreateContext {
  ViewFactory newView;
  CDocument* currentDoc = nullptr;
  CDocTemplate* newDocTemplate = nullptr;
};

// ---- Control bars -----------------------------------------------------------------------------

class CToolBar {
 public:
  // Buttons: command ids, 0 for a separator; images taken in order from the bitmap resource.
  BOOL Create(CFrameWnd* parent, UINT bitmapId, const std::vector<UINT>& buttons);
  // The same with images of the given size on buttons of the given size (0: the image's size and
  // a border round it).
  BOOL Create(CFrameWnd* parent, UINT bitmapId, const std::vector<UINT>& buttons, SIZE image, SIZE button);
  HWND m_hWnd = nullptr;
  std::vector<UINT> m_buttons;
};

class CStatusBar {
 public:
  // Panes: string ids of the indicators (0 the message pane); each pane is as wide as its string.
  BOOL Create(CFrameWnd* parent, const std::vector<UINT>& indicators);
  void SetPaneText(int index, const char* text);
  std::string GetPaneText(int index) const;
  // Places the panes for a bar of the given width: the indicators at the right end.
  void Layout(int width);
  HWND m_hWnd = nullptr;
  std::vector<UINT> m_indicators;
  std::vector<int> m_widths;  // pixels of each pane; the message pane's is what is left
};

// ---- Docking -------------------------------------------------------------------------------------
// Where a docking control bar stands: along an edge of its frame's client area, or floating in a
// small window of its own above the frame.
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F
// The edges a bar may dock on.
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
// A grip dragged and let go: wParam the bar, lParam the screen point (posted to the bar's frame).
#define WM_DROPCONTROLBAR 0x0368

// The size a docking bar wants lying along an edge (vertical false: its length and its height) or
// standing at a side (true: its width and its length).
using BarSizer = std::function<SIZE(bool vertical)>;

// ---- Frames -------------------------------------------------------------------------------------

class CFrameWnd : public CWnd {
 public:
  CFrameWnd();
  // Creates the frame from its resources: menu, accelerators and title (string) of resourceId.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context);
  virtual BOOL PreCreateWindow(CREATESTRUCT& /*cs*/) { return TRUE; }
  virtual BOOL OnCreateClient(CCreateContext* context);
  virtual void ActivateFrame(int cmdShow = -1);
  virtual void RecalcLayout();
  virtual void InitialUpdateFrame(CDocument* document, BOOL visible);
  CView* GetActiveView() const { return m_pActiveView; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual CFrameWnd* GetActiveFrame() { return this; }
  // The frame's own client window (the view or splitter filling the area between the bars).
  HWND GetClientWindow() const;
  // Runs the update handlers of every item of a menu (and its popups).
  void UpdateMenu(HMENU menu);
  // Runs the update handlers of the toolbar buttons (and of a frame's own further bars).
  virtual void UpdateControlBars();
  CView* CreateView(CCreateContext* context, UINT id);
  BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  virtual void OnClose();
  virtual void OnUpdateFrameTitle();

  // Docking. A bar taken into docking gets a grip to drag it by and is laid out by the frame: the
  // bars of each edge in a row from that edge inwards, in the order docked, the status bar at the
  // bottom below all of them, and the client window in what is left. A toolbar stands upright at
  // the left and right edges. Without a sizer a toolbar is as large as its buttons; a bar that
  // takes typing (a box to type in) makes its floating window take activation, others leave the
  // keyboard in the frame.
  BOOL EnableDocking(HWND bar, DWORD sides, BarSizer size = nullptr, bool takesTyping = false);
  // Docks a bar on an edge (AFX_IDW_DOCKBAR_TOP...) at a place in that edge's row (-1: last);
  // FALSE when the bar may not dock there.
  BOOL DockControlBar(HWND bar, UINT edge, int place = -1);
  // Floats a bar in its own window with the window's client area at a screen point (kept on the
  // screen).
  BOOL FloatControlBar(HWND bar, POINT screen);
  // A bar let go at a screen point: docked on the edge of the client area it lies near, when it
  // may dock there, otherwise floating there.
  void DropControlBar(HWND bar, POINT screen);
  // Shows or hides a bar (its floating window with it).
  void ShowControlBar(HWND bar, BOOL show);
  // Where a bar stands (AFX_IDW_DOCKBAR_*; 0 for a bar that does not dock) and its place in the
  // row of its edge.
  UINT ControlBarEdge(HWND bar) const;
  int ControlBarPlace(HWND bar) const;
  // The screen point of a floating bar's client area; the floating window and the grip of a bar.
  POINT FloatingPoint(HWND bar) const;
  HWND FloatingWindow(HWND bar) const;
  HWND ControlBarGrip(HWND bar) const;
  // The docking bars, each edge's row in order.
  std::vector<HWND> DockingBars() const;
  static constexpr int kGripSize = 8;

  // Help mode (ID_CONTEXT_HELP): the pointer becomes the help cursor over the whole program until the
  // next click. A command chosen meanwhile (menu item, accelerator) is not carried out: the
  // application's help is asked for it (HID_BASE_COMMAND + its id). A click on one of the frame's
  // windows asks the application's help for that place: the windows from the one under the pointer
  // up to the frame are asked in turn with WM_HELPHITTEST, and when none answers, the help id of the
  // frame's child window there is HID_BASE_RESOURCE + its id; a place without any (the frame itself)
  // gives the help contents. Escape, a right click or a click on another top-level window only end
  // the mode.
  virtual void OnContextHelp();
  void ExitHelpMode();
  // The help id of the frame's window under a point (screen coordinates) of one of its windows; 0
  // for none.
  DWORD HelpIdFromPoint(HWND window, POINT screen);
  // A left click in help mode on a window (the one under the pointer) at a screen point.
  void OnHelpModeClick(HWND window, POINT screen);
  bool m_bHelpMode = false;

  UINT m_nIDResource = 0;
  HACCEL m_hAccelTable = nullptr;
  HMENU m_hMenuDefault = nullptr;
  CView* m_pActiveView = nullptr;
  CToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;
  bool m_bAutoMenuEnable = true;
  std::string m_className = "OrvFrame";

 private:
  struct DockingBar {
    HWND bar = nullptr;
    HWND grip = nullptr;
    HWND floating = nullptr;  // the window of a floating bar
    DWORD sides = 0;
    BarSizer size;
    bool takesTyping = false;
    UINT edge = AFX_IDW_DOCKBAR_TOP;
  };
  DockingBar* FindDocking(HWND bar);
  const DockingBar* FindDocking(HWND bar) const;
  SIZE DockingSize(DockingBar& d, bool vertical);
  void LayOutDocking();
  // Shows the floating windows of the shown bars when the frame shows; hides them all when not.
  void ShowFloatingBars(bool frameShown);
  void Unfloat(DockingBar& d);
  std::vector<DockingBar> m_docking;
};

class CMDIFrameWnd : public CFrameWnd {
 public:
  BOOL OnCreateClient(CCreateContext* context) override;
  void RecalcLayout() override;
  CMDIChildWnd* MDIGetActive() const;
  void MDIActivate(CMDIChildWnd* child);
  const std::vector<CMDIChildWnd*>& Children() const { return m_children; }
  HWND m_hWndMDIClient = nullptr;
  CDocument* GetActiveDocument() override;
  CFrameWnd* GetActiveFrame() override;
  BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The menu shown while a child of the given template (or none) is active.
  void ShowMenuFor(HMENU menu);
  // Window > Cascade (true) and Tile: every child in view, none maximised, the active one in front.
  void ArrangeChildren(bool cascade);
  void OnClose() override;

 private:
  friend class CMDIChildWnd;
  void AddChild(CMDIChildWnd* child);
  void RemoveChild(CMDIChildWnd* child);
  void AddWindowList(HMENU menu);
  std::vector<CMDIChildWnd*> m_children;  // most recently active last
};

class CMDIChildWnd : public CFrameWnd {
 public:
  BOOL LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) override;
  void ActivateFrame(int cmdShow = -1) override;
  CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnClose() override;
  void OnUpdateFrameTitle() override;
  BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;
  void RecalcLayout() override;
  static constexpr int kCaptionHeight = 20;  // the caption strip of a frame that is not maximised
  HMENU m_hMenuShared = nullptr;
  CMDIFrameWnd* m_pMDIFrame = nullptr;
  int m_nWindow = 0;  // ":2" of the second frame of a document
  bool m_bMaximized = false;

 private:
  void PaintCaption();
  bool m_bPlaced = false;  // shown once: a new frame opens maximised
};

// A window of up to maxRows by maxCols panes, each a view of the same document.
class CSplitterWnd : public CWnd {
 public:
  BOOL CreateDynamic(CWnd* parent, int maxRows, int maxCols, SIZE minPane, CCreateContext* context, DWORD style,
                     UINT id = ID_PANE_FIRST);
  // Splits at the given position (pixels; -1 in the middle); FALSE when already split that way.
  BOOL SplitRow(int y = -1);
  BOOL SplitColumn(int x = -1);
  void DeleteRow(int row);
  void DeleteColumn(int col);
  int GetRowCount() const { return m_rows; }
  int GetColumnCount() const { return m_cols; }
  CView* GetPane(int row, int col) const;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override { delete this; }
  void RecalcLayout();

 private:
  CView* MakePane(int row, int col);
  int m_maxRows = 1, m_maxCols = 1, m_rows = 1, m_cols = 1;
  int m_splitY = 0, m_splitX = 0;
  SIZE m_minPane{30, 30};
  CCreateContext m_context;
  CView* m_panes[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
};

// ---- Templates ---------------------------------------------------------------------------------

class CDocTemplate : public CCmdTarget {
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  CDocTemplate(UINT resourceId, DocumentFactory doc, FrameFactory frame, ViewFactory view);
  std::string GetDocString(DocStringIndex index) const;
  virtual CDocument* OpenDocumentFile(const char* path, BOOL visible = TRUE) = 0;
  virtual CDocument* CreateNewDocument();
  virtual CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL visible = TRUE);
  virtual void RemoveDocument(CDocument* document);
  virtual void SetDefaultTitle(CDocument* document);
  const std::vector<CDocument*>& GetDocuments() const { return m_docList; }
  CDocument* FindDocument(const char* path) const;
  UINT m_nIDResource;
  HMENU m_hMenuShared = nullptr;
  HACCEL m_hAccelTable = nullptr;

 protected:
  DocumentFactory m_newDoc;
  FrameFactory m_newFrame;
  ViewFactory m_newView;
  std::vector<CDocument*> m_docList;
  int m_nUntitledCount = 0;
};

class CMultiDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
  CDocument* OpenDocumentFile(const char* path, BOOL visible = TRUE) override;
};

class CSingleDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
  CDocument* OpenDocumentFile(const char* path, BOOL visible = TRUE) override;
};

// ---- Application -----------------------------------------------------------------------------------

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const char* appName);
  ~CWinApp() override;
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance();
  virtual int Run();
  virtual BOOL OnIdle(LONG count);
  // Runs InitInstance, the message loop and ExitInstance; the program's exit code.
  int WinMainRun(const char* commandLine, int cmdShow);

  void SetRegistryKey(const char* key);
  // The profile file: <configuration folder>/<registry key>/<application name>.INI.
  std::string ProfilePath() const;
  UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
  std::string GetProfileString(const char* section, const char* entry, const char* defaultValue = "");
  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);
  // A binary value of the profile, kept as its bytes in hexadecimal digits (two per byte, upper
  // case); reading accepts either letter case and fails (data untouched) for a value that is
  // missing, empty or not such digits.
  BOOL WriteProfileBinary(const char* section, const char* entry, const unsigned char* data, size_t size);
  BOOL GetProfileBinary(const char* section, const char* entry, std::vector<unsigned char>* data);
  void LoadStdProfileSettings(UINT maxMRU = 4);
  void SaveStdProfileSettings();
  virtual void AddToRecentFileList(const char* path);
  const std::vector<std::string>& RecentFiles() const { return m_recent; }

  void AddDocTemplate(CDocTemplate* templ);
  const std::vector<std::unique_ptr<CDocTemplate>>& Templates() const { return m_templates; }
  virtual CDocument* OpenDocumentFile(const char* path);
  void OnFileNew();
  void OnFileOpen();
  // Closes every document as the program ends (its main window is closing).
  void CloseAllDocuments(BOOL endSession);
  // True while CloseAllDocuments runs: what a closing document holds goes with the process.
  bool IsClosingAllDocuments() const { return m_closingAll; }
  BOOL SaveAllModified();
  BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;
  // What the message loop does with a message before it is dispatched: the main frame's help mode
  // takes the clicks and Escape, then the accelerators of the active frame; TRUE when the message
  // was used up.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // The program's help call (HELP_CONTEXT with a help id, HELP_CONTENTS, ...); programs with a
  // help document override it. The framework's help mode calls it.
  virtual void WinHelp(UINT_PTR data, UINT command);

  std::string m_pszAppName;
  std::string m_pszRegistryKey;
  std::string m_lpCmdLine;
  int m_nCmdShow = SW_SHOWNORMAL;
  CWnd* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;

 protected:
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;
  bool m_closingAll = false;
  std::vector<std::string> m_recent;
  UINT m_maxMRU = 0;
};

CWinApp* TheApp();
CWnd* TheMainWindow();
// A message box of the application: caption its name.
int AppMessageBox(const char* text, UINT type = MB_OK);

// ---- Dialogs --------------------------------------------------------------------------------------

class CDataExchange {
 public:
  CDataExchange(HWND dialog, BOOL save) : m_hDialog(dialog), m_bSaveAndValidate(save) {}
  HWND m_hDialog;
  BOOL m_bSaveAndValidate;
};
void DDX_Text(CDataExchange* dx, int id, std::string& value, int maxChars = 0);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// value: index of the checked button in the group of auto radio buttons starting with firstId
// (the ids that follow it up to lastId), -1 for none.
void DDX_Radio(CDataExchange* dx, int firstId, int lastId, int& value);

class CDialog : public CCmdTarget {
 public:
  CDialog(const char* templateName, CWnd* parent);
  INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* /*dx*/) {}
  // Other messages of the dialog; TRUE when handled.
  virtual BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result);
  BOOL UpdateData(BOOL save = TRUE);
  void EndDialog(INT_PTR result) { ::EndDialog(m_hWnd, result); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  HWND m_hWnd = nullptr;
  std::string m_templateName;
  HWND m_hParent = nullptr;
  // A template the dialog built in memory; DoModal runs it instead of the named one when set.
  const plat::res::DialogDef* m_indirectTemplate = nullptr;

 private:
  static INT_PTR CALLBACK_Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Open and save dialogs over GetOpenFileName and GetSaveFileName.
class CFileDialog {
 public:
  CFileDialog(BOOL open, const char* defExt, const char* fileName, DWORD flags, const char* filter, CWnd* parent);
  INT_PTR DoModal();  // IDOK or IDCANCEL
  std::string GetPathName() const { return m_path; }
  DWORD m_error = 0;  // the dialog's error code when DoModal failed
  OPENFILENAME m_ofn{};
  std::string m_title;

 private:
  BOOL m_open;
  std::string m_filter, m_defExt, m_path;
  char m_buffer[1024] = {};
};

// Turns a framework filter ("Name|*.a;*.b|...||") into the dialog's form (NUL-separated).
std::string FilterFromPipes(const std::string& filter);
