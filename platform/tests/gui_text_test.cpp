// Text of any script crosses the layer as UTF-8: dialog fields read through the data exchange,
// window texts, list and combo box items, the clipboard, bounded copies that never cut a character,
// and text kept from before in Windows-1252, which reads as its characters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QString>

#include <cstring>
#include <string>
#include <vector>

#include "platform/framework.h"
#include "platform/testkit.h"
#include "platform/winexport.h"
#include "platform/wintext.h"
#include "platform/winuser.h"

namespace {

// Texts of several scripts: Greek, CJK, an emoji past U+FFFF, Latin with accents and signs that
// Windows-1252 holds, and all of them at once.
struct Script {
  const char* name;
  std::string text;  // UTF-8
};
const std::vector<Script> kScripts = {
    {"Greek", "Ωμέγα αβγ"},
    {"CJK", "中文 日本語 한국어"},
    {"Emoji", "😀 R9 {2k*(1+a)}"},
    {"Western", "café naïve über € “quoted” – ±5%"},
    {"Mixed", "Ωμü中😀"},
};

std::u16string Utf16(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String(); }

std::u16string WideItemText(HWND dialog, int id) {
  std::vector<std::uint16_t> buffer(256, 0);
  GetDlgItemTextW(dialog, id, buffer.data(), static_cast<int>(buffer.size()));
  return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()));
}

// A dialog of the test resources whose name field is exchanged with a string.
class NameDialog : public CDialog {
 public:
  NameDialog() : CDialog("NAME_DLG", nullptr) {}
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 101, name); }
  std::string name;
};

class GuiTextTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::testkit::SetHook(nullptr); }
};

// What the user types into a dialog field (set here as the toolkit's own text, as the keyboard
// gives it) is what the program reads through the data exchange, and what the program puts there
// is what the field shows.
TEST_F(GuiTextTest, DialogFieldsGiveAndShowTextOfEveryScript) {
  for (const Script& s : kScripts) {
    SCOPED_TRACE(s.name);
    plat::testkit::SetHook([&s](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind != "dialog") return std::nullopt;
      return "setw 101 " + s.text + "; press 1";
    });
    NameDialog typed;
    ASSERT_EQ(typed.DoModal(), IDOK);
    EXPECT_EQ(typed.name, s.text);

    // The program's text shown in the field: the field holds the same characters.
    HWND dlg = CreateDialogParam(nullptr, "NAME_DLG", nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dlg, nullptr);
    SetDlgItemText(dlg, 101, s.text.c_str());
    EXPECT_EQ(WideItemText(dlg, 101), Utf16(s.text));
    char back[256];
    GetDlgItemText(dlg, 101, back, sizeof back);
    EXPECT_EQ(std::string(back), s.text);
    DestroyWindow(dlg);
  }
}

// List and combo box items, window captions, the clipboard's text: every script in, the same out.
TEST_F(GuiTextTest, ItemsCaptionsAndTheClipboardKeepTextOfEveryScript) {
  HWND dlg = CreateDialogParam(nullptr, "NAME_DLG", nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dlg, nullptr);
  HWND list = GetDlgItem(dlg, 105), combo = GetDlgItem(dlg, 107);
  for (const Script& s : kScripts) {
    SCOPED_TRACE(s.name);
    char buffer[256];
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
    ASSERT_GE(at, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0), static_cast<LRESULT>(s.text.size()));
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(std::string(buffer), s.text);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s.text.c_str())), at);

    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
    SendMessage(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(std::string(buffer), s.text);

    SetWindowText(dlg, s.text.c_str());
    GetWindowText(dlg, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), s.text);

    ASSERT_TRUE(PutTextOnClipboard(dlg, s.text.c_str()));
    EXPECT_EQ(TextOnClipboard(), s.text);
    EXPECT_EQ(QApplication::clipboard()->text().toStdU16String(), Utf16(s.text));
  }
  DestroyWindow(dlg);
}

// A text in a buffer too small for it is cut between characters, never inside one.
TEST_F(GuiTextTest, ABoundedCopyCutsBetweenCharacters) {
  HWND dlg = CreateDialogParam(nullptr, "NAME_DLG", nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dlg, nullptr);
  struct Case {
    std::string text;
    int size;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Ωμέγα", 6, "Ωμ"},      // 2 bytes each: room for 5 takes two
      {"Ωμέγα", 7, "Ωμέ"},     // room for 6: three
      {"中文字", 6, "中"},      // 3 bytes each: room for 5 takes one
      {"a😀b", 5, "a"},        // the emoji's 4 bytes do not fit in 4 after the a
      {"a😀b", 6, "a😀"},
      {"caf\xE9!", 5, "caf"},  // an old byte is its character: é, two bytes in UTF-8
      {"caf\xE9!", 6, "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.size));
    SetDlgItemText(dlg, 101, c.text.c_str());
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    GetDlgItemText(dlg, 101, buffer, c.size);
    EXPECT_EQ(std::string(buffer), c.expected);
  }
  DestroyWindow(dlg);
}

// Text kept from before in Windows-1252 (a stray byte that begins no UTF-8 character) shows as its
// character and reads back as that character in UTF-8: nothing written before is lost.
TEST_F(GuiTextTest, OldWindows1252TextShowsAsItsCharacters) {
  HWND dlg = CreateDialogParam(nullptr, "NAME_DLG", nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dlg, nullptr);
  const struct {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"caf\xE9 na\xEFve \xFC" "ber", "café naïve über"},
      {"\x80 10 \x96 20 \x93q\x94", "€ 10 – 20 “q”"},
      {"\xB5" "F and 2\xB0" "C", "µF and 2°C"},
      {"UTF-8 \xCE\xA9 beside 1252 \xE9", "UTF-8 Ω beside 1252 é"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    SetDlgItemText(dlg, 101, c.bytes);
    EXPECT_EQ(WideItemText(dlg, 101), Utf16(c.utf8));
    char back[64];
    GetDlgItemText(dlg, 101, back, sizeof back);
    EXPECT_EQ(std::string(back), c.utf8);
  }
  DestroyWindow(dlg);
}

}  // namespace
