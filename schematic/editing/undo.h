// One level of undo: a full snapshot of the current page taken before an edit that changes or
// removes objects, or the record a tool has just appended.
#pragma once
#include "editing/objects.h"

struct CircuitBlock;

// The flags of a record that the snapshot copies drop but the document keeps (disabled state,
// rubber-band mark, global label), in list order.
struct UndoFlags {
  int disabled;
  int extra;
};

struct UndoBuffer {
  int kind;  // 0 empty, 1 snapshot, 2 part, 3 wires, 4 dot, 5 label, 6 text, 10 shape, 11 picture, -1 failed
  CircuitBlock* blocks;
  int blockCount;
  int currentBlock;
  NodeLabel* labels;
  int labelCount;
  PartRecord* parts;
  int partCount;
  WireSegment* wires;
  int wireCount;
  JunctionDot* junctions;
  int junctionCount;
  TextObject* texts;
  int textCount;
  GraphicShape* graphics;
  int graphicCount;
  PictureObject* pictures;
  int pictureCount;
  UndoFlags* flags[5];  // parts, wires, dots, labels, texts
  int topArea[4];       // the area of the top-level circuit, which a move of everything recomputes
  void* record;         // kinds 2 to 11: the appended record (kind 3: the wire before the new ones)
};

extern UndoBuffer gUndoBuffer;

void ClearUndoBuffer();
void SaveUndoSnapshot();
// type 0 part, 1 wire, 2 junction dot, 3 node label, 4 text, 5 graphic shape, 6 picture.
void* RememberInsertForUndo(int type);
int RestoreUndoSnapshot();
