// After a run from the editor: the bias file the suite's simulator leaves is what ngspice computes
// for the operating point, the meter's texts show it to their digits, and the post-simulation
// choice, the bias probe and the bias display work in the real editor; the waveform probe plots
// what a click picks in the editor's own waveform window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testkit.h"
#include "probe/biasdata.h"
#include "probe/biasmeter.h"
#include "programrun.h"

namespace fs = std::filesystem;

namespace {

using programrun::ReadFile;
using programrun::WaitForText;

class ProbeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    const char* src = std::getenv("ORVANTIS_SOURCE_DIR");
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
    source_ = src != nullptr ? src : ".";
    char folder[] = "/tmp/probeXXXXXX";
    dir_ = mkdtemp(folder);
    for (const char* f : {"config", "bus", "work"}) fs::create_directories(dir_ / f);
    fs::permissions(dir_ / "bus", fs::perms::owner_all, fs::perm_options::replace);
    document_ = dir_ / "work" / "amp.qvc";
    fs::copy_file(source_ + "/programs/DrelmoEdX/tests/fixtures/amp.qvc", document_);
    plat::testkit::SetHook([](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "box") return "IDOK";
      return std::nullopt;
    });
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    StopEditor();
    FreeBiasData();
    if (std::getenv("KEEP_PROBE_TEST") == nullptr) fs::remove_all(dir_);
  }

  // Starts the editor on the document with a script; returns at once.
  void StartEditor(const std::string& script) {
    std::ofstream(dir_ / "script.txt") << script;
    fs::remove(dir_ / "transcript.txt");
    const fs::path out = dir_ / "editor.txt";
    editor_ = programrun::StartProcess({bin_ + "/DrelmoEdX", document_.string()},
                                       programrun::ScriptedEnvironment(bin_, dir_), dir_ / "work", out, out);
  }
  // Waits for the editor to end by itself; false (and it is stopped) when it did not.
  bool WaitForEditor(int seconds) {
    if (!programrun::WaitForEnd(editor_, seconds)) return false;
    editor_ = 0;
    return true;
  }
  void StopEditor() {
    if (editor_ <= 0) return;
    ::kill(editor_, SIGTERM);
    ::waitpid(editor_, nullptr, 0);
    editor_ = 0;
  }
  fs::path Beside(const char* extension) const { return dir_ / "work" / (std::string("amp") + extension); }

  // ngspice's own operating point of the netlist the editor wrote: every value "print all" and
  // the device queries give, by their ngspice names.
  std::map<std::string, double> NgspiceOperatingPoint() {
    std::istringstream netlist(ReadFile(Beside(".CIR")));
    std::ofstream deck(dir_ / "op.cir");
    for (std::string line; std::getline(netlist, line);) {
      std::string upper = line;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper.rfind(".TRAN", 0) == 0 || upper.rfind(".OPTION", 0) == 0 || upper.rfind(".SAVE", 0) == 0 ||
          upper.rfind(".OP", 0) == 0 || upper.rfind(".END", 0) == 0 || upper.rfind("#", 0) == 0 ||
          upper.rfind("*#", 0) == 0)
        continue;
      deck << line << "\n";
    }
    deck << ".control\nop\nprint all\nprint @q1[ic] @q1[ib] @q1[ie] @rc[i] @rb1[i] @re[i]\n.endc\n.end\n";
    deck.close();
    const std::string command = "cd '" + dir_.string() + "' && ngspice -b op.cir > op.txt 2>&1";
    (void)std::system(command.c_str());  // ngspice -b ends with 1 after a control block; its values are checked below
    std::map<std::string, double> values;
    const std::regex line(R"(^\s*(\S+)\s*=\s*([-+0-9.eE]+)\s*$)");
    std::istringstream out(ReadFile(dir_ / "op.txt"));
    for (std::string l; std::getline(out, l);) {
      std::smatch m;
      if (std::regex_match(l, m, line)) values[m[1]] = std::stod(m[2]);
    }
    return values;
  }

  std::string bin_, source_;
  fs::path dir_, document_;
  pid_t editor_ = 0;
};

std::string Shown(double value, const char* unit) {
  char text[32];
  FormatBiasValue(value, 6, unit, text, sizeof text);
  return text;
}

// The meter's 6 digits agree with ngspice's 7 printed digits: the text is the value rounded,
// where a value printed on a rounding boundary may round either way.
::testing::AssertionResult ShowsAsNgspice(const std::string& shown, double printed, const char* unit) {
  for (double nudge : {0.0, 5e-7, -5e-7})
    if (shown == Shown(printed * (1 + nudge), unit)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << shown << " is not " << Shown(printed, unit) << " (ngspice " << printed << ")";
}

TEST_F(ProbeRunTest, TheAmplifiersOperatingPointReachesTheMeterAsNgspicePrintsIt) {
  // F9, then the post-simulation choice "Probe DC operating point bias" opens the meter.
  StartEditor("answer dialog POSTSIM_OPTS_DLG press 346\nkey DRELMOED F9\n");
  ASSERT_TRUE(WaitForText(dir_ / "transcript.txt", "dialog|POSTSIM_OPTS_DLG|3", 90))
      << ReadFile(dir_ / "transcript.txt") << ReadFile(dir_ / "editor.txt");
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt").find("box|"), std::string::npos) << ReadFile(dir_ / "transcript.txt");
  StopEditor();

  ASSERT_EQ(LoadBiasFileFrom(Beside(".OPB").c_str()), 1);
  const std::map<std::string, double> op = NgspiceOperatingPoint();
  ASSERT_TRUE(op.count("out") && op.count("@q1[ic]")) << ReadFile(dir_ / "op.txt");
  // Node voltages as the meter shows them (6 digits).
  for (const char* node : {"out", "1", "2", "3"}) {
    SCOPED_TRACE(node);
    ASSERT_NE(FindBiasNode(node), nullptr);
    EXPECT_GE(FillBiasMeterTexts(1, node, "", -1), 1);
    // ngspice prints a named node by its name, a numbered one as v(n).
    const std::string key = op.count(node) ? node : "v(" + std::string(node) + ")";
    ASSERT_EQ(op.count(key), 1u) << ReadFile(dir_ / "op.txt");
    EXPECT_TRUE(ShowsAsNgspice(gBiasMeterTexts.nodeVoltage, op.at(key), "V"));
  }
  // The collector pin of Q1: the collector current, VCE and the collector's node.
  EXPECT_EQ(FillBiasMeterTexts(2, "OUT", "Q1", 0), 3);
  EXPECT_TRUE(ShowsAsNgspice(gBiasMeterTexts.deviceCurrent, op.at("@q1[ic]"), "A"));
  EXPECT_STREQ(BiasCurrentLabel("Q1", 0), "IC");
  EXPECT_EQ(FillBiasMeterTexts(2, "", "Q1", 1), 2);
  EXPECT_TRUE(ShowsAsNgspice(gBiasMeterTexts.deviceCurrent, op.at("@q1[ib]"), "A"));
  // A resistor's current.
  EXPECT_EQ(FillBiasMeterTexts(2, "", "RC", -1), 2);
  EXPECT_TRUE(ShowsAsNgspice(gBiasMeterTexts.deviceCurrent, op.at("@rc[i]"), "A"));
}


// The same bias file drawn on the sheet and probed with the meter in the real editor; then a bias
// file of another circuit, and none at all. Clicks are in sheet pixels, which are world units at
// the document's zoom: the OUT wire runs from (296, 232) to (344, 232), Q1's collector pin from
// (296, 232) down to (296, 240).
TEST_F(ProbeRunTest, TheBiasDisplayAndMeterInTheEditorAndTheirBadInput) {
  const std::string grab = (dir_ / "bias.png").string();
  StartEditor("answer dialog POSTSIM_OPTS_DLG press IDCANCEL\nkey DRELMOED F9\n");
  ASSERT_TRUE(WaitForText(dir_ / "transcript.txt", "dialog|POSTSIM_OPTS_DLG|0", 90)) << ReadFile(dir_ / "editor.txt");
  StopEditor();
  ASSERT_TRUE(fs::exists(Beside(".OPB")));

  StartEditor("command DRELMOED 177\ncommand DRELMOED 179\nidle\ngrab ONET_SHEET_CHILD " + grab +
              "\ncommand DRELMOED 216\nclick ONET_SHEET_CHILD 330 232\nclick ONET_SHEET_CHILD 296 238\n"
              "click ONET_SHEET_CHILD 700 600\nidle\nclose DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(60)) << ReadFile(dir_ / "editor.txt");
  // Every click found its values: no box; a click on empty sheet only beeps.
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"), "") << ReadFile(dir_ / "editor.txt");
  // The sheet with node voltages and device currents (kept with KEEP_PROBE_TEST=1 to look at).
  EXPECT_GT(fs::file_size(grab), 0u);

  // A bias file of another circuit: its node and device are not on this sheet.
  std::string other;
  auto put = [&other](std::int32_t v) { other.append(reinterpret_cast<const char*>(&v), 4); };
  auto field = [&other](const std::string& t, size_t n) { other += t + std::string(n - t.size(), ' '); };
  const float volts = 1.5f;
  put(300), field("", 24), field("", 16), field("", 8), field("other", 64), put(64), put(1), put(0), put(0), put(0);
  field("N99", 64), other.append(reinterpret_cast<const char*>(&volts), 4);
  std::ofstream(Beside(".OPB"), std::ios::binary) << other;
  StartEditor("command DRELMOED 177\nidle\ncommand DRELMOED 216\nclick ONET_SHEET_CHILD 330 232\nidle\nclose DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(60)) << ReadFile(dir_ / "editor.txt");
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"), "box|Orvantis Schematic|Probe DC OP circuit data not available|IDOK|default\n");

  // No bias file: the display and the probe say so once; the meter does not open.
  fs::remove(Beside(".OPB"));
  StartEditor("command DRELMOED 216\nidle\nclose DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(60)) << ReadFile(dir_ / "editor.txt");
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"),
            "box|Orvantis Schematic|Circuit OP bias data not available\\nRun .OP, .TRAN or .AC simulation first|IDOK|default\n");
}

// A text of the sheet as a grab shows it: what it is and its pixel rectangle.
struct SheetText {
  const char* what;
  int x1, y1, x2, y2;
};

// Each text is where the test looks (ink in the grab before) and no pixel of it changed after.
template <size_t N>
void ExpectTextsUnchanged(const std::vector<COLORREF>& before, const std::vector<COLORREF>& after, int width,
                          const SheetText (&texts)[N]) {
  for (const SheetText& t : texts) {
    SCOPED_TRACE(t.what);
    int ink = 0, covered = 0;
    for (int y = t.y1; y < t.y2; ++y)
      for (int x = t.x1; x < t.x2; ++x) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        if (before[at] != RGB(255, 255, 255) && before[at] != RGB(192, 192, 192)) ++ink;
        if (before[at] != after[at]) ++covered;
      }
    EXPECT_GT(ink, 10);
    EXPECT_EQ(covered, 0);
  }
}

// A voltage divider of the shipped symbols with the bias file its run left: a horizontal resistor
// R1 whose reference and value stand above and below its body, the node between R1 and R2 named
// by the label OUT sitting on its wire. With the voltages, currents and power shown, every text of
// the drawing still reads as before: each pixel of the label, the references and the values is
// unchanged (at 100 % a world unit is a pixel of the sheet, whose view starts at the origin).
TEST_F(ProbeRunTest, TheBiasValuesLeaveTheLabelsAndThePartTextsReadable) {
  document_ = dir_ / "work" / "divider.qvc";
  for (const char* name : {"divider.qvc", "divider.OPB"})
    fs::copy_file(source_ + "/programs/DrelmoEdX/tests/fixtures/" + name, dir_ / "work" / name);
  const std::string off = (dir_ / "off.png").string(), on = (dir_ / "on.png").string();
  StartEditor("idle\ngrab ONET_SHEET_CHILD " + off +
              "\ncommand DRELMOED 177\ncommand DRELMOED 179\ncommand DRELMOED 182\nidle\ngrab ONET_SHEET_CHILD " + on +
              "\nclose DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(60)) << ReadFile(dir_ / "editor.txt");
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  std::vector<COLORREF> before, after;
  ASSERT_TRUE(plat::testkit::ReadPng(off, &w1, &h1, &before));
  ASSERT_TRUE(plat::testkit::ReadPng(on, &w2, &h2, &after));
  ASSERT_EQ(w1, w2);
  ASSERT_EQ(h1, h2);
  ASSERT_GT(w1, 600);
  ASSERT_GT(h1, 400);
  // The bias values are there: green (voltages, currents) and teal (power) boxes.
  int green = 0, teal = 0;
  for (COLORREF c : after) {
    green += c == RGB(0, 128, 0);
    teal += c == RGB(0, 128, 128);
  }
  EXPECT_GT(green, 500);
  EXPECT_GT(teal, 500);
  const SheetText texts[] = {{"label OUT", 392, 232, 424, 248},   {"R1", 328, 213, 348, 230}, {"R1's 1K", 328, 250, 348, 267},
                             {"R2", 492, 239, 512, 256},          {"R2's 1K", 492, 255, 512, 272},
                             {"V1", 260, 303, 280, 320},          {"V1's 5", 260, 319, 269, 336}};
  ExpectTextsUnchanged(before, after, w1, texts);
}

// A common-emitter stage of the shipped resistor and source symbols and an NPN transistor whose
// pins are named C, B and E, with the bias file its run left (ngspice's operating point of the
// stage: IC(Q1) 1.32645 mA, V(3) 5.769303 V). With voltages, currents and power shown, the pin
// names and every reference and value still read as before, and Q1's current and power stand by
// Q1: nearer to it than to any other part. Each of Q1's values is found as the pixels that change
// when the bias file does not hold it.
TEST_F(ProbeRunTest, ATransistorsBiasValuesStandByItAndLeaveThePinNamesReadable) {
  document_ = dir_ / "work" / "cestage.qvc";
  const fs::path bias = dir_ / "work" / "cestage.OPB";
  for (const char* name : {"cestage.qvc", "cestage.OPB"})
    fs::copy_file(source_ + "/programs/DrelmoEdX/tests/fixtures/" + name, dir_ / "work" / name);
  const std::string off = (dir_ / "off.png").string(), on = (dir_ / "on.png").string();
  const std::string showAll = "command DRELMOED 177\ncommand DRELMOED 179\ncommand DRELMOED 182\nidle\n";
  StartEditor("idle\ngrab ONET_SHEET_CHILD " + off + "\n" + showAll + "grab ONET_SHEET_CHILD " + on + "\nclose DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(60)) << ReadFile(dir_ / "editor.txt");
  // The bias file again with one of Q1's records (its transistor record, then its power record)
  // named after no part of the sheet: the value it gave is missing, and as it is the last of its
  // kind to be placed, the values placed before it stay where they were.
  const std::string records = ReadFile(bias);
  std::vector<size_t> names;
  for (size_t at = records.find("Q1 "); at != std::string::npos; at = records.find("Q1 ", at + 1)) names.push_back(at);
  ASSERT_EQ(names.size(), 2u);
  const std::string grabs[] = {(dir_ / "noq1current.png").string(), (dir_ / "noq1power.png").string()};
  for (size_t k = 0; k < 2; ++k) {
    std::string changed = records;
    changed[names[k] + 1] = 'X';
    std::ofstream(bias, std::ios::binary | std::ios::trunc) << changed;
    StartEditor(showAll + "grab ONET_SHEET_CHILD " + grabs[k] + "\nclose DRELMOED\n");
    ASSERT_TRUE(WaitForEditor(60)) << ReadFile(dir_ / "editor.txt");
  }

  int w = 0, h = 0;
  std::vector<COLORREF> before, after, without[2];
  ASSERT_TRUE(plat::testkit::ReadPng(off, &w, &h, &before));
  ASSERT_GT(w, 600);
  ASSERT_GT(h, 400);
  for (const auto& [path, pixels] : {std::pair{on, &after}, std::pair{grabs[0], &without[0]}, std::pair{grabs[1], &without[1]}}) {
    int w2 = 0, h2 = 0;
    ASSERT_TRUE(plat::testkit::ReadPng(path, &w2, &h2, pixels));
    ASSERT_TRUE(w2 == w && h2 == h) << path;
  }
  const SheetText texts[] = {
      {"V1", 260, 138, 279, 149},          {"V1's 12", 261, 154, 277, 165},       {"R1", 365, 130, 383, 141},
      {"R1's 47k", 365, 145, 390, 157},    {"RC", 445, 130, 466, 141},            {"RC's 4.7k", 445, 145, 474, 157},
      {"Q1's pin C", 417, 202, 427, 213},  {"Q1's pin B", 395, 226, 405, 237},    {"Q1's pin E", 418, 266, 427, 277},
      {"Q1", 449, 218, 468, 230},          {"Q1's QN", 449, 231, 470, 244},       {"R2", 365, 290, 383, 301},
      {"R2's 10k", 365, 305, 390, 317},    {"RE", 445, 290, 465, 301},            {"RE's 1k", 445, 305, 461, 317},
  };
  ExpectTextsUnchanged(before, after, w, texts);

  // Q1's current (a green box) and its power (teal): where the grabs with and without it differ.
  struct Part {
    const char* name;
    int x, y;  // the middle of its symbol
  };
  const Part parts[] = {{"V1", 240, 160}, {"R1", 352, 152}, {"R2", 352, 312}, {"RC", 432, 152}, {"RE", 432, 312}, {"Q1", 424, 240}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "Q1's current" : "Q1's power");
    const COLORREF colour = k == 0 ? RGB(0, 128, 0) : RGB(0, 128, 128);
    int n = 0, x1 = w, y1 = h, x2 = -1, y2 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        if (after[at] == without[k][at] || after[at] != colour) continue;
        ++n;
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      }
    ASSERT_GT(n, 200);  // a box of a value's size
    EXPECT_LT(x2 - x1, 120);
    EXPECT_LT(y2 - y1, 24);
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    auto distance = [&](const Part& p) { return std::hypot(cx - p.x, cy - p.y); };
    for (const Part& p : parts) EXPECT_LE(distance(parts[5]), distance(p)) << "nearer to " << p.name << " at " << cx << "," << cy;
  }
}

// The first value of the named column of a text export of the waveform window's traces ("TIME"
// and the trace names in a header line, then rows of values); NaN when the column is missing.
double FirstExportedValue(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream header(line);
    std::vector<std::string> words;
    for (std::string w; header >> w;) words.push_back(w);
    if (words.empty() || words[0] != "TIME") continue;
    std::string row;
    if (!std::getline(in, row)) break;
    std::istringstream values(row);
    std::vector<double> numbers;
    for (double v; values >> v;) numbers.push_back(v);
    for (size_t i = 1; i < words.size() && i < numbers.size(); ++i)
      if (words[i] == name) return numbers[i];
  }
  return std::nan("");
}

// Pixels of the trace colour (yellow on the black screen background) in a grab of the window.
int TracePixels(const std::string& png) {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  if (!plat::testkit::ReadPng(png, &width, &height, &pixels)) return -1;
  int n = 0;
  for (COLORREF c : pixels)
    if (GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 100) ++n;
  return n;
}

// The amplifier simulated from the editor, then probed: the post-simulation choice opens the
// waveform window; a click on the output wire plots V(OUT), a click on Q1's collector pin its
// collector current IC(Q1), each equal at time 0 to ngspice's operating point; a drag from the
// output to the base plots the voltage between them. The window takes the placement its section
// ProbeView gives, and saves its plot as a PDF file through the picture converter.
TEST_F(ProbeRunTest, TheWaveformProbePlotsTheClickedNodeAndPinInTheEditorsWaveformWindow) {
  StartEditor("answer dialog POSTSIM_OPTS_DLG press 345\nanswer dialog PROBE_WFM_DLG press IDOK\nkey DRELMOED F9\n");
  ASSERT_TRUE(WaitForText(dir_ / "transcript.txt", "dialog|PROBE_WFM_DLG|1", 90))
      << ReadFile(dir_ / "transcript.txt") << ReadFile(dir_ / "editor.txt");
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"), "dialog|POSTSIM_OPTS_DLG|2\ndialog|PROBE_WFM_DLG|1\n");
  StopEditor();
  ASSERT_TRUE(fs::exists(Beside(".SAV")));

  std::ofstream(dir_ / "config" / "ORVANTIS.INI", std::ios::app)
      << "\n[ProbeView]\nWindowShowMode=1\nWindowShowPos=0 0 800 1000\n";  // the left half of a wide screen
  const std::string d = dir_.string();
  // A link planted under the name of the PDF file in the making leads nowhere.
  programrun::WriteFile(dir_ / "victim.txt", "precious");
  fs::create_symlink(dir_ / "victim.txt", dir_ / "plot.pdf.partial");
  // A bitmap of the user's under the PDF's name with ".bmp" is not the converter's bitmap.
  programrun::WriteFile(dir_ / "plot.bmp", "the user's own bitmap");
  StartEditor("answer dialog PROBE_WFM_DLG press IDOK\nanswer dialog PROBE_WFM_OPT_DLG press IDOK\n"
              "answer file " + d + "/out.txt\nanswer file " + d + "/ic.txt\nanswer file " + d + "/pair.txt\n"
              "answer file " + d + "/plot.pdf\nanswer box PDF file saved IDOK\n"
              "command DRELMOED 215\nidle\ngrab KELVANE " + d + "/empty.png\n"
              "click ONET_SHEET_CHILD 330 232\nidle\ngrab KELVANE " + d + "/out.png\ncommand KELVANE 4102\nidle\n"
              "click ONET_SHEET_CHILD 296 238\nidle\ncommand KELVANE 4102\nidle\n"
              "drag ONET_SHEET_CHILD 330 232 272 248\nidle\ncommand KELVANE 4102\nidle\n"
              "command KELVANE 4121\nidle\nclose DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(90)) << ReadFile(dir_ / "editor.txt");
  // The collector pin has a current and a node voltage: the plot options dialog offers both and
  // keeps the current preselected.
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"),
            "dialog|PROBE_WFM_DLG|1\nfile|Save As Data File|" + d + "/out.txt\ndialog|PROBE_WFM_OPT_DLG|1\n"
            "file|Save As Data File|" + d + "/ic.txt\nfile|Save As Data File|" + d + "/pair.txt\n"
            "file|Save As PDF File|" + d + "/plot.pdf\nbox|Orvantis Schematic|" + d + "/plot.pdf\\nPDF file saved|IDOK\n")
      << ReadFile(dir_ / "editor.txt");
  EXPECT_EQ(ReadFile(dir_ / "plot.bmp"), "the user's own bitmap");

  const std::map<std::string, double> op = NgspiceOperatingPoint();
  ASSERT_TRUE(op.count("out") && op.count("v(2)") && op.count("@q1[ic]")) << ReadFile(dir_ / "op.txt");
  const double out = FirstExportedValue(ReadFile(dir_ / "out.txt"), "V(OUT)");
  EXPECT_NEAR(out, op.at("out"), 1e-4 * std::fabs(op.at("out"))) << ReadFile(dir_ / "out.txt");
  const double ic = FirstExportedValue(ReadFile(dir_ / "ic.txt"), "IC(Q1)");
  EXPECT_NEAR(ic, op.at("@q1[ic]"), 1e-4 * std::fabs(op.at("@q1[ic]"))) << ReadFile(dir_ / "ic.txt");
  // Each single-trace probe replaced the plot before it.
  EXPECT_TRUE(std::isnan(FirstExportedValue(ReadFile(dir_ / "ic.txt"), "V(OUT)")));
  const double pair = FirstExportedValue(ReadFile(dir_ / "pair.txt"), "V(OUT,2)");
  EXPECT_NEAR(pair, op.at("out") - op.at("v(2)"), 1e-4 * std::fabs(op.at("out"))) << ReadFile(dir_ / "pair.txt");

  // The grab before the first probe holds no trace; after it, the V(OUT) trace and its legend.
  EXPECT_EQ(TracePixels(d + "/empty.png"), 0);
  EXPECT_GT(TracePixels(d + "/out.png"), 300);
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  ASSERT_TRUE(plat::testkit::ReadPng(d + "/out.png", &width, &height, &pixels));
  EXPECT_EQ(width, 800);
  // Laid out like the viewer: the plot frame (green) starts right of the legend column, with the
  // Y tick labels and the rotated caption (white text) between them.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
  int frameX = width;  // the leftmost green pixel of the middle half
  for (int y = height / 4; y < 3 * height / 4; ++y)
    for (int x = 0; x < frameX; ++x)
      if (GetGValue(at(x, y)) > 90 && GetRValue(at(x, y)) < 60 && GetBValue(at(x, y)) < 60) frameX = x;
  ASSERT_GT(frameX, 200) << "the plot lies over the legend column";
  int labels = 0, caption = 0;
  for (int y = height / 4; y < 3 * height / 4; ++y) {
    for (int x = frameX - 60; x < frameX - 3; ++x) labels += GetRValue(at(x, y)) > 200 && GetBValue(at(x, y)) > 200;
    for (int x = frameX - 140; x < frameX - 60; ++x) caption += GetRValue(at(x, y)) > 200 && GetBValue(at(x, y)) > 200;
  }
  EXPECT_GT(labels, 100);
  EXPECT_GT(caption, 50);
  EXPECT_EQ(ReadFile(dir_ / "plot.pdf").rfind("%PDF", 0), 0u);
  EXPECT_EQ(ReadFile(dir_ / "victim.txt"), "precious");
  EXPECT_EQ(ReadFile(dir_ / "plot.bmp"), "the user's own bitmap");
}

// The probe window is the viewer: every dialog of the viewer's menus opens there as in the
// stand-alone viewer (cursor position and shape, status, page setup, tabulate), none fails with
// "Unable to display dialog".
TEST_F(ProbeRunTest, TheProbeWindowOpensTheViewersDialogs) {
  StartEditor("answer dialog POSTSIM_OPTS_DLG press IDCANCEL\nkey DRELMOED F9\n");
  ASSERT_TRUE(WaitForText(dir_ / "transcript.txt", "dialog|POSTSIM_OPTS_DLG|0", 90)) << ReadFile(dir_ / "editor.txt");
  StopEditor();
  const char* const dialogs[][2] = {{"4246", "KV_IDD_CURSOR_POS"}, {"4245", "KV_IDD_CURSOR_SHAPE"},
                                    {"4202", "KV_IDD_VIEW_STATUS"}, {"4108", "KV_IDD_PAGESETUP"},
                                    {"4283", "KV_IDD_TABULATE_VAR"}};
  std::string script = "answer dialog PROBE_WFM_DLG press IDOK\ncommand DRELMOED 215\nidle\n"
                       "click ONET_SHEET_CHILD 330 232\nidle\ncommand KELVANE 4240\nidle\n";
  for (const auto& d : dialogs)
    script += std::string("answer dialog ") + d[1] + " press IDCANCEL\ncommand KELVANE " + d[0] + "\nidle\n";
  StartEditor(script + "close DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(90)) << ReadFile(dir_ / "editor.txt");
  const std::string transcript = ReadFile(dir_ / "transcript.txt");
  EXPECT_EQ(transcript.rfind("dialog|PROBE_WFM_DLG|1\n", 0), 0u) << transcript;
  for (const auto& d : dialogs) EXPECT_NE(transcript.find(std::string("\ndialog|") + d[1] + "|"), std::string::npos) << d[1];
  EXPECT_EQ(transcript.find("box|"), std::string::npos) << transcript;
}

// What the probe says to bad input: a click on empty sheet only beeps; a drag to a node without a
// voltage (ground) names no waveform; a drag that ends on nothing finds no second node; and
// without waveform data the window says so and probing does not start. Between them, a second
// probe after Escape, adding traces to its plot.
TEST_F(ProbeRunTest, TheWaveformProbeOnEmptySheetMissingNodesAndMissingData) {
  StartEditor("answer dialog POSTSIM_OPTS_DLG press IDCANCEL\nkey DRELMOED F9\n");
  ASSERT_TRUE(WaitForText(dir_ / "transcript.txt", "dialog|POSTSIM_OPTS_DLG|0", 90)) << ReadFile(dir_ / "editor.txt");
  StopEditor();

  const std::string d = dir_.string();
  StartEditor("answer dialog PROBE_WFM_DLG press IDOK\nanswer dialog PROBE_WFM_DLG check 339 1; press IDOK\n"
              "answer dialog PROBE_WFM_OPT_DLG press IDOK\nanswer file " + d + "/again.txt\ncommand DRELMOED 215\nidle\n"
              "click ONET_SHEET_CHILD 700 600\nidle\ndrag ONET_SHEET_CHILD 330 232 296 300\nidle\n"
              "drag ONET_SHEET_CHILD 330 232 700 600\nidle\nkey ONET_SHEET_CHILD Escape\nidle\n"
              "click ONET_SHEET_CHILD 330 232\nidle\ncommand DRELMOED 215\nidle\nclick ONET_SHEET_CHILD 310 232\nidle\n"
              "click ONET_SHEET_CHILD 296 228\nidle\ncommand KELVANE 4102\nidle\nclose DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(90)) << ReadFile(dir_ / "editor.txt");
  // After Escape the probe has ended: the next click opens nothing. Probing again, now with
  // multiple traces, plots the OUT wire (away from its label), then adds RC's current.
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"),
            "dialog|PROBE_WFM_DLG|1\nbox|Orvantis Schematic|Probe circuit variable not found|IDOK|default\n"
            "box|Orvantis Schematic|Probe circuit second variable not found|IDOK|default\n"
            "dialog|PROBE_WFM_DLG|1\ndialog|PROBE_WFM_OPT_DLG|1\nfile|Save As Data File|" + d + "/again.txt\n")
      << ReadFile(dir_ / "editor.txt");
  const std::string again = ReadFile(dir_ / "again.txt");
  EXPECT_FALSE(std::isnan(FirstExportedValue(again, "V(OUT)"))) << again;
  EXPECT_FALSE(std::isnan(FirstExportedValue(again, "I(RC)"))) << again;

  fs::remove(Beside(".SAV"));
  StartEditor("answer box No data found IDNO\ncommand DRELMOED 215\nidle\nclick ONET_SHEET_CHILD 330 232\nidle\n"
              "close DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(90)) << ReadFile(dir_ / "editor.txt");
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"),
            "box|Kelvane|No data found in this file\\n\\nDo you want to browse .OUT file?|IDNO\n")
      << ReadFile(dir_ / "editor.txt");
}

// An AC probe asks for the form of the complex variable; the real and imaginary parts give two
// traces whose magnitude at 1 kHz is ngspice's own.
TEST_F(ProbeRunTest, AnAcProbePlotsTheChosenFormsOfTheComplexVoltage) {
  std::string document = ReadFile(document_);
  document.replace(document.find("SIN(0 10m 1k)"), 13, "SIN(0 10m 1k) AC 1");
  document.replace(document.find("</TRANSETUP>"), 12,
                   "</TRANSETUP>\n<ACSETUP>\n<STATUS value=1>\n<NPTS value=5>\n<FVALUE0 fvalue=10>\n"
                   "<FVALUE1 fvalue=100000>\n</ACSETUP>");
  std::ofstream(document_, std::ios::trunc) << document;
  StartEditor("answer dialog POSTSIM_OPTS_DLG press IDCANCEL\nkey DRELMOED F9\n");
  ASSERT_TRUE(WaitForText(dir_ / "transcript.txt", "dialog|POSTSIM_OPTS_DLG|0", 90)) << ReadFile(dir_ / "editor.txt");
  StopEditor();

  const std::string d = dir_.string();
  StartEditor("answer dialog PROBE_WFM_DLG check 330 1; press IDOK\n"
              "answer dialog PROBE_COMPLEXOPTS_DLG check 106 1; press IDOK\nanswer file " + d + "/ac.txt\n"
              "command DRELMOED 215\nidle\nclick ONET_SHEET_CHILD 310 232\nidle\ncommand KELVANE 4102\nidle\n"
              "close DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(90)) << ReadFile(dir_ / "editor.txt");
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"), "dialog|PROBE_WFM_DLG|1\ndialog|PROBE_COMPLEXOPTS_DLG|1\n"
                                               "file|Save As Data File|" + d + "/ac.txt\n");

  // The value at 1 kHz, the eleventh point of 5 points a decade from 10 Hz, of a column.
  auto at1k = [this](const std::string& name) {
    std::istringstream in(ReadFile(dir_ / "ac.txt"));
    for (std::string line; std::getline(in, line);) {
      if (line.find(name) == std::string::npos) continue;
      for (int i = 0; i <= 10 && std::getline(in, line);) {
        std::istringstream row(line);
        double f = 0, v = 0;
        if (!(row >> f >> v)) continue;
        if (i++ == 10) return std::fabs(f - 1000) < 1e-6 ? v : std::nan("");
      }
    }
    return std::nan("");
  };
  const double re = at1k("VR(OUT)"), im = at1k("VI(OUT)");
  ASSERT_FALSE(std::isnan(re) || std::isnan(im)) << ReadFile(dir_ / "ac.txt");

  std::istringstream netlist(ReadFile(Beside(".CIR")));
  std::ofstream deck(dir_ / "ac.cir");
  for (std::string line; std::getline(netlist, line);) {
    if (line.rfind(".END", 0) == 0 || line.rfind(".end", 0) == 0 || line.rfind("#", 0) == 0) continue;
    deck << line << "\n";
  }
  deck << ".control\nrun\nsetplot ac1\nlet m = vm(out)[10]\nprint m\n.endc\n.end\n";
  deck.close();
  (void)std::system(("cd '" + d + "' && ngspice -b ac.cir > ac_out.txt 2>&1").c_str());
  std::smatch m;
  const std::string printed = ReadFile(dir_ / "ac_out.txt");
  ASSERT_TRUE(std::regex_search(printed, m, std::regex(R"(\bm\s*=\s*([-+0-9.eE]+))"))) << printed;
  const double magnitude = std::stod(m[1]);
  EXPECT_GT(magnitude, 1.0);  // the amplifier has gain
  EXPECT_NEAR(std::hypot(re, im), magnitude, 1e-4 * magnitude);
}

}  // namespace
