// How ngspice is run: the plots stream from a batch run without commands, the cards' run keeps only
// what the cards name, the bias point is computed apart. Nothing of the netlist reaches the
// command language unless it is a checked name or expression.
#include <gtest/gtest.h>

#include <algorithm>

#include "simulator/commands.h"
#include "simulator/prepare.h"

namespace {

using namespace sim;

TEST(CommandsTest, TheCardsRunKeepsOnlyWhatTheCardsNameAndTheBiasPointRunsApart) {
  PreparedNetlist p = PrepareNetlist(SplitLines(
      "t\nV1 1 0 SIN(0 1 1k)\nR1 1 0 1k\n.TRAN 1u 5m\n.FOUR 1K 5 V(1)\n.PRINT TRAN v(1) -i(v1), db(v(1))\n"
      ".PRINT DC V(1) `ls` v(1)>2\n.END\n"));
  std::vector<std::string> c = BridgeCommands(p, {"/r/bias.raw", "/r"});
  EXPECT_EQ(c, (std::vector<std::string>{
                   ".control", "save v(1) i(v1)", "run", "setplot tran1", "set nfreqs=6", "fourier 1K V(1)", "echo vezeZu-results",
                   "set filetype=binary",
                   "setplot tran1", "let vezezu_p0_0 = v(1) -i(v1)", "write /r/print-0-0.raw vezezu_p0_0",
                   "let vezezu_p0_1 = db(v(1))", "write /r/print-0-1.raw vezezu_p0_1",
                   "setplot dc1", "let vezezu_p1_0 = V(1)", "write /r/print-1-0.raw vezezu_p1_0",
                   "quit", ".endc"}));
  EXPECT_TRUE(WantsCards(p));
  // The bias point is a run of its own: the operating point alone, every node and the devices'
  // currents and powers saved.
  EXPECT_EQ(BiasCommands(p, {"/r/bias.raw", "/r"}),
            (std::vector<std::string>{".control", "save all @v1[p] @r1[i] @r1[p]", "echo vezeZu-bias", "op", "remzerovec",
                                      "set filetype=binary", "write /r/bias.raw", "quit", ".endc"}));
  // The plots' run has no command at all: the devices' currents are saved by cards (their powers
  // are the bias file's alone).
  EXPECT_EQ(SaveCards(p), (std::vector<std::string>{".save all @r1[i]"}));
  std::string copy = MainCopy(p);
  EXPECT_EQ(copy.find(".control"), std::string::npos) << copy;
  EXPECT_NE(copy.find(".save all @r1[i]\n.END\n"), std::string::npos) << copy;
  // Without cards nothing but the plots' run is needed, and without an analysis that implies an
  // operating point nothing is saved besides what ngspice saves by itself.
  PreparedNetlist dc = PrepareNetlist(SplitLines("t\nV1 1 0 1\nR1 1 0 1k\n.DC V1 0 1 0.5\n.END\n"));
  EXPECT_FALSE(WantsCards(dc));
  EXPECT_TRUE(SaveCards(dc).empty());
  // The threads of the start-up file are set before the analyses run, in both runs that have them.
  dc.threads = 3;
  std::vector<std::string> d = BridgeCommands(dc, {"/r/bias.raw", "/r"});
  EXPECT_EQ(std::vector<std::string>(d.begin() + 2, d.begin() + 4), (std::vector<std::string>{"set num_threads=3", "run"}));
  EXPECT_NE(MainCopy(dc).find(".control\nset num_threads=3\n.endc\n.END\n"), std::string::npos) << MainCopy(dc);
  // A .SAVE list stays the user's for their analyses; the bias point saves every node.
  PreparedNetlist named = PrepareNetlist(SplitLines("t\nV1 1 0 1\nR1 1 0 1k\n.SAVE V(1)\n.OP\n.END\n"));
  EXPECT_EQ(SaveCards(named), (std::vector<std::string>{".save @r1[i]"}));
  EXPECT_EQ(BiasCommands(named, {"/r/bias.raw", "/r"})[1], "save all @v1[p] @r1[i] @r1[p]");
}

// The vectors a measurement, a Fourier card or a print item may name are saved for the cards' run,
// over-counted rather than missed; what no list can name keeps every vector.
TEST(CommandsTest, TheCardsNameTheirVectors) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {".MEAS TRAN rise TRIG V(in) VAL=0.5 RISE=1 TARG v(out) VAL=.5 RISE=1\n", {"v(in)", "val", "rise", "trig", "targ", "v(out)"}},
      {".meas tran x FIND vdb(a,b) WHEN i(V1)=1m\n", {"find", "v(a)", "v(b)", "when", "i(v1)", "v(in)"}},
      {".meas tran y AVG @r1[p] from=1u to=2u\n+ \n", {"avg", "@r1[p]", "from", "to", "v(in)"}},
      {".meas tran z max out\n", {"max", "out", "v(in)"}},
      {".meas tran w param='x*2'\n", {"param", "x", "v(in)"}},
      {".meas tran v AVG par('v(a)*v(b)')\n", {"all"}},
      {".print tran all\n", {"all"}},
      {".four 1k v(out,ref) i(v1) node\n", {"v(out)", "v(ref)", "i(v1)", "node", "v(in)"}},
      {".print tran v(a) `ls` $x db(v(c))\n", {"v(a)", "v(c)", "v(in)"}},
      // a card that names no vector: a node is saved, or ngspice would not run the analysis
      {".print tran vdb\n", {"vdb", "v(in)"}},
      // an analysis that saves its own outputs only when a list names them
      {".noise v(out) V1 dec 5 1 1k\n.print noise onoise_spectrum\n", {"all"}},
  };
  for (const auto& [cards, expected] : cases) {
    PreparedNetlist p = PrepareNetlist(SplitLines(std::string("t\nV1 in 0 1\nR1 in out 1k\n.TRAN 1n 1u\n") + cards + ".END\n"));
    std::vector<std::string> got = CardVectors(p), want = expected;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << cards;
    // Nothing of a card reaches the command language with a character it would act on.
    for (const std::string& command : BridgeCommands(p, {"/r/bias.raw", "/r"}))
      if (command.rfind("save", 0) == 0) EXPECT_EQ(command.find_first_of("`$<>;&|'\"\\!~{}=*"), std::string::npos) << command;
  }
}

// A long list of devices is saved over several cards and commands of bounded length: their
// currents for the plots, currents and powers for the bias point.
TEST(CommandsTest, ManyDevicesAreSavedInSeveralCommands) {
  std::string text = "t\nV1 1 0 1\n";
  for (int i = 0; i < 60; ++i) text += "R" + std::to_string(i) + " 1 0 1k\n";
  PreparedNetlist p = PrepareNetlist(SplitLines(text + ".OP\n.END\n"));
  std::size_t currents = 0;
  for (const std::string& v : p.addedVectors) currents += v.find("[p]") == std::string::npos;
  const std::pair<std::vector<std::string>, std::size_t> cases[] = {{SaveCards(p), currents},
                                                                    {BiasCommands(p, {"/r/bias.raw", "/r"}), p.addedVectors.size()}};
  for (const auto& [lines, expected] : cases) {
    std::size_t count = 0, named = 0;
    for (const std::string& line : lines) {
      if (line.rfind(".save ", 0) != 0 && line.rfind("save ", 0) != 0) continue;
      ++count;
      EXPECT_LT(line.size(), 240u);
      for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + 1)) ++named;
    }
    EXPECT_GT(count, 1u);
    EXPECT_EQ(named, expected);
  }
}

// A device value a .PRINT card names is saved at every point (ngspice otherwise works out only the
// device's last value), once, beside the bridge's own; a word that is no plain device value is not.
TEST(CommandsTest, DeviceValuesOfPrintCardsAreSaved) {
  const std::pair<const char*, const char*> cases[] = {
      // no bias run: only what the cards name
      {".DC V1 0 1 0.5\n.PRINT DC @M1[VBS] v(1)-@d1[id]*2 @M1[vbs]\n", ".save all @m1[vbs] @d1[id]"},
      // a device value the bridge saves already for the bias file is not named twice
      {".TRAN 1n 1u\n.PRINT TRAN @r1[i] @m.x1.m2[gm]\n", ".save all @r1[i] @m.x1.m2[gm]"},
      // a .SAVE list: the named values join it
      {".SAVE V(1)\n.DC V1 0 1 0.5\n.PRINT DC @m1[gm]\n", ".save @m1[gm]"},
      // no device value, an unclosed one, one inside an item that cannot reach ngspice
      {".DC V1 0 1 0.5\n.PRINT DC v(1) @m1[gm @r1 @q1[ic]`ls`\n", ""},
  };
  for (const auto& [cards, save] : cases) {
    PreparedNetlist p = PrepareNetlist(SplitLines(std::string("t\nV1 1 0 1\nR1 1 0 1k\n") + cards + ".END\n"));
    std::vector<std::string> c = SaveCards(p);
    EXPECT_EQ(c.empty() ? std::string() : c[0], save) << cards;
  }
}

TEST(CommandsTest, OnlyPlainExpressionsReachNgspice) {
  const std::pair<const char*, bool> cases[] = {
      {"v(out)", true},          {"v(out) -i(vin)", true}, {"vin#branch", true},   {"@r1[i]", true},
      {"(v(1)+v(2))/2^2", true}, {"v(a,b)", true},         {"db(v(x1.n:3))", true}, {"#branch", false},
      {"v(1) #x", false},        {"v(1)>1", false},        {"v(1)<1", false},       {"`ls`", false},
      {"$x", false},             {"v(1);quit", false},     {"'v(1)'", false},       {"\"v\"", false},
      {"v\\(1)", false},         {"!!", false},            {"~/x", false},          {"{a,b}", false},
      {"a&b", false},            {"a|b", false},           {"a=b", false},          {"v(1)\tv(2)", false},
      {"", false},
  };
  for (const auto& [item, plain] : cases) EXPECT_EQ(PlainExpression(item), plain) << item;
  EXPECT_FALSE(PlainExpression(std::string("v(1)") + '\0'));
  EXPECT_FALSE(PlainExpression(std::string(401, 'v')));
}

}  // namespace
