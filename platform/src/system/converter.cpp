// Running an outside program on two files and waiting for it: the picture converters the
// programs' PDF and JPEG exports start. The program gets an argument vector (paths with blanks or
// quotes reach it whole, nothing is interpreted by a shell) and is waited for, so that the input
// file is deleted only after it has finished.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

extern char** environ;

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
