// Digital U symbols: names built from the primitive and its sizes, and the pins, regions and exact
// draw-command texts of the generated gate, buffer, register and decoder symbols.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "parts/symbols/symbolrecord.h"
#include "parts/ulogic.h"

namespace {

// Linear search of the primitive table. The std::string wrapper makes the test compare characters;
// two const char* values would compare as addresses. An unknown name gives -1, and Choose passes
// that on unchecked, so a new case must spell its primitive as the table does.
int EntryOf(const char* name) {
  for (int i = 0; i < ULOGIC_PRIMITIVE_COUNT; i++)
    if (std::string(kULogicPrimitives[i].name) == name) return i;
  return -1;
}

// The selection is global, so it is reset first, or sizes from an earlier case would carry over. A
// size of 0 means "leave the default": Choose("COUNT", 0, 8) keeps 2 as the first size and ends as
// UCOUNT(2,8). The name is composed last because it is built from the final sizes.
void Choose(const char* name, int option1 = 0, int option2 = 0) {
  ResetULogicSelection();
  SelectULogicPrimitive(EntryOf(name));
  if (option1) gULogicSelection.option1 = option1;
  if (option2) gULogicSelection.option2 = option2;
  ComposeULogicSymbolName();
}

using Pins = std::vector<std::vector<int>>;  // kind, x, y, end

// Pins stay in record order, so comparing the result checks the order of the pins as well as their
// places.
Pins PinsOf(const SymbolRecord& s) {
  Pins out;
  for (int i = 0; i < s.pinCount; i++) out.push_back({s.pins[i].kind, s.pins[i].x, s.pins[i].y, s.pins[i].end});
  return out;
}

std::vector<std::string> PinNames(const SymbolRecord& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.pinCount; i++) out.push_back(s.pins[i].name);
  return out;
}

std::vector<int> RegionOf(const SymbolRecord& s) { return {s.region[0], s.region[1], s.region[2], s.region[3]}; }

TEST(ULogicTest, SymbolNamesCarryOnlySizesThatDifferFromTheDefaults) {
  struct Case {
    const char* primitive;
    int option1, option2;
    const char* name;
  };
  // One changed size brings the other along at its default: COUNT with 5 becomes UCOUNT(5,4) and
  // RAM with 4 becomes URAM(4,1), while AND has one size to show.
  for (const Case& c : std::vector<Case>{{"AND", 0, 0, "UAND"},
                                         {"AND", 3, 0, "UAND(3)"},
                                         {"COUNT", 0, 0, "UCOUNT"},
                                         {"COUNT", 5, 0, "UCOUNT(5,4)"},
                                         {"COUNT", 0, 8, "UCOUNT(2,8)"},
                                         {"DFF", 0, 0, "UDFF"},
                                         {"RAM", 4, 0, "URAM(4,1)"}}) {
    Choose(c.primitive, c.option1, c.option2);
    EXPECT_STREQ(gULogicSelection.symbolName, c.name);
  }
  // The count changes with any primitive added to or taken from the table. Type numbers matter
  // too: the draw-text test below picks its generator by them, so renumbering the types means
  // changing its conditions.
  EXPECT_EQ(ULOGIC_PRIMITIVE_COUNT, 33);
  Choose("PSREGA");
  EXPECT_EQ(gULogicSelection.type, 32);
  EXPECT_STREQ(gULogicSelection.option1Label, "bits:");
}

TEST(ULogicTest, BitsNeededForLines) {
  // The result is the smallest k for which 2 to the power k is at least n, with 0 for both 0 and 1
  // lines. Exact powers are paired with their successor to catch an error of one: 16 lines need 4
  // bits and 17 need 5. For 100000, 65536 is too small, so 17 bits.
  const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3},
                                                  {9, 4}, {16, 4}, {17, 5}, {65536, 16}, {100000, 17}};
  for (auto [n, k] : cases) EXPECT_EQ(BitsNeeded(n), k) << n;
}

TEST(ULogicTest, GeneratedSymbolsHaveTheirExactDrawTextPinsAndRegion) {
  struct Case {
    const char* primitive;
    int option1, option2;
    std::string text;
    Pins pins;
    std::vector<int> region;
  };
  // Some positions can be worked out when a case is added. Decoder boxes are 16 times the larger
  // pin count of the two sides, plus 16: DEC(8) has 8 outputs against 6 inputs, so 144, and
  // ROM(2,3) has 4 inputs against 2 outputs, so 80. SREG(8) starts its outputs at x 16 and steps
  // by 24, which puts the last at 184. The OR inputs end at 25, 29, 31, 29, 25 because the curved
  // back reaches furthest right in the middle.
  const std::vector<Case> cases = {
      {"AND", 0, 0,
       "M(48,-32);V(16,-32);V(16,32);V(48,32);A(48,0,32,32,270,90);M(16,-8);V(16,8);"
       "L(R,0,36,-52);L(V,0,36,32);L(1,0,36,50)",
       {{4, 104, 0, 80}, {2, 0, -8, 16}, {2, 0, 8, 16}},
       {0, -56, 104, 56}},
      {"AND", 3, 0,
       "M(48,-32);V(16,-32);V(16,32);V(48,32);A(48,0,32,32,270,90);M(16,-24);V(16,8);"
       "L(R,0,36,-52);L(V,0,36,32);L(1,0,36,50)",
       {{4, 104, 0, 80}, {2, 0, -24, 16}, {2, 0, -8, 16}, {2, 0, 8, 16}},
       {0, -56, 104, 56}},
      {"OR", 5, 0,
       "A(16,0,16,56,270,90);M(16,56);V(79,56);M(16,-56);V(79,-56);A(79,56,56,112,50,90);A(79,-56,56,112,270,312);"
       "L(R,0,60,-76);L(V,0,60,56);L(1,0,60,74)",
       {{4, 152, 0, 128}, {2, 0, -48, 25}, {2, 0, -24, 29}, {2, 0, 0, 31}, {2, 0, 24, 29}, {2, 0, 48, 25}},
       {0, -80, 152, 80}},
      {"XNOR", 0, 0,
       "A(16,0,16,32,270,90);M(16,32);V(55,32);M(16,-32);V(55,-32);A(55,32,32,64,50,90);A(55,-32,32,64,270,312);"
       "A(10,0,16,32,270,90);L(R,0,36,-52);L(V,0,36,32);L(1,0,36,50)",
       {{8, 104, 0, 82}, {2, 0, -8, 31}, {2, 0, 8, 31}},
       {0, -56, 104, 56}},
      {"BUF3", 2, 0,
       "M(32,-16);V(32,16);V(56,0);V(32,-16);M(44,8);V(64,8);M(32,24);V(32,56);V(56,40);V(32,24);M(44,48);V(64,48);"
       "R(16,-24,72,64);L(R,0,16,-64);L(V,0,16,-44)",
       {{4, 88, 0, 56}, {4, 88, 40, 56}, {3, 64, 80, 8}, {2, 0, 0, 32}, {2, 0, 40, 32}},
       {0, -64, 88, 84}},
      {"DELAY", 0, 0,
       "M(32,-16);V(32,16);V(56,0);V(32,-16);R(16,-24,72,24);M(44,40);T(DELAY,0);"
       "L(R,0,32,-44);L(V,0,16,44);L(1,0,16,64);L(2,0,16,82);L(3,0,16,100)",
       {{4, 88, 0, 56}, {2, 0, 0, 32}},
       {0, -44, 88, 64}},
      {"INV", 0, 0,
       "M(32,-16);V(32,16);V(56,0);V(32,-16);R(16,-24,72,24);"
       "L(R,0,32,-44);L(V,0,16,24);L(1,0,16,44);L(2,0,16,62);L(3,0,16,80)",
       {{8, 88, 0, 56}, {2, 0, 0, 32}},
       {0, -44, 88, 44}},
      {"SREG", 8, 0,
       "R(0,-32,200,32);M(96,4);T(\"SREG(8)\",0);L(R,0,204,0,0,1);L(V,0,204,20,0,1);L(1,0,204,38,0,1)",
       {{1, 16, -48, -32}, {1, 40, -48, -32}, {1, 64, -48, -32}, {1, 88, -48, -32}, {1, 112, -48, -32},
        {1, 136, -48, -32}, {1, 160, -48, -32}, {1, 184, -48, -32}, {3, 80, 48, 32}, {3, 48, 48, 32}, {3, 16, 48, 32}},
       {0, -50, 232, 50}},
      {"DEC", 8, 0,
       "R(-40,0,40,144);M(0,-4);T(\"DEC(8)\",0);"
       "L(R,0,0,148,1);L(V,0,0,168,1);L(1,0,0,186,1);L(2,0,0,204,1);L(3,0,0,222,1)",
       {{4, 56, 16, 40}, {4, 56, 32, 40}, {4, 56, 48, 40}, {4, 56, 64, 40}, {4, 56, 80, 40}, {4, 56, 96, 40},
        {4, 56, 112, 40}, {4, 56, 128, 40}, {2, -56, 80, -40}, {2, -56, 96, -40}, {2, -56, 112, -40},
        {2, -56, 16, -40}, {2, -56, 32, -40}, {2, -56, 48, -40}},
       {-56, -20, 56, 164}},
      {"ROM", 2, 3,
       "R(-40,0,40,80);M(0,-4);T(\"ROM(2,3)\",0);"
       "L(R,0,0,84,1);L(V,0,0,104,1);L(1,0,0,122,1);L(2,0,0,140,1);L(3,0,0,158,1)",
       {{4, 56, 16, 40}, {4, 56, 32, 40}, {2, -56, 64, -40}, {2, -56, 16, -40}, {2, -56, 32, -40}, {2, -56, 48, -40}},
       {-56, -20, 56, 100}},
  };
  for (const Case& c : cases) {
    // Names the primitive in a failure message, which otherwise points into the loop without
    // telling the case. Both AND cases carry the same trace, so their text has to tell them apart.
    SCOPED_TRACE(c.primitive);
    Choose(c.primitive, c.option1, c.option2);
    SymbolRecord symbol;
    InitSymbolRecord(&symbol);
    std::string text;
    const int type = gULogicSelection.type;
    // The generators are called directly because the raw draw text they return is what gets
    // compared; GenerateULogicSymbol hands back a finished record instead. DEC and ROM take the
    // final else, and so would a new case of any type not listed here.
    if (type == 1 || type == 18 || type == 30)
      text = GenerateGateSymbol(&symbol);
    else if (type == 3 || type == 9 || type == 13)
      text = GenerateBufferSymbol(&symbol);
    else if (type == 26)
      text = GenerateRegisterSymbol(&symbol);
    else
      text = GenerateDecoderSymbol(&symbol);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(PinsOf(symbol), c.pins);
    EXPECT_EQ(RegionOf(symbol), c.region);
    ClearSymbolRecord(&symbol);
  }
}

TEST(ULogicTest, RegisterPinsAreNamedAndOrderedForTheNetlist) {
  Choose("SREG", 8);
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  GenerateRegisterSymbol(&symbol);
  // The three control pins follow the outputs and run from right to left along the bottom edge:
  // the SREG case above has them at x 80, 48 and 16.
  EXPECT_EQ(PinNames(symbol), (std::vector<std::string>{"Q0", "Q1", "Q2", "Q3", "Q4", "Q5", "Q6", "Q7", "CLR", "CLK", "IN"}));
  ClearSymbolRecord(&symbol);
  // Q10 and longer names advance the edge's cursor by 32.
  Choose("SREG", 11);
  InitSymbolRecord(&symbol);
  GenerateRegisterSymbol(&symbol);
  // Eleven outputs and three controls make 14. This is an ASSERT because the next lines index pins
  // 9 and 10.
  ASSERT_EQ(symbol.pinCount, 14);
  // Nine steps of 24 from 16 give 232. The wider step comes after the first longer name's
  // predecessor, so Q10 lands at 264 and not at 256.
  EXPECT_EQ(symbol.pins[9].x, 232);   // Q9
  EXPECT_EQ(symbol.pins[10].x, 264);  // Q10
  ClearSymbolRecord(&symbol);
  Choose("COUNT");
  InitSymbolRecord(&symbol);
  GenerateRegisterSymbol(&symbol);
  // The counter lists its bits from high to low, the reverse of the shift register. Its default of
  // 4 bits gives four outputs, six controls and four data inputs.
  EXPECT_EQ(PinNames(symbol), (std::vector<std::string>{"Q3", "Q2", "Q1", "Q0", "RC", "UD", "CL", "LD", "EN", "CK", "D3",
                                                        "D2", "D1", "D0"}));
  ClearSymbolRecord(&symbol);
}

TEST(ULogicTest, AGeneratedSymbolIsAPartWithParsedCommandsAndNoTemplate) {
  Choose("NAND", 4);
  // Here the generator allocates the record and the caller owns it, so it ends with
  // FreeSymbolRecord, while the records on the stack above end with ClearSymbolRecord.
  SymbolRecord* symbol = GenerateULogicSymbol();
  ASSERT_NE(symbol, nullptr);
  EXPECT_STREQ(symbol->name, "UNAND(4)");
  EXPECT_EQ(symbol->kind, SYMBOL_KIND_PART);
  // One output and the four inputs asked for.
  EXPECT_EQ(symbol->pinCount, 5);
  EXPECT_EQ(symbol->commandCount, 10);  // body 5, back line 2, texts 3
  EXPECT_EQ(symbol->netlistTemplate, nullptr);
  EXPECT_EQ(symbol->referencePrefix[0], '\0');
  EXPECT_EQ(symbol->rotatable, 1);
  FreeSymbolRecord(symbol);
  // Primitives without a generator have none.
  Choose("DFF");
  // A primitive can be selected and named and still have no symbol, so callers need to test the
  // result for null before using it.
  EXPECT_EQ(GenerateULogicSymbol(), nullptr);
}

}  // namespace
