// Starting programs and documents: command-line splitting, finding the program, the arguments a
// started program really gets, error codes, and the program's own path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "platform/winuser.h"

namespace fs = std::filesystem;

namespace {

// A program that writes its arguments, one a line, to $ORV_FAKE_LOG (renamed into place whole).
const char* const kFakeProgram =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$0\" \"$#\" \"$@\" > \"$ORV_FAKE_LOG.part\"\n"
    "mv \"$ORV_FAKE_LOG.part\" \"$ORV_FAKE_LOG\"\n";

// Each test gets its own folder under /tmp, with its bin subfolder named as the program folder and
// a log path passed on in ORV_FAKE_LOG. Started programs inherit the environment, which is how the
// fake script learns where to write the arguments that WaitForLog then reads.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-process-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ + "/bin");
    log_ = dir_ + "/args.log";
    setenv("ORV_FAKE_LOG", log_.c_str(), 1);
    setenv("ORVANTIS_PROGRAM_DIR", (dir_ + "/bin").c_str(), 1);
    // The text is copied because a later setenv may invalidate the pointer that getenv returns.
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
  }
  // The environment belongs to the whole test process, so PATH and the overrides are put back for
  // the tests that follow; ORV_FAKE_LOG is simply set anew by the next SetUp.
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    unsetenv("ORVANTIS_PROGRAM_DIR");
    unsetenv("ORVANTIS_OPEN_COMMAND");
    fs::remove_all(dir_);
  }
  // A freshly written file has no execute bit, so the chmod is what makes the script startable.
  // Passing false leaves it at 0644: a file that can be found but not run.
  std::string MakeProgram(const std::string& path, bool executable = true) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << kFakeProgram;
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }
  // The lines the fake program wrote: its path, the count, then each argument.
  std::vector<std::string> WaitForLog() {
    // The started program runs on its own, so the log is polled for up to 1000 x 20 ms = 20
    // seconds. If it never appears the result is an empty list, and the caller's comparison fails
    // instead of hanging.
    for (int i = 0; i < 1000 && !fs::exists(log_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Removed so that the next wait in the same test cannot take this run's arguments for its own.
    fs::remove(log_);
    return lines;
  }
  std::string dir_;
  std::string log_;
  std::string savedPath_;
};

// The rows are C++ literals, so each backslash is doubled again: the row for p a\\"b c" holds two
// backslashes before the quote. They become one backslash, the quote then opens a group, and the
// blank inside it does not split the argument.
TEST(SplitCommandLine, FollowsTheWindowsRules) {
  using V = std::vector<std::string>;
  struct Case { const char* line; V expected; };
  const Case cases[] = {
      {"prog a  b", V{"prog", "a", "b"}},
      {"  prog\t", V{"prog"}},
      {"", V{}},
      {"\"C:\\Program Files\\LTC\\x.exe\" \"a b.cir\" -b", V{"C:\\Program Files\\LTC\\x.exe", "a b.cir", "-b"}},
      {"C:\\dir\\\"odd prog", V{"C:\\dir\\\"odd", "prog"}},  // no escapes in the program name
      {"p \"a\\\"b\"", V{"p", "a\"b"}},                       // \" is a quote
      {"p a\\\\\"b c\"", V{"p", "a\\b c"}},                   // \\" is a backslash and a group
      {"p a\\b\\\\c", V{"p", "a\\b\\\\c"}},                    // backslashes alone are kept
      {"p \"\" x", V{"p", "", "x"}},
      {"p \"a\"\"b\"", V{"p", "a\"b"}},                       // "" inside quotes
      {"p \"unterminated arg", V{"p", "unterminated arg"}},
      {"p a\"b c\"d", V{"p", "ab cd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::SplitCommandLine(c.line), c.expected) << c.line;
}

TEST_F(ProcessTest, StartsSuiteProgramsFromTheProgramFolderWithSplitArguments) {
  std::string program = MakeProgram(dir_ + "/bin/VelnorEdX");
  MakeProgram(dir_ + "/bin/lisdorn");
  // The name loses ".exe" and then the trailing "d" before it matches bin/VelnorEdX. A start that
  // succeeds gives 33; failures are below 32.
  ASSERT_EQ(WinExec("VelnorEdXd.exe \"/tmp/a b.cir\" -multiRun", SW_SHOWNORMAL), 33u);
  EXPECT_EQ(WaitForLog(), (std::vector<std::string>{program, "2", "/tmp/a b.cir", "-multiRun"}));
  // Spellings of the settings: any case, ".exe", a trailing "d"; a Windows folder is ignored.
  for (const char* line : {"velnoredx x", "C:\\Orvantis\\VELNOREDX.EXE x", "Lisdorn.exe x", "LISDORND x"}) {
    ASSERT_EQ(WinExec(line, SW_SHOWNORMAL), 33u) << line;
    std::vector<std::string> args = WaitForLog();
    // Three lines are the script's path, the count and the single argument.
    ASSERT_EQ(args.size(), 3u) << line;
    EXPECT_EQ(args[2], "x");
  }
}

// Had a shell read the line, either touch would have created the marker file. Instead the pieces
// arrive as four plain arguments.
TEST_F(ProcessTest, ArgumentsNeverPassThroughAShell) {
  std::string program = MakeProgram(dir_ + "/bin/DrelmoEdX");
  std::string marker = dir_ + "/pwned";
  std::string line = "DrelmoEdX \"$(touch " + marker + ")\" ;touch " + marker + " a\\\"b";
  ASSERT_EQ(WinExec(line.c_str(), SW_SHOW), 33u);
  EXPECT_EQ(WaitForLog(),
            (std::vector<std::string>{program, "4", "$(touch " + marker + ")", ";touch", marker, "a\"b"}));
  // Checked only after the log has arrived, when the program has certainly been started.
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProcessTest, FindsOtherProgramsByPathOrOnPathAndReportsFailures) {
  std::string onPath = MakeProgram(dir_ + "/path/fakeconv");
  std::string spaced = MakeProgram(dir_ + "/with space/tool");
  MakeProgram(dir_ + "/path/notexec", false);
  // The old PATH stays behind the new folder because the fake script itself needs to find mv.
  setenv("PATH", (dir_ + "/path:" + savedPath_).c_str(), 1);

  ASSERT_EQ(WinExec("fakeconv.exe in.bmp", SW_SHOW), 33u);
  EXPECT_EQ(WaitForLog(), (std::vector<std::string>{onPath, "1", "in.bmp"}));
  // The quotes keep the blank in the folder name from ending the program name.
  ASSERT_EQ(WinExec(("\"" + spaced + "\" -b").c_str(), SW_SHOW), 33u);
  EXPECT_EQ(WaitForLog(), (std::vector<std::string>{spaced, "1", "-b"}));

  EXPECT_EQ(WinExec("no-such-program-here arg", SW_SHOW), 2u);
  EXPECT_EQ(WinExec("/no/such/folder/prog", SW_SHOW), 2u);
  EXPECT_EQ(WinExec("PravikXd.exe x", SW_SHOW), 2u);  // a suite program that is not installed
  EXPECT_EQ(WinExec("", SW_SHOW), 2u);
  EXPECT_EQ(WinExec(nullptr, SW_SHOW), 2u);
  // A file that exists but may not be run must give an error other than 2, the code for a file not
  // found.
  UINT denied = WinExec("notexec", SW_SHOW);
  EXPECT_LT(denied, 32u);
  EXPECT_NE(denied, 2u);
  EXPECT_LT(WinExec(dir_.c_str(), SW_SHOW), 32u);  // a folder is no program
}

TEST_F(ProcessTest, ShellExecuteHandsTheTargetToTheOpener) {
  std::string opener = MakeProgram(dir_ + "/opener");
  setenv("ORVANTIS_OPEN_COMMAND", opener.c_str(), 1);
  fs::create_directories(dir_ + "/docs");
  std::ofstream(dir_ + "/docs/manual.pdf") << "%PDF";
  std::ofstream(dir_ + "/docs/-rf") << "x";
  // The returned handle is really a number: above 32 means success, anything else is an error
  // code.
  auto code = [](HINSTANCE h) { return reinterpret_cast<std::intptr_t>(h); };

  struct Case { std::string file; std::string folder; std::string expected; };
  const Case cases[] = {
      {dir_ + "/docs/manual.pdf", "", dir_ + "/docs/manual.pdf"},
      {"DOCS\\Manual.PDF", dir_, dir_ + "/docs/manual.pdf"},  // Windows separators and case
      {"-rf", dir_ + "/docs", dir_ + "/docs/-rf"},           // never taken for an option
      {"https://example.org/sales.htm?a=1&b=2", "", "https://example.org/sales.htm?a=1&b=2"},
      {"mailto:support@example.org", "", "mailto:support@example.org"},
  };
  for (const Case& c : cases) {
    // An empty folder in the table stands for a null directory argument.
    EXPECT_GT(code(ShellExecute(nullptr, "open", c.file.c_str(), nullptr, c.folder.empty() ? nullptr : c.folder.c_str(), SW_SHOWNORMAL)), 32) << c.file;
    // The count of 1 shows that a target reaches the opener as one argument, even an address
    // containing "&".
    EXPECT_EQ(WaitForLog(), (std::vector<std::string>{opener, "1", c.expected})) << c.file;
  }
  EXPECT_EQ(code(ShellExecute(nullptr, "open", (dir_ + "/docs/missing.pdf").c_str(), nullptr, nullptr, 1)), 2);
  // The opener is still set and the file exists, so it is the "print" verb alone that is refused.
  EXPECT_LE(code(ShellExecute(nullptr, "print", (dir_ + "/docs/manual.pdf").c_str(), nullptr, nullptr, 1)), 32);

  setenv("ORVANTIS_OPEN_COMMAND", (dir_ + "/no-opener").c_str(), 1);
  // The document exists but nothing can open it, which gives 31 and not the 2 of a missing
  // document.
  EXPECT_EQ(code(ShellExecute(nullptr, "open", (dir_ + "/docs/manual.pdf").c_str(), nullptr, nullptr, 1)), 31);
  unsetenv("ORVANTIS_OPEN_COMMAND");
  setenv("PATH", (dir_ + "/docs").c_str(), 1);  // no xdg-open here
  EXPECT_EQ(code(ShellExecute(nullptr, nullptr, (dir_ + "/docs/manual.pdf").c_str(), nullptr, nullptr, 1)), 31);
}

TEST_F(ProcessTest, ModuleFileNameUsesTheProgramFolder) {
  char buffer[MAX_PATH];
  DWORD n = GetModuleFileName(nullptr, buffer, sizeof buffer);
  // The folder comes from ORVANTIS_PROGRAM_DIR but the file name is that of the running test, so
  // renaming the test executable breaks this expectation.
  std::string expected = dir_ + "/bin/platform_system_process_test";
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(n, expected.size());
  char small[6];
  // Six bytes hold five characters and the terminator. A cut name returns the buffer size, 6,
  // whereas a name that fits returns its length without the terminator.
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 6u);
  EXPECT_EQ(std::string(small), expected.substr(0, 5));

  // Without the override the answer is the real path of the running executable.
  unsetenv("ORVANTIS_PROGRAM_DIR");
  n = GetModuleFileName(nullptr, buffer, sizeof buffer);
  EXPECT_EQ(fs::path(buffer), fs::canonical("/proc/self/exe"));
  EXPECT_EQ(n, std::strlen(buffer));
}

}  // namespace
