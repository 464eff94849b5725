// Help menu commands with a fake desktop opener; version and system texts.
#include "core/help.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/documents.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "platform/helpdocs.h"
#include "platform/testkit.h"

namespace {

namespace fs = std::filesystem;

void WriteScript(const std::string& path, const std::string& log) {
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << log << "'\n";
  chmod(path.c_str(), 0755);
}

// The lines a detached fake program logged, waiting a little for it to run.
std::vector<std::string> WaitForLog(const std::string& path, size_t lines) {
  std::vector<std::string> result;
  for (int i = 0; i < 100; ++i) {
    result.clear();
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) result.push_back(line);
    if (result.size() >= lines) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return result;
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-help-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern).string();
    program_ = root_ + "/program";
    fs::create_directories(program_);
    fs::create_directories(root_ + "/config");
    setenv("ORVANTIS_PROGRAM_DIR", program_.c_str(), 1);
    setenv("ORVANTIS_CONFIG_DIR", (root_ + "/config").c_str(), 1);
    ASSERT_EQ(InitProgramFolders(), 1);
    viewerLog_ = root_ + "/viewer.log";
    openerLog_ = root_ + "/opener.log";
    WriteScript(root_ + "/fake viewer.sh", viewerLog_);
    WriteScript(root_ + "/opener.sh", openerLog_);
    setenv("ORVANTIS_OPEN_COMMAND", (root_ + "/opener.sh").c_str(), 1);
    gEditorPdfViewCommand[0] = '\0';
    gDocumentModified = 0;
    plat::testkit::SetHook([this](const plat::testkit::Request& request) -> std::optional<std::string> {
      requests_.push_back(request.kind + "|" + request.caption + "|" + request.text);
      if (request.kind == "file") return fileAnswer_;
      return boxAnswer_;
    });
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    unsetenv("ORVANTIS_OPEN_COMMAND");
    fs::remove_all(root_);
  }

  std::string root_, program_, viewerLog_, openerLog_;
  std::vector<std::string> requests_;
  std::optional<std::string> fileAnswer_;
  std::string boxAnswer_ = "IDOK";
};

// The Help menu's documents go to the desktop's handler as addresses of their topics, the program
// folder's path escaped in them; each topic is an element of the shipped document.
TEST_F(HelpTest, HelpCommandsOpenTheShippedDocumentsAtTheirTopics) {
  const fs::path source = std::getenv("ORVANTIS_SOURCE_DIR");
  for (const char* shipped : {"DrelmoEdX/help/DRELMOEDX.html", "Orvantis/help/ORVANTIS.html", "PravikX/help/PRAVIKX.html"})
    fs::copy_file(source / "programs" / shipped, fs::path(program_) / fs::path(shipped).filename());
  struct Case { int id; const char* file; const char* anchor; };
  const Case cases[] = {
      {IDM_HELP_SCHEMATIC, "DRELMOEDX.html", "contents"},
      {IDM_HELP_USERS_GUIDE, "ORVANTIS.html", "users-guide"},
      {IDM_HELP_SIMULATOR_REFERENCE, "ORVANTIS.html", "simulator-reference"},
      {IDM_HELP_POSTPROCESSOR, "PRAVIKX.html", "contents"},
      {IDM_HELP_SUPPORT, "ORVANTIS.html", "support"},
  };
  size_t n = 0;
  for (const Case& c : cases) {
    HandleHelpCommand(nullptr, c.id);
    std::vector<std::string> lines = WaitForLog(openerLog_, ++n);
    ASSERT_EQ(lines.size(), n) << c.file;
    EXPECT_EQ(lines.back(), plat::FileUrl(program_ + "/" + c.file) + "#" + c.anchor);
    std::ifstream in(program_ + "/" + c.file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(std::string("id=\"") + c.anchor + "\""), std::string::npos) << c.file << "#" << c.anchor;
  }
  EXPECT_TRUE(requests_.empty());
  // A settings file's PDF viewer is not given an HTML document.
  std::snprintf(gEditorPdfViewCommand, sizeof gEditorPdfViewCommand, "\"%s/fake viewer.sh\"", root_.c_str());
  HandleHelpCommand(nullptr, IDM_HELP_SCHEMATIC);
  EXPECT_EQ(WaitForLog(openerLog_, n + 1).size(), n + 1);
  EXPECT_FALSE(fs::exists(viewerLog_));
}

// A missing document and a desktop without a program for it are told, naming the file and no
// program that is not of the suite.
TEST_F(HelpTest, AHelpDocumentThatCannotBeShownIsReported) {
  HandleHelpCommand(nullptr, IDM_HELP_POSTPROCESSOR);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0], "box|Orvantis Schematic - Error|Cannot find the help file " + program_ + "/PRAVIKX.html.");
  std::ofstream(program_ + "/pravikx.HTML") << "<h1 id=\"contents\">x</h1>";  // found without regard to case
  setenv("ORVANTIS_OPEN_COMMAND", "/no/such/opener", 1);
  HandleHelpCommand(nullptr, IDM_HELP_POSTPROCESSOR);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[1], "box|Orvantis Schematic - Error|There is no program on this system to show the help file " +
                              program_ + "/pravikx.HTML.");
  EXPECT_FALSE(fs::exists(openerLog_));
}

TEST_F(HelpTest, TheOrderingPageOpensInTheBrowser) {
  HandleHelpCommand(nullptr, IDM_HELP_ORDERING);
  std::vector<std::string> lines = WaitForLog(openerLog_, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], ORDERING_PAGE_ADDRESS);
  EXPECT_TRUE(requests_.empty());

  setenv("ORVANTIS_OPEN_COMMAND", "/no/such/opener", 1);
  HandleHelpCommand(nullptr, IDM_HELP_ORDERING);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0], std::string("box|Orvantis Schematic - Error|Cannot open default system browser for link:\n\n") +
                              ORDERING_PAGE_ADDRESS);
}

TEST_F(HelpTest, ExamplesAskToSaveFirstAndUseTheExamplesDialog) {
  CopyText(gExamplesFolder, (root_ + "/Examples").c_str(), sizeof gExamplesFolder);
  gDocumentModified = 2;
  boxAnswer_ = "IDCANCEL";
  HandleHelpCommand(nullptr, IDM_HELP_EXAMPLES);
  ASSERT_EQ(requests_.size(), 1u) << requests_.back();  // Cancel: no dialog
  EXPECT_EQ(requests_[0], "box|Orvantis Schematic|Schematic has been modified. Do you want to save?");

  requests_.clear();
  gDocumentModified = 0;
  for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i) SetRecentDocumentEntry("", i);
  CopyText(gDocumentPath, (root_ + "/left.qvc").c_str(), sizeof gDocumentPath);
  fs::copy_file(std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/schematic/core/tests/fixtures/schfile/empty.qvc",
                root_ + "/left.qvc");  // the document left was saved: it has a file
  fs::create_directories(root_ + "/Examples");
  // A real schematic, so that the example opens and the document left is what the list gains.
  fs::copy_file(std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/schematic/core/tests/fixtures/schfile/empty.qvc",
                root_ + "/Examples/filter.qvc");
  fileAnswer_ = root_ + "/Examples/filter.qvc";
  HandleHelpCommand(nullptr, IDM_HELP_EXAMPLES);
  ASSERT_GE(requests_.size(), 1u);  // the reader may report on the example's contents after the dialog
  EXPECT_EQ(requests_[0], "file|Open Example Schematic File|");
  EXPECT_EQ(std::string(gRecentDocuments[0]), root_ + "/left.qvc");  // the document left goes to the list

  requests_.clear();
  SetRecentDocumentEntry("", 0);
  gDocumentModified = 0;
  fileAnswer_.reset();  // Cancel
  HandleHelpCommand(nullptr, IDM_HELP_EXAMPLES);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0], "file|Open Example Schematic File|");
  EXPECT_STREQ(gRecentDocuments[0], "");

  requests_.clear();
  HandleHelpCommand(nullptr, 904);  // not a Help command
  EXPECT_TRUE(requests_.empty());
}

// Examples installed where the user cannot write open from the user's copy, which can be
// simulated (its netlist is written beside it) and saved; the shipped file stays as it was.
TEST_F(HelpTest, AnExampleTheUserCannotWriteBesideOpensFromTheirCopy) {
  const std::string examples = root_ + "/Examples", shipped = examples + "/filter.qvc";
  fs::create_directories(examples);
  fs::copy_file(std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/schematic/core/tests/fixtures/schfile/empty.qvc",
                shipped);
  const std::string before = [&] {
    std::ifstream in(shipped, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }();
  fs::permissions(root_, fs::perms::all);
  fs::permissions(root_ + "/config", fs::perms::all);
  fs::permissions(examples, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  CopyText(gExamplesFolder, examples.c_str(), sizeof gExamplesFolder);
  gDocumentModified = 0;
  gDocumentPath[0] = '\0';
  fileAnswer_ = shipped;
  const std::string copy = root_ + "/config/Examples/filter.qvc";
  // As a user other than the files' owner (root writes everywhere), in a child of its own.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(254);
    HandleHelpCommand(nullptr, IDM_HELP_EXAMPLES);
    if (copy != gDocumentPath) _exit(1);
    if (::access(copy.c_str(), W_OK) != 0) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  fs::permissions(examples, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "1: not the copy opened; 2: the copy cannot be written";
  std::ifstream in(shipped, std::ios::binary);
  std::ostringstream after;
  after << in.rdbuf();
  EXPECT_EQ(after.str(), before);
}

TEST(HelpTexts, VersionBannerAndSystem) {
  char version[16];
  EXPECT_EQ(GetProgramVersionNumber(version), 1020);
  EXPECT_STREQ(version, "10.24a");

  char banner[80];
  FormatEditorBanner(banner);
  EXPECT_TRUE(std::regex_match(
      banner, std::regex("Orvantis Schematic Editor 10\\.24a  [0-3][0-9]-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|"
                         "Dec)-20[0-9][0-9]")))
      << banner;

  struct utsname name {};
  ASSERT_EQ(uname(&name), 0);
  char os[64];
  GetWindowsVersionText(os);
  EXPECT_EQ(std::string(os), std::string(name.sysname) + " " + name.release);

  char cpu[49];
  std::memset(cpu, 'x', sizeof cpu);
  GetCpuBrandString(cpu);
  size_t length = strnlen(cpu, sizeof cpu);
  ASSERT_LT(length, sizeof cpu);  // terminated inside the 48 characters of the brand text
  for (size_t i = 0; i < length; ++i) EXPECT_TRUE(cpu[i] >= 0x20 && cpu[i] < 0x7f) << i;
#if defined(__x86_64__)
  EXPECT_GT(length, 0u);  // every 64-bit x86 processor carries a brand text
#elif !defined(__i386__)
  EXPECT_EQ(length, 0u);  // no brand text to ask for elsewhere
#endif
}

}  // namespace
