// Starting programs and documents. Programs are started detached (their parent is gone before
// they run), without a shell, with the arguments split as Windows splits a command line.
#include "platform/process.h"
#include "platform/helpdocs.h"
#include "platform/profile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "system/pathutil.h"
#include "system/textutil.h"
#include "platform/winuser.h"

namespace {

using plat::sys::EqualNoCase;

constexpr UINT kStarted = 33;
constexpr UINT kNotFound = 2;
constexpr UINT kAccessDenied = 5;
constexpr UINT kBadFormat = 11;
constexpr UINT kNoResources = 0;
constexpr int kNoAssociation = 31;

// The suite's programs, found in the program folder by these names whatever the settings call
// them ("VelnorEdXd.exe", "lisdorn.exe"); vezeZu is the suite's simulator.
const char* const kSuitePrograms[] = {"DrelmoEdX", "PravikX", "VelnorEdX", "QuorvellX", "Lisdorn", "Orvantis", "vezeZu"};

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string ModulePath() {
  std::string exe = ExecutablePath();
  const char* folder = std::getenv("ORVANTIS_PROGRAM_DIR");
  if (!folder || !*folder) return exe;
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  size_t slash = exe.rfind('/');
  return dir + "/" + (slash == std::string::npos ? exe : exe.substr(slash + 1));
}

std::string ProgramFolder() {
  std::string path = ModulePath();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string StripExe(const std::string& name) {
  if (name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".exe")) return name.substr(0, name.size() - 4);
  return name;
}

// 0 when path is a program we may run, else the error code.
UINT CheckProgram(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return kNotFound;
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  return ::access(path.c_str(), X_OK) == 0 ? 0 : kAccessDenied;
}

// Tries the candidates in order; the first runnable one wins. *error keeps the most telling code.
bool TryCandidates(const std::vector<std::string>& candidates, std::string* found, UINT* error) {
  for (const std::string& candidate : candidates) {
    UINT code = CheckProgram(candidate);
    if (code == 0) {
      *found = candidate;
      return true;
    }
    if (code != kNotFound) *error = code;
  }
  return false;
}

UINT FindProgram(const std::string& name, std::string* found) {
  if (name.empty()) return kNotFound;
  std::string path = plat::sys::NormalizeSeparators(name);
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string stem = StripExe(base);
  UINT error = kNotFound;
  for (const char* suite : kSuitePrograms) {
    if (!EqualNoCase(stem, suite) && !EqualNoCase(stem, std::string(suite) + "d")) continue;
    std::string folder = ProgramFolder();
    std::vector<std::string> candidates;
    for (const std::string& n : {std::string(suite), stem, base}) {
      std::string match;
      candidates.push_back(plat::sys::FindNoCase(folder + "/" + n, &match) ? match : folder + "/" + n);
    }
    if (TryCandidates(candidates, found, &error)) return 0;
  }
  if (slash != std::string::npos) {
    if (TryCandidates({path, StripExe(path)}, found, &error)) return 0;
    return error;
  }
  const char* pathVariable = std::getenv("PATH");
  std::string list = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) dir = ".";
    if (TryCandidates({dir + "/" + base, dir + "/" + stem}, found, &error)) return 0;
  }
  return error;
}

// Starts program with args (args[0] included) in a grandchild that no one waits for. 0 when it
// runs, else the errno of the failed start.
int SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
  // The program started may read the settings this one changed.
  FlushProfileWrites();
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  pid_t child = ::fork();
  if (child < 0) {
    int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return e;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    pid_t grandchild = ::fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        int e = errno;
        (void)!::write(report[1], &e, sizeof e);
      }
      ::_exit(0);
    }
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);
    ::sigaction(SIGCHLD, &standard, nullptr);
    ::sigaction(SIGXFSZ, &standard, nullptr);
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
      ::dup2(devNull, 0);
      if (devNull != 0) ::close(devNull);
    }
    ::execv(program.c_str(), argv.data());
    int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int e = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  return n == static_cast<ssize_t>(sizeof e) ? (e ? e : EIO) : 0;
}

UINT StartCode(int error) {
  switch (error) {
    case 0: return kStarted;
    case ENOENT: return kNotFound;
    case EACCES: case EPERM: return kAccessDenied;
    case ENOEXEC: return kBadFormat;
    default: return kNoResources;
  }
}

// "https:", "mailto:", "file:" ... but not a drive letter.
bool IsLink(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

HINSTANCE AsInstance(int code) { return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code)); }

}  // namespace

namespace plat::sys {
std::string ProgramFolderOfProcess() { return ProgramFolder(); }
}  // namespace plat::sys

namespace plat {

std::string QuoteArgument(const std::string& argument) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') out.append(backslashes * 2 + 1, '\\');
    else out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string FileUrl(const std::string& path) {
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  return url;
}

std::string OpenHelpDocument(const std::string& folder, const std::string& fileName, const std::string& anchor) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += fileName;
  std::string found;
  if (!plat::sys::FindNoCase(path, &found)) return "Cannot find the help file " + path + ".";
  // An anchor travels only in an address; the handler is given the plain path otherwise, as a
  // document opened from a file manager would be.
  const std::string target = anchor.empty() ? found : FileUrl(found) + "#" + anchor;
  HINSTANCE result = ShellExecute(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<std::intptr_t>(result) > 32) return std::string();
  return "There is no program on this system to show the help file " + found + ".";
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = commandLine.size();
  auto blank = [&](size_t at) { return commandLine[at] == ' ' || commandLine[at] == '\t'; };
  while (i < n && blank(i)) ++i;
  if (i >= n) return args;
  // The program name: quotes group, backslashes are plain characters.
  std::string program;
  if (commandLine[i] == '"') {
    size_t close = commandLine.find('"', i + 1);
    program = commandLine.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    i = close == std::string::npos ? n : close + 1;
  } else {
    while (i < n && !blank(i)) program += commandLine[i++];
  }
  args.push_back(program);
  // The arguments: 2n backslashes before a quote give n and the quote groups; 2n+1 give n and a
  // literal quote; "" inside quotes is a literal quote; other backslashes are kept.
  for (;;) {
    while (i < n && blank(i)) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !blank(i))) {
      if (commandLine[i] == '\\') {
        size_t count = 0;
        while (i < n && commandLine[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < n && commandLine[i] == '"') {
          arg.append(count / 2, '\\');
          if (count % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(count, '\\');
        }
      } else if (commandLine[i] == '"') {
        if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += commandLine[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

}  // namespace plat

void FailWritesPastTheFileSizeLimit() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

UINT WinExec(LPCSTR commandLine, UINT /*showCommand: windows show themselves as they start*/) {
  if (!commandLine) return kNotFound;
  std::vector<std::string> args = plat::SplitCommandLine(commandLine);
  if (args.empty()) return kNotFound;
  std::string program;
  if (UINT error = FindProgram(args[0], &program); error != 0) return error;
  args[0] = program;
  return StartCode(SpawnDetached(program, args));
}

HINSTANCE ShellExecute(HWND /*owner*/, LPCSTR verb, LPCSTR file, LPCSTR /*parameters*/, LPCSTR directory,
                       int /*showCommand*/) {
  if (!file || !*file) return AsInstance(static_cast<int>(kNotFound));
  if (verb && *verb && !EqualNoCase(verb, "open")) return AsInstance(kNoAssociation);
  std::string target = file;
  if (!IsLink(target)) {
    std::string path = plat::sys::NormalizeSeparators(target);
    if (path[0] != '/' && directory && *directory) path = plat::sys::NormalizeSeparators(directory) + "/" + path;
    std::string found;
    if (!plat::sys::FindNoCase(path, &found)) return AsInstance(static_cast<int>(kNotFound));
    // A full path, so that a name starting with "-" cannot be taken for an option.
    if (found[0] != '/') {
      std::vector<char> cwd(PATH_MAX + 1);
      if (!::getcwd(cwd.data(), cwd.size())) return AsInstance(static_cast<int>(kNotFound));
      found = std::string(cwd.data()) + "/" + found;
    }
    target = found;
  }
  const char* own = std::getenv("ORVANTIS_OPEN_COMMAND");
  std::string opener;
  if (FindProgram(own && *own ? own : "xdg-open", &opener) != 0) return AsInstance(kNoAssociation);
  int error = SpawnDetached(opener, {opener, target});
  return AsInstance(error == 0 ? static_cast<int>(kStarted) : kNoAssociation);
}

DWORD GetModuleFileName(HINSTANCE /*module: one program file per process*/, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string path = ModulePath();
  if (path.empty()) {
    buffer[0] = '\0';
    return 0;
  }
  size_t copied = plat::sys::CopyOut(path, buffer, size);
  // As on Windows: a cut path returns the buffer size.
  return copied < path.size() ? size : static_cast<DWORD>(copied);
}
