// Running an outside program on two files and waiting for it: the picture converters the
// programs' PDF and JPEG exports start. The program gets an argument vector (paths with blanks or
// quotes reach it whole, nothing is interpreted by a shell) and is waited for, so that the input
// file is deleted only after it has finished.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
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

  // The converter runs in a process group of its own, so that a stop at the deadline ends what it
  // started too (a shell's commands): left alive, they hold its output open and run on.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The file-size limit's signal at its default, as the converter would have it started elsewhere.
  sigset_t standard;
  sigemptyset(&standard);
  sigaddset(&standard, SIGXFSZ);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigdefault(&attributes, &standard);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-child, SIGKILL);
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

int ConvertPictureInto(const char* command, const char* bitmapPath, const char* targetPath, int timeoutMs,
                       int* exitCode) {
  if (exitCode != nullptr) *exitCode = -1;
  if (targetPath == nullptr || *targetPath == '\0') return -2;
  // The converter writes under the picture's own name into a folder of its own, so that what it
  // records of its output's name (a PDF's title) is the picture's and not a scratch name.
  std::string name = targetPath;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  char temp[PATH_MAX];
  const DWORD length = GetPrivateTempPath(sizeof temp, temp);
  if (name.empty() || length == 0 || length >= sizeof temp) return -2;
  std::string folder = std::string(temp) + (temp[length - 1] == '/' ? "" : "/") + "picture.XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return -2;
  const std::string made = folder + "/" + name;
  int result = RunPictureConverter(command, bitmapPath, made.c_str(), timeoutMs, exitCode);
  // A converter that said it succeeded but left no picture has failed.
  struct stat picture {};
  if (result == 1 && (::lstat(made.c_str(), &picture) != 0 || !S_ISREG(picture.st_mode) || picture.st_size == 0)) result = -1;
  if (result == 1) {
    char scratch[PATH_MAX];
    std::FILE* copy = OpenReplacement(targetPath, made.c_str(), scratch, sizeof scratch);
    if (copy == nullptr || !CommitReplacement(copy, scratch, targetPath)) result = -2;
  }
  ::unlink(made.c_str());
  ::rmdir(folder.c_str());
  return result;
}

int MakePrivateBitmapPath(const char* targetPath, char* out, unsigned size) {
  if (targetPath == nullptr || out == nullptr || size == 0) return 0;
  std::string name = targetPath;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  const int fd = CreatePrivateTempFile((name.empty() ? std::string("picture.bmp") : name + ".bmp").c_str(), out, size);
  if (fd < 0) return 0;
  ::close(fd);
  return 1;
}
