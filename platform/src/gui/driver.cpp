// Script driver: after start-up, each time the queue runs empty, the next drive line of the test
// script acts on a window found by class name, as a person at the keyboard and mouse would.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include "gui/gui_internal.h"
#include "platform/testkit.h"
#include "platform/testinput.h"

namespace plat::gui {

namespace {
// Turns drive lines into window messages and key events. RunNextDriveLine takes the whole list
// once, guarded by gTaken, and steps through it with gNext, while RunDriveLine splits a single
// text line itself. Both end in Execute, which looks up the window named by the first argument and
// then sends or posts what the verb calls for. KeyboardKey shares ParseKey with them but takes the
// other road, through Qt's shortcut handling and key events. The modifier state set by a key line
// lasts until the next Execute, or until the list has run out.
bool gTaken = false;
std::vector<plat::testkit::DriveLine> gLines;
size_t gNext = 0;

std::string Joined(const std::string& verb, const std::vector<std::string>& args) {
  std::string s = verb;
  for (const auto& a : args) s += " " + a;
  return s;
}

// Base 0 lets the prefix choose the radix: "16" and "0x10" both give 16, "010" gives 8. The whole
// text must be a number, and errno is cleared first because strtoll sets it on overflow but does
// not reset it. On failure *out keeps its old value.
bool ParseNumber(const std::string& text, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != '\0' || errno != 0) return false;
  *out = v;
  return true;
}

UINT MessageId(const std::string& name) {
  static const std::map<std::string, UINT> known = {
      {"WM_NULL", WM_NULL}, {"WM_CLOSE", WM_CLOSE}, {"WM_QUIT", WM_QUIT}, {"WM_COMMAND", WM_COMMAND},
      {"WM_SYSCOMMAND", WM_SYSCOMMAND}, {"WM_TIMER", WM_TIMER}, {"WM_PAINT", WM_PAINT}, {"WM_SIZE", WM_SIZE},
      {"WM_KEYDOWN", WM_KEYDOWN}, {"WM_KEYUP", WM_KEYUP}, {"WM_CHAR", WM_CHAR}, {"WM_LBUTTONDOWN", WM_LBUTTONDOWN},
      {"WM_LBUTTONUP", WM_LBUTTONUP}, {"WM_RBUTTONDOWN", WM_RBUTTONDOWN}, {"WM_RBUTTONUP", WM_RBUTTONUP},
      {"WM_MOUSEMOVE", WM_MOUSEMOVE}, {"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK}, {"WM_HSCROLL", WM_HSCROLL},
      {"WM_VSCROLL", WM_VSCROLL}, {"WM_MOUSEWHEEL", WM_MOUSEWHEEL}, {"WM_INITMENU", WM_INITMENU},
      {"WM_CONTEXTMENU", WM_CONTEXTMENU}, {"WM_USER", WM_USER}, {"WM_APP", WM_APP}, {"WM_DROPFILES", WM_DROPFILES},
  };
  // A known name in any case comes first, then a plain number such as 0x0111. Whatever is left is
  // taken as the name of a registered message, so a program's own registered messages can be
  // posted by name.
  auto it = known.find(Upper(name));
  if (it != known.end()) return it->second;
  long long n;
  if (ParseNumber(name, &n)) return static_cast<UINT>(n);
  return RegisterWindowMessage(name.c_str());
}

struct KeyStroke { UINT vk = 0; QString text; bool ctrl = false, shift = false, alt = false; };

// Peels modifiers off the front up to the last plus sign that has text on both sides, then reads
// the rest as a key name, a function key or a single character. On false, *out may already hold
// some modifiers.
bool ParseKey(const std::string& written, KeyStroke* out) {
  std::string rest = written;
  for (;;) {
    size_t plus = rest.find('+');
    // A plus at the very start is the key itself, not a separator. "Ctrl++" first splits into Ctrl
    // and "+", and the remaining "+" then stops the loop and becomes VK_ADD.
    if (plus == std::string::npos || plus == 0 || plus + 1 >= rest.size()) break;
    std::string mod = Upper(rest.substr(0, plus));
    if (mod == "CTRL" || mod == "CONTROL") out->ctrl = true;
    else if (mod == "SHIFT") out->shift = true;
    else if (mod == "ALT") out->alt = true;
    else return false;
    rest = rest.substr(plus + 1);
  }
  std::string u = Upper(rest);
  static const std::map<std::string, UINT> names = {
      {"DELETE", VK_DELETE}, {"DEL", VK_DELETE}, {"INSERT", VK_INSERT}, {"INS", VK_INSERT}, {"ESCAPE", VK_ESCAPE},
      {"ESC", VK_ESCAPE}, {"ENTER", VK_RETURN}, {"RETURN", VK_RETURN}, {"TAB", VK_TAB}, {"SPACE", VK_SPACE},
      {"BACKSPACE", VK_BACK}, {"BACK", VK_BACK}, {"HOME", VK_HOME}, {"END", VK_END}, {"PAGEUP", VK_PRIOR},
      {"PGUP", VK_PRIOR}, {"PRIOR", VK_PRIOR}, {"PAGEDOWN", VK_NEXT}, {"PGDN", VK_NEXT}, {"NEXT", VK_NEXT},
      {"LEFT", VK_LEFT}, {"RIGHT", VK_RIGHT}, {"UP", VK_UP}, {"DOWN", VK_DOWN}, {"PLUS", VK_ADD},
      {"MINUS", VK_SUBTRACT}, {"MULTIPLY", VK_MULTIPLY}};
  auto it = names.find(u);
  if (it != names.end()) {
    out->vk = it->second;
    // These three keys type a character, so they carry it as text. The other named keys leave the
    // text empty.
    if (out->vk == VK_ADD) out->text = QStringLiteral("+");
    if (out->vk == VK_SUBTRACT) out->text = QStringLiteral("-");
    if (out->vk == VK_MULTIPLY) out->text = QStringLiteral("*");
    return true;
  }
  // A lone "F" has one character and falls through to the letters below. F1 to F12 lie in one run
  // of key codes, so F5 is VK_F1 + 4.
  if (u.size() >= 2 && u[0] == 'F' && std::isdigit(static_cast<unsigned char>(u[1]))) {
    int n = std::atoi(u.c_str() + 1);
    if (n < 1 || n > 12) return false;
    out->vk = static_cast<UINT>(VK_F1 + n - 1);
    return true;
  }
  if (rest.size() != 1) return false;
  char c = rest[0];
  if (std::isalpha(static_cast<unsigned char>(c))) {
    out->vk = static_cast<UINT>(std::toupper(static_cast<unsigned char>(c)));
    // A capital stands for the shifted key: "A" sets shift and gives the text "A". With Ctrl the
    // case is ignored, so "Ctrl+S" and "Ctrl+s" are the same stroke.
    if (std::isupper(static_cast<unsigned char>(c)) && !out->ctrl) out->shift = true;
    // With Ctrl or Alt held, a letter carries no text, as it is a command and not typing.
    if (!out->ctrl && !out->alt) out->text = QString(QChar(out->shift ? std::toupper(c) : std::tolower(c)));
    return true;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    // The virtual key codes of the digits are their character codes.
    out->vk = static_cast<UINT>(c);
    out->text = QString(QChar(c));
    return true;
  }
  switch (c) {
    case '+': out->vk = VK_ADD; break;
    case '-': out->vk = VK_SUBTRACT; break;
    case '*': out->vk = VK_MULTIPLY; break;
    case '/': out->vk = VK_DIVIDE; break;
    case '.': out->vk = VK_OEM_PERIOD; break;
    case ',': out->vk = VK_OEM_COMMA; break;
    default: return false;
  }
  out->text = QString(QChar(c));
  return true;
}

void PostMouse(HWND w, UINT msg, WPARAM keys, long long x, long long y) {
  Post(w, msg, keys, MAKELPARAM(static_cast<int>(x), static_cast<int>(y)));
}

// Runs one line; false (and a transcript line) when it could not.
bool Execute(const std::string& verb, const std::vector<std::string>& args) {
  std::string line = Joined(verb, args);
  // Lets go of the modifiers a previous key line left down. It comes before every return, so idle
  // lines and lines that fail release them as well.
  SetModifierState(false, false, false);
  if (verb == "idle") return true;
  if (args.empty()) {
    plat::testkit::RecordScript(line, "bad line");
    return false;
  }
  HWND w = FindWindowByClassDeep(args[0]);
  if (w == nullptr) {
    plat::testkit::RecordScript(line, "no window");
    return false;
  }
  if (verb == "click" || verb == "drag" || verb == "key") {
    // A person brings the window to the front before using it.
    HWND top = w;
    while ((top->style & WS_CHILD) && IsLive(top->parent)) top = top->parent;
    SetForegroundWindow(top);
  }
  long long n[4] = {0, 0, 0, 0};
  // Reads count numbers, starting at args[from], into n[0] onwards. It asks for at least that many
  // arguments, so a verb may accept more, as click does with its button word.
  auto numbers = [&](size_t from, size_t count) {
    if (args.size() < from + count) return false;
    for (size_t i = 0; i < count; ++i)
      if (!ParseNumber(args[from + i], &n[i])) return false;
    return true;
  };
  if (verb == "command") {
    if (!numbers(1, 1)) { plat::testkit::RecordScript(line, "bad line"); return false; }
    HWND top = w;
    while ((top->style & WS_CHILD) && IsLive(top->parent)) top = top->parent;
    HMENU menu = GetMenu(top);
    // The program gets the chance to update its menu before the state is read below, as it would
    // when a person opens the menu. Its handler may destroy the window, hence the IsLive tests
    // that follow.
    if (menu != nullptr) SendMessage(w, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    // The value -1 stands for no menu or no such item. The command is then sent all the same; an
    // item that is found grey or disabled is what stops it.
    UINT state = menu != nullptr && IsLive(w) ? GetMenuState(menu, static_cast<UINT>(n[0]), MF_BYCOMMAND) : static_cast<UINT>(-1);
    if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) {
      plat::testkit::RecordScript(line, "grayed");  // a person cannot choose a grey item
      return false;
    }
    if (IsLive(w)) SendMessage(w, WM_COMMAND, MAKEWPARAM(static_cast<int>(n[0]), 0), 0);
    return true;
  }
  if (verb == "post") {
    long long wp = 0, lp = 0;
    if (args.size() != 4 || !ParseNumber(args[2], &wp) || !ParseNumber(args[3], &lp)) { plat::testkit::RecordScript(line, "bad line"); return false; }
    UINT msg = MessageId(args[1]);
    PostMessage(w, msg, static_cast<WPARAM>(wp), static_cast<LPARAM>(lp));
    return true;
  }
  if (verb == "click") {
    if (!numbers(1, 2)) { plat::testkit::RecordScript(line, "bad line"); return false; }
    std::string how = args.size() > 3 ? args[3] : "left";
    // The pointer arrives before the button goes down, so a program that tracks the mouse knows
    // the position. Any word other than "right" or "double" gives a plain left click.
    PostMouse(w, WM_MOUSEMOVE, 0, n[0], n[1]);
    if (how == "right") {
      PostMouse(w, WM_RBUTTONDOWN, MK_RBUTTON, n[0], n[1]);
      PostMouse(w, WM_RBUTTONUP, 0, n[0], n[1]);
    } else {
      PostMouse(w, WM_LBUTTONDOWN, MK_LBUTTON, n[0], n[1]);
      PostMouse(w, WM_LBUTTONUP, 0, n[0], n[1]);
      if (how == "double") {
        // Windows of classes with CS_DBLCLKS hear a double-click message as the second press;
        // others hear a second ordinary press.
        const ClassInfo* ci = FindClass(w->className);
        bool dbl = ci != nullptr && (ci->wc.style & CS_DBLCLKS);
        PostMouse(w, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, n[0], n[1]);
        PostMouse(w, WM_LBUTTONUP, 0, n[0], n[1]);
      }
    }
    return true;
  }
  if (verb == "drag") {
    if (!numbers(1, 4)) { plat::testkit::RecordScript(line, "bad line"); return false; }
    PostMouse(w, WM_MOUSEMOVE, 0, n[0], n[1]);
    PostMouse(w, WM_LBUTTONDOWN, MK_LBUTTON, n[0], n[1]);
    // Four equal moves with the button held, the last exactly on the end point. A drag from (0, 0)
    // to (100, 40) passes (25, 10), (50, 20), (75, 30) and (100, 40).
    for (int step = 1; step <= 4; ++step)
      PostMouse(w, WM_MOUSEMOVE, MK_LBUTTON, n[0] + (n[2] - n[0]) * step / 4, n[1] + (n[3] - n[1]) * step / 4);
    PostMouse(w, WM_LBUTTONUP, 0, n[2], n[3]);
    return true;
  }
  if (verb == "key") {
    KeyStroke k;
    if (args.size() != 2 || !ParseKey(args[1], &k)) { plat::testkit::RecordScript(line, "bad key"); return false; }
    // The modifiers stay down until the next drive line, so that the loop sees them while it
    // translates accelerators and characters.
    SetModifierState(k.ctrl, k.shift, k.alt);
    // Keys pressed with Alt, and F10 on its own, arrive as system key messages.
    bool alt = k.alt || k.vk == VK_F10;
    PostKey(w, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, k.vk, 1, &k.text);
    // The value holds a repeat count of 1 with the top two bits set, which mark a key that was
    // down and is now being released.
    PostKey(w, alt ? WM_SYSKEYUP : WM_KEYUP, k.vk, static_cast<LPARAM>(0xC0000001u));
    return true;
  }
  if (verb == "grab") {
    if (args.size() != 2) { plat::testkit::RecordScript(line, "bad line"); return false; }
    const QImage image = BackingCopy(w);
    if (image.isNull() || !image.save(ToQ(args[1]), "PNG")) {
      plat::testkit::RecordScript(line, "not saved");
      return false;
    }
    return true;
  }
  if (verb == "close") {
    // Goes through the system command, so a program that handles SC_CLOSE itself sees it.
    SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  plat::testkit::RecordScript(line, "bad line");
  return false;
}
}  // namespace

// True means a line was used up, even one that failed; false means none are left. gNext moves on
// before Execute runs, so a nested call from a message handler takes the following line and not
// the same one again.
bool RunNextDriveLine() {
  if (!gTaken) {
    gTaken = true;
    gLines = plat::testkit::TakeDriveLines();
  }
  if (gNext >= gLines.size()) {
    SetModifierState(false, false, false);
    return false;
  }
  const auto& line = gLines[gNext++];
  Execute(line.verb, line.args);
  return true;
}

// Splits at white space, so no argument can contain a blank. The verb is put in lower case while
// the arguments stay as written.
bool RunDriveLine(const char* text) {
  if (text == nullptr) return false;
  EnsureApplication();
  std::istringstream in(text);
  std::string verb, word;
  in >> verb;
  std::vector<std::string> args;
  while (in >> word) args.push_back(word);
  for (char& c : verb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Execute(verb, args);
}

}  // namespace plat::gui

// Qt's own route of a key through the shortcuts, as its test library takes it: true when a shortcut
// took the key.
bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods, const QString& text,
                                  bool autorep, ushort count);

namespace plat::testkit {

bool KeyboardKey(HWND window, const std::string& key) {
  using namespace plat::gui;
  KeyStroke k;
  if (!IsLive(window) || window->frame == nullptr || !ParseKey(key, &k)) return false;
  int qtKey = 0;
  // Looks the key up backwards: each candidate is turned into its virtual key and compared.
  // Letters, digits and function keys are computed below, and a key that nothing maps leaves 0,
  // which fails.
  for (int candidate : {Qt::Key_Backspace, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space, Qt::Key_PageUp,
                        Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down,
                        Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Period, Qt::Key_Comma})
    if (VirtualKeyFromQt(candidate, Qt::NoModifier) == k.vk) qtKey = candidate;
  if ((k.vk >= 'A' && k.vk <= 'Z') || (k.vk >= '0' && k.vk <= '9')) qtKey = static_cast<int>(k.vk);
  if (k.vk >= VK_F1 && k.vk <= VK_F12) qtKey = Qt::Key_F1 + static_cast<int>(k.vk - VK_F1);
  if (qtKey == 0) return false;
  Qt::KeyboardModifiers mods;
  if (k.ctrl) mods |= Qt::ControlModifier;
  if (k.shift) mods |= Qt::ShiftModifier;
  if (k.alt) mods |= Qt::AltModifier;
  QWidget* top = window->frame->window();
  // The key goes to the window in front, as the window system's keys do.
  if (QApplication::activeWindow() != top) {
    top->activateWindow();
    QApplication::setActiveWindow(top);
    QCoreApplication::processEvents();
  }
  // The event handlers may delete the focused widget, so it is held in a QPointer and tested again
  // before each further event.
  QPointer<QWidget> target = top->focusWidget() != nullptr ? top->focusWidget() : top;
  if (!qt_sendShortcutOverrideEvent(target, 0, qtKey, mods, k.text, false, 1)) {
    if (target != nullptr) {
      QKeyEvent press(QEvent::KeyPress, qtKey, mods, k.text);
      QApplication::sendEvent(target, &press);
    }
    if (target != nullptr) {
      QKeyEvent release(QEvent::KeyRelease, qtKey, mods, k.text);
      QApplication::sendEvent(target, &release);
    }
  }
  // The modifiers are let go before the program has handled the key, as a quick hand does.
  for (auto [held, modifier] : {std::pair{Qt::Key_Control, Qt::ControlModifier}, std::pair{Qt::Key_Shift, Qt::ShiftModifier},
                                std::pair{Qt::Key_Alt, Qt::AltModifier}}) {
    if (!(mods & modifier) || target == nullptr) continue;
    // The modifier is taken out before its own release event is built. For Ctrl+Shift, the release
    // of Ctrl still shows Shift as held, and the release of Shift shows nothing held.
    mods &= ~modifier;
    QKeyEvent release(QEvent::KeyRelease, held, mods);
    QApplication::sendEvent(target, &release);
  }
  QCoreApplication::processEvents();
  return true;
}

}  // namespace plat::testkit
