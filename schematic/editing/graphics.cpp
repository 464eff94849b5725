// Graphic shapes: hit tests, the Line, Rectangle and Circle tools, and moving or pasting one shape.
#include "editing/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/widetext.h"
#include "editing/commands.h"
#include "editing/connect.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/move.h"
#include "editing/objects.h"
#include "editing/render.h"
#include "editing/rubberbox.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "editing/view.h"
#include "platform/winuser.h"

// Lets the user draw lines, rectangles and circles with the mouse, finds shapes under the cursor,
// and moves or pastes one shape at a time. Starting a tool sets gEditState and gGraphicToolKind;
// tracking then keeps an XOR preview at gCursorPos, and a click erases it and stores a new record.
// Rectangles differ: the shared rubber box tracks them, and the Add...FromBox functions turn the
// finished box into a shape. Moving and pasting work on a private copy in gMoving, so the sheet's
// own record changes only on the final click. All previews rely on gPreviewErased, which says that
// the drawn preview is already gone and must not be XORed again.
int gGraphicToolKind = 0;

namespace {

// bandNotDrawn is 1 from the first press until tracking draws the first band; during that time
// there is nothing on the screen to erase.
struct LineTool {
  POINT start, last;
  int startSet, bandNotDrawn;
  int savedAutoScroll;
  int running;  // the saved auto-scroll value is held
} gLine{};

struct CircleTool {
  POINT centre, last;
  int radius;
  int startSet, bandNotDrawn;
  // Kept so that cancelling a circle restarts the same variety, plain or highlight.
  int highlight;
} gCircle{};

// The shape being moved or pasted, as a deep copy with its own strings; whoever ends the action
// must free them. The offset runs from the cursor to the first corner, and PlaceMovingAtCursor
// uses it only for lines.
struct Moving {
  GraphicShape shape;
  int offset[2];
  int type;
  // 1 until the first preview is drawn, so that the first tracking step erases nothing.
  int firstDraw;
  int drawn;         // 1 the preview shows, -1 tracking is off
  int anchor[2];     // a graphic text's anchor from its first corner
} gMoving{};

int gSavedAutoScroll = 0;
int gAutoScrollHeld = 0;

// Tools restart themselves without giving the setting back first, so only the first call saves it.
// Without the held flag a restart would save the forced 1 and lose the user's value.
void HoldAutoScroll() {
  if (!gAutoScrollHeld) {
    gSavedAutoScroll = gAutoScrollEnabled;
    gAutoScrollHeld = 1;
  }
  gAutoScrollEnabled = 1;
}

// Does nothing to the setting when none is held, so a repeated call cannot bring back an outdated
// value.
void GiveBackAutoScroll() {
  if (gAutoScrollHeld) gAutoScrollEnabled = gSavedAutoScroll;
  gAutoScrollHeld = 0;
}

// Leaves the start flags of gLine and gCircle as they are; the next start of the tool clears them.
void EndGraphicsTool() {
  SetEditStateIdle();
  RefreshStatusPanes();
  SetCursor(gNormalCursor);
  GiveBackAutoScroll();
}

// Puts the snapped world position of the press into gCursorPos, which the click handlers then read
// as their point.
void SnapPress(LPARAM point) {
  POINT w = DeviceToWorld(GET_X_LPARAM(point), GET_Y_LPARAM(point));
  int x = w.x, y = w.y;
  SnapToGrid(&x, &y);
  gCursorPos = POINT{x, y};
}

// ---- hit tests ----

bool Between(int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Also takes a line of zero length: it falls into the vertical case and is hit within 2 units
// across on its exact y.
bool HitLine(const GraphicShape* g, int x, int y) {
  const int x1 = g->area[0], y1 = g->area[1], x2 = g->area[2], y2 = g->area[3];
  if (x1 == x2) return std::abs(x - x1) <= 2 && Between(y, y1, y2);
  if (y1 == y2) return std::abs(y - y1) <= 2 && Between(x, x1, x2);
  // Sloped: the cursor must also lie within the line's x extent (with the band's tolerance), so
  // that the line's continuation far beyond its ends is not hit.
  if (x < std::min(x1, x2) - 4 || x > std::max(x1, x2) + 4) return false;
  // The x extents differ here, so the division is defined. The band spans the line's heights 4
  // units to either side of the cursor, plus 2. For a line from (0,0) to (100,50) and x = 40, the
  // heights are 18 and 22, so y from 16 to 24 hits. Steeper lines get a taller band.
  float m = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
  float a = y1 + m * static_cast<float>(x - 4 - x1), b = y1 + m * static_cast<float>(x + 4 - x1);
  return y >= std::min(a, b) - 2 && y <= std::max(a, b) + 2;
}

// Only the border is hit, within 4 units; a click well inside misses. Highlight rectangles use
// this test too. Between accepts corners in either order.
bool HitRectangle(const GraphicShape* g, int x, int y) {
  const int x1 = g->area[0], y1 = g->area[1], x2 = g->area[2], y2 = g->area[3];
  if (Between(x, x1, x2) && (std::abs(y - y1) <= 4 || std::abs(y - y2) <= 4)) return true;
  return Between(y, y1, y2) && (std::abs(x - x1) <= 4 || std::abs(x - x2) <= 4);
}

bool HitCircle(const GraphicShape* g, int x, int y) {
  const int x1 = g->area[0], y1 = g->area[1], x2 = g->area[2], y2 = g->area[3];
  if (!Between(x, x1, x2) || !Between(y, y1, y2)) return false;
  // The outermost points get their own test with a square of 4 units, because the curve runs
  // steeply at the left and right, where the height comparison below is a poor measure.
  auto near = [x, y](int px, int py) { return std::abs(x - px) <= 4 && std::abs(y - py) <= 4; };
  if (near(g->x, y1) || near(x2, g->y) || near(g->x, y2) || near(x1, g->y)) return true;
  const int r = x2 - g->x, dx = x - g->x, dy = y - g->y;
  // Keeps the square root below from getting a negative argument.
  if (std::abs(dx) > r || std::abs(dy) > r) return false;
  // Height of the circle at this dx, taken on the cursor's side of the centre. With r = 50 and dx
  // = 30 it is 40, so dy from 34 to 46 hits, and likewise from -46 to -34.
  double l = std::sqrt(static_cast<double>(r) * r - static_cast<double>(dx) * dx);
  if (dy < 0) l = -l;
  return std::fabs(dy - l) <= 6;
}

// ---- drawing helpers ----

void XorLine(POINT a, POINT b) {
  // Drawing the same line a second time restores the pixels, so erasing needs exactly the end
  // points used for drawing. The mode goes back to copy afterwards, because later drawing on this
  // device context expects it.
  if (!BeginSheetDrawing()) return;
  SetROP2(gSheetDC, R2_XORPEN);
  SetPenAttributes(0, 1, PREVIEW_COLOR);
  MoveToWorld(a.x, a.y);
  LineToWorld(b.x, b.y);
  SetROP2(gSheetDC, R2_COPYPEN);
  EndSheetDrawing();
}

void XorCircle(POINT c, int radius) {
  if (!BeginSheetDrawing()) return;
  SetROP2(gSheetDC, R2_XORPEN);
  SetPenAttributes(0, 1, PREVIEW_COLOR);
  // An empty brush keeps the XOR to the outline; otherwise the circle's inside would be inverted
  // as well.
  HGDIOBJ old = SelectObject(gSheetDC, GetStockObject(NULL_BRUSH));
  POINT d = WorldToDevice(c.x, c.y);
  DrawCircleAt(d.x, d.y, std::abs(WorldLengthToDevice(radius)));
  SelectObject(gSheetDC, old);
  SetROP2(gSheetDC, R2_COPYPEN);
  EndSheetDrawing();
}

int Distance(POINT a, POINT b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  // The fraction is cut off: offsets of 3 and 4 give 5, but 2 and 2 give 2, which is too small for
  // a circle. Squaring in double avoids integer overflow.
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

// ---- the Line tool ----

void StartInsertLine(HWND window, int start) {
  if (!start) {
    if (gEditState == 5) EndGraphicsTool();
    return;
  }
  ControlPartPlacement(window, 0, 0);
  gEditState = 5;
  gGraphicToolKind = 0;
  SetStatusPaneText(2, " Insert line", -1);
  SetStatusPaneText(1, " Select start point", -1);
  HoldAutoScroll();
  gLine.startSet = gLine.bandNotDrawn = 0;
}

void TrackLineRubberBand() {
  if (!gLine.startSet) return;
  // The old band is erased at its stored end before that end changes. If it was never drawn or
  // already wiped, XOR would paint it instead of removing it.
  if (!gLine.bandNotDrawn && !gPreviewErased) XorLine(gLine.start, gLine.last);
  gLine.last = gCursorPos;
  XorLine(gLine.start, gLine.last);
  gLine.bandNotDrawn = 0;
  gPreviewErased = 0;
}

// The first left click sets the start, the second stores the line, and the tool then restarts for
// another one. A right click drops a started line but keeps the tool; without a start point it
// ends the tool.
int HandleLineToolClick(HWND window, UINT message, LPARAM point) {
  if (!gLine.startSet) {
    if (message == WM_LBUTTONDOWN) {
      SnapPress(point);
      gLine.start = gLine.last = gCursorPos;
      gLine.startSet = gLine.bandNotDrawn = 1;
      SetStatusPaneText(1, "Move to and select end point", -1);
      gPreviewErased = 0;
    } else {
      EndGraphicsTool();
    }
    return 1;
  }
  // A click before any movement has no line to store, so either button just drops the start point.
  if (gLine.bandNotDrawn) {
    StartInsertLine(window, 1);
    return 1;
  }
  if (message == WM_RBUTTONDOWN) {
    if (!gPreviewErased) XorLine(gLine.start, gLine.last);
    StartInsertLine(window, 1);
    return 1;
  }
  // The band must go before the final line is drawn, or its XOR would damage the new line's
  // pixels.
  if (!gPreviewErased) XorLine(gLine.start, gLine.last);
  SnapPress(point);
  if (AddLineShape(gLine.start.x, gLine.start.y, gCursorPos.x, gCursorPos.y) == 1) {
    // AddLineShape returns only success, so the new record is taken from the end of the list.
    DrawGraphicShape(gGraphicsList.tail);
    gDocumentModified++;
  }
  StartInsertLine(window, 1);
  return 1;
}

// ---- the Rectangle tool ----

void StartInsertRectangle(HWND window, int start) {
  if (!start) {
    // The box selection runs under its own state 42, so cancelling must accept that as well as 5.
    if (gEditState == 5 || gEditState == 42) EndGraphicsTool();
    return;
  }
  ControlPartPlacement(window, 0, 0);
  HoldAutoScroll();
  gEditState = 5;
  // The tracking and click dispatchers ignore kind 1, which leaves the mouse to the rubber box.
  // AddRectangleFromBox finishes the job.
  gGraphicToolKind = 1;
  StartAreaSelect(42);
  SetRubberBoxPenStyle(0);
  SetStatusPaneText(2, " Insert rectangle", -1);
}

// ---- the Circle tool ----

void BeginCircleInsertion(HWND window, int start, int highlight) {
  if (!start) {
    if (gEditState == 5) EndGraphicsTool();
    return;
  }
  ControlPartPlacement(window, 0, 0);
  gCircle.highlight = highlight;
  gEditState = 5;
  // Both kinds share the same tracking and click code; gCircle.highlight decides what is stored.
  gGraphicToolKind = highlight ? 12 : 2;
  SetStatusPaneText(2, highlight ? " Insert highlight area circle" : " Insert circle", -1);
  SetStatusPaneText(1, " Select center point", -1);
  gCircle.startSet = gCircle.bandNotDrawn = 0;
  HoldAutoScroll();
}

void TrackCircleRubberBand() {
  if (!gCircle.startSet) return;
  if (!gCircle.bandNotDrawn && !gPreviewErased) XorCircle(gCircle.centre, gCircle.radius);
  gCircle.last = gCursorPos;
  gCircle.radius = Distance(gCircle.centre, gCursorPos);
  XorCircle(gCircle.centre, gCircle.radius);
  gCircle.bandNotDrawn = 0;
  gPreviewErased = 0;
}

// Unlike the line tool, this one ends after the second left click, even when the radius was too
// small to store anything. A right click after the centre is set restarts with a new centre.
int HandleCircleToolClick(HWND window, UINT message, LPARAM point) {
  if (!gCircle.startSet) {
    if (message == WM_LBUTTONDOWN) {
      SnapPress(point);
      gCircle.centre = gCircle.last = gCursorPos;
      gCircle.radius = 0;
      gCircle.startSet = gCircle.bandNotDrawn = 1;
      SetStatusPaneText(1, "Move to desired radius and click", -1);
      gPreviewErased = 0;
    } else {
      EndGraphicsTool();
    }
    return 1;
  }
  if (message == WM_RBUTTONDOWN) {
    if (!gCircle.bandNotDrawn && !gPreviewErased) XorCircle(gCircle.centre, gCircle.radius);
    BeginCircleInsertion(window, 1, gCircle.highlight);
    return 1;
  }
  if (!gCircle.bandNotDrawn && !gPreviewErased) XorCircle(gCircle.centre, gCircle.radius);
  SnapPress(point);
  // The radius is measured again from the snapped click, since the last tracked position may
  // differ from it.
  const int r = Distance(gCircle.centre, gCursorPos);
  const int cx = gCircle.centre.x, cy = gCircle.centre.y;
  int added = 0;
  if (gCircle.highlight) {
    added = AddHighlightAreaCircle(cx, cy, r);
  } else if (r > 2) {
    GraphicShape* g = NewGraphicShape();
    // An undo step is recorded only once a record exists, so a failed allocation leaves no step
    // without a shape.
    if (g != nullptr) RememberInsertForUndo(5);
    if (g == nullptr) {
      ShowErrorMessage(0, "Cannot save graphics circle");
    } else {
      g->type = 2;
      g->x = cx, g->y = cy;
      // The area is the square around the circle. HitCircle gets the radius back as area[2] - x,
      // so centre and area must be changed together.
      g->area[0] = cx - r, g->area[1] = cy - r, g->area[2] = cx + r, g->area[3] = cy + r;
      DrawGraphicShape(g);
      added = 1;
    }
  }
  if (added) gDocumentModified++;
  EndGraphicsTool();
  return 1;
}

// A new shape of the type over the rubber box, which ends; null after the message.
GraphicShape* NewShapeOverBox(int type, const char* failure) {
  const RubberBox& b = gRubberBox;
  GraphicShape* g = NewGraphicShape();
  if (g != nullptr) RememberInsertForUndo(5);
  // The box ends on failure too. Only its state is cleared, so the corners can still be read
  // below.
  gRubberBox.state = 0;
  if (g == nullptr) {
    ShowErrorMessage(0, "%s", failure);
    return nullptr;
  }
  g->type = type;
  // The second corner is stored one unit further out: a box from 10 to 20 gives the centre 15 and
  // an area from 10 to 21.
  g->x = (b.x1 + b.x2) / 2, g->y = (b.y1 + b.y2) / 2;
  g->area[0] = b.x1, g->area[1] = b.y1, g->area[2] = b.x2 + 1, g->area[3] = b.y2 + 1;
  return g;
}

}  // namespace

// ---- records ----

bool GraphicShapeHit(const GraphicShape* g, int x, int y) {
  switch (g->type) {
    case 0: return HitLine(g, x, y);
    case 1:
    case 11: return HitRectangle(g, x, y);
    case 2:
    case 12: return HitCircle(g, x, y);
    // A text is hit anywhere in its area, not just along the border. Unknown types are never hit.
    case 21: return PointInRect(x, y, g->area[0], g->area[1], g->area[2], g->area[3]) != 0;
    default: return false;
  }
}

// Compares bounding boxes, and touching edges count. A line from (0,0) to (100,100) therefore
// meets the rectangle (80,0)-(100,20) without crossing it. The shape's corners may come in either
// order, but left and top must not exceed right and bottom.
bool GraphicShapeIntersectsRect(const GraphicShape* g, int left, int top, int right, int bottom) {
  const int x1 = std::min(g->area[0], g->area[2]), x2 = std::max(g->area[0], g->area[2]);
  const int y1 = std::min(g->area[1], g->area[3]), y2 = std::max(g->area[1], g->area[3]);
  return !(x2 < left || x1 > right || y2 < top || y1 > bottom);
}

// A line needs only one differing coordinate, since it may be horizontal or vertical; other shapes
// need more than one unit in both directions.
bool GraphicShapeHasSize(const GraphicShape* g) {
  if (g->type == 0) return g->area[0] != g->area[2] || g->area[1] != g->area[3];
  return std::abs(g->area[2] - g->area[0]) > 1 && std::abs(g->area[3] - g->area[1]) > 1;
}

void CopyGraphicTextFields(GraphicShape* destination, const GraphicShape* source) {
  // Copying onto itself would free the strings before they could be duplicated.
  if (destination == source) return;
  destination->justification = source->justification;
  destination->customFont = source->customFont;
  destination->textSize = source->textSize;
  destination->textColour = source->textColour;
  destination->border = source->border;
  destination->logFont = source->logFont;
  // Frees the destination's old strings, so these must not be the same pointers as the source's.
  FreeGraphicShapeContents(destination);
  destination->wideText = DuplicateWideString(source->wideText);
  destination->text = nullptr;
  if (source->text != nullptr) {
    size_t n = std::strlen(source->text);
    destination->text = static_cast<char*>(AllocateMemory(static_cast<int>(n + 1), 0));
    if (destination->text != nullptr) std::memcpy(destination->text, source->text, n + 1);
  }
  // The length belongs to the wide text and is 0 when there is none or its copy failed.
  destination->textLength = destination->wideText != nullptr ? source->textLength : 0;
}

// Makes a deep copy that can replace a record in the list: the destination keeps its own next link
// and ends up unselected.
void CopyGraphicShape(GraphicShape* destination, const GraphicShape* source) {
  if (destination == source) return;
  GraphicShape* next = destination->next;
  FreeGraphicShapeContents(destination);
  *destination = *source;
  // After the structure assignment both shapes point to the same strings. They are cleared here,
  // or CopyGraphicTextFields would free the source's text.
  destination->text = nullptr;
  destination->wideText = nullptr;
  CopyGraphicTextFields(destination, source);
  destination->next = next;
  destination->selected = 0;
}

void DrawGraphicShape(const GraphicShape* shape) {
  if (shape == nullptr || !BeginSheetDrawing()) return;
  if (shape->type == 11 || shape->type == 12)
    DrawHighlightArea(shape);
  else
    DrawGraphicShapeContent(shape);
  EndSheetDrawing();
}

// Only texts have something to edit; any other type is just deselected. A result of 1 or more also
// measures the text again, and a negative one leaves the document unmodified.
void EditSelectedGraphicShape(HWND window) {
  GraphicShape* shape = gSelectedObjects.graphic;
  if (shape == nullptr) return;
  if (shape->type == 21) {
    int result = EditGraphicText(window, shape);
    if (result >= 1) MeasureGraphicText(shape, shape->x, shape->y);
    if (result >= 0) gDocumentModified++;
  }
  DeselectGraphicShape();
  InvalidateSheetWindow();
}

int AddLineShape(int x1, int y1, int x2, int y2) {
  if (std::abs(x2 - x1) <= 1 && std::abs(y2 - y1) <= 1) return 0;
  GraphicShape* g = NewGraphicShape();
  if (g != nullptr) RememberInsertForUndo(5);
  if (g == nullptr) {
    ShowErrorMessage(0, "Cannot save graphics line");
    return 0;
  }
  g->type = 0;
  g->x = x1, g->y = y1;
  g->area[0] = x1, g->area[1] = y1, g->area[2] = x2, g->area[3] = y2;
  return 1;
}

int AddRectangleFromBox() {
  GraphicShape* g = NewShapeOverBox(1, "Cannot save graphics rectangle");
  SetEditStateIdle();
  if (g != nullptr) {
    DrawGraphicShape(g);
    gDocumentModified++;
  }
  RefreshStatusPanes();
  SetCursor(gNormalCursor);
  GiveBackAutoScroll();
  return g != nullptr ? 1 : 0;
}

void StartGraphicsTool(HWND window, int id, int start) {
  switch (id) {
    case 160: StartInsertLine(window, start); break;
    case 161: StartInsertRectangle(window, start); break;
    case 162: BeginCircleInsertion(window, start, 0); break;
    case 164: StartInsertGraphicText(window, start); break;
    default: RefreshStatusPanes(); break;
  }
}

void StartInsertHighlightArea(HWND window, int start) {
  if (!start) {
    if (gEditState == 5 || gEditState == 43) EndGraphicsTool();
    return;
  }
  // The dialog comes before any state change, so leaving it without a result of 1 keeps the
  // current mode.
  if (ShowHighlightOptionsDialog(window) != 1) return;
  if (gHighlightOptions.shape == 1) {
    BeginCircleInsertion(window, 1, 1);
    return;
  }
  ControlPartPlacement(window, 0, 0);
  HoldAutoScroll();
  gEditState = 5;
  gGraphicToolKind = 1;
  // State 43 separates this box from the plain rectangle's 42; everything else about the tracking
  // is the same.
  StartAreaSelect(43);
  SetRubberBoxPenStyle(0);
  SetStatusPaneText(2, " Insert highlight rectangle", -1);
}

int AddHighlightRectangleFromBox() {
  GraphicShape* g = NewShapeOverBox(11, "Cannot save graphics highlight rectangle");
  if (g != nullptr) {
    // normalColour is the lasting copy: a move overwrites color with the preview colour and later
    // restores it from there.
    g->color = g->normalColour = g->fill = gHighlightOptions.colour;
    gDocumentModified++;
  }
  SetEditStateIdle();
  RefreshStatusPanes();
  SetCursor(gNormalCursor);
  GiveBackAutoScroll();
  InvalidateSheetWindow();
  return g != nullptr ? 1 : 0;
}

// Requests the repaint itself but leaves the modification count to the caller, which goes by the
// returned 1.
int AddHighlightAreaCircle(int x, int y, int radius) {
  if (radius <= 2) return 0;
  GraphicShape* g = NewGraphicShape();
  if (g != nullptr) RememberInsertForUndo(5);
  if (g == nullptr) {
    ShowErrorMessage(0, "Cannot save higlight area circle");
    return 0;
  }
  g->type = 12;
  g->x = x, g->y = y;
  g->area[0] = x - radius, g->area[1] = y - radius, g->area[2] = x + radius, g->area[3] = y + radius;
  g->color = g->normalColour = g->fill = gHighlightOptions.colour;
  InvalidateSheetWindow();
  return 1;
}

void TrackGraphicsTool() {
  if (gGraphicToolKind == 0) TrackLineRubberBand();
  else if (gGraphicToolKind == 2 || gGraphicToolKind == 12) TrackCircleRubberBand();
}

// Returns 1 when a tool used the click and 0 when it is left for others, as with the rubber box of
// kind 1.
int HandleGraphicsToolClick(HWND window, UINT message, LPARAM point) {
  if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN) return 0;
  if (gGraphicToolKind == 0) return HandleLineToolClick(window, message, point);
  if (gGraphicToolKind == 2 || gGraphicToolKind == 12) return HandleCircleToolClick(window, message, point);
  return 0;
}

// ---- moving and pasting one shape ----

namespace {

// Moves without resizing. A line's first end goes to the cursor plus the offset, and the snap flag
// has no effect on it. Other shapes are centred: 30 by 20 at cursor (100,100) gives
// (85,90)-(115,110). Their x and y become the cursor position, which is why callers must put back
// a text's anchor afterwards.
void PlaceMovingAtCursor(GraphicShape* g, bool snapFirstCorner) {
  if (g->type == 0) {
    const int dx = gCursorPos.x + gMoving.offset[0] - g->area[0], dy = gCursorPos.y + gMoving.offset[1] - g->area[1];
    g->x += dx, g->y += dy;
    g->area[0] += dx, g->area[1] += dy, g->area[2] += dx, g->area[3] += dy;
    return;
  }
  const int w = g->area[2] - g->area[0], h = g->area[3] - g->area[1];
  int x1 = gCursorPos.x - w / 2, y1 = gCursorPos.y - h / 2;
  if (snapFirstCorner) SnapToGrid(&x1, &y1);
  g->x = gCursorPos.x, g->y = gCursorPos.y;
  g->area[0] = x1, g->area[1] = y1, g->area[2] = x1 + w, g->area[3] = y1 + h;
}

void XorMoving() {
  if (!BeginSheetDrawing()) return;
  SetROP2(gSheetDC, R2_XORPEN);
  GraphicShape& g = gMoving.shape;
  if (g.type == 11 || g.type == 12 || g.type == 21) {
    // Areas and texts move as their outline.
    SetPenAttributes(0, 1, PREVIEW_COLOR);
    HGDIOBJ old = SelectObject(gSheetDC, GetStockObject(NULL_BRUSH));
    POINT a = WorldToDevice(g.area[0], g.area[1]), b = WorldToDevice(g.area[2], g.area[3]);
    if (g.type == 12) {
      POINT c = WorldToDevice(g.x, g.y);
      DrawCircleAt(c.x, c.y, std::abs(WorldLengthToDevice(g.x - g.area[0])));
    } else {
      Rectangle(gSheetDC, a.x, a.y, b.x, b.y);
    }
    SelectObject(gSheetDC, old);
  } else {
    DrawGraphicShapeContent(&g);
  }
  SetROP2(gSheetDC, R2_COPYPEN);
  EndSheetDrawing();
}

void EndPaste() {
  FreeGraphicShapeContents(&gMoving.shape);
  // Stops TrackMovingGraphicShape from drawing the freed copy.
  gMoving.drawn = -1;
  SetEditStateIdle();
  RefreshStatusPanes();
  InvalidateSheetWindow();
}

}  // namespace

void StartMoveGraphicShape() {
  GraphicShape* g = gSelectedObjects.graphic;
  if (g == nullptr) return;
  // The original stays in place in the preview colour while its copy follows the cursor.
  g->color = PREVIEW_COLOR;
  InvalidateSheetWindow();
  FreeGraphicShapeContents(&gMoving.shape);
  // CopyGraphicShape frees the destination's contents first, so the copy must be initialised
  // before it.
  InitGraphicShape(&gMoving.shape);
  CopyGraphicShape(&gMoving.shape, g);
  gMoving.shape.color = PREVIEW_COLOR;
  gMoving.type = g->type;
  if (gDragMove) {
    // Keeps the grabbed point of a dragged line under the cursor. With the first end at 100 and
    // the cursor at 130 the offset is -30, so a cursor at 150 puts that end at 120. Other shapes
    // are centred and need no offset.
    gMoving.offset[0] = g->type == 0 ? g->area[0] - gCursorPos.x : 0;
    gMoving.offset[1] = g->type == 0 ? g->area[1] - gCursorPos.y : 0;
  } else {
    // Half the extent, negated: a line from 100 to 160 gets -30, and the cursor is then moved to
    // 130, its middle.
    gMoving.offset[0] = (g->area[0] - g->area[2]) / 2;
    gMoving.offset[1] = (g->area[1] - g->area[3]) / 2;
  }
  // Distance of x and y from the first corner, needed on the drop. A text with its corner at 40
  // and x at 55 has 15 here; dropped with the corner at 100, it gets x = 115.
  gMoving.anchor[0] = g->x - g->area[0];
  gMoving.anchor[1] = g->y - g->area[1];
  gEditState = 39;
  SetStatusPaneText(2, " Move graphic object", -1);
  gMoving.firstDraw = 1;
  gPreviewErased = 0;
  gMoving.drawn = 0;
  if (!gDragMove) MoveCursorTo(g->x - gMoving.offset[0], g->y - gMoving.offset[1]);
}

void TrackMovingGraphicShape() {
  if (gMoving.drawn == -1) return;
  if (!gMoving.firstDraw && !gPreviewErased && gMoving.drawn == 1) XorMoving();
  // The preview follows the cursor unsnapped; only the final click snaps the first corner.
  PlaceMovingAtCursor(&gMoving.shape, false);
  XorMoving();
  gMoving.drawn = 1;
  gMoving.firstDraw = 0;
  gPreviewErased = 0;
}

void RedrawMovingGraphicShape() {
  // Before the first preview there is nothing to restore, and one drawn now would stay behind,
  // because the first tracking step does not erase.
  if ((gEditState != 39 && gEditState != 24) || gMoving.drawn == -1 || gMoving.firstDraw) return;
  // The paint wiped the preview; drawn again so that the next move erases it.
  if (gSheetDC == nullptr) return;
  SetROP2(gSheetDC, R2_XORPEN);
  DrawGraphicShapeContent(&gMoving.shape);
  SetROP2(gSheetDC, R2_COPYPEN);
  gMoving.drawn = 1;
  gPreviewErased = 0;
}

// Returns 1 when placed, -1 when cancelled and 0 for messages it does not use. A drag also ends on
// releasing the left button.
int HandleMoveGraphicClick(HWND /*window*/, UINT message) {
  GraphicShape* g = gSelectedObjects.graphic;
  if (message == WM_RBUTTONDOWN) {
    // The record has not been moved yet, so restoring its colour is enough to cancel.
    if (g != nullptr) g->color = g->normalColour;
    FreeGraphicShapeContents(&gMoving.shape);
    gMoving.drawn = -1;
    EndMove();
    return -1;
  }
  if (!(message == WM_LBUTTONDOWN || (message == WM_LBUTTONUP && gDragMove))) return 0;
  if (g != nullptr) {
    if (g->type == 0) {
      gMoving.shape.area[0] = g->area[0], gMoving.shape.area[1] = g->area[1];
      gMoving.shape.area[2] = g->area[2], gMoving.shape.area[3] = g->area[3];
      gMoving.shape.x = g->x, gMoving.shape.y = g->y;
    }
    // A shallow copy that shares the text pointers with the record: only its coordinates are taken
    // back, and its contents must not be freed.
    GraphicShape placed = *g;
    PlaceMovingAtCursor(&placed, true);
    g->x = placed.x, g->y = placed.y;
    std::copy(placed.area, placed.area + 4, g->area);
    if (g->type == 21) g->x = g->area[0] + gMoving.anchor[0], g->y = g->area[1] + gMoving.anchor[1];
    g->color = g->normalColour;
  }
  FreeGraphicShapeContents(&gMoving.shape);
  gMoving.drawn = -1;
  gSelectedObjects.graphic = nullptr;
  EndMove();
  gDocumentModified++;
  return 1;
}

void StartPasteGraphicShape(const GraphicShape* shape) {
  if (shape == nullptr) return;
  bool size = shape->type == 0 ? (shape->area[0] != shape->area[2] || shape->area[1] != shape->area[3])
                               : std::abs(shape->area[2] - shape->area[0]) >= 2 && std::abs(shape->area[3] - shape->area[1]) >= 2;
  if (!size) return;
  FreeGraphicShapeContents(&gMoving.shape);
  InitGraphicShape(&gMoving.shape);
  CopyGraphicShape(&gMoving.shape, shape);
  int dx = (shape->area[2] - shape->area[0]) / 2, dy = (shape->area[3] - shape->area[1]) / 2;
  // The half extents are snapped so that a line's first end stays on the grid when the cursor is
  // on it.
  SnapToGrid(&dx, &dy);
  gMoving.offset[0] = -dx;
  gMoving.offset[1] = -dy;
  gMoving.anchor[0] = shape->x - shape->area[0];
  gMoving.anchor[1] = shape->y - shape->area[1];
  // The first corner goes to the cursor plus the offset; the second moves with it.
  const int mx = gCursorPos.x + gMoving.offset[0] - gMoving.shape.area[0], my = gCursorPos.y + gMoving.offset[1] - gMoving.shape.area[1];
  gMoving.shape.x += mx, gMoving.shape.y += my;
  gMoving.shape.area[0] += mx, gMoving.shape.area[1] += my, gMoving.shape.area[2] += mx, gMoving.shape.area[3] += my;
  gMoving.shape.color = PREVIEW_COLOR;
  gMoving.type = shape->type;
  gEditState = 24;
  SetStatusPaneText(2, " Paste graphic object", -1);
  gPreviewErased = 0;
  gMoving.firstDraw = 1;
  gMoving.drawn = 0;
}

// Returns 1 when pasted, -1 when cancelled or when no record could be made, and 0 for other
// messages.
int HandlePasteGraphicClick(HWND /*window*/, UINT message) {
  if (message == WM_RBUTTONDOWN) {
    EndPaste();
    return -1;
  }
  if (message != WM_LBUTTONDOWN) return 0;
  GraphicShape* g = NewGraphicShape();
  if (g != nullptr) RememberInsertForUndo(5);
  if (g == nullptr) return -1;
  PlaceMovingAtCursor(&gMoving.shape, gMoving.type != 0);
  // Duplicates the strings and keeps the new record's list link, so EndPaste can free the preview
  // copy afterwards.
  CopyGraphicShape(g, &gMoving.shape);
  // The copy carries the preview colour, which must not remain in the stored shape.
  g->color = g->normalColour;
  g->selected = 0;
  if (g->type == 21) g->x = g->area[0] + gMoving.anchor[0], g->y = g->area[1] + gMoving.anchor[1];
  EndPaste();
  gDocumentModified++;
  return 1;
}
