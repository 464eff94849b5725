// Profile files: lookups, integers, lists, and writes that keep the rest of the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("ORVANTIS_CONFIG_DIR", (dir_ + "/config").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Put(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // What another program reads: the file on disk, after this one has written its changes.
  static std::string Slurp(const std::string& path) {
    FlushProfileWrites();
    return OnDisk(path);
  }
  static std::string OnDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string dir_;
};

const char* const kIni =
    "; suite settings\r\n"
    "[Orvantis]\r\n"
    "  EditFileCommand = VelnorEdXd.exe \r\n"
    "Quoted=\"  spaced value  \"\r\n"
    "Single='x'\r\n"
    "HalfQuote=\"abc\r\n"
    "Empty=\r\n"
    "Number=  -42xyz\r\n"
    "Plus=+17\r\n"
    "Word=abc\r\n"
    "Big=99999999999\r\n"
    "\r\n"
    "[ schematic ]\r\n"
    "AutoSaveTimer=15\r\n"
    "; Hidden=comment\r\n";

TEST_F(ProfileTest, ReadsValuesAsWindowsDoes) {
  std::string ini = Put("a.ini", kIni);
  struct Case { const char* section; const char* key; const char* def; const char* expected; };
  const Case cases[] = {
      {"orvantis", "editfilecommand", "d", "VelnorEdXd.exe"},  // case, blanks around key and value
      {"Orvantis", "Quoted", "d", "  spaced value  "},           // one pair of quotes removed
      {"Orvantis", "Single", "d", "x"},
      {"Orvantis", "HalfQuote", "d", "\"abc"},
      {"Orvantis", "Empty", "d", ""},                           // present but empty: not the default
      {"Orvantis", "Missing", "dflt  ", "dflt"},                // default, trailing blanks dropped
      {"Orvantis", "Missing", nullptr, ""},
      {"Nowhere", "EditFileCommand", "d", "d"},
      {"SCHEMATIC", "autosavetimer", "d", "15"},                // blanks inside the brackets
      {"schematic", "; Hidden", "d", "d"},                      // comments are not keys
      {"schematic", "Number", "d", "d"},                        // keys belong to their section
  };
  for (const Case& c : cases) {
    char buffer[64] = "garbage";
    DWORD n = GetPrivateProfileString(c.section, c.key, c.def, buffer, sizeof buffer, ini.c_str());
    EXPECT_STREQ(buffer, c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(n, std::strlen(c.expected)) << c.section << "/" << c.key;
  }
  char buffer[8];
  EXPECT_EQ(GetPrivateProfileString("x", "y", "d", buffer, sizeof buffer, (dir_ + "/none.ini").c_str()), 1u);
  EXPECT_STREQ(buffer, "d");
}

TEST_F(ProfileTest, CutsValuesAndListsToTheBuffer) {
  std::string ini = Put("a.ini", kIni);
  char small[5];
  EXPECT_EQ(GetPrivateProfileString("Orvantis", "EditFileCommand", "", small, sizeof small, ini.c_str()), 4u);
  EXPECT_STREQ(small, "Veln");
  char one[1] = {'x'};
  EXPECT_EQ(GetPrivateProfileString("Orvantis", "EditFileCommand", "", one, 1, ini.c_str()), 0u);
  EXPECT_EQ(one[0], '\0');

  char list[256];
  DWORD n = GetPrivateProfileString("ORVANTIS", nullptr, "", list, sizeof list, ini.c_str());
  std::string keys(list, n + 1);
  EXPECT_EQ(keys, std::string("EditFileCommand\0Quoted\0Single\0HalfQuote\0Empty\0Number\0Plus\0Word\0Big\0", 68));
  EXPECT_EQ(list[n], '\0');

  char cut[10];
  n = GetPrivateProfileString("Orvantis", nullptr, "", cut, sizeof cut, ini.c_str());
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::string(cut, 10), std::string("EditFile\0\0", 10));

  n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, ini.c_str());
  EXPECT_EQ(std::string(list, n + 1), std::string("Orvantis\0schematic\0\0", 20));

  n = GetPrivateProfileString("Nowhere", nullptr, "", list, sizeof list, ini.c_str());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(list[0], '\0');
  EXPECT_EQ(list[1], '\0');
}

TEST_F(ProfileTest, ParsesIntegersAsWindowsDoes) {
  std::string ini = Put("a.ini", kIni);
  struct Case { const char* key; int def; int expected; };
  const Case cases[] = {
      {"Number", 5, -42}, {"Plus", 5, 17},  {"Word", 5, 0},         {"Empty", 5, 5},
      {"Missing", 7, 7},  {"Quoted", 3, 0}, {"Big", 0, INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Orvantis", c.key, c.def, ini.c_str())), c.expected) << c.key;
  }
  EXPECT_EQ(GetPrivateProfileInt("Schematic", "AutoSaveTimer", 0, ini.c_str()), 15u);
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Schematic", "AutoSaveTimer", -1, (dir_ + "/no.ini").c_str())), -1);
}

TEST_F(ProfileTest, FirstWriteCreatesTheFileWithLfLines) {
  std::string ini = dir_ + "/new.ini";
  ASSERT_TRUE(WritePrivateProfileString("JobStatus", "WorkType", "0", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Schematic", "RubberBandMode", "1", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("jobstatus", "LastPath", "/home/u/p q", ini.c_str()));
  EXPECT_EQ(Slurp(ini), "[JobStatus]\nWorkType=0\nLastPath=/home/u/p q\n\n[Schematic]\nRubberBandMode=1\n");
  // Deleting from a file that does not exist creates nothing.
  std::string other = dir_ + "/other.ini";
  EXPECT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, other.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("A", "k", nullptr, other.c_str()));
  FlushProfileWrites();
  EXPECT_FALSE(fs::exists(other));
}

TEST_F(ProfileTest, WritesInPlaceKeepingCommentsOrderAndLineEnds) {
  std::string ini = Put("a.ini",
                        "; top comment\r\n"
                        "[Orvantis]\r\n"
                        "EditFileCommand=old\r\n"
                        "; inner comment\r\n"
                        "PartsFolder=/p\r\n"
                        "\r\n"
                        "[Schematic]\r\n"
                        "AutoSaveMode=0\r\n"
                        "RecentFile1=a.qvc\r\n"
                        "\r\n"
                        "[JobStatus]\r\n"
                        "LastPath=/x\r\n");
  ASSERT_TRUE(WritePrivateProfileString("ORVANTIS", "editfilecommand", "new value", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Orvantis", "ExamplesPath", "/e", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Schematic", "RecentFile1", nullptr, ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("JobStatus", nullptr, nullptr, ini.c_str()));
  EXPECT_EQ(Slurp(ini),
            "; top comment\r\n"
            "[Orvantis]\r\n"
            "EditFileCommand=new value\r\n"
            "; inner comment\r\n"
            "PartsFolder=/p\r\n"
            "ExamplesPath=/e\r\n"
            "\r\n"
            "[Schematic]\r\n"
            "AutoSaveMode=0\r\n"
            "\r\n");
  char buffer[32];
  GetPrivateProfileString("Orvantis", "EditFileCommand", "", buffer, sizeof buffer, ini.c_str());
  EXPECT_STREQ(buffer, "new value");
}

TEST_F(ProfileTest, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  std::string ini = Put("a.ini", "[A]\nk=1\n");
  chmod(ini.c_str(), 0640);
  struct stat before;
  ASSERT_EQ(stat(ini.c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", ini.c_str()));
  FlushProfileWrites();
  struct stat after;
  ASSERT_EQ(stat(ini.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one
  EXPECT_EQ(after.st_mode & 0777, 0640u);
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) entries += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(Slurp(ini), "[A]\nk=2\n");
}

TEST_F(ProfileTest, RefusesLineBreaksThatWouldAddKeys) {
  std::string ini = Put("a.ini", "[Orvantis]\nRecentFile1=a\n");
  EXPECT_FALSE(WritePrivateProfileString("Orvantis", "RecentFile1", "x\nSimulationCommand=evil", ini.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("Orvantis", "A\rB", "1", ini.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("Orv]\n[X", "k", "1", ini.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("Orvantis", "a=b", "1", ini.c_str()));
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "1", ini.c_str()));
  EXPECT_EQ(Slurp(ini), "[Orvantis]\nRecentFile1=a\n");
}

TEST_F(ProfileTest, BareNamesLiveInTheConfigFolderAndNamesMatchWithoutCase) {
  ASSERT_TRUE(WritePrivateProfileString("Orvantis", "ProjectFolder", "/proj", "ORVANTIS.INI"));
  EXPECT_EQ(Slurp(dir_ + "/config/ORVANTIS.INI"), "[Orvantis]\nProjectFolder=/proj\n");

  std::string lower = Put("orvantis.ini", "[Orvantis]\nk=1\n");
  std::string upper = dir_ + "/ORVANTIS.INI";
  ASSERT_TRUE(WritePrivateProfileString("Orvantis", "k", "2", upper.c_str()));
  FlushProfileWrites();
  EXPECT_FALSE(fs::exists(upper));
  EXPECT_EQ(Slurp(lower), "[Orvantis]\nk=2\n");
  std::string windowsStyle = dir_ + "\\ORVANTIS.ini";
  EXPECT_EQ(GetPrivateProfileInt("orvantis", "K", 0, windowsStyle.c_str()), 2u);
}

// A program writes its settings many keys at a time (the schematic editor nineteen on close): the
// file on disk is rewritten once for the whole set, while the program itself reads every value
// back at once.
TEST_F(ProfileTest, ChangesReachTheDiskOnceAtTheFlushAndAreReadBackAtOnce) {
  std::string ini = Put("set.ini", "; kept\n[Orvantis]\nOther=1\n");
  struct stat before;
  ASSERT_EQ(stat(ini.c_str(), &before), 0);
  for (int i = 0; i < 19; ++i) {
    const std::string key = "Key" + std::to_string(i % 7), value = std::to_string(i);
    ASSERT_TRUE(WritePrivateProfileString("Schematic", key.c_str(), value.c_str(), ini.c_str()));
    char read[16] = "";
    GetPrivateProfileString("schematic", key.c_str(), "", read, sizeof read, ini.c_str());
    EXPECT_EQ(read, value);
  }
  ASSERT_TRUE(WritePrivateProfileString("Orvantis", "Other", nullptr, ini.c_str()));
  EXPECT_EQ(GetPrivateProfileInt("Orvantis", "Other", -1, ini.c_str()), static_cast<UINT>(-1));
  char sections[64];
  GetPrivateProfileString(nullptr, nullptr, "", sections, sizeof sections, ini.c_str());
  EXPECT_EQ(std::string(sections, 8), std::string("Orvantis"));
  EXPECT_STREQ(sections + 9, "Schematic");
  // Nothing on disk has moved yet.
  struct stat during;
  ASSERT_EQ(stat(ini.c_str(), &during), 0);
  EXPECT_EQ(during.st_ino, before.st_ino);
  EXPECT_EQ(OnDisk(ini), "; kept\n[Orvantis]\nOther=1\n");
  // Another program changed the file meanwhile: its key stays beside this program's.
  {
    std::ofstream(ini, std::ios::binary | std::ios::app) << "[Viewer]\nZoom=2\n";
  }
  // The explicit flush of the one file (all three names null) writes the whole set once.
  ASSERT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, ini.c_str()));
  const std::string written = OnDisk(ini);
  EXPECT_EQ(written,
            "; kept\n[Orvantis]\n[Viewer]\nZoom=2\n\n[Schematic]\nKey0=14\nKey1=15\nKey2=16\nKey3=17\nKey4=18\n"
            "Key5=12\nKey6=13\n");
  struct stat after;
  ASSERT_EQ(stat(ini.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  // Writing the values the file already holds, and flushing again, leaves the file alone.
  ASSERT_TRUE(WritePrivateProfileString("Schematic", "Key3", "17", ini.c_str()));
  FlushProfileWrites();
  struct stat again;
  ASSERT_EQ(stat(ini.c_str(), &again), 0);
  EXPECT_EQ(again.st_ino, after.st_ino);
  EXPECT_EQ(OnDisk(ini), written);
  // A write into a folder that cannot be written is refused at once, not lost at the flush.
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "1", (dir_ + "/missing/x.ini").c_str()));
}

// A program that ends without an explicit flush still leaves its settings on disk for the others.
TEST_F(ProfileTest, AProgramThatEndsLeavesItsChangesOnDisk) {
  std::string ini = dir_ + "/exit.ini";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool ok = WritePrivateProfileString("Orvantis", "SimulatorOption", "3", ini.c_str()) &&
                    WritePrivateProfileString("Orvantis", "NgspiceTimeLimit", "60", ini.c_str());
    std::exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(OnDisk(ini), "[Orvantis]\nSimulatorOption=3\nNgspiceTimeLimit=60\n");
}

}  // namespace

namespace {

// Settings are the program's text, UTF-8: a value of any script is written as its bytes and read
// back the same; a value that earlier versions wrote in Windows-1252 (not UTF-8) reads as its
// characters; a value cut to the buffer is cut between characters.
TEST_F(ProfileTest, ValuesOfAnyScriptAndOldWindows1252ValuesReadAsTheirCharacters) {
  // Written by hand as an earlier version left it: its folders in Windows-1252.
  const std::string path = Put("ORVANTIS.INI",
                               "[Orvantis]\r\n"
                               "DataFolder=/home/r\xE9sum\xE9/\xDC" "bersicht\r\n"
                               "Signs=\x80 \x96 \x93q\x94 \xB5\r\n"
                               "Utf8=/home/\xCE\xA9\xCE\xBC\xC3\xBC\xE4\xB8\xAD\xF0\x9F\x98\x80\r\n"
                               "Lost=??\xFC???\r\n");
  struct Case {
    const char* key;
    std::string expected;
  };
  const Case cases[] = {
      {"DataFolder", "/home/résumé/Übersicht"},
      {"Signs", "€ – “q” µ"},
      {"Utf8", "/home/Ωμü中😀"},
      {"Lost", "??ü???"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    char buffer[128];
    const DWORD n = GetPrivateProfileString("Orvantis", c.key, "", buffer, sizeof buffer, path.c_str());
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_EQ(n, c.expected.size());
  }

  // Written now: the bytes as given, read back the same, and the lines of before untouched.
  const std::string value = "/home/Ωμü中😀/Ελληνικά";
  ASSERT_TRUE(WritePrivateProfileString("Orvantis", "NewFolder", value.c_str(), path.c_str()));
  const std::string disk = Slurp(path);
  EXPECT_NE(disk.find("NewFolder=" + value), std::string::npos);
  EXPECT_NE(disk.find("DataFolder=/home/r\xE9sum\xE9/\xDC" "bersicht\r\n"), std::string::npos);
  char buffer[128];
  GetPrivateProfileString("Orvantis", "NewFolder", "", buffer, sizeof buffer, path.c_str());
  EXPECT_EQ(std::string(buffer), value);

  // A buffer too small: cut before the character that does not fit ("/home/Ω" is 8 bytes, μ two more).
  char small[10];
  EXPECT_EQ(GetPrivateProfileString("Orvantis", "NewFolder", "", small, sizeof small, path.c_str()), 8u);
  EXPECT_EQ(std::string(small), "/home/Ω");
}

}  // namespace
