// The rubber box: the one XOR rectangle of the sheet window, dragged as an area or following the
// cursor as the frame of an object being placed; and the extents of the drawing and of the
// selection.
#pragma once
#include "platform/wintypes.h"

struct RubberBox {
  int state;       // 0 off, 1 set up but not drawn, 2 drawn
  int followMode;  // 2 text, 3 node label, 4 centred group, 5 box from its upper left, 10 dragged area
  int width, height;
  int x1, y1, x2, y2;
  int color;
};

extern RubberBox gRubberBox;
extern int gRubberBoxPenStyle;  // 0 solid, 2 dotted

void SetRubberBoxPenStyle(int style);
void DrawRubberBox(const RubberBox& box, int xorFlag);
void TrackRubberBox();
int UpdateRubberBox();
void EraseRubberBox();
// The box drawn again with XOR after a repaint, so that the next tracking step erases it.
void RedrawRubberBoxAfterPaint();
void ComputeSelectionBox();
