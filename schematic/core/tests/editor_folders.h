// Folders of their own for a test that starts the editor: an empty program folder, a
// configuration folder and a message-bus folder, named after the running test and removed after it.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

struct EditorTestFolders {
  std::filesystem::path root;

  void Create(const std::string& prefix) {
    namespace fs = std::filesystem;
    root = fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "program");
    fs::create_directories(root / "config");
    fs::create_directories(root / "bus");
    fs::permissions(root / "bus", fs::perms::owner_all, fs::perm_options::replace);
    setenv("ORVANTIS_PROGRAM_DIR", (root / "program").c_str(), 1);
    setenv("ORVANTIS_CONFIG_DIR", (root / "config").c_str(), 1);
    setenv("ORVANTIS_BUS_DIR", (root / "bus").c_str(), 1);
  }
  void Remove() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};
