// The symbol code editor and the "Save Symbol" dialog: a new symbol typed as code, saved into a
// library that then reads and writes back byte for byte; code that cannot be read keeps the old
// symbol; a name already in the library is replaced only when asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>

#include "core/documents.h"
#include "parts/symbols/symbolcode.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

const char kCode[] =
    "[AMP2]\r\nV[AMP]\r\nRP[U]\r\nR[0,-16,48,16]\r\nD[\r\nM(8,-8)\r\nV(40,0)\r\nV(8,8)\r\nV(8,-8)\r\n]\r\n"
    "NP[2]\r\nP[2,0,0,8,1,IN]\r\nP[4,48,0,40,2,OUT]\r\nNT[%r %1 %2 %v]\r\n.END\r\n";

class SymbolCode : public ::testing::Test {
 protected:
  TempDir dir;
  std::deque<std::string> dialogs;
  std::vector<std::string> boxes;
  std::deque<std::string> answers;
  SymbolRecord symbol;
  void SetUp() override {
    UseProgramFolder(dir);
    CopyText(gDocumentFolder, (dir.path.string() + "/").c_str(), sizeof gDocumentFolder);
    SetSymbolWriterBanner("TEST BANNER");
    ForgetSaveSymbolDialog();
    InitSymbolRecord(&symbol);
    CopyText(symbol.name, "X", sizeof symbol.name);
    symbol.kind = SYMBOL_KIND_PART;
    testsupport::AnswerFromQueues(dialogs, answers, boxes);
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    ClearSymbolRecord(&symbol);
    SetSymbolWriterBanner("");
    gDocumentFolder[0] = 0;
  }
  bool Saw(const std::string& text) const {
    for (const auto& b : boxes)
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
  std::string TempPath() const {
    char path[600];
    SymbolCodeTempPath(path, sizeof path);
    return path;
  }
};

TEST_F(SymbolCode, NewSymbolTypedAsCodeIsSavedIntoALibraryThatRoundTrips) {
  dialogs.push_back(std::string("set 101 ") + kCode + "; press IDOK");
  ASSERT_EQ(EditSymbolCode(nullptr, &symbol), 1);
  EXPECT_STREQ(symbol.name, "AMP2");
  EXPECT_STREQ(symbol.value, "AMP");
  ASSERT_EQ(symbol.pinCount, 2);
  EXPECT_STREQ(symbol.pins[1].name, "OUT");
  EXPECT_EQ(symbol.commandCount, 4);
  ASSERT_NE(symbol.netlistTemplate, nullptr);
  EXPECT_STREQ(symbol.netlistTemplate, "%r %1 %2 %v");
  EXPECT_FALSE(fs::exists(TempPath()));

  // Save Symbol proposes the name with ".SYM"; the path typed wins.
  const std::string library = dir / "mine.sym";
  WriteFile(library, "* My symbols\n");
  dialogs.push_back("set 1002 " + library + "; set 1004 models/amp.lib; check 1006 1; press IDOK");
  EXPECT_EQ(SaveSymbolWithDialog(nullptr, &symbol, nullptr), 1);
  EXPECT_TRUE(Saw("Symbol AMP2 saved to file:\n" + library));
  const std::string written = ReadFile(library);
  // The file the editor wrote is the fixture that the rendering tests draw.
  EXPECT_EQ(written, ReadFile(Fixture("edited.sym")));

  SymbolLibraryText text;
  ASSERT_EQ(ReadSymbolLibraryText(library.c_str(), &text), 1);
  ASSERT_EQ(text.count, 1);
  EXPECT_STREQ(text.records[0]->name, "AMP2");
  ASSERT_EQ(WriteSymbolLibraryText((dir / "copy.sym").c_str(), &text), 1);
  FreeSymbolLibraryText(&text);
  // The library rewritten whole keeps every byte, its model library line too.
  EXPECT_EQ(ReadFile(dir / "copy.sym"), written);
  char link[256];
  ASSERT_EQ(GetSymbolLibraryModelLink((dir / "copy.sym").c_str(), link, sizeof link), 1);
  EXPECT_STREQ(link, "models/amp.lib");
}

TEST_F(SymbolCode, CodeThatCannotBeReadKeepsTheOldSymbol) {
  dialogs.push_back(std::string("set 101 ") + kCode + "; press IDOK");
  ASSERT_EQ(EditSymbolCode(nullptr, &symbol), 1);
  // The region line is gone: the entry cannot be read.
  std::string broken = kCode;
  broken.erase(broken.find("R[0,-16,48,16]\r\n"), 16);
  dialogs.push_back("set 101 " + broken + "; press IDOK");
  EXPECT_EQ(EditSymbolCode(nullptr, &symbol), 0);
  EXPECT_TRUE(Saw("Reading edited symbol code file"));
  EXPECT_STREQ(symbol.name, "AMP2");
  EXPECT_EQ(symbol.region[2], 48);
  EXPECT_EQ(symbol.pinCount, 2);
  EXPECT_FALSE(fs::exists(TempPath()));

  // Cancel, and Save without an edit, change nothing.
  dialogs.push_back("set 101 [GONE]\r\n.END\r\n; press IDCANCEL");
  EXPECT_EQ(EditSymbolCode(nullptr, &symbol), 0);
  dialogs.push_back("press IDOK");
  EXPECT_EQ(EditSymbolCode(nullptr, &symbol), 1);
  EXPECT_STREQ(symbol.name, "AMP2");
}

// The code is edited through a file of the program's own temporary folder: a link planted under
// the file's old name in the document's folder is not written through, and the text read back is
// the text edited.
TEST_F(SymbolCode, TheEditedCodeGoesThroughAPrivateFileOnly) {
  WriteFile(dir / "victim.txt", "precious\n");
  const std::string planted = dir / "temp$ed$qvnet32.sym";
  fs::create_symlink(dir / "victim.txt", planted);
  if (geteuid() == 0) {
    EXPECT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
  }
  const std::string temp = TempPath();
  ASSERT_FALSE(temp.empty());
  struct stat folder;
  ASSERT_EQ(stat(fs::path(temp).parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_NE(fs::path(temp).parent_path(), dir.path);
  dialogs.push_back(std::string("set 101 ") + kCode + "; press IDOK");
  ASSERT_EQ(EditSymbolCode(nullptr, &symbol), 1);
  EXPECT_STREQ(symbol.name, "AMP2");
  EXPECT_EQ(ReadFile(dir / "victim.txt"), "precious\n");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(planted)));
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(SymbolCode, ANameAlreadyInTheLibraryIsReplacedOnlyWhenAsked) {
  dialogs.push_back(std::string("set 101 ") + kCode + "; press IDOK");
  ASSERT_EQ(EditSymbolCode(nullptr, &symbol), 1);
  const std::string library = dir / "mine.sym";
  dialogs.push_back("set 1002 " + library + "; press IDOK");
  ASSERT_EQ(SaveSymbolWithDialog(nullptr, &symbol, nullptr), 1);
  const std::string first = ReadFile(library);

  CopyText(symbol.value, "AMPB", sizeof symbol.value);
  answers.push_back("IDCANCEL");
  dialogs.push_back("press IDOK");  // the file is remembered
  EXPECT_EQ(SaveSymbolWithDialog(nullptr, &symbol, nullptr), 0);
  EXPECT_TRUE(Saw("Symbol is already in file. Do you want to replace it?"));
  EXPECT_EQ(ReadFile(library), first);

  answers.push_back("IDYES");
  dialogs.push_back("press IDOK");
  EXPECT_EQ(SaveSymbolWithDialog(nullptr, &symbol, nullptr), 1);
  const std::string replaced = ReadFile(library);
  EXPECT_NE(replaced.find("V[AMPB]"), std::string::npos);
  EXPECT_EQ(replaced.find("V[AMP]\n"), std::string::npos);

  dialogs.push_back("press IDCANCEL");
  EXPECT_EQ(SaveSymbolWithDialog(nullptr, &symbol, nullptr), 0);
  EXPECT_EQ(ReadFile(library), replaced);
}

}  // namespace
