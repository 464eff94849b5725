#include "viewer/text.h"

#include "platform/wintext.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <string>
#include <unistd.h>

#include "viewer/messages.h"


namespace wv {

char* DuplicateString(const char* text) {
  if (!text) return nullptr;
  std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(AllocateMemory(n, 0));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void CopySubstring(char* out, const char* text, int first, int last) {
  int k = 0;
  if (first < 0) first = 0;
  int len = static_cast<int>(std::strlen(text));
  for (int i = first; i <= last && i < len; ++i) out[k++] = text[i];
  out[k] = '\0';
}

void DeleteLeadingChars(char* text, int n) {
  int len = static_cast<int>(std::strlen(text));
  if (n <= 0 || n > len) return;
  std::memmove(text, text + n, static_cast<std::size_t>(len - n + 1));
}

void TrimLeadingBlanks(char* text) {
  int i = 0;
  while (text[i] == ' ') ++i;
  if (i) std::memmove(text, text + i, std::strlen(text + i) + 1);
}

int CutAtNewline(char* text) {
  char* p = std::strchr(text, '\n');
  if (!p) return -1;
  *p = '\0';
  return static_cast<int>(p - text);
}

int CutAtCarriageReturn(char* text) {
  char* p = std::strchr(text, '\r');
  if (!p) return -1;
  *p = '\0';
  return static_cast<int>(p - text);
}

// Returns the index of the last character kept, not the length: "ab  " gives 1, and both "a" and
// an empty text give 0.
int TrimStringRight(char* text) {
  int len = static_cast<int>(std::strlen(text));
  while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\t')) --len;
  text[len] = '\0';
  return len > 0 ? len - 1 : 0;
}

int CopyText(char* out, std::size_t size, const char* text) {
  if (!out || size == 0) return 0;
  if (!text) text = "";
  // A text too long is cut between characters: a character of several bytes goes whole or not at all.
  return static_cast<int>(plat::text::CopyBounded(out, size, text));
}

bool EqualNoCase(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  if (!text || !prefix) return false;
  for (; *prefix; ++text, ++prefix)
    if (!*text || std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

bool StartsWith(const char* text, const char* prefix) {
  return text && prefix && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void UpperCase(char* text) {
  for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

namespace {

// Length of the plain number at the start of text (sign, digits, point, exponent); 0 when none.
int ScanNumber(const char* t) {
  int i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  int digits = 0;
  while (std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++digits; }
  if (t[i] == '.') {
    ++i;
    while (std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++digits; }
  }
  if (digits == 0) return 0;
  if (t[i] == 'E' || t[i] == 'e') {
    // The exponent is tried with a separate index and taken only when a digit follows, so "2E"
    // uses one character and leaves the E.
    int j = i + 1;
    if (t[j] == '+' || t[j] == '-') ++j;
    if (std::isdigit(static_cast<unsigned char>(t[j]))) {
      while (std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
      i = j;
    }
  }
  return i;
}

bool ToDouble(const char* t, int n, double* value) {
  const char* begin = t;
  if (*begin == '+') { ++begin; --n; }
  auto r = std::from_chars(begin, begin + n, *value);
  if (r.ec == std::errc::result_out_of_range) {
    // Keep the magnitude's direction the way strtod would.
    *value = std::strtod(std::string(begin, static_cast<std::size_t>(n)).c_str(), nullptr);
    return true;
  }
  return r.ec == std::errc() && r.ptr == begin + n;
}

struct Suffix { const char* text; double scale; };
// The first match wins, so MEG, MIL and MHZ must stand before M; otherwise 2MEG would be read as
// 2e-3. Entries are upper case because the parser upper-cases the text first.
constexpr Suffix kSuffixes[] = {{"MEG", 1e6}, {"MIL", 2.54e-5}, {"MHZ", 1e6}, {"VRMS", 1.4142135623730951},
                                {"RMS", 1.4142135623730951}, {"F", 1e-15}, {"P", 1e-12}, {"N", 1e-9},
                                {"U", 1e-6}, {"M", 1e-3}, {"K", 1e3}, {"G", 1e9}, {"T", 1e12}, {"%", 0.01}};

}  // namespace

// The count returned is an offset into the text after its leading blanks are gone, and on -1 the
// value is left untouched.
int ParseEngineeringNumber(char* text, double* value, int allowSuffixes) {
  TrimLeadingBlanks(text);
  UpperCase(text);
  if (text[0] == '*' && (text[1] == '\0' || text[1] == ' ')) {
    *value = UNSET_VALUE;
    return 1;
  }
  int n = ScanNumber(text);
  if (n <= 0) return -1;
  double v = 0;
  if (!ToDouble(text, n, &v)) return -1;
  if (allowSuffixes) {
    for (const Suffix& s : kSuffixes) {
      std::size_t k = std::strlen(s.text);
      if (std::strncmp(text + n, s.text, k) == 0) {
        v *= s.scale;
        n += static_cast<int>(k);
        break;
      }
    }
  }
  *value = v;
  return n;
}

bool ReadNumberField(const char* field, double* value, int allowSuffixes) {
  char buf[128];
  // A field too long is refused rather than cut, since its first part could pass for a different
  // number.
  if (std::strlen(field) >= sizeof buf) return false;
  CopyText(buf, sizeof buf, field);
  int n = ParseEngineeringNumber(buf, value, allowSuffixes);
  if (n <= 0) return false;
  if (buf[n] == '\0') return true;
  // With suffixes, a unit may follow the suffix (1.5KOHM, 10UF): letters only.
  if (!allowSuffixes) return false;
  for (const char* p = buf + n; *p; ++p)
    if (!std::isalpha(static_cast<unsigned char>(*p))) return false;
  return true;
}

int ReplaceTabsWithBlanks(char* text) {
  int n = 0;
  for (; *text; ++text)
    if (*text == '\t') { *text = ' '; ++n; }
  return n;
}

char* FindSubstring(const char* needle, const char* text) {
  if (!needle || !text) return nullptr;
  if (!*text) return nullptr;
  return const_cast<char*>(std::strstr(text, needle));
}

char* RemoveSubstring(const char* needle, char* text) {
  char* p = FindSubstring(needle, text);
  if (!p) return nullptr;
  std::size_t k = std::strlen(needle);
  std::memmove(p, p + k, std::strlen(p + k) + 1);
  return text;
}

char* ReplaceSubstring(char* text, std::size_t capacity, const char* oldText, const char* newText) {
  char* p = FindSubstring(oldText, text);
  if (!p) return nullptr;
  std::size_t ko = std::strlen(oldText), kn = std::strlen(newText), len = std::strlen(text);
  if (len - ko + kn + 1 > capacity) return nullptr;  // would not fit: leave the text alone
  // The tail moves before the new text is written, or a longer replacement would overwrite it; the
  // ranges may overlap, hence memmove.
  std::memmove(p + kn, p + ko, std::strlen(p + ko) + 1);
  std::memcpy(p, newText, kn);
  return text;
}

// The field may fill its size bytes with no terminator. The scan stops before the last byte, which
// is given up for the zero when nothing can be trimmed: 64 letters become 63.
int TrimTrailingBlanks(char* field, int size) {
  if (size <= 0) return 0;
  int n = 0;
  while (n < size - 1 && field[n] != '\0') ++n;
  if (n > 0 && field[n - 1] == ' ') {
    while (n > 0 && field[n - 1] == ' ') --n;
    field[n] = '\0';
    return n;
  }
  if (n < size - 1) {  // ended by a zero before the last byte
    field[n] = '\0';
    return n;
  }
  field[size - 1] = '\0';
  return size - 1;
}

// Zeros are written over delimiters in text. With a width of at least 1, out must hold buffers of
// that many bytes and longer tokens are cut; below 1 it receives new copies that the caller owns.
int SplitTokens(char* text, const char* delimiters, char** out, int width, int count) {
  int n = 0;
  char* p = text;
  while (n < count) {
    p += std::strspn(p, delimiters);
    if (!*p) break;
    char* end = p + std::strcspn(p, delimiters);
    // Noted before the zero is written: at the text's own end, end + 1 would lie past the
    // terminator.
    bool last = *end == '\0';
    *end = '\0';
    if (width < 1) {
      out[n] = DuplicateString(p);
    } else {
      CopyText(out[n], static_cast<std::size_t>(width), p);
    }
    ++n;
    if (last) break;
    p = end + 1;
  }
  return n;
}

void FormatEngineeringLabel(double value, int digits, char* out, std::size_t size) {
  if (value == UNSET_VALUE) { CopyText(out, size, "*"); return; }
  if (value == 0) { CopyText(out, size, "0"); return; }
  if (!std::isfinite(value)) { std::snprintf(out, size, "%G", value); return; }
  if (std::fabs(value) < 1e-300) { CopyText(out, size, "=0"); return; }
  double d = std::log10(std::fabs(value));
  int e;
  // Values between 0.001 and 1 are set apart because d / 3 truncates to 0 there, and the
  // correction below applies only to a negative e.
  if (d > -3 && d < 0) {
    e = -3;
  } else {
    // Truncation goes toward zero, so a negative power may need one more step down: 1.2e-13 has d
    // = -12.92, giving -12, then -15, and the label 120f.
    e = 3 * static_cast<int>(std::trunc(d / 3));
    if (e < 0 && d < e) e -= 3;
  }
  const char* suffix = nullptr;
  switch (e) {
    case -15: suffix = "f"; break;
    case -12: suffix = "p"; break;
    case -9: suffix = "n"; break;
    case -6: suffix = "u"; break;
    case -3: suffix = "m"; break;
    case 3: suffix = "K"; break;
    // M is mega here but milli in ParseEngineeringNumber, which takes MEG for mega, so such a
    // label does not read back as the same number.
    case 6: suffix = "M"; break;
    case 9: suffix = "G"; break;
    case 12: suffix = "E12"; break;
    default: break;
  }
  // A power of 0, or one outside -15 to 12, has no suffix and the value is printed unscaled:
  // 3.3e-16 gets -18 and stays 3.3E-16.
  if (!suffix) {
    if (digits < 0) std::snprintf(out, size, "%-G", value);
    else std::snprintf(out, size, "%-.*G", digits, value);
    return;
  }
  double scaled = value / std::pow(10.0, e);
  if (digits < 0) std::snprintf(out, size, "%-G%s", scaled, suffix);
  else std::snprintf(out, size, "%-.*G%s", digits, scaled, suffix);
}

int ReadTextLine(std::FILE* stream, char* buffer, int size) {
  buffer[0] = '\0';
  if (!stream || size < 2) return -1;
  if (!std::fgets(buffer, size, stream)) {
    buffer[0] = '\0';
    return -1;
  }
  CutAtNewline(buffer);
  TrimStringRight(buffer);
  // TrimStringRight gives an index, so the length is measured again. A line longer than size - 1
  // arrives in pieces over several calls.
  return static_cast<int>(std::strlen(buffer));
}

std::size_t ReadDoubles(double* buffer, std::size_t n, std::FILE* stream) {
  if (n == 0 || !stream) return 0;
  return std::fread(buffer, sizeof(double), n, stream) == n ? n : 0;
}

std::size_t WriteDoubles(const double* buffer, std::size_t n, std::FILE* stream) {
  if (n == 0 || !stream) return 0;
  return std::fwrite(buffer, sizeof(double), n, stream) == n ? n : 0;
}

// A record is a four-byte count in the machine's byte order, then the characters and their zero,
// so "title" takes 10 bytes. An empty or null text is the count alone and returns 0, as a failed
// write does.
int WriteFileString(std::FILE* stream, const char* text) {
  std::int32_t n = text ? static_cast<std::int32_t>(std::strlen(text)) : 0;
  if (std::fwrite(&n, 4, 1, stream) != 1) return 0;
  if (n == 0) return 0;
  return std::fwrite(text, 1, static_cast<std::size_t>(n) + 1, stream) == static_cast<std::size_t>(n) + 1 ? 1 : 0;
}

int ReadFileString(std::FILE* stream, char* buffer, int capacity) {
  if (capacity > 0) buffer[0] = '\0';
  std::int32_t n = 0;
  if (std::fread(&n, 4, 1, stream) != 1) return -1;
  if (n <= 0) return n;
  // The count is widened so that adding 1 cannot overflow. The characters stay unread, so the
  // stream then stands inside the record, not at the next one.
  if (static_cast<std::int64_t>(n) + 1 > capacity) return 0;
  if (std::fread(buffer, 1, static_cast<std::size_t>(n) + 1, stream) != static_cast<std::size_t>(n) + 1) {
    buffer[0] = '\0';
    return -1;
  }
  buffer[n] = '\0';
  return n;
}

// Returns 1 only when out holds the whole absolute path. Otherwise out gets the name as given, cut
// if need be. Dots in the name are not resolved.
int MakeFullPath(const char* name, char* out, std::size_t size) {
  if (!name || !*name) { CopyText(out, size, name); return 0; }
  if (name[0] == '/') return CopyText(out, size, name) == static_cast<int>(std::strlen(name)) ? 1 : 0;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) { CopyText(out, size, name); return 0; }
  std::string full = std::string(cwd) + "/" + name;
  if (full.size() + 1 > size) { CopyText(out, size, name); return 0; }
  CopyText(out, size, full.c_str());
  return 1;
}

}  // namespace wv
