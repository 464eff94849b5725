// The editor started in this process for sheet tests, with its own folders, a pinned clock and
// message boxes answered by a hook; and golden images compared pixel for pixel.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "core/startup.h"
#include "core/titleblock.h"
#include "platform/testkit.h"
#include "platform/winuser.h"

// Runs the whole editor inside the test process and gives a test its main window, its accelerator
// table and a log of message boxes. SetUp puts folders, environment, clock and hook in place
// before StartEditor, so that startup already runs with them, and TearDown removes the hook, the
// clock and the folders. A test stores a reply in answers_ under a caption, sends a command and
// then reads seen_. ExpectGolden stands apart from the fixture and takes pixels from any source.
class SheetTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // Process id and test name keep the folders of test processes running side by side apart.
    root_ = fs::temp_directory_path() / ("orv-sheet-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (const char* f : {"program", "config", "bus"}) fs::create_directories(root_ / f);
    fs::permissions(root_ / "bus", fs::perms::owner_all, fs::perm_options::replace);
    setenv("ORVANTIS_PROGRAM_DIR", (root_ / "program").c_str(), 1);
    setenv("ORVANTIS_CONFIG_DIR", (root_ / "config").c_str(), 1);
    setenv("ORVANTIS_BUS_DIR", (root_ / "bus").c_str(), 1);
    setenv("ORVANTIS_OPEN_COMMAND", "true", 1);
    gTitleBlockClock = [] { return 1767225600LL; };  // 1 January 2026
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen_.push_back(r.kind + "|" + r.caption + "|" + r.text);
      auto answer = answers_.find(r.caption);
      if (answer != answers_.end()) return answer->second;
      return std::nullopt;
    });
    char commandLine[] = "";
    main_ = StartEditor(GetModuleHandle(nullptr), commandLine, SW_SHOWNORMAL, &accelerators_);
    ASSERT_NE(main_, nullptr);
    // Boxes shown during startup are dropped, so a test can compare seen_.size() with an exact
    // count.
    seen_.clear();
  }
  void TearDown() override {
    // The hook holds this fixture's pointer and must not outlive it.
    plat::testkit::SetHook(nullptr);
    gTitleBlockClock = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // SendMessage returns only after the command is handled, so results can be checked on the next
  // line.
  void Command(int id) { SendMessage(main_, WM_COMMAND, static_cast<WPARAM>(id), 0); }

  std::filesystem::path root_;
  HWND main_ = nullptr;
  HACCEL accelerators_ = nullptr;
  std::vector<std::string> seen_;
  std::map<std::string, std::string> answers_;
};

// Compares pixels with the golden PNG of that name; ORVANTIS_UPDATE_GOLDEN=1 writes it instead.
inline void ExpectGolden(const std::string& name, int width, int height, const std::vector<COLORREF>& pixels) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::string path = std::string(source) + "/schematic/editing/tests/golden/" + name + ".png";
  const char* update = std::getenv("ORVANTIS_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(plat::testkit::WritePng(path, width, height, pixels));
    return;
  }
  int w = 0, h = 0;
  std::vector<COLORREF> golden;
  ASSERT_TRUE(plat::testkit::ReadPng(path, &w, &h, &golden)) << path;
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  size_t differing = 0;
  // The size checks above make i valid for both vectors, provided pixels holds width * height
  // entries.
  for (size_t i = 0; i < golden.size(); ++i) differing += golden[i] != pixels[i];
  if (differing != 0) {
    std::string actual = (std::filesystem::temp_directory_path() / (name + "-actual.png")).string();
    // Written outside the fixture's root_, so the picture is still there after TearDown.
    plat::testkit::WritePng(actual, width, height, pixels);
    ADD_FAILURE() << differing << " pixels differ from " << path << "; this run drew " << actual;
  }
}
