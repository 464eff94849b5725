// The plot or a screen capture as a PDF (or JPEG) file: written as a bitmap beside the chosen file
// and turned into it by the outside picture converter that the settings name, which is waited for
// before the bitmap is deleted and the outcome told.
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
  char chosen[512];
  const int asked = pdf ? AskExportName(window, "Save As PDF File", "PDF files (*.pdf)\0*.pdf\0Other files (*.*)\0*.*\0",
                                        "PDF", "Picture file GetSaveFileName error 0x%lx", chosen, sizeof chosen)
                        : AskExportName(window, "Save As JPEG Picture File",
                                        "JPEG files (*.jpg)\0*.jpg\0Other files (*.*)\0*.*\0", "JPG",
                                        "Picture file GetSaveFileName error 0x%lx", chosen, sizeof chosen);
  if (!asked) return 0;
  // The bitmap goes beside the chosen file; a chosen .bmp file is never used as the bitmap.
  char bitmap[600];
  std::snprintf(bitmap, sizeof bitmap, "%s", chosen);
  char* dot = std::strrchr(bitmap, '.');
  char* slash = std::strrchr(bitmap, '/');
  if (dot && (!slash || dot > slash)) *dot = '\0';
  std::strncat(bitmap, ".bmp", sizeof bitmap - std::strlen(bitmap) - 1);
  if (strcasecmp(bitmap, chosen) == 0) std::snprintf(bitmap, sizeof bitmap, "%s.bmp", chosen);
  const int written = source ? WriteScreenCaptureBitmap(window, bitmap) : WritePlotBitmapFile(window, bitmap);
  struct stat info {};
  if (written != 1 || ::stat(bitmap, &info) != 0) {
    DeleteFile(bitmap);
    return 0;
  }
  char command[256];
  GetPrivateProfileString("Orvantis", "PictureConverterCommand", "gm convert", command, sizeof command, gIniFilePath);
  // Long enough for a large picture on a slow machine; a converter stuck beyond it is stopped.
  // The converter writes a file of the chosen kind beside the target, renamed into place when it
  // succeeded: a converter that fails half-way leaves nothing under the chosen name.
  // The file is made new under a unique name first (never a link or file someone put there) and
  // keeps the chosen extension, by which the converter knows the kind to write.
  char scratch[4096] = "";
  const int scratchFd = CreateScratchBesideKeepingExtension(chosen, scratch, sizeof scratch);
  if (scratchFd < 0) {
    DeleteFile(bitmap);
    ShowViewerInfo(pdf ? "Error creating PDF file:\n%s" : "Error creating JPEG file:\n%s", chosen);
    return 0;
  }
  ::close(scratchFd);
  const std::string partial = scratch;
  int exitCode = -1;
  int result = RunPictureConverter(command, bitmap, partial.c_str(), 60000, &exitCode);
  DeleteFile(bitmap);
  if (result == 1 && std::rename(partial.c_str(), chosen) != 0) result = -1;
  if (result != 1) std::remove(partial.c_str());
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
