// Copies, undo snapshots and removal of text objects, graphic shapes and pictures.
#include "editing/objectcopies.h"

#include "core/messages.h"
#include "core/strings.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/graphics.h"
#include "editing/picturefiles.h"
#include "editing/recordlists.h"
#include "editing/sheetwindow.h"
#include "editing/texts.h"

namespace {

template <class T, class Copy>
T* SnapshotList(const ObjectList<T>& list, int* count, Copy copy) {
  *count = 0;
  if (list.count <= 0 || list.head == nullptr) return nullptr;
  auto* array = static_cast<T*>(AllocateMemory(static_cast<int>(sizeof(T)) * list.count, 0));
  if (array == nullptr) {
    *count = -1;
    return nullptr;
  }
  int n = 0;  // the allocation is cleared: each copy starts from zero fields
  for (const T* r = list.head; r != nullptr && n < list.count; r = r->next, ++n) copy(&array[n], r);
  *count = n;
  return array;
}

}  // namespace

int DeleteTextObject(TextObject* text) {
  // The selection has to let go of the record before UnlinkRecord frees it, or gSelectedObjects
  // would keep a pointer to released memory.
  if (gSelectedObjects.text == text && text != nullptr) gSelectedObjects.text = nullptr;
  return UnlinkRecord(gTextList, text, FreeTextObjectContents);
}

int DeleteGraphicShape(GraphicShape* shape) {
  if (gSelectedObjects.graphic == shape && shape != nullptr) gSelectedObjects.graphic = nullptr;
  return UnlinkRecord(gGraphicsList, shape, FreeGraphicShapeContents);
}

int DeletePictureObject(PictureObject* picture) {
  if (gSelectedObjects.picture == picture && picture != nullptr) gSelectedObjects.picture = nullptr;
  return UnlinkRecord(gPictureList, picture, FreePictureObjectContents);
}

void RemoveTextObject(TextObject* text) { DeleteTextObject(text); }
void RemoveGraphicShape(GraphicShape* shape) { DeleteGraphicShape(shape); }
void RemovePicture(PictureObject* picture) { DeletePictureObject(picture); }

TextObject* SnapshotTextObjects(int* count) {
  return SnapshotList(gTextList, count, [](TextObject* copy, const TextObject* t) {
    CopyTextObject(copy, t);
    // The element takes gFrameColor, not the live object's current colour.
    copy->color = gFrameColor;
    copy->owner = t->owner;
    // Elements are reached by their position in the array, so none may keep a link into the live
    // list.
    copy->next = nullptr;
  });
}

// Appends a new live object for each element without emptying the list first. A null array or a
// count of 0 or -1 restores nothing and returns 1. A failed allocation returns 0 and leaves the
// objects appended so far in the list.
int RestoreTextObjects(const TextObject* array, int count) {
  for (int i = 0; i < count && array != nullptr; i++) {
    TextObject* t = NewTextObject();
    if (t == nullptr) return 0;
    CopyTextObject(t, &array[i]);
    // The new object belongs to no block, even when the array element kept an owner.
    t->owner = nullptr;
  }
  return 1;
}

// The owned texts go first because their pointers lie inside the array, which is a single
// allocation released once. count must be the one the snapshot reported.
void FreeTextObjectSnapshot(TextObject* array, int count) {
  if (array == nullptr) return;
  for (int i = 0; i < count; i++) FreeTextObjectContents(&array[i]);
  FreeIfNotNull(array);
}

GraphicShape* SnapshotGraphicShapes(int* count) {
  return SnapshotList(gGraphicsList, count, [](GraphicShape* copy, const GraphicShape* g) {
    CopyGraphicShape(copy, g);
    copy->color = gDefaultColors.graphics;
    copy->next = nullptr;
  });
}

int RestoreGraphicShapes(const GraphicShape* array, int count) {
  for (int i = 0; i < count && array != nullptr; i++) {
    GraphicShape* g = NewGraphicShape();
    if (g == nullptr) return 0;
    FreeGraphicShapeContents(g);
    CopyGraphicShape(g, &array[i]);
  }
  return 1;
}

void FreeGraphicShapeSnapshot(GraphicShape* array, int count) {
  if (array == nullptr) return;
  for (int i = 0; i < count; i++) FreeGraphicShapeContents(&array[i]);
  FreeIfNotNull(array);
}

PictureObject* SnapshotPictures(int* count) {
  return SnapshotList(gPictureList, count, [](PictureObject* copy, const PictureObject* p) {
    CopyPictureObject(copy, p);
    copy->disabled = p->disabled;  // the copy drops it, the file keeps it
    copy->color = gDefaultColors.graphics;
    copy->next = nullptr;
  });
}

int RestorePictures(const PictureObject* array, int count) {
  for (int i = 0; i < count && array != nullptr; i++) {
    PictureObject* p = NewPictureObject();
    if (p == nullptr) return 0;
    CopyPictureObject(p, &array[i]);
    p->disabled = array[i].disabled;
  }
  return 1;
}

void FreePictureSnapshot(PictureObject* array, int count) {
  if (array == nullptr) return;
  for (int i = 0; i < count; i++) FreePictureObjectContents(&array[i]);
  FreeIfNotNull(array);
}
