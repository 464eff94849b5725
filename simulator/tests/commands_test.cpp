// The bridge's own commands to ngspice: the user's analyses run once as written, then every plot
// is kept, the .PRINT columns are worked out, and the bias point is computed apart. Nothing of the
// netlist reaches the command language unless it is a checked name or expression.
#include <gtest/gtest.h>

#include <algorithm>

#include "simulator/commands.h"
#include "simulator/prepare.h"

namespace {

using namespace sim;

TEST(CommandsTest, TheUsersRunComesFirstAndTheBiasPointLast) {
  PreparedNetlist p = PrepareNetlist(SplitLines(
      "t\nV1 1 0 SIN(0 1 1k)\nR1 1 0 1k\n.TRAN 1u 5m\n.FOUR 1K 5 V(1)\n.PRINT TRAN v(1) -i(v1), db(v(1))\n"
      ".PRINT DC V(1) `ls` v(1)>2\n.END\n"));
  std::vector<std::string> c = BridgeCommands(p, {"/r/bias.raw", "/r"});
  EXPECT_EQ(c, (std::vector<std::string>{
                   ".control", "save all @v1[p] @r1[i] @r1[p]", "run", "setplot tran1", "set nfreqs=6", "fourier 1K V(1)", "echo vezeZu-results",
                   "set filetype=binary", "foreach vezezu_plot $plots", "setplot $vezezu_plot",
                   "if length(frequency) > 0", "unlet @v1[p] @r1[i] @r1[p]", "end", "remzerovec", "echo vezeZu-plot $vezezu_plot",
                   "write /r/plot-{$vezezu_plot}.raw", "end",
                   "setplot tran1", "let vezezu_p0_0 = v(1) -i(v1)", "write /r/print-0-0.raw vezezu_p0_0",
                   "let vezezu_p0_1 = db(v(1))", "write /r/print-0-1.raw vezezu_p0_1",
                   "setplot dc1", "let vezezu_p1_0 = V(1)", "write /r/print-1-0.raw vezezu_p1_0",
                   "echo vezeZu-bias", "op", "remzerovec", "write /r/bias.raw", "quit", ".endc"}));
  // Without an analysis that implies an operating point there is no bias run and nothing is saved
  // besides what ngspice saves by itself.
  PreparedNetlist dc = PrepareNetlist(SplitLines("t\nV1 1 0 1\nR1 1 0 1k\n.DC V1 0 1 0.5\n.END\n"));
  std::vector<std::string> d = BridgeCommands(dc, {"/r/bias.raw", "/r"});
  EXPECT_EQ(std::find(d.begin(), d.end(), "op"), d.end());
  EXPECT_EQ(d[1], "run");
  EXPECT_EQ(d.back(), ".endc");
  // The threads of the start-up file are set before the run, when ngspice reads them.
  dc.threads = 3;
  d = BridgeCommands(dc, {"/r/bias.raw", "/r"});
  EXPECT_EQ(std::vector<std::string>(d.begin() + 1, d.begin() + 3), (std::vector<std::string>{"set num_threads=3", "run"}));
  // A .SAVE list stays the user's for their analyses; the bias point saves every node.
  PreparedNetlist named = PrepareNetlist(SplitLines("t\nV1 1 0 1\nR1 1 0 1k\n.SAVE V(1)\n.OP\n.END\n"));
  std::vector<std::string> n = BridgeCommands(named, {"/r/bias.raw", "/r"});
  EXPECT_EQ(n[1], "save @v1[p] @r1[i] @r1[p]");
  EXPECT_EQ(std::vector<std::string>(n.end() - 7, n.end()),
            (std::vector<std::string>{"save all", "echo vezeZu-bias", "op", "remzerovec", "write /r/bias.raw", "quit", ".endc"}));
}

// A long list of devices is saved, and left out of small-signal plots, over several commands of
// bounded length.
TEST(CommandsTest, ManyDevicesAreSavedInSeveralCommands) {
  std::string text = "t\nV1 1 0 1\n";
  for (int i = 0; i < 60; ++i) text += "R" + std::to_string(i) + " 1 0 1k\n";
  PreparedNetlist p = PrepareNetlist(SplitLines(text + ".OP\n.END\n"));
  std::vector<std::string> c = BridgeCommands(p, {"/r/bias.raw", "/r"});
  for (const char* command : {"save", "unlet"}) {
    std::size_t lines = 0, named = 0;
    for (const std::string& line : c) {
      if (line.rfind(std::string(command) + " ", 0) != 0) continue;
      ++lines;
      EXPECT_LT(line.size(), 240u);
      for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + 1)) ++named;
    }
    EXPECT_GT(lines, 1u) << command;
    EXPECT_EQ(named, p.addedVectors.size()) << command;
  }
}

// A device value a .PRINT card names is saved at every point (ngspice otherwise works out only the
// device's last value), once, beside the bridge's own; a word that is no plain device value is not.
TEST(CommandsTest, DeviceValuesOfPrintCardsAreSaved) {
  const std::pair<const char*, const char*> cases[] = {
      // no bias run: only what the cards name
      {".DC V1 0 1 0.5\n.PRINT DC @M1[VBS] v(1)-@d1[id]*2 @M1[vbs]\n", "save all @m1[vbs] @d1[id]"},
      // a device value the bridge saves already for the bias file is not named twice
      {".TRAN 1n 1u\n.PRINT TRAN @r1[i] @m.x1.m2[gm]\n", "save all @v1[p] @r1[i] @r1[p] @m.x1.m2[gm]"},
      // a .SAVE list: the named values join it
      {".SAVE V(1)\n.DC V1 0 1 0.5\n.PRINT DC @m1[gm]\n", "save @m1[gm]"},
      // no device value, an unclosed one, one inside an item that cannot reach ngspice
      {".DC V1 0 1 0.5\n.PRINT DC v(1) @m1[gm @r1 @q1[ic]`ls`\n", "run"},
  };
  for (const auto& [cards, save] : cases) {
    PreparedNetlist p = PrepareNetlist(SplitLines(std::string("t\nV1 1 0 1\nR1 1 0 1k\n") + cards + ".END\n"));
    std::vector<std::string> c = BridgeCommands(p, {"/r/bias.raw", "/r"});
    ASSERT_GT(c.size(), 1u);
    EXPECT_EQ(c[1], save) << cards;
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
