// Part selection from the shipped model database: the dialog's searches and lists, the symbol
// prepared with its model link, and the hand-over of the model that the browser showed last.
#include <gtest/gtest.h>

#include <deque>

#include "parts/modeldb/modeldb.h"
#include "parts/modeldb/modelselect.h"
#include "parts/preview.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "parts/symbols/symbollibrary.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

class ModelSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::UseProgramFolder(dir_);
    const std::string bin = std::getenv("ORVANTIS_BIN_DIR");
    for (const auto& entry : fs::directory_iterator(bin)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".KRX" || ext == ".KRB" || ext == ".MXM" || ext == ".MXA")
        fs::copy_file(entry.path(), dir_.path / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
    fs::copy_file(testsupport::ShippedFile("QUORVELL.SYM"), dir_.path / "QUORVELL.SYM", fs::copy_options::overwrite_existing);
    ResetModelDatabaseReader();
    DeleteModelSelectionFile(gProgramFolder);
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      requests_.push_back(r.kind + "|" + r.caption + "|" + r.text);
      if (r.kind == "dialog" && !dialogs_.empty()) {
        std::string a = dialogs_.front();
        dialogs_.pop_front();
        return a;
      }
      return std::nullopt;
    });
    InitSymbolRecord(&symbol_);
  }
  void TearDown() override {
    ClearSymbolRecord(&symbol_);
    plat::testkit::SetHook({});
    CloseModelDatabase();
    CloseSymbolLibrary();
  }
  // Dark pixels inside the preview frame of the open dialog, as painted now.
  static int DarkPixelsInPreview() {
    return testsupport::DarkPixelsInControl(FindWindow(nullptr, "Select Orvantis Model Libraries Part"), 107);
  }
  testsupport::TempDir dir_;
  std::deque<std::string> dialogs_;
  std::vector<std::string> requests_;
  SymbolRecord symbol_;
  // A fresh record for the next selection.
  void Renew() {
    ClearSymbolRecord(&symbol_);
    InitSymbolRecord(&symbol_);
  }
};

TEST_F(ModelSelectTest, FindsAModelAndGivesItsSymbolWithTheLink) {
  // Find with a piece of a name, then Find Next: the second model whose name holds it.
  dialogs_.push_back("set 101 kqn10; press 108; press 110; press 1");
  ASSERT_EQ(SelectPartFromModelDatabase(nullptr, &symbol_), 1);
  EXPECT_STREQ(symbol_.name, "QNPN");
  EXPECT_STREQ(symbol_.value, "KQN101");
  EXPECT_STREQ(symbol_.description, "Low noise NPN transistor 30 V 0.1 A");
  EXPECT_EQ(symbol_.linkKind, 2);
  ASSERT_NE(symbol_.linkFile, nullptr);
  EXPECT_STREQ(symbol_.linkFile, "BJTNPN KQN101");
  EXPECT_STREQ(symbol_.symbolFile, "BJTNPN");
  EXPECT_EQ(symbol_.pinCount, 3);

  // Find Exact takes the typed name in upper case; a library chosen from a category lists its
  // models; a subcircuit's symbol gets its pin names from the record.
  Renew();
  dialogs_.push_back("set 101 koa012; press 109; press 1");
  ASSERT_EQ(SelectPartFromModelDatabase(nullptr, &symbol_), 1);
  EXPECT_STREQ(symbol_.value, "KOA012");
  EXPECT_STREQ(symbol_.linkFile, "OPAMPS KOA012");
  ASSERT_EQ(symbol_.pinCount, 5);
  EXPECT_STREQ(symbol_.pins[4].name, "OUT");

  Renew();
  dialogs_.push_back("select 118 4; select 119 1; select 111 2; press 1");
  ASSERT_EQ(SelectPartFromModelDatabase(nullptr, &symbol_), 1);
  EXPECT_STREQ(symbol_.value, "KJP12");
  EXPECT_STREQ(symbol_.linkFile, "JFETP KJP12");

  // Not found, then Cancel.
  requests_.clear();
  dialogs_.push_back("set 101 NOSUCH; press 109; press 2");
  EXPECT_EQ(SelectPartFromModelDatabase(nullptr, &symbol_), 0);
  // Typing the name says it is not in the list; Find Exact says it is nowhere.
  ASSERT_EQ(requests_.size(), 3u);
  EXPECT_NE(requests_[1].find("Cannot find model NOSUCH"), std::string::npos);
  EXPECT_NE(requests_[2].find("NOSUCH not found"), std::string::npos);
}

TEST_F(ModelSelectTest, TheShownModelsSymbolIsDrawnInThePreview) {
  // Each "not found" box comes while the dialog is open: the preview is read then.
  std::vector<int> dark;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "box" && r.text.find("not found") != std::string::npos) dark.push_back(DarkPixelsInPreview());
    if (r.kind == "dialog" && !dialogs_.empty()) {
      std::string a = dialogs_.front();
      dialogs_.pop_front();
      return a;
    }
    return std::nullopt;
  });
  dialogs_.push_back("set 101 zzzz; press 109; set 101 kqn100; press 109; set 101 zzzz; press 109; press 1");
  ASSERT_EQ(SelectPartFromModelDatabase(nullptr, &symbol_), 1);
  EXPECT_STREQ(symbol_.value, "KQN100");
  ASSERT_EQ(dark.size(), 2u);
  EXPECT_EQ(dark[0], 0);    // nothing shown yet: a white frame
  EXPECT_GT(dark[1], 40);   // the transistor's lines
  // The preview is released when the dialog ends.
  EXPECT_FALSE(SymbolPreviewShown());
}

TEST_F(ModelSelectTest, TheHandOverPreselectsTheModelOnce) {
  ASSERT_EQ(LoadMainIndex(gProgramFolder), 1);
  int library = FindLibraryByFileName("ZENER05");
  ASSERT_EQ(OpenLibrary(library), 1);
  ASSERT_EQ(WriteModelSelectionFile(library, 7, gModelIndex.entries[7].modelName, "ZENER05"), 0);
  const std::string name = gModelIndex.entries[7].modelName;
  dialogs_.push_back("press 1");
  ASSERT_EQ(SelectPartFromModelDatabase(nullptr, &symbol_), 1);
  EXPECT_EQ(std::string(symbol_.value), name);
  // Read once: the next opening has nothing chosen.
  requests_.clear();
  Renew();
  dialogs_.push_back("press 1");
  EXPECT_EQ(SelectPartFromModelDatabase(nullptr, &symbol_), 0);
  bool told = false;
  for (const std::string& r : requests_) told = told || r.find("No model selected") != std::string::npos;
  EXPECT_TRUE(told);
}

}  // namespace
