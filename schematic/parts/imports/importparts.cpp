#include "parts/imports/importparts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/userparts/userpartedit.h"
#include "platform/files.h"

int LoadModelDatabaseSymbol(const char* name, SymbolRecord* symbol, bool toDefault) {
  SetAsideSymbolLibrary();
  char path[600];
  std::snprintf(path, sizeof path, "%sQUORVELL.SYM", gProgramFolder);
  SetSymbolLibraryPath(path, "QUORVELL.SYM");
  if (!OpenSymbolLibrary()) {
    BringBackSymbolLibrary(!toDefault);
    return -1;
  }
  const SymbolRecord* found = LoadLibrarySymbol(-1, name);
  int result = 0;
  if (found) {
    ClearSymbolRecord(symbol);
    result = CopySymbolRecord(found, symbol) ? 1 : 0;
  }
  BringBackSymbolLibrary(!toDefault);
  return result;
}

namespace {

// A netlist text as lines without line-end characters or trailing blanks, for comparing what the
// dialog saved with what was shown in it.
std::string NormalisedLines(const std::string& text) {
  std::string out, line;
  auto flush = [&] {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
    out += line + "\n";
    line.clear();
  };
  for (char c : text) {
    if (c == '\n') flush();
    else line += c;
  }
  if (!line.empty()) flush();
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  if (out == "\n") out.clear();
  return out;
}

// The model netlist section of a saved part file (empty when it has none).
std::string SavedNetlist(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return "";
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  const size_t start = text.find("*$STARTNETLIST");
  if (start == std::string::npos) return "";
  const size_t body = text.find('\n', start);
  const size_t end = text.find("*$ENDNETLIST", start);
  if (body == std::string::npos || end == std::string::npos || end < body) return "";
  return text.substr(body + 1, end - body - 1);
}

}  // namespace

int SaveImportedSubcircuitPart(HWND owner, UserPart* part, const char* name, const SymbolRecord* symbol,
                               const std::function<std::string(const char* model)>& netlistFor, bool blankLineAfter) {
  CopyText(part->partNumber, name, sizeof part->partNumber);
  CopyText(part->model, name, sizeof part->model);
  CopyText(part->symbolName, symbol->name, sizeof part->symbolName);
  CopyText(part->spiceDevice, "X", sizeof part->spiceDevice);
  part->symbolEmbedded = 1;
  // The dialog shows the model netlist the part gets; nothing of an earlier netlist goes with it.
  ResetUserPartReader();
  const std::string shown = netlistFor(name);
  std::string lines;
  for (char c : shown) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  gModelNetlistBuffer = static_cast<char*>(AllocateMemory(static_cast<int>(lines.size() + 1), 0));
  if (gModelNetlistBuffer) {
    std::memcpy(gModelNetlistBuffer, lines.c_str(), lines.size() + 1);
    gModelNetlistCapacity = static_cast<int>(lines.size() + 1);
  }
  part->netlistState = gModelNetlistBuffer ? 1 : 0;
  if (!CopySymbolRecord(symbol, &part->symbol) || EditUserPart(owner, part, symbol) != 1) return 0;
  // A netlist the user edited in the dialog is kept as saved. One saved as shown is written again
  // as generated, for the part's model name as saved (the user may have changed it).
  const std::string saved = SavedNetlist(part->filePath);
  if (!saved.empty() && NormalisedLines(saved) != NormalisedLines(shown)) return 1;
  part->netlistState = 0;
  if (!WriteUserPartFile(part, nullptr)) return -1;
  return AppendImportedNetlist(part->filePath, netlistFor(part->model), blankLineAfter) ? 1 : -1;
}

int AppendImportedNetlist(const char* path, const std::string& netlist, bool blankLineAfter) {
  // The part file with the netlist added replaces it: a link under its name is never appended to.
  char scratch[MAX_PATH];
  std::FILE* file = OpenReplacement(path, path, scratch, sizeof scratch);
  if (file == nullptr) return 0;
  std::fputs("\n*$STARTNETLIST\n", file);
  std::fputs(netlist.c_str(), file);
  std::fputs("*$ENDNETLIST\n", file);
  if (blankLineAfter) std::fputs("\n", file);
  return CommitReplacement(file, scratch, path) ? 1 : 0;
}

std::string WrittenText(int (*write)(std::FILE* out, const char* name), const char* name, int* result) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  if (out == nullptr) {
    *result = 0;
    return "";
  }
  *result = write(out, name);
  // A writer that failed to reach its source has closed the stream already.
  if (*result != 0) std::fclose(out);
  std::string text(buffer ? buffer : "", size);
  std::free(buffer);
  return text;
}
