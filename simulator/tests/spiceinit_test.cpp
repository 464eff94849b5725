// ngspice's start-up file gives ngspice only settings of how it reads and simulates a netlist; every
// other line is left out and named by its number, never quoted; the file taken is the one plain
// ngspice would read, and only when it is a regular file of a few lines.
#include "simulator/spiceinit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sim;

TEST(SpiceInitTest, OnlySettingsOfReadingAndSimulatingAreTaken) {
  struct Case {
    const char* text;
    std::vector<std::string> settings;
    const char* left;  // the line numbers of the notice, nullptr for none
  };
  const Case cases[] = {
      // the form ngspice's own example folders hold, with carriage returns, blanks and comments
      {"set ngbehavior=ltpsa\n", {"ngbehavior=ltpsa"}, nullptr},
      // num_threads is no "-D" setting (ngspice takes those for texts): it is set apart, below
      {"* settings\r\n\r\n  set ngbehavior = \"ps\"\r\nset num_threads=4 rndseed=7\n", {"ngbehavior=ps", "rndseed=7"}, nullptr},
      {"set ng_nomodcheck\nset skywaterpdk", {"ng_nomodcheck", "skywaterpdk"}, nullptr},
      {"set ngbehavior=ltpsa\nset auto_bridge=2\n", {"ngbehavior=ltpsa", "auto_bridge=2"}, nullptr},
      // a variable set twice keeps its last value
      {"set ngbehavior=hs\nset ngbehavior=lt\n", {"ngbehavior=lt"}, nullptr},
      // commands, and variables that name programs, files and folders or only change a plot
      {"shell touch /tmp/x\nset ngbehavior=lt\nsource evil.cir\ncodemodel ./x.cm\n", {"ngbehavior=lt"}, "Lines 1, 3 and 4 "},
      {"set sourcepath = ( /etc )\nset editor=vi\nset xbrushwidth=2\nset rawfile=/tmp/r\n", {}, "Lines 1, 2, 3 and 4 "},
      // what the command language would split, expand or run in a value or a name
      {"set ngbehavior=lt;shell touch /tmp/x\nset ngbehavior=`echo lt`\nset ngbehavior=$HOME\n", {}, "Lines 1, 2 and 3 "},
      {"set num_threads=4x\nset num_threads=\nset ngbehavior\nset ng_nomodcheck=1\nset rndseed=12345678901\n", {}, "Lines 1, 2, 3, 4 and 5 "},
      // one word not taken leaves the whole line out; the case of a name counts
      {"set ngbehavior=lt editor=vi\nSET ngbehavior=lt\nset NGBEHAVIOR=lt\n", {}, "Lines 1, 2 and 3 "},
      {"set ngbehavior=lt\n.control\nset ngbehavior=ps\n", {"ngbehavior=ps"}, "Line 2 "},
      {"set\nunset ngbehavior\n", {}, "Lines 1 and 2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SpiceInit init = ParseSpiceInit(c.text, "/p/.spiceinit");
    EXPECT_EQ(init.settings, c.settings);
    if (!c.left) {
      EXPECT_TRUE(init.notices.empty());
      continue;
    }
    ASSERT_EQ(init.notices.size(), 1u);
    EXPECT_EQ(init.notices[0].line, 0);
    EXPECT_FALSE(init.notices[0].error);
    EXPECT_EQ(init.notices[0].text.rfind(c.left, 0), 0u) << init.notices[0].text;
    EXPECT_NE(init.notices[0].text.find("/p/.spiceinit"), std::string::npos);
  }
  // A line left out is never quoted: the file may be anything a link leads to.
  SpiceInit secret = ParseSpiceInit("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n", "/p/.spiceinit");
  ASSERT_EQ(secret.notices.size(), 1u);
  EXPECT_EQ(secret.notices[0].text.find("OPENSSH"), std::string::npos);
  EXPECT_EQ(secret.notices[0].text.find("b3Blbn"), std::string::npos);
}

// The file of SPICE_USERINIT_DIR, else the netlist's folder's, else the user's, as plain ngspice
// looks for it; a file that is no regular file or is too large for settings is reported, not read.
TEST(SpiceInitTest, TheFileIsTheOnePlainNgspiceReads) {
  fs::path dir = fs::temp_directory_path() / ("orv-spiceinit-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  for (const char* f : {"project", "home", "userinit", "empty"}) fs::create_directories(dir / f);
  auto write = [&](const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
  ::unsetenv("SPICE_USERINIT_DIR");
  EXPECT_TRUE(ReadSpiceInit((dir / "empty").string(), (dir / "empty").string()).path.empty());
  write(dir / "home" / ".spiceinit", "set ngbehavior=hs\n");
  SpiceInit init = ReadSpiceInit((dir / "project").string(), (dir / "home").string());
  EXPECT_EQ(init.path, (dir / "home" / ".spiceinit").string());
  EXPECT_EQ(init.settings, std::vector<std::string>{"ngbehavior=hs"});
  write(dir / "project" / ".spiceinit", "set ngbehavior=ltpsa\n");
  init = ReadSpiceInit((dir / "project").string(), (dir / "home").string());
  EXPECT_EQ(init.settings, std::vector<std::string>{"ngbehavior=ltpsa"});
  write(dir / "userinit" / ".spiceinit", "set ngbehavior=ps\n");
  ::setenv("SPICE_USERINIT_DIR", (dir / "userinit").c_str(), 1);
  init = ReadSpiceInit((dir / "project").string(), (dir / "home").string());
  ::unsetenv("SPICE_USERINIT_DIR");
  EXPECT_EQ(init.settings, std::vector<std::string>{"ngbehavior=ps"});

  // A FIFO is never waited on, a link to a device never read, a large file not taken.
  fs::remove(dir / "project" / ".spiceinit");
  ASSERT_EQ(::mkfifo((dir / "project" / ".spiceinit").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "empty" / ".spiceinit");
  write(dir / "home" / ".spiceinit", std::string(70000, '*'));
  for (const char* folder : {"project", "empty", "home"}) {
    SCOPED_TRACE(folder);
    init = ReadSpiceInit((dir / folder).string(), (dir / "home").string());
    EXPECT_TRUE(init.settings.empty());
    ASSERT_EQ(init.notices.size(), 1u);
    EXPECT_EQ(init.notices[0].text.rfind("The ngspice settings file " + (dir / folder / ".spiceinit").string() + " was not read: it is ", 0), 0u)
        << init.notices[0].text;
  }
  fs::remove_all(dir);
}

// The threads ngspice evaluates its devices with: the last value set, as a number of its own.
TEST(SpiceInitTest, NumThreadsIsANumberApartFromTheSettings) {
  const struct {
    const char* text;
    int threads;
  } cases[] = {
      {"set ngbehavior=ps\n", -1},
      {"set num_threads=4\n", 4},
      {"set num_threads=4\nset num_threads = 12\n", 12},
      {"set num_threads=0 rndseed=3\n", 0},
      {"set num_threads=999999999\n", 999999999},
      {"set num_threads=4x\n", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SpiceInit init = ParseSpiceInit(c.text, "/p/.spiceinit");
    EXPECT_EQ(init.threads, c.threads);
    for (const std::string& s : init.settings) EXPECT_EQ(s.find("num_threads"), std::string::npos);
  }
}

// ngspice's compatibility mode for the other simulator's netlists, as ngspice reads ngbehavior: "ps"
// anywhere in the value turns it on for the included files, "a" anywhere for the netlist as well,
// and Spectre's mode ("spe") turns it off.
TEST(SpiceInitTest, ThePsModeIsReadAsNgspiceReadsIt) {
  const struct {
    std::vector<std::string> settings;
    bool includedFiles;
    bool netlist;
  } cases[] = {
      {{}, false, false},
      {{"ngbehavior=ps"}, true, false},
      {{"ngbehavior=ltps"}, true, false},
      {{"ngbehavior=psa"}, true, true},
      {{"ngbehavior=ltpsa"}, true, true},
      {{"ngbehavior=kipsa"}, true, true},
      {{"ngbehavior=aps"}, true, true},
      {{"ngbehavior=pshsa"}, true, true},
      {{"ngbehavior=all"}, false, false},
      {{"ngbehavior=lta"}, false, false},
      {{"ngbehavior=psaspe"}, false, false},
      {{"ngbehavior=PSA"}, false, false},
      {{"rndseed=7", "ngbehavior=psa", "num_threads=2"}, true, true},
  };
  for (const auto& c : cases) {
    const PsMode mode = PsModeOf(c.settings);
    const std::string what = c.settings.empty() ? std::string("none") : c.settings[c.settings.size() > 1 ? 1 : 0];
    EXPECT_EQ(mode.includedFiles, c.includedFiles) << what;
    EXPECT_EQ(mode.netlist, c.netlist) << what;
  }
}

}  // namespace
