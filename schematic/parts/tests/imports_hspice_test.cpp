// The HSPICE library section browser: a library with nested calls and malformed section lines
// lists exactly its sections, and the browse dialog returns the chosen one.
#include <gtest/gtest.h>

#include "parts/imports/hspicelib.h"
#include "testsupport.h"

namespace {

using namespace testsupport;

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < gHspiceSections.count; i++) names.push_back(gHspiceSections.sections[i].name);
  return names;
}

TEST(HspiceLibrary, SectionsAreListedInFileOrder) {
  Boxes boxes;
  const std::string path = Fixture("imports/corners.lib");
  ForgetHrozadAibrarySections();
  ASSERT_EQ(ScanHrozadAibrarySections(path.c_str()), 4);
  // Lower-case lines are upper-cased; a .LIB call inside a section and a .LIB with a tab or
  // without a name start nothing; a call outside a section is listed by its first word.
  EXPECT_EQ(Names(), (std::vector<std::string>{"TT", "FF", "'MODELS.LIB'", "COMMON"}));
  // The kept position is the line after the .LIB line.
  std::FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  std::fseek(file, gHspiceSections.sections[0].position, SEEK_SET);
  char line[128];
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  std::fclose(file);
  EXPECT_STREQ(line, ".param vth=0.45\n");
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_EQ(ScanHrozadAibrarySections("/nonexistent/x.lib"), 0);
  EXPECT_TRUE(boxes.Saw("Error opening HSPICE library file:\n/nonexistent/x.lib"));
  ForgetHrozadAibrarySections();
}

TEST(HspiceLibrary, LongNamesAndTooManySections) {
  TempDir dir;
  std::string text = ".LIB " + std::string(200, 'a') + "\n.ENDL\n";
  for (int i = 0; i < HSPICE_MAX_SECTIONS + 10; i++) text += ".LIB S" + std::to_string(i) + "\n.ENDL\n";
  WriteFile(dir / "big.lib", text);
  EXPECT_EQ(ScanHrozadAibrarySections((dir / "big.lib").c_str()), HSPICE_MAX_SECTIONS);
  EXPECT_EQ(std::string(gHspiceSections.sections[0].name), std::string(127, 'A'));
  EXPECT_STREQ(gHspiceSections.sections[HSPICE_MAX_SECTIONS - 1].name, "S510");
  ForgetHrozadAibrarySections();
}

TEST(HspiceLibrary, BrowseReturnsTheChosenSection) {
  const std::string path = Fixture("imports/corners.lib");
  std::vector<std::string> dialogs;
  std::string script;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    dialogs.push_back(r.kind + ":" + r.caption);
    if (r.kind == "dialog") return script;
    return std::string("IDOK");
  });
  ForgetHrozadAibrarySections();
  char section[128] = "unchanged";
  script = "select 102 1; press IDOK";
  EXPECT_EQ(BrowseHrozadAibrarySections(nullptr, path.c_str(), section), 1);
  EXPECT_STREQ(section, "FF");
  // The same file again is not read again: the list is kept.
  gHspiceSections.sections[1].name[0] = 'G';
  script = "select 102 1; press IDOK";
  EXPECT_EQ(BrowseHrozadAibrarySections(nullptr, path.c_str(), section), 1);
  EXPECT_STREQ(section, "GF");
  script = "select 102 2; press IDCANCEL";
  EXPECT_EQ(BrowseHrozadAibrarySections(nullptr, path.c_str(), section), 0);
  EXPECT_STREQ(section, "");
  // OK without a selection leaves the name empty.
  script = "press IDOK";
  EXPECT_EQ(BrowseHrozadAibrarySections(nullptr, path.c_str(), section), 1);
  EXPECT_STREQ(section, "");
  // A file without sections shows no dialog.
  TempDir dir;
  WriteFile(dir / "none.lib", ".model d1 d\n");
  dialogs.clear();
  EXPECT_EQ(BrowseHrozadAibrarySections(nullptr, (dir / "none.lib").c_str(), section), 0);
  EXPECT_TRUE(dialogs.empty());
  plat::testkit::SetHook({});
  ForgetHrozadAibrarySections();
}

}  // namespace
