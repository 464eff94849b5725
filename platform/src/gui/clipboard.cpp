// The system clipboard: Qt's clipboard under the Windows calls. Between OpenClipboard and
// CloseClipboard what is put is gathered in one MIME data object that is handed to the system
// when the clipboard closes; private formats have MIME types of their own, pictures the MIME
// types other programs on this system read.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include "gui/gui_internal.h"
#include "platform/clipboard.h"
#include "platform/winexport.h"

namespace {

constexpr UINT kFirstPrivateFormat = 0xC000;

struct ClipboardState {
  std::map<std::string, UINT> idsByName;  // upper-case name -> id
  std::vector<std::string> mimeTypes;     // by id - kFirstPrivateFormat
  bool open = false;
  bool emptied = false;
  bool busy = false;
  std::unique_ptr<QMimeData> pending;
};

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

QString MimeOf(UINT format) {
  switch (format) {
    case CF_ENHMETAFILE: return QStringLiteral("image/x-emf");
    case CF_METAFILEPICT: return QStringLiteral("image/x-wmf");
    case CF_DIB: return QStringLiteral("image/bmp");
    default: break;
  }
  const ClipboardState& s = State();
  if (format < kFirstPrivateFormat || format - kFirstPrivateFormat >= s.mimeTypes.size()) return {};
  return QString::fromLatin1(s.mimeTypes[format - kFirstPrivateFormat].c_str());
}

QClipboard* SystemClipboard() {
  plat::gui::EnsureApplication();
  return QGuiApplication::clipboard();
}

const QMimeData* SystemData() {
  QClipboard* clipboard = SystemClipboard();
  return clipboard != nullptr ? clipboard->mimeData() : nullptr;
}

// What the system clipboard holds under the MIME type; empty when nothing.
std::vector<std::uint8_t> SystemBytes(const QString& mime) {
  const QMimeData* data = mime.isEmpty() ? nullptr : SystemData();
  if (data == nullptr || !data->hasFormat(mime)) return {};
  const QByteArray bytes = data->data(mime);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The MIME type of a standard picture format (CF_ENHMETAFILE, CF_METAFILEPICT, CF_DIB); empty for
// anything else.
QString PictureMimeOf(UINT format) { return format < kFirstPrivateFormat ? MimeOf(format) : QString(); }

}  // namespace

UINT RegisterClipboardFormat(LPCSTR name) {
  if (name == nullptr || *name == '\0') return 0;
  ClipboardState& s = State();
  std::string key;
  std::string mime = "application/x-";
  for (const char* c = name; *c != '\0'; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    key += static_cast<char>(std::toupper(u));
    mime += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '-';
  }
  auto found = s.idsByName.find(key);
  if (found != s.idsByName.end()) return found->second;
  // Formats that every program knows by name travel as the types other programs here read.
  if (key == "RICH TEXT FORMAT") mime = "text/rtf";
  else if (key == "PNG") mime = "image/png";
  const UINT id = kFirstPrivateFormat + static_cast<UINT>(s.mimeTypes.size());
  s.mimeTypes.push_back(mime);
  s.idsByName.emplace(key, id);
  return id;
}

std::string ClipboardFormatMimeType(UINT format) { return MimeOf(format).toStdString(); }

BOOL OpenClipboard(HWND) {
  ClipboardState& s = State();
  if (s.open || s.busy) return FALSE;
  if (SystemClipboard() == nullptr) return FALSE;
  s.open = true;
  s.emptied = false;
  s.pending.reset();
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& s = State();
  if (!s.open) return FALSE;
  s.emptied = true;
  s.pending = std::make_unique<QMimeData>();
  return TRUE;
}

BOOL SetClipboardBytes(UINT format, const void* data, std::size_t size) {
  ClipboardState& s = State();
  const QString mime = MimeOf(format);
  if (!s.open || !s.emptied || mime.isEmpty() || (data == nullptr && size != 0)) return FALSE;
  s.pending->setData(mime, QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& s = State();
  if (!s.open) return FALSE;
  s.open = false;
  if (s.emptied) {
    s.emptied = false;
    QGuiApplication::clipboard()->setMimeData(s.pending.release());
  }
  return TRUE;
}

std::vector<std::uint8_t> GetClipboardBytes(UINT format) {
  if (!State().open) return {};
  return SystemBytes(MimeOf(format));
}

BOOL IsClipboardFormatAvailable(UINT format) {
  const QString mime = MimeOf(format);
  if (mime.isEmpty()) return FALSE;
  const QMimeData* data = SystemData();
  return data != nullptr && data->hasFormat(mime) ? TRUE : FALSE;
}

QMimeData* plat::gui::MimeDataOf(const std::vector<ClipboardData>& formats) {
  auto* data = new QMimeData;
  bool unicode = false;
  for (const ClipboardData& f : formats) unicode = unicode || f.format == CF_UNICODETEXT;
  for (const ClipboardData& f : formats) {
    if (f.format == CF_UNICODETEXT) {
      data->setText(plat::gui::ToQ(f.bytes));
      continue;
    }
    if (f.format == CF_TEXT) {
      if (!unicode) data->setText(plat::gui::ToQ(f.bytes));
      continue;
    }
    const QString mime = MimeOf(f.format);
    if (!mime.isEmpty()) data->setData(mime, QByteArray(f.bytes.data(), static_cast<qsizetype>(f.bytes.size())));
  }
  return data;
}

BOOL PutDataOnClipboard(const std::vector<ClipboardData>& formats) {
  if (State().open || State().busy) return FALSE;  // held by someone else
  QClipboard* clipboard = SystemClipboard();
  if (clipboard == nullptr) return FALSE;
  clipboard->setMimeData(plat::gui::MimeDataOf(formats));
  return TRUE;
}

void plat::testkit::SetClipboardBusy(bool busy) { State().busy = busy; }

// Pictures and plain text put and read in one step, without opening the clipboard.

BOOL PutPictureOnClipboardWithImage(HWND, UINT format, const std::vector<std::uint8_t>& bytes, HBITMAP image) {
  const QString mime = PictureMimeOf(format);
  if (mime.isEmpty() || bytes.empty()) return FALSE;
  if (State().open || State().busy) return FALSE;  // held by someone else
  QClipboard* clipboard = SystemClipboard();
  if (clipboard == nullptr) return FALSE;
  auto* data = new QMimeData;
  const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  data->setData(mime, raw);
  // Programs that know no metafile or DIB bytes take the picture as an image (PNG and the other
  // image types the system offers for it).
  QImage picture;
  if (const QImage* given = image ? plat::gui::BitmapImage(image) : nullptr) picture = *given;
  else if (format == CF_DIB) picture = QImage::fromData(raw, "BMP");
  if (!picture.isNull()) data->setImageData(picture);
  clipboard->setMimeData(data);
  return TRUE;
}

BOOL PutPictureOnClipboard(HWND owner, UINT format, const std::vector<std::uint8_t>& bytes) {
  return PutPictureOnClipboardWithImage(owner, format, bytes, nullptr);
}

std::vector<std::uint8_t> PictureOnClipboard(UINT format) { return SystemBytes(PictureMimeOf(format)); }

BOOL PutTextOnClipboard(HWND, const char* text) {
  if (text == nullptr) return FALSE;
  QClipboard* clipboard = SystemClipboard();
  if (clipboard == nullptr) return FALSE;
  clipboard->setText(plat::gui::ToQ(text));  // the program's (UTF-8) text
  return TRUE;
}

std::string TextOnClipboard() {
  QClipboard* clipboard = SystemClipboard();
  return clipboard ? plat::gui::FromQ(clipboard->text()) : std::string();
}
