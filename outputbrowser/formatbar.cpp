// The format bar: the font name and size boxes, which show the selection's character format and send
// a changed face or size to the frame (which passes it to the view), and the buttons of the
// character and paragraph commands; and the colour popup of the Color button.
#include <cstdlib>
#include <cstring>
#include <map>

#include "outputbrowser/browser.h"

namespace lsd {

namespace {
constexpr int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

std::string BoxText(HWND box) {
  char text[256] = "";
  GetWindowText(box, text, sizeof text);
  return text;
}

// Shows a text in a box: its list entry chosen when it has one, else typed into the edit field.
void ShowInBox(HWND box, const std::string& text) {
  if (BoxText(box) == text) return;
  const LRESULT index = text.empty() ? CB_ERR : ::SendMessage(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                              reinterpret_cast<LPARAM>(text.c_str()));
  if (index != CB_ERR) {
    ::SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  } else {
    ::SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ::SetWindowText(box, text.c_str());
  }
}

// An owner-drawn entry's background in that colour, framed with dots when it has the focus.
void DrawEntryBackground(const DRAWITEMSTRUCT* dis, COLORREF color) {
  HDC dc = dis->hDC;
  const RECT r = dis->rcItem;
  HBRUSH back = CreateSolidBrush(color);
  FillRect(dc, &r, back);
  DeleteObject(back);
  if (dis->itemState & ODS_FOCUS) {
    HGDIOBJ oldPen = SelectObject(dc, CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT)));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    DeleteObject(SelectObject(dc, oldPen));
  }
}

// The chosen list entry into the edit field (a change of choice comes before the field follows).
void TakeChosenEntry(HWND box) {
  const LRESULT index = ::SendMessage(box, CB_GETCURSEL, 0, 0);
  char entry[256] = "";
  if (index != CB_ERR) ::SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry));
  if (entry[0] != '\0') ::SetWindowText(box, entry);
}

// The size typed into the size box in twips, -1 when it is empty; a text that is no number or a
// size out of range is told and gives -2.
int CheckedTypedSize(HWND box) {
  const int twips = ParseSizeText(BoxText(box).c_str());
  if (twips == -1) return -1;
  if (twips == -2) {
    AppMessageBox(LoadText(120).c_str(), MB_OK | MB_ICONINFORMATION);
    return -2;
  }
  if (twips < 20 || twips > 32760) {
    AppMessageBox(LoadText(121).c_str(), MB_OK | MB_ICONINFORMATION);
    return -2;
  }
  return twips;
}
// Collects the fonts the screen offers for the font list: outline fonts flagged TrueType, bitmap
// fonts left out (they show at their own sizes only), as are Macintosh character sets and the
// vertical-writing faces whose names begin with an at sign.
int CollectFont(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data) {
  if ((type & RASTER_FONTTYPE) || font->lfCharSet == MAC_CHARSET || font->lfFaceName[0] == '@') return 1;
  const auto* extended = reinterpret_cast<const ENUMLOGFONTEX*>(font);
  FontItem item;
  item.face = font->lfFaceName;
  item.script = extended->elfScript;
  item.charset = font->lfCharSet;
  item.pitchAndFamily = font->lfPitchAndFamily;
  item.flags = (type & TRUETYPE_FONTTYPE) ? kFontTrueType : 0;
  reinterpret_cast<std::vector<FontItem>*>(data)->push_back(item);
  return 1;
}
}  // namespace

std::vector<std::string> FontListTexts(const std::vector<FontItem>& items) {
  std::map<std::string, int> count;
  for (const FontItem& item : items) ++count[item.face];
  std::vector<std::string> texts;
  for (const FontItem& item : items) {
    std::string text = item.face;
    if (count[item.face] > 1 && !item.script.empty()) text += " (" + item.script + ")";
    texts.push_back(text);
  }
  return texts;
}

std::string FormatSizeText(int twips) {
  if (twips < 0) return "";
  const long halfPoints = (twips + 5) / 10;
  char text[32];
  if (halfPoints % 2 == 0) std::snprintf(text, sizeof text, "%ld", halfPoints / 2);
  else std::snprintf(text, sizeof text, "%.1f", halfPoints * 0.5);
  return text;
}

int ParseSizeText(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '\0') return -1;
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  if (end == text) return -2;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return -2;
  if (!(number >= 0)) return 0;
  if (number > 1e6) return 32767 * 20;  // far above any valid size; no overflow
  return static_cast<int>(number * 20);
}

CColorMenu::CColorMenu() {
  if (!CreatePopupMenu()) return;
  for (UINT command = 32782; command <= 32798; ++command)
    AppendMenu(MF_OWNERDRAW, command, reinterpret_cast<const char*>(static_cast<UINT_PTR>(command)));
}

void CColorMenu::MeasureItem(MEASUREITEMSTRUCT* mis) {
  const std::string name = LoadText(static_cast<UINT>(mis->itemData));
  SIZE size{0, 0};
  // Measured in the font the menu draws its items with.
  if (HDC dc = CreateCompatibleDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32(dc, name.c_str(), static_cast<int>(name.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  mis->itemWidth = static_cast<UINT>(std::max<LONG>(size.cx, 0) + 50);
  mis->itemHeight = static_cast<UINT>(std::max<LONG>(size.cy, 0));
}

void CColorMenu::DrawItem(DRAWITEMSTRUCT* dis) {
  HDC dc = dis->hDC;
  const RECT r = dis->rcItem;
  const UINT command = static_cast<UINT>(dis->itemData);
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  DrawEntryBackground(dis, selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(dc));
  const COLORREF oldText = selected ? SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT)) : CLR_INVALID;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const std::string name = LoadText(command);
  TextOut(dc, r.left + 50, r.top, name.c_str(), static_cast<int>(name.size()));
  SetBkMode(dc, oldMode);
  if (oldText != CLR_INVALID) SetTextColor(dc, oldText);
  // The swatch, outlined with the current pen.
  HBRUSH swatch = CreateSolidBrush(ColorFromCommand(command));
  HGDIOBJ oldBrush = SelectObject(dc, swatch);
  Rectangle(dc, r.left + 5, r.top + 2, r.left + 45, r.bottom - 2);
  SelectObject(dc, oldBrush);
  DeleteObject(swatch);
}

FormatBarImages FormatBarImagesFor(int pixelsPerInch) {
  if (pixelsPerInch >= 120) return FormatBarImages{141, 24, 31, 30};
  return FormatBarImages{139, 16, 23, 22};
}

BOOL CFormatBar::Create(CFrameWnd* frame) {
  RECT r{0, 0, 0, 0};
  if (!CreateEx(0, "LisdornFormatBar", LoadText(167).c_str(), WS_CHILD | WS_VISIBLE, r, frame, kFormatBarId)) return FALSE;
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  int charWidth = 7, charHeight = 16;
  if (HDC dc = GetDC(m_hWnd)) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    if (GetTextMetrics(dc, &tm)) {
      charWidth = std::max<int>(tm.tmAveCharWidth, 4);
      charHeight = std::max<int>(tm.tmHeight, 10);
    }
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
  }
  m_height = std::max(charHeight + 12, 28);
  m_fontItemHeight = std::max(15, charHeight);
  m_fontGlyphs = LoadBitmap(nullptr, MAKEINTRESOURCE(167));
  const int fontWidth = std::min(48 * charWidth, 220), sizeWidth = std::max(10 * charWidth, 56);
  const int boxTop = 2;
  HWND fontBox = CreateWindowEx(0, "COMBOBOX", "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_OWNERDRAWFIXED |
                                    CBS_HASSTRINGS | CBS_SORT | CBS_AUTOHSCROLL,
                                2, boxTop, fontWidth, 200, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFontBoxId)),
                                nullptr, nullptr);
  HWND sizeBox = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN,
                                fontWidth + 8, boxTop, sizeWidth, 200, m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kSizeBoxId)), nullptr, nullptr);
  if (fontBox == nullptr || sizeBox == nullptr) return FALSE;
  ::SendMessage(fontBox, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ::SendMessage(sizeBox, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ::SendMessage(fontBox, CB_LIMITTEXT, 32, 0);
  ::SendMessage(sizeBox, CB_LIMITTEXT, 4, 0);
  // The buttons after the boxes: the character effects and colour, the alignments and bullets, each
  // an image of the bar's bitmap in this order; their names are the tooltips.
  static const struct { UINT id; const char* text; } kButtons[] = {
      {32799, "Bold"}, {32800, "Italic"}, {32802, "Underline"}, {32801, "Color"}, {0, nullptr},
      {32803, "Align Left"}, {32804, "Center"}, {32805, "Align Right"}, {0, nullptr}, {32777, "Bullets"}};
  std::vector<TBBUTTON> buttons;
  int image = 0;
  for (const auto& b : kButtons) {
    TBBUTTON tb{};
    if (b.id == 0) {
      tb.fsStyle = TBSTYLE_SEP;
      tb.iString = -1;
    } else {
      tb.iBitmap = image++;
      tb.idCommand = static_cast<int>(b.id);
      tb.fsState = TBSTATE_ENABLED;
      tb.fsStyle = b.id == 32801 ? TBSTYLE_BUTTON : TBSTYLE_CHECK;
      tb.iString = reinterpret_cast<std::intptr_t>(b.text);
    }
    buttons.push_back(tb);
  }
  // The large images go with the large toolbar: both follow the desktop's dots per inch.
  const FormatBarImages images = FormatBarImagesFor(static_cast<int>(GetDpiForSystem()));
  m_buttons = CreateToolbarEx(m_hWnd, WS_CHILD | TBSTYLE_FLAT | CCS_NORESIZE, kFormatButtonsId, image, nullptr,
                              images.bitmap, nullptr, 0, 0, 0, images.imageSize, images.imageSize, sizeof(TBBUTTON));
  if (m_buttons == nullptr) return FALSE;
  // Images only: the names stay as the tooltips.
  ::SendMessage(m_buttons, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
  ::SendMessage(m_buttons, TB_SETBUTTONSIZE, 0, MAKELONG(images.buttonWidth, images.buttonHeight));
  ::SendMessage(m_buttons, TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  ::ShowWindow(m_buttons, SW_SHOW);
  m_height = std::max(m_height, images.buttonHeight + 4);
  const int buttonsLeft = fontWidth + sizeWidth + 16;
  ::MoveWindow(m_buttons, buttonsLeft, 0, 520, m_height, TRUE);
  FillFonts();
  // The font list follows the printer: the bar is told of its changes.
  BrowserApp()->AddNoticeWindow(m_hWnd);
  return TRUE;
}

void GiveKeyboardToText(const CWnd* bar) {
  CFrameWnd* frame = bar->GetParentFrame();
  CView* view = frame != nullptr ? frame->GetActiveView() : nullptr;
  if (view == nullptr)
    if (auto* main = dynamic_cast<CFrameWnd*>(TheMainWindow())) view = main->GetActiveView();
  if (view != nullptr && view->m_hWnd != nullptr) view->SetFocus();
}

void CFormatBar::Notify(UINT code, FormatBarNotify* note) {
  note->hdr.hwndFrom = m_hWnd;
  note->hdr.idFrom = kFormatBarId;
  note->hdr.code = code;
  if (HWND owner = ::GetParent(m_hWnd)) ::SendMessage(owner, WM_NOTIFY, kFormatBarId, reinterpret_cast<LPARAM>(note));
}

CFormatBar::~CFormatBar() {
  if (m_fontGlyphs != nullptr) DeleteObject(m_fontGlyphs);
}

void CFormatBar::FillFonts() {
  HWND box = FontBox();
  const std::string shown = BoxText(box);
  ::SendMessage(box, CB_RESETCONTENT, 0, 0);
  m_fontItems.clear();
  // The documents' text is in the Western code page, so the faces are offered in their Western
  // script: an entry for another script could not show this text in that script.
  std::vector<FontItem> found;
  LOGFONT which{};
  which.lfCharSet = ANSI_CHARSET;
  if (HDC dc = GetDC(m_hWnd)) {
    EnumFontFamiliesEx(dc, &which, CollectFont, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(m_hWnd, dc);
  }
  const std::vector<std::string> texts = FontListTexts(found);
  for (size_t i = 0; i < found.size(); ++i) {
    m_fontItems.push_back(std::make_unique<FontItem>(found[i]));
    const LRESULT index = ::SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i].c_str()));
    if (index >= 0)
      ::SendMessage(box, CB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(m_fontItems.back().get()));
  }
  // What the box showed comes back: the first entry that begins with it, or the text itself.
  const LRESULT again = shown.empty() ? CB_ERR : ::SendMessage(box, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                                                reinterpret_cast<LPARAM>(shown.c_str()));
  if (again != CB_ERR) ::SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(again), 0);
  else ::SetWindowText(box, shown.c_str());
}

const FontItem* CFormatBar::FontEntry(int index) const {
  const LRESULT data = ::SendMessage(FontBox(), CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  if (data == CB_ERR || data == 0) return nullptr;
  // Only an item of this list: the data is checked against the items the bar owns.
  for (const auto& item : m_fontItems)
    if (reinterpret_cast<LRESULT>(item.get()) == data) return item.get();
  return nullptr;
}

void CFormatBar::DrawFontEntry(const DRAWITEMSTRUCT* dis) {
  HDC dc = dis->hDC;
  const RECT r = dis->rcItem;
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  DrawEntryBackground(dis, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (static_cast<int>(dis->itemID) < 0) return;
  const FontItem* item = FontEntry(static_cast<int>(dis->itemID));
  if (item != nullptr && (item->flags & (kFontTrueType | kFontDevice)) && m_fontGlyphs != nullptr) {
    if (HDC glyphs = CreateCompatibleDC(dc)) {
      HGDIOBJ old = SelectObject(glyphs, m_fontGlyphs);
      BitBlt(dc, r.left, r.top, 16, 15, glyphs, (item->flags & kFontTrueType) ? 16 : 0, 0, SRCAND);
      SelectObject(glyphs, old);
      DeleteDC(glyphs);
    }
  }
  char text[256] = "";
  if (::SendMessage(FontBox(), CB_GETLBTEXTLEN, dis->itemID, 0) < static_cast<LRESULT>(sizeof text))
    ::SendMessage(FontBox(), CB_GETLBTEXT, dis->itemID, reinterpret_cast<LPARAM>(text));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TextOut(dc, r.left + 22, r.top, text, static_cast<int>(std::strlen(text)));
  SetBkMode(dc, oldMode);
}

void CFormatBar::ShowFace(const std::string& face) {
  HWND box = FontBox();
  // The first entry of exactly this face (an entry may name its script after the face).
  if (!face.empty()) {
    const LRESULT count = ::SendMessage(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const FontItem* item = FontEntry(static_cast<int>(i));
      if (item == nullptr || item->face != face) continue;
      if (::SendMessage(box, CB_GETCURSEL, 0, 0) != i) ::SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
  ShowInBox(box, face);
}

void CFormatBar::FillSizes() {
  HWND box = SizeBox();
  const std::string shown = BoxText(box);
  ::SendMessage(box, CB_RESETCONTENT, 0, 0);
  // Every face this system offers is scalable: the standard sizes.
  if (!BoxText(FontBox()).empty())
    for (int points : kStandardSizes) {
      char text[8];
      std::snprintf(text, sizeof text, "%d", points);
      ::SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
  ::SetWindowText(box, shown.c_str());
}

void CFormatBar::ShowSize(int twips) {
  ShowInBox(SizeBox(), FormatSizeText(twips));
  if (twips >= 0) m_lastSize = twips;
}

void CFormatBar::SyncBoxes() {
  FormatBarNotify note;
  Notify(FORMATBAR_GETFORMAT, &note);
  ShowFace((note.mask & kFormatFace) ? note.face : "");
  ShowSize((note.mask & kFormatSize) ? note.twips : -1);
}

void CFormatBar::Update(CFrameWnd* frame) {
  if (m_hWnd == nullptr) return;
  for (UINT id : {32799u, 32800u, 32802u, 32801u, 32803u, 32804u, 32805u, 32777u}) {
    CCmdUI ui(id);
    frame->OnCmdMsg(id, &ui);
    // Only what changed: each change lays the strip out again.
    const bool enabled = ui.m_handled && ui.m_enabled, checked = ui.m_check > 0;
    if ((::SendMessage(m_buttons, TB_ISBUTTONENABLED, id, 0) == TRUE) != enabled)
      ::SendMessage(m_buttons, TB_ENABLEBUTTON, id, MAKELPARAM(enabled ? 1 : 0, 0));
    if ((::SendMessage(m_buttons, TB_ISBUTTONCHECKED, id, 0) == TRUE) != checked)
      ::SendMessage(m_buttons, TB_CHECKBUTTON, id, MAKELPARAM(checked ? 1 : 0, 0));
  }
  // What the user is typing into a box is not overwritten.
  HWND focus = GetFocus();
  HWND fontBox = FontBox(), sizeBox = SizeBox();
  const bool inBox = focus != nullptr && (focus == fontBox || focus == sizeBox || ::GetParent(focus) == fontBox ||
                                          ::GetParent(focus) == sizeBox);
  if (!inBox) SyncBoxes();
}

bool CFormatBar::CommitFace() {
  HWND box = FontBox();
  std::string text = BoxText(box);
  if (!text.empty()) {
    const LRESULT index = ::SendMessage(box, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (index != CB_ERR) {
      char entry[256] = "";
      ::SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry));
      // A typed beginning takes the whole name of the first face that starts with it; an entry
      // names its face (without a script after it).
      if (std::strlen(entry) > 0) text = entry;
      ::SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      if (const FontItem* item = FontEntry(static_cast<int>(index)); item != nullptr && text == entry) text = item->face;
    }
  }
  if (text.empty()) return false;
  FormatBarNotify note;
  note.mask = kFormatFace;
  std::snprintf(note.face, sizeof note.face, "%s", text.c_str());
  Notify(FORMATBAR_SETFORMAT, &note);
  return true;
}

bool CFormatBar::CommitSize() {
  const int twips = CheckedTypedSize(SizeBox());
  if (twips < 0) return false;
  m_lastSize = twips;
  FormatBarNotify note;
  note.mask = kFormatSize;
  note.twips = twips;
  Notify(FORMATBAR_SETFORMAT, &note);
  return true;
}

LRESULT CFormatBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  CBrowserApp* app = BrowserApp();
  if (app != nullptr && msg == app->m_printerMessage) {
    FillFonts();
    return 0;
  }
  if (msg == WM_DESTROY && app != nullptr) app->RemoveNoticeWindow(m_hWnd);
  if (msg == WM_SETFOCUS) {
    // A click on the bar (between or on its buttons) leaves the keyboard with the text.
    GiveKeyboardToText(this);
    return 0;
  }
  if (msg == WM_HELPHITTEST) {
    // The two boxes by their ids (the buttons answer for themselves); 0 elsewhere on the bar.
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ClientToScreen(m_hWnd, &at);
    for (HWND box : {FontBox(), SizeBox()}) {
      RECT r;
      if (box != nullptr && ::GetWindowRect(box, &r) && at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom)
        return static_cast<LRESULT>(HID_BASE_RESOURCE + static_cast<UINT>(::GetDlgCtrlID(box)));
    }
    return 0;
  }
  if (msg == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    HWND from = reinterpret_cast<HWND>(lParam);
    if (from == m_buttons) {
      // The buttons are the frame's commands.
      if (HWND owner = ::GetParent(m_hWnd)) ::SendMessage(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
      return 0;
    }
    if (id == kFontBoxId && (code == CBN_KILLFOCUS || code == CBN_SELCHANGE)) {
      // The chosen entry, not the edit field's text before the choice.
      if (code == CBN_SELCHANGE) TakeChosenEntry(from);
      CommitFace();
      return 0;
    }
    if (id == kSizeBoxId && code == CBN_SELCHANGE) {
      TakeChosenEntry(from);
      CommitSize();
      return 0;
    }
    if ((id == kFontBoxId || id == kSizeBoxId) && (code == CBN_SELENDOK || code == CBN_SELENDCANCEL)) {
      // Enter in a box's field: done with the box, the keyboard back to the text (leaving the box
      // sends what it holds). Escape first shows the selection's format again, so nothing is sent.
      if (code == CBN_SELENDCANCEL) SyncBoxes();
      GiveKeyboardToText(this);
      return 0;
    }
    if ((id == kFontBoxId || id == kSizeBoxId) && code == CBN_CLOSEUP) {
      // Done with the box: the text takes the keyboard again (leaving the box sends its value).
      GiveKeyboardToText(this);
      return 0;
    }
    if (id == kSizeBoxId && code == CBN_KILLFOCUS) {
      CommitSize();
      return 0;
    }
    if (id == kSizeBoxId && code == CBN_DROPDOWN) {
      const int typed = CheckedTypedSize(from);
      FillSizes();
      ShowSize(typed == -2 ? m_lastSize : typed);
      return 0;
    }
    return 0;
  }
  if (msg == WM_SIZE && m_buttons != nullptr) {
    // The button strip takes the rest of the bar, so the bar is one band across the frame.
    RECT strip, bar;
    GetWindowRect(m_buttons, &strip);
    GetWindowRect(m_hWnd, &bar);
    const int left = strip.left - bar.left;
    ::MoveWindow(m_buttons, left, 0, std::max(0, static_cast<int>(LOWORD(lParam)) - left), m_height, TRUE);
    return 0;
  }
  if (msg == WM_MEASUREITEM && lParam != 0) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (mis->CtlType == ODT_COMBOBOX && mis->CtlID == kFontBoxId) {
      RECT box{0, 0, 0, 0};
      ::GetClientRect(FontBox(), &box);
      mis->itemWidth = static_cast<UINT>(box.right - box.left);
      mis->itemHeight = static_cast<UINT>(m_fontItemHeight);
      return TRUE;
    }
  }
  if (msg == WM_DRAWITEM && lParam != 0) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (dis->CtlType == ODT_COMBOBOX && dis->CtlID == kFontBoxId) {
      DrawFontEntry(dis);
      return TRUE;
    }
  }
  if (msg == WM_NOTIFY) {
    // Tooltips of the buttons: the frame answers them.
    if (HWND owner = ::GetParent(m_hWnd)) return ::SendMessage(owner, msg, wParam, lParam);
    return 0;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

SIZE CFormatBar::BarSize() const {
  if (m_hWnd == nullptr || m_buttons == nullptr) return SIZE{0, m_height};
  RECT strip, bar;
  ::GetWindowRect(m_buttons, &strip);
  ::GetWindowRect(m_hWnd, &bar);
  SIZE buttons{0, 0};
  ::SendMessage(m_buttons, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&buttons));
  return SIZE{strip.left - bar.left + buttons.cx, m_height};
}

}  // namespace lsd
