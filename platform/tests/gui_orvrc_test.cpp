// The resource compiler: scripts that must fail name their file and line; a good one compiles,
// with its text turned into the programs' 8-bit code page.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// status is what std::system returned, an encoded wait status, so the tests only compare it with
// zero. output stays empty when the compiler wrote no file.
struct Compiled { int status; std::string errors; std::string output; };

// Runs one script through the real compiler in a shell and gathers what it left behind. The
// process id in the file names keeps parallel test processes apart. Calls within one process share
// the same three names, so they must follow one another.
Compiled Compile(const std::string& script) {
  std::string base = ::testing::TempDir() + "orvrc_" + std::to_string(getpid());
  std::string rc = base + ".rc", out = base + ".cpp", err = base + ".err";
  { std::ofstream(rc, std::ios::binary) << script; }
  // An output file left by an earlier run would otherwise be read below as the result of this one.
  // The script's stream is already closed by its own block, so its text is on disk before the
  // compiler starts.
  std::remove(out.c_str());
  std::string command = std::string(ORVRC_PATH) + " '" + rc + "' '" + out + "' 2> '" + err + "'";
  int status = std::system(command.c_str());
  Compiled r{status, "", ""};
  std::stringstream e, o;
  e << std::ifstream(err).rdbuf();
  r.errors = e.str();
  std::ifstream generated(out);
  if (generated) {
    o << generated.rdbuf();
    r.output = o.str();
  }
  for (const std::string& f : {rc, out, err}) std::remove(f.c_str());
  r.errors = r.errors.empty() ? r.errors : r.errors.substr(r.errors.find(".rc:") + 4);  // drop the folder
  return r;
}

TEST(GuiOrvrcTest, ErrorsNameTheLine) {
  struct Case { const char* script; const char* where; };
  const Case cases[] = {
      {"M MENU\nBEGIN\n  MENUITEM \"a\" 5\nEND\n", "3: error: ',' expected"},
      {"// c\nX 12\n", "2: error: resource type expected"},
      {"S STRINGTABLE2\n", "1: error: unknown resource type"},
      {"A ACCELERATORS\nBEGIN\n  \"ab\", 5\nEND\n", "3: error: accelerator key must be one character or ^X"},
      {"D DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | WS_NOSUCH\nBEGIN\nEND\n", "2: error: style constant expected"},
      {"I ICON \"missing.png\"\n", "1: error: cannot read 'missing.png'"},
      {"D DIALOG 0, 0, 10, 10\nBEGIN\n  CONTROL \"\", 1, \"NoClass\", 0, 1, 2, 3, 4\nEND\n", "3: error: unknown control class"},
      {"/* open\n\n", "1: error: comment not closed"},
      {"STRINGTABLE\nBEGIN\n 1, \"a\"\n 1, \"b\"\nEND\n", "4: error: string 1 given twice"},
  };
  for (const Case& c : cases) {
    Compiled r = Compile(c.script);
    EXPECT_NE(r.status, 0) << c.script;
    // rfind from position 0 matches only at the very start: the message must begin with the line
    // number, and anything may follow the expected words.
    EXPECT_EQ(r.errors.rfind(c.where, 0), 0u) << r.errors;
  }
}

// The generated source is searched as text, not compiled.
TEST(GuiOrvrcTest, GoodScriptCompiles) {
  Compiled r = Compile(
      "M MENU BEGIN POPUP \"&Caf\xC3\xA9\" BEGIN MENUITEM \"x\", 1, GRAYED, CHECKED END END\n"
      "A ACCELERATORS BEGIN \"^C\", 228\n \"+\", 170\n VK_F9, 204, VIRTKEY\n \"s\", 103, VIRTKEY, CONTROL END\n"
      "D DIALOGEX 1, 2, 30, 40 CAPTION \"T\" FONT 8, \"MS Sans Serif\" BEGIN EDITTEXT 101, 1, 2, 3, 4, NOT WS_TABSTOP | ES_NUMBER END\n");
  ASSERT_EQ(r.status, 0) << r.errors;
  // The e-acute is byte 0xE9, octal 351, and the generated text must hold it as an escape: a
  // backslash and three digits.
  EXPECT_NE(r.output.find("\"&Caf\\351\""), std::string::npos);  // UTF-8 e-acute as one Windows-1252 byte
  EXPECT_NE(r.output.find("{0, 3, 228}"), std::string::npos);     // Ctrl+C as the character 3
  EXPECT_NE(r.output.find("{0, 43, 170}"), std::string::npos);
  // VK_F9 is 0x78, which is 120, and the leading 1 is the virtual key flag.
  EXPECT_NE(r.output.find("{1, 120, 204}"), std::string::npos);
  // The flags add up: 1 for a virtual key and 8 for Control.
  EXPECT_NE(r.output.find("{9, 83, 103}"), std::string::npos);    // a letter names its key: 'S'
  // EDITTEXT: child, visible, border, no tab stop, number: 0x50800000 | 0x2000.
  EXPECT_NE(r.output.find("0x50802000u"), std::string::npos);
}

}  // namespace
