// The Choose Font command of the running editor: a chosen font becomes the drawing font, turns the
// default font off and is what the font settings write and bring back; Cancel changes nothing.
#include <cmath>
#include <cstring>
#include <string>
#include "core/settings.h"
#include "editing/drawing.h"
#include "editing/sheetwindow.h"
#include "platform/profile.h"
#include "sheet_support.h"

namespace {

class FontCommandTest : public SheetTestBase {
 protected:
  bool DefaultFontChecked() {
    HMENU menu = GetMenu(main_);
    SendMessage(main_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    return (GetMenuState(menu, 197, MF_BYCOMMAND) & MF_CHECKED) != 0;
  }
  // Writes the font settings to a fresh file and returns the three values.
  std::string Written(const char* key, const std::string& file = "fonts.ini") {
    std::string path = (root_ / file).string();
    WriteFontSettings(path.c_str(), "Schematic");
    char value[256] = "";
    GetPrivateProfileString("Schematic", key, "<missing>", value, sizeof value, path.c_str());
    return value;
  }
  int FontRequests() const {
    int n = 0;
    for (const std::string& s : seen_) n += s.rfind("font|Font|", 0) == 0;
    return n;
  }
};

TEST_F(FontCommandTest, ChosenFontReplacesTheDefaultAndIsWrittenInFull) {
  ASSERT_EQ(gDefaultFontInUse, 1);
  EXPECT_TRUE(DefaultFontChecked());
  answers_["Font"] = "Times New Roman 12 bold italic";
  Command(196);
  EXPECT_EQ(FontRequests(), 1);
  const LOGFONT& lf = gDrawFont.description;
  EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_STREQ(gDrawFont.saved.lfFaceName, "Times New Roman");
  EXPECT_EQ(gDrawFont.saved.lfHeight, -16);  // 12 points at 96 dots per inch, as the dialog gave it
  // P is the dialog's height (the dialog works at a size factor of 1); the description is P at the zoom.
  float f = static_cast<float>(gZoom.y);
  ASSERT_GT(f, 0.0f);
  const int p = 16;
  EXPECT_EQ(gDrawFont.pointSize, p);
  EXPECT_EQ(lf.lfHeight, static_cast<LONG>(p * f + 0.5f));
  EXPECT_EQ(gDrawFont.defaultFont, 0);
  EXPECT_EQ(gDefaultFontInUse, 0);
  EXPECT_EQ(gFontSource, -1);
  EXPECT_FALSE(DefaultFontChecked());

  EXPECT_EQ(Written("LastFontName"), "Times New Roman");
  EXPECT_EQ(Written("LastFontSize"), std::to_string(p) + " 0 0 0 700");
  EXPECT_EQ(Written("LastFontOptions"), "1 0 0 0 0 0 2 34");  // italic, underline, strike-out, set, precisions, proof, Swiss

  // The Default Font command writes "DEFAULT"; the settings written before bring the chosen font back.
  Command(197);
  EXPECT_TRUE(DefaultFontChecked());
  EXPECT_EQ(Written("LastFontName", "default.ini"), "DEFAULT");
  EXPECT_STREQ(gDrawFont.description.lfFaceName, "Arial");
  std::string chosen = (root_ / "fonts.ini").string();
  ReadFontSettings(chosen.c_str(), "Schematic");
  RestoreSavedFont();
  EXPECT_STREQ(gDrawFont.description.lfFaceName, "Times New Roman");
  EXPECT_EQ(gDrawFont.description.lfWeight, FW_BOLD);
  EXPECT_EQ(gDrawFont.description.lfItalic, 1);
  EXPECT_EQ(gDrawFont.pointSize, p);
  EXPECT_FALSE(DefaultFontChecked());
}

// The same font chosen at any zoom is stored at the same size, and the sheet draws it at that
// size times the zoom.
TEST_F(FontCommandTest, ChosenSizeDoesNotDependOnTheZoom) {
  MoveWindow(gSheetWindow, 0, 0, 640, 480, TRUE);
  const struct { int command; double zoom; } zooms[] = {{181, 1.0}, {170, 1.5}, {170, 2.0}, {171, 1.5}, {180, 0.0}};
  for (const auto& z : zooms) {
    Command(z.command);
    InvalidateRect(gSheetWindow, nullptr, TRUE);
    UpdateWindow(gSheetWindow);
    if (z.zoom > 0) {
      ASSERT_DOUBLE_EQ(gZoom.y, z.zoom);
    }
    SCOPED_TRACE(gZoom.y);
    answers_["Font"] = "Arial 12";
    Command(196);
    EXPECT_EQ(gDrawFont.pointSize, 16);  // 12 points at 96 dots per inch
    EXPECT_EQ(Written("LastFontSize"), "16 0 0 0 400");
    answers_["Font"] = "Arial 24";
    Command(196);
    EXPECT_EQ(gDrawFont.pointSize, 32);
    InvalidateRect(gSheetWindow, nullptr, TRUE);
    UpdateWindow(gSheetWindow);
    EXPECT_EQ(gDrawFont.description.lfHeight, static_cast<LONG>(32 * static_cast<float>(gZoom.y) + 0.5f));
  }
}

TEST_F(FontCommandTest, CancelOrNoAnswerChangesNothing) {
  const std::string name = Written("LastFontName");
  const std::string size = Written("LastFontSize");
  const std::string options = Written("LastFontOptions");
  for (const char* answer : {"CANCEL", ""}) {
    SCOPED_TRACE(answer);
    if (*answer != '\0') {
      answers_["Font"] = answer;
    } else {
      answers_.erase("Font");
    }
    seen_.clear();
    Command(196);
    EXPECT_EQ(FontRequests(), 1);
    EXPECT_STREQ(gDrawFont.description.lfFaceName, "Arial");
    EXPECT_EQ(gDrawFont.description.lfWeight, FW_NORMAL);
    EXPECT_EQ(gDrawFont.pointSize, 18);
    EXPECT_EQ(gDrawFont.defaultFont, 1);
    EXPECT_EQ(gDefaultFontInUse, 1);
    EXPECT_EQ(gFontSource, 0);
    EXPECT_TRUE(DefaultFontChecked());
    EXPECT_EQ(Written("LastFontName"), name);
    EXPECT_EQ(Written("LastFontSize"), size);
    EXPECT_EQ(Written("LastFontOptions"), options);
  }
}

}  // namespace
