// A sheet with one object of every kind, built in code: two parts (one turned) of a symbol that
// uses every draw command and pin kind, wires (one disabled), a junction dot, a node label, a
// plain text and a text box, graphic lines, rectangles, circles and text, highlight areas and a
// picture. The records live in this object; the page's lists borrow them.
#pragma once
#include <cstring>
#include "core/pages.h"
#include "core/titleblock.h"
#include "core/widetext.h"
#include "editing/objects.h"
#include "parts/partrecords.h"

// Builds a small sheet whose records sit in the object's own members and point at one another:
// parts at the symbol, the symbol at its commands and pins, texts and shapes at the character
// buffers. Attach then hands the finished chains to the page's global lists, and Detach empties
// those lists. Because the pointers lead into the object itself, it must stay in place while in
// use; a copy would still point into its source.
struct FixtureSheet {
  DrawCommand commands[24]{};
  SymbolPin pins[4]{};
  SymbolRecord symbol{};
  PartRecord parts[2]{};
  WireSegment wires[3]{};
  JunctionDot junction{};
  NodeLabel label{};
  TextObject texts[2]{};
  char boxText[64] = ".tran 1u 1m\n.end";
  WideChar wideBox[64]{};
  GraphicShape shapes[6]{};
  WideChar shapeText[16]{};
  PictureObject picture{};
  // Both parts point at this one buffer, so a change here shows in both of them.
  char parameter[16] = "W=2u";

  // Values left out of the list stay zero, and the list must fit in p because i is not bounded
  // here. The count is given separately and counts coordinates, not points: the four points of Z
  // give 8. The text is cut so that the zeroed last byte ends it.
  static DrawCommand Cmd(char letter, std::initializer_list<int> p, int count = 0, const char* text = "") {
    DrawCommand c{};
    c.letter = letter;
    c.count = count;
    int i = 0;
    for (int v : p) c.p[i++] = v;
    std::strncpy(c.text, text, sizeof c.text - 1);
    return c;
  }

  FixtureSheet() {
    int n = 0;
    commands[n++] = Cmd('M', {-40, 0});
    commands[n++] = Cmd('V', {-30, 0});
    commands[n++] = Cmd('Z', {-25, -8, -15, 8, -5, -8, 5, 8}, 8);
    commands[n++] = Cmd('F', {});
    commands[n++] = Cmd('R', {10, -10, 30, 10});
    commands[n++] = Cmd('C', {50, 0, 6});
    // This fill passes over the open arrow after it and goes to the circle at (70, 0). The earlier
    // F was used up by the rectangle, so the circle at (50, 0) stays hollow.
    commands[n++] = Cmd('F', {});
    commands[n++] = Cmd('S', {0, 2, 40, -30, 60, -45});
    commands[n++] = Cmd('C', {70, 0, 5});
    commands[n++] = Cmd('E', {0, 30, 15, 8});
    commands[n++] = Cmd('A', {0, -30, 12, 12, 0, 180});
    commands[n++] = Cmd('P', {-40, 20, -30, 35, -20, 20}, 6);
    commands[n++] = Cmd('F', {});
    commands[n++] = Cmd('D', {40, 20, 50, 35, 60, 20});
    commands[n++] = Cmd('S', {0, 1, -40, -30, -20, -45});
    commands[n++] = Cmd('L', {0, 0, 0, -56, 1, 1});
    commands[n++] = Cmd('L', {1, 0, 0, 56, 1, 1});
    commands[n++] = Cmd('L', {11, 0, 40, 56, 0, 1});
    commands[n++] = Cmd('M', {80, -40});
    commands[n++] = Cmd('T', {0, 100, 0, 0}, 0, "Q");
    commands[n++] = Cmd('X', {1, 2, 3});
    pins[0] = SymbolPin{4, -60, 0, -40, 1, 0, "IN"};
    pins[1] = SymbolPin{2, 100, 0, 80, 2, 0, "OUT"};
    pins[2] = SymbolPin{5, 0, 80, 48, 3, 0, ""};
    pins[3] = SymbolPin{7, 0, -80, -48, -1, 0, "EN"};
    symbol.kind = 2;
    std::strncpy(symbol.name, "AMP", sizeof symbol.name - 1);
    symbol.commandCount = n;
    symbol.commands = commands;
    symbol.pinCount = 4;
    symbol.pins = pins;
    for (int i = 0; i < 2; ++i) {
      PartRecord& p = parts[i];
      p.symbol = &symbol;
      // The region is the box around the four pin positions, relative to the part: x from -60 to
      // 100, y from -80 to 80. Moving a pin outward means changing it.
      p.region[0] = -60;
      p.region[1] = -80;
      p.region[2] = 100;
      p.region[3] = 80;
      p.position[0] = i == 0 ? 400 : 900;
      p.position[1] = 300;
      std::strncpy(p.reference, i == 0 ? "U1" : "U2", sizeof p.reference - 1);
      std::strncpy(p.value, "OPA1", sizeof p.value - 1);
      p.parameterText[0] = parameter;
      p.parameterShown[0] = 1;
      p.color = 0;
      p.next = i == 0 ? &parts[1] : nullptr;
    }
    parts[1].rotationCount = 1;
    parts[1].rotationSteps[0] = 1;
    parts[1].color = 4;
    // The two numbers after the end points are the extents, here 600 - 300 = 300 across and 0
    // down. They are written by hand, so they must be changed along with the ends.
    wires[0] = WireSegment{1, 300, 500, 600, 500, 300, 0, 9, 0, 0, 0, 0, nullptr, nullptr, &wires[1]};
    wires[1] = WireSegment{2, 600, 400, 600, 500, 0, 100, 9, 0, 0, 0, 0, nullptr, nullptr, &wires[2]};
    wires[2] = WireSegment{1, 300, 560, 400, 560, 100, 0, 9, 0, 1, 0, 0, nullptr, nullptr, nullptr};
    junction.x = 600;
    junction.y = 500;
    label.x = 620;
    label.y = 496;
    label.length = 40;
    label.color = 9;
    std::strncpy(label.name, "VOUT", sizeof label.name - 1);
    TextObject& plain = texts[0];
    std::strncpy(plain.text, "Gain = 20 dB", sizeof plain.text - 1);
    NarrowToWideText(plain.text, plain.wideText, 256);
    plain.x = 200;
    plain.y = 700;
    plain.area[1] = -20;
    plain.area[2] = 200;
    plain.sizeFactor = 1.0f;
    plain.next = &texts[1];
    TextObject& box = texts[1];
    box.box = 1;
    box.boxText = boxText;
    NarrowToWideText(boxText, wideBox, 64);
    box.wideBoxText = wideBox;
    box.netlistOption = 1;
    box.background = 2;
    box.x = 700;
    box.y = 650;
    box.area[2] = 200;
    box.area[3] = 60;
    box.sizeFactor = 1.0f;
    // Must run for each index from 0 to 5, because it also links the chain: an index left out
    // keeps a null next and ends the list early.
    auto shape = [this](int i, int type, int x, int y, int x1, int y1, int x2, int y2) {
      GraphicShape& g = shapes[i];
      g.type = type;
      g.x = x;
      g.y = y;
      g.area[0] = x1;
      g.area[1] = y1;
      g.area[2] = x2;
      g.area[3] = y2;
      g.penWidth = 1;
      g.textSize = 1.2f;
      g.border = 1;
      g.next = i < 5 ? &shapes[i + 1] : nullptr;
    };
    // The area is in sheet coordinates, and x, y is its middle: (150 + 350) / 2 = 250. Shape 2
    // uses its first corner instead.
    shape(0, 11, 250, 250, 150, 150, 350, 350);
    shapes[0].fill = shapes[0].normalColour = shapes[0].color = 1;
    shape(1, 12, 1000, 600, 940, 540, 1060, 660);
    shapes[1].fill = shapes[1].normalColour = shapes[1].color = 3;
    shape(2, 0, 100, 900, 100, 900, 300, 950);
    shape(3, 1, 425, 930, 350, 880, 500, 980);
    shape(4, 2, 600, 930, 560, 890, 640, 970);
    shape(5, 21, 716, 890, 700, 880, 820, 940);
    NarrowToWideText("Note", shapeText, 16);
    shapes[5].wideText = shapeText;
    shapes[5].fill = 2;
    picture.x = 1100;
    picture.y = 700;
    picture.right = 1300;
    picture.bottom = 850;
  }

  // The page's lists borrow the records; Detach gives them back before the fixture goes.
  void Attach() {
    // Head, tail and count are not worked out from the chain, so adding a record means changing
    // its next link, the tail and the count together.
    gPartList = ObjectList<PartRecord>{&parts[0], &parts[1], 2};
    gWireList = ObjectList<WireSegment>{&wires[0], &wires[2], 3};
    gJunctionList = ObjectList<JunctionDot>{&junction, &junction, 1};
    gLabelList = ObjectList<NodeLabel>{&label, &label, 1};
    gTextList = ObjectList<TextObject>{&texts[0], &texts[1], 2};
    gGraphicsList = ObjectList<GraphicShape>{&shapes[0], &shapes[5], 6};
    gPictureList = ObjectList<PictureObject>{&picture, &picture, 1};
  }
  // Static because it touches only the global lists; the records are members and need no freeing.
  static void Detach() {
    gPartList = {};
    gWireList = {};
    gJunctionList = {};
    gLabelList = {};
    gTextList = {};
    gGraphicsList = {};
    gPictureList = {};
  }
};
