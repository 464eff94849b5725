// Helpers shared by the tests of symbols and parts: message boxes answered and recorded, scratch
// folders, file contents, and the shipped libraries copied into a program folder of the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/strings.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

// Records every message box; answers from a queue, then with the fallback.
struct Boxes {
  std::vector<std::string> texts;
  std::deque<std::string> answers;
  std::vector<std::pair<std::string, std::string>> rules;  // text part -> answer, checked first
  std::string fallback = "IDOK";

  Boxes() {
    plat::testkit::SetHook([this](const plat::testkit::Request& request) -> std::optional<std::string> {
      texts.push_back(request.text);
      for (const auto& [part, answer] : rules)
        if (request.text.find(part) != std::string::npos) return answer;
      if (!answers.empty()) {
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
      }
      return fallback;
    });
  }
  ~Boxes() { plat::testkit::SetHook({}); }
  bool Saw(const std::string& part) const {
    for (const auto& t : texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& part) const {
    int n = 0;
    for (const auto& t : texts)
      if (t.find(part) != std::string::npos) n++;
    return n;
  }
};

// Dialogs take their scripted actions from a queue (left to run when it is empty); message boxes
// are recorded and answered from a queue, then with OK. The queues belong to the caller.
inline void AnswerFromQueues(std::deque<std::string>& dialogs, std::deque<std::string>& answers,
                             std::vector<std::string>& boxes) {
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "dialog") {
      if (dialogs.empty()) return std::nullopt;
      std::string actions = dialogs.front();
      dialogs.pop_front();
      return actions;
    }
    if (r.kind == "box") {
      boxes.push_back(r.text);
      if (!answers.empty()) {
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
      }
    }
    return std::string("IDOK");
  });
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orvantis-parts-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string SourceDir() {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return dir && dir[0] ? dir : ".";
}

inline std::string ShippedFile(const std::string& name) { return SourceDir() + "/data/" + name; }
inline std::string Fixture(const std::string& name) { return SourceDir() + "/schematic/parts/tests/fixtures/" + name; }

// Makes dir the program folder (with its Symbols folder) and copies the shipped libraries there.
inline void UseProgramFolder(const TempDir& dir) {
  fs::create_directories(dir.path / "Symbols");
  fs::copy_file(ShippedFile("app.sym"), dir.path / "app.sym", fs::copy_options::overwrite_existing);
  fs::copy_file(ShippedFile("default.sym"), dir.path / "default.sym", fs::copy_options::overwrite_existing);
  fs::copy_file(ShippedFile("Symbols/Digital.sym"), dir.path / "Symbols" / "Digital.sym",
                fs::copy_options::overwrite_existing);
  CopyText(gProgramFolder, (dir.path.string() + "/").c_str(), sizeof(gProgramFolder));
  CopyText(gSymbolsFolder, (dir.path.string() + "/Symbols/").c_str(), sizeof(gSymbolsFolder));
}

// Runs f where folders made read-only are really read-only: in a child process without the
// superuser's rights when the tests run as root. Returns f's result (0..255), or -1 on failure.
inline int RunWithoutPrivileges(const std::function<int()>& f) {
  if (geteuid() != 0) return f();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(254);
    _exit(f() & 0xff);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A folder others may read and enter but nobody may write (as the program folder of an
// installation often is).
inline void MakeReadOnlyFolder(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

// Dark pixels inside a preview frame control of a window (a margin of 8 pixels left out), as the
// window paints itself now (all of it, or with repaintAll false only what it has marked to be
// painted); -1 when the window cannot be read or the control is too small.
inline int DarkPixelsInControl(HWND window, int control, bool repaintAll = true) {
  if (!window) return -1;
  if (repaintAll) InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  RECT frame;
  GetWindowRect(GetDlgItem(window, control), &frame);
  POINT a{frame.left, frame.top}, b{frame.right, frame.bottom};
  ScreenToClient(window, &a);
  ScreenToClient(window, &b);
  HDC dc = GetDC(window);
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  const bool read = plat::testkit::ReadDcPixels(dc, &w, &h, &pixels);
  ReleaseDC(window, dc);
  if (!read || b.x > w || b.y > h || b.x - a.x < 40 || b.y - a.y < 40) return -1;
  int dark = 0;
  for (int y = a.y + 8; y < b.y - 8; ++y)
    for (int x = a.x + 8; x < b.x - 8; ++x) {
      const COLORREF c = pixels[static_cast<size_t>(y) * w + x];
      dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
    }
  return dark;
}

}  // namespace testsupport
