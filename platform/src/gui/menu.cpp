// Menus (a model of items shown through Qt's menu bar and popup menus) and accelerator tables.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QWidgetAction>
#include <algorithm>
#include <map>
#include <unordered_set>
#include "gui/gui_internal.h"
#include "platform/testkit.h"

using plat::Menu;

namespace plat::gui {

namespace {
std::unordered_set<HMENU>& Menus() {
  static auto& menus = *new std::unordered_set<HMENU>;
  return menus;
}

HMENU NewMenu(bool bar) {
  auto* m = new Menu;
  m->isBar = bar;
  Menus().insert(m);
  return m;
}

bool ValidMenu(HMENU m) { return m != nullptr && Menus().count(m) != 0; }

Menu::Item* FindByCommand(HMENU menu, UINT id, HMENU* owner, int depth) {
  if (depth > 16) return nullptr;
  for (auto& item : menu->items) {
    if (item.sub != nullptr) {
      if (ValidMenu(item.sub)) {
        Menu::Item* found = FindByCommand(item.sub, id, owner, depth + 1);
        if (found != nullptr) return found;
      }
      continue;
    }
    if (!item.separator && item.id == id) {
      if (owner) *owner = menu;
      return &item;
    }
  }
  return nullptr;
}

void Populate(QMenu* qmenu, HMENU menu, HWND owner);

// An owner-drawn item: its size is asked of the owner with WM_MEASUREITEM, and each time it shows,
// the owner draws it with WM_DRAWITEM into a device context on an image of the item's rectangle
// (the menu's font and colours selected), which is then put on the screen. The menu keeps the
// mouse and the keys: the item is the menu's active one while the pointer is over it.
class OwnerDrawnItem : public QWidget {
 public:
  OwnerDrawnItem(QMenu* menu, QAction* action, HMENU hmenu, const Menu::Item& item, HWND owner)
      : QWidget(menu), menu_(menu), action_(action), hmenu_(hmenu), id_(item.id), data_(item.data), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QObject::connect(menu, &QMenu::hovered, this, [this](QAction*) { update(); });
  }

  QSize sizeHint() const override {
    if (!measured_) {
      measured_ = true;
      MEASUREITEMSTRUCT mis{};
      mis.CtlType = ODT_MENU;
      mis.itemID = id_;
      mis.itemData = data_;
      HandlerGuard guard;
      if (IsLive(owner_)) SendMessage(owner_, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      // A size the owner left out still gives an item that can be pointed at.
      size_ = QSize(std::clamp<int>(static_cast<int>(mis.itemWidth), 1, 4096), std::clamp<int>(static_cast<int>(mis.itemHeight), 1, 1024));
    }
    return size_;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The item as the owner draws it at this size and state.
  QImage Render() const {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = id_;
    const bool enabled = action_->isEnabled();
    if (enabled && menu_->activeAction() == action_) dis.itemState |= ODS_SELECTED;
    if (!enabled) dis.itemState |= ODS_GRAYED | ODS_DISABLED;
    if (action_->isChecked()) dis.itemState |= ODS_CHECKED;
    dis.hwndItem = reinterpret_cast<HWND>(hmenu_);
    dis.itemData = data_;
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    return DrawOwnerDrawnItem(dis, size, GetStockObject(DEFAULT_GUI_FONT), GetSysColor(COLOR_MENU), GetSysColor(COLOR_MENUTEXT),
                              [this](DRAWITEMSTRUCT* d) {
                                HandlerGuard guard;
                                if (IsLive(owner_) && ValidMenu(hmenu_)) SendMessage(owner_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(d));
                              });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage image = Render();
    QPainter painter(this);
    if (!image.isNull()) painter.drawImage(0, 0, image);
  }

 private:
  QMenu* menu_;
  QAction* action_;
  HMENU hmenu_;
  UINT id_;
  UINT_PTR data_;
  HWND owner_;
  mutable bool measured_ = false;
  mutable QSize size_;
};

class OwnerDrawnAction : public QWidgetAction {
 public:
  OwnerDrawnAction(QMenu* menu, HMENU hmenu, const Menu::Item& item, HWND owner)
      : QWidgetAction(menu), hmenu_(hmenu), item_(item), owner_(owner) {}

 protected:
  QWidget* createWidget(QWidget* parent) override {
    auto* menu = qobject_cast<QMenu*>(parent);
    if (menu == nullptr) return nullptr;
    return new OwnerDrawnItem(menu, this, hmenu_, item_, owner_);
  }

 private:
  HMENU hmenu_;
  Menu::Item item_;
  HWND owner_;
};

// Adds a command item to a Qt menu: an owner-drawn item as the owner draws it, any other as its text.
QAction* AddCommandItem(QMenu* qmenu, HMENU menu, const Menu::Item& item, HWND owner) {
  QAction* a = nullptr;
  if (item.ownerDraw) {
    a = new OwnerDrawnAction(qmenu, menu, item, owner);
    qmenu->addAction(a);
  } else {
    a = qmenu->addAction(ToQ(item.text));
  }
  a->setData(item.id);
  a->setEnabled(!(item.state & (MF_GRAYED | MF_DISABLED)));
  a->setCheckable((item.state & MF_CHECKED) != 0);
  a->setChecked((item.state & MF_CHECKED) != 0);
  return a;
}

// Each action of the bar remembers the item it shows (its popup, or its command id), so that a
// later change of texts or states can be shown on the same actions.
constexpr const char* kItemProperty = "orvantisItem";
QVariant ItemKey(const Menu::Item& item) {
  if (item.sub != nullptr) return QVariant::fromValue(QStringLiteral("p%1").arg(reinterpret_cast<quintptr>(item.sub)));
  return QVariant::fromValue(QStringLiteral("c%1").arg(item.id));
}

void AddItems(QMenu* qmenu, QMenuBar* bar, HMENU menu, HWND owner) {
  for (const auto& item : menu->items) {
    if (item.separator) {
      if (qmenu) qmenu->addSeparator();
      else bar->addSeparator();
      continue;
    }
    QString text = ToQ(item.text);
    bool enabled = !(item.state & (MF_GRAYED | MF_DISABLED));
    if (item.sub != nullptr && ValidMenu(item.sub)) {
      QMenu* sub = qmenu ? qmenu->addMenu(text) : bar->addMenu(text);
      sub->setEnabled(enabled);
      sub->menuAction()->setProperty(kItemProperty, ItemKey(item));
      HMENU subMenu = item.sub;
      HMENU parentMenu = menu;
      bool top = bar != nullptr;
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, subMenu, parentMenu, owner, top]() {
        HandlerGuard guard;
        if (!IsLive(owner) || !ValidMenu(subMenu)) return;
        if (top) SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(parentMenu), 0);
        int pos = 0;
        for (size_t i = 0; i < parentMenu->items.size(); ++i)
          if (parentMenu->items[i].sub == subMenu) pos = static_cast<int>(i);
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subMenu), MAKELPARAM(pos, 0));
        Populate(sub, subMenu, owner);
      });
      continue;
    }
    QAction* a = qmenu ? AddCommandItem(qmenu, menu, item, owner) : bar->addAction(text);
    a->setEnabled(enabled);
    a->setProperty(kItemProperty, ItemKey(item));
    if (item.state & MF_CHECKED) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    UINT id = item.id;
    QObject::connect(a, &QAction::triggered, [owner, id]() {
      if (IsLive(owner)) Post(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    });
    // The item under the mouse is told to the owner (its prompt goes to the status bar).
    UINT flags = item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    QObject::connect(a, &QAction::hovered, [owner, id, flags, menu]() {
      HandlerGuard guard;
      if (IsLive(owner) && ValidMenu(menu)) SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(menu));
    });
  }
  if (bar != nullptr) {
    // A menu of the bar closing: the owner hears that no item is chosen any more.
    for (QAction* action : bar->actions())
      if (QMenu* popup = action->menu())
        QObject::connect(popup, &QMenu::aboutToHide, popup, [owner]() {
          HandlerGuard guard;
          if (IsLive(owner)) SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        });
  }
}

// Drops the Qt menus made for the popups of an earlier showing.
void DropSubMenus(const QList<QAction*>& actions) {
  for (QAction* a : actions)
    if (a->menu() != nullptr) a->menu()->deleteLater();
}

void Populate(QMenu* qmenu, HMENU menu, HWND owner) {
  DropSubMenus(qmenu->actions());
  qmenu->clear();
  AddItems(qmenu, nullptr, menu, owner);
}

constexpr const char* kUpdatePending = "orvantisUpdatePending";

// The bar is brought up to date once the current event is done: a change may come from a WM_INITMENU sent
// while one of the bar's menus is opening.
void MenuChanged(HMENU menu) {
  if (!ValidMenu(menu) || !menu->isBar || !IsLive(menu->ownerWindow)) return;
  HWND owner = menu->ownerWindow;
  QMenuBar* bar = owner->menuBar;
  if (bar == nullptr || bar->property(kUpdatePending).toBool()) return;
  bar->setProperty(kUpdatePending, true);
  QTimer::singleShot(0, bar, [owner, bar]() {
    bar->setProperty(kUpdatePending, false);
    if (IsLive(owner)) AttachMenuBar(owner);
  });
}

HMENU BuildFromDef(const plat::res::MenuDef* def) {
  HMENU bar = NewMenu(true);
  std::vector<HMENU> stack{bar};
  for (int i = 0; i < def->count; ++i) {
    const auto& line = def->lines[i];
    HMENU cur = stack.back();
    Menu::Item item;
    switch (line.kind) {
      case plat::res::kMenuItem:
        item.id = static_cast<UINT>(line.id);
        item.text = line.text ? line.text : "";
        item.state = line.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        cur->items.push_back(item);
        break;
      case plat::res::kMenuSeparator:
        item.separator = true;
        cur->items.push_back(item);
        break;
      case plat::res::kMenuPopup:
        item.text = line.text ? line.text : "";
        item.state = line.flags & (MF_GRAYED | MF_DISABLED);
        item.sub = NewMenu(false);
        cur->items.push_back(item);
        stack.push_back(item.sub);
        break;
      case plat::res::kMenuEnd:
        if (stack.size() > 1) stack.pop_back();
        break;
      default:
        break;
    }
  }
  return bar;
}

UINT StateOf(const Menu::Item& item) {
  if (item.separator) return MF_SEPARATOR;
  UINT s = item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  if (item.ownerDraw) s |= MF_OWNERDRAW;
  if (item.sub != nullptr) s |= MF_POPUP | (static_cast<UINT>(ValidMenu(item.sub) ? item.sub->items.size() : 0) << 8);
  return s;
}

Menu::Item MakeItem(UINT flags, UINT_PTR id, LPCSTR text) {
  Menu::Item item;
  if (flags & MF_SEPARATOR) {
    item.separator = true;
    return item;
  }
  if (flags & MF_POPUP) item.sub = reinterpret_cast<HMENU>(id);
  else item.id = static_cast<UINT>(id);
  if ((flags & MF_OWNERDRAW) && !(flags & MF_POPUP)) {
    // The text argument of an owner-drawn item is the owner's item data, not a text.
    item.ownerDraw = true;
    item.data = reinterpret_cast<UINT_PTR>(text);
  } else {
    item.text = text ? text : "";
  }
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  return item;
}
}  // namespace

Menu::Item* FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner) {
  if (!ValidMenu(menu)) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    if (owner) *owner = menu;
    return &menu->items[item];
  }
  return FindByCommand(menu, item, owner, 0);
}

namespace {
// True when the bar's actions show the menu's items one for one (same popups, same commands,
// separators in the same places): then only texts and states can differ.
bool SameItems(QMenuBar* bar, HMENU menu) {
  const QList<QAction*> actions = bar->actions();
  if (actions.size() != static_cast<qsizetype>(menu->items.size())) return false;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const Menu::Item& item = menu->items[i];
    QAction* a = actions[static_cast<qsizetype>(i)];
    if (item.separator != a->isSeparator()) return false;
    if (item.separator) continue;
    const bool popup = item.sub != nullptr && ValidMenu(item.sub);
    if (popup != (a->menu() != nullptr) || a->property(kItemProperty) != ItemKey(item)) return false;
  }
  return true;
}

void UpdateItems(QMenuBar* bar, HMENU menu) {
  const QList<QAction*> actions = bar->actions();
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const Menu::Item& item = menu->items[i];
    QAction* a = actions[static_cast<qsizetype>(i)];
    if (item.separator) continue;
    const QString text = ToQ(item.text);
    if (a->text() != text) a->setText(text);
    const bool enabled = !(item.state & (MF_GRAYED | MF_DISABLED));
    if (a->isEnabled() != enabled) a->setEnabled(enabled);
    if (a->menu() != nullptr) continue;
    const bool checked = (item.state & MF_CHECKED) != 0;
    if (checked) a->setCheckable(true);
    if (a->isChecked() != checked) a->setChecked(checked);
  }
}

bool PopupOpen(QMenuBar* bar) {
  for (QAction* a : bar->actions())
    if (a->menu() != nullptr && a->menu()->isVisible()) return true;
  return false;
}
}  // namespace

// A menu bar that holds the keyboard with no menu open and no item lit has let go of it (Escape left
// its keyboard mode): the keyboard goes back to the widget that had it before the bar took it.
// (After a menu opened by its letter from a bar already in keyboard mode and closed with Escape,
// the bar forgot that widget and kept the keyboard, and every key but the letters was lost.)
class MenuBarKeyboard : public QObject {
 public:
  // The one watch of the program's menu bars.
  static MenuBarKeyboard* Get() {
    static MenuBarKeyboard* watch = [] {
      auto* w = new MenuBarKeyboard(qApp);
      qApp->installEventFilter(w);
      QObject::connect(qApp, &QApplication::focusChanged, w, [w](QWidget* old, QWidget* now) { w->FocusChanged(old, now); });
      return w;
    }();
    return watch;
  }

  void GiveBack(QMenuBar* bar) {
    if (bar == nullptr || !bar->hasFocus() || bar->activeAction() != nullptr || PopupOpen(bar) ||
        QApplication::activePopupWidget() != nullptr)
      return;
    QPointer<QWidget> back;
    for (auto it = before_.begin(); it != before_.end();) {
      if (it->first == nullptr) {
        it = before_.erase(it);
        continue;
      }
      if (it->first == bar) {
        back = it->second;
        it = before_.erase(it);
        continue;
      }
      ++it;
    }
    if (back != nullptr && back->isVisible() && back->isEnabled() && back->window() == bar->window()) {
      back->setFocus(Qt::MenuBarFocusReason);
      return;
    }
    // Nothing to go back to: the window's own surface takes it.
    HWND owner = WindowOf(bar);
    if (IsLive(owner) && owner->client != nullptr) owner->client->setFocus(Qt::MenuBarFocusReason);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* bar = qobject_cast<QMenuBar*>(object);
    if (bar == nullptr) return false;
    if (type == QEvent::KeyRelease) {
      GiveBack(bar);
    } else {
      // Once the bar has handled the press.
      QPointer<QMenuBar> later = bar;
      QTimer::singleShot(0, this, [this, later]() { GiveBack(later); });
    }
    return false;
  }

 private:
  using QObject::QObject;

  void FocusChanged(QWidget* old, QWidget* now) {
    auto* bar = qobject_cast<QMenuBar*>(now);
    if (bar == nullptr || old == nullptr || old == bar || old->window() != bar->window()) return;
    for (auto& entry : before_)
      if (entry.first == bar) {
        entry.second = old;
        return;
      }
    before_.emplace_back(bar, old);
  }

  std::vector<std::pair<QPointer<QMenuBar>, QPointer<QWidget>>> before_;
};

// Shows the window's menu on its bar. A change of texts or states is shown on the actions that
// are there, so a popup that is opening or open stays open (the programs change items from
// WM_INITMENU, which the bar sends while one of its popups opens); only a change of the items
// themselves makes the bar anew, and never under an open popup.
void AttachMenuBar(HWND hwnd) {
  if (!IsLive(hwnd) || hwnd->frame == nullptr) return;
  if (hwnd->menu == nullptr) {
    if (hwnd->menuBar != nullptr) delete hwnd->menuBar.data();
    SyncGeometry(hwnd);
    return;
  }
  if (hwnd->menuBar == nullptr) {
    hwnd->menuBar = new QMenuBar(hwnd->frame);
    MenuBarKeyboard::Get();
    hwnd->menuBar->show();
  } else if (SameItems(hwnd->menuBar, hwnd->menu)) {
    UpdateItems(hwnd->menuBar, hwnd->menu);
    return;
  } else if (PopupOpen(hwnd->menuBar)) {
    QMenuBar* bar = hwnd->menuBar;
    for (QAction* a : bar->actions()) {
      if (a->menu() == nullptr || !a->menu()->isVisible()) continue;
      QObject::connect(a->menu(), &QMenu::aboutToHide, bar, [hwnd]() {
        QTimer::singleShot(0, [hwnd]() { if (IsLive(hwnd)) AttachMenuBar(hwnd); });
      }, Qt::SingleShotConnection);
    }
    return;
  }
  DropSubMenus(hwnd->menuBar->actions());
  hwnd->menuBar->clear();
  AddItems(nullptr, hwnd->menuBar, hwnd->menu, hwnd);
  SyncGeometry(hwnd);
}

void InitMenuFor(HWND hwnd, HMENU menu) { SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0); }

void OpenMenuBarByKeyboard(HWND hwnd) {
  HWND top = hwnd;
  while (IsLive(top) && (top->style & WS_CHILD) && IsLive(top->parent)) top = top->parent;
  if (!IsLive(top) || top->menuBar == nullptr || QApplication::activePopupWidget() != nullptr) return;
  QMenuBar* bar = top->menuBar;
  if (!bar->isVisible() || !bar->window()->isEnabled()) return;
  // Its first menu opens as by its letter, so that the arrows, the letters and Escape go on from
  // there as after Alt and that letter.
  for (QAction* a : bar->actions()) {
    if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
    const QKeySequence letter = QKeySequence::mnemonic(a->text());
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus != nullptr && focus->window() == bar->window() ? focus : bar->window();
    if (!letter.isEmpty() && RunShortcut(target, letter[0].key(), Qt::AltModifier)) return;
    bar->setActiveAction(a);
    return;
  }
}

}  // namespace plat::gui

using namespace plat::gui;

HMENU LoadMenu(HINSTANCE, LPCSTR name) {
  const plat::res::MenuDef* def = plat::res::FindMenu(name);
  return def ? BuildFromDef(def) : nullptr;
}

HMENU GetMenu(HWND hwnd) { return IsLive(hwnd) && !(hwnd->style & WS_CHILD) ? hwnd->menu : nullptr; }

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsLive(hwnd) || (hwnd->style & WS_CHILD)) return FALSE;
  if (menu != nullptr && !ValidMenu(menu)) return FALSE;
  if (hwnd->menu != nullptr && hwnd->menu->ownerWindow == hwnd) hwnd->menu->ownerWindow = nullptr;
  hwnd->menu = menu;
  if (menu != nullptr) {
    menu->isBar = true;
    menu->ownerWindow = hwnd;
  }
  AttachMenuBar(hwnd);
  return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
  if (!ValidMenu(menu) || position < 0 || position >= static_cast<int>(menu->items.size())) return nullptr;
  return menu->items[static_cast<size_t>(position)].sub;
}

int GetMenuItemCount(HMENU menu) { return ValidMenu(menu) ? static_cast<int>(menu->items.size()) : -1; }

UINT GetMenuItemID(HMENU menu, int position) {
  if (!ValidMenu(menu) || position < 0 || position >= static_cast<int>(menu->items.size())) return static_cast<UINT>(-1);
  const auto& item = menu->items[static_cast<size_t>(position)];
  if (item.sub != nullptr) return static_cast<UINT>(-1);
  return item.separator ? 0 : item.id;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  Menu::Item* it = FindItem(menu, item, flags);
  if (it == nullptr) return 0;
  if (buffer == nullptr || size <= 0) return static_cast<int>(it->text.size());
  return CopyOut(it->text, buffer, size);
}

BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR newId, LPCSTR text) {
  HMENU owner = nullptr;
  Menu::Item* it = FindItem(menu, item, flags, &owner);
  if (it == nullptr) return FALSE;
  *it = MakeItem(flags, newId, text);
  // Only the menu that holds the item shows the change; an item of a popup is shown when the
  // popup next opens, without touching the bar.
  MenuChanged(owner);
  return TRUE;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  HMENU owner = nullptr;
  Menu::Item* it = FindItem(menu, item, flags, &owner);
  if (it == nullptr) return -1;
  UINT old = it->state & (MF_GRAYED | MF_DISABLED);
  it->state = (it->state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  if (old != (it->state & (MF_GRAYED | MF_DISABLED))) MenuChanged(owner);
  return static_cast<BOOL>(old);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  Menu::Item* it = FindItem(menu, item, flags);
  if (it == nullptr) return static_cast<DWORD>(-1);
  DWORD old = it->state & MF_CHECKED;
  it->state = (it->state & ~static_cast<UINT>(MF_CHECKED)) | (flags & MF_CHECKED);
  it->radio = false;
  return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  HMENU owner = nullptr;
  if (FindItem(menu, check, flags, &owner) == nullptr || owner == nullptr) return FALSE;
  for (size_t i = 0; i < owner->items.size(); ++i) {
    auto& item = owner->items[i];
    if (item.separator || item.sub != nullptr) continue;
    UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : item.id;
    if (key < first || key > last) continue;
    if (key == check) {
      item.state |= MF_CHECKED;
      item.radio = true;
    } else {
      item.state &= ~static_cast<UINT>(MF_CHECKED);
    }
  }
  return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Menu::Item* it = FindItem(menu, item, flags);
  if (it == nullptr) return static_cast<UINT>(-1);
  return StateOf(*it);
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  if (!ValidMenu(menu)) return FALSE;
  menu->items.push_back(MakeItem(flags, id, text));
  MenuChanged(menu);
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  if (!ValidMenu(menu)) return FALSE;
  HMENU owner = menu;
  size_t index = menu->items.size();
  if (flags & MF_BYPOSITION) {
    if (position < menu->items.size()) index = position;
  } else {
    Menu::Item* it = FindItem(menu, position, MF_BYCOMMAND, &owner);
    if (it == nullptr) return FALSE;
    index = static_cast<size_t>(it - owner->items.data());
  }
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), MakeItem(flags & ~static_cast<UINT>(MF_BYPOSITION), id, text));
  MenuChanged(owner);
  return TRUE;
}

namespace {
BOOL Remove(HMENU menu, UINT item, UINT flags, bool destroy) {
  HMENU owner = nullptr;
  Menu::Item* it = FindItem(menu, item, flags, &owner);
  if (it == nullptr) return FALSE;
  HMENU sub = it->sub;
  owner->items.erase(owner->items.begin() + (it - owner->items.data()));
  if (destroy && sub != nullptr) DestroyMenu(sub);
  MenuChanged(owner);
  return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, false); }
HMENU CreateMenu() { return NewMenu(true); }
HMENU CreatePopupMenu() { return NewMenu(false); }

BOOL DestroyMenu(HMENU menu) {
  if (!ValidMenu(menu)) return FALSE;
  for (auto& item : menu->items)
    if (item.sub != nullptr) DestroyMenu(item.sub);
  if (IsLive(menu->ownerWindow) && menu->ownerWindow->menu == menu) {
    menu->ownerWindow->menu = nullptr;
    AttachMenuBar(menu->ownerWindow);
  }
  Menus().erase(menu);
  delete menu;
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!IsLive(hwnd)) return FALSE;
  AttachMenuBar(hwnd);
  return TRUE;
}

namespace plat::gui {
// The Qt menu of a popup as TrackPopupMenu shows it: its items, and its popups filled as they open.
void FillTrackedPopup(QMenu* popup, HMENU menu, HWND owner) {
  for (const auto& item : menu->items) {
    if (item.separator) {
      popup->addSeparator();
      continue;
    }
    if (item.sub != nullptr) {
      QMenu* sub = popup->addMenu(ToQ(item.text));
      HMENU subMenu = item.sub;
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, subMenu, owner]() {
        if (!IsLive(owner) || !ValidMenu(subMenu)) return;
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subMenu), 0);
        sub->clear();
        for (const auto& s : subMenu->items) {
          if (s.separator) { sub->addSeparator(); continue; }
          if (s.sub == nullptr) AddCommandItem(sub, subMenu, s, owner);
        }
      });
      continue;
    }
    AddCommandItem(popup, menu, item, owner);
  }
}
}  // namespace plat::gui

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!ValidMenu(menu) || !IsLive(owner)) return FALSE;
  SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  // Scripted runs never wait on a popup: it is dismissed without a choice.
  if (plat::testkit::IsScripted() || !IsLive(owner)) return FALSE;
  QMenu popup;
  FillTrackedPopup(&popup, menu, owner);
  QAction* chosen = nullptr;
  {
    ForeignLoopPump pump;
    chosen = popup.exec(QPoint(x, y));
  }
  UINT id = chosen ? chosen->data().toUInt() : 0;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  if (id != 0 && IsLive(owner)) Post(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return TRUE;
}

// ---- Accelerators ------------------------------------------------------------------------
namespace {
std::unordered_set<HACCEL>& Tables() {
  static auto& tables = *new std::unordered_set<HACCEL>;
  return tables;
}
}  // namespace

HACCEL LoadAccelerators(HINSTANCE, LPCSTR name) {
  const plat::res::AccelTableDef* def = plat::res::FindAccelerators(name);
  if (def == nullptr) return nullptr;
  static auto& cache = *new std::map<const plat::res::AccelTableDef*, HACCEL>;
  auto it = cache.find(def);
  if (it != cache.end() && Tables().count(it->second)) return it->second;
  auto* t = new plat::AcceleratorTable;
  t->entries.assign(def->entries, def->entries + def->count);
  Tables().insert(t);
  cache[def] = t;
  return t;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  // Tables loaded from resources are shared and live for the whole run, as on the original system.
  return table != nullptr && Tables().count(table) ? TRUE : FALSE;
}

namespace plat::gui {
namespace {

// A key entry (FVIRTKEY) of a table and a key with the modifiers held.
bool AcceleratorMatches(const res::AccelDef& e, UINT vk, bool ctrl, bool shift, bool alt) {
  return (e.flags & FVIRTKEY) && vk == e.key && ctrl == ((e.flags & FCONTROL) != 0) && shift == ((e.flags & FSHIFT) != 0) &&
         alt == ((e.flags & FALT) != 0);
}

// Before Qt runs a shortcut (the menu bar's Alt+letter mnemonics), a key that the accelerator table
// of the window, or of a window around it, binds is claimed for that table: it then arrives as a
// key message, which the message loop translates into the table's command.
class AcceleratorOverride : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (!(override || event->type() == QEvent::KeyPress) || !object->isWidgetType()) return false;
    // A menu bar left in keyboard mode (a popup closed with Escape) takes key presses as its
    // mnemonics; a key that a table binds leaves that mode and goes to the window as usual.
    auto* bar = qobject_cast<QMenuBar*>(object);
    if (!override && bar == nullptr) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    const UINT vk = VirtualKeyFromQt(key->key(), mods);
    if (vk == 0 || vk == VK_MENU || vk == VK_CONTROL || vk == VK_SHIFT) return false;
    const bool ctrl = (mods & Qt::ControlModifier) != 0, shift = (mods & Qt::ShiftModifier) != 0, alt = (mods & Qt::AltModifier) != 0;
    for (HWND w = WindowOf(static_cast<QWidget*>(object)); IsLive(w); w = IsLive(w->parent) ? w->parent : nullptr) {
      if (w->accelerators == nullptr || Tables().count(w->accelerators) == 0) continue;
      for (const auto& e : w->accelerators->entries) {
        if (!AcceleratorMatches(e, vk, ctrl, shift, alt)) continue;
        event->accept();
        if (!override) PassKeyFromMenuBar(bar, *key);
        return true;
      }
    }
    return false;
  }

 private:
  static void PassKeyFromMenuBar(QMenuBar* bar, const QKeyEvent& key) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(bar, &escape);
    MenuBarKeyboard::Get()->GiveBack(bar);
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target == bar) target = bar->parentWidget();
    if (target == nullptr) return;
    QKeyEvent again(QEvent::KeyPress, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                    key.nativeModifiers(), key.text(), key.isAutoRepeat(), static_cast<quint16>(key.count()));
    QApplication::sendEvent(target, &again);
  }
};

}  // namespace
}  // namespace plat::gui

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
  if (!IsLive(hwnd) || table == nullptr || Tables().count(table) == 0 || msg == nullptr) return 0;
  if (hwnd->accelerators != table) {
    static bool watching = false;
    if (!watching && qApp != nullptr) {
      qApp->installEventFilter(new AcceleratorOverride(qApp));
      watching = true;
    }
    hwnd->accelerators = table;
  }
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR) return 0;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  // F10 alone arrives as a system key (it opens the menu bar), yet Alt is not held.
  bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0 || ((m == WM_SYSKEYDOWN || m == WM_SYSCHAR) && msg->wParam != VK_F10);
  for (const auto& e : table->entries) {
    bool hit;
    if (e.flags & FVIRTKEY) {
      hit = (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && AcceleratorMatches(e, static_cast<UINT>(msg->wParam), ctrl, shift, alt);
    } else {
      hit = (m == WM_CHAR || m == WM_SYSCHAR) && msg->wParam == e.key && ((e.flags & FALT) != 0) == (m == WM_SYSCHAR);
    }
    if (!hit) continue;
    HMENU menu = GetMenu(hwnd);
    bool disabled = false;
    if (menu != nullptr) {
      SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
      Menu::Item* item = IsLive(hwnd) ? FindItem(menu, e.cmd, MF_BYCOMMAND) : nullptr;
      disabled = item != nullptr && (item->state & (MF_GRAYED | MF_DISABLED));
    }
    if (!disabled && IsLive(hwnd)) SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(e.cmd, 1), 0);
    return 1;
  }
  return 0;
}

namespace plat::testkit {

bool ClickMenuBarItem(HWND window, int position, std::vector<std::string>* items, bool keepOpen) {
  if (items != nullptr) items->clear();
  HWND top = window;
  while (IsLive(top) && (top->style & WS_CHILD) && IsLive(top->parent)) top = top->parent;
  if (!IsLive(top) || top->menuBar == nullptr) return false;
  QPointer<QMenuBar> bar = top->menuBar;
  QCoreApplication::processEvents();  // a change of the bar that is due is shown first
  if (bar == nullptr || position < 0 || position >= bar->actions().size()) return false;
  QAction* action = bar->actions()[position];
  const QRect place = bar->actionGeometry(action);
  if (!place.isValid()) return false;
  const QPoint at = place.center();
  QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &press);
  if (bar != nullptr) {
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
  }
  // What the opening started (WM_INITMENU and the changes it makes) runs before the look.
  for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
  if (bar == nullptr) return false;
  QMenu* open = nullptr;
  int openAt = -1;
  const QList<QAction*> now = bar->actions();
  for (int i = 0; i < now.size(); ++i)
    if (now[i]->menu() != nullptr && now[i]->menu()->isVisible()) open = now[i]->menu(), openAt = i;
  if (open == nullptr) return false;
  if (items != nullptr)
    for (QAction* a : open->actions()) items->push_back(a->isSeparator() ? std::string() : FromQ(a->text()));
  if (keepOpen) return openAt == position;
  open->hide();
  QCoreApplication::processEvents();
  return openAt == position;
}

bool GrabPopupMenu(HMENU menu, HWND owner, int activePosition, int* width, int* height, std::vector<COLORREF>* pixels,
                   std::vector<RECT>* items) {
  if (!ValidMenu(menu) || !IsLive(owner) || width == nullptr || height == nullptr || pixels == nullptr) return false;
  SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  if (!ValidMenu(menu) || !IsLive(owner)) return false;
  QMenu popup;
  FillTrackedPopup(&popup, menu, owner);
  popup.ensurePolished();
  popup.resize(popup.sizeHint());
  const QList<QAction*> actions = popup.actions();
  if (activePosition >= 0 && activePosition < actions.size()) popup.setActiveAction(actions[activePosition]);
  const QImage image = popup.grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return false;
  *width = image.width();
  *height = image.height();
  pixels->clear();
  pixels->reserve(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) pixels->push_back(RGB(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
  }
  if (items != nullptr) {
    items->clear();
    for (QAction* a : actions) {
      const QRect r = popup.actionGeometry(a);
      items->push_back(RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
  }
  return true;
}

}  // namespace plat::testkit
