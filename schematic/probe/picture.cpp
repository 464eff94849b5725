// Pictures as PDF or JPEG files: the drawing (or the waveform window's plot), or a screen capture,
// is written as a temporary bitmap beside the chosen file and handed to the outside converter.
#include <strings.h>

#include "core/strings.h"
#include "editing/pictures.h"
#include "netlist/commands.h"
#include "platform/files.h"
#include "probe/embedded.h"
#include "probe/probe.h"
#include "probe/support.h"

int SavePictureThroughConverter(HWND window, int capture, int pdf) {
  const bool embedded = window != nullptr && window == gEmbeddedViewerWindow;
  char chosen[512];
  // The default extension follows the format saved, so that a name typed without one still
  // becomes the file asked for.
  const int asked = pdf ? AskExportPath(window, "Save As PDF File", "PDF files (*.pdf)\0*.pdf\0Other files (*.*)\0*.*\0",
                                        "PDF", "Picture file GetSaveFileName error 0x%lx", chosen, sizeof chosen)
                        : AskExportPath(window, "Save As JPEG Picture File",
                                        "JPEG files (*.jpg)\0*.jpg\0Other files (*.*)\0*.*\0", "JPG",
                                        "Picture file GetSaveFileName error 0x%lx", chosen, sizeof chosen);
  if (!asked) return 0;
  char bitmap[520];
  CopyText(bitmap, chosen, sizeof bitmap);
  ReplaceFileExtension(bitmap, ".bmp", sizeof bitmap);
  // A target that is itself a .bmp file must not be read, overwritten and deleted as the bitmap.
  if (strcasecmp(bitmap, chosen) == 0) FormatText(bitmap, sizeof bitmap, "%s.bmp", chosen);
  int written;
  if (embedded)
    written = capture ? WriteEmbeddedCaptureBitmap(window, bitmap) : WriteEmbeddedPlotBitmap(window, bitmap);
  else
    written = capture ? SaveScreenCaptureToFile(window, bitmap) : SaveDrawingBitmap(window, bitmap);
  if (!written) {
    DeleteFile(bitmap);
    return 0;
  }
  return ConvertSavedBitmap(bitmap, chosen, pdf);
}
