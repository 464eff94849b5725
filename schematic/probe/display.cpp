// Node names and DC bias values drawn over the sheet. Places are computed after node numbering
// changed something; bad node numbers found meanwhile are collected and reported once after the
// paint, never from inside it (a message box there would repaint and nest).
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "editing/drawing.h"
#include "editing/objects.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "netlist/connectivity.h"
#include "netlist/nodes.h"
#include "parts/partrecords.h"
#include "parts/symbols/transforms.h"
#include "platform/winuser.h"
#include "probe/annotations.h"
#include "probe/probe.h"

namespace {

constexpr int kPartKind = 2;
constexpr int kPowerRailKind = 4;

std::string gPendingBadNodes;   // the bad node reports of the last placement, shown after the paint
std::string gPendingNoBiasData;  // the missing bias file, reported after the paint

int CharWidth() { return std::max(1, static_cast<int>(gDrawFont.worldCharWidth)); }
int TextHeight() { return std::max(1, static_cast<int>(gDrawFont.worldTextHeight)); }

// The world width of a text at the sheet's symbol text size: measured on the sheet while it is
// being drawn, else from the average character width.
int TextWidth(const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  SIZE size{0, 0};
  if (gSheetDC != nullptr && n > 0 && GetTextExtentPoint32(gSheetDC, text, n, &size) && size.cx > 0)
    return std::max(1, DeviceLengthToWorld(size.cx));
  return n * CharWidth();
}

bool Visible(int x, int y) {
  return x >= gViewOrigin[0] && x <= gViewExtent.right && y >= gViewOrigin[1] && y <= gViewExtent.bottom;
}

void NoteBadNode(const char* format, int node, int wire, const char* name, int pin) {
  char line[160];
  if (pin >= 0)
    FormatText(line, sizeof line, format, node, name, pin);
  else if (name != nullptr)
    FormatText(line, sizeof line, format, node, wire, name);
  else
    FormatText(line, sizeof line, format, node, wire);
  if (!gPendingBadNodes.empty()) gPendingBadNodes += '\n';
  gPendingBadNodes += line;
}

int SymbolKind(const PartRecord* p) { return p->symbol != nullptr ? p->symbol->kind : 0; }

void PlaceBlock(CircuitBlock* block, int* wireOrdinal) {
  gCurrentBlock = block;
  LoadBlockNodeTable();
  for (int n = 0; n < gNodeCount; n++) {
    gNodeTable[n].annotationState = gNodeTable[n].connections > 0 ? 1 : 0;
    gNodeTable[n].annotationMode = -1;
  }
  const int cw = CharWidth(), th = TextHeight();
  // Pass 1: labelled wires show the name through their label; zero-length wires hide it.
  for (WireSegment* w = gWireList.head; w != nullptr; w = w->next) {
    if (w->owner != block || w->disabled || w->node < 0 || w->node >= gNodeCount) continue;
    CircuitNode& node = gNodeTable[w->node];
    if (w->label != nullptr) {
      node.annotationState = 0;
      node.annotationPos[0] = w->x1 + cw;
      node.annotationPos[1] = w->y1 + th / 4;
      if (w->direction == 1) {
        node.annotationMode = w->label->y < w->y1 ? 0 : 2;
      } else {
        node.annotationMode = 1;
        if (w->label->y <= node.annotationPos[1] + th) node.annotationPos[1] = w->label->y + 3 * th / 2;
      }
    }
    if (w->dx == 0 && w->dy == 0) node.annotationState = 0, node.annotationMode = -1;
  }
  // Pass 2: the first wire of each node carries its name.
  for (WireSegment* w = gWireList.head; w != nullptr; w = w->next, ++*wireOrdinal) {
    if (w->owner != block || w->disabled || w->node <= 0) continue;
    if (w->node >= gNodeCount) {
      NoteBadNode(block == gBlockList ? "Bad node index %d at wire#=%d" : "Bad node index %d at wire#=%d in subckt %s",
                  w->node, *wireOrdinal, block == gBlockList ? nullptr : block->name, -1);
      continue;
    }
    CircuitNode& node = gNodeTable[w->node];
    if (node.annotationState <= 0) continue;
    node.annotationAlign[0] = kAlignLeft, node.annotationAlign[1] = kAlignTop;
    node.annotationPos[0] = w->x1 + cw;
    node.annotationPos[1] = w->y1 + th / 4;
    node.annotationState = -1;
    node.annotationMode = w->direction == 1 ? 2 : 1;
  }
  // Pass 3: a node without wires is named at its first pin.
  for (PartRecord* p = gPartList.head; p != nullptr; p = p->next) {
    if (p->owner != block || p->disabled || SymbolKind(p) != kPartKind || p->pins == nullptr) continue;
    for (int j = 0; j < p->symbol->pinCount; j++) {
      const int n = p->pins[j].node;
      if (n <= 0) continue;
      if (n >= gNodeCount) {
        NoteBadNode("Bad node index %d at OBJ=%s PIN#=%d", n, 0, p->reference, j);
        continue;
      }
      CircuitNode& node = gNodeTable[n];
      if (node.annotationState < 0 || (node.annotationState == 0 && node.annotationMode >= 0)) continue;
      PinEndpoints e{};
      GetPartPinEndpoints(p, j, &e);
      const NamePlace place = PlacePinNodeName(e.x, e.y, e.direction, cw, th);
      node.annotationMode = place.mode;
      if (node.annotationState != 0) {
        node.annotationState = -1;
        node.annotationAlign[0] = place.halign, node.annotationAlign[1] = kAlignTop;
        node.annotationPos[0] = place.x, node.annotationPos[1] = place.y;
      }
    }
  }
}

const PartRecord* FindPartNamed(const char* name) {
  for (const PartRecord* p = gPartList.head; p != nullptr; p = p->next) {
    if (p->owner != gCurrentBlock || p->disabled) continue;
    if (SymbolKind(p) != kPartKind && SymbolKind(p) != kPowerRailKind) continue;
    if (strcasecmp(p->reference, name) == 0) return p;
  }
  return nullptr;
}

bool IsCurrentMonitor(const PartRecord* p) { return p->symbol != nullptr && strcasecmp(p->symbol->name, "VA") == 0; }

// The boxes of the reference and value texts the part's symbol draws (horizontal ones), in world
// units, as its attribute commands place them.
int PartTextBoxes(const PartRecord* p, WorldBox* out, int max) {
  const SymbolRecord* s = p->symbol;
  if (s == nullptr || s->commands == nullptr) return 0;
  const int th = TextHeight();
  int n = 0;
  for (int i = 0; i < s->commandCount && n < max; i++) {
    const DrawCommand& c = s->commands[i];
    if (c.letter != 'L' || (c.p[0] != 0 && c.p[0] != 1)) continue;
    const char* text = c.p[0] == 0 ? p->reference : p->value;
    if (text[0] == '\0') continue;
    int x = c.p[2], y = c.p[3];
    ScaleSymbolPoint(&x, &y);
    TransformPointByPart(p, &x, &y);
    int vertical = c.p[1], h = c.p[4], v = c.p[5];
    TransformTextAlignmentByPart(p, &vertical, &h, &v);
    if (vertical) continue;
    if (v == kAlignBaseline) y += (3 * th) / 10;
    out[n++] = TextBoxAt(p->position[0] + x, p->position[1] + y, h, v, TextWidth(text), th, 0);
  }
  return n;
}

// The boxes of the pin names and pin numbers the part's pins show (horizontal ones), in world
// units, where the sheet draws them.
void PinTextBoxes(const PartRecord* p, std::vector<WorldBox>* out) {
  const SymbolRecord* s = p->symbol;
  if (s == nullptr || s->pins == nullptr) return;
  int vertical = 0, h = 0, v = 0;
  TransformTextAlignmentByPart(p, &vertical, &h, &v);
  if (vertical) return;
  auto placed = [p](POINT at) {
    ScaleSymbolPoint(&at.x, &at.y);
    TransformPointByPart(p, &at.x, &at.y);
    return POINT{at.x + p->position[0], at.y + p->position[1]};
  };
  const int th = TextHeight();
  for (int i = 0; i < s->pinCount; i++) {
    const SymbolPin& pin = s->pins[i];
    int t = pin.kind;
    TransformDirectionByPart(p, &t);
    POINT inner{}, centre{};
    const bool inverted = PinInnerPoints(pin, &inner, &centre);
    const POINT end = placed(inner);
    int l = 0;
    if (inverted) {
      const POINT c = placed(centre);
      l = std::max(1, std::max(std::abs(c.y - end.y), std::abs(c.x - end.x)));
    }
    const PinTextPlaces at = PlacePinTexts(t, end, placed(POINT{pin.x, pin.y}), l, CharWidth(), th, h, v);
    if (pin.name[0] != '\0')
      out->push_back(TextBoxAt(at.name.x, at.name.y, at.name.h, at.name.v, TextWidth(pin.name), th, 0));
    if (pin.number >= 0) {
      char number[16];
      FormatText(number, sizeof number, "%d", pin.number);
      out->push_back(TextBoxAt(at.number.x, at.number.y, at.number.h, at.number.v, TextWidth(number), th, 0));
    }
    h = at.name.h, v = at.name.v;
  }
}

// The texts of the block that bias values must not cover: every part's reference and value and
// its pins' names and numbers, every node label and the node names shown (the block's node table
// is loaded).
std::vector<WorldBox> SheetTextBoxes() {
  const int th = TextHeight();
  std::vector<WorldBox> boxes;
  for (const PartRecord* p = gPartList.head; p != nullptr; p = p->next) {
    if (p->owner != gCurrentBlock || p->disabled) continue;
    WorldBox texts[8];
    const int n = PartTextBoxes(p, texts, 8);
    boxes.insert(boxes.end(), texts, texts + n);
    PinTextBoxes(p, &boxes);
  }
  if (gNodeNameMode != 0)
    for (int n = 0; n < gNodeCount; n++) {
      const CircuitNode& node = gNodeTable[n];
      if (node.annotationState != -1) continue;
      boxes.push_back(TextBoxAt(node.annotationPos[0], node.annotationPos[1], node.annotationAlign[0],
                                node.annotationAlign[1], TextWidth(node.name), th, 0));
    }
  for (const NodeLabel* l = gLabelList.head; l != nullptr; l = l->next)
    if (l->owner == gCurrentBlock && !l->disabled)
      boxes.push_back(TextBoxAt(l->x, l->y, kAlignLeft, kAlignBaseline, TextWidth(l->name), th, (4 * th) / 10));
  return boxes;
}

// Moves the value off the texts to keep clear, then keeps it clear of the values that follow.
void KeepClear(BiasAnnotation* a, std::vector<WorldBox>& keepClear) {
  const int th = TextHeight(), width = TextWidth(a->text);
  MoveClearOfTexts(a, width, keepClear.data(), static_cast<int>(keepClear.size()), CharWidth() / 2, th);
  keepClear.push_back(BiasValueBoxAt(*a, a->x, a->y, width, th));
}

// A device value at the first pin of the part of that name; false when there is no such part.
bool PlaceDeviceValue(const char* name, int kind, double value, int alert, BiasAnnotation* slot,
                      std::vector<WorldBox>& keepClear) {
  const PartRecord* p = FindPartNamed(name);
  if (p == nullptr || p->symbol == nullptr || p->symbol->pinCount == 0) return false;
  if (kind == 2 && IsCurrentMonitor(p)) return false;
  PinEndpoints e{};
  GetPartPinEndpoints(p, 0, &e);
  *slot = BiasAnnotation{};
  slot->kind = kind;
  slot->alert = alert;
  PlaceDeviceText(e.x, e.y, e.direction, kind, gBiasData.showCurrent, IsCurrentMonitor(p), slot);
  FormatBiasValue(value, 4, kind == 2 ? "W" : "A", slot->text, sizeof slot->text);
  slot->length = static_cast<int>(std::strlen(slot->text));
  // The opaque value must leave the texts of the sheet readable: the parts' references and
  // values, the labels and the values placed before it.
  KeepClear(slot, keepClear);
  return true;
}

bool StartsWithAny(const char* name, const char* letters) {
  return name[0] != '\0' && std::strchr(letters, name[0] & ~0x20) != nullptr;
}

// The node table entry of a bias node: one with connections wins at once, else the last match.
CircuitNode* FindNodeEntry(const char* name) {
  CircuitNode* found = nullptr;
  for (int n = 0; n < gNodeCount; n++) {
    CircuitNode& node = gNodeTable[n];
    if (node.annotationMode < 0 || strcasecmp(node.name, name) != 0) continue;
    found = &node;
    if (node.connections > 0) break;
  }
  return found;
}

int BuildList() {
  BiasTable<BiasAnnotation>& list = gBiasData.list;
  const int capacity = gBiasData.nodes.count + gBiasData.devices.count + gBiasData.transistors.count + gBiasData.powers.count;
  if (capacity > list.capacity) {
    FreeIfNotNull(list.entries);
    list = BiasTable<BiasAnnotation>{};
    list.entries = static_cast<BiasAnnotation*>(AllocateMemory(static_cast<int>(sizeof(BiasAnnotation)) * capacity, 0));
    if (list.entries == nullptr) return -1;
    list.capacity = capacity;
  }
  list.count = 0;
  const int th = TextHeight(), cw = CharWidth();
  std::vector<WorldBox> keepClear = SheetTextBoxes();
  if (gBiasData.showVoltage) {
    for (int i = 0; i < gBiasData.nodes.count; i++) {
      const BiasNodeEntry& b = gBiasData.nodes.entries[i];
      const PartRecord* rail = FindPartNamed(b.name);
      if (rail != nullptr && SymbolKind(rail) == kPowerRailKind) continue;
      CircuitNode* node = FindNodeEntry(b.name);
      if (node == nullptr) continue;
      const int n = static_cast<int>(node - gNodeTable);
      BiasAnnotation& a = list.entries[list.count];
      a = BiasAnnotation{};
      a.valign = kAlignTop;
      FormatBiasValue(b.voltage, 4, "V", a.text, sizeof a.text);
      a.length = static_cast<int>(std::strlen(a.text));
      a.x = node->annotationPos[0], a.y = node->annotationPos[1];
      int longest = 0;
      bool labelled = false, moved = false;
      for (const WireSegment* w = gWireList.head; w != nullptr; w = w->next) {
        if (w->owner != gCurrentBlock || w->disabled || w->node != n) continue;
        if (w->label != nullptr) {
          // The value goes below the label that names the node, never over it: the label's
          // letters reach 4/10 of the text height below its point.
          labelled = true;
          a.x = w->label->x, a.y = w->label->y + th;
          a.halign = kAlignLeft, a.valign = kAlignTop;
          break;
        }
        const int length = w->direction == 1 ? std::abs(w->dx) : std::abs(w->dy);
        if (length > longest) {
          longest = length, moved = true;
          a.x = w->x1 + cw, a.y = w->y1 + th / 4;
          node->annotationMode = w->direction == 1 ? 2 : 1;
        }
      }
      if (!labelled && !moved) node->annotationMode = 4;
      if (!labelled) OffsetNodeVoltage(node->annotationMode, th, &a);
      KeepClear(&a, keepClear);
      list.count++;
    }
  }
  BiasAnnotation* slot = nullptr;
  auto next = [&]() { return slot = &list.entries[list.count]; };
  for (int i = 0; i < gBiasData.devices.count; i++) {
    const BiasDeviceEntry& d = gBiasData.devices.entries[i];
    const bool source = StartsWithAny(d.name, "V");
    if ((source && (gBiasData.showVoltage || gBiasData.showCurrent)) ||
        (!source && gBiasData.showCurrent && StartsWithAny(d.name, "DEFGHRS")))
      if (PlaceDeviceValue(d.name, 1, d.current, d.flag, next(), keepClear)) list.count++;
  }
  if (gBiasData.showCurrent)
    for (int i = 0; i < gBiasData.transistors.count; i++) {
      const BiasTransistorEntry& t = gBiasData.transistors.entries[i];
      if (StartsWithAny(t.name, "JMQ") && PlaceDeviceValue(t.name, 1, t.current[0], t.flag, next(), keepClear)) list.count++;
    }
  if (gBiasData.showPower)
    for (int i = 0; i < gBiasData.powers.count; i++) {
      const BiasPowerEntry& p = gBiasData.powers.entries[i];
      if (StartsWithAny(p.name, "DJMQRV") && PlaceDeviceValue(p.name, 2, p.power, p.flag, next(), keepClear)) list.count++;
    }
  return 1;
}

}  // namespace

int PlaceNodeAnnotations() {
  if (gPartList.count == 0) return 0;
  const int numbered = NumberCircuitNodes(0);
  if (numbered <= 0) return 0;
  if (!gNodesRenumbered) return numbered;
  CircuitBlock* previous = gCurrentBlock;
  SetSymbolTextFontSize();
  int wireOrdinal = 0;
  gPendingBadNodes.clear();
  for (CircuitBlock* b = gBlockList; b != nullptr; b = b->next) {
    wireOrdinal = 0;
    PlaceBlock(b, &wireOrdinal);
  }
  gCurrentBlock = previous;
  LoadBlockNodeTable();
  gNodesRenumbered = 0;
  FreeBiasData();  // the bias list follows the new places
  return numbered;
}

int MapBiasToNodes() {
  // The power display is part of the key, so that power alone does not re-read the file at
  // every paint.
  const int key = gBiasData.showVoltage + 2 * gBiasData.showCurrent + 4 * gBiasData.showPower;
  if (gBiasData.listKey >= 0 && gBiasData.listKey == key && key != 0) return 1;
  if (LoadBiasFile()) {
    gBiasData.loadState = 1;
  } else {
    if (gBiasData.loadState > 0) gBiasData.loadState = 0;
    if (gBiasData.loadState == 0 && gBiasData.reportMissing) {
      gBiasData.reportMissing = 0;
      gBiasData.loadState = -1;
      gPendingNoBiasData = "Circuit OP bias data not available\nRun .OP, .TRAN or .AC simulation first";
      return 0;
    }
  }
  CircuitBlock* previous = gCurrentBlock;
  gCurrentBlock = gBlockList;
  LoadBlockNodeTable();
  gBiasData.listKey = -1;
  int result = gNodeCount <= 0 ? -1 : BuildList();
  if (result == 1) gBiasData.listKey = key;
  gCurrentBlock = previous;
  LoadBlockNodeTable();
  return result;
}

void DrawBiasAnnotations() {
  gBiasData.showVoltage = gShowBiasVoltage;
  gBiasData.showCurrent = gShowBiasCurrent;
  gBiasData.showPower = gShowBiasPower;
  if (!gShowBiasVoltage && !gShowBiasCurrent && !gShowBiasPower) return;
  if (MapBiasToNodes() != 1 || gBiasData.list.count == 0) return;
  CircuitBlock* previous = gCurrentBlock;
  gCurrentBlock = gBlockList;
  SetSymbolTextFontSize();
  SetBackgroundOpaque(1);
  for (int i = 0; i < gBiasData.list.count; i++) {
    const BiasAnnotation& a = gBiasData.list.entries[i];
    if (a.length == 0 || !Visible(a.x, a.y)) continue;
    const int box = a.alert ? gBiasColors[2] : a.kind == 2 ? gBiasColors[1] : gBiasColors[0];
    SetTextColors(gSheetBackgroundColor, box);
    SetSheetTextAlignment(a.halign, a.valign);
    DrawSheetTextAt(a.x, a.y, a.text);
  }
  SetBackgroundOpaque(0);
  gCurrentBlock = previous;
}

void DrawNodeAnnotations() {
  if (gNodeNameMode == 0 || PlaceNodeAnnotations() == 0) return;
  CircuitBlock* previous = gCurrentBlock;
  SetSymbolTextFontSize();
  SetDrawTextColor(gNodeNameColor);
  int h = -1, v = -1;
  for (CircuitBlock* b = gBlockList; b != nullptr; b = b->next) {
    gCurrentBlock = b;
    LoadBlockNodeTable();
    for (int n = 0; n < gNodeCount; n++) {
      const CircuitNode& node = gNodeTable[n];
      if (node.annotationState != -1 || !Visible(node.annotationPos[0], node.annotationPos[1])) continue;
      if (node.annotationAlign[0] != h || node.annotationAlign[1] != v) {
        h = node.annotationAlign[0], v = node.annotationAlign[1];
        SetSheetTextAlignment(h, v);
      }
      DrawSheetTextAt(node.annotationPos[0], node.annotationPos[1], node.name);
    }
  }
  gCurrentBlock = previous;
  LoadBlockNodeTable();
  DrawBiasAnnotations();
}

void ReportPendingAnnotationMessages() {
  const std::string bad = gPendingBadNodes, missing = gPendingNoBiasData;
  gPendingBadNodes.clear();
  gPendingNoBiasData.clear();
  if (!bad.empty()) ShowErrorMessage(0, "%s", bad.c_str());
  if (!missing.empty()) ShowInfoMessage("%s", missing.c_str());
}
