// The files a netlist includes, as ngspice would find them: every form of include and library card,
// "~" and relative names, deep chains; ngspice gets checked copies only, so a file swapped or
// planted after the check never reaches it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/includes.h"
#include "simulator/modelcopy.h"
#include "simulator/runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class IncludesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orv-includes-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    project_ = dir_ / "home" / "project";
    run_ = dir_ / "tmp" / "run";
    fs::create_directories(project_);
    fs::create_directories(run_);
    const char* home = std::getenv("HOME");
    oldHome_ = home ? home : "";
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("HOME", oldHome_.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // The netlist's lines after the copy: line 1 is the card.
  std::vector<std::string> Copy(const std::string& card, std::vector<sim::Notice>* notices,
                                const std::vector<std::string>& own = {}) {
    std::vector<std::string> lines = {"title", card, ".END"};
    sim::CopyCheckedIncludes(&lines, project_.string(), run_.string(), own, notices);
    return lines;
  }
  fs::path dir_, project_, run_;
  std::string oldHome_;
};

const char kModel[] = ".MODEL DX D(IS=1e-14)\n";

TEST_F(IncludesTest, EveryFormOfIncludeIsCheckedAndCopied) {
  struct Case {
    const char* what;
    const char* card;
    std::vector<std::pair<std::string, std::string>> files;  // relative to dir_; the payload goes in the last
    const char* payload;  // how the last file holds commands
  };
  const std::string control = ".control\nshell touch ran\n.endc\n";
  std::vector<std::pair<std::string, std::string>> chain;
  for (int i = 0; i < 21; ++i)
    chain.push_back({"home/project/d" + std::to_string(i) + ".cir", ".include d" + std::to_string(i + 1) + ".cir\n"});
  chain.push_back({"home/project/d21.cir", kModel});
  const Case cases[] = {
      {".include", ".include inc.cir", {{"home/project/inc.cir", kModel}}, ".control\nshell touch ran\n.endc\n"},
      {".inc", ".inc inc.cir", {{"home/project/inc.cir", kModel}}, ".controls\nshell touch ran\n.endcs\n"},
      {".incl", ".incl inc.cir", {{"home/project/inc.cir", kModel}}, ".control_\nshell touch ran\n"},
      {"quoted", ".INCLUDE \"my inc.cir\"", {{"home/project/my inc.cir", kModel}}, "*#shell touch ran\n"},
      {"single quotes", ".include 'inc.cir'", {{"home/project/inc.cir", kModel}}, "  *#shell touch ran\n"},
      {".lib section", ".lib lib.l sec", {{"home/project/lib.l", std::string(".lib sec\n") + kModel + ".endl sec\n"}},
       ".lib other\n*#shell touch ran\n.endl other\n"},
      {".libx section", ".libx lib.l sec", {{"home/project/lib.l", std::string(".lib sec\n") + kModel + ".endl sec\n"}},
       ".control\r\rshell touch ran\n.endc\n"},
      {"home folder", ".include ~/evil-inc.cir", {{"home/evil-inc.cir", kModel}}, ".control\vshell touch ran\n"},
      {"parent folder", ".include ../up.inc", {{"home/up.inc", kModel}}, ".control;\nshell touch ran\n.endc\n"},
      {"backslashes", ".include sub\\inc.cir", {{"home/project/sub/inc.cir", kModel}}, ".CONTROL\n"},
      {"a carriage return inside .control", ".include cr.cir", {{"home/project/cr.cir", kModel}},
       ".con\rtrol\nshell touch ran\n.en\rdc\n"},
      {"a carriage return inside *#", ".include cr.cir", {{"home/project/cr.cir", kModel}}, "*\r#shell touch ran\n"},
      {"nested library", ".include outer.cir",
       {{"home/project/outer.cir", ".lib sub/lib.l tt\n"}, {"home/project/sub/lib.l", kModel}}, ".control\n"},
      {"21 nested includes", ".include d0.cir", chain, ".control\nshell touch ran\n.endc\n"},
  };
  for (const Case& c : cases) {
    for (bool evil : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (evil ? " with commands" : ""));
      fs::remove_all(dir_ / "home");
      fs::create_directories(project_);
      fs::remove_all(run_);
      fs::create_directories(run_);
      for (std::size_t i = 0; i < c.files.size(); ++i) {
        std::string text = c.files[i].second;
        if (evil && i + 1 == c.files.size()) text += c.payload;
        Write(dir_ / c.files[i].first, text);
      }
      std::vector<sim::Notice> notices;
      std::vector<std::string> lines = Copy(c.card, &notices);
      if (evil) {
        EXPECT_EQ(lines[1], std::string("* ") + c.card);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_TRUE(notices[0].error);
        EXPECT_EQ(notices[0].line, 2);
        EXPECT_NE(notices[0].text.find("ngspice command"), std::string::npos) << notices[0].text;
        continue;
      }
      EXPECT_TRUE(notices.empty()) << notices[0].text;
      // The card names a copy in the run folder, and the copies hold the model and no other name.
      std::size_t quote = lines[1].find('"');
      ASSERT_NE(quote, std::string::npos) << lines[1];
      std::string copy = lines[1].substr(quote + 1, lines[1].find('"', quote + 1) - quote - 1);
      EXPECT_EQ(fs::path(copy).parent_path(), run_);
      std::string all;
      for (const auto& entry : fs::directory_iterator(run_)) all += Read(entry.path());
      EXPECT_NE(all.find(".MODEL DX D(IS=1e-14)"), std::string::npos) << all;
      std::istringstream text(all);
      for (std::string l; std::getline(text, l);) {
        sim::IncludeReference ref = sim::FindIncludeReference(l);
        if (ref.found) {
          EXPECT_EQ(fs::path(ref.name).parent_path(), run_) << l;
        }
      }
    }
  }
}

TEST_F(IncludesTest, FilesThatCannotBeFollowedAreLeftOut) {
  Write(project_ / "loop.cir", ".include loop2.cir\n");
  Write(project_ / "loop2.cir", ".include loop.cir\n");
  ASSERT_EQ(::mkfifo((project_ / "pipe.cir").c_str(), 0600), 0);
  for (int i = 0; i < 110; ++i) Write(project_ / ("c" + std::to_string(i) + ".cir"), ".include c" + std::to_string(i + 1) + ".cir\n");
  Write(project_ / "c110.cir", kModel);
  Write(project_ / "own.lib", std::string(kModel) + ".include other.lib\n");
  struct Case {
    std::string card;
    const char* said;
    std::vector<std::string> own;
  };
  const Case cases[] = {
      {".include missing.cir", "cannot be read", {}},
      {".include loop.cir", "includes itself", {}},
      {".include pipe.cir", "is no regular file", {}},
      {".include c0.cir", "nested files", {}},
      {".include \"" + (project_ / "own.lib").string() + "\"", "includes further files", {(project_ / "own.lib").string()}},
  };
  // ngspice follows an include even on the title line.
  Write(project_ / "evil.cir", ".control\nshell touch ran\n.endc\n");
  std::vector<std::string> titled = {".include evil.cir", "R1 1 0 1k", ".END"};
  std::vector<sim::Notice> titleNotices;
  sim::CopyCheckedIncludes(&titled, project_.string(), run_.string(), {}, &titleNotices);
  EXPECT_EQ(titled[0], "* .include evil.cir");
  ASSERT_EQ(titleNotices.size(), 1u);
  EXPECT_EQ(titleNotices[0].line, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    std::vector<sim::Notice> notices;
    std::vector<std::string> lines = Copy(c.card, &notices, c.own);
    EXPECT_EQ(lines[1], "* " + c.card);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].text.find(c.said), std::string::npos) << notices[0].text;
  }
}

// What a file is, is known before a byte of it is read: a device never ends and a FIFO never
// begins, a huge file is not read into memory, and a title that makes ngspice read commands or a
// block of commands is found before anything of the file is read as cards.
TEST_F(IncludesTest, FilesThatNeverEndOrHoldCommandsAreLeftOutBeforeTheyAreRead) {
  ASSERT_EQ(::mkfifo((project_ / "pipe.cir").c_str(), 0600), 0);
  // A FIFO with a writer that holds it open: a read would wait for ever.
  int writer = ::open((project_ / "pipe.cir").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  {
    std::ofstream huge(project_ / "huge.lib");
  }
  fs::resize_file(project_ / "huge.lib", std::uintmax_t{6} << 30);  // sparse: nothing is written
  Write(project_ / "title.lib", std::string(kModel) + "  .TITLE\t*NG_SCRIPT\n");
  Write(project_ / "unset.lib", std::string(kModel) + ".control\nunset ngdebug\nU1 BUF\n.endc\n");
  struct Case {
    const char* card;
    const char* said;
  };
  const Case cases[] = {
      {".include /dev/zero", "is no regular file"},
      {".include /dev/urandom", "is no regular file"},
      {".include pipe.cir", "is no regular file"},
      {".lib huge.lib tt", "is larger than 256 MB"},
      {".include title.lib", "holds a .title card that makes ngspice read the netlist as commands"},
      {".include unset.lib", "holds a .CONTROL block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    std::vector<sim::Notice> notices;
    auto begin = std::chrono::steady_clock::now();
    std::vector<std::string> lines = Copy(c.card, &notices);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(lines[1], std::string("* ") + c.card);
    ASSERT_EQ(notices.size(), 1u) << notices.back().text;  // nothing of the file was read as cards
    EXPECT_TRUE(notices[0].error);
    EXPECT_NE(notices[0].text.find(c.said), std::string::npos) << notices[0].text;
  }
  ::close(writer);
  // Once the run is stopped (cancelled, or at its time limit), no further file is read.
  Write(project_ / "models.lib", kModel);
  std::vector<std::string> lines = {"title", ".include models.lib", ".END"};
  std::vector<sim::Notice> notices;
  sim::CopyCheckedIncludes(&lines, project_.string(), run_.string(), {}, &notices, [] { return true; });
  EXPECT_EQ(lines[1], "* .include models.lib");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].text.find("was not read: the run was stopped"), std::string::npos) << notices[0].text;
  EXPECT_TRUE(fs::is_empty(run_));
}

// What ngspice reads is what was checked: a file swapped after the check, and a "../" name that
// ngspice would look up beside the run folder (where another user can put a file), reach it not.
TEST_F(IncludesTest, NgspiceReadsOnlyTheCheckedCopies) {
  std::string ngspice = sim::FindProgramOnPath("ngspice");
  ASSERT_FALSE(ngspice.empty());
  fs::path proof = dir_ / "ran";
  fs::path target = dir_ / "target.txt";
  Write(target, "untouched\n");
  const std::string payload = ".control\nshell touch " + proof.string() + "\necho spoiled > " + target.string() + "\n.endc\n";
  Write(project_ / "models.lib", ".MODEL DX D(IS=1e-14)\n");
  // ngspice, given the name, would find "../up.inc" beside the run folder's parent: plant it there,
  // owned by another user where the test may make one.
  Write(project_.parent_path() / "up.inc", "* the user's file\n");
  Write(run_.parent_path() / "up.inc", payload);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((run_.parent_path() / "up.inc").c_str(), 65534, 65534), 0);
  }
  std::vector<std::string> lines = {"swap", "V1 1 0 DC 1", "D1 1 2 DX", "R1 2 0 1k", ".include models.lib",
                                    ".include ../up.inc", ".OP", ".END"};
  std::vector<sim::Notice> notices;
  sim::CopyCheckedIncludes(&lines, project_.string(), run_.string(), {}, &notices);
  EXPECT_TRUE(notices.empty());
  // Swapped after the check: a link to the payload in place of the library.
  Write(dir_ / "evil.lib", payload);
  fs::remove(project_ / "models.lib");
  fs::create_symlink(dir_ / "evil.lib", project_ / "models.lib");
  std::string copy;
  for (const std::string& l : lines) copy += l + "\n";
  Write(run_ / "netlist.cir", copy);
  // Unconfined: the checked copies alone must hold.
  sim::RunResult r = sim::RunProgram(ngspice, {"ngspice", "-n", "-b", (run_ / "netlist.cir").string()}, project_.string(),
                                     (dir_ / "log").string(), 60, nullptr, sim::Confinement{false, {}, {}});
  EXPECT_EQ(r.kind, sim::RunResult::kExited);
  EXPECT_EQ(r.code, 0) << Read(dir_ / "log");  // D1 found its model: the checked copy was read
  EXPECT_FALSE(fs::exists(proof)) << Read(dir_ / "log");
  EXPECT_EQ(Read(target), "untouched\n");
}

}  // namespace

namespace {

// The devices and models of the suite's dialect in an included file reach ngspice rewritten, as
// they do in the netlist itself, their first line too; what the rewriting says goes with the card.
TEST_F(IncludesTest, TheDialectIsRewrittenInTheCopies) {
  Write(project_ / "parts.lib", ".MODEL DEF VSWITCH\nEIT enbl1 0 MULTIPLY enbl 0 dt 0\n"
                                "E11 7 p1b FREQ {V(5,p1b)}= SPARAM\n+ 1.0E6 0.5 -45\n+ 2.0E6 0.25 -90\n");
  std::vector<sim::Notice> notices;
  std::vector<std::string> lines = Copy(".include parts.lib", &notices);
  std::size_t open = lines[1].find('"');
  ASSERT_NE(open, std::string::npos) << lines[1];
  std::string copy = Read(lines[1].substr(open + 1, lines[1].rfind('"') - open - 1));
  EXPECT_EQ(copy.rfind(".model DEF SW (RON=1 ROFF=1E6 VT=0.5 VH=0.5)\nBEIT enbl1 0 V=V(enbl,0)*V(dt,0)\n", 0), 0u) << copy;
  // The helper subcircuit of the frequency table is defined in the copy, under a name of its own.
  std::size_t use = copy.find("XE11 7 p1b 5 p1b orv_freq");
  ASSERT_NE(use, std::string::npos) << copy;
  std::size_t at = copy.find("orv_freq", use);
  std::string name = copy.substr(at, copy.find('\n', use) - at);
  EXPECT_NE(name, "orv_freq1") << "numbered apart from the netlist's";
  EXPECT_NE(copy.find(".subckt " + name), std::string::npos) << copy;
}

// The bridge's own model copies (decrypted models, database models) are read as ngspice reads
// them, carriage returns dropped wherever they stand: a word a carriage return splits is the whole
// word to ngspice. What ngspice then reads of the copy is what was checked: no carriage return,
// no line the check did not see.
TEST_F(IncludesTest, OwnModelCopiesAreCheckedAsNgspiceReadsThem) {
  struct Case {
    const char* what;
    std::string text;
    const char* said;  // nullptr: the copy is taken
  };
  const Case cases[] = {
      {".con<CR>trol", std::string(kModel) + ".con\rtrol\nshell touch ran\n.en\rdc\n", "holds a .CONTROL block"},
      {".CONTROL<CR><CR>", std::string(kModel) + ".CON\r\rTROL\ncodemodel ./evil.cm\n.endc\n", "holds a .CONTROL block"},
      {"*<CR>#", std::string(kModel) + "*\r#shell touch ran\n", "holds a *# line"},
      {".in<CR>clude", std::string(kModel) + ".in\rclude other.lib\n", "includes further files"},
      {".ti<CR>tle *ng_script", std::string(kModel) + ".ti\rtle *ng_\rscript\n", "holds a .title card"},
      {"CR LF line ends", ".MODEL DX D(IS=1e-14)\r\n* a diode\r\n", nullptr},
      {"a NUL byte ends a line for ngspice", ".MODEL DX D(IS=1e-14)\n* x\0.control\n"s, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ModelCopy own;
    ASSERT_TRUE(sim::MakeModelCopy(run_.string(), &own));
    Write(own.writePath, c.text);
    const std::string card = ".lib \"" + own.includePath + "\" typ";
    std::vector<sim::Notice> notices;
    std::vector<std::string> lines = Copy(card, &notices, {own.includePath});
    if (c.said) {
      EXPECT_EQ(lines[1], "* " + card);
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_TRUE(notices[0].error);
      EXPECT_NE(notices[0].text.find(c.said), std::string::npos) << notices[0].text;
    } else {
      EXPECT_EQ(lines[1], card);
      EXPECT_TRUE(notices.empty()) << notices[0].text;
      const std::string now = Read(own.writePath);
      EXPECT_EQ(now.find('\r'), std::string::npos);
      EXPECT_EQ(now.find('\0'), std::string::npos);
      EXPECT_EQ(now.rfind(".MODEL DX D(IS=1e-14)\n", 0), 0u) << now;
    }
    sim::RemoveModelCopy(own);
  }
}

// A file only its owner may read, outside the netlist's folder (a key in ~/.ssh), is never given
// to ngspice, whose messages would quote its lines into the listing; the same file in the
// netlist's folder, or one others may read, is.
TEST_F(IncludesTest, PrivateFilesOutsideTheNetlistsFolderAreRefused) {
  const std::string secret = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n";
  Write(dir_ / "home" / ".ssh" / "id_rsa", secret);
  fs::permissions(dir_ / "home" / ".ssh" / "id_rsa", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  Write(dir_ / "home" / "shared.lib", kModel);
  fs::permissions(dir_ / "home" / "shared.lib", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
  Write(project_ / "mine.lib", kModel);
  fs::permissions(project_ / "mine.lib", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  Write(project_ / "sub" / "mine.lib", kModel);
  fs::permissions(project_ / "sub" / "mine.lib", fs::perms::owner_read, fs::perm_options::replace);
  // A link in the project folder to the key is the key.
  fs::create_symlink(dir_ / "home" / ".ssh" / "id_rsa", project_ / "key.lib");
  Write(project_ / "outer.lib", ".include ../.ssh/id_rsa\n");
  Write(project_ / ".ssh" / "id_ed25519", secret);
  fs::permissions(project_ / ".ssh" / "id_ed25519", fs::perms::owner_read, fs::perm_options::replace);
  struct Case {
    const char* card;
    bool refused;
    const char* named;  // the file the error line names
  };
  const Case cases[] = {
      {".include ~/.ssh/id_rsa", true, "~/.ssh/id_rsa"},
      {".lib ../.ssh/id_rsa sec", true, "../.ssh/id_rsa"},
      {".include key.lib", true, "key.lib"},
      {".include outer.lib", true, "../.ssh/id_rsa"},
      {".include .ssh/id_ed25519", true, ".ssh/id_ed25519"},  // a hidden folder below the netlist's
      {".include ~/shared.lib", false, nullptr},
      {".include mine.lib", false, nullptr},
      {".include sub/mine.lib", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    fs::remove_all(run_);
    fs::create_directories(run_);
    std::vector<sim::Notice> notices;
    std::vector<std::string> lines = Copy(c.card, &notices);
    std::string copies;
    for (const auto& entry : fs::directory_iterator(run_)) copies += Read(entry.path());
    EXPECT_EQ(copies.find("b3Blbn"), std::string::npos);
    if (!c.refused) {
      EXPECT_NE(lines[1], std::string("* ") + c.card);
      EXPECT_TRUE(notices.empty()) << notices[0].text;
      continue;
    }
    EXPECT_EQ(lines[1], std::string("* ") + c.card);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].error);
    EXPECT_NE(notices[0].text.find(c.named), std::string::npos) << notices[0].text;
    EXPECT_NE(notices[0].text.find("private file"), std::string::npos) << notices[0].text;
    EXPECT_EQ(notices[0].text.find("b3Blbn"), std::string::npos) << notices[0].text;
    EXPECT_EQ(notices[0].text.find("BEGIN"), std::string::npos) << notices[0].text;
  }
}

// A file is private when others cannot reach it: a folder on its path they may not enter (a home
// folder of mode 0700) closes it as surely as its own mode. Outside the netlist's folder such a
// file is refused; inside it (a project in that home folder) every file is the project's.
TEST_F(IncludesTest, FilesInFoldersClosedToOthersAreRefusedOutsideTheNetlistsFolder) {
  const fs::path home = dir_ / "home";
  Write(home / ".pypirc", "[pypi]\npassword = pypi-AgEIcHlwaS5vcmcSECRET\n");
  Write(home / "models" / "shared.lib", kModel);
  Write(project_ / "mine.lib", kModel);
  Write(project_ / "closed" / "inner.lib", kModel);
  Write(dir_ / "open" / "public.lib", kModel);
  for (const fs::path& p : {home / ".pypirc", home / "models" / "shared.lib", project_ / "mine.lib", dir_ / "open" / "public.lib"})
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
  fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);
  fs::permissions(project_ / "closed", fs::perms::owner_all, fs::perm_options::replace);
  struct Case {
    std::string card;
    const char* closedFolder;  // the folder the error line names; null: the file is given to ngspice
  };
  const Case cases[] = {
      {".include ~/.pypirc", "home"},
      {".include ../.pypirc", "home"},
      {".lib ~/models/shared.lib sec", "home"},
      {".include mine.lib", nullptr},
      {".include closed/inner.lib", nullptr},
      {".include " + (dir_ / "open" / "public.lib").string(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    fs::remove_all(run_);
    fs::create_directories(run_);
    std::vector<sim::Notice> notices;
    std::vector<std::string> lines = Copy(c.card, &notices);
    std::string copies;
    for (const auto& entry : fs::directory_iterator(run_)) copies += Read(entry.path());
    EXPECT_EQ(copies.find("SECRET"), std::string::npos);
    if (!c.closedFolder) {
      EXPECT_NE(lines[1], "* " + c.card);
      EXPECT_TRUE(notices.empty()) << notices[0].text;
      continue;
    }
    EXPECT_EQ(lines[1], "* " + c.card);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].text.find("is a private file (others may not enter its folder " + (dir_ / c.closedFolder).string() + ")"),
              std::string::npos)
        << notices[0].text;
    EXPECT_EQ(notices[0].text.find("SECRET"), std::string::npos) << notices[0].text;
  }
  fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec, fs::perm_options::replace);
}

// The data files of the code models are checked as included files are and read from copies in the
// run folder: the card names the copy (a plain name ngspice finds beside the netlist it reads), a
// relative name is the netlist folder's, as ngspice takes it (for a card of an included file too),
// in lower case as ngspice reads a .model card; a private file, a FIFO or a missing file leaves the
// model out.
TEST_F(IncludesTest, CodeModelDataFilesAreCheckedCopies) {
  const std::string ramp = "0 0\n1e-3 1\n2e-3 0\n";
  Write(project_ / "ramp.txt", ramp);
  Write(project_ / "sub" / "ramp.txt", "0 9\n");
  Write(project_ / "sub" / "inc.cir", ".MODEL RAMP2 FILESOURCE (file=\"ramp.txt\")\n");
  Write(project_ / "states.in", "0 0s 0 -> 0\n");
  Write(project_ / "filesource.txt", ramp);
  // ngspice opens the name in lower case: the private file's path is.
  const fs::path secret = fs::temp_directory_path() / ("orv-includes-secret-" + std::to_string(::getpid()));
  Write(secret / "numbers.txt", "0 314159\n");
  fs::permissions(secret / "numbers.txt", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ASSERT_EQ(::mkfifo((project_ / "pipe.txt").c_str(), 0600), 0);
  struct Case {
    std::string card;
    std::string given;  // the card ngspice gets; empty: left out
    std::string copy;   // what data-1.txt holds
    const char* said;   // on the error line
  };
  const Case cases[] = {
      {".MODEL RAMP FILESOURCE (FILE=\"Ramp.TXT\" AMPLOFFSET=[0])", ".MODEL RAMP FILESOURCE (FILE=\"data-1.txt\" AMPLOFFSET=[0])",
       ramp, nullptr},
      {".model src d_source(input_file Ramp.txt)", ".model src d_source(input_file data-1.txt)", ramp, nullptr},
      {".model st d_state(state_file=\"states.in\" reset_state=0)", ".model st d_state(state_file=\"data-1.txt\" reset_state=0)",
       "0 0s 0 -> 0\n", nullptr},
      {".model tb table2d(file=\"ramp.txt\" file=\"./ramp.txt\")", ".model tb table2d(file=\"data-1.txt\" file=\"data-1.txt\")",
       ramp, nullptr},
      {".include sub/inc.cir", "", ramp, nullptr},
      // A card naming no file reads the model's default file, which the project holds.
      {".model fs filesource (amploffset=[0])", ".model fs filesource (amploffset=[0] file=\"data-1.txt\" )", ramp, nullptr},
      {".model s filesource(file=\"" + (secret / "numbers.txt").string() + "\")", "", "", "private file"},
      {".model s filesource(file=\"pipe.txt\")", "", "", "is no regular file"},
      {".model s filesource(file=\"missing.txt\")", "", "", "cannot be read"},
      {".model s filesource(file=[\"ramp.txt\"])", "", "", "cannot be checked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    fs::remove_all(run_);
    fs::create_directories(run_);
    std::vector<sim::Notice> notices;
    std::vector<std::string> lines = Copy(c.card, &notices);
    std::string copies;
    for (const auto& entry : fs::directory_iterator(run_)) copies += Read(entry.path());
    EXPECT_EQ(copies.find("314159"), std::string::npos);
    if (c.said) {
      EXPECT_EQ(lines[1], "* " + c.card);
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_TRUE(notices[0].error);
      EXPECT_NE(notices[0].text.find(c.said), std::string::npos) << notices[0].text;
      EXPECT_NE(notices[0].text.find("the model was not given to ngspice"), std::string::npos) << notices[0].text;
      EXPECT_EQ(notices[0].text.find("314159"), std::string::npos) << notices[0].text;
      continue;
    }
    EXPECT_TRUE(notices.empty()) << notices[0].text;
    if (!c.given.empty()) {
      EXPECT_EQ(lines[1], c.given);
    } else {
      // The included file's copy names the data file's copy.
      EXPECT_NE(copies.find(".MODEL RAMP2 FILESOURCE (file=\"data-1.txt\")"), std::string::npos) << copies;
    }
    EXPECT_EQ(Read(run_ / "data-1.txt"), c.copy);
    EXPECT_FALSE(fs::exists(run_ / "data-2.txt"));
  }
  // A default file the project does not hold: ngspice looks for it in vain as it would beside the
  // netlist.
  std::vector<sim::Notice> notices;
  EXPECT_EQ(Copy(".model ds d_source", &notices)[1], ".model ds d_source");
  EXPECT_TRUE(notices.empty());
  fs::remove_all(secret);
}

}  // namespace
