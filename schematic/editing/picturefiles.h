// Picture objects: the picture services over the platform's picture files, drawing with the
// placeholder, the Insert Picture tool (editing state 6), the options dialog, moving one picture
// (state 38) and saving the drawing as JPEG, PNG, GIF or TIFF.
#pragma once
#include "platform/wintypes.h"

struct PictureObject;

extern char gPicturePath[512];
extern int gPictureErrorShown;  // the load error has been shown in this run
extern int gPictureServicesStarted;

// true when the file is a picture larger than 10 × 10 pixels; its size in gProbedPictureSize.
bool ProbePictureFile(const char* path);
int GetProbedPictureSize(int* width, int* height);

void CopyPictureObject(PictureObject* destination, const PictureObject* source);
void DrawPictureImage(PictureObject* picture);
void DrawPicturePlaceholder(PictureObject* picture);
void DrawPictureOnSheet(PictureObject* picture);

int PreparePicturePlacement(HWND window, PictureObject* picture);
int ReopenPictureForPlacement(HWND window, const PictureObject* picture);
int HandlePictureToolClick(HWND window, UINT message, LPARAM point);
int EditPictureOptions(HWND window, PictureObject* picture);
void EditSelectedPicture(HWND window);
void StartMovePicture();
int HandleMovePictureClick(HWND window, UINT message);
