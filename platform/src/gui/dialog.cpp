// The dialog manager: dialogs made from templates in dialog units, modal and modeless, the
// default push button and Esc handling, the dialog-item helpers, and scripted answers.
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include "gui/gui_internal.h"
#include "platform/testkit.h"

namespace plat::gui {

namespace {
// Matches on an upper-cased substring, so "Courier New" picks the mono face. A missing or
// unrecognised face keeps the sans one, and a size of zero or less becomes 8.
QFont DialogFont(const plat::res::DialogDef* def) {
  QString face = QStringLiteral("Liberation Sans");
  int size = def->fontSize > 0 ? def->fontSize : 8;
  if (def->fontFace != nullptr) {
    std::string f = Upper(def->fontFace);
    if (f.find("COURIER") != std::string::npos || f.find("FIXEDSYS") != std::string::npos) face = QStringLiteral("Liberation Mono");
    else if (f.find("TIMES") != std::string::npos) face = QStringLiteral("Liberation Serif");
  }
  QFont font(face);
  font.setPointSize(size);
  return font;
}

// Horizontal units are quarters of baseX and vertical units eighths of baseY, so both must be set
// before this is called. Multiplying first keeps the fraction until the last step: with baseX 7,
// 50 units give 350 / 4 = 87 pixels.
QRect ToPixels(HWND dlg, int x, int y, int cx, int cy) {
  return QRect(x * dlg->baseX / 4, y * dlg->baseY / 8, cx * dlg->baseX / 4, cy * dlg->baseY / 8);
}

// The dialog's own procedure sees each message first. Only when it answers zero does DefDlgProc
// get its turn.
LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  INT_PTR r = hwnd->dlgProc ? hwnd->dlgProc(hwnd, msg, w, l) : FALSE;
  // The procedure may have destroyed the window, after which none of its fields may be read.
  if (!IsLive(hwnd)) return r;
  // For this message the return value is itself the answer: CreateFromTemplate reads it to decide
  // whether to set the first focus.
  if (msg == WM_INITDIALOG) return r;
  if (r) {
    // The result here is a brush for the control's colours, so it is passed back as it is.
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) return r;
    // Nonzero only means "handled" for the remaining messages; the value the sender gets is the
    // one stored in msgResult.
    return hwnd->msgResult;
  }
  return DefDlgProc(hwnd, msg, w, l);
}

HWND ItemHandle(HWND dlg, int id) { return GetDlgItem(dlg, id); }

// An edit control that the dialog itself gives the focus (its first focus, Tab, WM_NEXTDLGCTL)
// shows its whole text selected, so that typing replaces the text it starts with.
void SelectWholeEditText(HWND control) {
  if (IsLive(control) && control->kind == Kind::Edit) SendMessage(control, EM_SETSEL, 0, -1);
}

void FocusDialogControl(HWND control) {
  SetFocus(control);
  SelectWholeEditText(control);
}

// Looks at direct children only, in AllWindows order, and gives null when the dialog has no
// enabled tab stop.
HWND FirstTabStop(HWND dlg) {
  for (HWND w : AllWindows())
    if (w->parent == dlg && (w->style & WS_CHILD) && (w->style & WS_TABSTOP) && !(w->style & WS_DISABLED)) return w;
  return nullptr;
}

// Visits each button rather than just the new default, so the old one loses its look in the same
// pass. Call it after any change to defaultId. Buttons whose widget is not a QPushButton are
// passed over by the cast.
void UpdateDefaultLook(HWND dlg) {
  for (HWND w : AllWindows()) {
    if (w->parent != dlg || w->kind != Kind::Button) continue;
    if (auto* pb = qobject_cast<QPushButton*>(w->frame.data())) pb->setDefault(w->id == dlg->defaultId);
  }
}

// Where a dialog window of the given size opens: centred over its owner's window when the owner
// shows, else over the screen, and always wholly on the screen (a dialog's template position is
// no place on this desktop; the code that wants a dialog elsewhere moves it after creation).
QPoint DialogPlace(HWND owner, const QSize& size) {
  QWidget* ownerWindow = IsLive(owner) && owner->frame != nullptr ? owner->frame->window() : nullptr;
  QScreen* screen = ownerWindow != nullptr && ownerWindow->screen() != nullptr ? ownerWindow->screen() : QGuiApplication::primaryScreen();
  const QRect desk = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // A hidden or minimised owner gives no useful rectangle to centre on, so the desktop area is
  // used then.
  const bool ownerShows = ownerWindow != nullptr && ownerWindow->isVisible() && !ownerWindow->isMinimized();
  const QRect area = ownerShows ? ownerWindow->frameGeometry() : desk;
  QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2);
  // QRect::right() is left + width - 1, hence the + 1: on a desk from 0 to 1023 a dialog 300 wide
  // may start at 724 at most. The inner max keeps the upper bound from falling below the lower
  // one, which std::clamp requires; a dialog wider than the desk is put at its left edge.
  at.setX(std::clamp(at.x(), desk.left(), std::max(desk.left(), desk.right() + 1 - size.width())));
  at.setY(std::clamp(at.y(), desk.top(), std::max(desk.top(), desk.bottom() + 1 - size.height())));
  return at;
}

// Builds the window hidden: first the font and base units, then the frame, then the controls, and
// last WM_INITDIALOG, so the dialog procedure finds its controls in place. Showing it is left to
// the callers. Returns null when the dialog is destroyed during its own initialisation.
HWND CreateFromTemplate(const plat::res::DialogDef* def, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  EnsureApplication();
  if (owner != nullptr && !IsLive(owner)) owner = nullptr;
  HWND dlg = NewWindow();
  dlg->kind = Kind::Dialog;
  dlg->className = "#32770";
  dlg->templateName = def->name ? def->name : "";
  dlg->dlgProc = proc;
  dlg->proc = DialogWindowProc;
  // Kept hidden while it is built; CreateDialogParam looks at the template's own style to learn
  // whether to show it.
  dlg->style = def->style & ~static_cast<DWORD>(WS_VISIBLE);
  // A child template without a live owner becomes a top-level dialog, and the style bit is cleared
  // to match, because IsDialogMessage uses that bit to decide where to stop climbing.
  bool child = (def->style & WS_CHILD) != 0 && owner != nullptr;
  if (!child) dlg->style &= ~static_cast<DWORD>(WS_CHILD);
  dlg->parent = owner;
  dlg->modal = modal;
  dlg->background = GetSysColorBrush(COLOR_BTNFACE);
  dlg->text = def->caption ? def->caption : "";
  NoteWindowCreated(dlg);
  QFont font = DialogFont(def);
  QImage probe = MetricsProbe();
  QFontMetrics fm(font, &probe);
  int alphabet = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The sample has 52 letters, so width / 26 is twice the average width, and adding 1 before
  // halving rounds it: 390 / 26 = 15, then 16 / 2 = 8. The lower bound of 1 keeps the units from
  // collapsing to zero.
  dlg->baseX = std::max(1, (alphabet / 26 + 1) / 2);
  dlg->baseY = std::max(1, fm.height());
  QWidget* parentWidget = child ? owner->client.data() : (owner ? owner->frame->window() : nullptr);
  BuildFrame(dlg, parentWidget, !child);
  dlg->frame->setWindowTitle(ToQ(dlg->text));
  dlg->frame->setFont(font);
  QRect px = ToPixels(dlg, def->x, def->y, def->cx, def->cy);
  QPoint at = px.topLeft();
  if (!child) at = DialogPlace(owner, px.size());
  dlg->frame->setGeometry(QRect(at, px.size()));
  if (!child) dlg->frame->setFixedSize(px.size());
  LayoutFrame(dlg);
  EnsureBacking(dlg);
  // Stands unless a control in the template is a default push button; if several are, the last one
  // wins.
  dlg->defaultId = IDOK;
  for (int i = 0; i < def->count; ++i) {
    const auto& c = def->controls[i];
    Kind kind;
    // An entry of an unknown class is left out and the rest of the dialog is still built.
    if (!IsControlClass(c.className, &kind)) continue;
    // WS_CHILD is forced on because GetDlgItem and the tab-stop searches ignore windows without
    // it.
    HWND h = CreateControl(kind, c.className, c.text ? c.text : "", c.style | WS_CHILD, c.exStyle, ToPixels(dlg, c.x, c.y, c.cx, c.cy), dlg, c.id);
    if (h != nullptr && kind == Kind::Button && (c.style & 0x0F) == BS_DEFPUSHBUTTON) dlg->defaultId = c.id;
  }
  UpdateDefaultLook(dlg);
  dlg->createDone = true;
  dlg->lastClientSize = dlg->client->size();
  HWND first = FirstTabStop(dlg);
  // A nonzero answer asks for the focus to go to the first tab stop; zero means the dialog has
  // dealt with it. Both handles are tested again since the handler may have destroyed either.
  if (dlg->dlgProc != nullptr && SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsLive(dlg) && IsLive(first))
    SetFocus(first);
  // The first focus, whether the dialog set it or left it to us, selects an edit's whole text.
  HWND focus = GetFocus();
  if (IsLive(dlg) && IsLive(focus) && focus->parent == dlg) SelectWholeEditText(focus);
  return IsLive(dlg) ? dlg : nullptr;
}

// Shared by the Esc key, WM_CLOSE and the scripted default. It only sends the IDCANCEL command,
// with a null handle if there is no such control; ending the dialog is up to its procedure.
void PressEscape(HWND dlg) {
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(ItemHandle(dlg, IDCANCEL)));
}

// Plays one scripted step through the same messages and notifications a person's input would
// cause. Unknown verbs do nothing. Handlers may destroy the item, so it is tested again after each
// call that can run them.
void RunAction(HWND dlg, const plat::testkit::DialogAction& a) {
  HWND item = GetDlgItem(dlg, a.id);
  if (a.verb == "set") {
    if (item == nullptr) return;
    SetWindowText(item, a.arg.c_str());
    // Typing would mark the text as modified, so a scripted entry does too.
    if (IsLive(item) && (item->kind == Kind::Edit || item->kind == Kind::RichEdit)) item->editModified = true;
    if (IsLive(item) && item->kind == Kind::ComboBox) Notify(item, CBN_EDITCHANGE);
  } else if (a.verb == "setw") {
    if (item == nullptr) return;
    SetWidgetTextWide(item, ToQ(a.arg));
    if (IsLive(item) && (item->kind == Kind::Edit || item->kind == Kind::RichEdit)) item->editModified = true;
  } else if (a.verb == "check") {
    if (item == nullptr || item->kind != Kind::Button) return;
    int want = std::atoi(a.arg.c_str()) != 0 ? BST_CHECKED : BST_UNCHECKED;
    // Already in the wanted state: a click here would turn an automatic box the wrong way.
    if (item->checkState == want) return;
    DWORD type = item->style & 0x0F;
    // A person changes a box by clicking it: automatic boxes turn themselves (radio buttons clear
    // their group); for the others the dialog hears BN_CLICKED and sets the check itself.
    if (type == BS_AUTOCHECKBOX || (type == BS_AUTORADIOBUTTON && want == BST_CHECKED)) {
      SendMessage(item, BM_CLICK, 0, 0);
      return;
    }
    // Two automatic types skip the notification and are set directly: a radio button to be
    // cleared, which a click cannot do, and a three-state box, where one click may land on another
    // state.
    if (type != BS_AUTORADIOBUTTON && type != BS_AUTO3STATE) Notify(item, BN_CLICKED);
    // The BN_CLICKED handler may have set the check already; this covers a dialog that did not.
    if (IsLive(item) && item->checkState != want) SendMessage(item, BM_SETCHECK, static_cast<WPARAM>(want), 0);
  } else if (a.verb == "select") {
    if (item == nullptr) return;
    int index = std::atoi(a.arg.c_str());
    if (item->kind == Kind::ListBox) {
      // Setting the selection by message does not notify the parent, so the change notification is
      // sent separately, after the new selection is in place.
      SendMessage(item, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
      Notify(item, LBN_SELCHANGE);
    } else if (item->kind == Kind::ComboBox) {
      SendMessage(item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      Notify(item, CBN_SELCHANGE);
    }
  } else if (a.verb == "press") {
    if (item != nullptr && item->kind == Kind::Button) {
      // A disabled button ignores the press, as it would a person's.
      if (IsWindowEnabled(item)) SendMessage(item, BM_CLICK, 0, 0);
    } else if (a.id == IDOK || a.id == IDCANCEL) {
      // OK and Cancel work even without a button of that id, as Enter and Esc do; lParam is then
      // null.
      SendMessage(dlg, WM_COMMAND, MAKEWPARAM(a.id, BN_CLICKED), 0);
    }
  }
}
}  // namespace

}  // namespace plat::gui

using namespace plat::gui;

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const plat::res::DialogDef* def = plat::res::FindDialog(templateName);
  if (def == nullptr) return -1;
  return DialogBoxIndirectParam(instance, def, owner, proc, param);
}

// Runs a modal dialog to its end, either from scripted answers or from a nested message loop, and
// then destroys it. Returns -1 for a null template or a dialog that did not survive its
// initialisation.
INT_PTR DialogBoxIndirectParam(HINSTANCE, const plat::res::DialogDef* def, HWND owner, DLGPROC proc, LPARAM param) {
  if (def == nullptr) return -1;
  std::string name = def->name ? def->name : "";
  HWND dlg = CreateFromTemplate(def, owner, proc, param, true);
  if (dlg == nullptr) return -1;
  INT_PTR result = 0;
  if (plat::testkit::IsScripted()) {
    bool byDefault = false;
    // A dialog that ended itself in WM_INITDIALOG asks for no scripted answer, but its result is
    // still recorded.
    if (!dlg->dialogEnded) {
      std::optional<std::vector<plat::testkit::DialogAction>> actions = plat::testkit::AnswerDialog(name);
      if (actions) {
        for (const auto& a : *actions) {
          // Any action may end or destroy the dialog; the actions left over are then dropped.
          if (!IsLive(dlg) || dlg->dialogEnded) break;
          RunAction(dlg, a);
        }
      }
      if (IsLive(dlg) && !dlg->dialogEnded) {
        // The script left the dialog open, or had no answer for it. Esc is tried first so that the
        // dialog's own cancel code runs; if that does not end it, EndDialog is called directly, so
        // a scripted run does not wait here.
        byDefault = true;
        PressEscape(dlg);
      }
      if (IsLive(dlg) && !dlg->dialogEnded) EndDialog(dlg, IDCANCEL);
    }
    result = dlg->dialogResult;
    plat::testkit::RecordDialog(name, std::to_string(result), byDefault);
  } else {
    // The other windows take no input meanwhile (the owner's widgets hold the dialog, so the
    // owner is blocked by modality rather than disabled).
    dlg->frame->setWindowModality(Qt::ApplicationModal);
    ShowWindow(dlg, SW_SHOW);
    MSG msg;
    while (IsLive(dlg) && !dlg->dialogEnded) {
      if (!GetMessage(&msg, nullptr, 0, 0)) {
        // WM_QUIT was meant for the program's outer loop, but this loop has just taken it. It is
        // posted again with the same exit code so that the outer loop stops as well.
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      // Messages for windows outside the dialog are dispatched here, since no other loop runs
      // while this one does.
      if (!IsDialogMessage(dlg, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
    // Leaving the loop without EndDialog, by WM_QUIT for instance, counts as Cancel.
    result = dlg->dialogEnded ? dlg->dialogResult : IDCANCEL;
  }
  DestroyWindow(dlg);
  if (IsLive(owner)) SetForegroundWindow(owner);
  return result;
}

// Returns as soon as the dialog is created. The caller's message loop has to pass messages to
// IsDialogMessage for Tab, Enter and Esc to work.
HWND CreateDialogParam(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const plat::res::DialogDef* def = plat::res::FindDialog(templateName);
  if (def == nullptr) return nullptr;
  HWND dlg = CreateFromTemplate(def, owner, proc, param, false);
  if (dlg != nullptr && (def->style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOW);
  return dlg;
}

// Only marks the dialog as ended, stores the result and hides it. DialogBoxIndirectParam destroys
// it once its loop sees the mark, so a handler can still use the handle after this call; a
// modeless dialog needs its own DestroyWindow.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!IsLive(dialog) || dialog->kind != Kind::Dialog) return FALSE;
  dialog->dialogEnded = true;
  dialog->dialogResult = result;
  if (dialog->frame) dialog->frame->hide();
  Post(dialog, WM_NULL, 0, 0);  // wakes the dialog's loop when this runs from a Qt event
  return TRUE;
}

// TRUE means the message has been used up, by a dialog key or by the dispatch at the end, so the
// caller must not dispatch it again.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!IsLive(dialog) || msg == nullptr || !IsLive(msg->hwnd)) return FALSE;
  HWND w = msg->hwnd;
  bool inside = false;
  // Climbs from the target through child windows only. A popup owned by the dialog has it as
  // parent but stops the climb, so its messages are not taken as the dialog's.
  for (HWND p = w; IsLive(p); p = p->parent) {
    if (p == dialog) { inside = true; break; }
    if (!(p->style & WS_CHILD)) break;
  }
  if (!inside) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN: {
        // Asked by message rather than read from defaultId, so the dialog procedure can give an
        // answer of its own.
        LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
        int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        HWND button = GetDlgItem(dialog, id);
        // A disabled default button makes Enter do nothing, while an id with no control still
        // sends its command.
        if (button == nullptr || IsWindowEnabled(button))
          SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      case VK_ESCAPE:
        PressEscape(dialog);
        return TRUE;
      // With Shift, Ctrl or Alt held, F1 leaves the switch and is dispatched like an ordinary key.
      case VK_F1: {
        // The help key asks the dialog for help on the control that has the focus.
        if ((GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000)) break;
        HWND focus = GetFocus();
        bool ours = false;
        for (HWND p = focus; IsLive(p) && !ours; p = (p->style & WS_CHILD) ? p->parent : nullptr) ours = p == dialog;
        // With the focus outside this dialog, help is asked for the dialog itself, which gives
        // control id 0 below.
        if (!ours) focus = dialog;
        // A control inside a control (the edit of a combo box) answers as its dialog's control.
        while (IsLive(focus) && focus != dialog && focus->parent != dialog) focus = focus->parent;
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = focus == dialog ? 0 : GetDlgCtrlID(focus);
        info.hItemHandle = focus;
        GetCursorPos(&info.MousePos);
        SendMessage(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        return TRUE;
      }
      case VK_TAB: {
        HWND next = GetNextDlgTabItem(dialog, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        if (next != nullptr) FocusDialogControl(next);
        return TRUE;
      }
      default:
        break;
    }
  }
  // 27 is Esc. The characters of these three keys are swallowed so that no control receives them
  // as text.
  if (msg->message == WM_CHAR && (msg->wParam == '\r' || msg->wParam == 27 || msg->wParam == '\t')) return TRUE;
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

// Finds direct children only, so a control nested in another control is not found. With duplicate
// ids the first in AllWindows order is returned.
HWND GetDlgItem(HWND dialog, int id) {
  if (!IsLive(dialog)) return nullptr;
  for (HWND w : AllWindows())
    if (w->parent == dialog && (w->style & WS_CHILD) && w->id == id && !w->destroyed) return w;
  return nullptr;
}

int GetDlgCtrlID(HWND control) { return IsLive(control) ? control->id : 0; }

int DlgDirList(HWND dialog, LPSTR pathSpec, int listId, int staticId, UINT /*fileType*/) {
  if (pathSpec == nullptr) return 0;
  QString path = ToQ(pathSpec);
  int cut = path.lastIndexOf(QLatin1Char('/'));
  QString folder = cut >= 0 ? path.left(cut) : QStringLiteral(".");
  QString pattern = cut >= 0 ? path.mid(cut + 1) : path;
  if (pattern.isEmpty()) pattern = QStringLiteral("*");
  QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
  if (!dir.exists()) return 0;
  // Name filters match without regard to case, as on the file systems the libraries come from.
  QStringList names = dir.entryList(QStringList{pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  HWND list = GetDlgItem(dialog, listId);
  if (list != nullptr) {
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const QString& name : names) {
      // Held in a named string because the message carries only a pointer, which must stay valid
      // until SendMessage returns.
      const std::string bytes = FromQ(name);
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(bytes.c_str()));
    }
  }
  if (staticId != 0) SetDlgItemText(dialog, staticId, FromQ(dir.absolutePath()).c_str());
  return 1;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) {
    // The caller then reads an empty string instead of whatever the buffer held before.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowText(item, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // Room enough for the longest result, "-2147483648", which takes 12 bytes with its terminator.
  char text[16];
  if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemText(dialog, id, text);
}

// Accepts a whole number with blanks around it and nothing else: "12a" fails. Failure returns 0,
// so only the translated flag tells it from a real 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) return 0;
  std::string text(static_cast<size_t>(std::max(GetWindowTextLength(item), 0)) + 1, '\0');
  GetWindowText(item, text.data(), static_cast<int>(text.size()));
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  // In unsigned mode the minus is left in place, and the digit test on the next line rejects it.
  if (*p == '-' && isSigned) { negative = true; ++p; }
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<unsigned>(*p - '0');
    // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
    // cannot overflow 64 bits, however long the text.
    if (v > 0xFFFFFFFFull) return 0;
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0') return 0;
  if (isSigned) {
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if ((!negative && v > static_cast<unsigned long long>(INT_MAX)) || (negative && v > static_cast<unsigned long long>(INT_MAX) + 1)) return 0;
    // Negated in 64 bits, because the magnitude 2147483648 does not fit an int.
    long long s = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    if (translated) *translated = TRUE;
    return static_cast<UINT>(static_cast<int>(s));
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) return FALSE;
  SendMessage(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

// Both ends of the range are included and ids without a control are skipped. A checkId outside the
// range clears the whole group.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  if (!IsLive(dialog)) return FALSE;
  for (int id = firstId; id <= lastId; ++id) {
    HWND item = GetDlgItem(dialog, id);
    if (item != nullptr) SendMessage(item, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!IsLive(dialog)) return 0;
  switch (msg) {
    case WM_CLOSE:
      // Closing becomes an IDCANCEL command, so the dialog procedure decides whether the dialog
      // really goes away.
      PressEscape(dialog);
      return 0;
    case WM_NEXTDLGCTL: {
      // lParam's low word set: wParam is the control to focus; else 0 the next, 1 the previous.
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (IsLive(target)) FocusDialogControl(target);
      return 0;
    }
    case DM_GETDEFID:
      // The flag in the high word tells the caller that the low word holds a real id; without it
      // IsDialogMessage falls back to IDOK.
      return MAKELONG(dialog->defaultId, DC_HASDEFID);
    case DM_SETDEFID:
      dialog->defaultId = static_cast<int>(wParam);
      UpdateDefaultLook(dialog);
      return TRUE;
    case WM_INITDIALOG:
    case WM_COMMAND:
    // A right click in a dialog reaches it as WM_CONTEXTMENU naming the control under the mouse
    // (see the dialog's client widget), not through the button-up of its own client area.
    case WM_RBUTTONUP:
    case WM_HELP:
      return 0;
    default:
      return DefWindowProc(dialog, msg, wParam, lParam);
  }
}

// Same scale as ToPixels, but it converts edges, not sizes, so rounding can differ by a pixel:
// with baseX 7, edges 5 and 55 become 8 and 96, a width of 88, where ToPixels gives 87 for 50
// units.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!IsLive(dialog) || rect == nullptr) return FALSE;
  rect->left = rect->left * dialog->baseX / 4;
  rect->right = rect->right * dialog->baseX / 4;
  rect->top = rect->top * dialog->baseY / 8;
  rect->bottom = rect->bottom * dialog->baseY / 8;
  return TRUE;
}

// Collects the enabled tab stops afresh on each call, in AllWindows order, and wraps at both ends:
// with stops A, B, C, the next after C is A and the one before A is C.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsLive(dialog)) return nullptr;
  std::vector<HWND> stops;
  for (HWND w : AllWindows())
    if (w->parent == dialog && (w->style & WS_CHILD) && (w->style & WS_TABSTOP) && IsWindowEnabled(w) && !w->destroyed) stops.push_back(w);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  // A control that is not among the stops, such as null or a disabled one, starts from the last
  // stop going backwards and from the first going forwards.
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  if (previous) return it == stops.begin() ? stops.back() : *(it - 1);
  return (it + 1 == stops.end()) ? stops.front() : *(it + 1);
}
