// The framework's report list and tree views over Qt's tree widget.
#include "platform/frameworklist.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "gui/gui_internal.h"
#include "platform/wintext.h"

namespace {

using plat::gui::FromQ;
using plat::gui::ToQ;

// Draws every cell with the list's own shortening ("..." after as many characters as fit); a
// shortened text is drawn left-aligned whatever its column's alignment.
class FitDelegate : public QStyledItemDelegate {
 public:
  // The list is the delegate's parent and so deletes it. The view is only pointed to and has to
  // outlive the painting.
  FitDelegate(QObject* parent, CListViewEx* view) : QStyledItemDelegate(parent), view_(view) {}
  // Only the option that is about to be painted is changed. The item keeps its whole text, so
  // GetItemText still answers with all of it.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The room kept free in a cell: 4 pixels in the first column, 12 in the others. ShownText
    // passes the same numbers, and the two must change together or it will tell another text than
    // the one drawn.
    const int offset = index.column() == 0 ? 4 : 12;
    std::string whole = FromQ(option->text);
    std::string shown = view_->FitTextToColumn(whole, option->rect.width(), offset);
    option->text = ToQ(shown);
    if (shown != whole) option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Without this Qt could shorten the already shortened text a second time in its own way.
    option->textElideMode = Qt::ElideNone;
  }

 private:
  CListViewEx* view_;
};

// The report list's widget. A row the user moves to by any means (a click, the keys, a drag) is
// chosen once the event that moved there is over and no button is held, so that what the choice
// does (a question, putting the selection back) meets a list at rest. A click chooses its row as
// it comes, also the row already chosen.
class ReportList : public QTreeWidget {
 public:
  // Both signals end in the same callback; only the flag tells a double click from a single one.
  ReportList(QWidget* parent, std::function<void(QTreeWidgetItem*, bool)> chosen) : QTreeWidget(parent), chosen_(std::move(chosen)) {
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { Choose(item, false); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { Choose(item, true); });
  }
  // The current row changed: by the user unless the program is changing the list.
  void CurrentChanged(bool byUser) { moved_ = byUser; }

 protected:
  // Keys reach the list itself while mouse events reach its viewport, so both handlers must end in
  // Settle. It runs after the base class, when the current row has already moved.
  bool event(QEvent* e) override {
    const bool result = QTreeWidget::event(e);
    Settle();
    return result;
  }
  // The button state is noted before the base class handles the event, because the press itself
  // moves the current row and Settle must already know that it has to wait for the release.
  bool viewportEvent(QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) held_ = true;
    // On a release, buttons() tells the buttons still down. With left and right both held, letting
    // go of the right one leaves held_ true.
    if (e->type() == QEvent::MouseButtonRelease) held_ = static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton;
    const bool result = QTreeWidget::viewportEvent(e);
    Settle();
    return result;
  }

 private:
  // On a click the press sets moved_ and the release brings itemClicked here. Clearing moved_
  // first keeps the Settle that follows the release from choosing the same row a second time.
  void Choose(QTreeWidgetItem* item, bool twice) {
    moved_ = false;
    chosen_(item, twice);
  }
  // A row moved to and selected is chosen (a list given the keyboard makes a row current without
  // selecting it).
  void Settle() {
    if (!moved_ || held_) return;
    // Cleared before the callback: if that shows a question, further events reach this list while
    // it is open, and each of them calls Settle again.
    moved_ = false;
    QTreeWidgetItem* item = currentItem();
    if (item != nullptr && item->isSelected()) chosen_(item, false);
  }
  std::function<void(QTreeWidgetItem*, bool)> chosen_;
  // moved_ is a row change by the user not yet reported; held_ is true while a mouse button is
  // down.
  bool moved_ = false, held_ = false;
};

}  // namespace

// ---- Report list ---------------------------------------------------------------------------------

struct CListViewEx::Impl {
  QTreeWidget* widget = nullptr;
  // One LVCFMT value for each column, in column order.
  std::vector<int> formats;
  // True while the view itself changes the list, so that the change is not taken for the user's.
  bool programmatic = false;
};

CListViewEx::CListViewEx() : m_impl(std::make_unique<Impl>()) {}
CListViewEx::~CListViewEx() = default;

// The base class must make the window first, as the list is placed in its client widget. Until
// m_impl->widget is set near the end, the other methods find no list and do nothing or return
// their empty value.
BOOL CListViewEx::Create(CWnd* parent, UINT id, CDocument* document) {
  if (!CView::Create(parent, id, document)) return FALSE;
  m_bFullRowSel = true;
  HWND hwnd = m_hWnd;
  auto* w = new ReportList(m_hWnd->client, [this, hwnd](QTreeWidgetItem* item, bool twice) {
    // The window is tested first, by the copied handle, so that nothing of the view is read once
    // its window is gone.
    if (!IsWindow(hwnd) || m_impl->programmatic || item == nullptr) return;
    OnRowChosen(m_impl->widget->indexOfTopLevelItem(item), twice);
  });
  // The signal comes while the row is being changed, so the flag still tells who changes it. The
  // row is only noted here; Settle reports it later.
  QObject::connect(w, &QTreeWidget::currentItemChanged, w, [this, w] { w->CurrentChanged(!m_impl->programmatic); });
  w->setRootIsDecorated(false);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setSelectionBehavior(QAbstractItemView::SelectRows);
  w->setAllColumnsShowFocus(true);
  w->setUniformRowHeights(true);
  // A new tree widget has one column of its own. It is taken away so that the first InsertColumn
  // makes column 0.
  w->setColumnCount(0);
  // Setting a delegate does not hand over its ownership, hence the list as its parent.
  w->setItemDelegate(new FitDelegate(w, this));
  // Clicking a column heading does nothing.
  w->header()->setSectionsClickable(false);
  w->header()->setStretchLastSection(false);
  m_impl->widget = w;
  RECT r;
  GetClientRect(&r);
  // A WM_SIZE that came before the list existed passed it by, so it takes its first size from the
  // client area here.
  w->setGeometry(0, 0, r.right, r.bottom);
  w->show();
  return TRUE;
}

// The list fills the client area and takes the keyboard in the window's place. The base class
// still gets both messages.
LRESULT CListViewEx::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE && m_impl->widget) m_impl->widget->setGeometry(0, 0, LOWORD(lParam), HIWORD(lParam));
  if (msg == WM_SETFOCUS && m_impl->widget) m_impl->widget->setFocus();
  return CView::WindowProc(msg, wParam, lParam);
}

// Returns the place the column really got: with 3 columns, a place of -1 or 9 becomes 3, the end.
// Without a list it returns -1.
int CListViewEx::InsertColumn(int column, const char* heading, int format, int width) {
  QTreeWidget* w = m_impl->widget;
  if (!w) return -1;
  int count = w->columnCount();
  if (column > count || column < 0) column = count;
  QStringList labels;
  // The headings are collected and set again as a whole: "A" and "B" with "X" put in at 1 become
  // "A", "X", "B".
  for (int i = 0; i < count; ++i) labels << w->headerItem()->text(i);
  labels.insert(column, ToQ(heading ? heading : ""));
  w->setColumnCount(count + 1);
  w->setHeaderLabels(labels);
  // Rows read their alignment from these formats at the moment they are inserted, so the columns
  // should be in place before the rows.
  m_impl->formats.insert(m_impl->formats.begin() + column, format);
  Qt::Alignment align = format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
  w->headerItem()->setTextAlignment(column, align | Qt::AlignVCenter);
  w->setColumnWidth(column, width);
  return column;
}

int CListViewEx::GetColumnCount() const { return m_impl->widget ? m_impl->widget->columnCount() : 0; }
int CListViewEx::GetColumnWidth(int column) const { return m_impl->widget ? m_impl->widget->columnWidth(column) : 0; }
void CListViewEx::SetColumnWidth(int column, int width) {
  if (m_impl->widget) m_impl->widget->setColumnWidth(column, width);
}

// Returns the row really used: in a list of 3 rows, a row of 99 or -1 gives 3. The list owns the
// item once it is inserted.
int CListViewEx::InsertItem(int row, const char* text, LPARAM data) {
  QTreeWidget* w = m_impl->widget;
  if (!w) return -1;
  if (row < 0 || row > w->topLevelItemCount()) row = w->topLevelItemCount();
  auto* item = new QTreeWidgetItem;
  item->setText(0, ToQ(text ? text : ""));
  // The caller's value lies beside the first column's text under Qt::UserRole, as a 64-bit number;
  // GetItemData reads it back from there.
  item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(static_cast<qlonglong>(data)));
  for (size_t c = 0; c < m_impl->formats.size(); ++c) {
    int f = m_impl->formats[c];
    item->setTextAlignment(static_cast<int>(c), (f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  w->insertTopLevelItem(row, item);
  return row;
}

void CListViewEx::SetItemText(int row, int column, const char* text) {
  // topLevelItem returns null for a row outside the list, so such a call changes nothing.
  if (QTreeWidgetItem* item = m_impl->widget ? m_impl->widget->topLevelItem(row) : nullptr) item->setText(column, ToQ(text ? text : ""));
}

std::string CListViewEx::GetItemText(int row, int column) const {
  QTreeWidgetItem* item = m_impl->widget ? m_impl->widget->topLevelItem(row) : nullptr;
  return item ? FromQ(item->text(column)) : std::string();
}

// A row that does not exist gives 0, which cannot be told from a row stored with 0.
LPARAM CListViewEx::GetItemData(int row) const {
  QTreeWidgetItem* item = m_impl->widget ? m_impl->widget->topLevelItem(row) : nullptr;
  return item ? static_cast<LPARAM>(item->data(0, Qt::UserRole).toLongLong()) : 0;
}

int CListViewEx::GetItemCount() const { return m_impl->widget ? m_impl->widget->topLevelItemCount() : 0; }

void CListViewEx::DeleteAllItems() {
  if (!m_impl->widget) return;
  // Emptying the list may move its current row; the flag keeps that from counting as the user's
  // move.
  m_impl->programmatic = true;
  m_impl->widget->clear();
  m_impl->programmatic = false;
}

// Asks for the selection and not the current row, since a row can be current without being
// selected. With single selection the first entry is the only one.
int CListViewEx::GetSelectedRow() const {
  if (!m_impl->widget) return -1;
  QList<QTreeWidgetItem*> selected = m_impl->widget->selectedItems();
  return selected.isEmpty() ? -1 : m_impl->widget->indexOfTopLevelItem(selected.front());
}

// Selects without calling OnRowChosen: the current row changes while the flag is up, so it is
// noted as the program's. A row outside the list, such as -1, just clears the selection.
void CListViewEx::SelectRow(int row) {
  QTreeWidget* w = m_impl->widget;
  if (!w) return;
  m_impl->programmatic = true;
  QTreeWidgetItem* item = w->topLevelItem(row);
  w->clearSelection();
  if (item) {
    w->setCurrentItem(item);
    item->setSelected(true);
  }
  m_impl->programmatic = false;
}

void CListViewEx::EnsureVisible(int row) {
  if (QTreeWidgetItem* item = m_impl->widget ? m_impl->widget->topLevelItem(row) : nullptr) m_impl->widget->scrollToItem(item);
}

// Takes characters off the end until the rest, the dots and the offset fit. If every character and
// dot is 10 pixels wide, 12 characters in a width of 104 with offset 4 need 124; 7 of them with
// the dots need 70 + 30 + 4 = 104, so 7 stay.
std::string CListViewEx::FitTextToColumn(const std::string& text, int width, int offset) const {
  QFontMetrics metrics(m_impl->widget ? m_impl->widget->font() : QFont());
  if (text.empty() || metrics.horizontalAdvance(ToQ(text)) + offset <= width) return text;
  const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
  std::string cut = text;
  // Cut between characters: a character of several bytes goes whole or not at all.
  for (size_t length = text.size() - 1; length >= 1;) {
    const size_t whole = plat::text::CutBetweenCharacters(text, length);
    cut = text.substr(0, whole);
    // When not even one character is left, the result is the dots alone, however narrow the column
    // is.
    if (whole == 0 || metrics.horizontalAdvance(ToQ(cut)) + dots + offset <= width) break;
    // The next try starts inside the character just refused, so it goes as a whole. If a first
    // character of one byte is refused, the loop ends here and that character stays before the
    // dots.
    length = whole - 1;
  }
  return cut + "...";
}

// Works out what FitDelegate draws in the cell, from the column's present width and without
// painting.
std::string CListViewEx::ShownText(int row, int column) const {
  return FitTextToColumn(GetItemText(row, column), GetColumnWidth(column), column == 0 ? 4 : 12);
}

// Calls OnRowChosen at once, also for a row that is already selected. A row outside the list is
// ignored.
void CListViewEx::ClickRow(int row, bool doubleClick) {
  QTreeWidget* w = m_impl->widget;
  if (!w) return;
  QTreeWidgetItem* item = w->topLevelItem(row);
  if (!item) return;
  w->clearSelection();
  w->setCurrentItem(item);
  item->setSelected(true);
  OnRowChosen(row, doubleClick);
}

// ---- Tree ------------------------------------------------------------------------------------------

struct CTreeCtrlView::Impl {
  QTreeWidget* widget = nullptr;
  std::vector<QTreeWidgetItem*> items;  // item n at n - 1
  bool programmatic = false;
  // Searches from the front, so the time grows with the tree. Null or an unknown item gives 0, the
  // number that stands for no item.
  int Number(QTreeWidgetItem* item) const {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == item) return static_cast<int>(i) + 1;
    return 0;
  }
  QTreeWidgetItem* Item(int n) const { return n >= 1 && n <= static_cast<int>(items.size()) ? items[n - 1] : nullptr; }
};

CTreeCtrlView::CTreeCtrlView() : m_impl(std::make_unique<Impl>()) {}
CTreeCtrlView::~CTreeCtrlView() = default;

BOOL CTreeCtrlView::Create(CWnd* parent, UINT id, CDocument* document) {
  if (!CView::Create(parent, id, document)) return FALSE;
  auto* w = new QTreeWidget(m_hWnd->client);
  w->setHeaderHidden(true);
  w->setColumnCount(1);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  HWND hwnd = m_hWnd;
  // Unlike the report list, the tree reports a new current item at once, while the signal is being
  // handled.
  QObject::connect(w, &QTreeWidget::currentItemChanged, w, [this, hwnd](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (!IsWindow(hwnd) || m_impl->programmatic || item == nullptr) return;
    OnItemChosen(m_impl->Number(item));
  });
  m_impl->widget = w;
  RECT r;
  GetClientRect(&r);
  w->setGeometry(0, 0, r.right, r.bottom);
  w->show();
  return TRUE;
}

LRESULT CTreeCtrlView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE && m_impl->widget) m_impl->widget->setGeometry(0, 0, LOWORD(lParam), HIWORD(lParam));
  if (msg == WM_SETFOCUS && m_impl->widget) m_impl->widget->setFocus();
  return CView::WindowProc(msg, wParam, lParam);
}

// Numbers follow the order of insertion and not the place in the tree: the third item put in is 3
// under whatever parent. A parent of 0, or one that does not exist, puts the item at the top
// level.
int CTreeCtrlView::InsertItem(const char* text, LPARAM data, int parent) {
  QTreeWidget* w = m_impl->widget;
  if (!w) return 0;
  auto* item = new QTreeWidgetItem;
  item->setText(0, ToQ(text ? text : ""));
  item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(static_cast<qlonglong>(data)));
  // Adding an item may make it current before it is in the list of numbers; reported then, it
  // would be item 0.
  m_impl->programmatic = true;
  if (QTreeWidgetItem* p = m_impl->Item(parent)) p->addChild(item);
  else w->addTopLevelItem(item);
  m_impl->programmatic = false;
  m_impl->items.push_back(item);
  return static_cast<int>(m_impl->items.size());
}

// clear() deletes the items, so the pointers kept here are dead until the vector is emptied. The
// flag keeps the handler from looking them up in between. Numbering then begins at 1 again.
void CTreeCtrlView::DeleteAllItems() {
  if (!m_impl->widget) return;
  m_impl->programmatic = true;
  m_impl->widget->clear();
  m_impl->programmatic = false;
  m_impl->items.clear();
}

void CTreeCtrlView::Expand(int item) {
  if (QTreeWidgetItem* i = m_impl->Item(item)) i->setExpanded(true);
}

bool CTreeCtrlView::IsExpanded(int item) const {
  QTreeWidgetItem* i = m_impl->Item(item);
  return i && i->isExpanded();
}

void CTreeCtrlView::SelectItem(int item) {
  QTreeWidget* w = m_impl->widget;
  if (!w) return;
  m_impl->programmatic = true;
  w->clearSelection();
  if (QTreeWidgetItem* i = m_impl->Item(item)) {
    w->setCurrentItem(i);
    i->setSelected(true);
    w->scrollToItem(i);
  } else {
    // With no current item left, a later click on the item that was current counts as a change and
    // is reported.
    w->setCurrentItem(nullptr);
  }
  m_impl->programmatic = false;
}

int CTreeCtrlView::GetSelectedItem() const {
  if (!m_impl->widget) return 0;
  QList<QTreeWidgetItem*> selected = m_impl->widget->selectedItems();
  return selected.isEmpty() ? 0 : m_impl->Number(selected.front());
}

LPARAM CTreeCtrlView::GetItemData(int item) const {
  QTreeWidgetItem* i = m_impl->Item(item);
  return i ? static_cast<LPARAM>(i->data(0, Qt::UserRole).toLongLong()) : 0;
}

std::string CTreeCtrlView::GetItemText(int item) const {
  QTreeWidgetItem* i = m_impl->Item(item);
  return i ? FromQ(i->text(0)) : std::string();
}

int CTreeCtrlView::GetParentItem(int item) const {
  QTreeWidgetItem* i = m_impl->Item(item);
  // A top-level item has no parent, and Number turns that null into 0.
  return i ? m_impl->Number(i->parent()) : 0;
}

int CTreeCtrlView::GetCount() const { return static_cast<int>(m_impl->items.size()); }

// Goes through the same signal as a real click. An item that is already current gives no change,
// so nothing is reported for it.
void CTreeCtrlView::ClickItem(int item) {
  QTreeWidgetItem* i = m_impl->Item(item);
  if (!i || !m_impl->widget) return;
  m_impl->widget->setCurrentItem(i);  // reported as the user's choice
}

void CTreeCtrlView::SetRedraw(bool on) {
  if (m_impl->widget) m_impl->widget->setUpdatesEnabled(on);
}
