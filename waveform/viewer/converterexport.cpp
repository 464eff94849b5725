// The plot or a screen capture as a PDF (or JPEG) file: written as a bitmap in the program's own
// temporary folder and turned into the chosen file by the outside picture converter that the
// settings name, which is waited for before the bitmap is deleted and the outcome told.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "viewer/messages.h"
#include "viewer/outputs.h"
#include "viewer/settings.h"
#include "viewer/text.h"

namespace wv {

int ExportPictureWithConverter(HWND window, int source, int kind) {
  const bool pdf = kind == 1;
  if (!source && !PlotToExportShown()) return 0;
  char chosen[512];
  const int asked = pdf ? AskExportName(window, "Save As PDF File", "PDF files (*.pdf)\0*.pdf\0Other files (*.*)\0*.*\0",
                                        "PDF", "Picture file GetSaveFileName error 0x%lx", chosen, sizeof chosen)
                        : AskExportName(window, "Save As JPEG Picture File",
                                        "JPEG files (*.jpg)\0*.jpg\0Other files (*.*)\0*.*\0", "JPG",
                                        "Picture file GetSaveFileName error 0x%lx", chosen, sizeof chosen);
  if (!asked) return 0;
  // The bitmap is the program's own temporary file, never a file beside the chosen one: a NAME.bmp
  // of the user's there is neither overwritten nor deleted.
  char bitmap[600];
  if (!MakePrivateBitmapPath(chosen, bitmap, sizeof bitmap)) {
    ShowViewerInfo(pdf ? "Error creating PDF file:\n%s" : "Error creating JPEG file:\n%s", chosen);
    return 0;
  }
  const int written = source ? WriteScreenCaptureBitmap(window, bitmap) : WritePlotBitmapFile(window, bitmap);
  struct stat info {};
  if (written != 1 || ::stat(bitmap, &info) != 0 || info.st_size == 0) {
    DeleteFile(bitmap);
    return 0;
  }
  char command[256];
  GetPrivateProfileString("Orvantis", "PictureConverterCommand", "gm convert", command, sizeof command, gIniFilePath);
  // Long enough for a large picture on a slow machine; a converter stuck beyond it is stopped.
  // A converter that fails half-way leaves nothing under the chosen name.
  int exitCode = -1;
  const int result = ConvertPictureInto(command, bitmap, chosen, 60000, &exitCode);
  DeleteFile(bitmap);
  if (result == -2) {
    ShowViewerInfo(pdf ? "Error creating PDF file:\n%s" : "Error creating JPEG file:\n%s", chosen);
    return 0;
  }
  if (result == 1) {
    ShowViewerInfo(pdf ? "%s\nPDF file saved" : "%s\nJPEG file saved", chosen);
    return 1;
  }
  ShowViewerError(0, "Command: %s \"%s\" \"%s\" failed.\nError code %d", command, bitmap, chosen,
                  result == 0 ? 2 : exitCode);
  ShowViewerInfo(pdf ? "Error creating PDF file:\n%s" : "Error creating JPEG file:\n%s", chosen);
  return 0;
}

}  // namespace wv
