// The schematic editor's model file commands: a model file opened in the text editor program (a
// fake that logs its arguments) and a model file encrypted with the shipped key file.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/folders.h"
#include "core/settings.h"
#include "parts/commands.h"
#include "parts/modelcipher.h"
#include "testsupport.h"

namespace {

using namespace testsupport;

// The editor runs as a separate process, so its log may appear late or grow while it is read. The
// file is read afresh up to 100 times, 50 ms apart, about 5 seconds in all. On a timeout the lines
// found so far are returned, and the caller's comparison fails.
std::vector<std::string> WaitForLog(const std::string& path, size_t lines) {
  std::vector<std::string> result;
  for (int i = 0; i < 100; ++i) {
    result.clear();
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    if (result.size() >= lines) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return result;
}

TEST(ModelCommandsTest, AModelFileOpensInTheTextEditorAsOneArgument) {
  TempDir dir;
  setenv("ORVANTIS_PROGRAM_DIR", dir.path.c_str(), 1);
  std::string log = dir / "editor.log";
  // The script logs each argument on its own line, so a path split at its blanks or quotes would
  // give several lines.
  WriteFile(dir / "VelnorEdX", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log + "'\n");
  fs::permissions(dir.path / "VelnorEdX", fs::perms::owner_all);
  WriteFile(dir / "my \"odd\" models.lib", ".MODEL D1 D\n");
  Boxes boxes;
  boxes.answers = {dir / "my \"odd\" models.lib"};
  OpenModelFileInTextEditor(nullptr);
  EXPECT_EQ(WaitForLog(log, 1), std::vector<std::string>{dir / "my \"odd\" models.lib"});
  EXPECT_EQ(boxes.texts.size(), 1u) << "only the file dialog";
  unsetenv("ORVANTIS_PROGRAM_DIR");
}

TEST(ModelCommandsTest, EncryptAfterTheNoticeWithTheShippedKey) {
  TempDir dir;
  fs::copy_file(ShippedFile("HLYPDXIH.SGE"), dir.path / "HLYPDXIH.SGE");
  CopyText(gProgramFolder, (dir.path.string() + "/").c_str(), sizeof gProgramFolder);
  WriteFile(dir / "opamps.lib", "* op amps\n.SUBCKT OA 1 2 3\n.ENDS\n");
  Boxes boxes;
  // Declining the notice must end the command, so no file dialog follows and one box is all that
  // is recorded.
  boxes.answers = {"IDNO"};
  PromptEncryptModelFile(nullptr);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("Model encryption function notice:", 0), 0u);
  // The notice is not shown again; the proposed name carries ".qv.lib".
  boxes.texts.clear();
  // The replies are used in order: first the source file, then the output name.
  boxes.answers = {dir / "opamps.lib", dir / "opamps.qv.lib"};
  PromptEncryptModelFile(nullptr);
  EXPECT_FALSE(boxes.Saw("notice"));
  EXPECT_TRUE(boxes.Saw("Encrypted model [3 lines] written to:\n" + dir / "opamps.qv.lib"));
  // The command's own encryption used up its initialisation, so decrypting needs a new one.
  ASSERT_EQ(InitModelCipher(gProgramFolder, 0), 0);
  char error[256];
  ASSERT_EQ(DecryptModelFile(0, (dir / "opamps.qv.lib").c_str(), (dir / "back.lib").c_str(), error, sizeof error), 1);
  EXPECT_EQ(ReadFile(dir / "back.lib"), "* op amps\n.SUBCKT OA 1 2 3\n.ENDS\n");
  // The program folder is global and would otherwise still name the removed temporary folder in
  // later tests.
  gProgramFolder[0] = '\0';
}

}  // namespace
