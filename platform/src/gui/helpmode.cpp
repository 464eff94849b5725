// Help mode in the window layer: an event filter on the whole program takes the next press of the
// pointer and Escape while the what's-this cursor shows.
#include "gui/helpmode.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>

#include "gui/gui_internal.h"

namespace plat::gui {

namespace {

// A widget of the menu bar or of an open menu: the press goes there, so that an item can be chosen.
bool InMenu(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (qobject_cast<const QMenu*>(w) != nullptr || qobject_cast<const QMenuBar*>(w) != nullptr) return true;
  return false;
}

// Installed for the mode; after the press that ends it, it stays until that press's release has
// been taken too (so that no window sees a release without its press), or until the next press
// when the release never comes. Filters are removed, never added, while events pass them.
class HelpModeFilter : public QObject {
 public:
  HelpModeFilter(std::function<void(HWND, POINT)> onClick, std::function<void()> onCancel)
      : onClick_(std::move(onClick)), onCancel_(std::move(onCancel)) {}
  std::function<void(HWND, POINT)> onClick_;
  std::function<void()> onCancel_;
  bool active_ = true;
  bool awaitingRelease_ = false;

  void Leave() {
    qApp->removeEventFilter(this);
    deleteLater();
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(object);
    // The window system's windows hand input on to the widget it is for: it is taken there.
    if (widget == nullptr) return false;
    if (!active_) {
      if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonPress) return false;
      Leave();
      return type == QEvent::MouseButtonRelease;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      if (InMenu(widget)) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint global = mouse->globalPosition().toPoint();
      // The press arrives at the deepest widget under the pointer; its window is the place asked.
      const HWND window = WindowOf(widget);
      const bool left = mouse->button() == Qt::LeftButton;
      awaitingRelease_ = true;
      auto click = onClick_;
      auto cancel = onCancel_;
      EndHelpMode();
      if (left) {
        if (click) click(window, POINT{global.x(), global.y()});
      } else if (cancel) {
        cancel();
      }
      return true;
    }
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !InMenu(widget)) {
      auto cancel = onCancel_;
      EndHelpMode();
      if (cancel) cancel();
      return true;
    }
    return false;
  }
};

QPointer<HelpModeFilter> gFilter;  // the filter of the mode under way

}  // namespace

void BeginHelpMode(std::function<void(HWND, POINT)> onClick, std::function<void()> onCancel) {
  EnsureApplication();
  if (gFilter != nullptr) {
    gFilter->onClick_ = std::move(onClick);
    gFilter->onCancel_ = std::move(onCancel);
    return;
  }
  gFilter = new HelpModeFilter(std::move(onClick), std::move(onCancel));
  qApp->installEventFilter(gFilter);
  QApplication::setOverrideCursor(Qt::WhatsThisCursor);
}

void EndHelpMode() {
  if (gFilter == nullptr) return;
  HelpModeFilter* filter = gFilter;
  gFilter = nullptr;
  filter->active_ = false;
  if (!filter->awaitingRelease_) filter->Leave();
  QApplication::restoreOverrideCursor();
}

bool InHelpMode() { return gFilter != nullptr; }

}  // namespace plat::gui

namespace plat::testkit {

bool PointerClick(HWND window, POINT client, bool right) {
  using namespace plat::gui;
  if (!IsLive(window) || window->client == nullptr) return false;
  QWidget* surface = window->client;
  QPoint at(client.x, client.y);
  // The deepest widget there gets the press, as the window system's window would hand it on.
  QWidget* target = surface->childAt(at);
  if (target == nullptr) target = surface;
  const QPoint global = surface->mapToGlobal(at);
  const QPoint local = target->mapFromGlobal(global);
  const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
  QPointer<QWidget> alive = target;
  QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  if (alive != nullptr) {
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(alive, &release);
  }
  QCoreApplication::processEvents();
  return true;
}

bool PointerKey(HWND window, UINT virtualKey, bool alt) {
  using namespace plat::gui;
  if (!IsLive(window) || window->client == nullptr) return false;
  QWidget* target = window->client->focusWidget() != nullptr ? window->client->focusWidget() : window->client.data();
  if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && focus->window() == window->client->window())
    target = focus;
  if (QWidget* popup = QApplication::activePopupWidget()) target = popup;
  int key = 0;
  QString text;
  switch (virtualKey) {
    case VK_ESCAPE: key = Qt::Key_Escape; break;
    case VK_RETURN: key = Qt::Key_Return; break;
    default:
      if (virtualKey < 'A' || virtualKey > 'Z') return false;
      key = Qt::Key_A + static_cast<int>(virtualKey - 'A');
      text = QString(QChar(static_cast<char16_t>(virtualKey - 'A' + 'a')));
  }
  const Qt::KeyboardModifiers mods = alt ? Qt::AltModifier : Qt::NoModifier;
  QPointer<QWidget> alive = target;
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  if (alive != nullptr) {
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(alive, &release);
  }
  QCoreApplication::processEvents();
  return true;
}

bool MenuBarPopupOpen(HWND window) {
  using namespace plat::gui;
  HWND top = window;
  while (IsLive(top) && (top->style & WS_CHILD) && IsLive(top->parent)) top = top->parent;
  if (!IsLive(top) || top->menuBar == nullptr) return false;
  for (QAction* a : top->menuBar->actions())
    if (a->menu() != nullptr && a->menu()->isVisible()) return true;
  return false;
}

bool HelpCursorShown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WhatsThisCursor;
}

}  // namespace plat::testkit
