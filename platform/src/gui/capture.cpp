// Bitmap pixels for export, and copies of what windows and the screen show.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include "gui/gui_internal.h"
#include "platform/winexport.h"


namespace {

HBITMAP BitmapFromImage(const QImage& image) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, image.width(), image.height());
  if (bitmap == nullptr) return nullptr;
  // The bitmap was made by this layer: its image may be replaced in place.
  *const_cast<QImage*>(plat::gui::BitmapImage(bitmap)) = image.convertToFormat(QImage::Format_RGB32);
  return bitmap;
}

}  // namespace

BOOL GetBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<COLORREF>* pixels) {
  const QImage* image = plat::gui::BitmapImage(bitmap);
  if (image == nullptr || image->isNull() || width == nullptr || height == nullptr || pixels == nullptr) return FALSE;
  *width = image->width();
  *height = image->height();
  pixels->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
  COLORREF* out = pixels->data();
  for (int y = 0; y < *height; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image->constScanLine(y));
    for (int x = 0; x < *width; ++x) *out++ = RGB(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
  }
  return TRUE;
}

HBITMAP CaptureWindowImage(HWND window, BOOL clientOnly) {
  if (!plat::gui::IsLive(window)) return nullptr;
  QWidget* widget = clientOnly ? window->client.data() : window->frame.data();
  if (widget == nullptr) widget = window->client.data();
  if (widget == nullptr) return nullptr;
  if (clientOnly && widget == window->client.data()) {
    const QImage image = plat::gui::BackingCopy(window);
    if (!image.isNull()) return BitmapFromImage(image);
  }
  return BitmapFromImage(widget->grab().toImage());
}

HBITMAP CaptureScreenImage() {
  plat::gui::EnsureApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return nullptr;
  QImage image = screen->grabWindow(0).toImage();
  if (image.isNull()) {
    // Screens without a frame buffer of their own (offscreen) give nothing: an image of the
    // screen's size in the desktop colour stands in.
    image = QImage(screen->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  return BitmapFromImage(image);
}

int ScreenWidth() {
  plat::gui::EnsureApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size().width() : 0;
}

int ScreenHeight() {
  plat::gui::EnsureApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size().height() : 0;
}
