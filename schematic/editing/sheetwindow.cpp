// The sheet window: the child of the frame between the toolbar and the status bar that shows the
// current page and routes the mouse and keys to the running editing tool.
#include "editing/sheetwindow.h"
#include "core/hierarchy.h"
#include "core/mainwindow.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/startup.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/graphics.h"
#include "editing/picturefiles.h"
#include "editing/texts.h"
#include "editing/junctions.h"
#include "editing/pastebuffer.h"
#include "editing/labels.h"
#include "editing/move.h"
#include "editing/placement.h"
#include "editing/rubberband.h"
#include "editing/selection.h"
#include "editing/rubberbox.h"
#include "editing/wires.h"
#include "editing/render.h"
#include "editing/view.h"
#include "core/pages.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "probe/probe.h"

// Runs the child window in which the current page is drawn and edited. Button messages enter
// through SheetWindowProc and go on to DispatchSheetMouse, which picks a handler by gEditState.
// Mouse moves take another path, through TrackMouse, which sets the cursor, updates the running
// tool's preview and starts or stops auto-scroll. Scroll keys, the plain wheel and the auto-scroll
// timer are turned into scroll messages to this same window, so they share the handlers of the
// scroll bars. The window class has to be registered, and the toolbar and status bar heights
// known, before CreateSheetWindow runs.
HWND gSheetWindow = nullptr;
int gDocumentReady = 0;
POINT gCursorPos{0, 0};
int gSelectionColor = 12;
int gDisabledColor = 8;
DefaultColors gDefaultColors{};
// Index 0 is the x step and index 1 the y step. CursorAtViewEdge also takes them as the depth of
// its edge bands.
int gGridStep[2] = {8, 8};
int gSheetScale = 1;
int gAutoScrollEnabled = 0;
int gAutoScrollEdge = 0;

namespace {

constexpr UINT_PTR AUTOSCROLL_TIMER_ID = 1;
// Drops to 0 while a right press is dispatched and stays there when a tool took the press, so that
// the context menu message that follows is swallowed once.
int gContextMenuAllowed = 1;

// BeginPaint and EndPaint run even when no document is ready, because they validate the window.
// Without them Windows would keep sending WM_PAINT.
void PaintSheet(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc && gDocumentReady) {
    RECT client;
    GetClientRect(window, &client);
    // A window of no width or height has nothing to show (and no scale to compute).
    if (client.right > 0 && client.bottom > 0) RenderSheet(dc, client, OUTPUT_SCREEN);
  }
  EndPaint(window, &paint);
}

// An index out of range or a cursor that is not loaded leaves the present cursor as it is.
void SetCursorOf(int which) {
  if (which >= 0 && which < EDITOR_CURSOR_COUNT && gEditorCursors[which]) SetCursor(gEditorCursors[which]);
}

// Ends a running auto-scroll timer; in the idle state the arrow comes back.
void StopAutoScroll(HWND window) {
  // A non-zero edge doubles as the mark that the timer is running, so the edge and the timer have
  // to change together here and in UpdateAutoScroll.
  if (gAutoScrollEdge != 0) KillTimer(window, AUTOSCROLL_TIMER_ID);
  gAutoScrollEdge = 0;
  if (gEditState == -1) SetCursorOf(CURSOR_ARROW);
}

void TrackToolPreview();

void TrackMouse(HWND /*window*/, WPARAM keyFlags, LPARAM point) {
  TrackMouseCursor(point);
  if (gAutoScrollEnabled > 0 && gEditState != -1) UpdateAutoScroll();
  if (gEditState < 0) {
    // An armed press may become a move here. If it does, the state is no longer negative and the
    // new tool's first preview waits for the next mouse move.
    CheckDragStart(keyFlags);
    if (gEditState >= 0) return;
  }
  // With an edge still set, the idle state ends up in TrackToolPreview, which has no case for -1
  // and so leaves the cursor alone.
  if (gEditState == -1 && gAutoScrollEdge == 0) {
    bool selectShape = gSelectionMode == SELECT_GROUP || gSelectionMode == SELECT_SUBCIRCUIT ||
                       gSelectionMode == SELECT_NODE_NET;
    SetCursorOf(selectShape ? CURSOR_SELECT : CURSOR_ARROW);
  } else if (gEditState == 50 || gEditState == 51) {
    SetCursorOf(CURSOR_PROBE);
    if (gEditState == 50) TrackProbeDrag(point);
  } else {
    TrackToolPreview();
  }
}

// The cursor and the preview of the running tool on a mouse move.
void TrackToolPreview() {
  switch (gEditState) {
    case 1: {
      static const int kWireCursors[] = {CURSOR_ARROW, CURSOR_WIRE_PEN, CURSOR_PEN, CURSOR_CROSS, CURSOR_RIGHT_ARROW};
      // Options 1 to 4 pick their own cursor, 3 the cross for example. Any other value becomes 0,
      // the arrow, which keeps the index inside the table.
      int option = gCursorWireOption >= 1 && gCursorWireOption <= 4 ? gCursorWireOption : 0;
      SetCursorOf(kWireCursors[option]);
      TrackWireRubberBand();
      break;
    }
    case 2:
    case 32:
      SetCursorOf(CURSOR_CROSS);
      break;
    case 3:
    case 4:
    case 44:
      SetCursorOf(gRubberBox.state != 0 ? CURSOR_ARROW : CURSOR_TEXT);
      UpdateRubberBox();
      break;
    case 6:
    case 38:
      SetCursorOf(CURSOR_RECTANGLE);
      UpdateRubberBox();
      break;
    case 20: case 33: case 34: case 36: case 40: case 41: case 42: case 43:
      // Of the states grouped here, 33 and 34 show the move cursor, 40 to 43 show the rectangle
      // until a box is begun and the arrow after that, and 20 and 36 show the arrow.
      if (gEditState == 33 || gEditState == 34)
        SetCursorOf(CURSOR_MOVE);
      else if (gEditState >= 40 && gRubberBox.state == 0)
        SetCursorOf(CURSOR_RECTANGLE);
      else
        SetCursorOf(CURSOR_ARROW);
      UpdateRubberBox();
      if (gEditState == 20) TrackPasteGroup();
      break;
    case 0: case 11: case 12: case 13: case 14:
      SetCursorOf(CURSOR_ARROW);
      TrackPlacementPart();
      break;
    case 5:
      SetCursorOf(CURSOR_PEN);
      TrackGraphicsTool();
      break;
    case 24:
    case 39:
      SetCursorOf(CURSOR_MOVE);
      TrackMovingGraphicShape();
      break;
    case 23:
      SetCursorOf(CURSOR_ARROW);
      TrackMovingWire();
      break;
    case 30:
      SetCursorOf(CURSOR_MOVE);
      TrackRubberBandWires();
      TrackPlacementPart();
      break;
    case 31:
      SetCursorOf(CURSOR_MOVE);
      TrackRubberBandWires();
      TrackMovingWire();
      break;
    case 35:
      SetCursorOf(CURSOR_MOVE);
      UpdateRubberBox();
      TrackGroupMove();
      TrackRubberBandWires();
      break;
    default:
      break;
  }
}

// The position in the high word stays 0, so this suits only codes that carry no thumb position.
// SendMessage returns after the scroll has been handled.
void SendScroll(HWND window, UINT message, int code) { SendMessage(window, message, static_cast<WPARAM>(code), 0); }

}  // namespace

// A non-zero result from a handler counts as taken and is inverted at the end. A cancelled area
// drag gives -1, so it too returns 0 and the message goes no further.
int DispatchSheetMouse(HWND window, UINT message, WPARAM keyFlags, LPARAM point) {
  int taken = 0;
  // A lower hierarchy level is view only: there the mouse selects, zooms and probes, and any
  // other tool or move still running from the level before is ended first.
  if (gHierarchyLevel > 0 && gEditState != -1 && gEditState != 40 && gEditState != 41 && gEditState != 50 &&
      gEditState != 51) {
    // The switch below reads gEditState afresh, so the same click is still delivered, now to the
    // handler of the state left by this reset.
    SetEditStateIdle();
    RefreshStatusPanes();
    InvalidateSheetWindow();
  }
  switch (gEditState) {
    case 50: taken = HandleProbeMouse(window, message, keyFlags, point); break;
    case 51: taken = HandleBiasProbeMouse(window, message, keyFlags, point); break;
    case 1: taken = HandleWireToolClick(window, message, point); break;
    case 2: taken = HandleJunctionToolClick(window, message, point); break;
    case 3: taken = HandleLabelToolClick(window, message, point); break;
    case 4: taken = HandleTextToolClick(window, message, point); break;
    case 5: taken = HandleGraphicsToolClick(window, message, point); break;
    case 44: taken = HandleGraphicTextClick(window, message, point); break;
    case 6: taken = HandlePictureToolClick(window, message, point); break;
    case 38: taken = HandleMovePictureClick(window, message); break;
    case 39: taken = HandleMoveGraphicClick(window, message); break;
    case 24: taken = HandlePasteGraphicClick(window, message); break;
    case 0: case 11: case 12: case 13: case 14: taken = PlacePartAtCursor(window, message, point); break;
    case 30: taken = HandleMovePartClick(window, message); break;
    case 31: taken = HandleMoveWireClick(window, message); break;
    case 32: taken = HandleMoveJunctionClick(window, message); break;
    case 33: taken = HandleMoveLabelClick(window, message); break;
    case 34: taken = HandleMoveTextClick(window, message); break;
    case 35: taken = HandleMoveGroupClick(window, message); break;
    case 36: taken = HandleMoveBlockClick(window, message); break;
    case 20: taken = HandlePasteGroupClick(message, point); break;
    case 23: taken = HandlePasteWireClick(window, message); break;
    case 40: case 41: case 42: case 43: {
      // Kept from before the call, so the finished box is used for the tool that received the
      // message even if the handler changes gEditState.
      const int state = gEditState;
      taken = HandleAreaDrag(window, message, keyFlags, point);
      if (taken == -1) {
        SetEditStateIdle();
        RefreshStatusPanes();
        SetCursorOf(CURSOR_ARROW);
      } else if (taken == 1 && gRubberBox.state == 2) {
        if (state == 40) {
          FinishAreaSelect();
        } else if (state == 41) {
          // The box is erased before the zoom changes the view it was drawn in. Its corners are
          // read afterwards, so EraseRubberBox must leave them in place.
          EraseRubberBox();
          SetEditStateIdle();
          ZoomToArea(gRubberBox.x1, gRubberBox.y1, gRubberBox.x2, gRubberBox.y2);
          RefreshStatusPanes();
        } else {
          // States 42 and 43 are not reset to idle here, so the same tool goes on running after
          // its rectangle is added.
          EraseRubberBox();
          if (state == 42)
            AddRectangleFromBox();
          else
            AddHighlightRectangleFromBox();
        }
      }
      break;
    }
    case -1: taken = HandleSelectionClick(window, message, keyFlags, point); break;
    default: taken = 0; break;  // the other tools' handlers come with the tools
  }
  return taken ? 0 : 1;
}

LRESULT SheetWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Set on entry, so code called while CreateWindowEx is still sending its first messages already
  // finds the handle.
  gSheetWindow = window;
  switch (message) {
    case WM_PAINT:
      PaintSheet(window);
      // Comes after EndPaint, when the update region is validated and the paint DC is released.
      ReportPendingAnnotationMessages();
      return 0;
    case WM_CONTEXTMENU:
      // A child window passes its unhandled context menu message up to the parent, and wParam then
      // names the child.
      if (reinterpret_cast<HWND>(wParam) != window) return DefWindowProc(window, message, wParam, lParam);
      if (!gContextMenuAllowed) {
        gContextMenuAllowed = 1;
        return 0;
      }
      if (ShowContextMenu(lParam)) return 0;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_RBUTTONDOWN:
      // Cleared before the dispatch and set again only if no tool took the press. A right click
      // that ends a tool therefore does not open the menu as well.
      gContextMenuAllowed = 0;
      if (DispatchSheetMouse(window, message, wParam, lParam) == 0) return 0;
      gContextMenuAllowed = 1;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      // Dropped before the handlers run, so an older press cannot turn into a drag after this
      // message.
      gPressArmed = 0;
      if (DispatchSheetMouse(window, message, wParam, lParam) == 0) return 0;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
      TrackMouse(window, wParam, lParam);
      return 0;
    case WM_TIMER:
      if (wParam != AUTOSCROLL_TIMER_ID) return DefWindowProc(window, message, wParam, lParam);
      // A return of 0 means that the cursor has left the edge and the timer is already stopped.
      if (int edge = CheckAutoScrollOnTimer()) ScrollSheetOneStep(edge);
      return 0;
    case WM_MOUSEWHEEL: {
      int keys = LOWORD(wParam);
      // The high word is signed: 0xFF88 becomes -120, a turn towards the user.
      int delta = static_cast<short>(HIWORD(wParam));
      if (delta == 0) return DefWindowProc(window, message, wParam, lParam);
      bool control = (keys & MK_CONTROL) != 0;
      bool shift = (keys & MK_SHIFT) != 0;
      // Control alone zooms and Shift alone scrolls sideways. With both or neither held, the wheel
      // scrolls up and down.
      if (control && !shift) {
        if (delta > 0) ZoomIn(); else ZoomOut();
      } else if (shift && !control) {
        SendScroll(window, WM_HSCROLL, delta > 0 ? SB_LINELEFT : SB_LINERIGHT);
      } else {
        SendScroll(window, WM_VSCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN);
      }
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_TAB:
          SendScroll(window, WM_HSCROLL, (GetKeyState(VK_SHIFT) < 0) ? SB_PAGERIGHT : SB_PAGELEFT);
          return 0;
        case VK_PRIOR: SendScroll(window, WM_VSCROLL, SB_PAGEUP); return 0;
        case VK_NEXT: SendScroll(window, WM_VSCROLL, SB_PAGEDOWN); return 0;
        case VK_LEFT: SendScroll(window, WM_HSCROLL, SB_LINELEFT); return 0;
        case VK_RIGHT: SendScroll(window, WM_HSCROLL, SB_LINERIGHT); return 0;
        case VK_UP: SendScroll(window, WM_VSCROLL, SB_LINEUP); return 0;
        case VK_DOWN: SendScroll(window, WM_VSCROLL, SB_LINEDOWN); return 0;
        case VK_ESCAPE: {
          POINT at = gCursorPos;
          LPARAM point = MAKELPARAM(at.x, at.y);
          // The probe states see the Escape key itself first. If they decline it, it goes on as a
          // right click like in the other states.
          if (gEditState == 50 && HandleProbeMouse(window, message, wParam, point)) return 0;
          if (gEditState == 51 && HandleBiasProbeMouse(window, message, wParam, point)) return 0;
          // Escape acts as a right press at the last cursor position and clears the selection if
          // no handler takes it. The direct call bypasses the WM_RBUTTONDOWN case, so
          // gContextMenuAllowed is not touched.
          if (DispatchSheetMouse(window, WM_RBUTTONDOWN, 0, point) != 0) ClearSelectionAndRedraw();
          return 0;
        }
        default: return DefWindowProc(window, message, wParam, lParam);
      }
    case WM_HSCROLL:
      HandleHorizontalScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return 0;
    case WM_VSCROLL:
      HandleVerticalScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

bool RegisterSheetWindowClass(HINSTANCE instance) {
  WNDCLASS wc{};
  // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK. The two redraw styles repaint the
  // whole sheet when its size changes.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = SheetWindowProc;
  wc.hInstance = instance;
  // With a class cursor, Windows would restore it on each mouse move and undo what SetCursorOf
  // chose.
  wc.hCursor = nullptr;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNSHADOW);
  wc.lpszClassName = "ONET_SHEET_CHILD";
  return RegisterClass(&wc) != 0;
}

HWND CreateSheetWindow(const char* name) {
  if (!gMainWindow) return nullptr;
  RECT client;
  GetClientRect(gMainWindow, &client);
  // For a client height of 600, a toolbar of 28 and a status bar of 22, the sheet gets 550. A
  // frame smaller than its bars gives 0, not a negative height.
  int height = client.bottom - gEditorToolbarHeight - gEditorStatusBarHeight;
  if (height < 0) height = 0;
  HWND sheet = CreateWindowEx(0, "ONET_SHEET_CHILD", name, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0,
                              gEditorToolbarHeight, client.right, height, gMainWindow, nullptr, gInstance, nullptr);
  if (!sheet) return nullptr;
  gSheetWindow = sheet;
  ShowWindow(sheet, SW_SHOW);
  EnableWindow(sheet, TRUE);
  return sheet;
}

void ResizeSheetWindow(int frameWidth, int frameHeight) {
  if (!gSheetWindow) return;
  int height = frameHeight - gEditorToolbarHeight - gEditorStatusBarHeight;
  if (height < 0) height = 0;
  MoveWindow(gSheetWindow, 0, gEditorToolbarHeight, frameWidth, height, TRUE);
}

// The bands are one grid step deep, and an edge counts only while the sheet goes on beyond it.
// Right and left are tested before bottom and top, so a corner scrolls sideways first.
int CursorAtViewEdge(int cx, int cy) {
  int gx = gGridStep[0], gy = gGridStep[1];
  // With the view ending at 800, a step of 8 and a sheet width of 1000, x from 792 to 800 gives 1.
  // With a sheet width of 800 it does not.
  if (gViewExtent.right - gx <= cx && cx <= gViewExtent.right && gViewExtent.right < gSheetExtents.width) return 1;
  if (gViewOrigin[0] <= cx && cx <= gViewOrigin[0] + gx && gViewOrigin[0] > gSheetExtents.minX) return 3;
  if (gViewExtent.bottom - gy <= cy && cy <= gViewExtent.bottom && gViewExtent.bottom < gSheetExtents.height) return 4;
  if (gViewOrigin[1] <= cy && cy <= gViewOrigin[1] + gy && gViewOrigin[1] > gSheetExtents.minY) return 2;
  return 0;
}

int UpdateAutoScroll() {
  HWND window = gSheetWindow;
  int edge = CursorAtViewEdge(gCursorPos.x, gCursorPos.y);
  if (edge == 0) {
    StopAutoScroll(window);
    return 0;
  }
  // The timer is not restarted while the cursor moves along the same edge, since that would put
  // off the scroll again and again.
  if (edge == gAutoScrollEdge) return 1;
  if (gAutoScrollEdge != 0) KillTimer(window, AUTOSCROLL_TIMER_ID);
  // The first step comes after two seconds, and a further one every two seconds while the cursor
  // stays there. Changing to another edge starts the wait anew.
  SetTimer(window, AUTOSCROLL_TIMER_ID, 2000, nullptr);
  SetCursorOf(edge == 1 || edge == 3 ? CURSOR_SIZE_HORIZONTAL : CURSOR_SIZE_VERTICAL);
  gAutoScrollEdge = edge;
  return 1;
}

int CheckAutoScrollOnTimer() {
  POINT mouse{0, 0};
  // A resting mouse sends no move messages, and each scroll changes the world point under it, so
  // the position is asked for and converted again on every tick.
  GetCursorPos(&mouse);
  if (gSheetWindow) ScreenToClient(gSheetWindow, &mouse);
  POINT w = DeviceToWorld(mouse.x, mouse.y);
  int x = w.x, y = w.y;
  SnapToGrid(&x, &y);
  gCursorPos = POINT{x, y};
  // A cursor that has reached a different edge also ends the scroll. The next mouse move can start
  // it again through UpdateAutoScroll.
  if (gAutoScrollEdge != 0 && CursorAtViewEdge(x, y) == gAutoScrollEdge) return gAutoScrollEdge;
  StopAutoScroll(gSheetWindow);
  return 0;
}

void ScrollSheetOneStep(int edge) {
  if (gSheetWindow == nullptr) return;
  switch (edge) {
    case 1: SendScroll(gSheetWindow, WM_HSCROLL, SB_LINERIGHT); break;
    case 2: SendScroll(gSheetWindow, WM_VSCROLL, SB_LINEUP); break;
    case 3: SendScroll(gSheetWindow, WM_HSCROLL, SB_LINELEFT); break;
    case 4: SendScroll(gSheetWindow, WM_VSCROLL, SB_LINEDOWN); break;
    default: break;
  }
}

void InvalidateSheetWindow() {
  if (gSheetWindow) InvalidateRect(gSheetWindow, nullptr, TRUE);
}

