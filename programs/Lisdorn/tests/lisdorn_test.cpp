// The output browser run as a whole in scripted mode on a listing the simulator bridge writes with
// real ngspice: F9 and F10 walk the error and warning lines and start again at the top after the
// "no more" report, an "error" start lands on the first error, and a second start on a file that a
// running browser shows hands it over instead of opening another window. What a jump selected is
// seen by typing over the selection and saving.
#include "platform/testkit.h"
#include "programrun.h"

namespace {

using namespace programrun;

class LisdornTest : public ProgramTest {
 protected:
  // A listing with two error and three warning lines, written by the simulator bridge.
  fs::path MakeListing() {
    fs::path netlist = root_ / "work" / "rc.cir";
    WriteFile(netlist,
              "RC test\nV1 1 0 DC 1\nR1 1 2 1k\nC1 2 0 1u\n.TRAN 1u 1m\n.DISTO 1k\n.DC V1 LIST 1 2\n"
              ".PLOT TRAN V(2)\n.PRINT FILE TRAN V(2)\n.PLOT TRAN V(1)\n.END\n");
    Wait(Start((bin_ / "vezeZu").string(), {netlist.string()}));
    fs::path listing = root_ / "work" / "rc.OUT";
    std::string text = ReadFile(listing);
    EXPECT_EQ(Count(text, "*ERROR*: "), 2u) << text;
    EXPECT_EQ(Count(text, "WARNING: "), 3u) << text;
    fs::path copy = root_ / "work" / "listing.out";
    fs::copy_file(listing, copy, fs::copy_options::overwrite_existing);
    return copy;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The text with the n-th (0-based) occurrence of marker replaced.
  static std::string ReplaceNth(std::string text, const std::string& marker, size_t n, const std::string& with) {
    size_t at = text.find(marker);
    for (size_t i = 0; i < n && at != std::string::npos; ++i) at = text.find(marker, at + 1);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
    return text;
  }
};

TEST_F(LisdornTest, F9AndF10WalkTheListingAndStartAgainAtTheTop) {
  fs::path listing = MakeListing();
  std::string original = ReadFile(listing);  // saved with its own line ends
  // F9 twice selects the second error (typed over with A); the next F9 reports no more and the
  // one after selects the first again (B). F10 three times reaches the third warning; the fourth
  // reports no more, the fifth selects the first warning (C).
  std::string script =
      "key ScribraClass F9\nkey ScribraClass F9\nkey OrvView A\n"
      "key ScribraClass F9\nkey ScribraClass F9\nkey OrvView B\n"
      "key ScribraClass F10\nkey ScribraClass F10\nkey ScribraClass F10\nkey OrvView D\n"
      "key ScribraClass F10\nkey ScribraClass F10\nkey OrvView C\n"
      "command ScribraClass 57603\nclose ScribraClass\n";
  EXPECT_EQ(Run("Lisdorn", script, {listing.string()}), 0);
  std::string expected = ReplaceNth(original, "*ERROR*: ", 1, "A");
  expected = ReplaceNth(expected, "*ERROR*: ", 0, "B");
  expected = ReplaceNth(expected, "WARNING: ", 2, "D");
  expected = ReplaceNth(expected, "WARNING: ", 0, "C");
  EXPECT_EQ(ReadFile(listing), expected);
  EXPECT_EQ(TranscriptLinesWith("box|Orvantis File Browser|No more error messages found|").size(), 1u)
      << ReadFile(root_ / "transcript.txt");
  EXPECT_EQ(TranscriptLinesWith("box|Orvantis File Browser|No more warning messages found|").size(), 1u)
      << ReadFile(root_ / "transcript.txt");
  EXPECT_TRUE(TranscriptLinesWith("script|").empty()) << ReadFile(root_ / "transcript.txt");
}

TEST_F(LisdornTest, AnErrorStartLandsOnTheFirstError) {
  fs::path listing = MakeListing();
  std::string original = ReadFile(listing);  // saved with its own line ends
  // The switch in any letter case after '-' or '/'; F9 then continues with the second error.
  EXPECT_EQ(Run("Lisdorn", "key OrvView E\nkey ScribraClass F9\nkey OrvView F\ncommand ScribraClass 57603\nclose ScribraClass\n",
                {"/ERROR", listing.string()}),
            0);
  std::string expected = ReplaceNth(ReplaceNth(original, "*ERROR*: ", 0, "E"), "*ERROR*: ", 0, "F");
  EXPECT_EQ(ReadFile(listing), expected);
  EXPECT_TRUE(TranscriptLinesWith("box|").empty()) << ReadFile(root_ / "transcript.txt");
}

TEST_F(LisdornTest, ASecondStartOnTheSameFileHandsItToTheFirstWindow) {
  fs::path listing = MakeListing();
  // The first browser keeps running (its script has nothing that ends it). Its script is a file of
  // its own: a start still under way reads its script after the next run's is written.
  WriteFile(root_ / "first-script.txt", "idle\n");
  extraEnv_.push_back("ORVANTIS_TEST_SCRIPT=" + (root_ / "first-script.txt").string());
  pid_t first = Start((bin_ / "Lisdorn").string(), {listing.string()});
  extraEnv_.pop_back();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto listening = [&] {
    for (const auto& entry : fs::directory_iterator(root_ / "bus"))
      if (entry.path().filename() == std::to_string(first)) return true;
    return false;
  };
  while (!listening() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Listening, it holds the start lock until its document is open: the next start waits for it.
  ASSERT_TRUE(listening());

  // The same file by another spelling of its path: handed over, no window, no About box.
  fs::path relative = fs::path("..") / "work" / "." / "listing.out";
  fs::remove(root_ / "transcript.txt");
  EXPECT_EQ(Run("Lisdorn", "command ScribraClass 57664\n", {relative.string()}), 1);
  EXPECT_TRUE(TranscriptLinesWith("box|").empty()) << ReadFile(root_ / "transcript.txt");

  // A print command is not handed over: it prints the file that the running browser shows.
  if (std::system("lpstat -e 2>/dev/null | grep -q .") != 0) {
    fs::remove(root_ / "work" / "print.pdf");
    EXPECT_EQ(Run("Lisdorn", "", {"/p", relative.string()}), 0) << Transcript();
    EXPECT_TRUE(fs::exists(root_ / "work" / "print.pdf"));
  }

  // Another file opens in a window of its own while the first runs.
  WriteFile(root_ / "work" / "other.out", "other listing\n");
  EXPECT_EQ(Run("Lisdorn", "command ScribraClass 57664\nclose ScribraClass\n", {(root_ / "work" / "other.out").string()}), 0);
  EXPECT_EQ(TranscriptLinesWith("box|Orvantis File Browser|Orvantis File Browser Ver. 3.20").size(), 1u)
      << ReadFile(root_ / "transcript.txt");

  kill(first, SIGTERM);
  Wait(first, 10);
}

TEST_F(LisdornTest, PageSetupIsKeptInTheSettingsAndThePrintUsesIt) {
  if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  fs::path listing = root_ / "work" / "print.out";
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  WriteFile(listing, text);
  // A left margin of 2 inches, set in one run ...
  EXPECT_EQ(Run("Lisdorn", "answer dialog 150 set 1006 2 in; press 1\ncommand ScribraClass 32771\nclose ScribraClass\n",
                {listing.string()}),
            0);
  // ... prints the next run's page 2 inches from the paper's left edge, 1 inch from its top.
  const fs::path pdf = root_ / "work" / "print.pdf";
  EXPECT_EQ(Run("Lisdorn",
                "answer dialog Print set 5 " + pdf.string() + "; press 1\ncommand ScribraClass 57607\nclose ScribraClass\n",
                {listing.string()}),
            0);
  EXPECT_TRUE(TranscriptLinesWith("script|").empty()) << ReadFile(root_ / "transcript.txt");
  ASSERT_TRUE(fs::exists(pdf)) << ReadFile(root_ / "transcript.txt");
  const std::string page = (root_ / "work" / "page").string();
  ASSERT_EQ(std::system(("pdftoppm -r 72 -f 1 -l 1 -png -singlefile '" + pdf.string() + "' '" + page + "'").c_str()), 0);
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  ASSERT_TRUE(plat::testkit::ReadPng(page + ".png", &w, &h, &pixels));
  int x0 = w, y0 = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = pixels[static_cast<size_t>(y) * w + x];
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) >= 384) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
    }
  EXPECT_GE(x0, 144);
  EXPECT_LE(x0, 150);
  EXPECT_GE(y0, 72);
  EXPECT_LE(y0, 80);
}

}  // namespace

// A bus folder that is not the user's own leaves the programs without messages between them: the
// window program says so once in a box that names the folder and the setting that moves it.
TEST_F(LisdornTest, ARefusedBusFolderIsToldInABoxOnce) {
  fs::path taken = root_ / "taken";
  fs::create_directories(taken);
  fs::permissions(taken, fs::perms::all);  // as if made first by someone else
  extraEnv_.push_back("ORVANTIS_BUS_DIR=" + taken.string());
  EXPECT_EQ(Run("Lisdorn", "idle\nclose ScribraClass\n"), 0);
  std::vector<std::string> boxes = TranscriptLinesWith("box|");
  ASSERT_EQ(boxes.size(), 1u) << Transcript();
  EXPECT_NE(boxes[0].find("The message folder " + taken.string() + " is not a private folder"), std::string::npos);
  EXPECT_NE(boxes[0].find("Set ORVANTIS_BUS_DIR"), std::string::npos);
}

namespace {

// The shell's print commands: /p prints the file on the default printer and /pt on the printer it
// names; on a machine without printers the platform's printer writes the pages as a PDF file in
// the working folder. The program shows no window and ends by itself.
TEST_F(LisdornTest, TheShellPrintCommandsPrintTheFileAndEnd) {
  if (std::system("lpstat -e 2>/dev/null | grep -q .") == 0) GTEST_SKIP() << "printers are installed: nothing is printed";
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  const fs::path listing = root_ / "work" / "run one.out";
  WriteFile(listing, "Circuit: printed from the shell\n*ERROR*: nothing\n");
  const fs::path pdf = root_ / "work" / "print.pdf";
  // The printed page is a picture: the listing's text shows as dark pixels near its top.
  auto darkPixelsAtTop = [&] {
    const std::string page = (root_ / "work" / "page").string();
    EXPECT_EQ(std::system(("pdftoppm -r 72 -f 1 -l 1 -png -singlefile '" + pdf.string() + "' '" + page + "'").c_str()), 0);
    int w = 0, h = 0, dark = 0;
    std::vector<COLORREF> pixels;
    EXPECT_TRUE(plat::testkit::ReadPng(page + ".png", &w, &h, &pixels));
    for (int y = 0; y < h / 4; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF c = pixels[static_cast<size_t>(y) * w + x];
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 384) ++dark;
      }
    return dark;
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/p", listing.string()}, std::vector<std::string>{"/pt", listing.string(), "Laser", "cups", "ipp"}}) {
    fs::remove(pdf);
    EXPECT_EQ(Run("Lisdorn", "", args), 0) << args[0] << "\n" << Transcript();
    ASSERT_TRUE(fs::exists(pdf)) << args[0];
    EXPECT_GT(darkPixelsAtTop(), 100) << args[0];
    EXPECT_TRUE(TranscriptLinesWith("box|").empty()) << Transcript();
  }
  // A file that cannot be read is told and nothing is printed; the run fails.
  fs::remove(pdf);
  EXPECT_NE(Run("Lisdorn", "", {"/p", (root_ / "work" / "missing.out").string()}), 0);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(TranscriptLinesWith("box|").size(), 1u) << Transcript();
}

// Under a file-size limit a save that meets it fails with the system's reason; the browser lives on,
// and neither the new file nor its scratch file is left.
TEST_F(LisdornTest, ASaveUnderAFileSizeLimitFailsAndTheBrowserLivesOn) {
  const fs::path listing = root_ / "work" / "long.out", copy = root_ / "work" / "copy.txt";
  std::string text;
  for (int i = 0; i < 600; ++i) text += "line " + std::to_string(i) + " of a listing long enough to pass the limit\n";
  WriteFile(listing, text);
  WriteFile(root_ / "script.txt", "answer file " + copy.string() + "\ncommand ScribraClass 57604\nidle\nclose ScribraClass\n");
  EXPECT_EQ(Wait(StartUnderFileSizeLimit((bin_ / "Lisdorn").string(), {listing.string()}, 24)), 0) << Transcript();
  EXPECT_EQ(TranscriptLinesWith("too large").size(), 1u) << Transcript();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(ScratchLeftInWork(), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(listing), text);
}

}  // namespace
