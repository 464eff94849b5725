// The viewer's settings: ranges and fallbacks of the keys read, the keys written at exit read
// back equal, a damaged file, and the plot font keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/store.h"
#include "platform/testkit.h"
#include "viewer/axes.h"
#include "viewer/commands.h"
#include "platform/winuser.h"
#include "viewer/fonts.h"
#include "viewer/outputs.h"
#include "viewer/plots.h"
#include "viewer/render.h"
#include "viewer/settings.h"
#include "viewer/text.h"

namespace {

namespace fs = std::filesystem;

// Runs the viewer's settings through real INI files in a temporary folder and compares the globals
// they end up in. The usual path is WriteIni, then LocateIniFile, which picks the file and stores
// its path in gIniFilePath, then ReadViewerSettings, which fills the globals from it. Tests of
// saving go the other way with WriteViewerSettings, disturb the globals and read again. Message
// boxes are answered by a hook that collects their text in boxes, so a test can demand a message
// or its absence. The settings are process-wide, so tests set their own starting values where a
// leftover could mislead.
class ViewerSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test programs running side by side out of each
    // other's files.
    folder_ = fs::temp_directory_path() / ("orv-viewer-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_ / "program");
    fs::create_directories(folder_ / "config");
    // Together with gViewerFolder below, this points both places searched for ORVANTIS.INI into
    // the temporary folder, so the user's own settings are neither read nor overwritten.
    setenv("ORVANTIS_CONFIG_DIR", (folder_ / "config").c_str(), 1);
    wv::CopyText(gViewerFolder, sizeof gViewerFolder, ((folder_ / "program").string() + "/").c_str());
    // Answering each request at once keeps a message box from stopping the run. The lambda holds
    // this, so it must not outlive the fixture.
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      boxes += r.text + "\n";
      return std::string("IDOK");
    });
    InitPlotRendering();
  }
  void TearDown() override {
    // The hook goes first, because it writes to a member of the fixture that is about to be
    // destroyed.
    plat::testkit::SetHook(nullptr);
    std::error_code ignored;
    // With an error code, a folder that cannot be removed does not throw and fail the test.
    fs::remove_all(folder_, ignored);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next read. An existing file is replaced, and binary mode keeps damaged bytes as given.
  void WriteIni(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Reads whichever file LocateIniFile chose last, so that call must come first. A file that
  // cannot be opened gives an empty string.
  std::string ReadIni() {
    std::ifstream in(gIniFilePath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder_;
  std::string boxes;
};

TEST_F(ViewerSettings, TheFileBesideTheProgramWinsOverTheConfigurationFolder) {
  WriteIni(folder_ / "config" / "ORVANTIS.INI", "[Kelvane]\nFmtGridMode=0\n");
  LocateIniFile();
  EXPECT_EQ(std::string(gIniFilePath), (folder_ / "config" / "ORVANTIS.INI").string());
  WriteIni(folder_ / "program" / "ORVANTIS.INI", "[Kelvane]\nFmtGridMode=1\n");
  // The choice is made in this call, so a file that appears later counts only after another one.
  // The two files differ in FmtGridMode, which tells below which of them was read.
  LocateIniFile();
  EXPECT_EQ(std::string(gIniFilePath), (folder_ / "program" / "ORVANTIS.INI").string());
  ReadViewerSettings();
  EXPECT_EQ(gSavedPlotOptions.gridMode, 1);
}

TEST_F(ViewerSettings, RangeCheckedKeysFallBack) {
  struct Case {
    const char* text;
    // Expected values, in the order of the keys. The cases sit on both sides of the limits: the
    // font ratio is taken at 2 and 499 but not at 1 or 500, the line thickness at 20 but not 21,
    // the history at 0 and 100 but not 101, the FFT size at 2 and 29 but not 30, the sample rate
    // at 101 and 149999 but not 100 or 150000. DisplayMode=2 is read as 1, while 7 gives 0.
    int printerRatio, gridThick, historyKeep, fftN2, sampleRate, displayMode;
  } cases[] = {
      {"PrinterFontRatio=1\nPrintGridLineThick=0\nHistoryMaxKeep=101\nFFTMaxSampleSizeN2=30\nWaveFileSampleRate=100\n"
       "DisplayMode=2\n",
       75, 1, 10, 25, 22000, 1},
      {"PrinterFontRatio=500\nPrintGridLineThick=21\nHistoryMaxKeep=0\nFFTMaxSampleSizeN2=2\n"
       "WaveFileSampleRate=150000\nDisplayMode=4\n",
       75, 1, 0, 2, 22000, 4},
      {"PrinterFontRatio=2\nPrintGridLineThick=20\nHistoryMaxKeep=100\nFFTMaxSampleSizeN2=29\n"
       "WaveFileSampleRate=101\nDisplayMode=7\n",
       2, 20, 100, 29, 101, 0},
      {"PrinterFontRatio=499\nPrintGridLineThick=3\nWaveFileSampleRate=149999\n", 499, 3, 10, 25, 149999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // These are the values the table expects for a rejected or absent key. Without them the third
    // case's history of 100 could still be there in the fourth, which has no such key and expects
    // 10.
    gPrinterFontRatio = 75;
    gPrintGridLineThick = 1;
    gHistoryMaxKeep = 10;
    gFftMaxSampleSizeN2 = 25;
    gWaveFileSampleRate = 22000;
    gSavedDisplayMode = 0;
    WriteIni(folder_ / "config" / "ORVANTIS.INI", std::string("[Kelvane]\n") + c.text);
    LocateIniFile();
    ReadViewerSettings();
    EXPECT_EQ(gPrinterFontRatio, c.printerRatio);
    EXPECT_EQ(gPrintGridLineThick, c.gridThick);
    EXPECT_EQ(gHistoryMaxKeep, c.historyKeep);
    EXPECT_EQ(gFftMaxSampleSizeN2, c.fftN2);
    EXPECT_EQ(gWaveFileSampleRate, c.sampleRate);
    EXPECT_EQ(gSavedDisplayMode, c.displayMode);
  }
}

// Colour indexes and the window rectangle read from a damaged file keep their values when out of
// range, and a huge number does not overflow.
TEST_F(ViewerSettings, ColoursAndPlacementAreRangeChecked) {
  // Keys count from 1 and the arrays from 0, so ScreenTraceColor1 is element 0. The 200 and the -1
  // in the file must leave the 14 and 12 set here.
  gScreenTraceColors[0] = 14;
  gPrintTraceColors[1] = 12;
  WriteIni(folder_ / "config" / "ORVANTIS.INI",
           "[Kelvane]\nScreenTraceColor1=200\nPrintTraceColor2=-1\nScreenTraceColor2=3\n"
           "WindowShowMode=1\nWindowShowPos=0 0 99999999999 700\n");
  LocateIniFile();
  ReadViewerSettings();
  EXPECT_EQ(gScreenTraceColors[0], 14);
  EXPECT_EQ(gPrintTraceColors[1], 12);
  EXPECT_EQ(gScreenTraceColors[1], 3);  // a good value is taken
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "SETTINGS_PLACE";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "SETTINGS_PLACE", "", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  RECT before, after;
  GetWindowRect(window, &before);
  // The third number, 99999999999, is beyond a 32-bit int, whose largest value is 2147483647; the
  // window must keep its width.
  RestoreWindowPlacement(window);
  GetWindowRect(window, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  DestroyWindow(window);
  // TearDown does not restore the trace colours, so the 3 taken from the file is replaced by hand.
  gScreenTraceColors[1] = 13;
}

TEST_F(ViewerSettings, CommandsAndRecentExpressions) {
  WriteIni(folder_ / "config" / "ORVANTIS.INI",
           "[Orvantis]\nCalculatorCommand=xcalc\nPDFViewCommand=/usr/bin/viewer\n[Kelvane]\nCalculatorCommand=bc\n"
           "LastUserExpression1=V(1)\nLastUserExpression3=V(3)\n");
  LocateIniFile();
  ReadViewerSettings();
  // Both sections name a calculator, and [Kelvane] wins over [Orvantis]. The PDF command stands
  // only in [Orvantis], is still found, and comes back in quotes.
  EXPECT_STREQ(gCalculatorCommand, "bc");
  EXPECT_STREQ(gPdfViewCommand, "\"/usr/bin/viewer\"");
  // The file has expressions 1 and 3 but no 2. The gap is closed, so V(3) lands at index 1.
  ASSERT_EQ(gRecentExpressionCount, 2);
  EXPECT_STREQ(gRecentExpressions[1], "V(3)");
}

// Tools > Calculator: the configured program when the path has it, else the first desktop
// calculator there, else a message that no calculator was found (not an error code).
TEST_F(ViewerSettings, TheCalculatorIsTheConfiguredOneOrTheDesktopsOrNone) {
  // Copied into a string, since the pointer from getenv may not survive the setenv calls below.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  struct Case {
    const char* name;
    std::vector<const char*> programs;  // on the path
    const char* started;                // nullptr: none, and the message
  };
  const Case cases[] = {
      {"the configured one", {"CALC", "kcalc"}, "CALC"},
      {"the desktop's", {"galculator", "xcalc"}, "galculator"},
      {"none", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, numbered by its position in the array, so programs and marker
    // files of one case are not seen by the next.
    const fs::path bin = folder_ / (std::string("bin-") + std::to_string(&c - cases));
    fs::create_directories(bin);
    for (const char* program : c.programs) {
      const fs::path script = bin / program;
      std::ofstream(script) << "#!/bin/sh\necho started > \"" << (bin / (std::string(program) + ".ran")).string()
                            << "\"\n";
      fs::permissions(script, fs::perms::owner_all);
    }
    // The path is this one folder, so calculators installed on the machine cannot be found. It is
    // put back straight after the call, before any check.
    setenv("PATH", bin.c_str(), 1);
    wv::CopyText(gCalculatorCommand, sizeof gCalculatorCommand, "CALC");
    boxes.clear();
    const UINT r = StartCalculator();
    setenv("PATH", savedPath.c_str(), 1);
    if (c.started) {
      EXPECT_GE(r, 32u);
      EXPECT_EQ(boxes, "");
      const fs::path ran = bin / (std::string(c.started) + ".ran");
      // The program runs in its own process, so its marker may come late: wait up to 500 times 10
      // ms, 5 seconds, and stop as soon as it exists.
      for (int k = 0; k < 500 && !fs::exists(ran); ++k) usleep(10000);
      EXPECT_TRUE(fs::exists(ran)) << c.started << " was not started";
      for (const char* program : c.programs) {
        // Compares the text, not the pointers, to pick out the programs that had to be passed
        // over, such as kcalc when CALC is configured.
        if (std::strcmp(program, c.started) != 0) {
          EXPECT_FALSE(fs::exists(bin / (std::string(program) + ".ran"))) << program;
        }
      }
    } else {
      EXPECT_LT(r, 32u);
      EXPECT_NE(boxes.find("No calculator was found"), std::string::npos) << boxes;
      EXPECT_EQ(boxes.find("error code"), std::string::npos) << boxes;
    }
  }
}

// Page Setup's margins are kept across a restart: written at exit, read at the next start (and
// kept by the first print as the user's); defaults are not written, a damaged value is ignored.
TEST_F(ViewerSettings, PageSetupMarginsAreKeptAfterARestart) {
  LocateIniFile();
  ReadViewerSettings();
  // Four different values, so margins written or read in the wrong order would show.
  const double typed[4] = {0.05, 0.20, 0.15, 0.25};
  for (int k = 0; k < 4; ++k) gPageMargins[k] = typed[k];
  // Marks the margins as the user's own; after a reset to the defaults, the key is not written at
  // all.
  wv::gPageMarginsUserSet = 1;
  WriteViewerSettings();
  wv::ResetPageMargins();  // a new session starts with the defaults
  ReadViewerSettings();
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(gPageMargins[k], typed[k]) << k;
  EXPECT_EQ(wv::gPageMarginsUserSet, 1);

  wv::ResetPageMargins();
  // The file still holds the margins from the first write, so this also shows that saving the
  // defaults removes the old key.
  WriteViewerSettings();
  EXPECT_EQ(ReadIni().find("PageMargins"), std::string::npos) << ReadIni();
  // Too few numbers, a stray word at the end, a first pair that adds up to 110, and a negative
  // number. The whole line is dropped each time: the second margin stays at its default of 0.02
  // instead of taking the second number.
  for (const char* damaged : {"5 20 15", "5 20 15 x", "60 50 5 5", "5 5 -1 5"}) {
    WriteIni(gIniFilePath, std::string("[Kelvane]\nPageMargins=") + damaged + "\n");
    wv::ResetPageMargins();
    ReadViewerSettings();
    EXPECT_EQ(wv::gPageMarginsUserSet, 0) << damaged;
    EXPECT_DOUBLE_EQ(gPageMargins[1], 0.02) << damaged;
  }
}

TEST_F(ViewerSettings, KeysWrittenAtExitReadBackEqual) {
  LocateIniFile();
  ReadViewerSettings();
  gSavedPlotOptions = PlotOptions{1, 0, 1, 2, 0, 0, 1};
  gCursorStyles[0] = 3;
  gCursorStyles[1] = 4;
  gSavedDisplayMode = 3;
  gRenderMode = 1;
  gSaveTraceHistory = 1;
  gAutoRecallFormat = 1;
  gAutoCloseOption = 0;
  gMetafileSettings[1][1] = 12345;
  gRecentExpressionCount = 1;
  wv::CopyText(gRecentExpressions[0], 512, "V(OUT)/V(IN)");
  // The -1 marks a font chosen by the user; FontKeys below expects the same mark after a font is
  // restored and 0 otherwise.
  gTextMetrics.v[0] = -1;
  wv::CopyText(gPlotFont.lfFaceName, sizeof gPlotFont.lfFaceName, "Courier New");
  // The copy is taken before weight and slant are set. The test thus puts the height 20 only in
  // gUserPlotFont, and 700 and italic only in gPlotFont, yet expects all three back in gPlotFont.
  gUserPlotFont = gPlotFont;
  gUserPlotFont.lfHeight = 20;
  gPlotFont.lfWeight = 700;
  gPlotFont.lfItalic = 1;
  WriteViewerSettings();

  // Kept aside because reading the settings fills gSavedPlotOptions again.
  PlotOptions written = gSavedPlotOptions;
  InitPlotRendering();
  // Different values on purpose: if a key were not written or not read, the check below would find
  // these instead.
  gRenderMode = 0;
  gCursorStyles[0] = gCursorStyles[1] = 0;
  gSaveTraceHistory = gAutoRecallFormat = 0;
  gAutoCloseOption = 1;
  gMetafileSettings[1][1] = 15000;
  ReadViewerSettings();
  EXPECT_EQ(gSavedPlotOptions.areaShape, written.areaShape);
  EXPECT_EQ(gSavedPlotOptions.gridMode, written.gridMode);
  EXPECT_EQ(gSavedPlotOptions.labelTraces, written.labelTraces);
  EXPECT_EQ(gSavedPlotOptions.plottingMode, written.plottingMode);
  EXPECT_EQ(gSavedPlotOptions.traceInfo, written.traceInfo);
  EXPECT_EQ(gSavedPlotOptions.runInfo, written.runInfo);
  EXPECT_EQ(gCursorStyles[0], 3);
  EXPECT_EQ(gCursorStyles[1], 4);
  EXPECT_EQ(gSavedDisplayMode, 3);
  EXPECT_EQ(gRenderMode, 1);
  EXPECT_EQ(gSaveTraceHistory, 1);
  EXPECT_EQ(gAutoRecallFormat, 1);
  EXPECT_EQ(gAutoCloseOption, 0);
  EXPECT_EQ(gMetafileSettings[1][1], 12345);
  ASSERT_EQ(gRecentExpressionCount, 1);
  EXPECT_STREQ(gRecentExpressions[0], "V(OUT)/V(IN)");
  // Reading the settings is not enough for the font; this call puts what was read into gPlotFont.
  RestorePlotFont();
  EXPECT_STREQ(gPlotFont.lfFaceName, "Courier New");
  EXPECT_EQ(gPlotFont.lfHeight, 20);
  EXPECT_EQ(gPlotFont.lfWeight, 700);
  EXPECT_EQ(gPlotFont.lfItalic, 1);
  EXPECT_EQ(gTextMetrics.v[0], -1);
  gRenderMode = 0;
}

TEST_F(ViewerSettings, ADamagedFileGivesTheDefaults) {
  std::string garbage = "\x01\x02[Kelvane\nFmtGridMode=\xff\xfe\nDisplayMode=abc\n=\n[\n";
  // One line of 5000 characters with no line end, to outgrow a line buffer of ordinary size.
  garbage += std::string(5000, 'x');
  WriteIni(folder_ / "config" / "ORVANTIS.INI", garbage);
  LocateIniFile();
  ReadViewerSettings();
  EXPECT_EQ(gSavedPlotOptions.gridMode, 2);
  EXPECT_EQ(gSavedDisplayMode, 0);
  EXPECT_EQ(gPrinterFontRatio, 75);
  EXPECT_EQ(gRecentExpressionCount, 0);
  // Damage is passed over silently, without a message box at startup.
  EXPECT_TRUE(boxes.empty()) << boxes;
}

TEST_F(ViewerSettings, FontKeys) {
  struct Case {
    const char* text;
    // Whether the font is taken over. The name default, an empty size, or a height, width or
    // weight out of bounds rejects it; missing or odd LastFontOptions do not.
    bool restored;
  } cases[] = {
      {"LastFontName=default\nLastFontSize=20 0 0 0 400\n", false},
      {"LastFontName=Times New Roman\nLastFontSize=\n", false},
      {"LastFontName=Times New Roman\nLastFontSize=18 0 0 0 700\n", true},  // options missing
      // Sizes no font has (a damaged file): nothing is restored, nothing overflows.
      {"LastFontName=Times New Roman\nLastFontSize=4000000 0 0 0 400\n", false},
      {"LastFontName=Times New Roman\nLastFontSize=-4000000 0 0 0 400\n", false},
      {"LastFontName=Times New Roman\nLastFontSize=18 99999999999999999999 0 0 400\n", false},
      {"LastFontName=Times New Roman\nLastFontSize=18 0 0 0 5000\n", false},
      {"LastFontName=Times New Roman\nLastFontSize=18 0 0 0 700\nLastFontOptions=300 0 0 -1 0 0 0 0\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Takes away the font restored by the case before, which would otherwise pass for this one's.
    SetDefaultPlotFont();
    WriteIni(folder_ / "config" / "ORVANTIS.INI", std::string("[Kelvane]\n") + c.text);
    LocateIniFile();
    ReadPlotFontSettings(gIniFilePath, "Kelvane");
    RestorePlotFont();
    EXPECT_EQ(std::string(gPlotFont.lfFaceName) == "Times New Roman", c.restored);
    EXPECT_EQ(gTextMetrics.v[0], c.restored ? -1 : 0);
    if (c.restored) {
      EXPECT_EQ(gPlotFont.lfHeight, 18);
      EXPECT_EQ(gPlotFontSize.baseSize, 18);
      // Integer division: 18 * 660 / 16 is 11880 / 16 = 742.5, cut to 742.
      EXPECT_EQ(gPlotFontSize.baseHeight, 18 * 660 / 16);
    }
    // Also run when nothing was restored: the height used for drawing must lie between 1 and 999
    // whatever the file held.
    ApplyFontForOutput();
    EXPECT_GT(gPlotFont.lfHeight, 0);
    EXPECT_LT(gPlotFont.lfHeight, 1000);
  }
}

}  // namespace
