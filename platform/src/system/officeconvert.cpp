// Documents converted by LibreOffice run headless, in a private folder, with a time limit and a way
// to stop it.
#include "platform/officeconvert.h"
#include "platform/helpdocs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace plat {

namespace {

// The converter's path: the program named by ORVANTIS_OFFICE_COMMAND (a path, or a name looked up
// on PATH), else soffice on PATH; empty when there is none that can be run.
std::string ConverterPath() {
  const char* own = std::getenv("ORVANTIS_OFFICE_COMMAND");
  const std::string name = own != nullptr && *own != '\0' ? own : "soffice";
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= folders.size()) {
    size_t colon = folders.find(':', at);
    if (colon == std::string::npos) colon = folders.size();
    const std::string folder = folders.substr(at, colon - at);
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return {};
}

// The private folder of one run, removed with everything in it when the run ends.
struct RunFolder {
  fs::path path;
  RunFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvantis-convert-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) != nullptr) path = name.data();
  }
  ~RunFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

}  // namespace

bool OfficeConverterAvailable() { return !ConverterPath().empty(); }

OfficeResult ConvertWithOffice(const std::string& input, const std::string& inputName, const std::string& format,
                               const std::string& outputExtension, int timeLimitMs,
                               const std::function<bool(int elapsedMs)>& waiting, std::string* output) {
  const std::string program = ConverterPath();
  if (program.empty()) return OfficeResult::kNotStarted;
  RunFolder run;
  if (run.path.empty()) return OfficeResult::kNotStarted;
  // The input under a plain name of the same kind: nothing of the user's file name reaches the
  // converter's command line.
  const std::string extension = fs::path(inputName).extension().string();
  const fs::path in = run.path / "in", out = run.path / "out";
  std::error_code error;
  fs::create_directory(in, error);
  fs::create_directory(out, error);
  const fs::path source = in / ("document" + extension);
  {
    std::ofstream file(source, std::ios::binary);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
    if (!file.flush()) return OfficeResult::kNotStarted;
  }
  std::vector<std::string> args = {program,
                                   "-env:UserInstallation=" + FileUrl((run.path / "profile").string()),
                                   "--headless",
                                   "--invisible",
                                   "--nologo",
                                   "--norestore",
                                   "--nolockcheck",
                                   "--convert-to",
                                   format,
                                   "--outdir",
                                   out.string(),
                                   source.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return OfficeResult::kNotStarted;
  if (child == 0) {
    ::setpgid(0, 0);
    ::signal(SIGXFSZ, SIG_DFL);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::chdir(run.path.c_str());
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(child, child);  // also here, so that the group exists before the first kill
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  OfficeResult result = OfficeResult::kFailed;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    const int elapsed = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    const bool goOn = !waiting || waiting(elapsed);
    if (done < 0 || !goOn || elapsed >= timeLimitMs) {
      result = !goOn ? OfficeResult::kCancelled : done < 0 ? OfficeResult::kFailed : OfficeResult::kTimedOut;
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // What the converter left behind it (a helper process of its own) goes with the run.
  ::kill(-child, SIGKILL);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return WIFEXITED(status) ? OfficeResult::kNotStarted : OfficeResult::kFailed;
  const fs::path converted = out / ("document" + outputExtension);
  std::ifstream file(converted, std::ios::binary);
  if (WEXITSTATUS(status) != 0 || !file) return OfficeResult::kFailed;
  output->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return output->empty() ? OfficeResult::kFailed : OfficeResult::kDone;
}

}  // namespace plat
