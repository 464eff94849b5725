// User part files: hand-written files read field by field, the writer's exact layout, path
// resolution against the user parts folder, the netlist buffer, and damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/userparts/userpartfile.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

std::string PartFixture(const std::string& name) { return Fixture("userparts/" + name); }

// Everything after the first line (the banner carries the date).
std::string AfterBanner(const std::string& text) { return text.substr(text.find('\n') + 1); }

// The reader, the netlist buffer, the folders and the symbol library are globals, so every test
// starts from a temporary program folder and puts the shared state back afterwards.
class UserPartFile : public ::testing::Test {
 protected:
  TempDir dir;
  Boxes boxes;
  UserPart part;
  void SetUp() override {
    UseProgramFolder(dir);
    CopyText(gPartsFolder, (dir / "Parts").c_str(), sizeof gPartsFolder);
    fs::create_directories(dir.path / "Parts" / "lib");
    fs::create_directories(dir.path / "Parts" / "models");
    fs::copy_file(Fixture("basic.sym"), dir.path / "Parts" / "lib" / "basic.sym");
    WriteFile(dir / "Parts/models/amp.lib", ".MODEL AMPX D\n");
    gLastPartFolder[0] = 0;
    gLoadModelNetlist = 1;
    // A fixed banner inside the symbol block lets whole files be compared byte for byte. The dated
    // first line is the one part that still varies, and AfterBanner cuts it off.
    SetSymbolWriterBanner("TEST BANNER");
    InitUserPart(&part);
  }
  void TearDown() override {
    FreeUserPart(&part);
    // The reader keeps a part of its own between calls; it is emptied here as well, so the next
    // test finds nothing left from this one.
    FreeUserPart(&gUserPartReader);
    ResetUserPartReader();
    gLoadModelNetlist = 1;
    SetSymbolWriterBanner("");
    CloseSymbolLibrary();
  }
};

TEST_F(UserPartFile, ReadsEveryKeyOfAHandWrittenFile) {
  // The last argument 0 leaves paths as the file has them, which is why modelFile stays
  // "models/div.inc" below. The test of relative paths passes 1 and gets full paths.
  ASSERT_EQ(ReadUserPartFile(PartFixture("divider.qvp").c_str(), &part, 0), 1);
  EXPECT_STREQ(part.partNumber, "DIV2");  // cut at the first blank
  EXPECT_STREQ(part.symbolName, "DIVSYM");
  EXPECT_STREQ(part.model, "DIV2");
  EXPECT_STREQ(part.modelFile, "models/div.inc");
  EXPECT_EQ(part.linkMode, USER_PART_LINK_INCLUDE);
  EXPECT_STREQ(part.description, "Resistive  divider, half");  // outer blanks gone, inner kept
  EXPECT_STREQ(part.spiceDevice, "X");
  EXPECT_STREQ(part.deviceType, "SUBCKT");
  EXPECT_EQ(part.symbolEmbedded, 1);
  EXPECT_STREQ(part.symbol.name, "DIVSYM");
  EXPECT_STREQ(part.symbol.description, "Two resistor divider");
  ASSERT_EQ(part.symbol.pinCount, 3);
  EXPECT_STREQ(part.symbol.pins[1].name, "OUT");
  EXPECT_EQ(part.netlistState, 1);
  ASSERT_NE(gModelNetlistBuffer, nullptr);
  // The buffer holds \r\n line ends, and comment lines or keys around the netlist block do not get
  // into it.
  EXPECT_STREQ(gModelNetlistBuffer, ".SUBCKT DIV2 IN OUT GND\r\nR1 IN OUT 1k\r\nR2 OUT GND 1k\r\n.ENDS DIV2\r\n");
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(UserPartFile, WritesTheLayoutAndReadsItBackUnchanged) {
  ASSERT_EQ(ReadUserPartFile(PartFixture("divider.qvp").c_str(), &part, 0), 1);
  part.symbolFile[0] = 0;
  CopyText(part.symbolFile, "ignored.sym", sizeof part.symbolFile);  // embedded: no SYMBOLFILE line
  const std::string out = dir / "out.qvp";
  ASSERT_EQ(WriteUserPartFile(&part, out.c_str()), 1);
  // The netlist is added in a second step, at the end of the file just written. The order matters,
  // since writing the part replaces what is there and would drop a netlist added earlier.
  ASSERT_EQ(AppendNetlistFromBuffer(out.c_str()), 1);
  // Each \r\n of the buffer comes out as a blank and \n, hence the blank before the line ends in
  // the netlist. Reading drops that blank again, so a second round trip does not add another.
  const std::string expected =
      "*$VERSION=1\n*$PARTNO=DIV2\n*$SYMBOL=DIVSYM\n*$MODEL=DIV2\n*$MODELINC=\"models/div.inc\"\n"
      "*$DESCR=Resistive  divider, half\n*$SPICEDEV=X\n*$DEVICETYPE=SUBCKT\n"
      "\n*$STARTSYMBOL\n/*\n[DIVSYM  ;Two resistor divider]\n* TEST BANNER\nV[DIV2]\nRP[X]\nR[0,-16,48,16]\n"
      "D[\nM(8,-8)\nV(40,-8)\nV(40,8)\nV(8,8)\nV(8,-8)\n]\nROT[1]\nNP[3]\nP[2,0,0,8,1,IN]\nP[4,48,0,40,2,OUT]\n"
      "P[3,24,16,8,3,GND]\n.END\n*/\n*$ENDSYMBOL\n"
      "\n*$STARTNETLIST\n.SUBCKT DIV2 IN OUT GND \nR1 IN OUT 1k \nR2 OUT GND 1k \n.ENDS DIV2 \n\n*$ENDNETLIST\n\n";
  const std::string written = ReadFile(out);
  // Searching backwards from position 0 can match only at the start, so this tests that the file
  // begins with "* ".
  EXPECT_EQ(written.rfind("* ", 0), 0u);
  EXPECT_EQ(AfterBanner(written), expected);

  // Read back and written again: the same bytes.
  UserPart again;
  InitUserPart(&again);
  ASSERT_EQ(ReadUserPartFile(out.c_str(), &again, 0), 1);
  EXPECT_STREQ(gModelNetlistBuffer, ".SUBCKT DIV2 IN OUT GND\r\nR1 IN OUT 1k\r\nR2 OUT GND 1k\r\n.ENDS DIV2\r\n");
  const std::string second = dir / "second.qvp";
  ASSERT_EQ(WriteUserPartFile(&again, second.c_str()), 1);
  // The buffer is shared, and by now it holds the netlist loaded with the second part, so this
  // writes what was read back and not what the first read left.
  ASSERT_EQ(AppendNetlistFromBuffer(second.c_str()), 1);
  EXPECT_EQ(AfterBanner(ReadFile(second)), expected);

  // Under a name where another user planted a link: the part file and the netlist added to it
  // replace the link; the file it pointed to keeps its text.
  WriteFile(dir / "victim.txt", "precious\n");
  const std::string linked = dir / "linked.qvp";
  fs::create_symlink(dir / "victim.txt", linked);
  ASSERT_EQ(WriteUserPartFile(&again, linked.c_str()), 1);
  // The first write has already turned the link into a plain file. It is removed and linked again
  // so that the append meets a link too, and not the file left by the write.
  fs::remove(linked);
  fs::create_symlink(dir / "victim.txt", linked);
  EXPECT_EQ(AppendNetlistFromBuffer(linked.c_str()), 1);
  EXPECT_EQ(ReadFile(dir / "victim.txt"), "precious\n");
  // symlink_status looks at the name itself; status would follow the link and could not tell
  // whether it had been replaced.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(linked)));
  EXPECT_NE(ReadFile(linked).find("*$STARTNETLIST"), std::string::npos);
  FreeUserPart(&again);
}

TEST_F(UserPartFile, PathsInThePartsFolderAreWrittenRelativeAndResolvedBack) {
  // With 1 as the last argument the [Parts] prefix is replaced by the current parts folder.
  ASSERT_EQ(ReadUserPartFile(PartFixture("libsymbol.qvp").c_str(), &part, 1), 1);
  EXPECT_EQ(std::string(part.symbolFile), dir / "Parts/lib/basic.sym");
  EXPECT_EQ(std::string(part.modelFile), dir / "Parts/models/amp.lib");
  EXPECT_EQ(part.linkMode, USER_PART_LINK_LIBRARY);
  EXPECT_STREQ(part.partNumber, "AMPX");
  EXPECT_EQ(part.symbolEmbedded, 0);

  const std::string out = dir / "Parts/ampx.qvp";
  ASSERT_EQ(WriteUserPartFile(&part, out.c_str()), 1);
  const std::string written = ReadFile(out);
  // The folder goes back to its prefix with forward slashes, so the file keeps working when the
  // parts folder is moved.
  EXPECT_NE(written.find("*$SYMBOLFILE=\"[Parts]/lib/basic.sym\"\n"), std::string::npos) << written;
  EXPECT_NE(written.find("*$MODELLIB=\"[Parts]/models/amp.lib\"\n"), std::string::npos);

  // The symbol comes from the named library, with the model name as its value.
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  ASSERT_EQ(LoadUserPartSymbol(out.c_str(), &symbol), 1);
  EXPECT_STREQ(symbol.name, "AMP3");
  EXPECT_EQ(symbol.pinCount, 3);
  EXPECT_STREQ(symbol.value, "GAIN=10");  // MODEL was empty: it took the symbol's value
  ClearSymbolRecord(&symbol);
}

TEST_F(UserPartFile, ResolvesMissingFilesByNameInThePartFolderThenThePartsFolder) {
  char path[512];
  struct Case {
    std::string given;
    int result;
    std::string expected;
  };
  fs::create_directories(dir.path / "elsewhere");
  WriteFile(dir / "elsewhere/near.lib", "*\n");
  WriteFile(dir / "Parts/far.lib", "*\n");
  CopyText(gLastPartFolder, (dir / "elsewhere/").c_str(), sizeof gLastPartFolder);
  // In these cases 1 means the path was built from the parts folder, 0 that it was kept or found
  // in the last part folder, and -1 that nothing usable was found. A failed search leaves the bare
  // file name in the buffer. An absolute path that exists gives 0 even inside the parts folder,
  // because it did not have to change.
  const Case cases[] = {
      {"", -1, ""},
      {"[Symbols]\\Digital.sym", 0, "[Symbols]\\Digital.sym"},
      {"[Parts]\\models\\amp.lib", 1, dir / "Parts/models/amp.lib"},
      {dir / "Parts/models/amp.lib", 0, dir / "Parts/models/amp.lib"},
      {"/gone/near.lib", 0, dir / "elsewhere/near.lib"},
      {"C:\\old\\far.lib", 1, dir / "Parts/far.lib"},
      {"/gone/nowhere.lib", -1, "nowhere.lib"},
      {"[Parts]\\gone\\near.lib", -1, "near.lib"},  // a parts path is not searched by name
  };
  for (const Case& c : cases) {
    // The buffer is input and output at once, so it is filled again for each case.
    CopyText(path, c.given.c_str(), sizeof path);
    EXPECT_EQ(ResolvePartsPath(path, sizeof path), c.result) << c.given;
    EXPECT_EQ(std::string(path), c.expected) << c.given;
  }
  // A folder that merely begins like the parts folder is not inside it.
  char out[512];
  // "Parts2" starts with the same characters as "Parts", so a plain prefix test would shorten this
  // path wrongly; the match has to end at a folder boundary.
  MakePartsRelativePath((dir / "Parts2/x.sym").c_str(), out, sizeof out);
  EXPECT_EQ(std::string(out), dir / "Parts2/x.sym");
}

TEST_F(UserPartFile, DamagedFilesGiveTheirMessages) {
  EXPECT_EQ(ReadUserPartFile(PartFixture("nosymbolkey.qvp").c_str(), &part, 0), 0);
  EXPECT_TRUE(boxes.Saw("Error in part file")) << boxes.texts.size();
  EXPECT_TRUE(boxes.Saw("No symbol specified"));
  EXPECT_EQ(part.partNumber[0], 0);  // the caller's part stays initialised

  EXPECT_EQ(ReadUserPartFile((dir / "missing.qvp").c_str(), &part, 0), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open part file:\n" + (dir / "missing.qvp")));

  // An empty include path leaves the link mode 0; keys inside a comment block are not read.
  ASSERT_EQ(ReadUserPartFile(PartFixture("emptyinc.qvp").c_str(), &part, 0), 1);
  EXPECT_EQ(part.linkMode, USER_PART_LINK_NONE);
  EXPECT_STREQ(part.partNumber, "RMOD");  // an empty PARTNO takes MODEL

  // A symbol library that does not hold the named symbol.
  WriteFile(dir / "nosym.qvp", "*$SYMBOL=NOSUCH\n*$SYMBOLFILE=\"" + (dir / "Parts/lib/basic.sym") + "\"\n");
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  EXPECT_EQ(LoadUserPartSymbol((dir / "nosym.qvp").c_str(), &symbol), 0);
  EXPECT_TRUE(boxes.Saw("Cannot find symbol NOSUCH"));
  WriteFile(dir / "nofile.qvp", "*$SYMBOL=X\n*$SYMBOLFILE=\"/no/such/lib.sym\"\n");
  EXPECT_EQ(LoadUserPartSymbol((dir / "nofile.qvp").c_str(), &symbol), 0);
  // The message shows only lib.sym because the failed search had already cut the path down to its
  // file name.
  EXPECT_TRUE(boxes.Saw("Cannot open symbol file:\nlib.sym"));
  ClearSymbolRecord(&symbol);
}

TEST_F(UserPartFile, HeaderReadMeasuresTheNetlistAndLoadsItWhenAsked) {
  ASSERT_EQ(ReadUserPartHeader(PartFixture("divider.qvp").c_str(), &part, 0), 1);
  // Reading the header notes that a netlist exists without loading it, so the text stays on disk
  // until LoadPendingNetlist is called with the same file and part.
  EXPECT_EQ(gModelNetlistBuffer, nullptr);
  EXPECT_EQ(part.netlistState, 1);
  EXPECT_EQ(LoadPendingNetlist(PartFixture("divider.qvp").c_str(), &part), 1);
  EXPECT_STREQ(gModelNetlistBuffer, ".SUBCKT DIV2 IN OUT GND\r\nR1 IN OUT 1k\r\nR2 OUT GND 1k\r\n.ENDS DIV2\r\n");
  EXPECT_EQ(LoadPendingNetlist(PartFixture("divider.qvp").c_str(), &part), 0);  // nothing pending now

  ASSERT_EQ(ReadUserPartHeader(PartFixture("unended.qvp").c_str(), &part, 0), 1);
  EXPECT_EQ(LoadPendingNetlist(PartFixture("unended.qvp").c_str(), &part), -1);
  // A result of -1 does not mean an empty buffer: the model text that could be read is kept, so
  // callers must not take a negative result for "no netlist".
  EXPECT_STREQ(gModelNetlistBuffer, ".MODEL CUT D(IS=1e-14)\r\n");
}

TEST_F(UserPartFile, ALongNetlistIsLoadedUpToTheLimitWithTheMarker) {
  std::string text = "*$SYMBOL=R\n*$STARTNETLIST\n";
  const std::string line(100, 'A');
  // 2100 lines of 100 characters and two for the line end make 214200 bytes in the buffer, enough
  // to pass the limit of 200000.
  for (int i = 0; i < 2100; i++) text += line + "\n";
  text += "*$ENDNETLIST\n";
  WriteFile(dir / "big.qvp", text);
  // Truncation is reported in a box and the read still succeeds, so the return value alone does
  // not show that the netlist is incomplete.
  ASSERT_EQ(ReadUserPartFile((dir / "big.qvp").c_str(), &part, 0), 1);
  EXPECT_TRUE(boxes.Saw("SPICE model too large - netlist shown truncated"));
  ASSERT_NE(gModelNetlistBuffer, nullptr);
  const std::string buffer(gModelNetlistBuffer);
  EXPECT_LT(buffer.size(), 200000u);
  // The marker is 33 characters long with its \r\n and must be the very end of the text, inside
  // the limit and not on top of it.
  EXPECT_EQ(buffer.substr(buffer.size() - 33), "**** MORE ... NETLIST TRUNCATED\r\n");
}

TEST_F(UserPartFile, ModelTextPreviewTakesOneStatementOrOneSubcircuit) {
  WriteFile(dir / "models.lib",
            "* library\n.MODEL D1 D(IS=1e-14\n+ RS=1)\n* note\n.MODEL D2 D\n"
            ".SUBCKT OUTER A B\n.SUBCKT INNER A B\nR1 A B 1\n.ENDS INNER\nX1 A B INNER\n.ENDS OUTER ; done\nR9 1 0 1\n");
  // Binary mode keeps the offsets from ftell and fseek exact byte positions.
  FILE* file = std::fopen((dir / "models.lib").c_str(), "rb");
  char line[256];
  std::fgets(line, sizeof line, file);  // the caller positions the file at the statement
  // Mode 1 takes one statement: the "+" line continues it, the comment after it comes along, and
  // the next .MODEL ends it.
  EXPECT_EQ(LoadModelTextPreview(file, 1, "D1"), 1);
  EXPECT_STREQ(gModelNetlistBuffer, ".MODEL D1 D(IS=1e-14\r\n+ RS=1)\r\n* note\r\n");
  std::fseek(file, 0, SEEK_SET);
  // The offset is updated after each line that does not match, so when the loop stops on the
  // .SUBCKT line, start is still where that line begins, although fgets has read past it.
  long start = 0;
  while (std::fgets(line, sizeof line, file) && std::strncmp(line, ".SUBCKT", 7) != 0) start = std::ftell(file);
  std::fseek(file, start, SEEK_SET);
  // From the .SUBCKT line: the nested subcircuit closes first, the text ends with OUTER's .ENDS.
  EXPECT_EQ(LoadModelTextPreview(file, 2, "OUTER"), 1);
  // The nesting goes 1 at OUTER, 2 at INNER, back to 1 at the first .ENDS and 0 at the second,
  // where the text stops; R9 is therefore left out.
  EXPECT_STREQ(gModelNetlistBuffer,
               ".SUBCKT OUTER A B\r\n.SUBCKT INNER A B\r\nR1 A B 1\r\n.ENDS INNER\r\nX1 A B INNER\r\n.ENDS OUTER ; done\r\n");
  EXPECT_EQ(LoadModelTextPreview(file, 7, nullptr), 0);
  // An unknown mode fails and also drops the text of the previous preview, so no stale model can
  // be shown.
  EXPECT_EQ(gModelNetlistBuffer, nullptr);
  std::fclose(file);
}

}  // namespace
