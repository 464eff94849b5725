// The office converter run: what the converter program is given (no shell, a private folder with
// a copy of the input and a profile of its own), what comes back, its failures, and a run stopped
// while it works: its whole process group killed and its folder gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/officeconvert.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const fs::path& path) {
  std::istringstream in(ReadFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class OfficeConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-office-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "tmp");
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ORVANTIS_OFFICE_COMMAND");
    unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }
  // A converter of the test's own: the shell script's body, with $LOG the test's log file.
  void Converter(const std::string& body) {
    const fs::path script = dir_ / "office converter";
    std::ofstream(script) << "#!/bin/sh\nLOG='" << (dir_ / "log").string() << "'\n" << body;
    fs::permissions(script, fs::perms::owner_all);
    setenv("ORVANTIS_OFFICE_COMMAND", script.c_str(), 1);
  }
  fs::path dir_;
};

TEST_F(OfficeConvertTest, TheConverterGetsAPrivateCopyAndItsOwnProfileAndGivesBackItsFile) {
  // The fake writes its arguments and the input's mode, then "converts" by upper-casing the input.
  Converter(
      "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$LOG\"\n"
      "stat -c %a \"$(dirname \"$(dirname \"${11}\")\")\" >> \"$LOG\"\n"
      "tr a-z A-Z < \"${11}\" > \"${10}/document.rtf\"\n");
  ASSERT_TRUE(plat::OfficeConverterAvailable());
  std::string out;
  EXPECT_EQ(plat::ConvertWithOffice("word text; $(touch /tmp/x)", "My Letter; rm.doc", "rtf", ".rtf", 60000,
                                    [](int) { return true; }, &out),
            plat::OfficeResult::kDone);
  EXPECT_EQ(out, "WORD TEXT; $(TOUCH /TMP/X)");
  const std::vector<std::string> args = Lines(dir_ / "log");
  ASSERT_EQ(args.size(), 12u);
  const fs::path run = fs::path(args[10]).parent_path().parent_path();
  EXPECT_EQ(run.parent_path(), dir_ / "tmp");
  EXPECT_EQ(args[0], "-env:UserInstallation=file://" + (run / "profile").string());
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.begin() + 9),
            (std::vector<std::string>{"--headless", "--invisible", "--nologo", "--norestore", "--nolockcheck", "--convert-to",
                                      "rtf", "--outdir"}));
  EXPECT_EQ(args[9], (run / "out").string());
  EXPECT_EQ(args[10], (run / "in" / "document.doc").string());  // the user's file name stays out
  EXPECT_EQ(args[11], "700");
  EXPECT_FALSE(fs::exists(run));
}

TEST_F(OfficeConvertTest, FailuresAreToldApart) {
  struct Case {
    const char* body;
    plat::OfficeResult result;
  } cases[] = {
      {"exit 1\n", plat::OfficeResult::kFailed},
      {"exit 0\n", plat::OfficeResult::kFailed},  // it wrote nothing
      {": > \"${10}/document.rtf\"\n", plat::OfficeResult::kFailed},  // it wrote an empty file
  };
  for (const Case& c : cases) {
    Converter(c.body);
    std::string out;
    EXPECT_EQ(plat::ConvertWithOffice("x", "a.doc", "rtf", ".rtf", 60000, nullptr, &out), c.result) << c.body;
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << c.body;
  }
  setenv("ORVANTIS_OFFICE_COMMAND", (dir_ / "missing").c_str(), 1);
  EXPECT_FALSE(plat::OfficeConverterAvailable());
  std::string out;
  EXPECT_EQ(plat::ConvertWithOffice("x", "a.doc", "rtf", ".rtf", 60000, nullptr, &out), plat::OfficeResult::kNotStarted);
}

// Stopped while it works (the user's Escape), the converter and the helper it started are killed
// together, and the run's folder with the copy of the document is removed.
TEST_F(OfficeConvertTest, AStoppedRunKillsTheConvertersWholeGroup) {
  Converter("sleep 600 &\necho $! > \"$LOG.part\"\nmv \"$LOG.part\" \"$LOG\"\nwait\n");
  std::string out;
  pid_t helper = 0;
  auto waiting = [&](int) {
    if (helper == 0 && fs::exists(dir_ / "log")) helper = static_cast<pid_t>(std::stol(ReadFile(dir_ / "log")));
    return helper == 0;
  };
  EXPECT_EQ(plat::ConvertWithOffice("secret", "a.doc", "rtf", ".rtf", 600000, waiting, &out), plat::OfficeResult::kCancelled);
  ASSERT_GT(helper, 0);
  // Killed: gone, or a zombie until its new parent collects it. The signal is sent to the group
  // before the run returns, but the helper dies only when the kernel next runs it, which on a
  // loaded machine can be a moment later: it is given ten seconds to be seen gone.
  std::string stat;
  for (int tries = 0; tries < 1000; ++tries) {
    stat = ReadFile("/proc/" + std::to_string(helper) + "/stat");
    if (stat.empty() || stat.find(") Z ") != std::string::npos) break;
    usleep(10000);
  }
  EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
  EXPECT_TRUE(out.empty());
}

}  // namespace
