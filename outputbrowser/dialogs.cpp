// Context help for the browser's dialogs, the help document and the calls that open it, the
// choice dialog, and the scan of the program's path and command line at start-up.
#include "outputbrowser/dialogs.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/helpdocs.h"
#include "platform/process.h"

namespace lsd {

// Ends with a slash when it is set, so a file name can be appended directly, as HelpFilePath does.
// An empty string means the folder could not be determined.
char gProgramFolder[512] = "";
int gShowMaximized = 0;

// ---- Start-up ------------------------------------------------------------------------------------

std::vector<std::string> SplitCommandLine(const char* commandLine) {
  // Quotes count only at the start of a token: `"a b" c` gives `a b` and `c`, while `x"a b"`
  // splits at the blank into `x"a` and `b"`. A null command line is read as an empty one and gives
  // no tokens.
  std::vector<std::string> tokens;
  const char* p = commandLine ? commandLine : "";
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    std::string token;
    if (*p == '"') {
      ++p;
      while (*p && *p != '"') token += *p++;
      // If the closing quote is absent, the token has taken the rest of the line and there is
      // nothing to step over.
      if (*p == '"') ++p;
    } else {
      while (*p && *p != ' ' && *p != '\t') token += *p++;
    }
    // A pair of quotes with nothing between them still adds an empty token, which
    // ParseProgramCommandLine relies on as its stop mark.
    tokens.push_back(token);
  }
  return tokens;
}

// Resets both globals before setting them, so a second call does not inherit results from the
// first.
void ParseProgramCommandLine(HINSTANCE instance, const char* commandLine) {
  char module[512];
  gProgramFolder[0] = '\0';
  DWORD n = GetModuleFileName(instance, module, sizeof module);
  // A result of 0 is a failure, and one that reaches the buffer size means the path was cut off.
  // In both cases the folder stays empty.
  if (n > 0 && n < sizeof module) {
    // The precision passed below is the slash's index plus one, which keeps the slash itself: in
    // "/opt/app/prog" the last slash is at index 8, so 9 characters, "/opt/app/", are copied.
    const char* slash = std::strrchr(module, '/');
    if (slash != nullptr)
      std::snprintf(gProgramFolder, sizeof gProgramFolder, "%.*s", static_cast<int>(slash - module + 1), module);
  }
  gShowMaximized = 0;
  // Tokens other than the switch are passed over without complaint, and the switch matches in
  // upper or lower case.
  for (const std::string& token : SplitCommandLine(commandLine)) {
    if (token.empty()) break;  // an empty token ("") ends the scan
    if (strcasecmp(token.c_str(), "-SHOWMAX") == 0) gShowMaximized = 1;
  }
}

// ---- Objects in the profile ------------------------------------------------------------------------

BOOL WriteObjectToProfile(CSerializable& object, const char* section, const char* entry) {
  // The object is serialized into a fresh archive in memory and the resulting bytes are stored as
  // one binary entry. FALSE comes back if there is no application object or the profile write
  // fails.
  CWinApp* app = TheApp();
  if (app == nullptr) return FALSE;
  ByteArchive ar;
  object.Serialize(ar);
  const std::vector<unsigned char>& bytes = ar.Bytes();
  return app->WriteProfileBinary(section, entry, bytes.data(), bytes.size());
}

BOOL ReadObjectFromProfile(CSerializable& object, const char* section, const char* entry) {
  CWinApp* app = TheApp();
  std::vector<unsigned char> bytes;
  if (app == nullptr || !app->GetProfileBinary(section, entry, &bytes)) return FALSE;
  // Building the archive from stored bytes makes the same Serialize call a load instead of a
  // store, so one routine defines the format for both directions.
  ByteArchive ar(std::move(bytes));
  object.Serialize(ar);
  // The check comes after Serialize has already worked on the caller's object, so FALSE is no
  // promise that the object kept its earlier values.
  return ar.Failed() ? FALSE : TRUE;
}

// ---- Help ----------------------------------------------------------------------------------------

namespace {

struct TopicAnchor {
  DWORD topic;
  const char* anchor;
};

// Every topic of the dialogs' help tables and its place in the help document.
constexpr TopicAnchor kTopics[] = {
    {1001, "datetime-formats"}, {1003, "paragraph-alignment"}, {1004, "tabs-set"},
    {1005, "tabs-clear"},       {1006, "tabs-clear-all"},      {1007, "tabs-position"},
    {1018, "new-type"},         {1019, "options-word-selection"}, {1020, "paragraph-left"},
    {1021, "paragraph-right"},  {1022, "paragraph-first-line"}, {1023, "wrap-none"},
    {1024, "wrap-window"},      {1025, "wrap-ruler"},          {1026, "group-boxes"},
    {1027, "units-inches"},     {1028, "units-centimeters"},   {1029, "units-points"},
    {1030, "units-picas"},      {1031, "bars-toolbar"},        {1032, "bars-format-bar"},
    {1033, "bars-status-bar"},  {1034, "bars-ruler"},          {1035, "margin-top"},
    {1036, "margin-bottom"},    {1037, "margin-left"},         {1038, "margin-right"},
};

// What the frame's help mode asks for: each command of the menus, the toolbar and the format bar
// (HID_BASE_COMMAND + its id) and each of the frame's windows (HID_BASE_RESOURCE + its id), and its
// place in the help document. A range stands for commands of one kind (recent files, colours,
// keystrokes).
struct HelpIdAnchor {
  // Both ends are inclusive, and a single id is written as a range whose ends are equal.
  DWORD first, last;
  const char* anchor;
};
// Commands and windows get different bases because the same id can be both: kToolBarId has one
// entry as a command and another as a window.
constexpr DWORD Cmd(UINT id) { return static_cast<DWORD>(HID_BASE_COMMAND + id); }
constexpr DWORD Win(UINT id) { return static_cast<DWORD>(HID_BASE_RESOURCE + id); }
// HelpTopicAnchor takes the first range that fits, so if ranges overlap, the earlier entry wins.
constexpr HelpIdAnchor kHelpIds[] = {
    {Cmd(ID_FILE_NEW), Cmd(ID_FILE_NEW), "cmd-new"},
    {Cmd(ID_FILE_OPEN), Cmd(ID_FILE_OPEN), "cmd-open"},
    {Cmd(ID_FILE_SAVE), Cmd(ID_FILE_SAVE), "cmd-save"},
    {Cmd(ID_FILE_SAVE_AS), Cmd(ID_FILE_SAVE_AS), "cmd-save-as"},
    {Cmd(32815), Cmd(32815), "cmd-save-copy-as"},
    {Cmd(ID_FILE_PRINT), Cmd(ID_FILE_PRINT_DIRECT), "cmd-print"},
    {Cmd(ID_FILE_PRINT_PREVIEW), Cmd(ID_FILE_PRINT_PREVIEW), "cmd-print-preview"},
    {Cmd(32771), Cmd(32771), "cmd-page-setup"},
    {Cmd(57612), Cmd(57612), "cmd-send"},
    {Cmd(ID_FILE_MRU_FILE1), Cmd(ID_FILE_MRU_LAST), "cmd-recent-file"},
    {Cmd(ID_APP_EXIT), Cmd(ID_APP_EXIT), "cmd-exit"},
    {Cmd(ID_EDIT_UNDO), Cmd(ID_EDIT_UNDO), "cmd-undo"},
    {Cmd(ID_EDIT_CUT), Cmd(ID_EDIT_CUT), "cmd-cut"},
    {Cmd(ID_EDIT_COPY), Cmd(ID_EDIT_COPY), "cmd-copy"},
    {Cmd(ID_EDIT_PASTE), Cmd(ID_EDIT_PASTE), "cmd-paste"},
    {Cmd(kPasteSpecialId), Cmd(kPasteSpecialId), "cmd-paste-special"},
    {Cmd(ID_EDIT_SELECT_ALL), Cmd(ID_EDIT_SELECT_ALL), "cmd-select-all"},
    {Cmd(ID_EDIT_FIND), Cmd(ID_EDIT_FIND), "cmd-find"},
    {Cmd(ID_EDIT_REPEAT), Cmd(ID_EDIT_REPEAT), "cmd-find-next"},
    {Cmd(32816), Cmd(32816), "find-error"},
    {Cmd(32817), Cmd(32817), "find-warning"},
    {Cmd(32820), Cmd(32820), "cmd-top-of-file"},
    {Cmd(32819), Cmd(32819), "cmd-end-of-file"},
    {Cmd(kToolBarId), Cmd(kToolBarId), "cmd-toolbar"},
    {Cmd(kFormatBarId), Cmd(kFormatBarId), "cmd-format-bar"},
    {Cmd(kRulerId), Cmd(kRulerId), "cmd-ruler"},
    {Cmd(kStatusBarId), Cmd(kStatusBarId), "cmd-status-bar"},
    {Cmd(32776), Cmd(32776), "cmd-options"},
    {Cmd(32799), Cmd(32799), "cmd-bold"},
    {Cmd(32800), Cmd(32800), "cmd-italic"},
    {Cmd(32802), Cmd(32802), "cmd-underline"},
    {Cmd(32803), Cmd(32803), "cmd-align-left"},
    {Cmd(32804), Cmd(32804), "cmd-align-center"},
    {Cmd(32805), Cmd(32805), "cmd-align-right"},
    {Cmd(32777), Cmd(32777), "cmd-bullet-style"},
    {Cmd(32780), Cmd(32780), "cmd-paragraph"},
    {Cmd(32781), Cmd(32781), "cmd-tabs"},
    {Cmd(32801), Cmd(32801), "cmd-color"},
    {Cmd(32782), Cmd(32798), "cmd-color"},
    {Cmd(32778), Cmd(32778), "cmd-date-time"},
    {Cmd(32818), Cmd(32818), "cmd-help-topics"},
    {Cmd(57670), Cmd(57670), "cmd-help-topics"},
    {Cmd(57666), Cmd(57666), "cmd-help-topics"},
    {Cmd(57671), Cmd(57671), "cmd-help-topics"},
    {Cmd(ID_CONTEXT_HELP), Cmd(ID_CONTEXT_HELP), "help"},
    {Cmd(ID_APP_ABOUT), Cmd(ID_APP_ABOUT), "cmd-about"},
    {Cmd(32813), Cmd(32813), "cmd-edit-text"},
    {Cmd(32807), Cmd(32810), "cmd-insert-keystrokes"},
    {Cmd(32814), Cmd(32814), "cmd-insert-keystrokes"},
    {Win(kToolBarId), Win(kToolBarId), "window-toolbar"},
    {Win(kFormatBarId), Win(kFormatBarId), "window-format-bar"},
    {Win(kFontBoxId), Win(kFontBoxId), "window-font-box"},
    {Win(kSizeBoxId), Win(kSizeBoxId), "window-size-box"},
    {Win(kRulerId), Win(kRulerId), "window-ruler"},
    {Win(kStatusBarId), Win(kStatusBarId), "window-status-bar"},
    {Win(ID_PANE_FIRST), Win(ID_PANE_FIRST), "window-view"},
};

// The function-local static is created on first use, so an opener can be set at any time, even
// during static initialization. While it is empty, BrowserHelp falls back to DesktopOpen.
HelpOpener& Opener() {
  static HelpOpener opener;
  return opener;
}

WhatsThisAsker& Asker() {
  static WhatsThisAsker asker;
  return asker;
}

bool DesktopOpen(const std::string& path, const std::string& anchor) {
  // A place inside the document can be given only as a URL fragment, so the path becomes a file
  // URL when there is an anchor. Without one the plain path is enough.
  std::string target = anchor.empty() ? path : plat::FileUrl(path) + "#" + anchor;
  HINSTANCE result = ShellExecute(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success by a value above 32; smaller values are error codes, not handles.
  return reinterpret_cast<std::intptr_t>(result) > 32;
}

// An installed asker replaces the menu completely and its answer is final. Otherwise a one-item
// pop-up menu is shown, and choosing the item counts as yes.
bool AskWhatsThis(HWND owner, POINT at) {
  if (Asker()) return Asker()(owner, at);
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return false;
  constexpr UINT kWhatsThis = 1;
  AppendMenu(menu, MF_STRING, kWhatsThis, LoadText(IDS_WHATS_THIS).c_str());
  // TPM_RETURNCMD makes the call return the chosen item's id instead of posting a command.
  // Dismissing the menu gives 0, which is why the item's id must not be 0.
  const bool chosen = TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr) == kWhatsThis;
  DestroyMenu(menu);
  return chosen;
}

// The top-level window a control belongs to (its dialog).
HWND DialogOf(HWND window) {
  // The WS_CHILD test stops the climb at the dialog: for a pop-up window GetParent returns the
  // owner, so without the test the walk would go on into the window behind it.
  HWND w = window;
  while (w != nullptr && (GetWindowLong(w, GWL_STYLE) & WS_CHILD) && GetParent(w) != nullptr) w = GetParent(w);
  return w;
}

// The anchor for a control: its topic from the table, else the section of its dialog.
std::string AnchorForControl(HWND control, const HelpPair* table, const char* section) {
  const int id = GetDlgCtrlID(control);
  if (table != nullptr && id != 0) {
    // The table ends at a pair whose two members are both 0; a pair with just one zero member does
    // not end it.
    for (const HelpPair* pair = table; pair->controlId != 0 || pair->topicId != 0; ++pair) {
      if (pair->controlId != static_cast<DWORD>(id)) continue;
      // A topic with no anchor in the document is treated like a control that is not in the table,
      // and the dialog's section is used.
      if (const char* anchor = HelpTopicAnchor(pair->topicId); anchor != nullptr && *anchor) return anchor;
      break;
    }
  }
  // With no section either, the anchor is empty and the help document opens without a particular
  // place.
  return section != nullptr ? section : "";
}

}  // namespace

// Setting an empty function brings back the default behaviour, as the callers test for one before
// using it.
void SetHelpOpener(HelpOpener opener) { Opener() = std::move(opener); }
void SetWhatsThisAsker(WhatsThisAsker asker) { Asker() = std::move(asker); }

std::string HelpFilePath() {
  char found[1024];
  const std::string path = std::string(gProgramFolder) + kHelpFileName;
  // The folder is tested first because an empty one would leave a bare file name with no folder to
  // search. The path returned is the one the search found, whose letter case may differ from
  // kHelpFileName.
  if (gProgramFolder[0] == '\0' || FindFileNoCase(path.c_str(), found, sizeof found) <= 0) return std::string();
  return found;
}

// Looks for an exact dialog topic first, then for a range of command or window ids. Topic 1023
// gives "wrap-none", and command 32790 lies in the range 32782 to 32798, so it gives "cmd-color".
// An unknown id gives an empty string and not null.
const char* HelpTopicAnchor(DWORD topicId) {
  for (const TopicAnchor& t : kTopics)
    if (t.topic == topicId) return t.anchor;
  for (const HelpIdAnchor& h : kHelpIds)
    if (topicId >= h.first && topicId <= h.last) return h.anchor;
  return "";
}

// The meaning of data depends on the command: a topic number for HELP_CONTEXT, but the address of
// a HelpPair table for HELP_CONTEXTMENU and HELP_WM_HELP. The switch settles the anchor, then the
// shared tail finds the document and opens it.
BOOL BrowserHelp(HWND window, UINT command, UINT_PTR data, const char* section) {
  std::string anchor;
  switch (command) {
    case HELP_QUIT: return TRUE;  // the desktop's viewer is not ours to close
    case HELP_CONTENTS:
    // The anchor stays empty here, so the document opens without a particular place.
    case HELP_FINDER: break;
    case HELP_CONTEXT: anchor = HelpTopicAnchor(static_cast<DWORD>(data)); break;
    case HELP_CONTEXTMENU: {
      POINT at{0, 0};
      GetCursorPos(&at);
      // Turning down the menu ends the call quietly, before the help file is looked for, so the
      // user gets no error message for something not asked for. The menu is owned by the dialog,
      // not by the control.
      if (!AskWhatsThis(DialogOf(window), at)) return FALSE;
      anchor = AnchorForControl(window, reinterpret_cast<const HelpPair*>(data), section);
      break;
    }
    case HELP_WM_HELP: anchor = AnchorForControl(window, reinterpret_cast<const HelpPair*>(data), section); break;
    default: return FALSE;
  }
  const std::string path = HelpFilePath();
  if (path.empty()) {
    // HelpFilePath returned nothing, so the message builds the expected path again to show the
    // user where the document was looked for.
    AppMessageBox(LoadTextWith(IDS_HELP_MISSING, {std::string(gProgramFolder) + kHelpFileName}).c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  const bool opened = Opener() ? Opener()(path, anchor) : DesktopOpen(path, anchor);
  if (!opened) AppMessageBox(LoadTextWith(IDS_HELP_NO_VIEWER, {path}).c_str(), MB_OK | MB_ICONEXCLAMATION);
  return opened ? TRUE : FALSE;
}

// ---- Context help of dialogs, pages and the sheet -----------------------------------------------

BOOL CHelpDialog::OnInitDialog() {
  BOOL result = CDialog::OnInitDialog();
  // The style is added in code, so dialog templates need not carry it. CChoiceDialog takes it off
  // again when it has no help table.
  SetWindowLong(m_hWnd, GWL_STYLE, GetWindowLong(m_hWnd, GWL_STYLE) | DS_CONTEXTHELP);
  return result;
}

// Turns the two help messages into BrowserHelp calls, with the table and section supplied by
// HelpTable and HelpSection. Other messages go on to CDialog.
BOOL CHelpDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (msg == WM_HELP && lParam != 0) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    // When help is asked for something other than a window, such as a menu item, or no handle is
    // given, the dialog itself stands in for the control.
    HWND control = info->iContextType == HELPINFO_WINDOW && info->hItemHandle != nullptr ? info->hItemHandle : m_hWnd;
    // The outcome is ignored, as BrowserHelp has already told the user of a failure. The section
    // text need last only for this call, because AnchorForControl copies it.
    BrowserHelp(control, HELP_WM_HELP, reinterpret_cast<UINT_PTR>(HelpTable()), HelpSection().c_str());
    *result = TRUE;  // handled: the window answers 0
    return TRUE;
  }
  if (msg == WM_CONTEXTMENU) {
    // For WM_CONTEXTMENU, wParam holds the window that was clicked.
    HWND control = wParam != 0 ? reinterpret_cast<HWND>(wParam) : m_hWnd;
    BrowserHelp(control, HELP_CONTEXTMENU, reinterpret_cast<UINT_PTR>(HelpTable()), HelpSection().c_str());
    *result = TRUE;  // handled: the window answers 0
    return TRUE;
  }
  return CDialog::OnMessage(msg, wParam, lParam, result);
}

BOOL CHelpPropertySheet::OnInitDialog() {
  SetWindowLong(m_hWnd, GWL_EXSTYLE, GetWindowLong(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return CHelpDialog::OnInitDialog();
}

BOOL CHelpPropertySheet::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  // The active page answers with its own table and section. SendMessage returns only after the
  // page has finished, so the structure lParam points to stays valid throughout. With no page
  // window, the sheet handles the message itself.
  if ((msg == WM_HELP || msg == WM_CONTEXTMENU) && m_activePage != nullptr && m_activePage->m_hWnd != nullptr) {
    ::SendMessage(m_activePage->m_hWnd, msg, wParam, lParam);
    *result = TRUE;
    return TRUE;
  }
  return CHelpDialog::OnMessage(msg, wParam, lParam, result);
}

// ---- Choice dialog ---------------------------------------------------------------------------------

std::string ChoiceText::Resolve() const { return m_id != 0 ? LoadText(m_id) : m_text; }

// The texts are resolved to strings here, so the ChoiceText arguments are not needed afterwards.
// The help table is kept by pointer and must outlive the dialog.
CChoiceDialog::CChoiceDialog(const ChoiceText& text, const ChoiceText& caption, const ChoiceText& buttons,
                             int iconStyle, int defaultIndex, int cancelIndex, HelpPair* helpTable, CWnd* parent)
    : CHelpDialog("LISDORN_CHOICE_DLG", parent),
      m_message(text.Resolve()),
      m_caption(caption.Resolve()),
      m_iconStyle(iconStyle),
      m_defaultIndex(defaultIndex),
      m_cancelIndex(cancelIndex),
      m_helpTable(helpTable) {
  const std::string list = buttons.Resolve();
  size_t start = 0;
  // "Yes\nNo" is cut at 3 into "Yes", then start moves to 4 and the rest gives "No". A newline at
  // the very end adds no button, but two in a row produce one with an empty label.
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    m_buttonTexts.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  // The interface font of the bars, 10 pixels high and of normal weight.
  LOGFONT lf{};
  // A negative height asks for the height of the characters themselves; a positive one would mean
  // the whole cell, including internal leading.
  lf.lfHeight = -10;
  lf.lfWeight = FW_NORMAL;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Sans Serif");
  m_faceName = lf.lfFaceName;
  m_font = CreateFontIndirect(&lf);
}

CChoiceDialog::~CChoiceDialog() {
  // WM_SETFONT does not hand over ownership, so the font belongs to this object and must last as
  // long as the controls that use it.
  if (m_font != nullptr) DeleteObject(m_font);
}

INT_PTR CChoiceDialog::Run() {
  // With no buttons nothing is shown, and the answer is the cancel index or, failing that, 0.
  if (m_buttonTexts.empty()) return m_cancelIndex >= 0 ? m_cancelIndex : 0;
  // The template of an empty pop-up dialog; the window makes its controls itself.
  m_template.name = m_templateName.c_str();
  // Position and size here are placeholders; Layout sets the real ones once the texts can be
  // measured.
  m_template.x = 0;
  m_template.y = 0;
  m_template.cx = 100;
  m_template.cy = 100;
  m_template.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CONTEXTHELP;
  // The template holds pointers into this object's strings, so those members must not change while
  // DoModal runs.
  m_template.caption = m_caption.c_str();
  m_template.fontSize = 10;
  m_template.fontFace = m_faceName.c_str();
  m_template.controls = nullptr;
  m_template.count = 0;
  m_indirectTemplate = &m_template;
  INT_PTR result = DoModal();
  m_indirectTemplate = nullptr;
  // A negative result means the dialog could not be shown or OnInitDialog gave up with -1. It is
  // reported as 2, the value of IDCANCEL.
  return result < 0 ? 2 : result;
}

BOOL CChoiceDialog::OnInitDialog() {
  // The help table's first pairs name the buttons, one pair per button.
  if (m_helpTable != nullptr) {
    // This writes into the caller's table. With three buttons, the first three pairs receive
    // kFirstButtonId, kFirstButtonId + 1 and kFirstButtonId + 2. The loop also stops at the
    // closing pair of zeros, which must survive because AnchorForControl needs it to find the end.
    HelpPair* pair = m_helpTable;
    for (size_t i = 0; i < m_buttonTexts.size() && (pair->controlId != 0 || pair->topicId != 0); ++i, ++pair)
      pair->controlId = static_cast<DWORD>(kFirstButtonId + i);
  }
  SetWindowText(m_hWnd, m_caption.c_str());
  const char* iconName = m_iconStyle == MB_ICONHAND          ? IDI_HAND
                         : m_iconStyle == MB_ICONQUESTION    ? IDI_QUESTION
                         : m_iconStyle == MB_ICONEXCLAMATION ? IDI_EXCLAMATION
                         : m_iconStyle == MB_ICONASTERISK    ? IDI_ASTERISK
                                                             : nullptr;
  // The control is created even if the style names no icon; it then stays empty, but Layout still
  // reserves its space. All controls start with no size.
  m_icon = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_ICON, 0, 0, 0, 0, m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(0xFFFF)), nullptr, nullptr);
  m_textStatic = CreateWindowEx(0, "STATIC", m_message.c_str(), WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX,
                                0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(0xFFFF)), nullptr, nullptr);
  if (m_icon == nullptr || m_textStatic == nullptr) {
    EndDialog(-1);
    return FALSE;
  }
  if (iconName != nullptr) ::SendMessage(m_icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, iconName)), 0);
  ::SendMessage(m_textStatic, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), 0);
  for (size_t i = 0; i < m_buttonTexts.size(); ++i) {
    // WS_GROUP on the first button begins a new group, so the arrow keys move among the buttons
    // and not into the static controls.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (static_cast<int>(i) == m_defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND button = CreateWindowEx(0, "BUTTON", m_buttonTexts[i].c_str(), style, 0, 0, 0, 0, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstButtonId + i)), nullptr, nullptr);
    if (button == nullptr) {
      EndDialog(-1);
      return FALSE;
    }
    ::SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), 0);
    // The order matters: position i here matches m_buttonTexts, the control id kFirstButtonId + i
    // and the index finally returned.
    m_buttons.push_back(button);
  }
  if (m_defaultIndex >= 0 && m_defaultIndex < static_cast<int>(m_buttons.size()))
    ::SendMessage(m_hWnd, DM_SETDEFID, static_cast<WPARAM>(kFirstButtonId + m_defaultIndex), 0);
  // Needs the icon, the text and all buttons to exist already, since it moves each of them.
  Layout();
  // The base class switches DS_CONTEXTHELP on, so it must run before the style is removed below.
  CHelpDialog::OnInitDialog();
  // Without a help table the dialog offers no help.
  if (m_helpTable == nullptr) SetWindowLong(m_hWnd, GWL_STYLE, GetWindowLong(m_hWnd, GWL_STYLE) & ~DS_CONTEXTHELP);
  if (m_defaultIndex >= 0 && m_defaultIndex < static_cast<int>(m_buttons.size())) {
    ::SetFocus(m_buttons[static_cast<size_t>(m_defaultIndex)]);
    // FALSE keeps the dialog manager from moving the focus to the first tab stop; returning TRUE
    // at the end lets it do so.
    return FALSE;  // the focus is set
  }
  return TRUE;
}

// Measures the texts in the dialog's font, derives the window width from them, then places icon
// and message side by side with a centred row of buttons below. The margin m is half an icon's
// width.
void CChoiceDialog::Layout() {
  HDC dc = GetDC(m_hWnd);
  HGDIOBJ old = SelectObject(dc, m_font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  const int h = tm.tmHeight;
  const int buttonHeight = h * 14 / 8;
  const int iconWidth = GetSystemMetrics(SM_CXICON), iconHeight = GetSystemMetrics(SM_CYICON);
  const int m = iconWidth / 2;
  auto width = [dc](const std::string& text, UINT format) {
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only computes the rectangle; nothing is drawn.
    DrawText(dc, text.c_str(), -1, &r, format | DT_CALCRECT | DT_SINGLELINE);
    return static_cast<int>(r.right - r.left);
  };
  const int pad = width("XXX", DT_NOPREFIX);
  std::vector<int> buttonWidths;
  int row = m;
  for (const std::string& text : m_buttonTexts) {
    // Format 0 leaves prefix handling on, so an ampersand marking an access key adds no width. The
    // padding of three X's goes on both sides.
    buttonWidths.push_back(width(text, 0) + 2 * pad);
    row += buttonWidths.back() + m;
  }
  const int textWidth = width(m_message, DT_NOPREFIX | DT_EXPANDTABS);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  // A long message is wrapped into lines of a readable length (about 64 characters), and never
  // wider than five eighths of the screen.
  const int readable = 64 * std::max(1, static_cast<int>(tm.tmAveCharWidth)) + 3 * m + iconWidth;
  // With a 32-pixel icon, m is 16 and the fixed part 80. A 1000-pixel message on a 1920-pixel
  // screen, at 6 pixels a character, gives the smallest of 1080, 1200 and 464, so 464. A wider
  // caption or button row overrides that limit.
  const int W = std::max({std::min({textWidth + 3 * m + iconWidth, screenWidth * 5 / 8, readable}), width(m_caption, DT_NOPREFIX), row});
  // The width is kept at 1 or more so that word wrapping has a real rectangle to work in; DrawText
  // then extends the bottom to the height needed.
  RECT text{0, 0, std::max(1, W - 3 * m - iconWidth), 0};
  DrawText(dc, m_message.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  const int textHeight = static_cast<int>(text.bottom - text.top);
  // The earlier font goes back in before the device context is released, so m_font is not left
  // selected.
  SelectObject(dc, old);
  ReleaseDC(m_hWnd, dc);

  ::MoveWindow(m_icon, m, m, iconWidth, iconHeight, TRUE);
  ::MoveWindow(m_textStatic, 2 * m + iconWidth, m, W - 3 * m - iconWidth, textHeight, TRUE);
  const int top = 2 * m + std::max(textHeight, iconHeight);
  // The row includes a margin at each end, which 2 * m takes out again. With W 464, m 16 and
  // buttons of 60 and 50, row is 158 and x is 169; the buttons end at 295, leaving 169 on the
  // right too.
  int x = (2 * m + W - row) / 2;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    ::MoveWindow(m_buttons[i], x, top, buttonWidths[i], buttonHeight, TRUE);
    x += buttonWidths[i] + m;
  }
  // Three margins: above the message, between message and buttons, and below the buttons.
  const int clientHeight = 3 * m + std::max(textHeight, iconHeight) + buttonHeight;
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  ::MoveWindow(m_hWnd, (screenWidth - W) / 2, (screenHeight - clientHeight) / 2, W, clientHeight, TRUE);
}

BOOL CChoiceDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    // The id range maps straight back to a button index; clicks from other ids go on to the base
    // class.
    if (id >= kFirstButtonId && id < kFirstButtonId + static_cast<int>(m_buttons.size())) {
      EndDialog(id - kFirstButtonId);
      *result = TRUE;
      return TRUE;
    }
  }
  return CHelpDialog::OnMessage(msg, wParam, lParam, result);
}

// With a cancel index, closing the dialog gives the same result as clicking that button.
void CChoiceDialog::OnCancel() {
  if (m_cancelIndex >= 0) EndDialog(m_cancelIndex);
  else CHelpDialog::OnCancel();  // IDCANCEL, 2
}

// Does not return until the dialog closes, and gives the index of the chosen button, counted from
// 0.
int ShowChoiceDialog(const ChoiceText& text, const ChoiceText& caption, const ChoiceText& buttons, int iconStyle,
                     int defaultIndex, int cancelIndex, HelpPair* helpTable, CWnd* parent) {
  CChoiceDialog dialog(text, caption, buttons, iconStyle, defaultIndex, cancelIndex, helpTable, parent);
  return static_cast<int>(dialog.Run());
}

}  // namespace lsd
