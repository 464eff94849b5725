// String, engineering-number, counted-string and path helpers shared by the whole editor.
// Character classes are ASCII and numbers use the C locale, whatever locale the process runs in.
#include "core/strings.h"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/documents.h"
#include "platform/files.h"
#include "platform/wintext.h"

namespace {

// Supplies the editor with helpers for text, numbers, strings stored in files, and paths. Number
// reading and writing both go through CLocale, a cached locale that keeps the decimal point a dot,
// and the path functions take a path apart with SplitPath and mostly put it together again with
// JoinPath. Some functions change the caller's text in place, so constants must not be passed to
// them. DuplicateString, and SplitString with a width below 1, hand out malloc memory that the
// caller has to free, for which FreeStringArray serves the second case.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
// Changes only a to z, so the bytes of a multi-byte character pass through unaltered.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Created at the first call and kept for the whole run. It is null when newlocale fails, and both
// callers then work in the locale of the process.
locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

double ParseDoubleC(const char* text) {
  locale_t c = CLocale();
  if (c == static_cast<locale_t>(0)) return std::strtod(text, nullptr);
  return strtod_l(text, nullptr, c);
}

// snprintf in the C locale (the decimal point must be '.').
void FormatDoubleC(char* out, size_t size, const char* format, int digits, double value, const char* suffix) {
  // uselocale switches the calling thread only, and the former locale is put back before
  // returning, so other formatting is not affected.
  locale_t c = CLocale();
  locale_t previous = static_cast<locale_t>(0);
  if (c != static_cast<locale_t>(0)) previous = uselocale(c);
  // The format has to match this choice: with digits below 0 it takes a value and a suffix,
  // otherwise a precision comes first, as in %-.*G%s.
  if (digits < 0)
    std::snprintf(out, size, format, value, suffix);
  else
    std::snprintf(out, size, format, digits, value, suffix);
  if (c != static_cast<locale_t>(0)) uselocale(previous);
}

}  // namespace

// Returns 1 when the whole text fitted, 0 when it was cut or could not be formatted.
int FormatText(char* out, size_t size, const char* format, ...) {
  if (out == nullptr || size == 0) return 0;
  va_list args, again;
  va_start(args, format);
  // The first vsnprintf uses up args, so the second pass needs a copy of its own.
  va_copy(again, args);
  const int n = std::vsnprintf(out, size, format, args);
  va_end(args);
  // n does not count the terminator: with size 8, a text of 7 characters fits and one of 8 is cut.
  if (n < 0 || static_cast<size_t>(n) < size) {
    va_end(again);
    return n >= 0 ? 1 : 0;
  }
  // Cut: the whole text again, then as much of it as fits between characters.
  std::string whole(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(whole.data(), whole.size(), format, again);
  va_end(again);
  whole.resize(static_cast<size_t>(n));
  plat::text::CopyBounded(out, size, whole);
  return 0;
}

// A null text gives an empty string, so out can be read afterwards whenever size is above 0.
void CopyText(char* out, const char* text, size_t size) {
  if (out == nullptr || size == 0) return;
  if (text == nullptr) {
    out[0] = '\0';
    return;
  }
  // A text too long is cut between characters: a character of several bytes goes whole or not at all.
  plat::text::CopyBounded(out, size, text);
}

// The caller owns the copy and releases it with free. Null comes back for a null text and when
// memory runs out.
char* DuplicateString(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

void TrimLeadingBlanks(char* text) {
  if (text == nullptr) return;
  size_t skip = 0;
  while (text[skip] == ' ') ++skip;
  // Source and target overlap, which memmove allows and memcpy does not; the extra 1 moves the
  // terminator along.
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void DeleteLeadingChars(char* text, int n) {
  if (text == nullptr || n <= 0) return;
  size_t length = std::strlen(text);
  // Asking for more characters than there are changes nothing, while n equal to the length leaves
  // an empty string.
  if (length == 0 || static_cast<size_t>(n) > length) return;
  std::memmove(text, text + n, length - static_cast<size_t>(n) + 1);
}

// Ends a fixed-width field after its last non-blank character and returns the new length: "AB  "
// with n = 4 becomes "AB" and gives 2. When the last of the n characters is not blank the
// terminator goes to field[n], so the buffer needs n + 1 bytes.
int TrimFieldRight(char* field, int n) {
  if (field == nullptr) return 0;
  for (int i = n - 1; i >= 0; --i) {
    if (field[i] == '\0') return i;
    if (field[i] != ' ') {
      field[i + 1] = '\0';
      return i + 1;
    }
  }
  field[0] = '\0';
  return 0;
}

// The result is the new length, or -1 without a newline. A carriage return before it stays:
// "AB\r\n" gives 3 here, and CutAtCarriageReturn then gives 2.
int CutAtNewline(char* text) {
  if (text == nullptr) return -1;
  char* p = std::strchr(text, '\n');
  if (p == nullptr) return -1;
  *p = '\0';
  return static_cast<int>(p - text);
}

int CutAtCarriageReturn(char* text) {
  if (text == nullptr) return -1;
  char* p = std::strchr(text, '\r');
  if (p == nullptr) return -1;
  *p = '\0';
  return static_cast<int>(p - text);
}

// Both ends are zero-based and included: "C12A" with 1 and 2 gives "12". A size of 0 means no
// limit, so out must then be large enough. out must not be the buffer of text, because it is
// emptied first.
void CopySubstring(char* out, const char* text, int first, int last, size_t size) {
  if (out == nullptr) return;
  out[0] = '\0';
  if (text == nullptr || first < 0 || last < first) return;
  size_t length = std::strlen(text);
  if (static_cast<size_t>(first) > length) return;
  size_t k = 0;
  for (size_t i = static_cast<size_t>(first); i <= static_cast<size_t>(last) && i < length; ++i) {
    // Keeps one byte for the terminator: size 3 stores two characters.
    if (size != 0 && k + 1 >= size) break;
    out[k++] = text[i];
  }
  out[k] = '\0';
}

// A position outside the text is moved to its nearer end. With a size, the piece is shortened and
// the text's own tail is kept: "wxyz" put into "ABCD" at 2 with size 8 has room for 3 and gives
// "ABwxyCD". A size of 0 switches the check off.
void InsertString(const char* piece, char* text, int position, size_t size) {
  if (piece == nullptr || text == nullptr) return;
  size_t length = std::strlen(text);
  size_t at = position < 0 ? 0 : static_cast<size_t>(position);
  if (at > length) at = length;
  size_t add = std::strlen(piece);
  if (size != 0) {
    if (length + 1 > size) return;  // the text does not even fit its own buffer: leave it
    size_t room = size - 1 - length;
    if (add > room) add = room;
  }
  // The tail moves first, with its terminator; copying the piece first would overwrite it.
  std::memmove(text + at + add, text + at, length - at + 1);
  std::memcpy(text + at, piece, add);
}

// strtok_r writes terminators into text and treats a run of delimiters as one, so "a,,b" split at
// the comma gives two pieces. With a width of 1 or more, each entry must already point to a buffer
// of that many bytes.
int SplitString(char* text, const char* delimiters, char** array, int width, int max) {
  if (text == nullptr || delimiters == nullptr || array == nullptr || max < 1) return 0;
  // Unused entries become null, so FreeStringArray may be called for the full max.
  if (width < 1)
    for (int i = 0; i < max; ++i) array[i] = nullptr;
  int count = 0;
  char* state = nullptr;
  for (char* piece = strtok_r(text, delimiters, &state); piece != nullptr && count < max;
       piece = strtok_r(nullptr, delimiters, &state)) {
    if (width < 1)
      array[count] = DuplicateString(piece);
    else
      CopyText(array[count], piece, static_cast<size_t>(width));
    ++count;
  }
  return count;
}

void FreeStringArray(char** array, int n) {
  if (array == nullptr) return;
  for (int i = 0; i < n; ++i) {
    if (array[i] != nullptr) {
      std::free(array[i]);
      // Cleared so that a second call does not free the same block again.
      array[i] = nullptr;
    }
  }
}

// Takes the first run of digits, wherever it stands within the first 31 characters: "R12A3" gives
// 12. The result tells whether digits were found, which sets a real 0 apart from none.
int GetTrailingNumber(const char* name, int* out) {
  if (out != nullptr) *out = 0;
  if (name == nullptr) return 0;
  int i = 0;
  while (i < 31 && name[i] != '\0' && !IsDigit(name[i])) ++i;
  if (i >= 31 || !IsDigit(name[i])) return 0;
  long long value = 0;
  while (i < 31 && IsDigit(name[i])) {
    // Digits stop being added once the value has reached 1000000000, so it keeps at most ten
    // digits and cannot overflow long long; the clamp below then brings it into the range of int.
    if (value < 1000000000LL) value = value * 10 + (name[i] - '0');  // saturates instead of wrapping
    ++i;
  }
  if (value > 2147483647LL) value = 2147483647LL;
  if (out != nullptr) *out = static_cast<int>(value);
  return 1;
}

// Words count from 1, and out serves as scratch space for the words passed over. The result is the
// length stored, 0 when nothing is found.
int GetLineWord(const char* line, int n, char* out, int size) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  if (line == nullptr || n < 1) return 0;
  if (size < 0) size = 0;
  size_t pos = 0;
  for (int word = 1; word <= n; ++word) {
    int length = 0;
    out[0] = '\0';
    while (line[pos] == ' ') ++pos;
    if (line[pos] == '\0' || line[pos] == '\n') return 0;
    bool quoted = false;
    for (;;) {
      char c = line[pos];
      if (c == '\0' || c == '\n') {
        out[length] = '\0';
        return length;  // the line ends inside this word: it is the last one
      }
      // A quote may also open inside a word, and blanks then belong to it: ab"c d"e gives the word
      // abc d, followed by the word e.
      if (c == '"') {
        ++pos;
        if (quoted) break;  // the closing quote ends the word
        quoted = true;
        continue;
      }
      if (c == ' ' && !quoted) break;
      // Up to size characters are stored and the terminator follows them, so out needs size + 1
      // bytes. The rest of a longer word is skipped.
      if (length < size) out[length++] = c;
      ++pos;
    }
    out[length] = '\0';
    if (word == n) return length;
  }
  return 0;
}

// Returns how many characters of the trimmed text were used, or -1 when no number starts it. The
// text is changed for the caller too: leading blanks go and letters become capitals. "2.2k" gives
// 2200 and returns 4; with scale 0 it gives 2.2 and returns 3.
int ParseEngineeringNumber(char* text, double* out, int scale) {
  double ignored = 0;
  if (out == nullptr) out = &ignored;
  *out = 0;
  if (text == nullptr) return -1;
  TrimLeadingBlanks(text);
  if (std::strcmp(text, "*") == 0) {
    *out = UNSET_VALUE;
    return 1;
  }
  for (char* p = text; *p != '\0'; ++p) *p = UpperAscii(*p);

  // Takes every character a number may contain, then gives back trailing ones that cannot end it:
  // in "1E" the E is returned and 1 remains.
  int n = 0;
  while (text[n] != '\0' && std::strchr("0123456789+-.E", text[n]) != nullptr) ++n;
  while (n > 0 && !IsDigit(text[n - 1]) && text[n - 1] != '.') --n;
  if (n == 0) return -1;
  // number holds 64 characters and a terminator.
  if (n > 64) n = 64;

  char number[65];
  std::memcpy(number, text, static_cast<size_t>(n));
  number[n] = '\0';
  double value = ParseDoubleC(number);
  *out = value;
  if (value == 0 || scale == 0 || text[n] == '\0') return n;

  const char* rest = text + n;
  // A word "stands there" when its first occurrence in the text is right after the number.
  auto standsThere = [&](const char* word) { return std::strstr(text, word) == rest; };
  switch (*rest) {
    case 'T': *out = value * 1e12; return n + 1;
    case 'G': *out = value * 1e9; return n + 1;
    case 'K': *out = value * 1e3; return n + 1;
    case 'U': *out = value * 1e-6; return n + 1;
    case 'N': *out = value * 1e-9; return n + 1;
    case 'P': *out = value * 1e-12; return n + 1;
    case 'F': *out = value * 1e-15; return n + 1;
    case '%': *out = value * 0.01; return n + 1;
    // The longer words are tried before the bare M, which means milli: "3MEG" is 3e6, "3MIL" is
    // 7.62e-5 (thousandths of an inch in metres) and "3M" is 0.003.
    case 'M':
      if (standsThere("MEG")) {
        *out = value * 1e6;
        return n + 3;
      }
      if (standsThere("MIL")) {
        *out = value * 2.54e-5;
        return n + 3;
      }
      if (standsThere("MHZ")) {
        *out = value * 1e6;
        return n + 3;
      }
      *out = value * 1e-3;
      return n + 1;
    case 'R':
      if (standsThere("RMS")) {
        *out = value * std::sqrt(2.0);
        return n + 3;
      }
      return n;
    // An effective value becomes the peak of a sine: "10VRMS" gives about 14.14 and returns 6. A
    // plain "10V" stays 10 and returns 2, so the unit is not counted as used.
    case 'V':
      if (standsThere("VRMS")) {
        *out = value * std::sqrt(2.0);
        return n + 4;
      }
      return n;
    default: return n;
  }
}

void FormatEngineeringNumber(double value, int digits, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  // Mirrors ParseEngineeringNumber, which reads "*" back as UNSET_VALUE.
  if (value == UNSET_VALUE) {
    CopyText(out, "*", size);
    return;
  }
  if (value == 0) {
    CopyText(out, "0", size);
    return;
  }
  // Must precede the logarithm below, whose result for infinity or NaN cannot be converted to int.
  if (!std::isfinite(value)) {
    FormatDoubleC(out, size, "%-G%s", -1, value, "");
    return;
  }
  double magnitude = std::fabs(value);
  if (magnitude < 1e-300) {
    CopyText(out, "=0", size);
    return;
  }
  // Rounds the exponent down to a multiple of 3. For 4700 the logarithm is 3.67, so e is 3 and the
  // text is 4.7K; for 0.00022 it is -3.66, so e is -6 and the text is 220u.
  int e = 3 * static_cast<int>(std::floor(std::log10(magnitude) / 3.0));
  const char* suffix = nullptr;
  switch (e) {
    case -15: suffix = "f"; break;
    case -12: suffix = "p"; break;
    case -9: suffix = "n"; break;
    case -6: suffix = "u"; break;
    case -3: suffix = "m"; break;
    case 3: suffix = "K"; break;
    case 6: suffix = "MEG"; break;
    case 9: suffix = "G"; break;
    case 12: suffix = "T"; break;
    default: break;
  }
  // Without a suffix, as for 47 or 1e15, the value is printed unscaled.
  double shown = suffix != nullptr ? value / std::pow(10.0, e) : value;
  if (suffix == nullptr) suffix = "";
  FormatDoubleC(out, size, digits < 0 ? "%-G%s" : "%-.*G%s", digits, shown, suffix);
}

int ReadCountedString(FILE* file, char* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (file == nullptr) return -1;
  unsigned char bytes[2];
  if (std::fread(bytes, 1, 2, file) != 2) return -1;
  // The count is 16 bits, low byte first, and is read as signed. Zero and negative counts are
  // returned as they are, with an empty buffer and no further reading.
  int length = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
  if (length <= 0) return length;
  if (buffer == nullptr || length + 1 > size) return 0;
  // The stored text has its own terminator, so a count of 5 is followed by 6 bytes.
  if (std::fread(buffer, 1, static_cast<size_t>(length) + 1, file) != static_cast<size_t>(length) + 1) {
    buffer[0] = '\0';
    return -1;
  }
  buffer[length] = '\0';
  return length;
}

// "ABC" is written as 3, 0, the three letters and a zero byte. An empty or null text is the two
// count bytes alone, which is where ReadCountedString stops for a count of 0.
int WriteCountedString(FILE* file, const char* text) {
  if (file == nullptr) return 0;
  size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > 32767) return 0;  // the 16-bit length field cannot hold it
  unsigned char bytes[2] = {static_cast<unsigned char>(length & 0xff), static_cast<unsigned char>((length >> 8) & 0xff)};
  if (std::fwrite(bytes, 1, 2, file) != 2) return 0;
  if (length > 0 && std::fwrite(text, 1, length + 1, file) != length + 1) return 0;
  return 1;
}

// The folder keeps its final separator and the extension its dot, so joining the parts gives the
// path back unless one was cut to its field. "C:\work\amp.v2.sch" gives "C:", "\work\", "amp.v2"
// and ".sch".
void SplitPath(const char* path, PathParts* parts) {
  if (parts == nullptr) return;
  parts->drive[0] = parts->folder[0] = parts->name[0] = parts->extension[0] = '\0';
  if (path == nullptr) return;
  const char* p = path;
  if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') {
    parts->drive[0] = p[0];
    parts->drive[1] = ':';
    parts->drive[2] = '\0';
    p += 2;
  }
  const char* lastSeparator = nullptr;
  for (const char* q = p; *q != '\0'; ++q)
    if (IsSeparator(*q)) lastSeparator = q;
  const char* file = p;
  if (lastSeparator != nullptr) {
    size_t n = static_cast<size_t>(lastSeparator - p) + 1;
    if (n >= sizeof parts->folder) n = sizeof parts->folder - 1;
    std::memcpy(parts->folder, p, n);
    parts->folder[n] = '\0';
    file = lastSeparator + 1;
  }
  // Searched only after the last separator, so the dot in "lib.old/part" does not start an
  // extension.
  const char* dot = std::strrchr(file, '.');
  size_t nameLength = dot != nullptr ? static_cast<size_t>(dot - file) : std::strlen(file);
  if (nameLength >= sizeof parts->name) nameLength = sizeof parts->name - 1;
  std::memcpy(parts->name, file, nameLength);
  parts->name[nameLength] = '\0';
  if (dot != nullptr) CopyText(parts->extension, dot, sizeof parts->extension);
}

// Both kinds of slash are equal and case matters only outside a to z. A null path sorts before any
// other, and two null paths are equal.
int ComparePathsNoCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  for (;; ++a, ++b) {
    char x = IsSeparator(*a) ? '/' : UpperAscii(*a);
    char y = IsSeparator(*b) ? '/' : UpperAscii(*b);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    if (x == '\0') return 0;
  }
}

namespace {

// Adds no separator, since the folder part brings its own. The parts must not lie in out; the
// callers pass copies from SplitPath because out is the path itself.
void JoinPath(char* out, size_t size, const char* drive, const char* folder, const char* name, const char* dot,
              const char* extension) {
  std::snprintf(out, size, "%s%s%s%s%s", drive, folder, name, dot, extension);
}

}  // namespace

// The dot may be left out: "out.net" becomes "out.cir" with either "cir" or ".cir". An empty or
// null extension removes the old one.
void ReplaceFileExtension(char* path, const char* extension, size_t size) {
  if (path == nullptr || size == 0) return;
  if (extension == nullptr) extension = "";
  PathParts parts;
  SplitPath(path, &parts);
  const char* dot = (extension[0] != '\0' && extension[0] != '.') ? "." : "";
  JoinPath(path, size, parts.drive, parts.folder, parts.name, dot, extension);
}

// Folder and extension stay: "a/b.sch" with "c" becomes "a/c.sch", so name is given without an
// extension.
void ReplaceFileName(char* path, const char* name, size_t size) {
  if (path == nullptr || size == 0) return;
  PathParts parts;
  SplitPath(path, &parts);
  JoinPath(path, size, parts.drive, parts.folder, name != nullptr ? name : "", "", parts.extension);
}

int GetFileBaseName(const char* path, char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  PathParts parts;
  SplitPath(path, &parts);
  CopyText(out, parts.name, size);
  return static_cast<int>(std::strlen(out));
}

// Shortens only paths directly in the document's folder: with the document in /work, "/work/a.lib"
// gives "a.lib" and 1, while "/work/sub/a.lib" is copied whole and gives 0.
int MakePathRelativeToDocument(const char* path, char* out, size_t size) {
  if (path == nullptr || path[0] == '\0' || out == nullptr || size == 0) return 0;
  PathParts parts;
  SplitPath(path, &parts);
  char folder[sizeof parts.drive + sizeof parts.folder];
  std::snprintf(folder, sizeof folder, "%s%s", parts.drive, parts.folder);
  char documentFolder[sizeof gDocumentFolder + 1];
  CopyText(documentFolder, gDocumentFolder, sizeof documentFolder);
  size_t n = std::strlen(documentFolder);
  // The folder from SplitPath ends in a separator, so this one needs it as well to compare equal.
  // The extra byte of documentFolder is for this slash.
  if (n > 0 && !IsSeparator(documentFolder[n - 1])) {
    documentFolder[n] = '/';
    documentFolder[n + 1] = '\0';
  }
  if (ComparePathsNoCase(folder, documentFolder) == 0) {
    std::snprintf(out, size, "%s%s", parts.name, parts.extension);
    return 1;
  }
  CopyText(out, path, size);
  return 0;
}

int ExpandCopyFile(const char* source, const char* target) {
  if (source == nullptr || target == nullptr) return 0;
  OFSTRUCT info{};
  int from = LZOpenFile(source, &info, OF_READ);
  if (from < 0) return 0;
  OFSTRUCT targetInfo{};
  int to = LZOpenFile(target, &targetInfo, OF_CREATE);
  if (to < 0) {
    LZClose(from);
    return 0;
  }
  // LZCopy expands a compressed source and copies any other file as it is; a negative result is an
  // error.
  LONG copied = LZCopy(from, to);
  LZClose(from);
  LZClose(to);
  return copied < 0 ? 0 : 1;  // a copy that broke off is not reported as done
}

// A file that cannot be opened or measured counts as not empty, so 1 means a file that exists with
// length 0.
int IsFileEmpty(const char* path) {
  if (path == nullptr) return 0;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  int empty = 0;
  if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0) empty = 1;
  std::fclose(file);
  return empty;
}
