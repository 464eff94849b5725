// The choices after a run: a run whose listing holds the simulator's errors is not called finished
// ok, and the dialog offers the listing first; a run without errors keeps the usual texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/documents.h"
#include "core/settings.h"
#include "netlist/commands.h"
#include "platform/testkit.h"
#include "platform/winuser.h"
#include "probe/probe.h"

namespace {

namespace fs = std::filesystem;

struct Shown {
  std::string text;
  bool browseShown = false;  // the options dialog's listing button
  int focus = 0;
};

class PostSimulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/postsimXXXXXX";
    folder_ = mkdtemp(folder);
    char cwd[1024];
    start_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    SetDocumentName((folder_ + "/run.qvc").c_str());
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind != "dialog") return std::nullopt;
      HWND dialog = FindWindow(nullptr, "Post Simulation Options");
      shown_ = {};
      if (dialog) {
        char text[256] = "";
        GetDlgItemText(dialog, 344, text, sizeof text);
        shown_.text = text;
        HWND browse = GetDlgItem(dialog, 347);
        shown_.browseShown = browse != nullptr && (GetWindowLong(browse, GWL_STYLE) & WS_VISIBLE) != 0;
        shown_.focus = GetFocus() ? GetDlgCtrlID(GetFocus()) : 0;
      }
      return std::string("press IDCANCEL");
    });
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    ASSERT_EQ(chdir(start_.c_str()), 0);
    fs::remove_all(folder_);
  }
  void Listing(const std::string& text) { std::ofstream(folder_ + "/run.OUT") << text; }

  std::string folder_, start_;
  Shown shown_;
};

constexpr const char* kCleanListing =
    "\f****** 12/14/26 ****** ORVSPICE 10.24a ****** 22:00:00 ******\n"
    " **** CIRCUIT DESCRIPTION\n\n V1 1 0 1\n * a comment that quotes *ERROR*: in the echo\n"
    " .END\n\n **** SIMULATION MESSAGES\n\n";
constexpr const char* kFailedListing =
    "\f****** 12/14/26 ****** ORVSPICE 10.24a ****** 22:00:00 ******\n"
    " **** CIRCUIT DESCRIPTION\n\n V1 1 0 1\n .INC MYLP.qvp\n .END\n\n **** SIMULATION MESSAGES\n\n"
    "0*ERROR*: Error on line 3 : unknown device type /*\n"
    "0*ERROR*: Error: circuit not parsed.\n"
    "0*ERROR*: ngspice ended with exit status 1\n";

TEST_F(PostSimulationTest, ListingErrorsAreCountedFromTheSimulatorsMarkersOnly) {
  EXPECT_EQ(CountSimulationListingErrors(), 0);  // no listing
  Listing(kCleanListing);
  EXPECT_EQ(CountSimulationListingErrors(), 0);
  Listing(kFailedListing);
  EXPECT_EQ(CountSimulationListingErrors(), 3);
}

TEST_F(PostSimulationTest, AFailedRunIsNotCalledOkAndOffersItsListing) {
  // Without data: the no-data dialog names the failure and starts on browsing the listing.
  Listing(kFailedListing);
  ShowPostSimulationNoData(nullptr, static_cast<WPARAM>(-1));
  EXPECT_EQ(shown_.text.find("finished ok"), std::string::npos) << shown_.text;
  EXPECT_NE(shown_.text.find("Simulation run failed: 3 errors"), std::string::npos) << shown_.text;
  EXPECT_EQ(shown_.focus, IDOK);

  // With data: the options dialog names it too and shows its own listing button.
  ShowPostSimulationOptions(nullptr, 1);
  EXPECT_NE(shown_.text.find("Simulation run failed: 3 errors"), std::string::npos) << shown_.text;
  EXPECT_TRUE(shown_.browseShown);
  EXPECT_EQ(shown_.focus, 347);

  // A run that finished keeps the usual texts and no extra button.
  Listing(kCleanListing);
  ShowPostSimulationNoData(nullptr, static_cast<WPARAM>(-1));
  EXPECT_EQ(shown_.text, "Simulation run finished ok.\nNo plot data available");
  EXPECT_EQ(shown_.focus, IDCANCEL);
  ShowPostSimulationOptions(nullptr, 1);
  EXPECT_EQ(shown_.text, "Simulation run finished ok.\nNo auto plot commands specified.");
  EXPECT_FALSE(shown_.browseShown);
  EXPECT_EQ(shown_.focus, IDOK);
}

}  // namespace
