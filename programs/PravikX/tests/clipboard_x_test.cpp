// The viewer on a real X display (Xvfb): Copy to Clipboard of the plot and of the screen puts a
// picture on the system clipboard that another program, xclip, reads as PNG while the viewer
// runs. Skipped where there is no Xvfb (and no display) or no xclip.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "programrun.h"
#include "shellrun.h"

namespace {

using namespace programrun;

using shellrun::Have;
using shellrun::Shell;

class ClipboardOnX : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!Have("xclip")) GTEST_SKIP() << "xclip is not installed";
    // A display of our own where Xvfb exists, so that the test touches no one's session.
    if (Have("Xvfb")) {
      display_ = StartOwnXServer(Shell("command -v Xvfb | tr -d '\\n'"), root_, &xvfb_);
      if (display_.empty()) GTEST_SKIP() << "Xvfb did not start: " << ReadFile(root_ / "xvfb.log");
    } else if (const char* d = std::getenv("DISPLAY"); d && *d) {
      display_ = d;
    } else {
      GTEST_SKIP() << "no X server";
    }
    extraEnv_ = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_};
    std::string command = "cd '" + (root_ / "work").string() +
                          "' && ngspice -b -r rc.raw rc.cir > rc.log 2>&1";
    WriteFile(root_ / "work" / "rc.cir", "rc\nV1 in 0 PULSE(0 1 0 1u 1u 50u 100u)\nR1 in out 1k\nC1 out 0 10n\n"
                                         ".tran 0.5u 300u\n.end\n");
    ASSERT_EQ(std::system(command.c_str()), 0);
    WriteFile(root_ / "config" / "ORVANTIS.INI", "[Kelvane]\nWindowShowMode=1\nWindowShowPos=0 0 800 600\n");
  }
  void TearDown() override {
    if (viewer_ > 0) Finish(viewer_, 0);
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      Finish(xvfb_, 10);
    }
    ProgramTest::TearDown();
  }
  // Starts the viewer on the raw file with the script; the PNG xclip reads once the copy is made.
  std::string CopyAndRead(const std::string& script) {
    WriteFile(root_ / "script.txt",
              "answer dialog KV_IDD_SELVARIABLE select 4101 2; press 4109; select 4101 3; press 4109; press IDOK\n" +
                  script);
    viewer_ = Start((bin_ / "PravikX").string(), {(root_ / "work" / "rc.raw").string()}, root_ / "viewer.log",
                    root_ / "viewer.log");
    const std::string png = (root_ / "clip.png").string();
    const std::string read = "DISPLAY=" + display_ + " timeout 5 xclip -selection clipboard -o -t image/png > '" + png +
                             "' 2>/dev/null";
    WaitUntil([&] {
      if (std::system(read.c_str()) != 0) return false;
      std::string bytes = ReadFile(png);
      return bytes.size() > 8 && bytes.compare(1, 3, "PNG") == 0;
    }, 40);
    Finish(viewer_, 0);
    viewer_ = -1;
    return png;
  }
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t viewer_ = -1;
};

TEST_F(ClipboardOnX, ScreenAndPlotCopiesAreReadByXclipAsPng) {
  // The plot screen area of the 800 x 600 window, as a 24-bit DIB.
  std::string png = CopyAndRead(
      "answer dialog KV_IDD_DIB_OPTIONS press 4112; press 4102; press 4110; press IDOK\n"
      "idle\ncommand KELVANE 4137\nidle\n");
  std::string size = Shell("identify -format '%w %h' '" + png + "' 2>&1");
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &w, &h), 2) << size << "\n" << Transcript() << ReadFile(root_ / "viewer.log");
  EXPECT_GT(w, 600);
  EXPECT_GT(h, 300);
  EXPECT_LT(h, 600);  // without the toolbar and status bar
  // Several colours: frame, grid and traces on the black screen background.
  EXPECT_GE(std::atoi(Shell("convert '" + png + "' -format %k info: 2>&1").c_str()), 3);

  // The plot as a Windows metafile, with its picture beside it.
  fs::remove(png);
  png = CopyAndRead("answer dialog KV_IDD_METAFILE_OPTS press IDOK\nidle\ncommand KELVANE 4136\nidle\n");
  size = Shell("identify -format '%w %h' '" + png + "' 2>&1");
  ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &w, &h), 2) << size << "\n" << Transcript();
  EXPECT_GE(std::atoi(Shell("convert '" + png + "' -format %k info: 2>&1").c_str()), 3);
}

}  // namespace
