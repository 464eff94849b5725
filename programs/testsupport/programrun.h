// Runs one of the suite's programs as a whole in scripted mode, in folders of the test's own, and
// reads back what it left: files, the transcript, grabbed pictures and the logs of fake programs.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/helpdocs.h"
#include "platform/testkit.h"

namespace programrun {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void WriteFile(const fs::path& path, const std::string& text, bool executable = false) {
  std::ofstream(path, std::ios::binary) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all);
}

// Asks every 50 ms until the answer is yes; false when the seconds passed first.
inline bool WaitUntil(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Waits until the file holds the text; programs started detached write a little later.
inline bool WaitForText(const fs::path& path, const std::string& text, int seconds = 20) {
  return WaitUntil([&] { return ReadFile(path).find(text) != std::string::npos; }, seconds);
}

// The environment of a program run in scripted mode: its program folder, and the settings, bus,
// script and transcript of the run under root.
inline std::vector<std::string> ScriptedEnvironment(const fs::path& programDir, const fs::path& root) {
  return {"ORVANTIS_PROGRAM_DIR=" + programDir.string(),
          "ORVANTIS_CONFIG_DIR=" + (root / "config").string(),
          "ORVANTIS_BUS_DIR=" + (root / "bus").string(),
          "ORVANTIS_TEST_SCRIPT=" + (root / "script.txt").string(),
          "ORVANTIS_TEST_TRANSCRIPT=" + (root / "transcript.txt").string(),
          "QT_QPA_PLATFORM=offscreen"};
}

// Starts argv[0] with the arguments after it, in the folder, with the environment entries added.
// Its standard output and error go to the files given (one file may take both); empty keeps them.
inline pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const fs::path& workDir, const fs::path& out = {}, const fs::path& err = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    for (const std::string& entry : env) putenv(strdup(entry.c_str()));
    if (!out.empty() && !freopen(out.c_str(), "w", stdout)) _exit(126);
    if (!err.empty()) {
      if (err == out) {
        if (dup2(STDOUT_FILENO, STDERR_FILENO) < 0) _exit(126);
      } else if (!freopen(err.c_str(), "w", stderr)) {
        _exit(126);
      }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Waits up to the seconds for the process to end by itself; true (with its wait status) when it did.
inline bool WaitForEnd(pid_t pid, int seconds, int* status = nullptr) {
  int ended = 0;
  if (!WaitUntil([&] { return waitpid(pid, &ended, WNOHANG) == pid; }, seconds)) return false;
  if (status != nullptr) *status = ended;
  return true;
}

// Exit code of the process, or -1 when it did not exit normally or had to be stopped.
inline int Finish(pid_t pid, int seconds = 90) {
  int status = 0;
  if (WaitForEnd(pid, seconds, &status)) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Starts an X server of its own (Xvfb, at that path) on a display it picks itself among the free
// ones, so that tests run side by side never share one, and waits until it takes connections (it
// tells its display then; the file of its socket is there a little before that). The display
// (":N") and *server its process; or empty, and *server -1, when it did not start within the
// seconds (the process is ended then).
inline std::string StartOwnXServer(const std::string& xvfb, const fs::path& folder, pid_t* server, int seconds = 20) {
  const fs::path told = folder / "xvfb.display";
  // Without -noreset the server starts itself afresh each time its last client leaves (a test's
  // xclip that found nothing yet), and a program connecting meanwhile is refused: it ends at once.
  *server = StartProcess({xvfb, "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"}, {},
                         folder, told, folder / "xvfb.log");
  std::string display;
  WaitUntil([&] {
    const std::string text = ReadFile(told);
    if (text.size() < 2 || text.back() != '\n') return false;
    display = ":" + text.substr(0, text.size() - 1);
    return true;
  }, seconds);
  if (display.empty() && *server > 0) {
    kill(*server, SIGTERM);
    Finish(*server, 10);
    *server = -1;
  }
  return display;
}

// The grabbed picture matches <golden folder>/<name>.png pixel for pixel; with
// ORVANTIS_UPDATE_GOLDEN=1 it becomes the golden picture instead. A differing picture is kept in
// the temporary folder as <name>-actual.png.
inline void ExpectGolden(const fs::path& grabbed, const fs::path& goldenFolder, const std::string& name) {
  const fs::path golden = goldenFolder / (name + ".png");
  const char* update = std::getenv("ORVANTIS_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    fs::copy_file(grabbed, golden, fs::copy_options::overwrite_existing);
    return;
  }
  int width = 0, height = 0, goldenWidth = 0, goldenHeight = 0;
  std::vector<COLORREF> pixels, expected;
  ASSERT_TRUE(plat::testkit::ReadPng(grabbed.string(), &width, &height, &pixels)) << grabbed;
  ASSERT_TRUE(plat::testkit::ReadPng(golden.string(), &goldenWidth, &goldenHeight, &expected)) << golden;
  ASSERT_EQ(width, goldenWidth);
  ASSERT_EQ(height, goldenHeight);
  size_t differing = 0;
  for (size_t i = 0; i < expected.size(); ++i) differing += expected[i] != pixels[i];
  EXPECT_EQ(differing, 0u) << "this run drew " << grabbed;
  if (differing != 0)
    fs::copy_file(grabbed, fs::temp_directory_path() / (name + "-actual.png"), fs::copy_options::overwrite_existing);
}

// A fake program that appends each of its arguments as a line to the log.
inline void WriteFakeProgram(const fs::path& path, const fs::path& log) {
  WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log.string() + "'\n");
  fs::permissions(path, fs::perms::owner_all);
}

inline std::vector<std::string> WaitForLines(const fs::path& path, size_t count, int seconds = 20) {
  std::vector<std::string> lines;
  WaitUntil([&] {
    lines = ReadLines(path);
    return lines.size() >= count;
  }, seconds);
  return lines;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
    root_ = fs::temp_directory_path() / ("orv-program-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* folder : {"program", "config", "bus", "work"}) fs::create_directories(root_ / folder);
    fs::permissions(root_ / "bus", fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override {
    // A failed test keeps its folders for a look at what the program left.
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(root_, ignored);
  }
  std::vector<std::string> Environment() const {
    std::vector<std::string> env = ScriptedEnvironment(root_ / "program", root_);
    env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
    return env;
  }
  pid_t Start(const std::string& program, const std::vector<std::string>& args, const fs::path& out = {},
              const fs::path& err = {}) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return StartProcess(argv, Environment(), root_ / "work", out, err);
  }
  // Starts the program as a shell does after `ulimit -f blocks`: no file it writes may grow past
  // that many blocks of 512 bytes.
  pid_t StartUnderFileSizeLimit(const std::string& program, const std::vector<std::string>& args, int blocks) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -f " + std::to_string(blocks) + " && exec \"$0\" \"$@\"",
                                     program};
    argv.insert(argv.end(), args.begin(), args.end());
    return StartProcess(argv, Environment(), root_ / "work");
  }
  // The names in the work folder that a save writes before renaming into place.
  std::vector<std::string> ScratchLeftInWork() const {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root_ / "work")) {
      const std::string name = entry.path().filename().string();
      if (name.find(".orvsave-") != std::string::npos || name.find(".tmp") != std::string::npos) left.push_back(name);
    }
    return left;
  }
  // Exit code of the process, or -1 when it had to be stopped.
  static int Wait(pid_t pid, int seconds = 90) { return Finish(pid, seconds); }
  int Run(const std::string& program, const std::string& script, const std::vector<std::string>& args = {}) {
    WriteFile(root_ / "script.txt", script);
    return Wait(Start((bin_ / program).string(), args));
  }
  std::vector<std::string> TranscriptLinesWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& line : ReadLines(root_ / "transcript.txt"))
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }

  std::string Transcript() const { return ReadFile(root_ / "transcript.txt"); }

  // The help documents the build installed beside the programs, copied into the test's program
  // folder; a fake desktop opener that logs each address it is given, one a line.
  fs::path InstallHelpAndOpener() {
    for (const auto& entry : fs::directory_iterator(bin_))
      if (entry.path().extension() == ".html")
        fs::copy_file(entry.path(), root_ / "program" / entry.path().filename(), fs::copy_options::overwrite_existing);
    const fs::path log = root_ / "opened.txt";
    WriteFakeProgram(root_ / "opener.sh", log);
    extraEnv_.push_back("ORVANTIS_OPEN_COMMAND=" + (root_ / "opener.sh").string());
    return log;
  }
  // Each help command asked for a topic of a shipped document: the opener got the file address of
  // a document of the program folder and an anchor that an element of that document carries, and
  // the program reported no help document it could not show.
  void ExpectHelpTopicsOpened(const fs::path& log, const std::vector<std::string>& topics) {
    std::vector<std::string> opened = WaitForLines(log, topics.size());
    std::sort(opened.begin(), opened.end());
    std::vector<std::string> expected;
    for (const std::string& topic : topics) expected.push_back(plat::FileUrl((root_ / "program").string() + "/") + topic);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);
    for (const std::string& topic : topics) {
      const size_t hash = topic.find('#');
      ASSERT_NE(hash, std::string::npos) << topic;
      const std::string document = ReadFile(root_ / "program" / topic.substr(0, hash));
      EXPECT_NE(document.find("id=\"" + topic.substr(hash + 1) + "\""), std::string::npos) << topic;
    }
    EXPECT_TRUE(TranscriptLinesWith("help file").empty()) << Transcript();
  }

  fs::path bin_;
  fs::path root_;
  std::vector<std::string> extraEnv_;  // added to the environment of every program started
};

}  // namespace programrun
