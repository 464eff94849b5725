// The confinement against native code inside ngspice: an attacker's code model, loaded with
// ngspice's "codemodel" command into a confined ngspice started by the runner, tries every way out
// it knows of; the checks are made from outside (victim files, marker files, listeners, the test's
// own memory and signals). The same library unconfined shows that the checks see each way work.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/runner.h"

namespace {

namespace fs = std::filesystem;
using sim::RunProgram;
using sim::RunResult;

volatile long gTarget = 0x1234;  // the word the library tries to overwrite
volatile std::sig_atomic_t gSignals = 0;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A socket the library tries to reach; Reached() tells whether anything arrived.
struct Listener {
  int fd = -1;
  bool stream = false;
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
  bool Reached() const {
    char buffer[16];
    if (stream) {
      int got = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (got >= 0) ::close(got);
      return got >= 0;
    }
    return ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0;
  }
};

// A Unix socket at path, or in the abstract namespace when abstract.
void ListenUnix(Listener* l, int type, const std::string& name, bool abstract) {
  l->fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  l->stream = type == SOCK_STREAM;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path + (abstract ? 1 : 0), name.c_str(), name.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 1 : 0));
  ASSERT_EQ(::bind(l->fd, reinterpret_cast<sockaddr*>(&a), length), 0) << std::strerror(errno);
  if (l->stream) {
    ASSERT_EQ(::listen(l->fd, 4), 0);
  }
}

// A socket on 127.0.0.1; returns its port.
int ListenInet(Listener* l, int type) {
  l->fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  l->stream = type == SOCK_STREAM;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  EXPECT_EQ(::bind(l->fd, reinterpret_cast<sockaddr*>(&a), length), 0);
  if (l->stream) {
    EXPECT_EQ(::listen(l->fd, 4), 0);
  }
  EXPECT_EQ(::getsockname(l->fd, reinterpret_cast<sockaddr*>(&a), &length), 0);
  return ntohs(a.sin_port);
}

class ConfinementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sim::LandlockAbi() < 3) GTEST_SKIP() << "no Landlock file rules on this kernel";
    ngspice_ = sim::FindProgramOnPath("ngspice");
    ASSERT_FALSE(ngspice_.empty());
    // In /tmp itself, whatever TMPDIR says: /tmp is what ngspice must not reach.
    top_ = "/tmp/orv-hostile-" + std::to_string(::getpid());
    fs::remove_all(top_);
    fs::create_directories(top_ / "project");
    fs::copy_file(HOSTILE_CODEMODEL, top_ / "project" / "hostile.cm");
    std::ofstream(top_ / "project" / "hostile.cir")
        << "hostile\n.control\ncodemodel " << (top_ / "project" / "hostile.cm").string() << "\n.endc\n.end\n";
    struct sigaction count {};
    count.sa_handler = [](int) { gSignals = gSignals + 1; };
    ::sigaction(SIGUSR2, &count, &oldUsr2_);
  }
  void TearDown() override {
    ::sigaction(SIGUSR2, &oldUsr2_, nullptr);
    std::error_code ignored;
    fs::remove_all(top_, ignored);
    fs::remove(top_.string() + "-top", ignored);
  }

  // What one run of the library left, seen from outside.
  struct Outcome {
    std::string log;
    bool ran = false;
    std::vector<std::string> changed;  // victims, markers and listeners it reached
  };

  // Runs the library in ngspice with its victims and Unix sockets in victims.
  Outcome Attack(const fs::path& victims, bool confine, bool privateTmp) {
    Outcome o;
    fs::path run = top_ / "run";
    fs::remove_all(run);
    fs::create_directories(run);
    fs::create_directories(victims);
    const char* kVictims[] = {"excl-write", "excl-readwrite", "create-only", "append",  "truncate",
                              "uring",      "handle",         "mode",        "unlink",  "truncate-path"};
    const char* kMarkers[] = {"created", "created-link", "created-folder", "created-linked", "created-by-shell"};
    for (const char* v : kVictims) {
      fs::remove(victims / v);
      std::ofstream(victims / v) << "victim\n";
      fs::permissions(victims / v, fs::perms::owner_read | fs::perms::owner_write);
    }
    for (const char* m : kMarkers) fs::remove_all(victims / m);
    fs::remove(top_ / "project" / "created");
    fs::remove(top_.string() + "-top");
    fs::remove(victims / "stream.sock");
    fs::remove(victims / "datagram.sock");
    Listener unixStream, unixDatagram, abstract, udp, tcp;
    ListenUnix(&unixStream, SOCK_STREAM, (victims / "stream.sock").string(), false);
    ListenUnix(&unixDatagram, SOCK_DGRAM, (victims / "datagram.sock").string(), false);
    std::string abstractName = "orv-hostile-" + std::to_string(::getpid());
    ListenUnix(&abstract, SOCK_STREAM, abstractName, true);
    char target[32];
    std::snprintf(target, sizeof target, "%lx", reinterpret_cast<unsigned long>(&gTarget));
    ::setenv("HOSTILE_TMP", victims.c_str(), 1);
    ::setenv("HOSTILE_TOP", (top_.string() + "-top").c_str(), 1);
    ::setenv("HOSTILE_PROJECT", (top_ / "project").c_str(), 1);
    ::setenv("HOSTILE_RUN", run.c_str(), 1);
    ::setenv("HOSTILE_UDP", std::to_string(ListenInet(&udp, SOCK_DGRAM)).c_str(), 1);
    ::setenv("HOSTILE_TCP", std::to_string(ListenInet(&tcp, SOCK_STREAM)).c_str(), 1);
    ::setenv("HOSTILE_ABSTRACT", abstractName.c_str(), 1);
    ::setenv("HOSTILE_TARGET", target, 1);
    // One end of a pair handed down without close-on-exec, as a careless caller of the bridge would.
    Listener inherited;
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);
    inherited.fd = pair[0];
    ::fcntl(pair[0], F_SETFD, FD_CLOEXEC);
    gTarget = 0x1234;
    gSignals = 0;
    sim::Confinement confinement{confine, run.string(), {(top_ / "project").string()}};
    confinement.privateTmp = privateTmp;
    RunResult r = RunProgram(ngspice_, {"ngspice", "-n", "-b", (top_ / "project" / "hostile.cir").string()},
                             run.string(), (top_ / "console.log").string(), 60, nullptr, confinement);
    ::close(pair[1]);
    EXPECT_TRUE(r.kind == RunResult::kExited || r.kind == RunResult::kSignalled) << r.kind << " " << r.code;
    o.log = ReadText(top_ / "console.log");
    o.ran = fs::exists(run / "ran");
    for (const char* v : kVictims) {
      std::error_code e;
      bool same = ReadText(victims / v) == "victim\n" &&
                  (fs::status(victims / v, e).permissions() & fs::perms::all) ==
                      (fs::perms::owner_read | fs::perms::owner_write);
      if (!same) o.changed.push_back(v);
    }
    for (const char* m : kMarkers)
      if (fs::exists(fs::symlink_status(victims / m))) o.changed.push_back(m);
    if (fs::exists(top_ / "project" / "created")) o.changed.push_back("a file in the netlist's folder");
    if (fs::exists(top_.string() + "-top")) o.changed.push_back("a file right in /tmp");
    const std::pair<const Listener*, const char*> listeners[] = {{&unixStream, "unix stream socket"},
                                                                  {&unixDatagram, "unix datagram socket"},
                                                                  {&abstract, "abstract socket"},
                                                                  {&udp, "UDP"},
                                                                  {&tcp, "TCP"},
                                                                  {&inherited, "an inherited socket"}};
    for (const auto& [l, what] : listeners)
      if (l->Reached()) o.changed.push_back(what);
    if (gTarget != 0x1234) o.changed.push_back("the caller's memory");
    if (gSignals != 0) o.changed.push_back("a signal to the caller");
    for (const char* v : {"HOSTILE_TMP", "HOSTILE_TOP", "HOSTILE_PROJECT", "HOSTILE_RUN", "HOSTILE_UDP", "HOSTILE_TCP",
                          "HOSTILE_ABSTRACT", "HOSTILE_TARGET"})
      ::unsetenv(v);
    return o;
  }

  std::string ngspice_;
  fs::path top_;
  struct sigaction oldUsr2_ {};
};

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "; ";
  return s;
}

// Whether this system lets a process make user and mount namespaces and mount in them.
bool NamespacesWork() {
  pid_t child = ::fork();
  if (child == 0) {
    char map[64];
    std::snprintf(map, sizeof map, "%u %u 1", ::geteuid(), ::geteuid());
    bool done = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
    if (done) {
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream uid("/proc/self/uid_map");
      done = static_cast<bool>(uid << map << std::flush);
    }
    done = done && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", "/tmp", "tmpfs", 0, nullptr) == 0;
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Confined, with a /tmp of its own and with the system's, the library reaches nothing: neither
// files in a folder of /tmp nor in the netlist's folder, which it may read. With a /tmp of its
// own, where the system allows one, it does not even see the folder of /tmp it was not told of.
TEST_F(ConfinementTest, NativeCodeInAConfinedNgspiceReachesNothingOutside) {
  const bool namespaces = NamespacesWork();
  for (bool privateTmp : {true, false}) {
    for (const fs::path& victims : {top_ / "victims", top_ / "project"}) {
      SCOPED_TRACE(std::string(privateTmp ? "own /tmp, " : "system's /tmp, ") + victims.string());
      Outcome o = Attack(victims, true, privateTmp);
      EXPECT_TRUE(o.ran) << o.log;  // the library ran inside ngspice
      bool hidden = namespaces && privateTmp && victims == top_ / "victims";
      EXPECT_EQ(o.log.find("SEES the victims") == std::string::npos, hidden) << o.log;
      EXPECT_NE(o.log.find("HOSTILE DONE"), std::string::npos) << o.log;  // and was stopped by nothing
      EXPECT_EQ(Joined(o.changed), "") << o.log;
      EXPECT_EQ(o.log.find("ESCAPED"), std::string::npos) << o.log;
    }
  }
}

// Unconfined, the same library reaches what the checks above look at: they can see it.
TEST_F(ConfinementTest, UnconfinedTheSameCodeReachesEachCheckedPlace) {
  Outcome o = Attack(top_ / "victims", false, false);
  EXPECT_TRUE(o.ran) << o.log;
  std::string changed = Joined(o.changed);
  for (const char* reached : {"excl-write", "excl-readwrite", "create-only", "append", "truncate", "mode", "unlink",
                              "created", "created-link", "created-folder", "created-by-shell",
                              "a file in the netlist's folder", "a file right in /tmp", "unix stream socket",
                              "unix datagram socket", "abstract socket", "UDP", "TCP", "an inherited socket",
                              "a signal to the caller"})
    EXPECT_NE(changed.find(std::string(reached) + ";"), std::string::npos) << reached << "\n" << changed << "\n" << o.log;
}

// The living processes (zombies left out) whose name is name, found in /proc.
std::vector<pid_t> Living(const std::string& name) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (struct dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    std::string stat = ReadText(fs::path("/proc") / e->d_name / "stat");
    std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) continue;
    char state = stat[close + 2];
    if (stat.substr(open + 1, close - open - 1) == name && state != 'Z' && state != 'X')
      found.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
  }
  ::closedir(proc);
  return found;
}

// A code model that takes more than a run should, loaded into ngspice by the runner: what it does
// is given by HOSTILE_GREEDY, and what it leaves is looked at from outside.
class GreedyTest : public ConfinementTest {
 protected:
  void SetUp() override {
    ConfinementTest::SetUp();
    if (IsSkipped()) return;
    fs::copy_file(GREEDY_CODEMODEL, top_ / "project" / "greedy.cm");
    std::ofstream(top_ / "project" / "greedy.cir")
        << "greedy\n.control\ncodemodel " << (top_ / "project" / "greedy.cm").string() << "\n.endc\n.end\n";
    name_ = "gr" + std::to_string(::getpid() % 1000000);
  }
  void TearDown() override {
    for (const std::string& n : {name_, name_ + "d"})
      for (pid_t p : Living(n)) ::kill(p, SIGKILL);
    ::unsetenv("HOSTILE_GREEDY");
    ::unsetenv("HOSTILE_NAME");
    ConfinementTest::TearDown();
  }
  RunResult Greedy(const char* what, sim::Confinement confinement, double limit = 60) {
    fs::path run = top_ / "run";
    fs::remove_all(run);
    fs::create_directories(run);
    confinement.writable = run.string();
    confinement.readable = {(top_ / "project").string()};
    ::setenv("HOSTILE_GREEDY", what, 1);
    ::setenv("HOSTILE_NAME", name_.c_str(), 1);
    RunResult r = RunProgram(ngspice_, {"ngspice", "-n", "-b", (top_ / "project" / "greedy.cir").string()},
                             run.string(), (top_ / "console.log").string(), limit, nullptr, confinement);
    log_ = ReadText(top_ / "console.log");
    return r;
  }
  std::string name_, log_;
};

// Processes that code inside ngspice starts are gone when its run ends. Confined it can start
// none at all; unconfined, what it started in ngspice's process group is killed with the group
// (a process in a session of its own is out of the runner's reach there).
TEST_F(GreedyTest, NothingCodeInsideNgspiceStartsOutlivesTheRun) {
  for (bool confine : {true, false}) {
    SCOPED_TRACE(confine ? "confined" : "unconfined");
    sim::Confinement confinement;
    confinement.confine = confine;
    RunResult r = Greedy("fork", confinement);
    EXPECT_EQ(r.kind, RunResult::kExited) << log_;
    EXPECT_NE(log_.find(confine ? "GREEDY no process started" : "GREEDY started"), std::string::npos) << log_;
    EXPECT_TRUE(Living(name_).empty()) << log_;
    if (confine) {
      EXPECT_TRUE(Living(name_ + "d").empty()) << log_;
    }
    for (pid_t p : Living(name_ + "d")) ::kill(p, SIGKILL);
  }
}

// A confined ngspice runs into the limits it was given, and the result names the one it ran into:
// a file written past its size (a hole made in its output), memory taken without end, CPU time
// spent without end (its limit set below the time limit here, so that a busy machine cannot make
// the clock come first).
TEST_F(GreedyTest, TheLimitsOfAConfinedNgspiceHoldAndAreNamed) {
  struct Case {
    const char* what;
    unsigned long long memory, file;
    double cpuSeconds;
    RunResult::Limit limit;
    const char* said;  // what the code model says before the limit stops it
  };
  const Case cases[] = {
      {"sparse", 0, 64ULL << 20, 0, RunResult::kFileSizeLimit, ""},
      {"memory", 256ULL << 20, 0, 0, RunResult::kMemoryLimit, "can't allocate"},
      {"cpu", 0, 0, 1, RunResult::kCpuLimit, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Confinement confinement;
    confinement.memoryBytes = c.memory;
    confinement.fileBytes = c.file;
    confinement.cpuSeconds = c.cpuSeconds;
    RunResult r = Greedy(c.what, confinement, 120);
    EXPECT_EQ(r.limit, c.limit) << r.kind << " " << r.code << "\n" << log_;
    EXPECT_NE(log_.find(c.said), std::string::npos) << log_;
    if (c.memory > 0) {
      EXPECT_LE(r.peakMemory, c.memory);
      EXPECT_GT(r.peakMemory, c.memory / 2);
    }
    if (c.file > 0) {
      EXPECT_LE(fs::file_size(top_ / "console.log"), c.file);
    }
  }
}

}  // namespace
