// Pictures on the system clipboard, under the MIME types other programs on this system read.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include "gui/gui_internal.h"
#include "platform/winexport.h"

namespace {
// Puts one picture or a piece of text on the system clipboard in a single step, and reads it back,
// with no open and close around the calls. Pictures are filed under the MIME type chosen from the
// format number; a format without one makes a put return FALSE and a read return an empty vector.
// Nothing is kept between calls, so a read shows whatever the clipboard holds at that moment.
const char* MimeOf(UINT format) {
  switch (format) {
    case CF_ENHMETAFILE: return "image/x-emf";
    case CF_METAFILEPICT: return "image/x-wmf";
    case CF_DIB: return "image/bmp";
    default: return nullptr;
  }
}
}  // namespace

BOOL PutPictureOnClipboard(HWND, UINT format, const std::vector<std::uint8_t>& bytes) {
  const char* mime = MimeOf(format);
  if (mime == nullptr || bytes.empty()) return FALSE;
  plat::gui::EnsureApplication();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return FALSE;
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(mime),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  // The clipboard takes ownership of the data object, so it is not deleted here. The clipboard is
  // tested before the allocation, which leaves no early return that would leak it.
  clipboard->setMimeData(data);
  return TRUE;
}

std::vector<std::uint8_t> PictureOnClipboard(UINT format) {
  const char* mime = MimeOf(format);
  if (mime == nullptr) return {};
  plat::gui::EnsureApplication();
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (data == nullptr || !data->hasFormat(QString::fromLatin1(mime))) return {};
  QByteArray bytes = data->data(QString::fromLatin1(mime));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

BOOL PutTextOnClipboard(HWND, const char* text) {
  if (text == nullptr) return FALSE;
  plat::gui::EnsureApplication();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return FALSE;
  clipboard->setText(QString::fromLatin1(text));
  return TRUE;
}

std::string TextOnClipboard() {
  plat::gui::EnsureApplication();
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text().toLatin1().toStdString() : std::string();
}
