// The default library's statement templates, filled for a small circuit of resistors, a
// capacitor, a diode and transistors, make a netlist that ngspice runs without errors.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "parts/symbols/symbolfile.h"
#include "testsupport.h"

namespace {

// One statement of the test circuit: the library symbol whose template is used and what Fill puts
// into it. The number of nodes must equal the symbol's pin count, which the test asserts before
// filling, so a part without pins such as K1 lists none.
struct Placed {
  const char* symbol;
  const char* reference;
  std::vector<std::string> nodes;
  std::string value;  // empty: the symbol's default value
  std::vector<std::string> parameters;
};

// Fills a template the way part statements are formed: %1..%9 nodes, %r reference, %v value,
// %p1..%p3 and %pn parameters; tokens end at a blank (which is kept) or at the next '%'.
std::string Fill(const std::string& text, const Placed& part, const std::string& value) {
  // Each token carries a flag telling whether a blank ended it. "VALUE=%v" splits into "VALUE="
  // and "%v", both without a blank, so the value joins on directly as in "VALUE={V(b)*2}".
  std::vector<std::pair<std::string, bool>> tokens;
  std::string token;
  // Runs one step past the end so that the 0 read there closes the last token.
  for (size_t i = 0; i <= text.size(); i++) {
    const char c = i < text.size() ? text[i] : 0;
    if (c == ' ' || c == 0 || c == '%') {
      // Empty tokens are dropped, so a run of blanks shrinks to one; a '%' with nothing after it
      // is dropped too.
      if (!token.empty() && token != "%") tokens.push_back({token, c == ' '});
      token.clear();
      if (c == '%') token = "%";
    } else {
      token.push_back(c);
    }
  }
  std::string out;
  size_t nextParameter = 0;
  for (const auto& [t, blank] : tokens) {
    if (t.size() == 2 && t[0] == '%' && t[1] >= '1' && t[1] <= '9') {
      // at() throws when the template names a node the part does not have, which fails the test
      // instead of reading past the list.
      out += part.nodes.at(static_cast<size_t>(t[1] - '1'));
    } else if (t == "%r") {
      out += part.reference;
    } else if (t == "%v") {
      out += value;
    } else if (t.size() == 3 && t.compare(0, 2, "%p") == 0 && t[2] >= '1' && t[2] <= '3') {
      const size_t n = static_cast<size_t>(t[2] - '1');
      if (n < part.parameters.size()) out += part.parameters[n];
      // Moves on even when the parameter is missing, so %pn goes on after the last numbered place
      // written: after %p1 it starts with the second parameter.
      nextParameter = n + 1;
    } else if (t == "%pn") {
      for (size_t n = nextParameter; n < part.parameters.size(); n++) out += part.parameters[n] + " ";
    } else {
      out += t;
    }
    if (blank) out += " ";
  }
  return out;
}

TEST(DefaultLibrary, TemplatesMakeStatementsThatNgspiceAccepts) {
  testsupport::Boxes boxes;
  SymbolLibraryText library;
  ASSERT_EQ(ReadSymbolLibraryText(testsupport::ShippedFile("default.sym").c_str(), &library), 1);
  std::map<std::string, SymbolRecord*> symbols;
  // The map holds pointers to the library's own records, so the library is freed only at the end.
  // Of two records with the same name the later one wins.
  for (int i = 0; i < library.count; i++) symbols[library.records[i]->name] = library.records[i];

  // Every node needs a DC path to ground, or the operating point may fail as singular. C2 blocks
  // DC, so "out" gets its path through L1 and R4. K1 couples L1 and L2 and needs both in the
  // circuit.
  const std::vector<Placed> circuit = {
      {"V", "V1", {"vcc", "0"}, "", {}},
      {"I", "I1", {"0", "bias"}, "100U", {}},
      {"R", "R1", {"vcc", "c"}, "", {}},
      {"RV", "R2", {"vcc", "b"}, "100K", {}},
      {"R", "R3", {"bias", "0"}, "", {}},
      {"C", "C1", {"b", "0"}, "10N", {"IC=0"}},
      {"CV", "C2", {"c", "out"}, "", {}},
      {"L", "L1", {"out", "lo"}, "", {}},
      {"LV", "L2", {"lo2", "0"}, "", {}},
      {"R", "R4", {"lo", "0"}, "", {}},
      {"R", "R5", {"lo2", "0"}, "", {}},
      {"K", "K1", {}, "", {"L1 L2"}},
      {"D", "D1", {"c", "d"}, "", {}},
      {"R", "R6", {"d", "0"}, "10K", {}},
      {"QNPN", "Q1", {"c", "b", "0"}, "", {}},
      {"QPNP", "Q2", {"0", "q2b", "vcc"}, "", {}},
      {"R", "R7", {"q2b", "0"}, "100K", {}},
      {"MNMOS", "M1", {"md", "b", "0", "0"}, "", {"L=2U", "W=20U"}},
      {"R", "R8", {"vcc", "md"}, "", {}},
      {"JNJF", "J1", {"jd", "0", "0"}, "", {}},
      {"R", "R9", {"vcc", "jd"}, "", {}},
      {"E", "E1", {"e", "0", "b", "0"}, "", {}},
      {"R", "R10", {"e", "0"}, "", {}},
      {"EB", "E2", {"eb", "0"}, "{V(b)*2}", {}},
      {"R", "R11", {"eb", "0"}, "", {}},
      {"S", "S1", {"vcc", "sw", "b", "0"}, "", {}},
      {"R", "R12", {"sw", "0"}, "", {}},
  };
  // SPICE takes the first line as the title; without this one the V1 statement would be swallowed.
  std::string netlist = "* circuit made from the default library templates\n";
  for (const Placed& part : circuit) {
    SCOPED_TRACE(part.symbol);
    // Checked before the lookup below, because operator[] would add a null record for an unknown
    // name.
    ASSERT_TRUE(symbols.count(part.symbol)) << part.symbol;
    const SymbolRecord* symbol = symbols[part.symbol];
    ASSERT_NE(symbol->netlistTemplate, nullptr);
    ASSERT_EQ(static_cast<size_t>(symbol->pinCount), part.nodes.size());
    const std::string value = part.value.empty() ? symbol->value : part.value;
    netlist += Fill(symbol->netlistTemplate, part, value) + "\n";
  }
  // Device statements refer to models by name, M1 to NMOS1 for example, so the names here must
  // match those in the templates. The .op line asks for the operating point whose node table is
  // looked for in the log.
  netlist +=
      ".model D1N4148 D(IS=2.52n N=1.752)\n.model Q2N2222 NPN(BF=200)\n.model Q2N2907 PNP(BF=150)\n"
      ".model NMOS1 NMOS(LEVEL=1 VTO=1 KP=50U)\n.model J2N3819 NJF(VTO=-3)\n"
      ".model SWMOD SW(VT=1 VH=0.1 RON=1 ROFF=1MEG)\n.op\n.end\n";
  // A statement as the template makes it.
  EXPECT_NE(netlist.find("\nR1 vcc c 1K\n"), std::string::npos) << netlist;
  // The blank before the newline belongs to the match, so a change in how Fill keeps blanks shows
  // up here.
  EXPECT_NE(netlist.find("\nM1 md b 0 0 NMOS1 L=2U W=20U \n"), std::string::npos) << netlist;
  EXPECT_NE(netlist.find("\nK1 L1 L2 0.99 \n"), std::string::npos) << netlist;
  EXPECT_NE(netlist.find("\nE2 eb 0 VALUE={V(b)*2}\n"), std::string::npos) << netlist;

  testsupport::TempDir dir;
  const std::string path = dir / "circuit.cir";
  testsupport::WriteFile(path, netlist);
  // Batch mode makes ngspice quit by itself, and 2>&1 brings its error output into the log
  // searched below. Working inside the scratch folder lets TempDir remove the log as well.
  const std::string command = "cd '" + dir.path.string() + "' && ngspice -b circuit.cir > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = testsupport::ReadFile(dir / "run.log");
  EXPECT_EQ(status, 0) << log;
  // ngspice reports problems as lines starting with "Error" or holding "error:"; its model
  // dump prints "<<NAN, error = 7>>" for parameters without a value, which is no fault.
  for (const char* bad : {"\nError", "Error:", "error:", "unknown", "Unknown", "singular", "not found"})
    EXPECT_EQ(log.find(bad), std::string::npos) << bad << "\n" << log << "\n" << netlist;
  EXPECT_NE(log.find("Node"), std::string::npos) << log;  // the operating point was printed
  FreeSymbolLibraryText(&library);
}

}  // namespace
