// Message boxes and the open/save dialogs answered by the test hook.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "platform/commdlg.h"
#include "platform/testkit.h"
#include "platform/winuser.h"

namespace {

namespace fs = std::filesystem;

class GuiMsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testkit::ClearTranscript();
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    startFolder_ = cwd;
    root_ = fs::path(::testing::TempDir()) / ("gui_files_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "sub");
  }
  void TearDown() override {
    plat::testkit::SetHook(nullptr);
    fs::current_path(startFolder_);
    fs::remove_all(root_);
  }
  // Answers boxes with boxAnswer and file dialogs with fileAnswer (empty: no answer).
  void Answer(std::string fileAnswer, std::string boxAnswer = "") {
    plat::testkit::SetHook([this, fileAnswer, boxAnswer](const plat::testkit::Request& r) -> std::optional<std::string> {
      requests_.push_back(r);
      const std::string& a = r.kind == "file" ? fileAnswer : boxAnswer;
      if (a.empty()) return std::nullopt;
      return a;
    });
  }
  std::vector<plat::testkit::Request> requests_;
  fs::path root_;
  std::string startFolder_;
};

TEST_F(GuiMsgBoxTest, BoxesTakeTheAnswerOrTheirDefault) {
  Answer("", "IDNO");
  EXPECT_EQ(MessageBox(nullptr, "Save changes?\nReally", "Editor", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].kind, "box");
  EXPECT_EQ(requests_[0].caption, "Editor");
  EXPECT_EQ(requests_[0].style, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
  EXPECT_EQ(plat::testkit::Transcript().back(), "box|Editor|Save changes?\\nReally|IDNO");

  struct Case { UINT style; int expected; };
  const Case cases[] = {
      {MB_YESNOCANCEL, IDCANCEL},          // Cancel where the set has one
      {MB_OKCANCEL | MB_DEFBUTTON1, IDCANCEL},
      {MB_YESNO, IDYES},                   // else the first button
      {MB_YESNO | MB_DEFBUTTON2, IDNO},    // or the one marked default
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_OK | MB_ICONEXCLAMATION, IDOK},
  };
  Answer("", "");
  for (const Case& c : cases) {
    EXPECT_EQ(MessageBox(nullptr, "t", "c", c.style), c.expected) << c.style;
    EXPECT_EQ(plat::testkit::Transcript().back().substr(plat::testkit::Transcript().back().size() - 8), "|default");
  }
  // An answer that is not one of the box's buttons is not taken.
  Answer("", "IDYES");
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
}

TEST_F(GuiMsgBoxTest, SaveDialogAddsExtensionAndChangesFolder) {
  const char filter[] = "Schematic (*.qvc)\0*.qvc\0PNG picture\0*.png\0All files\0*.*\0\0";
  char file[MAX_PATH] = "untitled.qvc";
  char title[64] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrDefExt = "qvc";
  ofn.lpstrTitle = "Save Schematic As";
  ofn.Flags = OFN_OVERWRITEPROMPT;

  struct Case { std::string answer; std::string expectedName; DWORD index; };
  const Case cases[] = {
      {(root_ / "sub" / "amp").string(), "amp.qvc", 1},
      {(root_ / "sub" / "pic").string() + " 2", "pic.png", 2},      // the chosen filter's own extension
      {(root_ / "sub" / "any").string() + " 3", "any.qvc", 3},      // *.* names none: the default one
      {(root_ / "sub" / "given.txt").string(), "given.txt", 3},     // an extension is kept
  };
  for (const Case& c : cases) {
    Answer(c.answer);
    ASSERT_TRUE(GetSaveFileName(&ofn)) << c.answer;
    EXPECT_EQ(fs::path(file), root_ / "sub" / c.expectedName);
    EXPECT_STREQ(title, c.expectedName.c_str());
    EXPECT_EQ(std::string(file + ofn.nFileOffset), c.expectedName);
    EXPECT_EQ(ofn.nFilterIndex, c.index);
    EXPECT_EQ(fs::current_path(), root_ / "sub");
    EXPECT_EQ(requests_.back().caption, "Save Schematic As");
    EXPECT_TRUE(requests_.back().save);
  }
  EXPECT_EQ(plat::testkit::Transcript().back(), "file|Save Schematic As|" + (root_ / "sub" / "given.txt").string());

  // Replacing an existing file is asked through a box; No keeps the dialog from returning it.
  { std::FILE* f = std::fopen((root_ / "sub" / "amp.qvc").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  Answer((root_ / "sub" / "amp").string(), "IDNO");
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(requests_.back().kind, "box");
  // The box's default (Enter) is No: replacing is chosen, never fallen into.
  Answer((root_ / "sub" / "amp").string());
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(requests_.back().caption, "Confirm Save As");
  const std::vector<std::string>& said = plat::testkit::Transcript();
  EXPECT_NE(std::find(said.begin(), said.end(), "box|Confirm Save As|amp.qvc already exists.\\nDo you want to replace it?|IDNO|default"),
            said.end());
  Answer((root_ / "sub" / "amp").string(), "IDYES");
  EXPECT_TRUE(GetSaveFileName(&ofn));

  // Cancel, and a buffer too small for the answer.
  Answer("");
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(plat::testkit::Transcript().back(), "file|Save Schematic As|CANCEL|default");
  char tiny[8] = "";
  ofn.lpstrFile = tiny;
  ofn.nMaxFile = sizeof tiny;
  Answer((root_ / "sub" / "long-name").string());
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

TEST_F(GuiMsgBoxTest, OpenDialogChecksTheFileAndCanKeepTheFolder) {
  char file[MAX_PATH] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "Schematic\0*.qvc\0\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  Answer((root_ / "missing.qvc").string(), "IDOK");
  EXPECT_FALSE(GetOpenFileName(&ofn));
  bool boxShown = false;
  for (const auto& r : requests_) boxShown = boxShown || r.kind == "box";
  EXPECT_TRUE(boxShown);

  { std::FILE* f = std::fopen((root_ / "there.qvc").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  fs::path before = fs::current_path();
  Answer((root_ / "there.qvc").string());
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(fs::path(file), root_ / "there.qvc");
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_FALSE(requests_.back().save);
  ofn.lStructSize = 4;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

// The file dialog on screen lists each filter once with its patterns: a name that shows them
// already ("Rich Text Format (*.rtf)") does not get them a second time, and they are always
// given as the dialog filters by them.
TEST(GuiFileDialogOnScreen, EachFilterShowsItsPatternsOnce) {
  plat::testkit::SetHook(nullptr);
  MSG m;
  PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // the application exists
  QStringList shown;
  QTimer::singleShot(0, [&shown] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog != nullptr && dialog->isVisible()) {
        shown = dialog->nameFilters();
        dialog->reject();
      }
    }
  });
  char file[MAX_PATH] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "Rich Text Format (*.rtf)\0*.rtf\0Schematic files(*.qvc)\0*.qvc\0Text\0*.txt;*.out\0"
                    "Lists (*.lst;*.lib)\0*.lst;*.lib\0All (*.x)\0*.*\0\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(shown, (QStringList{"Rich Text Format (*.rtf)", "Schematic files(*.qvc)", "Text (*.txt *.out)",
                                "Lists (*.lst *.lib)", "All (*.x) (*.*)"}));
}

// A box on screen is as wide as its caption in bold with room for the title bar's buttons, however
// few its words (a window manager cuts a longer title), and Enter there presses its default.
TEST(GuiMsgBoxOnScreen, TheCaptionFitsAndTheDefaultButtonIsTheOneMarked) {
  plat::testkit::SetHook(nullptr);
  MSG m;
  PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // the application exists
  struct Case { const char* caption; const char* text; UINT style; int expected; };
  const Case cases[] = {
      {"Orvantis Circuit File Editor - a long caption for two words", "Two words.", MB_OK, IDOK},
      {"Confirm Save As", "keep.txt already exists.\nDo you want to replace it?", MB_YESNO | MB_DEFBUTTON2, IDNO},
      {"C", "A text that is far wider than its caption, as most are.", MB_YESNO, IDYES},
      {"A caption of a hundred and twenty words or so, far wider than any screen the box could be shown on, "
       "which the window manager has to shorten whatever the box does, as the box must stay on the screen",
       "Short.", MB_OK, IDOK},
  };
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    int width = 0, wanted = 0;
    QString defaultLabel;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      QFont bold = box->font();
      bold.setBold(true);
      width = box->width();
      wanted = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
      if (box->defaultButton() != nullptr) defaultLabel = box->defaultButton()->text();
      box->defaultButton()->click();  // as Enter does
    });
    EXPECT_EQ(MessageBox(nullptr, c.text, c.caption, c.style), c.expected);
    EXPECT_GT(wanted, 0);
    EXPECT_GE(width, std::min(wanted + 100, screen - 60));
    EXPECT_LE(width, screen);
    EXPECT_EQ(defaultLabel, c.expected == IDNO ? "&No" : c.expected == IDYES ? "&Yes" : "OK");
  }
}

}  // namespace
