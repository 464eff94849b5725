// The frame's status bar with its five panes, the toolbar and the small status message window
// shown during long operations.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "core/hierarchy.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/titleblock.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "platform/commctrl.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

// Keeps the frame's status bar, its toolbar and a small message window. Pane texts are stored by
// logical number in gPanes and sent to the bar part mapped there, so callers need not know the
// order on screen; RefreshStatusPanes rebuilds the title, mode and page panes from the document
// and selection state. The toolbar buttons and their tooltips come from the one table kToolbar.
// CreateToolbar and CreateStatusBar also measure the heights by which the sheet window is laid
// out, so they have to run before it is created. ShowStatusMessage paints its window directly,
// without waiting for the message loop.
HWND gStatusMessageWindow = nullptr;
char gStatusMessageText[260] = "";
HWND gStatusBarWindow = nullptr;
int gEditorStatusBarHeight = 0;
HWND gToolbarWindow = nullptr;
int gEditorToolbarHeight = 0;

namespace {

constexpr int STATUS_BAR_ID = 201;
constexpr int TOOLBAR_ID = 202;
constexpr int TOOLBAR_BITMAP = 3000;
constexpr int TOOLBAR_IMAGE_COUNT = 32;
constexpr int PANE_COUNT = 5;
constexpr int PANE_TEXT_MAX = 255;

// The text is kept here as well as in the control, so GetStatusPaneText works even when no bar
// exists.
struct StatusPane {
  char text[PANE_TEXT_MAX + 1];
  int part;
};

// Logical panes 0..4 and the bar part each is shown in.
StatusPane gPanes[PANE_COUNT] = {{"", 0}, {"", 4}, {"", 3}, {"", 2}, {"", 1}};

// Indexed by the selection mode, so the order has to follow the numbering of the modes.
const char* const kSelectionWords[] = {"object", "group", "subcircuit", "area", "all", "node net"};

// A mode outside 0 to 5 reads as "object", which keeps the index inside the table.
const char* SelectionWord(int mode) {
  if (mode < 0 || mode > 5) return kSelectionWords[0];
  return kSelectionWords[mode];
}

struct ToolbarEntry {
  int image;    // -1 for a separator
  int command;
  int tooltip;  // string resource
  // Label shown beside the image, or null for a button with an image only.
  const char* text;
};

const ToolbarEntry kToolbar[] = {
    {0, 100, 3001, nullptr},   {1, 101, 3002, nullptr},  {2, 103, 3003, nullptr},  {3, 105, 3004, nullptr},
    {-1, 0, 0, nullptr},       {4, 227, 3005, nullptr},  {5, 228, 3006, nullptr},  {6, 229, 3007, nullptr},
    {9, 239, 3008, nullptr},   {-1, 0, 0, nullptr},      {13, 171, 3009, nullptr}, {14, 170, 3000, nullptr},
    {15, 180, 3011, nullptr},  {-1, 0, 0, nullptr},      {25, 255, 3012, nullptr}, {-1, 0, 0, nullptr},
    {19, 149, 3013, nullptr},  {21, 144, 3014, nullptr}, {22, 143, 3015, nullptr}, {27, 141, 3016, nullptr},
    {23, 146, 3017, nullptr},  {26, 147, 3018, nullptr}, {-1, 0, 0, nullptr},      {30, 200, 3023, "Simulation"},
    {17, 204, 3019, "Run"},    {31, 205, 3024, nullptr}, {28, 325, 3021, nullptr}, {29, 326, 3022, nullptr},
    {-1, 0, 0, nullptr},       {18, 903, 3020, nullptr},
};
constexpr int TOOLBAR_ENTRY_COUNT = static_cast<int>(sizeof kToolbar / sizeof kToolbar[0]);

LRESULT StatusMessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the whole client area first, so a shorter message leaves nothing of a longer one behind.
// Both WM_PAINT and ShowStatusMessage draw through here.
void PaintStatusMessage(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  FillRect(dc, &client, grey);
  DeleteObject(grey);
  SetTextColor(dc, RGB(0, 0, 0));
  // Word-wrapped into the client area less 10 pixels at the left, top and right.
  int left = 10, top = 10, width = client.right - 20;
  const char* text = gStatusMessageText;
  int lineHeight = 0;
  // Each pass draws one line. If "Reading the lib" fits but the next letter of "library" does not,
  // lineEnd is 15 and lastBreak 11, so "Reading the" is drawn and the next line starts at
  // "library".
  while (*text) {
    int lineEnd = 0, lastBreak = -1, length = static_cast<int>(std::strlen(text));
    while (lineEnd < length && text[lineEnd] != '\n') {
      SIZE size;
      GetTextExtentPoint32(dc, text, lineEnd + 1, &size);
      if (size.cy > lineHeight) lineHeight = size.cy;
      // The first character is accepted even if it is too wide, so each pass moves forward and the
      // loop ends.
      if (size.cx > width && lineEnd > 0) break;
      if (text[lineEnd] == ' ') lastBreak = lineEnd;
      ++lineEnd;
    }
    int shown = lineEnd;
    // Without an earlier space the word is cut at the last character that fits.
    if (lineEnd < length && text[lineEnd] != '\n' && lastBreak > 0) shown = lastBreak;
    TextOut(dc, left, top, text, shown);
    // The 16 is used only while no character has been measured, as when the text begins with a
    // line break. Breaks in a row are skipped together and leave no blank line.
    top += lineHeight > 0 ? lineHeight : 16;
    text += shown;
    while (*text == ' ' || *text == '\n') ++text;
  }
}

LRESULT StatusMessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc) PaintStatusMessage(window, dc);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

// Clears only the stored texts. The bar itself keeps showing its old ones until SetStatusPaneText
// is called.
void InitStatusPanes() {
  for (auto& pane : gPanes) pane.text[0] = '\0';
}

int CreateStatusBar(HWND frame) {
  gStatusBarWindow = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, frame,
                                    reinterpret_cast<HMENU>(static_cast<std::intptr_t>(STATUS_BAR_ID)), gInstance,
                                    nullptr);
  if (!gStatusBarWindow) {
    ShowErrorMessage(0, "Main status bar not created");
    return 0;
  }
  RECT client;
  // The control chooses its own height although it is created with size 0, so it can be measured
  // at once.
  GetClientRect(gStatusBarWindow, &client);
  gEditorStatusBarHeight = client.bottom - client.top;
  // Right edges of the parts in pixels, with -1 reaching to the border of the bar. Logical pane 1,
  // the title, lies in part 4 and so gets all the space beyond 372.
  int edges[PANE_COUNT] = {100, 154, 268, 372, -1};
  SendMessage(gStatusBarWindow, SB_SETPARTS, PANE_COUNT, reinterpret_cast<LPARAM>(edges));
  return 1;
}

void PlaceStatusBar(int frameWidth, int frameHeight) {
  if (!gStatusBarWindow) return;
  MoveWindow(gStatusBarWindow, 0, frameHeight - gEditorStatusBarHeight, frameWidth, gEditorStatusBarHeight, TRUE);
}

// A null text empties the pane and one over 255 characters is cut. The text must not be the pane's
// own stored string, because snprintf does not allow its source and target to overlap.
void SetStatusPaneText(int pane, const char* text, int /*width*/) {
  if (pane < 0 || pane >= PANE_COUNT) return;
  std::snprintf(gPanes[pane].text, sizeof gPanes[pane].text, "%s", text ? text : "");
  if (gStatusBarWindow)
    SendMessage(gStatusBarWindow, SB_SETTEXT, static_cast<WPARAM>(gPanes[pane].part),
                reinterpret_cast<LPARAM>(gPanes[pane].text));
}

// Returns the live store, so a later SetStatusPaneText for the pane changes the text behind the
// pointer.
const char* GetStatusPaneText(int pane) {
  if (pane < 0 || pane >= PANE_COUNT) return "";
  return gPanes[pane].text;
}

// Rewrites panes 1 to 3 and leaves 0 and 4 alone. It has to be called again after a change of
// page, level, mode or selection, since nothing here watches for one.
void RefreshStatusPanes() {
  char text[PANE_TEXT_MAX + 1];
  // The first block of the list does not count as an open subcircuit. An open subcircuit takes
  // precedence over the hierarchy title.
  if (gCurrentBlock && gBlockList && gCurrentBlock != gBlockList) {
    std::snprintf(text, sizeof text, " SUBCIRCUIT OPEN:  %s", gCurrentBlock->name);
  } else if (gIsHierarchyDocument) {
    if (gHierarchyLevel < 2)
      std::snprintf(text, sizeof text, " HSC OPEN:  %s", gTitleBlock.title);
    else
      std::snprintf(text, sizeof text, " HSC %d OPEN:  %s", gHierarchyLevel, gTitleBlock.title);
  } else {
    std::snprintf(text, sizeof text, "%s", gTitleBlock.title);
  }
  SetStatusPaneText(1, text, -1);

  // In object mode this gives " Edit object" with a selection and " Edit" without one. Group mode
  // without a selection gives " Select group".
  bool selected = gSelectedCount > 0 || AnySingleObjectSelected();
  if (gHierarchyLevel > 0) {
    if (gSelectionMode == SELECT_OBJECT)
      std::snprintf(text, sizeof text, " View only");
    else
      std::snprintf(text, sizeof text, " Select %s", SelectionWord(gSelectionMode));
  } else if (selected) {
    std::snprintf(text, sizeof text, " Edit %s", SelectionWord(gSelectionMode));
  } else if (gSelectionMode == SELECT_OBJECT) {
    std::snprintf(text, sizeof text, " Edit");
  } else {
    std::snprintf(text, sizeof text, " Select %s", SelectionWord(gSelectionMode));
  }
  SetStatusPaneText(2, text, -1);

  // gCurrentPage counts from 0. Page index 0 of 3 at level 2 reads " [-2]  Page 1 of 3".
  if (gHierarchyLevel > 0)
    std::snprintf(text, sizeof text, " [-%d]  Page %d of %d", gHierarchyLevel, gCurrentPage + 1, gPageCount);
  else
    std::snprintf(text, sizeof text, " Page %d of %d", gCurrentPage + 1, gPageCount);
  SetStatusPaneText(3, text, -1);
}

int CreateToolbar(HWND frame) {
  TBBUTTON buttons[TOOLBAR_ENTRY_COUNT] = {};
  for (int i = 0; i < TOOLBAR_ENTRY_COUNT; ++i) {
    const ToolbarEntry& entry = kToolbar[i];
    TBBUTTON& button = buttons[i];
    // -1 stands for no string. A labelled button stores the pointer to its text here instead.
    button.iString = -1;
    if (entry.image < 0) {
      button.fsStyle = BTNS_SEP;
      continue;
    }
    button.iBitmap = entry.image;
    button.idCommand = entry.command;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON;
    if (entry.text) {
      button.fsStyle |= BTNS_SHOWTEXT;
      button.iString = reinterpret_cast<std::intptr_t>(entry.text);
    }
  }
  gToolbarWindow = CreateToolbarEx(frame, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | TBSTYLE_LIST, TOOLBAR_ID,
                                   TOOLBAR_IMAGE_COUNT, gInstance, TOOLBAR_BITMAP, buttons, TOOLBAR_ENTRY_COUNT, 0, 0,
                                   16, 16, sizeof(TBBUTTON));
  if (!gToolbarWindow) return 0;
  // With this style a list toolbar shows text only on buttons that have BTNS_SHOWTEXT. It is set
  // before TB_AUTOSIZE, so the height measured below already allows for it.
  SendMessage(gToolbarWindow, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
  SendMessage(gToolbarWindow, TB_AUTOSIZE, 0, 0);
  ShowWindow(gToolbarWindow, SW_SHOW);
  RECT client;
  GetClientRect(gToolbarWindow, &client);
  gEditorToolbarHeight = client.bottom - client.top;
  return 1;
}

void AutoSizeAndShowToolbar() {
  if (!gToolbarWindow) return;
  SendMessage(gToolbarWindow, TB_AUTOSIZE, 0, 0);
  ShowWindow(gToolbarWindow, SW_SHOW);
}

// Returns 1 only if a text was loaded. Separators are skipped by their image, so their command 0
// cannot match.
int GetToolbarTooltip(LPARAM notification) {
  auto* header = reinterpret_cast<NMHDR*>(notification);
  if (!header || header->code != TTN_GETDISPINFO) return 0;
  auto* info = reinterpret_cast<NMTTDISPINFO*>(notification);
  for (const ToolbarEntry& entry : kToolbar) {
    if (entry.image < 0 || entry.command != static_cast<int>(header->idFrom)) continue;
    if (LoadString(gInstance, static_cast<UINT>(entry.tooltip), info->szText, sizeof info->szText) <= 0) return 0;
    // The text lies in the notification structure itself, so no buffer of our own has to outlive
    // the call.
    info->lpszText = info->szText;
    return 1;
  }
  return 0;
}

bool RegisterStatusMessageClass(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = StatusMessageProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_WAIT);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = "STATUS_MESSAGE_CHILD";
  return RegisterClass(&wc) != 0;
}

void ShowStatusMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // A longer message is cut to what the buffer holds.
  std::vsnprintf(gStatusMessageText, sizeof gStatusMessageText, format, args);
  va_end(args);
  // An open window is repainted at once through its own DC, so the new text appears even if the
  // caller handles no messages during its work.
  if (gStatusMessageWindow) {
    HDC dc = GetDC(gStatusMessageWindow);
    if (dc) {
      PaintStatusMessage(gStatusMessageWindow, dc);
      ReleaseDC(gStatusMessageWindow, dc);
    }
    return;
  }
  // Without a main window the text is stored but nothing is shown.
  if (!gMainWindow) return;
  gStatusMessageWindow = CreateWindowEx(0, "STATUS_MESSAGE_CHILD", "", WS_CHILD | WS_DLGFRAME, 100, 100, 250, 80,
                                        gMainWindow, nullptr, gInstance, nullptr);
  if (!gStatusMessageWindow) return;
  // Shown without activation, so the keyboard focus stays where it was. UpdateWindow then sends
  // WM_PAINT directly, and the text is already in the buffer by then.
  ShowWindow(gStatusMessageWindow, SW_SHOWNOACTIVATE);
  UpdateWindow(gStatusMessageWindow);
  HDC dc = GetDC(gStatusMessageWindow);
  if (dc) {
    PaintStatusMessage(gStatusMessageWindow, dc);
    ReleaseDC(gStatusMessageWindow, dc);
  }
}

void CloseStatusMessage() {
  if (!gStatusMessageWindow) return;
  // DefWindowProc answers WM_CLOSE by destroying the window, and SendMessage waits for that.
  // Clearing the handle makes the next ShowStatusMessage create a new window.
  SendMessage(gStatusMessageWindow, WM_CLOSE, 0, 0);
  gStatusMessageWindow = nullptr;
}
