// Symbol libraries and their index: built on first open, reused while the library is unchanged,
// rebuilt when stale, old or damaged, kept in memory where it cannot be written; the application
// symbols, the default library and symbols loaded on demand.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "core/help.h"
#include "core/settings.h"
#include "core/strings.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symboltable.h"
#include "testsupport.h"

namespace {

using testsupport::Boxes;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// Exercises the symbol library code through its global state: gSymbolLibrary, the
// gSymbolLibraryIndex array and the gSymbolIndexPath text. Most tests copy a small library into a
// temporary folder, open it, then change the library or its index on disk and open it again,
// watching the inode of the index to tell reuse from rebuilding. Message boxes are captured by
// Boxes, which also supplies the answers, so silence is checked as well as wording. Because the
// state is global, each test resets it before opening anything. The last two tests work from a
// program folder instead, covering path prefixes, the application symbols and the default library.
ino_t Inode(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Opens path as the current library, the way the library commands do.
int Open(const std::string& path) {
  // Closing first makes the next open start from the files on disk instead of the arrays of the
  // library opened before. The path must be set before OpenSymbolLibrary, which takes no argument
  // and works on the current path.
  CloseSymbolLibrary();
  SetSymbolLibraryPath(path.c_str(), nullptr);
  return OpenSymbolLibrary();
}

// The member order matters: library and index are built from dir, so dir has to be declared first.
// Closing in TearDown comes before the members are destroyed, while the folder still exists.
struct LibraryFixture : ::testing::Test {
  TempDir dir;
  std::string library = dir / "basic.sym";
  std::string index = dir / "basic.IDX";
  void SetUp() override {
    ResetSymbolLibraryState();
    fs::copy_file(testsupport::Fixture("basic.sym"), library);
  }
  void TearDown() override { CloseSymbolLibrary(); }
  // Moves the file time forward from its present value, so a library just rewritten is clearly
  // newer than its index even when both were written within one tick of the file clock.
  void Touch(int seconds) {
    fs::last_write_time(library, fs::last_write_time(library) + std::chrono::seconds(seconds));
  }
};

TEST_F(LibraryFixture, IndexIsBuiltOnFirstOpenAndReusedWhileTheLibraryIsUnchanged) {
  Boxes boxes;
  ASSERT_EQ(Open(library), 1);
  EXPECT_EQ(gSymbolLibrary.state, LIBRARY_STATE_USER);
  ASSERT_EQ(gSymbolLibrary.symbolCount, 3);
  // Sorted by name, byte order.
  EXPECT_STREQ(gSymbolLibraryIndex[0].name, "AMP3");
  EXPECT_STREQ(gSymbolLibraryIndex[0].value, "GAIN=10");
  EXPECT_STREQ(gSymbolLibraryIndex[0].description, "Amplifier, three pins");
  EXPECT_EQ(gSymbolLibraryIndex[0].pinCount, 3);
  EXPECT_STREQ(gSymbolLibraryIndex[1].name, "K");
  EXPECT_STREQ(gSymbolLibrary.modelLibraryPath, "models/basic.lib");
  EXPECT_STREQ(gSymbolIndexPath, index.c_str());

  // The layout on disk.
  const std::string bytes = ReadFile(index);
  const int l = static_cast<int>(std::strlen("models/basic.lib"));
  // The sizes add up as 584 bytes of header, the model path with its terminator, a 4-byte count
  // and 172 bytes for each entry. With the 16 characters of the path and 3 entries that is 584 +
  // 16 + 1 + 4 + 516 = 1121. A change to the layout breaks this check and the fixed offsets used
  // below and in the damage tests.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(584 + l + 1 + 4 + 3 * 172));
  int version = 0;
  // The version is copied out with memcpy because the bytes of a string carry no alignment promise
  // for an int.
  std::memcpy(&version, bytes.data() + 280, 4);
  char text[16];
  EXPECT_EQ(version, GetProgramVersionNumber(text, sizeof(text)));
  EXPECT_EQ(std::string(bytes.data() + 284 + 36), "basic.sym");
  int count = 0;
  std::memcpy(&count, bytes.data() + 584 + l + 1, 4);
  EXPECT_EQ(count, 3);

  // The inode serves as the identity of the index file: it stays the same when the index is only
  // read, and a rebuild is expected to put a different file in its place. Contents alone could not
  // show this, since a rebuild may write the same entries.
  const ino_t first = Inode(index);
  ASSERT_EQ(Open(library), 1);
  EXPECT_EQ(Inode(index), first) << "an unchanged library must reuse its index";
  EXPECT_TRUE(boxes.texts.empty());

  // A library saved after its index was written is indexed again, silently.
  WriteFile(library, ReadFile(library) + "\n[NEW]\nR[0,0,8,8]\nD[\nM(0,0)\n]\n.END\n");
  Touch(5);
  ASSERT_EQ(Open(library), 1);
  EXPECT_EQ(gSymbolLibrary.symbolCount, 4);
  EXPECT_NE(Inode(index), first);
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(LibraryFixture, OldVersionsAreRebuiltWithoutAQuestion) {
  Boxes boxes;
  ASSERT_EQ(Open(library), 1);
  // The two values stand on either side of the oldest accepted version: 999 forces a rebuild, 1000
  // is still read as it is. The second round starts from the index that the first round rebuilt,
  // and patches only its version field.
  for (int version : {999, 1000}) {
    std::string bytes = ReadFile(index);
    std::memcpy(bytes.data() + 280, &version, 4);
    WriteFile(index, bytes);
    // Taken after the patched bytes are written, so that only what Open does can change it.
    const ino_t before = Inode(index);
    ASSERT_EQ(Open(library), 1);
    EXPECT_EQ(gSymbolLibrary.symbolCount, 3);
    if (version == 999)
      EXPECT_NE(Inode(index), before);
    else
      EXPECT_EQ(Inode(index), before);
  }
  EXPECT_TRUE(boxes.texts.empty());
}

// One way to spoil an index: apply edits the bytes in place, and what names the case in failure
// messages and selects the one case that behaves differently.
struct Damage {
  const char* what;
  std::function<void(std::string&)> apply;
};

TEST_F(LibraryFixture, DamagedIndexAsksAndNeverTrustsItsCounts) {
  ASSERT_EQ(Open(library), 1);
  const std::string good = ReadFile(index);
  // Offset of the entry count, 584 + 16 + 1 = 601 for this library. The first entry therefore
  // starts at 605, and its position field, 160 bytes further in, at 765.
  const size_t countAt = 584 + std::strlen("models/basic.lib") + 1;
  const std::vector<Damage> damages = {
      {"truncated in its entries", [](std::string& b) { b.resize(b.size() - 100); }},
      {"huge entry count", [&](std::string& b) { const int n = 0x7fffffff; std::memcpy(b.data() + countAt, &n, 4); }},
      {"negative entry count", [&](std::string& b) { const int n = -3; std::memcpy(b.data() + countAt, &n, 4); }},
      {"huge path length", [](std::string& b) { const int n = 100000; std::memcpy(b.data() + 580, &n, 4); }},
      {"position past the library", [&](std::string& b) { const long long p = 1LL << 40; std::memcpy(b.data() + countAt + 4 + 160, &p, 8); }},
      {"unterminated name", [&](std::string& b) { std::memset(b.data() + countAt + 4, 'Z', 32); }},
      {"header only", [](std::string& b) { b.resize(300); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // Every case starts from the intact bytes, so damage never adds up from one case to the next.
    std::string bytes = good;
    damage.apply(bytes);
    // Answer No: the library opens with no symbols.
    WriteFile(index, bytes);
    {
      Boxes boxes;
      boxes.answers = {"IDNO"};
      ASSERT_EQ(Open(library), 1);
      if (std::string(damage.what) == "unterminated name") {
        // Texts are cut to their fields; the index stays usable.
        EXPECT_EQ(gSymbolLibrary.symbolCount, 3);
        // The 32-byte name field was filled without a terminator; cutting it to 31 characters
        // leaves room for one. No question is asked here, so the loop goes on without the Yes
        // half.
        EXPECT_EQ(std::strlen(gSymbolLibraryIndex[0].name), 31u);
        continue;
      }
      EXPECT_EQ(boxes.Count("Error reading symbol library index file.\nDo you want to reindex library?"), 1);
      // Answering No still counts as a successful open, so callers have to cope with a count of
      // zero and a null index array.
      EXPECT_EQ(gSymbolLibrary.symbolCount, 0);
      EXPECT_EQ(gSymbolLibraryIndex, nullptr);
    }
    // Answer Yes: rebuilt from the library.
    WriteFile(index, bytes);
    Boxes boxes;
    boxes.answers = {"IDYES"};
    ASSERT_EQ(Open(library), 1);
    EXPECT_EQ(gSymbolLibrary.symbolCount, 3);
    // Only the bytes from the count onward are compared, which covers the count and all entries
    // but leaves the header out.
    EXPECT_EQ(ReadFile(index).substr(countAt), good.substr(countAt));
  }
}

TEST_F(LibraryFixture, IndexerLimitsAndMessages) {
  Boxes boxes;
  // Each line goes past one limit: a second .LIB, a value of 40 characters, and pin counts above
  // and below the accepted range. With P, N and the 2001 S headings the file has 2003 symbols,
  // three more than the index takes.
  std::string text = ".LIB first.lib\n.LIB second.lib\n[P]\nV[" + std::string(40, 'v') + "]\nNP[300]\n[N]\nNP[-5]\n";
  for (int i = 0; i < 2001; i++) text += "[S" + std::to_string(i) + "]\n";
  WriteFile(library, text);
  SetSymbolLibraryPath(library.c_str(), nullptr);
  // Sorting is switched off between setting the path and opening, a gap the Open helper does not
  // offer. File order is needed for the checks by position below.
  gSymbolLibrary.sortByName = 0;
  ASSERT_EQ(OpenSymbolLibrary(), 1);
  EXPECT_EQ(gSymbolLibrary.symbolCount, 2000);
  EXPECT_STREQ(gSymbolLibraryIndex[0].name, "P");
  EXPECT_EQ(std::strlen(gSymbolLibraryIndex[0].value), 31u);
  // Pin counts are clamped, not refused: 300 becomes 256 and -5 becomes 0.
  EXPECT_EQ(gSymbolLibraryIndex[0].pinCount, 256);
  EXPECT_EQ(gSymbolLibraryIndex[1].pinCount, 0);
  // P and N take places 0 and 1, so place k holds S(k-2) and the last one, 1999, holds S1997.
  // Symbols beyond the limit are dropped from the end.
  EXPECT_STREQ(gSymbolLibraryIndex[1999].name, "S1997");
  EXPECT_STREQ(gSymbolLibrary.modelLibraryPath, "first.lib");
  EXPECT_EQ(boxes.Count("Extra model library statement found ignored for symbol library:\nbasic.sym"), 1);

  // No heading at all: reported, and the library cannot be opened.
  WriteFile(library, "* nothing here\n");
  Touch(10);
  EXPECT_EQ(Open(library), 0);
  EXPECT_TRUE(boxes.Saw("No symbols found in library file:\nbasic.sym"));
  EXPECT_TRUE(boxes.Saw("Error creating symbol index file"));
  EXPECT_EQ(gSymbolLibrary.state, LIBRARY_STATE_NONE);

  EXPECT_EQ(Open(dir / "missing.sym"), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open symbol library file: \n" + (dir / "missing.sym")));
}

TEST_F(LibraryFixture, ReadOnlyFolderWorksFromAnIndexInMemory) {
  // Read access for everyone lets the run without privileges open the library, so that only
  // writing the index fails.
  fs::permissions(library, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  testsupport::MakeReadOnlyFolder(dir.path);
  const int outcome = testsupport::RunWithoutPrivileges([&] {
    Boxes boxes;
    const int opened = Open(library);
    SymbolRecord* amp = FindLibrarySymbol("AMP3", 1);
    // Packs three results into one int, the only thing the callback hands back: 1 * 100 + 3 * 10 +
    // 1 = 131 when the library opened, has 3 symbols and AMP3 has its 3 pins. 255 reports that a
    // message box appeared.
    const int result = opened * 100 + gSymbolLibrary.symbolCount * 10 + (amp && amp->pinCount == 3 ? 1 : 0);
    return boxes.texts.empty() ? result : 255;
  });
  // Deleting files needs write access to their folder, so the owner's rights are restored before
  // the temporary folder is cleared.
  fs::permissions(dir.path, fs::perms::owner_all);
  EXPECT_EQ(outcome, 131);
  EXPECT_FALSE(fs::exists(index));
}

TEST_F(LibraryFixture, SymbolsAreLoadedOnDemandAndCached) {
  Boxes boxes;
  ASSERT_EQ(Open(library), 1);
  // The lower-case spelling finds AMP3, so lookup ignores case although the index is sorted in
  // byte order.
  const int n = FindSymbolInLibrary("amp3");
  ASSERT_EQ(n, 0);
  SymbolRecord* first = LoadLibrarySymbol(n, "AMP3");
  ASSERT_NE(first, nullptr);
  // The second load comes from the cache, even with the library file gone.
  fs::rename(library, dir / "moved.sym");
  // The index -1 gives no place to read from; the symbol is found by its name, and the same
  // pointer comes back.
  EXPECT_EQ(LoadLibrarySymbol(-1, "AMP3"), first);
  fs::rename(dir / "moved.sym", library);
  EXPECT_STREQ(first->symbolFile, library.c_str());
  EXPECT_STREQ(first->linkFile, "models/basic.lib");
  EXPECT_STREQ(first->description, "Amplifier, three pins");
  SymbolRecord copy;
  // The record on the stack must be initialised before it is filled, and cleared afterwards to
  // release what the copy allocated.
  InitSymbolRecord(&copy);
  EXPECT_EQ(CopyLibrarySymbol(n, "AMP3", &copy), 1);
  EXPECT_EQ(SymbolsEqual(&copy, first), 1);
  ClearSymbolRecord(&copy);
  EXPECT_EQ(FindLibrarySymbol("NOPE", 1), nullptr);
  EXPECT_TRUE(boxes.Saw("NOPE symbol not in symbol library:\n" + library));
  // A position outside the file is refused before reading.
  gSymbolLibraryIndex[1].position = 1 << 30;
  InitSymbolRecord(&copy);
  EXPECT_EQ(LoadSymbolAtIndex(1, "K", &copy), 0);
  EXPECT_TRUE(boxes.Saw("Error searching symbol library file:\ninvalid position pointer."));
}

TEST_F(LibraryFixture, SetAsideAndRestore) {
  Boxes boxes;
  ASSERT_EQ(Open(library), 1);
  SymbolLibraryIndexEntry* entries = gSymbolLibraryIndex;
  SetAsideSymbolLibrary();
  EXPECT_EQ(gSymbolLibrary.state, LIBRARY_STATE_NONE);
  EXPECT_EQ(gSymbolLibraryIndex, nullptr);
  EXPECT_EQ(RestoreSavedSymbolLibrary(), 1);
  // The same array comes back, not a duplicate: setting aside hands over the pointer. That is why
  // closing must also forget the saved copy, or a later restore would bring back freed memory.
  EXPECT_EQ(gSymbolLibraryIndex, entries);
  EXPECT_EQ(gSymbolLibrary.symbolCount, 3);
  CloseSymbolLibrary();  // frees the array and forgets the saved copy that shared it
  EXPECT_EQ(RestoreSavedSymbolLibrary(), 0);
}

// Files the library commands write beside a library that another user can reach: the index
// listing, a new library and a symbol added to a library. A link planted under any of those names
// is replaced by the new file, never written through, and a dangling one does not make its target.
TEST_F(LibraryFixture, LinksPlantedBesideALibraryAreNeverWrittenThrough) {
  WriteFile(dir / "victim.txt", "precious\n");
  auto plant = [&](const std::string& name, const std::string& to) {
    fs::create_symlink(to, name);
    // Only root can give a link away. lchown changes the owner of the link itself, where chown
    // would follow it to the target; without root the link simply stays the test user's own.
    if (geteuid() == 0) {
      EXPECT_EQ(lchown(name.c_str(), 65534, 65534), 0);
    }
  };
  char savedBrowse[sizeof gBrowseFileCommand];
  CopyText(savedBrowse, gBrowseFileCommand, sizeof savedBrowse);
  // The listing is opened with this command, so it is replaced by one that does nothing. An ASSERT
  // added before the old text is put back could leave the replacement in place for later tests.
  CopyText(gBrowseFileCommand, "true", sizeof gBrowseFileCommand);
  {
    Boxes boxes;
    const std::string listing = library + ".TXT";
    plant(listing, dir / "victim.txt");
    boxes.answers = {library};
    EXPECT_EQ(ListSymbolLibraryIndex(nullptr), 1);
    EXPECT_EQ(ReadFile(dir / "victim.txt"), "precious\n");
    // symlink_status does not follow links, so a regular file here means that the link itself was
    // replaced.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(listing)));
    EXPECT_NE(ReadFile(listing).find("NUMBER OF SYMBOLS IN LIBRARY=3"), std::string::npos);

    // A new library under a name where a dangling link lies: refused, and nothing made.
    const std::string fresh = dir / "fresh.sym";
    plant(fresh, dir / "made-by-link.sym");
    // The answers are used in order: first the chosen file name, then the reply to the question
    // that follows.
    boxes.answers = {fresh, "IDYES"};
    ChooseOrStartSymbolLibrary(nullptr);
    EXPECT_TRUE(boxes.Saw("Cannot create symbol library file"));
    EXPECT_FALSE(fs::exists(dir / "made-by-link.sym"));
  }
  CopyText(gBrowseFileCommand, savedBrowse, sizeof gBrowseFileCommand);

  // A symbol added to a library that is a planted link: the link is replaced by a library that
  // holds the new symbol, and the link's target keeps its text.
  Boxes boxes;
  const std::string linked = dir / "linked.sym";
  plant(linked, dir / "victim.txt");
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  CopyText(symbol.name, "NEWPART", sizeof symbol.name);
  symbol.kind = SYMBOL_KIND_PART;
  EXPECT_GE(SaveSymbolToLibraryFile(linked.c_str(), &symbol, nullptr), 1);
  ClearSymbolRecord(&symbol);
  EXPECT_EQ(ReadFile(dir / "victim.txt"), "precious\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(linked)));
  EXPECT_NE(ReadFile(linked).find("[NEWPART"), std::string::npos);
  EXPECT_EQ(ReadFile(linked).find("precious"), std::string::npos);
}

TEST(SymbolLibraryPaths, SymbolsFolderPrefix) {
  TempDir dir;
  testsupport::UseProgramFolder(dir);
  ResetSymbolLibraryState();
  SetSymbolLibraryPath("[Symbols]\\Digital.sym", nullptr);
  // The prefix becomes the Symbols folder below the program folder, with the backslash turned into
  // a slash. The index path differs from the library path only in its extension.
  EXPECT_EQ(std::string(gSymbolLibrary.filePath), dir.path.string() + "/Symbols/Digital.sym");
  EXPECT_STREQ(gSymbolLibrary.displayName, "Digital.sym");
  EXPECT_EQ(std::string(gSymbolIndexPath), dir.path.string() + "/Symbols/Digital.IDX");
  SetSymbolLibraryPath(nullptr, "only.sym");
  EXPECT_STREQ(gSymbolLibrary.filePath, "only.sym");
  SetSymbolLibraryPath("/some/folder/", "lib.sym");
  EXPECT_STREQ(gSymbolLibrary.filePath, "/some/folder/lib.sym");
  EXPECT_STREQ(gSymbolLibrary.displayName, "lib.sym");

  Boxes boxes;
  ASSERT_EQ(OpenSymbolsFolderLibrary("Digital.sym"), 1);
  // Opened this way the library keeps the prefix in its display name, and its symbols record the
  // prefixed form instead of the absolute path.
  EXPECT_STREQ(gSymbolLibrary.displayName, "[Symbols]\\Digital.sym");
  SymbolRecord* dff = FindLibrarySymbol("UDFF", 1);
  ASSERT_NE(dff, nullptr);
  EXPECT_STREQ(dff->symbolFile, "[Symbols]\\Digital.sym");
  CloseSymbolLibrary();
  EXPECT_TRUE(boxes.texts.empty());
}

TEST(ApplicationSymbols, LoadedFromTheProgramFolderWithTheirKinds) {
  TempDir dir;
  testsupport::UseProgramFolder(dir);
  ResetSymbolLibraryState();
  Boxes boxes;
  LoadApplicationSymbols();
  EXPECT_STREQ(gSymbolLibrary.displayName, "app.sym");
  // Expected kinds by position, in the same order as kApplicationSymbolNames; a symbol added to
  // one list needs its place in the other.
  const int kinds[APPLICATION_SYMBOL_COUNT] = {1, 5, 5, 4, 4, 2, 2, 6, 6, 6, 6, 6, 6, 6, 6};
  for (int i = 0; i < APPLICATION_SYMBOL_COUNT; i++) {
    ASSERT_NE(gApplicationSymbols[i], nullptr) << kApplicationSymbolNames[i];
    EXPECT_STREQ(gApplicationSymbols[i]->name, kApplicationSymbolNames[i]);
    EXPECT_EQ(gApplicationSymbols[i]->kind, kinds[i]) << kApplicationSymbolNames[i];
    EXPECT_GE(gApplicationSymbols[i]->pinCount, 1);
    SymbolRecord copy;
    InitSymbolRecord(&copy);
    // Validation gets a copy, so whatever it does to the record cannot reach the shared
    // application symbol.
    CopySymbolRecord(gApplicationSymbols[i], &copy);
    EXPECT_EQ(ValidateSymbol(&copy), 0) << kApplicationSymbolNames[i];
    ClearSymbolRecord(&copy);
    for (int p = 0; p < gApplicationSymbols[i]->pinCount; p++) {
      // Pins have to lie on multiples of 8. The remainder is 0 for negative coordinates too, for
      // example -16 % 8.
      EXPECT_EQ(gApplicationSymbols[i]->pins[p].x % 8, 0);
      EXPECT_EQ(gApplicationSymbols[i]->pins[p].y % 8, 0);
    }
  }
  EXPECT_EQ(gApplicationSymbols[5]->netlistTemplate, nullptr);  // ammeters use the default statement
  EXPECT_TRUE(boxes.texts.empty());

  InitSymbolTable(0);
  SymbolRecord* ground = GetApplicationSymbol(0);
  ASSERT_NE(ground, nullptr);
  EXPECT_NE(ground, gApplicationSymbols[0]);  // the table holds its own copy
  EXPECT_EQ(GetApplicationSymbol(0), ground);
  EXPECT_EQ(GetApplicationSymbol(15), nullptr);
  EXPECT_TRUE(boxes.Saw("Invalid application symbol index specified"));

  // The default library stays loaded once opened: closing it frees nothing, reopening reads no file.
  ASSERT_EQ(OpenDefaultSymbolLibrary(), 1);
  EXPECT_EQ(gSymbolLibrary.state, LIBRARY_STATE_DEFAULT);
  EXPECT_EQ(gSymbolLibrary.sortByName, 0);
  EXPECT_STREQ(gSymbolLibraryIndex[0].name, "R");  // file order
  SymbolRecord* resistor = FindOrLoadSymbol("R", 1);
  ASSERT_NE(resistor, nullptr);
  // A symbol of the default library carries no file name, unlike those loaded from a user library.
  EXPECT_EQ(resistor->symbolFile, nullptr);
  EXPECT_EQ(FindOrLoadSymbol("R", 1), resistor);
  CloseSymbolLibrary();
  fs::remove(dir.path / "default.sym");
  fs::remove(dir.path / "default.IDX");
  EXPECT_EQ(OpenDefaultSymbolLibrary(), 1);
  EXPECT_GT(gSymbolLibrary.symbolCount, 20);
  InitSymbolTable(0);
}

}  // namespace
