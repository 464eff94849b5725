// The common file dialogs on a screen of 640x480 (the offscreen platform given that one screen,
// with window frames): the dialog, its frame included, stays on the screen with its buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/commdlg.h"
#include "platform/testkit.h"
#include "platform/winuser.h"

namespace {

// Before the application exists: the platform is the offscreen one, with one small screen.
const std::string gConfig = "/tmp/orv-smallscreen-" + std::to_string(::getpid()) + ".json";
const bool gSmallScreen = [] {
  const std::string& config = gConfig;
  if (std::FILE* f = std::fopen(config.c_str(), "w")) {
    std::fputs("{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, "
               "\"width\": 640, \"height\": 480, \"logicalDpiX\": 96, \"logicalDpiY\": 96, \"dpr\": 1}]}",
               f);
    std::fclose(f);
  }
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  return true;
}();

struct Shown {
  QRect screen, frame;
  std::vector<std::pair<QString, QRect>> buttons;  // in global coordinates
};

// Opens the dialog for real, takes its geometry once it shows and cancels it.
Shown ShowFileDialog(bool save) {
  plat::testkit::SetHook(nullptr);
  MSG m;
  PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // the application exists
  Shown shown;
  QTimer::singleShot(0, [&shown] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      shown.screen = dialog->screen()->availableGeometry();
      shown.frame = dialog->frameGeometry();
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isVisible()) shown.buttons.push_back({b->text(), QRect(b->mapToGlobal(QPoint(0, 0)), b->size())});
      dialog->reject();
    }
  });
  char file[MAX_PATH] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "PNG files (*.png)\0*.png\0Other files (*.*)\0*.*\0\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = save ? "Save As PNG File" : "Open";
  EXPECT_FALSE(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn));
  return shown;
}

TEST(GuiSmallScreen, FileDialogsAndTheirButtonsStayOnTheScreen) {
  ASSERT_TRUE(gSmallScreen);
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    const Shown s = ShowFileDialog(save);
    ASSERT_EQ(s.screen.size(), QSize(640, 480)) << "the platform did not take the small screen";
    EXPECT_TRUE(s.screen.contains(s.frame)) << s.frame.x() << "," << s.frame.y() << " " << s.frame.width() << "x"
                                            << s.frame.height();
    EXPECT_FALSE(s.buttons.empty());
    for (const auto& [text, r] : s.buttons)
      EXPECT_TRUE(s.screen.contains(r)) << text.toStdString() << " at " << r.x() << "," << r.y() << " " << r.width()
                                        << "x" << r.height();
  }
  std::remove(gConfig.c_str());  // read when the application started
}

}  // namespace
