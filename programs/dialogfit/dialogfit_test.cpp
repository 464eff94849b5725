// Every dialog template of one program's resource scripts is opened offscreen, and every control
// that shows a text (static texts, push buttons, check boxes, radio buttons, group boxes) is
// measured in the dialog's own font against its rectangle: a text that does not fit is clipped
// for the user. Such a control also keeps some room to the dialog's border, and its words, drawn in
// the dialog's font and in the font of the message boxes, stay apart. The program is named at
// build time; its scripts give the template names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

#ifndef ORVANTIS_RC_SCRIPTS
#error "the build names the resource scripts"
#endif

#define ORV_CONCAT2(a, b) a##b
#define ORV_CONCAT(a, b) ORV_CONCAT2(a, b)
#define DIALOG_FIT_SUITE ORV_CONCAT(DialogFit_, ORVANTIS_PROGRAM_ID)

namespace {

// The templates a script defines, in order ("NAME DIALOG x, y, w, h" or DIALOGEX).
std::vector<std::string> TemplateNames() {
  std::vector<std::string> names;
  std::stringstream all(ORVANTIS_RC_SCRIPTS);
  std::string script;
  const std::regex header(R"(^\s*([A-Za-z_0-9]+)\s+DIALOG(EX)?\s)");
  while (std::getline(all, script, '|')) {
    std::ifstream in(script);
    EXPECT_TRUE(in.good()) << script;
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, header)) names.push_back(m[1]);
  }
  return names;
}

INT_PTR QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

LRESULT PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

bool Standard(const std::string& cls) {
  static const std::set<std::string> known = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR"};
  std::string u;
  for (char c : cls) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return known.count(u) || u.rfind("SYS", 0) == 0 || u.rfind("MSCTLS_", 0) == 0 || u.find("32") != std::string::npos;
}

// The text as drawn: "&&" is one ampersand, a single "&" marks the mnemonic and takes no room.
std::string Shown(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '&') {
      if (p[1] == '&') out += *++p;
      continue;
    }
    out += *p;
  }
  return out;
}

constexpr DWORD kSimpleStatic = 0x0B;  // SS_SIMPLE: one line, no wrapping

// Room a check box or radio button needs beside its text: the indicator and the gap after it.
constexpr int kIndicator = 20;
// A push button's frame and padding, and a group box's inset on each side of its title.
constexpr int kButtonPadding = 6;
constexpr int kGroupInset = 8;
// The least room, in dialog units, between a control that shows a text and the dialog's edges: a
// text closer than that seems to touch the window's border.
constexpr int kEdgeRoom = 4;

// The size of the surfaces the words are drawn on.
constexpr int kSurfaceWidth = 4000, kSurfaceHeight = 64;

// The least blank columns between two words drawn on one line: fewer, and the space between them
// is lost to the eye ("show the" reads "showthe").
constexpr int kWordGap = 2;

// The narrowest gap, in blank pixel columns, that a space between two words of the text leaves
// when the text is drawn in the font selected into dc (a memory context of at least the text's
// size of kSurfaceWidth x kSurfaceHeight); the word pair that has it goes to pair. -1 when the text
// has no such space.
int NarrowestWordGap(HDC dc, const std::string& text, std::string* pair) {
  SIZE all{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &all);
  RECT clear{0, 0, all.cx + 8, all.cy + 4};
  FillRect(dc, &clear, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  TextOut(dc, 4, 2, text.c_str(), static_cast<int>(text.size()));
  // Only the cleared corner the text is drawn in is looked at: it is copied out and read, not the
  // whole surface, which is many times its size.
  const int cornerWidth = std::min<int>(clear.right, kSurfaceWidth), cornerHeight = std::min<int>(clear.bottom, kSurfaceHeight);
  HDC corner = CreateCompatibleDC(dc);
  HBITMAP cornerBits = CreateCompatibleBitmap(dc, cornerWidth, cornerHeight);
  HGDIOBJ oldCornerBits = SelectObject(corner, cornerBits);
  BitBlt(corner, 0, 0, cornerWidth, cornerHeight, dc, 0, 0, SRCCOPY);
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  const bool read = plat::testkit::ReadDcPixels(corner, &width, &height, &pixels);
  SelectObject(corner, oldCornerBits);
  DeleteObject(cornerBits);
  DeleteDC(corner);
  if (!read) return -1;
  auto blank = [&](int x) {
    if (x < 0 || x >= width) return true;
    for (int y = 0; y < std::min(height, all.cy + 4); ++y)
      if (pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != RGB(255, 255, 255)) return false;
    return true;
  };
  int narrowest = -1;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != ' ' || text[i - 1] == ' ' || text[i + 1] == ' ') continue;
    SIZE before{0, 0}, through{0, 0};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(i), &before);
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(i + 1), &through);
    // The widest run of blank columns about the space's own columns.
    int widest = 0, run = 0;
    for (int x = 4 + before.cx - 2; x < 4 + through.cx + 2; ++x) {
      run = blank(x) ? run + 1 : 0;
      widest = std::max(widest, run);
    }
    if (narrowest < 0 || widest < narrowest) {
      narrowest = widest;
      const size_t from = text.rfind(' ', i - 1), to = text.find(' ', i + 1);
      *pair = text.substr(from == std::string::npos ? 0 : from + 1, (to == std::string::npos ? text.size() : to) - (from == std::string::npos ? 0 : from + 1));
    }
  }
  return narrowest;
}

TEST(DIALOG_FIT_SUITE, EveryControlTextFitsItsRectangle) {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return std::nullopt; });
  const std::vector<std::string> names = TemplateNames();
  ASSERT_FALSE(names.empty());
  std::vector<std::string> clipped;
  for (const std::string& name : names) {
    const plat::res::DialogDef* def = plat::res::FindDialog(name.c_str());
    ASSERT_NE(def, nullptr) << name;
    // Controls of the program's own classes become plain windows here: only their place counts.
    for (int i = 0; i < def->count; ++i) {
      const char* cls = def->controls[i].className;
      if (cls && !Standard(cls)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainWindowProc;
        wc.lpszClassName = cls;
        RegisterClass(&wc);
      }
    }
    HWND dialog = CreateDialog(nullptr, name.c_str(), nullptr, QuietProc);
    ASSERT_NE(dialog, nullptr) << name;
    // The dialog's own font: its face and points at the screen's 96 pixels per inch, the font
    // that the dialog units are taken from (checked below by the average character width).
    HDC dc = GetDC(dialog);
    LOGFONT lf{};
    lf.lfHeight = -static_cast<LONG>((def->fontSize > 0 ? def->fontSize : 8) * 96 / 72.0 + 0.5);
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", def->fontFace ? def->fontFace : "MS Sans Serif");
    HFONT font = CreateFontIndirect(&lf);
    ASSERT_NE(font, nullptr) << name;
    HGDIOBJ old = SelectObject(dc, font);
    // Surfaces to draw the words on: one in the dialog's font, one in the message boxes' font.
    HDC textDc = CreateCompatibleDC(nullptr), guiDc = CreateCompatibleDC(nullptr);
    HBITMAP textBits = CreateCompatibleBitmap(dc, kSurfaceWidth, kSurfaceHeight), guiBits = CreateCompatibleBitmap(dc, kSurfaceWidth, kSurfaceHeight);
    SelectObject(textDc, textBits);
    SelectObject(textDc, font);
    SelectObject(guiDc, guiBits);
    SelectObject(guiDc, GetStockObject(DEFAULT_GUI_FONT));
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE letters{0, 0};
    GetTextExtentPoint32(dc, alphabet, 52, &letters);
    RECT unit{0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    EXPECT_NEAR((letters.cx / 26 + 1) / 2, unit.right, 1) << name << ": the measuring font is not the dialog's";
    for (int i = 0; i < def->count; ++i) {
      const plat::res::ControlDef& c = def->controls[i];
      if (!c.className || !c.text || !c.text[0]) continue;
      std::string cls;
      for (const char* p = c.className; *p; ++p) cls += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
      const std::string text = Shown(c.text);
      if (text.empty()) continue;
      std::stringstream lines(text);
      for (std::string line; std::getline(lines, line);)
        for (HDC in : {textDc, guiDc}) {
          std::string pair;
          const int gap = NarrowestWordGap(in, line, &pair);
          if (gap < 0 || gap >= kWordGap) continue;
          std::ostringstream s;
          s << name << " control " << c.id << " \"" << c.text << "\": the words \"" << pair << "\" run together in "
            << (in == textDc ? "the dialog's font" : "the message boxes' font") << " (" << gap << " blank columns)";
          clipped.push_back(s.str());
        }
      if (c.x < kEdgeRoom || c.y < kEdgeRoom || c.x + c.cx > def->cx - kEdgeRoom || c.y + c.cy > def->cy - kEdgeRoom) {
        std::ostringstream s;
        s << name << " control " << c.id << " \"" << c.text << "\": at " << c.x << "," << c.y << " size " << c.cx << "x" << c.cy
          << " comes closer than " << kEdgeRoom << " dialog units to the border of " << def->cx << "x" << def->cy;
        clipped.push_back(s.str());
      }
      RECT r{c.x, c.y, c.x + c.cx, c.y + c.cy};
      MapDialogRect(dialog, &r);
      const int width = r.right - r.left, height = r.bottom - r.top;
      SIZE one{0, 0};
      GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &one);
      int needW = 0, needH = 0;
      if (cls == "BUTTON") {
        const DWORD type = c.style & 0xF;
        if ((type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) && (c.style & BS_MULTILINE)) {
          RECT calc{0, 0, width - kButtonPadding, 0};
          DrawText(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
          needW = calc.right - calc.left + kButtonPadding;
          needH = calc.bottom - calc.top;
        } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
          needW = one.cx + kButtonPadding;
          needH = one.cy;
        } else if (type == BS_GROUPBOX) {
          needW = one.cx + 2 * kGroupInset;
          needH = one.cy / 2;
        } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                   type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE) {
          needW = one.cx + kIndicator;
          needH = one.cy;
        } else {
          continue;
        }
      } else if (cls == "STATIC") {
        const DWORD type = c.style & 0x1F;
        if (type > SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != kSimpleStatic) continue;  // icons, frames
        if (type == SS_LEFTNOWORDWRAP || type == kSimpleStatic) {
          needW = one.cx;
          needH = one.cy;
        } else {
          // Wrapped at word breaks within the width: no word may be wider, and the lines must fit.
          RECT calc{0, 0, width, 0};
          DrawText(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
          needW = calc.right - calc.left;
          needH = calc.bottom - calc.top;
        }
      } else {
        continue;
      }
      if (needW > width || needH > height + 1) {
        std::ostringstream s;
        s << name << " control " << c.id << " \"" << c.text << "\": needs " << needW << "x" << needH << " (one line " << one.cx << "), has "
          << width << "x" << height << " (" << c.cx << "x" << c.cy << " dialog units)";
        clipped.push_back(s.str());
      }
    }
    DeleteDC(textDc);
    DeleteDC(guiDc);
    DeleteObject(textBits);
    DeleteObject(guiBits);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(dialog, dc);
    DestroyWindow(dialog);
  }
  std::string all;
  for (const std::string& s : clipped) all += s + "\n";
  EXPECT_TRUE(clipped.empty()) << clipped.size() << " clipped texts:\n" << all;
  plat::testkit::SetHook(nullptr);
}

// Whatever two letters or digits meet at a space, the space shows, in each font the program's
// dialogs are measured in and in the message boxes' and the system's font.
TEST(DIALOG_FIT_SUITE, EveryFontKeepsWordsApart) {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return std::nullopt; });
  std::vector<std::pair<std::string, HFONT>> fonts = {{"the message boxes' font", static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))},
                                                      {"the system font", static_cast<HFONT>(GetStockObject(SYSTEM_FONT))}};
  std::set<std::string> seen;
  for (const std::string& name : TemplateNames()) {
    const plat::res::DialogDef* def = plat::res::FindDialog(name.c_str());
    ASSERT_NE(def, nullptr) << name;
    const std::string face = def->fontFace ? def->fontFace : "MS Sans Serif";
    const int points = def->fontSize > 0 ? def->fontSize : 8;
    if (!seen.insert(face + " " + std::to_string(points)).second) continue;
    LOGFONT lf{};
    lf.lfHeight = -static_cast<LONG>(points * 96 / 72.0 + 0.5);
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face.c_str());
    fonts.emplace_back(face + " " + std::to_string(points) + " (" + name + ")", CreateFontIndirect(&lf));
    ASSERT_NE(fonts.back().second, nullptr) << name;
  }
  const std::string characters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bits = CreateCompatibleBitmap(screen, kSurfaceWidth, kSurfaceHeight);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBits = SelectObject(dc, bits);
  std::vector<std::string> joined;
  for (const auto& [what, font] : fonts) {
    HGDIOBJ old = SelectObject(dc, font);
    // One line for each last letter: words of two characters ending in it, the next word starting
    // with each of the characters in turn.
    for (char last : characters) {
      std::string line;
      for (char first : characters + characters[0]) line += std::string(line.empty() ? "" : " ") + first + last;
      std::string pair;
      const int gap = NarrowestWordGap(dc, line, &pair);
      if (gap < kWordGap) joined.push_back(what + ": \"" + pair + "\" (" + std::to_string(gap) + " blank columns)");
    }
    SelectObject(dc, old);
  }
  SelectObject(dc, oldBits);
  DeleteObject(bits);
  DeleteDC(dc);
  for (size_t i = 2; i < fonts.size(); ++i) DeleteObject(fonts[i].second);
  std::string all;
  for (const std::string& s : joined) all += s + "\n";
  EXPECT_TRUE(joined.empty()) << joined.size() << " word pairs run together:\n" << all;
  plat::testkit::SetHook(nullptr);
}

}  // namespace
