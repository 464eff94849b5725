// The model database reader on files laid out by hand from the format's tables: a small library
// read back, damaged indexes and records, the model text and netlist include, the hand-over file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <tuple>
#include <string>

#include "parts/modeldb/modeldb.h"
#include "testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Little-endian fields and fixed-width texts, written the way the tables lay them out.
struct Raw {
  // Bytes written so far. Each writer appends here and returns the object, so a chain of calls
  // reads in the order of the file's fields.
  std::string b;
  Raw& I32(int32_t v) {
    // The cast to unsigned makes the shifts well defined for negative numbers: -1 becomes four
    // 0xff bytes, and 140 becomes 8c 00 00 00.
    for (int i = 0; i < 4; ++i) b += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return *this;
  }
  Raw& I16(int16_t v) {
    b += static_cast<char>(v & 0xff);
    b += static_cast<char>((v >> 8) & 0xff);
    return *this;
  }
  Raw& F32(float v) {
    uint32_t bits;
    // The float's bit pattern is copied, not its value, so 50.f is stored as its four IEEE bytes
    // rather than as the integer 50.
    std::memcpy(&bits, &v, 4);
    return I32(static_cast<int32_t>(bits));
  }
  Raw& Text(const std::string& t, size_t width) {
    std::string f = t;
    // Pads with zero bytes or cuts to the width. A text that fills the width gets no terminator,
    // as with the 16 characters of the version text in Mxm().
    f.resize(width, '\0');
    b += f;
    return *this;
  }
  // Turns the text round before padding, so the zeros stay at the end: "DA1" in 64 bytes is "1AD"
  // followed by 61 zeros.
  Raw& Rev(const std::string& t, size_t width) { return Text(std::string(t.rbegin(), t.rend()), width); }
  Raw& Line(const std::string& t) {
    // The length counts the characters without the terminator. "Test model DA1" takes 4 + 14 + 1 =
    // 19 bytes, while an empty line is just its zero length, with no terminator after it.
    I32(static_cast<int32_t>(t.size()));
    if (!t.empty()) b += std::string(t.rbegin(), t.rend()) + '\0';
    return *this;
  }
};

// One model as both files need it. Type 0 is a subcircuit described by lines; types from 1 up use
// keyword and params. An empty part, or listed = 0, is kept as it is here, so that the reader has
// to apply its own rules for them.
struct FixtureModel {
  std::string name, part, symbol;
  int type;
  int isProtected = 0;
  int listed = 1;
  std::string keyword;
  std::vector<std::pair<std::string, float>> params;
  std::vector<std::string> lines;
};

// Builds a data file record. The part up to the description count has a fixed size of 16 + 248 =
// 264 bytes; after it come counted lines, so later offsets depend on the texts. The damage test
// computes its offsets from this layout, so a change of field order or width here must be carried
// over there.
std::string Record(const FixtureModel& m) {
  Raw r;
  r.Text("#MODELSTARTS#", 16).I32(1).I32(m.isProtected).I32(m.type);
  r.Rev(m.name, 64).I32(static_cast<int32_t>(m.name.size()));
  r.Rev(m.part, 32).I32(static_cast<int32_t>(m.part.size()));
  r.Rev(m.symbol, 32).I32(static_cast<int32_t>(m.symbol.size()));
  r.Text("", 64).Text("", 32);
  r.I32(1).Line("Test model " + m.name);  // description
  r.I32(0);                                // syntax
  r.I32(0);                                // example
  if (m.type >= 1) {
    r.Text(m.keyword, 16).I32(static_cast<int32_t>(m.params.size()));
    // A parameter takes 26 bytes: reversed name 16, value 4, a zero integer 4 and the name's
    // length 2. The length is stored because the reversed name has to be turned back.
    for (const auto& [n, v] : m.params) r.Rev(n, 16).F32(v).I32(0).I16(static_cast<int16_t>(n.size()));
  } else {
    // The 2 must agree with the two pin blocks on the next line, and the last count with the lines
    // that follow. Pin names, unlike model names, are stored in reading order.
    r.I32(2).I32(0).I32(static_cast<int32_t>(m.lines.size()));
    r.I32(0).Text("A", 20).Text("", 8).I32(0).Text("K", 20).Text("", 8);
    for (const std::string& l : m.lines) r.Line(l);
  }
  return r.b;
}

// A database of two libraries (DIODES under a category, LIBQ a category of its own).
struct Database {
  // Declared first, so it is destroyed last: the destructor body closes the reader while the
  // folder object still exists.
  testsupport::TempDir dir;
  // The set covers the reader's rules: an empty part name, an unlisted model, a model without
  // parameters, a protected subcircuit and a protected diode. Tests refer to these by position, 0
  // to 4, and 2N3 also occurs in LIBQ, so order and names matter.
  std::vector<FixtureModel> diodes = {
      {"DA1", "", "D", 1, 0, 1, "D", {{"IS", 1e-14f}, {"N", 1.5f}, {"RS", 2.f}, {"CJO", 1e-12f}, {"BV", 50.f}}, {}},
      {"DB2", "PB2", "D", 1, 0, 0, "D", {{"IS", 2e-14f}, {"N", 1.f}, {"RS", 1.f}, {"BV", 20.f}}, {}},
      {"2N3", "2N3", "QNPN", 2, 0, 1, "NPN", {}, {}},
      {"XP", "XP", "OPAMP5", 0, 1, 1, "", {},
       {".SUBCKT XP A K", "+ PARAMS: G=1", "* header comment", "R1 A K 1K", ".ENDS XP"}},
      {"DPROT", "DPROT", "D", 1, 1, 1, "D", {{"IS", 1e-15f}}, {}},
  };
  std::vector<FixtureModel> q = {{"2N3", "Q2N3", "QNPN", 2, 0, 1, "NPN", {{"BF", 100.f}}, {}}};

  // The header is 72 bytes, with version at 64 and count at 68, and an item is 200 bytes. The
  // count is written as given while three items always follow, so Mxm(140, 5) promises 1000 bytes
  // of items with 616 left in the file.
  std::string Mxm(int version = 140, int count = 3) const {
    Raw r;
    r.Text("main index", 64).I32(version).I32(count);
    r.Text("Diodes", 128).Text("", 64).I32(0).I32(0);
    r.Text("Small diodes", 128).Text("DIODES", 64).I32(1).I32(0);
    r.Text("Transistors", 128).Text("LIBQ", 64).I32(0).I32(0);
    r.Text("2.5a-version-xyz", 16);
    return r.b;
  }
  // Index and data file of one library; the data file's records at their positions.
  static void Library(const std::vector<FixtureModel>& models, std::string* krx, std::string* krb, int stampB = 7,
                      int version = 140) {
    // This header is 80 bytes, so the first record starts at offset 80. Its last two numbers, 1234
    // and 7, are the stamps that the index has to repeat.
    Raw data;
    data.Text("data", 64).I32(version).I32(0).I32(1234).I32(7);
    std::vector<int> positions;
    for (const FixtureModel& m : models) {
      // The position is taken before the record is appended; it is the record's offset from the
      // start of the file, header included.
      positions.push_back(static_cast<int>(data.b.size()));
      data.b += Record(m);
    }
    Raw index;
    // The fields up to here take 64 + 12 + 64 + 256 = 396 bytes. The model count is therefore at
    // 396, the number of types at 400 and the 14 type counts at 404.
    index.Text("index", 64).I32(version).I32(1234).I32(stampB).Text("t1", 64).Text("t2", 256);
    index.I32(static_cast<int32_t>(models.size())).I32(14);
    for (int t = 0; t < 14; ++t) {
      int n = 0;
      // Counts the models of each type. DIODES gives 1 for type 0, 3 for type 1, 1 for type 2 and
      // 0 for the rest.
      for (const FixtureModel& m : models) n += m.type == t;
      index.I32(n);
    }
    for (size_t i = 0; i < models.size(); ++i) {
      const FixtureModel& m = models[i];
      // An entry takes 308 bytes, starting at 460 for the first. The record position lies 288
      // bytes into it, after four integers and the seven texts.
      index.I32(m.listed).I32(m.type).I32(m.isProtected).I32(m.type == 0).Text(m.keyword, 16);
      index.Rev(m.name, 64).Rev(m.part, 32).Rev(m.symbol, 32).Text("Class", 32).Text("", 32).Rev("Test model", 64);
      index.I32(positions[i]).I32(static_cast<int32_t>(m.name.size())).I32(static_cast<int32_t>(m.part.size()));
      // The 10 is the length of "Test model", stored like the lengths of the other reversed texts.
      index.I32(static_cast<int32_t>(m.symbol.size())).I32(10);
    }
    *krx = index.b;
    *krb = data.b;
  }
  // Lists the models of both libraries: name, library number in the main index, position in that
  // library and a 1, 76 bytes in all. DIODES fills entries 0 to 4, so the 2N3 of LIBQ is entry 5
  // and that of DIODES entry 2.
  std::string Mxa() const {
    Raw r;
    r.Text("all", 64).I32(140).Text("QUORVELL.SYM", 64).I32(static_cast<int32_t>(diodes.size() + q.size()));
    for (size_t i = 0; i < diodes.size(); ++i) r.Text(diodes[i].name, 64).I32(1).I32(static_cast<int32_t>(i)).I32(1);
    r.Text("2N3", 64).I32(2).I32(0).I32(1);
    return r.b;
  }
  Database() {
    WriteFile(dir / "QUORVELL.MXM", Mxm());
    WriteFile(dir / "QUORVELL.MXA", Mxa());
    std::string krx, krb;
    Library(diodes, &krx, &krb);
    WriteFile(dir / "DIODES.KRX", krx);
    WriteFile(dir / "DIODES.KRB", krb);
    Library(q, &krx, &krb);
    WriteFile(dir / "LIBQ.KRX", krx);
    WriteFile(dir / "LIBQ.KRB", krb);
    // The reader keeps its state in globals, so it is reset for each new database; otherwise it
    // could go on with what an earlier test had loaded.
    ResetModelDatabaseReader();
  }
  ~Database() { CloseModelDatabase(); }
  std::string Folder() const { return dir.path.string() + "/"; }
};

// Runs a writer on a memory stream and returns what it wrote.
std::string Captured(const std::function<void(FILE*)>& write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  write(stream);
  // Buffer and size are final once the stream is closed, so the string is built after this call.
  // The buffer then belongs to the caller and has to be freed.
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(ModelDatabase, ReadsIndexesRecordsAndTheirRules) {
  testsupport::Boxes boxes;
  Database db;
  ASSERT_EQ(LoadMainIndex(db.Folder().c_str()), 1);
  EXPECT_EQ(gMainIndex.count, 3);
  char version[16];
  // The file holds 16 characters without a terminator. The result is 15 characters plus the
  // terminator, which just fits the array, so the final "z" is lost.
  EXPECT_EQ(GetLibraryVersionText(version), 15);
  EXPECT_STREQ(version, "2.5a-version-xy");
  // Folder, extension and letter case do not count in the search; the result is the item's place
  // in the main index.
  EXPECT_EQ(FindLibraryByFileName("/some/where/diodes.krx"), 1);
  EXPECT_EQ(FindLibraryByFileName("LibQ.KRB"), 2);
  EXPECT_EQ(OpenLibrary(0), 2);  // a heading without files
  ASSERT_EQ(OpenLibrary(1), 1);
  EXPECT_EQ(gModelIndex.count, 5);
  EXPECT_STREQ(gModelIndex.entries[0].modelName, "DA1");
  EXPECT_STREQ(gModelIndex.entries[0].partNumber, "DA1");     // empty part number: the name
  EXPECT_STREQ(gModelIndex.entries[1].partNumber, "NOLIST");  // not listed
  EXPECT_STREQ(gModelIndex.entries[2].symbol, "QNPN");
  // DA1, DB2 and DPROT are the three models of type 1.
  EXPECT_EQ(gModelIndex.typeCounts[1], 3);

  int position = -1;
  EXPECT_EQ(FindModelInLibrary('q', "2n3", &position), 1);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(FindModelInLibrary('J', "2N3", &position), 0);  // no JFETs: no search
  EXPECT_EQ(FindModelInLibrary('v', "xp", &position), 1);   // no such type: by name alone
  EXPECT_EQ(position, 3);
  // The fixture's indexes have 14 types, so 14 is one past the last. Numbers outside the range
  // give a blank, yet the blank does not map back to them but to type 6.
  EXPECT_EQ(DeviceLetterOfModelType(14), ' ');
  EXPECT_EQ(DeviceLetterOfModelType(-1), ' ');
  EXPECT_EQ(ModelTypeOfDeviceLetter(' '), 6);

  // Here 0 means success, unlike OpenLibrary and LoadMainIndex, which return 1.
  ASSERT_EQ(ReadModelAt(0), 0);
  EXPECT_STREQ(gModelRecord.modelName, "DA1");
  ASSERT_EQ(gModelRecord.parameterCount, 5);
  EXPECT_STREQ(gModelRecord.parameters[3].name, "CJO");
  EXPECT_FLOAT_EQ(gModelRecord.parameters[4].value, 50.f);
  EXPECT_STREQ(gModelRecord.description.lines[0], "Test model DA1");
  ASSERT_EQ(ReadModelAt(3), 0);
  EXPECT_EQ(gModelRecord.lineCount, 5);
  EXPECT_STREQ(gModelRecord.pins[1].name, "K");
  // With the switch on, a protected model still reads with result 0 and keeps its description;
  // just its text lines are left out.
  SetSkipProtectedModelText(1);
  ASSERT_EQ(ReadModelAt(3), 0);
  EXPECT_EQ(gModelRecord.lineCount, 0);
  EXPECT_STREQ(gModelRecord.description.lines[0], "Test model XP");
  SetSkipProtectedModelText(0);

  EXPECT_EQ(LoadIndexAll(db.Folder().c_str()), 6);
  EXPECT_STREQ(gIndexAll.symbolLibrary, "QUORVELL.SYM");
  // With the file emptied, a result of 6 can come from memory alone.
  WriteFile(db.dir / "QUORVELL.MXA", "");  // a second load keeps what it holds
  EXPECT_EQ(LoadIndexAll(db.Folder().c_str()), 6);
  EXPECT_TRUE(boxes.texts.empty());
}

TEST(ModelDatabase, ModelTextAndNetlistInclude) {
  testsupport::Boxes boxes;
  Database db;
  // The name is found in spite of its lower case, and the text uses the spelling of the database.
  // Four parameters go on a line, so BV, the fifth, starts a new continuation line. A hint of -1
  // gives no position.
  std::string text = Captured([&](FILE* f) {
    EXPECT_EQ(IncludeLibraryModel(db.Folder().c_str(), "D", "da1", "DIODES", -1, f, 0), 1);
  });
  EXPECT_EQ(text, "\n*Orvantis library: DIODES\n*\n.MODEL DA1 D (\n+   IS=1E-14 N=1.5 RS=2 CJO=1E-12\n+   BV=50 )\n\n");
  // Works on the library that the include above left open, so it depends on that call. It writes
  // neither the library heading nor the closing blank line.
  text = Captured([&](FILE* f) { EXPECT_EQ(WriteModelText(1, f), 1); });
  EXPECT_EQ(text, "\n*\n.MODEL DB2 D (\n+   IS=2E-14 N=1 RS=1 BV=20 )\n");
  // A model without parameters still gets its continuation line, holding just the closing bracket.
  text = Captured([&](FILE* f) { EXPECT_EQ(WriteModelText(2, f), 1); });
  EXPECT_EQ(text, "\n*\n.MODEL 2N3 NPN (\n+   )\n");
  // A protected subcircuit with its text: the header and its continuation lines stay outside.
  text = Captured([&](FILE* f) { EXPECT_EQ(IncludeLibraryModel(db.Folder().c_str(), "X", "XP", "DIODES", 3, f, 1), 1); });
  // The mark comes after the last header line, and a comment directly below the header counts as
  // part of it. The last argument, 1, asks for the text between marks; with 0 the next call gets a
  // notice in its place.
  EXPECT_EQ(text, "\n*Orvantis library: DIODES\n*\n.SUBCKT XP A K\n+ PARAMS: G=1\n* header comment\n.PROTECT\nR1 A K 1K\n.ENDS XP\n.ENDPROT\n\n");
  text = Captured([&](FILE* f) { EXPECT_EQ(IncludeLibraryModel(db.Folder().c_str(), "D", "DPROT", "DIODES", -1, f, 0), 1); });
  EXPECT_EQ(text, "\n*Orvantis library: DIODES\n*\n*** PROTECTED MODEL FOR USE BY ORVANTIS SIMULATOR ONLY ***\n*\n\n");
  text = Captured([&](FILE* f) { EXPECT_EQ(IncludeLibraryModel(db.Folder().c_str(), "D", "DPROT", "DIODES", -1, f, 1), 1); });
  EXPECT_EQ(text, "\n*Orvantis library: DIODES\n*\n.PROTECT\n.ENDPROT\n\n");
  // A stale hint falls back to the search in the named library; other libraries are not searched.
  text = Captured([&](FILE* f) { EXPECT_EQ(IncludeLibraryModel(db.Folder().c_str(), "Q", "2N3", "LIBQ", 4, f, 0), 1); });
  // LIBQ has one model, so hint 4 lies outside it. BF=100 shows which 2N3 was written, because the
  // one in DIODES has no parameters.
  EXPECT_NE(text.find(".MODEL 2N3 NPN (\n+   BF=100 )"), std::string::npos);
  // The written text is dropped; the results matter: 0 for a model that the named library lacks,
  // -2 for an unknown library, -1 for an empty name.
  Captured([&](FILE* f) {
    EXPECT_EQ(IncludeLibraryModel(db.Folder().c_str(), "D", "DA1", "LIBQ", -1, f, 0), 0);
    EXPECT_EQ(IncludeLibraryModel(db.Folder().c_str(), "D", "DA1", "NOLIB", -1, f, 0), -2);
    EXPECT_EQ(IncludeLibraryModel(db.Folder().c_str(), "D", "", "DIODES", -1, f, 0), -1);
    EXPECT_EQ(IncludeLibraryModel(db.Folder().c_str(), "Q", "2N3", nullptr, -1, f, 0), 1);  // all libraries
    EXPECT_EQ(IncludeModelDatabaseLink(f, "LIBQ 2N3   0", "Q"), 1);
  });
  // Arrays rather than pointers to literals, because the function changes the text in place.
  char line[] = "*text", other[] = "text";
  EXPECT_EQ(BlankLeadingCommentChar(line), 1);
  EXPECT_STREQ(line, " text");
  EXPECT_EQ(BlankLeadingCommentChar(other), 0);
}

TEST(ModelDatabase, DamagedFilesGiveTheirErrors) {
  // One kind of damage and what the three calls return after it. An empty message means that no
  // box may appear. A record result of -1 also covers the cases where no library could be opened.
  struct Case {
    const char* name;
    std::function<void(Database&)> damage;
    int mainResult, libraryResult, recordResult;  // LoadMainIndex, OpenLibrary(1), ReadModelAt(0)
    const char* message;
  };
  // Overwrites four bytes in place. The offset is not checked and must lie inside the data. The
  // bytes go in host order, which equals the files' order on a little-endian machine.
  auto setInt = [](std::string* data, size_t at, int32_t v) { std::memcpy(data->data() + at, &v, 4); };
  const Case cases[] = {
      {"main index truncated", [](Database& d) { WriteFile(d.dir / "QUORVELL.MXM", d.Mxm().substr(0, 70)); }, 0, 0, -1, ""},
      {"main index version", [](Database& d) { WriteFile(d.dir / "QUORVELL.MXM", d.Mxm(139)); }, -1, 0, -1,
       "Main index file not supported format version=139"},
      {"main index count too large", [](Database& d) { WriteFile(d.dir / "QUORVELL.MXM", d.Mxm(140, 100000)); }, 0, 0, -1, ""},
      {"main index items cut short", [](Database& d) { WriteFile(d.dir / "QUORVELL.MXM", d.Mxm(140, 5)); }, 0, 0, -1, ""},
      {"library index truncated",
       [](Database& d) { WriteFile(d.dir / "DIODES.KRX", ReadFile(d.dir / "DIODES.KRX").substr(0, 500)); }, 1, 0, -1, ""},
      {"library index version",
       [&](Database& d) {
         // The version follows the 64-byte heading text.
         std::string x = ReadFile(d.dir / "DIODES.KRX");
         setInt(&x, 64, 141);
         WriteFile(d.dir / "DIODES.KRX", x);
       },
       1, -1, -1, "Not supported file format version=141"},
      {"model count too large",
       [&](Database& d) {
         std::string x = ReadFile(d.dir / "DIODES.KRX");
         setInt(&x, 396, 2501);
         WriteFile(d.dir / "DIODES.KRX", x);
       },
       1, 0, -1, ""},
      {"type counts too many",
       [&](Database& d) {
         // Offset 400 holds the number of types, normally 14, and not one of the counts that
         // follow it.
         std::string x = ReadFile(d.dir / "DIODES.KRX");
         setInt(&x, 400, 1000);
         WriteFile(d.dir / "DIODES.KRX", x);
       },
       1, 0, -1, ""},
      {"stamps differ",
       [](Database& d) {
         std::string krx, krb;
         // Both files are rebuilt with stamp 8, but just the index is saved. The data file on disk
         // keeps stamp 7, so the pair no longer matches.
         Database::Library(d.diodes, &krx, &krb, 8);
         WriteFile(d.dir / "DIODES.KRX", krx);
       },
       1, 0, -1, "Index and database files don't match for library:"},
      {"data file missing", [](Database& d) { std::filesystem::remove(d.dir / "DIODES.KRB"); }, 1, 1, -1, ""},
      {"record offset past the end",
       [&](Database& d) {
         std::string x = ReadFile(d.dir / "DIODES.KRX");
         // The position field of the first entry: the type counts start at 404 and take 56 bytes,
         // and the field is 288 bytes into the entry. The library still opens, since the offset is
         // first used when the record is read.
         setInt(&x, 404 + 56 + 288, 1 << 20);
         WriteFile(d.dir / "DIODES.KRX", x);
       },
       1, 1, -1, ""},
      {"record marker differs",
       [](Database& d) {
         std::string b = ReadFile(d.dir / "DIODES.KRB");
         // The first record starts at 80, so this changes the fifth character of its marker.
         b[84] = 'X';
         WriteFile(d.dir / "DIODES.KRB", b);
       },
       1, 1, 302, ""},
      {"text line not terminated",
       [&](Database& d) {
         std::string b = ReadFile(d.dir / "DIODES.KRB");
         setInt(&b, 80 + 16 + 248 + 4, 300);  // description line longer than its room
         WriteFile(d.dir / "DIODES.KRB", b);
       },
       1, 1, 314, ""},
      {"parameter count too large",
       [&](Database& d) {
         std::string b = ReadFile(d.dir / "DIODES.KRB");
         // Steps over the 264 fixed bytes, the line count, the line's length, its 15 bytes "Test
         // model DA1" with terminator, the two empty sections and the keyword. Another description
         // text would move this offset.
         setInt(&b, 80 + 16 + 248 + 4 + 4 + 15 + 4 + 4 + 16, 100000);
         WriteFile(d.dir / "DIODES.KRB", b);
       },
       1, 1, 323, ""},
      {"record truncated",
       [](Database& d) { WriteFile(d.dir / "DIODES.KRB", ReadFile(d.dir / "DIODES.KRB").substr(0, 80 + 300)); }, 1, 1, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::Boxes boxes;
    // A new database per case, so one case's damage cannot reach the next. The damage is done
    // before the first load, as the reader keeps what it has loaded.
    Database db;
    c.damage(db);
    EXPECT_EQ(LoadMainIndex(db.Folder().c_str()), c.mainResult);
    // Called even when the main index was refused: it then has to return 0, and ReadModelAt -1,
    // instead of using data left in the globals.
    EXPECT_EQ(OpenLibrary(1), c.libraryResult);
    EXPECT_EQ(ReadModelAt(0), c.recordResult);
    if (c.recordResult == 302) {
      // After a wrong marker the global record must not look like a model that was read.
      EXPECT_EQ(gModelRecord.modelType, -1);
    }
    if (c.message[0]) {
      // Stops the test if there is no box, as the next line takes the first one.
      ASSERT_EQ(boxes.texts.size(), 1u);
      EXPECT_NE(boxes.texts[0].find(c.message), std::string::npos) << boxes.texts[0];
    } else {
      EXPECT_TRUE(boxes.texts.empty());
    }
  }
  // The index of all models: too many entries, another version, entries cut short.
  for (auto [count, version, cut, expected] : {std::tuple{1000000, 140, 0, 0}, std::tuple{6, 139, 0, -1},
                                               std::tuple{6, 140, 40, 0}, std::tuple{-5, 140, 0, 0}}) {
    Database db;
    std::string a = db.Mxa();
    setInt(&a, 64, version);
    // The count follows the 64-byte heading, the version and the 64-byte symbol library name: 64 +
    // 4 + 64 = 132.
    setInt(&a, 132, count);
    // Cutting 40 bytes leaves 36 of the last 76-byte entry, so a count of 6 meets five whole
    // entries.
    WriteFile(db.dir / "QUORVELL.MXA", a.substr(0, a.size() - cut));
    EXPECT_EQ(LoadIndexAll(db.Folder().c_str()), expected) << count << " " << version << " " << cut;
  }
}

TEST(ModelDatabase, HandOverFileSelectsTheShownModelOnce) {
  Database db;
  ASSERT_EQ(LoadMainIndex(db.Folder().c_str()), 1);
  ASSERT_EQ(LoadIndexAll(db.Folder().c_str()), 6);
  WriteFile(db.dir / "KRBSELMODEL.INF", "stale");
  // The write and read calls below take no folder; they work in the one that the reader got from
  // the earlier calls.
  DeleteModelSelectionFile(db.Folder().c_str());
  EXPECT_FALSE(std::filesystem::exists(db.dir / "KRBSELMODEL.INF"));
  EXPECT_EQ(WriteModelSelectionFile(1, 0, "DA1", "DIODES"), 0);
  // Replaces the first selection instead of adding to it: the file stays at 264 bytes and the read
  // below returns this one.
  EXPECT_EQ(WriteModelSelectionFile(2, 0, "2N3", "LIBQ"), 0);
  EXPECT_EQ(ReadFile(db.dir / "KRBSELMODEL.INF").size(), 264u);
  EXPECT_EQ(ReadModelSelectionFile(), 5);  // the 2N3 of LIBQ, not the 2N3 of DIODES
  EXPECT_FALSE(std::filesystem::exists(db.dir / "KRBSELMODEL.INF"));
  // The read above removed the file, so a selection is handed over once.
  EXPECT_EQ(ReadModelSelectionFile(), -1);
  EXPECT_EQ(WriteModelSelectionFile(1, 1, "DA1", "DIODES"), 0);  // the name at 1 is DB2: stale
  EXPECT_EQ(ReadModelSelectionFile(), -1);
  // A refused selection is removed as well and cannot come back at the next read.
  EXPECT_FALSE(std::filesystem::exists(db.dir / "KRBSELMODEL.INF"));
  WriteFile(db.dir / "KRBSELMODEL.INF", std::string(100, '\0'));  // short
  EXPECT_EQ(ReadModelSelectionFile(), -1);
}

// Damaged bytes anywhere in the files: results or errors, never a crash or an overrun.
TEST(ModelDatabase, FuzzedFilesAreRefusedSafely) {
  testsupport::Boxes boxes;
  // A fixed seed gives the same damage in each run, so a failing round can be repeated.
  std::mt19937 random(22);
  Database db;
  const std::string files[] = {"QUORVELL.MXM", "DIODES.KRX", "DIODES.KRB", "QUORVELL.MXA", "KRBSELMODEL.INF"};
  std::map<std::string, std::string> seeds;
  // A new database has no hand-over file, so its starting content is 264 bytes of value 1.
  for (const std::string& f : files) seeds[f] = std::filesystem::exists(db.dir / f) ? ReadFile(db.dir / f) : std::string(264, '\1');
  for (int round = 0; round < 800; ++round) {
    const std::string& target = files[round % 5];
    std::string data = seeds[target];
    // One to six changes. The loop ends early when a cut has emptied the data, because the
    // remainder by a size of zero is undefined.
    for (int e = 1 + static_cast<int>(random() % 6); e > 0 && !data.empty(); --e) {
      size_t at = random() % data.size();
      switch (random() % 4) {
        case 0: data[at] = static_cast<char>(random()); break;
        case 1: data.resize(at); break;
        // Removes up to 16 bytes, fewer at the end of the data, and so shifts the fields behind
        // them.
        case 2: data.erase(at, 1 + random() % 16); break;
        default: {
          // Integers at the edges of the range and counts that may be too large; 2501, for one, is
          // refused as a model count in the test above. They are written where four bytes remain.
          const int32_t values[] = {-1, 0x7fffffff, 2501, 257, 129, 3001, -100000};
          if (at + 4 <= data.size()) std::memcpy(data.data() + at, &values[random() % 7], 4);
        }
      }
    }
    // Writes all five files, so the damage of the round before is undone.
    for (const std::string& f : files) WriteFile(db.dir / f, f == target ? data : seeds[f]);
    // Without closing and resetting, the index of all models would stay in memory and later rounds
    // would not read the damaged file.
    CloseModelDatabase();
    ResetModelDatabaseReader();
    DeleteModelSelectionFile(db.Folder().c_str());
    // The call above deleted the hand-over file that the loop had written, so it is written again.
    WriteFile(db.dir / "KRBSELMODEL.INF", target == "KRBSELMODEL.INF" ? data : seeds["KRBSELMODEL.INF"]);
    // The results are not compared, as damage may or may not be noticed; a round passes by
    // reaching its end. Models are written just when both indexes were accepted, and then for the
    // full count that the reader took from the file.
    if (LoadMainIndex(db.Folder().c_str()) == 1 && OpenLibrary(1) == 1) {
      for (int m = 0; m < gModelIndex.count; ++m) Captured([&](FILE* f) { WriteModelText(m, f); });
      CountDuplicateModels();
    }
    LoadIndexAll(db.Folder().c_str());
    ReadModelSelectionFile();
  }
}

}  // namespace
