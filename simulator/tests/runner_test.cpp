// Running a program for the bridge: its exit status, its output in the log, its folder, and the
// stop of its whole process group at the time limit or on cancel.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "simulator/runner.h"

namespace {

namespace fs = std::filesystem;
using sim::RunProgram;
using sim::RunResult;

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orv-runner-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "work dir");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string Script(const std::string& body, bool executable = true) {
    fs::path p = dir_ / "prog";
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return p.string();
  }
  std::string Log() {
    std::ifstream in(dir_ / "log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  RunResult Run(const std::string& program, double limit, volatile std::sig_atomic_t* cancel = nullptr) {
    return RunProgram(program, {program, "an arg"}, (dir_ / "work dir").string(), (dir_ / "log").string(), limit,
                      cancel);
  }
  fs::path dir_;
};

TEST_F(RunnerTest, ExitStatusOutputAndFolder) {
  RunResult r = Run(Script("echo \"$1\" in \"$(pwd)\"\necho to error >&2\nread x && echo read $x\nexit 3\n"), 20);
  EXPECT_EQ(r.kind, RunResult::kExited);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(Log(), "an arg in " + (dir_ / "work dir").string() + "\nto error\n");  // standard input is empty
}

TEST_F(RunnerTest, MissingAndUnrunnablePrograms) {
  EXPECT_EQ(Run((dir_ / "none").string(), 20).kind, RunResult::kNotFound);
  EXPECT_EQ(Run("no-such-program-anywhere", 20).kind, RunResult::kNotFound);
  RunResult r = Run(Script("exit 0\n", false), 20);
  EXPECT_EQ(r.kind, RunResult::kCannotStart);
  EXPECT_EQ(r.code, EACCES);
  EXPECT_EQ(sim::FindProgramOnPath("sh").empty(), false);
}

// A program that leaves a child of its own behind: the limit stops both.
TEST_F(RunnerTest, TheLimitStopsTheWholeGroup) {
  std::string program = Script("sleep 30 &\necho $! > \"" + (dir_ / "child").string() + "\"\nwait\n");
  double start = sim::Now();
  RunResult r = Run(program, 0.5);
  EXPECT_EQ(r.kind, RunResult::kTimedOut);
  EXPECT_LT(sim::Now() - start, 5.0);
  std::ifstream in(dir_ / "child");
  pid_t child = 0;
  in >> child;
  ASSERT_GT(child, 0);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = ::kill(child, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone);
}

TEST_F(RunnerTest, ACancelStopsAProgramThatIgnoresTerm) {
  volatile std::sig_atomic_t cancel = 0;
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = 1;
  });
  double start = sim::Now();
  RunResult r = Run(Script("trap '' TERM\nsleep 30\n"), 60, &cancel);
  later.join();
  EXPECT_EQ(r.kind, RunResult::kCancelled);
  EXPECT_LT(sim::Now() - start, 10.0);  // forced after its grace time
}

}  // namespace
