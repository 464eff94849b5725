// Bootstrap, text conversion, the process's message queue, timers and registered messages.
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QKeyEvent>
#include <QPointer>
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
  // A key for a control that takes keys itself (a text editing component), held back behind the
  // keys before it and given to the control when the loop reaches it; its window: the top-level
  // widget it was typed into.
  std::shared_ptr<QKeyEvent> heldKey;
  QPointer<QWidget> heldFor;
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
};

// While a held-back key is given to its window, the key messages it makes go where it stood, before
// the keys typed after it.
const QKeyEvent* gReplaying = nullptr;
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

// Whether keys typed into a top-level window wait in the queue (its windows' key messages and
// the keys held back for its controls).
bool KeysWaitingIn(const QWidget* top) {
  for (const Posted& p : Q().posted) {
    if (p.heldKey != nullptr) {
      if (p.heldFor == top) return true;
      continue;
    }
    if (!p.keyState || !IsLive(p.msg.hwnd) || p.msg.hwnd->frame == nullptr) continue;
    if (p.msg.hwnd->frame->window() == top) return true;
  }
  return false;
}

// Keys typed while the program is busy keep their order. Those for the layer's windows wait in the
// queue as messages; a control that takes keys itself (the text views' editing component, a line
// edit) would act on a key at once, before the keys typed into the same window ahead of it. Such a
// key is held back in the queue behind them and given to the control when the loop reaches it; so
// is a shortcut (its override is claimed, so that it comes as a key press). Keys of other windows (a
// message box put up meanwhile) are not held.
class KeyOrder : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    if (!object->isWidgetType() || event == gReplaying || gDispatching > 0 || IsWindowSurface(object)) return false;
    // The shortcuts of a key given back run as the window system's would.
    if (type == QEvent::ShortcutOverride && gReplaying != nullptr) return false;
    auto* widget = static_cast<QWidget*>(object);
    QWidget* top = widget->window();
    if (QApplication::activePopupWidget() != nullptr || !KeysWaitingIn(top)) return false;
    if (type == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    Posted p;
    p.msg = MSG{nullptr, WM_NULL, 0, 0, 0, {0, 0}};
    p.heldKey.reset(static_cast<QKeyEvent*>(event)->clone());
    p.heldFor = top;
    Q().posted.push_back(std::move(p));
    return true;
  }
};

}  // namespace

}  // namespace plat::gui

bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods, const QString& text,
                                  bool autorep, ushort count);

namespace plat::gui {
namespace {

// A held-back key reaches the window's keyboard as it is now (an earlier key may have moved the
// focus): a shortcut first, as from the window system, then the widget with the focus.
void ReplayHeldKey(const Posted& held) {
  QWidget* top = held.heldFor;
  if (top == nullptr) return;
  QWidget* target = top->focusWidget() != nullptr ? top->focusWidget() : top;
  QPointer<QWidget> alive = target;
  QKeyEvent* key = held.heldKey.get();
  const QKeyEvent* outer = gReplaying;
  const size_t outerInsert = gReplayInsert;
  gReplaying = key;
  gReplayInsert = 0;
  bool taken = false;
  if (key->type() == QEvent::KeyPress)
    taken = qt_sendShortcutOverrideEvent(target, key->timestamp(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                                         static_cast<ushort>(key->count()));
  if (!taken && alive != nullptr) QApplication::sendEvent(alive, key);
  gReplaying = outer;
  gReplayInsert = outerInsert;
}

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
  if (QGuiApplication::platformName() == QLatin1String("xcb")) qApp->installEventFilter(new LockKeyWatch(qApp));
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
  // Keys held back for controls go to them once everything before them has been taken.
  const bool unfiltered = hwnd == nullptr && minMsg == 0 && maxMsg == 0;
  while (unfiltered && !q.posted.empty() && q.posted.front().heldKey != nullptr) {
    Posted held = std::move(q.posted.front());
    q.posted.pop_front();
    ReplayHeldKey(held);
  }
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (it->heldKey != nullptr) continue;
    if (!MatchesFilter(it->msg, hwnd, minMsg, maxMsg)) continue;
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
  int ch = -1;
  auto it = q.keyText.find(vk);
  if (it != q.keyText.end() && it->second.size() == 1) {
    // The character as the code page's byte ('?' where it has none), as a window of 8-bit text gets it.
    std::string s = To1252(it->second);
    ch = static_cast<unsigned char>(s[0]);
  } else {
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
  }
  if (ch < 0) return FALSE;
  // The character comes next, before any key typed after the one it is made of (the loop has just
  // taken that key, whose modifiers it keeps): queued behind keys still waiting, it would be
  // inserted after what they do (a Home typed later, a save).
  MSG m{msg->hwnd, static_cast<UINT>(msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR), static_cast<WPARAM>(ch), msg->lParam, 0, {0, 0}};
  FillTimeAndPoint(&m);
  Posted p;
  p.msg = m;
  p.keyState = true;
  p.ctrl = q.modifiersCtrl;
  p.shift = q.modifiersShift;
  p.alt = q.modifiersAlt;
  q.posted.push_front(std::move(p));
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
