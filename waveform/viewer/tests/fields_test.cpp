/*
 * Checks how numeric dialog fields pass between an edit control and their structs, on a real
 * window holding one edit control. The tests put text in the control, raise its modified flag,
 * read it into a field and compare value and status. ReadDialogNumber and ReadDialogInteger return
 * 0 while that flag is clear.
 */
#include <gtest/gtest.h>

#include "platform/winuser.h"
#include "viewer/fields.h"
#include "viewer/text.h"

using namespace wv;

namespace {

class DialogFields : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "H5_FIELDS_TEST";
    RegisterClass(&wc);
    dialog = CreateWindowEx(0, "H5_FIELDS_TEST", "fields", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // For a child window the menu argument carries the control ID; 101 must match the first member
    // of the fields below.
    edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, dialog,
                          reinterpret_cast<HMENU>(static_cast<std::intptr_t>(101)), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
  }
  void TearDown() override { DestroyWindow(dialog); }
  // Text typed by the user: the control's modified flag is set.
  void Type(const char* text) {
    SetDlgItemText(dialog, 101, text);
    // Must follow the text change, because setting an edit control's text clears its modified
    // flag.
    SendDlgItemMessage(dialog, 101, EM_SETMODIFY, 1, 0);
  }
  HWND dialog = nullptr;
  HWND edit = nullptr;
};

TEST_F(DialogFields, NumbersAreReadOnlyWhenTouched) {
  NumberField f{101, 3, 0, 1, 42.0};
  SendDlgItemMessage(dialog, 101, EM_SETMODIFY, 0, 0);
  EXPECT_EQ(ReadDialogNumber(dialog, &f, 1), 0);
  EXPECT_EQ(f.value, 42.0);
  EXPECT_EQ(f.changed, 0);

  struct Case { const char* text; int result; double value; int changed; };
  // Empty text is accepted and unsets the value; "abc" also unsets it but returns -1 with changed
  // at 0.
  const Case cases[] = {{"4.7k", 1, 4700, 1}, {"", 1, UNSET_VALUE, 1}, {"abc", -1, UNSET_VALUE, 0}, {"2meg", 1, 2e6, 1}};
  for (const Case& c : cases) {
    Type(c.text);
    EXPECT_EQ(GetDialogNumber(dialog, &f), c.result) << c.text;
    EXPECT_EQ(f.value, c.value) << c.text;
    EXPECT_EQ(f.changed, c.changed) << c.text;
    EXPECT_EQ(SendDlgItemMessage(dialog, 101, EM_GETMODIFY, 0, 0), 0) << c.text;
  }

  f.value = 0.0047;
  ShowDialogNumber(dialog, &f);
  char text[32];
  GetDlgItemText(dialog, 101, text, sizeof text);
  EXPECT_STREQ(text, "4.7m");
  f.value = UNSET_VALUE;
  ShowDialogNumber(dialog, &f);
  GetDlgItemText(dialog, 101, text, sizeof text);
  EXPECT_STREQ(text, "");
}

TEST_F(DialogFields, IntegersTakeTheLeadingNumber) {
  IntegerField f{101, 1, 0, 5};
  struct Case { const char* text; int value; int hasValue; };
  // Too many digits clamp to the largest int with hasValue 0, while "x" counts as a present 0.
  const Case cases[] = {{"  -12abc", -12, 1}, {"x", 0, 1}, {"", 0, 0}, {"99999999999999", 2147483647, 0}};
  for (const Case& c : cases) {
    Type(c.text);
    EXPECT_EQ(ReadDialogInteger(dialog, &f), 1) << c.text;
    EXPECT_EQ(f.value, c.value) << c.text;
    EXPECT_EQ(f.hasValue, c.hasValue) << c.text;
  }
  // The last read in the loop cleared the flag.
  EXPECT_EQ(ReadDialogInteger(dialog, &f), 0);  // untouched since
}

}  // namespace
