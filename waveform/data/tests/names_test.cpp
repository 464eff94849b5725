/*
 * Pins down the rules that split, build and classify output variable names, plus the numeric
 * derivative, with tables of inputs and expected results. The form numbers are shared by the
 * functions: 0 is DB, 6 is T and 10 the empty prefix, whether a name is split, built or looked up.
 * Changing a number in one function therefore breaks its agreement with the rest. The functions
 * work on plain character buffers and need no data store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/names.h"

namespace {

TEST(OutputNames, SplitFormsOfBothSpellings) {
  struct Case { const char* name; const char* base; int form; };
  // A name without a known form comes back whole with form 2, the same as an explicit M. Only
  // upper case is recognised, and the match isn't a plain search for DB: IDB(R1) is split but
  // ICDB(Q1) is not.
  const Case cases[] = {
      {"IDB(R1)", "I(R1)", 0},     {"ZM(IN)", "Z(IN)", 2},         {"VP(2)", "V(2)", 1},
      {"VGV(OUT)", "V(OUT)", 7},   {"V(OUT)", "V(OUT)", 2},        {"PHASE[V(1)]", "PHASE[V(1)]", 2},
      {"TIME", "TIME", 2},         {"vdb(out)", "vdb(out)", 2},    {"VDB(OUT)", "V(OUT)", 0},
      {"VDBFFT(OUT)", "VFFT(OUT)", 0}, {"VT(OUT)", "V(OUT)", 6},   {"DB[V(OUT)]", "V(OUT)", 0},
      {"T[V(2)]", "V(2)", 6},      {"VFFT(OUT)", "VFFT(OUT)", 2},  {"ICDB(Q1)", "ICDB(Q1)", 2},
      {"M[X]", "X", 2},
  };
  for (const Case& c : cases) {
    char base[64];
    EXPECT_EQ(SplitOutputVariableForm(c.name, base), c.form) << c.name;
    EXPECT_STREQ(base, c.base) << c.name;
  }
  char base[64];
  EXPECT_EQ(SplitOutputVariableForm(nullptr, base), -1);
  // The name has 83 characters; 63 of them and the terminator fill the 64-byte buffer.
  std::string longName = "V(" + std::string(80, 'A') + ")";
  SplitOutputVariableForm(longName.c_str(), base);
  EXPECT_EQ(std::string(base).size(), 63u);
}

TEST(OutputNames, MakeFormNames) {
  struct Case { const char* base; int form; const char* out; int result; };
  // A base such as V(OUT) takes the form after its first letter, while a bare X is wrapped in
  // brackets. The numbers 23 and -1 are outside the table and must fail.
  const Case cases[] = {{"I(R1)", 1, "IP(R1)", 1}, {"X", 8, "DBM[X]", 1},       {"V(OUT)", 0, "VDB(OUT)", 1},
                        {"V(OUT)", 20, "VDBFFT(OUT)", 1}, {"X", 23, "", 0},      {"X", -1, "", 0},
                        {"V(OUT)", 10, "V(OUT)", 1}, {"X", 10, "[X]", 1}};
  for (const Case& c : cases) {
    // The old content shows that a failing call empties the buffer instead of leaving it alone.
    char out[64] = "junk";
    EXPECT_EQ(MakeOutputVariableFormName(c.base, c.form, out), c.result) << c.base << " " << c.form;
    EXPECT_STREQ(out, c.out) << c.base << " " << c.form;
  }
}

TEST(OutputNames, PrefixesAndFormLookups) {
  EXPECT_EQ(FindFunctionPrefix("DB"), 0);
  EXPECT_EQ(FindFunctionPrefix("T"), 6);
  // An empty prefix is a valid entry here, yet ParseFormPrefix below rejects "[X]", which has
  // nothing before the bracket.
  EXPECT_EQ(FindFunctionPrefix(""), 10);
  EXPECT_EQ(FindFunctionPrefix("db"), -1);
  EXPECT_EQ(FindFunctionPrefix(nullptr), -1);
  EXPECT_EQ(ParseFormPrefix("DBUV[X]"), 12);
  EXPECT_EQ(ParseFormPrefix("[X]"), -1);
  EXPECT_EQ(ParseFormPrefix("ABCDEFGHIJKLMNOP[X]"), -1);  // 16 characters before "["
  EXPECT_EQ(GetOutputVariablePrefixLength("y(1)"), 1);
  EXPECT_EQ(GetOutputVariablePrefixLength("V1"), 0);
  EXPECT_EQ(GetOutputVariablePrefixLength(nullptr), 0);
}

TEST(OutputNames, ClassifyByAnalysis) {
  struct Case { int type; const char* name; int kind; };
  // The type decides as much as the name: D(Q) is 9 for type 2 but 0 for type 1. For type 3 the
  // kinds run in tens by quantity, so V(2), I(R1) and Z(IN) give 1, 11 and 21.
  const Case cases[] = {
      {3, "VDB3", 6},   {3, "VP(2)", 5},    {3, "V(2)", 1},      {3, "I(R1)", 11},  {3, "IR(R1)", 13},
      {3, "ZDB(1)", 26}, {3, "Z(IN)", 21},  {3, "FG(1)", 18},    {3, "DB[V(2)]", 6}, {3, "PHASE[V(2)]", 5},
      {3, "X", 0},      {7, "VM(OUT)", 2},  {3, "M[I(R1)]", 12}, {3, "VG(2)", 17},  {2, "D(Q)", 9},
      {2, "C(X)", 5},   {1, "D(Q)", 0},     {1, "R1", 4},        {0, "D(A)", 9},    {4, "INOISE(DB)", 6},
      {4, "ONOISE", 1}, {4, "I(INOISE)", 2}, {5, "DIM3", 5},     {6, "V(1)", 0},    {8, "V(1)", -1},
      {3, "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyVariableName(c.type, c.name), c.kind) << c.type << " " << c.name;
}

TEST(OutputNames, SweepKindsAmmetersAndDerivative) {
  struct KindCase { const char* name; int kind; };
  for (const KindCase& c : {KindCase{"TIME", 2}, {"FREQUENCY", 3}, {"V1", 1}, {"TEMP", 1}, {"RUN#", 1}, {"X", 0}})
    EXPECT_EQ(GetXVariableKind(c.name), c.kind) << c.name;

  struct AmmeterCase { const char* in; const char* out; int result; };
  for (const AmmeterCase& c : {AmmeterCase{"I(VA_AM1)", "IAM1", 1}, {"I(VA_I2)", "I2", 1}, {"I(R1)", "I(R1)", 0},
                               {"I(VA_X", "I(VA_X", 0}, {"i(va_am1)", "i(va_am1)", 0}}) {
    // The name is rewritten in place, so a writable copy is needed.
    char name[64];
    std::snprintf(name, sizeof name, "%s", c.in);
    EXPECT_EQ(ConvertAmmeterCurrentName(name), c.result) << c.in;
    EXPECT_STREQ(name, c.out);
  }

  // Samples 1 and 2 share x = 1, so both sides of that zero-width step give 1e29 instead of a
  // division by zero. The ends use their one neighbour: (2 - 0) / 1 = 2 and (3 - 3) / 1 = 0.
  const double x[] = {0, 1, 1, 2}, y[] = {0, 2, 3, 3};
  double out[4];
  DifferentiateSamples(x, y, out, 4);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{2, 1e29, 1e29, 0}));
  const double x2[] = {0, 2}, y2[] = {0, 1};
  DifferentiateSamples(x2, y2, out, 2);
  EXPECT_EQ(out[0], 0.5);
  EXPECT_EQ(out[1], 0.5);
}

TEST(OutputNames, Spice3VariableNames) {
  struct Case { const char* name; const char* type; int analysis; const char* out; };
  // The name can outweigh the type: "#branch" gives a current even with type "U". The analysis
  // matters too, since "pole(1)" keeps its lower case under type 6.
  const Case cases[] = {
      {"out", "voltage", 2, "V(OUT)"},          {"v(out)", "voltage", 2, "V(OUT)"},
      {"vcc#branch", "current", 2, "I(VCC)"},   {"@q1[ic]", "current", 2, "IC(Q1)"},
      {"time", "time", 2, "TIME"},              {"transfer_function", "voltage", 8, "TRANSFUN"},
      {"transfer_function", "notype", 8, "TRANSFER_FUNCTION"}, {"q1#collector", "voltage", 2, "V(Q1#C)"},
      {"2", "voltage", 2, "V(2)"},              {"v1#branch", "U", 2, "I(V1)"},
      {"pole(1)", "frequency", 6, "pole(1)"},   {"i(v1)", "current", 3, "I(V1)"},
  };
  for (const Case& c : cases) {
    char out[64];
    ConvertSpice3VariableName(c.name, c.type, c.analysis, out);
    EXPECT_STREQ(out, c.out) << c.name;
  }
}

}  // namespace
