// Undo snapshots and removal of text objects, graphic shapes and pictures: the kinds whose
// records own texts of their own (their copies are made by texts.h, graphics.h, picturefiles.h).
#pragma once
#include "editing/graphics.h"
#include "editing/objects.h"
#include "editing/picturefiles.h"
#include "editing/texts.h"

// Unlink and free with the record's texts: 1 found, 0 not in the live list.
int DeleteTextObject(TextObject* text);
int DeleteGraphicShape(GraphicShape* shape);
int DeletePictureObject(PictureObject* picture);
void RemoveTextObject(TextObject* text);
void RemoveGraphicShape(GraphicShape* shape);
void RemovePicture(PictureObject* picture);

// Arrays of copies in list order: count 0 for none, -1 when memory is short.
TextObject* SnapshotTextObjects(int* count);
int RestoreTextObjects(const TextObject* array, int count);
void FreeTextObjectSnapshot(TextObject* array, int count);
GraphicShape* SnapshotGraphicShapes(int* count);
int RestoreGraphicShapes(const GraphicShape* array, int count);
void FreeGraphicShapeSnapshot(GraphicShape* array, int count);
PictureObject* SnapshotPictures(int* count);
int RestorePictures(const PictureObject* array, int count);
void FreePictureSnapshot(PictureObject* array, int count);
