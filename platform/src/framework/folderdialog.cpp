// The folder browser over Qt's own (non-native) directory dialog.
#include <QFileDialog>

#include "gui/gui_internal.h"
#include "platform/frameworkshell.h"
#include "platform/testkit.h"

// Asks for a directory and returns TRUE with it in *path, whose old value is where the dialog
// opens. On cancel the result is FALSE and *path stays as it was. A scripted run takes its answer
// from testkit and opens no dialog.
BOOL plat::BrowseForFolder(HWND owner, const char* title, std::string* path) {
  gui::EnsureApplication();
  std::string caption = title ? title : "";
  if (testkit::IsScripted()) {
    std::optional<testkit::FileAnswer> answer = testkit::AnswerFile(caption, false);
    // An empty path counts as a cancel too; the flag recorded tells it from no answer.
    if (!answer || answer->path.empty()) {
      testkit::RecordFile(caption, "CANCEL", !answer.has_value());
      return FALSE;
    }
    testkit::RecordFile(caption, answer->path, false);
    *path = answer->path;
    return TRUE;
  }
  QWidget* parent = gui::IsLive(owner) && owner->frame ? owner->frame->window() : nullptr;
  QString chosen = QFileDialog::getExistingDirectory(parent, gui::ToQ(caption), gui::ToQ(*path),
                                                     QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return FALSE;
  *path = gui::FromQ(chosen);
  return TRUE;
}
