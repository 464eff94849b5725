// Copy to Clipboard: a picture of the drawing (an enhanced metafile, or a Windows metafile with
// its picture size) or a screen capture as a DIB.
#include <cstring>
#include "core/messages.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/pictures.h"
#include "platform/pictureexport.h"

std::vector<std::uint8_t> CreateDrawingMetafilePict(HWND owner) {
  HMETAFILE metafile = CreateDrawingMetafile(owner, nullptr);
  if (metafile == nullptr) return {};
  std::vector<std::uint8_t> bytes =
      PlaceableMetafileBytes(metafile, gMetafileOptions.wmfWidth, gMetafileOptions.wmfHeight);
  DeleteMetaFile(metafile);
  return bytes;
}

void CopyPictureToClipboard(HWND window, int id) {
  UINT format = 0;
  std::vector<std::uint8_t> bytes;
  if (id == 251) {
    PackedDib* dib = CaptureScreenDib(window);
    if (dib == nullptr) return;
    // The clipboard of this system carries a DIB as the .BMP file image.
    bytes = BmpFileImage(*dib);
    delete dib;
    format = CF_DIB;
  } else if (gClipboardMetafileFormat == 2) {
    HENHMETAFILE metafile = CreateClipboardEmf(window);
    if (metafile == nullptr) return;
    bytes = MetafileBytes(metafile);
    DeleteEnhMetaFile(metafile);
    format = CF_ENHMETAFILE;
  } else {
    bytes = CreateDrawingMetafilePict(window);
    if (bytes.empty()) return;
    format = CF_METAFILEPICT;
  }
  if (!PutPictureOnClipboard(window, format, bytes)) ShowInfoMessage("Copy error: Clipboard is busy -- operation aborted");
}
