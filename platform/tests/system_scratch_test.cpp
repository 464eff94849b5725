// Scratch entries of dead instances: swept when nobody holds them, kept while their maker lives,
// never followed through links nor taken from another user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/scratch.h"

namespace fs = std::filesystem;

namespace {

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-scratch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (int fd : held_) close(fd);
    fs::remove_all(dir_);
  }
  // A file as a maker that died left it: unlocked, last written a minute ago.
  std::string Old(const std::string& name, const std::string& text = "data") {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    Age(path);
    return path;
  }
  static void Age(const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(1));
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }
  std::string dir_;
  std::vector<int> held_;
};

TEST_F(ScratchTest, OnlyEntriesThatNobodyHoldsAreSwept) {
  Old("KVW1A2B.TMP");
  Old("kvw77.tmp");                 // any case
  Old("KVW$DATA#   3.TMP");
  Old("KVWnot-a-scratch.dat");      // another ending
  Old("data.sav", "the user's data");
  // Held by a living maker: an open, locked descriptor of this process.
  const std::string living = Old("KVW9999.TMP");
  const int fd = open(living.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(plat::scratch::Hold(fd));
  held_.push_back(fd);
  // Held by another process (a living viewer): its lock counts as well.
  const std::string other = Old("KVW5555.TMP");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int mine = open(other.c_str(), O_RDWR);
    char byte = plat::scratch::Hold(mine) ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  // Just made: its maker may be about to lock it.
  std::ofstream(dir_ + "/KVWNEW.TMP") << "fresh";
  // A link under a scratch name, to a file outside: neither followed nor removed.
  const std::string outside = dir_ + "-outside";
  std::ofstream(outside) << "not yours to delete";
  fs::create_symlink(outside, dir_ + "/KVW0666.TMP");
  // A left-over folder of the same kind with its file; a subfolder inside one is left alone.
  fs::create_directories(dir_ + "/orvantis-send-dead");
  Old("orvantis-send-dead/report.rtf");
  Age(dir_ + "/orvantis-send-dead");
  fs::create_directories(dir_ + "/orvantis-send-nested/deeper");
  Age(dir_ + "/orvantis-send-nested");

  EXPECT_EQ(plat::scratch::SweepDead(dir_.c_str(), "KVW", ".TMP"), 3);
  EXPECT_EQ(plat::scratch::SweepDead(dir_.c_str(), "orvantis-send-", ""), 1);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"KVWnot-a-scratch.dat", "data.sav", "KVW9999.TMP", "KVW5555.TMP",
                                             "KVWNEW.TMP", "KVW0666.TMP", "orvantis-send-nested"}));
  EXPECT_TRUE(fs::exists(outside));
  fs::remove(outside);

  // The other process is gone: its file is swept by the next start.
  EXPECT_EQ(plat::scratch::SweepDead(dir_.c_str(), "KVW", ".TMP"), 1);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_TRUE(fs::exists(living));
}

TEST_F(ScratchTest, FilesOfAnotherUserStay) {
  if (getuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  const std::string theirs = Old("KVW4242.TMP");
  ASSERT_EQ(chown(theirs.c_str(), 12345, 12345), 0);
  Age(theirs);
  EXPECT_EQ(plat::scratch::SweepDead(dir_.c_str(), "KVW", ".TMP"), 0);
  EXPECT_TRUE(fs::exists(theirs));
}

}  // namespace
