// Files dropped from the desktop on a window that accepts them: the window hears WM_DROPFILES with
// a drop handle from which DragQueryFile reads the paths; DragFinish frees it.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/gui_internal.h"
#include "platform/testkit.h"

namespace {

struct DropList {
  std::vector<std::string> files;
};

std::set<DropList*>& LiveDrops() {
  static auto& drops = *new std::set<DropList*>;
  return drops;
}

DropList* AsDrop(HDROP drop) {
  auto* list = static_cast<DropList*>(drop);
  return LiveDrops().count(list) ? list : nullptr;
}

// The window that takes a drop over widget: the top-level window that accepts files.
HWND AcceptingWindow(QWidget* widget) {
  if (widget == nullptr) return nullptr;
  HWND hwnd = plat::gui::WindowOf(widget->window());
  return plat::gui::IsLive(hwnd) && (hwnd->exStyle & WS_EX_ACCEPTFILES) ? hwnd : nullptr;
}

std::vector<std::string> LocalFiles(const QMimeData* mime) {
  std::vector<std::string> files;
  if (mime == nullptr || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) files.push_back(plat::gui::FromQ(url.toLocalFile()));
  return files;
}

// Seen before any widget of the program: a drag of files over a window that accepts files is
// that window's, whatever child lies under the mouse (an editor would take the names as text).
class DropFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    HWND hwnd = AcceptingWindow(widget);
    auto* drop = static_cast<QDropEvent*>(event);
    if (hwnd == nullptr || LocalFiles(drop->mimeData()).empty()) return false;
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
      plat::gui::HandlerGuard guard;
      SendDroppedFiles(hwnd, LocalFiles(drop->mimeData()));
    }
    return true;
  }
  static void SendDroppedFiles(HWND hwnd, const std::vector<std::string>& files) {
    HDROP handle = plat::testkit::MakeDrop(files);
    SendMessage(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0);
    DragFinish(handle);  // nothing when the window finished it itself
  }
};

}  // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!plat::gui::IsLive(hwnd)) return;
  plat::gui::EnsureApplication();
  static DropFilter* filter = nullptr;
  if (filter == nullptr) {
    filter = new DropFilter;
    qApp->installEventFilter(filter);
  }
  if (accept) hwnd->exStyle |= WS_EX_ACCEPTFILES;
  else hwnd->exStyle &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
  // Qt offers drops only to widgets that say they accept them.
  if (hwnd->frame) hwnd->frame->setAcceptDrops(accept != FALSE);
  for (QWidget* child : hwnd->frame ? hwnd->frame->findChildren<QWidget*>() : QList<QWidget*>()) child->setAcceptDrops(true);
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR file, UINT size) {
  DropList* list = AsDrop(drop);
  if (list == nullptr) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(list->files.size());
  if (index >= list->files.size()) return 0;
  const std::string& path = list->files[index];
  if (file == nullptr || size == 0) return static_cast<UINT>(path.size());
  std::snprintf(file, size, "%s", path.c_str());
  return static_cast<UINT>(std::min<size_t>(path.size(), size - 1));
}

void DragFinish(HDROP drop) {
  DropList* list = AsDrop(drop);
  if (list == nullptr) return;
  LiveDrops().erase(list);
  delete list;
}

void* plat::testkit::MakeDrop(const std::vector<std::string>& files) {
  auto* list = new DropList{files};
  LiveDrops().insert(list);
  return list;
}
