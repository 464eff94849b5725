// The waveform viewer run as a whole in scripted mode on simulator output: ngspice raw files made
// by the test, PROBE data with digital signals and hand-written raw files. What it draws is
// compared with golden images pixel for pixel; damaged and odd input must end cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <initializer_list>
#include <set>

#include "../../../waveform/data/tests/probe_writer.h"
#include "platform/mmsystem.h"
#include "platform/scratch.h"
#include "platform/testkit.h"
#include "programrun.h"

namespace {

using namespace programrun;

// A raw file's header names the time of the run; a fixed one keeps the pictures comparable.
void FixRunDate(const fs::path& raw) {
  std::string bytes = ReadFile(raw);
  std::size_t at = bytes.find("Date: ");
  if (at == std::string::npos) return;
  std::size_t end = bytes.find('\n', at);
  bytes.replace(at, end - at, "Date: Mon Dec 14 08:00:00  2026");
  WriteFile(raw, bytes);
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<COLORREF> data;
  COLORREF At(int x, int y) const { return data[static_cast<std::size_t>(y * width + x)]; }
  int Count(COLORREF colour, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == colour;
    return n;
  }
};

class PravikXTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    source_ = source;
    // A normal window of a known size, so that the pictures are comparable.
    WriteFile(root_ / "config" / "ORVANTIS.INI", "[Kelvane]\nWindowShowMode=1\nWindowShowPos=0 0 800 600\n");
  }

  int RunViewer(const std::string& script, const std::vector<std::string>& args) {
    WriteFile(root_ / "script.txt", picks_ + script);
    fs::remove(root_ / "transcript.txt");
    return Wait(Start((bin_ / "PravikX").string(), args));
  }

  // Runs ngspice in batch mode on the deck and gives the raw file it wrote.
  fs::path Simulate(const std::string& name, const std::string& deck) {
    fs::path work = root_ / "work";
    WriteFile(work / (name + ".cir"), deck);
    std::string command = "cd '" + work.string() + "' && ngspice -b -r " + name + ".raw " + name + ".cir > " + name +
                          ".log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(work / (name + ".log"));
    FixRunDate(work / (name + ".raw"));
    return work / (name + ".raw");
  }

  // Opens the file in the viewer, grabs its window and closes it; the transcript must be clean.
  Pixels Grab(const fs::path& file, const std::string& name) {
    fs::path png = root_ / (name + ".png");
    EXPECT_EQ(RunViewer("idle\ngrab KELVANE " + png.string() + "\nclose KELVANE\n", {file.string()}), 0);
    EXPECT_EQ(Transcript().find("script|"), std::string::npos) << Transcript();
    Pixels p;
    EXPECT_TRUE(plat::testkit::ReadPng(png.string(), &p.width, &p.height, &p.data)) << png;
    return p;
  }

  void ExpectGolden(const std::string& name) {
    programrun::ExpectGolden(root_ / (name + ".png"), source_ / "programs/PravikX/tests/golden", name);
  }

  // A data file without plot requests opens the New Plot variable dialog: these rows of its
  // sorted list are picked, one by one, and plotted.
  void PickRows(std::initializer_list<int> rows) {
    picks_ = "answer dialog KV_IDD_SELVARIABLE";
    for (int r : rows) picks_ += " select 4101 " + std::to_string(r) + "; press 4109;";
    picks_ += " press IDOK\n";
  }
  // Everything in the transcript but the variable dialog's own line.
  std::string Boxes() const {
    std::string t = Transcript(), out;
    std::istringstream lines(t);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("dialog|KV_IDD_SELVARIABLE|", 0) != 0 && line.rfind("dialog|KV_IDD_COMPLEXOPTS|", 0) != 0)
        out += line + "\n";
    return out;
  }

  fs::path source_;
  std::string picks_;
};

constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kFuchsia = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

TEST_F(PravikXTest, TransientTracesShareOnePlotWithLegendAndLabels) {
  fs::path raw = Simulate("rc", "rc filter transient\nV1 in 0 PULSE(0 1 0 1u 1u 50u 100u)\nR1 in mid 1k\n"
                                "C1 mid 0 10n\nR2 mid out 1k\nC2 out 0 10n\n.tran 0.5u 300u\n.end\n");
  PickRows({2, 3, 4});  // V(IN), V(MID), V(OUT) after I(V1) and TIME
  Pixels p = Grab(raw, "transient");
  ASSERT_EQ(p.width, 800);
  // The three voltages are drawn in the first three trace colours; the frame in green.
  for (COLORREF c : {kYellow, kFuchsia, kRed}) EXPECT_GT(p.Count(c, 280, 70, 690, 270), 100);
  EXPECT_GT(p.Count(kGreen, 0, 0, p.width, p.height), 1000);
  EXPECT_TRUE(Boxes().empty()) << Transcript();
  ExpectGolden("transient");
}

// The Axis Limits dialog refuses equal limits and zooms the X axis to typed ones; the Axis
// Options dialog changes a caption. The same picture comes from the plot screen bitmap.
TEST_F(PravikXTest, AxisDialogsSetLimitsAndCaptions) {
  fs::path raw = Simulate("rc", "rc filter transient\nV1 in 0 PULSE(0 1 0 1u 1u 50u 100u)\nR1 in mid 1k\n"
                                "C1 mid 0 10n\nR2 mid out 1k\nC2 out 0 10n\n.tran 0.5u 300u\n.end\n");
  PickRows({2, 3, 4});
  fs::path png = root_ / "axislimits.png";
  std::string script =
      "answer dialog KV_IDD_AXISLIMITS set 4103 5; set 4104 5; press IDOK\n"
      "command KELVANE 4181\nidle\n"
      "answer dialog KV_IDD_AXISLIMITS set 4103 100u; set 4104 200u; set 4105 20u; press IDOK\n"
      "command KELVANE 4181\nidle\n"
      "answer dialog KV_IDD_AXISOPTIONS set 4110 Output voltage; press IDOK\n"
      "command KELVANE 4180\nidle\n";
  ASSERT_EQ(RunViewer(script + "grab KELVANE " + png.string() + "\nclose KELVANE\n", {raw.string()}), 0);
  std::string transcript = Transcript();
  EXPECT_NE(transcript.find("box|Kelvane|Invalid X axis limits specified|"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("dialog|KV_IDD_AXISLIMITS|1"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("dialog|KV_IDD_AXISOPTIONS|1"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("script|"), std::string::npos) << transcript;
  ExpectGolden("axislimits");

  // In bitmap render mode the window shows the same picture.
  fs::rename(png, root_ / "direct.png");
  ASSERT_EQ(RunViewer("command KELVANE 4222\nidle\n" + script + "grab KELVANE " + png.string() + "\nclose KELVANE\n",
                      {raw.string()}),
            0);
  ExpectGolden("axislimits");
}

// The graph mono format draws every trace in black with its dash pattern on white; a font
// chosen in the font dialog is kept in the settings.
TEST_F(PravikXTest, DisplayModesAndTheChosenFont) {
  fs::path raw = Simulate("rc", "rc filter transient\nV1 in 0 PULSE(0 1 0 1u 1u 50u 100u)\nR1 in mid 1k\n"
                                "C1 mid 0 10n\nR2 mid out 1k\nC2 out 0 10n\n.tran 0.5u 300u\n.end\n");
  PickRows({2, 3, 4});
  fs::path mono = root_ / "mono.png", white = root_ / "white.png";
  ASSERT_EQ(RunViewer("command KELVANE 4220\nidle\ngrab KELVANE " + mono.string() +
                          "\nanswer font Courier New 14\ncommand KELVANE 4203\ncommand KELVANE 4206\nidle\n"
                          "grab KELVANE " + white.string() + "\nclose KELVANE\n",
                      {raw.string()}),
            0);
  EXPECT_NE(Transcript().find("font|Font|Courier New 14"), std::string::npos) << Transcript();
  ExpectGolden("mono");
  Pixels p;
  ASSERT_TRUE(plat::testkit::ReadPng(white.string(), &p.width, &p.height, &p.data));
  EXPECT_EQ(p.At(5, p.height - 5), kWhite);
  EXPECT_GT(p.Count(RGB(0, 0, 255), 280, 70, 690, 270), 100);  // the first trace colour on paper
  std::string ini = ReadFile(root_ / "config" / "ORVANTIS.INI");
  EXPECT_NE(ini.find("LastFontName=Courier New"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DisplayMode=1"), std::string::npos) << ini;
}

TEST_F(PravikXTest, AcSweepShowsMagnitudeAndPhaseOnALogFrequencyAxis) {
  fs::path raw = Simulate("ac", "rc ladder ac sweep\nV1 in 0 DC 0 AC 1\nR1 in mid 1k\nC1 mid 0 100n\n"
                                "R2 mid out 10k\nC2 out 0 1n\n.ac dec 20 10 100meg\n.end\n");
  PickRows({2, 3, 4});  // V(IN), V(MID), V(OUT) after FREQUENCY and I(V1), in dB; V(IN) also as phase
  picks_ = "answer dialog KV_IDD_COMPLEXOPTS check 4103 1; press IDOK\n"
           "answer dialog KV_IDD_COMPLEXOPTS press IDOK\nanswer dialog KV_IDD_COMPLEXOPTS press IDOK\n" + picks_;
  Grab(raw, "ac");
  EXPECT_TRUE(Boxes().empty()) << Transcript();
  ExpectGolden("ac");
}

// A listing whose #AUTOPLOT lines ask for transient, AC and DC plots, simulated by ngspice through
// the suite's bridge: each analysis chosen in the autoplot dialog is drawn as asked.
TEST_F(PravikXTest, AutoplotRequestsOfAListingArePlotted) {
  fs::path work = root_ / "work";
  WriteFile(work / "ladder.CIR",
            "autoplot ladder\nV1 IN 0 DC 0 AC 1 PULSE 0 1 0 1N 1N 0.5M 1M\nR1 IN MID 1k\nC1 MID 0 100n\n"
            "R2 MID OUT 1k\nC2 OUT 0 100n\n.TRAN 1U 2M\n.AC DEC 20 10 1MEG\n.DC V1 0 2 0.1\n"
            "#AUTOPLOT TRAN V(IN) V(OUT) I(R1)\n#AUTOPLOT AC VDB(OUT) VDB(MID) VP(OUT)\n"
            "#AUTOPLOT DC V(OUT) V(MID)\n.END\n");
  ASSERT_EQ(Wait(Start((bin_ / "vezeZu").string(), {(work / "ladder.CIR").string(), "-batch"})), 0);
  // The listing's run date and time (its page header lines) would make every picture differ.
  std::string listing, line;
  std::istringstream lines(ReadFile(work / "ladder.OUT"));
  while (std::getline(lines, line))
    listing += (line.find("******") <= 1 ? "\f****** 12/14/26 ****** ORVSPICE 10.24a ****** 08:00:00 ******" : line) + "\n";
  WriteFile(work / "ladder.OUT", listing);
  // So do the date and time each block header of the data file carries ("mm/dd/yy    hh:mm:ss").
  std::string data = ReadFile(work / "ladder.SAV");
  for (std::size_t at = 0; at + 20 <= data.size(); ++at)
    if (data[at + 2] == '/' && data[at + 5] == '/' && data[at + 14] == ':' && data[at + 17] == ':')
      data.replace(at, 20, "12/14/26    08:00:00");
  WriteFile(work / "ladder.SAV", data);
  std::string script;
  for (const char* analysis : {"tran:4103", "acplot:4104", "dc:4102"}) {
    std::string name(analysis, std::strchr(analysis, ':'));
    script += "answer dialog KV_IDD_SELANALYSIS press " + std::string(std::strchr(analysis, ':') + 1) + "; press IDOK\n";
    if (name != "tran") script += "command KELVANE 4140\n";
    script += "idle\ngrab KELVANE " + (root_ / (name + ".png")).string() + "\n";
  }
  ASSERT_EQ(RunViewer(script + "close KELVANE\n", {(work / "ladder.OUT").string()}), 0);
  std::string transcript = Transcript();
  EXPECT_EQ(transcript.find("box|"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("script|"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("dialog|KV_IDD_SELANALYSIS|1"), std::string::npos) << transcript;
  for (const char* name : {"tran", "acplot", "dc"}) ExpectGolden(name);
}

TEST_F(PravikXTest, PoleZeroAnalysisIsPlottedInTheComplexPlane) {
  fs::path raw = Simulate("pz", "pole zero test\nV1 in 0 DC 0 AC 1\nR1 in mid 1k\nC1 mid 0 1u\nR2 mid out 1k\n"
                                "C2 out 0 100n\nC3 in out 10n\n.pz in 0 out 0 vol pz\n.end\n");
  Pixels p = Grab(raw, "polezero");
  // Poles are solid circles in the first trace colour.
  EXPECT_GT(p.Count(kYellow, 280, 70, 690, 480), 20);
  ExpectGolden("polezero");
}

// Eight quantities of different kinds and units give eight stacked plots.
TEST_F(PravikXTest, EightStackedPlots) {
  const char* names[] = {"a", "b", "P(C)", "R(D)", "C(E)", "G(F)", "FLUX(G)", "TEMP(H)"};
  const char* types[] = {"voltage", "current", "other", "other", "other", "other", "other", "other"};
  std::ostringstream raw;
  raw << "Title: eight kinds\nDate: Mon Dec 14 08:00:00  2026\nPlotname: Transient Analysis\nFlags: real\n"
      << "No. Variables: 9\nNo. Points: 41\nVariables:\n\t0\ttime\ttime\n";
  for (int i = 0; i < 8; ++i) raw << "\t" << i + 1 << "\t" << names[i] << "\t" << types[i] << "\n";
  raw << "Values:\n";
  for (int k = 0; k <= 40; ++k) {
    double t = k * 1e-3;
    raw << " " << k << "\t" << t << "\n";
    for (int i = 0; i < 8; ++i) raw << "\t" << (i + 1) * std::sin(6.283 * t * 25 * (i + 1) / 8) << "\n";
  }
  WriteFile(root_ / "work" / "eight.raw", raw.str());
  PickRows({0, 1, 2, 3, 4, 5, 7, 8});  // every row but TIME
  Grab(root_ / "work" / "eight.raw", "eight");
  EXPECT_TRUE(Boxes().empty()) << Transcript();
  ExpectGolden("eight");
}

TEST_F(PravikXTest, DigitalSignalsAreDrawnAsLevelsInBands) {
  ProbeBlock b;
  b.name = "digital";
  b.analog = {"V(CLK)"};
  b.digital = {"D(Q)", "D(EN)"};
  for (int i = 0; i <= 40; ++i) {
    double t = i * 1e-6;
    b.records.push_back({'X', t, {(i / 5) % 2 ? 5.0 : 0.0}, {}});
    signed char q = (i / 5) % 2 ? 4 : 0;
    signed char en = i < 10 ? 1 : (i < 30 ? 4 : 0);  // unknown at first
    if (i % 5 == 0 || i == 40) b.records.push_back({'D', t, {}, {q, en}});
  }
  ProbeWriter w(ProbeLayout::V3);
  w.Block(b, true);
  WriteFile(root_ / "work" / "digital.sav", w.Bytes());
  PickRows({0, 1, 2});
  Grab(root_ / "work" / "digital.sav", "digital");
  EXPECT_TRUE(Boxes().empty()) << Transcript();
  ExpectGolden("digital");
}

// The plotted traces saved through the File menu as CSV, text with headers and audio, and played:
// the CSV opens in Python's csv module, the audio file in its wave module.
TEST_F(PravikXTest, PlottedTracesAreSavedAsTablesAndAudio) {
  fs::path raw = Simulate("rc", "rc filter transient\nV1 in 0 PULSE(0 1 0 1u 1u 50u 100u)\nR1 in mid 1k\n"
                                "C1 mid 0 10n\nR2 mid out 1k\nC2 out 0 10n\n.tran 0.5u 300u\n.end\n");
  fs::path csv = root_ / "work" / "saved.csv", txt = root_ / "work" / "saved.txt", wav = root_ / "work" / "saved.wav";
  std::string script = "idle\nanswer file " + csv.string() + "\ncommand KELVANE 4129\nidle\n" +
                       "answer file " + txt.string() + "\ncommand KELVANE 4102\nidle\n" +
                       "answer file " + wav.string() + "\ncommand KELVANE 4113\nidle\n" +
                       "command KELVANE 4277\nidle\ncommand KELVANE 4278\nidle\nclose KELVANE\n";
  PickRows({2, 3, 4, 0});  // the list is sorted: I(V1), TIME, V(IN), V(MID), V(OUT)
  EXPECT_EQ(RunViewer(script, {raw.string()}), 0);
  std::string transcript = Transcript();
  EXPECT_NE(transcript.find("file|Save As CSV Text Data File|" + csv.string()), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("file|Save As Data File|" + txt.string()), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("file|Save As Audio Wave File|" + wav.string()), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("script|"), std::string::npos) << transcript;
  auto run = [](const std::string& command) {
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    char b[4096];
    while (p && std::fgets(b, sizeof b, p)) out += b;
    if (p) pclose(p);
    return out;
  };
  std::string rows = run("python3 -c \"import csv,sys\nr=list(csv.reader(open(sys.argv[1])))\nprint(r[0], len(r), "
                         "all(len(x) == len(r[0]) for x in r[1:-1]), float(r[1][0]), float(r[-2][0]))\" '" +
                         csv.string() + "'");
  EXPECT_EQ(rows.substr(0, rows.find(']') + 1), "['TIME', 'V(IN)', 'V(MID)', 'V(OUT)', 'I(V1)']") << rows;
  EXPECT_NE(rows.find("True 0.0 0.0003"), std::string::npos) << rows;
  std::string text = ReadFile(txt);
  for (const char* header : {"\n\nTIME                  V(IN)", "\n\nTIME                  V(MID)"})
    EXPECT_NE(text.find(header), std::string::npos) << text.substr(0, 400);
  std::string wave = run("python3 -c \"import wave,sys\nw=wave.open(sys.argv[1])\nprint(w.getnchannels(), "
                         "w.getsampwidth(), w.getframerate(), w.getnframes())\" '" + wav.string() + "'");
  EXPECT_EQ(wave, "1 1 22000 7\n") << wave;  // 300 us at 22000 samples per second
  // Playing: the trace is written to the play file, the viewer's own (never in the current folder);
  // without a sound output the command says so.
  EXPECT_FALSE(fs::exists(root_ / "work" / "KV$TRACE$PLAY.TMP.WAV"));
  bool noSound = transcript.find("No sound device available: the wavefile cannot be played") != std::string::npos;
  EXPECT_EQ(noSound, !SoundDeviceAvailable()) << transcript;
}

TEST_F(PravikXTest, DamagedAndOddFilesEndCleanly) {
  fs::path work = root_ / "work";
  WriteFile(work / "empty.raw", "");
  WriteFile(work / "truncated.raw",
            "Title: t\nDate: x\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: 100\n"
            "Variables:\n\t0\ttime\ttime\n\t1\tout\tvoltage\nBinary:\n\x01\x02\x03");
  WriteFile(work / "wrong.raw", "\x89PNG\r\n\x1a\n this is a picture, not simulator output\n");
  WriteFile(work / "listing.out", "nothing here but words\n");
  // NaN, infinite and huge values, an X that runs backwards, and an AC sweep through 0 Hz on a
  // log axis (zero and negative frequencies are left out).
  std::ostringstream odd;
  odd << "Title: odd values\nDate: x\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 3\n"
      << "No. Points: 6\nVariables:\n\t0\ttime\ttime\n\t1\tout\tvoltage\n\t2\tback\tvoltage\nValues:\n";
  const char* values[6][3] = {{"5", "1", "0"},    {"4", "nan", "1"},    {"3", "inf", "2"},
                              {"2", "1e300", "3"}, {"1", "-1e300", "4"}, {"0", "2", "5"}};
  for (int k = 0; k < 6; ++k) odd << " " << k << "\t" << values[k][0] << "\n\t" << values[k][1] << "\n\t" << values[k][2] << "\n";
  WriteFile(work / "odd.raw", odd.str());
  std::ostringstream ac;
  ac << "Title: ac through zero\nDate: x\nPlotname: AC Analysis\nFlags: complex\nNo. Variables: 2\n"
     << "No. Points: 5\nVariables:\n\t0\tfrequency\tfrequency\n\t1\tout\tvoltage\nValues:\n";
  const double freqs[] = {-10, 0, 10, 100, 1000};
  for (int k = 0; k < 5; ++k) ac << " " << k << "\t" << freqs[k] << ",0\n\t" << 1.0 / (k + 1) << ",0.1\n";
  WriteFile(work / "ac0.raw", ac.str());
  // Each file and the one message it gives (none where empty). A file that holds no points is
  // refused by name, not opened as a blank plot.
  const std::pair<const char*, const char*> cases[] = {
      {"empty.raw", "empty.raw\\nis empty: it holds no data points"},
      {"truncated.raw", "Error reading SPICE3 RAW data file"},
      {"wrong.raw", "wrong.raw\\nno Values: or Binary: section: the file holds no points"},
      {"listing.out", "Unknown SPICE output file type"},
      {"odd.raw", "Plot data contains out of range (>1E100) values"},
      {"ac0.raw", ""},
      {"missing.raw", "Cannot open SPICE3 RAW data file"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    picks_.clear();
    if (std::string(file) == "odd.raw") PickRows({0, 1, 2});
    if (std::string(file) == "ac0.raw") {
      PickRows({1});  // OUT after FREQUENCY, in dB
      picks_ = "answer dialog KV_IDD_COMPLEXOPTS press IDOK\n" + picks_;
    }
    fs::path png = root_ / (std::string(file) + ".png");
    EXPECT_EQ(RunViewer("idle\ngrab KELVANE " + png.string() + "\nclose KELVANE\n", {(work / file).string()}), 0)
        << Transcript();
    std::string transcript = Transcript();
    EXPECT_EQ(transcript.find("script|"), std::string::npos) << transcript;
    std::size_t boxes = 0;
    transcript = Boxes();
    for (std::size_t at = transcript.find("box|"); at != std::string::npos; at = transcript.find("box|", at + 1)) ++boxes;
    // The odd values also tell, as the file is read, of the NaN and the infinity and where the
    // first lies.
    const bool odd = std::string(file) == "odd.raw";
    EXPECT_EQ(boxes, odd ? 2u : message[0] ? 1u : 0u) << transcript;
    if (message[0]) {
      EXPECT_NE(transcript.find(message), std::string::npos) << transcript;
    }
    if (odd) {
      EXPECT_NE(transcript.find("contains 2 invalid or out of range numbers\\nthe first at line 16, point 1, variable "
                                "V(OUT): \"nan\""),
                std::string::npos)
          << transcript;
    }
    Pixels p;
    ASSERT_TRUE(plat::testkit::ReadPng(png.string(), &p.width, &p.height, &p.data));
    // The sweep through 0 Hz is drawn on a log axis from 10 Hz: its trace is there.
    if (std::string(file) == "ac0.raw") {
      EXPECT_GT(p.Count(kYellow, 280, 70, 690, 480), 100);
    }
  }
}

TEST_F(PravikXTest, SettingsAreWrittenOnExitAndTheSuiteHearsTheEnd) {
  pid_t listener = Start((bin_ / "orvbus").string(), {"listen", "QV_TASKDONENOTIFY", "--count", "1", "--timeout", "60"},
                         root_ / "heard.txt", root_ / "listener.txt");
  ASSERT_TRUE(WaitForText(root_ / "listener.txt", "ready"));
  WriteFile(root_ / "config" / "ORVANTIS.INI",
            "[Kelvane]\nWindowShowMode=1\nWindowShowPos=10 20 810 620\nDisplayMode=2\nPrinterFontRatio=500\n"
            "LastUserExpression1=V(1)*2\nLastUserExpression3=V(2)\nFmtGridMode=1\n");
  // White background and the two surplus file names: one warning.
  EXPECT_EQ(RunViewer("idle\nclose KELVANE\n", {"-SHOWMAX", "-x", "a.raw", "b.raw", "c.raw"}), 0);
  EXPECT_EQ(Wait(listener, 30), 0);
  EXPECT_NE(ReadFile(root_ / "heard.txt").find("QV_TASKDONENOTIFY 300 0"), std::string::npos);
  std::string transcript = Transcript();
  std::size_t first = transcript.find("Invalid command line option(s) ignored");
  EXPECT_NE(first, std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("Invalid command line", first + 1), std::string::npos) << transcript;

  std::string ini = ReadFile(root_ / "config" / "ORVANTIS.INI");
  for (const char* key : {"DisplayMode=1", "FmtGridMode=1", "LastUserExpression1=V(1)*2", "LastUserExpression2=V(2)",
                          "WindowShowMode=1", "WindowShowPos=", "LastFontName=DEFAULT", "PlotArea=0",
                          "EMFMetaFileW=15000", "AutoCloseOption=1"})
    EXPECT_NE(ini.find(key), std::string::npos) << key << "\n" << ini;

  // A batch run loads and closes at once, leaving the other keys as they were.
  fs::path raw = Simulate("batch", "batch\nV1 1 0 DC 1\nR1 1 0 1k\n.tran 1u 10u\n.end\n");
  WriteFile(root_ / "config" / "ORVANTIS.INI", "[Kelvane]\nWindowShowMode=1\nWindowShowPos=0 0 640 480\nFmtPlotDir=7\n");
  EXPECT_EQ(RunViewer("", {"-batch", raw.string()}), 0);
  ini = ReadFile(root_ / "config" / "ORVANTIS.INI");
  EXPECT_NE(ini.find("FmtPlotDir=7"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("LastSessionFile"), std::string::npos) << ini;
}

TEST_F(PravikXTest, HelpAboutLauncherJobsAndANewSimulation) {
  // F1 and Help > Kelvane open the help document through the desktop; About shows its dialog.
  const fs::path openLog = InstallHelpAndOpener();
  EXPECT_EQ(RunViewer("key KELVANE F1\ncommand KELVANE 4301\ncommand KELVANE 4300\nidle\nclose KELVANE\n", {}), 0);
  extraEnv_.pop_back();
  ExpectHelpTopicsOpened(openLog, {"PRAVIKX.html#contents", "PRAVIKX.html#contents"});
  EXPECT_NE(Transcript().find("dialog|KV_IDD_ABOUTBOX|"), std::string::npos) << Transcript();

  // Started for a job of the suite with nothing to show, the viewer closes at once.
  EXPECT_EQ(RunViewer("", {"-qvs"}), 0);
  // A new simulation closes a viewer with its auto-close option set.
  EXPECT_EQ(RunViewer("post KELVANE QVM_SIMULATION 1 0\nidle\n", {}), 0);
}

// A viewer keeps scratch copies of the data beside it. Ended by a signal of the session (a logout's
// SIGTERM, a closed terminal's SIGHUP, Ctrl+C) it removes them as a normal end does; copies that a
// viewer killed outright left behind are swept by the next viewer that works in that folder, while
// those of a viewer still running are never touched.
TEST_F(PravikXTest, ScratchFilesGoWithTheViewerAndThoseOfDeadViewersAreSwept) {
  fs::path raw = Simulate("rc", "rc\nV1 in 0 PULSE(0 1 0 1u 1u 50u 100u)\nR1 in out 1k\nC1 out 0 10n\n"
                                ".tran 0.5u 300u\n.end\n");
  const fs::path work = raw.parent_path();
  auto scratch = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("KVW", 0) == 0) names.insert(name);
    }
    return names;
  };
  // Aged, so that only the lock tells a living viewer's file from a dead one's.
  auto age = [&] {
    for (const std::string& name : scratch())
      fs::last_write_time(work / name, fs::file_time_type::clock::now() - std::chrono::minutes(10));
  };
  // The viewer makes its copies one after the other while it reads the file; the set is taken
  // once the file is read and shown, as ageing a copy made and not yet locked would hand it to the
  // sweep. The picture it then grabs tells that moment; after it the viewer waits, as one on a
  // desktop does.
  const fs::path shown = root_ / "shown.png";
  WriteFile(root_ / "script.txt", "idle\ngrab KELVANE " + shown.string() + "\n");
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove(shown);
    const pid_t viewer = Start((bin_ / "PravikX").string(), {raw.string()});
    Pixels picture;
    ASSERT_TRUE(WaitUntil([&] { return plat::testkit::ReadPng(shown.string(), &picture.width, &picture.height, &picture.data); }, 60));
    const std::set<std::string> made = scratch();
    ASSERT_FALSE(made.empty());
    age();
    EXPECT_EQ(plat::scratch::SweepDead(work.c_str(), "KVW", ".TMP"), 0);  // the viewer lives
    EXPECT_EQ(scratch(), made);
    ASSERT_EQ(kill(viewer, signal), 0);
    EXPECT_EQ(Wait(viewer, 60), 128 + signal);
    EXPECT_TRUE(scratch().empty()) << *scratch().begin();
  }

  // Killed outright: its files stay, until the next viewer on that folder.
  const pid_t killed = Start((bin_ / "PravikX").string(), {raw.string()});
  ASSERT_TRUE(WaitUntil([&] { return !scratch().empty(); }, 60));
  ASSERT_EQ(kill(killed, SIGKILL), 0);
  Wait(killed, 60);
  const std::set<std::string> left = scratch();
  ASSERT_FALSE(left.empty());
  age();
  WriteFile(root_ / "script.txt", "idle\nclose KELVANE\n");
  EXPECT_EQ(Wait(Start((bin_ / "PravikX").string(), {raw.string()}), 60), 0);
  EXPECT_TRUE(scratch().empty()) << *scratch().begin();
}

}  // namespace
