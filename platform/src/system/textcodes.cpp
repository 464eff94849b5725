// The layer's text: UTF-8, with the bytes of older Windows-1252 text read as their characters.
#include <cstring>

#include "platform/wintext.h"

namespace plat::text {

namespace {

// The characters of Windows-1252 at 0x80 to 0x9F; the five bytes the code page leaves unused
// stand for the control characters of their numbers, so that every byte is read back as it was.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 up have their own number as character; the 32 between go through
// the table, so 0x80 gives U+20AC.
char32_t From1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b; }

// The length of the well-formed UTF-8 character at bytes[at]; 0 when none begins there.
size_t Utf8Length(std::string_view bytes, size_t at, char32_t* character) {
  const auto b = static_cast<unsigned char>(bytes[at]);
  if (b < 0x80) {
    *character = b;
    return 1;
  }
  // The lead byte tells how many bytes follow. Continuation bytes, 0xC0, 0xC1 and everything from
  // 0xF5 up give 0, since no well-formed character starts with them.
  const size_t more = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
  // The last byte needed is at + more, so a character cut off by the end of the text is refused
  // before anything past it is read.
  if (more == 0 || at + more >= bytes.size()) return 0;
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes. E2 82 AC
  // gives 2, then 0x82, then 0x20AC.
  char32_t c = b & (0x3F >> more);
  for (size_t i = 1; i <= more; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = c << 6 | (next & 0x3F);
  }
  const char32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
  // Refuses overlong forms (E0 80 80 would decode to 0, below 0x800), numbers past the Unicode
  // range and surrogate halves.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
  *character = c;
  return more + 1;
}

}  // namespace

char32_t Windows1252Character(unsigned char byte) { return From1252(byte); }

// Empty text and pure ASCII count as UTF-8; one malformed sequence makes the answer false for the
// whole text.
bool IsUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    char32_t c = 0;
    const size_t n = Utf8Length(bytes, at, &c);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

// Needs *at below the size. It moves on by at least one byte, so loops over it end. In E9 62 the
// E9 starts no valid sequence, so it is read alone as U+00E9.
char32_t NextCharacter(std::string_view bytes, size_t* at) {
  char32_t c = 0;
  const size_t n = Utf8Length(bytes, *at, &c);
  if (n == 0) return From1252(static_cast<unsigned char>(bytes[(*at)++]));
  *at += n;
  return c;
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string out;
  // Only a first guess at the room: a byte such as 0x80 grows to three bytes, and the string then
  // grows by itself.
  out.reserve(bytes.size() + bytes.size() / 2);
  for (size_t at = 0; at < bytes.size();) AppendUtf8(NextCharacter(bytes, &at), &out);
  return out;
}

// Unlike Utf8, this converts byte by byte even where the bytes would form valid UTF-8: C3 A9
// becomes two characters, not one.
std::string Utf8FromWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (unsigned char b : bytes) AppendUtf8(From1252(b), &out);
  return out;
}

// The inverse of From1252, or -1 where no byte exists. U+0081 is found in the table, but U+0080 is
// not, because byte 0x80 stands for U+20AC.
int Windows1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

std::string Windows1252FromUtf8(std::string_view text, int* lost) {
  std::string out;
  out.reserve(text.size());
  int missing = 0;
  for (size_t at = 0; at < text.size();) {
    const int b = Windows1252Byte(NextCharacter(text, &at));
    if (b < 0) ++missing;
    // Each character yields exactly one byte, so the reserved size suffices. A '?' already in the
    // text looks the same in the result but is not counted as lost.
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  if (lost != nullptr) *lost = missing;
  return out;
}

// Gives the greatest character boundary within room. For 61 C3 A9 and room 2, the second character
// would end at 3, so the result is 1.
size_t CutBetweenCharacters(std::string_view text, size_t room) {
  if (text.size() <= room) return text.size();
  size_t at = 0;
  while (at < room) {
    size_t next = at;
    NextCharacter(text, &next);
    if (next > room) break;
    at = next;
  }
  return at;
}

size_t CopyBounded(char* buffer, size_t size, std::string_view text) {
  // With size 0 there is no place even for the terminator, and size - 1 below would wrap around.
  if (buffer == nullptr || size == 0) return 0;
  const size_t n = CutBetweenCharacters(text, size - 1);
  // memmove allows text to lie inside buffer itself; the test keeps an empty view's possibly null
  // pointer out of the call.
  if (n > 0) std::memmove(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

}  // namespace plat::text
