// Tag-line tokenizer and error bookkeeping of the tagged-text schematic file.
#include "core/tagfile.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/strings.h"

// Turns the lines of an open schematic file into typed slots and writes lines back to the same
// stream. ReadTagLine pulls a line into gReaderState.line and passes it to SplitTagLine, which
// fills gTagSlots, gTagSlotCount and, for quoted text, gTagText. The next split overwrites these
// globals, so a caller must take its values first. BeginSchematicReader resets the counters that
// the error functions use, but gSchematicFile has to be opened elsewhere. Numbers are read and
// written in the C locale, so the decimal point stays a dot whatever the user's settings.
TagSlot gTagSlots[TAG_SLOT_COUNT];
int gTagSlotCount = 0;
char gTagText[TAG_TEXT_SIZE];
FILE* gSchematicFile = nullptr;
SchematicReaderState gReaderState = {};

namespace {

// Created on the first call and kept for the whole run. newlocale can fail and give 0, so users of
// this handle test it and then work in the current locale.
locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Scratch copy of the line being split.
char gSplitBuffer[TAG_LINE_SIZE];

// Stops at the first non-digit: "12ab" gives 12, and a token without leading digits gives 0.
int ParseIntegerToken(const char* token) {
  const char* p = token;
  while (*p == ' ' || *p == '\t') p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    // Held at 2147483648, one above INT_MAX, so long digit runs cannot overflow while a negated
    // value can still reach INT_MIN exactly.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int>(value);
}

// '>' is absent because SplitTagLine has already cut the closing one; an inner '>' stays part of
// its token.
bool IsDelimiter(char c) { return c == '<' || c == ',' || c == ' ' || c == '='; }

// Reads one line of at most size - 1 characters; the rest of a longer line is the next line.
// Returns false at the end of the file.
bool ReadPhysicalLine(char* buffer, int size) {
  buffer[0] = '\0';
  if (gSchematicFile == nullptr) return false;
  if (std::fgets(buffer, size, gSchematicFile) == nullptr) return false;
  // A piece of an overlong line counts as a line of its own here.
  gReaderState.lineNumber++;
  size_t n = std::strlen(buffer);
  if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = '\0';
  if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = '\0';
  return true;
}

void ClearSlot(TagSlot& slot) {
  slot.kind = TAG_WORD;
  slot.ivalue = 0;
  slot.fvalue = 0.0;
  slot.word[0] = '\0';
}

}  // namespace

double ParseDoubleC(const char* text) {
  if (text == nullptr) return 0.0;
  locale_t c = CLocale();
  double value = c != static_cast<locale_t>(0) ? strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
  return value;
}

namespace {

// uselocale changes the locale of the calling thread only, and the previous one is put back before
// returning.
void FormatC(char* out, int size, const char* format, int digits, double value) {
  locale_t c = CLocale();
  locale_t previous = static_cast<locale_t>(0);
  if (c != static_cast<locale_t>(0)) previous = uselocale(c);
  std::snprintf(out, static_cast<size_t>(size), format, digits, value);
  if (c != static_cast<locale_t>(0)) uselocale(previous);
}

}  // namespace

// Adds digits until the text reads back equal: 0.1 stops at 6 digits, 0.1 + 0.2 needs 17
// (0.30000000000000004). A NaN never compares equal and simply keeps the last attempt.
void FormatDouble(char* out, int size, double value) {
  for (int digits = 6; digits <= 17; digits++) {
    FormatC(out, size, "%.*g", digits, value);
    if (ParseDoubleC(out) == value) return;
  }
}

// The comparison is made after narrowing to float, so 0.1f is written as 0.1 and not with the
// extra digits of its double value.
void FormatFloat(char* out, int size, float value) {
  for (int digits = 6; digits <= 9; digits++) {
    FormatC(out, size, "%.*g", digits, static_cast<double>(value));
    if (static_cast<float>(ParseDoubleC(out)) == value) return;
  }
}

void BeginSchematicReader(const char* path) {
  CopyText(gReaderState.path, path != nullptr ? path : "", sizeof gReaderState.path);
  gReaderState.lineNumber = 0;
  gReaderState.line[0] = '\0';
  gReaderState.unknownTagCount = 0;
  gReaderState.unknownTagLine = 0;
  gReaderState.invalidDataCount = 0;
  gReaderState.lineErrorCode = 0;
  gReaderState.lineErrorLine = -1;
  gReaderState.lastReportedCode = -1;
  gReaderState.boxesShown = 0;
}

// Example: <P value2=10,20> gives slot 0 the word P, slot 1 kind 2 with 10, and slot 2 kind
// TAG_INTEGER with 20.
int SplitTagLine(const char* text, int minSlots) {
  gTagSlotCount = 0;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') n--;
  // A line that is no tag line returns 0 even when minSlots is positive, so callers have to look
  // at gTagSlotCount.
  if (n < 3 || text[0] != '<') return 0;
  // Cut at the last '>'.
  size_t cut = n;
  // Searching from the end lets a quoted text contain '>'. Without any '>' the whole line is kept.
  for (size_t i = n; i > 0; i--) {
    if (text[i - 1] == '>') {
      cut = i - 1;
      break;
    }
  }
  if (cut >= sizeof gSplitBuffer) cut = sizeof gSplitBuffer - 1;
  std::memcpy(gSplitBuffer, text, cut);
  gSplitBuffer[cut] = '\0';
  const char* firstQuote = std::strchr(gSplitBuffer, '"');
  const char* lastQuote = std::strrchr(gSplitBuffer, '"');

  // Token boundaries are found on the fly so that the quoted text can be taken from the cut line.
  const char* p = gSplitBuffer;
  auto nextToken = [&p](char* out, size_t size) -> bool {
    while (*p != '\0' && IsDelimiter(*p)) p++;
    if (*p == '\0') return false;
    size_t len = 0;
    while (*p != '\0' && !IsDelimiter(*p)) {
      // An overlong token is shortened but still consumed to its end, so its tail does not become
      // another token.
      if (len + 1 < size) out[len++] = *p;
      p++;
    }
    out[len] = '\0';
    return true;
  };

  char token[TAG_WORD_SIZE * 4];
  bool invalid = false;
  bool first = true;
  while (gTagSlotCount < TAG_SLOT_COUNT && nextToken(token, sizeof token)) {
    TagSlot& slot = gTagSlots[gTagSlotCount];
    ClearSlot(slot);
    if (first) {
      CopyText(slot.word, token, sizeof slot.word);
      gTagSlotCount++;
      first = false;
      continue;
    }
    // After the tag, a token starting with "value" must be value or value2 to value6; value7 makes
    // the whole line invalid.
    if (std::strncmp(token, "value", 5) == 0) {
      int group = 0;
      if (token[5] == '\0') {
        group = 1;
      } else if (token[5] >= '2' && token[5] <= '6' && token[6] == '\0') {
        group = token[5] - '0';
      } else {
        invalid = true;
        break;
      }
      const int firstSlot = gTagSlotCount;
      for (int k = 0; k < group; k++) {
        char number[TAG_WORD_SIZE * 4];
        if (!nextToken(number, sizeof number)) {
          invalid = true;
          break;
        }
        // Once the slots are full, the rest of the group is still read but dropped.
        if (gTagSlotCount < TAG_SLOT_COUNT) {
          TagSlot& target = gTagSlots[gTagSlotCount];
          ClearSlot(target);
          target.kind = TAG_INTEGER;
          target.ivalue = ParseIntegerToken(number);
          gTagSlotCount++;
        }
      }
      if (invalid) break;
      // The group size replaces the kind of the first member only, which is how a reader finds
      // where a group starts and how long it is.
      if (group >= 2 && firstSlot < TAG_SLOT_COUNT) gTagSlots[firstSlot].kind = group;
      continue;
    }
    if (std::strcmp(token, "fvalue") == 0) {
      char number[TAG_WORD_SIZE * 4];
      if (!nextToken(number, sizeof number)) {
        invalid = true;
        break;
      }
      slot.kind = TAG_FLOAT;
      slot.fvalue = ParseDoubleC(number);
      gTagSlotCount++;
      continue;
    }
    if (std::strcmp(token, "text") == 0) {
      // The quoted text spans the first to the last quote of the line and ends the split, so
      // nothing after it becomes a slot.
      if (firstQuote != nullptr) {
        const char* begin = firstQuote + 1;
        const char* end = lastQuote > firstQuote ? lastQuote : gSplitBuffer + std::strlen(gSplitBuffer);
        size_t len = static_cast<size_t>(end - begin);
        if (len >= sizeof gTagText) len = sizeof gTagText - 1;
        std::memcpy(gTagText, begin, len);
        gTagText[len] = '\0';
        slot.kind = TAG_TEXT;
        gTagSlotCount++;
        break;
      }
      char word[TAG_WORD_SIZE * 4];
      // "text=" with nothing behind it adds no slot and is not an error by itself.
      if (!nextToken(word, sizeof word)) break;
      CopyText(slot.word, word, sizeof slot.word);
      gTagSlotCount++;
      continue;
    }
    CopyText(slot.word, token, sizeof slot.word);
    gTagSlotCount++;
  }
  if (invalid) {
    gTagSlotCount = 0;
    ShowErrorMessage(0, "Invalid data field found in line %d\nreading schematic file:\n%s", gReaderState.lineNumber,
                     gReaderState.path);
    return 1;
  }
  if (minSlots > 0 && gTagSlotCount < minSlots) return 3;
  return 0;
}

int ReadTagLine(int minSlots) {
  gTagSlotCount = 0;
  if (!ReadPhysicalLine(gReaderState.line, sizeof gReaderState.line)) return -1;
  if (minSlots == -1) return 0;
  // The first line of a file is left unsplit in gReaderState.line, with no slots, whatever
  // minSlots asks.
  if (gReaderState.lineNumber == 1) return 0;
  return SplitTagLine(gReaderState.line, minSlots);
}

int ReadRawLine(char* buffer, int size) {
  if (size <= 0) return -1;
  if (size > static_cast<int>(sizeof gReaderState.line)) size = sizeof gReaderState.line;
  // Reading with the caller's size leaves the rest of a longer line in the stream for the next
  // call.
  if (!ReadPhysicalLine(gReaderState.line, size)) {
    buffer[0] = '\0';
    return -1;
  }
  CopyText(buffer, gReaderState.line, static_cast<size_t>(size));
  return 0;
}

void SetLineErrorCode(int code) {
  // Code 0 resets the count only; the recorded code and its line remain.
  if (code == 0) {
    gReaderState.invalidDataCount = 0;
    return;
  }
  gReaderState.invalidDataCount++;
  gReaderState.lineErrorCode = code;
  gReaderState.lineErrorLine = gReaderState.lineNumber;
}

// A code recorded by SetLineErrorCode takes precedence over the argument. Mode 0 reports each
// time, mode 1 skips a repeat of the code shown last, and other modes show nothing.
void ReportReadError(const char* message, int code, int mode) {
  if (gReaderState.boxesShown >= MAX_READ_ERROR_BOXES) return;
  const int shown = gReaderState.lineErrorCode != 0 ? gReaderState.lineErrorCode : code;
  if (mode == 1 && shown == gReaderState.lastReportedCode) return;
  if (mode != 0 && mode != 1) return;
  ShowWarningMessage("%s\n\nCode %d - reading schematic file:\n%s\nLine number %d", message, shown,
                     gReaderState.path, gReaderState.lineErrorCode != 0 ? gReaderState.lineErrorLine : -1);
  gReaderState.boxesShown++;
  gReaderState.lastReportedCode = shown;
}

void CountUnknownTag() {
  gReaderState.unknownTagCount++;
  gReaderState.unknownTagLine = gReaderState.lineNumber;
}

const char* CurrentTag() { return gTagSlotCount > 0 ? gTagSlots[0].word : ""; }

bool TagIs(const char* name) { return gTagSlotCount > 0 && std::strcmp(gTagSlots[0].word, name) == 0; }

int PutLine(const char* format, ...) {
  if (gSchematicFile == nullptr) return 1;
  locale_t c = CLocale();
  locale_t previous = static_cast<locale_t>(0);
  if (c != static_cast<locale_t>(0)) previous = uselocale(c);
  va_list args;
  va_start(args, format);
  int written = std::vfprintf(gSchematicFile, format, args);
  va_end(args);
  if (c != static_cast<locale_t>(0)) uselocale(previous);
  if (written < 0) return 1;
  if (std::fputs("\r\n", gSchematicFile) == EOF) return 1;
  // The stream's error flag is sticky, so after one failed write later calls also return 1 until
  // it is cleared.
  return std::ferror(gSchematicFile) ? 1 : 0;
}

bool IsPlainWord(const char* text) {
  if (text == nullptr || text[0] == '\0') return false;
  for (const char* p = text; *p != '\0'; p++) {
    if (IsDelimiter(*p) || *p == '"' || *p == '>' || *p == '\t' || *p == '\r' || *p == '\n') return false;
  }
  // A slot's word holds 63 characters plus the terminator; longer text has to be quoted to read
  // back whole.
  return std::strlen(text) < TAG_WORD_SIZE;
}

int PutWordLine(const char* tag, const char* text) {
  if (IsPlainWord(text)) return PutLine("<%s text=%s>", tag, text);
  return PutTextLine(tag, text);
}

int PutTextLine(const char* tag, const char* text) { return PutLine("<%s text=\"%s\">", tag, text != nullptr ? text : ""); }
