// Support routines of probing. The converter is an outside program: it is started with an argument
// vector (paths with blanks or quotes reach it whole, nothing is interpreted by a shell) and waited
// for, so the bitmap it reads is deleted only after it has finished.
#include "probe/support.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "platform/files.h"
#include "platform/process.h"

char* ReplaceAllSubstrings(char* text, std::size_t capacity, const char* find, const char* replacement) {
  if (text == nullptr || find == nullptr || find[0] == '\0' || replacement == nullptr) return nullptr;
  const std::string source = text;
  const std::size_t findLength = std::strlen(find);
  std::string result;
  std::size_t from = 0;
  bool replaced = false;
  for (std::size_t at = source.find(find); at != std::string::npos; at = source.find(find, from)) {
    result.append(source, from, at - from);
    result += replacement;
    from = at + findLength;
    replaced = true;
  }
  if (!replaced) return nullptr;
  result.append(source, from, std::string::npos);
  if (result.size() + 1 > capacity) return nullptr;
  std::memcpy(text, result.c_str(), result.size() + 1);
  return text;
}

int ConvertSavedBitmap(const char* bitmapPath, const char* chosenPath, int pdf) {
  // Long enough for a large drawing on a slow machine; a converter stuck beyond it is stopped.
  constexpr int kConverterTimeoutMs = 60000;
  int exitCode = -1;
  // The converter's picture replaces the chosen file whole, never through a link under its name.
  const int result = ConvertPictureInto(gPictureConverterCommand, bitmapPath, chosenPath, kConverterTimeoutMs, &exitCode);
  if (result == 1) {
    ShowInfoMessage(pdf ? "%s\nPDF file saved" : "%s\nJPEG file saved", chosenPath);
    DeleteFile(bitmapPath);
    return 1;
  }
  if (result == -2) {
    DeleteFile(bitmapPath);
    ShowErrorMessage(0, pdf ? "Error creating PDF file:\n%s" : "Error creating JPEG file:\n%s", chosenPath);
    return 0;
  }
  char commandLine[1024];
  FormatText(commandLine, sizeof commandLine, "%s \"%s\" \"%s\"", gPictureConverterCommand, bitmapPath, chosenPath);
  ShowErrorMessage(0, "Command: %s failed.\nError code %d", commandLine, result == 0 ? 2 : exitCode);
  DeleteFile(bitmapPath);
  ShowErrorMessage(0, pdf ? "Error creating PDF file:\n%s" : "Error creating JPEG file:\n%s", chosenPath);
  return 0;
}
