// The schematic editor program run as a whole in scripted mode: what it shows and says at start,
// how it ends, what it tells the other programs and what it leaves in the settings file.
#include <gtest/gtest.h>

#include "platform/testkit.h"
#include "programrun.h"

namespace {

using namespace programrun;

class DrelmoEdXTest : public ProgramTest {
 protected:
  int RunEditor(const std::string& script, const std::vector<std::string>& args = {}) {
    WriteFile(root_ / "script.txt", script);
    return Wait(Start((bin_ / "DrelmoEdX").string(), args));
  }

  // Opens the file named on the command line, grabs the sheet window once the queue is idle and
  // closes the editor; returns the grabbed picture.
  fs::path OpenAndGrab(const fs::path& file, const std::string& grabName) {
    const fs::path grabbed = root_ / grabName;
    EXPECT_EQ(RunEditor("idle\ngrab ONET_SHEET_CHILD " + grabbed.string() + "\nclose DRELMOED\n", {file.string()}), 0);
    EXPECT_TRUE(TranscriptLinesWith("|no window").empty()) << ReadFile(root_ / "transcript.txt");
    return grabbed;
  }

  // The picture matches programs/DrelmoEdX/tests/golden/<name>.png pixel for pixel.
  static void ExpectGolden(const fs::path& grabbed, const std::string& name) {
    const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    programrun::ExpectGolden(grabbed, fs::path(source) / "programs/DrelmoEdX/tests/golden", name);
  }
};

TEST_F(DrelmoEdXTest, FreshStartClosesCleanlyTellsTheSuiteAndWritesItsSettings) {
  // A listener plays another program of the suite.
  pid_t listener = Start((bin_ / "orvbus").string(), {"listen", "QV_TASKDONENOTIFY", "--count", "1", "--timeout", "60"},
                         root_ / "heard.txt", root_ / "listener.txt");
  ASSERT_TRUE(WaitForText(root_ / "listener.txt", "ready"));

  // A right click and Esc on the empty sheet, and a simulator that ends without data, change nothing.
  int code = RunEditor("grab DRELMOED " + (root_ / "frame.png").string() + "\ngrab ONET_SHEET_CHILD " +
                       (root_ / "sheet.png").string() +
                       "\nclick ONET_SHEET_CHILD 40 40 right\nkey ONET_SHEET_CHILD Escape\n"
                       "post DRELMOED QVM_SIMULATIONDONE 0 0\nidle\nclose DRELMOED\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Wait(listener, 30), 0);
  EXPECT_NE(ReadFile(root_ / "heard.txt").find("QV_TASKDONENOTIFY 100 0"), std::string::npos)
      << ReadFile(root_ / "heard.txt");

  auto warnings = TranscriptLinesWith("Default symbols not available");
  ASSERT_EQ(warnings.size(), 1u) << ReadFile(root_ / "transcript.txt");
  EXPECT_EQ(warnings[0].rfind("box|", 0), 0u);
  EXPECT_TRUE(TranscriptLinesWith("|no window").empty()) << ReadFile(root_ / "transcript.txt");
  EXPECT_TRUE(TranscriptLinesWith("Invalid command line").empty());
  EXPECT_GT(fs::file_size(root_ / "frame.png"), 0u);
  EXPECT_GT(fs::file_size(root_ / "sheet.png"), 0u);
  // The missing libraries of the empty program folder are reported by that one warning alone.
  EXPECT_EQ(TranscriptLinesWith("box|").size(), 1u) << ReadFile(root_ / "transcript.txt");

  std::string ini = ReadFile(root_ / "config" / "ORVANTIS.INI");
  for (const char* key : {"[Schematic]", "AutoJunctionMode=", "RubberBandMode=", "AutoSaveMode=", "AutoSaveTimer=",
                          "AutoSaveRun=", "[Orvantis]", "SimulatorOption=", "[JobStatus]"})
    EXPECT_NE(ini.find(key), std::string::npos) << key << "\n" << ini;
  // The untitled document was never saved: it is no last job to open again.
  EXPECT_EQ(ini.find("LastFile="), std::string::npos) << ini;
}

TEST_F(DrelmoEdXTest, CommandLineWarnsOnceForSurplusFilesAndNeverForUnknownOptions) {
  EXPECT_EQ(RunEditor("close DRELMOED\n", {"first.qvc", "second.qvc", "third.qvc"}), 0);
  EXPECT_EQ(TranscriptLinesWith("Invalid command line option(s) ignored").size(), 1u)
      << ReadFile(root_ / "transcript.txt");

  fs::remove(root_ / "transcript.txt");
  EXPECT_EQ(RunEditor("close DRELMOED\n", {"-foo", "-SHOWMAX", "my amp.qvc"}), 0);
  EXPECT_TRUE(TranscriptLinesWith("Invalid command line").empty()) << ReadFile(root_ / "transcript.txt");

  fs::remove(root_ / "transcript.txt");
  EXPECT_EQ(RunEditor("close DRELMOED\n", {"", "a.qvc", "b.qvc"}), 0);
  EXPECT_TRUE(TranscriptLinesWith("Invalid command line").empty()) << ReadFile(root_ / "transcript.txt");
}

// Every command of the Help menu and the F1 key (the editor's own manual) open a topic of the
// help documents installed beside the program through the desktop's handler.
TEST_F(DrelmoEdXTest, HelpOpensTheShippedDocumentsAtTheirTopics) {
  const fs::path log = InstallHelpAndOpener();
  EXPECT_EQ(RunEditor("command DRELMOED 901\ncommand DRELMOED 902\ncommand DRELMOED 903\nkey DRELMOED F1\n"
                      "command DRELMOED 913\ncommand DRELMOED 905\nidle\nclose DRELMOED\n"),
            0);
  ExpectHelpTopicsOpened(log, {"DRELMOEDX.html#contents", "ORVANTIS.html#simulator-reference", "ORVANTIS.html#users-guide",
                               "DRELMOEDX.html#contents", "PRAVIKX.html#contents", "ORVANTIS.html#support"});
}

// A schematic named on the command line opens and its sheet is drawn as the golden image shows.
TEST_F(DrelmoEdXTest, OpenedSchematicSheetMatchesItsGoldenImage) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  fs::copy_file(fs::path(source) / "schematic/core/tests/fixtures/schfile/graphics.qvc", root_ / "work" / "graphics.qvc");
  const fs::path grabbed = root_ / "sheet.png";
  ASSERT_EQ(RunEditor("command DRELMOED 181\nidle\ngrab ONET_SHEET_CHILD " + grabbed.string() + "\nclose DRELMOED\n",
                      {(root_ / "work" / "graphics.qvc").string()}),
            0);
  EXPECT_TRUE(TranscriptLinesWith("|no window").empty()) << ReadFile(root_ / "transcript.txt");
  // Only the missing default library of the empty program folder is reported: the file reads cleanly.
  EXPECT_EQ(TranscriptLinesWith("box|").size(), 1u) << ReadFile(root_ / "transcript.txt");

  ExpectGolden(grabbed, "opened_graphics");
}

// The first page shown takes the file's WINDOW pair as a page switch does: the next paint puts
// the origin through the view's clamping, so a pair inside the ruler margin shows the ruler and a
// pair beyond the sheet pushes the view back against the sheet's edge.
TEST_F(DrelmoEdXTest, FirstViewOfAFileIsKeptInsideTheSheet) {
  auto sheet = [](const std::string& window) {
    return "<Orvantis Schematic Editor>\r\n<VERSION 10.24a>\r\n<FORMAT value=90>\r\n<SHEETSBLK>\r\n"
           "<SHEETLIST value=1>\r\n<INFO>\r\n<FIRSTNODE value=1>\r\n<LASTNODE value=-1>\r\n</INFO>\r\n"
           "</SHEETLIST>\r\n<SHEET>\r\n<WINDOW value2=" + window + ">\r\n<ZOOM value=4>\r\n<BORDER value=1>\r\n"
           "<GRID value=1>\r\n<TITLE value=0>\r\n<SIZE value=0>\r\n<SUBCKTSBLK value=1>\r\n<SUBCKT>\r\n"
           "<INDEX value=0>\r\n<REGION value4=0,0,0,0>\r\n</SUBCKT>\r\n</SUBCKTSBLK>\r\n<WIRESBLK value=2>\r\n"
           "<WIRE>\r\n<DIR value=1>\r\n<POS value2=48,48>\r\n<END value2=1048,48>\r\n<LENGTH value2=1000,0>\r\n"
           "</WIRE>\r\n<WIRE>\r\n<DIR value=2>\r\n<POS value2=48,48>\r\n<END value2=48,800>\r\n"
           "<LENGTH value2=0,752>\r\n</WIRE>\r\n</WIRESBLK>\r\n</SHEET>\r\n</SHEETSBLK>\r\n<END>\r\n";
  };
  WriteFile(root_ / "work" / "origin.qvc", sheet("0 0"));
  WriteFile(root_ / "work" / "margin.qvc", sheet("24 24"));
  WriteFile(root_ / "work" / "beyond.qvc", sheet("4000 3000"));
  const fs::path origin = OpenAndGrab(root_ / "work" / "origin.qvc", "origin.png");
  const fs::path margin = OpenAndGrab(root_ / "work" / "margin.qvc", "margin.png");
  const fs::path beyond = OpenAndGrab(root_ / "work" / "beyond.qvc", "beyond.png");
  // Inside the ruler margin: the same view as the sheet's own corner, ruler shown.
  EXPECT_EQ(ReadFile(margin), ReadFile(origin));
  ExpectGolden(margin, "first_view_ruler_margin");
  ExpectGolden(beyond, "first_view_beyond_sheet");
}

// The tuples of the entries of one kind in a saved schematic: for WIRE, direction, start and end;
// for DOT, the position; for LABEL, the position; in file order.
std::vector<std::vector<int>> EntriesOf(const std::string& text, const std::string& kind) {
  std::vector<std::vector<int>> entries;
  std::istringstream in(text);
  std::vector<int> current;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "<" + kind + ">") {
      inside = true;
      current.clear();
    } else if (line == "</" + kind + ">") {
      inside = false;
      entries.push_back(current);
    } else if (inside) {
      int a = 0, b = 0;
      if (std::sscanf(line.c_str(), "<DIR value=%d>", &a) == 1) current.push_back(a);
      if (std::sscanf(line.c_str(), "<POS value2=%d,%d>", &a, &b) == 2 || std::sscanf(line.c_str(), "<END value2=%d,%d>", &a, &b) == 2) {
        current.push_back(a);
        current.push_back(b);
      }
      if (std::sscanf(line.c_str(), "<LABEL value=%d>", &a) == 1) current.push_back(1000 + a);
    }
  }
  return entries;
}

TEST_F(DrelmoEdXTest, WiresDrawnWithTheMouseAreKeptCleanAndSavedWithTheirDotsAndLabel) {
  const fs::path saved = root_ / "work" / "drawn.qvc";
  const std::string sheet = "ONET_SHEET_CHILD ";
  std::string script =
      "command DRELMOED 181\nidle\ncommand DRELMOED 141\n"
      // An L: right 80, down 40.
      "click " + sheet + "100 100\nclick " + sheet + "180 140\n"
      // A T from the middle of its horizontal leg, 80 down.
      "click " + sheet + "140 100\nclick " + sheet + "140 180\n"
      // A plain crossing of that wire.
      "click " + sheet + "100 164\nclick " + sheet + "220 164\n"
      // A wire and a second one over its right half: one wire.
      "click " + sheet + "100 220\nclick " + sheet + "180 220\nclick " + sheet + "140 220\nclick " + sheet + "260 220\n"
      // A click without moving: nothing.
      "click " + sheet + "300 300\nclick " + sheet + "300 300\n"
      "click " + sheet + "300 300 right\n"
      // A label on the merged wire; a second one far from any wire stays a frame and is cancelled.
      "answer dialog INPUT_TEXT_DLG set 100 OUT; press IDOK\n"
      "command DRELMOED 146\nclick " + sheet + "124 220\n"
      "click " + sheet + "120 220\n"
      "answer dialog INPUT_TEXT_DLG set 100 FAR; press IDOK\n"
      "click " + sheet + "400 400\nkey " + sheet + "Escape\nkey " + sheet + "Escape\n"
      "answer file " + saved.string() + "\ncommand DRELMOED 104\nidle\nclose DRELMOED\n";
  ASSERT_EQ(RunEditor(script), 0);
  EXPECT_TRUE(TranscriptLinesWith("script|").empty()) << ReadFile(root_ / "transcript.txt");
  const std::string text = ReadFile(saved);
  const auto wires = EntriesOf(text, "WIRE");
  ASSERT_EQ(wires.size(), 6u) << text;
  ASSERT_EQ(wires[0].size(), 5u) << text;
  const int x = wires[0][1], y = wires[0][2];
  const std::vector<std::vector<int>> expected = {
      {1, x, y, x + 40, y},                      // the L's horizontal leg, split at the T
      {2, x + 80, y, x + 80, y + 40},            // the L's vertical leg
      {2, x + 40, y, x + 40, y + 80},            // the T
      {1, x + 40, y, x + 80, y},                 // the split's second half
      {1, x, y + 64, x + 120, y + 64},           // the crossing
      {1, x, y + 120, x + 160, y + 120, 1000},   // the merged wire with label 0
  };
  EXPECT_EQ(wires, expected) << text;
  EXPECT_EQ(EntriesOf(text, "DOT"), (std::vector<std::vector<int>>{{x + 40, y}})) << text;
  EXPECT_EQ(EntriesOf(text, "LABEL"), (std::vector<std::vector<int>>{{x + 24, y + 120}})) << text;
  EXPECT_NE(text.find("<NAME text=OUT>"), std::string::npos);
  // A new page starts numbering its nodes at 1, as a page read from a file does.
  EXPECT_NE(text.find("<NODE1ST value=1>"), std::string::npos) << text;
  // Read back (labels attached again, nothing to clean) and saved again: the same bytes.
  ASSERT_EQ(RunEditor("command DRELMOED 103\nidle\nclose DRELMOED\n", {saved.string()}), 0);
  EXPECT_EQ(ReadFile(saved), text);
  EXPECT_TRUE(TranscriptLinesWith("is not assigned").empty());
}

TEST_F(DrelmoEdXTest, AnRcLowPassDrawnFromNothingIsSavedAndOpensToTheSameImage) {
  // The shipped libraries beside the program.
  for (const char* file : {"default.sym", "app.sym"}) fs::copy_file(bin_ / file, root_ / "program" / file);
  fs::copy(bin_ / "Symbols", root_ / "program" / "Symbols", fs::copy_options::recursive);
  const fs::path saved = root_ / "work" / "rc.qvc";
  const std::string sheet = "ONET_SHEET_CHILD ";
  auto click = [&](int x, int y, const char* button = "") {
    return "click " + sheet + std::to_string(x) + " " + std::to_string(y) + (button[0] ? " " : "") + button + "\n";
  };
  // Lines 7, 0 and 3 of the common part list are the source, the resistor and the upright capacitor.
  auto insert = [&](int line, int x, int y) {
    return "answer dialog INSERT_PART_DLG select 100 " + std::to_string(line) + "; press IDOK\ncommand DRELMOED 149\n" +
           click(x, y) + click(x, y, "right");
  };
  std::string script = "command DRELMOED 181\nidle\n" + insert(7, 120, 60) + insert(0, 200, 60) + insert(3, 320, 60) +
                       "command DRELMOED 143\n" + click(120, 124) + click(320, 108) + click(320, 108, "right") +
                       "command DRELMOED 141\n" + click(120, 60) + click(200, 60) + click(248, 60) + click(320, 60) +
                       click(320, 60, "right") +
                       "answer dialog INPUT_TEXT_DLG set 100 OUT; press IDOK\n"
                       "answer dialog INPUT_TEXT_DLG press IDCANCEL\n"
                       "command DRELMOED 146\n" + click(264, 60) + click(264, 60) + "key " + sheet + "Escape\nidle\n"
                       "grab " + sheet + (root_ / "drawn.png").string() + "\n"
                       "answer file " + saved.string() + "\ncommand DRELMOED 104\nidle\nclose DRELMOED\n";
  ASSERT_EQ(RunEditor(script), 0);
  EXPECT_TRUE(TranscriptLinesWith("script|").empty()) << ReadFile(root_ / "transcript.txt");
  EXPECT_TRUE(TranscriptLinesWith("box|").empty()) << ReadFile(root_ / "transcript.txt");
  const std::string text = ReadFile(saved);
  std::vector<std::string> references;
  for (size_t at = text.find("<REF text="); at != std::string::npos; at = text.find("<REF text=", at + 1))
    references.push_back(text.substr(at + 10, text.find('>', at) - at - 10));
  // The grounds take no designator (and write none).
  EXPECT_EQ(references, (std::vector<std::string>{"V1", "R1", "C1"})) << text;
  std::vector<std::string> symbols;
  for (size_t at = text.find("<SYMNAME text=\""); at != std::string::npos; at = text.find("<SYMNAME text=\"", at + 1))
    symbols.push_back(text.substr(at + 15, text.find('"', at + 15) - at - 15));
  EXPECT_EQ(symbols, (std::vector<std::string>{"V", "R", "CV", "0", "0"})) << text;
  const auto wires = EntriesOf(text, "WIRE");
  ASSERT_EQ(wires.size(), 2u) << text;
  const int x = wires[0][1], y = wires[0][2];
  EXPECT_EQ(wires, (std::vector<std::vector<int>>{{1, x, y, x + 80, y}, {1, x + 128, y, x + 200, y, 1000}})) << text;
  EXPECT_EQ(EntriesOf(text, "LABEL"), (std::vector<std::vector<int>>{{x + 144, y}})) << text;

  // Opened again, the sheet looks the same.
  ASSERT_EQ(RunEditor("command DRELMOED 181\nidle\ngrab " + sheet + (root_ / "opened.png").string() + "\nclose DRELMOED\n",
                      {saved.string()}),
            0);
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  std::vector<COLORREF> drawn, opened;
  ASSERT_TRUE(plat::testkit::ReadPng((root_ / "drawn.png").string(), &w1, &h1, &drawn));
  ASSERT_TRUE(plat::testkit::ReadPng((root_ / "opened.png").string(), &w2, &h2, &opened));
  ASSERT_EQ(w1, w2);
  ASSERT_EQ(h1, h2);
  size_t differing = 0;
  for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != opened[i];
  EXPECT_EQ(differing, 0u);
  // Something was drawn where the parts stand: the resistor's zigzag is not background.
  size_t ink = 0;
  for (COLORREF c : drawn) ink += c == RGB(0, 0, 0);
  EXPECT_GT(ink, 200u);
}

// Under a file-size limit (`ulimit -f`, as shared machines set) a save that meets it fails as one
// on a full disk does: the editor says why and lives on, and neither the new file nor its scratch
// file is left.
TEST_F(DrelmoEdXTest, ASaveUnderAFileSizeLimitFailsAndTheEditorLivesOn) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const fs::path original = root_ / "work" / "longtexts.qvc", copy = root_ / "work" / "copy.qvc";
  fs::copy_file(fs::path(source) / "schematic/core/tests/fixtures/schfile/longtexts.qvc", original);
  WriteFile(root_ / "script.txt", "answer file " + copy.string() + "\ncommand DRELMOED 104\nidle\nclose DRELMOED\n");
  // 6 KB: the schematic takes 10 KB, the settings and the transcript much less.
  EXPECT_EQ(Wait(StartUnderFileSizeLimit((bin_ / "DrelmoEdX").string(), {original.string()}, 12)), 0)
      << ReadFile(root_ / "transcript.txt");
  const std::vector<std::string> said = TranscriptLinesWith("File too large");
  ASSERT_EQ(said.size(), 1u) << ReadFile(root_ / "transcript.txt");
  EXPECT_NE(said[0].find(copy.string()), std::string::npos) << said[0];
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(ScratchLeftInWork(), std::vector<std::string>{});
}

}  // namespace
