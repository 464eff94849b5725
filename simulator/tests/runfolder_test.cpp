// The private folder of a run: nobody else may enter it, it goes with the run, and the folders of
// runs that were killed are swept away by the next run while those of living runs stay.
#include "simulator/runfolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sim::RunFolder;

class RunFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-runfolder-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    parent_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(parent_, ignored);
  }
  int Count() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(parent_)) n += e.path().filename().string().rfind("vezeZu-run-", 0) == 0;
    return n;
  }
  fs::path parent_;
};

TEST_F(RunFolderTest, APrivateFolderThatGoesWithItsRun) {
  std::string error, path;
  {
    RunFolder folder;
    ASSERT_TRUE(folder.Create(parent_.string(), &error)) << error;
    path = folder.Path();
    EXPECT_EQ(fs::path(path).parent_path(), parent_);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(sim::PlainCommandWord(folder.File("data.raw")));
    std::ofstream(folder.File("data.raw")) << "x";
  }
  EXPECT_FALSE(fs::exists(path));
}

// A killed run leaves its folder unlocked: the next run removes it, and only it. A folder that a
// living run holds, a link and a folder of another name stay.
TEST_F(RunFolderTest, TheNextRunSweepsWhatAKilledRunLeft) {
  fs::create_directory(parent_ / "vezeZu-run-dead01");
  std::ofstream(parent_ / "vezeZu-run-dead01" / "clear.lib") << ".MODEL secret D";
  fs::create_directory(parent_ / "elsewhere");
  std::ofstream(parent_ / "elsewhere" / "keep") << "k";
  fs::create_directory_symlink(parent_ / "elsewhere", parent_ / "vezeZu-run-link01");
  RunFolder living;
  std::string error;
  ASSERT_TRUE(living.Create(parent_.string(), &error)) << error;
  EXPECT_FALSE(fs::exists(parent_ / "vezeZu-run-dead01"));
  EXPECT_TRUE(fs::exists(parent_ / "elsewhere" / "keep"));
  EXPECT_TRUE(fs::is_symlink(parent_ / "vezeZu-run-link01"));
  fs::remove(parent_ / "vezeZu-run-link01");
  RunFolder second;
  ASSERT_TRUE(second.Create(parent_.string(), &error)) << error;
  EXPECT_TRUE(fs::exists(living.Path()));
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(RunFolder::SweepStale(parent_.string()), 0);
  second.Remove();
  living.Remove();
  EXPECT_EQ(Count(), 0);
}

TEST(PlainCommandWordTest, OnlyWordsTheCommandLanguageTakesAsTheyAre) {
  for (const char* plain : {"/tmp/vezeZu-run-Ab12xY/data.raw", "a+b,c-d_e.f"}) EXPECT_TRUE(sim::PlainCommandWord(plain)) << plain;
  for (const char* odd : {"", "/tmp/my dir", "/tmp/$HOME", "/tmp/a;b", "/tmp/`x`", "/tmp/a>b", "/tmp/'q'", "/tmp/\"q\"", "/tmp/a{b}"})
    EXPECT_FALSE(sim::PlainCommandWord(odd)) << odd;
}

// Runs made side by side in one folder (the runs of a stepped analysis) each get their folder,
// though each one's sweep may meet another's folder made and not yet locked.
TEST_F(RunFolderTest, FoldersMadeSideBySideAreAllMade) {
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        RunFolder folder;
        std::string error;
        if (!folder.Create(parent_.string(), &error)) ++failed;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(Count(), 0);
}

}  // namespace
