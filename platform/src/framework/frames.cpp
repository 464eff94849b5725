// Frames of the framework: the single frame with its control bars and menu updates, the
// multiple-document frame with its always-maximised child frames and Window menu, and the
// splitter.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/framework.h"

#include "gui/helpmode.h"

namespace {

// Posted by a frame to itself as it shows: its floating bars then show above it.
constexpr UINT kShowFloatingBarsMessage = WM_APP + 0x3F01;

// Gives an empty string when there is no such text, so callers need no error path. A text longer
// than the buffer comes back cut to 1023 characters.
std::string LoadText(UINT id) {
  char buffer[1024];
  int n = LoadString(nullptr, id, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Menus and accelerators are looked up by the id written in decimal digits: 128 becomes "128".
std::string ResourceName(UINT id) { return std::to_string(id); }

// A bar counts by its own visible style: before the frame is first shown every child reads as
// hidden, and a layout made then would put the client window under the toolbar.
bool BarShown(HWND hwnd) { return hwnd != nullptr && (GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

// A bar that is absent or hidden counts as 0, so a layout can take the result off the client area
// without asking whether the bar is there.
int Height(HWND hwnd) {
  if (!BarShown(hwnd)) return 0;
  RECT r;
  GetWindowRect(hwnd, &r);
  return r.bottom - r.top;
}

// WM_CREATE arrives while CreateEx is still running and does not carry the context, so WindowProc
// picks it up here for OnCreateClient.
CCreateContext* gFrameContext = nullptr;  // the context of the frame being created

// The window of the multiple-document frame that holds the child frames.
class MDIClient : public CWnd {
 public:
  // OnCreateClient makes this object with new and keeps just its window handle, so the object
  // frees itself once the window is gone.
  void PostNcDestroy() override { delete this; }
};

}  // namespace

// ---- Control bars ----------------------------------------------------------------------------

BOOL CToolBar::Create(CFrameWnd* parent, UINT bitmapId, const std::vector<UINT>& buttons) {
  // A button size of 0 by 0 skips TB_SETBUTTONSIZE below and leaves the buttons at the toolbar's
  // own size.
  return Create(parent, bitmapId, buttons, SIZE{16, 16}, SIZE{0, 0});
}

BOOL CToolBar::Create(CFrameWnd* parent, UINT bitmapId, const std::vector<UINT>& buttons, SIZE imageSize, SIZE buttonSize) {
  m_buttons = buttons;
  std::vector<TBBUTTON> tb;
  int image = 0;
  for (UINT id : buttons) {
    TBBUTTON b{};
    if (id == 0) {
      b.fsStyle = TBSTYLE_SEP;
    } else {
      // Separators use up no picture of the bitmap: the ids 10, 0, 11 get image 0, none and image
      // 1, and CreateToolbarEx is told of 2 images.
      b.iBitmap = image++;
      b.idCommand = static_cast<int>(id);
      b.fsState = TBSTATE_ENABLED;
      b.fsStyle = TBSTYLE_BUTTON;
    }
    // Zero would be an index into the toolbar's strings; -1 gives the button no label.
    b.iString = -1;
    tb.push_back(b);
  }
  m_hWnd = CreateToolbarEx(parent->m_hWnd, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT, ID_TOOLBAR_WINDOW, image,
                           nullptr, bitmapId, tb.data(), static_cast<int>(tb.size()), 0, 0, imageSize.cx, imageSize.cy,
                           sizeof(TBBUTTON));
  if (m_hWnd != nullptr && buttonSize.cx > 0 && buttonSize.cy > 0)
    ::SendMessage(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(buttonSize.cx, buttonSize.cy));
  return m_hWnd != nullptr;
}

// Entry 0 of the indicators stands for the message pane. Its id is not read here: it starts with
// the idle message and its width stays 0, which Layout takes to mean whatever room is left.
BOOL CStatusBar::Create(CFrameWnd* parent, const std::vector<UINT>& indicators) {
  m_indicators = indicators;
  m_hWnd = CreateStatusWindow(WS_CHILD | WS_VISIBLE, LoadText(IDS_IDLE_MESSAGE).c_str(), parent->m_hWnd, ID_STATUS_BAR_WINDOW);
  if (m_hWnd == nullptr) return FALSE;
  // Each indicator pane is as wide as its string (a placeholder such as "=========" reserves the
  // room of the texts the view puts there); the message pane takes what is left.
  m_widths.assign(indicators.size(), 0);
  HDC dc = GetDC(m_hWnd);
  HGDIOBJ old = dc ? SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)) : nullptr;
  for (size_t i = 1; i < indicators.size(); ++i) {
    std::string text = LoadText(indicators[i]);
    SIZE extent{0, 0};
    if (dc != nullptr && !text.empty()) GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The floor of 16 also serves an empty text or a failed GetDC, where the extent stays 0: such
    // a pane is 16 + 12 = 28 pixels wide, while a text of 40 pixels gets 52.
    m_widths[i] = std::max<int>(extent.cx, 16) + 12;
  }
  if (dc != nullptr) {
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
  }
  RECT r;
  ::GetClientRect(parent->m_hWnd, &r);
  Layout(r.right);
  return TRUE;
}

// Turns the pane widths into the right edges that SB_SETPARTS wants. With a width of 500 and
// indicators of 60 and 40, the message pane ends at 400 and the first indicator at 460; the last
// edge is -1, which means up to the end of the bar. Indicators wider than the bar leave the
// message pane no room, but its edge does not go below 0.
void CStatusBar::Layout(int width) {
  if (m_hWnd == nullptr || m_indicators.empty()) return;
  int indicators = 0;
  for (size_t i = 1; i < m_widths.size(); ++i) indicators += m_widths[i];
  std::vector<int> edges(m_indicators.size());
  int edge = std::max(0, width - indicators);
  for (size_t i = 0; i < edges.size(); ++i) {
    if (i > 0) edge += m_widths[i];
    edges[i] = i + 1 == edges.size() ? -1 : edge;
  }
  // The texts are read before SB_SETPARTS and written back after it, so that the panes keep them
  // whatever the new division does to their contents.
  std::vector<std::string> texts;
  for (size_t i = 0; i < m_indicators.size(); ++i) texts.push_back(GetPaneText(static_cast<int>(i)));
  ::SendMessage(m_hWnd, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  for (size_t i = 0; i < texts.size(); ++i) SetPaneText(static_cast<int>(i), texts[i].c_str());
}

void CStatusBar::SetPaneText(int index, const char* text) {
  if (m_hWnd != nullptr) ::SendMessage(m_hWnd, SB_SETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
}

std::string CStatusBar::GetPaneText(int index) const {
  char buffer[512] = "";
  if (m_hWnd != nullptr) ::SendMessage(m_hWnd, SB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

// ---- The frame -------------------------------------------------------------------------------

CFrameWnd::CFrameWnd() {
  // The handlers below copy this lambda, as the local is gone by the time a command runs. They
  // read the bar's handle at that moment and not now, because a bar can be created only after its
  // frame has a window.
  auto toggle = [this](HWND bar) {
    if (bar == nullptr) return;
    ::ShowWindow(bar, BarShown(bar) ? SW_HIDE : SW_SHOW);
    RecalcLayout();
  };
  AddCommand(ID_CONTEXT_HELP, [this] { OnContextHelp(); });
  AddCommand(ID_VIEW_TOOLBAR, [this, toggle] { toggle(m_wndToolBar.m_hWnd); });
  AddCommand(ID_VIEW_STATUS_BAR, [this, toggle] { toggle(m_wndStatusBar.m_hWnd); });
  AddUpdate(ID_VIEW_TOOLBAR, [this](CCmdUI* ui) {
    ui->Enable(m_wndToolBar.m_hWnd != nullptr);
    ui->SetCheck(BarShown(m_wndToolBar.m_hWnd));
  });
  AddUpdate(ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) {
    ui->Enable(m_wndStatusBar.m_hWnd != nullptr);
    ui->SetCheck(BarShown(m_wndStatusBar.m_hWnd));
  });
}

// One resource id names the title string, the menu and the accelerators. The view is made inside
// CreateEx, through WM_CREATE and OnCreateClient, so all that those read has to be set before that
// call.
BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  m_nIDResource = resourceId;
  std::string title = LoadText(resourceId);
  // What stands before the first newline is the title: "Writer\nLetter" gives "Writer".
  if (size_t nl = title.find('\n'); nl != std::string::npos) title.resize(nl);
  std::string name = ResourceName(resourceId);
  m_hMenuDefault = LoadMenu(nullptr, name.c_str());
  m_hAccelTable = LoadAccelerators(nullptr, name.c_str());
  CREATESTRUCT cs{};
  cs.style = static_cast<LONG>(style);
  cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
  if (!PreCreateWindow(cs)) return FALSE;
  // A place and size the frame chose for itself; the system's default placement otherwise.
  RECT r{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  if (cs.x != CW_USEDEFAULT && cs.cx != CW_USEDEFAULT && cs.cx > 0 && cs.cy > 0)
    r = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
  // The old value is put back and not just cleared, so that a frame created while another one is
  // still being created does not take away the outer frame's context.
  CCreateContext* saved = gFrameContext;
  gFrameContext = context;
  BOOL ok = CreateEx(0, m_className.c_str(), title.c_str(), style, r, parent, 0, m_hMenuDefault);
  gFrameContext = saved;
  return ok;
}

// No context, or one that cannot make views, is no failure: the frame then starts with an empty
// client area. A view that should be made and is not makes WM_CREATE return -1, which ends the
// creation of the frame.
BOOL CFrameWnd::OnCreateClient(CCreateContext* context) {
  if (context == nullptr || !context->newView) return TRUE;
  return CreateView(context, ID_PANE_FIRST) != nullptr;
}

CView* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  CView* view = context->newView();
  if (view == nullptr) return nullptr;
  if (!view->Create(this, id, context->currentDoc)) {
    // A view whose Create failed has no window whose end would free it later, so it is deleted
    // here.
    delete view;
    return nullptr;
  }
  return view;
}

// The client window is whichever child has the id ID_PANE_FIRST: a view, a splitter or the window
// that holds the child frames. It is looked up at each call, so a client that is replaced needs
// only to take over that id.
HWND CFrameWnd::GetClientWindow() const { return GetDlgItem(m_hWnd, ID_PANE_FIRST); }

// As soon as one bar can dock, LayOutDocking places everything, the status bar and the client
// window included. The rest of this method serves a frame with a fixed toolbar above and a status
// bar below.
void CFrameWnd::RecalcLayout() {
  if (m_hWnd == nullptr) return;
  if (!m_docking.empty()) {
    LayOutDocking();
    return;
  }
  RECT r;
  GetClientRect(&r);
  int top = 0, bottom = r.bottom;
  if (m_wndToolBar.m_hWnd) {
    ::SendMessage(m_wndToolBar.m_hWnd, WM_SIZE, 0, 0);
    // Read after WM_SIZE, on which the bar fits itself to the frame's new width. In a client area
    // 600 high, a toolbar of 28 and a status bar of 20 leave the client window 552, starting at
    // 28.
    top = Height(m_wndToolBar.m_hWnd);
  }
  if (m_wndStatusBar.m_hWnd) {
    ::SendMessage(m_wndStatusBar.m_hWnd, WM_SIZE, 0, 0);
    m_wndStatusBar.Layout(r.right);
    bottom -= Height(m_wndStatusBar.m_hWnd);
  }
  if (HWND client = GetClientWindow()) ::MoveWindow(client, 0, top, r.right, std::max(0, bottom - top), TRUE);
}

void CFrameWnd::ActivateFrame(int cmdShow) {
  // -1 means that the caller has no wish. A frame already on the screen is shown as it is, since
  // SW_SHOWNORMAL would restore a maximised one to its smaller size.
  if (cmdShow == -1) cmdShow = IsWindowVisible(m_hWnd) ? SW_SHOW : SW_SHOWNORMAL;
  ShowWindow(cmdShow);
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL visible) {
  CView* first = nullptr;
  // The loop runs over a copy of the list, because a view may add another view to the document in
  // OnInitialUpdate. Views of the document that sit in other frames are passed over: they had
  // their first update with their own frame.
  if (document != nullptr)
    for (CView* view : std::vector<CView*>(document->GetViews()))
      if (view->GetParentFrame() == this) {
        if (first == nullptr) first = view;
        view->OnInitialUpdate();
      }
  // Has to come before the title is set: GetActiveDocument goes through the active view, and
  // without one the title would lack the document's name.
  if (first != nullptr) SetActiveView(first, FALSE);
  ActivateFrame(visible ? -1 : SW_HIDE);
  // Every frame of the document takes its title again: a second frame numbers the first.
  if (document != nullptr) document->SetTitle(document->GetTitle().c_str());
  else OnUpdateFrameTitle();
  if (visible && first != nullptr) first->SetFocus();
}

// The new view is stored before either view is told, so a view that asks the frame during
// OnActivateView already gets the new answer. Setting the same view again tells nobody. With
// notify FALSE the change is silent.
void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  if (m_pActiveView == view) return;
  CView* old = m_pActiveView;
  m_pActiveView = view;
  if (notify && old != nullptr) old->OnActivateView(FALSE);
  if (notify && view != nullptr) view->OnActivateView(TRUE);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pActiveView ? m_pActiveView->GetDocument() : nullptr; }

// Offers the id to the active view, then to the frame's own handlers, then to the application; the
// first that takes it ends the walk. With ui null the command is carried out, otherwise just its
// state is asked. Menus and control bars use this same walk, so an item is enabled by the object
// that would carry it out.
BOOL CFrameWnd::OnCmdMsg(UINT id, CCmdUI* ui) {
  if (m_pActiveView != nullptr && m_pActiveView->OnCmdMsg(id, ui)) return TRUE;
  if (DispatchOwn(id, ui)) return TRUE;
  return TheApp() != nullptr && TheApp()->OnCmdMsg(id, ui);
}

void CFrameWnd::OnUpdateFrameTitle() {
  std::string title = LoadText(m_nIDResource);
  if (size_t nl = title.find('\n'); nl != std::string::npos) title.resize(nl);
  CDocument* doc = GetActiveDocument();
  // "Writer" with the document "Letter" gives "Writer - Letter"; an empty resource title leaves
  // "Letter", and no document leaves "Writer".
  if (doc != nullptr && !doc->GetTitle().empty()) title = title.empty() ? doc->GetTitle() : title + " - " + doc->GetTitle();
  SetWindowText(title.c_str());
}

// Brings the items of a menu and its submenus up to date by asking OnCmdMsg about each command. It
// runs as the menu opens, so the handlers need not report a change of state when it happens.
void CFrameWnd::UpdateMenu(HMENU menu) {
  int count = GetMenuItemCount(menu);
  CWinApp* app = TheApp();
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      UpdateMenu(sub);
      continue;
    }
    UINT id = GetMenuItemID(menu, i);
    // A separator answers 0, and an item without a command of its own answers -1.
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    if (id == ID_FILE_MRU_FILE1 && app != nullptr) {
      // The recent-file list replaces its placeholder item.
      while (i + 1 < GetMenuItemCount(menu)) {
        // Takes away the entries that the last opening put after the placeholder; otherwise the
        // list would grow each time the menu opens.
        UINT next = GetMenuItemID(menu, i + 1);
        if (next <= ID_FILE_MRU_FILE1 || next > ID_FILE_MRU_LAST) break;
        DeleteMenu(menu, static_cast<UINT>(i + 1), MF_BYPOSITION);
      }
      const auto& recent = app->RecentFiles();
      if (recent.empty()) {
        // The item stays even when the list is empty, because its id marks the place where the
        // files go the next time.
        ModifyMenu(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1, "Recent File");
      } else {
        // The first file takes over the placeholder, the others go in behind it with the ids that
        // follow. The number after "&" is the key that chooses the entry.
        for (size_t k = 0; k < recent.size(); ++k) {
          std::string text = "&" + std::to_string(k + 1) + " " + recent[k];
          if (k == 0)
            ModifyMenu(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1, text.c_str());
          else
            InsertMenu(menu, static_cast<UINT>(i + static_cast<int>(k)), MF_BYPOSITION | MF_STRING,
                       ID_FILE_MRU_FILE1 + k, text.c_str());
        }
        // Steps over the entries just made: with the placeholder at 5 and three files, they stand
        // at 5, 6 and 7, i becomes 7 and the loop goes on at 8.
        i += static_cast<int>(recent.size()) - 1;
      }
      // Entries came or went, so the old count would end the loop too early or too late.
      count = GetMenuItemCount(menu);
      continue;
    }
    CCmdUI ui(id);
    OnCmdMsg(id, &ui);
    // In help mode every item can be chosen: choosing one shows its help, also for one that is grey
    // now.
    if (m_bHelpMode) ui.Enable(TRUE);
    if (!ui.m_handled) {
      // A command that nobody handles turns grey, unless the frame has switched that off. The ids
      // from ID_FIRST_CHILD_WINDOW up, the list of child frames, are left as they are.
      if (m_bAutoMenuEnable && id < ID_FIRST_CHILD_WINDOW) EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
      continue;
    }
    EnableMenuItem(menu, id, MF_BYCOMMAND | (ui.m_enabled ? MF_ENABLED : MF_GRAYED));
    // A negative m_check leaves the item's mark alone. CheckMenuRadioItem gets the same id as
    // first, last and chosen item, so it sets the dot on this one without clearing its neighbours.
    if (ui.m_check >= 0) {
      if (ui.m_radio && ui.m_check) CheckMenuRadioItem(menu, id, id, id, MF_BYCOMMAND);
      else CheckMenuItem(menu, id, MF_BYCOMMAND | (ui.m_check ? MF_CHECKED : MF_UNCHECKED));
    }
    if (ui.m_textSet) ModifyMenu(menu, id, MF_BYCOMMAND | MF_STRING | (ui.m_enabled ? 0 : MF_GRAYED), id, ui.m_text.c_str());
  }
}

// Asks for the state of the buttons and panes through OnCmdMsg, as UpdateMenu does for menu items,
// so a button and a menu item with the same id agree.
void CFrameWnd::UpdateControlBars() {
  if (m_wndToolBar.m_hWnd != nullptr) {
    for (UINT id : m_wndToolBar.m_buttons) {
      if (id == 0) continue;
      CCmdUI ui(id);
      OnCmdMsg(id, &ui);
      // The same rule as for menus: without a handler a button is grey when m_bAutoMenuEnable is
      // set and can be pressed when it is not.
      bool enabled = ui.m_handled ? ui.m_enabled : !m_bAutoMenuEnable;
      ::SendMessage(m_wndToolBar.m_hWnd, TB_ENABLEBUTTON, id, MAKELPARAM(enabled ? 1 : 0, 0));
    }
  }
  if (m_wndStatusBar.m_hWnd != nullptr) {
    // Starts at 1, as pane 0 belongs to the prompts and the idle message.
    for (size_t i = 1; i < m_wndStatusBar.m_indicators.size(); ++i) {
      UINT id = m_wndStatusBar.m_indicators[i];
      CCmdUI ui(id);
      OnCmdMsg(id, &ui);
      // A text given by the handler comes first. Failing that, an indicator that is handled and
      // enabled shows its own string, and the rest are blank.
      std::string text = ui.m_textSet ? ui.m_text : (ui.m_handled && ui.m_enabled ? LoadText(id) : "");
      // Writes on a difference only, which spares an unchanged pane the repainting.
      if (m_wndStatusBar.GetPaneText(static_cast<int>(i)) != text) m_wndStatusBar.SetPaneText(static_cast<int>(i), text.c_str());
    }
  }
}

// The frame has to come from new, as it deletes itself here. The application's pointer is cleared
// first, so that TheApp does not keep the address of a deleted main window. Nothing may touch the
// object after this call.
void CFrameWnd::PostNcDestroy() {
  if (TheApp() != nullptr && TheApp()->m_pMainWnd == this) TheApp()->m_pMainWnd = nullptr;
  delete this;
}

// The main window asks about all documents and closes them before it goes. Another frame with a
// document closes that document and does nothing more itself, and one without a document is simply
// destroyed. If saving is refused, everything stays open.
void CFrameWnd::OnClose() {
  CWinApp* app = TheApp();
  // Kept in a local, because the object may be deleted before the last line runs and m_hWnd could
  // not be read then; IsWindow tells whether there is still a window to destroy.
  HWND self = m_hWnd;
  if (app != nullptr && app->m_pMainWnd == this) {
    if (!app->SaveAllModified()) return;
    // Closing the documents may destroy this frame (a single-document frame is its document's).
    app->CloseAllDocuments(FALSE);
  } else if (CDocument* doc = GetActiveDocument()) {
    if (!doc->SaveModified()) return;
    doc->OnCloseDocument();
    return;
  }
  if (IsWindow(self)) ::DestroyWindow(self);
}

// Both callbacks hold this frame, so the mode must end before the frame does; WM_DESTROY sees to
// that. A second request while the mode is on is ignored.
void CFrameWnd::OnContextHelp() {
  if (m_hWnd == nullptr || m_bHelpMode) return;
  m_bHelpMode = true;
  plat::gui::BeginHelpMode([this](HWND window, POINT screen) { OnHelpModeClick(window, screen); },
                           [this] { ExitHelpMode(); });
}

void CFrameWnd::ExitHelpMode() {
  if (!m_bHelpMode) return;
  // Cleared before EndHelpMode, so that a call coming back from there finds the mode off and
  // returns at once.
  m_bHelpMode = false;
  plat::gui::EndHelpMode();
}

// Finds the help id for a point in two passes: the windows are asked first, and the control id
// serves when none of them answers. 0 means no topic, as for a click on the frame itself, and
// OnHelpModeClick then opens the contents.
DWORD CFrameWnd::HelpIdFromPoint(HWND window, POINT screen) {
  // Each window from the one under the pointer up to the frame may name the place.
  for (HWND w = window; w != nullptr && w != m_hWnd; w = ::GetParent(w)) {
    // Converted afresh from the screen point in each round, as each window expects the point in
    // its own client coordinates.
    POINT at = screen;
    ::ScreenToClient(w, &at);
    const LRESULT id = ::SendMessage(w, WM_HELPHITTEST, 0, MAKELPARAM(at.x, at.y));
    if (id != 0) return static_cast<DWORD>(id);
  }
  // Otherwise the frame's child window there (a bar, the view) by its id.
  for (HWND w = window; w != nullptr && w != m_hWnd; w = ::GetParent(w)) {
    // Climbs to the direct child of the frame, whose id names a part of it; the id of a control
    // further in is not used. A child with id 5 gives HID_BASE_RESOURCE + 5.
    if (::GetParent(w) != m_hWnd) continue;
    const int id = ::GetDlgCtrlID(w);
    return id > 0 ? static_cast<DWORD>(HID_BASE_RESOURCE + static_cast<DWORD>(id)) : 0;
  }
  return 0;
}

void CFrameWnd::OnHelpModeClick(HWND window, POINT screen) {
  ExitHelpMode();
  // A click on another top-level window (a dialog, another program window) only ends the mode.
  HWND top = window;
  while (top != nullptr && (GetWindowLong(top, GWL_STYLE) & WS_CHILD) && ::GetParent(top) != nullptr) top = ::GetParent(top);
  if (top == nullptr || top != m_hWnd) return;
  const DWORD id = HelpIdFromPoint(window, screen);
  if (CWinApp* app = TheApp()) app->WinHelp(id, id != 0 ? HELP_CONTEXT : HELP_CONTENTS);
}

LRESULT CFrameWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      // In help mode a chosen menu item or accelerator is not carried out: its help is shown.
      if (m_bHelpMode && lParam == 0 && LOWORD(wParam) != 0) {
        // lParam is 0 for menus and accelerators, while a control passes its window handle, so a
        // toolbar button is not caught here. Returning 0 keeps the command from the handling in
        // CWnd.
        ExitHelpMode();
        if (CWinApp* app = TheApp()) app->WinHelp(HID_BASE_COMMAND + LOWORD(wParam), HELP_CONTEXT);
        return 0;
      }
      break;
    case WM_CREATE:
      if (!OnCreateClient(gFrameContext)) return -1;
      return 0;
    case WM_SIZE:
      RecalcLayout();
      return 0;
    case WM_SHOWWINDOW:
      // Told before the frame shows: its floating bars follow once it is on the screen.
      if (wParam) ::PostMessage(m_hWnd, kShowFloatingBarsMessage, 0, 0);
      else ShowFloatingBars(false);
      break;
    case kShowFloatingBarsMessage:
      // Asked again on arrival, since the frame may have been hidden between the posting and now.
      ShowFloatingBars(IsWindowVisible(m_hWnd) != FALSE);
      return 0;
    case WM_INITMENU:
      UpdateMenu(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_INITMENUPOPUP:
      UpdateMenu(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_MENUSELECT:
      // While a menu is open the message pane shows the prompt of the item under the mouse.
      if (m_wndStatusBar.m_hWnd != nullptr) {
        UINT id = LOWORD(wParam), flags = HIWORD(wParam);
        std::string prompt;
        // These flags without a menu handle mean that the menu has closed, so the idle message
        // comes back.
        if (flags == 0xFFFF && lParam == 0) {
          prompt = LoadText(IDS_IDLE_MESSAGE);
        } else if (!(flags & MF_POPUP) && id != 0) {
          prompt = LoadText(id);
          // A command's string holds its prompt, a newline and its tooltip. Of "Opens a
          // file\nOpen", the status bar shows "Opens a file" and TTN_NEEDTEXT below takes "Open".
          if (size_t nl = prompt.find('\n'); nl != std::string::npos) prompt.resize(nl);
        }
        m_wndStatusBar.SetPaneText(0, prompt.c_str());
      }
      return 0;
    case WM_SETMESSAGESTRING:
      // A toolbar button under the mouse: its command's prompt; 0 the idle message again.
      if (m_wndStatusBar.m_hWnd != nullptr) {
        std::string prompt = LoadText(wParam != 0 ? static_cast<UINT>(wParam) : IDS_IDLE_MESSAGE);
        if (size_t nl = prompt.find('\n'); nl != std::string::npos) prompt.resize(nl);
        m_wndStatusBar.SetPaneText(0, prompt.c_str());
      }
      return 0;
    case WM_DROPFILES: {
      // Files dropped on the frame open as documents, and the program comes to the front.
      auto drop = reinterpret_cast<HDROP>(wParam);
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
      for (UINT i = 0; i < count && TheApp() != nullptr; ++i) {
        // Each path whole, however long: a shortened one would name another file or none.
        std::string path(DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
        // The length asked for above leaves out the closing zero, hence the + 1 there. A path of
        // 20 characters is read into 21, and this resize brings the string back to 20.
        path.resize(DragQueryFile(drop, i, path.data(), static_cast<UINT>(path.size())));
        if (!path.empty()) TheApp()->OpenDocumentFile(path.c_str());
      }
      // Frees the drop's memory, so it comes after the last path is read.
      DragFinish(drop);
      if (TheMainWindow() != nullptr) SetForegroundWindow(TheMainWindow()->m_hWnd);
      return 0;
    }
    case WM_DROPCONTROLBAR:
      // The point is in screen coordinates, which are negative left of or above the main monitor.
      // The casts to short keep the sign: 0xFFF6 is -10 and not 65526.
      DropControlBar(reinterpret_cast<HWND>(wParam), POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      // The grip took the keyboard when it was pressed: it goes back to the document.
      if (m_pActiveView != nullptr && m_pActiveView->m_hWnd != nullptr) m_pActiveView->SetFocus();
      return 0;
    case WM_SETFOCUS:
      if (m_pActiveView != nullptr && m_pActiveView->m_hWnd != nullptr) m_pActiveView->SetFocus();
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr != nullptr && hdr->code == TTN_NEEDTEXT) {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
        std::string text = LoadText(static_cast<UINT>(hdr->idFrom));
        // A string without a newline serves whole as the tooltip.
        if (size_t nl = text.find('\n'); nl != std::string::npos) text = text.substr(nl + 1);
        std::snprintf(info->szText, sizeof info->szText, "%s", text.c_str());
        // Points into the message's own structure, which outlives this call; the local text does
        // not.
        info->lpszText = info->szText;
        return 0;
      }
      break;
    }
    case WM_DESTROY: {
      ExitHelpMode();
      CWinApp* app = TheApp();
      // Only the end of the main window ends the message loop. The comparison still works here
      // because PostNcDestroy, which clears m_pMainWnd, comes later.
      if (app != nullptr && app->m_pMainWnd == this) PostQuitMessage(0);
      break;
    }
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

// ---- Multiple-document frame -------------------------------------------------------------------

BOOL CMDIFrameWnd::OnCreateClient(CCreateContext*) {
  // Just a size to start with: RecalcLayout fits the window to the frame. The context is not used,
  // as the views live in the child frames.
  RECT r{0, 0, 100, 100};
  auto* client = new MDIClient;
  if (!client->CreateEx(0, "OrvMDIClient", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, this, ID_PANE_FIRST)) {
    delete client;
    return FALSE;
  }
  m_hWndMDIClient = client->m_hWnd;
  return TRUE;
}

void CMDIFrameWnd::RecalcLayout() {
  // For a child that is already active, the ActivateFrame below resizes it without moving the
  // focus.
  CFrameWnd::RecalcLayout();
  // A maximised child follows the client area; cascaded or tiled children keep their places.
  if (CMDIChildWnd* child = MDIGetActive(); child != nullptr && child->m_bMaximized) child->ActivateFrame();
}

void CMDIFrameWnd::ArrangeChildren(bool cascade) {
  if (m_children.empty() || m_hWndMDIClient == nullptr) return;
  RECT r;
  ::GetClientRect(m_hWndMDIClient, &r);
  const int n = static_cast<int>(m_children.size());
  const int step = CMDIChildWnd::kCaptionHeight + 4;
  // Oldest first, so that the active child (the last) ends in front and, cascaded, lowest right.
  for (int k = 0; k < n; ++k) {
    CMDIChildWnd* child = m_children[static_cast<size_t>(k)];
    int x, y, w, h;
    if (cascade) {
      // The offset grows only while 120 pixels of the shorter side remain; children beyond that
      // share the last offset.
      int offset = std::min(k, std::max(0, (std::min(r.right, r.bottom) - 120) / step)) * step;
      x = y = offset;
      // All children get one size, chosen so that in a large enough area the last one, shifted by
      // (n - 1) steps, ends at the right edge.
      w = std::max(120, r.right - (n - 1) * step);
      h = std::max(80, r.bottom - (n - 1) * step);
    } else {
      // Tiled: one band each, the full width of the client area, the active child at the top.
      int band = n - 1 - k;
      x = 0;
      // Each band ends where the next begins, whatever the rounding: a height of 100 for three
      // children gives the tops 0, 33 and 66 and the heights 33, 33 and 34.
      y = r.bottom * band / n;
      w = r.right;
      h = r.bottom * (band + 1) / n - y;
    }
    // Has to be cleared before the move and the layout, which take from it whether to leave room
    // for the caption strip.
    child->m_bMaximized = false;
    ::MoveWindow(child->m_hWnd, x, y, w, h, TRUE);
    child->RecalcLayout();
    ::ShowWindow(child->m_hWnd, SW_SHOW);
    BringWindowToTop(child->m_hWnd);
    ::InvalidateRect(child->m_hWnd, nullptr, TRUE);
  }
  if (CMDIChildWnd* active = MDIGetActive(); active != nullptr && active->m_pActiveView != nullptr && active->m_pActiveView->m_hWnd != nullptr)
    active->m_pActiveView->SetFocus();
}

// m_children is kept in order of use: the last one is the active child, and the one before it is
// next in line when that closes.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const { return m_children.empty() ? nullptr : m_children.back(); }

// A new child goes in at the front, so that the child now active stays so until MDIActivate moves
// the new one to the end.
void CMDIFrameWnd::AddChild(CMDIChildWnd* child) { m_children.insert(m_children.begin(), child); }

void CMDIFrameWnd::RemoveChild(CMDIChildWnd* child) {
  // Asked before the erase, after which the last entry is another child.
  bool wasActive = MDIGetActive() == child;
  m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
  if (m_hWnd == nullptr) return;
  if (wasActive && !m_children.empty()) {
    // While children are maximised, those behind are hidden, so the next one has to be shown and
    // fitted and not just counted as active.
    m_children.back()->ActivateFrame();
  } else if (m_children.empty()) {
    ShowMenuFor(m_hMenuDefault);
    OnUpdateFrameTitle();
  }
}

// Moves the child to the end of m_children, which is what makes it active, and then brings
// windows, menu and title in line with that. A child not in the list is ignored.
void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it == m_children.end()) return;
  m_children.erase(it);
  m_children.push_back(child);
  // A maximised child hides the others; arranged children stay in view with the active one in front.
  for (CMDIChildWnd* other : m_children) {
    if (other == child) continue;
    if (child->m_bMaximized) ::ShowWindow(other->m_hWnd, SW_HIDE);
    else ::InvalidateRect(other->m_hWnd, nullptr, TRUE);
  }
  if (!child->m_bMaximized) {
    BringWindowToTop(child->m_hWnd);
    ::InvalidateRect(child->m_hWnd, nullptr, TRUE);
  }
  ShowMenuFor(child->m_hMenuShared ? child->m_hMenuShared : m_hMenuDefault);
  OnUpdateFrameTitle();
}

void CMDIFrameWnd::ShowMenuFor(HMENU menu) {
  // Setting a menu redraws the menu bar, so one that is already there is left alone.
  if (menu != nullptr && GetMenu(m_hWnd) != menu) SetMenu(m_hWnd, menu);
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? child->GetActiveDocument() : nullptr;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

// The active child comes first, then the entries of the Window menu, then the frame's own handlers
// and the application. That order lets a view answer for a command before the main frame does.
BOOL CMDIFrameWnd::OnCmdMsg(UINT id, CCmdUI* ui) {
  if (CMDIChildWnd* child = MDIGetActive(); child != nullptr && child->OnCmdMsg(id, ui)) return TRUE;
  if (id >= ID_FIRST_CHILD_WINDOW && id < ID_FIRST_CHILD_WINDOW + 0x100) {
    // Counts back from the active child: with three children, 0 is m_children[2] and 2 is
    // m_children[0]. AddWindowList numbers its entries the same way, and the two have to agree.
    size_t n = id - ID_FIRST_CHILD_WINDOW;
    if (ui != nullptr) {
      ui->Enable(TRUE);
      ui->SetCheck(n == 0 ? 1 : 0);
    } else if (n < m_children.size()) {
      m_children[m_children.size() - 1 - n]->ActivateFrame();
    }
    return TRUE;
  }
  switch (id) {
    case ID_WINDOW_NEW:
      if (ui) {
        ui->Enable(MDIGetActive() != nullptr);
      } else if (CDocument* doc = GetActiveDocument(); doc != nullptr && doc->GetDocTemplate() != nullptr) {
        if (CFrameWnd* frame = doc->GetDocTemplate()->CreateNewFrame(doc, MDIGetActive()))
          doc->GetDocTemplate()->InitialUpdateFrame(frame, doc);
      }
      return TRUE;
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
      if (ui) ui->Enable(MDIGetActive() != nullptr);
      else ArrangeChildren(id == ID_WINDOW_CASCADE);
      return TRUE;
    case ID_WINDOW_ARRANGE:
      // No child is ever minimised to an icon: there is nothing to line up.
      if (ui) ui->Enable(MDIGetActive() != nullptr);
      return TRUE;
    default:
      break;
  }
  if (DispatchOwn(id, ui)) return TRUE;
  return TheApp() != nullptr && TheApp()->OnCmdMsg(id, ui);
}

void CMDIFrameWnd::AddWindowList(HMENU menu) {
  int count = GetMenuItemCount(menu);
  bool isWindowMenu = false;
  // The Window menu is known by its ID_WINDOW_NEW item and not by its place or text.
  for (int i = 0; i < count; ++i)
    if (GetMenuItemID(menu, i) == ID_WINDOW_NEW) isWindowMenu = true;
  if (!isWindowMenu) return;
  // Runs backwards, because a deletion moves the later items up. The test against -1 spares
  // submenus, whose id read as unsigned lies above ID_FIRST_CHILD_WINDOW.
  for (int i = count - 1; i >= 0; --i)
    if (GetMenuItemID(menu, i) >= ID_FIRST_CHILD_WINDOW && GetMenuItemID(menu, i) != static_cast<UINT>(-1))
      DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
  // Stops at nine, so that each entry has a single digit as its key.
  for (size_t n = 0; n < m_children.size() && n < 9; ++n) {
    CMDIChildWnd* child = m_children[m_children.size() - 1 - n];
    std::string text = "&" + std::to_string(n + 1) + " " + child->GetWindowText();
    AppendMenu(menu, MF_STRING | (n == 0 ? MF_CHECKED : 0), ID_FIRST_CHILD_WINDOW + n, text.c_str());
  }
}

LRESULT CMDIFrameWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The list is built before CFrameWnd::WindowProc runs UpdateMenu, so the new entries get their
  // state in the same opening.
  if (msg == WM_INITMENU || msg == WM_INITMENUPOPUP) {
    HMENU menu = reinterpret_cast<HMENU>(wParam);
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
      if (HMENU sub = GetSubMenu(menu, i)) AddWindowList(sub);
    AddWindowList(menu);
  }
  if (msg == WM_SETFOCUS) {
    if (CMDIChildWnd* child = MDIGetActive()) child->SendMessage(WM_SETFOCUS);
    return 0;
  }
  return CFrameWnd::WindowProc(msg, wParam, lParam);
}

// The documents' views live in the child frames, so closing the documents leaves this frame
// standing and it can destroy itself directly.
void CMDIFrameWnd::OnClose() {
  CWinApp* app = TheApp();
  if (app != nullptr && !app->SaveAllModified()) return;
  if (app != nullptr) app->CloseAllDocuments(FALSE);
  DestroyWindow();
}

// ---- Child frames -------------------------------------------------------------------------------

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd*, CCreateContext* context) {
  auto* mdi = dynamic_cast<CMDIFrameWnd*>(TheMainWindow());
  if (mdi == nullptr || mdi->m_hWndMDIClient == nullptr) return FALSE;
  // Set before CreateEx, since messages sent during the creation already reach this class and may
  // read it.
  m_pMDIFrame = mdi;
  m_nIDResource = resourceId;
  CREATESTRUCT cs{};
  cs.style = static_cast<LONG>(style);
  if (!PreCreateWindow(cs)) return FALSE;
  RECT r;
  ::GetClientRect(mdi->m_hWndMDIClient, &r);
  CCreateContext* saved = gFrameContext;
  gFrameContext = context;
  // Created without WS_VISIBLE: ActivateFrame shows it once it has its size.
  BOOL ok = CreateEx(0, "OrvMDIChild", "", WS_CHILD | WS_CLIPCHILDREN, r, CWnd::FromHandle(mdi->m_hWndMDIClient), 0);
  gFrameContext = saved;
  if (!ok) return FALSE;
  mdi->AddChild(this);
  return TRUE;
}

void CMDIChildWnd::ActivateFrame(int cmdShow) {
  // m_pMDIFrame is null again after WM_DESTROY, so a late call does nothing.
  if (m_pMDIFrame == nullptr || m_hWnd == nullptr) return;
  // A new frame, a frame asked to maximise and any frame while the children are maximised fill the
  // client area of the main frame; among cascaded or tiled children the frame keeps its place.
  CMDIChildWnd* active = m_pMDIFrame->MDIGetActive();
  if (!m_bPlaced || cmdShow == SW_SHOWMAXIMIZED || m_bMaximized || (active != nullptr && active != this && active->m_bMaximized)) {
    m_bPlaced = true;
    RECT r;
    ::GetClientRect(m_pMDIFrame->m_hWndMDIClient, &r);
    // Set before the move, because the WM_SIZE it causes lays out the client window by this flag.
    m_bMaximized = true;
    ::MoveWindow(m_hWnd, 0, 0, r.right, r.bottom, TRUE);
    RecalcLayout();
  }
  ::ShowWindow(m_hWnd, SW_SHOW);
  // Read before MDIActivate, which makes the answer false. Without this test, each resizing of the
  // main frame would pull the focus into the document.
  bool changed = m_pMDIFrame->MDIGetActive() != this;
  m_pMDIFrame->MDIActivate(this);
  if (changed && m_pActiveView != nullptr && m_pActiveView->m_hWnd != nullptr) m_pActiveView->SetFocus();
}

// A child frame has no control bars to make room for. Placed freely at 300 by 200, its client
// window starts 1 pixel in, below the caption, and is 298 wide, with 1 pixel left free at the
// bottom.
void CMDIChildWnd::RecalcLayout() {
  if (m_hWnd == nullptr) return;
  RECT r;
  GetClientRect(&r);
  // Not maximised, the frame draws its own caption strip above its client window.
  int top = m_bMaximized ? 0 : std::min<int>(kCaptionHeight, r.bottom);
  int border = m_bMaximized ? 0 : 1;
  if (HWND client = GetClientWindow())
    ::MoveWindow(client, border, top, std::max(0, static_cast<int>(r.right) - 2 * border), std::max(0, static_cast<int>(r.bottom) - top - border), TRUE);
}

void CMDIChildWnd::PaintCaption() {
  PAINTSTRUCT ps;
  // Called for a maximised frame too, although nothing is drawn then: without BeginPaint the area
  // stays invalid and WM_PAINT keeps coming.
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (!m_bMaximized) {
    RECT r;
    GetClientRect(&r);
    const bool active = m_pMDIFrame != nullptr && m_pMDIFrame->MDIGetActive() == this;
    HBRUSH border = CreateSolidBrush(active ? RGB(0, 84, 147) : RGB(128, 128, 128));
    // Fills the whole window in one colour. The client window covers all but the caption strip and
    // the 1-pixel edge, so what remains looks like a border.
    FillRect(dc, &r, border);
    DeleteObject(border);
    RECT caption{r.left + 6, r.top, r.right - 4, std::min<LONG>(r.bottom, kCaptionHeight)};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, active ? RGB(255, 255, 255) : RGB(224, 224, 224));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    std::string title = GetWindowText();
    DrawText(dc, title.c_str(), static_cast<int>(title.size()), &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
  }
  EndPaint(m_hWnd, &ps);
}

BOOL CMDIChildWnd::OnCmdMsg(UINT id, CCmdUI* ui) {
  // The control bars belong to the main frame: its toggles answer for them.
  if (id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR) return FALSE;
  if (m_pActiveView != nullptr && m_pActiveView->OnCmdMsg(id, ui)) return TRUE;
  if (id == ID_WINDOW_SPLIT) {
    // The client window may be a plain view; the command is then grey and does nothing.
    auto* splitter = dynamic_cast<CSplitterWnd*>(CWnd::FromHandle(GetClientWindow()));
    if (ui != nullptr) {
      ui->Enable(splitter != nullptr);
    } else if (splitter != nullptr) {
      if (splitter->GetRowCount() > 1) splitter->DeleteRow(1);
      else splitter->SplitRow();
    }
    return TRUE;
  }
  // Ends without asking the application: CMDIFrameWnd::OnCmdMsg asks this child first and goes on
  // to its own handlers and the application itself.
  return DispatchOwn(id, ui);
}

void CMDIChildWnd::OnUpdateFrameTitle() {
  CDocument* doc = GetActiveDocument();
  std::string title = doc ? doc->GetTitle() : std::string();
  if (doc != nullptr) {
    // The frames of one document are told apart by ":n".
    std::vector<CFrameWnd*> frames;
    // A split frame holds several views of one document, so each frame is listed once, in the
    // order of its first view. Two frames on "Letter" become "Letter:1" and "Letter:2".
    for (CView* view : doc->GetViews())
      if (CFrameWnd* f = view->GetParentFrame(); f && std::find(frames.begin(), frames.end(), f) == frames.end())
        frames.push_back(f);
    if (frames.size() > 1) {
      auto it = std::find(frames.begin(), frames.end(), this);
      title += ":" + std::to_string(it - frames.begin() + 1);
    }
  }
  SetWindowText(title.c_str());
  if (m_pMDIFrame != nullptr && m_pMDIFrame->MDIGetActive() == this) m_pMDIFrame->OnUpdateFrameTitle();
}

void CMDIChildWnd::OnClose() {
  CDocument* doc = GetActiveDocument();
  if (doc != nullptr) {
    int frames = 0;
    std::vector<CFrameWnd*> seen;
    for (CView* view : doc->GetViews())
      if (CFrameWnd* f = view->GetParentFrame(); f && std::find(seen.begin(), seen.end(), f) == seen.end()) {
        seen.push_back(f);
        ++frames;
      }
    // The last frame of a document closes the document with it, after asking to save. With other
    // frames left, just this one goes and the document stays open.
    if (frames <= 1) {
      if (!doc->SaveModified()) return;
      doc->OnCloseDocument();
      return;
    }
  }
  // Destroying the window deletes this object through PostNcDestroy, so the lines below use only
  // the local doc. The frames that remain are then numbered anew.
  DestroyWindow();
  if (doc != nullptr)
    for (CView* view : doc->GetViews())
      if (auto* f = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) f->OnUpdateFrameTitle();
}

LRESULT CMDIChildWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      if (m_pMDIFrame != nullptr) m_pMDIFrame->RemoveChild(this);
      m_pMDIFrame = nullptr;
      break;
    case WM_SETFOCUS:
      if (m_pActiveView != nullptr && m_pActiveView->m_hWnd != nullptr) m_pActiveView->SetFocus();
      return 0;
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
      // The menus belong to the main frame, which updates them.
      return 0;
    case WM_PAINT:
      PaintCaption();
      return 0;
    case WM_SETTEXT: {
      // The new text has to be stored first, as PaintCaption reads it back with GetWindowText.
      LRESULT r = CFrameWnd::WindowProc(msg, wParam, lParam);
      if (!m_bMaximized) ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return r;
    }
    case WM_LBUTTONDOWN:
      // A click on the caption strip brings the frame forward.
      if (m_pMDIFrame != nullptr && !m_bMaximized) {
        m_pMDIFrame->MDIActivate(this);
        if (m_pActiveView != nullptr && m_pActiveView->m_hWnd != nullptr) m_pActiveView->SetFocus();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      // A double click on it maximises the frame again.
      if (!m_bMaximized) ActivateFrame(SW_SHOWMAXIMIZED);
      return 0;
    default:
      break;
  }
  return CFrameWnd::WindowProc(msg, wParam, lParam);
}

// ---- Splitter -------------------------------------------------------------------------------------

namespace {
// The gap between two panes in pixels; no pane covers it, so the mouse there reaches the splitter.
constexpr int kSplitterBar = 4;
}

BOOL CSplitterWnd::CreateDynamic(CWnd* parent, int maxRows, int maxCols, SIZE minPane, CCreateContext* context, DWORD style,
                                 UINT id) {
  // The panes are held in a grid of 2 by 2, so larger limits are cut down.
  m_maxRows = std::clamp(maxRows, 1, 2);
  m_maxCols = std::clamp(maxCols, 1, 2);
  m_minPane = minPane;
  // Copied, because a later split makes its views from it, long after the caller's context may be
  // gone.
  if (context != nullptr) m_context = *context;
  RECT r;
  parent->GetClientRect(&r);
  if (!CreateEx(0, "OrvSplitter", "", WS_CHILD | WS_VISIBLE | (style & ~static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL)), r,
                parent, id))
    return FALSE;
  return MakePane(0, 0) != nullptr;
}

CView* CSplitterWnd::MakePane(int row, int col) {
  if (!m_context.newView) return nullptr;
  CView* view = m_context.newView();
  if (view == nullptr) return nullptr;
  // The id follows from the place: one column adds 1 and one row adds 16. Pane (0, 0) so gets
  // ID_PANE_FIRST itself.
  if (!view->Create(this, ID_PANE_FIRST + static_cast<UINT>(row * 16 + col), m_context.currentDoc)) {
    delete view;
    return nullptr;
  }
  m_panes[row][col] = view;
  return view;
}

CView* CSplitterWnd::GetPane(int row, int col) const {
  if (row < 0 || row >= 2 || col < 0 || col >= 2) return nullptr;
  return m_panes[row][col];
}

BOOL CSplitterWnd::SplitRow(int y) {
  if (m_rows >= m_maxRows) return FALSE;
  RECT r;
  GetClientRect(&r);
  // A negative y asks for the middle. Otherwise both rows keep their least height: with 400 pixels
  // and a least of 50, y = 390 becomes 350. The inner max keeps the upper limit from falling below
  // the lower one in a small window, which std::clamp requires.
  m_splitY = std::clamp(y < 0 ? r.bottom / 2 : y, static_cast<int>(m_minPane.cy), std::max<int>(m_minPane.cy, r.bottom - m_minPane.cy));
  for (int c = 0; c < m_cols; ++c) {
    CView* view = MakePane(1, c);
    if (view == nullptr) return FALSE;
    // InitialUpdateFrame ran when the frame opened, so a view added now has to get its first
    // update here.
    view->OnInitialUpdate();
  }
  // Raised after the new panes exist, since RecalcLayout goes by this count.
  m_rows = 2;
  RecalcLayout();
  return TRUE;
}

// Works as SplitRow does, but across the width. When the rows are already split, it makes one new
// view for each of them.
BOOL CSplitterWnd::SplitColumn(int x) {
  if (m_cols >= m_maxCols) return FALSE;
  RECT r;
  GetClientRect(&r);
  m_splitX = std::clamp(x < 0 ? r.right / 2 : x, static_cast<int>(m_minPane.cx), std::max<int>(m_minPane.cx, r.right - m_minPane.cx));
  for (int row = 0; row < m_rows; ++row) {
    CView* view = MakePane(row, 1);
    if (view == nullptr) return FALSE;
    view->OnInitialUpdate();
  }
  m_cols = 2;
  RecalcLayout();
  return TRUE;
}

void CSplitterWnd::DeleteRow(int row) {
  if (m_rows < 2 || row < 0 || row > 1) return;
  CFrameWnd* frame = GetParentFrame();
  for (int c = 0; c < m_cols; ++c) {
    CView* view = m_panes[row][c];
    m_panes[row][c] = nullptr;
    if (view != nullptr) {
      // The active view moves to the pane that stays in the same column before this one is
      // destroyed; otherwise the frame would keep a pointer to a view that is gone.
      if (frame != nullptr && frame->m_pActiveView == view) frame->SetActiveView(m_panes[1 - row][c]);
      view->DestroyWindow();
    }
    if (row == 0) {
      m_panes[0][c] = m_panes[1][c];
      m_panes[1][c] = nullptr;
      // The lower pane moves up and takes the upper one's id. Its old id is then free for the next
      // SplitRow, and ID_PANE_FIRST again names the pane at the top left.
      if (m_panes[0][c] != nullptr) SetWindowLongPtr(m_panes[0][c]->m_hWnd, GWLP_ID, ID_PANE_FIRST + c);
    }
  }
  m_rows = 1;
  RecalcLayout();
}

// Mirrors DeleteRow: the active view passes to the pane beside it, and when the left column goes,
// the right one takes over its place and ids.
void CSplitterWnd::DeleteColumn(int col) {
  if (m_cols < 2 || col < 0 || col > 1) return;
  CFrameWnd* frame = GetParentFrame();
  for (int r = 0; r < m_rows; ++r) {
    CView* view = m_panes[r][col];
    m_panes[r][col] = nullptr;
    if (view != nullptr) {
      if (frame != nullptr && frame->m_pActiveView == view) frame->SetActiveView(m_panes[r][1 - col]);
      view->DestroyWindow();
    }
    if (col == 0) {
      m_panes[r][0] = m_panes[r][1];
      m_panes[r][1] = nullptr;
      if (m_panes[r][0] != nullptr) SetWindowLongPtr(m_panes[r][0]->m_hWnd, GWLP_ID, ID_PANE_FIRST + 16 * r);
    }
  }
  m_cols = 1;
  RecalcLayout();
}

void CSplitterWnd::RecalcLayout() {
  if (m_hWnd == nullptr) return;
  RECT r;
  GetClientRect(&r);
  // With a height of 300 and m_splitY at 100, the upper pane gets 100 and the lower 196, starting
  // at 104. An unsplit direction gives everything to the first pane.
  int heights[2] = {m_rows > 1 ? m_splitY : r.bottom, m_rows > 1 ? std::max(0, r.bottom - m_splitY - kSplitterBar) : 0};
  int widths[2] = {m_cols > 1 ? m_splitX : r.right, m_cols > 1 ? std::max(0, r.right - m_splitX - kSplitterBar) : 0};
  for (int row = 0; row < m_rows; ++row)
    for (int col = 0; col < m_cols; ++col)
      if (CView* view = m_panes[row][col])
        view->MoveWindow(col == 0 ? 0 : m_splitX + kSplitterBar, row == 0 ? 0 : m_splitY + kSplitterBar, widths[col], heights[row]);
}

LRESULT CSplitterWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      RecalcLayout();
      return 0;
    case WM_LBUTTONDOWN:
      // With the capture the drag goes on while the pointer is over a pane, whose window would
      // otherwise get the moves.
      SetCapture(m_hWnd);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == m_hWnd && (wParam & MK_LBUTTON)) {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        RECT r;
        GetClientRect(&r);
        // Where both bars exist, the one between the rows moves, unless the pointer is over 16
        // pixels farther from it than from the one between the columns.
        if (m_rows > 1 && std::abs(y - m_splitY) <= std::abs(x - m_splitX) + kSplitterBar * 4)
          m_splitY = std::clamp(y, static_cast<int>(m_minPane.cy), std::max<int>(m_minPane.cy, r.bottom - m_minPane.cy));
        else if (m_cols > 1)
          m_splitX = std::clamp(x, static_cast<int>(m_minPane.cx), std::max<int>(m_minPane.cx, r.right - m_minPane.cx));
        RecalcLayout();
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == m_hWnd) ReleaseCapture();
      return 0;
    case WM_SETFOCUS:
      if (m_panes[0][0] != nullptr) m_panes[0][0]->SetFocus();
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}
