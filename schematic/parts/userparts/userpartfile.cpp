// User part file reader and writer, and the resolution of the paths it names.
#include "parts/userparts/userpartfile.h"

#include <strings.h>

#include <cstring>

#include "core/folders.h"
#include "core/help.h"
#include "core/messages.h"
#include "core/strings.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"
#include "platform/files.h"

// Turns part files, which are text lines starting with "*$" keys, into UserPart records and writes
// such records back. Each read goes through ReadPart, which fills this one shared reader and then
// copies it to the caller's part, if there is one. Netlist text is not stored in the part: it
// lives in the global gModelNetlistBuffer and belongs to the latest read. A read may only measure
// the netlist, and LoadPendingNetlist then fetches it. LoadUserPartSymbol reuses the reader while
// it still holds the requested file and takes the symbol from a library or from the part itself.
UserPart gUserPartReader = {};
// Folder of the last part read with resolve mode 1. ResolvePartsPath searches it before the parts
// folder, so the result of resolving a path depends on which part was read before.
char gLastPartFolder[512] = "";

namespace {

constexpr int kHeaderLine = 256;   // key and header lines: 255 characters
constexpr int kNetlistLine = 512;  // netlist lines and the symbol heading search: 511

bool gPartWasRead = false;       // gUserPartReader holds a part
bool gNetlistPending = false;    // the last header read measured a netlist without loading it
long gMeasuredNetlist = 0;       // its measured size
// Resolve mode of the last successful read. LoadUserPartSymbol uses it to tell whether the
// reader's paths were already resolved.
int gLastResolveMode = 0;
char gLastReadPath[260] = "";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads at most size - 1 characters up to and including a line feed; a longer line comes back as
// several lines. The line feed, a carriage return and the trailing blanks are cut. false at the end.
bool ReadPartLine(FILE* file, char* line, int size, bool trimLeading) {
  // With a size of 256, a 300-character line comes back as 255 characters and then the rest, and
  // the caller treats that rest as a line of its own. A blank line returns true with empty text,
  // so callers must test line[0].
  if (!std::fgets(line, size, file)) return false;
  size_t length = std::strlen(line);
  while (length > 0 && IsBlank(line[length - 1])) line[--length] = 0;
  if (trimLeading) {
    size_t start = 0;
    while (line[start] == ' ' || line[start] == '\t') start++;
    // The + 1 moves the terminator along with the text.
    if (start) std::memmove(line, line + start, length - start + 1);
  }
  return true;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }
bool StartsWithNoCase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Leading blanks removed, cut at the first blank, cut to the field.
void TakeWord(const char* value, char* out, size_t size) {
  while (*value == ' ' || *value == '\t') value++;
  size_t length = 0;
  while (value[length] && value[length] != ' ' && value[length] != '\t') length++;
  // Overlong values are cut silently to size - 1 characters, which leaves room for the terminator.
  if (length >= size) length = size - 1;
  std::memcpy(out, value, length);
  out[length] = 0;
}

// The text between the first and the next double quote; without quotes, a word.
void TakeQuoted(const char* value, char* out, size_t size) {
  const char* open = std::strchr(value, '"');
  if (open) {
    const char* close = std::strchr(open + 1, '"');
    // Without a closing quote, everything after the opening one is taken.
    size_t length = close ? static_cast<size_t>(close - open - 1) : std::strlen(open + 1);
    // A pair of quotes with nothing between them names no file.
    if (length > 0 || close) {
      if (length >= size) length = size - 1;
      std::memcpy(out, open + 1, length);
      out[length] = 0;
      return;
    }
  }
  TakeWord(value, out, size);
}

// Leading and trailing blanks removed, inner blanks kept.
void TakeTrimmed(const char* value, char* out, size_t size) {
  while (*value == ' ' || *value == '\t') value++;
  size_t length = std::strlen(value);
  while (length > 0 && IsBlank(value[length - 1])) length--;
  if (length >= size) length = size - 1;
  std::memcpy(out, value, length);
  out[length] = 0;
}

// Tells ReadPart which section follows. kNone covers both a key already stored in the part and a
// key that is not recognised, such as the *$VERSION line the writer emits.
enum Section { kNone, kNetlistStart, kNetlistEnd, kSymbolStart, kSymbolEnd };

// Keys are case-sensitive. The '=' is part of the compared text, so "*$MODEL=" does not match a
// "*$MODELINC=" line and the order of these two tests does not matter. The offset added to line is
// the length of the key. When a key is repeated, the later value replaces the earlier one.
Section ParseKeyLine(const char* line, UserPart* part) {
  if (!StartsWith(line, "*$")) return kNone;
  char path[260];
  if (StartsWith(line, "*$PARTNO=")) {
    TakeWord(line + 9, part->partNumber, sizeof part->partNumber);
  } else if (StartsWith(line, "*$SYMBOL=")) {
    TakeWord(line + 9, part->symbolName, sizeof part->symbolName);
  } else if (StartsWith(line, "*$SYMBOLFILE=")) {
    TakeQuoted(line + 13, part->symbolFile, sizeof part->symbolFile);
  } else if (StartsWith(line, "*$MODEL=")) {
    TakeWord(line + 8, part->model, sizeof part->model);
  } else if (StartsWith(line, "*$MODELINC=") || StartsWith(line, "*$MODELLIB=")) {
    TakeQuoted(line + 11, path, sizeof path);
    // An empty file name leaves the model file and link mode from an earlier line in place.
    if (path[0]) {
      CopyText(part->modelFile, path, sizeof part->modelFile);
      // Index 7 is the first character after "*$MODEL": 'I' in MODELINC, 'L' in MODELLIB.
      part->linkMode = line[7] == 'I' ? USER_PART_LINK_INCLUDE : USER_PART_LINK_LIBRARY;
    }
  } else if (StartsWith(line, "*$DESCR=")) {
    TakeTrimmed(line + 8, part->description, sizeof part->description);
  } else if (StartsWith(line, "*$SPICEDEV=")) {
    // A size of 2 keeps one character and the terminator, so "X1" is stored as "X".
    TakeTrimmed(line + 11, part->spiceDevice, 2);
  } else if (StartsWith(line, "*$DEVICETYPE=")) {
    TakeWord(line + 13, part->deviceType, sizeof part->deviceType);
  } else if (StartsWith(line, "*$STARTNETLIST")) {
    return kNetlistStart;
  } else if (StartsWith(line, "*$ENDNETLIST")) {
    return kNetlistEnd;
  } else if (StartsWith(line, "*$STARTSYMBOL")) {
    return kSymbolStart;
  } else if (StartsWith(line, "*$ENDSYMBOL")) {
    return kSymbolEnd;
  }
  return kNone;
}

bool GrowNetlist(size_t needed) {
  if (gModelNetlistBuffer && static_cast<size_t>(gModelNetlistCapacity) >= needed) return true;
  // The result goes into a local first, so a failed allocation leaves the buffer and its recorded
  // capacity matching.
  auto* grown = static_cast<char*>(ReallocateMemory(gModelNetlistBuffer, static_cast<int>(needed), 0));
  if (!grown) return false;
  gModelNetlistBuffer = grown;
  gModelNetlistCapacity = static_cast<int>(needed);
  return true;
}

void FreeNetlistBuffer() {
  FreeIfNotNull(gModelNetlistBuffer);
  gModelNetlistBuffer = nullptr;
  gModelNetlistCapacity = 0;
}

// Loads the netlist section into gModelNetlistBuffer; false when the file ended inside it.
// measured: the size found by an earlier measuring read, 0 when none.
bool ReadNetlistSection(FILE* file, const char* path, UserPart* part, long measured) {
  // The extra 1000 keeps a netlist that was measured first from being cut. Lines of 20 and 30
  // characters measure 128 + 24 + 34 = 186, giving a buffer of 1186. Loading them brings count to
  // 178 and uses 54 bytes with line ends.
  const long size = measured > 0 ? measured + 1000 : USER_PART_NETLIST_BUFFER;
  FreeNetlistBuffer();
  bool ended = false;
  bool truncated = false;
  long count = 128;
  size_t length = 0;
  const bool haveBuffer = GrowNetlist(static_cast<size_t>(size));
  if (haveBuffer) gModelNetlistBuffer[0] = 0;
  char line[kNetlistLine];
  while (ReadPartLine(file, line, sizeof line, false)) {
    if (StartsWith(line, "*$ENDNETLIST")) {
      ended = true;
      break;
    }
    // After truncation, or without a buffer, lines are still read up to the end key, so that
    // ReadPart continues behind the section and does not take netlist lines for keys.
    if (!line[0] || truncated || !haveBuffer) continue;
    if (StartsWithNoCase(line, ".ENCRYPTED")) part->netlistEncrypted = 1;
    const size_t n = std::strlen(line);
    count += static_cast<long>(n);
    // The count leaves out the line ends; the buffer itself must still hold them and the marker.
    if (count + 16 >= size || length + n + 2 + 40 >= static_cast<size_t>(gModelNetlistCapacity)) {
      ShowInfoMessage("Part file %s\nSPICE model too large - netlist shown truncated", path);
      static const char kMarker[] = "**** MORE ... NETLIST TRUNCATED\r\n";
      if (length + sizeof kMarker <= static_cast<size_t>(gModelNetlistCapacity)) {
        std::memcpy(gModelNetlistBuffer + length, kMarker, sizeof kMarker);
        length += sizeof kMarker - 1;
      }
      truncated = true;
      continue;
    }
    std::memcpy(gModelNetlistBuffer + length, line, n);
    length += n;
    // Copies CR, LF and the terminator but advances by two, so the buffer is a valid string after
    // each line and the next line overwrites the terminator.
    std::memcpy(gModelNetlistBuffer + length, "\r\n", 3);
    length += 2;
  }
  // A section with no stored text counts as no netlist, although its start key was present.
  if (length == 0) {
    FreeNetlistBuffer();
    part->netlistState = 0;
  }
  return ended;
}

// The netlist section is only measured: 128 and, per line, its length plus 4.
void MeasureNetlistSection(FILE* file, UserPart* part) {
  long size = 128;
  char line[kNetlistLine];
  while (ReadPartLine(file, line, sizeof line, false)) {
    if (StartsWith(line, "*$ENDNETLIST")) break;
    if (StartsWithNoCase(line, ".ENCRYPTED")) part->netlistEncrypted = 1;
    // The 4 per line more than covers the CR LF that loading adds to each line.
    size += static_cast<long>(std::strlen(line)) + 4;
  }
  gMeasuredNetlist = size;
  gNetlistPending = true;
}

// The embedded symbol: lines up to its heading, then the symbol text. false without a symbol.
bool ReadEmbeddedSymbol(FILE* file, UserPart* part) {
  char line[kNetlistLine];
  while (ReadPartLine(file, line, sizeof line, true)) {
    if (StartsWith(line, "*$ENDSYMBOL")) return false;
    if (line[0] != '[') continue;
    char name[32], description[64];
    ParseSymbolHeading(line, name, description);
    // A second symbol section in the same file replaces the first instead of adding to it.
    ClearSymbolRecord(&part->symbol);
    return ParseUserPartSymbolText(file, &part->symbol, name, description) == 1;
  }
  return false;
}

void FolderOf(const char* path, char* out, size_t size) {
  PathParts parts;
  SplitPath(path, &parts);
  FormatText(out, size, "%s%s", parts.drive, parts.folder);
}

bool FileOpens(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// "[Parts]" or "[Symbols]" followed by either separator at the start of a path.
bool HasPrefix(const char* path, const char* prefix) {
  const size_t n = std::strlen(prefix);
  // path[n] is read only after n characters have matched, so a path shorter than the prefix is
  // never read past its terminator.
  return strncasecmp(path, prefix, n) == 0 && (path[n] == '\\' || path[n] == '/');
}

// Clears the caller's part, the reader and the netlist buffer before opening the file, so a failed
// read loses the previous part as well. For the same reason path must not point into either
// record. Returns 1 when the file names a symbol, otherwise 0 after a message.
int ReadPart(const char* path, UserPart* part, int resolve, bool loadNetlist) {
  if (part) FreeUserPart(part);
  FreeUserPart(&gUserPartReader);
  FreeNetlistBuffer();
  gPartWasRead = false;
  gNetlistPending = false;
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) {
    ShowInfoMessage("Cannot open part file:\n%s", path ? path : "");
    return 0;
  }
  UserPart* reader = &gUserPartReader;
  CopyText(reader->filePath, path, sizeof reader->filePath);
  gMeasuredNetlist = 0;
  bool inComment = false;
  char line[kHeaderLine];
  while (ReadPartLine(file, line, sizeof line, true)) {
    if (!line[0]) continue;
    // Tested before the keys, so a key inside a comment block is ignored. Comment marks count only
    // at the start of a line, leading blanks aside.
    if (inComment) {
      if (StartsWith(line, "*/")) inComment = false;
      continue;
    }
    if (StartsWith(line, "*$")) {
      const Section section = ParseKeyLine(line, reader);
      if (section == kNetlistStart) {
        reader->netlistState = 1;
        if (!loadNetlist) {
          MeasureNetlistSection(file, reader);
          // A measuring read stops here. Keys or an embedded symbol placed after the netlist are
          // not seen by it, while a loading read goes on past the end key.
          break;
        }
        if (!ReadNetlistSection(file, path, reader, 0)) break;
      } else if (section == kSymbolStart) {
        if (ReadEmbeddedSymbol(file, reader)) reader->symbolEmbedded = 1;
      }
      continue;
    }
    if (StartsWith(line, "/*")) inComment = true;
  }
  std::fclose(file);
  // The symbol name is the one required key. Everything gathered so far is dropped, and
  // gPartWasRead stays false.
  if (!reader->symbolName[0]) {
    ShowInfoMessage("Error in part file %s\nNo symbol specified", path);
    FreeUserPart(reader);
    FreeNetlistBuffer();
    gNetlistPending = false;
    return 0;
  }
  if (!reader->partNumber[0]) CopyText(reader->partNumber, reader->model, sizeof reader->partNumber);
  if (resolve == 1) {
    // Must come before the two calls below, because ResolvePartsPath looks in this folder. Their
    // results are not needed: a file that is not found leaves its bare name in the field.
    FolderOf(path, gLastPartFolder, sizeof gLastPartFolder);
    ResolvePartsPath(reader->symbolFile, sizeof reader->symbolFile);
    ResolvePartsPath(reader->modelFile, sizeof reader->modelFile);
  }
  gLastResolveMode = resolve;
  CopyText(gLastReadPath, path, sizeof gLastReadPath);
  gPartWasRead = true;
  if (part) CopyUserPart(reader, part);
  return 1;
}

// Closes the current library first, so the library that was open before is gone even when the new
// one cannot be opened.
bool OpenPartSymbolLibrary(const char* partPath, const char* symbolFile) {
  CloseSymbolLibrary();
  SetSymbolLibraryPath(symbolFile, nullptr);
  if (OpenSymbolLibrary()) return true;
  ShowInfoMessage("Error in part file %s\nCannot open symbol file:\n%s", partPath, symbolFile);
  return false;
}

// Searches whichever library is open, so one must have been opened just before.
bool CopyNamedSymbol(const char* partPath, const char* name, SymbolRecord* symbol) {
  const int n = FindSymbolInLibrary(name);
  if (n < 0 || !CopyLibrarySymbol(n, name, symbol)) {
    ShowInfoMessage("Error in part file %s\nCannot find symbol %s", partPath, name);
    return false;
  }
  return true;
}

}  // namespace

// Overwrites the record without releasing anything, so it suits fresh storage. A part already in
// use goes through FreeUserPart.
void InitUserPart(UserPart* part) {
  if (!part) return;
  std::memset(part, 0, sizeof *part);
  InitSymbolRecord(&part->symbol);
}

// Needs a part that was initialised before. It leaves the part initialised again, so it can be
// filled or freed once more.
void FreeUserPart(UserPart* part) {
  if (!part) return;
  ClearSymbolRecord(&part->symbol);
  InitUserPart(part);
}

void CopyUserPart(const UserPart* source, UserPart* target) {
  if (!source || !target || source == target) return;
  FreeUserPart(target);
  // The target's own cleared symbol record is set aside and put back after the byte copy.
  // Otherwise both parts would hold the same symbol internals, and clearing one would affect the
  // other. CopySymbolRecord then makes the real copy.
  SymbolRecord symbol = target->symbol;
  std::memcpy(target, source, sizeof *target);
  target->symbol = symbol;
  if (source->symbolEmbedded || source->symbol.name[0]) CopySymbolRecord(&source->symbol, &target->symbol);
}

void MakePartsRelativePath(const char* path, char* out, size_t size) {
  const size_t n = std::strlen(gPartsFolder);
  // The folder must end where the path's next separator is: "Parts2/" is not inside "Parts".
  if (n > 0 && strncasecmp(path, gPartsFolder, n) == 0) {
    const bool folderEndsWithSeparator = gPartsFolder[n - 1] == '/' || gPartsFolder[n - 1] == '\\';
    if (folderEndsWithSeparator || path[n] == '/' || path[n] == '\\') {
      // With the folder "/lib/Parts" or "/lib/Parts/", the path "/lib/Parts/a/x.lib" becomes
      // "[Parts]/a/x.lib": in the first case the separator comes from the path, in the second it
      // is added.
      FormatText(out, size, "[Parts]%s%s", folderEndsWithSeparator ? "/" : "", path + n);
      return;
    }
  }
  CopyText(out, path, size);
}

// Rewrites path in place. Returns 1 for a file found under the parts folder through the prefix or
// the last search step, 0 for one found as given or beside the last part, and -1 for an empty path
// or a file not found. A "[Symbols]" path returns 0 untouched and unchecked.
int ResolvePartsPath(char* path, size_t size) {
  if (!path || !path[0]) return -1;
  if (HasPrefix(path, "[Symbols]")) return 0;
  int result = 0;
  const bool inParts = HasPrefix(path, "[Parts]");
  if (inParts) {
    char rest[512];
    // The 8 skips "[Parts]" and its separator. The copy is needed because path is overwritten
    // below from this text. With the folder "/lib/Parts", "[Parts]\sub\x.lib" becomes
    // "/lib/Parts/sub/x.lib".
    CopyText(rest, path + 8, sizeof rest);
    for (char* c = rest; *c; c++)
      if (*c == '\\') *c = '/';
    const size_t n = std::strlen(gPartsFolder);
    const bool separator = n > 0 && (gPartsFolder[n - 1] == '/' || gPartsFolder[n - 1] == '\\');
    FormatText(path, size, "%s%s%s", gPartsFolder, separator ? "" : "/", rest);
    result = 1;
  }
  if (FileOpens(path)) return result;
  PathParts parts;
  SplitPath(path, &parts);
  char bare[512];
  FormatText(bare, sizeof bare, "%s%s", parts.name, parts.extension);
  // A path without the prefix is retried by file name alone, first beside the last part and then
  // in the parts folder. A missing "/old/x.lib" can thus be found as x.lib next to the part. A
  // "[Parts]" path gets no such search.
  if (!inParts) {
    char candidate[1024];
    if (gLastPartFolder[0]) {
      // No separator is added, so gLastPartFolder has to end with one.
      FormatText(candidate, sizeof candidate, "%s%s", gLastPartFolder, bare);
      if (FileOpens(candidate)) {
        CopyText(path, candidate, size);
        return 0;
      }
    }
    if (gPartsFolder[0]) {
      const size_t n = std::strlen(gPartsFolder);
      const bool separator = gPartsFolder[n - 1] == '/' || gPartsFolder[n - 1] == '\\';
      FormatText(candidate, sizeof candidate, "%s%s%s", gPartsFolder, separator ? "" : "/", bare);
      if (FileOpens(candidate)) {
        CopyText(path, candidate, size);
        return 1;
      }
    }
  }
  // Nothing was found, so only the file name is left and the original folder is lost.
  CopyText(path, bare, size);
  return -1;
}

int WriteUserPartFile(UserPart* part, const char* path) {
  if (!part) return 0;
  // The new path stays in the part even if writing fails. A null or empty path writes to the
  // part's present file.
  if (path && path[0]) CopyText(part->filePath, path, sizeof part->filePath);
  if (!part->filePath[0]) return 0;
  // A new file renamed into place, never written through a link under the part file's name.
  char scratch[MAX_PATH];
  FILE* file = OpenReplacement(part->filePath, nullptr, scratch, sizeof scratch);
  if (!file) {
    ShowInfoMessage("Cannot open part file:\n%s", part->filePath);
    return 0;
  }
  char banner[128];
  FormatEditorBanner(banner, sizeof banner);
  std::fprintf(file, "* %s\n", banner);
  std::fprintf(file, "*$VERSION=%d\n", 1);
  if (part->partNumber[0]) std::fprintf(file, "*$PARTNO=%s\n", part->partNumber);
  // ReadPart refuses a file without this key, so the part needs a symbol name to be readable
  // again.
  if (part->symbolName[0]) std::fprintf(file, "*$SYMBOL=%s\n", part->symbolName);
  char relative[600];
  // An embedded symbol takes the place of the library reference, and the two are not written
  // together.
  if (!part->symbolEmbedded && part->symbolFile[0]) {
    MakePartsRelativePath(part->symbolFile, relative, sizeof relative);
    std::fprintf(file, "*$SYMBOLFILE=\"%s\"\n", relative);
  }
  if (part->model[0]) std::fprintf(file, "*$MODEL=%s\n", part->model);
  if (part->linkMode != USER_PART_LINK_NONE && part->modelFile[0]) {
    MakePartsRelativePath(part->modelFile, relative, sizeof relative);
    std::fprintf(file, part->linkMode == USER_PART_LINK_INCLUDE ? "*$MODELINC=\"%s\"\n" : "*$MODELLIB=\"%s\"\n",
                 relative);
  }
  if (part->description[0]) std::fprintf(file, "*$DESCR=%s\n", part->description);
  if (part->spiceDevice[0]) std::fprintf(file, "*$SPICEDEV=%.1s\n", part->spiceDevice);
  if (part->deviceType[0]) std::fprintf(file, "*$DEVICETYPE=%s\n", part->deviceType);
  if (part->symbolEmbedded) {
    std::fputs("\n*$STARTSYMBOL\n/*\n", file);
    WriteSymbolText(file, &part->symbol, nullptr, 1);
    std::fputs("*/\n*$ENDSYMBOL\n", file);
  }
  // The function reports success only once the replacement is committed under the part's path.
  if (!CommitReplacement(file, scratch, part->filePath)) {
    ShowInfoMessage("Cannot open part file:\n%s", part->filePath);
    return 0;
  }
  return 1;
}

int ReadUserPartFile(const char* path, UserPart* part, int resolve) {
  return ReadPart(path, part, resolve, gLoadModelNetlist != 0);
}

int ReadUserPartHeader(const char* path, UserPart* part, int resolve) {
  const int result = ReadPart(path, part, resolve, false);
  // Makes later ReadUserPartFile calls load the netlist instead of measuring it, until
  // ResetUserPartReader sets the flag back to 0.
  gLoadModelNetlist = 1;
  return result;
}

// Path must be the file whose header was just read, since it is not compared with gLastReadPath.
// Returns 1 for a complete section, -1 when the file ended inside it, and 0 when nothing is
// pending, the file cannot be opened or it has no netlist.
int LoadPendingNetlist(const char* path, UserPart* part) {
  if (!gNetlistPending || !path) return 0;
  FILE* file = std::fopen(path, "rb");
  // The pending state is kept here, so the call can be repeated.
  if (!file) return 0;
  // Read the whole file again, this time with the netlist; only the netlist and its flags change.
  UserPart loaded;
  InitUserPart(&loaded);
  char line[kHeaderLine];
  bool ended = false;
  bool found = false;
  while (ReadPartLine(file, line, sizeof line, true)) {
    if (StartsWith(line, "*$STARTNETLIST")) {
      found = true;
      loaded.netlistState = 1;
      ended = ReadNetlistSection(file, path, &loaded, gMeasuredNetlist);
      break;
    }
  }
  std::fclose(file);
  gNetlistPending = false;
  gMeasuredNetlist = 0;
  if (!found) return 0;
  gUserPartReader.netlistState = loaded.netlistState;
  gUserPartReader.netlistEncrypted = loaded.netlistEncrypted;
  if (part) CopyUserPart(&gUserPartReader, part);
  return ended ? 1 : -1;
}

// The symbol is cleared before it is loaded, so it is lost on a later failure, and it must not be
// the reader's own symbol. A null path means the part last read.
int LoadUserPartSymbol(const char* path, SymbolRecord* symbol) {
  if (!symbol) return 0;
  bool resolved = gLastResolveMode == 1;
  // The match is by path alone, so a file changed on disk since the last read is not read again.
  if (!gPartWasRead || (path && ComparePathsNoCase(path, gLastReadPath) != 0)) {
    if (!ReadUserPartFile(path, nullptr, 1)) return 0;
    resolved = true;
  }
  UserPart* part = &gUserPartReader;
  ClearSymbolRecord(symbol);
  // Three sources: the library the part names, the default library when it names none, or the
  // embedded copy.
  if (part->symbolFile[0] && !part->symbolEmbedded) {
    if (!resolved) ResolvePartsPath(part->symbolFile, sizeof part->symbolFile);
    if (!OpenPartSymbolLibrary(part->filePath, part->symbolFile)) return 0;
    if (!CopyNamedSymbol(part->filePath, part->symbolName, symbol)) return 0;
  } else if (!part->symbolEmbedded) {
    if (!OpenDefaultSymbolLibrary()) {
      ShowInfoMessage("Error in part file %s\nCannot load symbol: %s", part->filePath, part->symbolName);
      return 0;
    }
    if (!CopyNamedSymbol(part->filePath, part->symbolName, symbol)) return 0;
  } else if (!CopySymbolRecord(&part->symbol, symbol)) {
    return 0;
  }
  // The model name falls back to the symbol's value and then to the part's file name. The result
  // goes into both the reader and the symbol, so the two agree.
  if (!part->model[0]) CopyText(part->model, symbol->value, sizeof part->model);
  if (!part->model[0]) FillNameFromFileBase(part->filePath, part->model);
  CopyText(symbol->value, part->model, sizeof symbol->value);
  return 1;
}

// Clearing gPartWasRead is enough to force a new read in LoadUserPartSymbol. The reader's fields
// and gLastPartFolder keep their contents.
void ResetUserPartReader() {
  FreeNetlistBuffer();
  gPartWasRead = false;
  gNetlistPending = false;
  gMeasuredNetlist = 0;
  gLastResolveMode = 0;
  gLoadModelNetlist = 0;
}
