// A page built in code for the connection tests: the live lists emptied, one top-level block,
// scale 1 and grid 8, message boxes recorded and answered from a table.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "core/messages.h"
#include "editing/connect.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "platform/testkit.h"

// Gives each connection test an empty page and small builders for wires, dots, labels, symbols and
// parts. SetUp clears the global lists and installs a hook that records message boxes in boxes_
// and answers them from answers_; TearDown undoes both. The builders append to the live lists and
// give each object to the current block, so they may only run after SetUp. Wires and Dots read the
// lists back in list order for comparison.
class ConnectTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeLiveObjectLists();
    FreeAllParts();
    ResetCircuitBlocks();
    gSheetScale = 1;
    gGridStep[0] = gGridStep[1] = 8;
    // Warnings already given are remembered here, so leftovers of an earlier test could silence a
    // box this one expects.
    gLabelCheckState = LabelCheckState{};
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind != "box") return std::nullopt;
      // Recorded before an answer is looked up, so boxes without a prepared answer are seen too.
      boxes_.push_back(r.text);
      for (const auto& [text, answer] : answers_)
        if (r.text.find(text) != std::string::npos) return answer;
      return std::nullopt;
    });
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture and must be gone before the fixture is.
    plat::testkit::SetHook(nullptr);
    FreeLiveObjectLists();
    FreeAllParts();
    FreeCircuitBlocks();
    // Symbols go last, since the parts freed above point to them.
    for (SymbolRecord* s : symbols_) FreeSymbolRecord(s);
  }

  static WireSegment* Wire(int x1, int y1, int x2, int y2) {
    WireSegment* w = NewWire();
    // 1 is horizontal and 2 vertical; a wire of zero length counts as horizontal.
    w->direction = y1 == y2 ? 1 : 2;
    // The ends are put in order, so the first is the left or upper one: Wire(40, 0, 0, 0) is
    // stored as 0 to 40.
    w->x1 = std::min(x1, x2);
    w->y1 = std::min(y1, y2);
    w->x2 = std::max(x1, x2);
    w->y2 = std::max(y1, y2);
    w->dx = w->x2 - w->x1;
    w->dy = w->y2 - w->y1;
    w->owner = gCurrentBlock;
    return w;
  }
  static JunctionDot* Dot(int x, int y) {
    JunctionDot* d = NewJunction();
    d->x = x;
    d->y = y;
    d->area[0] = d->area[1] = -3;
    d->area[2] = d->area[3] = 3;
    d->owner = gCurrentBlock;
    return d;
  }
  static NodeLabel* Label(const char* name, int x, int y, int length = 24) {
    NodeLabel* l = NewNodeLabel();
    std::snprintf(l->name, sizeof l->name, "%s", name);
    l->x = x;
    l->y = y;
    l->length = length;
    l->owner = gCurrentBlock;
    return l;
  }
  // A symbol of the given kind with pins {kind, x, y, end}.
  SymbolRecord* Symbol(int kind, const std::vector<SymbolPin>& pins) {
    SymbolRecord* s = NewSymbolRecord();
    s->kind = kind;
    std::snprintf(s->name, sizeof s->name, "S%zu", symbols_.size());
    s->pinCount = static_cast<int>(pins.size());
    s->pins = static_cast<SymbolPin*>(AllocateMemory(static_cast<int>(pins.size() * sizeof(SymbolPin)), 0));
    for (size_t i = 0; i < pins.size(); ++i) s->pins[i] = pins[i];
    // Kept so that TearDown can free it; the test does not own the symbol it gets back.
    symbols_.push_back(s);
    return s;
  }
  // A two-pin part symbol: pin 1 left at (-16, 0) with its line to -8, pin 2 right at (16, 0).
  SymbolRecord* Resistor() { return Symbol(SYMBOL_KIND_PART, {{2, -16, 0, -8, 1, 0, "A"}, {4, 16, 0, 8, 2, 0, "B"}}); }
  static PartRecord* Part(SymbolRecord* symbol, const char* reference, int x, int y, std::vector<int> steps = {}) {
    PartRecord* p = NewPart();
    p->symbol = symbol;
    std::snprintf(p->reference, sizeof p->reference, "%s", reference);
    p->position[0] = x;
    p->position[1] = y;
    p->rotationCount = static_cast<int>(steps.size());
    for (size_t i = 0; i < steps.size() && i < 8; ++i) p->rotationSteps[i] = steps[i];
    // Built from the symbol's pins, so the symbol has to be complete before the part is made.
    p->pins = NewPartPins(symbol);
    p->owner = gCurrentBlock;
    return p;
  }
  static std::vector<std::vector<int>> Wires() {
    std::vector<std::vector<int>> out;
    for (WireSegment* w = gWireList.head; w; w = w->next) out.push_back({w->direction, w->x1, w->y1, w->x2, w->y2});
    return out;
  }
  static std::vector<std::pair<int, int>> Dots() {
    std::vector<std::pair<int, int>> out;
    for (JunctionDot* d = gJunctionList.head; d; d = d->next) out.emplace_back(d->x, d->y);
    return out;
  }

  std::vector<std::string> boxes_;
  // The key is a piece of the box's text and the value the button, as in "Replace label?" and
  // "IDNO".
  std::map<std::string, std::string> answers_;
  std::vector<SymbolRecord*> symbols_;
};
