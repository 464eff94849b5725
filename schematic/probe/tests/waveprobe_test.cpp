// The waveform probe's current names of each device kind, the waveform window's own unit rules,
// and its settings section and placement.
#include "probe/waveprobe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/profile.h"
#include "platform/winuser.h"
#include "probe/embedded.h"
#include "viewer/axes.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/settings.h"

namespace {

// Turns the call's result into one comparable string: a zero return becomes "", and the
// "unchanged" preset exposes a call that reports success without writing a name.
std::string CurrentName(const char* device, int pin) {
  char name[128] = "unchanged";
  return FormDeviceCurrentName(device, pin, name, sizeof name) ? name : "";
}

// The M, J and Q rows get a letter per pin, and the pin just past the last named one (M1 pin 4, Q1
// pin 3) yields no name. The R, D and V rows give plain I(name) whatever the pin, even 5 for D3,
// but a pin of -1 or an empty reference is refused.
TEST(ProbeCurrentNames, EachDeviceKindNamesItsPinCurrents) {
  struct Case {
    const char* device;
    int pin;
    const char* name;  // empty: no current at that pin
  } cases[] = {
      {"M1", 0, "ID(M1)"}, {"M1", 1, "IG(M1)"}, {"M1", 2, "IS(M1)"}, {"M1", 3, "IB(M1)"}, {"M1", 4, ""},
      {"J2", 0, "ID(J2)"}, {"J2", 2, "IS(J2)"},
      {"Q1", 0, "IC(Q1)"}, {"Q1", 1, "IB(Q1)"}, {"Q1", 2, "IE(Q1)"}, {"Q1", 3, ""},
      {"q1", 0, "IC(q1)"},  // the reference as written
      {"RC", 0, "I(RC)"},  {"RC", 1, "I(RC)"},  {"D3", 5, "I(D3)"},  {"VIN", 0, "I(VIN)"},
      {"", 0, ""},         {"R1", -1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CurrentName(c.device, c.pin), c.name) << c.device << " pin " << c.pin;
}

// The same name changes unit with the hook: INOISE is a density without it and plain A with it,
// while VINOISE_TOTAL goes the other way, from V to a density.
TEST(EmbeddedUnits, NoiseNamesFollowTheWindowsOwnRules) {
  char unit[32];
  gVariableUnitHook = nullptr;
  GetVariableUnit(unit, sizeof unit, "INOISE");
  EXPECT_STREQ(unit, "A/Hz^\xBD");  // the viewer program's table
  GetVariableUnit(unit, sizeof unit, "VINOISE_TOTAL");
  EXPECT_STREQ(unit, "V");

  gVariableUnitHook = GetEmbeddedUnitLabel;
  struct Case {
    const char* name;
    const char* unit;
  } cases[] = {{"INOISE", "A"},          {"inoise", "A"},  {"VINOISE_TOTAL", "V/Hz^\xBD"}, {"vinoise", "V/Hz^\xBD"},
               {"IINOISE(R1)", "A/Hz^\xBD"}, {"V(OUT)", "V"}, {"IC(Q1)", "A"},              {"TIME", "s"}};
  for (const Case& c : cases) {
    GetVariableUnit(unit, sizeof unit, c.name);
    EXPECT_STREQ(unit, c.unit) << c.name;
  }
  // The hook is a global, so it is cleared here to keep later tests on the default table.
  gVariableUnitHook = nullptr;
}

class ProbeViewSettingsTest : public ::testing::Test {
 protected:
  // Points the global INI path into a fresh scratch folder, so the settings calls work on a file
  // that each test writes for itself.
  void SetUp() override {
    char folder[] = "/tmp/probeviewXXXXXX";
    folder_ = mkdtemp(folder);
    ini_ = folder_ + "/ORVANTIS.INI";
    std::snprintf(gIniFilePath, sizeof gIniFilePath, "%s", ini_.c_str());
  }
  // The section name and embedded flag are globals that outlive the fixture. The INI file goes
  // first because rmdir only removes an empty folder.
  void TearDown() override {
    gViewerSettingsSection = "Kelvane";
    gEmbeddedViewer = 0;
    std::remove(ini_.c_str());
    rmdir(folder_.c_str());
  }
  // Reads the file itself rather than the globals; the "(none)" default tells a missing key from
  // one stored empty.
  std::string Read(const char* section, const char* key) {
    char value[256] = "";
    GetPrivateProfileString(section, key, "(none)", value, sizeof value, ini_.c_str());
    return value;
  }
  std::string folder_, ini_;
};

TEST_F(ProbeViewSettingsTest, ReadsItsOwnSectionWithTheChecksAndWritesNoViewerKeys) {
  // Both sections carry HistoryMaxKeep and PrintGridLineThick with different values, so a read
  // from the wrong one would show up as 50 or 7. The temporary stream closes at the end of the
  // statement, before the file is read.
  std::ofstream(ini_) << "[Kelvane]\nHistoryMaxKeep=50\nPrintGridLineThick=7\n"
                         "[ProbeView]\nHistoryMaxKeep=101\nPrintGridLineThick=0\nDisplayMode=2\nFmtGridMode=3\n"
                         "WaveFileSampleRate=100\nDebugLogOption=1\nLastUserExpression1=V(1)*2\n";
  // These presets differ from the file's values, which lets the checks below tell a kept value
  // from one that was read.
  gHistoryMaxKeep = 10;
  gPrintGridLineThick = 4;
  gWaveFileSampleRate = 22000;
  gDebugLogOption = 0;
  ReadProbeViewSettings();
  EXPECT_EQ(gHistoryMaxKeep, 10);       // 101 is out of range: the value before stays
  EXPECT_EQ(gPrintGridLineThick, 1);    // 0 is out of range: 1
  EXPECT_EQ(gSavedDisplayMode, 1);      // 2 is taken as 1
  EXPECT_EQ(gSavedPlotOptions.gridMode, 3);
  // The file's 100 is not taken, so the preset stays.
  EXPECT_EQ(gWaveFileSampleRate, 22000);
  EXPECT_EQ(gDebugLogOption, 0);        // not a key of this section
  ASSERT_EQ(gRecentExpressionCount, 1);
  EXPECT_STREQ(gRecentExpressions[0], "V(1)*2");

  WriteProbeViewSettings();
  EXPECT_EQ(Read("ProbeView", "FmtGridMode"), "3");
  EXPECT_EQ(Read("ProbeView", "LastUserExpression1"), "V(1)*2");
  EXPECT_EQ(Read("ProbeView", "RecentFile1"), "(none)");
  EXPECT_EQ(Read("ProbeView", "WMFMetaFileMode"), "(none)");
  // The other section must come through the write untouched: its old value remains and no new key
  // appears in it.
  EXPECT_EQ(Read("Kelvane", "HistoryMaxKeep"), "50");
  EXPECT_EQ(Read("Kelvane", "FmtGridMode"), "(none)");
}

TEST_F(ProbeViewSettingsTest, OnlyANormalPlacementWithAPositionMovesTheWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "PROBEVIEW_TEST";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "PROBEVIEW_TEST", "", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  // Show mode 3 is maximized, so the whole entry is ignored: the window stays unzoomed and keeps
  // its width of 300 instead of taking 900.
  std::ofstream(ini_) << "[ProbeView]\nWindowShowMode=3\nWindowShowPos=0 0 900 700\n";
  RestoreProbeViewPlacement(window);
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_FALSE(IsZoomed(window));
  EXPECT_EQ(r.right - r.left, 300);

  // Opening the stream again truncates the file, replacing the earlier entry. The four numbers are
  // left, top, right and bottom, so the width is 640 - 40 = 600.
  std::ofstream(ini_) << "[ProbeView]\nWindowShowMode=1\nWindowShowPos=40 50 640 450\n";
  RestoreProbeViewPlacement(window);
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.right - r.left, 600);

  // Saving the window just restored must give back the same four numbers, under the probe's own
  // section only.
  SaveProbeViewPlacement(window);
  EXPECT_EQ(Read("ProbeView", "WindowShowMode"), "1");
  EXPECT_EQ(Read("ProbeView", "WindowShowPos"), "40 50 640 450");
  EXPECT_EQ(Read("Kelvane", "WindowShowMode"), "(none)");
  DestroyWindow(window);
}

}  // namespace
