// Symbol library text: headings, entries, round trips of the shipped libraries and fixtures, and
// saving an entry into a library without ever losing the library.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symbolfile.h"
#include "testsupport.h"

namespace {

using testsupport::Boxes;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

struct HeadingCase {
  const char* line;
  const char* name;
  const char* description;
};

class HeadingTable : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingTable, SplitsNameAndDescription) {
  // The name buffer is the limit in the 36-character case of the table: 31 characters and the
  // terminator are kept.
  char name[32], description[64];
  ParseSymbolHeading(GetParam().line, name, description);
  EXPECT_STREQ(name, GetParam().name);
  EXPECT_STREQ(description, GetParam().description);
}

// The cases fix the splitting rules: text before the opening bracket is ignored, the name stops at
// the first blank or semicolon, and the last closing bracket ends the description, so "[A;b]c]"
// gives "b]c". Names and descriptions that are too long are cut without an error.
INSTANTIATE_TEST_SUITE_P(
    Headings, HeadingTable,
    ::testing::Values(HeadingCase{"[OPAMP5  ;Op amp, 5 pins]", "OPAMP5", "Op amp, 5 pins"},
                      HeadingCase{"[GND]", "GND", ""}, HeadingCase{"x [AB CD;z]", "AB", "z"},
                      HeadingCase{"[A;b]c]", "A", "b]c"},
                      HeadingCase{"[ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789]", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", ""},
                      HeadingCase{"[N;0123456789012345678901234567890123456789012345678901234567890123456789]", "N",
                                  "0123456789012345678901234567890123456789012345678901234567890"}));

// Parses the entry after the first heading of a text.
int ParseText(const std::string& text, SymbolRecord* record) {
  // The stream reads the string's own bytes without a copy. It is opened for reading only, so the
  // cast away from const never leads to a write.
  FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  char line[256];
  char name[32] = "", description[64] = "";
  // ParseSymbolText starts on the line after the heading and takes the name and description as
  // arguments, so the heading has to be read and split here first.
  while (std::fgets(line, sizeof(line), stream)) {
    if (line[0] == '[') {
      ParseSymbolHeading(line, name, description);
      break;
    }
  }
  const int result = ParseSymbolText(stream, record, name, description);
  std::fclose(stream);
  return result;
}

TEST(SymbolText, EntryKeysAndLimits) {
  Boxes boxes;
  SymbolRecord r;
  // The grid messages come from the first two pins: x 12 of pin 1 and y 4 of pin 2 are not
  // multiples of 8. Both pins are kept in spite of the message.
  ASSERT_EQ(ParseText("[X1;d]\nV[10k,20k]\nR[0,0,8,8]\nD[\nM(0,0);V(8,8)\n]\nNP[2]\nP[2,12,0,8]\nP[4,16,4,8,7,ABCDEFGHIJ]\n"
                      "P[4,16,8,8]\n.END\n",
                      &r),
            1);
  // Only the first of the listed values becomes the symbol's value.
  EXPECT_STREQ(r.value, "10k");
  EXPECT_EQ(r.commandCount, 2);
  EXPECT_EQ(r.pinCount, 2);  // the third pin line finds the array full
  EXPECT_EQ(r.pins[1].number, 7);
  // The name is ten characters long in the text and seven are kept.
  EXPECT_STREQ(r.pins[1].name, "ABCDEFG");
  // A pin line without a fifth number leaves the pin unnumbered, which is stored as -1.
  EXPECT_EQ(r.pins[0].number, -1);
  EXPECT_STREQ(r.referencePrefix, "X");
  EXPECT_EQ(r.kind, SYMBOL_KIND_PART);
  EXPECT_TRUE(boxes.Saw("Symbol X1 pin 1 X coord. not on grid"));
  EXPECT_TRUE(boxes.Saw("Symbol X1 pin 2 Y coord. not on grid"));
  ClearSymbolRecord(&r);
}

// An empty message means that boxes are not checked for that case, not that none may appear.
struct EntryCase {
  const char* text;
  int result;
  int commands;
  int pins;
  int kind;
  const char* message;
};

class EntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryTable, ReadsOrRefusesTheEntry) {
  Boxes boxes;
  SymbolRecord r;
  EXPECT_EQ(ParseText(GetParam().text, &r), GetParam().result);
  // The counts are checked for a refused entry too: it must leave a record with no commands or
  // pins that can still be cleared.
  EXPECT_EQ(r.commandCount, GetParam().commands);
  EXPECT_EQ(r.pinCount, GetParam().pins);
  EXPECT_EQ(r.kind, GetParam().kind);
  if (GetParam().message[0]) {
    EXPECT_TRUE(boxes.Saw(GetParam().message)) << GetParam().message;
  }
  ClearSymbolRecord(&r);
}

// PINFIRST has its pin line before NP has made room, so the pin is dropped and the count stays 0.
// In GAP the blank line ends the entry, so the draw block after it is not read. The huge NP count
// gives no pins, but the entry still loads. The kind follows from the name alone: "0", "V+",
// "PINC" and "labelt2" get 1, 4, 5 and 6, and the ordinary names get 2.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryTable,
    ::testing::Values(
        EntryCase{"[NOREGION]\nD[\nM(0,0)\n]\n.END\n", 0, 0, 0, 0, "Error: symbol NOREGION region not specified"},
        EntryCase{"[PINFIRST]\nP[2,0,0,8]\nNP[1]\nR[0,0,8,8]\nD[\nM(0,0)\n]\n.END\n", 1, 1, 0, 2, ""},
        EntryCase{"[GAP]\nR[0,0,8,8]\n\nD[\nM(0,0)\n]\n.END\n", 1, 0, 0, 2, ""},
        EntryCase{"[V+]\nR[0,0,8,8]\nD[\nM(0,0)\n]\nNP[1]\nP[3,0,0,-8]\n.END\n", 1, 1, 1, 4, ""},
        EntryCase{"[labelt2]\nR[0,0,8,8]\nD[\nM(0,0)\n]\n.END\n", 1, 1, 0, 6, ""},
        EntryCase{"[PINC]\nR[0,0,8,8]\nD[\nM(0,0)\n]\n.END\n", 1, 1, 0, 5, ""},
        EntryCase{"[0]\nR[0,0,8,8]\nD[\nM(0,0)\n]\n.END\n", 1, 1, 0, 1, ""},
        EntryCase{"[HUGE]\nR[0,0,8,8]\nNP[2000000000]\nD[\nM(0,0)\n]\n.END\n", 1, 1, 0, 2, ""}));

TEST(SymbolText, DrawBlockBeyondItsBufferFails) {
  Boxes boxes;
  std::string text = "[LONG]\nR[0,0,8,8]\nD[\n";
  // Each line is 13 characters with its newline, so the block comes to 9100 characters, more than
  // the reader's buffer takes.
  for (int i = 0; i < 700; i++) text += "M(1000,1000)\n";
  text += "]\n.END\n";
  SymbolRecord r;
  EXPECT_EQ(ParseText(text, &r), 0);
  EXPECT_TRUE(boxes.Saw("Error loading symbol LONG: draw commands exceed buffer limit"));
  // Nothing is left allocated after this failure, so the record is not cleared here.
  EXPECT_EQ(r.commands, nullptr);
}

TEST(SymbolText, SecondViewHoldsOnlyItsOwnBlockAndPassesTheCheck) {
  Boxes boxes;
  SymbolRecord r;
  // The draw block after the VIEW line must go to the second command list. If it were added to the
  // first, the count of 2 below would be 3.
  ASSERT_EQ(ParseText("[TWO]\nR[0,0,16,16]\nD[\nM(0,0)\nV(8,8)\n]\nVIEW[R]\nD[\nR(0,0,8,8)\n]\n.END\n", &r), 1);
  EXPECT_EQ(r.commandCount, 2);
  EXPECT_EQ(r.secondViewKind, 1);
  ASSERT_EQ(r.secondCommandCount, 1);
  EXPECT_EQ(r.secondCommands[0].letter, 'R');
  // Zero means the check found nothing to complain about.
  EXPECT_EQ(ValidateSymbol(&r), 0);
  EXPECT_TRUE(boxes.texts.empty());
  ClearSymbolRecord(&r);
}

// The first line where two texts differ, for a short failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string la, lb;
  for (int line = 1;; line++) {
    // Both reads are made on every pass, whatever the first one returns, so the two texts stay on
    // the same line number.
    const bool ea = !std::getline(sa, la), eb = !std::getline(sb, lb);
    // Line ends are dropped by getline, so two texts that differ only in the very last newline are
    // reported as having no difference, although the byte comparison still fails.
    if (ea && eb) return "no difference";
    if (ea || eb || la != lb) return "line " + std::to_string(line) + ": \"" + la + "\" / \"" + lb + "\"";
  }
}

// The banner line of the first entry, so that the writer reproduces it.
std::string BannerOf(const std::string& text) {
  // The search starts with a newline, so a banner on the very first line of a text would not be
  // found.
  const size_t at = text.find("\n* Orvantis Schematic Editor ");
  if (at == std::string::npos) return "";
  const size_t end = text.find('\n', at + 1);
  // Adding 3 skips the newline, the asterisk and the blank, which leaves the banner's text without
  // its comment mark. If the line has no newline at its end, substr simply stops at the end of the
  // text.
  return text.substr(at + 3, end - at - 3);
}

class RoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, LibraryIsWrittenBackByteForByte) {
  Boxes boxes;
  const std::string original = ReadFile(GetParam());
  ASSERT_FALSE(original.empty()) << GetParam();
  // The writer puts its banner into the text, so it must be given the file's own one before
  // writing, or the bytes could not match.
  SetSymbolWriterBanner(BannerOf(original).c_str());
  SymbolLibraryText library;
  ASSERT_EQ(ReadSymbolLibraryText(GetParam().c_str(), &library), 1);
  EXPECT_GT(library.count, 0);
  TempDir dir;
  const std::string copy = dir / "copy.sym";
  ASSERT_EQ(WriteSymbolLibraryText(copy.c_str(), &library), 1);
  const std::string written = ReadFile(copy);
  // Compared inside EXPECT_TRUE so that a failure prints the first differing line instead of two
  // whole libraries.
  EXPECT_TRUE(written == original) << FirstDifference(written, original);
  FreeSymbolLibraryText(&library);
  // The banner stays set between calls, so it is emptied for the tests that follow.
  SetSymbolWriterBanner("");
  // The text after the check is only evaluated when it fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

INSTANTIATE_TEST_SUITE_P(Libraries, RoundTrip,
                         ::testing::Values(testsupport::ShippedFile("app.sym"), testsupport::ShippedFile("default.sym"),
                                           testsupport::ShippedFile("Symbols/Digital.sym"),
                                           testsupport::Fixture("basic.sym")));

// The temporary file of a library save is opened once, when it is made: opened again by name it
// could by then be a link someone put in the folder. Every open of it in the folder is watched.
TEST(SymbolFileTest, ASavesTemporaryFileIsOpenedOnlyWhenMade) {
  Boxes boxes;
  SymbolLibraryText library;
  ASSERT_EQ(ReadSymbolLibraryText(testsupport::Fixture("basic.sym").c_str(), &library), 1);
  TempDir dir;
  // Non-blocking, so that the read loop ends once the queue is empty instead of waiting for more
  // events.
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Closes are watched too: the queue merges two like events in a row.
  ASSERT_GE(inotify_add_watch(watch, dir.path.c_str(), IN_OPEN | IN_CLOSE), 0);
  ASSERT_EQ(WriteSymbolLibraryText((dir / "copy.sym").c_str(), &library), 1);
  int opens = 0;
  // The events are read in place through a cast pointer, so the buffer needs the alignment of the
  // event structure.
  alignas(inotify_event) char buffer[8192];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      // Events about the folder itself carry no name and are skipped. The eight characters
      // compared are the start of the temporary file's name; the rest of it may vary.
      if ((e->mask & IN_OPEN) && e->len > 0 && std::strncmp(e->name, "QVNET32$", 8) == 0) ++opens;
      // An event is a fixed header followed by a name field of e->len bytes, so the step to the
      // next one differs from event to event.
      p += sizeof(inotify_event) + e->len;
    }
  }
  close(watch);
  // Exactly one is asked for: a count of zero would mean that the name no longer matches and the
  // test watches nothing.
  EXPECT_EQ(opens, 1);
  FreeSymbolLibraryText(&library);
}

void ExpectSameCommands(const SymbolRecord& a, const SymbolRecord& b) {
  // A different count leaves this helper before the loop can index past the shorter list. It does
  // not stop the caller, which goes on to the next record.
  ASSERT_EQ(a.commandCount, b.commandCount) << a.name;
  for (int i = 0; i < a.commandCount; i++) {
    EXPECT_EQ(a.commands[i].letter, b.commands[i].letter);
    EXPECT_EQ(a.commands[i].count, b.commands[i].count);
    // Compares the whole parameter array, including the places beyond the command's count, so
    // those must also come back the same.
    EXPECT_EQ(std::memcmp(a.commands[i].p, b.commands[i].p, sizeof(a.commands[i].p)), 0) << a.name << " " << i;
    EXPECT_STREQ(a.commands[i].text, b.commands[i].text);
  }
}

TEST(SymbolText, WrittenLibraryReadsBackToEqualRecords) {
  Boxes boxes;
  // Records from a library and generated ones, including a rotation lock and pin numbers.
  SymbolLibraryText library;
  ASSERT_EQ(ReadSymbolLibraryText(testsupport::ShippedFile("default.sym").c_str(), &library), 1);
  InitSymbolDefinition(&gSymbolDefinition);
  CopyText(gSymbolDefinition.name, "XGEN", sizeof(gSymbolDefinition.name));
  gSymbolDefinition.shape = SHAPE_RECTANGLE;
  gSymbolDefinition.showPinOrder = 1;
  ASSERT_EQ(SetSymbolDefinitionPinCount(5), 1);
  SymbolRecord* generated = GenerateDefaultSymbol();
  ASSERT_NE(generated, nullptr);
  EXPECT_EQ(generated->rotatable, 0);
  ValidateSymbol(generated);  // gives it its reference prefix, as a saved symbol has
  // Makes room for one more pointer. From here on the library owns the generated record and frees
  // it with the others, so it must not be freed on its own.
  library.records = static_cast<SymbolRecord**>(std::realloc(library.records, sizeof(SymbolRecord*) * (library.count + 1)));
  library.records[library.count++] = generated;

  TempDir dir;
  const std::string path = dir / "written.sym";
  ASSERT_EQ(WriteSymbolLibraryText(path.c_str(), &library), 1);
  SymbolLibraryText back;
  ASSERT_EQ(ReadSymbolLibraryText(path.c_str(), &back), 1);
  ASSERT_EQ(back.count, library.count);
  for (int i = 0; i < back.count; i++) {
    EXPECT_EQ(SymbolsEqual(library.records[i], back.records[i]), 1) << library.records[i]->name;
    // The description and the drawing are compared on their own as well, so a failure names the
    // part that differs.
    EXPECT_STREQ(library.records[i]->description, back.records[i]->description);
    ExpectSameCommands(*library.records[i], *back.records[i]);
  }
  FreeSymbolLibraryText(&back);
  FreeSymbolLibraryText(&library);
  FreeSymbolDefinition(&gSymbolDefinition);
}

// Builds a small part that is complete enough to save, with its region around its one line. The
// caller frees it. ValidateSymbol runs last, when the fields it looks at are filled in.
SymbolRecord* MakeSymbol(const char* name, const char* value) {
  SymbolRecord* s = NewSymbolRecord();
  CopyText(s->name, name, sizeof(s->name));
  CopyText(s->value, value, sizeof(s->value));
  s->kind = SYMBOL_KIND_PART;
  const int region[4] = {0, -8, 48, 8};
  std::memcpy(s->region, region, sizeof(region));
  ParseDrawCommandList("M(0,0);V(48,0)", s, 0);
  ValidateSymbol(s);
  return s;
}

int CountHeadings(const std::string& text, const std::string& name) {
  int n = 0;
  // The newline ties the match to the start of a line, so a heading at the very start of the text
  // is not counted. Passing "A]" with the bracket keeps a name such as AB from matching.
  const std::string heading = "\n[" + name;
  for (size_t at = text.find(heading); at != std::string::npos; at = text.find(heading, at + 1)) n++;
  return n;
}

TEST(SaveSymbol, ReplaceAppendAndCancel) {
  Boxes boxes;
  TempDir dir;
  TempDir elsewhere;
  const std::string path = dir / "lib.sym";
  // The old entry of A has no .END: the replacement must stop at the blank line.
  WriteFile(path, "* lib\n\n[A]\nV[1]\nR[0,0,8,8]\nD[\nM(0,0)\n]\n\n[B]\nV[2]\nR[0,0,8,8]\nD[\nM(0,0)\n]\n.END\n");
  char cwd[512];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  // The current folder is moved to an empty one, so that any stray file the save makes there will
  // show up below.
  ASSERT_EQ(chdir(elsewhere.path.c_str()), 0);
  SymbolRecord* a = MakeSymbol("A", "NEW");

  boxes.answers = {"IDCANCEL"};
  // Cancel returns 0 and the old entry stays in the file.
  EXPECT_EQ(SaveSymbolToLibraryFile(path.c_str(), a, nullptr), 0);
  EXPECT_NE(ReadFile(path).find("V[1]"), std::string::npos);

  boxes.answers = {"IDYES"};
  EXPECT_EQ(SaveSymbolToLibraryFile(path.c_str(), a, nullptr), 1);
  std::string text = ReadFile(path);
  EXPECT_EQ(text.find("V[1]"), std::string::npos);
  EXPECT_NE(text.find("V[NEW]"), std::string::npos);
  EXPECT_NE(text.find("[B]\nV[2]"), std::string::npos);  // the next entry survives
  // A reverse search from position 0 can only match at the start, so this checks that the text
  // still begins with the comment line.
  EXPECT_EQ(text.rfind("* lib\n", 0), 0u);
  EXPECT_TRUE(boxes.Saw("Symbol A saved to file:"));

  // No keeps the entry already there and adds another of the same name, so two headings are
  // expected.
  boxes.answers = {"IDNO"};
  EXPECT_EQ(SaveSymbolToLibraryFile(path.c_str(), a, nullptr), 1);
  EXPECT_EQ(CountHeadings(ReadFile(path), "A]"), 2);

  // Nothing was left in the current folder or beside the library.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path));
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
  // The current folder belongs to the whole process, so it is put back for the later tests.
  ASSERT_EQ(chdir(cwd), 0);
  FreeSymbolRecord(a);
}

TEST(SaveSymbol, FailedReplaceKeepsTheLibrary) {
  Boxes boxes;
  TempDir dir;
  const std::string path = dir / "lib.sym";
  const std::string original = "[A]\nV[1]\nR[0,0,8,8]\nD[\nM(0,0)\n]\n.END\n";
  WriteFile(path, original);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::others_read | std::filesystem::perms::group_read);
  // Making the replacement needs a new file in this folder, so a folder without write permission
  // stops the save at that step while the library itself stays readable.
  testsupport::MakeReadOnlyFolder(dir.path);
  // The replacement cannot be made beside the library: the save fails and says so.
  const int outcome = testsupport::RunWithoutPrivileges([&] {
    SymbolRecord* a = MakeSymbol("A", "NEW");
    boxes.answers = {"IDYES"};
    const int result = SaveSymbolToLibraryFile(path.c_str(), a, nullptr);
    FreeSymbolRecord(a);
    // One number carries both results: 1 means the save returned 0 and the message appeared, 0
    // that it failed silently, and 10 or 11 that it claimed success.
    return result * 10 + (boxes.Saw("Cannot open temporary symbol save file") ? 1 : 0);
  });
  // Write permission is given back so that the folder can be removed afterwards.
  std::filesystem::permissions(dir.path, std::filesystem::perms::owner_all);
  EXPECT_EQ(outcome, 1);
  EXPECT_EQ(ReadFile(path), original);
}

TEST(SaveSymbol, ModelLibraryLineIsKeptSingle) {
  Boxes boxes;
  TempDir dir;
  const std::string path = dir / "lib.sym";
  // Two model lines in different case, one before the entry and one after it, so that both finding
  // the first and removing the rest can be seen.
  WriteFile(path, ".LIB \"old.lib\"\n\n[A]\nR[0,0,8,8]\nD[\nM(0,0)\n]\n.END\n.lib second.lib\n");
  char out[512];
  EXPECT_EQ(GetSymbolLibraryModelLink(path.c_str(), out), 1);
  EXPECT_STREQ(out, "old.lib");
  EXPECT_EQ(SetSymbolLibraryModelLink(path.c_str(), "OLD.LIB"), 1);  // same path, case ignored
  // Setting the link that is already there changes nothing, so even the surplus second line stays.
  EXPECT_NE(ReadFile(path).find(".lib second.lib"), std::string::npos);
  EXPECT_EQ(SetSymbolLibraryModelLink(path.c_str(), "new models.lib"), 1);
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.find("old.lib"), std::string::npos);
  // A new link replaces every model line in the file, not just the first.
  EXPECT_EQ(text.find("second.lib"), std::string::npos);
  EXPECT_NE(text.find("\n.LIB \"new models.lib\"\n"), std::string::npos);
  EXPECT_EQ(GetSymbolLibraryModelLink(path.c_str(), out), 1);
  EXPECT_STREQ(out, "new models.lib");
  // An empty link removes the line, and the result is then 0, as it is when there is no link to
  // read.
  EXPECT_EQ(SetSymbolLibraryModelLink(path.c_str(), ""), 0);
  EXPECT_EQ(GetSymbolLibraryModelLink(path.c_str(), out), 0);
  EXPECT_EQ(GetFirstLibOrIncLine(path.c_str(), out), 0);
}

TEST(SymbolText, SingleSymbolFileAndHeadingSearch) {
  Boxes boxes;
  SymbolRecord r;
  InitSymbolRecord(&r);
  EXPECT_EQ(LoadSymbolFromFile(testsupport::Fixture("basic.sym").c_str(), &r), 1);
  EXPECT_STREQ(r.name, "AMP3");
  EXPECT_EQ(r.rotatable, 0);
  EXPECT_STREQ(r.package, "SOT23");
  ClearSymbolRecord(&r);
  FILE* file = std::fopen(testsupport::Fixture("basic.sym").c_str(), "rb");
  // Lines count from one, so 0 is free to mean that the heading was not found.
  EXPECT_EQ(FindSymbolHeadingLine("k", file), 37);
  EXPECT_EQ(FindSymbolHeadingLine("NONE", file), 0);
  char name[32], description[64];
  // The search for NONE has just read the file to its end, and the first heading is still found,
  // so this call goes back to the start itself.
  EXPECT_EQ(ReadFirstSymbolHeading(file, name, description), 1);
  EXPECT_STREQ(name, "AMP3");
  std::fclose(file);
  EXPECT_EQ(LoadSymbolFromFile("/nonexistent/x.sym", &r), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open symbol file:\n/nonexistent/x.sym"));
}

}  // namespace
