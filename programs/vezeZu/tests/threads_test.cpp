// The threads that a folder's start-up file asks of ngspice ("set num_threads=N") are the threads
// ngspice evaluates its devices with, as when plain ngspice reads that file, at most as many as the
// machine has cores: seen from outside, in the Threads of the running ngspice's /proc status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "programrun.h"

namespace {

namespace fs = std::filesystem;
using programrun::ReadFile;
using programrun::WriteFile;

// A ring of inverters of the transistor model whose evaluation ngspice spreads over its threads.
std::string InverterRing(int stages) {
  std::string deck = "inverter ring\nVdd vdd 0 1.2\n";
  for (int i = 0; i < stages; ++i) {
    const std::string a = "n" + std::to_string(i), b = "n" + std::to_string((i + 1) % stages);
    deck += "Mp" + std::to_string(i) + " " + b + " " + a + " vdd vdd pch L=0.1u W=2u\n";
    deck += "Mn" + std::to_string(i) + " " + b + " " + a + " 0 0 nch L=0.1u W=1u\n";
    deck += "C" + std::to_string(i) + " " + b + " 0 5f\n";
  }
  return deck + ".model nch nmos level=14 version=4.8\n.model pch pmos level=14 version=4.8\n.ic v(n0)=0\n"
                ".tran 10p 20n\n.save v(n0)\n.end\n";
}

// The parent of a process and its name, from /proc; false when it is gone.
bool ProcessOf(pid_t pid, pid_t* parent, std::string* name) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const std::size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  *name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 2));
  char state = 0;
  rest >> state >> *parent;
  return true;
}

int ThreadsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

// The most threads any ngspice below the process had while it ran.
int MostNgspiceThreads(pid_t bridge) {
  int most = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pidText = entry.path().filename().string();
    if (pidText.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::atoi(pidText.c_str()), parent = 0;
    std::string name;
    if (!ProcessOf(pid, &parent, &name) || name != "ngspice") continue;
    // Below the bridge: its child, or further down.
    for (pid_t up = parent; up > 1;) {
      if (up == bridge) {
        most = std::max(most, ThreadsOf(pid));
        break;
      }
      std::string upName;
      if (!ProcessOf(up, &up, &upName)) break;
    }
  }
  return most;
}

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
    dir_ = fs::temp_directory_path() / ("threads-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    for (const char* f : {"work", "tmp", "config", "program"}) fs::create_directories(dir_ / f);
    WriteFile(dir_ / "work" / "ring.cir", InverterRing(61));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the ring with the start-up file; the most threads its ngspice had, and the listing.
  int Run(const std::string& startUp, std::string* listing) {
    WriteFile(dir_ / "work" / ".spiceinit", startUp);
    const pid_t pid = programrun::StartProcess(
        {bin_ + "/vezeZu", "ring.cir", "-batch"},
        {"ORVANTIS_PROGRAM_DIR=" + (dir_ / "program").string(), "ORVANTIS_CONFIG_DIR=" + (dir_ / "config").string(),
         "TMPDIR=" + (dir_ / "tmp").string(), "HOME=" + (dir_ / "config").string(),
         // Threads that wait sleep rather than spin: as many of them, and a machine shared with
         // other work is not held up.
         "OMP_WAIT_POLICY=passive"},
        dir_ / "work", dir_ / "bridge.txt", dir_ / "bridge.txt");
    // Looked at every few milliseconds while the bridge runs: ngspice keeps its threads from its
    // first device evaluation to its end.
    int most = 0, status = 0;
    bool ended = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (!ended && std::chrono::steady_clock::now() < end) {
      most = std::max(most, MostNgspiceThreads(pid));
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended);
    if (!ended) programrun::Finish(pid, 1);
    *listing = ReadFile(dir_ / "work" / "ring.OUT");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << *listing << ReadFile(dir_ / "bridge.txt");
    return most;
  }

  std::string bin_;
  fs::path dir_;
};

TEST_F(ThreadsTest, NgspiceRunsTheThreadsTheStartUpFileAsks) {
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  ASSERT_GE(cores, 1);
  std::string listing;
  // ngspice's own default is two; a number the machine has cores for is taken as it is.
  const int asked = cores >= 3 ? 3 : 1;
  EXPECT_EQ(Run("set num_threads=" + std::to_string(asked) + "\n", &listing), asked) << listing;
  EXPECT_EQ(listing.find("num_threads"), std::string::npos) << listing;
  // More than the machine has cores: as many as it has, which the listing says.
  EXPECT_EQ(Run("set ngbehavior=hs num_threads=4096\n", &listing), cores) << listing;
  EXPECT_NE(listing.find("ngspice was given " + std::to_string(cores) +
                         " threads, as many as the machine has cores, not the 4096 of num_threads in " +
                         (dir_ / "work" / ".spiceinit").string()),
            std::string::npos)
      << listing;
}

}  // namespace
