// Encrypted model files named by a netlist are handed to ngspice as private clear copies.
#include "simulator/encrypted.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "parts/modelcipher.h"
#include "platform/testkit.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EncryptedModelsTest, CardsNamingEncryptedFilesPointAtPrivateCopies) {
  char pattern[] = "/tmp/orv-encrypted-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path root = pattern;
  fs::create_directories(root / "key");
  fs::create_directories(root / "tmp");
  fs::create_directories(root / "work lib");
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  std::vector<std::string> boxes;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    boxes.push_back(r.text);
    return std::nullopt;
  });
  fs::copy_file(fs::path(std::getenv("ORVANTIS_SOURCE_DIR")) / "data" / "HLYPDXIH.SGE", root / "key" / "HLYPDXIH.SGE");
  std::ofstream(root / "work lib" / "m.lib") << ".MODEL DX D(IS=1n)\n";
  std::ofstream(root / "plain.lib") << ".MODEL DY D\n";
  ASSERT_EQ(InitModelCipher((root / "key/").c_str(), -1), 0);
  ASSERT_EQ(EncryptModelFile(0, (root / "work lib" / "m.lib").c_str(), (root / "work lib" / "m.qv.lib").c_str()), 1);

  std::vector<std::string> lines = {"title", ".LIB \"work lib\\m.qv.lib\" typ", "  .include '" + (root / "work lib/m.qv.lib").string() + "'",
                                    ".inc plain.lib", ".include missing.lib", "R1 1 0 1k"};
  std::vector<sim::Notice> notices;
  std::vector<sim::ModelCopy> copies =
      sim::UseDecryptedModels(&lines, root.string(), (root / "key").string(), &notices);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(lines[1], ".LIB \"" + copies[0].includePath + "\" typ");
  EXPECT_EQ(lines[2], "  .include \"" + copies[1].includePath + "\"");
  EXPECT_EQ(lines[3], ".inc plain.lib");
  EXPECT_EQ(lines[4], ".include missing.lib");
  // The clear text lives in memory files that ngspice inherits: nothing of it reaches the disk.
  for (const sim::ModelCopy& copy : copies) {
    ASSERT_GE(copy.fd, 0);
    EXPECT_EQ(copy.includePath, "/dev/fd/" + std::to_string(copy.fd));
    EXPECT_EQ(ReadFile(copy.includePath), ".MODEL DX D(IS=1n)\n");
  }
  EXPECT_TRUE(fs::is_empty(root / "tmp"));
  int first = copies[0].fd;
  sim::RemoveModelCopies(&copies);
  EXPECT_TRUE(copies.empty());
  EXPECT_EQ(::fcntl(first, F_GETFD), -1) << "the memory file is closed";

  // A damaged key is reported in the listing's notices, never in a box.
  std::ofstream(root / "key" / "HLYPDXIH.SGE") << "short";
  lines = {"title", ".include \"" + (root / "work lib/m.qv.lib").string() + "\""};
  copies = sim::UseDecryptedModels(&lines, root.string(), (root / "key").string(), &notices);
  EXPECT_TRUE(copies.empty());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].line, 2);
  EXPECT_TRUE(notices[0].error);
  EXPECT_NE(notices[0].text.find("code 102"), std::string::npos) << notices[0].text;
  EXPECT_TRUE(boxes.empty());

  // A file that never ends or never begins is not read to see whether it is encrypted: its card is
  // left to the include check, which reports it.
  notices.clear();
  ASSERT_EQ(::mkfifo((root / "pipe.lib").c_str(), 0600), 0);
  lines = {"title", ".include /dev/zero", ".LIB /dev/urandom typ", ".inc pipe.lib"};
  const std::vector<std::string> before = lines;
  copies = sim::UseDecryptedModels(&lines, root.string(), (root / "key").string(), &notices);
  EXPECT_TRUE(copies.empty());
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(lines, before);
  plat::testkit::SetHook({});
  unsetenv("TMPDIR");
  fs::remove_all(root);
}

}  // namespace
