// Support routines of probing. The converter is an outside program: it is started with an argument
// vector (paths with blanks or quotes reach it whole, nothing is interpreted by a shell) and waited
// for, so the bitmap it reads is deleted only after it has finished.
#include "probe/support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "platform/files.h"
#include "platform/process.h"

extern char** environ;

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

int RunPictureConverter(const char* command, const char* bitmapPath, const char* targetPath, int timeoutMs,
                        int* exitCode) {
  if (exitCode != nullptr) *exitCode = -1;
  std::vector<std::string> words = plat::SplitCommandLine(command != nullptr ? command : "");
  if (words.empty() || bitmapPath == nullptr || targetPath == nullptr) return 0;
  words.emplace_back(bitmapPath);
  words.emplace_back(targetPath);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // posix_spawnp reports a missing program through the child's exit status 127.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return 0;
  if (exitCode != nullptr) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : -1;
}

int ConvertSavedBitmap(const char* bitmapPath, const char* chosenPath, int pdf) {
  // Long enough for a large drawing on a slow machine; a converter stuck beyond it is stopped.
  constexpr int kConverterTimeoutMs = 60000;
  int exitCode = -1;
  const int result = RunPictureConverter(gPictureConverterCommand, bitmapPath, chosenPath, kConverterTimeoutMs, &exitCode);
  if (result == 1) {
    ShowInfoMessage(pdf ? "%s\nPDF file saved" : "%s\nJPEG file saved", chosenPath);
    DeleteFile(bitmapPath);
    return 1;
  }
  char commandLine[1024];
  FormatText(commandLine, sizeof commandLine, "%s \"%s\" \"%s\"", gPictureConverterCommand, bitmapPath, chosenPath);
  ShowErrorMessage(0, "Command: %s failed.\nError code %d", commandLine, result == 0 ? 2 : exitCode);
  DeleteFile(bitmapPath);
  ShowErrorMessage(0, pdf ? "Error creating PDF file:\n%s" : "Error creating JPEG file:\n%s", chosenPath);
  return 0;
}
