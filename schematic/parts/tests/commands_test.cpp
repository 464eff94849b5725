// The model hand-over file is removed from the document's folder at start-up, whatever the case
// of its name and whether or not the folder ends in a separator.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "parts/commands.h"

namespace {

namespace fs = std::filesystem;

TEST(ModelSelectionFile, DeletedFromTheFolderOnly) {
  fs::path root = fs::temp_directory_path() / ("orv-selection-" + std::to_string(::getpid()));
  fs::create_directories(root / "docs");
  struct Case {
    const char* fileName;
    bool trailingSeparator;
  };
  for (const Case& c : {Case{"KRBSELMODEL.INF", true}, Case{"KRBSELMODEL.INF", false}, Case{"krbselmodel.inf", true}}) {
    std::ofstream(root / "docs" / c.fileName) << "model";
    // A file glued to the folder's own name must stay.
    std::ofstream(root / "docsKRBSELMODEL.INF") << "other";
    std::string folder = (root / "docs").string() + (c.trailingSeparator ? "/" : "");
    DeleteModelSelectionFile(folder.c_str());
    EXPECT_FALSE(fs::exists(root / "docs" / c.fileName)) << c.fileName << " " << c.trailingSeparator;
    EXPECT_TRUE(fs::exists(root / "docsKRBSELMODEL.INF"));
  }
  DeleteModelSelectionFile((root / "docs/").string().c_str());  // nothing there: no harm
  DeleteModelSelectionFile(nullptr);
  fs::remove_all(root);
}

}  // namespace
