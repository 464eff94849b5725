// Every dialog template of one program's resource scripts is opened offscreen, and every control
// that shows a text (static texts, push buttons, check boxes, radio buttons, group boxes) is
// measured in the dialog's own font against its rectangle: a text that does not fit is clipped
// for the user. Such a control also keeps some room to the dialog's border. The program is named at build time; its scripts give the template names.
#include <gtest/gtest.h>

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

}  // namespace
