// User labels: the list, adding with a click and the text dialog, drawing, and the mouse handlers
// that pick, delete, edit and drag labels with an XOR outline.
#include "viewer/labels.h"
#include <cstdlib>
#include <cstring>
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/commands.h"
#include "viewer/dialogutil.h"
#include "viewer/messages.h"
#include "viewer/plotareas.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/text.h"

// The labels live in this list, and each mouse mode finds its label by walking it with
// FindUserLabelAt. A move goes through three steps that share gDragRect and gLabelDrag:
// BeginLabelOutline puts the outline on the label, mouse moves shift only the outline, and
// FinishLabelMove writes the end position back into the label. The label itself is therefore
// unchanged until the button comes up. Positions are stored in plot-relative units and converted
// to device pixels for hit tests and outlines, so a valid window mapping must be in place before a
// mouse point is used.
TextList gUserLabels = {nullptr, nullptr, 0};
char gLabelText[256] = "";
POINT gLabelPoint = {0, 0};
DragRectangle gDragRect = {0, 0, 0, 0, 0, 12, 2};

namespace {

struct LabelDrag {
  POINT press;
  int armed;
  int threshold;
  TextItem* label;
  HDC dc;  // held from the start of a drag to the button-up
};
LabelDrag gLabelDrag = {{0, 0}, 0, 2, nullptr, nullptr};

// The list routines of the drawing layer work on its one working list; the labels are swapped in
// for each call and back out afterwards.
struct UseLabelList {
  // While an instance lives, gUserLabels is stale and gLegendItems holds the labels. Code in that
  // scope must not read gUserLabels or nest a second instance, which would load the old list
  // again.
  TextList saved;
  UseLabelList() : saved(gLegendItems) { gLegendItems = gUserLabels; }
  ~UseLabelList() {
    gUserLabels = gLegendItems;
    gLegendItems = saved;
  }
};

HCURSOR SelectCursor() {
  // The resource is looked up once and the result kept, even a null one, in which case the system
  // cross is used.
  static HCURSOR cursor = LoadCursor(gAppInstance, "SELECTCURSOR");
  return cursor ? cursor : LoadCursor(nullptr, IDC_CROSS);
}

void LabelDevicePoint(const TextItem* label, int* px, int* py) {
  int x = label->x, y = label->y;
  if (label->plotRelative) PlotRelativeToPage(x, y, &x, &y);
  PageToDevice(x, y, px, py);
}

void DevicePointToLabelUnits(int dx, int dy, int* u, int* v) {
  int x, y;
  DeviceToPage(dx, dy, &x, &y);
  PageToPlotRelative(x, y, u, v);
}

// XOR drawing makes a second call with the same rectangle and colour erase the first. Calls must
// therefore pair up, with gDragRect unchanged between drawing and erasing.
void DrawDragOutline(HDC dc) {
  if (!dc) return;
  OutlinePen outline(dc, R2_XORPEN, PS_DOT, PlotColorToRgb(gDragRect.colour));
  Rectangle(dc, gDragRect.left, gDragRect.top, gDragRect.right, gDragRect.bottom);
}

// Erases the rectangle where it is and draws it again with its lower-left corner at the point.
void DrawDragRectangle(POINT p) {
  DrawDragOutline(gLabelDrag.dc);
  if (gDragRect.state == 1) {
    // Size is kept while the corner moves: a box with left 100, top 80, right 160, bottom 96 moved
    // to (200, 150) becomes left 200, top 134, right 260, bottom 150.
    int w = gDragRect.right - gDragRect.left, h = gDragRect.bottom - gDragRect.top;
    gDragRect.left = p.x;
    gDragRect.bottom = p.y;
    gDragRect.right = p.x + w;
    gDragRect.top = p.y - h;
    DrawDragOutline(gLabelDrag.dc);
  }
}

void ReleaseDragDC() {
  if (gLabelDrag.dc && gPlotWindow) ReleaseDC(gPlotWindow, gLabelDrag.dc);
  gLabelDrag.dc = nullptr;
}

int DragRectangleMouseHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  POINT p = PointOf(lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
      gDragRect.state = 0;
      gDragRect.colour = 12;
      DrawDragOutline(gLabelDrag.dc);
      gDragRect.state = 1;
      return 1;
    case WM_MOUSEMOVE:
      // A move without the left button held is not taken as part of the drag, so the outline stays
      // where it was.
      if (gDragRect.state != 1 || !(wParam & MK_LBUTTON)) return 0;
      DrawDragRectangle(p);
      return 1;
    case WM_LBUTTONUP:
      if (gDragRect.state != 1) return 0;
      // The last outline has to be erased while the DC is still held. State 2 then tells
      // MoveUserLabelMouseHandler to store the new position.
      DrawDragOutline(gLabelDrag.dc);
      ReleaseDragDC();
      gDragRect.state = 2;
      return 1;
    default: return 0;
  }
}

// The outline starts on the label's text box; the window's DC is kept for the drag.
void BeginLabelOutline(TextItem* label) {
  // A DC still held from an earlier drag is given back first, because the handle is about to be
  // overwritten.
  ReleaseDragDC();
  gLabelDrag.label = label;
  if (gPlotWindow) gLabelDrag.dc = GetDC(gPlotWindow);
  int px, py, cx = 0, cy = 0;
  LabelDevicePoint(label, &px, &py);
  if (AcquirePlotWindowDC()) {
    MeasureText(label->text, &cx, &cy);
    ReleaseWindowDC();
  }
  // A label's point is the lower-left corner of its text, so the box extends upwards from it. If
  // no DC could be had for measuring, the box has no size.
  gDragRect.left = px;
  gDragRect.bottom = py;
  gDragRect.top = py - cy;
  gDragRect.right = px + cx;
}

void FinishLabelMove() {
  // The mode ends even when no label is set. The outline's lower-left corner becomes the label's
  // point, and the label is plot-relative from here on, whatever it was before.
  EndUserLabelMode();
  TextItem* label = gLabelDrag.label;
  gLabelDrag.label = nullptr;
  if (!label) return;
  int u, v;
  DevicePointToLabelUnits(gDragRect.left, gDragRect.bottom, &u, &v);
  label->plotRelative = 1;
  label->x = u;
  label->y = v;
}

INT_PTR LabelTextDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, 4101, gLabelText);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // An untouched field leaves gLabelText as it is; an edited one is cut to 255 characters
          // plus the terminator.
          if (SendDlgItemMessage(dialog, 4101, EM_GETMODIFY, 0, 0))
            GetDlgItemText(dialog, 4101, gLabelText, sizeof gLabelText);
          EndDialog(dialog, IDOK);
          return TRUE;
        default: return EndDialogOnCancel(dialog, LOWORD(wParam));
      }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

int RunLabelTextDialog(HWND owner) {
  INT_PTR r = RunViewerDialog(owner, "KV_IDD_INPUT_TEXT", LabelTextDlgProc);
  // Only OK counts as success, so a cancelled dialog and one that could not be opened both give 0.
  return r == IDOK ? 1 : 0;
}

}  // namespace

void PrepareWindowMapping(HWND window) {
  if (!window) return;
  // A screen mapping already in place is kept. Otherwise the scaling is set first, since the plot
  // areas are laid out on top of it.
  if (gOutputDevice == OUTPUT_SCREEN && gDeviceMapping.deviceWidth > 0) return;
  RECT client;
  GetClientRect(window, &client);
  SetUpDeviceScaling(client.right, client.bottom, OUTPUT_SCREEN);
  LayOutPlotAreas();
}

// ---- The list ---------------------------------------------------------------------------

void AddUserLabel(int x, int y, const char* text) {
  // Takes page units. Empty text adds no item, which AddUserLabelAt relies on when it draws the
  // list's tail.
  if (!text || !text[0]) return;
  UseLabelList use;
  TextItem* item = NewTextItem();
  if (!item) return;
  item->length = static_cast<int>(std::strlen(text));
  item->text = wv::DuplicateString(text);
  item->plotRelative = 1;
  PageToPlotRelative(x, y, &item->x, &item->y);
}

void AddSavedUserLabel(const TextItem* record) {
  if (!record) return;
  UseLabelList use;
  TextItem* item = NewTextItem();
  if (!item) return;
  item->text = record->text ? wv::DuplicateString(record->text) : nullptr;
  item->length = item->text ? static_cast<int>(std::strlen(item->text)) : 0;
  item->plotRelative = record->plotRelative;
  item->x = record->x;
  item->y = record->y;
}

int SetUserLabelText(TextItem* label, int x, int y, const char* text) {
  if (!label) return 0;
  // The old text is freed before the new one is copied, so text must not point into label->text.
  // Empty text leaves the label in the list without text, where FindUserLabelAt passes over it.
  std::free(label->text);
  label->text = nullptr;
  label->length = 0;
  if (text && text[0]) {
    label->length = static_cast<int>(std::strlen(text));
    label->text = wv::DuplicateString(text);
    if (!label->text) return 0;
  }
  // A negative coordinate keeps the position; EditUserLabelMouseHandler passes -1, -1 to change
  // the text alone.
  if (x >= 0 && y >= 0) {
    label->plotRelative = 1;
    PageToPlotRelative(x, y, &label->x, &label->y);
  }
  return 1;
}

void DeleteUserLabel(TextItem* label) {
  UseLabelList use;
  RemoveTextItem(label);
}

void ClearUserLabels() {
  UseLabelList use;
  FreeLegendTextList();
}

int DrawAllUserLabels() {
  int n = 0;
  for (TextItem* p = gUserLabels.head; p && n < gUserLabels.count; p = p->next, ++n) {
    // The colour is set again at each drawing, so labels follow the current text colour.
    p->colour = gColorRoles.text;
    DrawTextItem(p);
  }
  return n;
}

// ---- Dialog -----------------------------------------------------------------------------

int AddUserLabelAt(HWND window) {
  if (!RunLabelTextDialog(window)) return 0;
  AddUserLabel(gLabelPoint.x, gLabelPoint.y, gLabelText);
  // With empty text nothing was added and the tail would be an older label, hence the check. OK
  // with empty text still returns 1.
  if (gLabelText[0] && gUserLabels.tail && AcquirePlotWindowDC()) {
    gUserLabels.tail->colour = gColorRoles.text;
    DrawTextItem(gUserLabels.tail);
    ReleaseWindowDC();
  }
  return 1;
}

int EditLabelText(HWND owner, char* text, int size) {
  // The dialog's buffer is shared with adding, so the text edited here is also what the next add
  // dialog starts with. On cancel the caller's text is untouched.
  wv::CopyText(gLabelText, sizeof gLabelText, text);
  if (!RunLabelTextDialog(owner)) return 0;
  wv::CopyText(text, static_cast<std::size_t>(size), gLabelText);
  return 1;
}

// ---- Mouse ------------------------------------------------------------------------------

void RememberLabelPoint(LPARAM lParam) {
  POINT p = PointOf(lParam);
  int x, y;
  DeviceToPage(p.x, p.y, &x, &y);
  gLabelPoint = POINT{x, y};
}

int PlaceLabelMouseHandler(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_MOUSEMOVE) {
    SetCursor(LoadCursor(nullptr, IDC_IBEAM));
    return 0;
  }
  if (message != WM_LBUTTONDOWN) return 0;
  // The mapping must be right before RememberLabelPoint converts the click to page units.
  PrepareWindowMapping(window);
  RememberLabelPoint(lParam);
  return 1;
}

TextItem* FindUserLabelAt(int x, int y) {
  if (!AcquirePlotWindowDC()) return nullptr;
  TextItem* hit = nullptr;
  int n = 0;
  // The first hit in list order wins where labels overlap.
  for (TextItem* p = gUserLabels.head; p && n < gUserLabels.count && !hit; p = p->next, ++n) {
    if (!p->text || !p->text[0]) continue;
    int px, py, cx, cy;
    LabelDevicePoint(p, &px, &py);
    MeasureText(p->text, &cx, &cy);
    // The drag threshold follows the height of the last text measured, which is the hit label when
    // there is one: a height of 16 gives 4 pixels.
    gLabelDrag.threshold = cy / 4;
    // Edges count as inside. A text 60 wide and 16 high at (100, 200) is hit for x from 100 to 160
    // and y from 184 to 200.
    if (px <= x && x <= px + cx && py - cy <= y && y <= py) hit = p;
  }
  ReleaseWindowDC();
  return hit;
}

namespace {

// The user label a click of the delete or edit label mode hit (null: none, or no click); a mouse
// move shows the mode's cursor.
TextItem* ClickedUserLabel(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_MOUSEMOVE) {
    SetCursor(SelectCursor());
    return nullptr;
  }
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) return nullptr;
  PrepareWindowMapping(window);
  POINT p = PointOf(lParam);
  return FindUserLabelAt(p.x, p.y);
}

}  // namespace

void EndUserLabelMode() {
  gMouseState = 0;
  gLabelDrag.armed = 0;
}

int DeleteUserLabelMouseHandler(HWND window, UINT message, WPARAM, LPARAM lParam) {
  TextItem* label = ClickedUserLabel(window, message, lParam);
  // A click that hits no label leaves the mode on, so the user can try again.
  if (!label) return 0;
  EndUserLabelMode();
  DeleteUserLabel(label);
  return 1;
}

int EditUserLabelMouseHandler(HWND window, UINT message, WPARAM, LPARAM lParam) {
  TextItem* label = ClickedUserLabel(window, message, lParam);
  if (!label) return 0;
  char text[512];
  // A local copy is edited because SetUserLabelText frees the label's own text before reading the
  // new one.
  wv::CopyText(text, sizeof text, label->text ? label->text : "");
  if (EditLabelText(window, text, sizeof text)) {
    SetUserLabelText(label, -1, -1, text);
    if (AcquirePlotWindowDC()) {
      label->colour = gColorRoles.text;
      DrawTextItem(label);
      ReleaseWindowDC();
    }
  }
  return 1;
}

int MoveUserLabelMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Until a drag runs, only a press on a label is acted on; afterwards every message goes to the
  // outline handler. State 2 also counts as not dragging, so another press can start a new move.
  if (gDragRect.state != 1) {
    if (message == WM_MOUSEMOVE) SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
    if (message != WM_LBUTTONDOWN) return 0;
    PrepareWindowMapping(window);
    POINT p = PointOf(lParam);
    TextItem* label = FindUserLabelAt(p.x, p.y);
    if (!label) return 0;
    // The box and DC must be ready first, as the handler draws the outline at once on the button
    // press.
    BeginLabelOutline(label);
    return DragRectangleMouseHandler(message, wParam, lParam);
  }
  int r = DragRectangleMouseHandler(message, wParam, lParam);
  if (r && gDragRect.state == 2) {
    FinishLabelMove();
    gMouseStep = 2;
  }
  return r;
}

void SetLabelDragOrigin(LPARAM lParam) {
  gLabelDrag.press = PointOf(lParam);
  gLabelDrag.armed = 1;
}

void ClearLabelDragOrigin() { gLabelDrag.armed = 0; }

void CancelLabelDrag() {
  // Erased only while dragging, since otherwise XOR would draw an outline instead of removing one.
  if (gDragRect.state == 1) DrawDragOutline(gLabelDrag.dc);
  ReleaseDragDC();
  gDragRect.state = 0;
  gLabelDrag.label = nullptr;
  gLabelDrag.armed = 0;
}

int BeginUserLabelDrag(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_MOUSEMOVE || !gLabelDrag.armed || !(wParam & MK_LBUTTON)) return 0;
  POINT p = PointOf(lParam);
  int t = gLabelDrag.threshold > 0 ? gLabelDrag.threshold : 1;
  // A drag starts once either axis reaches the threshold. With 4 and a press at (50, 50), (53, 52)
  // is still a click while (54, 50) starts the drag.
  if (std::abs(p.x - gLabelDrag.press.x) < t && std::abs(p.y - gLabelDrag.press.y) < t) return 0;
  // Disarmed before the lookup, so a press beside all labels is not searched again on each further
  // move.
  gLabelDrag.armed = 0;
  PrepareWindowMapping(window);
  // The press point decides which label is meant, as the pointer may already have left its box.
  TextItem* label = FindUserLabelAt(gLabelDrag.press.x, gLabelDrag.press.y);
  if (!label) return 0;
  gMouseState = 5;
  gMouseStep = 0;
  gDragRect.state = 0;
  BeginLabelOutline(label);
  gDragRect.colour = 12;
  // The outline is drawn at the label first because DrawDragRectangle begins by erasing, and state
  // 1 is needed for it to draw at the pointer.
  DrawDragOutline(gLabelDrag.dc);
  gDragRect.state = 1;
  DrawDragRectangle(p);
  return 1;
}
