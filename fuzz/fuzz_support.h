// Shared by the fuzz targets: every message box, dialog and file dialog is answered at once (the
// answer to questions depends on the input, so both branches are reached), the targets work in a
// scratch folder of their own, and what the toolkit records is forgotten after every input.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/testkit.h"
#include "platform/winuser.h"

namespace fuzz {

inline bool gAnswerYes = false;

// The scratch folder of the inputs; it is removed when the process ends, unless
// ORVANTIS_FUZZ_SCRATCH names it (a folder kept for a look at what a target wrote last). Readers
// may change the current directory (opening a document does), so paths given to libFuzzer must be
// absolute.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    if (const char* kept = std::getenv("ORVANTIS_FUZZ_SCRATCH")) {
      std::filesystem::create_directories(kept);
      return std::filesystem::absolute(kept).string();
    }
    // The folder to remove is kept in a plain buffer: the string dies before exit handlers run.
    // In memory where the system offers a memory file system: a file written and synced for
    // every input would otherwise cost a disk's time, not the code's.
    static char pattern[] = "/dev/shm/orv-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::memcpy(pattern, "/tmp/orv-fuzz-XXXXXX", sizeof "/tmp/orv-fuzz-XXXXXX");
      if (mkdtemp(pattern) == nullptr) std::abort();
    }
    std::string made = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(pattern, ignored);
    });
    return made;
  }();
  return folder;
}

// Installs the answering hook and the scratch folder; call once from LLVMFuzzerInitialize or the
// first input.
inline void Setup() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ScratchFolder();
  plat::testkit::SetHook([](const plat::testkit::Request& request) -> std::optional<std::string> {
    if (request.kind == "box") return std::string(gAnswerYes ? "IDYES" : "IDNO");
    return std::string("CANCEL");
  });
}

// Writes the input as a file of the scratch folder; returns its full path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

// Hands each line of the input to use(line, upper) as a listing would: at most 500 characters of
// it, and its upper-case copy; lines with a NUL byte are passed over.
template <typename Use>
inline void ForEachListingLine(const uint8_t* data, size_t size, Use use) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, std::min<std::size_t>(end - start, 500));
    start = end + 1;
    if (line.find('\0') != std::string::npos) continue;
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    use(line, upper);
  }
}

// Starts one input: questions are answered by a bit of the input.
inline void BeginInput(const uint8_t* data, size_t size) {
  gAnswerYes = size > 0 && (data[size - 1] & 1) != 0;
}

// Ends one input as the program's message loop would go on after a document: pending messages
// are handled and closed windows (a reader's status window) are destroyed. The toolkit's record
// of boxes is forgotten, or it would grow without end.
inline void EndInput() {
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  plat::testkit::ClearTranscript();
}

}  // namespace fuzz
