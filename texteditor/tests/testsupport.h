// The editor's tests: folders of their own, answered boxes and dialogs, the application started
// and ended in the test's process, and files read back.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile.h"
#include "platform/testkit.h"
#include "texteditor/editor.h"

namespace edtest {

namespace fs = std::filesystem;

// Reads in binary so line ends come back unchanged. A file that cannot be opened gives an empty
// string, the same as an empty file.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A fake program that logs each argument on a line of its own, then its working folder.
inline void WriteFakeProgram(const std::string& path, const std::string& log) {
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << log << "'\npwd >> '" << log
                      << "'\n";
  ::chmod(path.c_str(), 0755);
}

// Polls the file up to 100 times, 50 ms apart, so a test waits about five seconds at most. Each
// try rereads from the start, which is why the result is cleared first. On a timeout the lines
// found so far are returned, so callers must check the count.
inline std::vector<std::string> WaitForLog(const std::string& path, size_t lines) {
  std::vector<std::string> result;
  for (int i = 0; i < 100; ++i) {
    result.clear();
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) result.push_back(line);
    if (result.size() >= lines) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return result;
}

// The first line of a fake program's log once it holds all the lines expected (its arguments and
// its working folder), so that the program no longer writes into the test's folder.
inline std::string FirstLineOfWholeLog(const std::string& path, size_t lines) {
  const std::vector<std::string> log = WaitForLog(path, lines);
  // EXPECT_EQ records the failure but lets the test go on, so an empty log must still be handled
  // below.
  EXPECT_EQ(log.size(), lines) << path;
  return log.empty() ? std::string() : log.front();
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-editor-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Links in the path are resolved here, so paths built from root_ compare equal to resolved
    // ones.
    root_ = fs::canonical(pattern).string();
    program_ = root_ + "/program";
    config_ = root_ + "/config";
    fs::create_directories(program_);
    fs::create_directories(config_);
    fs::create_directories(root_ + "/bus");
    // Replaces whatever mode the umask left, so that the owner alone has access.
    fs::permissions(root_ + "/bus", fs::perms::owner_all, fs::perm_options::replace);
    setenv("ORVANTIS_PROGRAM_DIR", program_.c_str(), 1);
    setenv("ORVANTIS_CONFIG_DIR", config_.c_str(), 1);
    setenv("ORVANTIS_BUS_DIR", (root_ + "/bus").c_str(), 1);
    // These are globals of the process and outlive a test, so they are put back here before the
    // next one starts.
    ved::gSuiteMode = 0;
    ved::gStartMaximized = 0;
    ved::gCircuitPath[0] = ved::gOutputPath[0] = ved::gCircuitFolder[0] = '\0';
    ved::gCircuitKnown = 0;
    ved::gEditorSettings = ved::EditorSettings();
    ved::gFontFace = 1;
    ved::gFontSize = 1;
    // Notes the request first, then answers it: queued answers go out in order, one per request,
    // and fallback_ serves once the queue is empty. With one queued answer, the second box gets
    // "IDOK".
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      requests_.push_back(r.kind + "|" + r.caption + "|" + r.text);
      seen_.push_back(r);
      if (!answers_.empty()) {
        std::string a = answers_.front();
        answers_.pop_front();
        return a;
      }
      return fallback_;
    });
  }
  void TearDown() override {
    // The application is stopped while the hook is still set, since closing may raise a question,
    // and before its folders are removed.
    Stop();
    plat::testkit::SetHook({});
    fs::remove_all(root_);
  }
  void Start(const std::string& commandLine) {
    app_ = std::make_unique<ved::CSampleApp>();
    app_->m_lpCmdLine = commandLine;
    ASSERT_TRUE(app_->InitInstance());
    Pump();
  }
  void Stop() {
    // Lets a test stop the application itself; the call from TearDown then does nothing.
    if (!app_) return;
    if (app_->m_pMainWnd != nullptr) app_->m_pMainWnd->SendMessage(WM_CLOSE);
    Pump();
    // A window still there after WM_CLOSE, for example because closing was refused, is destroyed
    // without asking.
    if (app_->m_pMainWnd != nullptr) app_->m_pMainWnd->DestroyWindow();
    Pump();
    app_->ExitInstance();
    app_.reset();
  }
  static void Pump() {
    MSG m;
    // The limit of 200 messages keeps a window that goes on posting to itself from hanging the
    // test.
    for (int i = 0; i < 200 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (m.message == WM_QUIT) break;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  CMDIFrameWnd* Frame() const { return static_cast<CMDIFrameWnd*>(app_->m_pMainWnd); }
  CMDIChildWnd* Child() const { return Frame()->MDIGetActive(); }
  // Null without an active child; the cast relies on the child's active view being a CSampleView.
  ved::CSampleView* View() const { return Child() ? static_cast<ved::CSampleView*>(Child()->GetActiveView()) : nullptr; }
  ved::CSampleDoc* Doc() const { return View() ? View()->GetDocument() : nullptr; }
  void Command(UINT id) {
    Frame()->SendMessage(WM_COMMAND, id, 0);
    Pump();
  }
  bool Enabled(UINT id) const {
    CCmdUI ui(id);
    Frame()->OnCmdMsg(id, &ui);
    // A command that no update handler answered counts as disabled.
    return ui.m_handled && ui.m_enabled;
  }
  // Types text at the caret as keys would: characters, and Enter for a line break.
  void Type(const std::string& text) {
    for (char c : text) {
      if (c == '\n') View()->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
      else View()->SendMessage(WM_CHAR, static_cast<unsigned char>(c), 0);
    }
  }
  // Searches the joined "kind|caption|text", so a part may span a bar.
  bool Saw(const std::string& part) const {
    for (const auto& r : requests_)
      if (r.find(part) != std::string::npos) return true;
    return false;
  }
  std::string Ini(const char* section, const char* key) const {
    char value[512];
    GetPrivateProfileString(section, key, "<none>", value, sizeof value, (config_ + "/ORVANTIS.INI").c_str());
    return value;
  }

  std::string root_, program_, config_;
  std::unique_ptr<ved::CSampleApp> app_;
  std::vector<std::string> requests_;
  std::deque<std::string> answers_;
  std::vector<plat::testkit::Request> seen_;  // the same requests, whole (style, button texts)
  std::string fallback_ = "IDOK";
};

}  // namespace edtest
