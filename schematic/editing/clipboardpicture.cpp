// Copy to Clipboard: a picture of the drawing (an enhanced metafile, or a Windows metafile with
// its picture size) or a screen capture as a DIB.
#include <cstring>
#include "core/messages.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/pictures.h"

namespace {
// The .BMP file image of a packed DIB: what the clipboard of this system carries for one.
std::vector<std::uint8_t> BmpBytes(const PackedDib& dib) {
  std::vector<std::uint8_t> out(14, 0);
  out[0] = 'B';
  out[1] = 'M';
  auto put32 = [&out](size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(2, static_cast<std::uint32_t>(dib.size() + 14));
  const std::uint32_t header = dib[0] | (dib[1] << 8) | (dib[2] << 16) | (static_cast<std::uint32_t>(dib[3]) << 24);
  put32(10, static_cast<std::uint32_t>(14 + header + DibPaletteSize(dib.data())));
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}
}  // namespace

std::vector<std::uint8_t> CreateDrawingMetafilePict(HWND owner) {
  HMETAFILE metafile = CreateDrawingMetafile(owner, nullptr);
  if (metafile == nullptr) return {};
  std::vector<std::uint8_t> bytes(22);
  FillPlaceableHeader(bytes.data(), gMetafileOptions.wmfWidth, gMetafileOptions.wmfHeight);
  std::vector<std::uint8_t> body = MetafileBytes(metafile);
  bytes.insert(bytes.end(), body.begin(), body.end());
  DeleteMetaFile(metafile);
  return bytes;
}

void CopyPictureToClipboard(HWND window, int id) {
  UINT format = 0;
  std::vector<std::uint8_t> bytes;
  if (id == 251) {
    PackedDib* dib = CaptureScreenDib(window);
    if (dib == nullptr) return;
    bytes = BmpBytes(*dib);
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
