// Dialog number and integer fields on real edit controls.
#include "core/dialogfields.h"

#include <gtest/gtest.h>

#include <string>

#include "core/strings.h"
#include "platform/winuser.h"

namespace {

// Drives number and integer fields through real edit controls and checks the text shown, the value
// read and the control's modified flag. The fixture creates a parent window with one edit control
// for each kind of field. Type plays the user by setting a text and raising the modified flag,
// Shown and Modified look at the control, and the field functions under test move data between it
// and the field structure. Steps within a test build on each other, since field and control keep
// their state.
constexpr int kNumberId = 101;
constexpr int kIntegerId = 102;

LRESULT TestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class DialogFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window class can be registered only once per process, while SetUp runs for each test.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = TestWindowProc;
      wc.lpszClassName = "DIALOG_FIELDS_TEST";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    dialog_ = CreateWindowEx(0, "DIALOG_FIELDS_TEST", "fields", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(dialog_, nullptr);
    // For a child window the menu argument carries the control id, which the dialog item functions
    // use to find it. The controls sit at y = 10 and y = 40.
    for (int id : {kNumberId, kIntegerId})
      ASSERT_NE(CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10 + 30 * (id - kNumberId),
                               200, 24, dialog_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr,
                               nullptr),
                nullptr);
  }
  void TearDown() override { DestroyWindow(dialog_); }

  // What the user does: new text in the control, which marks it modified.
  void Type(int id, const std::string& text) {
    SetDlgItemText(dialog_, id, text.c_str());
    // Text set by the program does not count as an edit, so the flag is raised by hand, after the
    // text.
    SendDlgItemMessage(dialog_, id, EM_SETMODIFY, TRUE, 0);
  }
  std::string Shown(int id) {
    char text[64];
    GetDlgItemText(dialog_, id, text, sizeof text);
    return text;
  }
  bool Modified(int id) { return SendDlgItemMessage(dialog_, id, EM_GETMODIFY, 0, 0) != 0; }

  HWND dialog_ = nullptr;
};

TEST_F(DialogFieldsTest, NumberFieldShowsAndReadsEngineeringValues) {
  NumberField field{kNumberId, 3, 0, 1, UNSET_VALUE};
  EXPECT_EQ(ShowNumberField(dialog_, &field), 1);
  EXPECT_EQ(Shown(kNumberId), "");
  EXPECT_EQ(field.changed, 0);
  EXPECT_FALSE(Modified(kNumberId));
  EXPECT_EQ(ReadNumberField(dialog_, &field), 0);  // untouched

  Type(kNumberId, "4.7k");
  EXPECT_EQ(ReadNumberField(dialog_, &field), 1);
  EXPECT_DOUBLE_EQ(field.value, 4700);
  EXPECT_EQ(field.changed, 1);
  EXPECT_FALSE(Modified(kNumberId));
  ShowNumberField(dialog_, &field);
  EXPECT_EQ(Shown(kNumberId), "4.7K");
  EXPECT_EQ(field.changed, 0);

  // Empty text and UNSET_VALUE stand for each other in both directions: shown as blank above, read
  // back as unset here.
  Type(kNumberId, "");
  EXPECT_EQ(ReadNumberField(dialog_, &field), 1);
  EXPECT_EQ(field.value, UNSET_VALUE);
  EXPECT_EQ(field.changed, 1);

  // A text that is no number returns -1 and keeps the value. The changed flag, still 1 from the
  // previous read, must drop to 0.
  field.value = 2.2e-6;
  Type(kNumberId, "abc");
  EXPECT_EQ(ReadNumberField(dialog_, &field), -1);
  EXPECT_DOUBLE_EQ(field.value, 2.2e-6);
  EXPECT_EQ(field.changed, 0);
  EXPECT_EQ(ReadNumberField(dialog_, &field), 0);  // the modified flag was cleared

  // 41 characters are typed; the first 35 are a 1 and 34 zeros, hence 1e34.
  Type(kNumberId, "1" + std::string(40, '0'));  // only 35 characters are read
  EXPECT_EQ(ReadNumberField(dialog_, &field), 1);
  EXPECT_DOUBLE_EQ(field.value, 1e34);
}

TEST_F(DialogFieldsTest, NumberFieldFormats) {
  struct Case { double value; int digits; const char* text; };
  // Magnitudes from 9.99e299 up show as blank in either sign. With -1 digits, 1234.5678 comes out
  // with six significant digits.
  const Case cases[] = {
      {1e300, 4, ""}, {9.99e299, 4, ""}, {-9.99e299, 4, ""}, {1234.5678, -1, "1.23457K"}, {0, 3, "0"}, {-0.5, 3, "-500m"},
  };
  for (const Case& c : cases) {
    NumberField field{kNumberId, c.digits, 0, 0, c.value};
    ShowNumberField(dialog_, &field);
    EXPECT_EQ(Shown(kNumberId), c.text) << c.value;
  }
}

TEST_F(DialogFieldsTest, KeepModifiedReadsLeaveTheFlagWhenAsked) {
  NumberField field{kNumberId, 4, 0, 0, 0};
  Type(kNumberId, "10MEG");
  // The last argument decides whether the modified flag is cleared. With 0 the same text is read
  // again by the next call; with 1 that next call returns 0.
  EXPECT_EQ(ReadNumberFieldKeepModified(dialog_, &field, 0), 1);
  EXPECT_DOUBLE_EQ(field.value, 1e7);
  EXPECT_TRUE(Modified(kNumberId));
  EXPECT_EQ(ReadNumberFieldKeepModified(dialog_, &field, 0), 1);  // still seen as modified
  EXPECT_EQ(ReadNumberFieldKeepModified(dialog_, &field, 1), 1);
  EXPECT_FALSE(Modified(kNumberId));
  EXPECT_EQ(ReadNumberFieldKeepModified(dialog_, &field, 1), 0);
  // Unlike ReadNumberField, these reads leave the changed flag alone.
  EXPECT_EQ(field.changed, 0);

  Type(kNumberId, "x1");
  EXPECT_EQ(ReadNumberFieldKeepModified(dialog_, &field, 0), -1);
  EXPECT_TRUE(Modified(kNumberId));
  EXPECT_EQ(ReadNumberFieldKeepModified(dialog_, &field, 1), -1);
  EXPECT_FALSE(Modified(kNumberId));
  EXPECT_DOUBLE_EQ(field.value, 1e7);
}

TEST_F(DialogFieldsTest, IntegerFieldReadsAnyTextAndKeepsTheValueFlag) {
  IntegerField field{kIntegerId, 0, 1, 5};
  EXPECT_EQ(ShowIntegerField(dialog_, &field), 1);
  EXPECT_EQ(Shown(kIntegerId), "");
  EXPECT_EQ(field.changed, 0);
  EXPECT_EQ(ReadIntegerField(dialog_, &field), 0);

  struct Case { const char* text; int hasValueBefore; int value; int hasValueAfter; };
  // Rows run in order and share the field: the empty text keeps the 7 of the row before and only
  // clears hasValue. A number does not raise hasValue, as "12" shows, and too large a number stops
  // at the int maximum.
  const Case cases[] = {
      {"12", 0, 12, 0}, {" -42xyz", 1, -42, 1}, {"abc", 1, 0, 1}, {"+7", 1, 7, 1}, {"", 1, 7, 0},
      {"99999999999", 1, 2147483647, 1},
  };
  for (const Case& c : cases) {
    field.hasValue = c.hasValueBefore;
    field.changed = 0;
    Type(kIntegerId, c.text);
    EXPECT_EQ(ReadIntegerField(dialog_, &field), 1) << c.text;
    EXPECT_EQ(field.value, c.value) << c.text;
    EXPECT_EQ(field.hasValue, c.hasValueAfter) << c.text;
    EXPECT_EQ(field.changed, 1);
    EXPECT_FALSE(Modified(kIntegerId));
  }
  field.hasValue = 1;
  field.value = -7;
  ShowIntegerField(dialog_, &field);
  EXPECT_EQ(Shown(kIntegerId), "-7");
}

}  // namespace
