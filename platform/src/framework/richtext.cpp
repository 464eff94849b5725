// Our reader and writer of the rich text format for the subset the rich-text view shows. The reader
// walks the bytes once with a stack of group states; every count it takes from the file (a
// parameter, a \bin length, a font number) is bounded before use.
#include "platform/richtext.h"
#include "platform/wintext.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include <iconv.h>

namespace plat::rich {

std::string Paragraph::Text() const {
  std::string text;
  for (const Run& r : runs) text += r.text;
  return text;
}

void Paragraph::Append(const std::string& text, const CharFormat& format) {
  if (text.empty()) return;
  if (!runs.empty() && runs.back().object.empty() && runs.back().format == format) runs.back().text += text;
  else runs.push_back(Run{text, format, {}});
}

void Paragraph::AppendObject(const std::string& group, const CharFormat& format) {
  if (group.empty()) return;
  runs.push_back(Run{kObjectPlaceholder, format, group});
}

std::string Document::PlainText(const char* paragraphEnd) const {
  std::string text;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) text += paragraphEnd;
    text += paragraphs[i].Text();
  }
  return text;
}

namespace {

using plat::text::AppendUtf8;
char32_t From1252(unsigned char b) { return plat::text::Windows1252Character(b); }
int To1252(char32_t c) { return plat::text::Windows1252Byte(c); }
char32_t NextUtf8(const std::string& s, size_t* at) { return plat::text::NextCharacter(s, at); }

// The code page of a font's character set (\fcharset); 0: the document's own.
int CodePageOfCharset(long charset) {
  switch (charset) {
    case 128: return 932;    // Japanese
    case 129: return 949;    // Korean
    case 134: return 936;    // simplified Chinese
    case 136: return 950;    // traditional Chinese
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Cyrillic
    case 222: return 874;    // Thai
    case 238: return 1250;   // Central European
    default: return 0;
  }
}

// Bytes of a code page as UTF-8. Windows-1252 is decoded here; the others by the system's
// converter, a byte it cannot take standing for its Windows-1252 character.
std::string DecodeCodePage(const std::string& bytes, int codePage) {
  std::string out;
  out.reserve(bytes.size() * 2);
  bool plain = true;
  for (unsigned char b : bytes) plain = plain && b < 0x80;
  if (plain) return bytes;
  iconv_t cd = codePage == 1252 || codePage <= 0 ? reinterpret_cast<iconv_t>(-1)
                                                 : iconv_open("UTF-8", ("CP" + std::to_string(codePage)).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (unsigned char b : bytes) AppendUtf8(From1252(b), &out);
    return out;
  }
  std::string in = bytes;
  char* from = in.data();
  size_t left = in.size();
  char buffer[256];
  while (left > 0) {
    char* to = buffer;
    size_t room = sizeof buffer;
    const size_t r = iconv(cd, &from, &left, &to, &room);
    out.append(buffer, static_cast<size_t>(to - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      AppendUtf8(From1252(static_cast<unsigned char>(*from)), &out);
      ++from;
      --left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

// What a group carries: the character format, and whether its text is skipped (a destination).
struct GroupState {
  CharFormat chars;
  bool skip = false;
  int destination = 0;  // kNone, kFontTable, kColorTable, kBulletDef
  int uc = 1;           // fallback characters after \u
  int codePage = 0;     // of the current font's character set; 0: the document's
};

enum { kNone = 0, kFontTable, kColorTable, kBulletDef };

constexpr long kMaxParam = 1000000000L;

// The parameter of a control word, read from `at` (just after the word's letters): an optional
// minus sign and digits, then the blank that may end the word. `at` moves past all of it.
struct Param {
  bool given = false;
  long value = 0;
};
Param ReadParam(const std::string& in, size_t* at) {
  Param p;
  bool negative = false;
  if (*at < in.size() && in[*at] == '-') {
    negative = true;
    ++*at;
  }
  while (*at < in.size() && std::isdigit(static_cast<unsigned char>(in[*at]))) {
    p.given = true;
    if (p.value < kMaxParam) p.value = p.value * 10 + (in[*at] - '0');
    ++*at;
  }
  if (negative) p.value = -p.value;
  if (*at < in.size() && in[*at] == ' ') ++*at;
  return p;
}

struct Reader {
  const std::string& in;
  size_t pos = 0;
  Document* doc;
  std::vector<GroupState> stack;
  GroupState state;
  ParaFormat para;
  std::map<int, std::string> fonts;
  std::vector<COLORREF> colors;
  std::vector<bool> colorSet;
  int fontNumber = 0;       // in the font table: the entry being read
  std::string fontName;     // its name so far
  int red = 0, green = 0, blue = 0;
  bool colorTouched = false;
  int defaultFont = -1;
  int skipChars = 0;        // fallback characters still to drop after \u
  std::map<int, int> fontCodePages;  // the code page of each font whose character set names one
  int documentCodePage = 1252;       // \ansicpg
  char32_t highSurrogate = 0;        // the first half of a character past U+FFFF, waiting for its second

  Reader(const std::string& bytes, Document* d) : in(bytes), doc(d) {}

  Paragraph& Current() { return doc->paragraphs.back(); }

  void Text(const std::string& t) {
    if (t.empty()) return;
    if (state.destination == kFontTable) {
      for (char c : t) {
        if (c == ';') {
          while (!fontName.empty() && fontName.back() == ' ') fontName.pop_back();
          fonts[fontNumber] = fontName.substr(0, 31);
          fontName.clear();
        } else if (fontName.size() < 64) {
          fontName += c;
        }
      }
      return;
    }
    if (state.destination == kColorTable) {
      for (char c : t) {
        if (c != ';') continue;
        colors.push_back(RGB(red, green, blue));
        colorSet.push_back(colorTouched);
        red = green = blue = 0;
        colorTouched = false;
      }
      return;
    }
    if (state.skip) return;
    std::string out;
    for (char c : t) {
      if (skipChars > 0) {
        --skipChars;
        continue;
      }
      out += c;
    }
    if (out.empty()) return;
    highSurrogate = 0;
    Current().format = para;
    Current().Append(DecodeCodePage(out, state.codePage != 0 ? state.codePage : documentCodePage), state.chars);
  }

  // A character given by its number (\u, and the words that name one).
  void Character(char32_t c) {
    if (state.skip || state.destination != kNone) return;
    std::string out;
    AppendUtf8(c, &out);
    Current().format = para;
    Current().Append(out, state.chars);
  }

  void NewParagraph() {
    Current().format = para;
    doc->paragraphs.emplace_back();
    Current().format = para;
  }

  void ApplyFont(int n) {
    auto it = fonts.find(n);
    if (it != fonts.end()) state.chars.face = it->second;
    auto page = fontCodePages.find(n);
    state.codePage = page != fontCodePages.end() ? page->second : 0;
  }

  void Word(const std::string& word, bool hasParam, long param) {
    long p = hasParam ? param : 1;
    bool on = !hasParam || param != 0;
    auto clamp = [](long v, long lo, long hi) { return static_cast<int>(std::min(std::max(v, lo), hi)); };
    // Words that work in every destination.
    if (state.destination == kFontTable) {
      if (word == "f") fontNumber = clamp(p, 0, 32767);
      else if (word == "fcharset" && CodePageOfCharset(p) != 0) fontCodePages[fontNumber] = CodePageOfCharset(p);
      else if (word == "cpg" && hasParam && param > 0) fontCodePages[fontNumber] = clamp(p, 1, 65535);
      // the family and pitch words of an entry are not needed
      return;
    }
    if (state.destination == kColorTable) {
      if (word == "red") red = clamp(p, 0, 255), colorTouched = true;
      else if (word == "green") green = clamp(p, 0, 255), colorTouched = true;
      else if (word == "blue") blue = clamp(p, 0, 255), colorTouched = true;
      return;
    }
    if (state.destination == kBulletDef) {
      if (word == "pnlvlblt") para.bullet = true;
      return;
    }
    if (word == "fonttbl") { state.destination = kFontTable; state.skip = true; return; }
    if (word == "colortbl") { state.destination = kColorTable; state.skip = true; return; }
    if (word == "pn") { state.destination = kBulletDef; state.skip = true; return; }
    // Destinations that hold parts of the document this text has no place for: skipped, and noted
    // so that a save can say what it will not write back.
    static const struct { const char* word; unsigned part; } kDropped[] = {
        {"header", kHeadersFooters}, {"footer", kHeadersFooters}, {"headerl", kHeadersFooters},
        {"headerr", kHeadersFooters}, {"headerf", kHeadersFooters}, {"footerl", kHeadersFooters},
        {"footerr", kHeadersFooters}, {"footerf", kHeadersFooters}, {"footnote", kFootnotes},
        {"annotation", kComments}, {"fldinst", kFields}, {"xe", kIndexEntries}, {"tc", kIndexEntries},
        {"rxe", kIndexEntries}};
    for (const auto& d : kDropped) {
      if (word == d.word) {
        doc->dropped |= d.part;
        state.skip = true;
        return;
      }
    }
    // The result of a field ({\fldrslt}) is its text as shown; only its instruction is dropped.
    // The others are what a reader may leave out: the pictures stood in for by text, labels
    // this reader makes itself, and writers' bookkeeping.
    if (word == "stylesheet" || word == "info" || word == "pict" || word == "object" || word == "pntext" ||
        word == "listtext" || word == "listtable" || word == "listoverridetable" || word == "themedata" ||
        word == "colorschememapping" || word == "latentstyles" || word == "datastore" || word == "generator") {
      state.skip = true;
      return;
    }
    if (word == "deff") { defaultFont = clamp(p, 0, 32767); return; }
    if (word == "uc") { state.uc = clamp(p, 0, 10); return; }
    if (word == "ansicpg") { if (hasParam && param > 0) documentCodePage = clamp(p, 1, 65535); return; }
    if (word == "u") {
      // In a skipped group the character and its fallback are skipped alike.
      if (state.skip) return;
      const char32_t v = static_cast<char32_t>(param < 0 ? param + 65536 : param) & 0xFFFF;
      // A character past U+FFFF comes as two halves, each with its own fallback.
      if (v >= 0xD800 && v < 0xDC00) {
        highSurrogate = v;
      } else if (v >= 0xDC00 && v < 0xE000) {
        Character(highSurrogate != 0 ? 0x10000 + ((highSurrogate - 0xD800) << 10) + (v - 0xDC00) : 0xFFFD);
        highSurrogate = 0;
      } else {
        if (highSurrogate != 0) Character(0xFFFD);
        highSurrogate = 0;
        Character(v);
      }
      skipChars = state.uc;
      return;
    }
    if (state.skip) return;
    // A table's cells are kept as text: a tab after each cell, a paragraph for each row.
    if (word == "trowd") doc->dropped |= kTables;
    if (word == "cell") { doc->dropped |= kTables; Text("\t"); return; }
    if (word == "row") { doc->dropped |= kTables; NewParagraph(); return; }
    // A break to a new page has no place in this text: its paragraph stays, the break is noted.
    if (word == "page") { doc->dropped |= kPageBreaks; NewParagraph(); return; }
    if (word == "pagebb") { if (on) doc->dropped |= kPageBreaks; return; }
    if (word == "par" || word == "line" || word == "sect") { NewParagraph(); return; }
    if (word == "tab") { Text("\t"); return; }
    if (word == "emdash") { Character(0x2014); return; }
    if (word == "endash") { Character(0x2013); return; }
    if (word == "bullet") { Character(0x2022); return; }
    if (word == "lquote") { Character(0x2018); return; }
    if (word == "rquote") { Character(0x2019); return; }
    if (word == "ldblquote") { Character(0x201C); return; }
    if (word == "rdblquote") { Character(0x201D); return; }
    if (word == "pard") { para = ParaFormat(); return; }
    if (word == "plain") {
      state.chars = CharFormat();
      if (defaultFont >= 0) ApplyFont(defaultFont);
      return;
    }
    if (word == "b") { state.chars.bold = on; return; }
    if (word == "i") { state.chars.italic = on; return; }
    if (word == "ul") { state.chars.underline = on; return; }
    if (word == "ulnone") { state.chars.underline = false; return; }
    if (word == "strike" || word == "striked") { state.chars.strike = on; return; }
    if (word == "super") { state.chars.offset = kSuperscript; return; }
    if (word == "sub") { state.chars.offset = kSubscript; return; }
    if (word == "nosupersub") { state.chars.offset = kBaseline; return; }
    if (word == "v") { state.chars.hidden = on; return; }
    // Highlighting and shading have no place here: the text stays, the colour behind it is noted.
    if ((word == "highlight" || word == "chcbpat") && hasParam && param > 0) { doc->dropped |= kHighlight; return; }
    // Neither has space around paragraphs nor a line height other than the font's own.
    if ((word == "sb" || word == "sa" || word == "sl") && hasParam && param != 0) { doc->dropped |= kSpacing; return; }
    // The paper and its margins, kept as given (within a sheet of five metres).
    if (word == "paperw") { doc->page.paperWidth = clamp(p, 0, 31680 * 10); return; }
    if (word == "paperh") { doc->page.paperHeight = clamp(p, 0, 31680 * 10); return; }
    if (word == "margl") { doc->page.marginLeft = clamp(p, 0, 31680 * 10); return; }
    if (word == "margr") { doc->page.marginRight = clamp(p, 0, 31680 * 10); return; }
    if (word == "margt") { doc->page.marginTop = clamp(p, 0, 31680 * 10); return; }
    if (word == "margb") { doc->page.marginBottom = clamp(p, 0, 31680 * 10); return; }
    if (word == "f") { ApplyFont(clamp(p, 0, 32767)); return; }
    if (word == "fs") { state.chars.halfPoints = clamp(hasParam ? param : 24, 1, 3276); return; }
    if (word == "cf") {
      long n = hasParam ? param : 0;
      if (n > 0 && static_cast<size_t>(n) < colors.size() && colorSet[static_cast<size_t>(n)]) {
        state.chars.autoColor = false;
        state.chars.color = colors[static_cast<size_t>(n)];
      } else {
        state.chars.autoColor = true;
        state.chars.color = 0;
      }
      return;
    }
    if (word == "ql") { para.alignment = kLeft; return; }
    if (word == "qc") { para.alignment = kCenter; return; }
    if (word == "qr") { para.alignment = kRight; return; }
    if (word == "qj") { para.alignment = kJustify; return; }
    if (word == "li") { para.leftIndent = clamp(p, -31680, 31680); return; }
    if (word == "ri") { para.rightIndent = clamp(p, -31680, 31680); return; }
    if (word == "fi") { para.firstIndent = clamp(p, -31680, 31680); return; }
    // A paragraph of a list (\ls, the lists of newer writers) shows a bullet: the nearest this
    // text has to a list's label.
    if (word == "ls") { para.bullet = hasParam && param > 0; return; }
    if (word == "tx") {
      int at = clamp(p, 0, 31680);
      if (para.tabs.size() < 32 && std::find(para.tabs.begin(), para.tabs.end(), at) == para.tabs.end()) {
        para.tabs.insert(std::upper_bound(para.tabs.begin(), para.tabs.end(), at), at);
      }
      return;
    }
    // Any other word is outside the subset and changes nothing.
  }

  // Whether the group opening at `at` starts with `head` (a word, not the start of a longer one).
  bool GroupStartsWith(size_t at, const char* head) const {
    const size_t n = std::strlen(head);
    if (in.compare(at, n, head) != 0) return false;
    return at + n >= in.size() || !std::isalpha(static_cast<unsigned char>(in[at + n]));
  }

  // Whether the group opening at `at` is one that is kept whole: an embedded object, or a picture
  // in the text (a plain {\pict}, the {\*\shppict} of newer writers or its {\nonshppict} stand-in
  // for older readers, or a drawing shape {\shp} that holds one).
  bool IsKeptGroup(size_t at) const {
    return GroupStartsWith(at, "{\\object") || GroupStartsWith(at, "{\\pict") || GroupStartsWith(at, "{\\*\\shppict") ||
           GroupStartsWith(at, "{\\nonshppict") || GroupStartsWith(at, "{\\shp");
  }

  // Takes the kept group opening at pos, whole and unchanged, as a run. A picture of newer writers
  // followed by its stand-in for older readers is one picture: both are taken, with what lies
  // between them, as one run.
  ReadStatus TakeObject() {
    const size_t start = pos;
    const bool newPicture = GroupStartsWith(pos, "{\\*\\shppict");
    size_t end = 0;
    ReadStatus s = SkipGroup(pos, &end);
    if (s != ReadStatus::kOk) return s;
    if (newPicture) {
      size_t next = end;
      while (next < in.size() && (in[next] == '\r' || in[next] == '\n' || in[next] == ' ')) ++next;
      size_t after = 0;
      if (GroupStartsWith(next, "{\\nonshppict") && SkipGroup(next, &after) == ReadStatus::kOk) end = after;
    }
    skipChars = 0;  // a picture is no fallback text of a \u
    Current().format = para;
    Current().AppendObject(in.substr(start, end - start), state.chars);
    pos = end;
    return ReadStatus::kOk;
  }

  // Walks the group opening at `from` (braces, escapes and \bin data as the reader walks them) to
  // just past its closing brace, so that it can be written back as read.
  ReadStatus SkipGroup(size_t from, size_t* end) const {
    size_t depth = stack.size();
    size_t p = from;
    int open = 0;
    while (p < in.size()) {
      char c = in[p];
      if (c == '{') {
        if (depth + static_cast<size_t>(open) >= static_cast<size_t>(kMaxGroupDepth)) return ReadStatus::kTooDeep;
        ++open;
        ++p;
        continue;
      }
      if (c == '}') {
        ++p;
        if (--open == 0) {
          *end = p;
          return ReadStatus::kOk;
        }
        continue;
      }
      if (c != '\\') {
        ++p;
        continue;
      }
      ++p;
      if (p >= in.size()) break;
      if (in[p] == '\'') {
        p += std::min<size_t>(3, in.size() - p);  // a byte in hex, walked as the reader walks it
        continue;
      }
      if (!std::isalpha(static_cast<unsigned char>(in[p]))) {
        ++p;  // an escaped brace or backslash, or another control symbol
        continue;
      }
      size_t w = p;
      while (p < in.size() && std::isalpha(static_cast<unsigned char>(in[p]))) ++p;
      bool bin = p - w == 3 && in.compare(w, 3, "bin") == 0;
      const Param param = ReadParam(in, &p);
      if (bin && param.given && param.value > 0) p += std::min(static_cast<size_t>(param.value), in.size() - p);
    }
    return ReadStatus::kTruncated;
  }

  ReadStatus Run() {
    doc->paragraphs.clear();
    doc->paragraphs.emplace_back();
    if (in.compare(0, 5, "{\\rtf") != 0) return ReadStatus::kNotRichText;
    std::string text;
    auto flush = [&] {
      Text(text);
      text.clear();
    };
    bool closed = false;
    while (pos < in.size()) {
      char c = in[pos];
      if (c == '{') {
        flush();
        if (stack.size() >= static_cast<size_t>(kMaxGroupDepth)) return ReadStatus::kTooDeep;
        if (!state.skip && state.destination == kNone && IsKeptGroup(pos)) {
          ReadStatus s = TakeObject();
          if (s != ReadStatus::kOk) return s;
          continue;
        }
        stack.push_back(state);
        ++pos;
        // "{\*\word": a destination that a reader may skip when it does not know it.
        if (in.compare(pos, 2, "\\*") == 0) {
          pos += 2;
          size_t w = pos;
          if (w < in.size() && in[w] == '\\') ++w;
          size_t e = w;
          while (e < in.size() && std::isalpha(static_cast<unsigned char>(in[e]))) ++e;
          if (in.compare(w, e - w, "pn") != 0) {
            state.skip = true;
            // An alternative name ({\*\falt ...}) is not part of the font's own name.
            if (state.destination == kFontTable) state.destination = kNone;
          }
        }
        continue;
      }
      if (c == '}') {
        flush();
        ++pos;
        skipChars = 0;  // the fallback of a \u ends with its group
        if (stack.empty()) {
          closed = true;
          break;
        }
        // Leaving a font table entry without its ';' still names the font.
        if (state.destination == kFontTable && !fontName.empty()) Text(";");
        // The default font, once the table has named it, is the face of text that names none.
        if (state.destination == kFontTable && stack.back().destination != kFontTable && fonts.count(defaultFont)) {
          for (GroupState& g : stack) g.chars.face = fonts[defaultFont];
        }
        state = stack.back();
        stack.pop_back();
        if (stack.empty()) {
          closed = true;
          break;
        }
        continue;
      }
      if (c == '\r' || c == '\n') {
        ++pos;
        continue;
      }
      if (c != '\\') {
        text += c;
        ++pos;
        continue;
      }
      // A control sequence.
      ++pos;
      if (pos >= in.size()) break;
      char d = in[pos];
      if (d == '\\' || d == '{' || d == '}') {
        text += d;
        ++pos;
        continue;
      }
      if (d == '\'') {
        auto hex = [](char h) {
          if (h >= '0' && h <= '9') return h - '0';
          if (h >= 'a' && h <= 'f') return h - 'a' + 10;
          if (h >= 'A' && h <= 'F') return h - 'A' + 10;
          return -1;
        };
        if (pos + 2 >= in.size()) break;
        int hi = hex(in[pos + 1]), lo = hex(in[pos + 2]);
        pos += 3;
        if (hi >= 0 && lo >= 0) text += static_cast<char>(hi * 16 + lo);
        continue;
      }
      if (d == '~') {
        flush();
        Character(0xA0);
        ++pos;
        continue;
      }
      if (d == '_') { text += '-'; ++pos; continue; }
      if (d == '\r' || d == '\n') {
        flush();
        ++pos;
        if (!state.skip) NewParagraph();
        continue;
      }
      if (!std::isalpha(static_cast<unsigned char>(d))) {
        ++pos;  // other control symbols (\-, \|, \:) are not shown
        continue;
      }
      flush();
      size_t start = pos;
      while (pos < in.size() && pos - start < 32 && std::isalpha(static_cast<unsigned char>(in[pos]))) ++pos;
      std::string word = in.substr(start, pos - start);
      while (pos < in.size() && std::isalpha(static_cast<unsigned char>(in[pos]))) ++pos;  // an overlong word
      const Param read = ReadParam(in, &pos);
      const bool hasParam = read.given;
      const long param = read.value;
      if (word == "bin") {
        size_t n = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
        pos += std::min(n, in.size() - pos);
        continue;
      }
      Word(word, hasParam, param);
    }
    if (!closed) return ReadStatus::kTruncated;
    Current().format = para;
    // A \par ends its paragraph: after the last one nothing follows, and what other writers
    // (and ours) end every paragraph with opens no empty paragraph at the end.
    if (doc->paragraphs.size() > 1 && Current().runs.empty()) doc->paragraphs.pop_back();
    return ReadStatus::kOk;
  }
};

void WriteEscapedBytes(const std::string& text, std::string* out) {
  for (unsigned char c : text) {
    if (c == '\\' || c == '{' || c == '}') {
      *out += '\\';
      *out += static_cast<char>(c);
    } else if (c == '\t') {
      *out += "\\tab ";
    } else if (c >= 0x80 || c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      *out += hex;
    } else {
      *out += static_cast<char>(c);
    }
  }
}

// Text (UTF-8) as rich text: a character of Windows-1252 as its byte, any other as its number
// (\u, its half of a pair past U+FFFF) with '?' for readers that know no \u.
void WriteText(const std::string& text, std::string* out) {
  for (size_t at = 0; at < text.size();) {
    const char32_t c = NextUtf8(text, &at);
    const int b = To1252(c);
    if (b >= 0) {
      const char byte = static_cast<char>(b);
      WriteEscapedBytes(std::string(1, byte), out);
      continue;
    }
    auto number = [out](char32_t unit) {
      char buf[24];
      std::snprintf(buf, sizeof buf, "\\u%d?", static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(unit))));
      *out += buf;
    };
    if (c >= 0x10000) {
      number(0xD800 + ((c - 0x10000) >> 10));
      number(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      number(c);
    }
  }
}

}  // namespace

ReadStatus Read(const std::string& bytes, Document* doc) {
  Document result;
  Reader reader(bytes, &result);
  ReadStatus status = reader.Run();
  if (status != ReadStatus::kOk) {
    doc->paragraphs.clear();
    return status;
  }
  *doc = std::move(result);
  return status;
}

std::string Write(const Document& doc) {
  std::vector<std::string> fonts;
  std::vector<COLORREF> colors;
  auto fontIndex = [&](const std::string& face) {
    auto it = std::find(fonts.begin(), fonts.end(), face);
    if (it != fonts.end()) return static_cast<int>(it - fonts.begin());
    fonts.push_back(face);
    return static_cast<int>(fonts.size() - 1);
  };
  auto colorIndex = [&](COLORREF c) {
    auto it = std::find(colors.begin(), colors.end(), c);
    if (it != colors.end()) return static_cast<int>(it - colors.begin()) + 1;
    colors.push_back(c);
    return static_cast<int>(colors.size());
  };
  std::string body;
  char buf[96];
  for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
    const Paragraph& p = doc.paragraphs[i];
    const ParaFormat& f = p.format;
    body += "\\pard";
    // A bullet as the older readers take it (\pn) and its label as text for those that know no
    // lists (\pntext): the bullet character of the code page, in the paragraph's own font.
    if (f.bullet) body += "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}";
    static const char* kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    body += kAlign[std::clamp(f.alignment, 0, 3)];
    std::snprintf(buf, sizeof buf, "\\li%d\\ri%d\\fi%d", f.leftIndent, f.rightIndent, f.firstIndent);
    body += buf;
    for (int t : f.tabs) {
      std::snprintf(buf, sizeof buf, "\\tx%d", t);
      body += buf;
    }
    body += "\n";
    const char* label = f.bullet ? "{\\pntext\\'95\\tab}" : "";
    for (const Run& r : p.runs) {
      const CharFormat& c = r.format;
      // A raised, lowered or hidden run is a group of its own: some readers carry those past the
      // next run's \plain.
      const bool grouped = c.offset != kBaseline || c.hidden;
      if (grouped) body += '{';
      std::snprintf(buf, sizeof buf, "\\plain\\f%d\\fs%d", fontIndex(c.face), c.halfPoints);
      body += buf;
      if (c.bold) body += "\\b";
      if (c.italic) body += "\\i";
      if (c.underline) body += "\\ul";
      if (c.strike) body += "\\strike";
      if (c.offset == kSuperscript) body += "\\super";
      if (c.offset == kSubscript) body += "\\sub";
      if (c.hidden) body += "\\v";
      if (!c.autoColor) {
        std::snprintf(buf, sizeof buf, "\\cf%d", colorIndex(c.color));
        body += buf;
      }
      body += ' ';
      body += label;
      label = "";
      if (!r.object.empty()) body += r.object;  // kept exactly as it was read
      else WriteText(r.text, &body);
      if (grouped) body += '}';
    }
    body += label;
    // Every paragraph ends with its mark, as other writers write it.
    body += "\\par\n";
  }
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    std::snprintf(buf, sizeof buf, "{\\f%zu\\fnil\\fcharset0 ", i);
    out += buf;
    WriteEscapedBytes(fonts[i], &out);
    out += ";}";
  }
  out += "}\n";
  if (!colors.empty()) {
    out += "{\\colortbl ;";
    for (COLORREF c : colors) {
      std::snprintf(buf, sizeof buf, "\\red%d\\green%d\\blue%d;", GetRValue(c), GetGValue(c), GetBValue(c));
      out += buf;
    }
    out += "}\n";
  }
  // The paper and margins the document gave, each only where it gave one.
  const PageSetup& page = doc.page;
  const struct { const char* word; int twips; } kPage[] = {
      {"paperw", page.paperWidth}, {"paperh", page.paperHeight}, {"margl", page.marginLeft},
      {"margr", page.marginRight}, {"margt", page.marginTop}, {"margb", page.marginBottom}};
  bool pageGiven = false;
  for (const auto& w : kPage) {
    if (w.twips <= 0) continue;
    std::snprintf(buf, sizeof buf, "\\%s%d", w.word, w.twips);
    out += buf;
    pageGiven = true;
  }
  if (pageGiven) out += "\n";
  out += body;
  out += "}\n";
  return out;
}

bool ReadObjectPicture(const std::string& group, ObjectPicture* picture) {
  // An object's picture is the one of its result ("{\pict" inside "{\result", at any depth below
  // it); a picture in the text is its group's first.
  size_t from = 0;
  if (group.compare(0, 8, "{\\object") == 0) {
    from = group.find("{\\result");
    if (from == std::string::npos) return false;
  }
  size_t at = group.find("{\\pict", from);
  if (at == std::string::npos) return false;
  at += 6;
  if (at < group.size() && std::isalpha(static_cast<unsigned char>(group[at]))) return false;  // a longer word
  ObjectPicture p;
  bool known = false;
  long width = 0, height = 0;
  long goalWidth = 0, goalHeight = 0;  // twips, when the writer gave the size it is shown at
  long scaleX = 100, scaleY = 100;      // percent of that size
  int depth = 0;  // groups inside the picture's own ({\*\blipuid ...}) hold no picture data
  std::string hex;
  while (at < group.size()) {
    const char c = group[at];
    if (c == '{') {
      ++depth;
      ++at;
      continue;
    }
    if (c == '}') {
      if (depth-- == 0) break;
      ++at;
      continue;
    }
    if (c != '\\') {
      if (depth == 0 && std::isxdigit(static_cast<unsigned char>(c))) hex += c;
      ++at;
      continue;
    }
    size_t w = ++at;
    while (at < group.size() && std::isalpha(static_cast<unsigned char>(group[at]))) ++at;
    const std::string word = group.substr(w, at - w);
    if (word.empty()) {
      ++at;  // a control symbol
      continue;
    }
    const Param read = ReadParam(group, &at);
    const bool hasParam = read.given;
    const long param = read.value;
    if (depth > 0) {
      if (word == "bin" && hasParam && param > 0) at += std::min(static_cast<size_t>(param), group.size() - at);
      continue;
    }
    if (word == "pngblip") p.kind = ObjectPicture::kPng, known = true;
    else if (word == "jpegblip") p.kind = ObjectPicture::kJpeg, known = true;
    else if (word == "dibitmap") p.kind = ObjectPicture::kDib, known = true;
    else if (word == "wmetafile") p.kind = ObjectPicture::kWindowsMetafile, known = true;
    else if (word == "emfblip") p.kind = ObjectPicture::kEnhancedMetafile, known = true;
    else if (word == "picw" && hasParam) width = param;
    else if (word == "pich" && hasParam) height = param;
    else if (word == "picwgoal" && hasParam) goalWidth = param;
    else if (word == "pichgoal" && hasParam) goalHeight = param;
    else if (word == "picscalex" && hasParam && param > 0) scaleX = std::min(param, 10000L);
    else if (word == "picscaley" && hasParam && param > 0) scaleY = std::min(param, 10000L);
    else if (word == "bin" && hasParam && param > 0) {
      const size_t n = std::min(static_cast<size_t>(param), group.size() - at);
      p.bytes.append(group, at, n);
      at += n;
    }
  }
  if (p.bytes.empty()) {
    if (hex.size() % 2 != 0) hex.pop_back();
    p.bytes.reserve(hex.size() / 2);
    auto nibble = [](char h) { return std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(static_cast<unsigned char>(h)) - 'a' + 10); };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) p.bytes += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
  }
  if (!known || p.bytes.empty() || (width <= 0 && goalWidth <= 0) || (height <= 0 && goalHeight <= 0)) return false;
  // A bitmap's size is in pixels (96 to the inch); a metafile's in hundredths of a millimetre.
  const bool metafile = p.kind == ObjectPicture::kWindowsMetafile || p.kind == ObjectPicture::kEnhancedMetafile;
  auto twips = [metafile](long v) { return static_cast<int>(std::min<long long>(metafile ? v * 1440LL / 2540 : v * 15LL, 31680 * 20)); };
  // The size it is shown at, where the writer gave one, scaled as the writer scaled it.
  auto shown = [](long goal, long natural, long scale) {
    const long long v = (goal > 0 ? goal : natural) * static_cast<long long>(scale) / 100;
    return static_cast<int>(std::clamp<long long>(v, 1, 31680 * 20));
  };
  p.widthTwips = shown(goalWidth, twips(width), scaleX);
  p.heightTwips = shown(goalHeight, twips(height), scaleY);
  *picture = std::move(p);
  return true;
}

std::string WritePictureObject(const std::string& png, int widthPixels, int heightPixels) {
  const long long w = std::max(1, widthPixels), h = std::max(1, heightPixels);
  char buf[200];
  // Sizes of the object and its goal in twips (15 to a pixel at 96 to the inch), of the picture
  // in pixels.
  std::snprintf(buf, sizeof buf,
                "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw%lld\\objh%lld{\\*\\objdata }"
                "{\\result {\\pict\\pngblip\\picw%lld\\pich%lld\\picwgoal%lld\\pichgoal%lld\n",
                w * 15, h * 15, w, h, w * 15, h * 15);
  std::string group = buf;
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < png.size(); ++i) {
    const auto byte = static_cast<unsigned char>(png[i]);
    group += kHex[byte >> 4];
    group += kHex[byte & 15];
    if (i % 64 == 63) group += '\n';
  }
  group += "\n}}}";
  return group;
}

}  // namespace plat::rich
