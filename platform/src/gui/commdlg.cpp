// Open and save dialogs over Qt's own file dialog, with the checks and the change of current
// folder the programs expect, and the font dialog over Qt's font dialog; answered from the test
// kit in scripted runs.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "gui/gui_internal.h"
#include "platform/commdlg.h"
#include "platform/testkit.h"

namespace plat::gui {

namespace {
DWORD gLastError = 0;

// The added panel of a file dialog: a child dialog of the program's template inside a window that
// stands for the file dialog itself (the panel's parent, which answers CDM_GETFILEPATH).
struct FilePanel {
  OPENFILENAME* ofn = nullptr;
  HWND host = nullptr;
  HWND panel = nullptr;
  std::string path;  // the selection
};
std::vector<FilePanel*> gPanels;  // a file dialog may be opened from a panel's hook

FilePanel* PanelOf(HWND hwnd) {
  for (auto it = gPanels.rbegin(); it != gPanels.rend(); ++it)
    if ((*it)->host == hwnd || (*it)->panel == hwnd) return *it;
  // WM_INITDIALOG arrives while the newest panel is being made.
  return !gPanels.empty() && gPanels.back()->panel == nullptr ? gPanels.back() : nullptr;
}

LRESULT FileDialogHostProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == CDM_GETFILEPATH) {
    FilePanel* p = PanelOf(hwnd);
    if (p == nullptr || p->path.empty()) return -1;
    if (l != 0 && w > 0) CopyOut(p->path, reinterpret_cast<char*>(l), static_cast<int>(std::min<WPARAM>(w, 0x7FFFFFFF)));
    return static_cast<LRESULT>(p->path.size() + 1);
  }
  return DefWindowProc(hwnd, msg, w, l);
}

INT_PTR FilePanelProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  FilePanel* p = PanelOf(hwnd);
  if (p == nullptr || !(p->ofn->Flags & OFN_ENABLEHOOK)) return FALSE;
  return static_cast<INT_PTR>(p->ofn->lpfnHook(hwnd, msg, w, l));
}

// Makes the panel when the dialog asks for one; false (with the extended error) when it cannot.
bool OpenFilePanel(FilePanel* p, OPENFILENAME* ofn) {
  p->ofn = ofn;
  if (!(ofn->Flags & OFN_ENABLETEMPLATE)) return true;
  if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook == nullptr) {
    gLastError = CDERR_NOHOOK;
    return false;
  }
  if (ofn->lpTemplateName == nullptr || plat::res::FindDialog(ofn->lpTemplateName) == nullptr) {
    gLastError = CDERR_FINDRESFAILURE;
    return false;
  }
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = FileDialogHostProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "OrvFileDialog";
    registered = RegisterClass(&wc) != 0;
  }
  p->host = CreateWindowEx(0, "OrvFileDialog", "", WS_POPUP, 0, 0, 0, 0, IsLive(ofn->hwndOwner) ? ofn->hwndOwner : nullptr,
                         nullptr, nullptr, nullptr);
  if (p->host == nullptr) {
    gLastError = CDERR_DIALOGFAILURE;
    return false;
  }
  gPanels.push_back(p);
  p->panel = CreateDialogParam(nullptr, ofn->lpTemplateName, p->host, FilePanelProc, reinterpret_cast<LPARAM>(ofn));
  if (p->panel == nullptr) {
    gPanels.pop_back();
    DestroyWindow(p->host);
    p->host = nullptr;
    gLastError = CDERR_DIALOGFAILURE;
    return false;
  }
  RECT r{};
  GetWindowRect(p->panel, &r);
  MoveWindow(p->host, 0, 0, r.right - r.left, r.bottom - r.top, FALSE);
  ShowWindow(p->panel, SW_SHOW);
  return true;
}

void NotifyFilePanel(FilePanel* p, UINT code, const std::string& path) {
  if (!IsLive(p->panel)) return;
  p->path = path;
  OFNOTIFY note{};
  note.hdr.hwndFrom = p->host;
  note.hdr.code = code;
  note.lpOFN = p->ofn;
  SendMessage(p->panel, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
  if (code == CDN_SELCHANGE && IsLive(p->panel)) {
    InvalidateRect(p->panel, nullptr, TRUE);
    UpdateWindow(p->panel);
  }
}

void CloseFilePanel(FilePanel* p) {
  if (p->host == nullptr) return;
  DestroyWindow(p->host);  // the panel with it
  p->host = p->panel = nullptr;
  gPanels.erase(std::remove(gPanels.begin(), gPanels.end(), p), gPanels.end());
}

struct FilePanelGuard {
  FilePanel* p;
  ~FilePanelGuard() { CloseFilePanel(p); }
};

struct Filter { std::string name; std::vector<std::string> patterns; };

std::vector<Filter> ParseFilters(LPCSTR filterText) {
  std::vector<Filter> out;
  if (filterText == nullptr) return out;
  const char* p = filterText;
  for (int guard = 0; *p != '\0' && guard < 256; ++guard) {
    Filter f;
    f.name = p;
    p += std::strlen(p) + 1;
    if (*p == '\0') break;
    std::string pats = p;
    p += std::strlen(p) + 1;
    size_t start = 0;
    while (start <= pats.size()) {
      size_t end = pats.find(';', start);
      if (end == std::string::npos) end = pats.size();
      std::string one = pats.substr(start, end - start);
      while (!one.empty() && one.front() == ' ') one.erase(0, 1);
      if (!one.empty()) f.patterns.push_back(one);
      start = end + 1;
    }
    out.push_back(f);
  }
  return out;
}

// The extension a name gets when it has none: the chosen filter's own extension when it names
// one exactly (*.png), otherwise the program's default extension.
std::string ExtensionFor(const std::vector<Filter>& filters, DWORD index, LPCSTR defExt) {
  if (defExt == nullptr) return std::string();
  if (index >= 1 && index <= filters.size()) {
    const auto& pats = filters[index - 1].patterns;
    if (!pats.empty() && pats[0].rfind("*.", 0) == 0) {
      std::string ext = pats[0].substr(2);
      if (!ext.empty() && ext.find_first_of("*?") == std::string::npos) return ext;
    }
  }
  return defExt;
}

bool Run(OPENFILENAME* ofn, bool save) {
  gLastError = 0;
  EnsureApplication();
  if (ofn == nullptr || ofn->lStructSize < sizeof(OPENFILENAME)) {
    gLastError = CDERR_STRUCTSIZE;
    return false;
  }
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
    gLastError = CDERR_INITIALIZATION;
    return false;
  }
  std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  std::vector<Filter> filters = ParseFilters(ofn->lpstrFilter);
  bool scripted = plat::testkit::IsScripted();
  std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  FilePanel panel;
  if (!OpenFilePanel(&panel, ofn)) return false;
  FilePanelGuard panelGuard{&panel};
  for (;;) {
    std::string path;
    DWORD index = ofn->nFilterIndex;
    if (scripted) {
      std::optional<plat::testkit::FileAnswer> answer = plat::testkit::AnswerFile(title, save);
      if (!answer) {
        plat::testkit::RecordFile(title, "CANCEL", true);
        return false;
      }
      path = answer->path;
      if (answer->filterIndex > 0) index = static_cast<DWORD>(answer->filterIndex);
    } else {
      QWidget* parent = IsLive(ofn->hwndOwner) && ofn->hwndOwner->frame ? ofn->hwndOwner->frame->window() : nullptr;
      QFileDialog dialog(parent, ToQ(title));
      dialog.setOption(QFileDialog::DontUseNativeDialog);
      dialog.setOption(QFileDialog::DontConfirmOverwrite);
      dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      // An open dialog without "file must exist" takes a new name too (a new project, a new file).
      dialog.setFileMode(save || !(ofn->Flags & OFN_FILEMUSTEXIST) ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      QStringList names;
      for (const auto& f : filters) {
        QStringList pats;
        for (const auto& p : f.patterns) pats << ToQ(p);
        // A name that shows its patterns already ("Rich Text Format (*.rtf)") keeps them once; the
        // dialog filters by the parenthesised patterns at the end either way.
        const QString shown = QStringLiteral("(") + pats.join(QLatin1Char(' ')) + QLatin1Char(')');
        QString name = ToQ(f.name).trimmed();
        QString compact = name;
        compact.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (compact.endsWith(shown)) names << name.left(name.size() - shown.size()) + shown;
        else names << name + QLatin1Char(' ') + shown;
      }
      if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        if (index >= 1 && index <= static_cast<DWORD>(names.size())) dialog.selectNameFilter(names[static_cast<int>(index - 1)]);
      }
      QString folder = ofn->lpstrInitialDir ? ToQ(ofn->lpstrInitialDir) : QString();
      QFileInfo init(ToQ(initial));
      if (!initial.empty() && init.isAbsolute()) folder = init.absolutePath();
      // Otherwise the current folder, where a bare name is saved; never the folder some earlier
      // dialog of the process was left in.
      if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::currentPath();
      dialog.setDirectory(folder);
      if (!initial.empty()) dialog.selectFile(init.fileName());
      // The list's size, type and date columns take the room their texts need; the name column
      // has the rest, in a dialog wide enough for all four.
      dialog.setViewMode(QFileDialog::Detail);
      QSize size(std::max(dialog.width(), 780), std::max(dialog.height(), 460));
      // On a small screen the dialog, its frame included, takes no more than the room the screen
      // has, so that its buttons stay on it.
      QScreen* screen = parent != nullptr && parent->screen() != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
      if (screen != nullptr) {
        const QRect desk = screen->availableGeometry();
        QMargins frame(4, 30, 4, 4);  // a window manager's usual title bar and borders
        if (parent != nullptr && parent->isVisible()) {
          const QRect outer = parent->frameGeometry(), inner = parent->geometry();
          frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
        }
        const QSize room(desk.width() - frame.left() - frame.right(), desk.height() - frame.top() - frame.bottom());
        size = size.boundedTo(room);
        dialog.setMinimumSize(dialog.minimumSizeHint().boundedTo(size));
        dialog.resize(size);
        // (A window's position is that of its frame.)
        dialog.move(desk.left() + (room.width() - size.width()) / 2, desk.top() + (room.height() - size.height()) / 2);
      } else {
        dialog.resize(size);
      }
      if (auto* view = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < 4; ++column) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
      }
      QPointer<QWidget> side = panel.host ? panel.host->frame.data() : nullptr;
      if (side) {
        side->setFixedSize(side->size());
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(side, 0, grid->columnCount(), grid->rowCount(), 1);
        else if (dialog.layout()) dialog.layout()->addWidget(side);
        side->show();
        QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [&panel](const QString& selected) {
          NotifyFilePanel(&panel, CDN_SELCHANGE, FromQ(selected));
        });
      }
      ForeignLoopPump pump;
      const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
      if (side) {
        // The panel outlives this dialog (a retry makes a new one).
        side->hide();
        side->setParent(nullptr);
      }
      if (!accepted) return false;
      path = FromQ(dialog.selectedFiles().front());
      index = static_cast<DWORD>(names.indexOf(dialog.selectedNameFilter()) + 1);
      if (index == 0) index = ofn->nFilterIndex;
    }
    QFileInfo info(ToQ(path));
    std::string ext = ExtensionFor(filters, index, ofn->lpstrDefExt);
    if (!ext.empty() && info.suffix().isEmpty() && !info.fileName().endsWith(QLatin1Char('.'))) path += "." + ext;
    info = QFileInfo(ToQ(path));
    QString full = info.absoluteFilePath();
    path = FromQ(full);
    if (scripted && panel.panel != nullptr) {
      // As if the file had been selected in the list: the panel hears of it and paints.
      NotifyFilePanel(&panel, CDN_SELCHANGE, path);
      if (IsLive(panel.panel)) plat::testkit::InspectPanel(panel.panel, path);
    }
    std::string retry;
    if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !QFileInfo(info.absolutePath()).isDir()) {
      MessageBox(ofn->hwndOwner, (path + "\nPath does not exist.\nCheck the path and try again.").c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
      retry = "path";
    } else if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !info.isFile()) {
      MessageBox(ofn->hwndOwner, (path + "\nFile not found.\nCheck the file name and try again.").c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
      retry = "file";
    } else if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && info.exists()) {
      std::string q = FromQ(info.fileName()) + " already exists.\nDo you want to replace it?";
      // Replacing is what a person must choose: Enter, or a box left to its default, keeps the file.
      if (MessageBox(ofn->hwndOwner, q.c_str(), "Confirm Save As", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        retry = "replace";
    }
    if (!retry.empty()) {
      // A person would choose again; a script has given its one answer.
      if (scripted) {
        plat::testkit::RecordFile(title, path, false);
        return false;
      }
      continue;
    }
    if (path.size() + 1 > ofn->nMaxFile) {
      gLastError = FNERR_BUFFERTOOSMALL;
      if (ofn->nMaxFile >= 2) {
        WORD need = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
        std::memcpy(ofn->lpstrFile, &need, sizeof need);
      }
      if (scripted) plat::testkit::RecordFile(title, path, false);
      return false;
    }
    NotifyFilePanel(&panel, CDN_FILEOK, path);
    CopyOut(path, ofn->lpstrFile, static_cast<int>(ofn->nMaxFile));
    size_t slash = path.rfind('/');
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > nameAt ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0)
      CopyOut(path.substr(nameAt), ofn->lpstrFileTitle, static_cast<int>(ofn->nMaxFileTitle));
    ofn->nFilterIndex = index;
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) QDir::setCurrent(info.absolutePath());
    if (scripted) plat::testkit::RecordFile(title, path, false);
    return true;
  }
}
// The screen's 96 dots per inch: a character height in pixels for a size in points and back.
constexpr double kScreenDpi = 96.0;

std::string FontAnswerText(const plat::testkit::FontAnswer& a) {
  return a.face + " " + std::to_string(a.points) + (a.bold ? " bold" : "") + (a.italic ? " italic" : "");
}

// Fills the caller's LOGFONT and the record's outputs with a chosen font. Fields the dialog does
// not choose (width, escapement, orientation, character set, precisions, quality) keep what the
// caller gave when it asked to start from its LOGFONT, else they take their defaults.
void StoreFont(CHOOSEFONT* cf, const std::string& face, double points, int weight, bool italic, bool underline,
               bool strikeOut, int pitchAndFamily) {
  LOGFONT out{};
  if (cf->Flags & CF_INITTOLOGFONTSTRUCT) out = *cf->lpLogFont;
  out.lfHeight = -static_cast<LONG>(std::lround(points * kScreenDpi / 72.0));
  out.lfWeight = weight;
  out.lfItalic = italic ? 1 : 0;
  out.lfUnderline = (cf->Flags & CF_EFFECTS) && underline ? 1 : 0;
  out.lfStrikeOut = (cf->Flags & CF_EFFECTS) && strikeOut ? 1 : 0;
  if (pitchAndFamily >= 0) out.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  CopyOut(face, out.lfFaceName, LF_FACESIZE);
  *cf->lpLogFont = out;
  cf->iPointSize = static_cast<int>(std::lround(points * 10.0));
  WORD type = SCREEN_FONTTYPE;
  type |= weight >= FW_BOLD ? BOLD_FONTTYPE : REGULAR_FONTTYPE;
  if (italic) type |= ITALIC_FONTTYPE;
  cf->nFontType = type;
}

bool RunFont(CHOOSEFONT* cf) {
  gLastError = 0;
  EnsureApplication();
  if (cf == nullptr || cf->lStructSize < sizeof(CHOOSEFONT)) {
    gLastError = CDERR_STRUCTSIZE;
    return false;
  }
  if (cf->lpLogFont == nullptr) {
    gLastError = CDERR_INITIALIZATION;
    return false;
  }
  const std::string title = "Font";
  if (plat::testkit::IsScripted()) {
    std::optional<plat::testkit::FontAnswer> answer = plat::testkit::AnswerFont(title);
    if (!answer || answer->cancel) {
      plat::testkit::RecordFont(title, "CANCEL", !answer);
      return false;
    }
    int sizeMin = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMin : 1;
    int sizeMax = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMax : 1638;
    if (answer->points < sizeMin || answer->points > sizeMax) {
      // The dialog would refuse the size and wait; a script has given its one answer.
      plat::testkit::RecordFont(title, FontAnswerText(*answer), false);
      return false;
    }
    StoreFont(cf, answer->face, answer->points, answer->bold ? FW_BOLD : FW_NORMAL, answer->italic, false, false, -1);
    plat::testkit::RecordFont(title, FontAnswerText(*answer), false);
    return true;
  }
  QFont initial;
  if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
    const LOGFONT& lf = *cf->lpLogFont;
    initial = LogFontStyle(lf);
    // A negative height is the character height, a positive one the cell; both read as points here.
    double pixels = lf.lfHeight == 0 ? 16.0 : std::abs(static_cast<double>(lf.lfHeight));
    initial.setPointSizeF(pixels * 72.0 / kScreenDpi);
  }
  QWidget* parent = IsLive(cf->hwndOwner) && cf->hwndOwner->frame ? cf->hwndOwner->frame->window() : nullptr;
  QFontDialog dialog(initial, parent);
  dialog.setWindowTitle(ToQ(title));
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  ForeignLoopPump pump;
  if (dialog.exec() != QDialog::Accepted) return false;
  QFont chosen = dialog.selectedFont();
  double points = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : chosen.pixelSize() * 72.0 / kScreenDpi;
  if (cf->Flags & CF_LIMITSIZE) points = std::clamp(points, double(cf->nSizeMin), double(cf->nSizeMax));
  int family = chosen.fixedPitch() ? (FIXED_PITCH | FF_MODERN) : VARIABLE_PITCH;
  if (!chosen.fixedPitch()) family |= chosen.styleHint() == QFont::Serif ? FF_ROMAN : FF_SWISS;
  StoreFont(cf, FromQ(chosen.family()), points, static_cast<int>(chosen.weight()), chosen.italic(), chosen.underline(),
            chosen.strikeOut(), family);
  return true;
}
}  // namespace

}  // namespace plat::gui

BOOL ChooseFont(CHOOSEFONT* cf) { return plat::gui::RunFont(cf) ? TRUE : FALSE; }
BOOL GetOpenFileName(OPENFILENAME* ofn) { return plat::gui::Run(ofn, false) ? TRUE : FALSE; }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return plat::gui::Run(ofn, true) ? TRUE : FALSE; }
DWORD CommDlgExtendedError() { return plat::gui::gLastError; }
