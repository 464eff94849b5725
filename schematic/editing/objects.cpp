// Live object lists of the current page and the constructors of their records.
#include "editing/objects.h"
#include "editing/editstate.h"

#include <cstring>

#include "core/messages.h"
#include "editing/recordlists.h"
#include "editing/sheetwindow.h"

// Keeps the live records of six object kinds in linked lists, each with a head, a tail and a
// count. The constructors go through AppendNew, which links a cleared record at the tail, and then
// set the defaults of their kind; FreeList takes a whole list apart again. Walks here stop at
// count as well as at a null link, so the two have to agree. Text, graphic and picture records own
// strings, which are released before the record itself.
ObjectList<WireSegment> gWireList = {};
ObjectList<JunctionDot> gJunctionList = {};
ObjectList<NodeLabel> gLabelList = {};
ObjectList<TextObject> gTextList = {};
ObjectList<GraphicShape> gGraphicsList = {};
ObjectList<PictureObject> gPictureList = {};

namespace {

// A count of 0 or a null head is enough to treat the list as empty; its tail is then overwritten
// without being read, so a stale tail does no harm.
template <class T>
T* AppendNew(ObjectList<T>& list) {
  T* record = NewClearedRecord<T>();
  if (record == nullptr) return nullptr;
  if (list.count <= 0 || list.head == nullptr) {
    list.head = record;
    list.count = 0;
  } else {
    list.tail->next = record;
  }
  list.tail = record;
  list.count++;
  return record;
}

template <class T, class Free>
void FreeList(ObjectList<T>& list, Free freeContents) {
  T* record = list.head;
  for (int i = 0; record != nullptr && i < list.count; i++) {
    // The link is read first because the record is gone after the free.
    T* next = record->next;
    freeContents(record);
    FreeIfNotNull(record);
    record = next;
  }
  list = {};
}

}  // namespace

NodeLabel* NewNodeLabel() {
  NodeLabel* label = AppendNew(gLabelList);
  if (label != nullptr) {
    // A cleared index of 0 would match a search for label 0; -1 cannot, because
    // FindNodeLabelByIndex refuses negative indexes.
    label->index = -1;
    label->color = gDefaultColors.label;
  }
  return label;
}

WireSegment* NewWire() {
  WireSegment* wire = AppendNew(gWireList);
  if (wire != nullptr) wire->color = gDefaultColors.wire;
  return wire;
}

JunctionDot* NewJunction() {
  JunctionDot* dot = AppendNew(gJunctionList);
  if (dot != nullptr) dot->color = gDefaultColors.junction;
  return dot;
}

// Overwrites the whole record: texts it owns have to be freed beforehand, and its next link is
// lost.
void InitTextObject(TextObject* text) {
  std::memset(static_cast<void*>(text), 0, sizeof *text);
  text->sizeFactor = 1.35f;
  text->color = gDefaultColors.text;
  text->normalColour = gDefaultColors.text;
}

TextObject* NewTextObject() {
  TextObject* text = AppendNew(gTextList);
  if (text == nullptr) return nullptr;
  TextObject* keep = text->next;
  InitTextObject(text);
  text->next = keep;
  return text;
}

void InitGraphicShape(GraphicShape* shape) {
  std::memset(static_cast<void*>(shape), 0, sizeof *shape);
  shape->penWidth = 1;
  shape->color = gDefaultColors.graphics;
  shape->normalColour = gDefaultColors.graphics;
  shape->textSize = 1.2f;
  shape->border = 1;
}

GraphicShape* NewGraphicShape() {
  GraphicShape* shape = AppendNew(gGraphicsList);
  // The record was just appended as the tail, so its next is null and clearing it does not cut the
  // list.
  if (shape != nullptr) InitGraphicShape(shape);
  return shape;
}

void InitPictureObject(PictureObject* picture) {
  std::memset(static_cast<void*>(picture), 0, sizeof *picture);
  picture->index = -1;
  picture->border = 1;
  picture->scalePercent = 100;
  picture->color = gDefaultColors.graphics;
}

PictureObject* NewPictureObject() {
  PictureObject* picture = AppendNew(gPictureList);
  if (picture != nullptr) InitPictureObject(picture);
  return picture;
}

NodeLabel* FindNodeLabelByIndex(int index) {
  if (index < 0) return nullptr;
  NodeLabel* label = gLabelList.head;
  for (int i = 0; label != nullptr && i < gLabelList.count; i++, label = label->next)
    if (label->index == index) return label;
  return nullptr;
}

void FreeTextObjectContents(TextObject* text) {
  FreeIfNotNull(text->boxText);
  FreeIfNotNull(text->wideBoxText);
  // With null pointers a second call on the same record releases nothing twice.
  text->boxText = nullptr;
  text->wideBoxText = nullptr;
}

void FreeGraphicShapeContents(GraphicShape* shape) {
  FreeIfNotNull(shape->text);
  FreeIfNotNull(shape->wideText);
  shape->text = nullptr;
  shape->wideText = nullptr;
}

void FreePictureObjectContents(PictureObject* picture) {
  FreeIfNotNull(picture->description);
  FreeIfNotNull(picture->viewer);
  picture->description = nullptr;
  picture->viewer = nullptr;
}

void FreeTextObjectList() {
  FreeList(gTextList, FreeTextObjectContents);
  // A selected text object would be one of the records just freed.
  gSelectedObjects.text = nullptr;
}

void FreeLiveObjectLists() {
  // Wires, dots and labels hold plain fields and references to other records, so they have no
  // contents of their own to release.
  FreeList(gWireList, [](WireSegment*) {});
  FreeList(gJunctionList, [](JunctionDot*) {});
  FreeList(gLabelList, [](NodeLabel*) {});
  FreeList(gTextList, FreeTextObjectContents);
  FreeList(gGraphicsList, FreeGraphicShapeContents);
  FreeList(gPictureList, FreePictureObjectContents);
}
