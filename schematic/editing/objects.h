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

// A font description with the fields of a Windows LOGFONT (face name at most 31 characters).
struct LogFontRecord {
  int height;
  int width;
  int escapement;
  int orientation;
  int weight;
  unsigned char italic;
  unsigned char underline;
  unsigned char strikeOut;
  unsigned char charSet;
  unsigned char outPrecision;
  unsigned char clipPrecision;
  unsigned char quality;
  unsigned char pitchAndFamily;
  char faceName[32];
};

// Lines, rectangles, circles, highlight areas and graphic texts. parameters, fpar, x, y, area and
// penWidth are the sixteen 32-bit words the file's IPAR lines address, in this order.
struct GraphicShape {
  int type;
  int option;
  int parameters[8];
  float fpar;
  int x;
  int y;
  int area[4];
  int penWidth;
  int penStyle;
  int color;
  int normalColour;
  int fill;
  char* text;                // graphic text, 8-bit, own copy or null
  std::uint16_t* wideText;   // graphic text, UTF-16, own copy or null
  int textLength;
  int justification;
  int customFont;
  float textSize;
  int textColour;
  int border;
  LogFontRecord logFont;
  int selected;
  GraphicShape* next;
};

struct PictureObject {
  int index;
  int type;
  char path[512];
  char* description;
  char* viewer;
  int x;
  int y;
  int right;
  int bottom;
  int width;
  int height;
  int border;
  int keepAspect;
  int scalePercent;
  int showArrow;
  int selected;
  int color;
  int disabled;
  PictureObject* next;
};

extern ObjectList<WireSegment> gWireList;
extern ObjectList<JunctionDot> gJunctionList;
extern ObjectList<NodeLabel> gLabelList;
extern ObjectList<TextObject> gTextList;
extern ObjectList<GraphicShape> gGraphicsList;
extern ObjectList<PictureObject> gPictureList;

// Constructors: a record with its defaults appended to the live list of the current page (null
// when memory is short, after the report).
NodeLabel* NewNodeLabel();
WireSegment* NewWire();
JunctionDot* NewJunction();
TextObject* NewTextObject();
GraphicShape* NewGraphicShape();
PictureObject* NewPictureObject();
void InitTextObject(TextObject* text);
void InitGraphicShape(GraphicShape* shape);
void InitPictureObject(PictureObject* picture);
// The label of the live list whose index is index; null when none.
NodeLabel* FindNodeLabelByIndex(int index);
// Release the owned texts of one record (not the record).
void FreeTextObjectContents(TextObject* text);
void FreeGraphicShapeContents(GraphicShape* shape);
void FreePictureObjectContents(PictureObject* picture);
// Release every text object of the live list and empty it.
void FreeTextObjectList();
// Release every record of the live lists of these kinds and empty the lists.
void FreeLiveObjectLists();
