// Runs one of the suite's programs as a whole in scripted mode, in folders of the test's own, and
// reads back what it left: files, the transcript and the logs of fake programs.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace programrun {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" as two bytes, so line ends can be compared exactly. A file that cannot
// be opened reads as "", the same as an empty one.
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

inline void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A fake program that appends each of its arguments as a line to the log.
inline void WriteFakeProgram(const fs::path& path, const fs::path& log) {
  // The quoted "$@" keeps an argument with spaces whole: the arguments "rc filter.cir" and "-QVS"
  // give two lines, not three.
  WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log.string() + "'\n");
  // A file made by ofstream has no execute permission, and without it the script could not be
  // started.
  fs::permissions(path, fs::perms::owner_all);
}

// Rereads the whole file every 50 ms until it has count lines. On timeout it returns the last
// reading, possibly short or empty, so the caller must check the contents.
inline std::vector<std::string> WaitForLines(const fs::path& path, size_t count, int seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<std::string> lines;
  while (std::chrono::steady_clock::now() < end) {
    lines = ReadLines(path);
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return lines;
}

// SetUp builds a fresh folder tree under root_. Run writes the script there, Start forks the
// program with its environment pointing into that tree, and Wait collects the exit code; the test
// then reads what was left before TearDown deletes it.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
    // The process id and test name keep test processes running at the same time out of each
    // other's folders.
    root_ = fs::temp_directory_path() / ("orv-program-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* folder : {"program", "config", "bus", "work"}) fs::create_directories(root_ / folder);
    fs::permissions(root_ / "bus", fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Returns at once, so the caller must pass the pid to Wait to reap the child. The child ends
  // with 126 when its folder or output cannot be set up, and 127 when execv fails.
  pid_t Start(const std::string& program, const std::vector<std::string>& args, const fs::path& out = {}) {
    std::vector<std::string> env = {"ORVANTIS_PROGRAM_DIR=" + (root_ / "program").string(),
                                    "ORVANTIS_CONFIG_DIR=" + (root_ / "config").string(),
                                    "ORVANTIS_BUS_DIR=" + (root_ / "bus").string(),
                                    "ORVANTIS_TEST_SCRIPT=" + (root_ / "script.txt").string(),
                                    "ORVANTIS_TEST_TRANSCRIPT=" + (root_ / "transcript.txt").string(),
                                    "QT_QPA_PLATFORM=offscreen"};
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir((root_ / "work").c_str()) != 0) _exit(126);
      // putenv keeps the pointer itself, hence a copy that is never freed.
      for (const std::string& entry : env) putenv(strdup(entry.c_str()));
      if (!out.empty() && !freopen(out.c_str(), "w", stdout)) _exit(126);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid, int seconds = 60) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      // WNOHANG makes waitpid return 0 while the child runs. Exit code 3 gives 3; death by a
      // signal gives -1.
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so no zombie stays behind.
    waitpid(pid, &status, 0);
    return -1;
  }
  // The script is replaced on each call, but transcript.txt is not removed between runs.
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

  fs::path bin_;
  fs::path root_;
};

}  // namespace programrun
