// Windows of registered classes: a frame widget holding an optional menu bar, scroll bars and the
// client widget whose Qt events become messages for the window procedure.
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <map>
#include <unordered_set>
#include "gui/gui_internal.h"
#include "platform/testkit.h"

namespace plat::gui {

namespace {
// Owns each Window that NewWindow makes and keeps it after DestroyWindow, so an old HWND still
// points at readable memory and its address is not reused by a later window. The vector is
// allocated with new and not deleted, so no destructor runs on it at exit while other static
// objects may still use it.
std::vector<std::unique_ptr<plat::Window>>& Store() {
  static auto& store = *new std::vector<std::unique_ptr<plat::Window>>;
  return store;
}
// The windows between NoteWindowCreated and NoteWindowGone, in the order of creation. This list,
// not Store, decides whether a handle is valid, and the searches below return the earliest match
// because of its order.
std::vector<HWND>& LiveList() {
  static auto& live = *new std::vector<HWND>;
  return live;
}
// Keyed by the upper-case name, so class names match without regard to case. A std::map keeps the
// address of an entry until it is erased, which lets FindClass return a pointer into it.
std::map<std::string, ClassInfo>& Classes() {
  static auto& classes = *new std::map<std::string, ClassInfo>;
  return classes;
}
// The record of the window with the keyboard, kept apart from Qt's own focus. SetFocusRecord
// changes it and sends the messages; NoteWindowGone clears it without any.
HWND gFocus = nullptr;
HWND gCapture = nullptr;
// The window whose client surface last saw the mouse move, as CursorWindow() reports it.
HWND gCursorWindow = nullptr;
// Set for the length of SendMouseToChild. Qt passes a mouse event that a child leaves unaccepted
// up to the parent widget, so without this mark the window would get its own message a second
// time.
HWND gForwardingFrom = nullptr;
HWND gSettingFocus = nullptr;  // the window SetFocus is giving the keyboard to (it tells it itself)  // the window whose mouse message is being handed to a child widget
// The dynamic property that ties a widget to its window: Attach writes it and WindowOf reads it.
const char* kHwndProperty = "orvantisWindow";
// Set on a top-level window shown without activation (SW_SHOWNOACTIVATE, SW_SHOWNA).
const char* kQuietProperty = "orvantisShownWithoutActivation";

// A window with nothing inside it to type into (no child window, no control): a readout or a
// notice, which has no use for the keyboard.
bool NothingToTypeInto(HWND hwnd) {
  // Direct children are enough, since a deeper one implies a direct one. The destroyed flag is
  // tested because a child stays in the list until its teardown ends.
  for (HWND w : LiveList())
    if (w->parent == hwnd && (w->style & WS_CHILD) && !w->destroyed) return false;
  return true;
}

// Qt's buttons() is the state after the event, so a press includes its own button and a release
// does not. A left press with Shift held gives MK_LBUTTON | MK_SHIFT.
DWORD MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  DWORD mk = 0;
  if (buttons & Qt::LeftButton) mk |= MK_LBUTTON;
  if (buttons & Qt::RightButton) mk |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) mk |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) mk |= MK_SHIFT;
  if (mods & Qt::ControlModifier) mk |= MK_CONTROL;
  return mk;
}

// The arguments go in the order Control, Shift, Alt. The state is stored because handlers ask for
// it later by key, as DefWindowProc does for F10.
void NoteModifiers(Qt::KeyboardModifiers mods) {
  SetModifierState((mods & Qt::ControlModifier) != 0, (mods & Qt::ShiftModifier) != 0, (mods & Qt::AltModifier) != 0);
}
}  // namespace

// The drawing surface inside a frame, and the place where Qt input turns into window messages. It
// holds no handle of its own: each handler looks the window up with WindowOf, which finds the
// property on the frame, and gives up on null, because the widget outlives its window until
// deleteLater takes effect.
class ClientWidget : public QWidget {
 public:
  explicit ClientWidget(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt reports moves only while a button is down, and WM_MOUSEMOVE and
    // WM_SETCURSOR would stop for a hovering mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the widget before paintEvent, which avoids flicker but obliges paintEvent
    // to cover the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Dead keys, compose sequences and input methods give their characters to the window too.
    setAttribute(Qt::WA_InputMethodEnabled);
  }

 protected:
  // QWidget::event uses Tab to move the focus and would swallow the key, so Tab is taken out here
  // and goes to the window like other keys.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
      keyPressEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
    // Shift+Tab arrives as Backtab. VirtualKeyFromQt maps both to VK_TAB, and the Shift state
    // tells the window which one it was.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Backtab) {
      keyPressEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent*) override {
    HWND hwnd = WindowOf(this);
    if (hwnd == nullptr) return;
    QPainter p(this);
    // With no valid backing there is nothing to copy, yet the area must still be filled because
    // the widget is declared opaque.
    if (!hwnd->backingSize.isValid()) p.fillRect(rect(), Qt::white);
    else PaintBacking(hwnd, p);
  }
  // The shared path of press, release, double click and move. The position is relative to this
  // surface and can be negative while a drag leaves it to the left or above, so whoever unpacks
  // the lParam must read signed halves, as GET_X_LPARAM does.
  void MouseMessage(QMouseEvent* e, UINT msg) {
    HWND hwnd = WindowOf(this);
    if (hwnd == nullptr) return;
    if (hwnd == gForwardingFrom) return;  // the window's own message, handed on and left unaccepted
    HandlerGuard guard;
    NoteModifiers(e->modifiers());
    QPoint p = e->position().toPoint();
    Post(hwnd, msg, MouseKeyFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
  }
  void mousePressEvent(QMouseEvent* e) override {
    UINT msg = e->button() == Qt::RightButton ? WM_RBUTTONDOWN : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    MouseMessage(e, msg);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    UINT msg = e->button() == Qt::RightButton ? WM_RBUTTONUP : e->button() == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP;
    MouseMessage(e, msg);
  }
  // Qt delivers the second press of a double click here and not in mousePressEvent. A class
  // without CS_DBLCLKS must therefore get an ordinary button-down message now, or it would miss
  // every second click of a fast series.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    HWND hwnd = WindowOf(this);
    const ClassInfo* ci = hwnd ? FindClass(hwnd->className) : nullptr;
    bool dbl = ci != nullptr && (ci->wc.style & CS_DBLCLKS);
    UINT msg;
    if (e->button() == Qt::RightButton) msg = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
    else if (e->button() == Qt::MiddleButton) msg = WM_MBUTTONDOWN;
    else msg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    MouseMessage(e, msg);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    HWND hwnd = WindowOf(this);
    if (hwnd == nullptr) return;
    // Recorded before WM_SETCURSOR goes out, so that a handler asking for CursorWindow() already
    // gets this window.
    gCursorWindow = hwnd;
    {
      HandlerGuard guard;
      // Sent straight to the procedure, ahead of the move itself. The low word 1 is the hit code
      // for the client area. The handler may destroy the window; MouseMessage looks it up again
      // for that reason.
      SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(1, WM_MOUSEMOVE));
    }
    MouseMessage(e, WM_MOUSEMOVE);
  }
  void wheelEvent(QWheelEvent* e) override {
    HWND hwnd = WindowOf(this);
    if (hwnd == nullptr) return;
    NoteModifiers(e->modifiers());
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages, which carry
    // client coordinates.
    QPoint g = e->globalPosition().toPoint();
    int delta = e->angleDelta().y();
    // One notch of an ordinary wheel is 120 in Qt's angleDelta, the same unit the message uses, so
    // no scaling is needed. Turning towards the user gives -120, which the cast to short keeps as
    // a signed high word.
    Post(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(e->buttons(), e->modifiers()), static_cast<short>(delta)),
         MAKELPARAM(g.x(), g.y()));
  }
  // A key or composed text given to the surface as it is taken from the queue (or handed on to it
  // by a control inside it that had no use for it) becomes the window's messages now.
  void PostInput(const QKeyEvent* key, const QInputMethodEvent* composed) {
    HWND hwnd = WindowOf(this);
    if (hwnd == nullptr) return;
    for (KeyMessage& m : SurfaceKeyMessages(hwnd, key, composed)) {
      // One event can become several messages, so the modifier state is set for each just before
      // it is handed on.
      SetModifierState(m.ctrl, m.shift, m.alt);
      PostKey(hwnd, m.msg.message, m.msg.wParam, m.msg.lParam, m.hasText ? &m.text : nullptr);
    }
  }
  // QWidget's own handler is not called, so the event stays accepted and Qt does not offer the
  // same key to the parent widget, which can be another window's surface.
  void keyPressEvent(QKeyEvent* e) override { PostInput(e, nullptr); }
  void keyReleaseEvent(QKeyEvent* e) override { PostInput(e, nullptr); }
  void inputMethodEvent(QInputMethodEvent* e) override {
    PostInput(nullptr, e);
    e->accept();
  }
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    // Composing happens in the input method; the window is told the text once it is composed.
    if (query == Qt::ImEnabled) return true;
    if (query == Qt::ImHints) return static_cast<int>(Qt::ImhNoPredictiveText);
    return QWidget::inputMethodQuery(query);
  }
  // Runs when Qt moves the focus by a click, by Tab or by the setFocus call in SetFocus. Where the
  // record already names this window nothing is sent here; InstallFocusTracking deals with the
  // keyboard coming back.
  void focusInEvent(QFocusEvent*) override {
    HWND hwnd = WindowOf(this);
    if (hwnd != nullptr && gFocus != hwnd) {
      HandlerGuard guard;
      SetFocusRecord(hwnd);
    }
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    e->accept();
    // A dialog hears a right click on itself or on one of its controls (one that has no menu of its
    // own) as WM_CONTEXTMENU with the control under the mouse, as dialogs with context help expect.
    HWND hwnd = WindowOf(this);
    // Only dialogs are served here. Other windows get WM_CONTEXTMENU from DefWindowProc when the
    // right button is released, and would otherwise hear it twice.
    if (hwnd == nullptr || hwnd->kind != Kind::Dialog) return;
    HWND target = hwnd;
    // childAt gives the innermost widget, which may be a part of a compound control, so the loop
    // climbs to the window whose parent is this dialog. If the climb runs out, the dialog itself
    // stays the target.
    if (QWidget* child = childAt(e->pos())) {
      HWND control = WindowOf(child);
      while (IsLive(control) && control != hwnd && control->parent != hwnd) control = control->parent;
      if (IsLive(control)) target = control;
    }
    QPoint g = e->globalPos();
    Post(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(g.x(), g.y()));
  }
};

// The outer widget of a window, whose geometry is what MoveWindow sets. It turns resizing, moving
// and state changes into SyncGeometry calls and passes a request to close to the window procedure.
// Menu bar, scroll bars and client are its children, placed by LayoutFrame.
class FrameWidget : public QWidget {
 public:
  FrameWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

 protected:
  void resizeEvent(QResizeEvent*) override {
    HWND hwnd = WindowOf(this);
    if (hwnd == nullptr) return;
    HandlerGuard guard;
    SyncGeometry(hwnd);
  }
  void moveEvent(QMoveEvent*) override {
    HWND hwnd = WindowOf(this);
    if (hwnd == nullptr) return;
    HandlerGuard guard;
    SyncGeometry(hwnd);
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) KeepKeyboardFromQuietWindow();
    if (e->type() == QEvent::WindowStateChange) {
      HWND hwnd = WindowOf(this);
      if (hwnd == nullptr) return;
      HandlerGuard guard;
      // A size that no client can have forces SyncGeometry to send WM_SIZE. Minimizing can leave
      // the widget's size as it was, and the window would then not hear SIZE_MINIMIZED.
      hwnd->lastClientSize = QSize(-1, -1);
      SyncGeometry(hwnd);
    }
  }
  // A window shown without activation that has nothing to type into does not keep the keyboard
  // from its owner, whether the desktop activated it as it showed (some ignore the request) or the
  // user clicked it (to move it): the owner gets the keyboard back.
  void KeepKeyboardFromQuietWindow() {
    HWND hwnd = WindowOf(this);
    if (hwnd == nullptr || !property(kQuietProperty).toBool() || !NothingToTypeInto(hwnd)) return;
    // A QPointer, because the owner may be deleted before the timer below fires.
    QPointer<QWidget> owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (owner == nullptr) return;
    // Put off to the next turn of the event loop, so that the activation now being handled is
    // finished before another one starts. With the owner as context object, Qt drops the call if
    // the owner is deleted first.
    QTimer::singleShot(0, owner, [owner]() {
      // A hidden or disabled owner, such as one blocked by a modal dialog, is left alone.
      if (owner == nullptr || !owner->isVisible() || !owner->isEnabled()) return;
      owner->activateWindow();
      QApplication::setActiveWindow(owner);
    });
  }
  void closeEvent(QCloseEvent* e) override {
    // Qt must not hide the frame by itself; the window procedure decides. The request travels as
    // WM_SYSCOMMAND with SC_CLOSE, which DefWindowProc turns into WM_CLOSE and that into
    // DestroyWindow. A procedure that handles WM_CLOSE itself can keep the window open.
    e->ignore();
    HWND hwnd = WindowOf(this);
    if (hwnd == nullptr || hwnd->destroyed) return;
    HandlerGuard guard;
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
};

// Compares the handle as an address and does not read through it, so a null, stale or made-up
// handle is fine to pass. A window being destroyed still counts as live until NoteWindowGone,
// which lets its WM_DESTROY and WM_NCDESTROY arrive.
bool IsLive(HWND hwnd) {
  if (hwnd == nullptr) return false;
  auto& live = LiveList();
  return std::find(live.begin(), live.end(), hwnd) != live.end();
}

// The pointer is good until UnregisterClass removes that name.
const ClassInfo* FindClass(const std::string& name) {
  auto it = Classes().find(Upper(name));
  return it == Classes().end() ? nullptr : &it->second;
}

// Returns a copy, so a caller may create or destroy windows while it loops. Handles in the copy
// can die meanwhile and need a fresh check before use.
std::vector<HWND> AllWindows() { return LiveList(); }

// Owned popups are included, since the test is for WS_CHILD and not for a parent. The result is a
// copy in the order of creation.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND w : LiveList())
    if (!(w->style & WS_CHILD) && !w->destroyed) out.push_back(w);
  return out;
}

// Gives storage only. Until NoteWindowCreated is called the handle is not live, and SendMessage
// ignores it. The unique_ptr keeps the address fixed when the vector grows.
HWND NewWindow() {
  Store().push_back(std::make_unique<plat::Window>());
  return Store().back().get();
}

void NoteWindowCreated(HWND hwnd) { LiveList().push_back(hwnd); }

// Drops the shared records that name the window, so that none of them outlives it. No WM_KILLFOCUS
// or WM_CAPTURECHANGED is sent from here.
void NoteWindowGone(HWND hwnd) {
  auto& live = LiveList();
  live.erase(std::remove(live.begin(), live.end(), hwnd), live.end());
  if (gFocus == hwnd) gFocus = nullptr;
  if (gCapture == hwnd) gCapture = nullptr;
  if (gCursorWindow == hwnd) gCursorWindow = nullptr;
}

HWND FindChildByClass(HWND parent, const std::string& className) {
  std::string key = Upper(className);
  for (HWND w : LiveList())
    if (w->parent == parent && (w->style & WS_CHILD) && Upper(w->className) == key) return w;
  // The second pass goes deeper only after all direct children have been compared, so a direct
  // child wins over a nested one of the same class.
  for (HWND w : LiveList()) {
    if (w->parent == parent && (w->style & WS_CHILD)) {
      HWND found = FindChildByClass(w, className);
      if (found != nullptr) return found;
    }
  }
  return nullptr;
}

// A top-level window matches by its class or by its template name; windows inside it match by
// class alone. All top-level windows are tried before any of their children.
HWND FindWindowByClassDeep(const std::string& className) {
  std::string key = Upper(className);
  for (HWND w : TopLevelWindows())
    if (Upper(w->className) == key || Upper(w->templateName) == key) return w;
  for (HWND w : TopLevelWindows()) {
    HWND found = FindChildByClass(w, className);
    if (found != nullptr) return found;
  }
  return nullptr;
}

// Climbs from the widget to the nearest ancestor that carries the property, so a widget deep
// inside a control still leads to the control's window.
HWND WindowOf(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    QVariant v = w->property(kHwndProperty);
    if (v.isValid()) {
      HWND hwnd = reinterpret_cast<HWND>(v.value<quintptr>());
      // The climb ends at the first property found, even if its window is gone. A dead window's
      // widget does not pass for its parent's.
      return IsLive(hwnd) ? hwnd : nullptr;
    }
  }
  return nullptr;
}

void Attach(QWidget* widget, HWND hwnd) {
  widget->setProperty(kHwndProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(hwnd)));
}

void SendMouseToChild(HWND from, QWidget* target, QMouseEvent* event) {
  if (target == nullptr || event == nullptr) return;
  // The previous value is restored afterwards, since handling one forwarded event can forward
  // another. sendEvent returns only when the event has been handled, so the mark covers the whole
  // delivery.
  HWND outer = gForwardingFrom;
  gForwardingFrom = from;
  QCoreApplication::sendEvent(target, event);
  gForwardingFrom = outer;
}

// The one place where the focus record moves from one window to another. The old window hears
// WM_KILLFOCUS with the new handle, then the new one WM_SETFOCUS with the old handle; setting the
// same window again sends nothing.
void SetFocusRecord(HWND hwnd) {
  HWND old = gFocus;
  if (old == hwnd) return;
  // The record changes before any message goes out, so a handler that calls GetFocus sees the new
  // window, and a nested call for the same window returns at once.
  gFocus = hwnd;
  if (old != nullptr && IsLive(old)) {
    SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    NotifyFocus(old, false);
  }
  // Checked only now, because the WM_KILLFOCUS handler may have destroyed the window that was to
  // get the keyboard.
  if (hwnd != nullptr && IsLive(hwnd)) {
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    NotifyFocus(hwnd, true);
  }
}

// Makes the frame, the client in it and the scroll bars the style asks for. A child's parentWidget
// is its parent's client, an owned window's is its owner's frame. Nothing is placed here;
// LayoutFrame must follow.
void BuildFrame(HWND hwnd, QWidget* parentWidget, bool topLevel) {
  // An owned top-level window (a popup with an owner) stays above its owner, as on the original
  // system: the window manager learns that from the transient hint a dialog window carries.
  const bool owned = topLevel && parentWidget != nullptr;
  Qt::WindowFlags flags = topLevel ? (hwnd->kind == Kind::Dialog || owned ? Qt::Dialog : Qt::Window) : Qt::Widget;
  // A small tool window (a floating bar) stays above its owner without a place in the task list;
  // one that takes no activation leaves the keyboard in the owner when clicked.
  if (topLevel && hwnd->kind != Kind::Dialog && (hwnd->exStyle & WS_EX_TOOLWINDOW)) flags = Qt::Tool;
  if (topLevel && (hwnd->exStyle & WS_EX_NOACTIVATE)) flags |= Qt::WindowDoesNotAcceptFocus;
  auto* frame = new FrameWidget(parentWidget, flags);
  if (topLevel && (hwnd->exStyle & WS_EX_NOACTIVATE)) frame->setAttribute(Qt::WA_ShowWithoutActivating);
  // The property goes on the frame alone. The client, the bars and whatever is put in them find
  // the window by climbing to it.
  Attach(frame, hwnd);
  hwnd->frame = frame;
  auto* client = new ClientWidget(frame);
  hwnd->client = client;
  for (int bar = 0; bar < 2; ++bar) {
    DWORD flag = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    // Both bars get a stored state, range 0 to 100 at position 0, even if the style has no bar.
    // SetScrollInfo and GetScrollInfo can thus work before ShowScrollBar makes one.
    hwnd->scroll[bar] = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    if (!(hwnd->style & flag)) continue;
    MakeWindowScrollBar(hwnd, bar);
    hwnd->scrollShown[bar] = true;
  }
}

// The "up" codes have the same values as the "left" ones, so a single table serves both
// directions. The result -1 means there is nothing to report.
int ScrollCodeOfSliderAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return -1;
  }
}

void MakeWindowScrollBar(HWND hwnd, int bar) {
  // The bar is a child of the frame, not of the client, so that it lies beside the drawing surface
  // and its width is taken off the client's.
  auto* sb = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, hwnd->frame);
  sb->setRange(0, 100);
  (bar == SB_HORZ ? hwnd->hScroll : hwnd->vScroll) = sb;
  // The lambda holds the bare handle, which is why it starts with IsLive. With the bar as context
  // object the connection ends when the bar is deleted.
  QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [hwnd, sb, bar](int action) {
    if (!IsLive(hwnd)) return;
    HandlerGuard guard;
    const int code = ScrollCodeOfSliderAction(action);
    if (code < 0) return;
    int pos = code == SB_THUMBTRACK ? sb->sliderPosition() : 0;
    // The message has only 16 bits for the position: 70000 arrives as 4464. The full value is kept
    // in nTrackPos, where GetScrollInfo reads it with SIF_TRACKPOS, and it must be stored before
    // the message is sent.
    hwnd->scroll[bar].nTrackPos = sb->sliderPosition();
    SendMessage(hwnd, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, pos), 0);
    // The position moves only when the procedure sets it, as with the original scroll bars.
    if (code != SB_THUMBTRACK && IsLive(hwnd)) sb->setSliderPosition(hwnd->scroll[bar].nPos);
  });
  // The end of a drag is two messages, the final position and then SB_ENDSCROLL. After them the
  // thumb goes to the position the procedure has stored, so it springs back if the procedure did
  // not accept the drag.
  QObject::connect(sb, &QAbstractSlider::sliderReleased, sb, [hwnd, sb, bar]() {
    if (!IsLive(hwnd)) return;
    HandlerGuard guard;
    UINT msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    SendMessage(hwnd, msg, MAKEWPARAM(SB_THUMBPOSITION, sb->sliderPosition()), 0);
    SendMessage(hwnd, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    if (IsLive(hwnd)) sb->setSliderPosition(hwnd->scroll[bar].nPos);
  });
}

// Catches focus that goes to a widget inside a window, such as the inner widget of a control, for
// which ClientWidget::focusInEvent does not run.
void InstallFocusTracking() {
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* before, QWidget* now) {
    HWND h = WindowOf(now);
    // When the program loses the keyboard, or a widget outside these windows takes it, the record
    // stays as it is. That is how the window is recognised when the keyboard returns.
    if (h == nullptr) return;
    HandlerGuard guard;
    if (h != gFocus) {
      SetFocusRecord(h);
      return;
    }
    // The keyboard comes back to the window the record names, onto its own surface, from outside
    // it (a dialog closed, another program left): as when a window is activated again, it hears
    // that it has the keyboard, so that it can hand it on to the widget inside it that types.
    if (now == h->client && h != gSettingFocus && (before == nullptr || WindowOf(before) != h)) {
      SendMessage(h, WM_SETFOCUS, 0, 0);
      if (IsLive(h)) NotifyFocus(h, true);
    }
  });
}

// Places the menu bar at the top, the scroll bars at the right and bottom, and gives the client
// the rest. A frame of 400 by 300 with a menu bar 20 high and a vertical bar 16 wide leaves a
// client of 384 by 280 at (0, 20).
void LayoutFrame(HWND hwnd) {
  // Where one widget is both frame and client there is nothing to divide.
  if (hwnd->frame == nullptr || hwnd->client == nullptr || hwnd->frame == hwnd->client) return;
  int w = hwnd->frame->width(), h = hwnd->frame->height();
  int top = 0;
  if (hwnd->menuBar != nullptr) {
    int mh = hwnd->menuBar->sizeHint().height();
    hwnd->menuBar->setGeometry(0, 0, w, mh);
    top = mh;
  }
  int sbw = GetSystemMetrics(SM_CXVSCROLL);
  bool v = hwnd->vScroll != nullptr && hwnd->scrollShown[SB_VERT];
  bool hz = hwnd->hScroll != nullptr && hwnd->scrollShown[SB_HORZ];
  // A frame smaller than its bars would give a negative size, so both sides stop at 0.
  int cw = std::max(0, w - (v ? sbw : 0));
  int ch = std::max(0, h - top - (hz ? sbw : 0));
  hwnd->client->setGeometry(0, top, cw, ch);
  if (hwnd->vScroll != nullptr) {
    hwnd->vScroll->setVisible(v);
    hwnd->vScroll->setGeometry(cw, top, sbw, ch);
  }
  if (hwnd->hScroll != nullptr) {
    hwnd->hScroll->setVisible(hz);
    hwnd->hScroll->setGeometry(0, top + ch, cw, sbw);
  }
}

// Brings the layout up to date and tells the window what changed, by WM_SIZE and WM_MOVE. The last
// size and position told are remembered, so it can be called freely after any change and stays
// silent when nothing moved.
void SyncGeometry(HWND hwnd) {
  if (!IsLive(hwnd) || hwnd->destroyed) return;
  LayoutFrame(hwnd);
  // WM_SIZE and WM_MOVE are held back until WM_CREATE has been answered, because a procedure may
  // rely on what it set up there.
  if (!hwnd->createDone || hwnd->client == nullptr) return;
  QSize size = hwnd->client->size();
  bool drawn = hwnd->kind == Kind::Custom || hwnd->kind == Kind::Dialog;  // controls paint themselves
  if (size != hwnd->lastClientSize) {
    // Remembered before the message is sent. A WM_SIZE handler often changes the layout and comes
    // back here, and the call would otherwise repeat itself for the same size.
    hwnd->lastClientSize = size;
    if (drawn) {
      // The backing image gets the new size before WM_SIZE, so a handler that draws at once has
      // the right surface.
      EnsureBacking(hwnd);
      Invalidate(hwnd, QRect(QPoint(0, 0), size), true);
    }
    WPARAM kind = SIZE_RESTORED;
    if (hwnd->frame->isMinimized()) kind = SIZE_MINIMIZED;
    else if (hwnd->frame->isMaximized()) kind = SIZE_MAXIMIZED;
    SendMessage(hwnd, WM_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : MAKELPARAM(size.width(), size.height()));
  }
  // The WM_SIZE handler may have destroyed the window.
  if (!IsLive(hwnd) || hwnd->client == nullptr) return;
  // The client's corner, on the screen for a top-level window and in the parent's client for a
  // child. A top-level frame at (100, 50) with a menu bar 20 high reports (100, 70).
  QPoint pos = hwnd->client->pos() + (hwnd->frame->isWindow() ? hwnd->frame->geometry().topLeft() : hwnd->frame->pos());
  if (pos != hwnd->lastClientPos) {
    hwnd->lastClientPos = pos;
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(pos.x(), pos.y()));
  }
}

// Gives the virtual key for a Qt key, or 0 where there is none. Qt names the character, so a
// shifted sign must be led back to the key that bears it, for example a colon to the semicolon
// key.
UINT VirtualKeyFromQt(int key, Qt::KeyboardModifiers mods) {
  bool keypad = (mods & Qt::KeypadModifier) != 0;
  // Qt's codes for letters and digits are the ASCII values of A to Z and 0 to 9, and the virtual
  // keys are the same numbers. Digits on the keypad have codes of their own: 5 there becomes
  // VK_NUMPAD0 + 5.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? static_cast<UINT>(VK_NUMPAD0 + (key - Qt::Key_0)) : static_cast<UINT>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<UINT>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // Away from the keypad an asterisk is Shift+8 on a US keyboard, so the key is 8.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : static_cast<UINT>('8');
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    // The other keys of punctuation, by their places on a US keyboard.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    // Shifted digits such as the exclamation mark end here. SurfaceKeyMessages still lets them
    // type their character.
    default: return 0;
  }
}

// Builds the messages for one key event or one piece of composed text without sending them, so the
// caller decides how they are delivered. The result is empty when the window has nothing to hear.
std::vector<KeyMessage> SurfaceKeyMessages(HWND hwnd, const QKeyEvent* e, const QInputMethodEvent* composed) {
  std::vector<KeyMessage> out;
  if (composed != nullptr) {
    // Each byte of the composed text is a character message, in order.
    for (char byte : FromQ(composed->commitString())) {
      KeyMessage m;
      // Through unsigned char first, because a plain char can be negative: the byte 0xE9 has to
      // arrive as 0xE9 and not as a huge sign-extended number.
      m.msg = MSG{hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(byte)), 1, 0, {0, 0}};
      out.push_back(m);
    }
    return out;
  }
  if (e == nullptr) return out;
  const bool down = e->type() == QEvent::KeyPress;
  UINT vk = VirtualKeyFromQt(e->key(), e->modifiers());
  // A key that types a character no key code names still types it (the character follows it).
  // Its release makes no message: the press brought the character, and a release the window has
  // no use for would hold back, in the queue, the keys typed after it into a control that takes
  // them itself.
  const QString text = e->text();
  // Control characters, those below 0x20 and 0x7F, do not count as typed text, so a key that gives
  // only such a character and has no code makes no message.
  if (vk == 0 && down && !text.isEmpty() && text.front() >= QChar(0x20) && text.front() != QChar(0x7F)) vk = VK_PACKET;
  if (vk == 0) return out;
  const Qt::KeyboardModifiers mods = e->modifiers();
  // F10 counts as a system key even without Alt, which brings it to the WM_SYSKEYDOWN case of
  // DefWindowProc and so to the menu bar.
  bool alt = (mods & Qt::AltModifier) != 0 || vk == VK_F10;
  KeyMessage m;
  UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  // The low bits hold a repeat count of 1. Bit 30 says the key was down before, bit 31 that it is
  // being released. An automatic repeat gives 0x40000001 and a release 0xC0000001.
  LPARAM l = 1;
  if (e->isAutoRepeat()) l |= 1 << 30;
  if (!down) l |= static_cast<LPARAM>(0xC0000000u);
  m.msg = MSG{hwnd, msg, vk, l, 0, {0, 0}};
  m.ctrl = (mods & Qt::ControlModifier) != 0;
  m.shift = (mods & Qt::ShiftModifier) != 0;
  m.alt = (mods & Qt::AltModifier) != 0;
  // hasText is set for a press even if the text is empty, and stays untouched for a release.
  if (down) {
    m.hasText = true;
    m.text = text;
  }
  out.push_back(m);
  return out;
}

HWND CursorWindow() { return gCursorWindow; }

// A dynamic_cast, since ClientWidget has no Q_OBJECT macro and qobject_cast needs one.
bool IsWindowSurface(const QObject* object) { return dynamic_cast<const ClientWidget*>(object) != nullptr; }

}  // namespace plat::gui

using namespace plat::gui;

ATOM RegisterClass(const WNDCLASS* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) return 0;
  std::string key = Upper(wc->lpszClassName);
  // A name already registered is refused, also when it differs only in case, so the first
  // registration stays in force.
  if (key.empty() || Classes().count(key) != 0) return 0;
  ClassInfo info;
  info.name = wc->lpszClassName;
  info.wc = *wc;
  if (wc->lpszMenuName != nullptr) {
    info.intMenu = IS_INTRESOURCE(wc->lpszMenuName);
    // A menu named by number has no string behind its pointer, so the number is stored as decimal
    // text: 101 becomes "101". intMenu tells CreateWindowEx to turn it back.
    info.menuName = info.intMenu ? std::to_string(reinterpret_cast<std::uintptr_t>(wc->lpszMenuName)) : wc->lpszMenuName;
  }
  // The caller's strings may be gone after this call. The names live on in the copies above, and
  // the pointers are cleared so that nobody follows them.
  info.wc.lpszClassName = nullptr;
  info.wc.lpszMenuName = nullptr;
  Classes()[key] = info;
  // The atom serves as a non-zero sign of success. Classes are found by name, not by atom.
  static ATOM next = 0xC000;
  return next++;
}

// Windows of the class go on working, since they hold their own copies of procedure, brush and
// cursor. Only what is looked up later, such as CS_DBLCLKS, is lost to them.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  if (className == nullptr) return FALSE;
  return Classes().erase(Upper(className)) ? TRUE : FALSE;
}

// Builds a window in a fixed order: record, live list, widgets, menu, geometry, backing, then
// WM_CREATE, and only after that WM_SIZE, WM_MOVE and showing. Names of built-in controls branch
// off to CreateControl. Any message sent on the way can destroy the window, so the handle is
// checked again before it is returned.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param) {
  EnsureApplication();
  if (className == nullptr) return nullptr;
  // A child must have a live parent. Other windows may have none, but a dead one is refused for
  // them too.
  if ((style & WS_CHILD) && !IsLive(parent)) return nullptr;
  if (parent != nullptr && !IsLive(parent)) return nullptr;
  Kind kind;
  if (IsControlClass(className, &kind)) {
    QRect r(x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y, width == CW_USEDEFAULT ? 100 : width,
            height == CW_USEDEFAULT ? 20 : height);
    return CreateControl(kind, className, windowName ? windowName : "", style, exStyle, r, parent,
                         static_cast<int>(reinterpret_cast<std::intptr_t>(menuOrId)));
  }
  const ClassInfo* ci = FindClass(className);
  if (ci == nullptr) return nullptr;
  HWND hwnd = NewWindow();
  hwnd->kind = Kind::Custom;
  hwnd->className = ci->name;
  hwnd->proc = ci->wc.lpfnWndProc;
  hwnd->parent = parent;
  hwnd->style = style;
  hwnd->exStyle = exStyle;
  hwnd->background = ci->wc.hbrBackground;
  hwnd->classCursor = ci->wc.hCursor;
  hwnd->text = windowName ? windowName : "";
  bool child = (style & WS_CHILD) != 0;
  // For a child the menu argument carries its number instead of a menu.
  if (child) hwnd->id = static_cast<int>(reinterpret_cast<std::intptr_t>(menuOrId));
  // The window must be live before its widgets exist and before WM_CREATE, because WindowOf and
  // SendMessage both turn away handles that are not in the list.
  NoteWindowCreated(hwnd);
  // A child lies inside its parent's client. An owned window hangs on the owner's frame and
  // remains a window of its own.
  QWidget* parentWidget = child ? parent->client.data() : (parent ? parent->frame.data() : nullptr);
  BuildFrame(hwnd, parentWidget, !child);
  hwnd->frame->setWindowTitle(ToQ(hwnd->text));
  if (!child) {
    HMENU menu = menuOrId;
    // A menu given by the caller goes before the one the class names.
    if (menu == nullptr && !ci->menuName.empty()) {
      menu = LoadMenu(instance, ci->intMenu ? MAKEINTRESOURCE(std::stoi(ci->menuName)) : ci->menuName.c_str());
    }
    if (menu != nullptr) SetMenu(hwnd, menu);
  }
  QRect avail = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
  // CW_USEDEFAULT in x decides y as well, and in width it decides height as well. On a usable area
  // of 1920 by 1040 the default size is 1440 by 780.
  if (x == CW_USEDEFAULT) { x = child ? 0 : avail.x() + 20; y = child ? 0 : avail.y() + 20; }
  if (width == CW_USEDEFAULT) { width = avail.width() * 3 / 4; height = avail.height() * 3 / 4; }
  hwnd->frame->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  // Layout and backing are ready before WM_CREATE, so its handler can measure the client area and
  // draw.
  LayoutFrame(hwnd);
  EnsureBacking(hwnd);
  if (style & WS_DISABLED) hwnd->frame->setEnabled(false);
  CREATESTRUCT cs{param, instance, hwnd->menu, parent, height, width, y, x, static_cast<LONG>(style), windowName, className, exStyle};
  // A procedure that answers -1 refuses the window, which is then taken down in the usual way,
  // WM_DESTROY included.
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsLive(hwnd)) return nullptr;
  // From here on SyncGeometry may send messages, and the call below gives the window its first
  // size and position.
  hwnd->createDone = true;
  SyncGeometry(hwnd);
  if (IsLive(hwnd) && (style & WS_VISIBLE)) ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
  return IsLive(hwnd) ? hwnd : nullptr;
}

// Tears a window down from the outside in: WM_DESTROY to the window while its children still
// exist, then the children, then WM_NCDESTROY. Only after that do timers, posted messages and the
// handle itself go.
BOOL DestroyWindow(HWND hwnd) {
  if (!IsLive(hwnd) || hwnd->destroyed) return FALSE;
  // Set before the first message, so a second DestroyWindow from a handler returns FALSE and does
  // not start the teardown again.
  hwnd->destroyed = true;
  if (hwnd->frame != nullptr) hwnd->frame->hide();
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  // The parent field also names the owner of a popup, so owned windows go together with children.
  // AllWindows gives a copy, which the nested calls cannot disturb.
  for (HWND w : AllWindows())
    if (w->parent == hwnd && !w->destroyed) DestroyWindow(w);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  KillWindowTimers(hwnd);
  DropPostedFor(hwnd);
  // The menu itself is not destroyed here; it only forgets the window, so that it does not point
  // at a dead handle.
  if (hwnd->menu != nullptr && hwnd->menu->ownerWindow == hwnd) hwnd->menu->ownerWindow = nullptr;
  if (hwnd->freeExtra) {
    hwnd->freeExtra();
    hwnd->freeExtra = nullptr;
  }
  // From here on the handle is not live, so messages to it are dropped and queries fail.
  NoteWindowGone(hwnd);
  if (hwnd->frame != nullptr) {
    hwnd->frame->setProperty(kHwndProperty, QVariant());
    // This call may come from within one of the frame's own event handlers, such as closeEvent, so
    // the widget is deleted only after control returns to the event loop.
    hwnd->frame->deleteLater();
  }
  // The Window record stays in Store for the rest of the run, so its large parts are released
  // here.
  hwnd->backing = QImage();
  hwnd->backingSize = QSize();
  hwnd->dirty = QRegion();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return IsLive(hwnd) ? TRUE : FALSE; }
// Qt's isVisible also requires the ancestors to be shown, so a child marked WS_VISIBLE in a hidden
// parent gives FALSE.
BOOL IsWindowVisible(HWND hwnd) { return IsLive(hwnd) && hwnd->frame && hwnd->frame->isVisible() ? TRUE : FALSE; }
BOOL IsIconic(HWND hwnd) { return IsLive(hwnd) && hwnd->frame && hwnd->frame->isMinimized() ? TRUE : FALSE; }
BOOL IsZoomed(HWND hwnd) { return IsLive(hwnd) && hwnd->frame && hwnd->frame->isMaximized() ? TRUE : FALSE; }

// Returns whether the window was shown before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int cmd) {
  if (!IsLive(hwnd) || hwnd->frame == nullptr) return FALSE;
  // A child that is set to show inside a hidden parent counts as shown, so it gets no second
  // WM_SHOWWINDOW.
  BOOL was = hwnd->frame->isVisible() || !hwnd->frame->isHidden() ? TRUE : FALSE;
  QWidget* f = hwnd->frame;
  if (cmd == SW_HIDE) {
    if (was) SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    f->hide();
    hwnd->style &= ~static_cast<DWORD>(WS_VISIBLE);
    return was;
  }
  if (!was) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
  if (!IsLive(hwnd)) return was;
  hwnd->style |= WS_VISIBLE;
  if (f->isWindow()) {
    // Shown without activation, the window leaves the keyboard where it is (see FrameWidget).
    const bool quiet = cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA;
    f->setProperty(kQuietProperty, quiet);
    // A WS_EX_NOACTIVATE window got this attribute for good in BuildFrame, and a plain SW_SHOW
    // must not take it away.
    if (!(hwnd->exStyle & WS_EX_NOACTIVATE)) f->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  }
  if (!f->isWindow()) {
    f->show();
  } else if (cmd == SW_SHOWMAXIMIZED) {
    f->showMaximized();
  } else if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) {
    f->showMinimized();
  } else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) {
    f->showNormal();
  } else {
    f->show();
  }
  if (IsLive(hwnd)) SyncGeometry(hwnd);
  // A widget has a window handle only once its native window exists, so the link can be made here,
  // after showing, and not in BuildFrame.
  if (f->isWindow() && f->windowHandle() != nullptr) {
    // The windows it owns that show already (a floating bar put back at a start) stay above it.
    for (QWidget* owned : QApplication::topLevelWidgets()) {
      if (owned == f || !owned->isVisible() || owned->parentWidget() == nullptr || owned->parentWidget()->window() != f) continue;
      if (owned->windowHandle() != nullptr) owned->windowHandle()->setTransientParent(f->windowHandle());
      owned->raise();
    }
  }
  return was;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!IsLive(hwnd)) return FALSE;
  if (!hwnd->dirty.isEmpty()) {
    SendMessage(hwnd, WM_PAINT, 0, 0);
    if (IsLive(hwnd)) {
      // Cleared afterwards even if the procedure did not validate the region, so that it is not
      // sent WM_PAINT again for the same area. New drawing has to be asked for by a new
      // invalidation.
      hwnd->dirty = QRegion();
      hwnd->erasePending = false;
    }
  }
  return TRUE;
}

namespace {
// A dialog's window keeps the size its template gives against the person's resizing; the program
// itself may still size it.
void AllowSize(HWND hwnd, int width, int height) {
  QWidget* f = hwnd->frame;
  // An equal minimum and maximum marks a fixed size. Qt holds setGeometry to those limits, so they
  // must move to the new size first or the request would have no effect.
  if (f->isWindow() && f->minimumSize() == f->maximumSize()) f->setFixedSize(std::max(width, 0), std::max(height, 0));
}
}  // namespace

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  if (!IsLive(hwnd) || hwnd->frame == nullptr) return FALSE;
  AllowSize(hwnd, width, height);
  hwnd->frame->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  // Qt puts off the resize event of a hidden widget until it is shown, and this call sends WM_SIZE
  // without waiting. For a visible one the event has usually done the work already, and nothing is
  // sent twice.
  SyncGeometry(hwnd);
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!IsLive(hwnd) || hwnd->frame == nullptr) return FALSE;
  (void)after;
  // Starts from the present geometry, so whichever part the flags exclude stays as it is.
  QRect g = hwnd->frame->geometry();
  if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
  if (!(flags & SWP_NOSIZE)) {
    g.setSize(QSize(std::max(cx, 0), std::max(cy, 0)));
    AllowSize(hwnd, cx, cy);
  }
  hwnd->frame->setGeometry(g);
  SyncGeometry(hwnd);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!IsLive(hwnd) || rect == nullptr || hwnd->frame == nullptr) return FALSE;
  // The geometry MoveWindow sets, without the desktop's decorations: a rectangle read back and
  // set again does not move the window.
  QPoint tl = hwnd->frame->isWindow() ? hwnd->frame->geometry().topLeft() : hwnd->frame->mapToGlobal(QPoint(0, 0));
  // Right and bottom lie one past the last pixel, as RECT wants. QRect::right() would be one less.
  QSize s = hwnd->frame->size();
  *rect = RECT{tl.x(), tl.y(), tl.x() + s.width(), tl.y() + s.height()};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!IsLive(hwnd) || rect == nullptr || hwnd->client == nullptr) return FALSE;
  *rect = RECT{0, 0, hwnd->client->width(), hwnd->client->height()};
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  if (!IsLive(hwnd) || wp == nullptr || hwnd->frame == nullptr) return FALSE;
  // For a maximized or minimized window this is the rectangle it returns to, not the one it has
  // now.
  QRect n = hwnd->frame->isWindow() ? hwnd->frame->normalGeometry() : hwnd->frame->geometry();
  // Qt may have no normal geometry to give, in which case the present one stands in.
  if (!n.isValid()) n = hwnd->frame->geometry();
  wp->length = sizeof(WINDOWPLACEMENT);
  wp->flags = 0;
  wp->showCmd = IsZoomed(hwnd) ? SW_SHOWMAXIMIZED : IsIconic(hwnd) ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  wp->rcNormalPosition = RECT{n.left(), n.top(), n.left() + n.width(), n.top() + n.height()};
  return TRUE;
}

namespace {

// rect fitted into area.
bool FitRectInto(RECT* rect, const QRect& area) {
  // The size is cut to the area first and the position moved second, so the result lies wholly
  // inside. In an area of 1920 by 1040 at the origin, a rectangle from (1800, 100) to (2200, 400)
  // keeps its width of 400 and moves to x = 1520. Returns whether anything changed.
  const int left = area.left(), top = area.top();
  const int right = area.right() + 1, bottom = area.bottom() + 1;
  // An empty area must stop here, since std::clamp is undefined when its lower bound exceeds the
  // upper one.
  if (right <= left || bottom <= top) return false;
  const int width = std::clamp<int>(rect->right - rect->left, 1, right - left);
  const int height = std::clamp<int>(rect->bottom - rect->top, 1, bottom - top);
  const int x = std::clamp<int>(rect->left, left, right - width);
  const int y = std::clamp<int>(rect->top, top, bottom - height);
  const RECT fitted{x, y, x + width, y + height};
  const bool changed = fitted.left != rect->left || fitted.top != rect->top || fitted.right != rect->right ||
                       fitted.bottom != rect->bottom;
  *rect = fitted;
  return changed;
}

// Picks the screen that shares the largest area with the rectangle, measured on its full geometry,
// but returns the part free of panels. A rectangle that touches no screen goes to the primary one.
QRect UsableAreaFor(const RECT& rect) {
  // An empty or inverted rectangle counts as one pixel, so its corner can still choose a screen.
  const QRect wanted(rect.left, rect.top, std::max<int>(1, rect.right - rect.left), std::max<int>(1, rect.bottom - rect.top));
  QScreen* best = nullptr;
  long long bestArea = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->geometry().intersected(wanted);
    const long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  if (best == nullptr) best = QGuiApplication::primaryScreen();
  return best != nullptr ? best->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

// TRUE means the rectangle was changed; FALSE covers both a rectangle that already fitted and a
// null pointer.
BOOL FitRectToScreen(RECT* rect) {
  if (rect == nullptr) return FALSE;
  EnsureApplication();
  return FitRectInto(rect, UsableAreaFor(*rect)) ? TRUE : FALSE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  if (!IsLive(hwnd) || wp == nullptr) return FALSE;
  // A copy, because the fitting below changes it and the caller's placement is const.
  RECT r = wp->rcNormalPosition;
  // The window's own rectangle is fitted; the desktop keeps its title bar and borders in view.
  if (hwnd->frame->isWindow()) FitRectToScreen(&r);
  // The window leaves the maximized or minimized state first, so that MoveWindow sets its normal
  // rectangle.
  if (IsZoomed(hwnd) || IsIconic(hwnd)) hwnd->frame->showNormal();
  MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  // A hidden window with a normal placement stays hidden and only takes the rectangle, so a
  // program can restore its position before it first shows. A maximized or minimized placement
  // shows it.
  if (IsWindowVisible(hwnd) || wp->showCmd == SW_SHOWMAXIMIZED || wp->showCmd == SW_SHOWMINIMIZED)
    ShowWindow(hwnd, static_cast<int>(wp->showCmd));
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  if (!IsLive(hwnd) || p == nullptr || hwnd->client == nullptr) return FALSE;
  QPoint g = hwnd->client->mapToGlobal(QPoint(p->x, p->y));
  *p = POINT{g.x(), g.y()};
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  if (!IsLive(hwnd) || p == nullptr || hwnd->client == nullptr) return FALSE;
  QPoint c = hwnd->client->mapFromGlobal(QPoint(p->x, p->y));
  *p = POINT{c.x(), c.y()};
  return TRUE;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!IsLive(hwnd)) return FALSE;
  // Goes through the procedure and not straight to hwnd->text, so a window that handles WM_SETTEXT
  // can keep its text in its own way. A null text becomes an empty one.
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!IsLive(hwnd) || buffer == nullptr || size <= 0) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  if (!IsLive(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  if (!IsLive(hwnd)) return 0;
  return CopyOut(hwnd->className, buffer, size);
}

HWND GetParent(HWND hwnd) {
  if (!IsLive(hwnd)) return nullptr;
  return hwnd->parent;
}

HWND SetParent(HWND child, HWND parent) {
  // Only windows made with WS_CHILD can move. A null result means refusal; success returns the
  // former parent.
  if (!IsLive(child) || child->frame == nullptr || !(child->style & WS_CHILD)) return nullptr;
  if (!IsLive(parent) || parent->client == nullptr) return nullptr;
  for (HWND up = parent; up != nullptr; up = up->parent)
    if (up == child) return nullptr;  // not into itself or one of its own children
  HWND old = child->parent;
  if (old == parent) return old;
  // Qt puts a widget at (0, 0) when it changes its parent, so the position is saved and set again,
  // now relative to the new parent.
  const QPoint at = child->frame->pos();
  child->parent = parent;
  child->frame->setParent(parent->client);
  child->frame->move(at);
  // Qt hides a widget that changes its parent; the window's own style says whether it shows.
  if (child->style & WS_VISIBLE) child->frame->show();
  // A position no window has makes SyncGeometry send WM_MOVE even though the coordinates are the
  // same numbers as before, because they now refer to another parent.
  child->lastClientPos = QPoint(-100000, -100000);
  SyncGeometry(child);
  return old;
}

// A null argument matches everything. The class is compared without regard to case, the title
// exactly, and the window created first wins.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  for (HWND w : TopLevelWindows()) {
    if (className != nullptr && Upper(w->className) != Upper(className)) continue;
    if (windowName != nullptr && w->text != windowName) continue;
    return w;
  }
  return nullptr;
}

HWND GetForegroundWindow() {
  QWidget* active = QApplication::activeWindow();
  if (active != nullptr) {
    HWND w = WindowOf(active);
    if (w != nullptr) return w;
  }
  // With no active window that Qt knows, the most recently created visible top-level window is the
  // answer.
  auto tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (IsWindowVisible(*it)) return *it;
  return nullptr;
}

BOOL BringWindowToTop(HWND hwnd) {
  if (!IsLive(hwnd) || hwnd->frame == nullptr) return FALSE;
  // A child goes in front of its siblings; a top-level window in front of the other windows.
  hwnd->frame->raise();
  return TRUE;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsLive(hwnd) || hwnd->frame == nullptr) return FALSE;
  // For a child this is the top-level widget around it, since only that can be activated.
  QWidget* top = hwnd->frame->window();
  top->raise();
  top->activateWindow();
  return TRUE;
}

// Moves Qt's focus and the record together and returns the window that had the keyboard before.
// Null, or a window without a client, changes the record alone.
HWND SetFocus(HWND hwnd) {
  HWND old = gFocus;
  if (hwnd != nullptr && !IsLive(hwnd)) return nullptr;
  if (hwnd == nullptr || hwnd->client == nullptr) {
    SetFocusRecord(hwnd);
    return old;
  }
  // The window that has the keyboard keeps it where it is: inside it, with the widget its
  // WM_SETFOCUS handed it to (a view's text), which its own surface must not take back.
  // (Its menu bar, left in keyboard mode, is not such a widget.)
  QWidget* keyboard = hwnd->client->window()->focusWidget();
  if (old == hwnd && keyboard != nullptr && WindowOf(keyboard) == hwnd && qobject_cast<QMenuBar*>(keyboard) == nullptr)
    return old;
  // Qt's focus first: the window's WM_SETFOCUS may then hand it on to a widget inside it.
  const HWND outer = gSettingFocus;
  // Keeps InstallFocusTracking from sending WM_SETFOCUS as well. The former value is put back,
  // because a WM_SETFOCUS handler may call SetFocus for another window.
  gSettingFocus = hwnd;
  hwnd->client->setFocus(Qt::OtherFocusReason);
  gSettingFocus = outer;
  if (gFocus == hwnd && old == hwnd) {
    // The record named the window while the keyboard was elsewhere: it has the keyboard only now.
    SendMessage(hwnd, WM_SETFOCUS, 0, 0);
    if (IsLive(hwnd)) NotifyFocus(hwnd, true);
  } else if (IsLive(hwnd)) {
    // Qt gives no focus event for a window that is hidden or not active, so the record is set
    // here. If focusInEvent has already done it, the call returns without sending anything.
    SetFocusRecord(hwnd);
  }
  return old;
}

HWND GetFocus() { return IsLive(gFocus) ? gFocus : nullptr; }

// A handle that is not live ends the capture just as null does.
HWND SetCapture(HWND hwnd) {
  HWND old = gCapture;
  gCapture = IsLive(hwnd) ? hwnd : nullptr;
  return old;
}

BOOL ReleaseCapture() {
  HWND old = gCapture;
  // Cleared before the message, so the WM_CAPTURECHANGED handler finds no capture and may take a
  // new one.
  gCapture = nullptr;
  if (IsLive(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return IsLive(gCapture) ? gCapture : nullptr; }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  if (!IsLive(hwnd) || hwnd->frame == nullptr) return FALSE;
  BOOL wasDisabled = hwnd->frame->isEnabled() ? FALSE : TRUE;
  hwnd->frame->setEnabled(enable != FALSE);
  if (enable) hwnd->style &= ~static_cast<DWORD>(WS_DISABLED);
  else hwnd->style |= WS_DISABLED;
  // True only when the state really changes. Enabling a disabled window compares true with true
  // and disabling an enabled one false with false; both send WM_ENABLE. The other two cases send
  // nothing.
  if ((wasDisabled != FALSE) == (enable != FALSE)) SendMessage(hwnd, WM_ENABLE, enable, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) { return IsLive(hwnd) && hwnd->frame && hwnd->frame->isEnabled() ? TRUE : FALSE; }

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (hwnd == nullptr) {
    // A null handle means every top-level window, each with the same rectangle.
    for (HWND w : TopLevelWindows()) InvalidateRect(w, rect, erase);
    return TRUE;
  }
  if (!IsLive(hwnd) || hwnd->client == nullptr) return FALSE;
  QRect all(QPoint(0, 0), hwnd->client->size());
  // RECT excludes its right and bottom edges and a QRect made from two points includes them, hence
  // the minus 1: a RECT from 0 to 10 becomes 10 pixels, 0 to 9.
  QRect r = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)) : all;
  Invalidate(hwnd, r & all, erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  if (!IsLive(hwnd)) return FALSE;
  if (rect == nullptr) {
    hwnd->dirty = QRegion();
    // Only validating the whole window cancels the pending erase. After a part is validated, the
    // rest may still need its background.
    hwnd->erasePending = false;
  } else {
    hwnd->dirty -= QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
  }
  return TRUE;
}

std::intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  if (!IsLive(hwnd)) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<std::intptr_t>(hwnd->proc);
    case GWLP_ID: return hwnd->id;
    case GWL_STYLE: return static_cast<LONG>(hwnd->style);
    case GWL_EXSTYLE: return static_cast<LONG>(hwnd->exStyle);
    case GWLP_USERDATA: return hwnd->userData;
    case GWLP_HINSTANCE: return 0;
    // The DWLP values belong to dialogs; any other kind of window answers 0 and ignores a write.
    case DWLP_MSGRESULT: return hwnd->kind == Kind::Dialog ? hwnd->msgResult : 0;
    case DWLP_USER: return hwnd->kind == Kind::Dialog ? hwnd->userData : 0;
    default: return 0;
  }
}

std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value) {
  if (!IsLive(hwnd)) return 0;
  // Read before the change, because the old value is the result. A caller that replaces
  // GWLP_WNDPROC needs it to pass messages on through CallWindowProc.
  std::intptr_t old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC: hwnd->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_ID: hwnd->id = static_cast<int>(value); break;
    // Changes the stored style only. The widgets do not follow: setting WS_VISIBLE here does not
    // show the window, and WS_HSCROLL makes no bar.
    case GWL_STYLE: hwnd->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: hwnd->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: hwnd->userData = value; break;
    case DWLP_MSGRESULT: if (hwnd->kind == Kind::Dialog) hwnd->msgResult = value; break;
    case DWLP_USER: if (hwnd->kind == Kind::Dialog) hwnd->userData = value; break;
    default: break;
  }
  return old;
}

// The narrow forms suit styles and numbers. Pointers need the Ptr forms wherever LONG is shorter
// than an address.
LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value)); }

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Calls the procedure at once and returns its answer, without the queue. The handler may destroy
// the window, so a caller that goes on using the handle has to ask IsLive again.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Tested first, because the broadcast value is no real window and would fail IsLive. The windows
  // are taken from a copy of the list, and each nested call checks its own handle.
  if (hwnd == HWND_BROADCAST) {
    for (HWND top : TopLevelWindows()) SendMessage(top, msg, wParam, lParam);
    return 0;
  }
  if (!IsLive(hwnd) || hwnd->proc == nullptr) return 0;
  return hwnd->proc(hwnd, msg, wParam, lParam);
}

// The behaviour a window has where its procedure does nothing itself. Several cases lead on to
// another message sent back through the procedure, so a program can step in at each stage, as with
// SC_CLOSE, WM_CLOSE and then destruction.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!IsLive(hwnd)) return 0;
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are not part of its number, so 0xF063 still counts
      // as SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // The wParam is the device context to fill. Answering 1 says the background is done, 0 that
    // the class has no brush and the window must cover the area itself.
    case WM_ERASEBKGND: {
      HBRUSH brush = ClassBrush(hwnd);
      if (brush == nullptr) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      return 1;
    }
    case WM_SETTEXT:
      hwnd->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (hwnd->frame) hwnd->frame->setWindowTitle(ToQ(hwnd->text));
      return TRUE;
    case WM_SETICON: {
      // A top-level window shows its big icon to the desktop (the small one where no big is set).
      const size_t which = wParam == ICON_SMALL ? 0 : 1;
      HICON old = hwnd->icons[which];
      hwnd->icons[which] = reinterpret_cast<HICON>(lParam);
      HICON shown = hwnd->icons[1] != nullptr ? hwnd->icons[1] : hwnd->icons[0];
      if (hwnd->frame != nullptr && hwnd->frame->isWindow())
        hwnd->frame->setWindowIcon(shown != nullptr ? shown->icon : QIcon());
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(hwnd->icons[wParam == ICON_SMALL ? 0 : 1]);
    case WM_GETTEXT:
      return CopyOut(hwnd->text, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(hwnd->text.size());
    // The release of the right button is what asks for a context menu. WM_RBUTTONUP has client
    // coordinates and WM_CONTEXTMENU screen ones, so the point is converted in between.
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    // GetKeyState is negative while a key is down, so only F10 without Shift and Control counts.
    case WM_SYSKEYDOWN:
      // F10 opens the menu bar.
      if (wParam == VK_F10 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0) OpenMenuBarByKeyboard(hwnd);
      return 0;
    // A child with no use for these passes them to its parent, through as many levels as there
    // are, so the wheel over a child can scroll the window around it.
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      if ((hwnd->style & WS_CHILD) && IsLive(hwnd->parent)) return SendMessage(hwnd->parent, msg, wParam, lParam);
      return 0;
    // TRUE says that a cursor was set, FALSE that the class has none.
    case WM_SETCURSOR:
      if (hwnd->classCursor != nullptr) {
        SetCursor(hwnd->classCursor);
        return TRUE;
      }
      return FALSE;
    default:
      return 0;
  }
}

HINSTANCE GetModuleHandle(LPCSTR) { return nullptr; }

// 96 is the answer when there is no screen to ask.
UINT GetDpiForSystem() {
  EnsureApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? static_cast<UINT>(std::lround(screen->logicalDotsPerInchX())) : 96;
}

// Screen sizes and the scroll bar width come from Qt, which needs the application object first.
// The remaining values are fixed numbers and do not follow the desktop's theme. An index not
// listed gives 0.
int GetSystemMetrics(int index) {
  EnsureApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  QRect a = screen ? screen->availableGeometry() : g;
  switch (index) {
    case SM_CXSCREEN: return g.width();
    case SM_CYSCREEN: return g.height();
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
      return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CYCAPTION: return 23;
    case SM_CYMENU: return 20;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    // The full-screen and maximized sizes leave out the desktop's panels, unlike SM_CXSCREEN.
    case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return a.width();
    case SM_CYFULLSCREEN: case SM_CYMAXIMIZED: return a.height();
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}

// A fixed light palette, independent of the desktop's colours. An index not listed gives black.
DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: case COLOR_HIGHLIGHTTEXT: case COLOR_BTNHIGHLIGHT: case COLOR_MENU: return RGB(255, 255, 255);
    case COLOR_BTNFACE: case COLOR_3DLIGHT: case COLOR_SCROLLBAR: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: case COLOR_GRAYTEXT: return RGB(160, 160, 160);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_APPWORKSPACE: return RGB(171, 171, 171);
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    default: return RGB(0, 0, 0);
  }
}

BOOL MessageBeep(UINT) {
  // A scripted run stays silent.
  if (!plat::testkit::IsScripted()) QApplication::beep();
  return TRUE;
}

BOOL GetCursorPos(POINT* p) {
  if (p == nullptr) return FALSE;
  QPoint q = QCursor::pos();
  *p = POINT{q.x(), q.y()};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  QCursor::setPos(x, y);
  return TRUE;
}

// ---- Scroll bars of a window ---------------------------------------------------------
namespace {
void ApplyScroll(HWND hwnd, int bar) {
  QScrollBar* sb = bar == SB_HORZ ? hwnd->hScroll.data() : hwnd->vScroll.data();
  if (sb == nullptr) return;
  const SCROLLINFO& si = hwnd->scroll[bar];
  int page = static_cast<int>(si.nPage);
  int maxPos = std::max(si.nMin, si.nMax - std::max(page - 1, 0));
  // Setting range and value must not look like the user's scrolling, so the bar's signals are held
  // back until the function ends.
  QSignalBlocker block(sb);
  sb->setRange(si.nMin, maxPos);
  sb->setPageStep(std::max(page, 1));
  sb->setSingleStep(1);
  sb->setValue(si.nPos);
}

int ClampPos(const SCROLLINFO& si, int pos) {
  int page = static_cast<int>(si.nPage);
  int maxPos = std::max(si.nMin, si.nMax - std::max(page - 1, 0));
  return std::clamp(pos, si.nMin, maxPos);
}

// A bar is needed while the page does not cover the whole range. For 0 to 99 a page of 99 still
// needs one, a page of 100 does not. A page of 0 means its size is not known, and then any real
// range needs a bar.
bool NeedsBar(const SCROLLINFO& si) { return si.nMax > si.nMin && (si.nPage == 0 || static_cast<int>(si.nPage) <= si.nMax - si.nMin); }

bool HasBar(HWND hwnd, int bar) { return bar == SB_HORZ ? hwnd->hScroll != nullptr : bar == SB_VERT ? hwnd->vScroll != nullptr : false; }
}  // namespace

// Merges the fields named in fMask into the stored state, clamps the position and updates the bar
// if there is one. Without a bar the state is still kept, for ShowScrollBar to use later. Returns
// the position actually in force.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL) {
  if (!IsLive(hwnd) || info == nullptr) return 0;
  // With SB_CTL the handle is itself a scroll bar control, which keeps its own state and is asked
  // by message.
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(info)));
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  SCROLLINFO& si = hwnd->scroll[bar];
  if (info->fMask & SIF_RANGE) { si.nMin = info->nMin; si.nMax = info->nMax; }
  if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
  if (info->fMask & SIF_POS) si.nPos = info->nPos;
  // Clamped after all fields are merged, and also when the position was not given, since a shorter
  // range or larger page can push the old position out.
  si.nPos = ClampPos(si, si.nPos);
  if (HasBar(hwnd, bar)) {
    ApplyScroll(hwnd, bar);
    bool want = NeedsBar(si);
    // Only a new range or page may show or hide the bar, so SetScrollPos does not bring back one
    // that ShowScrollBar has hidden.
    if (want != hwnd->scrollShown[bar] && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
      // Set before SyncGeometry, because the bar changes the client size and the WM_SIZE that
      // follows often leads back into this function.
      hwnd->scrollShown[bar] = want;
      SyncGeometry(hwnd);
    }
  }
  return si.nPos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (!IsLive(hwnd) || info == nullptr) return FALSE;
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  if (bar != SB_HORZ && bar != SB_VERT) return FALSE;
  const SCROLLINFO& si = hwnd->scroll[bar];
  // Only the fields named in fMask are written; the others keep what the caller had in them.
  if (info->fMask & SIF_RANGE) { info->nMin = si.nMin; info->nMax = si.nMax; }
  if (info->fMask & SIF_PAGE) info->nPage = si.nPage;
  if (info->fMask & SIF_POS) info->nPos = si.nPos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = si.nTrackPos;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (!IsLive(hwnd)) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  // The result is the former position. The new one may be clamped by SetScrollInfo, so a caller
  // who needs it must read it back.
  int old = hwnd->scroll[bar].nPos;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (!IsLive(hwnd)) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  return hwnd->scroll[bar].nPos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!IsLive(hwnd)) return FALSE;
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessage(hwnd, SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos));
  // The page stays as it was, and SetScrollInfo pulls the position into the new range.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsLive(hwnd)) return FALSE;
  // The comma drops ShowWindow's result, which tells the earlier visibility and not success.
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  // The loop index is also the bar's number, 0 for SB_HORZ and 1 for SB_VERT, and SB_BOTH takes
  // both.
  for (int b = 0; b < 2; ++b) {
    if (!(bar == SB_BOTH || bar == b)) continue;
    if (!HasBar(hwnd, b)) {
      if (!show) continue;
      // A window created without the bar gets one when asked to show it.
      if (hwnd->kind != Kind::Custom && hwnd->kind != Kind::Dialog) continue;
      MakeWindowScrollBar(hwnd, b);
      // The new bar starts with Qt's defaults and takes over what SetScrollInfo has stored up to
      // now.
      ApplyScroll(hwnd, b);
    }
    hwnd->scrollShown[b] = show != FALSE;
  }
  // Called once after the loop, so a change of both bars reaches the window as a single new size.
  SyncGeometry(hwnd);
  return TRUE;
}
