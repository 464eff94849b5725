// Files and folders: full paths, case-insensitive lookup, the configuration folder, temporary
// names, copy, move and the LZ copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    unsetenv("ORVANTIS_CONFIG_DIR");
    fs::remove_all(dir_);
  }
  std::string Put(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string dir_;
  fs::path old_;
};

TEST_F(FilesTest, FullPathNamesResolveBothSeparatorsLexically) {
  struct Case { const char* path; std::string expected; const char* file; };
  const Case cases[] = {
      {"a.qvc", dir_ + "/a.qvc", "a.qvc"},
      {"sub\\..\\b\\.\\c.qvc", dir_ + "/b/c.qvc", "c.qvc"},
      {"C:\\Orvantis\\Symbols\\", "/Orvantis/Symbols/", nullptr},
      {"/x/../../y", "/y", "y"},
      {"/", "/", nullptr},
  };
  for (const Case& c : cases) {
    char buffer[MAX_PATH];
    char* file = nullptr;
    DWORD n = GetFullPathName(c.path, sizeof buffer, buffer, &file);
    EXPECT_EQ(std::string(buffer), c.expected) << c.path;
    EXPECT_EQ(n, c.expected.size()) << c.path;
    if (c.file) {
      ASSERT_NE(file, nullptr) << c.path;
      EXPECT_STREQ(file, c.file);
    } else {
      EXPECT_EQ(file, nullptr) << c.path;
    }
  }
  char small[4] = "abc";
  EXPECT_EQ(GetFullPathName("/abcdef", sizeof small, small, nullptr), 8u);  // the size needed
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(GetFullPathName("", sizeof small, small, nullptr), 0u);

  char cwd[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectory(sizeof cwd, cwd), dir_.size());
  EXPECT_EQ(std::string(cwd), dir_);
  EXPECT_EQ(GetCurrentDirectory(3, cwd), dir_.size() + 1);
  fs::create_directories(dir_ + "/sub");
  EXPECT_TRUE(SetCurrentDirectory((dir_ + "/sub").c_str()));
  EXPECT_EQ(fs::current_path(), dir_ + "/sub");
  EXPECT_FALSE(SetCurrentDirectory((dir_ + "/none").c_str()));
}

TEST_F(FilesTest, FindsFilesWhateverTheCaseOfEachPart) {
  Put("Run/rc.raw", "data");
  Put("Run/RC.OUT", "data");
  char out[MAX_PATH];
  struct Case { std::string query; int found; std::string expected; };
  const Case cases[] = {
      {dir_ + "/Run/rc.raw", 1, dir_ + "/Run/rc.raw"},
      {dir_ + "/RUN/RC.RAW", 1, dir_ + "/Run/rc.raw"},
      {dir_ + "\\run\\Rc.Out", 1, dir_ + "/Run/RC.OUT"},
      {"run/rc.out", 1, "Run/RC.OUT"},
      {dir_ + "/run/rc.lst", 0, dir_ + "/run/rc.lst"},
      {dir_ + "/nowhere/rc.raw", 0, dir_ + "/nowhere/rc.raw"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFileNoCase(c.query.c_str(), out, sizeof out), c.found) << c.query;
    EXPECT_EQ(std::string(out), c.expected) << c.query;
  }
  char small[8];
  EXPECT_EQ(FindFileNoCase((dir_ + "/RUN/RC.RAW").c_str(), small, sizeof small), 0);  // does not fit
  EXPECT_EQ(std::strlen(small), 7u);
}

TEST_F(FilesTest, ConfigurationFolderIsChosenAndCreated) {
  char buffer[MAX_PATH];
  setenv("ORVANTIS_CONFIG_DIR", (dir_ + "/own/cfg/").c_str(), 1);
  EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), dir_.size() + 8);
  EXPECT_EQ(std::string(buffer), dir_ + "/own/cfg");
  EXPECT_TRUE(fs::is_directory(dir_ + "/own/cfg"));
  unsetenv("ORVANTIS_CONFIG_DIR");

  std::string savedXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", (dir_ + "/xdg").c_str(), 1);
  GetWindowsDirectory(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), dir_ + "/xdg/orvantis");
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  setenv("HOME", (dir_ + "/home").c_str(), 1);
  GetWindowsDirectory(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), dir_ + "/home/.config/orvantis");
  EXPECT_TRUE(fs::is_directory(buffer));
  EXPECT_EQ(GetWindowsDirectory(buffer, 4), dir_.size() + 23);  // too small: the size needed
  savedXdg.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(FilesTest, TemporaryFileNamesAreUniqueAndCreated) {
  char first[MAX_PATH];
  char second[MAX_PATH];
  UINT a = GetTempFileName(dir_.c_str(), "qvwxyz", 0, first);
  UINT b = GetTempFileName(dir_.c_str(), "qvw", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(std::string(first), std::string(second));
  for (const char* name : {first, second}) {
    struct stat st;
    ASSERT_EQ(stat(name, &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::path(name).parent_path(), dir_);
    EXPECT_EQ(fs::path(name).filename().string().substr(0, 3), "qvw");
    EXPECT_EQ(fs::path(name).extension(), ".TMP");
  }
  char fixed[MAX_PATH];
  EXPECT_EQ(GetTempFileName((dir_ + "/").c_str(), "abc", 0x2BEEF, fixed), 0x2BEEFu);
  EXPECT_EQ(std::string(fixed), dir_ + "/abcBEEF.TMP");
  EXPECT_FALSE(fs::exists(fixed));  // a given number only names the file

  char temp[MAX_PATH];
  DWORD n = GetTempPath(sizeof temp, temp);
  EXPECT_EQ(n, std::strlen(temp));
  EXPECT_EQ(temp[n - 1], '/');
}

// The scratch file of an atomic save is always a new file under a name of its own: a link (or a
// file) someone planted beside the target under a guessable name is never written through.
TEST_F(FilesTest, ScratchFilesOfSavesAreNewFilesThatFollowNoLink) {
  std::string victim = Put("victim.txt", "precious");
  std::string target = dir_ + "/picture.bmp";
  for (const char* planted : {".partial", ".part", ".new", ".tmp"}) fs::create_symlink(victim, target + planted);
  char first[MAX_PATH], second[MAX_PATH];
  int a = CreateScratchBeside(target.c_str(), first, sizeof first);
  ASSERT_GE(a, 0);
  std::FILE* b = OpenScratchBeside(target.c_str(), second, sizeof second);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(std::string(first), std::string(second));
  for (const char* name : {first, second}) {
    EXPECT_EQ(fs::path(name).parent_path(), dir_);
    EXPECT_EQ(std::string(name).rfind(target + ".", 0), 0u) << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
  }
  EXPECT_EQ(write(a, "x", 1), 1);
  EXPECT_EQ(std::fputs("y", b), 1);
  close(a);
  std::fclose(b);
  EXPECT_EQ(Slurp(victim), "precious");
  struct stat st;
  ASSERT_EQ(stat(first, &st), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);  // as a plain creation would make it
  // A name too long for the buffer makes nothing.
  char tiny[8];
  EXPECT_EQ(CreateScratchBeside(target.c_str(), tiny, sizeof tiny), -1);

  // A temporary file kept open from its making: the descriptor is the file under the name.
  char temp[MAX_PATH];
  int fd = CreateTempFileHandle(dir_.c_str(), "KVW", temp);
  ASSERT_GE(fd, 0);
  struct stat held, named;
  ASSERT_EQ(fstat(fd, &held), 0);
  ASSERT_EQ(lstat(temp, &named), 0);
  EXPECT_EQ(held.st_ino, named.st_ino);
  EXPECT_EQ(named.st_mode & 0777, 0600u);
  EXPECT_EQ(fs::path(temp).filename().string().substr(0, 3), "KVW");
  close(fd);
}

// A write killed in the middle (kill -9, a crash) leaves its scratch file beside the target; the
// next write of that target takes it away. One that a living writer holds stays, and so does every
// file that only looks like one.
TEST_F(FilesTest, ScratchFilesOfKilledWritesGoWithTheNextWrite) {
  const std::string source = Put("source.txt", "new text");
  const std::string target = Put("doc.bac", "old text");
  auto scratchNames = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("doc.bac.orvsave-", 0) == 0 && name.size() == 22) names.insert(name);
    }
    return names;
  };
  // Writers that stop in the middle of their write: one is killed, one lives on.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  auto startWriter = [&] {
    const pid_t writer = fork();
    if (writer == 0) {
      char scratch[MAX_PATH];
      const int fd = CreateScratchBeside(target.c_str(), scratch, sizeof scratch);
      (void)!write(fd, "half", 4);
      (void)!write(ready[1], "x", 1);
      pause();
      _exit(0);
    }
    char byte;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    return writer;
  };
  const pid_t killed = startWriter();
  const std::set<std::string> left = scratchNames();
  ASSERT_EQ(left.size(), 1u);
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  const pid_t living = startWriter();
  std::set<std::string> held = scratchNames();
  for (const std::string& name : left) held.erase(name);
  ASSERT_EQ(held.size(), 1u);
  const std::string lookalike = Put("doc.bac.orvsave-notes", "the user's own");
  const std::string other = Put("doc.bac.backup", "the user's own");

  ASSERT_TRUE(CopyFile(source.c_str(), target.c_str(), FALSE));
  EXPECT_EQ(Slurp(target), "new text");
  EXPECT_EQ(scratchNames(), held) << "the killed write's scratch goes, the living one's stays";
  EXPECT_EQ(Slurp(lookalike), "the user's own");
  EXPECT_EQ(Slurp(other), "the user's own");
  kill(living, SIGKILL);
  waitpid(living, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

// A file replaced through a link follows the link only when the user made it: one that another
// user planted in a shared folder is replaced itself, and the file it points to stays as it was.
TEST_F(FilesTest, AReplacementFollowsOnlyTheUsersOwnLinks) {
  std::string source = Put("new.txt", "new text");
  std::string victim = Put("victim.txt", "precious");
  std::string mine = Put("mine.txt", "old text");
  fs::create_symlink(mine, dir_ + "/own-link.txt");
  ASSERT_TRUE(CopyFile(source.c_str(), (dir_ + "/own-link.txt").c_str(), FALSE));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/own-link.txt"));
  EXPECT_EQ(Slurp(mine), "new text");
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user can only be made as root";
  fs::create_symlink(victim, dir_ + "/planted.txt");
  ASSERT_EQ(lchown((dir_ + "/planted.txt").c_str(), 65534, 65534), 0);
  ASSERT_TRUE(CopyFile(source.c_str(), (dir_ + "/planted.txt").c_str(), FALSE));
  EXPECT_EQ(Slurp(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(dir_ + "/planted.txt"));
  EXPECT_EQ(Slurp(dir_ + "/planted.txt"), "new text");
}

TEST_F(FilesTest, CopyMoveAndDelete) {
  std::string a = Put("a.txt", "alpha");
  std::string b = Put("b.txt", "beta");
  EXPECT_FALSE(CopyFile(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(Slurp(b), "beta");
  EXPECT_TRUE(CopyFile(a.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(Slurp(b), "alpha");
  EXPECT_FALSE(CopyFile(a.c_str(), a.c_str(), FALSE));  // onto itself: refused, not emptied
  EXPECT_EQ(Slurp(a), "alpha");
  EXPECT_FALSE(CopyFile((dir_ + "/none").c_str(), b.c_str(), FALSE));
  ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  EXPECT_FALSE(CopyFile((dir_ + "/fifo").c_str(), (dir_ + "/c.txt").c_str(), FALSE));  // would block
  EXPECT_TRUE(CopyFile(a.c_str(), (dir_ + "/c.txt").c_str(), TRUE));
  EXPECT_EQ(Slurp(dir_ + "/c.txt"), "alpha");

  EXPECT_FALSE(MoveFile(a.c_str(), b.c_str()));  // an existing target stays
  EXPECT_EQ(Slurp(b), "alpha");
  EXPECT_TRUE(MoveFile(b.c_str(), (dir_ + "/b.bak").c_str()));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(Slurp(dir_ + "/b.bak"), "alpha");

  // Across filesystems when this machine has a second one at hand.
  struct stat tmp;
  struct stat shm;
  if (stat(dir_.c_str(), &tmp) == 0 && stat("/dev/shm", &shm) == 0 && tmp.st_dev != shm.st_dev &&
      access("/dev/shm", W_OK) == 0) {
    std::string far = "/dev/shm/orv-files-" + std::to_string(getpid());
    EXPECT_TRUE(MoveFile((dir_ + "/b.bak").c_str(), far.c_str()));
    EXPECT_FALSE(fs::exists(dir_ + "/b.bak"));
    EXPECT_EQ(Slurp(far), "alpha");
    fs::remove(far);
  }

  EXPECT_TRUE(DeleteFile(a.c_str()));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(DeleteFile(a.c_str()));
  fs::create_directories(dir_ + "/folder");
  EXPECT_FALSE(DeleteFile((dir_ + "/folder").c_str()));

  EXPECT_EQ(GetFileAttributes((dir_ + "/folder").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributes((dir_ + "/c.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes(a.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesTest, LzCopyIsAPlainCopyOfRegularFiles) {
  std::string data(200000, 'x');
  data[12345] = 'y';
  std::string source = Put("model.lib", data);
  OFSTRUCT in{};
  OFSTRUCT out{};
  int from = LZOpenFile(source.c_str(), &in, OF_READ);
  ASSERT_GE(from, 0);
  EXPECT_EQ(std::string(in.szPathName), source);
  Put("copy.lib", "old content that is longer than nothing");
  int to = LZOpenFile((dir_ + "/copy.lib").c_str(), &out, OF_CREATE);
  ASSERT_GE(to, 0);
  EXPECT_EQ(LZCopy(from, to), static_cast<LONG>(data.size()));
  LZClose(from);
  LZClose(to);
  EXPECT_EQ(Slurp(dir_ + "/copy.lib"), data);

  EXPECT_LT(LZOpenFile((dir_ + "/missing").c_str(), &in, OF_READ), 0);
  EXPECT_NE(in.nErrCode, 0);
  ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  EXPECT_LT(LZOpenFile((dir_ + "/fifo").c_str(), &in, OF_READ), 0);
  EXPECT_LT(LZOpenFile((dir_ + "/fifo").c_str(), &out, OF_CREATE), 0);
  EXPECT_EQ(LZCopy(from, to), LZERROR_BADINHANDLE);  // closed handles are no longer ours
  int reopened = LZOpenFile(source.c_str(), &in, OF_READ);
  EXPECT_EQ(LZCopy(reopened, 0), LZERROR_BADOUTHANDLE);  // only handles LZOpenFile gave
  LZClose(reopened);
}

// A file written beside a user's work replaces whatever has its name, a link another user planted
// there included, without writing through it; an append starts from the file there only when it
// is a plain file (a link's target, which the user may read and others not, is never copied in).
TEST_F(FilesTest, ReplacementsNeverWriteThroughOrCopyFromAPlantedLink) {
  const std::string victim = Put("victim.txt", "precious");
  struct Case {
    const char* name;
    bool link;         // a link to the victim planted under the name, else a plain file "old\n"
    bool append;       // the new file starts with what the name holds
    const char* expected;
  };
  const Case cases[] = {
      {"net.CIR", true, false, "new\n"},
      {"net.RUNS", true, true, "new\n"},
      {"plain.RUNS", false, true, "old\nnew\n"},
      {"plain.MAP", false, false, "new\n"},
  };
  for (const Case& c : cases) {
    const std::string target = dir_ + "/" + c.name;
    if (c.link) {
      fs::create_symlink(victim, target);
      // Planted by another user where the test may say so.
      if (geteuid() == 0) {
        EXPECT_EQ(lchown(target.c_str(), 65534, 65534), 0);
      }
    } else {
      Put(c.name, "old\n");
    }
    char scratch[MAX_PATH];
    std::FILE* f = OpenReplacement(target.c_str(), c.append ? target.c_str() : nullptr, scratch, sizeof scratch);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scratch))) << c.name;
    std::fputs("new\n", f);
    EXPECT_TRUE(CommitReplacement(f, scratch, target.c_str())) << c.name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch))) << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << c.name;
    EXPECT_EQ(Slurp(target), c.expected) << c.name;
    EXPECT_EQ(Slurp(victim), "precious") << c.name;
  }
  // A backup copied from a netlist that is a link is not a copy of the link's target.
  fs::create_symlink(victim, dir_ + "/linked.CIR");
  char scratch[MAX_PATH];
  std::FILE* f = OpenReplacement((dir_ + "/linked.CIR.bak").c_str(), (dir_ + "/linked.CIR").c_str(), scratch,
                                 sizeof scratch);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(CommitReplacement(f, scratch, (dir_ + "/linked.CIR.bak").c_str()));
  EXPECT_EQ(Slurp(dir_ + "/linked.CIR.bak"), "");
  // A discarded replacement leaves the old file and no scratch.
  const std::string kept = Put("kept.TXT", "kept");
  f = OpenReplacement(kept.c_str(), nullptr, scratch, sizeof scratch);
  ASSERT_NE(f, nullptr);
  std::fputs("half", f);
  DiscardReplacement(f, scratch);
  EXPECT_EQ(Slurp(kept), "kept");
  EXPECT_FALSE(fs::exists(scratch));
  // A folder that cannot be written: nothing, and the caller hears of it.
  EXPECT_EQ(OpenReplacement((dir_ + "/missing/x.CIR").c_str(), nullptr, scratch, sizeof scratch), nullptr);
  EXPECT_TRUE(WriteReplacement((dir_ + "/whole.txt").c_str(), "abc", 3));
  EXPECT_EQ(Slurp(dir_ + "/whole.txt"), "abc");
  // The LZ copy's target: a link under its name is refused, not written through.
  fs::create_symlink(victim, dir_ + "/copy-target.lib");
  OFSTRUCT info;
  EXPECT_LT(LZOpenFile((dir_ + "/copy-target.lib").c_str(), &info, OF_CREATE), 0);
  EXPECT_EQ(Slurp(victim), "precious");

  // An empty companion file is made new: a dangling link under its name does not create the link's
  // target, and an existing file is not touched.
  const std::string away = dir_ + "/elsewhere.txt";
  fs::create_symlink(away, dir_ + "/dangling.CMD");
  EXPECT_FALSE(CreateEmptyFile((dir_ + "/dangling.CMD").c_str()));
  EXPECT_FALSE(fs::exists(away));
  EXPECT_FALSE(CreateEmptyFile(victim.c_str()));
  EXPECT_EQ(Slurp(victim), "precious");
  EXPECT_TRUE(CreateEmptyFile((dir_ + "/fresh.CMD").c_str()));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ + "/fresh.CMD")));
}

// The program's own temporary folder: made once, open to nobody else, its files unique.
TEST_F(FilesTest, ThePrivateTemporaryFolderIsTheProgramsAlone) {
  char folder[MAX_PATH];
  const DWORD n = GetPrivateTempPath(sizeof folder, folder);
  ASSERT_GT(n, 0u);
  ASSERT_EQ(folder[n - 1], '/');
  struct stat st;
  ASSERT_EQ(lstat(folder, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  char again[MAX_PATH];
  GetPrivateTempPath(sizeof again, again);
  EXPECT_STREQ(again, folder);
  char first[MAX_PATH], second[MAX_PATH];
  const int a = CreatePrivateTempFile("/some/where/plot.bmp", first, sizeof first);
  const int b = CreatePrivateTempFile("plot.bmp", second, sizeof second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(std::string(first), std::string(second));
  for (const char* name : {first, second}) {
    EXPECT_EQ(std::string(name).rfind(folder, 0), 0u) << name;
    EXPECT_EQ(fs::path(name).extension(), ".bmp") << name;
  }
  close(a);
  close(b);
}

// The start folder: the current folder, unless that is the program folder; then the home folder.
TEST_F(FilesTest, TheStartFolderIsNeverTheProgramFolder) {
  const fs::path previous = fs::current_path();
  fs::create_directories(dir_ + "/bin");
  fs::create_directories(dir_ + "/home");
  fs::create_directories(dir_ + "/work");
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("ORVANTIS_PROGRAM_DIR", (dir_ + "/bin").c_str(), 1);
  setenv("HOME", (dir_ + "/home").c_str(), 1);
  struct Case {
    std::string current;
    std::string expected;
  };
  const Case cases[] = {{dir_ + "/work", dir_ + "/work"}, {dir_ + "/bin", dir_ + "/home"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    fs::current_path(c.current);
    char folder[512] = "";
    EXPECT_GT(GetUserStartFolder(sizeof folder, folder), 0u);
    EXPECT_EQ(std::string(folder), c.expected);
  }
  EXPECT_TRUE(IsProgramFolder((dir_ + "/bin/../bin").c_str()));
  EXPECT_FALSE(IsProgramFolder((dir_ + "/work").c_str()));
  fs::current_path(previous);
  unsetenv("ORVANTIS_PROGRAM_DIR");
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

// Only a file that is there counts: not a folder, a missing name or a link to nothing.
TEST_F(FilesTest, FileIsThereOnlyForAFile) {
  Put("saved.qvc", "x");
  fs::create_directories(dir_ + "/folder.qvc");
  fs::create_symlink(dir_ + "/gone.qvc", dir_ + "/dangling.qvc");
  const std::pair<std::string, BOOL> cases[] = {{dir_ + "/saved.qvc", TRUE}, {"saved.qvc", TRUE},
                                                {dir_ + "/folder.qvc", FALSE}, {dir_ + "/never-saved.qvc", FALSE},
                                                {dir_ + "/dangling.qvc", FALSE}, {"", FALSE}};
  for (const auto& [path, there] : cases) EXPECT_EQ(FileIsThere(path.c_str()), there) << path;
  EXPECT_EQ(FileIsThere(nullptr), FALSE);
}


// An example in a folder the user cannot write opens from a copy in their configuration folder,
// with the files beside it; one in a folder they can write opens where it is; a copy already
// made (perhaps edited) is never replaced.
TEST_F(FilesTest, AnExampleInAFolderTheUserCannotWriteOpensFromACopy) {
  const std::string shipped = Put("install/Examples/opamp.qvc", "shipped opamp");
  Put("install/Examples/opamp.lib", "models");
  Put("own/mine.qvc", "mine");
  const std::string config = dir_ + "/config";
  fs::create_directories(config);
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(config, fs::perms::all);
  fs::permissions(dir_ + "/own", fs::perms::all);
  fs::permissions(dir_ + "/install/Examples", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  for (const auto& f : {"opamp.qvc", "opamp.lib"})
    fs::permissions(dir_ + "/install/Examples/" + f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  setenv("ORVANTIS_CONFIG_DIR", config.c_str(), 1);
  // As a user who is not the files' owner (root writes everywhere), in a child of its own.
  auto asUser = [](const std::function<int()>& f) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(254);
      _exit(f() & 0xff);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };
  struct Case {
    std::string open, expected;
  };
  const std::string copy = config + "/Examples/opamp.qvc";
  for (const Case& c : {Case{dir_ + "/own/mine.qvc", dir_ + "/own/mine.qvc"}, Case{shipped, copy}}) {
    SCOPED_TRACE(c.open);
    EXPECT_EQ(asUser([&]() -> int {
                char out[512] = "";
                const DWORD n = GetWritableExamplePath(c.open.c_str(), out, sizeof out);
                if (n == 0 || n >= sizeof out) return 1;
                return c.expected == out ? 0 : 2;
              }),
              0);
  }
  EXPECT_EQ(Slurp(copy), "shipped opamp");
  EXPECT_EQ(Slurp(config + "/Examples/opamp.lib"), "models");
  // The copy can be written (its netlist beside it, its edits saved).
  EXPECT_EQ(asUser([&]() { return ::access(copy.c_str(), W_OK) == 0 && ::access((config + "/Examples").c_str(), W_OK) == 0 ? 0 : 1; }), 0);
  // Edited and opened again: the edit stays.
  std::ofstream(copy, std::ios::binary) << "my edit";
  EXPECT_EQ(asUser([&]() -> int {
              char out[512] = "";
              return GetWritableExamplePath(shipped.c_str(), out, sizeof out) != 0 && copy == out ? 0 : 1;
            }),
            0);
  EXPECT_EQ(Slurp(copy), "my edit");
  fs::permissions(dir_ + "/install/Examples", fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
