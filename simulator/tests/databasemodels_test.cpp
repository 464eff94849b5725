// Model database entries of a netlist reach ngspice as private files with the models' text.
#include "simulator/databasemodels.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "parts/modeldb/modeldb.h"
#include "modeldbwriter.h"
#include "simulator/includes.h"
#include "simulator/encrypted.h"
#include "platform/testkit.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing op.txt shows only when the
// four numbers are parsed from it.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cards are first rewritten and checked as text, then the same lines are run through ngspice,
// so the models are shown to be usable and not only well placed. The copies have to stay open
// until that run is over.
TEST(DatabaseModelsTest, EntriesBecomeIncludedFilesThatNgspiceTakes) {
  char pattern[] = "/tmp/orv-dbmodels-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "db");
  fs::create_directories(root / "tmp");
  // Set before the models are read, so that a temporary file made under TMPDIR would land in this
  // empty folder and fail the is_empty checks below.
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  // Only the database files are copied, matched by upper-case extension; ORVANTIS_BIN_DIR has to
  // be set to the folder that holds them.
  for (const auto& entry : fs::directory_iterator(std::getenv("ORVANTIS_BIN_DIR"))) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".KRX" || ext == ".KRB" || ext == ".MXM" || ext == ".MXA") fs::copy_file(entry.path(), root / "db" / entry.path().filename());
  }
  // Collects the text of each request that reaches the hook; it has to be still empty after the
  // bad cards, whose errors belong in the notices alone.
  std::vector<std::string> boxes;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    boxes.push_back(r.text);
    return std::nullopt;
  });
  ResetModelDatabaseReader();
  sim::UseModelDatabaseReader();

  // Indexes 7 and 8 are good cards, the second in lower case with extra blanks and a trailing 0.
  // Indexes 9 to 11 fail in turn for an unknown library, an unknown model and no names at all.
  std::vector<std::string> lines = {"database models", "V1 IN 0 10",          "R1 IN A 1k",
                                    "D1 A 0 KD1001",   "RB IN B 470k",        "Q1 C B 0 KQN100",
                                    "RC IN C 1k",      ".INC/KRB DIODESSW KD1001", ".inc/krb BJTNPN KQN100   0",
                                    ".INC/KRB NOSUCHLIB KD1001", ".INC/KRB DIODESSW NOSUCH", ".INC/KRB"};
  std::vector<sim::Notice> notices;
  std::vector<sim::ModelCopy> files = sim::UseDatabaseModels(&lines, (root / "db").string(), &notices);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(lines[7], ".include \"" + files[0].includePath + "\"");
  EXPECT_EQ(lines[8], ".include \"" + files[1].includePath + "\"");
  EXPECT_NE(ReadFile(files[0].includePath).find("*Orvantis library: DIODESSW\n*\n.MODEL KD1001 D (\n+   IS="), std::string::npos)
      << ReadFile(files[0].includePath);
  EXPECT_NE(ReadFile(files[1].includePath).find(".MODEL KQN100 NPN ("), std::string::npos);
  // Memory files that ngspice inherits: the model text is written nowhere on disk.
  for (const sim::ModelCopy& file : files) {
    EXPECT_GE(file.fd, 0);
    EXPECT_EQ(file.includePath, "/dev/fd/" + std::to_string(file.fd));
  }
  EXPECT_TRUE(fs::is_empty(root / "tmp"));
  // Entries that name no library or no model: an error notice each, and the card left out.
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].line, 10);
  EXPECT_TRUE(notices[0].error);
  EXPECT_EQ(notices[0].text, "The model database entry NOSUCHLIB KD1001 cannot be included (code -2)");
  EXPECT_EQ(notices[1].text, "The model database entry DIODESSW NOSUCH cannot be included (no such model)");
  // A refused card stays in place as a comment, so the lines after it keep their numbers.
  EXPECT_EQ(lines[9], "* .INC/KRB NOSUCHLIB KD1001");
  EXPECT_EQ(lines[11], "* .INC/KRB");
  EXPECT_TRUE(boxes.empty());

  // ngspice reads the circuit with the included models: a diode forward drop and a transistor in
  // its active region.
  std::string circuit;
  for (const std::string& line : lines) circuit += line + "\n";
  // wrdata writes a scale column before each vector, which is why four numbers are read back for
  // two voltages.
  circuit += ".control\nop\nwrdata " + (root / "op.txt").string() + " v(a) v(c)\n.endc\n.end\n";
  std::ofstream(root / "run.cir") << circuit;
  const std::string command = "ngspice -b '" + (root / "run.cir").string() + "' > '" + (root / "run.log").string() + "' 2>&1";
  // This fails only when no shell could be started; whether ngspice managed the circuit is judged
  // from its log and op.txt.
  ASSERT_NE(std::system(command.c_str()), -1);
  const std::string log = ReadFile(root / "run.log");
  // Without its first letter the word matches both "Error" and "error".
  EXPECT_EQ(log.find("rror"), std::string::npos) << log;
  std::istringstream op(ReadFile(root / "op.txt"));
  double x = 0, va = 0, x2 = 0, vc = 0;
  ASSERT_TRUE(op >> x >> va >> x2 >> vc) << log;
  EXPECT_GT(va, 0.4);
  EXPECT_LT(va, 0.9);
  // The base gets about (10 - 0.7) V / 470k = 20 uA. A collector between 2 and 9.5 V means 0.5 to
  // 8 mA through RC, a gain of roughly 25 to 400, so the transistor is neither cut off nor
  // saturated.
  EXPECT_GT(vc, 2.0);
  EXPECT_LT(vc, 9.5);

  sim::RemoveModelCopies(&files);
  EXPECT_TRUE(fs::is_empty(root / "tmp"));
  CloseModelDatabase();
  // The hook holds a reference to boxes, so it is taken out before boxes goes out of scope.
  plat::testkit::SetHook(nullptr);
  fs::remove_all(root);
}

// A database built by the suite's own builder from a library whose model hides ngspice's command
// words behind carriage returns (which ngspice's reader drops): the model's copy is checked as
// ngspice reads it, and never given to ngspice.
TEST(DatabaseModelsTest, AModelHidingCommandsBehindCarriageReturnsIsRefused) {
  char pattern[] = "/tmp/orv-dbevil-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "db");
  fs::create_directories(root / "run");
  std::vector<std::string> boxes;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    boxes.push_back(r.text);
    return std::nullopt;
  });
  struct Case {
    const char* what;
    const char* words;
    const char* said;
  };
  // With the carriage return dropped, ".con\rtrol" reads as ".control", "*\r#shell" as "*#shell"
  // and ".in\rclude" as ".include"; said is the part of the notice that names the reason.
  const Case cases[] = {
      {".con<CR>trol", ".con\rtrol\nshell touch ran\n.en\rdc\n", "holds a .CONTROL block"},
      {"*<CR>#", "*\r#shell touch ran\n", "holds a *# line"},
      {".in<CR>clude", ".in\rclude other.lib\n", "includes further files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The words go inside the subcircuit, just before .ENDS, so they are part of the model's own
    // text.
    const std::string source = std::string("*$MODEL KLOAD\n*$SYMBOL R\n*$CLASS Load\n*$DESC a load\n.SUBCKT KLOAD 1 2\nR1 1 2 1k\n") +
                               c.words + ".ENDS\n";
    std::vector<BuiltModel> models;
    std::string error;
    ASSERT_TRUE(ParseLibrarySource(source, &models, &error)) << error;
    ASSERT_TRUE(WriteModelDatabase((root / "db").string(), {{0, "Evil", ""}, {1, "Evil loads", "EVIL"}}, {{"EVIL", models}},
                                   "1.0", "QUORVELL.SYM", &error))
        << error;
    // Each pass writes a new database into the same folder, so the reader is reset here and the
    // database closed at the end of the pass.
    ResetModelDatabaseReader();
    sim::UseModelDatabaseReader();
    std::vector<std::string> lines = {"title", "X1 1 0 KLOAD", ".INC/KRB EVIL KLOAD", ".END"};
    std::vector<sim::Notice> notices;
    std::vector<sim::ModelCopy> files = sim::UseDatabaseModels(&lines, (root / "db").string(), &notices, (root / "run").string());
    // Fetching the model succeeds and yields a copy; the refusal comes from the next step,
    // CopyCheckedIncludes.
    ASSERT_EQ(files.size(), 1u) << (notices.empty() ? std::string() : notices[0].text);
    // The copy's path is passed along in own, and its content is still checked.
    std::vector<std::string> own = {files[0].includePath};
    sim::CopyCheckedIncludes(&lines, (root / "db").string(), (root / "run").string(), own, &notices);
    // The include card, already rewritten to the copy's path, is turned into a comment, so ngspice
    // would not open the copy.
    EXPECT_EQ(lines[2], "* .include \"" + files[0].includePath + "\"");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].error);
    EXPECT_NE(notices[0].text.find(c.said), std::string::npos) << notices[0].text;
    sim::RemoveModelCopies(&files);
    CloseModelDatabase();
  }
  EXPECT_TRUE(boxes.empty());
  plat::testkit::SetHook(nullptr);
  fs::remove_all(root);
}

}  // namespace
