// Picture files through Qt's image readers and writers; GIF files are written with giflib, as Qt
// has no GIF writer.
#include <fcntl.h>
#include <gif_lib.h>
#include <QBuffer>
#include <unistd.h>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include "gui/gui_internal.h"
#include "platform/files.h"
#include "platform/winexport.h"
#include "platform/winpicture.h"

namespace {

QString FilePath(LPCSTR path) { return QFile::decodeName(QByteArray(path ? path : "")); }

// Readers are told the file's kind by its content, never by its name.
void PrepareReader(QImageReader& reader) {
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(false);
}

// Writes the GIF into fd, which it closes.
bool WriteGif(const QImage& source, int fd) {
  QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535) {
    ::close(fd);
    return false;
  }
  // The exact colours when there are at most 256 of them, else a 6 × 7 × 6 colour cube.
  std::map<QRgb, int> index;
  bool exact = true;
  for (int y = 0; y < h && exact; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      QRgb c = line[x] & 0xFFFFFF;
      if (index.count(c)) continue;
      if (index.size() == 256) {
        exact = false;
        break;
      }
      index.emplace(c, static_cast<int>(index.size()));
    }
  }
  std::vector<GifColorType> colours;
  if (exact) {
    colours.resize(index.size());
    for (auto& [c, i] : index) colours[static_cast<size_t>(i)] = GifColorType{static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)), static_cast<GifByteType>(qBlue(c))};
  } else {
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b)
          colours.push_back(GifColorType{static_cast<GifByteType>(r * 51), static_cast<GifByteType>(g * 255 / 6), static_cast<GifByteType>(b * 51)});
  }
  int bits = 1;
  while ((1 << bits) < static_cast<int>(colours.size())) ++bits;
  colours.resize(static_cast<size_t>(1) << bits, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  if (map == nullptr) {
    ::close(fd);
    return false;
  }
  int error = 0;
  // The file is the caller's, not giflib's, which makes new files readable by their owner only: a
  // GIF gets the user's usual permissions, as the other picture formats do.
  GifFileType* gif = EGifOpenFileHandle(fd, &error);
  if (gif == nullptr) {
    ::close(fd);
    GifFreeMapObject(map);
    return false;
  }
  bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<size_t>(w));
  for (int y = 0; ok && y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      QRgb c = line[x] & 0xFFFFFF;
      if (exact) {
        row[static_cast<size_t>(x)] = static_cast<GifPixelType>(index[c]);
      } else {
        int r = (qRed(c) + 25) / 51, g = (qGreen(c) * 6 + 127) / 255, b = (qBlue(c) + 25) / 51;
        row[static_cast<size_t>(x)] = static_cast<GifPixelType>((r * 7 + g) * 6 + b);
      }
    }
    ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
  }
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok;
}

const char* QtFormatOf(LPCSTR mimeType) {
  if (mimeType == nullptr) return nullptr;
  if (std::strcmp(mimeType, "image/jpeg") == 0) return "jpeg";
  if (std::strcmp(mimeType, "image/png") == 0) return "png";
  if (std::strcmp(mimeType, "image/gif") == 0) return "gif";
  if (std::strcmp(mimeType, "image/tiff") == 0) return "tiff";
  return nullptr;
}

// A picture in a file format, encoded into memory; false when the encoder fails.
bool EncodeImage(const QImage& image, const char* format, QByteArray* bytes) {
  QBuffer buffer(bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  return writer.write(image);
}

}  // namespace

BOOL ReadPictureFileSize(LPCSTR path, int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  plat::gui::EnsureApplication();
  QImageReader reader(FilePath(path));
  PrepareReader(reader);
  if (!reader.canRead()) return FALSE;
  QSize size = reader.size();
  if (!size.isValid()) {
    // A kind that does not tell its size without decoding.
    QImage image = reader.read();
    if (image.isNull()) return FALSE;
    size = image.size();
  }
  if (width) *width = size.width();
  if (height) *height = size.height();
  return TRUE;
}

int DrawPictureFileScaled(HDC dc, LPCSTR path, int x, int y, double scaleX, double scaleY, const RECT& clip, BOOL frame) {
  if (dc == nullptr) return 0;
  int w = 0, h = 0;
  if (!ReadPictureFileSize(path, &w, &h) || w <= 10 || h <= 10) return -1;
  double right = x + w * scaleX, bottom = y + h * scaleY;
  if (std::fabs(right) > 1e9 || std::fabs(bottom) > 1e9) return -1;
  RECT logical{x, y, static_cast<int>(right), static_cast<int>(bottom)};
  RECT logicalClip{clip.left, clip.top, clip.left + clip.right, clip.top + clip.bottom};
  QRect device, visible;
  if (!plat::gui::DcPictureArea(dc, logical, logicalClip, &device, &visible)) return 0;
  QImage part;
  if (!visible.isEmpty() && device.width() > 0 && device.height() > 0) {
    QImageReader reader(FilePath(path));
    PrepareReader(reader);
    // Decoded at the shown size and only the shown part, so that a large picture seen small
    // does not need the memory of its full size where the format can avoid it.
    reader.setScaledSize(device.size());
    reader.setScaledClipRect(visible.translated(-device.topLeft()));
    part = reader.read();
    if (part.isNull()) return -1;
  }
  return plat::gui::DcDrawPicture(dc, part, visible.topLeft(), frame ? device : QRect()) ? 1 : 0;
}

BOOL HasPictureEncoder(LPCSTR mimeType) {
  const char* format = QtFormatOf(mimeType);
  if (format == nullptr) return FALSE;
  if (std::strcmp(format, "gif") == 0) return TRUE;
  return QImageWriter::supportedImageFormats().contains(QByteArray(format)) ? TRUE : FALSE;
}

std::vector<std::uint8_t> EncodeBitmap(HBITMAP bitmap, LPCSTR mimeType) {
  const char* format = QtFormatOf(mimeType);
  if (format == nullptr || std::strcmp(format, "gif") == 0 || !HasPictureEncoder(mimeType)) return {};
  const QImage* source = plat::gui::BitmapImage(bitmap);
  if (source == nullptr || source->isNull()) return {};
  QByteArray bytes;
  if (!EncodeImage(source->convertToFormat(QImage::Format_RGB32), format, &bytes)) return {};
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

BOOL SaveBitmapAsPictureFile(HBITMAP bitmap, LPCSTR path, LPCSTR mimeType) {
  const char* format = QtFormatOf(mimeType);
  if (format == nullptr || path == nullptr || !HasPictureEncoder(mimeType)) return FALSE;
  const QImage* source = plat::gui::BitmapImage(bitmap);
  if (source == nullptr || source->isNull()) return FALSE;
  const QImage image = source->convertToFormat(QImage::Format_RGB32);
  // Written beside the target and renamed into place: a failed write (a full disk) leaves no
  // partial picture under the chosen name. The encoders write into memory, so that every write
  // to the file itself is checked here.
  // The scratch file is new, under a unique name: a link or file someone put beside the target is
  // never written through.
  char scratch[4096] = "";
  const int fd = CreateScratchBeside(path, scratch, sizeof scratch);
  if (fd < 0) return FALSE;
  const QString partial = FilePath(scratch);
  bool ok;
  if (std::strcmp(format, "gif") == 0) {
    ok = WriteGif(image, fd);
  } else {
    QByteArray bytes;
    ok = EncodeImage(image, format, &bytes);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      ok = false;
    }
    ok = ok && file.write(bytes) == bytes.size() && file.flush();
    if (file.isOpen()) file.close();
    ok = ok && file.error() == QFileDevice::NoError;
  }
  // One step replaces what the name held (a link itself, never what it leads to).
  if (ok) ok = std::rename(scratch, path) == 0;
  if (!ok) QFile::remove(partial);
  return ok ? TRUE : FALSE;
}
