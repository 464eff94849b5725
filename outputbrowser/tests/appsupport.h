// The output browser as its program starts, for the tests that drive its frame, document and view:
// a folder of the test's own for its settings and bus, and the file dialogs, dialogs and boxes it
// shows answered from queues the test fills.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outputbrowser/browser.h"
#include "platform/testkit.h"

namespace browser_test {

// The boxes shown so far, as the transcript has them.
inline std::vector<std::string> TranscriptBoxes() {
  std::vector<std::string> out;
  for (const std::string& line : plat::testkit::Transcript())
    if (line.rfind("box|", 0) == 0) out.push_back(line);
  return out;
}

class BrowserApp : public ::testing::Test {
 protected:
  // Starts the browser with a folder named from `stem`, the process and the test. Without the
  // office converter (`noOffice`) the Word and Write types are withdrawn, as on a system without
  // it; else the environment's converter is used.
  void StartBrowser(const std::string& stem, bool noOffice) {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / (stem + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
    setenv("ORVANTIS_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    // A bus folder of the test's own, closed to others as the programs require.
    fs::create_directories(dir_ / "bus");
    fs::permissions(dir_ / "bus", fs::perms::owner_all);
    setenv("ORVANTIS_BUS_DIR", (dir_ / "bus").c_str(), 1);
    noOffice_ = noOffice;
    if (noOffice) {
      setenv("ORVANTIS_OFFICE_COMMAND", (dir_ / "no-office").c_str(), 1);
      ResetDocTypeTable();
    }
    plat::testkit::ClearTranscript();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "file" && !files_.empty()) return Next(files_);
      auto queue = dialogs_.find(r.caption);
      if (r.kind == "dialog" && queue != dialogs_.end() && !queue->second.empty()) return Next(queue->second);
      if (r.kind == "box") {
        boxes_.push_back(r.text);
        if (!boxAnswers_.empty()) return Next(boxAnswers_);
      }
      return std::nullopt;
    });
    app_ = std::make_unique<CBrowserApp>();
    ASSERT_TRUE(app_->InitInstance());
  }
  void TearDown() override {
    if (app_ && app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) app_->m_pMainWnd->DestroyWindow();
    app_.reset();
    plat::testkit::SetHook(nullptr);
    if (noOffice_) {
      unsetenv("ORVANTIS_OFFICE_COMMAND");
      ResetDocTypeTable();
    }
    std::filesystem::remove_all(dir_);
  }
  CBrowserDoc* Doc() { return static_cast<CBrowserDoc*>(app_->Templates().front()->GetDocuments().front()); }
  void Command(UINT id) { app_->m_pMainWnd->SendMessage(WM_COMMAND, id, 0); }
  std::vector<std::string> Boxes() { return TranscriptBoxes(); }

  std::unique_ptr<CBrowserApp> app_;
  std::deque<std::string> files_;                           // answers to file dialogs, in turn
  std::map<std::string, std::deque<std::string>> dialogs_;  // answers by dialog template
  std::deque<std::string> boxAnswers_;                      // answers to boxes, in turn
  std::vector<std::string> boxes_;                          // the texts of the boxes shown
  std::filesystem::path dir_;

 private:
  static std::string Next(std::deque<std::string>& queue) {
    std::string a = queue.front();
    queue.pop_front();
    return a;
  }
  bool noOffice_ = false;
};

}  // namespace browser_test
