// Files a netlist names are read only when they are regular files of a bounded size, and reading
// one never waits nor runs without end, whatever it is or becomes.
#include "simulator/userfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(UserFileTest, OnlyRegularFilesOfABoundedSizeAreRead) {
  fs::path dir = fs::temp_directory_path() / ("orv-userfile-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "plain.cir") << "title\r\nR1 1 0 1k\n";
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  {
    std::ofstream(dir / "big.lib") << "";
  }
  fs::resize_file(dir / "big.lib", 4097);
  struct Case {
    fs::path path;
    std::uint64_t max;
    const char* said;  // nullptr: read
  };
  const Case cases[] = {
      {dir / "plain.cir", 4096, nullptr},
      {dir / "pipe", 4096, "is no regular file"},
      {"/dev/zero", 4096, "is no regular file"},
      {"/dev/urandom", 4096, "is no regular file"},
      {dir, 4096, "is no regular file"},
      {dir / "big.lib", 4096, "is larger than 4096 bytes"},
      {dir / "missing", 4096, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string text = "stale", error;
    auto begin = std::chrono::steady_clock::now();
    bool read = sim::ReadUserFile(c.path.string(), c.max, &text, &error);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(read, c.said == nullptr);
    if (c.said) EXPECT_EQ(error.find(c.said), 0u) << error;
    else EXPECT_EQ(text, "title\r\nR1 1 0 1k\n");
  }
  EXPECT_EQ(sim::TooLarge(sim::kMaxUserFileBytes), "is larger than 256 MB, the most the bridge reads");
  // A file that says it is small and holds more (as the system's /proc files do) is read no
  // further than the limit.
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string text, error;
  EXPECT_FALSE(sim::ReadUserFile(fd, 16, &text, &error));
  EXPECT_EQ(error.find("is larger than"), 0u) << error;
  EXPECT_TRUE(text.empty());
  ::close(fd);
  fs::remove_all(dir);
}

}  // namespace
