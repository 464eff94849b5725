// The framework's command targets, windows, views, documents, templates and application.
#include "platform/framework.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/wintext.h"

namespace {

// Live window handles and the objects that stand for them. FrameworkWndProc adds an entry at the
// first message of a new window and removes it at WM_NCDESTROY; the CWnd destructor removes it
// when the object goes first. The map does not own the objects.
std::map<HWND, CWnd*>& WindowMap() {
  static std::map<HWND, CWnd*> map;
  return map;
}
// The object whose window CreateEx is creating. Messages arrive before CreateWindowEx returns the
// handle, so the window procedure needs this pointer to tie the unknown handle to its object.
CWnd* gCreating = nullptr;
CWinApp* gApp = nullptr;
std::set<std::string> gRegisteredClasses;

// Registers a window class once per name; later calls with the same name return at once. All these
// classes share FrameworkWndProc, which finds the object by handle.
void RegisterFrameworkClass(const std::string& name) {
  if (gRegisteredClasses.count(name)) return;
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = FrameworkWndProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // Without a class brush the default erase paints nothing, so a window has to cover its whole
  // client area in its own drawing.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = name.c_str();
  RegisterClass(&wc);
  gRegisteredClasses.insert(name);
}

// A string resource as text, or empty when there is none. Text beyond 1023 characters is cut, as
// the buffer also holds the terminator.
std::string LoadText(UINT id) {
  char buffer[1024];
  int n = LoadString(nullptr, id, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The part after the last separator of either kind: "dir/a.txt" gives "a.txt", a name without a
// separator comes back whole, and a path ending in one gives an empty name.
std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The full form of a path, however long; empty when it has none.
std::string FullPathOf(const char* path) {
  // The first call, with no buffer, returns the size needed including the terminator; the second
  // returns the length without it. A second result that is not smaller therefore means the path no
  // longer fitted, and it is refused.
  const DWORD needed = GetFullPathName(path, 0, nullptr, nullptr);
  if (needed == 0) return std::string();
  std::string full(needed, '\0');
  const DWORD n = GetFullPathName(path, needed, full.data(), nullptr);
  if (n == 0 || n >= needed) return std::string();
  full.resize(n);
  return full;
}

// True when both paths name one file. If both exist, device and inode decide, so links and
// different spellings match; otherwise the full forms are compared as text. An empty path matches
// nothing, which keeps two untitled documents from counting as the same file.
bool SamePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  const std::string fa = FullPathOf(a.c_str()), fb = FullPathOf(b.c_str());
  if (fa.empty() || fb.empty()) return a == b;
  struct stat sa, sb;
  if (::stat(fa.c_str(), &sa) == 0 && ::stat(fb.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return fa == fb;
}

}  // namespace

// ---- Command targets ------------------------------------------------------------------------

void CCmdTarget::AddCommand(UINT id, std::function<void()> handler) {
  // A single id is stored as a range of one, and the handler is wrapped to ignore the id it is
  // given, so that DispatchOwn handles both kinds of entry alike.
  entries_.push_back({id, id, [h = std::move(handler)](UINT) { h(); }, nullptr});
}

void CCmdTarget::AddCommandRange(UINT first, UINT last, std::function<void(UINT)> handler) {
  entries_.push_back({first, last, std::move(handler), nullptr});
}

void CCmdTarget::AddUpdate(UINT id, std::function<void(CCmdUI*)> handler) { entries_.push_back({id, id, nullptr, std::move(handler)}); }

void CCmdTarget::AddUpdateRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler) {
  entries_.push_back({first, last, nullptr, std::move(handler)});
}

// With a null ui the command is run, otherwise its state is asked for. Entries are tried in the
// order they were added and the first fitting one wins, so a later entry for the same id and
// purpose has no effect. FALSE lets the caller try the next target.
BOOL CCmdTarget::DispatchOwn(UINT id, CCmdUI* ui) {
  for (const Entry& e : entries_) {
    if (id < e.first || id > e.last) continue;
    if (ui == nullptr && e.command) {
      auto command = e.command;  // the handler may change the table's owner
      command(id);
      return TRUE;
    }
    if (ui != nullptr && e.update) {
      e.update(ui);
      ui->m_handled = true;
      return TRUE;
    }
  }
  // A command with a handler but no update handler is enabled.
  if (ui != nullptr)
    for (const Entry& e : entries_)
      if (id >= e.first && id <= e.last && e.command) {
        ui->Enable(TRUE);
        return TRUE;
      }
  return FALSE;
}

// The plain target looks only in its own table. CView and CDocument override this to pass on what
// they do not handle.
BOOL CCmdTarget::OnCmdMsg(UINT id, CCmdUI* ui) { return DispatchOwn(id, ui); }

// ---- Menus --------------------------------------------------------------------------------------

namespace {
// The map is allocated and never freed, so a CMenu with static lifetime can still remove itself at
// program exit, whatever the order in which statics are destroyed.
std::map<HMENU, CMenu*>& MenuObjects() {
  static auto& objects = *new std::map<HMENU, CMenu*>;
  return objects;
}

// WM_MEASUREITEM and WM_DRAWITEM of an owner-drawn menu item, for its menu object; false when the
// message is not about a menu item of one.
bool OwnerDrawnMenuMessage(UINT msg, LPARAM lParam) {
  if (lParam == 0) return false;
  if (msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (mis->CtlType != ODT_MENU) return false;
    // A measure message carries only the item's id, so the menu has to be searched for by command;
    // a draw message names the menu itself in hwndItem.
    CMenu* menu = CMenu::FromOwnerDrawnCommand(mis->itemID);
    if (menu == nullptr) return false;
    menu->MeasureItem(mis);
    return true;
  }
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  if (dis->CtlType != ODT_MENU) return false;
  CMenu* menu = CMenu::FromHandle(reinterpret_cast<HMENU>(dis->hwndItem));
  if (menu == nullptr) return false;
  menu->DrawItem(dis);
  return true;
}
}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

// Any menu the object already holds is destroyed first, so one object stands for at most one
// handle. Only menus made here enter the map and can be found by FromHandle.
BOOL CMenu::CreatePopupMenu() {
  DestroyMenu();
  m_hMenu = ::CreatePopupMenu();
  if (m_hMenu == nullptr) return FALSE;
  MenuObjects()[m_hMenu] = this;
  return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) { return ::AppendMenu(m_hMenu, flags, id, text); }

// FALSE when there is no menu, so it may be called repeatedly, as the destructor does. The map
// entry and the member are cleared before the system call, so nothing can reach this object
// through a handle that is going away.
BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  MenuObjects().erase(m_hMenu);
  HMENU menu = m_hMenu;
  m_hMenu = nullptr;
  return ::DestroyMenu(menu);
}

CMenu* CMenu::FromHandle(HMENU menu) {
  auto it = MenuObjects().find(menu);
  return it == MenuObjects().end() ? nullptr : it->second;
}

// Finds the menu object that has this command as an owner-drawn item. If several do, the first in
// handle order is taken, so such ids should be unique across menus.
CMenu* CMenu::FromOwnerDrawnCommand(UINT command) {
  for (const auto& [handle, object] : MenuObjects()) {
    const UINT state = ::GetMenuState(handle, command, MF_BYCOMMAND);
    // GetMenuState gives -1 for a command the menu lacks. That value has every bit set and would
    // pass the MF_OWNERDRAW test, so it is ruled out first.
    if (state != static_cast<UINT>(-1) && (state & MF_OWNERDRAW)) return object;
  }
  return nullptr;
}

// ---- Windows -----------------------------------------------------------------------------------

LRESULT FrameworkWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Routes a message to the object of its window. A known handle goes to its object, an unknown
  // one during a creation is bound to the object being created, and any other gets the default
  // handling.
  auto& map = WindowMap();
  auto it = map.find(hwnd);
  CWnd* wnd = nullptr;
  if (it != map.end()) {
    wnd = it->second;
  } else if (gCreating != nullptr) {
    wnd = gCreating;
    // Cleared before the message is handled, because the object may create child windows in
    // WM_CREATE and each of those needs its own turn as the one being created.
    gCreating = nullptr;
    // The handle is set here and not only in CreateEx, so that handlers running during creation
    // can already use m_hWnd.
    wnd->m_hWnd = hwnd;
    map[hwnd] = wnd;
  }
  if (wnd == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
  LRESULT result = wnd->WindowProc(msg, wParam, lParam);
  // WM_NCDESTROY is the last message a window gets. The entry and handle are cleared before
  // PostNcDestroy, since that call may delete the object, as CView's does; wnd must not be used
  // after it.
  if (msg == WM_NCDESTROY) {
    map.erase(hwnd);
    wnd->m_hWnd = nullptr;
    wnd->PostNcDestroy();
  }
  return result;
}

// The window is taken off the map before it is destroyed, so the messages of its destruction get
// the default handling instead of reaching an object half torn down. PostNcDestroy is not called
// on this path, which avoids a second delete.
CWnd::~CWnd() {
  if (m_hWnd != nullptr) {
    WindowMap().erase(m_hWnd);
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    ::DestroyWindow(h);
  }
}

// Null for a window that has no object here, such as a plain system control.
CWnd* CWnd::FromHandle(HWND hwnd) {
  auto it = WindowMap().find(hwnd);
  return it == WindowMap().end() ? nullptr : it->second;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                    UINT idOrMenu, HMENU menu) {
  RegisterFrameworkClass(className);
  gCreating = this;
  // CreateWindowEx uses one parameter for two things: a child window takes its id there, any other
  // window its menu.
  HMENU menuOrId = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(idOrMenu)) : menu;
  // With CW_USEDEFAULT as the left edge, the rectangle's width and height have no meaning as
  // differences, so the default is passed on for the size too.
  bool defaultPlace = rect.left == CW_USEDEFAULT;
  HWND hwnd = CreateWindowEx(exStyle, className, title, style, rect.left, rect.top,
                             defaultPlace ? CW_USEDEFAULT : rect.right - rect.left,
                             defaultPlace ? CW_USEDEFAULT : rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                             menuOrId, nullptr, nullptr);
  // A creation that failed before sending any message leaves the pointer set. It is cleared here,
  // or the next unknown window would be bound to this object.
  if (gCreating == this) gCreating = nullptr;
  if (hwnd == nullptr) {
    m_hWnd = nullptr;
    return FALSE;
  }
  m_hWnd = hwnd;
  return TRUE;
}

// The window's last messages are handled before this returns, so an object that deletes itself in
// PostNcDestroy is already gone by then.
BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

std::string CWnd::GetWindowText() const {
  // One byte more than the reported length for the terminator, and at least one byte, so an empty
  // title gives an empty string.
  std::vector<char> buffer(static_cast<size_t>(std::max(0, ::GetWindowTextLength(m_hWnd))) + 1, '\0');
  ::GetWindowText(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
  return buffer.data();
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

// The nearest frame above this window. The search starts at the parent, so a frame does not find
// itself, and windows without an object are stepped over.
CFrameWnd* CWnd::GetParentFrame() const {
  for (HWND h = ::GetParent(m_hWnd); h != nullptr; h = ::GetParent(h))
    if (auto* frame = dynamic_cast<CFrameWnd*>(FromHandle(h))) return frame;
  return nullptr;
}

// The low word is the command id. The notification code in the high word is not looked at, so a
// handler runs for whatever notification a control sends under its id.
BOOL CWnd::OnWndCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), nullptr); }

// A command that no target takes, or a measure or draw message that concerns no menu object, falls
// through to the default handling.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && OnWndCommand(wParam, lParam)) return 0;
  if ((msg == WM_MEASUREITEM || msg == WM_DRAWITEM) && OwnerDrawnMenuMessage(msg, lParam)) return TRUE;
  return Default(msg, wParam, lParam);
}

// ---- Views --------------------------------------------------------------------------------------

BOOL CView::Create(CWnd* parent, UINT id, CDocument* document) {
  RECT r{0, 0, 100, 100};
  if (!CreateEx(0, "OrvView", "", WS_CHILD | WS_VISIBLE, r, parent, id)) return FALSE;
  // The view joins the document only once its window exists, so a failed creation adds nothing to
  // the document's list.
  if (document != nullptr) document->AddView(this);
  return TRUE;
}

// The view owns the menu while it is open: the chosen command comes to it as WM_COMMAND, and the
// WM_INITMENUPOPUP before that lets it bring the items up to date. It is made the active view
// before the menu shows.
void CView::TrackPopup(HMENU popup, int x, int y) {
  if (CFrameWnd* frame = GetParentFrame()) frame->SetActiveView(this);
  TrackPopupMenu(popup, TPM_CENTERALIGN | TPM_RIGHTBUTTON, x, y, 0, m_hWnd, nullptr);
}

// Commands run from the view to its document and from there to the document's template; the first
// that handles one ends the search.
BOOL CView::OnCmdMsg(UINT id, CCmdUI* ui) {
  if (DispatchOwn(id, ui)) return TRUE;
  return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, ui);
}

LRESULT CView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      OnDraw(dc);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
      if (CFrameWnd* frame = GetParentFrame()) {
        frame->SetActiveView(this);
        // A click into a cascaded or tiled child frame makes it the active one.
        auto* child = dynamic_cast<CMDIChildWnd*>(frame);
        // Only a visible child that is not yet active is activated, so moving the focus within the
        // active child does not activate it again.
        if (child != nullptr && child->GetMDIFrame() != nullptr && child->GetMDIFrame()->MDIGetActive() != child &&
            IsWindowVisible(child->m_hWnd))
          child->GetMDIFrame()->MDIActivate(child);
      }
      break;
    case WM_DESTROY:
      // The frame must not keep a pointer to a view that is about to delete itself.
      if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->m_pActiveView == this) frame->m_pActiveView = nullptr;
      break;
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
      if (CFrameWnd* frame = GetParentFrame()) frame->UpdateMenu(reinterpret_cast<HMENU>(wParam));
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

// A view deletes itself when its window ends, so it has to be allocated with new. RemoveView may
// delete the document if this was its last view, so the document is not touched afterwards.
void CView::PostNcDestroy() {
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
  delete this;
}

// Lays the system control over the whole client area as a child with id 1. It has no object in the
// window map, so FromHandle returns null for it.
BOOL CCtrlView::CreateControl() {
  RECT r;
  GetClientRect(&r);
  m_hControl = CreateWindowEx(0, m_controlClass.c_str(), "", WS_CHILD | WS_VISIBLE | m_controlStyle, 0, 0, r.right, r.bottom,
                              m_hWnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(1)), nullptr, nullptr);
  return m_hControl != nullptr;
}

LRESULT CCtrlView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    LRESULT r = CView::WindowProc(msg, wParam, lParam);
    // Returning -1 from WM_CREATE makes the window's creation fail, so a view never goes on
    // without its control.
    return r == -1 || !CreateControl() ? -1 : r;
  }
  // The low and high words of WM_SIZE are the new client width and height, so the control keeps
  // filling the view.
  if (msg == WM_SIZE && m_hControl != nullptr) ::MoveWindow(m_hControl, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
  // CView handles the message first, to make this the active view, and then the focus moves on to
  // the control, which is where typing belongs.
  if (msg == WM_SETFOCUS && m_hControl != nullptr) {
    CView::WindowProc(msg, wParam, lParam);
    ::SetFocus(m_hControl);
    return 0;
  }
  // Notifications of the control reach the view's owner frame as the view's own.
  if (msg == WM_NOTIFY || (msg == WM_COMMAND && lParam != 0)) {
    if (CWnd* parent = GetParent()) return parent->SendMessage(msg, wParam, lParam);
  }
  return CView::WindowProc(msg, wParam, lParam);
}

// ---- Documents ----------------------------------------------------------------------------------

CDocument::CDocument() {
  AddCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
  AddCommand(ID_FILE_SAVE_AS, [this] { DoSave(nullptr); });
  // The handler may delete the document together with the table it is stored in. DispatchOwn runs
  // a copy of it, and nothing here uses the document after OnCloseDocument.
  AddCommand(ID_FILE_CLOSE, [this] {
    if (SaveModified()) OnCloseDocument();
  });
}

// Leaves the template's list, so the template never holds a pointer to a deleted document.
CDocument::~CDocument() {
  if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

// Null counts as an empty title. The frame above each view is told, so captions follow at once.
void CDocument::SetTitle(const char* title) {
  m_strTitle = title ? title : "";
  for (CView* view : m_viewList)
    if (CFrameWnd* frame = view->GetParentFrame()) frame->OnUpdateFrameTitle();
}

void CDocument::SetPathName(const char* path, BOOL addToRecent) {
  // The whole path: a shortened one would name another file, which a save would then write.
  std::string full = path != nullptr ? FullPathOf(path) : std::string();
  // Falls back to the path as given when it has no full form. A null path leaves the name empty,
  // which marks the document as untitled for the save functions.
  m_strPathName = !full.empty() ? full : path != nullptr ? path : "";
  SetTitle(FileNameOf(m_strPathName).c_str());
  if (addToRecent && TheApp() != nullptr) TheApp()->AddToRecentFileList(m_strPathName.c_str());
}

// Adding a view twice keeps a single entry, so it is not updated twice.
void CDocument::AddView(CView* view) {
  if (std::find(m_viewList.begin(), m_viewList.end(), view) == m_viewList.end()) m_viewList.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  m_viewList.erase(std::remove(m_viewList.begin(), m_viewList.end(), view), m_viewList.end());
  view->m_pDocument = nullptr;
  // The document may delete itself here, so a caller must not use it after removing a view unless
  // m_bAutoDelete is off. The templates and OnCloseDocument switch the flag off around steps the
  // document has to survive.
  if (m_viewList.empty() && m_bAutoDelete) {
    // The last view of a document that is not closing through OnCloseDocument: it goes too.
    DeleteContents();
    delete this;
  }
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint) {
  // Loops over a copy, so that an OnUpdate that adds or removes views does not upset the
  // iteration.
  for (CView* view : std::vector<CView*>(m_viewList))
    if (view != sender) view->OnUpdate(sender, hint);
}

// Brings the document back to an empty, untitled, unmodified state. The title stays as it is,
// which is why the templates set it separately.
BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.clear();
  SetModifiedFlag(FALSE);
  return TRUE;
}

// This base version reads no file; it only empties the document and clears the modified flag.
// Reading is left to an override, whose FALSE makes the template give up the opening.
BOOL CDocument::OnOpenDocument(const char*) {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Writes nothing by itself and only clears the modified flag. An override that returns FALSE makes
// DoSave fail and keep the old path.
BOOL CDocument::OnSaveDocument(const char*) {
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  // The frames go first; their views leave the list as they are destroyed.
  bool autoDelete = m_bAutoDelete;
  // Switched off while the frames go, or RemoveView would delete the document with its last view,
  // in the middle of this function.
  m_bAutoDelete = false;
  // The frames are collected first, each once even if it holds several views, because destroying
  // one changes m_viewList.
  std::vector<CFrameWnd*> frames;
  for (CView* view : m_viewList)
    if (CFrameWnd* frame = view->GetParentFrame(); frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
      frames.push_back(frame);
  for (CFrameWnd* frame : frames) frame->DestroyWindow();
  m_bAutoDelete = autoDelete;
  DeleteContents();
  // A caller must treat the document as gone after this call unless it had auto-delete off.
  if (m_bAutoDelete) delete this;
}

// TRUE means the caller may go on: nothing was modified, the changes were saved, or the user gave
// them up. FALSE means the document must stay.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  std::string name = m_strPathName.empty() ? m_strTitle : m_strPathName;
  char text[1200];
  std::snprintf(text, sizeof text, "Save changes to %s?", name.c_str());
  int answer = AppMessageBox(text, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
  if (answer == IDCANCEL) return FALSE;
  if (answer == IDNO) return TRUE;
  // A document never named whose name dialog was cancelled stays, as the user chose.
  const bool named = !m_strPathName.empty();
  if (DoFileSave()) return TRUE;
  return named ? AfterUnsavedSave() : FALSE;
}

// Asks what to do after a named document could not be saved. TRUE lets the caller drop the
// document, FALSE keeps it. A caller may pass its own way of saving under another name; without
// one DoSave asks for the name.
BOOL CDocument::AfterUnsavedSave(const std::function<BOOL()>& saveAs) {
  const std::string name = m_strPathName.empty() ? m_strTitle : m_strPathName;
  char text[1400];
  std::snprintf(text, sizeof text,
                "%s\n\nThe changes have not been saved; they are only in this window. Save them under another "
                "name, keep editing, or discard them?",
                name.c_str());
  // Enter (and Escape) keep the document: its changes are never lost by a key meant for the box
  // before.
  const LPCSTR texts[3] = {"Save &As...", "&Discard changes", "&Keep editing"};
  for (;;) {
    HWND owner = TheMainWindow() ? TheMainWindow()->m_hWnd : nullptr;
    const int answer = MessageBoxWithButtonTexts(owner, text, gApp ? gApp->m_pszAppName.c_str() : "",
                                                 MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON3, texts, 3);
    if (answer == IDNO) return TRUE;
    if (answer != IDYES) return FALSE;
    // A cancelled name dialog or another failed save comes back to the question.
    if (saveAs ? saveAs() : DoSave(nullptr)) return TRUE;
  }
}

BOOL CDocument::DoFileSave() {
  // An untitled document asks for its name; a named one is saved in place (a read-only file is
  // reported by the save itself and the document stays modified).
  if (m_strPathName.empty()) return DoSave(nullptr);
  return DoSave(m_strPathName.c_str());
}

// Saves to the given path, or asks for one when it is null or empty. With replace off the document
// keeps its own name and path, so the file written is only a copy. FALSE covers a cancelled
// dialog, a file open elsewhere and a failed write.
BOOL CDocument::DoSave(const char* path, BOOL replace) {
  std::string target = path ? path : "";
  if (target.empty()) {
    std::string filter, ext;
    if (m_pDocTemplate != nullptr) {
      std::string name = m_pDocTemplate->GetDocString(CDocTemplate::filterName);
      ext = m_pDocTemplate->GetDocString(CDocTemplate::filterExt);
      // A filter name "Text" with the extension ".txt" gives "Text|*.txt|", to which the entry for
      // all files is added.
      if (!name.empty() && !ext.empty()) filter = name + "|*" + ext + "|";
    }
    filter += "All Files (*.*)|*.*||";
    std::string proposal = m_strPathName.empty() ? m_strTitle : m_strPathName;
    // The dialog wants the default extension without its dot, so ".txt" is passed as "txt".
    CFileDialog dialog(FALSE, ext.empty() ? nullptr : ext.c_str() + (ext[0] == '.' ? 1 : 0), proposal.c_str(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), TheMainWindow());
    dialog.m_title = "Save As";
    if (dialog.DoModal() != IDOK) return FALSE;
    target = dialog.GetPathName();
  }
  // One window per file: a file open in another window is not written from this one, or two
  // windows would go by its name, each with its own text, and the other's next save would undo
  // this one.
  if (CWinApp* app = TheApp())
    for (auto& t : app->Templates())
      for (CDocument* other : t->GetDocuments())
        if (other != this && SamePath(other->GetPathName(), target)) {
          AppMessageBox((target + "\n\nThis file is open in another window. Save under another name, or close that "
                                  "window first.")
                            .c_str(),
                        MB_OK | MB_ICONEXCLAMATION);
          return FALSE;
        }
  // The new path is taken over only after the write succeeded; a failed save leaves the document
  // under its old name.
  if (!OnSaveDocument(target.c_str())) return FALSE;
  if (replace) SetPathName(target.c_str());
  return TRUE;
}

// The last steps of the view's route: the document's own table, then its template if it still has
// one.
BOOL CDocument::OnCmdMsg(UINT id, CCmdUI* ui) {
  if (DispatchOwn(id, ui)) return TRUE;
  return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(id, ui);
}

// ---- Templates -----------------------------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT resourceId, DocumentFactory doc, FrameFactory frame, ViewFactory view)
    : m_nIDResource(resourceId), m_newDoc(std::move(doc)), m_newFrame(std::move(frame)), m_newView(std::move(view)) {
  // One resource number serves the menu, the accelerators and the document strings. The first two
  // are loaded under the number written as text, so 128 becomes "128".
  char name[16];
  std::snprintf(name, sizeof name, "%u", resourceId);
  m_hMenuShared = LoadMenu(nullptr, name);
  m_hAccelTable = LoadAccelerators(nullptr, name);
}

// The resource string holds fields separated by line feeds, and index counts them from 0. In
// "A\nB" with index 1, the line feed at position 1 ends field 0 and moves start to 2; the end of
// the text then closes field 1, giving "B". A field that is not there gives an empty string.
std::string CDocTemplate::GetDocString(DocStringIndex index) const {
  std::string text = LoadText(m_nIDResource);
  int field = 0;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      if (field == index) return text.substr(start, i - start);
      ++field;
      start = i + 1;
    }
  }
  return {};
}

// The document is listed as soon as it exists and leaves the list in its own destructor. Null when
// the factory makes none.
CDocument* CDocTemplate::CreateNewDocument() {
  CDocument* doc = m_newDoc();
  if (doc == nullptr) return nullptr;
  doc->m_pDocTemplate = this;
  m_docList.push_back(doc);
  return doc;
}

void CDocTemplate::RemoveDocument(CDocument* document) {
  m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), document), m_docList.end());
  document->m_pDocTemplate = nullptr;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd*) {
  // The context carries the view factory and the document into LoadFrame, so the view can be made
  // while the frame loads.
  CCreateContext context;
  context.newView = m_newView;
  context.currentDoc = document;
  context.newDocTemplate = this;
  CFrameWnd* frame = m_newFrame();
  if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) child->m_hMenuShared = m_hMenuShared;
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW, nullptr, &context)) {
    // A frame that failed to load is destroyed by its own window's end, or here when none exists.
    if (frame->m_hWnd == nullptr) delete frame;
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL visible) {
  frame->InitialUpdateFrame(document, visible);
}

// The counter goes up before it is used, so from 0 the first title is "Untitled1". It does not
// come down when a document closes, so numbers are not reused.
void CDocTemplate::SetDefaultTitle(CDocument* document) {
  std::string name = GetDocString(docName);
  if (name.empty()) name = "Untitled";
  document->SetTitle((name + std::to_string(++m_nUntitledCount)).c_str());
}

// Compares by file and not by spelling, so a link or a relative path finds the open document too.
// The path must not be null; untitled documents never match.
CDocument* CDocTemplate::FindDocument(const char* path) const {
  for (CDocument* doc : m_docList)
    if (SamePath(doc->GetPathName(), path)) return doc;
  return nullptr;
}

// Makes a new document and frame for every call. A null or empty path starts an untitled document,
// any other is read from disk. Null when a step fails, with the document and frame cleaned up.
CDocument* CMultiDocTemplate::OpenDocumentFile(const char* path, BOOL visible) {
  CDocument* doc = CreateNewDocument();
  if (doc == nullptr) return nullptr;
  // A frame that fails to load may take its view down with it. With auto-delete on, that would
  // already delete the document, and the delete below would be a second one.
  doc->m_bAutoDelete = false;
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = true;
  if (frame == nullptr) {
    delete doc;
    return nullptr;
  }
  if (path == nullptr || path[0] == '\0') {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      // The document is not deleted here: destroying the frame removes its last view, and
      // RemoveView then deletes the document.
      frame->DestroyWindow();
      return nullptr;
    }
  } else {
    // Off while the file is read, so that the document outlives OnOpenDocument whatever happens to
    // its views meanwhile.
    doc->m_bAutoDelete = false;
    BOOL opened = doc->OnOpenDocument(path);
    doc->m_bAutoDelete = true;
    if (!opened) {
      frame->DestroyWindow();
      return nullptr;
    }
    doc->SetPathName(path);
  }
  InitialUpdateFrame(frame, doc, visible);
  return doc;
}

// Keeps a single document and uses it again: only the first call makes a document and frame, later
// ones put new contents into them.
CDocument* CSingleDocTemplate::OpenDocumentFile(const char* path, BOOL visible) {
  CDocument* doc = m_docList.empty() ? nullptr : m_docList.front();
  CFrameWnd* frame = nullptr;
  if (doc != nullptr) {
    // The old contents are about to be replaced, so the user is asked first. A cancel leaves
    // everything as it was and returns null.
    if (!doc->SaveModified()) return nullptr;
    if (!doc->GetViews().empty()) frame = doc->GetViews().front()->GetParentFrame();
  } else {
    doc = CreateNewDocument();
    if (doc == nullptr) return nullptr;
    doc->m_bAutoDelete = false;
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = true;
    if (frame == nullptr) {
      delete doc;
      return nullptr;
    }
  }
  if (path == nullptr || path[0] == '\0') {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) return nullptr;
  } else {
    if (!doc->OnOpenDocument(path)) return nullptr;
    doc->SetPathName(path);
  }
  if (frame != nullptr) InitialUpdateFrame(frame, doc, visible);
  return doc;
}

// ---- Application -----------------------------------------------------------------------------

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "") {
  gApp = this;
  AddCommand(ID_FILE_NEW, [this] { OnFileNew(); });
  AddCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
  AddCommand(ID_APP_EXIT, [this] {
    if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
  });
  AddCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](UINT id) {
    // The menu id gives the position in the list: the first id is index 0. An id beyond the
    // present list does nothing.
    size_t index = id - ID_FILE_MRU_FILE1;
    if (index < m_recent.size()) {
      // A copy, because opening the document may reorder m_recent through AddToRecentFileList and
      // leave a reference pointing at another entry.
      std::string path = m_recent[index];
      // A file that can no longer be opened is taken off the list, and the shorter list is stored
      // at once.
      if (OpenDocumentFile(path.c_str()) == nullptr) {
        m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), path), m_recent.end());
        SaveStdProfileSettings();
      }
    }
  });
  AddUpdateRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](CCmdUI* ui) { ui->Enable(!m_recent.empty()); });
}

CWinApp::~CWinApp() {
  // Clears the pointer only if it still names this object, so a later application object stays
  // registered.
  if (gApp == this) gApp = nullptr;
}

CWinApp* TheApp() { return gApp; }
CWnd* TheMainWindow() { return gApp ? gApp->m_pMainWnd : nullptr; }

// Also works before the application object or its main window exists: the box then has no owner,
// and without an application no title.
int AppMessageBox(const char* text, UINT type) {
  HWND owner = TheMainWindow() ? TheMainWindow()->m_hWnd : nullptr;
  return MessageBox(owner, text, gApp ? gApp->m_pszAppName.c_str() : "", type);
}

void CWinApp::SetRegistryKey(const char* key) { m_pszRegistryKey = key ? key : ""; }

// Builds folder/key/name.INI, leaving out the key's folder when no key is set. The folder is made
// on the way, open to the user alone; that it usually exists already is no error. Empty when the
// system gives no folder.
std::string CWinApp::ProfilePath() const {
  char folder[1024];
  if (GetWindowsDirectory(folder, sizeof folder) == 0) return {};
  std::string path = folder;
  if (!m_pszRegistryKey.empty()) {
    path += "/" + m_pszRegistryKey;
    ::mkdir(path.c_str(), 0700);
  }
  return path + "/" + m_pszAppName + ".INI";
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
  return GetPrivateProfileInt(section, entry, defaultValue, ProfilePath().c_str());
}

std::string CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) {
  char buffer[2048];
  GetPrivateProfileString(section, entry, defaultValue ? defaultValue : "", buffer, sizeof buffer, ProfilePath().c_str());
  return buffer;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  return WriteProfileString(section, entry, std::to_string(value).c_str());
}

// A null value removes the entry from the file; SaveStdProfileSettings relies on this.
BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  return WritePrivateProfileString(section, entry, value, ProfilePath().c_str());
}

// Stores each byte as two hexadecimal digits, high half first, so 0x2F becomes "2F".
// GetProfileBinary reads this form back.
BOOL CWinApp::WriteProfileBinary(const char* section, const char* entry, const unsigned char* data, size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return WriteProfileString(section, entry, text.c_str());
}

BOOL CWinApp::GetProfileBinary(const char* section, const char* entry, std::vector<unsigned char>* data) {
  // Read with room to spare, so that a value too long for the buffer is seen as cut short.
  std::vector<char> buffer(16384);
  const DWORD n = GetPrivateProfileString(section, entry, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                          ProfilePath().c_str());
  // Refuses a missing or empty value, an odd number of digits, and a length so near the buffer's
  // end that the value may have been cut. With 16384 bytes the longest value accepted is 16380
  // digits, or 8190 bytes.
  if (n == 0 || n % 2 != 0 || n >= buffer.size() - 2) return FALSE;
  auto nibble = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Decoded into a local vector first, so the caller's data stays untouched when a later digit
  // turns out to be invalid. "A3" gives 10 * 16 + 3 = 163.
  std::vector<unsigned char> bytes(n / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = nibble(buffer[2 * i]), low = nibble(buffer[2 * i + 1]);
    if (high < 0 || low < 0) return FALSE;
    bytes[i] = static_cast<unsigned char>(high << 4 | low);
  }
  // A null pointer is allowed and merely checks that a valid value is stored.
  if (data != nullptr) *data = std::move(bytes);
  return TRUE;
}

void CWinApp::LoadStdProfileSettings(UINT maxMRU) {
  // Held to the number of menu ids set aside for recent files, so every entry in the list has an
  // id of its own.
  m_maxMRU = std::min<UINT>(maxMRU, ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1);
  m_recent.clear();
  for (UINT i = 1; i <= m_maxMRU; ++i) {
    std::string path = GetProfileString("Recent File List", ("File" + std::to_string(i)).c_str(), "");
    // Empty slots are skipped, so the list closes up: with File1 and File3 stored, File3 becomes
    // the second entry.
    if (!path.empty()) m_recent.push_back(path);
  }
}

void CWinApp::SaveStdProfileSettings() {
  // With a size of zero, as when no list was asked for, the stored entries are left alone.
  if (m_maxMRU == 0) return;
  for (UINT i = 1; i <= m_maxMRU; ++i) {
    std::string key = "File" + std::to_string(i);
    // Slots beyond the end of the list are written as null and so removed. With two paths and room
    // for four, File3 and File4 disappear from the file.
    WriteProfileString("Recent File List", key.c_str(), i <= m_recent.size() ? m_recent[i - 1].c_str() : nullptr);
  }
}

void CWinApp::AddToRecentFileList(const char* path) {
  if (m_maxMRU == 0 || path == nullptr || path[0] == '\0') return;
  // Copied before the list changes, since path may point into one of its own strings.
  std::string p = path;
  m_recent.erase(std::remove_if(m_recent.begin(), m_recent.end(), [&](const std::string& r) { return SamePath(r, p); }),
                 m_recent.end());
  // The newest path goes to the front after any entry for the same file is gone, so a file appears
  // once however its path was spelled. The oldest entries fall off the end.
  m_recent.insert(m_recent.begin(), p);
  if (m_recent.size() > m_maxMRU) m_recent.resize(m_maxMRU);
}

// The order of adding matters: the first template serves New, Open and every path that is not
// already open.
void CWinApp::AddDocTemplate(CDocTemplate* templ) { m_templates.emplace_back(templ); }

// Returns the document for a path, opened now or already open, or null when there is no template
// or the opening fails.
CDocument* CWinApp::OpenDocumentFile(const char* path) {
  if (m_templates.empty() || path == nullptr) return nullptr;
  // A document already open comes to the front instead of opening twice.
  for (auto& t : m_templates)
    if (CDocument* doc = t->FindDocument(path)) {
      if (!doc->GetViews().empty()) {
        CView* view = doc->GetViews().front();
        if (CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
      }
      return doc;
    }
  return m_templates.front()->OpenDocumentFile(path);
}

void CWinApp::OnFileNew() {
  if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

// Offers the first template's file type before the entry for all files. A template without a
// filter name or extension leaves only the latter, and a cancelled dialog changes nothing.
void CWinApp::OnFileOpen() {
  std::string filter;
  if (!m_templates.empty()) {
    std::string name = m_templates.front()->GetDocString(CDocTemplate::filterName);
    std::string ext = m_templates.front()->GetDocString(CDocTemplate::filterExt);
    if (!name.empty() && !ext.empty()) filter = name + "|*" + ext + "|";
  }
  filter += "All Files (*.*)|*.*||";
  CFileDialog dialog(TRUE, nullptr, "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, filter.c_str(), m_pMainWnd);
  dialog.m_title = "Open";
  if (dialog.DoModal() == IDOK) OpenDocumentFile(dialog.GetPathName().c_str());
}

// Asks about each modified document in turn and stops at the first cancel; files saved before that
// stay saved. TRUE means that all of them may be closed.
BOOL CWinApp::SaveAllModified() {
  for (auto& t : m_templates)
    for (CDocument* doc : std::vector<CDocument*>(t->GetDocuments()))
      if (!doc->SaveModified()) return FALSE;
  return TRUE;
}

// Closes without asking about unsaved changes, so SaveAllModified has to come first where they
// matter. It walks a copy of each list, as closing a document takes it off the template's own.
void CWinApp::CloseAllDocuments(BOOL) {
  m_closingAll = true;
  for (auto& t : m_templates)
    for (CDocument* doc : std::vector<CDocument*>(t->GetDocuments())) doc->OnCloseDocument();
  m_closingAll = false;
}

// The application looks only in its own table and passes nothing on.
BOOL CWinApp::OnCmdMsg(UINT id, CCmdUI* ui) { return DispatchOwn(id, ui); }

void CWinApp::WinHelp(UINT_PTR, UINT) {}

// TRUE means the message is used up, and Run then neither translates nor dispatches it. Help mode
// gets the first look, the accelerators the second.
BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
  if (frame == nullptr || frame->m_hWnd == nullptr) return FALSE;
  if (frame->m_bHelpMode) {
    // Input that a person's pointer and keys give as messages (the drawn windows post them): a left
    // click asks for help on its place, Escape and the right button end the mode.
    switch (msg->message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        // The words are read as signed, since a position left of or above the window is negative:
        // 0xFFFB means -5, not 65531.
        POINT at{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
        ::ClientToScreen(msg->hwnd, &at);
        frame->OnHelpModeClick(msg->hwnd, at);
        return TRUE;
      }
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        frame->ExitHelpMode();
        return TRUE;
      // Releases are swallowed too while the mode lasts, so that no window sees the end of a click
      // whose start it never got.
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        return TRUE;
      case WM_KEYDOWN:
        if (msg->wParam == VK_ESCAPE) {
          frame->ExitHelpMode();
          return TRUE;
        }
        // Other keys fall through to the accelerators, which keep working in help mode.
        break;
      default:
        break;
    }
  }
  CFrameWnd* active = frame->GetActiveFrame();
  // The active frame's own table goes before the main frame's, but the command is sent to the main
  // frame's window in either case.
  HACCEL accel = active && active->m_hAccelTable ? active->m_hAccelTable : frame->m_hAccelTable;
  return accel != nullptr && TranslateAccelerator(frame->m_hWnd, accel, msg) ? TRUE : FALSE;
}

int CWinApp::ExitInstance() {
  SaveStdProfileSettings();
  return 0;
}

BOOL CWinApp::OnIdle(LONG count) {
  // Control bars are refreshed once per idle period, on its first call. FALSE tells Run that there
  // is no more idle work.
  if (count == 0)
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) frame->UpdateControlBars();
  return FALSE;
}

int CWinApp::Run() {
  MSG msg;
  LONG idle = 0;
  for (;;) {
    // While no message waits, OnIdle is called with a rising count until it returns FALSE;
    // GetMessage then sleeps until something arrives. Each message sets the count back to 0, which
    // starts a new idle period.
    while (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idle++)) break;
    }
    // GetMessage returns 0 for WM_QUIT, whose wParam is the exit code returned below.
    if (!GetMessage(&msg, nullptr, 0, 0)) break;
    idle = 0;
    if (PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

// Runs the application from start to end. ExitInstance is called on both paths, so the settings
// are stored even when InitInstance fails.
int CWinApp::WinMainRun(const char* commandLine, int cmdShow) {
  m_lpCmdLine = commandLine ? commandLine : "";
  m_nCmdShow = cmdShow;
  int code;
  if (!InitInstance()) {
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr) m_pMainWnd->DestroyWindow();
    code = ExitInstance();
    // A failed start must not look like success, so an exit code of 0 is turned into 1.
    return code == 0 ? 1 : code;
  }
  code = Run();
  int exitCode = ExitInstance();
  // A nonzero code from the message loop wins; otherwise the result of ExitInstance counts.
  return code != 0 ? code : exitCode;
}

// ---- Dialogs --------------------------------------------------------------------------------------

void DDX_Text(CDataExchange* dx, int id, std::string& value, int maxChars) {
  // The flag gives the direction for all the DDX functions: set, the control's content goes into
  // the variable; clear, the variable goes into the control.
  if (dx->m_bSaveAndValidate) {
    // The whole text (UTF-8: a character may take several bytes), cut only between characters.
    HWND item = GetDlgItem(dx->m_hDialog, id);
    std::vector<char> buffer(static_cast<size_t>(std::max(0, GetWindowTextLength(item))) + 1, '\0');
    GetDlgItemText(dx->m_hDialog, id, buffer.data(), static_cast<int>(buffer.size()));
    value = buffer.data();
    // The limit counts bytes. With a limit of 4, a text of three letters and one two-byte
    // character is 5 bytes long and is cut to the three letters. Zero or less means no limit.
    if (maxChars > 0 && static_cast<int>(value.size()) > maxChars)
      value.resize(plat::text::CutBetweenCharacters(value, static_cast<size_t>(maxChars)));
  } else {
    SetDlgItemText(dx->m_hDialog, id, value.c_str());
  }
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  if (dx->m_bSaveAndValidate) {
    BOOL ok = FALSE;
    int v = static_cast<int>(GetDlgItemInt(dx->m_hDialog, id, &ok, TRUE));
    // Text that is not a number leaves the variable as it was, and the caller is not told.
    if (ok) value = v;
  } else {
    SetDlgItemInt(dx->m_hDialog, id, static_cast<UINT>(value), TRUE);
  }
}

// The value is the button's raw state: 0 for unchecked, 1 for checked, 2 for the undetermined
// state of a three-state box.
void DDX_Check(CDataExchange* dx, int id, int& value) {
  if (dx->m_bSaveAndValidate) value = static_cast<int>(IsDlgButtonChecked(dx->m_hDialog, id));
  else CheckDlgButton(dx->m_hDialog, id, static_cast<UINT>(value));
}

// The value is the position of the checked button in a run of consecutive ids: with 100 to 102 and
// 101 checked it is 1. No checked button gives -1, and a value outside the run leaves the buttons
// alone when the dialog is filled.
void DDX_Radio(CDataExchange* dx, int firstId, int lastId, int& value) {
  if (dx->m_bSaveAndValidate) {
    value = -1;
    for (int id = firstId; id <= lastId; ++id)
      if (IsDlgButtonChecked(dx->m_hDialog, id) == BST_CHECKED) value = id - firstId;
  } else if (value >= 0 && value <= lastId - firstId) {
    CheckRadioButton(dx->m_hDialog, firstId, lastId, firstId + value);
  }
}

// The parent's handle is copied now, so the parent needs its window before the dialog object is
// made if it is to own the dialog.
CDialog::CDialog(const char* templateName, CWnd* parent) : m_templateName(templateName), m_hParent(parent ? parent->m_hWnd : nullptr) {}

INT_PTR CDialog::CALLBACK_Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CDialog* self = reinterpret_cast<CDialog*>(GetWindowLongPtr(hwnd, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    // DoModal passes the object in lParam. It is stored with the window here, and messages that
    // come before this one find no object and get the default handling.
    self = reinterpret_cast<CDialog*>(lParam);
    SetWindowLongPtr(hwnd, DWLP_USER, lParam);
    self->m_hWnd = hwnd;
    // The result tells the system whether to set the initial focus itself; an override that sets
    // the focus returns FALSE.
    return self->OnInitDialog();
  }
  if (self == nullptr) return FALSE;
  INT_PTR result = 0;
  // An override of OnMessage sees each message first. Button commands then go to the table before
  // the built-in answers, so a handler added for IDOK replaces the call of OnOK.
  if (self->OnMessage(msg, wParam, lParam, &result)) return result;
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    UINT id = LOWORD(wParam);
    if (self->DispatchOwn(id, nullptr)) return TRUE;
    if (id == IDOK) {
      self->OnOK();
      return TRUE;
    }
    if (id == IDCANCEL) {
      self->OnCancel();
      return TRUE;
    }
  }
  if (msg == WM_CLOSE) {
    self->OnCancel();
    return TRUE;
  }
  return FALSE;
}

// Does not return until the dialog ends, so the object can live on the caller's stack. A template
// in memory is preferred to a named one. The handle is cleared afterwards, as the window no longer
// exists.
INT_PTR CDialog::DoModal() {
  INT_PTR r = m_indirectTemplate != nullptr
                  ? DialogBoxIndirectParam(nullptr, m_indirectTemplate, m_hParent, CALLBACK_Proc, reinterpret_cast<LPARAM>(this))
                  : DialogBoxParam(nullptr, m_templateName.c_str(), m_hParent, CALLBACK_Proc, reinterpret_cast<LPARAM>(this));
  m_hWnd = nullptr;
  return r;
}

// Fills the controls from the variables. An override that does not call this has to do so itself.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// The variables are filled from the controls before the dialog ends, so they are ready when
// DoModal returns. OnCancel leaves them untouched.
void CDialog::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR*) { return FALSE; }

BOOL CDialog::UpdateData(BOOL save) {
  CDataExchange dx(m_hWnd, save);
  DoDataExchange(&dx);
  return TRUE;
}

// Turns "A|*.a||" into the form the system dialogs read: strings each ended by a null, with one
// more null after the last. If the text does not end in two nulls they are added, so the reader
// finds the end of an empty filter too.
std::string FilterFromPipes(const std::string& filter) {
  std::string out = filter;
  for (char& c : out)
    if (c == '|') c = '\0';
  if (out.size() < 2 || out[out.size() - 1] != '\0' || out[out.size() - 2] != '\0') out += std::string(2, '\0');
  return out;
}

CFileDialog::CFileDialog(BOOL open, const char* defExt, const char* fileName, DWORD flags, const char* filter, CWnd* parent)
    : m_open(open), m_filter(FilterFromPipes(filter ? filter : "")), m_defExt(defExt ? defExt : "") {
  // The buffer holds the proposed name going in and the chosen path coming out. A name too long
  // for it is cut.
  std::snprintf(m_buffer, sizeof m_buffer, "%s", fileName ? fileName : "");
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
  m_ofn.Flags = flags;
  m_ofn.nFilterIndex = 1;
}

INT_PTR CFileDialog::DoModal() {
  // The pointers are set here and not in the constructor, because they must refer to the members
  // as they are now; callers set m_title after construction.
  m_ofn.lpstrFilter = m_filter.c_str();
  m_ofn.lpstrFile = m_buffer;
  m_ofn.nMaxFile = sizeof m_buffer;
  m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
  m_ofn.lpstrTitle = m_title.empty() ? nullptr : m_title.c_str();
  BOOL ok = m_open ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
  // A cancel and a failure both return IDCANCEL. m_error tells them apart: it is 0 after a cancel
  // and nonzero after a failure. m_path changes only on success.
  m_error = ok ? 0 : CommDlgExtendedError();
  if (!ok) return IDCANCEL;
  m_path = m_buffer;
  return IDOK;
}
