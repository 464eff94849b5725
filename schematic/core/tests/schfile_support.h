// Shared by the schematic file tests: a scratch folder that is the current directory, message
// boxes and file dialogs answered by the test hook, a fresh document, and builders that fill the
// document with every kind of object.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/filelinks_data.h"
#include "core/hierarchy.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/schreader.h"
#include "core/schwriter.h"
#include "core/strings.h"
#include "core/tagfile.h"
#include "core/titleblock.h"
#include "core/widetext.h"
#include "editing/objects.h"
#include "netlist/blocks.h"
#include "netlist/setup.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symboltable.h"
#include "platform/testkit.h"
#include "probe/probe.h"

namespace schfile {

namespace fs = std::filesystem;

// Binary mode keeps every byte, CR LF pairs included, so results can be compared exactly. A file
// that cannot be opened gives an empty string, the same as an empty file, so a test that cares
// must check existence itself.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces any existing content and writes the bytes as given, with no line-end conversion.
// Failure is not reported: if the parent folder does not exist, nothing is written.
inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The fallback "." is a relative path, resolved when the result is used. Inside DocumentTest the
// current directory is the scratch folder, so the variable has to be set for tests that open
// fixtures there.
inline std::string FixtureDir() {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/schematic/core/tests/fixtures/schfile";
}

// Every box and file dialog: recorded; boxes answered from a queue (then the fallback), file
// dialogs from their own queue (then Cancel).
struct Hook {
  std::vector<plat::testkit::Request> seen;
  std::deque<std::string> boxAnswers;
  std::deque<std::string> fileAnswers;
  std::string fallback = "IDOK";

  Hook() {
    // The installed lambda keeps a pointer to this object, so a Hook has to stay at one address
    // for as long as it is installed.
    plat::testkit::SetHook([this](const plat::testkit::Request& request) -> std::optional<std::string> {
      seen.push_back(request);
      if (request.kind == "file") {
        if (fileAnswers.empty()) return std::string("CANCEL");
        std::string answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
      }
      // Queued answers win over pressEnter; Enter is simulated only once the queue is empty. A
      // request of any other kind falls through to the line below and also takes from the box
      // queue.
      if (request.kind == "box" && boxAnswers.empty() && pressEnter) return EnterAnswer(request.style);
      return NextBoxAnswer();
    });
  }
  // The button Enter presses: the box's default button (a scripted box's own default is Cancel).
  static std::string EnterAnswer(UINT style) {
    static const std::vector<std::vector<std::string>> kSets = {{"IDOK"},          {"IDOK", "IDCANCEL"},
                                                                {"IDABORT", "IDRETRY", "IDIGNORE"},
                                                                {"IDYES", "IDNO", "IDCANCEL"},
                                                                {"IDYES", "IDNO"},  {"IDRETRY", "IDCANCEL"}};
    // The low four bits of a message box style choose the button set and bits 8 to 11 the default
    // button, counted from 0. For style 0x104 the set is 4 (Yes, No) and the default is 1, so the
    // answer is IDNO.
    const size_t set = style & 0x0f, def = (style & 0xf00) >> 8;
    if (set >= kSets.size()) return "IDOK";
    // A default index beyond the set falls back to the first button: 0x201 asks for the third
    // button of OK/Cancel and gives IDOK.
    return def < kSets[set].size() ? kSets[set][def] : kSets[set][0];
  }
  bool pressEnter = false;  // boxes with no queued answer get Enter, not the fallback
  // The next queued box answer, else the fallback. Tests with hooks of their own use it for boxes.
  std::string NextBoxAnswer() {
    // The fallback is not used up, so it answers any number of further boxes.
    if (boxAnswers.empty()) return fallback;
    std::string answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  // Unhooks before the members go away; otherwise a later box would call into a destroyed object.
  ~Hook() { plat::testkit::SetHook({}); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& r : seen)
      if (r.kind == "box") texts.push_back(r.text);
    return texts;
  }
  // Counts boxes, not occurrences: a box whose text holds the part twice adds one. An empty part
  // matches every box.
  int Count(const std::string& part) const {
    int n = 0;
    for (const auto& t : Boxes())
      if (t.find(part) != std::string::npos) n++;
    return n;
  }
  // Forgets only the recorded requests. Answers still queued stay and go to the next boxes or
  // dialogs.
  void Clear() { seen.clear(); }
};

// A scratch folder that is the current directory while the test runs, and a fresh document.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so this must be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/orv-schfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Resolves symbolic links, so that folder_ equals the path getcwd reports even where /tmp is
    // itself a link.
    folder_ = fs::canonical(pattern).string();
    char buffer[1024];
    start_ = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    // The tables are built once per test process; later tests reuse them and rely on the resets
    // below for a clean state.
    static bool once = false;
    if (!once) {
      InitPageTables();
      InitSymbolTable(0);
      InitSimulationSetup();
      once = true;
    }
    for (int i = 0; i < RECENT_DOCUMENT_COUNT; i++) SetRecentDocumentEntry("", i);
    ClearDocument();
    ResetDocumentContext();
    ResetSimulationSetup();
    ClearTitleBlock();
    SavePageLists(0);
    gIsHierarchyDocument = 0;
    gBlockFileDocument = 0;
    SetDocumentName("doc.qvc");
    gSaveBackupPending = 0;
    // Cleared after the calls above, so a flag that one of them raises does not carry over into
    // the test body.
    gDocumentModified = 0;
    gShowBiasVoltage = gShowBiasCurrent = gShowBiasPower = 0;
  }
  void TearDown() override {
    ClearDocument();
    ResetSimulationSetup();
    // Leaves the scratch folder before it is deleted; a process standing in a removed directory
    // would make getcwd fail in the next SetUp.
    ASSERT_EQ(chdir(start_.c_str()), 0);
    std::error_code ignored;
    // Gives the owner full rights again in case a test made the folder read-only, since deleting
    // its entries needs write and search permission. The error_code overloads keep a cleanup
    // failure from throwing.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::string start_;
  // Built with the fixture and destroyed after TearDown, so boxes raised during setup and cleanup
  // are answered too. Those from SetUp are already in seen when the test body starts.
  Hook hook_;
};

// ---- builders ----

inline DrawCommand Command(char letter, std::initializer_list<int> values, const char* text = "") {
  DrawCommand command;
  // Zeroes parameters that the caller does not give, so two commands built from the same values
  // compare equal.
  std::memset(&command, 0, sizeof command);
  command.letter = letter;
  int i = 0;
  // No bounds check: the caller must pass no more values than p holds. The count comes from the
  // list, so 'F' with an empty list gets 0.
  for (int v : values) command.p[i++] = v;
  command.count = i;
  CopyText(command.text, text, sizeof command.text);
  return command;
}

// A two-pin part symbol appended to the symbols in use.
inline SymbolRecord* AddSymbol(const char* name, bool rotatedView = false) {
  SymbolRecord* symbol = NewSymbolRecord();
  CopyText(symbol->name, name, sizeof symbol->name);
  symbol->kind = SYMBOL_KIND_PART;
  CopyText(symbol->description, "Resistor, \"carbon\" film", sizeof symbol->description);
  CopyText(symbol->value, "1k", sizeof symbol->value);
  CopyText(symbol->referencePrefix, "R", sizeof symbol->referencePrefix);
  CopyText(symbol->spiceLetter, "R", sizeof symbol->spiceLetter);
  symbol->region[0] = -16;
  symbol->region[1] = -8;
  symbol->region[2] = 16;
  symbol->region[3] = 8;
  const DrawCommand commands[] = {Command('R', {-10, -4, 10, 4}), Command('L', {-16, 0, -10, 0, 0, 0}),
                                  Command('P', {0, 0, 4, 4, 8, 0}), Command('T', {0, -6, 0, 1}, "R"),
                                  Command('F', {})};
  // Must equal the number of entries in the array above, because the whole array is copied below.
  symbol->commandCount = 5;
  symbol->commands = static_cast<DrawCommand*>(AllocateMemory(sizeof commands, 0));
  std::memcpy(symbol->commands, commands, sizeof commands);
  symbol->pinCount = 2;
  symbol->pins = static_cast<SymbolPin*>(AllocateMemory(2 * sizeof(SymbolPin), 0));
  for (int i = 0; i < 2; i++) InitSymbolPin(&symbol->pins[i]);
  symbol->pins[0] = SymbolPin{2, -16, 0, -10, 1, 0, "A"};
  symbol->pins[1] = SymbolPin{4, 16, 0, 10, 2, 7, "B"};
  symbol->rotatable = 1;
  symbol->netlistTemplate = DuplicateString("%r %1 %2 \"%v\"");
  // The second view is the first with x and y exchanged: the pin at (-16, 0) moves to (0, -16) and
  // the rectangle -10,-4,10,4 becomes -4,-10,4,10. Only the commands get a count of their own; the
  // second pins number two, like pinCount.
  if (rotatedView) {
    symbol->secondViewKind = 1;
    symbol->secondCommandCount = 1;
    symbol->secondCommands = static_cast<DrawCommand*>(AllocateMemory(sizeof(DrawCommand), 0));
    symbol->secondCommands[0] = Command('R', {-4, -10, 4, 10});
    symbol->secondPins = static_cast<SymbolPin*>(AllocateMemory(2 * sizeof(SymbolPin), 0));
    symbol->secondPins[0] = SymbolPin{1, 0, -16, -10, 1, 0, "A"};
    symbol->secondPins[1] = SymbolPin{3, 0, 16, 10, 2, 0, "B"};
  }
  AppendSymbolToTable(name, symbol, SYMBOL_USE_LIBRARY);
  return symbol;
}

// The symbol must be complete before this call, since its name, region and pins are read here. The
// part keeps the pointer, so the symbol has to outlive it.
inline PartRecord* AddPart(SymbolRecord* symbol, const char* reference, int x, int y) {
  PartRecord* part = NewPart();
  part->symbol = symbol;
  CopyText(part->symbolName, symbol->name, sizeof part->symbolName);
  CopyText(part->reference, reference, sizeof part->reference);
  // Differs from the symbol's own "1k", so a test can tell a part's value from its symbol's
  // default.
  CopyText(part->value, "4k7", sizeof part->value);
  CopyText(part->elementType, "R", sizeof part->elementType);
  // The region stays relative to the part's origin; x and y go only into position and are not
  // added to it.
  std::memcpy(part->region, symbol->region, sizeof part->region);
  part->position[0] = x;
  part->position[1] = y;
  part->pins = NewPartPins(symbol);
  part->owner = gBlockList;
  return part;
}

inline NodeLabel* AddLabel(const char* name, int x, int y) {
  NodeLabel* label = NewNodeLabel();
  CopyText(label->name, name, sizeof label->name);
  label->length = 24;
  label->x = x;
  label->y = y;
  label->owner = gBlockList;
  return label;
}

inline WireSegment* AddWire(int x1, int y1, int x2, int y2) {
  WireSegment* wire = NewWire();
  // 1 stands for horizontal and 2 for everything else, so callers should pass axis-aligned ends.
  // The deltas below keep their sign: (100,50) to (40,50) gives direction 1 and dx -60.
  wire->direction = y1 == y2 ? 1 : 2;
  wire->x1 = x1;
  wire->y1 = y1;
  wire->x2 = x2;
  wire->y2 = y2;
  wire->dx = x2 - x1;
  wire->dy = y2 - y1;
  wire->owner = gBlockList;
  return wire;
}

inline TextObject* AddText(const std::u16string& text, int x, int y) {
  TextObject* object = NewTextObject();
  size_t n = 0;
  // Stops at 255 units so that the terminator still fits at index 255; longer text is cut without
  // notice.
  for (; n < text.size() && n < 255; n++) object->wideText[n] = text[n];
  object->wideText[n] = 0;
  // The narrow copy is derived from the wide one, which must be terminated first. Greek letters,
  // for instance, become question marks in it.
  WideToNarrowText(object->wideText, object->text, sizeof object->text);
  object->x = x;
  object->y = y;
  object->area[1] = -12;
  object->area[2] = 40;
  object->owner = gBlockList;
  return object;
}

inline TextObject* AddTextBox(const std::u16string& text, int x, int y) {
  TextObject* object = NewTextObject();
  object->box = 1;
  std::vector<WideChar> units(text.begin(), text.end());
  // The duplicate and the conversion both read up to a zero unit, which the string's iterator
  // range does not include.
  units.push_back(0);
  object->wideBoxText = DuplicateWideString(units.data());
  std::vector<char> narrow(units.size() + 1);
  WideToNarrowText(units.data(), narrow.data(), narrow.size());
  object->boxText = DuplicateString(narrow.data());
  object->x = x;
  object->y = y;
  object->area[2] = 80;
  object->area[3] = 40;
  object->background = 2;
  object->border = 1;
  object->owner = gBlockList;
  return object;
}

inline GraphicShape* AddGraphicText(const std::u16string& text, bool font) {
  GraphicShape* shape = NewGraphicShape();
  shape->type = 21;
  shape->x = 108;
  shape->y = 212;
  shape->area[0] = 100;
  shape->area[1] = 200;
  shape->area[2] = 180;
  shape->area[3] = 240;
  std::vector<WideChar> units(text.begin(), text.end());
  units.push_back(0);
  shape->wideText = DuplicateWideString(units.data());
  std::vector<char> narrow(units.size() + 1);
  WideToNarrowText(units.data(), narrow.data(), narrow.size());
  shape->text = DuplicateString(narrow.data());
  // Counts UTF-16 units without the terminator, not narrow characters: "a", an emoji and "b" give
  // 4, while the narrow text "a?b" has 3.
  shape->textLength = static_cast<int>(text.size());
  shape->justification = 1;
  shape->textSize = 1.5f;
  shape->fill = 3;
  // Without a font, customFont and logFont keep whatever NewGraphicShape gave them, so both cases
  // can be tested.
  if (font) {
    shape->customFont = 1;
    CopyText(shape->logFont.faceName, "Courier New", sizeof shape->logFont.faceName);
    shape->logFont.height = -13;
    shape->logFont.weight = 700;
    shape->logFont.italic = 1;
    shape->logFont.pitchAndFamily = 49;
  }
  return shape;
}

// A filled simulation setup: every section set, lists and autoplot graphs with plots.
inline void FillSimulationSetup() {
  // The lists are appended to, not replaced, so this expects a setup that was just reset. A second
  // call without a reset would leave six temperatures instead of three.
  gAnalysisStatus = 1;
  gOpSetup.STATUS = 1;
  gOpSetup.OP = 1;
  gOpSetup.TF = 1;
  CopyText(gOpSetup.TFOUTVAR, "V(OUT,IN)", sizeof gOpSetup.TFOUTVAR);
  CopyText(gOpSetup.TFINVAR, "VIN", sizeof gOpSetup.TFINVAR);
  gOpSetup.SENS = 1;
  AppendSetupVar(&gOpSetup.OPSENSVARLIST, "V(OUT)");
  // One list entry holding two variables: the blank must not split it into two entries.
  AppendSetupVar(&gOpSetup.OPSENSVARLIST, "I(R1) V(2,3)");
  // The section is switched off yet filled, so its values can be checked independently of its
  // status.
  gBiasSetup.STATUS = 0;
  gBiasSetup.SAVELOAD = 2;
  gBiasSetup.VALUE = 1.5;
  CopyText(gBiasSetup.FILENAME, "bias \"saved\".opb", sizeof gBiasSetup.FILENAME);
  gDcSetup.STATUS = 1;
  CopyText(gDcSetup.VAR1, "VIN", sizeof gDcSetup.VAR1);
  gDcSetup.VALUE10 = -1.25;
  gDcSetup.VALUE11 = 1.23456789e-9;
  // An explicitly unset number next to two real ones; it is the marker that is written as
  // 9.99e+299.
  gDcSetup.VALUE12 = UNSET_VALUE;
  gDcSetup.NESTED = 1;
  CopyText(gDcSetup.VAR2, "TEMP", sizeof gDcSetup.VAR2);
  gDcSetup.SWEEP2 = 3;
  AppendSetupValue(&gDcSetup.DCOTHERDATA2LIST, 0.1);
  // One third has no exact short decimal form, so it comes back equal only if enough digits are
  // written.
  AppendSetupValue(&gDcSetup.DCOTHERDATA2LIST, 1.0 / 3.0);
  gTranSetup.STATUS = 1;
  gTranSetup.VALUE0 = 1e-7;
  gTranSetup.VALUE1 = 1e-3;
  gTranSetup.VALUE2 = 2e-8;
  gTranSetup.UIC = 1;
  gFourSetup.STATUS = 0;
  gFourSetup.FREQ = 1000;
  gFourSetup.NHARM = 12;
  AppendSetupVar(&gFourSetup.FOURVARLIST, "V(OUT)");
  gAcSetup.STATUS = 1;
  gAcSetup.SWEEP = 1;
  gAcSetup.NPTS = 25;
  gAcSetup.FVALUE0 = 10;
  gAcSetup.FVALUE1 = 1e6;
  gAcSetup.NOISE = 1;
  CopyText(gAcSetup.NOUTVAR, "V(OUT)", sizeof gAcSetup.NOUTVAR);
  CopyText(gAcSetup.NINSRC, "VIN", sizeof gAcSetup.NINSRC);
  gTempSetup.STATUS = 1;
  AppendSetupValue(&gTempSetup.TEMPVALUESLIST, -40);
  AppendSetupValue(&gTempSetup.TEMPVALUESLIST, 27);
  AppendSetupValue(&gTempSetup.TEMPVALUESLIST, 125);
  gStepSetup.STATUS = 1;
  CopyText(gStepSetup.VARTYPE, "PARAM", sizeof gStepSetup.VARTYPE);
  CopyText(gStepSetup.VAR, "RVAL", sizeof gStepSetup.VAR);
  gStepSetup.TYPE = 2;
  gStepSetup.NPTS = 5;
  gStepSetup.VSWEEP0 = 100;
  gStepSetup.VSWEEP1 = 1e5;
  gStepSetup.STATUS2 = 0;
  CopyText(gStepSetup.VAR2, "C1", sizeof gStepSetup.VAR2);
  gStepSetup.VSWEEP21 = 2.2e-9;
  AppendSetupValue(&gStepSetup.STEP2VALUESLIST, 1e-9);
  gMcSetup = McSetup{1, 50, 7, -1, 3};
  gWcSetup = WcSetup{0, 2};
  gFraSetup.STATUS = 1;
  CopyText(gFraSetup.VNAME, "VTEST", sizeof gFraSetup.VNAME);
  gFraSetup.TYPE = 1;
  gFraSetup.NPTS = 10;
  gFraSetup.VSWEEP0 = 10;
  gFraSetup.VSWEEP1 = 1e5;
  gFraSetup.VOPTS[0] = 1e-3;
  // Indexes 1 and 2 are left alone, so a value stored by order instead of by index would land in
  // the wrong slot.
  gFraSetup.VOPTS[3] = 20;
  AppendSetupVar(&gFraSetup.FRATABLEVARLIST, "100,0.1");
  // Puts the case without text between two real entries, where a shift in the later rows would
  // show.
  AppendSetupVar(&gFraSetup.FRATABLEVARLIST, nullptr);
  AppendSetupVar(&gFraSetup.FRATABLEVARLIST, "1000,0.2");
  CopyText(gFraSetup.NODE1, "OUT", sizeof gFraSetup.NODE1);
  CopyText(gFraSetup.NODE2, "0", sizeof gFraSetup.NODE2);
  gFraSetup.AXISDB[0] = -60;
  gFraSetup.AXISDB[1] = 20;
  gFraSetup.AXISPHASE[2] = 45;
  for (int i = 0; i < 4; i++) gFraSetup.VLIMS[i] = i * 10.0 + 1;
  // All four limits hold values (1, 11, 21, 31) but the count covers the first two, so 21 and 31
  // lie beyond it.
  gFraSetup.vlimsCount = 2;
  gSaveSetup.MODE = 1;
  gSaveSetup.NOSUBCKT = 0;
  gSaveSetup.FMT = 1;
  gSaveSetup.TSAVEMIN = 1e-9;
  AppendSetupVar(&gSaveSetup.SAVEVARLIST, "V(OUT) V(IN)");
  gPrintSetups.PRINTSTATUS = 1;
  gPrintSetups.PRINTSEL = 2;
  gPrintSetups.entries[1].STATUS = 1;
  AppendSetupVar(&gPrintSetups.entries[1].PRINTVARLIST, "V(OUT)");
  gDataOutOptions.NUMDGT = 10;
  gDataOutOptions.USERFILE = 1;
  // The blank makes quoting matter: an unquoted text would be read as two words.
  CopyText(gDataOutOptions.FILENAME, "out put.txt", sizeof gDataOutOptions.FILENAME);
  gRunOptSetup = RunOptSetup{3, 1};
  gAutoplotSetup.STATUS = 1;
  gAutoplotSetup.SEL = 1;
  gAutoplotSetup.NGRAPH = 2;
  for (int g = 0; g < 2; g++) {
    GraphSetup& graph = gAutoplotSetup.graphs[g];
    ResetGraphSetup(&graph);
    graph.TYPE = g == 0 ? 6 : 0;
    graph.ANLYS = 3;
    graph.LOG = 1;
    graph.XSCALE = 1;
    graph.XMIN = 10;
    graph.XMAX = 1e6;
    // Holds a '>', a comma and quotes, characters that also have a meaning in a tag line. Reading
    // it whole depends on cutting the line at its last '>' and the text at its last quote.
    CopyText(graph.TITLE, "Gain > 0 dB, \"loop\"", sizeof graph.TITLE);
    CopyText(graph.XVAR, "FREQUENCY", sizeof graph.XVAR);
    // Must come before plots is indexed. Three slots are reserved but two or one used, so capacity
    // and NPLOT differ.
    ReserveGraphPlots(&graph, 3);
    graph.NPLOT = g == 0 ? 2 : 1;
    for (int p = 0; p < graph.NPLOT; p++) {
      PlotSetup& plot = graph.plots[p];
      InitPlotSetup(&plot);
      // Plot numbers start at 1 while the array index starts at 0. YLOG takes the index, so the
      // first plot has 0 and the second 1.
      plot.PLOT = p + 1;
      plot.YLOG = p;
      plot.YMIN = -90;
      CopyText(plot.YLABEL, "dB", sizeof plot.YLABEL);
      AppendSetupVar(&plot.PLOTVARLIST, "DB(V(OUT)/V(IN))");
      AppendSetupVar(&plot.PLOTVARLIST, "PH(V(OUT))");
    }
  }
  gAlterSetup.STATUS = 1;
  gPostSetup = PostSetup{1, 2, 3};
}

// Reads path as the document with the name it was written under.
inline int Load(const std::string& path) {
  // Replaces the fixture's "doc.qvc" before reading, so the reader already sees the new name. The
  // reader's result is passed on unchanged for the test to check.
  SetDocumentName(path.c_str());
  return ReadSchematicTextFile(path.c_str(), 1, 0);
}

}  // namespace schfile
