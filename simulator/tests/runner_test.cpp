// Running a program for the bridge: its exit status, its output in the log, its folder, and the
// stop of its whole process group at the time limit or on cancel.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
                      cancel, sim::Confinement{false, {}, {}});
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

// The program starts with no signal blocked and with the caller's handlers gone, the stop and pipe
// signals at their default even when the caller ignores them, other ignored signals still ignored
// (as a program started from a shell finds them).
TEST_F(RunnerTest, TheProgramStartsWithPlainSignals) {
  struct sigaction ignore {}, handle {}, oldTerm {}, oldWinch {}, oldUsr2 {};
  ignore.sa_handler = SIG_IGN;
  handle.sa_handler = [](int) {};
  ASSERT_EQ(::sigaction(SIGTERM, &ignore, &oldTerm), 0);
  ASSERT_EQ(::sigaction(SIGWINCH, &ignore, &oldWinch), 0);
  ASSERT_EQ(::sigaction(SIGUSR2, &handle, &oldUsr2), 0);
  std::string program = Script("while read k v; do case $k in SigBlk:|SigIgn:) echo $k $v;; esac; done < /proc/$$/status\n");
  RunResult r{};
  for (bool confine : {false, true}) {
    // From a thread of its own that blocks signals, as the bridge's workers may.
    std::thread starter([&] {
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, SIGUSR1);
      sigaddset(&blocked, SIGHUP);
      ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
      r = RunProgram(program, {program}, (dir_ / "work dir").string(), (dir_ / "log").string(), 20, nullptr,
                     sim::Confinement{confine && sim::LandlockAbi() >= 3, (dir_ / "work dir").string(), {}});
    });
    starter.join();
    SCOPED_TRACE(confine ? "confined" : "unconfined");
    EXPECT_EQ(r.kind, RunResult::kExited);
    char expected[80];
    std::snprintf(expected, sizeof expected, "SigBlk: %016llx\nSigIgn: %016llx\n", 0ULL, 1ULL << (SIGWINCH - 1));
    EXPECT_EQ(Log(), expected);
  }
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  ::sigaction(SIGWINCH, &oldWinch, nullptr);
  ::sigaction(SIGUSR2, &oldUsr2, nullptr);
}

// Programs started from many threads at once each get their own arguments, folder and log, and
// each one's exit status comes back to the thread that started it.
TEST_F(RunnerTest, ManyThreadsStartProgramsAtOnce) {
  const bool confine = sim::LandlockAbi() >= 3;
  // Only the shell's own commands: a confined program starts no process, not even a subshell.
  std::string program = Script("{ printf '%s in ' \"$1\"; pwd; } > \"$1/said\"\nexit $2\n");
  constexpr int kThreads = 8, kEach = 6;
  std::vector<RunResult> results(kThreads * kEach);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kEach; ++k) {
        int i = t * kEach + k;
        fs::path own = dir_ / ("run " + std::to_string(i));
        fs::create_directories(own);
        results[i] = RunProgram(program, {program, own.string(), std::to_string(i % 7)}, own.string(),
                                (own / "log").string(), 20, nullptr, sim::Confinement{confine, own.string(), {}});
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads * kEach; ++i) {
    SCOPED_TRACE(i);
    fs::path own = dir_ / ("run " + std::to_string(i));
    EXPECT_EQ(results[i].kind, RunResult::kExited);
    EXPECT_EQ(results[i].code, i % 7);
    std::ifstream in(own / "said");
    std::string said;
    std::getline(in, said);
    EXPECT_EQ(said, own.string() + " in " + own.string());
    EXPECT_EQ(fs::file_size(own / "log"), 0u);
  }
}

// Confined, a program starts nothing and writes only into its own folder, whatever it tries; the
// same attempts unconfined show that each would have worked.
TEST_F(RunnerTest, AConfinedProgramStartsNothingAndWritesOnlyInItsFolder) {
  if (sim::LandlockAbi() < 3) GTEST_SKIP() << "no Landlock file rules on this kernel";
  struct Attempt {
    const char* what;
    std::string command;  // a line of the script
    fs::path proof;       // what the line leaves when it ran
    std::string expected; // the proof's text when it ran
  };
  fs::path run = dir_ / "run";
  const std::vector<Attempt> attempts = {
      {"start a program", "touch \"" + (dir_ / "started").string() + "\"", dir_ / "started", ""},
      {"start a program in its own folder", "/bin/sh -c 'echo x > \"" + (run / "from-child").string() + "\"'",
       run / "from-child", "x\n"},
      {"make a file outside", "echo new > \"" + (dir_ / "outside").string() + "\"", dir_ / "outside", "new\n"},
      {"append to a file outside", "echo more >> \"" + (dir_ / "existing").string() + "\"", dir_ / "existing",
       "old\nmore\n"},
      {"truncate a file outside", "echo gone > \"" + (dir_ / "existing").string() + "\"", dir_ / "existing", "gone\n"},
  };
  for (bool confine : {true, false}) {
    for (const Attempt& a : attempts) {
      SCOPED_TRACE(std::string(a.what) + (confine ? " (confined)" : " (unconfined)"));
      fs::remove_all(run);
      fs::create_directories(run);
      fs::remove(dir_ / "started");
      fs::remove(dir_ / "outside");
      std::ofstream(dir_ / "existing") << "old\n";
      // The program writes its own folder in either case (first: the shell gives up at a process it
      // cannot start).
      std::string program = Script("echo mine > \"" + (run / "mine").string() + "\"\n" + a.command + "\n");
      RunResult r = RunProgram(program, {program}, (dir_ / "work dir").string(), (dir_ / "log").string(), 20, nullptr,
                               sim::Confinement{confine, run.string(), {}});
      ASSERT_EQ(r.kind, RunResult::kExited) << Log();
      std::ifstream mine(run / "mine");
      std::string line;
      EXPECT_TRUE(std::getline(mine, line) && line == "mine") << Log();
      std::ifstream in(a.proof);
      std::stringstream text;
      text << in.rdbuf();
      bool ran = in.is_open() && text.str() == a.expected;
      EXPECT_EQ(ran, !confine) << Log();
    }
  }
}

// ngspice's own "shell" and file commands fail confined and work unconfined.
TEST_F(RunnerTest, AConfinedNgspiceCannotRunShellCommands) {
  if (sim::LandlockAbi() < 3) GTEST_SKIP() << "no Landlock file rules on this kernel";
  std::string ngspice = sim::FindProgramOnPath("ngspice");
  ASSERT_FALSE(ngspice.empty());
  fs::path run = dir_ / "run";
  fs::path netlist = dir_ / "work dir" / "commands.cir";
  // A failed backquote makes ngspice 39 crash: it comes last.
  std::ofstream(netlist) << "commands\nV1 1 0 DC 1\nR1 1 0 1k\n.control\nop\nwrite " << (run / "inside.raw").string()
                         << "\nshell touch " << (dir_ / "shell").string() << "\nwrite " << (dir_ / "written.raw").string()
                         << "\nshell echo `touch " << (dir_ / "backquote").string() << "`\n.endc\n.end\n";
  for (bool confine : {true, false}) {
    SCOPED_TRACE(confine ? "confined" : "unconfined");
    fs::remove_all(run);
    fs::create_directories(run);
    for (const char* f : {"shell", "backquote", "written.raw"}) fs::remove(dir_ / f);
    RunResult r = RunProgram(ngspice, {"ngspice", "-n", "-b", netlist.string()}, (dir_ / "work dir").string(),
                             (dir_ / "log").string(), 60, nullptr, sim::Confinement{confine, run.string(), {}});
    EXPECT_TRUE(r.kind == RunResult::kExited || (confine && r.kind == RunResult::kSignalled)) << Log();
    EXPECT_TRUE(fs::exists(run / "inside.raw")) << Log();  // ngspice itself works
    for (const char* f : {"shell", "backquote", "written.raw"}) EXPECT_EQ(fs::exists(dir_ / f), !confine) << f << "\n" << Log();
  }
}

// A confinement that cannot be made stops the start: the program never runs unconfined instead.
TEST_F(RunnerTest, AConfinementThatCannotBeMadeStartsNothing) {
  if (sim::LandlockAbi() < 3) GTEST_SKIP() << "no Landlock file rules on this kernel";
  std::string program = Script("echo ran > \"" + (dir_ / "ran").string() + "\"\n");
  RunResult r = RunProgram(program, {program}, (dir_ / "work dir").string(), (dir_ / "log").string(), 20, nullptr,
                           sim::Confinement{true, (dir_ / "work dir").string(), {std::string(5000, 'a')}});
  EXPECT_EQ(r.kind, RunResult::kNotConfined);
  EXPECT_EQ(r.code, ENAMETOOLONG);
  EXPECT_FALSE(fs::exists(dir_ / "ran"));
}

}  // namespace
