// The model definitions file: fields in any of its separators, the section MODEL only, the table
// limit, look-ups, and the missing or empty file.
#include "core/modeldefinitions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/strings.h"
#include "platform/testkit.h"

namespace fs = std::filesystem;

namespace {

// Each test works on its own temporary folder, which the fixture makes the program folder, so the
// loader finds the QVPMODEL.DEF the test put there. A test writes or copies that file, calls
// LoadModelDefinitions and then checks the global table, the look-ups and the boxes shown. Because
// the table outlives a test, it is freed both before and after each one. The hook answers every
// request with IDOK and keeps its text.
class ModelDefinitions : public ::testing::Test {
 protected:
  fs::path folder;
  std::vector<std::string> boxes;
  void SetUp() override {
    // The process id and the test name keep runs that happen at the same time out of each other's
    // folders.
    folder = fs::temp_directory_path() / ("orvantis-modeldef-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    CopyText(gProgramFolder, (folder.string() + "/").c_str(), sizeof gProgramFolder);
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      boxes.push_back(r.text);
      return "IDOK";
    });
    FreeModelDefinitions();
  }
  void TearDown() override {
    // The table holds an open FILE that the tests read from, so it is freed before the folder is
    // deleted.
    FreeModelDefinitions();
    plat::testkit::SetHook({});
    fs::remove_all(folder);
  }
  // The stream is a temporary, so the file is closed when the statement ends and the loader sees
  // the full text. Each call replaces the earlier contents.
  void Write(const std::string& text) { std::ofstream(folder / "QVPMODEL.DEF", std::ios::binary) << text; }
  void UseFixture() {
    const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
    // copy_file fails when the target exists, so this can be used once per test and not after
    // Write.
    fs::copy_file(std::string(source ? source : ".") + "/schematic/core/tests/fixtures/QVPMODEL.DEF",
                  folder / "QVPMODEL.DEF");
  }
};

TEST_F(ModelDefinitions, ReadsTheModelSectionWithEverySeparator) {
  UseFixture();
  ASSERT_EQ(LoadModelDefinitions(), 1);
  ASSERT_EQ(gModelDefinitions.count, 5);  // the eight-field line is skipped, OTHER is not read
  const ModelDefinition& d = gModelDefinitions.entries[0];
  EXPECT_STREQ(d.name, "D");
  EXPECT_EQ(d.field2, 1);
  EXPECT_STREQ(d.typeText, "DIODE");
  EXPECT_EQ(d.typeNumber, 2);
  EXPECT_EQ(d.field6, 6);  // 2 is below the parameter count 5: raised to 6
  EXPECT_EQ(d.parameterCount, 5);
  EXPECT_STREQ(d.shortText, "DI");
  // Commas, '=' and blanks give the same entry.
  EXPECT_EQ(gModelDefinitions.entries[1].field6, 40);
  EXPECT_STREQ(gModelDefinitions.entries[2].name, "PNP");
  EXPECT_EQ(gModelDefinitions.entries[2].typeNumber, 4);
  EXPECT_STREQ(gModelDefinitions.entries[4].name, "VERYLONGMODELTY");  // cut to 15 characters
  EXPECT_STREQ(gModelDefinitions.entries[4].shortText, "LON");

  char text[16] = "x";
  // The result is the type number, not the position in the table, and the type's text is copied
  // into the buffer.
  EXPECT_EQ(FindModelDefinition("npn", text), 3);
  EXPECT_STREQ(text, "BJT");
  EXPECT_EQ(FindModelDefinition("NMOS", text), 5);  // written in lower case, asked in upper
  // A miss returns 0 and also empties the buffer, so no text of an earlier hit stays behind.
  EXPECT_EQ(FindModelDefinition("JFET", text), 0);
  EXPECT_STREQ(text, "");
  // A hit leaves the file positioned after the section's header, so the fgets below reads the
  // section's first line.
  EXPECT_EQ(FindModelDefinitionsSection("D"), 1);
  char line[64];
  ASSERT_NE(std::fgets(line, sizeof line, gModelDefinitions.file), nullptr);
  EXPECT_EQ(std::string(line).rfind("IS saturation", 0), 0u);
  EXPECT_EQ(FindModelDefinitionsSection(""), 0);
  EXPECT_EQ(FindModelDefinitionsSection("NONE"), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ModelDefinitions, TheTableStopsAtOneHundredTypes) {
  std::string text = "[MODEL]\n";
  // T0 to T100 are 101 lines, one more than fits, and each has its own index as type number. T99
  // is therefore the last one found, with 99, and T100 gives 0.
  for (int i = 0; i < 101; i++) text += "T" + std::to_string(i) + " 0 TX " + std::to_string(i) + " 0 0 0 0 S\n";
  Write(text);
  ASSERT_EQ(LoadModelDefinitions(), 1);
  EXPECT_EQ(gModelDefinitions.count, 100);
  char type[16];
  EXPECT_EQ(FindModelDefinition("T99", type), 99);
  EXPECT_EQ(FindModelDefinition("T100", type), 0);
}

TEST_F(ModelDefinitions, MissingOrEmptyFilesAreReportedAndTriedAgain) {
  EXPECT_EQ(LoadModelDefinitions(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Cannot open model definitions file:\n" + folder.string() + "/QVPMODEL.DEF");

  Write("[OTHER]\nA 1 B 2 3 4 5 6 7\n");  // no section MODEL: no message
  EXPECT_EQ(LoadModelDefinitions(), 0);
  EXPECT_EQ(boxes.size(), 1u);

  // The section exists but holds only a comment and a line with too few fields, so this time a box
  // appears.
  Write("[MODEL]\n* nothing usable\nA 1 2\n[NEXT]\n");
  EXPECT_EQ(LoadModelDefinitions(), 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "ERROR: no model definitions found in file:\nQVPMODEL.DEF");

  Write("[MODEL]\nR 1 RES 7 0 0 0 0 R\n");  // the flag stayed 0: the next call reads again
  EXPECT_EQ(LoadModelDefinitions(), 1);
  EXPECT_EQ(gModelDefinitions.count, 1);
}

}  // namespace
