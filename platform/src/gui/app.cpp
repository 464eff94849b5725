// Bootstrap, text conversion, the process's message queue, timers and registered messages.
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QKeyEvent>
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>
#include <deque>
#include <xcb/xcb.h>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include "gui/gui_internal.h"
#include "platform/process.h"
#include "platform/wintext.h"
#include "platform/profile.h"
#include "platform/bus.h"
#include "platform/testkit.h"
#include "system/boxes.h"

namespace plat::gui {

namespace {
// A posted message; a key from the keyboard keeps the modifiers held when it was pressed, which
// GetKeyState gives again while the message is handled (the keys that follow may have let go
// of them by then, when the program was busy).
// A key press also keeps the text it types, which TranslateMessage makes its character of once
// the loop takes it (a key typed again meanwhile, with Shift, must not change it).
struct Posted {
  MSG msg;
  bool keyState = false;
  bool ctrl = false, shift = false, alt = false;
  bool hasText = false;
  QString text;
  // Input from the keyboard that has no window yet (a key, or the text an input method composed):
  // it gets the window that has the keyboard when the loop takes it, as a system's input queue
  // gives it, and becomes that window's key messages or goes to the control that takes keys itself.
  std::shared_ptr<QKeyEvent> key;
  std::shared_ptr<QInputMethodEvent> composed;
  QPointer<QWidget> arrivedAt;  // where the window system put it, for when no window is active
  bool runShortcuts = false;    // its shortcut override was held back: the shortcuts run when it is taken
  quint64 inputSeq = 0;         // its place among the keyboard's input, in the order typed
};

struct QueueState {
  std::deque<Posted> posted;
  bool quitPending = false;
  int quitCode = 0;
  std::map<std::string, UINT> registeredByName;  // upper-case name -> id
  std::map<UINT, std::string> registeredById;
  UINT nextRegistered = 0xC000;
  bool modifiersCtrl = false, modifiersShift = false, modifiersAlt = false;
  bool capsLock = false, numLock = false;  // the keyboard's lock states, as the desktop last told them
  std::map<UINT, QString> keyText;
  quint64 inputSeq = 0;  // the last input from the keyboard that came in
};

// While a key taken from the queue is given to a control, the events it makes go through as the
// window system's would, and the key messages it makes (a key the control leaves to the window
// around it) go where it stood, before the input typed after it.
const QEvent* gReplaying = nullptr;
size_t gReplayInsert = 0;
// Messages being handled: a key a procedure hands to a control meanwhile is its own doing (a view
// passing a key it was sent on to its editing component), already in its place.
int gDispatching = 0;

QueueState& Q() {
  static auto& state = *new QueueState;
  return state;
}

struct TimerRec {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  TIMERPROC proc = nullptr;
  QTimer* timer = nullptr;
  bool pending = false;
};
std::vector<std::unique_ptr<TimerRec>>& Timers() {
  static auto& timers = *new std::vector<std::unique_ptr<TimerRec>>;
  return timers;
}

bool MatchesFilter(const MSG& m, HWND hwnd, UINT minMsg, UINT maxMsg) {
  if (hwnd != nullptr) {
    HWND w = m.hwnd;
    bool inside = false;
    while (w != nullptr && IsLive(w)) {
      if (w == hwnd) { inside = true; break; }
      if (!(w->style & WS_CHILD)) break;
      w = w->parent;
    }
    if (!inside) return false;
  }
  if (minMsg == 0 && maxMsg == 0) return true;
  return m.message >= minMsg && m.message <= maxMsg;
}

void FillTimeAndPoint(MSG* m) {
  m->time = GetTickCount();
  QPoint p = QCursor::pos();
  m->pt = POINT{p.x(), p.y()};
}

void OnBusMessage(const std::string& name, WPARAM w, LPARAM l) {
  UINT id = RegisterWindowMessage(name.c_str());
  if (id == 0) return;
  for (HWND top : TopLevelWindows()) Post(top, id, w, l);
}
}  // namespace

QString ToQ(const char* text) {
  if (text == nullptr) return QString();
  return ToQ(std::string_view(text));
}

QString ToQ(const std::string& text) { return ToQ(std::string_view(text)); }

QString ToQ(std::string_view text) {
  if (plat::text::IsUtf8(text)) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const std::string utf8 = plat::text::Utf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQ(const QString& text) { return text.toStdString(); }

QString From1252(std::string_view bytes) {
  const std::string utf8 = plat::text::Utf8FromWindows1252(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string To1252(const QString& text, int* lost) {
  return plat::text::Windows1252FromUtf8(FromQ(text), lost);
}

int CopyOut(const std::string& text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  return static_cast<int>(plat::text::CopyBounded(buffer, static_cast<size_t>(size), text));
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void MakeAliased(QFont* font) {
  font->setStyleStrategy(QFont::NoAntialias);
  // Whole-pixel glyphs need whole-pixel advances: with the outlines' fractional ones a wide letter
  // before a space ("w") reaches into it and two words read as one.
  font->setHintingPreference(QFont::PreferFullHinting);
}

QFont DefaultFont(int pointSize) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSize(pointSize);
  MakeAliased(&font);
  return font;
}

namespace {

// The lock keys' states come with every key the desktop (X11) delivers: its state mask holds Caps
// Lock (0x02) and Num Lock (0x10) as they were before the key acted, so a press of a lock key
// itself turns its state over.
class LockKeyWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->nativeScanCode() != 0) {
        const quint32 state = key->nativeModifiers();
        bool caps = (state & 0x02) != 0, num = (state & 0x10) != 0;
        const bool press = event->type() == QEvent::KeyPress;
        if (key->key() == Qt::Key_CapsLock) caps = press ? !caps : Q().capsLock;
        if (key->key() == Qt::Key_NumLock) num = press ? !num : Q().numLock;
        Q().capsLock = caps;
        Q().numLock = num;
      }
    }
    return QObject::eventFilter(object, event);
  }
};

}  // namespace

namespace {

// Whether input waits in the queue: keys that have no window yet, key messages (and the
// characters made of them) not yet handled, or the pointer's messages (a click on a window's
// surface, a move, the wheel). Keyboard and pointer share one queue, as a system's input queue
// does: a key typed after a click acts after it (a click that puts the caret, then Ctrl+End), even
// when the key goes straight to a control that takes keys itself.
bool InputWaiting() {
  for (const Posted& p : Q().posted) {
    if (p.key != nullptr || p.composed != nullptr || p.keyState) return true;
    if (p.msg.message >= WM_MOUSEMOVE && p.msg.message <= WM_MOUSEWHEEL) return true;
  }
  return false;
}

// The top-level window that has the keyboard now: an open popup menu, else the modal dialog or box
// in front (never a window it blocks), else the window the input was typed into while it shows,
// else the active window. A window that has gone from the screen (a box just answered) hands it
// to the window it belongs to.
QWidget* KeyboardWindow(QWidget* arrivedAt) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  QWidget* top = QApplication::activeModalWidget();
  if (top == nullptr && arrivedAt != nullptr && arrivedAt->window()->isVisible()) top = arrivedAt->window();
  if (top == nullptr) top = QApplication::activeWindow();
  if (top == nullptr && arrivedAt != nullptr) top = arrivedAt->window();
  // Between two windows (a box gone, the desktop not yet done activating the window under it):
  // the window the program last gave the keyboard.
  if (top == nullptr || !top->isVisible()) {
    HWND focus = ::GetFocus();
    if (focus != nullptr && focus->frame != nullptr && focus->frame->window()->isVisible()) top = focus->frame->window();
  }
  while (top != nullptr && !top->isVisible() && top->parentWidget() != nullptr) top = top->parentWidget()->window();
  if (top != nullptr && top->isVisible()) return top;
  // No window of the program's on the screen has the keyboard (windows made and not shown, as a
  // dialog answered by a test's script): the input stays with the window it was put in.
  return arrivedAt != nullptr ? arrivedAt->window() : nullptr;
}

// The widget that gets a key taken now: the focus of the window that has the keyboard.
QWidget* KeyboardWidget(QWidget* arrivedAt) {
  QWidget* top = KeyboardWindow(arrivedAt);
  if (top == nullptr) return nullptr;
  if (top == QApplication::activePopupWidget()) return top;
  QWidget* focus = top->focusWidget();
  return focus != nullptr ? focus : top;
}

// Marks the events that go through on their own: a key handed on to the widgets around the one it
// was given to (each is shown to the filter again) keeps going.
const QEvent* gPassing = nullptr;
bool gOverrideHeld = false;  // the last shortcut override was held back; its key press follows

// A lone Alt, pressed and let go with no key between, opens the menu bar, as F10 does. Both are
// seen as they are taken, wherever they go (a window's surface, a control inside it).
bool gLoneAlt = false;
void NoteTaken(const QKeyEvent& key, QWidget* target) {
  if (key.type() != QEvent::KeyRelease) {
    gLoneAlt = key.key() == Qt::Key_Alt;
    return;
  }
  if (key.key() != Qt::Key_Alt || !gLoneAlt || key.isAutoRepeat()) return;
  gLoneAlt = false;
  // Once the release has gone where it goes.
  if (HWND window = WindowOf(target))
    QTimer::singleShot(0, [window] {
      if (IsLive(window)) OpenMenuBarByKeyboard(window);
    });
}

// Input from the keyboard keeps the order typed and gets its window when the loop takes it. Every
// key and composed text the window system delivers is put in the queue without a window, unless
// nothing is waiting and it reached the focus of the window that has the keyboard and is no key of
// a window's own surface (a control that takes keys itself then acts on it at once, as it would).
// A shortcut override is held back while input waits, so that the key comes as a key press and its
// shortcut runs when it is taken.
class KeyOrder : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    // Alt held for a click (a window dragged) or while the keyboard went to another window is no
    // lone Alt.
    if (type == QEvent::MouseButtonPress || type == QEvent::WindowDeactivate) gLoneAlt = false;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
        type != QEvent::InputMethod)
      return false;
    if (!object->isWidgetType() || gDispatching > 0) return false;
    if (gReplaying != nullptr && (event == gReplaying || type == QEvent::ShortcutOverride)) return false;
    if (event == gPassing) return false;
    if (type == QEvent::InputMethod && static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) return false;
    auto* widget = static_cast<QWidget*>(object);
    QWidget* keyboard = KeyboardWidget(widget);
    const bool here = keyboard != nullptr && keyboard->window() == widget->window();
    const bool surface = IsWindowSurface(object);
    const bool waiting = InputWaiting();
    if (type == QEvent::ShortcutOverride) {
      gOverrideHeld = false;
      if (!waiting && here) {
        NoteTaken(*static_cast<QKeyEvent*>(event), widget);
        return false;
      }
      gOverrideHeld = true;
      event->accept();
      return true;
    }
    if (!waiting && here && !surface) {
      if (type != QEvent::InputMethod) NoteTaken(*static_cast<QKeyEvent*>(event), widget);
      gPassing = event;
      gOverrideHeld = false;
      return false;
    }
    Posted p;
    p.msg = MSG{nullptr, WM_NULL, 0, 0, 0, {0, 0}};
    if (type == QEvent::InputMethod) {
      auto* im = static_cast<QInputMethodEvent*>(event);
      p.composed = std::make_shared<QInputMethodEvent>(QString(), QList<QInputMethodEvent::Attribute>());
      p.composed->setCommitString(im->commitString(), im->replacementStart(), im->replacementLength());
    } else {
      p.key.reset(static_cast<QKeyEvent*>(event)->clone());
      p.runShortcuts = type == QEvent::KeyPress && gOverrideHeld;
    }
    gOverrideHeld = false;
    p.arrivedAt = widget;
    p.inputSeq = ++Q().inputSeq;
    Q().posted.push_back(std::move(p));
    event->accept();
    return true;
  }
};

}  // namespace

}  // namespace plat::gui

bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods, const QString& text,
                                  bool autorep, ushort count);

namespace plat::gui {
namespace {

constexpr const char* kKeysAfterProperty = "orvantisKeysAfter";

// Gives input taken from the queue to a widget that takes keys itself, as the window system would:
// a key press to the shortcuts first (when they did not run as it came), then to the widget.
void GiveInput(const Posted& input, QWidget* target) {
  QPointer<QWidget> alive = target;
  QEvent* event = input.key != nullptr ? static_cast<QEvent*>(input.key.get()) : input.composed.get();
  const QEvent* outer = gReplaying;
  const size_t outerInsert = gReplayInsert;
  gReplaying = event;
  gReplayInsert = 0;
  bool taken = false;
  if (input.key != nullptr) NoteTaken(*input.key, target);
  if (input.key != nullptr && input.runShortcuts && input.key->type() == QEvent::KeyPress) {
    const QKeyEvent* key = input.key.get();
    taken = qt_sendShortcutOverrideEvent(target, key->timestamp(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                                         static_cast<ushort>(key->count()));
  }
  if (!taken && alive != nullptr) {
    if (input.key != nullptr) input.key->setAccepted(false);
    QApplication::sendEvent(alive, event);
  }
  gReplaying = outer;
  gReplayInsert = outerInsert;
}

}  // namespace

namespace {

// Whether a modal window of ours blocks the window: an application-modal one blocks every window
// but itself and those it owns, a window-modal one the windows it belongs to.
bool BlockedByModal(QWindow* window) {
  QWindow* modal = QGuiApplication::modalWindow();
  if (window == nullptr || modal == nullptr || modal == window) return false;
  if (modal->isAncestorOf(window, QWindow::IncludeTransients)) return false;
  if (modal->modality() == Qt::WindowModal) return window->isAncestorOf(modal, QWindow::IncludeTransients);
  return true;
}

// The desktop (X11) sends keys to the window it last gave the keyboard until it hands the keyboard
// to a dialog just shown, and Qt drops the keys of a window a modal one blocks before any filter of
// ours sees them: a name typed right after Ctrl+O was lost. Such keys are held here, in the order
// typed, and once the keyboard is with a window no modal one blocks they are sent back to the
// program (to itself, through the server), so Qt gives them to the window that has the keyboard;
// keys that come meanwhile wait behind them, so that the order typed holds.
class BlockedKeyRelay : public QAbstractNativeEventFilter {
 public:
  explicit BlockedKeyRelay(xcb_connection_t* connection) : connection_(connection) {
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [this] { Release(); });
    // A modal window the desktop never gives the keyboard: the keys go where Qt sends them.
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, qApp, [this] { Release(true); });
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    const bool sentBack = (event->response_type & 0x80) != 0;
    if (sentBack && inFlight_ > 0) {
      --inFlight_;
      if (inFlight_ == 0 && !held_.empty()) QTimer::singleShot(0, qApp, [this] { Release(); });
      return false;
    }
    if (held_.empty() && inFlight_ == 0 && !BlockedByModal(QGuiApplication::focusWindow())) return false;
    held_.push_back(*reinterpret_cast<xcb_key_press_event_t*>(event));
    if (!timer_.isActive()) timer_.start(1000);
    return true;
  }

 private:
  void Release(bool anyway = false) {
    if (held_.empty() || inFlight_ > 0) return;
    QWindow* focus = QGuiApplication::focusWindow();
    if (!anyway && (focus == nullptr || BlockedByModal(focus))) return;
    timer_.stop();
    for (xcb_key_press_event_t key : held_) {
      if (focus != nullptr) key.event = static_cast<xcb_window_t>(focus->winId());
      xcb_send_event(connection_, 0, key.event, 0, reinterpret_cast<const char*>(&key));
      ++inFlight_;
    }
    held_.clear();
    xcb_flush(connection_);
  }
  xcb_connection_t* connection_;
  std::deque<xcb_key_press_event_t> held_;
  int inFlight_ = 0;
  QTimer timer_;
};

}  // namespace

// Every program with windows has its message boxes on screen; this file is in each of them.
const bool kBoxesOnScreen = (plat::sys::gScreenBox = &ShowBoxOnScreen, plat::sys::gScreenBoxStart = &EnsureApplication, true);

void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "orvantis";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  QApplication::setFont(DefaultFont(8));
  QApplication::setQuitOnLastWindowClosed(false);
  FailWritesPastTheFileSizeLimit();
  InstallFocusTracking();
  qApp->installEventFilter(new KeyOrder(qApp));
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    qApp->installEventFilter(new LockKeyWatch(qApp));
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
      qApp->installNativeEventFilter(new BlockedKeyRelay(x11->connection()));
  }
  // Fonts added to or taken from the program's font database: every top-level window is told, as
  // the system tells them of installed fonts.
  QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, qApp, [] {
    for (HWND top : TopLevelWindows())
      if (IsLive(top)) SendMessage(top, WM_FONTCHANGE, 0, 0);
  });
  if (!plat::bus::StartListening(OnBusMessage) && !plat::bus::BusFolderRefusal().empty()) {
    // A program with windows says it where the user looks, once, when its message loop first runs.
    QTimer::singleShot(0, [] { MessageBox(nullptr, plat::bus::BusFolderRefusal().c_str(), "Orvantis", MB_OK | MB_ICONWARNING); });
  }
}

void Post(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  MSG m{hwnd, msg, w, l, 0, {0, 0}};
  FillTimeAndPoint(&m);
  Posted p;
  p.msg = m;
  Q().posted.push_back(std::move(p));
}

void PostKey(HWND hwnd, UINT msg, WPARAM w, LPARAM l, const QString* text) {
  Post(hwnd, msg, w, l);
  auto& posted = Q().posted;
  size_t at = posted.size() - 1;
  if (gReplaying != nullptr && gReplayInsert < at) {
    Posted moved = std::move(posted.back());
    posted.pop_back();
    posted.insert(posted.begin() + static_cast<std::ptrdiff_t>(gReplayInsert), std::move(moved));
    at = gReplayInsert++;
  }
  Posted& p = posted[at];
  p.keyState = true;
  p.ctrl = Q().modifiersCtrl;
  p.shift = Q().modifiersShift;
  p.alt = Q().modifiersAlt;
  if (text != nullptr) {
    p.hasText = true;
    p.text = *text;
  }
}

bool HasPostedMessages() { return !Q().posted.empty() || Q().quitPending; }

bool RunShortcut(QWidget* target, int key, Qt::KeyboardModifiers mods) {
  if (target == nullptr) return false;
  // Its shortcut override goes through as a key taken from the queue.
  QKeyEvent marker(QEvent::KeyPress, key, mods);
  const QEvent* outer = gReplaying;
  gReplaying = &marker;
  const bool taken = qt_sendShortcutOverrideEvent(target, 0, key, mods, QString(), false, 1);
  gReplaying = outer;
  return taken;
}

void KeepKeysTypedBefore(QWidget* box) {
  if (box != nullptr) box->setProperty(kKeysAfterProperty, QVariant::fromValue<quint64>(Q().inputSeq));
}

namespace {
int gHandlerDepth = 0;
}

void PumpOnce(bool wait) {
  EnsureApplication();
  QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
  if (gHandlerDepth == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TakeMessage(MSG* msg, HWND hwnd, UINT minMsg, UINT maxMsg, bool remove) {
  auto& q = Q();
  const bool unfiltered = hwnd == nullptr && minMsg == 0 && maxMsg == 0;
  for (auto it = q.posted.begin(); it != q.posted.end();) {
    if (it->key != nullptr || it->composed != nullptr) {
      // Input from the keyboard gets its window now: the one that has the keyboard.
      QWidget* target = KeyboardWidget(it->arrivedAt);
      QWidget* top = target != nullptr ? target->window() : nullptr;
      const QVariant after = top != nullptr ? top->property(kKeysAfterProperty) : QVariant();
      // A box takes no key typed before it appeared: typed ahead, a key would answer it unread.
      if (target == nullptr || (after.isValid() && it->inputSeq <= after.value<quint64>())) {
        it = q.posted.erase(it);
        continue;
      }
      HWND window = IsWindowSurface(target) ? WindowOf(target) : nullptr;
      if (window != nullptr) {
        // Its shortcut (a menu's letter) runs first, as it would have when typed; a loop that looks
        // for certain messages only (a long job watching for Escape) takes the key as it is.
        if (unfiltered && it->key != nullptr && it->runShortcuts && it->key->type() == QEvent::KeyPress) {
          Posted input = std::move(*it);
          q.posted.erase(it);
          const QKeyEvent* key = input.key.get();
          NoteTaken(*key, target);
          const QEvent* outer = gReplaying;
          gReplaying = key;
          const bool taken = qt_sendShortcutOverrideEvent(target, key->timestamp(), key->key(), key->modifiers(), key->text(),
                                                          key->isAutoRepeat(), static_cast<ushort>(key->count()));
          gReplaying = outer;
          if (!taken) {
            input.runShortcuts = false;
            q.posted.push_front(std::move(input));
          }
          it = q.posted.begin();
          continue;
        }
        std::vector<KeyMessage> made = SurfaceKeyMessages(window, it->key.get(), it->composed.get());
        if (made.empty()) {
          it = q.posted.erase(it);
          continue;
        }
        if (!MatchesFilter(made.front().msg, hwnd, minMsg, maxMsg)) {
          ++it;
          continue;
        }
        *msg = made.front().msg;
        FillTimeAndPoint(msg);
        if (remove) {
          if (it->key != nullptr && !it->runShortcuts) NoteTaken(*it->key, target);
          // The input becomes the window's messages in its place in the queue.
          it = q.posted.erase(it);
          size_t at = static_cast<size_t>(it - q.posted.begin());
          for (size_t i = 1; i < made.size(); ++i) {
            Posted p;
            p.msg = made[i].msg;
            FillTimeAndPoint(&p.msg);
            p.keyState = true;
            p.ctrl = made[i].ctrl;
            p.shift = made[i].shift;
            p.alt = made[i].alt;
            q.posted.insert(q.posted.begin() + static_cast<std::ptrdiff_t>(at++), std::move(p));
          }
          SetModifierState(made.front().ctrl, made.front().shift, made.front().alt);
          if (made.front().hasText) RememberKeyText(static_cast<UINT>(msg->wParam), made.front().text);
        }
        return true;
      }
      // A control that takes keys itself gets the input when the loop reaches it.
      if (!unfiltered) {
        ++it;
        continue;
      }
      Posted input = std::move(*it);
      q.posted.erase(it);
      GiveInput(input, target);
      it = q.posted.begin();
      continue;
    }
    if (!MatchesFilter(it->msg, hwnd, minMsg, maxMsg)) {
      ++it;
      continue;
    }
    *msg = it->msg;
    if (remove) {
      if (it->keyState) SetModifierState(it->ctrl, it->shift, it->alt);
      if (it->hasText) RememberKeyText(static_cast<UINT>(it->msg.wParam), it->text);
      q.posted.erase(it);
    }
    return true;
  }
  if (q.quitPending && hwnd == nullptr && ((minMsg == 0 && maxMsg == 0) || (minMsg <= WM_QUIT && WM_QUIT <= maxMsg))) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, 0, {0, 0}};
    FillTimeAndPoint(msg);
    if (remove) q.quitPending = false;
    return true;
  }
  for (HWND w : AllWindows()) {
    // Hidden windows keep their update region until they are shown, as on the original system.
    if (w->dirty.isEmpty() || w->destroyed || w->frame == nullptr || !w->frame->isVisible()) continue;
    MSG m{w, WM_PAINT, 0, 0, 0, {0, 0}};
    if (!MatchesFilter(m, hwnd, minMsg, maxMsg)) continue;
    *msg = m;
    FillTimeAndPoint(msg);
    return true;  // WM_PAINT stays until the window is validated
  }
  for (auto& t : Timers()) {
    if (!t->pending) continue;
    MSG m{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), 0, {0, 0}};
    if (!MatchesFilter(m, hwnd, minMsg, maxMsg)) continue;
    *msg = m;
    FillTimeAndPoint(msg);
    if (remove) t->pending = false;
    return true;
  }
  return false;
}

// While a Qt dialog runs its own loop (message box, file dialog, popup menu), the program's
// posted messages, timers and paints still reach their windows, as in a modal loop of the
// original system.
ForeignLoopPump::ForeignLoopPump() {
  timer_ = new QTimer();
  QObject::connect(timer_, &QTimer::timeout, []() {
    MSG m;
    while (TakeMessage(&m, nullptr, 0, 0, true)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  });
  timer_->start(15);
}

ForeignLoopPump::~ForeignLoopPump() {
  timer_->stop();
  delete timer_;
}

void SetModifierState(bool ctrl, bool shift, bool alt) {
  Q().modifiersCtrl = ctrl;
  Q().modifiersShift = shift;
  Q().modifiersAlt = alt;
}

void RememberKeyText(UINT vk, const QString& text) { Q().keyText[vk] = text; }

}  // namespace plat::gui

using namespace plat::gui;

namespace plat::gui {
// Marks a Qt event handler on the stack so widgets are not deleted under it.
void EnterHandler() { ++gHandlerDepth; }
void LeaveHandler() { --gHandlerDepth; }
}  // namespace plat::gui

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  EnsureApplication();
  for (;;) {
    PumpOnce(false);
    if (TakeMessage(msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (plat::testkit::IsScripted() && RunNextDriveLine()) continue;
    // Idle: the settings this program changed since it was last idle reach the disk together.
    FlushProfileWrites();
    PumpOnce(true);
  }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  EnsureApplication();
  PumpOnce(false);
  return TakeMessage(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  EnsureApplication();
  MSG m;
  while (!TakeMessage(&m, nullptr, 0, 0, false)) {
    FlushProfileWrites();
    PumpOnce(true);
  }
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  UINT vk = static_cast<UINT>(msg->wParam);
  auto& q = Q();
  // The characters of the key: the text it typed (the program's bytes of it, several for a
  // character beyond one byte, each its own message in order), else what the key itself makes.
  std::string chars;
  auto it = q.keyText.find(vk);
  if (it != q.keyText.end() && !it->second.isEmpty()) {
    chars = FromQ(it->second);
  } else {
    int ch = -1;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (vk >= 'A' && vk <= 'Z') ch = ctrl ? static_cast<int>(vk - 'A' + 1) : static_cast<int>(shift ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9' && !shift) ch = static_cast<int>(vk);
    else if (vk == VK_SPACE) ch = ' ';
    else if (vk == VK_RETURN) ch = '\r';
    else if (vk == VK_BACK) ch = 8;
    else if (vk == VK_TAB) ch = 9;
    else if (vk == VK_ESCAPE) ch = 27;
    else if (vk == VK_ADD || (vk == VK_OEM_PLUS && shift)) ch = '+';
    else if (vk == VK_OEM_PLUS) ch = '=';
    else if (vk == VK_SUBTRACT || vk == VK_OEM_MINUS) ch = shift && vk == VK_OEM_MINUS ? '_' : '-';
    else if (vk == VK_MULTIPLY || (vk == '8' && shift)) ch = '*';
    if (ch >= 0) chars.push_back(static_cast<char>(ch));
  }
  if (chars.empty()) return FALSE;
  // The characters come next, before any key typed after the one they are made of (the loop has
  // just taken that key, whose modifiers they keep): queued behind keys still waiting, they would
  // be inserted after what those do (a Home typed later, a save).
  const UINT kind = static_cast<UINT>(msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR);
  for (auto byte = chars.rbegin(); byte != chars.rend(); ++byte) {
    MSG m{msg->hwnd, kind, static_cast<WPARAM>(static_cast<unsigned char>(*byte)), msg->lParam, 0, {0, 0}};
    FillTimeAndPoint(&m);
    Posted p;
    p.msg = m;
    p.keyState = true;
    p.ctrl = q.modifiersCtrl;
    p.shift = q.modifiersShift;
    p.alt = q.modifiersAlt;
    q.posted.push_front(std::move(p));
  }
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (msg->hwnd == nullptr || !IsLive(msg->hwnd)) return 0;
  HWND hwnd = msg->hwnd;
  if (msg->message == WM_PAINT) hwnd->beganPaint = false;
  ++gDispatching;
  LRESULT r = SendMessage(hwnd, msg->message, msg->wParam, msg->lParam);
  --gDispatching;
  if (msg->message == WM_PAINT && IsLive(hwnd) && !hwnd->beganPaint) {
    // A procedure that paints without BeginPaint would otherwise be asked again and again.
    hwnd->dirty = QRegion();
    hwnd->erasePending = false;
  }
  return r;
}

void PostQuitMessage(int exitCode) {
  Q().quitPending = true;
  Q().quitCode = exitCode;
}

UINT RegisterWindowMessage(LPCSTR name) {
  if (name == nullptr || *name == '\0') return 0;
  auto& q = Q();
  std::string key = Upper(name);
  auto it = q.registeredByName.find(key);
  if (it != q.registeredByName.end()) return it->second;
  if (q.nextRegistered > 0xFFFF) return 0;
  UINT id = q.nextRegistered++;
  q.registeredByName[key] = id;
  q.registeredById[id] = name;
  return id;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EnsureApplication();
  if (hwnd == HWND_BROADCAST) {
    for (HWND top : TopLevelWindows()) Post(top, msg, wParam, lParam);
    auto it = Q().registeredById.find(msg);
    if (it != Q().registeredById.end()) plat::bus::Broadcast(it->second, wParam, lParam);
    return TRUE;
  }
  if (hwnd != nullptr && !IsLive(hwnd)) return FALSE;
  Post(hwnd, msg, wParam, lParam);
  return TRUE;
}

DWORD GetTickCount() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return static_cast<DWORD>(clock.elapsed() + 1000);
}

short GetKeyState(int virtualKey) {
  auto& q = Q();
  bool down = false;
  switch (virtualKey) {
    case VK_CONTROL: down = q.modifiersCtrl; break;
    case VK_SHIFT: down = q.modifiersShift; break;
    case VK_MENU: down = q.modifiersAlt; break;
    case VK_CAPITAL: return q.capsLock ? 1 : 0;  // the low bit: the lock is on
    case VK_NUMLOCK: return q.numLock ? 1 : 0;
    case VK_LBUTTON: down = (QApplication::mouseButtons() & Qt::LeftButton) != 0; break;
    case VK_RBUTTON: down = (QApplication::mouseButtons() & Qt::RightButton) != 0; break;
    default: break;
  }
  return down ? static_cast<short>(0x8000) : 0;
}

short GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  EnsureApplication();
  if (hwnd != nullptr && !IsLive(hwnd)) return 0;
  auto& timers = Timers();
  TimerRec* rec = nullptr;
  if (hwnd != nullptr) {
    for (auto& t : timers)
      if (t->hwnd == hwnd && t->id == id) rec = t.get();
  } else {
    static UINT_PTR nextId = 0x7F00;
    id = ++nextId;
  }
  if (rec == nullptr) {
    timers.push_back(std::make_unique<TimerRec>());
    rec = timers.back().get();
    rec->hwnd = hwnd;
    rec->id = id;
    rec->timer = new QTimer();
    QTimer* qt = rec->timer;
    QObject::connect(qt, &QTimer::timeout, [rec]() { rec->pending = true; });
  }
  rec->proc = proc;
  rec->pending = false;
  rec->timer->start(static_cast<int>(std::max<UINT>(elapseMs, 10)));
  return hwnd != nullptr ? (id != 0 ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = Timers();
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if ((*it)->hwnd == hwnd && (*it)->id == id) {
      (*it)->timer->stop();
      (*it)->timer->deleteLater();
      timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

namespace plat::gui {
void KillWindowTimers(HWND hwnd) {
  auto& timers = Timers();
  for (auto it = timers.begin(); it != timers.end();) {
    if ((*it)->hwnd == hwnd) {
      (*it)->timer->stop();
      (*it)->timer->deleteLater();
      it = timers.erase(it);
    } else {
      ++it;
    }
  }
}
void DropPostedFor(HWND hwnd) {
  auto& posted = Q().posted;
  posted.erase(std::remove_if(posted.begin(), posted.end(), [hwnd](const Posted& p) { return p.msg.hwnd == hwnd; }),
               posted.end());
}
}  // namespace plat::gui

