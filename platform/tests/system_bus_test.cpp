// The message bus: round trips between this process and the orvbus tool, malformed datagrams,
// stale sockets, and folders that must be refused.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/bus.h"

namespace fs = std::filesystem;
namespace bus = plat::bus;

namespace {

struct Heard { std::string name; WPARAM wParam; LPARAM lParam; };

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "bus_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Runs the event loop until done() or about ten seconds have passed.
bool Pump(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    usleep(2000);
  }
  return done();
}

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    char pattern[] = "/tmp/orv-bus-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ + "/bus";
    setenv("ORVANTIS_BUS_DIR", folder_.c_str(), 1);
    // The tool is built into the programs' folder, which also holds the test programs.
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    std::string folder = bin && *bin ? std::string(bin) : fs::canonical("/proc/self/exe").parent_path().string();
    tool_ = QString::fromStdString(folder + "/orvbus");
    ASSERT_TRUE(fs::exists(tool_.toStdString())) << "orvbus is not built";
  }
  void TearDown() override {
    bus::StopListening();
    fs::remove_all(root_);
  }
  // Starts "orvbus listen ..." and waits for its "ready".
  void StartListener(QProcess& process, const QStringList& args) {
    process.start(tool_, QStringList{"listen"} + args);
    ASSERT_TRUE(process.waitForStarted());
    QByteArray err;
    QElapsedTimer timer;
    timer.start();
    while (!err.contains("ready\n") && timer.elapsed() < 10000) {
      process.waitForReadyRead(100);
      err += process.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("ready\n")) << err.toStdString();
  }
  QString tool_;
  std::string root_;
  std::string folder_;
};

TEST_F(BusTest, LibraryBroadcastReachesTheListeningTool) {
  QProcess listener;
  StartListener(listener, {"QVM_SIMULATIONDONE", "--count", "2", "--timeout", "20"});
  EXPECT_EQ(bus::Broadcast("QV_TASKDONENOTIFY", 100, 0), 1);  // heard, but not printed
  EXPECT_EQ(bus::Broadcast("QVM_SIMULATIONDONE", static_cast<WPARAM>(-1), 0), 1);
  EXPECT_EQ(bus::Broadcast("qvm_simulationdone", 2, -77), 1);
  ASSERT_TRUE(listener.waitForFinished(20000));
  EXPECT_EQ(listener.exitCode(), 0);
  EXPECT_EQ(listener.readAllStandardOutput().toStdString(), "QVM_SIMULATIONDONE -1 0\nqvm_simulationdone 2 -77\n");
  // The tool removed its socket when it ended.
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(BusTest, ToolPostReachesTheLibraryListenerOnItsEventLoop) {
  std::vector<Heard> heard;
  ASSERT_TRUE(bus::StartListening([&](const std::string& n, WPARAM w, LPARAM l) { heard.push_back({n, w, l}); }));
  std::string own = folder_ + "/" + std::to_string(getpid());
  struct stat st;
  ASSERT_EQ(lstat(own.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(bus::Broadcast("SELF", 1, 1), 0);  // never to itself

  QProcess post;
  post.start(tool_, {"post", "QVM_SIMULATION", "1", "-5"});
  ASSERT_TRUE(post.waitForFinished(20000));
  EXPECT_EQ(post.exitCode(), 0);
  EXPECT_EQ(post.readAllStandardOutput().toStdString(), "1\n");
  EXPECT_TRUE(heard.empty());  // delivered from the event loop, not at once
  ASSERT_TRUE(Pump([&] { return !heard.empty(); }));
  EXPECT_EQ(heard[0].name, "QVM_SIMULATION");
  EXPECT_EQ(heard[0].wParam, 1u);
  EXPECT_EQ(heard[0].lParam, -5);

  bus::StopListening();
  EXPECT_FALSE(fs::exists(own));
}

TEST_F(BusTest, MalformedDatagramsAreDropped) {
  std::vector<Heard> heard;
  ASSERT_TRUE(bus::StartListening([&](const std::string& n, WPARAM w, LPARAM l) { heard.push_back({n, w, l}); }));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string own = folder_ + "/" + std::to_string(getpid());
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", own.c_str());
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  const std::string bad[] = {
      "NAME\n1",                       // a field missing
      "NAME\n1\n2\n3",                 // a field too many
      "\n1\n2",                        // no name
      "NA\tME\n1\n2",                  // control character in the name
      "NAME\nx\n2",                    // not a number
      "NAME\n1\n2x",
      "NAME\n+1\n2",
      "NAME\n\n2",
      "NAME\n1\n99999999999999999999",  // out of range
      "NAME\n-99999999999999999999\n0",
      std::string(300, 'N') + "\n1\n2",  // name too long
      "NAME\n1\n" + std::string(600, '1'),  // longer than any datagram of ours
      std::string("NA\0ME\n1\n2", 10),
  };
  for (const std::string& datagram : bad) {
    ASSERT_EQ(sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
              static_cast<ssize_t>(datagram.size()));
    QCoreApplication::processEvents();  // the socket's queue is short
  }
  std::string good = "GOOD\n18446744073709551615\n-9223372036854775808";
  ASSERT_GT(sendto(fd, good.data(), good.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  ASSERT_TRUE(Pump([&] { return !heard.empty(); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].name, "GOOD");
  EXPECT_EQ(heard[0].wParam, static_cast<WPARAM>(-1));
  EXPECT_EQ(heard[0].lParam, INTPTR_MIN);
}

TEST_F(BusTest, StaleSocketsAreRemovedAndToolTimesOut) {
  ASSERT_FALSE(bus::BusFolder().empty());
  std::string stale = folder_ + "/999999999";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);  // the file stays, nobody listens
  std::ofstream(folder_ + "/notes") << "not a socket";
  EXPECT_EQ(bus::Broadcast("QV_TASKDONENOTIFY", 300, 0), 0);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(folder_ + "/notes"));

  QProcess listener;
  StartListener(listener, {"NOTHING", "--timeout", "0.2"});
  ASSERT_TRUE(listener.waitForFinished(20000));
  EXPECT_EQ(listener.exitCode(), 1);
  EXPECT_TRUE(listener.readAllStandardOutput().isEmpty());

  // Stopped by a signal, the tool still removes its socket.
  auto sockets = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) count += entry.is_socket() ? 1 : 0;
    return count;
  };
  QProcess stopped;
  StartListener(stopped, {"NOTHING"});
  EXPECT_EQ(sockets(), 1);
  stopped.terminate();
  ASSERT_TRUE(stopped.waitForFinished(20000));
  EXPECT_EQ(stopped.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(stopped.exitCode(), 1);
  EXPECT_EQ(sockets(), 0);
}

TEST_F(BusTest, FoldersOthersCouldEnterAreRefused) {
  fs::create_directories(root_ + "/real");
  chmod((root_ + "/real").c_str(), 0700);
  fs::create_directory_symlink(root_ + "/real", root_ + "/link");
  fs::create_directories(root_ + "/open");
  chmod((root_ + "/open").c_str(), 0755);
  std::vector<std::string> refused = {root_ + "/link", root_ + "/open"};
  if (geteuid() == 0) {
    fs::create_directories(root_ + "/foreign");
    chmod((root_ + "/foreign").c_str(), 0700);
    ASSERT_EQ(chown((root_ + "/foreign").c_str(), 65534, 65534), 0);
    refused.push_back(root_ + "/foreign");
  }
  for (const std::string& folder : refused) {
    setenv("ORVANTIS_BUS_DIR", folder.c_str(), 1);
    EXPECT_EQ(bus::BusFolder(), "") << folder;
    EXPECT_FALSE(bus::StartListening([](const std::string&, WPARAM, LPARAM) {})) << folder;
    EXPECT_EQ(bus::Broadcast("X", 1, 2), 0) << folder;
    QProcess post;
    post.start(tool_, {"post", "X", "1", "2"});
    ASSERT_TRUE(post.waitForFinished(20000));
    EXPECT_NE(post.exitCode(), 0) << folder;
  }
  setenv("ORVANTIS_BUS_DIR", (root_ + "/real").c_str(), 1);
  EXPECT_EQ(bus::BusFolder(), root_ + "/real");
  setenv("ORVANTIS_BUS_DIR", (root_ + "/new/deeper").c_str(), 1);
  EXPECT_EQ(bus::BusFolder(), root_ + "/new/deeper");
  struct stat st;
  ASSERT_EQ(stat((root_ + "/new/deeper").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A refused folder leaves the programs without messages: the user is told once, with the folder
// and the setting that moves it, not at every message.
TEST_F(BusTest, ARefusedFolderIsReportedOnceWithTheSettingThatMovesIt) {
  std::string taken = root_ + "/taken";
  fs::create_directories(taken);
  chmod(taken.c_str(), 0777);  // as if made first by someone else
  setenv("ORVANTIS_BUS_DIR", taken.c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(bus::BusFolder(), "");
  EXPECT_EQ(bus::Broadcast("X", 1, 2), 0);
  EXPECT_EQ(bus::BusFolder(), "");
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("The message folder " + taken + " is not a private folder of this user"), std::string::npos) << said;
  EXPECT_NE(said.find("Set ORVANTIS_BUS_DIR to a folder of your own"), std::string::npos) << said;
  EXPECT_EQ(said.find("message folder"), said.rfind("message folder")) << "said more than once:\n" << said;
}

// A question goes to each other program in turn; a silent one counts as "no" after the wait, a
// socket left by an ended program is skipped, and the first "yes" answers it.
TEST_F(BusTest, QuestionsAreAnsweredOrTimeOut) {
  ASSERT_FALSE(bus::BusFolder().empty());
  auto bound = [&](const std::string& name) {
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", folder_.c_str(), name.c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  };
  int stale = bound("999991");
  close(stale);  // its file stays: nobody answers there
  int silent = bound("999992");
  EXPECT_FALSE(bus::Ask("ScribraOpenMessage", "/tmp/x.out", 200));

  close(silent);
  int answering = bound("999993");
  std::string asked;
  std::thread peer([&] {
    char data[1024];
    sockaddr_un from{};
    socklen_t length = sizeof from;
    ssize_t n = recvfrom(answering, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n > 0) asked.assign(data, static_cast<size_t>(n));
    sendto(answering, "!\n1", 3, 0, reinterpret_cast<sockaddr*>(&from), length);
  });
  EXPECT_TRUE(bus::Ask("ScribraOpenMessage", "/tmp/x.out", 5000));
  peer.join();
  EXPECT_EQ(asked, "?\nScribraOpenMessage\n/tmp/x.out");
  close(answering);
}

}  // namespace
