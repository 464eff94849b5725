// The page's other object kinds that parts, blocks and pages refer to: wires, junction dots,
// node labels and text objects, each in a live list of the current page.
#pragma once
#include <cstdint>
#include "parts/partrecords.h"

struct CircuitBlock;

struct NodeLabel {
  int index;
  char name[32];
  int length;
  int global;
  int x;
  int y;
  int color;
  int selected;
  int disabled;
  CircuitBlock* owner;
  NodeLabel* next;
};

struct WireSegment {
  int direction;  // 1 horizontal, 2 vertical
  int x1;
  int y1;
  int x2;
  int y2;
  int dx;
  int dy;
  int color;
  int selected;
  int disabled;
  int rubberBand;
  int node;
  NodeLabel* label;
  CircuitBlock* owner;
  WireSegment* next;
};

struct JunctionDot {
  int x;
  int y;
  int area[4];
  int color;
  int selected;
  int disabled;
  int rubberBand;
  CircuitBlock* owner;
  JunctionDot* next;
};

struct TextObject {
  char text[256];
  char* boxText;
  std::uint16_t wideText[256];
  std::uint16_t* wideBoxText;
  int box;
  int netlistOption;
  int x;
  int y;
  int area[4];
  int direction;
  int font;
  float sizeFactor;
  int fontSize;
  int normalColour;
  int border;
  int background;
  int color;
  int selected;
  int disabled;
  CircuitBlock* owner;
  TextObject* next;
};

extern ObjectList<WireSegment> gWireList;
extern ObjectList<JunctionDot> gJunctionList;
extern ObjectList<NodeLabel> gLabelList;
extern ObjectList<TextObject> gTextList;
