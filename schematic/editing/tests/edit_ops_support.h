// The running editor on the editing fixture (two resistors joined by wires with a dot and a
// label, a disabled resistor and wire, a text and a line on the top level, and a subcircuit block
// FILTER with a resistor, a wire, a label and a text): open, save and compare whole files.
#pragma once
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include "core/filecommands.h"
#include "core/pages.h"
#include "core/schwriter.h"
#include "edit_support.h"
#include "editing/commands.h"
#include "editing/pastebuffer.h"
#include "editing/undo.h"

class EditOpsTest : public EditTestBase {
 protected:
  static std::string Fixture(const char* name = "editops.qvc") {
    const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/schematic/editing/tests/fixtures/" + name;
  }
  // Opens the fixture and puts the test origin at the world origin, so that mouse points are
  // world points.
  void Open(const char* name = "editops.qvc") {
    ASSERT_EQ(OpenSchematicFile(Fixture(name).c_str(), 0), 1);
    x0_ = y0_ = 0;
    Command(181);  // 100 %: an earlier paste may have zoomed out
    zoom_ = gPageViewSettings.zoom;
    Paint();
  }
  std::string Save(const std::string& name) {
    const std::string path = (root_ / name).string();
    gDocumentModified = 0;  // a changed document would count a new revision into its title block
    gPageViewSettings.zoom = static_cast<short>(zoom_);  // Select All shows everything: a view change
    EXPECT_EQ(WriteSchematicTextFile(path.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  PartRecord* PartNamed(const char* reference) const {
    for (PartRecord* p = gPartList.head; p != nullptr; p = p->next)
      if (std::strcmp(p->reference, reference) == 0) return p;
    return nullptr;
  }
  CircuitBlock* Filter() const { return gBlockList != nullptr ? gBlockList->next : nullptr; }
  void SelectSubcircuit() {
    Command(224);
    gCurrentBlock = Filter();
    SelectBlockObjects();
    SetSelectionColor(gSelectionColor);
  }
  int zoom_ = 0;
  int BoxesWith(const std::string& text) const {
    int n = 0;
    for (const std::string& s : seen_) n += s.find(text) != std::string::npos;
    return n;
  }
};
