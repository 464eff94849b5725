// Pictures as PDF or JPEG files: the drawing (or the waveform window's plot), or a screen capture,
// is written as a bitmap in the program's own temporary folder and handed to the outside converter.
#include "core/messages.h"
#include "core/strings.h"
#include "editing/pictures.h"
#include "netlist/commands.h"
#include "platform/files.h"
#include "platform/process.h"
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
  // The bitmap is the program's own temporary file, never a file beside the chosen one: a NAME.bmp
  // of the user's there is neither overwritten nor deleted.
  char bitmap[600];
  if (!MakePrivateBitmapPath(chosen, bitmap, sizeof bitmap)) {
    ShowErrorMessage(0, pdf ? "Error creating PDF file:\n%s" : "Error creating JPEG file:\n%s", chosen);
    return 0;
  }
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
