// The registry of compiled resource tables and the loaders that read it: strings, cursors and icons.
#include <QApplication>
#include <QPixmap>
#include <QStyle>
#include <map>
#include "gui/gui_internal.h"

namespace plat::res {

namespace {
// Holds pointers only: the registered tables must stay in place as long as anything can be looked
// up. Strings are found by number, the rest by the text that Key makes, and images have one map
// for each kind from 0 to 2.
struct Registry {
  std::map<std::string, const MenuDef*> menus;
  std::map<std::string, const AccelTableDef*> accels;
  std::map<UINT, const StringDef*> strings;
  std::map<std::string, const ImageDef*> images[3];
  std::map<std::string, const DialogDef*> dialogs;
};
// Made on first use and never destroyed, so it works during static initialisation and at exit,
// whatever order the files are set up in.
Registry& R() {
  static auto& registry = *new Registry;
  return registry;
}

// Brings all forms of a name to one key: the integer resource 101 and the string "#101" both
// become "101", and letter case does not count. A null name gives the empty key.
std::string Key(LPCSTR name) {
  if (name == nullptr) return std::string();
  // This test must come before the name is read as a string, since an integer resource is a number
  // in a pointer and not an address.
  if (IS_INTRESOURCE(name)) return std::to_string(reinterpret_cast<std::uintptr_t>(name));
  std::string s = name;
  if (!s.empty() && s[0] == '#') s.erase(0, 1);
  return plat::gui::Upper(s);
}

template <typename T>
const T* Find(const std::map<std::string, const T*>& map, LPCSTR name) {
  auto it = map.find(Key(name));
  return it == map.end() ? nullptr : it->second;
}
}  // namespace

// Can be called for several sets; a later entry with the same key replaces the earlier one. The
// addresses of the entries are stored, not copies.
void RegisterResources(const ResourceSet& set) {
  auto& r = R();
  for (int i = 0; i < set.menuCount; ++i) r.menus[Key(set.menus[i].name)] = &set.menus[i];
  for (int i = 0; i < set.accelCount; ++i) r.accels[Key(set.accels[i].name)] = &set.accels[i];
  for (int i = 0; i < set.stringCount; ++i) r.strings[set.strings[i].id] = &set.strings[i];
  for (int i = 0; i < set.imageCount; ++i) {
    int kind = set.images[i].kind;
    // An image of another kind is left out, as there is no map for it.
    if (kind >= 0 && kind < 3) r.images[kind][Key(set.images[i].name)] = &set.images[i];
  }
  for (int i = 0; i < set.dialogCount; ++i) r.dialogs[Key(set.dialogs[i].name)] = &set.dialogs[i];
}

const MenuDef* FindMenu(LPCSTR name) { return Find(R().menus, name); }
const AccelTableDef* FindAccelerators(LPCSTR name) { return Find(R().accels, name); }
const StringDef* FindString(UINT id) {
  auto it = R().strings.find(id);
  return it == R().strings.end() ? nullptr : it->second;
}
const ImageDef* FindImage(LPCSTR name, int kind) {
  if (kind < 0 || kind >= 3) return nullptr;
  return Find(R().images[kind], name);
}
const DialogDef* FindDialog(LPCSTR name) { return Find(R().dialogs, name); }

}  // namespace plat::res

using namespace plat::gui;

// The instance is ignored, since all sets share one registry. An unknown id leaves an empty string
// in the buffer, if it has room, and gives 0.
int LoadString(HINSTANCE, UINT id, LPSTR buffer, int size) {
  const plat::res::StringDef* s = plat::res::FindString(id);
  if (s == nullptr) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
  }
  return CopyOut(s->text, buffer, size);
}

namespace {
HCURSOR gCurrentCursor = nullptr;
// Starts at 0, which counts as shown.
int gCursorShowCount = 0;

// Each known id gets one cursor, made at its first use and kept for later calls. An unknown id
// gives null and is not cached, which lets LoadCursor go on to the resources.
HCURSOR SystemCursor(std::uintptr_t id) {
  static auto& cache = *new std::map<std::uintptr_t, plat::Cursor*>;
  auto it = cache.find(id);
  if (it != cache.end()) return it->second;
  Qt::CursorShape shape;
  switch (id) {
    case 32512: shape = Qt::ArrowCursor; break;
    case 32513: shape = Qt::IBeamCursor; break;
    case 32514: shape = Qt::WaitCursor; break;
    case 32515: shape = Qt::CrossCursor; break;
    case 32516: shape = Qt::UpArrowCursor; break;
    case 32642: shape = Qt::SizeFDiagCursor; break;
    case 32643: shape = Qt::SizeBDiagCursor; break;
    case 32644: shape = Qt::SizeHorCursor; break;
    case 32645: shape = Qt::SizeVerCursor; break;
    case 32646: shape = Qt::SizeAllCursor; break;
    case 32648: shape = Qt::ForbiddenCursor; break;
    case 32649: shape = Qt::PointingHandCursor; break;
    default: return nullptr;
  }
  auto* c = new plat::Cursor;
  c->cursor = QCursor(shape);
  c->system = true;
  cache[id] = c;
  return c;
}
}  // namespace

namespace plat::gui {
HWND CursorWindow();
}

// With a null instance an integer name means a system cursor first. Otherwise the resources come
// first and the system cursor is the fallback: 32512 with an instance gives the program's own
// cursor of that number, or else the arrow.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  EnsureApplication();
  if (name == nullptr) return nullptr;
  if (instance == nullptr && IS_INTRESOURCE(name)) {
    HCURSOR sys = SystemCursor(reinterpret_cast<std::uintptr_t>(name));
    if (sys != nullptr) return sys;
  }
  const plat::res::ImageDef* def = plat::res::FindImage(name, plat::res::kImageCursor);
  if (def == nullptr) {
    if (IS_INTRESOURCE(name)) return SystemCursor(reinterpret_cast<std::uintptr_t>(name));
    return nullptr;
  }
  // Cursors from resources are shared, as on the original system: one handle per resource.
  static auto& shared = *new std::map<const plat::res::ImageDef*, plat::Cursor*>;
  auto it = shared.find(def);
  if (it != shared.end()) return it->second;
  QPixmap pm;
  // Data that Qt cannot decode gives null, and nothing is cached, so the next call tries again.
  if (!pm.loadFromData(def->data, static_cast<uint>(def->size))) return nullptr;
  auto* c = new plat::Cursor;
  c->cursor = QCursor(pm, def->hotX, def->hotY);
  c->system = true;
  shared[def] = c;
  return c;
}

// The cursor is remembered even when there is no live window to show it on, so the next call still
// returns it as the old one. A null cursor hides the pointer over the window's client area.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = gCurrentCursor;
  gCurrentCursor = cursor;
  HWND w = plat::gui::CursorWindow();
  if (IsLive(w) && w->client != nullptr) {
    if (cursor == nullptr) w->client->setCursor(Qt::BlankCursor);
    else w->client->setCursor(cursor->cursor);
  }
  return old;
}

BOOL DestroyCursor(HCURSOR cursor) {
  // Every cursor handed out is shared and lives for the whole run.
  return cursor != nullptr ? TRUE : FALSE;
}

// Resources are searched before the standard icons, so a resource with the same number wins.
// Repeated loads return the same icon.
HICON LoadIcon(HINSTANCE, LPCSTR name) {
  EnsureApplication();
  if (name == nullptr) return nullptr;
  const plat::res::ImageDef* def = plat::res::FindImage(name, plat::res::kImageIcon);
  static auto& cache = *new std::map<const void*, plat::Icon*>;
  // Without a resource the pointer itself is the key. That holds for integer names, whose pointer
  // value is the number; a string name without a resource returns null below and is never stored.
  const void* key = def != nullptr ? static_cast<const void*>(def) : static_cast<const void*>(name);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto* icon = new plat::Icon;
  if (def != nullptr) {
    if (!icon->image.loadFromData(def->data, static_cast<int>(def->size))) {
      delete icon;
      return nullptr;
    }
    icon->icon = QIcon(QPixmap::fromImage(icon->image));
  } else if (IS_INTRESOURCE(name)) {
    // Any integer name other than the four message icons gets the computer icon.
    QStyle::StandardPixmap kind = QStyle::SP_ComputerIcon;
    if (name == IDI_HAND) kind = QStyle::SP_MessageBoxCritical;
    else if (name == IDI_QUESTION) kind = QStyle::SP_MessageBoxQuestion;
    else if (name == IDI_EXCLAMATION) kind = QStyle::SP_MessageBoxWarning;
    else if (name == IDI_ASTERISK) kind = QStyle::SP_MessageBoxInformation;
    icon->icon = QApplication::style()->standardIcon(kind);
    // The image is filled for the four message icons only and stays empty for the computer icon.
    if (kind != QStyle::SP_ComputerIcon) icon->image = icon->icon.pixmap(32, 32).toImage();
  } else {
    delete icon;
    return nullptr;
  }
  cache[key] = icon;
  return icon;
}

// The cursor shows while the count is 0 or more.
int ShowCursor(BOOL show) {
  EnsureApplication();
  // Qt stacks override cursors, so one is pushed or popped only when the count crosses between 0
  // and -1. Two hides (-1, -2) push one blank cursor; of two shows (-1, 0) only the second removes
  // it.
  bool wasShown = gCursorShowCount >= 0;
  gCursorShowCount += show ? 1 : -1;
  bool shown = gCursorShowCount >= 0;
  if (wasShown && !shown) QGuiApplication::setOverrideCursor(Qt::BlankCursor);
  if (!wasShown && shown) QGuiApplication::restoreOverrideCursor();
  return gCursorShowCount;
}
