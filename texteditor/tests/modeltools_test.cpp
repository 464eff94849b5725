// Finding a model in a library and opening it as a document, and the editor's encryption command.
#include "testsupport.h"

#include "parts/modelcipher.h"

namespace {

using namespace edtest;

// The layout carries the edge cases. OPA names both a .SUBCKT and a later .MODEL. The nested INNER
// block closes with a named .ENDS, which must not end OPA, while OPA itself closes with a bare
// .ENDS. The blank line after the first comment keeps that heading out of D1N4148's text. Changing
// a line here changes the expected texts in the tests below.
const char* kLibrary =
    "* Library of test models\n"
    "\n"
    "* small signal diode\n"
    "* made by hand\n"
    ".MODEL D1N4148 D(IS=2.52n RS=.568 N=1.752\n"
    "+ CJO=4p M=.4)\n"
    "* trailing comment\n"
    "R1 1 2 1k\n"
    "* an op amp\n"
    ".SUBCKT OPA 1 2 3\n"
    ".SUBCKT INNER 4 5\n"
    "R9 4 5 1\n"
    ".ENDS INNER\n"
    "\n"
    "E1 3 0 1 2 1e5\n"
    ".ENDS\n"
    ".MODEL OPA NPN\n"
    "* other\n"
    ".SUBCKT BUF 1 2\n"
    ".ENDS BUF\n";

class ModelToolsTest : public EditorTest {
 protected:
  // The request goes in through globals, and on success the path of the extracted copy comes back
  // in gModelFilePath. The copy is read, then deleted along with its directory; fs::remove throws
  // on a directory that is not empty, so the model file must be the only thing in it.
  std::string Extract(const char* name, int kind) {
    std::snprintf(ved::gLibraryPath, sizeof ved::gLibraryPath, "%s/lib.lib", root_.c_str());
    std::snprintf(ved::gModelName, sizeof ved::gModelName, "%s", name);
    ved::gModelKind = kind;
    if (ved::ExtractLibraryModel() != 1) return "<none>";
    std::string text = ReadFile(ved::gModelFilePath);
    std::remove(ved::gModelFilePath);
    fs::remove(fs::path(ved::gModelFilePath).parent_path());
    return text;
  }
};

TEST_F(ModelToolsTest, ModelsAreCopiedWithTheirCommentsAndContinuations) {
  WriteFile(root_ + "/lib.lib", kLibrary);
  struct Case { const char* name; int kind; const char* text; };
  // Kind 0 matches .MODEL, kind 1 matches .SUBCKT, and kind 2 accepts either, taking the first in
  // the file: OPA with kind 2 yields the subcircuit. Names match in any case. Comments after a
  // .MODEL are copied too, so "* other" belongs both to the OPA model above it and to BUF below
  // it.
  const Case cases[] = {
      {"d1n4148", 0, "* small signal diode\n* made by hand\n.MODEL D1N4148 D(IS=2.52n RS=.568 N=1.752\n+ CJO=4p M=.4)\n* trailing comment\n"},
      {"D1N4148", 1, "<none>"},
      {"OPA", 1, "* an op amp\n.SUBCKT OPA 1 2 3\n.SUBCKT INNER 4 5\nR9 4 5 1\n.ENDS INNER\n\nE1 3 0 1 2 1e5\n.ENDS\n"},
      {"OPA", 0, ".MODEL OPA NPN\n* other\n"},
      {"OPA", 2, "* an op amp\n.SUBCKT OPA 1 2 3\n.SUBCKT INNER 4 5\nR9 4 5 1\n.ENDS INNER\n\nE1 3 0 1 2 1e5\n.ENDS\n"},
      {"BUF", 2, "* other\n.SUBCKT BUF 1 2\n.ENDS BUF\n"},
      {"NONE", 2, "<none>"},
  };
  for (const Case& c : cases) {
    // Without this, a "not found" message from an earlier case could satisfy the check for a later
    // one.
    requests_.clear();
    EXPECT_EQ(Extract(c.name, c.kind), c.text) << c.name << " " << c.kind;
    EXPECT_EQ(Saw(std::string("Model ") + c.name + " not found"), std::string(c.text) == "<none>") << c.name;
  }
  // Long lines come whole; the comments kept are the last twenty.
  std::string lib;
  // With 23 notes and a limit of twenty, notes 1 to 3 drop out and the copy begins at note 4.
  for (int i = 1; i <= 23; ++i) lib += "* note " + std::to_string(i) + "\n";
  // The line is 316 characters long, 15 before the run of p's and one after it.
  std::string longLine = ".MODEL BIG NPN(" + std::string(300, 'p') + ")";
  WriteFile(root_ + "/lib.lib", lib + longLine + "\n");
  std::string text = Extract("BIG", 0);
  EXPECT_EQ(text.find("* note 3\n"), std::string::npos);
  // rfind with position 0 can match only at the start of the text, so this is a "starts with"
  // test.
  EXPECT_EQ(text.rfind("* note 4\n", 0), 0u);
  EXPECT_NE(text.find(longLine + "\n"), std::string::npos);
  requests_.clear();
  // Only the path changes; the name BIG and kind 0 are left over from the Extract call above.
  std::snprintf(ved::gLibraryPath, sizeof ved::gLibraryPath, "%s/missing.lib", root_.c_str());
  EXPECT_EQ(ved::ExtractLibraryModel(), 0);
  EXPECT_TRUE(Saw("Cannot open library file " + root_ + "/missing.lib"));
}

TEST_F(ModelToolsTest, TheSearchCommandOpensTheModelAsANewDocument) {
  WriteFile(root_ + "/lib.lib", kLibrary);
  fs::create_directories(root_ + "/work");
  // This file bears the same name as the document about to be opened and lies in the directory
  // made current below, so a copy written there under a relative name would show as changed
  // contents.
  WriteFile(root_ + "/work/D1N4148.MOD", "a file of the user's\n");
  Start("");
  size_t before = Frame()->Children().size();
  // Answers are used in order: the first picks the library file, the second drives the model
  // dialog.
  answers_ = {root_ + "/lib.lib", "set 9006 D1N4148; check 9008 1; check 9010 0; press IDOK"};
  chdir((root_ + "/work").c_str());
  Command(32814);
  ASSERT_EQ(Frame()->Children().size(), before + 1);
  EXPECT_EQ(Doc()->GetTitle(), "D1N4148.MOD");
  EXPECT_TRUE(Doc()->GetPathName().empty()) << "saving asks where the model goes";
  // Lines count from 0, and the model's two leading comments take 0 and 1.
  EXPECT_EQ(Doc()->m_xTextBuffer.GetLineText(2), ".MODEL D1N4148 D(IS=2.52n RS=.568 N=1.752");
  EXPECT_EQ(ReadFile(root_ + "/work/D1N4148.MOD"), "a file of the user's\n") << "no file of the user's is touched";
  // If the path is empty, a name that should not exist stands in, so the check holds in that case
  // too.
  EXPECT_FALSE(fs::exists(ved::gModelFilePath[0] ? ved::gModelFilePath : "/nonexistent"));
  // OK with the name left empty does nothing.
  answers_ = {root_ + "/lib.lib", "press IDOK"};
  Command(32814);
  EXPECT_EQ(Frame()->Children().size(), before + 1);
  // The working directory is shared by the whole process, so it must not stay inside this test's
  // tree.
  chdir("/");
  fallback_ = "IDNO";
}

TEST_F(ModelToolsTest, TheEncryptCommandWritesAnEncryptedCopy) {
  // The cipher's data file must be in the program directory, which is also the one passed to
  // InitModelCipher below. ORVANTIS_SOURCE_DIR has to be set.
  fs::copy_file(std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/data/HLYPDXIH.SGE", program_ + "/HLYPDXIH.SGE");
  WriteFile(root_ + "/models.lib", ".MODEL D1 D(IS=1n)\n");
  Start("-qvs");
  // Declining the notice must end the command before any file dialog is shown.
  answers_ = {"IDNO"};
  Command(32837);
  EXPECT_TRUE(Saw("box|Orvantis Editor|Model encryption function notice:"));
  EXPECT_FALSE(Saw("file|"));
  requests_.clear();
  answers_ = {root_ + "/models.lib", root_ + "/models.qv.lib"};
  Command(32837);
  EXPECT_FALSE(Saw("notice")) << "the notice comes once";
  ASSERT_TRUE(fs::exists(root_ + "/models.qv.lib"));
  EXPECT_TRUE(Saw("Encrypted model [1 lines] written to:\n" + root_ + "/models.qv.lib"));
  // The round trip is checked by decrypting the written file through the cipher's own functions;
  // here 0 means success, while DecryptModelFile returns 1.
  ASSERT_EQ(InitModelCipher((program_ + "/").c_str(), 0), 0);
  char error[200];
  ASSERT_EQ(DecryptModelFile(1, (root_ + "/models.qv.lib").c_str(), nullptr, error, sizeof error), 1);
  char line[300];
  GetNextCipherOutputLine(line, sizeof line);
  // The second read overwrites the first, so the comparison is with the second output line, where
  // the original model text is expected.
  GetNextCipherOutputLine(line, sizeof line);
  EXPECT_STREQ(line, ".MODEL D1 D(IS=1n)");
  ClearCipherOutputLines();
  // The save dialog proposes the encrypted name; cancelling it writes nothing.
  requests_.clear();
  answers_ = {root_ + "/models.lib", "CANCEL"};
  // The earlier run left this file behind; it has to go, or the check after the cancelled dialog
  // would find it.
  fs::remove(root_ + "/models.qv.lib");
  Command(32837);
  EXPECT_FALSE(fs::exists(root_ + "/models.qv.lib"));
}

}  // namespace
