// Input that would break a netlist: parts without a statement, texts that would start lines of
// their own, file links that leave the document's folder or hold quotes, a netlist that cannot
// be written. Each gives a clear message or a safe line, never a broken netlist taken as good.
#include <gtest/gtest.h>

#include "core/filelinks_data.h"
#include "core/settings.h"
#include "core/tests/schfile_support.h"
#include "editing/sheetwindow.h"
#include "netlist/netlist.h"

namespace {

using namespace schfile;

class BadInputTest : public DocumentTest {
 protected:
  SymbolRecord* res = nullptr;
  void SetUp() override {
    DocumentTest::SetUp();
    gSheetScale = 1;
    gPageViewSettings.scale = 1;
    res = AddSymbol("RES");
    SetDocumentName(Path("bad.qvc").c_str());
    gAnalysisStatus = 1;
    gOpSetup.STATUS = 1;
    gOpSetup.OP = 1;
    gSaveSetup.STATUS = 0;
    hook_.fallback = "IDOK";
  }
  // A resistor between ground (through a ground part) and a named wire, so nothing is open.
  PartRecord* Resistor(const char* reference, int x) {
    PartRecord* p = AddPart(res, reference, x, 104);
    p->syntax = DuplicateString("%r %1 %2 %v");
    return p;
  }
  std::string Netlist() const { return ReadFile(gCompanionNames.netlist); }
};

TEST_F(BadInputTest, PartsWithoutAStatementAreReportedAndLeftOut) {
  Resistor("R1", 104);
  PartRecord* y = Resistor("Y1", 168);
  FreeIfNotNull(y->syntax);
  y->syntax = nullptr;
  CopyText(y->elementType, "Y", sizeof y->elementType);
  CopyText(y->symbolName, "YLINE", sizeof y->symbolName);
  PartRecord* lost = Resistor("R3", 232);
  lost->symbol = nullptr;
  CopyText(lost->symbolName, "GONE", sizeof lost->symbolName);
  EXPECT_GT(CompileNetlist(0), 0);
  EXPECT_EQ(hook_.Count("Y1 no matching SPICE element Y available"), 1);
  EXPECT_EQ(hook_.Count("Cannot create SPICE statement for object: YLINE"), 1);
  EXPECT_EQ(hook_.Count("Cannot create SPICE statement for object: GONE"), 1);
  const std::string n = Netlist();
  EXPECT_NE(n.find("\nR1 1 2 4k7\n"), std::string::npos) << n;
  EXPECT_EQ(n.find("Y1"), std::string::npos);
  EXPECT_EQ(n.find("R3"), std::string::npos);
}

TEST_F(BadInputTest, ValuesCannotStartLinesOfTheirOwn) {
  PartRecord* r = Resistor("R1", 104);
  CopyText(r->value, "1k\n.control\nshell rm x\n+ 5", sizeof r->value);
  EXPECT_GT(CompileNetlist(0), 0);
  const std::string n = Netlist();
  EXPECT_NE(n.find("\nR1 1 2 1k .control shell rm x + 5\n"), std::string::npos) << n;
  EXPECT_EQ(n.find("\n.control"), std::string::npos);
}

TEST_F(BadInputTest, FileLinksThatLeaveTheFolderOrHoldQuotes) {
  Resistor("R1", 104);
  const char* paths[] = {"../shared/models.lib", "my \"lib\".inc", "ok.inc\n.control", "sub dir/file.inc"};
  const int kinds[] = {FILE_LINK_LIBRARY, FILE_LINK_INCLUDE, FILE_LINK_INCLUDE, FILE_LINK_INCLUDE};
  for (int i = 0; i < 4; i++) FindOrAddFileLink(paths[i], kinds[i], 0);
  EXPECT_GT(CompileNetlist(0), 0);
  EXPECT_EQ(hook_.Count("File link leaves the document folder:\n../shared/models.lib"), 1);
  EXPECT_EQ(hook_.Count("Include file link holds a double quote and is left out of the netlist"), 1);
  EXPECT_EQ(hook_.Count("File link holds a line break and is left out of the netlist"), 1);
  const std::string n = Netlist();
  EXPECT_NE(n.find("\n.LIB ../shared/models.lib\n"), std::string::npos) << n;
  EXPECT_NE(n.find("\n.INC \"sub dir/file.inc\"\n"), std::string::npos) << n;
  EXPECT_EQ(n.find("\n.control"), std::string::npos);
  EXPECT_EQ(n.find("lib\".inc"), std::string::npos);
}

TEST_F(BadInputTest, LibraryLinkForms) {
  // Written for the suite's own simulator: each form as the link list gives it.
  const char* paths[] = {"lib.lib", "hs.lib|TT", "models.lib FAST", "my models/x.mod", "\"q x.lib\" S"};
  for (const char* p : paths) FindOrAddFileLink(p, FILE_LINK_LIBRARY, 0);
  FindOrAddFileLink("QMOD LIB1 Q12", FILE_LINK_MODEL_DATABASE, 0);
  FILE* f = tmpfile();
  gSimulatorEngine = 0;
  EXPECT_EQ(WriteFileLinksToNetlist(f), 6);
  rewind(f);
  std::string text;
  for (int c; (c = fgetc(f)) != EOF;) text += static_cast<char>(c);
  fclose(f);
  EXPECT_EQ(text,
            "* Project library/model file links:\n.LIB lib.lib\n.LIB \"hs.lib\" TT\n.LIB models.lib FAST\n"
            ".LIB \"my models/x.mod\"\n.LIB \"q x.lib\" S\n.INC/KRB QMOD LIB1 Q12\n"
            "* End of library/model file links\n\n");
}

TEST_F(BadInputTest, ANetlistThatCannotBeOpenedIsNoSuccess) {
  Resistor("R1", 104);
  fs::create_directories(Path("bad.CIR"));  // a folder where the file should be
  EXPECT_EQ(CompileNetlist(0), 0);
  EXPECT_EQ(hook_.Count("Cannot open spice netlist file"), 1);
}

}  // namespace
