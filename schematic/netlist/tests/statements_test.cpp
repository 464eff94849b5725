// Part statements: templates with every token, default templates by device letter, and
// independent source statements from option lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/strings.h"
#include "netlist/nodes.h"
#include "netlist/statements.h"
#include "parts/partrecords.h"
#include "parts/sourcesetup.h"
#include "platform/testkit.h"

namespace {

// Each test builds one part on a small fake node table, runs the statement writers on it and
// compares the text they produce exactly. Make resets the symbol and part, Template and Parameter
// fill in the texts a template refers to, and Expand or Source runs the writer and checks its
// return code along the way. The source tests first fill the global gSourceSetup and store it into
// the part, and Source reads the options stored there. Messages raised by the code under test are
// collected in boxes, where Saw looks for them. The node table and the source setup are globals,
// so SetUp and TearDown must keep them in step with the fixture's lifetime.
struct Statements : ::testing::Test {
  std::vector<std::string> boxes;
  SymbolRecord symbol;
  PartRecord part;
  std::vector<CircuitNode> table;

  void SetUp() override {
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      boxes.push_back(r.text);
      // Every request is answered with OK, so a message raised during a test cannot hold it up.
      return std::string("IDOK");
    });
    table.resize(8);
    for (int i = 0; i < 8; i++) snprintf(table[i].name, sizeof table[i].name, "%d", i);
    // One node gets a real name, so an expected "OUT" proves that names come from the table and
    // not from the node number.
    CopyText(table[5].name, "OUT", 32);
    // The global points into the vector's storage, so the table must not be resized after this.
    gNodeTable = table.data();
    gNodeCount = 8;
    InitSymbolRecord(&symbol);
    symbol.kind = SYMBOL_KIND_PART;
    InitPartRecord(&part);
    Make("R", "R1", "1k", 2);
    ResetSourceSetup();
  }
  void TearDown() override {
    FreePartContents(&part);
    symbol.pinCount = 0;
    std::free(symbol.pins);
    gNodeTable = nullptr;
    gNodeCount = 0;
    FreePwlSourcePoints();
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    plat::testkit::SetHook({});
  }
  // A part of the symbol name with pins on nodes 3, 0, 1, 2, 4, 5 ...
  void Make(const char* name, const char* reference, const char* value, int pins) {
    // The part is emptied while its symbol still has the old pins and pin count. This also drops
    // the template and parameters of an earlier case.
    FreePartContents(&part);
    std::free(symbol.pins);
    CopyText(symbol.name, name, sizeof symbol.name);
    symbol.pinCount = pins;
    symbol.pins = static_cast<SymbolPin*>(std::calloc(static_cast<size_t>(pins), sizeof(SymbolPin)));
    part.symbol = &symbol;
    CopyText(part.symbolName, name, sizeof part.symbolName);
    CopyText(part.reference, reference, sizeof part.reference);
    CopyText(part.value, value, sizeof part.value);
    // The symbol's pin count must be set by now, as the part's pins are made from the symbol.
    part.pins = NewPartPins(&symbol);
    // Pin 1 lies on node 3 and pin 2 on node 0, hence the "3 0" in the expected statements. The
    // list and the node table both have eight entries, so pins may be at most 8.
    const int nodes[] = {3, 0, 1, 2, 4, 5, 6, 7};
    for (int i = 0; i < pins; i++) part.pins[i].node = nodes[i];
  }
  void Template(const char* text) {
    FreeIfNotNull(part.syntax);
    part.syntax = DuplicateString(text);
  }
  void Parameter(int i, const char* text) {
    FreeIfNotNull(part.parameterText[i]);
    part.parameterText[i] = DuplicateString(text);
  }
  std::string Expand(int expected = 1) {
    std::vector<char> buffer(STATEMENT_BUFFER_SIZE);
    EXPECT_EQ(ExpandPartTemplate(&part, buffer.data(), buffer.size()), expected);
    return buffer.data();
  }
  std::string Source(int expected = 1) {
    FILE* f = tmpfile();
    EXPECT_EQ(WriteSourceStatement(f, &part), expected);
    std::string text;
    rewind(f);
    // The character is held in an int so that EOF stays distinct from every byte value.
    for (int c; (c = fgetc(f)) != EOF;) text += static_cast<char>(c);
    fclose(f);
    return text;
  }
  // The argument hides the fixture's part record; here part is the text to look for.
  bool Saw(const std::string& part) const {
    for (const auto& b : boxes)
      if (b.find(part) != std::string::npos) return true;
    return false;
  }
};

// Runs of blanks shrink to one and leading blanks go, while an unknown token such as %x is copied
// as it stands. %pn goes on after the numbered parameters already used: after %p1 and %p3 it adds
// only TC4=4, and the skipped TC2=2 is not made up for.
TEST_F(Statements, TemplateTokens) {
  struct Case {
    const char* tmpl;
    const char* expected;
  } cases[] = {
      {"%r %1 %2 %v", "R1 3 0 1k"},
      {"%r%v", "R11k"},
      {"%r %n%v", "R1 3 0 1k"},
      {"%r %1 %2 %p2 %pn", "R1 3 0 TC2=2 TC3=3 TC4=4 "},
      {"%r %1 %2 %params: %pn", "R1 3 0 PARAMS:  TC1=1 TC2=2 TC3=3 TC4=4 "},
      {"%r %1 %2 %p1 %p3 %pn", "R1 3 0 TC1=1 TC3=3 TC4=4 "},
      {"  %r   %1 unknown %x", "R1 3 unknown %x"},
  };
  Parameter(0, "TC1=1");
  Parameter(1, "TC2=2");
  Parameter(2, "TC3=3");
  Parameter(3, "TC4=4");
  for (const auto& c : cases) {
    Template(c.tmpl);
    EXPECT_EQ(Expand(), c.expected) << c.tmpl;
  }
}

// The letter is put in front only when the reference does not already begin with it, in either
// case: "1" becomes "R1", but "r1" stays.
TEST_F(Statements, ReferenceTakesTheElementTypeLetter) {
  Template("%r %1 %2 %v");
  CopyText(part.elementType, "R", sizeof part.elementType);
  CopyText(part.reference, "1", sizeof part.reference);
  EXPECT_EQ(Expand(), "R1 3 0 1k");
  CopyText(part.reference, "r1", sizeof part.reference);
  EXPECT_EQ(Expand(), "r1 3 0 1k");
}

TEST_F(Statements, LongStatementsContinueOnPlusLines) {
  Template("%r %1 %2 %pn");
  const std::string fifty(50, 'A');
  for (int i = 0; i < 4; i++) Parameter(i, (fifty + std::to_string(i)).c_str());
  const std::string s = Expand();
  // The third parameter crosses 128 characters, the fourth 208.
  const size_t first = s.find("\n+ ");
  ASSERT_NE(first, std::string::npos);
  // "R1 3 0 " and two parameters with their blanks make 7 + 52 + 52 = 111 characters, so the third
  // would pass 128 and the break comes before it. Parameters are never split.
  EXPECT_EQ(s.compare(first + 3, 51, fifty + "2"), 0);
  const size_t second = s.find("\n+ ", first + 3);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(s.compare(second + 3, 51, fifty + "3"), 0);
}

TEST_F(Statements, InvalidPinAndOverlongStatementAreReported) {
  Template("%r %1 %2 %5 %v");
  EXPECT_EQ(Expand(), "R1 3 0  1k");  // the missing pin adds nothing but its blank
  EXPECT_TRUE(Saw("Part R1 netlist template contains invalid pin 5"));
  // 400 literal tokens of 20 characters: the statement stops before the buffer ends.
  std::string big = "%r";
  // 400 tokens of 21 characters with their blank make about 8400 characters. Expand still expects
  // a return of 1: the statement is cut short and reported, not refused.
  for (int i = 0; i < 400; i++) big += " ABCDEFGHIJKLMNOPQRST";
  Template(big.c_str());
  const std::string s = Expand();
  EXPECT_LT(s.size(), static_cast<size_t>(STATEMENT_BUFFER_SIZE));
  EXPECT_GT(s.size(), 4900u);
  EXPECT_TRUE(Saw("SPICE netlist statement for part R1 exceeds buffer size"));
}

// Each line-end character becomes one blank, so "\r\n" leaves two. Otherwise a value could start a
// netlist line of its own.
TEST_F(Statements, TextsCannotBreakTheLine) {
  Template("%r %1 %2 %v %p1");
  CopyText(part.value, "1k\n+ R9 1 0 1", sizeof part.value);
  Parameter(0, "TC=1\r\n.END");
  const std::string s = Expand();
  EXPECT_EQ(s.find('\n'), std::string::npos);
  EXPECT_EQ(s, "R1 3 0 1k + R9 1 0 1 TC=1  .END");
}

// No template is set, so the device letter picks the form. F and E parts sense current through an
// added source VI@ on their last two pins, written as a second line. A three-pin M repeats its
// third node as the fourth, and U, O and EPOWER take a keyword from the symbol name after its
// first letter.
TEST_F(Statements, DefaultTemplatesByDeviceLetter) {
  struct Case {
    const char* symbol;
    const char* reference;
    const char* type;
    int pins;
    const char* parameter;
    const char* expected;
  } cases[] = {
      {"R", "R1", "", 2, nullptr, "R1 3 0  1k  "},
      {"RES", "1", "R", 2, nullptr, "R1 3 0  1k  "},
      {"FLINEAR", "F1", "", 4, nullptr, "F1 3 0 VI@F1 1k  \n VI@F1 1 2 "},
      {"EPOWER", "E1", "", 6, nullptr, "E1 3 0 POWER 1 2 VI@E1 1k  \n VI@E1 4 OUT "},
      {"VAMM", "AM1", "V", 2, nullptr, "VA_AM1 3 0  1k  "},
      {"K", "K1", "", 0, "L1 L2", "K1 L1 L2 1k  "},
      {"UAND", "U1", "", 2, nullptr, "U1 AND 3 0  1k  "},
      {"OATOD", "O1", "", 2, nullptr, "O1 ATOD 3 0  1k  "},
      {"W", "W1", "", 2, "VCTRL", "W1 3 0  VCTRL 1k  "},
      {"X", "X1", "", 2, "GAIN=10", "X1 3 0  1k PARAMS: GAIN=10  "},
      {"M3N", "M1", "", 3, nullptr, "M1 3 0 1  1 1k  "},
      {"DIODE\\1N4148", "D1", "D", 2, nullptr, "D1 3 0  1k  "},
  };
  for (const auto& c : cases) {
    Make(c.symbol, c.reference, "1k", c.pins);
    CopyText(part.elementType, c.type, sizeof part.elementType);
    if (c.parameter) Parameter(0, c.parameter);
    EXPECT_EQ(Expand(), c.expected) << c.symbol;
  }
  Make("YLINE", "Y1", "1k", 2);
  // Messages from the rows above must not satisfy the check below.
  boxes.clear();
  EXPECT_EQ(Expand(0), "");
  EXPECT_TRUE(Saw("Y1 no matching SPICE element Y available"));
}

// A source whose setup is the working record stored into its options.
void StoreSource(PartRecord* part) { ASSERT_EQ(StoreSourceSetupInPart(part), 1); }

TEST_F(Statements, SourceStatementsFromOptions) {
  Make("V", "V1", "", 2);
  gSourceSetup.dcEnabled = 1;
  CopyText(gSourceSetup.dcValue, "5", 128);
  gSourceSetup.acEnabled = 1;
  gSourceSetup.functions[SOURCE_PULSE].state = 1;
  CopyText(gSourceSetup.functions[SOURCE_PULSE].texts[0], "1", 64);
  CopyText(gSourceSetup.functions[SOURCE_PULSE].texts[2], "3", 64);
  gSourceSetup.transientFunction = SOURCE_PULSE;
  StoreSource(&part);
  // The empty second PULSE text is written as 0 because a later one is filled, while the empty
  // texts after the 3 are left out.
  EXPECT_EQ(Source(), "V1 3 0 5 AC 1   PULSE 1 0 3 \n");

  // A ramp, and the AC magnitude and phase as numbers.
  gSourceSetup.rampEnabled = 1;
  CopyText(gSourceSetup.rampTime, "1m", 64);
  gSourceSetup.acMagnitude[0] = 0;
  gSourceSetup.acPhase[0] = 0;
  // PULSE keeps its state of 1, yet with no transient function selected it is not written.
  gSourceSetup.transientFunction = 0;
  StoreSource(&part);
  // The AC texts are empty, so the numbers in these options are written instead. They are set
  // after the store, which fills the options from the working record.
  part.options[3].dval = 2;
  part.options[4].dval = 45;
  EXPECT_EQ(Source(), "V1 3 0 5 RAMP 1m AC 2 45 \n");

  // Written through the template: user attributes, or too few options.
  part.options[6].ival = 1;
  // A return of 0 comes with nothing written to the file.
  EXPECT_EQ(Source(0), "");
  FreePartOptions(&part);
  AllocatePartOptions(&part, 10);
  part.optionCount = 20;
  EXPECT_EQ(Source(0), "");
}

// The working record is not reset between the forms, so earlier functions keep their state and
// transientFunction alone decides which one is written.
TEST_F(Statements, SourceFunctionsEachWriteTheirForm) {
  Make("I", "I1", "", 2);
  gSourceSetup.functions[SOURCE_FILE].state = 1;
  CopyText(gSourceSetup.fileName, "wave.txt", 256);
  gSourceSetup.transientFunction = SOURCE_FILE;
  StoreSource(&part);
  EXPECT_EQ(Source(), "I1 3 0 FILE \"wave.txt\"\n");

  gSourceSetup.functions[SOURCE_PWL].state = 1;
  CopyText(gSourceSetup.functions[SOURCE_PWL].texts[0], "1u", 64);
  // Nothing in the test frees these rows; they are left to FreePwlSourcePoints in TearDown.
  gSourceSetup.pwlRows = static_cast<char(*)[64]>(std::calloc(2, 64));
  CopyText(gSourceSetup.pwlRows[0], "0,0", 64);
  CopyText(gSourceSetup.pwlRows[1], "1u,5", 64);
  gSourceSetup.pwlCount = 2;
  gSourceSetup.transientFunction = SOURCE_PWL;
  StoreSource(&part);
  EXPECT_EQ(Source(), "I1 3 0 PWL TD=1u \n+ 0,0\n+ 1u,5\n");

  gSourceSetup.functions[SOURCE_RANDOM].state = 1;
  // The empty second and sixth texts come out as 0, the empty fourth only as an extra blank, and
  // the "1" in fifth place as the word GAUSS.
  const char* random[] = {"0", "", "1u", "", "1", "", "0.1"};
  for (int i = 0; i < 7; i++) CopyText(gSourceSetup.functions[SOURCE_RANDOM].texts[i], random[i], 64);
  gSourceSetup.transientFunction = SOURCE_RANDOM;
  StoreSource(&part);
  EXPECT_EQ(Source(), "I1 3 0 RANDOM 0 0 1u  GAUSS 0 0.1 \n");

  gSourceSetup.noiseEnabled = 1;
  gSourceSetup.noiseKind = 5;
  CopyText(gSourceSetup.noiseTexts[0], "1m", 64);
  CopyText(gSourceSetup.noiseTexts[1], "10", 64);
  CopyText(gSourceSetup.noiseTexts[3], "not written", 64);
  gSourceSetup.transientFunction = 0;
  StoreSource(&part);
  EXPECT_EQ(Source(), "I1 3 0 NOISE SHOT 1m 10 \n");

  // A long parameter list continues on a "+ " line after 96 characters.
  gSourceSetup.noiseEnabled = 0;
  gSourceSetup.functions[SOURCE_SIN].state = 1;
  // "I1 3 0 SIN " is 11 characters and each text adds 21, which gives 95 after the fourth and 116
  // after the fifth. The limit is passed only then, so the sixth text alone goes to the new line.
  for (int i = 0; i < 6; i++) CopyText(gSourceSetup.functions[SOURCE_SIN].texts[i], std::string(20, 'A' + i).c_str(), 64);
  gSourceSetup.transientFunction = SOURCE_SIN;
  StoreSource(&part);
  const std::string s = Source();
  const size_t wrap = s.find("\n+ ");
  ASSERT_NE(wrap, std::string::npos);
  EXPECT_GE(wrap, 96u);
  EXPECT_EQ(s.substr(wrap), "\n+ " + std::string(20, 'F') + " \n");
}

TEST_F(Statements, ABrokenFunctionBlockIsMarkedInTheNetlist) {
  Make("V", "V2", "", 2);
  gSourceSetup.functions[SOURCE_SIN].state = 1;
  gSourceSetup.transientFunction = SOURCE_SIN;
  StoreSource(&part);
  part.options[5].ival = SOURCE_EXP;  // selected function without a block
  // The call still returns 1: the fault shows as a comment line in the netlist, after the keyword
  // already written.
  EXPECT_EQ(Source(), "V2 3 0 EXP \n*NETLIST ERROR: source part V2\n\n");
}

// The reference AM1 lacks the letter V and gets the prefix "VA_", the same name the default
// template gives a VAMM part, so both ways of writing it agree.
TEST_F(Statements, AmmeterSourcesAreNamedForTheirVoltageSource) {
  Make("VAMM", "AM1", "", 2);
  CopyText(part.elementType, "V", sizeof part.elementType);
  gSourceSetup.dcEnabled = 1;
  CopyText(gSourceSetup.dcValue, "0", 128);
  StoreSource(&part);
  EXPECT_EQ(Source(), "VA_AM1 3 0 0 \n");
}

}  // namespace
