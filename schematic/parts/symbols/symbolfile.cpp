// Symbol library text files: entry reader and writer, single-symbol files, saving an entry into a
// library, the library's model library line, and whole libraries read and written.
#include "parts/symbols/symbolfile.h"

#include <cctype>
#include <string>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/help.h"
#include "core/messages.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symbollibrary.h"
#include "platform/files.h"

namespace {

// Reads and writes symbol entries in text libraries. An entry starts at a heading line in
// brackets, continues with key lines and closes with .END; ParseEntry turns it into a record and
// WriteSymbolText writes one out. Changes to an existing library are first written to a temporary
// file, which then takes the library's place, so a failed write leaves the old file standing.
// Reading whole libraries also keeps the text before the first and after the last entry, so that
// writing them back preserves it. The banner set here goes into each entry written until it is
// changed.
char gWriterBanner[128] = "";
constexpr int kMaxSymbolPins = 256;

// Reads one line of at most size - 1 characters (the rest of a longer line is dropped), without
// its newline, carriage return and trailing blanks. -1 at the end of the stream.
int ReadSymbolLine(FILE* stream, char* line, int size) {
  int length = 0;
  int c = std::fgetc(stream);
  // Only an end of stream before any character gives -1. A last line without a newline is still
  // returned, and an empty line returns 0, which callers have to tell apart from the end.
  if (c == EOF) return -1;
  while (c != EOF && c != '\n') {
    if (length < size - 1) line[length++] = static_cast<char>(c);
    c = std::fgetc(stream);
  }
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\r' || line[length - 1] == '\t')) length--;
  line[length] = 0;
  return length;
}

bool StartsWith(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }
bool StartsWithNoCase(const char* line, const char* key) {
  return strncasecmp(line, key, std::strlen(key)) == 0;
}

// Items of a key line, separated by "[", "]" and ",", and by blanks unless the items are texts.
int SplitKeyItems(const char* line, char items[][64], int max, bool texts = false) {
  int n = 0;
  const char* s = line;
  // Runs of separators are skipped together, so empty items vanish: [8,,16] gives two items, not
  // three. With texts set, blanks belong to the item, and V[10 k] keeps its value as 10 k.
  auto separator = [texts](char c) {
    return c == '[' || c == ']' || c == ',' || (!texts && (c == ' ' || c == '\t'));
  };
  while (*s && n < max) {
    while (*s && separator(*s)) s++;
    if (!*s) break;
    int length = 0;
    while (*s && !separator(*s)) {
      // Characters beyond 63 are dropped but still consumed, so a long item is cut and does not
      // spill into the next one.
      if (length < 63) items[n][length++] = *s;
      s++;
    }
    items[n][length] = 0;
    n++;
  }
  return n;
}

// The text after the key up to the last "]" (the whole rest when there is none).
void TextUpToLastBracket(const char* line, size_t keyLength, char* out, size_t size) {
  const char* start = line + keyLength;
  // Searching from the end lets the text contain brackets itself: NT[A[1] B] gives A[1] B.
  const char* last = std::strrchr(start, ']');
  size_t length = last ? static_cast<size_t>(last - start) : std::strlen(start);
  if (length >= size) length = size - 1;
  std::memcpy(out, start, length);
  out[length] = 0;
}

// Accepts an optional sign followed by digits only. ParseEntry uses it to tell a pin number from a
// pin name: -1 is a number, 1A is a name, and a lone sign is not a number.
bool IsInteger(const char* text) {
  const char* s = text;
  if (*s == '+' || *s == '-') s++;
  if (!*s) return false;
  for (; *s; s++)
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  return true;
}

// For user parts, names that would give a node label, and the name PINC, count as ordinary parts;
// other names keep the kind that SymbolKindFromName gives them.
int UserPartKindFromName(const char* name) {
  int kind = SymbolKindFromName(name);
  if (kind == SYMBOL_KIND_NODE_LABEL || (kind == SYMBOL_KIND_IO_PIN && strcasecmp(name, "PINC") == 0))
    return SYMBOL_KIND_PART;
  return kind;
}

// Falls back to 8 for a step that is not positive, so the remainder taken with it in ParseEntry
// never divides by zero.
int GridStep(int axis) {
  const int step = gGridStep[axis];
  return step > 0 ? step : 8;
}

// Reads the lines after a heading into the record, so the stream must already stand behind that
// heading. Key lines may come in nearly any order, but NP has to precede its P lines and VIEW its
// D block. Returns 1, or 0 with the record cleared when the draw text is too long or no region was
// found.
int ParseEntry(FILE* stream, SymbolRecord* record, const char* name, const char* description, bool userPart) {
  InitSymbolRecord(record);
  CopyText(record->name, name ? name : "", sizeof(record->name));
  SetDrawOriginOffset(0, 0);
  char line[SYMBOL_LINE_SIZE];
  auto* block = static_cast<char*>(std::malloc(SYMBOL_DRAW_TEXT_SIZE));
  if (!block) return 0;
  block[0] = 0;
  size_t blockLength = 0;
  bool inBlock = false;
  bool haveRegion = false;
  int viewKind = 0;
  int pinsStored = 0;
  int pinCapacity = 0;
  bool failed = false;

  while (!failed) {
    const int length = ReadSymbolLine(stream, line, sizeof(line));
    // An empty line ends the entry just as .END and the end of the stream do, so an entry cannot
    // contain blank lines.
    if (length <= 0) break;
    if (StartsWithNoCase(line, ".END")) break;
    if (line[0] == '*') continue;
    if (inBlock) {
      if (line[0] == ']') {
        // The collected commands are parsed only at the closing bracket. The view kind is reset
        // after that, so a VIEW line applies to the next block alone.
        ParseDrawCommandList(block, record, viewKind);
        inBlock = false;
        viewKind = 0;
        block[0] = 0;
        blockLength = 0;
      } else if (blockLength + static_cast<size_t>(length) + 1 >= SYMBOL_DRAW_TEXT_SIZE) {
        ShowInfoMessage("Error loading symbol %s: draw commands exceed buffer limit", record->name);
        failed = true;
      } else {
        std::memcpy(block + blockLength, line, static_cast<size_t>(length));
        blockLength += static_cast<size_t>(length);
        // Each line becomes one item of a list separated by semicolons, the form
        // ParseDrawCommandList is given.
        block[blockLength++] = ';';
        block[blockLength] = 0;
      }
      continue;
    }
    char items[24][64];
    if (StartsWith(line, "D[")) {
      inBlock = true;
    } else if (StartsWith(line, "R[")) {
      const int n = SplitKeyItems(line + 1, items, 4);
      if (n == 4) {
        for (int i = 0; i < 4; i++) record->region[i] = std::atoi(items[i]);
        haveRegion = true;
      }
    } else if (StartsWith(line, "ROT[")) {
      if (SplitKeyItems(line + 3, items, 1) == 1) record->rotatable = std::atoi(items[0]);
    } else if (StartsWith(line, "NP[")) {
      // A repeated NP line starts over: the earlier array is freed and the count of stored pins
      // returns to zero. The number is capped at kMaxSymbolPins before memory is requested.
      FreeIfNotNull(record->pins);
      record->pins = nullptr;
      record->pinCount = 0;
      pinsStored = 0;
      pinCapacity = 0;
      int n = SplitKeyItems(line + 2, items, 1) == 1 ? std::atoi(items[0]) : 0;
      if (n > kMaxSymbolPins) n = kMaxSymbolPins;
      if (n >= 1) {
        record->pins = static_cast<SymbolPin*>(AllocateMemory(n * static_cast<int>(sizeof(SymbolPin)), 0));
        if (record->pins) {
          std::memset(record->pins, 0, sizeof(SymbolPin) * n);
          pinCapacity = n;
        }
      }
    } else if (StartsWith(line, "P[")) {
      const int n = SplitKeyItems(line + 1, items, 6);
      // Four items are the minimum: kind, x, y and end. Pins beyond the number announced by NP, or
      // without an array, are ignored, which keeps the writes inside the allocation.
      if (n >= 4 && record->pins && pinsStored < pinCapacity) {
        SymbolPin* pin = &record->pins[pinsStored];
        if (!userPart) InitSymbolPin(pin);
        pin->reserved = 0;
        pin->kind = std::atoi(items[0]);
        pin->x = std::atoi(items[1]);
        pin->y = std::atoi(items[2]);
        pin->end = std::atoi(items[3]);
        pin->number = -1;
        pin->name[0] = 0;
        int nameItem = -1;
        if (n >= 5) {
          // The fifth item may be a number or a name. P[2,0,16,8,3,IN] gives number 3 and name IN,
          // while P[2,0,16,8,IN] gives the name alone and leaves the number at -1.
          if (IsInteger(items[4])) {
            pin->number = std::atoi(items[4]);
            if (n >= 6) nameItem = 5;
          } else {
            nameItem = 4;
          }
        }
        if (nameItem >= 0) CopyText(pin->name, items[nameItem], 8);
        // Counted before the grid checks, so the warnings name the pin by its 1-based position.
        // They are warnings only: the coordinates are kept as read.
        pinsStored++;
        if (pin->x % GridStep(0) != 0)
          ShowWarningMessage("Symbol %s pin %d X coord. not on grid", record->name, pinsStored);
        if (pin->y % GridStep(1) != 0)
          ShowWarningMessage("Symbol %s pin %d Y coord. not on grid", record->name, pinsStored);
      }
    } else if (StartsWith(line, "NT[")) {
      char text[SYMBOL_LINE_SIZE];
      TextUpToLastBracket(line, 3, text, sizeof(text));
      FreeIfNotNull(record->netlistTemplate);
      record->netlistTemplate = DuplicateString(text);
    } else if (StartsWith(line, "XYO")) {
      const int n = SplitKeyItems(line + 3, items, 2);
      SetDrawOriginOffset(n >= 1 ? std::atoi(items[0]) : 0, n >= 2 ? std::atoi(items[1]) : 0);
    } else if (StartsWith(line, "V[")) {
      if (SplitKeyItems(line + 1, items, 1, true) == 1) CopyText(record->value, items[0], sizeof(record->value));
    } else if (StartsWith(line, "ML[")) {
      char text[SYMBOL_LINE_SIZE];
      TextUpToLastBracket(line, 3, text, sizeof(text));
      if (text[0]) {
        // Upper case comes first so that the search for .LIB also finds names written in small
        // letters. Names containing it get link kind 0, others 1.
        for (char* c = text; *c; c++) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        FreeIfNotNull(record->linkFile);
        record->linkFile = DuplicateString(text);
        record->linkKind = std::strstr(text, ".LIB") ? 0 : 1;
      }
    } else if (StartsWith(line, "RP[")) {
      if (SplitKeyItems(line + 2, items, 1, true) == 1) CopyText(record->referencePrefix, items[0], 2);
    } else if (StartsWith(line, "SD[")) {
      if (SplitKeyItems(line + 2, items, 1, true) == 1) CopyText(record->spiceLetter, items[0], 2);
    } else if (StartsWith(line, "PK[")) {
      if (SplitKeyItems(line + 2, items, 1, true) == 1) CopyText(record->package, items[0], sizeof(record->package));
    } else if (StartsWith(line, "VIEW[")) {
      if (line[5] == 'R') viewKind = 1;
      if (line[5] == 'A') viewKind = 2;
    }
  }
  std::free(block);
  if (!failed && !haveRegion) ShowInfoMessage("Error: symbol %s region not specified", record->name);
  if (failed || !haveRegion) {
    ClearSymbolRecord(record);
    SetDrawOriginOffset(0, 0);
    return 0;
  }
  // The pins actually read decide the count, not the number on the NP line: NP[4] followed by
  // three valid P lines gives 3.
  record->pinCount = pinsStored;
  if (pinsStored == 0) {
    FreeIfNotNull(record->pins);
    record->pins = nullptr;
  }
  // A second view has no region of its own in the file: it shares the normal one.
  if (record->secondCommandCount > 0) std::memcpy(record->secondRegion, record->region, sizeof(record->region));
  record->kind = userPart ? UserPartKindFromName(record->name) : SymbolKindFromName(record->name);
  if (description && description[0]) CopyText(record->description, description, sizeof(record->description));
  // Without an RP line the first letter of the name serves as reference prefix, so NPN gets N.
  // Node labels stay without one unless the entry is read as a user part.
  if (record->referencePrefix[0] == 0 && (userPart || record->kind != SYMBOL_KIND_NODE_LABEL)) {
    record->referencePrefix[0] = record->name[0];
    record->referencePrefix[1] = 0;
  }
  // The origin offset is kept outside the record, so it is put back to zero on this path and on
  // the failing one; otherwise an XYO line would still be in force for the next symbol.
  SetDrawOriginOffset(0, 0);
  return 1;
}

// Copies the name up to a semicolon, blank or closing bracket, at most 31 characters, so the
// target needs 32 bytes. OPAMP  ;Amplifier] gives OPAMP.
void HeadingName(const char* afterBracket, char* name) {
  int length = 0;
  while (afterBracket[length] && afterBracket[length] != ';' && afterBracket[length] != ' ' &&
         afterBracket[length] != ']' && length < 31)
    length++;
  std::memcpy(name, afterBracket, static_cast<size_t>(length));
  name[length] = 0;
}

bool WriteFailed(FILE* stream) { return std::ferror(stream) != 0; }

}  // namespace

// An empty or null banner makes WriteSymbolText fall back to the text of FormatEditorBanner.
void SetSymbolWriterBanner(const char* banner) { CopyText(gWriterBanner, banner ? banner : "", sizeof(gWriterBanner)); }

// Splits a heading into its two texts: [OPAMP  ;Amplifier] gives the name OPAMP and the
// description Amplifier. Both outputs are emptied first, so a heading without a semicolon leaves
// an empty description. The caller provides 32 bytes for the name and 64 for the description.
int ParseSymbolHeading(const char* line, char* name, char* description) {
  name[0] = 0;
  description[0] = 0;
  if (!line) return 0;
  const char* start = std::strrchr(line, '[');
  start = start ? start + 1 : line;
  char text[128];
  CopyText(text, start, sizeof(text));
  char* last = std::strrchr(text, ']');
  // The closing bracket is removed before the description is copied, which would otherwise carry
  // it along.
  if (last) *last = 0;
  HeadingName(text, name);
  const char* semicolon = std::strchr(text, ';');
  if (semicolon) CopyText(description, semicolon + 1, 62);
  return 0;
}

int ParseSymbolText(FILE* stream, SymbolRecord* record, const char* name, const char* description) {
  if (!stream || !record) return 0;
  return ParseEntry(stream, record, name, description, false);
}

int ParseUserPartSymbolText(FILE* stream, SymbolRecord* record, const char* name, const char* description) {
  if (!stream || !record) return 0;
  return ParseEntry(stream, record, name, description, true);
}

// Loads the first entry of the file and ignores the rest. Lines before its heading are skipped. A
// file without a heading returns 0 without a message, whereas a file that cannot be opened is
// reported.
int LoadSymbolFromFile(const char* path, SymbolRecord* record) {
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) {
    ShowErrorMessage(0, "Cannot open symbol file:\n%s", path ? path : "");
    return 0;
  }
  char line[SYMBOL_LINE_SIZE];
  int result = 0;
  while (ReadSymbolLine(file, line, sizeof(line)) >= 0) {
    if (line[0] == '*' || StartsWithNoCase(line, ".LIB")) continue;
    if (line[0] == '[') {
      char name[32], description[64];
      ParseSymbolHeading(line, name, description);
      result = ParseSymbolText(file, record, name, description);
      break;
    }
  }
  std::fclose(file);
  return result;
}

void WriteSymbolPinLine(FILE* stream, const SymbolPin* pin) {
  std::fprintf(stream, "P[%d,%d,%d,%d", pin->kind, pin->x, pin->y, pin->end);
  if (pin->number >= 0) std::fprintf(stream, ",%d", pin->number);
  if (pin->name[0]) {
    // A pin with a name but no number writes -1 in the number's place. Without it a name made of
    // digits, such as 12, would be read back as the pin number.
    if (pin->number < 0)
      std::fprintf(stream, ",%d,%.15s", pin->number, pin->name);
    else
      std::fprintf(stream, ",%.15s", pin->name);
  }
  std::fputs("]\n", stream);
}

// Writes one entry from heading to .END. A non-empty description replaces the one in the record.
// Unless compact is set, an empty line goes before and after the entry; CopyReplacingEntry asks
// for the compact form because the empty lines around the old entry are still in the file.
void WriteSymbolText(FILE* stream, const SymbolRecord* record, const char* description, int compact) {
  if (!stream || !record) return;
  const char* text = description && description[0] ? description : record->description;
  if (!compact) std::fputs("\n", stream);
  if (text[0])
    std::fprintf(stream, "[%.31s  ;%.63s]\n", record->name, text);
  else
    std::fprintf(stream, "[%.31s]\n", record->name);
  char banner[128];
  if (gWriterBanner[0])
    CopyText(banner, gWriterBanner, sizeof(banner));
  else
    FormatEditorBanner(banner, sizeof(banner));
  // The leading asterisk makes this a comment line, which ParseEntry skips.
  std::fprintf(stream, "* %s\n", banner);
  if (record->value[0]) std::fprintf(stream, "V[%.63s]\n", record->value);
  if (record->package[0]) std::fprintf(stream, "PK[%.31s]\n", record->package);
  if (record->referencePrefix[0]) std::fprintf(stream, "RP[%.1s]\n", record->referencePrefix);
  if (record->spiceLetter[0]) std::fprintf(stream, "SD[%.1s]\n", record->spiceLetter);
  if (record->attributeMode != 0) std::fprintf(stream, "AM[%d]\n", record->attributeMode);
  std::fprintf(stream, "R[%d,%d,%d,%d]\n", record->region[0], record->region[1], record->region[2], record->region[3]);
  std::fputs("D[\n", stream);
  for (int i = 0; i < record->commandCount && record->commands; i++) {
    if (record->commands[i].letter == 'O') continue;
    char command[256];
    WriteDrawCommand(command, &record->commands[i], sizeof(command));
    std::fprintf(stream, "%s\n", command);
  }
  std::fputs("]\n", stream);
  // A symbol that may not be rotated says so: a missing line reads back as rotatable.
  if (record->rotatable)
    std::fputs("ROT[1]\n", stream);
  else
    std::fputs("ROT[0]\n", stream);
  // Writes 0 when there is no pin array, so the announced number agrees with the P lines the loop
  // below produces.
  std::fprintf(stream, "NP[%d]\n", record->pins ? record->pinCount : 0);
  for (int i = 0; i < record->pinCount && record->pins; i++) WriteSymbolPinLine(stream, &record->pins[i]);
  if (record->netlistTemplate) std::fprintf(stream, "NT[%s]\n", record->netlistTemplate);
  if (record->secondTemplate) std::fprintf(stream, "NTP[%s]\n", record->secondTemplate);
  std::fputs(".END\n", stream);
  if (!compact) std::fputs("\n", stream);
}

// Creates the temporary file in the folder of path, because a rename replaces a file in one step
// only within one file system. On success out holds its name and the caller owns both the stream
// and the file; on failure nothing is left behind.
FILE* OpenSiblingTemp(const char* path, char* out, int size) {
  if (!path || !out || size <= 0) return nullptr;
  char folder[512];
  CopyText(folder, path, sizeof(folder));
  char* slash = std::strrchr(folder, '/');
  char* backslash = std::strrchr(folder, '\\');
  // The separator that comes later in the path ends the folder part, whichever kind it is. A path
  // without one gives an empty folder, and so the current directory.
  if (backslash > slash) slash = backslash;
  if (slash)
    slash[1] = 0;
  else
    folder[0] = 0;
  char pattern[600];
  std::snprintf(pattern, sizeof(pattern), "%sQVNET32$.XXXXXX", folder);
  // Checked before the file is created, so a buffer that is too small does not leave a file whose
  // name the caller never learns.
  if (static_cast<int>(std::strlen(pattern)) >= size) return nullptr;
  const int fd = mkstemp(pattern);  // O_CREAT|O_EXCL: a new file, never a link
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    std::remove(pattern);
    return nullptr;
  }
  CopyText(out, pattern, static_cast<size_t>(size));
  return file;
}

// Leaves an empty file under the new name, which reserves it; the caller has to overwrite or
// remove that file.
int MakeSiblingTempPath(const char* path, char* out, int size) {
  FILE* file = OpenSiblingTemp(path, out, size);
  if (!file) return 0;
  std::fclose(file);
  return 1;
}

int ReplaceFileAtomically(const char* source, const char* target) {
  // The replacement keeps the permissions of the file it replaces.
  struct stat old;
  // mkstemp makes files that only their owner can read and write, so without this step a shared
  // library would become private after the first save. A target that does not exist yet gets 0644.
  if (stat(target, &old) == 0) chmod(source, old.st_mode & 07777);
  else chmod(source, 0644);
  if (std::rename(source, target) == 0) return 1;
  // The source is removed when the rename fails, so callers must not count on it still being there
  // after a result of 0.
  std::remove(source);
  return 0;
}

// Returns the 1-based number of the first heading with this name, compared without regard to case,
// or 0. It rewinds the stream first, so the position the caller had is lost.
int FindSymbolHeadingLine(const char* name, FILE* stream) {
  if (!stream || !name) return 0;
  std::rewind(stream);
  char line[SYMBOL_LINE_SIZE];
  int number = 0;
  while (ReadSymbolLine(stream, line, sizeof(line)) >= 0) {
    number++;
    if (line[0] != '[') continue;
    char heading[32];
    HeadingName(line + 1, heading);
    if (strcasecmp(heading, name) == 0) return number;
  }
  return 0;
}

// Returns 0 without touching name and description when the stream has no heading, so callers have
// to check the result before using them.
int ReadFirstSymbolHeading(FILE* stream, char* name, char* description) {
  if (!stream) return 0;
  std::rewind(stream);
  char line[SYMBOL_LINE_SIZE];
  while (ReadSymbolLine(stream, line, sizeof(line)) >= 0) {
    if (line[0] == '[') {
      ParseSymbolHeading(line, name, description);
      return 1;
    }
  }
  return 0;
}

namespace {

// Copies lines from input to output, leaving out the entry whose heading is line number
// headingLine (1-based); the new entry is written there instead. The old entry ends at its .END
// line, or before an empty line or the next heading, so nothing after it is ever dropped.
bool CopyReplacingEntry(FILE* input, FILE* output, int headingLine, const SymbolRecord* record,
                        const char* description) {
  std::rewind(input);
  int number = 0;
  bool dropping = false;
  bool found = false;
  for (;;) {
    // Whole lines, whatever their length.
    char* line = nullptr;
    size_t capacity = 0;
    // ReadSymbolLine cuts long lines but also consumes them up to the newline, so the number found
    // by FindSymbolHeadingLine points to the same line here.
    const ssize_t length = getline(&line, &capacity, input);
    if (length < 0) {
      std::free(line);
      break;
    }
    number++;
    if (number == headingLine) {
      WriteSymbolText(output, record, description, 1);
      dropping = true;
      found = true;
    } else if (dropping) {
      if (StartsWithNoCase(line, ".END")) {
        dropping = false;
      } else if (line[0] == '\n' || line[0] == '\r' || line[0] == '[') {
        // This line no longer belongs to the old entry, so it ends the dropping and is copied,
        // unlike an .END line, which goes with the entry.
        dropping = false;
        std::fwrite(line, 1, static_cast<size_t>(length), output);
      }
    } else {
      std::fwrite(line, 1, static_cast<size_t>(length), output);
    }
    std::free(line);
  }
  return found;
}

// Buffered data may reach the disk only on closing, so a full disk can show up first in the result
// of fclose. The stream is closed in either case.
bool CloseWritten(FILE* file) {
  const bool failed = WriteFailed(file);
  return std::fclose(file) == 0 && !failed;
}

}  // namespace

// Saves the record under its name. Returns 0 on failure or when the question is cancelled, 1 when
// saved, and 2 when the file was the open symbol library and has been opened again.
int SaveSymbolToLibraryFile(const char* path, SymbolRecord* record, const char* description) {
  if (!path || !path[0]) {
    ShowInfoMessage("Invalid symbol library filename %s", path ? path : "");
    return 0;
  }
  if (!record) return 0;
  int mode = 0;  // 0 append, 1 replace
  int headingLine = 0;
  if (FILE* existing = std::fopen(path, "rb")) {
    headingLine = FindSymbolHeadingLine(record->name, existing);
    std::fclose(existing);
    if (headingLine > 0) {
      const int answer = AskQuestion(2, "Symbol is already in file. Do you want to replace it?");
      if (answer < 0) return 0;
      // A negative answer has already returned without changing anything. Answer 1 replaces the
      // old entry; any other answer adds the new one and keeps the old.
      mode = answer == 1 ? 1 : 0;
    }
  }
  if (mode == 1) {
    char temp[600];
    FILE* output = nullptr;
    output = OpenSiblingTemp(path, temp, sizeof(temp));
    if (!output) {
      ShowErrorMessage(0, "Cannot open temporary symbol save file");
      return 0;
    }
    FILE* input = std::fopen(path, "rb");
    bool found = input && CopyReplacingEntry(input, output, headingLine, record, description);
    if (input) std::fclose(input);
    const bool written = CloseWritten(output);
    // Nothing replaces the library unless the heading was met again in the copy and all output was
    // written. Otherwise the temporary file is removed and the library stays as it was.
    if (!found || !written || !ReplaceFileAtomically(temp, path)) {
      std::remove(temp);
      ShowWarningMessage("Error replacing symbol %s in file:\n%s", record->name, path);
      return 0;
    }
  } else {
    // The library and the new entry go to a new file that replaces it: a link under the
    // library's name is never appended to.
    char temp[600];
    FILE* output = OpenReplacement(path, path, temp, sizeof(temp));
    if (!output) {
      ShowErrorMessage(0, "Cannot open symbol save file:\n%s", path);
      return 0;
    }
    WriteSymbolText(output, record, description, 0);
    if (!CommitReplacement(output, temp, path)) {
      ShowErrorMessage(0, "Cannot open symbol save file:\n%s", path);
      return 0;
    }
  }
  ShowInfoMessage("Symbol %s saved to file:\n%s", record->name, path);
  // The open library still reflects the old contents of the file, so it is closed and opened
  // again. The path is copied first because it might point into gSymbolLibrary itself.
  if (gSymbolLibrary.filePath[0] && strcasecmp(gSymbolLibrary.filePath, path) == 0) {
    char reopen[256];
    CopyText(reopen, path, sizeof(reopen));
    CloseSymbolLibrary();
    SetSymbolLibraryPath(reopen, reopen);
    return OpenSymbolLibrary() ? 2 : 0;
  }
  return 1;
}

int SaveSymbolCodeToTempFile(const char* path, const SymbolRecord* record) {
  if (!path || !path[0]) {
    ShowErrorMessage(0, "Invalid symbol code save temporary filename %s", path ? path : "");
    return 0;
  }
  char temp[600];
  // No existing file is passed as second argument, unlike when adding to a library, because the
  // result is meant to hold this entry alone.
  FILE* file = OpenReplacement(path, nullptr, temp, sizeof(temp));
  if (!file) {
    ShowErrorMessage(0, "Cannot open symbol code save temporary file");
    return 0;
  }
  WriteSymbolText(file, record, nullptr, 0);
  return CommitReplacement(file, temp, path) ? 1 : 0;
}

namespace {

// The word-th blank-separated word (0-based) of a line, quotes removed.
bool LineWord(const char* line, int word, char* out, int size) {
  const char* s = line;
  for (int i = 0;; i++) {
    while (*s == ' ' || *s == '\t') s++;
    if (!*s) return false;
    const char* start = s;
    // A quoted word runs to the next quote and may contain blanks: in .LIB "my models.lib" word 1
    // is my models.lib. An empty pair of quotes counts as a word, but asking for it returns false.
    bool quoted = *s == '"';
    if (quoted) {
      start = ++s;
      while (*s && *s != '"') s++;
    } else {
      while (*s && *s != ' ' && *s != '\t') s++;
    }
    if (i == word) {
      int length = static_cast<int>(s - start);
      if (length >= size) length = size - 1;
      std::memcpy(out, start, static_cast<size_t>(length));
      out[length] = 0;
      return length > 0;
    }
    // Steps over the closing quote, which would otherwise be taken for the opening quote of the
    // next word.
    if (quoted && *s) s++;
  }
}

}  // namespace

// Takes the name from the first .LIB line, where word 0 is the key itself. Returns 0 when the file
// cannot be opened, has no such line, or the line carries no name; out is then an empty string if
// there was no line to read from.
int GetSymbolLibraryModelLink(const char* path, char* out, int size) {
  out[0] = 0;
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return 0;
  char line[SYMBOL_LINE_SIZE * 2];
  int result = 0;
  while (ReadSymbolLine(file, line, sizeof(line)) >= 0) {
    if (StartsWithNoCase(line, ".LIB")) {
      result = LineWord(line, 1, out, size) ? 1 : 0;
      break;
    }
  }
  std::fclose(file);
  return result;
}

// The first line of either kind decides the result: 1 for .LIB, 2 for .INC, and 0 when there is
// none or it has no name. Later lines are not looked at.
int GetFirstLibOrIncLine(const char* path, char* out, int size) {
  out[0] = 0;
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return 0;
  char line[SYMBOL_LINE_SIZE * 2];
  int result = 0;
  while (ReadSymbolLine(file, line, sizeof(line)) >= 0) {
    const bool lib = StartsWithNoCase(line, ".LIB");
    if (lib || StartsWithNoCase(line, ".INC")) {
      result = LineWord(line, 1, out, size) ? (lib ? 1 : 2) : 0;
      break;
    }
  }
  std::fclose(file);
  return result;
}

// Makes modelLibrary the linked library by removing the existing .LIB lines and adding a new one
// at the end. If the first link already has that name, apart from case, the file is not rewritten.
// An empty or null modelLibrary removes the lines only, and the result is then 0.
int SetSymbolLibraryModelLink(const char* path, const char* modelLibrary) {
  if (!path) return 0;
  char current[512];
  const bool hasLink = GetSymbolLibraryModelLink(path, current, sizeof(current)) != 0;
  if (hasLink && modelLibrary && strcasecmp(current, modelLibrary) == 0) return 1;
  // A .LIB line without a name gives no link but still has to go, so the file is searched for the
  // bare key when no link was found.
  bool hasLibLine = hasLink;
  if (!hasLibLine) {
    if (FILE* file = std::fopen(path, "rb")) {
      char line[SYMBOL_LINE_SIZE];
      while (ReadSymbolLine(file, line, sizeof(line)) >= 0)
        if (StartsWithNoCase(line, ".LIB")) hasLibLine = true;
      std::fclose(file);
    }
  }
  if (hasLibLine) {
    char temp[600];
    FILE* output = nullptr;
    output = OpenSiblingTemp(path, temp, sizeof(temp));
    if (!output) {
      ShowErrorMessage(0, "Cannot open temporary symbol save file");
    } else {
      FILE* input = std::fopen(path, "rb");
      if (input) {
        char* line = nullptr;
        size_t capacity = 0;
        ssize_t length;
        while ((length = getline(&line, &capacity, input)) >= 0)
          if (!StartsWithNoCase(line, ".LIB")) std::fwrite(line, 1, static_cast<size_t>(length), output);
        std::free(line);
        std::fclose(input);
      }
      // The copy counts only if the library could be opened for reading; otherwise an empty
      // temporary file would replace it. CloseWritten stands first so that the output is closed in
      // either case.
      const bool written = CloseWritten(output) && input;
      if (!written || !ReplaceFileAtomically(temp, path)) std::remove(temp);
    }
  }
  if (!modelLibrary || !modelLibrary[0]) return 0;
  char temp[600];
  FILE* file = OpenReplacement(path, path, temp, sizeof(temp));
  if (!file) {
    ShowErrorMessage(0, "Cannot open symbol file:\n%s", path);
    return 0;
  }
  // The leading newline also ends a last line that lacks one, so .LIB is sure to start a line. The
  // quotes let LineWord read back a name with blanks.
  std::fprintf(file, "\n.LIB \"%s\"\n\n", modelLibrary);
  return CommitReplacement(file, temp, path) ? 1 : 0;
}

// Reads the entries into an array of records and keeps the text around them. The library is
// overwritten at the start without being freed, so it must not still own records. The caller
// releases the result with FreeSymbolLibraryText.
int ReadSymbolLibraryText(const char* path, SymbolLibraryText* library) {
  std::memset(library, 0, sizeof(*library));
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return 0;
  std::string preamble;
  std::string trailer;
  bool inPreamble = true;
  int capacity = 0;
  char line[SYMBOL_LINE_SIZE];
  for (;;) {
    // ReadSymbolLine strips and may cut a line, so the start position is remembered to read the
    // same bytes again unchanged. That second read also leaves the stream at the start of the next
    // line.
    const long start = std::ftell(file);
    const int length = ReadSymbolLine(file, line, sizeof(line));
    if (length < 0) break;
    if (line[0] != '[') {
      // Keep the preamble byte for byte, and the lines after the last entry (the model library
      // line is appended there).
      const long end = std::ftell(file);
      std::fseek(file, start, SEEK_SET);
      std::string raw(static_cast<size_t>(end - start), '\0');
      if (std::fread(raw.data(), 1, raw.size(), file) != raw.size()) break;
      (inPreamble ? preamble : trailer) += raw;
      continue;
    }
    inPreamble = false;
    // Text counts as trailer only if no heading follows it, so each heading starts the collection
    // anew.
    trailer.clear();
    char name[32], description[64];
    ParseSymbolHeading(line, name, description);
    SymbolRecord* record = NewSymbolRecord();
    if (!record) break;
    if (!ParseSymbolText(file, record, name, description)) {
      FreeSymbolRecord(record);
      continue;
    }
    if (library->count == capacity) {
      // Capacity goes 32, 64, 128 and so on. The new pointer is checked before it is stored, so
      // after a failed realloc the library still owns the old array and the records in it.
      const int grown = capacity ? capacity * 2 : 32;
      auto** array = static_cast<SymbolRecord**>(std::realloc(library->records, sizeof(SymbolRecord*) * grown));
      if (!array) {
        FreeSymbolRecord(record);
        break;
      }
      library->records = array;
      capacity = grown;
    }
    library->records[library->count++] = record;
  }
  std::fclose(file);
  // The empty line before the first entry belongs to that entry.
  if (!preamble.empty() && preamble.back() == '\n') {
    // WriteSymbolText puts an empty line before each entry, so without this the preamble would
    // grow by one line on every read and write. A preamble of one comment line and an empty line
    // keeps the comment line; one that is a single newline becomes empty.
    if (preamble.size() == 1 || preamble[preamble.size() - 2] == '\n') preamble.pop_back();
  }
  library->preamble = DuplicateString(preamble.c_str());
  // The empty line after the last entry is the writer's own; only other text is kept.
  if (!trailer.empty() && trailer[0] == '\n') trailer.erase(0, 1);
  // A trailer of blanks and newlines alone is not stored, and the pointer stays null from the
  // memset above.
  if (trailer.find_first_not_of(" \t\r\n") != std::string::npos) library->trailer = DuplicateString(trailer.c_str());
  return 1;
}

void FreeSymbolLibraryText(SymbolLibraryText* library) {
  if (!library) return;
  for (int i = 0; i < library->count; i++) FreeSymbolRecord(library->records[i]);
  std::free(library->records);
  FreeIfNotNull(library->preamble);
  FreeIfNotNull(library->trailer);
  // Clearing pointers and count makes a second call harmless and leaves the structure ready for
  // another read.
  std::memset(library, 0, sizeof(*library));
}

// Writes preamble, entries and trailer in the order they were read, each entry with the
// description in its record. The old file is replaced only after everything has been written and
// closed without error; returns 1 then, otherwise 0.
int WriteSymbolLibraryText(const char* path, const SymbolLibraryText* library) {
  char temp[600];
  FILE* file = OpenSiblingTemp(path, temp, sizeof(temp));
  if (!file) return 0;
  if (library->preamble) std::fputs(library->preamble, file);
  for (int i = 0; i < library->count; i++) WriteSymbolText(file, library->records[i], nullptr, 0);
  if (library->trailer) std::fputs(library->trailer, file);
  if (!CloseWritten(file)) {
    std::remove(temp);
    return 0;
  }
  return ReplaceFileAtomically(temp, path);
}
