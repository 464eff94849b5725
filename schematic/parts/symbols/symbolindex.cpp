// The binary symbol library index: built from the library text, read back with every count,
// length and position checked, rebuilt when missing, old, stale or damaged. Where the index
// cannot be written beside its library (a read-only program folder) the scan is used from memory.
#include "parts/symbols/symbolindex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "core/help.h"
#include "core/messages.h"
#include "core/strings.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"

namespace {

// Bounds the model path on both sides of the index: the writer stores at most 512 characters of it
// and the reader rejects a longer length, so the two must change together.
constexpr int kMaxModelPath = 512;
// The scan clamps pin counts to this and the reader treats a larger one as damage. An unclamped
// NP[300] would otherwise make an index that is rejected on every read.
constexpr int kMaxIndexPins = 256;
// Limits how often one open may write the index. Passes 0 and 1 scan and write it, and pass 2
// scans but skips the write and uses the entries from memory, so an index that never matches
// cannot loop forever.
constexpr int kMaxRebuilds = 2;

struct ScannedEntry {
  SymbolLibraryIndexEntry entry;
};

// Swaps the extension for .IDX, so "a/amps.sym" gives "a/amps.IDX". A dot counts only after the
// last slash: "lib.v2/amps" has no extension and becomes "lib.v2/amps.IDX", where cutting at the
// dot would lose the file name.
std::string IndexPathOf(const SymbolLibrary* library) {
  std::string path = library->filePath;
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path + ".IDX";
}

// Writes the low 32 bits, least significant byte first, whatever the byte order of the machine:
// 0x12345678 goes out as 78 56 34 12. The 64-bit parameter lets unsigned sizes and signed counts
// both pass unchanged.
void PutInt32(std::string& out, std::int64_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
void PutInt64(std::string& out, std::int64_t value) {
  for (int i = 0; i < 8; i++) out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xff));
}
// Fills exactly width bytes, because the reader finds fields by fixed offsets. At most width - 1
// characters are kept, so at least one zero always follows: "R1" in a field of 32 is 2 characters
// and 30 zeros.
void PutText(std::string& out, const char* text, size_t width) {
  const size_t length = strnlen(text, width - 1);
  out.append(text, length);
  out.append(width - length, '\0');
}

// Rebuilds a number from its last byte down. Four-byte values are sign-extended, so FF FF FF FF
// reads as -1 and the range checks can catch it. A caller that stored an unsigned value must cast
// it back.
std::int64_t GetInt(const unsigned char* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; i--) value = (value << 8) | p[i];
  if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return static_cast<std::int64_t>(value);
}

// Copes with a field that has no terminator: the length stops at width, is then cut to fit size,
// and the result is always terminated. Needs size of at least 1.
void GetText(const unsigned char* p, size_t width, char* out, size_t size) {
  size_t length = strnlen(reinterpret_cast<const char*>(p), width);
  if (length >= size) length = size - 1;
  std::memcpy(out, p, length);
  out[length] = 0;
}

// The reader picks the write time at offset 24 and the size at offset 32 out of this block, and
// expects the model length right after it. Reordering or resizing a field here breaks those fixed
// offsets.
std::string EncodeStatus(const SymbolFileStatus& status) {
  std::string out;
  PutInt32(out, status.attributes);
  PutInt32(out, 0);
  PutInt64(out, status.creationTime);
  PutInt64(out, status.accessTime);
  PutInt64(out, status.writeTime);
  PutInt32(out, status.size);
  PutText(out, status.fileName, sizeof(status.fileName));
  return out;
}

// Reads one whole line (newline dropped); false at the end of the stream.
bool ReadWholeLine(FILE* file, std::string& line) {
  line.clear();
  int c = std::fgetc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    // Characters past 4096 are dropped but still consumed, so an overlong line stays one line and
    // its tail is never mistaken for a new heading or key.
    if (line.size() < 4096) line.push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  while (!line.empty() && (line.back() == '\r')) line.pop_back();
  return true;
}

// The text between the first "[" and the last "]" of a key line, at most limit characters.
std::string BracketText(const std::string& line, size_t limit) {
  // Cutting at the last "]" before looking for the first "[" keeps inner brackets: "V[a[1]]" gives
  // "a[1]". Without a closing bracket the rest of the line is taken, and without an opening one
  // the result is empty.
  std::string text = line;
  const size_t last = text.find_last_of(']');
  if (last != std::string::npos) text.resize(last);
  const size_t first = text.find('[');
  text = first == std::string::npos ? std::string() : text.substr(first + 1);
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Skips the keyword and returns the word after it, or an empty string when there is none. Quotes
// allow blanks in a path: .LIB "my models.lib" gives my models.lib. An unclosed quote runs to the
// end of the line.
std::string SecondWord(const std::string& line) {
  char word[kMaxModelPath];
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
  };
  auto takeWord = [&](std::string* out) {
    skipBlanks();
    if (i >= line.size()) return false;
    std::string w;
    if (line[i] == '"') {
      i++;
      while (i < line.size() && line[i] != '"') w.push_back(line[i++]);
      if (i < line.size()) i++;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') w.push_back(line[i++]);
    }
    if (out) *out = w;
    return true;
  };
  std::string result;
  if (!takeWord(nullptr) || !takeWord(&result)) return std::string();
  CopyText(word, result.c_str(), sizeof(word));
  return word;
}

// Scans the library text. 1 with entries (none for an empty file), 0 when the file cannot be
// opened (reported) or holds text but no heading (reported).
int ScanLibrary(SymbolLibrary* library, std::vector<SymbolLibraryIndexEntry>& entries, bool report) {
  entries.clear();
  // Binary mode keeps ftell a plain byte offset, which the reader later compares with the file
  // size.
  FILE* file = std::fopen(library->filePath, "rb");
  if (!file) {
    if (report) ShowErrorMessage(0, "Cannot index. Error opening library file:\n%s", library->filePath);
    return 0;
  }
  bool haveModelPath = false;
  bool anyText = false;  // a file of blank lines only is a new, empty library
  std::string line;
  while (ReadWholeLine(file, line)) {
    // Checked before comments are skipped, so a file holding only "*" lines counts as text and is
    // reported as having no symbols, unlike a blank one.
    if (line.find_first_not_of(" \t\r") != std::string::npos) anyText = true;
    if (line.empty() || line[0] == '*') continue;
    if (strncasecmp(line.c_str(), ".LIB", 4) == 0) {
      if (haveModelPath) {
        if (report)
          ShowWarningMessage("Extra model library statement found ignored for symbol library:\n%s",
                             library->displayName);
        continue;
      }
      const std::string word = SecondWord(line);
      // Only a statement that names a path counts as the first, so a bare .LIB line does not block
      // a later complete one.
      if (!word.empty()) {
        FreeIfNotNull(library->modelLibraryPath);
        library->modelLibraryPath = DuplicateString(word.c_str());
        haveModelPath = true;
      }
    } else if (line[0] == '[') {
      // Stops the whole scan at the limit, which also keeps the written index within the count
      // that the reader accepts.
      if (static_cast<int>(entries.size()) >= MAX_LIBRARY_SYMBOLS) break;
      SymbolLibraryIndexEntry entry;
      std::memset(&entry, 0, sizeof(entry));
      char name[32], description[64];
      ParseSymbolHeading(line.substr(0, 255).c_str(), name, description);
      CopyText(entry.name, name, sizeof(entry.name));
      CopyText(entry.description, description, sizeof(entry.description));
      // The heading has already been consumed, so this is the offset of the line after it. A
      // 12-byte heading line starting at offset 100 gives 112. A heading that ends the file gives
      // the file size, which the reader still allows.
      entry.position = std::ftell(file);
      entries.push_back(entry);
    } else if (!entries.empty() && line.compare(0, 2, "V[") == 0) {
      // Key lines belong to the latest heading; those before the first heading are ignored. A
      // repeated V[ line replaces the earlier value.
      CopyText(entries.back().value, BracketText(line, 31).c_str(), 32);
    } else if (!entries.empty() && line.compare(0, 3, "NP[") == 0) {
      // Eight characters keep the number well inside the range of int. Text that is not a number
      // gives 0, and a negative count is clamped to 0.
      int pins = std::atoi(BracketText(line, 8).c_str());
      entries.back().pinCount = std::clamp(pins, 0, kMaxIndexPins);
    }
  }
  std::fclose(file);
  // An empty file is a library just started: it opens with no symbols and takes the first one
  // saved into it.
  if (entries.empty() && !anyText) return 1;
  if (entries.empty()) {
    if (report) {
      ShowInfoMessage("No symbols found in library file:\n%s", library->displayName);
      ShowInfoMessage("Error creating symbol index file %s", IndexPathOf(library).c_str());
    }
    return 0;
  }
  // The stable sort leaves entries with the same name in file order. The comparison is by byte, so
  // "Z" sorts before "a". Positions travel with their entries and remain valid.
  if (library->sortByName)
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  return 1;
}

// Writes the index beside the library through a temporary file. 1 written; 0 when the file
// cannot be created (createFailed set) or a write failed.
int WriteIndexFile(const SymbolLibrary* library, const std::vector<SymbolLibraryIndexEntry>& entries,
                   bool* createFailed) {
  *createFailed = false;
  // The reserved block puts the version at offset 280, where the reader looks for it before
  // anything else.
  std::string data(SYMBOL_INDEX_RESERVED, '\0');
  char version[16];
  PutInt32(data, GetProgramVersionNumber(version, sizeof(version)));
  // Stores the status held in the library, not a fresh one. It must describe the text just
  // scanned, since the reader compares the index with this same field.
  data += EncodeStatus(library->fileStatus);
  const char* model = library->modelLibraryPath;
  const int length = model ? static_cast<int>(strnlen(model, kMaxModelPath)) : 0;
  PutInt32(data, length);
  if (length > 0) {
    data.append(model, static_cast<size_t>(length));
    data.push_back('\0');
  }
  PutInt32(data, static_cast<std::int64_t>(entries.size()));
  for (const auto& entry : entries) {
    PutText(data, entry.name, 32);
    PutText(data, entry.value, 64);
    PutText(data, entry.description, 64);
    PutInt64(data, entry.position);
    PutInt32(data, entry.pinCount);
  }
  const std::string path = IndexPathOf(library);
  char temp[600];
  FILE* file = nullptr;
  file = OpenSiblingTemp(path.c_str(), temp, sizeof(temp));
  if (!file) {
    *createFailed = true;
    return 0;
  }
  // The close is checked too, because buffered bytes may fail only when flushed. Any failure
  // removes the temporary file and leaves the previous index in place.
  const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || !ReplaceFileAtomically(temp, path.c_str())) {
    std::remove(temp);
    return 0;
  }
  return 1;
}

// Missing and Stale lead to a silent rebuild, while Damaged asks the user first.
enum class IndexRead { Ok, Missing, Stale, Damaged };

IndexRead ReadIndexFile(SymbolLibrary* library, std::vector<SymbolLibraryIndexEntry>& entries) {
  entries.clear();
  const std::string path = IndexPathOf(library);
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return IndexRead::Missing;
  std::string data;
  char buffer[65536];
  size_t n;
  // An index holds at most 2000 entries: anything much larger is not ours.
  const size_t limit = 584 + kMaxModelPath + 1 + 4 + static_cast<size_t>(MAX_LIBRARY_SYMBOLS) * SYMBOL_INDEX_ENTRY_SIZE;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    data.append(buffer, n);
    // Stops one buffer past the limit at most, so a huge file under this name is never read whole
    // into memory.
    if (data.size() > limit) break;
  }
  std::fclose(file);
  if (data.size() > limit) return IndexRead::Damaged;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  if (size < 284) return IndexRead::Damaged;
  // The version is tested before the full header length, so a short index from an older program is
  // rebuilt silently instead of being reported as damaged.
  if (GetInt(bytes + 280, 4) < SYMBOL_INDEX_MIN_VERSION) return IndexRead::Stale;
  if (size < 584) return IndexRead::Damaged;
  const std::int64_t writeTime = GetInt(bytes + 284 + 24, 8);
  // The cast undoes the sign extension of GetInt: a stored size of 2147483648 reads back negative
  // and would never match otherwise.
  const std::int64_t fileSize = static_cast<std::uint32_t>(GetInt(bytes + 284 + 32, 4));
  if (writeTime != library->fileStatus.writeTime || fileSize != library->fileStatus.size) return IndexRead::Stale;
  size_t offset = 580;
  const std::int64_t length = GetInt(bytes + offset, 4);
  offset += 4;
  if (length < 0 || length > kMaxModelPath) return IndexRead::Damaged;
  std::string model;
  if (length > 0) {
    if (offset + static_cast<size_t>(length) + 1 > size) return IndexRead::Damaged;
    model.assign(reinterpret_cast<const char*>(bytes + offset), strnlen(reinterpret_cast<const char*>(bytes + offset), static_cast<size_t>(length)));
    offset += static_cast<size_t>(length) + 1;
  }
  if (offset + 4 > size) return IndexRead::Damaged;
  const std::int64_t count = GetInt(bytes + offset, 4);
  offset += 4;
  if (count < 0 || count > MAX_LIBRARY_SYMBOLS) return IndexRead::Damaged;
  // The rest must fit the count exactly, so both a truncated index and one with extra bytes are
  // refused. Three entries of 172 bytes need 516. This also keeps every entry pointer below inside
  // the data.
  if (size - offset != static_cast<size_t>(count) * SYMBOL_INDEX_ENTRY_SIZE) return IndexRead::Damaged;
  for (std::int64_t i = 0; i < count; i++) {
    const unsigned char* p = bytes + offset + i * SYMBOL_INDEX_ENTRY_SIZE;
    SymbolLibraryIndexEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    GetText(p, 32, entry.name, sizeof(entry.name));
    GetText(p + 32, 64, entry.value, sizeof(entry.value));
    GetText(p + 96, 64, entry.description, sizeof(entry.description));
    entry.position = GetInt(p + 160, 8);
    entry.pinCount = static_cast<int>(GetInt(p + 168, 4));
    if (entry.position < 0 || entry.position > fileSize) return IndexRead::Damaged;
    if (entry.pinCount < 0 || entry.pinCount > kMaxIndexPins) return IndexRead::Damaged;
    entries.push_back(entry);
  }
  // Reached only after every check has passed, so a rejected index leaves the library's model path
  // untouched. An index without a path also keeps the current one.
  if (!model.empty()) {
    FreeIfNotNull(library->modelLibraryPath);
    library->modelLibraryPath = DuplicateString(model.c_str());
  }
  return IndexRead::Ok;
}

// Copies the entries into one array owned by the library. The old pointer is overwritten without
// being freed, so the caller must have released it. An empty list succeeds with a null array; a
// failed allocation returns 0 with the count at 0.
int InstallEntries(SymbolLibrary* library, const std::vector<SymbolLibraryIndexEntry>& entries) {
  library->entries = nullptr;
  library->symbolCount = 0;
  if (entries.empty()) return 1;
  auto* array = static_cast<SymbolLibraryIndexEntry*>(
      AllocateMemory(static_cast<int>(entries.size() * sizeof(SymbolLibraryIndexEntry)), 0));
  if (!array) return 0;
  std::memcpy(array, entries.data(), entries.size() * sizeof(SymbolLibraryIndexEntry));
  for (size_t i = 0; i < entries.size(); i++) array[i].cachedSymbol = nullptr;
  library->entries = array;
  library->symbolCount = static_cast<int>(entries.size());
  return 1;
}

}  // namespace

// Clears the status first, so a null path or a failed lookup returns 0 with every field zero. The
// size keeps only its low 32 bits, matching the width stored in the index.
int GetSymbolFileStatus(const char* path, SymbolFileStatus* status) {
  std::memset(status, 0, sizeof(*status));
  struct stat info;
  if (!path || stat(path, &info) != 0) return 0;
  status->attributes = (info.st_mode & S_IWUSR) ? 0x80u : 0x01u;
  status->creationTime = static_cast<std::int64_t>(info.st_ctime);
  status->accessTime = static_cast<std::int64_t>(info.st_atime);
  status->writeTime = static_cast<std::int64_t>(info.st_mtime);
  status->size = static_cast<std::uint32_t>(info.st_size);
  const char* name = std::strrchr(path, '/');
  CopyText(status->fileName, name ? name + 1 : path, sizeof(status->fileName));
  return 1;
}

// Scans and writes the index without installing entries in the library, though the scan may
// replace its model path. Unlike the reading function, it fails when the index cannot be written.
int BuildSymbolLibraryIndex(SymbolLibrary* library) {
  if (!library) return 0;
  std::vector<SymbolLibraryIndexEntry> entries;
  if (!ScanLibrary(library, entries, true)) return 0;
  bool createFailed = false;
  if (!WriteIndexFile(library, entries, &createFailed)) {
    if (createFailed)
      ShowErrorMessage(0, "Cannot create symbol library index file:\n%s", IndexPathOf(library).c_str());
    else
      ShowInfoMessage("Error creating symbol index file %s", IndexPathOf(library).c_str());
    return 0;
  }
  return 1;
}

int ReadSymbolLibraryIndex(SymbolLibrary* library) {
  if (!library) return 0;
  library->entries = nullptr;
  library->symbolCount = 0;
  std::vector<SymbolLibraryIndexEntry> entries;
  // A successful write goes round again, so the entries normally come from the index just written
  // and its checks cover it. With no index at first, pass 0 writes it and pass 1 installs it.
  for (int rebuilds = 0;; rebuilds++) {
    const IndexRead state = ReadIndexFile(library, entries);
    if (state == IndexRead::Ok) return InstallEntries(library, entries);
    if (state == IndexRead::Damaged) {
      const int answer = AskWarningQuestion(0, "Error reading symbol library index file.\nDo you want to reindex library?");
      if (answer != 1) return 1;  // open, with no symbols
    }
    // Build (again) from the library text.
    std::vector<SymbolLibraryIndexEntry> scanned;
    if (!ScanLibrary(library, scanned, true)) return 0;
    bool createFailed = false;
    if (rebuilds >= kMaxRebuilds || !WriteIndexFile(library, scanned, &createFailed)) {
      // The folder is not writable, or the file system keeps the written index from matching:
      // work from the scan held in memory.
      return InstallEntries(library, scanned);
    }
  }
}
