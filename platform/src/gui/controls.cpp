// Standard controls (button, edit, static, list box, combo box, scroll bar and the simple common
// controls) as Qt widgets driven by the control messages; they notify their parent with
// WM_COMMAND as the original controls do.
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QFrame>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include "gui/gui_internal.h"
#include "platform/testkit.h"
#include "platform/wintext.h"

namespace plat::gui {

namespace {
// Ties a window class name to the control kind that stands for it. Two names may share a kind, as
// the track bar and the progress bar do here.
struct ClassName { const char* name; Kind kind; };
// Names must be written in capitals: IsControlClass raises the name it is given to upper case and
// then compares it exactly, so an entry with small letters would not be found.
const ClassName kClasses[] = {
    {"BUTTON", Kind::Button}, {"EDIT", Kind::Edit}, {"STATIC", Kind::Static}, {"LISTBOX", Kind::ListBox},
    {"COMBOBOX", Kind::ComboBox}, {"SCROLLBAR", Kind::ScrollBar}, {"MSCTLS_TRACKBAR32", Kind::TrackBar},
    {"MSCTLS_UPDOWN32", Kind::UpDown}, {"SYSLISTVIEW32", Kind::ListView}, {"SYSTREEVIEW32", Kind::TreeView},
    {"RICHEDIT20A", Kind::RichEdit}, {"MSCTLS_STATUSBAR32", Kind::StatusBar}, {"TOOLBARWINDOW32", Kind::ToolBar},
    {"MSCTLS_PROGRESS32", Kind::TrackBar},
};

// The low four bits hold one number, not separate flags, so a type has to be compared whole. A
// style of 0x50010003 gives 3, which is BS_AUTOCHECKBOX.
DWORD ButtonType(HWND h) { return h->style & 0x0F; }
bool IsPush(HWND h) { return ButtonType(h) == BS_PUSHBUTTON || ButtonType(h) == BS_DEFPUSHBUTTON; }
bool IsRadio(HWND h) { return ButtonType(h) == BS_RADIOBUTTON || ButtonType(h) == BS_AUTORADIOBUTTON; }
// The types that change their own check state when clicked. The plain check box, radio and
// three-state types wait for the program to send BM_SETCHECK.
bool IsAuto(HWND h) {
  DWORD t = ButtonType(h);
  return t == BS_AUTOCHECKBOX || t == BS_AUTORADIOBUTTON || t == BS_AUTO3STATE;
}

// Mnemonic markers are kept in the window text; labels show them removed ("&&" is one '&').
// A static control's text. One that wraps its words paints them as the static control of the
// system does, through DrawText's line breaking and line height, so that a program that measures
// the text with DrawText gets exactly the lines the control shows.
class StaticLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // Text that does not wrap and labels holding a pixmap are left to Qt. Wrapped text is broken by
  // BreakTextLines and painted one line at a time.
  void paintEvent(QPaintEvent* e) override {
    if (!wordWrap() || !pixmap().isNull()) {
      QLabel::paintEvent(e);
      return;
    }
    QPainter p(this);
    QFont f = font();
    MakeAliased(&f);
    p.setFont(f);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    // The text is measured against the probe image and not against the label's own paint device;
    // the line breaks and the line step below both come from these metrics.
    QImage probe = MetricsProbe();
    QFontMetrics fm(f, &probe);
    const QRect box = contentsRect();
    int y = box.top();
    for (const QString& line : BreakTextLines(fm, text(), box.width(), DT_WORDBREAK | DT_EXPANDTABS)) {
      // The line is already broken, so TextSingleLine keeps Qt from breaking it again. Only the
      // horizontal part of the label's alignment is taken, because y sets the row.
      p.drawText(QRect(box.left(), y, box.width(), fm.height()), static_cast<int>(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine, line);
      y += fm.height();
    }
  }
};

// A group box drawn as the system draws one: the frame's top line runs through the middle of the
// title. Dialogs place their first control a few units below a box's top; a style that starts
// the frame under the whole title would draw that line across those controls.
class GroupFrame : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  // Draws two outlines one pixel apart, dark then light, which gives the etched look, and then
  // clears a gap in the top line for the title. With a font 16 pixels high the dark top line lies
  // at y = 8.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm(font());
    const QRect r = rect();
    const int mid = fm.height() / 2;
    p.setPen(palette().color(QPalette::Mid));
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width, hence the
    // -2. In a box 100 wide the dark outline spans columns 0 to 98 and the light one 1 to 99.
    p.drawRect(r.adjusted(0, mid, -2, -2));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(r.adjusted(1, mid + 1, -1, -1));
    const QString t = title();
    if (t.isEmpty()) return;
    const int indent = std::max(2, fm.averageCharWidth());
    // The gap is the title's width plus two pixels on either side, but leaves the indent free at
    // both ends. In a box 100 wide with an indent of 6 it is at most 88; the inner max keeps a
    // very narrow box from giving a negative width.
    const QRect box(indent, 0, std::min(fm.horizontalAdvance(t) + 4, std::max(0, r.width() - 2 * indent)), fm.height());
    // Must come after the frame and before the text: it wipes the piece of the frame line that
    // would otherwise run through the title.
    p.fillRect(box, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(box.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
  }
};

// Drops an ampersand and copies the character after it unexamined, so "&File" becomes "File" and
// "A && B" becomes "A & B". An ampersand at the very end has nothing to mark and is kept.
QString LabelText(const std::string& text) {
  QString in = ToQ(text), out;
  for (int i = 0; i < in.size(); ++i) {
    if (in[i] == '&' && i + 1 < in.size()) {
      ++i;
    }
    out.append(in[i]);
  }
  return out;
}

// Makes the widget show h->checkState, which is the state that counts. Qt toggles a check box or
// radio button by itself on a click, so this also puts back a widget that has run ahead of the
// stored state.
void ShowCheck(HWND h) {
  auto* ab = qobject_cast<QAbstractButton*>(h->frame.data());
  if (ab == nullptr) return;
  // Setting the state from here is not a user action, so Qt's change signals are held back until
  // the function ends.
  QSignalBlocker block(ab);
  if (auto* cb = qobject_cast<QCheckBox*>(ab)) {
    // Worked out from the style on each call, since BM_SETSTYLE can change the button type after
    // the widget was made.
    cb->setTristate(ButtonType(h) == BS_3STATE || ButtonType(h) == BS_AUTO3STATE);
    cb->setCheckState(h->checkState == BST_CHECKED ? Qt::Checked : h->checkState == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
  } else {
    ab->setChecked(h->checkState == BST_CHECKED);
  }
}

// The radio buttons of the group that holds h: from the group's first control (WS_GROUP) to the
// control before the next group.
std::vector<HWND> RadioGroup(HWND h) {
  // The siblings are taken in the order in which AllWindows lists them, and that order decides
  // which controls count as lying between two WS_GROUP marks.
  std::vector<HWND> siblings;
  for (HWND w : AllWindows())
    if (w->parent == h->parent && (w->style & WS_CHILD) && !w->destroyed) siblings.push_back(w);
  auto it = std::find(siblings.begin(), siblings.end(), h);
  // A control that is not among the live children still gets a group, consisting of itself, so the
  // caller can check it as usual.
  if (it == siblings.end()) return {h};
  // Walks back to the nearest control with WS_GROUP, h itself included, or to the first sibling if
  // there is none. With A (group), B, C (group), D and h = B, first ends on A and last on C, so
  // the group is A and B.
  auto first = it;
  while (first != siblings.begin() && !((*first)->style & WS_GROUP)) --first;
  // Starts behind h, because a WS_GROUP on h opens its own group and must not end it.
  auto last = it + 1;
  while (last != siblings.end() && !((*last)->style & WS_GROUP)) ++last;
  std::vector<HWND> out;
  // Labels, edits and other controls may stand between the radio buttons; they belong to the range
  // but are left out of the result.
  for (auto i = first; i != last; ++i)
    if ((*i)->kind == Kind::Button && IsRadio(*i)) out.push_back(*i);
  return out;
}

// The state is stored first because ShowCheck reads it back from the window.
void SetCheck(HWND h, int state) {
  h->checkState = state;
  ShowCheck(h);
}

// The common path for a click by the user and for BM_CLICK. The check state is settled before the
// parent hears of the click, so a handler that asks with BM_GETCHECK gets the new state.
void ClickButton(HWND h) {
  if (!IsPush(h) && IsAuto(h)) {
    DWORD t = ButtonType(h);
    if (t == BS_AUTORADIOBUTTON) {
      // Covers the whole group, h included, so that checking one button unchecks the rest. Qt's
      // own exclusion is switched off in MakeWidget and would not do it.
      for (HWND r : RadioGroup(h)) SetCheck(r, r == h ? BST_CHECKED : BST_UNCHECKED);
    } else if (t == BS_AUTO3STATE) {
      // Steps through the values 0, 1, 2 and back to 0: unchecked, checked, indeterminate,
      // unchecked.
      SetCheck(h, (h->checkState + 1) % 3);
    } else {
      SetCheck(h, h->checkState == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    }
  } else if (!IsPush(h)) {
    ShowCheck(h);  // checks the program sets itself stay as they were
  }
  // Kept as the last step: the parent handles this at once and may destroy the button, so h is not
  // touched afterwards.
  Notify(h, BN_CLICKED);
}

// Searches in a circle beginning behind start, so start itself is looked at last. With three
// entries and start = 1 the order is 2, 0, 1. A start of -1 or one out of range begins at entry 0.
// Case is ignored, and -1 means no match.
int FindIn(const QStringList& items, int start, const QString& text, bool exact) {
  int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  int from = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (from + k) % n;
    const QString& s = items[i];
    // Without exact, a prefix is enough. An empty text is a prefix of any entry, so such a search
    // returns the first entry it looks at.
    if (exact ? s.compare(text, Qt::CaseInsensitive) == 0 : s.startsWith(text, Qt::CaseInsensitive)) return i;
  }
  return -1;
}

// The strings are in row order, so an index found in this copy is also the row in the widget.
QStringList ListItems(QListWidget* lw) {
  QStringList out;
  for (int i = 0; i < lw->count(); ++i) out << lw->item(i)->text();
  return out;
}
// The combo box counterpart of ListItems; the indexes match the box's entries in the same way.
QStringList ComboItems(QComboBox* cb) {
  QStringList out;
  for (int i = 0; i < cb->count(); ++i) out << cb->itemText(i);
  return out;
}

// Expects the entries to be in order already and stops at the first one that is greater. Because
// of the <=, an equal text goes behind those present: "pear" into "Apple", "Pear" gives 2.
int SortedPosition(const QStringList& items, const QString& text) {
  int i = 0;
  while (i < items.size() && items[i].compare(text, Qt::CaseInsensitive) <= 0) ++i;
  return i;
}

// The text of an edit control's widget, line ends CR LF; false for other widgets.
bool EditWidgetText(QWidget* w, QString* text) {
  if (auto* le = qobject_cast<QLineEdit*>(w)) {
    *text = le->text();
    return true;
  }
  if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
    *text = pe->toPlainText();
    // Qt separates lines with a single LF, while programs expect CR LF. The result is therefore
    // longer than the widget's own text by one character for each line end.
    text->replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return true;
  }
  return false;
}

// Puts the text (line ends CR LF) into an edit control's widget; false for other widgets.
bool SetEditWidgetText(QWidget* w, const QString& text) {
  if (auto* le = qobject_cast<QLineEdit*>(w)) {
    le->setText(text);
    return true;
  }
  if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
    QString t = text;
    // The reverse of the step in EditWidgetText. Only the pair is replaced; an LF standing alone
    // already is a line end for Qt.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    pe->setPlainText(t);
    return true;
  }
  return false;
}

// Edits and combo boxes are read from the widget, because the user may have changed them since
// h->text was set. Other controls answer with h->text, which still holds the ampersand markers
// that the label on screen has lost.
std::string WidgetText(HWND h) {
  QString edit;
  if (EditWidgetText(h->frame.data(), &edit)) return FromQ(edit);
  if (auto* cb = qobject_cast<QComboBox*>(h->frame.data())) {
    if (cb->isEditable()) return FromQ(cb->currentText());
    // A box without an edit field shows text only through its selection, so with nothing selected
    // its text is empty.
    return cb->currentIndex() >= 0 ? FromQ(cb->currentText()) : std::string();
  }
  return h->text;
}

// Keeps the raw text in the window, then hands it to the widget in the form that widget shows. A
// combo box without an edit field takes it into h->text alone and keeps its selection.
void SetWidgetText(HWND h, const std::string& text) {
  h->text = text;
  QWidget* w = h->frame;
  // Keeps the widget's change signal from notifying the parent in the middle of the update; the
  // one EN_CHANGE is sent at the end instead.
  h->suppressNotify = true;
  if (SetEditWidgetText(w, ToQ(text))) {
    // an edit control
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    if (cb->isEditable()) cb->setEditText(ToQ(text));
  } else if (auto* gb = qobject_cast<QGroupBox*>(w)) gb->setTitle(LabelText(text));
  else if (auto* ab = qobject_cast<QAbstractButton*>(w)) ab->setText(ToQ(text));
  else if (auto* lb = qobject_cast<QLabel*>(w)) {
    // An icon static's text names its icon and is not shown (the alignments share its bits, so the
    // type is compared whole); SS_NOPREFIX: an ampersand is shown as it is.
    const bool isStatic = h->kind == Kind::Static;
    if (!isStatic || (h->style & 0x1F) != SS_ICON)
      lb->setText(isStatic && (h->style & SS_NOPREFIX) ? ToQ(text) : LabelText(text));
  }
  h->suppressNotify = false;
  if (h->kind == Kind::Edit || h->kind == Kind::RichEdit) {
    // Text set by the program does not count as an edit. The flag is cleared before the notice, so
    // a handler asking with EM_GETMODIFY gets FALSE.
    h->editModified = false;
    // Sent explicitly and not left to the widget's signal, so the parent hears of it even if the
    // new text equals the old one.
    Notify(h, EN_CHANGE);
  }
}

// The list entries of an owner-drawn combo box (CBS_OWNERDRAWFIXED): their height is asked of the
// parent once with WM_MEASUREITEM, and each entry is drawn by the parent with WM_DRAWITEM into a
// device context on an image of the entry (the box's font and the window colours selected).
class OwnerDrawnEntries : public QStyledItemDelegate {
 public:
  // The combo box is passed as parent and so owns the delegate and deletes it.
  OwnerDrawnEntries(HWND hwnd, QObject* parent) : QStyledItemDelegate(parent), hwnd_(hwnd) {}

  // Asks the parent on first use and remembers the answer, so the WM_MEASUREITEM goes out when the
  // list or a caller needs the height and not while the control is being created.
  int ItemHeight() const {
    if (height_ < 0) {
      MEASUREITEMSTRUCT mis{};
      mis.CtlType = ODT_COMBOBOX;
      mis.CtlID = static_cast<UINT>(hwnd_->id);
      // The font's height is filled in beforehand, so a parent that leaves the field alone gets
      // entries one text line high.
      mis.itemHeight = static_cast<UINT>(QFontMetrics(hwnd_->frame ? hwnd_->frame->font() : QFont()).height());
      HandlerGuard guard;
      if (IsLive(hwnd_->parent)) SendMessage(hwnd_->parent, WM_MEASUREITEM, static_cast<WPARAM>(hwnd_->id), reinterpret_cast<LPARAM>(&mis));
      // The answer is forced into 1 to 255: a reply of 0 becomes 1 and 300 becomes 255. This also
      // guarantees that height_ is no longer negative, so the question is not repeated.
      height_ = std::clamp<int>(static_cast<int>(mis.itemHeight), 1, 255);
    }
    return height_;
  }
  // Replaces a measured height. If it is called before the first use, the parent is not asked at
  // all, because height_ is then no longer negative.
  void SetItemHeight(int height) { height_ = std::clamp(height, 1, 255); }

  // The height is the same for each entry; the index plays no part, as in the fixed owner-drawn
  // style.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(std::max(option.rect.width(), 1), ItemHeight());
  }

  // The entry as the parent draws it, at its size and in its state.
  QImage Render(int index, const QSize& size, bool selected, bool focused) const {
    // The delegate may still be asked to paint when its window is gone. The empty image tells the
    // callers to draw nothing.
    if (!IsLive(hwnd_)) return QImage();
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(hwnd_->id);
    dis.itemID = static_cast<UINT>(index);
    if (selected) dis.itemState |= ODS_SELECTED;
    if (focused) dis.itemState |= ODS_FOCUS;
    dis.hwndItem = hwnd_;
    // The program's own value for the entry travels with the request, as many parents draw from it
    // and not from the text. An index out of range leaves it at 0.
    if (auto* cb = qobject_cast<QComboBox*>(hwnd_->frame.data()); cb != nullptr && index >= 0 && index < cb->count())
      dis.itemData = static_cast<UINT_PTR>(cb->itemData(index).toLongLong());
    // Until a WM_SETFONT has been accepted the window has no font handle, and the system's default
    // GUI font stands in.
    HGDIOBJ font = hwnd_->font != nullptr ? hwnd_->font : GetStockObject(DEFAULT_GUI_FONT);
    return DrawOwnerDrawnItem(dis, size, font, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT), [this](DRAWITEMSTRUCT* d) {
      HandlerGuard guard;
      if (IsLive(hwnd_->parent)) SendMessage(hwnd_->parent, WM_DRAWITEM, static_cast<WPARAM>(hwnd_->id), reinterpret_cast<LPARAM>(d));
    });
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The entry is rendered at exactly the size of its cell and then copied to the cell's corner,
    // so the parent draws in coordinates that begin at its own image.
    const QImage image = Render(index.row(), option.rect.size(), (option.state & QStyle::State_Selected) != 0,
                                (option.state & QStyle::State_HasFocus) != 0);
    if (!image.isNull()) painter->drawImage(option.rect.topLeft(), image);
  }

 private:
  HWND hwnd_;
  // Negative means not yet known. It is mutable because sizeHint, which Qt declares const, can be
  // the first to ask for the height.
  mutable int height_ = -1;
};

// A combo box that tells its parent when its list drops down and closes.
class ComboWidget : public QComboBox {
 public:
  ComboWidget(HWND hwnd, QWidget* parent) : QComboBox(parent), hwnd_(hwnd) {}
  void keyPressEvent(QKeyEvent* e) override {
    // Escape in the field of a box whose list is closed cancels the choice: the owner learns it.
    if (e->key() == Qt::Key_Escape && isEditable() && IsLive(hwnd_) && !hwnd_->suppressNotify &&
        (view() == nullptr || !view()->isVisible())) {
      HandlerGuard guard;
      Notify(hwnd_, CBN_SELENDCANCEL);
    }
    QComboBox::keyPressEvent(e);
  }
  void showPopup() override {
    if (IsLive(hwnd_)) {
      HandlerGuard guard;
      // Sent before the list opens, so a parent that fills the box in its handler has the entries
      // in place when the list is shown.
      Notify(hwnd_, CBN_DROPDOWN);
    }
    QComboBox::showPopup();
  }
  void hidePopup() override {
    // The list is closed before the parent is told, so CB_GETDROPPEDSTATE already answers FALSE
    // inside the handler.
    QComboBox::hidePopup();
    if (IsLive(hwnd_)) {
      HandlerGuard guard;
      Notify(hwnd_, CBN_CLOSEUP);
    }
  }

 private:
  HWND hwnd_;
};

// Chooses the Qt widget from the kind and style, so kind, style and text must be set in h
// beforehand. The signal handlers hold the bare handle and therefore check IsLive before they read
// anything from it; each connection ends with the widget it belongs to.
QWidget* MakeWidget(HWND h, QWidget* parent) {
  switch (h->kind) {
    case Kind::Button: {
      DWORD t = ButtonType(h);
      if (t == BS_GROUPBOX) {
        auto* g = new GroupFrame(LabelText(h->text), parent);
        // A group box covers the area of the controls placed in it, which are its siblings;
        // letting the mouse pass through keeps it from taking their clicks.
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        return g;
      }
      QAbstractButton* b;
      if (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE) {
        b = new QCheckBox(ToQ(h->text), parent);
      } else if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) {
        auto* r = new QRadioButton(ToQ(h->text), parent);
        // Qt would treat all radio buttons with the same parent widget as one group. Here WS_GROUP
        // sets the limits, through RadioGroup, and Qt would also refuse to uncheck the checked
        // button of an exclusive group.
        r->setAutoExclusive(false);
        b = r;
      } else {
        auto* p = new QPushButton(ToQ(h->text), parent);
        // Without this, a push button in a Qt dialog can become the default by taking the focus.
        // The default mark is to follow the button style and BM_SETSTYLE.
        p->setAutoDefault(false);
        p->setDefault(t == BS_DEFPUSHBUTTON);
        b = p;
      }
      // The clicked signal comes from user action and not from setChecked, so the state changes
      // made by ClickButton do not lead back here.
      QObject::connect(b, &QAbstractButton::clicked, b, [h]() {
        if (!IsLive(h)) return;
        HandlerGuard guard;
        ClickButton(h);
      });
      return b;
    }
    case Kind::Edit:
    case Kind::RichEdit: {
      // A rich edit control is multi-line whatever its style says.
      if ((h->style & ES_MULTILINE) || h->kind == Kind::RichEdit) {
        auto* pe = new QPlainTextEdit(parent);
        pe->setReadOnly((h->style & ES_READONLY) != 0);
        // Either horizontal scrolling style turns wrapping off; otherwise lines wrap at the width
        // of the widget.
        pe->setLineWrapMode((h->style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        QObject::connect(pe, &QPlainTextEdit::textChanged, pe, [h]() {
          if (!IsLive(h) || h->suppressNotify) return;
          HandlerGuard guard;
          // Set before the notice, so the parent's handler already sees the control as modified.
          // Text set through SetWidgetText does not get this far, because suppressNotify is on.
          h->editModified = true;
          Notify(h, EN_CHANGE);
        });
        return pe;
      }
      auto* le = new QLineEdit(parent);
      if (h->style & ES_PASSWORD) le->setEchoMode(QLineEdit::Password);
      le->setReadOnly((h->style & ES_READONLY) != 0);
      // The validator limits what is typed: a minus sign or a letter is refused and an empty field
      // is accepted. Qt does not apply it to text the program sets.
      if (h->style & ES_NUMBER) le->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), le));
      if (h->style & ES_RIGHT) le->setAlignment(Qt::AlignRight);
      else if (h->style & ES_CENTER) le->setAlignment(Qt::AlignHCenter);
      if (!(h->style & WS_BORDER)) le->setFrame(false);
      // Qt sends textEdited for edits but not for setText, which makes it the right signal for the
      // modified flag; textChanged below covers both.
      QObject::connect(le, &QLineEdit::textEdited, le, [h]() {
        if (IsLive(h)) h->editModified = true;
      });
      QObject::connect(le, &QLineEdit::textChanged, le, [h]() {
        if (!IsLive(h) || h->suppressNotify) return;
        HandlerGuard guard;
        Notify(h, EN_CHANGE);
      });
      return le;
    }
    case Kind::Static: {
      // The low five bits are one type number, not flags, and are compared whole here and in
      // SetWidgetText and ControlProc.
      DWORD t = h->style & 0x1F;
      if (t == SS_BLACKRECT || t == SS_GRAYRECT || t == SS_WHITERECT || t == SS_BLACKFRAME || t == SS_GRAYFRAME ||
          t == SS_WHITEFRAME || t == SS_ETCHEDHORZ || t == SS_ETCHEDVERT || t == SS_ETCHEDFRAME) {
        auto* f = new QFrame(parent);
        if (t == SS_ETCHEDHORZ) f->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        else if (t == SS_ETCHEDVERT) f->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        else if (t == SS_BLACKRECT || t == SS_GRAYRECT || t == SS_WHITERECT) {
          // A plain QFrame lets its parent's background show through; the colour set in the
          // palette appears only with automatic filling on.
          f->setAutoFillBackground(true);
          QPalette pal = f->palette();
          pal.setColor(QPalette::Window, t == SS_BLACKRECT ? Qt::black : t == SS_GRAYRECT ? Qt::gray : Qt::white);
          f->setPalette(pal);
        } else {
          f->setFrameStyle(QFrame::Box | QFrame::Plain);
        }
        return f;
      }
      auto* l = new StaticLabel(parent);
      if (t == SS_ICON) {
        // For an icon static the window text is the name of the icon to load. If the load fails,
        // the label stays empty and the name is not shown.
        HICON icon = LoadIcon(nullptr, h->text.c_str());
        if (icon != nullptr) l->setPixmap(icon->icon.pixmap(32, 32));
      } else {
        l->setText((h->style & SS_NOPREFIX) ? ToQ(h->text) : LabelText(h->text));
        // Qt otherwise guesses the format, and a text with something like "<b>" in it would be
        // shown as markup.
        l->setTextFormat(Qt::PlainText);
        // Wrapping is also what makes StaticLabel paint the text itself; with SS_LEFTNOWORDWRAP
        // the drawing is left to QLabel.
        l->setWordWrap(t != SS_LEFTNOWORDWRAP);
        l->setAlignment((t == SS_CENTER ? Qt::AlignHCenter : t == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                        ((h->style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
      }
      if (h->style & SS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return l;
    }
    case Kind::ListBox: {
      auto* lw = new QListWidget(parent);
      // The extended style wins if both bits are set. With neither, the widget keeps Qt's single
      // selection.
      if (h->style & LBS_EXTENDEDSEL) lw->setSelectionMode(QAbstractItemView::ExtendedSelection);
      else if (h->style & LBS_MULTIPLESEL) lw->setSelectionMode(QAbstractItemView::MultiSelection);
      QObject::connect(lw, &QListWidget::itemSelectionChanged, lw, [h]() {
        // suppressNotify is on while ControlProc carries out a list box message, so selections
        // made by the program are not reported; those made by the user are.
        if (!IsLive(h) || h->suppressNotify || !(h->style & LBS_NOTIFY)) return;
        HandlerGuard guard;
        Notify(h, LBN_SELCHANGE);
      });
      QObject::connect(lw, &QListWidget::itemDoubleClicked, lw, [h]() {
        if (!IsLive(h) || !(h->style & LBS_NOTIFY)) return;
        HandlerGuard guard;
        Notify(h, LBN_DBLCLK);
      });
      return lw;
    }
    case Kind::ComboBox: {
      auto* cb = new ComboWidget(h, parent);
      // The two low bits hold the box type. The simple and drop-down types have an edit field; the
      // drop-down list has none.
      DWORD t = h->style & 0x03;
      cb->setEditable(t == CBS_SIMPLE || t == CBS_DROPDOWN);
      // By default Qt adds the typed text to the list when Enter is pressed; here the list belongs
      // to the program.
      cb->setInsertPolicy(QComboBox::NoInsert);
      if (h->style & CBS_OWNERDRAWFIXED) cb->setItemDelegate(new OwnerDrawnEntries(h, cb));
      // Qt sends activated when the user picks an entry, even the one already chosen, and not for
      // setCurrentIndex. CB_SETCURSEL therefore brings no CBN_SELCHANGE.
      QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), cb, [h]() {
        if (!IsLive(h) || h->suppressNotify) return;
        HandlerGuard guard;
        Notify(h, CBN_SELCHANGE);
      });
      // The field exists only in an editable box, so a drop-down list gets neither of the two
      // connections below.
      if (cb->lineEdit() != nullptr) {
        QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, cb, [h]() {
          if (!IsLive(h) || h->suppressNotify) return;
          HandlerGuard guard;
          Notify(h, CBN_EDITCHANGE);
        });
        // Enter in the field ends the choice as Enter in the list does: the owner learns it and
        // may take what the field holds.
        QObject::connect(cb->lineEdit(), &QLineEdit::returnPressed, cb, [h]() {
          if (!IsLive(h) || h->suppressNotify) return;
          HandlerGuard guard;
          Notify(h, CBN_SELENDOK);
        });
      }
      return cb;
    }
    case Kind::ScrollBar:
    case Kind::UpDown: {
      // The defaults are opposite: an up-down control is vertical unless UDS_HORZ is set, a scroll
      // bar horizontal unless SBS_VERT is.
      bool vert = h->kind == Kind::UpDown ? !(h->style & UDS_HORZ) : (h->style & SBS_VERT) != 0;
      auto* sb = new QScrollBar(vert ? Qt::Vertical : Qt::Horizontal, parent);
      // A scroll bar has nowhere to move until the program sets a range; an up-down control starts
      // with 0 to 100.
      sb->setRange(0, h->kind == Kind::UpDown ? 100 : 0);
      QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [h, sb, vert](int action) {
        if (!IsLive(h)) return;
        HandlerGuard guard;
        const int code = ScrollCodeOfSliderAction(action);
        if (code < 0) return;
        // When actionTriggered is sent, the slider position is already the new one while value()
        // is still the old one, so the position is what the parent has to be told.
        int pos = sb->sliderPosition();
        // The message has 16 bits for the position: 70000 arrives as 4464. A parent with a larger
        // range can read the full number from nTrackPos with SBM_GETSCROLLINFO.
        SendMessage(h->parent, vert ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
      });
      return sb;
    }
    case Kind::TrackBar: {
      auto* s = new QSlider((h->style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
      // Whatever the action was, the parent gets SB_THUMBTRACK with the new position, and no finer
      // scroll codes.
      QObject::connect(s, &QAbstractSlider::actionTriggered, s, [h, s](int) {
        if (!IsLive(h)) return;
        HandlerGuard guard;
        SendMessage(h->parent, (h->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, s->sliderPosition()),
                    reinterpret_cast<LPARAM>(h));
      });
      return s;
    }
    case Kind::ListView:
    case Kind::TreeView: {
      auto* tw = new QTreeWidget(parent);
      // The column header is shown only by a list view in report style; a tree view has none.
      tw->setHeaderHidden(h->kind == Kind::TreeView || !(h->style & LVS_REPORT));
      tw->setRootIsDecorated(h->kind == Kind::TreeView);
      return tw;
    }
    // Status bars and toolbars do not come through here, as CreateControl sends them to
    // MakeCommonControl. Any other kind without a case gets an empty widget.
    default:
      return new QWidget(parent);
  }
}
}  // namespace

// The case of the name does not matter. The kind is written only on a match, and kind may be null
// if the caller just wants the yes or no.
bool IsControlClass(const std::string& className, Kind* kind) {
  std::string u = Upper(className);
  for (const auto& c : kClasses) {
    if (u == c.name) {
      if (kind) *kind = c.kind;
      return true;
    }
  }
  return false;
}

// Edits and combo boxes report focus changes in any case; list boxes and buttons do so only if
// their style asks for it. Other kinds send nothing.
void NotifyFocus(HWND h, bool gained) {
  switch (h->kind) {
    case Kind::Edit:
    case Kind::RichEdit: Notify(h, gained ? EN_SETFOCUS : EN_KILLFOCUS); break;
    case Kind::ComboBox: Notify(h, gained ? CBN_SETFOCUS : CBN_KILLFOCUS); break;
    case Kind::ListBox:
      if (h->style & LBS_NOTIFY) Notify(h, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
      break;
    case Kind::Button:
      if (h->style & BS_NOTIFY) Notify(h, gained ? BN_SETFOCUS : BN_KILLFOCUS);
      break;
    default: break;
  }
}

// Puts the control's id in the low word and the code in the high word: id 100 with EN_CHANGE
// (0x0300) gives 0x03000064. The parent handles it before this returns and may destroy the
// control, so callers must check IsLive before using it again. suppressNotify is not looked at
// here; that is up to the callers.
void Notify(HWND control, WORD code) {
  if (!IsLive(control) || !IsLive(control->parent)) return;
  SendMessage(control->parent, WM_COMMAND, MAKEWPARAM(control->id, code), reinterpret_cast<LPARAM>(control));
}

// Fills in the window first and then builds the widget from it, because MakeWidget reads kind,
// style and text from the window. The result is null when a child is asked for without a live
// parent.
HWND CreateControl(Kind kind, const std::string& className, const std::string& text, DWORD style, DWORD exStyle,
                   const QRect& rect, HWND parent, int id) {
  EnsureApplication();
  // Checked before NewWindow, so a refusal leaves no half-made window behind. A window without
  // WS_CHILD may do without a parent.
  if (!IsLive(parent) && (style & WS_CHILD)) return nullptr;
  HWND h = NewWindow();
  h->kind = kind;
  h->className = className;
  h->style = style;
  h->exStyle = exStyle;
  h->parent = parent;
  h->id = id;
  h->text = text;
  h->proc = kind == Kind::StatusBar ? StatusBarProc : kind == Kind::ToolBar ? ToolBarProc : ControlProc;
  NoteWindowCreated(h);
  QWidget* parentWidget = IsLive(parent) ? parent->client.data() : nullptr;
  QWidget* w = (kind == Kind::StatusBar || kind == Kind::ToolBar) ? MakeCommonControl(kind, h, parentWidget) : MakeWidget(h, parentWidget);
  Attach(w, h);
  // A control has no separate inner area, so both pointers name the same widget.
  h->frame = w;
  h->client = w;
  QRect place = rect;
  // A combo box's height in a template includes its drop-down list; the box itself is one line.
  if (kind == Kind::ComboBox) place.setHeight(std::min(rect.height(), w->sizeHint().height()));
  // The smaller of the two heights counts: a combo box given 100 units with a natural height of 22
  // becomes 22 high, while one given 15 stays at 15.
  w->setGeometry(place);
  if (style & WS_DISABLED) w->setEnabled(false);
  // Bars take no keyboard: a click on a toolbar's button or a status bar leaves it where it was.
  if (kind == Kind::StatusBar || kind == Kind::ToolBar) w->setFocusPolicy(Qt::NoFocus);
  else w->setFocusPolicy((style & WS_TABSTOP) || kind == Kind::Edit || kind == Kind::ListBox || kind == Kind::ComboBox ? Qt::StrongFocus : Qt::ClickFocus);
  // Put below its siblings, so that controls made before the group box are not covered by its
  // frame and title.
  if (kind == Kind::Button && ButtonType(h) == BS_GROUPBOX) w->lower();
  h->createDone = true;
  if (style & WS_VISIBLE) w->show();
  if (kind == Kind::StatusBar || kind == Kind::ToolBar) SendMessage(h, WM_SIZE, 0, 0);
  return h;
}

// Handles the text and font messages shared by the control kinds first, then the messages of the
// window's own kind. A case that does not know the message breaks out of the switch and reaches
// DefWindowProc at the end.
LRESULT ControlProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (!IsLive(h) || h->frame == nullptr) return 0;
  QWidget* widget = h->frame;
  switch (msg) {
    case WM_SETTEXT:
      SetWidgetText(h, l ? reinterpret_cast<const char*>(l) : "");
      return TRUE;
    case WM_GETTEXT:
      return CopyOut(WidgetText(h), reinterpret_cast<char*>(l), static_cast<int>(w));
    case WM_GETTEXTLENGTH:
      // Counts the bytes of the converted text, the same string WM_GETTEXT copies from, so a line
      // end in a multi-line edit counts as two.
      return static_cast<LRESULT>(WidgetText(h).size());
    case WM_SETFONT: {
      // The control shows its text in the font given (a fixed-pitch font for program text).
      QFont font;
      // A handle that yields no font changes nothing: the old font and the old handle stay.
      if (!FontOfHandle(reinterpret_cast<HGDIOBJ>(w), &font)) return 0;
      // The handle is kept for WM_GETFONT and for drawing owner-drawn combo entries; the widget
      // gets its own QFont.
      h->font = reinterpret_cast<HGDIOBJ>(w);
      widget->setFont(font);
      if (LOWORD(l)) widget->update();
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(h->font);
    default:
      break;
  }
  switch (h->kind) {
    case Kind::Button:
      switch (msg) {
        case BM_GETCHECK: return IsPush(h) ? 0 : h->checkState;
        case BM_SETCHECK:
          if (!IsPush(h)) SetCheck(h, static_cast<int>(w));
          return 0;
        case BM_GETSTATE: return h->checkState;
        case BM_CLICK:
          // A disabled button ignores the message, just as it ignores the mouse.
          if (widget->isEnabled()) ClickButton(h);
          return 0;
        case BM_SETSTYLE:
          // Replaces the four type bits and leaves the rest of the style alone. The widget stays
          // the one made at creation, so this suits moving the default mark from one push button
          // to another.
          h->style = (h->style & ~0x0FUL) | (w & 0x0F);
          if (auto* pb = qobject_cast<QPushButton*>(widget)) pb->setDefault((w & 0x0F) == BS_DEFPUSHBUTTON);
          return 0;
        default: break;
      }
      break;
    case Kind::Edit:
    case Kind::RichEdit: {
      auto* le = qobject_cast<QLineEdit*>(widget);
      auto* pe = qobject_cast<QPlainTextEdit*>(widget);
      switch (msg) {
        case EM_GETMODIFY: return h->editModified ? TRUE : FALSE;
        case EM_SETMODIFY: h->editModified = w != 0; return 0;
        case EM_SETREADONLY:
          if (le) le->setReadOnly(w != 0);
          if (pe) pe->setReadOnly(w != 0);
          return TRUE;
        case EM_LIMITTEXT:
          // Zero means the largest usual length, 32767. Larger values are cut to the int range
          // before the cast, which would otherwise turn them negative.
          if (le) le->setMaxLength(w == 0 ? 32767 : static_cast<int>(std::min<WPARAM>(w, 0x7FFFFFFF)));
          return 0;
        case EM_GETSEL: {
          int s = 0, e = 0;
          if (le) {
            // Qt reports a selection start of -1 when nothing is selected; the caret position then
            // serves as both ends.
            s = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
            e = le->hasSelectedText() ? s + static_cast<int>(le->selectedText().size()) : s;
          } else if (pe) {
            s = pe->textCursor().selectionStart();
            e = pe->textCursor().selectionEnd();
          }
          if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(s);
          if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(e);
          // The return value has 16 bits for each end. The two optional pointers receive the full
          // numbers, which matters in texts longer than 65535 characters.
          return MAKELONG(s, e);
        }
        case EM_SETSEL: {
          int s = static_cast<int>(static_cast<LONG>(w)), e = static_cast<int>(l);
          int len = static_cast<int>(ToQ(WidgetText(h)).size());
          if (s < 0) { s = e = len; }
          if (e < 0 || e > len) e = len;
          s = std::min(s, len);
          if (le) le->setSelection(std::min(s, e), std::abs(e - s));
          if (pe) {
            QTextCursor c = pe->textCursor();
            c.setPosition(s);
            c.setPosition(e, QTextCursor::KeepAnchor);
            pe->setTextCursor(c);
          }
          return 0;
        }
        case EM_REPLACESEL: {
          QString t = ToQ(l ? reinterpret_cast<const char*>(l) : "");
          if (le) le->insert(t);
          if (pe) pe->insertPlainText(t.replace(QLatin1String("\r\n"), QLatin1String("\n")));
          return 0;
        }
        case EM_GETLINECOUNT:
          // Lines are counted by line ends, not by the rows that wrapping makes on the screen.
          // EM_GETLINE uses the same numbering.
          return pe ? pe->document()->blockCount() : 1;
        case EM_GETLINE: {
          char* buf = reinterpret_cast<char*>(l);
          if (buf == nullptr) return 0;
          // On entry the first WORD of the buffer holds its capacity. It must be read before the
          // text overwrites it, and memcpy is used because the buffer need not be aligned for a
          // WORD.
          WORD size;
          std::memcpy(&size, buf, sizeof size);
          std::string line;
          if (le) line = FromQ(le->text());
          else if (pe) {
            QTextBlock b = pe->document()->findBlockByNumber(static_cast<int>(w));
            if (!b.isValid()) return 0;
            line = FromQ(b.text());
          }
          const size_t n = plat::text::CutBetweenCharacters(line, size);
          // No terminating zero is written; the caller has to go by the returned length.
          std::memcpy(buf, line.data(), n);
          return static_cast<LRESULT>(n);
        }
        default: break;
      }
      break;
    }
    case Kind::ListBox: {
      auto* lw = static_cast<QListWidget*>(widget);
      int count = lw->count();
      // Covers the whole message, so that changes made by the program are not reported as choices
      // of the user.
      h->suppressNotify = true;
      // Clears the flag on whichever return or break is taken. It checks IsLive first, because the
      // window may be gone by then.
      struct Restore { HWND h; ~Restore() { if (IsLive(h)) h->suppressNotify = false; } } restore{h};
      switch (msg) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
          QString t = ToQ(l ? reinterpret_cast<const char*>(l) : "");
          int at = count;
          // An index of -1 or one out of range appends. LB_INSERTSTRING goes where it is told even
          // in a sorted box; only LB_ADDSTRING looks for the sorted place.
          if (msg == LB_INSERTSTRING) at = (static_cast<int>(w) < 0 || static_cast<int>(w) > count) ? count : static_cast<int>(w);
          else if (h->style & LBS_SORT) at = SortedPosition(ListItems(lw), t);
          auto* item = new QListWidgetItem(t);
          // Gives the entry a defined value, so LB_GETITEMDATA returns 0 until the program stores
          // something.
          item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(0));
          lw->insertItem(at, item);
          return at;
        }
        case LB_DELETESTRING:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return LB_ERR;
          // takeItem hands the item over to the caller, so it has to be deleted here.
          delete lw->takeItem(static_cast<int>(w));
          return lw->count();
        case LB_RESETCONTENT: lw->clear(); return 0;
        case LB_GETCOUNT: return count;
        case LB_SETCURSEL: {
          int i = static_cast<int>(w);
          if (i < 0 || i >= count) {
            // An index of -1 is the usual way to remove the selection, and the answer is LB_ERR in
            // that case too.
            lw->clearSelection();
            lw->setCurrentRow(-1);
            return LB_ERR;
          }
          // The explicit command drops other selected rows in a multiple-selection box as well.
          lw->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
          lw->scrollToItem(lw->item(i));
          return i;
        }
        case LB_GETCURSEL: {
          int r = lw->currentRow();
          // The current row can lack a selection, for example after the user has toggled it off,
          // and then does not count.
          return r >= 0 && lw->item(r)->isSelected() ? r : LB_ERR;
        }
        case LB_SETSEL: {
          // Here the index is in l and the on or off flag in w, the other way round from most list
          // box messages. An index of -1 applies the flag to the whole list.
          int i = static_cast<int>(l);
          if (i == -1) {
            for (int k = 0; k < count; ++k) lw->item(k)->setSelected(w != 0);
            return 0;
          }
          if (i < 0 || i >= count) return LB_ERR;
          lw->item(i)->setSelected(w != 0);
          return 0;
        }
        case LB_GETSEL:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return LB_ERR;
          return lw->item(static_cast<int>(w))->isSelected() ? 1 : 0;
        case LB_GETSELCOUNT: return static_cast<LRESULT>(lw->selectedItems().size());
        case LB_GETSELITEMS: {
          int* out = reinterpret_cast<int*>(l);
          int n = 0;
          // w is the room in the caller's array, counted in entries. The scan runs from the top,
          // so the indexes come out in ascending order, and it stops when the array is full.
          for (int k = 0; k < count && n < static_cast<int>(w); ++k)
            if (lw->item(k)->isSelected()) out[n++] = k;
          return n;
        }
        case LB_GETTEXT:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return LB_ERR;
          {
            std::string t = FromQ(lw->item(static_cast<int>(w))->text());
            char* out = reinterpret_cast<char*>(l);
            if (out == nullptr) return LB_ERR;
            std::memcpy(out, t.c_str(), t.size() + 1);  // the caller's buffer holds LB_GETTEXTLEN + 1
            return static_cast<LRESULT>(t.size());
          }
        case LB_GETTEXTLEN:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return LB_ERR;
          return static_cast<LRESULT>(FromQ(lw->item(static_cast<int>(w))->text()).size());
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING: {
          // w is the entry behind which the search begins, as FindIn takes it; -1 searches from
          // the top.
          int i = FindIn(ListItems(lw), static_cast<int>(w), ToQ(l ? reinterpret_cast<const char*>(l) : ""), msg == LB_FINDSTRINGEXACT);
          if (i < 0) return LB_ERR;
          if (msg == LB_SELECTSTRING) lw->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
          return i;
        }
        case LB_GETTOPINDEX: {
          // Looks up the row just inside the top left corner of the visible part. An empty list
          // has none there and reports 0.
          QListWidgetItem* top = lw->itemAt(2, 2);
          return top ? lw->row(top) : 0;
        }
        case LB_SETTOPINDEX:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return LB_ERR;
          lw->scrollToItem(lw->item(static_cast<int>(w)), QAbstractItemView::PositionAtTop);
          return 0;
        case LB_GETITEMDATA:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return LB_ERR;
          return static_cast<LRESULT>(lw->item(static_cast<int>(w))->data(Qt::UserRole).toLongLong());
        case LB_SETITEMDATA:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return LB_ERR;
          // Held as a 64-bit number, so a pointer stored by the program comes back whole.
          lw->item(static_cast<int>(w))->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(l));
          return 0;
        default: break;
      }
      break;
    }
    case Kind::ComboBox: {
      auto* cb = static_cast<QComboBox*>(widget);
      int count = cb->count();
      h->suppressNotify = true;
      struct Restore { HWND h; ~Restore() { if (IsLive(h)) h->suppressNotify = false; } } restore{h};
      switch (msg) {
        case CB_ADDSTRING:
        case CB_INSERTSTRING: {
          QString t = ToQ(l ? reinterpret_cast<const char*>(l) : "");
          int at = count;
          if (msg == CB_INSERTSTRING) at = (static_cast<int>(w) < 0 || static_cast<int>(w) > count) ? count : static_cast<int>(w);
          else if (h->style & CBS_SORT) at = SortedPosition(ComboItems(cb), t);
          QString edit = cb->isEditable() ? cb->currentText() : QString();
          // Qt selects the first entry put into an empty box, so the earlier index is noted in
          // order to undo that. When an entry was selected, Qt itself keeps it selected as its
          // index shifts.
          int cur = cb->currentIndex();
          cb->insertItem(at, t, QVariant::fromValue<qlonglong>(0));
          // Adding items changes neither the selection nor the edit text.
          if (cur < 0) cb->setCurrentIndex(-1);
          if (cb->isEditable()) cb->setEditText(edit);
          return at;
        }
        case CB_DELETESTRING:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return CB_ERR;
          cb->removeItem(static_cast<int>(w));
          return cb->count();
        case CB_RESETCONTENT: cb->clear(); if (cb->isEditable()) cb->setEditText(QString()); return 0;
        case CB_GETCOUNT: return count;
        case CB_SETCURSEL: {
          int i = static_cast<int>(w);
          if (i < 0 || i >= count) {
            cb->setCurrentIndex(-1);
            if (cb->isEditable()) cb->setEditText(QString());
            return CB_ERR;
          }
          cb->setCurrentIndex(i);
          return i;
        }
        case CB_GETCURSEL: {
          int i = cb->currentIndex();
          // Once the user has typed something else, the entry no longer counts as chosen: with
          // "Red" selected and "Re" in the field the answer is CB_ERR.
          if (i >= 0 && cb->isEditable() && cb->currentText() != cb->itemText(i)) return CB_ERR;
          return i < 0 ? CB_ERR : i;
        }
        case CB_GETLBTEXT: {
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count || l == 0) return CB_ERR;
          std::string t = FromQ(cb->itemText(static_cast<int>(w)));
          std::memcpy(reinterpret_cast<char*>(l), t.c_str(), t.size() + 1);  // buffer holds CB_GETLBTEXTLEN + 1
          return static_cast<LRESULT>(t.size());
        }
        case CB_GETLBTEXTLEN:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return CB_ERR;
          return static_cast<LRESULT>(FromQ(cb->itemText(static_cast<int>(w))).size());
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
        case CB_SELECTSTRING: {
          int i = FindIn(ComboItems(cb), static_cast<int>(w), ToQ(l ? reinterpret_cast<const char*>(l) : ""), msg == CB_FINDSTRINGEXACT);
          if (i < 0) return CB_ERR;
          if (msg == CB_SELECTSTRING) cb->setCurrentIndex(i);
          return i;
        }
        case CB_GETITEMDATA:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return CB_ERR;
          return static_cast<LRESULT>(cb->itemData(static_cast<int>(w)).toLongLong());
        case CB_SETITEMDATA:
          if (static_cast<int>(w) < 0 || static_cast<int>(w) >= count) return CB_ERR;
          cb->setItemData(static_cast<int>(w), QVariant::fromValue<qlonglong>(l));
          return 0;
        case CB_LIMITTEXT:
          if (cb->lineEdit()) cb->lineEdit()->setMaxLength(w == 0 ? 32767 : static_cast<int>(std::min<WPARAM>(w, 32767)));
          return TRUE;
        case CB_GETEDITSEL: {
          int s = cb->lineEdit() ? cb->lineEdit()->selectionStart() : 0;
          // The start is -1 when nothing is selected; the caret then gives both ends. A box
          // without an edit field reports 0 and 0.
          if (s < 0) s = cb->lineEdit() ? cb->lineEdit()->cursorPosition() : 0;
          int e = s + (cb->lineEdit() ? static_cast<int>(cb->lineEdit()->selectedText().size()) : 0);
          if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(s);
          if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(e);
          return MAKELONG(s, e);
        }
        case CB_SETEDITSEL:
          if (cb->lineEdit()) {
            // The two ends are signed 16-bit halves of l. A start of -1 removes the selection and
            // an end of -1 means the end of the text, so 0 and -1 select it all.
            int s = static_cast<short>(LOWORD(l)), e = static_cast<short>(HIWORD(l));
            int len = static_cast<int>(cb->lineEdit()->text().size());
            if (s < 0) { cb->lineEdit()->deselect(); return TRUE; }
            if (e < 0 || e > len) e = len;
            cb->lineEdit()->setSelection(s, e - s);
          }
          return TRUE;
        case CB_SHOWDROPDOWN:
          // Both calls go through ComboWidget, so the parent still gets CBN_DROPDOWN or
          // CBN_CLOSEUP: those two notices do not depend on suppressNotify.
          if (w) cb->showPopup(); else cb->hidePopup();
          return TRUE;
        case CB_GETDROPPEDSTATE: return cb->view() && cb->view()->isVisible() ? TRUE : FALSE;
        case CB_GETITEMHEIGHT:
          // The delegate's type tells an owner-drawn box from an ordinary one. The first question
          // may send WM_MEASUREITEM to the parent.
          if (auto* entries = dynamic_cast<OwnerDrawnEntries*>(cb->itemDelegate())) return entries->ItemHeight();
          return QFontMetrics(cb->font()).height();
        case CB_SETITEMHEIGHT:
          // Only the list's entries have a height of their own here; the selection field keeps its style's.
          if (static_cast<int>(w) == -1) return 0;
          if (auto* entries = dynamic_cast<OwnerDrawnEntries*>(cb->itemDelegate())) {
            // Out of range heights are refused here and not forced into range, so the program
            // learns that nothing changed.
            if (l <= 0 || l > 255) return CB_ERR;
            entries->SetItemHeight(static_cast<int>(l));
            return 0;
          }
          return CB_ERR;
        default: break;
      }
      break;
    }
    case Kind::Static:
      // An icon static shows the icon it is given, at the system's icon size.
      if (msg == STM_SETICON && (h->style & 0x1F) == SS_ICON) {
        auto* label = qobject_cast<QLabel*>(widget);
        auto icon = reinterpret_cast<HICON>(w);
        // The previous handle is fetched before it is replaced, since the caller gets it back as
        // the result. Before the first STM_SETICON there is none and the answer is 0.
        QVariant old = widget->property("orvantisIcon");
        widget->setProperty("orvantisIcon", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(icon)));
        if (label != nullptr) {
          const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
          if (icon != nullptr) label->setPixmap(icon->icon.pixmap(cx, cy));
          else label->clear();
        }
        return old.isValid() ? static_cast<LRESULT>(old.value<quintptr>()) : 0;
      }
      if (msg == STM_GETICON) {
        QVariant v = widget->property("orvantisIcon");
        return v.isValid() ? static_cast<LRESULT>(v.value<quintptr>()) : 0;
      }
      break;
    case Kind::ScrollBar:
    case Kind::UpDown: {
      auto* sb = static_cast<QScrollBar*>(widget);
      // Changes of range and position made by the program must not come back as signals from the
      // bar.
      QSignalBlocker block(sb);
      switch (msg) {
        case SBM_SETPOS: { int old = sb->value(); sb->setValue(static_cast<int>(w)); return old; }
        case SBM_GETPOS: return sb->value();
        case SBM_SETRANGE: sb->setRange(static_cast<int>(w), static_cast<int>(l)); return 0;
        case SBM_GETRANGE:
          if (w) *reinterpret_cast<int*>(w) = sb->minimum();
          if (l) *reinterpret_cast<int*>(l) = sb->maximum();
          return 0;
        // The order matters: the range is worked out from the page, and setValue limits the
        // position to the range. Setting the position first would cut it to the old limits.
        case SBM_SETSCROLLINFO: {
          auto* si = reinterpret_cast<const SCROLLINFO*>(l);
          if (si == nullptr) return 0;
          int page = static_cast<int>(si->nPage);
          if (si->fMask & SIF_PAGE) sb->setPageStep(std::max(page, 1));
          // nMax is the last unit shown, while Qt's maximum is the last position of the slider, so
          // they differ by the page less one. A range of 0 to 99 with a page of 10 gives a maximum
          // of 90; the outer max stops it from falling below nMin.
          if (si->fMask & SIF_RANGE) sb->setRange(si->nMin, std::max(si->nMin, si->nMax - std::max(sb->pageStep() - 1, 0)));
          if (si->fMask & SIF_POS) sb->setValue(si->nPos);
          return sb->value();
        }
        case SBM_GETSCROLLINFO: {
          auto* si = reinterpret_cast<SCROLLINFO*>(l);
          if (si == nullptr) return FALSE;
          // Turns Qt's maximum back into the program's: 90 with a page of 10 is reported as 99.
          if (si->fMask & SIF_RANGE) { si->nMin = sb->minimum(); si->nMax = sb->maximum() + sb->pageStep() - 1; }
          if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(sb->pageStep());
          if (si->fMask & SIF_POS) si->nPos = sb->value();
          if (si->fMask & SIF_TRACKPOS) si->nTrackPos = sb->sliderPosition();
          return TRUE;
        }
        default: break;
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace plat::gui

// ---- UTF-16 text of edit controls ----

namespace plat::gui {

// Hands an edit its text without passing through the byte string, so characters that the code page
// lacks survive in the widget. Other controls take the ordinary way through SetWidgetText. The
// modified flag and the single EN_CHANGE follow the same order as there.
void SetWidgetTextWide(HWND h, const QString& text) {
  QWidget* w = h->frame;
  if (qobject_cast<QLineEdit*>(w) == nullptr && qobject_cast<QPlainTextEdit*>(w) == nullptr) {
    SetWidgetText(h, FromQ(text));
    return;
  }
  h->text = FromQ(text);
  h->suppressNotify = true;
  SetEditWidgetText(w, text);
  h->suppressNotify = false;
  h->editModified = false;
  Notify(h, EN_CHANGE);
}

// Reads an edit straight from the widget, so nothing is lost in a conversion to bytes and back;
// other controls go through WidgetText.
QString WidgetTextWide(HWND h) {
  QString edit;
  return EditWidgetText(h->frame.data(), &edit) ? edit : ToQ(WidgetText(h));
}

}  // namespace plat::gui

// The text is UTF-16 ended by a zero unit, and null sets an empty text. FALSE means that there is
// no such item or that it has no widget.
BOOL SetDlgItemTextW(HWND dialog, int id, const std::uint16_t* text) {
  HWND item = GetDlgItem(dialog, id);
  if (!plat::gui::IsLive(item) || item->frame == nullptr) return FALSE;
  plat::gui::SetWidgetTextWide(item, text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString());
  return TRUE;
}

UINT GetDlgItemTextW(HWND dialog, int id, std::uint16_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // The buffer is ended before the item is looked up, so the caller has an empty string and not
  // old contents if the lookup fails.
  buffer[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  if (!plat::gui::IsLive(item) || item->frame == nullptr) return 0;
  QString t = plat::gui::WidgetTextWide(item);
  // size counts 16-bit units with the terminator included: "Hello" into a buffer of 5 leaves
  // "Hell" and returns 4.
  int n = std::min(static_cast<int>(t.size()), size - 1);
  std::memcpy(buffer, t.utf16(), static_cast<size_t>(n) * sizeof(std::uint16_t));
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

int CountWindowTextOutsideCodePage(HWND hwnd) {
  if (!plat::gui::IsLive(hwnd) || hwnd->frame == nullptr) return 0;
  int count = 0;
  // The converted string is thrown away; the conversion is run for the count it reports.
  plat::gui::To1252(plat::gui::WidgetTextWide(hwnd), &count);
  return count;
}

namespace plat::testkit {

// Draws the entries through the same Render that paints the list, without opening it. It returns
// false for a box that is not owner-drawn, and true with an empty result for one without entries.
// A selected value outside the list, such as -1, draws them all unselected.
bool DrawComboEntries(HWND combo, int selected, int width, std::vector<ComboEntryImage>* entries) {
  using namespace plat::gui;
  if (!IsLive(combo) || combo->kind != Kind::ComboBox || entries == nullptr || width <= 0) return false;
  auto* cb = qobject_cast<QComboBox*>(combo->frame.data());
  if (cb == nullptr) return false;
  entries->clear();
  auto* owner = dynamic_cast<OwnerDrawnEntries*>(cb->itemDelegate());
  if (owner == nullptr) return false;
  const QSize size(width, owner->ItemHeight());
  for (int i = 0; i < cb->count(); ++i) {
    // The fixed 32-bit format is what allows the scan lines to be read as QRgb below. An empty
    // image stays empty through the conversion and is caught by the next check.
    const QImage image = owner->Render(i, size, i == selected, false).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return false;
    ComboEntryImage entry;
    entry.width = image.width();
    entry.height = image.height();
    // The pixels are stored row by row from the top, so the one at x, y is found at y * width + x.
    // RGB puts red in the lowest byte, where QRgb has blue, hence the repacking.
    for (int y = 0; y < image.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) entry.pixels.push_back(RGB(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
    }
    entries->push_back(std::move(entry));
  }
  return true;
}

}  // namespace plat::testkit
