// Common controls: the status bar (parts with texts along the parent's bottom edge) and the
// toolbar (buttons cut from a bitmap strip, with tooltips asked of the parent).
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <cstring>
#include "gui/gui_internal.h"

namespace plat::gui {

namespace {
// Draws a status bar and a toolbar as Qt widgets and answers the Windows messages sent to them.
// MakeCommonControl builds the widget and, for a toolbar, hangs a ToolbarState on the window.
// StatusBarProc and ToolBarProc then change the data kept with the window, and the display
// follows: the status bar repaints, the toolbar runs Relayout, which copies the stored button
// states to the Qt buttons. Clicks, tip requests and hover prompts go the other way, as messages
// to the parent. Image sizes and the strip must be set before buttons are added, since icons are
// cut at that moment.
class StatusWidget : public QWidget {
 public:
  StatusWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!IsLive(hwnd_)) return;
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    int left = 0;
    // With no edges set the bar still has one part, which takes the full width.
    size_t parts = std::max<size_t>(hwnd_->statusEdges.size(), 1);
    for (size_t i = 0; i < parts; ++i) {
      // An edge of -1, or one past the widget, means the right border. In a bar 300 wide, edges
      // 100 and -1 give parts from 0 to 100 and from 100 to 300; each frame is drawn 2 short of
      // its edge, which leaves a gap between parts.
      int right = i < hwnd_->statusEdges.size() ? hwnd_->statusEdges[i] : -1;
      if (right < 0 || right > width()) right = width();
      QRect r(left, 2, right - left - 2, height() - 4);
      p.setPen(palette().mid().color());
      p.drawRect(r.adjusted(0, 0, -1, -1));
      p.setPen(palette().windowText().color());
      if (i < hwnd_->statusTexts.size()) p.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, ToQ(hwnd_->statusTexts[i]));
      left = right;
    }
  }

 private:
  HWND hwnd_;
};

// The toolbar's own record of a button. The state here is the one that counts: Relayout overwrites
// the Qt button's enabled, visible and checked flags from it, so a change made only on the widget
// is lost at the next layout.
struct ToolButton {
  int id = 0;
  int image = 0;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = 0;
  std::string text;
  // Stays null for a separator, so loops over the buttons test it before use. The widget is a Qt
  // child of the bar's frame.
  QToolButton* button = nullptr;
};

struct ToolbarState {
  std::vector<ToolButton> buttons;
  // Images side by side, each imageWidth wide: image n starts at x = n * imageWidth.
  QImage strip;
  int imageWidth = 16, imageHeight = 15;
  QSize buttonSize;  // of the buttons that show only their image; empty: the image and a border of 4
  DWORD extended = 0;
  QSize extent;  // the room the buttons took at the last layout, borders included
};

// The cast is unchecked, so the window must be a toolbar. The result is null once freeExtra has
// run.
ToolbarState* Toolbar(HWND h) { return static_cast<ToolbarState*>(h->extra); }

// Asks the parent for the tip and falls back on the button's own text. The parent may answer with
// a string resource id, with a pointer to text, or by filling szText; the zeroed struct makes an
// unanswered request come out as an empty tip.
std::string AskTip(HWND tb, int command) {
  std::string tip;
  if (IsLive(tb->parent)) {
    NMTTDISPINFO info{};
    info.hdr.hwndFrom = tb;
    info.hdr.idFrom = static_cast<UINT_PTR>(command);
    info.hdr.code = TTN_GETDISPINFO;
    SendMessage(tb->parent, WM_NOTIFY, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info));
    if (info.lpszText != nullptr && IS_INTRESOURCE(info.lpszText)) {
      char buf[256];
      if (LoadString(info.hinst, static_cast<UINT>(reinterpret_cast<std::uintptr_t>(info.lpszText)), buf, sizeof buf) > 0) tip = buf;
    } else if (info.lpszText != nullptr) {
      tip = info.lpszText;
    } else {
      // The parent may have filled the array to its last byte, so an end is forced before it is
      // read as a string.
      info.szText[sizeof info.szText - 1] = '\0';
      tip = info.szText;
    }
  }
  // Liveness is tested again because the parent's handler ran in between and may have destroyed
  // the toolbar.
  if (tip.empty() && IsLive(tb) && Toolbar(tb) != nullptr) {
    for (const auto& b : Toolbar(tb)->buttons)
      if (b.id == command) tip = b.text;
  }
  return tip;
}

// A button of a toolbar with TBSTYLE_EX_FLYBY tells the parent while the mouse rests on it, so that
// the status bar can show the command's prompt.
class FlyByWatch : public QObject {
 public:
  // The Qt parent is the watched button, so the filter is deleted together with it.
  FlyByWatch(HWND toolbar, int id, QObject* parent) : QObject(parent), toolbar_(toolbar), id_(id) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const bool enter = event->type() == QEvent::Enter, leave = event->type() == QEvent::Leave;
    if ((enter || leave) && IsLive(toolbar_) && Toolbar(toolbar_) != nullptr &&
        (Toolbar(toolbar_)->extended & TBSTYLE_EX_FLYBY) && IsLive(toolbar_->parent)) {
      HandlerGuard guard;
      // Entering sends the command's id, leaving sends 0, so the parent can tell when to take the
      // prompt away.
      SendMessage(toolbar_->parent, WM_SETMESSAGESTRING, enter ? static_cast<WPARAM>(id_) : 0, 0);
    }
    // The event is passed on in either case; the button still needs it for its own hover drawing.
    return QObject::eventFilter(object, event);
  }

 private:
  HWND toolbar_;
  int id_;
};

class ToolbarWidget : public QWidget {
 public:
  ToolbarWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {}

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip && IsLive(hwnd_)) {
      auto* he = static_cast<QHelpEvent*>(e);
      // The Qt buttons have no tooltip of their own, so the request reaches the bar. Between
      // buttons childAt gives null, which would equal a separator's null button; the null test in
      // the loop prevents that match.
      QWidget* child = childAt(he->pos());
      for (const auto& b : Toolbar(hwnd_)->buttons) {
        if (b.button != nullptr && b.button == child) {
          HandlerGuard guard;
          std::string tip = AskTip(hwnd_, b.id);
          if (!tip.empty()) QToolTip::showText(he->globalPos(), ToQ(tip), this);
          // Leaving at once also matters for the loop: the parent's handler may have changed the
          // button list while the tip was asked for.
          return true;
        }
      }
    }
    return QWidget::event(e);
  }

 private:
  HWND hwnd_;
};

// Places the buttons in list order along the bar, brings their widgets in line with the stored
// states and records the room taken. Two image buttons with the default 16 by 15 images are 24 by
// 23 each, at x = 2 and x = 26, and give an extent of 52 by 25.
void Relayout(HWND h) {
  ToolbarState* st = Toolbar(h);
  const QSize imageButton = st->buttonSize.isEmpty() ? QSize(st->imageWidth + 8, st->imageHeight + 8) : st->buttonSize;
  // Buttons side by side, or one below the other in a bar standing at a side of its frame.
  const bool vertical = (h->style & CCS_VERT) != 0;
  int along = 2, thickness = vertical ? imageButton.width() : imageButton.height();
  bool list = (h->style & TBSTYLE_LIST) != 0;
  bool mixed = (st->extended & TBSTYLE_EX_MIXEDBUTTONS) != 0;
  for (auto& b : st->buttons) {
    if (b.style & TBSTYLE_SEP) {
      along += 8;
      continue;
    }
    if (b.button == nullptr) continue;
    // Without the mixed style a button that has text shows it; with it, only buttons marked
    // BTNS_SHOWTEXT do, and the text of the others serves as a tip.
    bool showText = !b.text.empty() && (!mixed || (b.style & BTNS_SHOWTEXT));
    b.button->setToolButtonStyle(showText ? (list ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon) : Qt::ToolButtonIconOnly);
    b.button->setText(showText ? ToQ(b.text) : QString());
    QSize s = b.button->sizeHint();
    // A button with text keeps the width Qt asks for but is at least as high as the image buttons,
    // so a row lines up. An image button gets exactly the common size.
    s.setHeight(std::max(s.height(), imageButton.height()));
    if (!showText) s = imageButton;
    if (vertical) b.button->setGeometry(1, along, s.width(), s.height());
    else b.button->setGeometry(along, 1, s.width(), s.height());
    b.button->setEnabled((b.state & TBSTATE_ENABLED) != 0);
    b.button->setVisible(!(b.state & TBSTATE_HIDDEN));
    b.button->setChecked((b.state & TBSTATE_CHECKED) != 0);
    along += vertical ? s.height() : s.width();
    // The 2 added here is the border of 1 on both sides of the button.
    thickness = std::max(thickness, (vertical ? s.width() : s.height()) + 2);
  }
  along += 2;
  st->extent = vertical ? QSize(thickness, along) : QSize(along, thickness);
  // With CCS_NORESIZE the bar's place is left to its owner, who can learn the room needed through
  // TB_GETMAXSIZE.
  if (!(h->style & CCS_NORESIZE) && IsLive(h->parent) && h->parent->client != nullptr)
    h->frame->setGeometry(0, 0, h->parent->client->width(), thickness);
}

void AddButtons(HWND h, const TBBUTTON* buttons, int count) {
  ToolbarState* st = Toolbar(h);
  for (int i = 0; i < count; ++i) {
    ToolButton b;
    b.id = buttons[i].idCommand;
    b.image = buttons[i].iBitmap;
    b.state = buttons[i].fsState;
    b.style = buttons[i].fsStyle;
    // Only a real pointer is taken as text, and it is copied. The value -1 and small integers
    // leave the button without text.
    if (buttons[i].iString != -1 && !IS_INTRESOURCE(reinterpret_cast<LPCSTR>(buttons[i].iString)))
      b.text = reinterpret_cast<const char*>(buttons[i].iString);
    if (!(b.style & TBSTYLE_SEP)) {
      auto* qb = new QToolButton(h->frame);
      qb->setAutoRaise(true);
      qb->setFocusPolicy(Qt::NoFocus);  // a bar's button leaves the keyboard where it was
      qb->setCheckable((b.style & TBSTYLE_CHECK) != 0);
      // The cell must lie wholly inside the strip or the button gets no icon: image 2 at 16 wide
      // needs columns 32 to 47, so a strip 40 wide is too short. Images added later do not reach
      // buttons that already exist.
      QRect cell(b.image * st->imageWidth, 0, st->imageWidth, st->imageHeight);
      if (!st->strip.isNull() && b.image >= 0 && st->strip.rect().contains(cell)) qb->setIcon(QIcon(QPixmap::fromImage(st->strip.copy(cell))));
      qb->setIconSize(QSize(st->imageWidth, st->imageHeight));
      qb->installEventFilter(new FlyByWatch(h, b.id, qb));
      int id = b.id;
      QObject::connect(qb, &QToolButton::clicked, qb, [h, id]() {
        if (!IsLive(h)) return;
        HandlerGuard guard;
        for (auto& bb : Toolbar(h)->buttons) {
          // Qt has already flipped the checkable widget on the click. The stored state is flipped
          // to match, and before the parent is told, so that a handler asking TB_ISBUTTONCHECKED
          // gets the new value and a Relayout does not undo the click.
          if (bb.id == id && (bb.style & TBSTYLE_CHECK)) bb.state ^= TBSTATE_CHECKED;
        }
        if (IsLive(h->parent)) SendMessage(h->parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(h));
      });
      qb->show();
      b.button = qb;
    }
    st->buttons.push_back(b);
  }
  Relayout(h);
}

// The pointer leads into the vector and is good only until buttons are added or removed.
// Separators are passed over, as their id may equal a command's.
ToolButton* FindButton(HWND h, int id) {
  for (auto& b : Toolbar(h)->buttons)
    if (b.id == id && !(b.style & TBSTYLE_SEP)) return &b;
  return nullptr;
}
}  // namespace

// Any kind other than StatusBar is built as a toolbar. The state is attached before the widget is
// made, and freeExtra clears the pointer after deleting it so that later tests on Toolbar(h) see
// null.
QWidget* MakeCommonControl(Kind kind, HWND hwnd, QWidget* parent) {
  if (kind == Kind::StatusBar) {
    auto* w = new StatusWidget(hwnd, parent);
    w->setAutoFillBackground(true);
    // The window's text becomes the text of the first and so far only part.
    hwnd->statusTexts.assign(1, hwnd->text);
    return w;
  }
  auto* st = new ToolbarState;
  hwnd->extra = st;
  hwnd->freeExtra = [hwnd]() {
    delete Toolbar(hwnd);
    hwnd->extra = nullptr;
  };
  auto* w = new ToolbarWidget(hwnd, parent);
  w->setAutoFillBackground(true);
  return w;
}

LRESULT StatusBarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (!IsLive(h) || h->frame == nullptr) return 0;
  // Only the low byte is the part number; higher bits are dropped, so 0x0102 means part 2.
  auto part = [](WPARAM wp) { return static_cast<size_t>(wp & 0xFF); };
  switch (msg) {
    // The size in the message is not used: the bar measures its parent's client area and sits on
    // its bottom edge. A font 16 high gives a bar 24 high.
    case WM_SIZE: {
      if (!IsLive(h->parent) || h->parent->client == nullptr) return 0;
      int height = QFontMetrics(h->frame->font()).height() + 8;
      QWidget* pc = h->parent->client;
      h->frame->setGeometry(0, pc->height() - height, pc->width(), height);
      return 0;
    }
    case SB_SETPARTS: {
      int n = static_cast<int>(w);
      if (n <= 0 || n > 256 || l == 0) return FALSE;
      const int* edges = reinterpret_cast<const int*>(l);
      h->statusEdges.assign(edges, edges + n);
      // Parts that remain keep their texts, new ones start empty, and texts beyond the new count
      // are dropped.
      h->statusTexts.resize(static_cast<size_t>(n));
      h->frame->update();
      return TRUE;
    }
    case SB_GETPARTS: {
      int n = static_cast<int>(std::max<size_t>(h->statusEdges.size(), 1));
      int* out = reinterpret_cast<int*>(l);
      // At most w edges are written, but the full count is returned, so a call with a null array
      // can be used to ask for the number of parts.
      for (int i = 0; out != nullptr && i < n && i < static_cast<int>(w); ++i)
        out[i] = i < static_cast<int>(h->statusEdges.size()) ? h->statusEdges[static_cast<size_t>(i)] : -1;
      return n;
    }
    case SB_SETTEXT: {
      size_t p = part(w);
      size_t parts = std::max<size_t>(h->statusEdges.size(), 1);
      if (p >= parts) return FALSE;
      if (h->statusTexts.size() < parts) h->statusTexts.resize(parts);
      h->statusTexts[p] = l ? reinterpret_cast<const char*>(l) : "";
      h->frame->update();
      return TRUE;
    }
    case SB_GETTEXT:
    case SB_GETTEXTLENGTH: {
      size_t p = part(w);
      std::string t = p < h->statusTexts.size() ? h->statusTexts[p] : std::string();
      if (msg == SB_GETTEXT && l != 0) std::memcpy(reinterpret_cast<char*>(l), t.c_str(), t.size() + 1);  // buffer of SB_GETTEXTLENGTH + 1
      return MAKELONG(t.size(), 0);
    }
    case SB_GETRECT: {
      size_t p = part(w);
      RECT* r = reinterpret_cast<RECT*>(l);
      if (r == nullptr || p >= std::max<size_t>(h->statusEdges.size(), 1)) return FALSE;
      // The index p - 1 is within range: the test above lets a part other than 0 through only when
      // edges are set.
      int left = p == 0 ? 0 : h->statusEdges[p - 1];
      int right = p < h->statusEdges.size() && h->statusEdges[p] >= 0 ? h->statusEdges[p] : h->frame->width();
      *r = RECT{left, 0, right, h->frame->height()};
      return TRUE;
    }
    case WM_SETTEXT:
      if (h->statusTexts.empty()) h->statusTexts.resize(1);
      h->statusTexts[0] = l ? reinterpret_cast<const char*>(l) : "";
      h->frame->update();
      return TRUE;
    default:
      return DefWindowProc(h, msg, w, l);
  }
}

LRESULT ToolBarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (!IsLive(h) || h->frame == nullptr || Toolbar(h) == nullptr) return 0;
  switch (msg) {
    case WM_SIZE:
    case TB_AUTOSIZE:
      Relayout(h);
      return 0;
    case TB_BUTTONSTRUCTSIZE:
      // Nothing to note: the structure is the one this code is compiled with.
      return 0;
    case TB_ADDBUTTONS:
      if (l == 0 || static_cast<int>(w) < 0 || w > 1024) return FALSE;
      AddButtons(h, reinterpret_cast<const TBBUTTON*>(l), static_cast<int>(w));
      return TRUE;
    case TB_ADDBITMAP: {
      // The images are appended to the strip; the index of the first new one is returned.
      auto* add = reinterpret_cast<const TBADDBITMAP*>(l);
      ToolbarState* st = Toolbar(h);
      if (add == nullptr) return -1;
      const plat::res::ImageDef* def = plat::res::FindImage(MAKEINTRESOURCE(add->nID), plat::res::kImageBitmap);
      QImage more;
      if (def == nullptr || !more.loadFromData(def->data, static_cast<int>(def->size))) return -1;
      // Counts whole images only. A strip 40 wide with images 16 wide holds 2, so the new ones
      // start at x = 32 and the leftover 8 columns are cut off, which keeps index times width
      // valid.
      int first = st->strip.isNull() ? 0 : st->strip.width() / std::max(st->imageWidth, 1);
      QImage joined(first * st->imageWidth + more.width(), std::max(st->imageHeight, more.height()), QImage::Format_ARGB32);
      joined.fill(Qt::transparent);
      QPainter p(&joined);
      if (!st->strip.isNull()) p.drawImage(0, 0, st->strip.copy(0, 0, first * st->imageWidth, st->strip.height()));
      p.drawImage(first * st->imageWidth, 0, more);
      // Painting has to end before the image is shared with the strip.
      p.end();
      st->strip = joined;
      return first;
    }
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(Toolbar(h)->buttons.size());
    case TB_DELETEBUTTON: {
      auto& buttons = Toolbar(h)->buttons;
      if (w >= buttons.size()) return FALSE;
      // Deleting the widget also ends its click connection and its hover filter, which belong to
      // it.
      delete buttons[w].button;
      buttons.erase(buttons.begin() + static_cast<std::ptrdiff_t>(w));
      Relayout(h);
      return TRUE;
    }
    case TB_CHECKBUTTON:
    case TB_ENABLEBUTTON: {
      ToolButton* b = FindButton(h, static_cast<int>(w));
      if (b == nullptr) return FALSE;
      BYTE flag = msg == TB_CHECKBUTTON ? TBSTATE_CHECKED : TBSTATE_ENABLED;
      if (LOWORD(l)) b->state |= flag;
      else b->state &= static_cast<BYTE>(~flag);
      Relayout(h);
      return TRUE;
    }
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONENABLED: {
      ToolButton* b = FindButton(h, static_cast<int>(w));
      // An unknown command gives -1, to be told apart from 0 for a flag that is not set.
      if (b == nullptr) return -1;
      return (b->state & (msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED : TBSTATE_ENABLED)) ? TRUE : FALSE;
    }
    case TB_SETBUTTONSIZE: {
      const int width = LOWORD(l), height = HIWORD(l);
      if (width <= 0 || height <= 0) return FALSE;
      Toolbar(h)->buttonSize = QSize(width, height);
      Relayout(h);
      return TRUE;
    }
    case TB_GETBUTTONSIZE: {
      const ToolbarState* st = Toolbar(h);
      // The same fallback as in Relayout; the two must change together or the size reported will
      // differ from the one laid out.
      const QSize size = st->buttonSize.isEmpty() ? QSize(st->imageWidth + 8, st->imageHeight + 8) : st->buttonSize;
      return MAKELONG(size.width(), size.height());
    }
    case WM_HELPHITTEST: {
      // A button's command; 0 between the buttons.
      const QPoint at(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
      for (const auto& b : Toolbar(h)->buttons)
        if (b.button != nullptr && b.button->isVisible() && b.button->geometry().contains(at))
          return static_cast<LRESULT>(HID_BASE_COMMAND + static_cast<UINT>(b.id));
      return 0;
    }
    case TB_GETRECT: {
      ToolButton* b = FindButton(h, static_cast<int>(w));
      auto* rect = reinterpret_cast<RECT*>(l);
      if (b == nullptr || b->button == nullptr || rect == nullptr) return FALSE;
      // A RECT's right and bottom lie one past the last pixel while QRect's right() and bottom()
      // are on it, so they are computed from the width and height: a button at 2, 1 sized 24 by 23
      // gives 2, 1, 26, 24.
      const QRect g = b->button->geometry();
      *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
      return TRUE;
    }
    case TB_SETEXTENDEDSTYLE: {
      DWORD old = Toolbar(h)->extended;
      Toolbar(h)->extended = static_cast<DWORD>(l);
      // The mixed-buttons flag decides which texts show, so the sizes may change with the style.
      Relayout(h);
      return old;
    }
    case TB_GETEXTENDEDSTYLE:
      return Toolbar(h)->extended;
    case TB_GETMAXSIZE: {
      auto* size = reinterpret_cast<SIZE*>(l);
      if (size == nullptr) return FALSE;
      // Laying out first keeps the extent from being out of date; without CCS_NORESIZE this also
      // sets the bar's geometry again.
      Relayout(h);
      *size = SIZE{Toolbar(h)->extent.width(), Toolbar(h)->extent.height()};
      return TRUE;
    }
    case WM_SETFOCUS:
      // A toolbar takes no keyboard: focus given to it goes on to the window it stands in, which
      // gives it to its text.
      if (IsLive(h->parent)) SetFocus(h->parent);
      return 0;
    default:
      return DefWindowProc(h, msg, w, l);
  }
}

}  // namespace plat::gui

using namespace plat::gui;

void InitCommonControls() { EnsureApplication(); }

// Created with no size; it gets its place when WM_SIZE reaches StatusBarProc.
HWND CreateStatusWindow(LONG style, LPCSTR text, HWND parent, UINT id) {
  return CreateWindowEx(0, STATUSCLASSNAME, text, static_cast<DWORD>(style) | WS_CHILD, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
}

// Creates the bar hidden, fills it, and shows it last if WS_VISIBLE was asked for, so it does not
// appear half built. The unnamed size parameters have no effect.
HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int, HINSTANCE instance, UINT_PTR bitmapId, const TBBUTTON* buttons,
                     int buttonCount, int, int, int bitmapWidth, int bitmapHeight, UINT) {
  HWND h = CreateWindowEx(0, TOOLBARCLASSNAME, "", (style | WS_CHILD) & ~static_cast<DWORD>(WS_VISIBLE), 0, 0, 0, 0, parent,
                          reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), instance, nullptr);
  if (h == nullptr) return nullptr;
  ToolbarState* st = static_cast<ToolbarState*>(h->extra);
  // The image size has to be known before TB_ADDBUTTONS below, which cuts each icon from the strip
  // by it. Zero or negative sizes become 16 by 15.
  st->imageWidth = bitmapWidth > 0 ? bitmapWidth : 16;
  st->imageHeight = bitmapHeight > 0 ? bitmapHeight : 15;
  const plat::res::ImageDef* def = plat::res::FindImage(MAKEINTRESOURCE(bitmapId), plat::res::kImageBitmap);
  if (def != nullptr) st->strip.loadFromData(def->data, static_cast<int>(def->size));
  if (buttons != nullptr && buttonCount > 0) SendMessage(h, TB_ADDBUTTONS, static_cast<WPARAM>(buttonCount), reinterpret_cast<LPARAM>(buttons));
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return h;
}

int GetToolbarButtonTip(HWND toolbar, int command, LPSTR buffer, int size) {
  // The kind is tested because AskTip treats the window's extra data as a ToolbarState.
  if (!IsLive(toolbar) || toolbar->kind != Kind::ToolBar) return 0;
  return CopyOut(AskTip(toolbar, command), buffer, size);
}
