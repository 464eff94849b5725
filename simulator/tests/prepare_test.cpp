// The netlist copy for ngspice: each card of the suite's dialect, what ngspice gets for it and
// what the listing says about it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/commands.h"
#include "simulator/prepare.h"

namespace {

using sim::Notice;
using sim::PrepareNetlist;
using sim::PreparedNetlist;
using sim::SplitLines;

struct Case {
  const char* card;      // one card, "\n" between its lines
  const char* becomes;   // what ngspice gets on the card's first line
  int notice;            // 0 none, 1 warning, 2 error
  const char* said;      // a part of the notice
};

TEST(PrepareTest, EachCardOfTheSuiteBecomesWhatNgspiceTakes) {
  const Case cases[] = {
      {"#REVISION: rev A", "* #REVISION: rev A", 0, ""},
      {"#AUTOPLOT TRAN V(OUT)", "* #AUTOPLOT TRAN V(OUT)", 0, ""},
      {"#calc {V(a)*I(R1)}", "* #calc {V(a)*I(R1)}", 0, ""},
      {"*#SYSINFO: Linux  x86_64", "* *#SYSINFO: Linux  x86_64", 0, ""},
      {"* an ordinary comment", "* an ordinary comment", 0, ""},
      {".WATCH TRAN V(1)", "* .WATCH TRAN V(1)", 0, ""},
            // Runs are the bridge's: each run's copy gets its own values.
      {".STEP PARAM R LIST 1 2 3", "* .STEP PARAM R LIST 1 2 3", 0, ""},
      {".MC 10 SEED=3", "* .MC 10 SEED=3", 0, ""},
      {".WC  CORNERS", "* .WC  CORNERS", 0, ""},
      {".FRA V1 TABLE\n+ 1k,1\n+  V(OUT) NOSAVETS", "* .FRA V1 TABLE", 0, ""},
      {".DISTO RL 2 0.9", "* .DISTO RL 2 0.9", 2, ".DISTO"},
      {".DC DEC V1 1 10 5", "* .DC DEC V1 1 10 5", 2, "logarithmic .DC sweep"},
      {".DC V1 0 1 0.1 V2 LIST\n+ 1\n+ 2", "* .DC V1 0 1 0.1 V2 LIST", 2, "list of values"},
      {".DC V1 0 1 0.1 V2 0 5 1", ".DC V1 0 1 0.1 V2 0 5 1", 0, ""},
      {".SAVE NOSUBCKT", "* .SAVE NOSUBCKT", 0, ""},
      {".SAVE VONLY NOSUBCKT", "* .SAVE VONLY NOSUBCKT", 0, ""},
      {".SAVE TSAVEMIN=1e-06", "* .SAVE TSAVEMIN=1e-06", 1, "TSAVEMIN is not supported"},
      {".SAVE V(1) V(2)", ".save V(1) V(2)", 0, ""},
      {".OPTION SAVEOPB", "* .OPTION SAVEOPB", 0, ""},
      {".OPTIONS RELTOL=1e-4 SAVEOPB", ".options RELTOL=1e-4", 0, ""},
      {".OPTIONS RELTOL=1e-4", ".OPTIONS RELTOL=1e-4", 0, ""},
      {".TEMP 25 50 75", ".temp 25", 0, ""},
      {".TEMP 50", ".TEMP 50", 0, ""},
      {".SENS V(OUT) V(IN)", ".sens V(OUT)", 2, "only V(OUT) was simulated"},
      {".FOUR 1K V(OUT)", "* .FOUR 1K V(OUT)", 2, "needs a .TRAN"},
      {".PRINT TRAN V(1) V(2)", "* .PRINT TRAN V(1) V(2)", 0, ""},
      {".PRINT NOISE INOISE ONOISE", "* .PRINT NOISE INOISE ONOISE", 0, ""},
      {".PRINT DISTO HD2", "* .PRINT DISTO HD2", 1, ".PRINT DISTO tables are not made"},
      {".PRINT PZ ALL", "* .PRINT PZ ALL", 0, ""},
      {".PRINT FILE \"out.txt\"", "* .PRINT FILE \"out.txt\"", 1, ".PRINT FILE is not supported"},
      {".PLOT TRAN V(1)", "* .PLOT TRAN V(1)", 1, ".PLOT line printer plots"},
      {".PROBE V(1) V(2)", "* .PROBE V(1) V(2)", 0, ""},
      {".PROBE V(1) IC(Q1) I(R1)", "* .PROBE V(1) IC(Q1) I(R1)", 0, ""},
      // ngspice's own .probe adds vectors to the results: it is ngspice's.
      {".probe vd(R2) i(R2) p(R1)", ".probe vd(R2) i(R2) p(R1)", 0, ""},
      {".probe alli", ".probe alli", 0, ""},
      {".PROBE VD(R2)", ".PROBE VD(R2)", 0, ""},
      {"V1 1 0 DC 5 RAMP 1m AC 1", "V1 1 0 DC 5 AC 1", 2, "RAMP option"},
      {"I1 0 1 DC 1m NOISE WHITE 1e-9 AC 1", "I1 0 1 DC 1m AC 1", 2, "Noise options"},
      {"V2 1 0 FILE \"wave.txt\"", "V2 1 0", 2, "FILE function"},
      {"V3 1 0 RANDOM 1 2 3", "V3 1 0", 2, "RANDOM function"},
      {"V4 1 0 PWL TD=1u\n+ 0 0\n+ 1u 1", "V4 1 0", 2, "PWL function"},
      {"V5 1 0 PWL 0 0 1u 1", "V5 1 0 PWL 0 0 1u 1", 0, ""},
      {"V6 1 0 PULSE(0 1 0 1n 1n 1u 2u)", "V6 1 0 PULSE(0 1 0 1n 1n 1u 2u)", 0, ""},
      {"R1 1 0 1k", "R1 1 0 1k", 0, ""},
      {".LIB \"my models.lib\"", ".include \"my models.lib\"", 0, ""},
      {".LIB models.lib", ".include models.lib", 0, ""},
      {".LIB models.lib TT", ".LIB models.lib TT", 0, ""},
      {".INC \"STATSDEFAULT.TXT\"", ".INC \"STATSDEFAULT.TXT\"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    std::vector<std::string> netlist = SplitLines(std::string("title\n") + c.card + "\n.END\n");
    PreparedNetlist p = PrepareNetlist(netlist);
    ASSERT_GE(p.lines.size(), netlist.size());
    EXPECT_EQ(p.lines[1], c.becomes);
    // Continuation lines of a changed card are commented out; the line numbers stay.
    std::size_t last = netlist.size() - 2;
    for (std::size_t i = 2; i <= last; ++i)
      EXPECT_TRUE(p.lines[i] == netlist[i] || p.lines[i] == "* " + netlist[i]) << p.lines[i];
    if (p.lines[1] != netlist[1]) {
      for (std::size_t i = 2; i <= last; ++i) EXPECT_EQ(p.lines[i], "* " + netlist[i]);
    }
    EXPECT_EQ(p.lines.back(), ".END");
    if (c.notice == 0) {
      EXPECT_TRUE(p.notices.empty()) << p.notices[0].text;
    } else {
      ASSERT_EQ(p.notices.size(), 1u);
      EXPECT_EQ(p.notices[0].error, c.notice == 2);
      EXPECT_EQ(p.notices[0].line, static_cast<int>(last) + 1);  // after the card's last line
      EXPECT_NE(p.notices[0].text.find(c.said), std::string::npos) << p.notices[0].text;
    }
  }
}

// The user's circuit and analyses reach ngspice as written: no .OP and no .SAVE are added (an added
// .OP changes ngspice's transient time steps). The bias point is the bridge's own later business.
TEST(PrepareTest, NothingIsAddedToTheUsersAnalyses) {
  // Without a .SAVE list ngspice saves everything: a .PROBE limits nothing and is left out.
  const char* text = "t\nV1 1 0 DC 1\nR1 1 2 1k\nQ1 2 3 0 QN\n.SUBCKT AMP A B\nR9 A B 1k\n.ENDS AMP\n.TRAN 1u 1m\n"
                     ".PROBE V(2)\n.SAVE REAL4DATA\n.END\n";
  std::vector<std::string> netlist = SplitLines(text);
  PreparedNetlist all = PrepareNetlist(netlist);
  EXPECT_TRUE(all.singlePrecision);
  EXPECT_TRUE(all.wantsBias);
  ASSERT_EQ(all.lines.size(), netlist.size());
  for (std::size_t i = 0; i < netlist.size(); ++i)
    EXPECT_TRUE(all.lines[i] == netlist[i] || (i >= 8 && i <= 9 && all.lines[i] == "* " + netlist[i])) << all.lines[i];
  EXPECT_EQ(all.commandsAt, 10u);  // before the .END
  EXPECT_EQ(all.addedVectors, (std::vector<std::string>{"@v1[p]", "@r1[i]", "@r1[p]", "@q1[ic]", "@q1[ib]", "@q1[ie]",
                                                       "@q1[p]"}));
  // Devices inside a subcircuit are not the top level's.
  ASSERT_EQ(all.devices.size(), 3u);
  EXPECT_EQ(all.devices[2].name, "q1");
  EXPECT_EQ(all.devices[2].nodes, (std::vector<std::string>{"2", "3", "0"}));

  // With a .SAVE list the .PROBE names join it; a netlist without .END gets one.
  PreparedNetlist named = PrepareNetlist(SplitLines("t\nR1 1 0 1k\n.AC DEC 10 1 1K\n.SAVE V(1)\n.PROBE V(2)\n"));
  EXPECT_EQ(std::vector<std::string>(named.lines.begin() + 2, named.lines.end()),
            (std::vector<std::string>{".AC DEC 10 1 1K", ".save V(1)", ".save V(2)", ".end"}));
  EXPECT_EQ(named.commandsAt, 5u);
  EXPECT_TRUE(named.wantsBias);
  EXPECT_TRUE(named.limitedSave);
  EXPECT_FALSE(all.limitedSave);

  // Which analyses imply an operating point for the bias file.
  const std::pair<const char*, bool> analyses[] = {{".TRAN 1u 1m UIC", false}, {".TRAN 1u 1m", true},
                                                   {".OP", true},              {".DC V1 0 1 0.1", false},
                                                   {".AC LIN 2 1 2", true}};
  for (const auto& [card, bias] : analyses) {
    PreparedNetlist p = PrepareNetlist(SplitLines(std::string("t\nV1 1 0 1\nR1 1 0 1k\n") + card + "\n.END\n"));
    EXPECT_EQ(p.wantsBias, bias) << card;
    EXPECT_EQ(p.addedVectors.empty(), !bias) << card;
    EXPECT_EQ(p.lines.size(), 5u) << card;
  }
}

TEST(PrepareTest, PrintCardsBecomeRequestsForTables) {
  PreparedNetlist p = PrepareNetlist(SplitLines(
      "t\nR1 1 0 1k\n.PRINT NUMDGT=6\n.PRINT TRAN/ALL V(1)\n+ I(R1)\n.PRINT AC VDB(1)\n.PRINT DC\n.TEMP 50\n"
      ".PRINT NOISE onoise_spectrum\n.PRINT OP V(1)\n.END\n"));
  EXPECT_EQ(p.printDigits, 6);
  EXPECT_EQ(p.temperature, 50);
  ASSERT_EQ(p.prints.size(), 3u);
  EXPECT_EQ(p.prints[0].line, 5);
  EXPECT_EQ(p.prints[0].analysis, "TRAN");
  EXPECT_EQ(p.prints[0].items, (std::vector<std::string>{"V(1)", "I(R1)"}));
  EXPECT_EQ(p.prints[1].analysis, "AC");
  EXPECT_EQ(p.prints[2].analysis, "NOISE");
  ASSERT_EQ(p.notices.size(), 1u);
  EXPECT_EQ(p.notices[0].line, 10);
  EXPECT_EQ(p.notices[0].text, ".PRINT OP tables are not made; the values are in the waveform data file");
}

// ngspice reads a .PRINT line as a list of expressions: a comma outside parentheses is a blank, a
// word that begins or ends with an operator, or follows an open parenthesis, belongs to the item
// before it.
TEST(PrepareTest, PrintItemsAreGroupedAsNgspiceGroupsThem) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"I(VR1), I(VR2)", {"I(VR1)", "I(VR2)"}},
      {"v(out),-i(vin)", {"v(out) -i(vin)"}},
      {"v(out) -v(in) v(in)", {"v(out) -v(in)", "v(in)"}},
      {"-v(out) db(v(out))", {"-v(out)", "db(v(out))"}},
      {"v(a,b)  v(a) *\t2", {"v(a,b)", "v(a) * 2"}},
      {"( v(in) - v(out) )/2 vin#branch", {"( v(in) - v(out) )/2", "vin#branch"}},
      {"ph(v(out)) mag( v(out) )", {"ph(v(out))", "mag( v(out) )"}},
      {",,", {}},
  };
  for (const auto& [items, expected] : cases) {
    PreparedNetlist p = PrepareNetlist(SplitLines(std::string("t\nR1 1 0 1k\n.PRINT TRAN ") + items + "\n.END\n"));
    std::vector<std::string> got = p.prints.empty() ? std::vector<std::string>() : p.prints[0].items;
    EXPECT_EQ(got, expected) << items;
  }
}

TEST(PrepareTest, TheStatisticsFileGoesWithTheMonteCarloCard) {
  PreparedNetlist p = PrepareNetlist(SplitLines("t\nR1 1 0 1k\n.MC 10\n.INC \"STATSDEFAULT.TXT\"\n\n.END\n"));
  EXPECT_EQ(p.lines[2], "* .MC 10");
  EXPECT_EQ(p.lines[3], "* .INC \"STATSDEFAULT.TXT\"");
  EXPECT_TRUE(p.notices.empty()) << "the runs are the bridge's";
}

TEST(PrepareTest, FourierRunsAsCommandsAfterTheAnalyses) {
  PreparedNetlist p = PrepareNetlist(SplitLines(
      "t\nV1 1 0 SIN(0 1 1k)\nR1 1 0 1k\n.TRAN 1u 5m UIC\n.FOUR 1K 5 V(1)\n.FOUR 2K V(1) I(V1)\n.END\n"));
  EXPECT_TRUE(p.notices.empty());
  EXPECT_EQ(p.lines[4], "* .FOUR 1K 5 V(1)");
  EXPECT_EQ(p.lines.size(), 7u);
  EXPECT_EQ(p.fourier, (std::vector<std::string>{"set nfreqs=6", "fourier 1K V(1)", "set nfreqs=10", "fourier 2K V(1) I(V1)"}));
  // A card of anything but a number and names of vectors never becomes a command.
  for (const char* card : {".FOUR 1k V(out) `touch x`", ".FOUR `touch x` V(out)", ".FOUR 1k $(ls)", ".FOUR 1k V(1)>x",
                           ".FOUR 1k;quit V(1)", ".FOUR 1k 5 V(1) 'V(2)'"}) {
    PreparedNetlist bad = PrepareNetlist(SplitLines(std::string("t\nV1 1 0 SIN(0 1 1k)\n.TRAN 1u 1m\n") + card + "\n.END\n"));
    EXPECT_TRUE(bad.fourier.empty()) << card;
    ASSERT_EQ(bad.notices.size(), 1u) << card;
    EXPECT_TRUE(bad.notices[0].error);
    EXPECT_NE(bad.notices[0].text.find("of a .FOUR card"), std::string::npos) << bad.notices[0].text;
    EXPECT_NE(bad.notices[0].text.find("the card was not computed"), std::string::npos) << bad.notices[0].text;
  }
  PreparedNetlist alone = PrepareNetlist(SplitLines("t\nV1 1 0 SIN(0 1 1k)\n.FOUR 1K V(1)\n.END\n"));
  EXPECT_TRUE(alone.fourier.empty());
  ASSERT_EQ(alone.notices.size(), 1u);
  EXPECT_EQ(alone.notices[0].text, "A .FOUR analysis needs a .TRAN analysis: it was not computed");
}

TEST(PrepareTest, NoiseRunsOnTheAcSweepAndDcNamesItsSweep) {
  PreparedNetlist p = PrepareNetlist(
      SplitLines("t\nV1 1 0 AC 1\nR1 1 0 1k\n.NOISE V(1) V1 10\n.AC OCT 5 10 1MEG\n.DC TEMP 0 50 10\n.END\n"));
  EXPECT_EQ(p.lines[3], ".noise V(1) V1 OCT 5 10 1MEG 10");
  EXPECT_EQ(p.dcSweepName, "TEMP");
  EXPECT_TRUE(p.notices.empty());
  // ngspice's own form, with its sweep on the card, stays as written.
  PreparedNetlist own = PrepareNetlist(SplitLines("t\nV1 1 0 AC 1\nR1 1 0 1k\n.noise v(1) V1 dec 5 100 1meg 2\n.END\n"));
  EXPECT_EQ(own.lines[3], ".noise v(1) V1 dec 5 100 1meg 2");
  EXPECT_TRUE(own.notices.empty());
  PreparedNetlist alone = PrepareNetlist(SplitLines("t\nR1 1 0 1k\n.NOISE V(1) V1\n.END\n"));
  EXPECT_EQ(alone.lines[2], "* .NOISE V(1) V1");
  ASSERT_EQ(alone.notices.size(), 1u);
  EXPECT_TRUE(alone.notices[0].error);
}

TEST(PrepareTest, OddNetlistsGiveACopyAnyway) {
  EXPECT_TRUE(PrepareNetlist({}).lines.empty());
  for (const char* text : {"only a title", "t\n+ continuation first\n.END", "t\n\n\n", "t\n.\n.END", "t\n#\n;\n*"}) {
    PreparedNetlist p = PrepareNetlist(SplitLines(text));
    EXPECT_FALSE(p.lines.empty()) << text;
    EXPECT_EQ(p.title, SplitLines(text)[0]);
  }
  EXPECT_EQ(SplitLines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
}

// ngspice's command language can run programs and write files: a netlist never reaches it. A
// .CONTROL block anywhere (a subcircuit, an unclosed block, after the end), the title that makes
// ngspice read the file as commands, and stray block ends are all kept back.
TEST(PrepareTest, NoCommandOfNgspiceReachesItFromTheNetlist) {
  PreparedNetlist p = PrepareNetlist(SplitLines(
      "*ng_script\nR1 1 0 1k\n.control\nshell touch /tmp/x\n+ more\n.endc\nV1 1 0 1\n.SUBCKT S A\n.CONTROL\nwrite /tmp/y\n"
      ".ENDC\n.ENDS\n.endc\n.TRAN 1u 1m\n.END\n.control\nshell touch /tmp/z\n.endc\n"));
  const std::vector<std::string> expected = {"title *ng_script", "R1 1 0 1k", "* .control", "* shell touch /tmp/x",
                                             "* + more", "* .endc", "V1 1 0 1", ".SUBCKT S A", "* .CONTROL",
                                             "* write /tmp/y", "* .ENDC", ".ENDS", "* .endc", ".TRAN 1u 1m"};
  ASSERT_GE(p.lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(p.lines.begin(), p.lines.begin() + expected.size()), expected);
  // After the end: ngspice still reads it, so it is a comment too.
  EXPECT_EQ(p.lines[p.lines.size() - 3], "* .control");
  EXPECT_EQ(p.lines[p.lines.size() - 2], "* shell touch /tmp/z");
  int errors = 0;
  for (const Notice& n : p.notices) {
    if (n.error && n.text.find("A .CONTROL block (ngspice commands) is not allowed in a netlist") == 0) {
      ++errors;
      EXPECT_TRUE(n.line == 3 || n.line == 9 || n.line == 16) << n.line;
    }
  }
  EXPECT_EQ(errors, 3);  // one for each block, the one after the end too
  // An unclosed block runs to the end of the netlist.
  PreparedNetlist open = PrepareNetlist(SplitLines("t\n.control\nshell rm x\nR1 1 0 1\n.end\n"));
  EXPECT_EQ(open.lines[2], "* shell rm x");
  EXPECT_EQ(open.lines[3], "* R1 1 0 1");
  for (const std::string& l : open.lines) EXPECT_EQ(l.find(".control"), l.rfind("* .control", 0) == 0 ? 2u : std::string::npos);
}

// ngspice takes any word beginning ".control" as a block, whatever follows it on the line, and a
// "*#" line as a command: each is found as ngspice finds it, kept back and reported.
TEST(PrepareTest, ControlBlocksAndCommandLinesAreFoundAsNgspiceFindsThem) {
  struct Form {
    const char* card;  // the line that opens a block or is a command
    const char* said;
  };
  const Form forms[] = {
      {".control\r\r", "A .CONTROL block"}, {".control\v", "A .CONTROL block"}, {".control;", "A .CONTROL block"},
      {".controlx", "A .CONTROL block"},   {".controls", "A .CONTROL block"},  {".control_", "A .CONTROL block"},
      {".CONTROL", "A .CONTROL block"},    {"  \t.Control", "A .CONTROL block"}, {"\f.control", "A .CONTROL block"},
      {"*#shell touch x", "A *# line"},     {"  *#echo", "A *# line"},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.card);
    PreparedNetlist p = PrepareNetlist(
        SplitLines(std::string("t\nR1 1 0 1k\n") + f.card + "\nshell touch x\n.endcx\nV1 1 0 1\n.TRAN 1u 1m\n.END\n"));
    EXPECT_EQ(p.lines[2].rfind("* ", 0), 0u) << p.lines[2];
    ASSERT_FALSE(p.notices.empty());
    EXPECT_TRUE(p.notices[0].error);
    EXPECT_EQ(p.notices[0].line, 3);
    EXPECT_NE(p.notices[0].text.find(f.said), std::string::npos) << p.notices[0].text;
    // Nothing the copy holds is a command for ngspice.
    for (const std::string& l : p.lines) {
      EXPECT_EQ(sim::NgspiceCommandLine(l), sim::CommandLine::kNone) << l;
      EXPECT_EQ(l.find('\r'), std::string::npos);
    }
    EXPECT_EQ(p.lines[5], "V1 1 0 1");  // the block ended at ".endcx" (a *# line is one line)
  }
  // The suite's own system line stays a comment without a word.
  EXPECT_TRUE(PrepareNetlist(SplitLines("t\n*#SYSINFO: Linux\n.END\n")).notices.empty());
  // A block that never ends takes the rest of the netlist.
  PreparedNetlist open = PrepareNetlist(SplitLines("t\n.control_\nshell touch x\nR1 1 0 1\n.END\n"));
  for (std::size_t i = 1; i < open.lines.size() - 1; ++i) EXPECT_EQ(open.lines[i].rfind("* ", 0), 0u) << open.lines[i];
}

// A .FOUR card becomes ngspice's fourier command word by word: a word that is no number or plain
// output name is reported and nothing of the card reaches the command language.
TEST(PrepareTest, FourierCommandsAreBuiltOnlyFromCheckedWords) {
  const char* bad[] = {".FOUR 1k V(out) `touch x`", ".FOUR `touch x` V(out)", ".FOUR 1k V(out);shell", ".FOUR 1k $x",
                       ".FOUR 1k V(out)>f", ".FOUR 1k 'V(out)'", ".FOUR 1k V(a b)", ".FOUR 1k {x}"};
  for (const char* card : bad) {
    SCOPED_TRACE(card);
    PreparedNetlist p = PrepareNetlist(SplitLines(std::string("t\nV1 1 0 SIN(0 1 1k)\n.TRAN 1u 1m\n") + card + "\n.END\n"));
    ASSERT_EQ(p.notices.size(), 1u);
    EXPECT_TRUE(p.notices[0].error);
    EXPECT_EQ(p.notices[0].line, 4);
    for (const std::string& l : p.lines) EXPECT_NE(l.rfind("fourier", 0), 0u) << l;
  }
  for (const char* good : {"1k", "1.5MEG", "2e3", "+1e-3Hz"}) EXPECT_TRUE(sim::PlainNumber(good)) << good;
  for (const char* word : {"k1", "", "1k;", "`1`", "1$f", "1k(2)"}) EXPECT_FALSE(sim::PlainNumber(word)) << word;
  for (const char* good : {"V(out)", "V(a,b)", "I(V1)", "VM(x1.n2)", "out"}) EXPECT_TRUE(sim::PlainOutputWord(good)) << good;
}

// .MEAS cards are the user's: ngspice measures them in the run with the netlist's parameters at
// hand, and reports those it refuses. The copy keeps them as written, characters and all: ngspice
// reads them as cards, never as commands.
TEST(PrepareTest, MeasureCardsStayInTheCopy) {
  std::vector<std::string> netlist = SplitLines(
      "m\n.param vp=2\nR1 1 0 1k\n.MEAS TRAN tr TRIG V(OUT) VAL='vp/2' RISE=1\n+ TARG V(OUT) VAL=0.9 RISE=1\n"
      ".measure ac g1 find vdb(out) at=100\n.MEAS TRAN x FIND V(1) AT=1m > /tmp/out\n.meas tran y param='x < 1 ? 1 : 0'\n"
      ".MEAS NOISE n FIND onoise_spectrum AT=1k\n.TRAN 1u 1m\n.END\n");
  PreparedNetlist p = PrepareNetlist(netlist);
  EXPECT_EQ(p.lines, netlist);
  EXPECT_TRUE(p.notices.empty());
}

// ngspice takes the text of a .title card (the last one) for the title line, and a title beginning
// "*ng_script" makes it read every line of the netlist as a command: such a netlist is not run at
// all, wherever the card stands. Titles that are no script leave the netlist a circuit.
TEST(PrepareTest, ATitleThatMakesTheNetlistCommandsIsFoundAsNgspiceFindsIt) {
  struct Form {
    const char* text;
    int line;  // the line the error follows; 0: no script
  };
  const Form forms[] = {
      {"RC test\n.title *ng_script\necho LEAKED\nV1 1 0 1\n.END\n", 2},
      {"RC\n.title harmless\nV1 1 0 1\n.title *ng_script\n.END\n", 4},
      {"RC\n.title *ng_script\nV1 1 0 1\n.title harmless\n.END\n", 2},
      {"RC\n  \t.TITLE\t  *NG_SCRIPT more\nV1 1 0 1\n.END\n", 2},
      {"RC\n.titles\r*Ng_Script\nV1 1 0 1\n.END\n", 2},
      {"RC\nV1 1 0 1\n.END\n.title *ng_script\n", 4},
      {"RC\nV1 1 0 1\n.control\n.title *ng_script\n.endc\n.END\n", 4},
      {"*ng_script\necho LEAKED\n.END\n", 1},
      {" *NG_SCRIPT\necho LEAKED\n.END\n", 1},
      {".title *ng_script\necho LEAKED\n.END\n", 1},
      {"RC\n.title ng_script\nV1 1 0 1\n.END\n", 0},
      {"RC\n.title x *ng_script\nV1 1 0 1\n.END\n", 0},
      {"RC\n* .title *ng_script\nV1 1 0 1\n.END\n", 0},
      {"RC\n.title*ng_script\nV1 1 0 1\n.END\n", 0},
      {"RC ng_script\nV1 1 0 1\n.END\n", 0},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.text);
    PreparedNetlist p = PrepareNetlist(SplitLines(f.text));
    EXPECT_EQ(p.script, f.line != 0);
    int errors = 0;
    for (const Notice& n : p.notices) {
      if (n.text.find("*ng_script") == std::string::npos) continue;
      ++errors;
      EXPECT_TRUE(n.error);
      EXPECT_EQ(n.line, f.line);
      EXPECT_NE(n.text.find("was not given to ngspice"), std::string::npos) << n.text;
    }
    EXPECT_EQ(errors, f.line != 0 ? 1 : 0);
    // Whatever happens to the run, no line of the copy is such a title.
    for (std::size_t i = 1; i < p.lines.size(); ++i)
      EXPECT_NE(sim::NgspiceCommandLine(p.lines[i]), sim::CommandLine::kScriptTitle) << p.lines[i];
  }
}

// ngspice reads at most a few thousand bytes of the first line as the title and the rest as a line
// of its own, where a block of commands would open; and it reads nothing from a line beginning "@"
// on, where the bridge's own commands would never be read.
TEST(PrepareTest, TheLinesNgspiceSplitsOrStopsAtAreReadAsItReadsThem) {
  std::string netlist = std::string(5000, 'T') + ".control\necho LEAKED\n.endc\nV1 1 0 1\nR1 1 0 1k\n.OP\n.END\n";
  PreparedNetlist p = PrepareNetlist(SplitLines(netlist));
  EXPECT_EQ(p.lines[0], std::string(sim::kTitleBytes, 'T'));
  ASSERT_FALSE(p.notices.empty());
  EXPECT_EQ(p.notices[0].line, 1);
  EXPECT_NE(p.notices[0].text.find("The title line is longer"), std::string::npos) << p.notices[0].text;
  // The copy ngspice gets never holds a longer first line, whatever was written into it since.
  p.lines[0] = ".include \"" + std::string(6000, 'x') + "\"";
  std::string copy = sim::NetlistCopy(p, {"/run/bias.raw", "/run"});
  EXPECT_LE(copy.find('\n'), sim::kTitleBytes);

  PreparedNetlist stop = PrepareNetlist(SplitLines("t\nV1 1 0 1\nR1 1 0 1k\n.OP\n  @ stop\nR2 1 0 1k\n.END\n"));
  EXPECT_EQ(stop.lines, (std::vector<std::string>{"t", "V1 1 0 1", "R1 1 0 1k", ".OP", "*   @ stop", "* R2 1 0 1k",
                                                  "* .END", ".end"}));
  EXPECT_EQ(stop.commandsAt, 4u);  // before the line where ngspice stops reading
  ASSERT_EQ(stop.notices.size(), 1u);
  EXPECT_EQ(stop.notices[0].line, 5);
  EXPECT_FALSE(stop.notices[0].error);
}

// A block of commands is one card for the bridge as for ngspice: after the end too it gets its one
// error line, and nothing inside it is read as a card ("unset" is no digital part).
TEST(PrepareTest, ARefusedBlockIsOneErrorAndNoCards) {
  struct Form {
    const char* text;
    int line;  // the .control line
    int last;  // the block's last line
  };
  const Form forms[] = {
      {"after end\nr1 1 0 1k\nv1 1 0 1\n.op\n.end\n\n.control\necho HELLO\nshell ls\n.endc\n", 7, 10},
      {"control with unset\nv1 1 0 dc 1\nr1 1 0 1k\n.op\n.control\nunset ngdebug\nrun\nU1 BUF\n.endc\n.end\n", 5, 9},
      {"t\nv1 1 0 dc 1\nr1 1 0 1k\n.op\n.end\n.control\nunset ngdebug\nE1 1 0 MULTIPLY 2\n", 6, 8},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.text);
    std::vector<std::string> netlist = SplitLines(f.text);
    PreparedNetlist p = PrepareNetlist(netlist);
    ASSERT_EQ(p.notices.size(), 1u) << p.notices.back().text;
    EXPECT_TRUE(p.notices[0].error);
    EXPECT_EQ(p.notices[0].line, f.line);
    EXPECT_EQ(p.notices[0].text.rfind("A .CONTROL block", 0), 0u) << p.notices[0].text;
    for (int i = f.line - 1; i < f.last; ++i) EXPECT_EQ(p.lines[i], "* " + netlist[i]);
    EXPECT_TRUE(p.devices.size() == 2u) << p.devices.size();  // v1 and r1, nothing of the block
  }
}

}  // namespace
