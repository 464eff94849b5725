// The SPICE line parser: comments, '#' directive lines, block comments, quoted texts and braced
// expressions, and the words of the directive and model-word tables.
#include "texteditor/syntax.h"

#include <cctype>

namespace ved {

// Turns one line of text into a list of start positions with colour indexes, plus a cookie that
// carries open state into the next line. Each line therefore needs the cookie of the line before
// it. During the scan, words are gathered and looked up in the directive table first, then in the
// model table; SpiceColor maps the indexes to RGB values. gEndsSeen is state kept outside the
// cookie: a directive lookup sets it, and it decides whether a later " $" starts a comment.
int gEndsSeen = 0;

namespace {

const char* const kDirectiveKeywords[] = {
    ".AC", ".ALIASES", ".ALTER", ".DC", ".DISTO", ".DISTR", ".DISTRIBUTION", ".END", ".ENDL", ".ENDM", ".ENDS",
    ".EOM", ".FOUR", ".FRA", ".FUNC", ".GLOBAL", ".HSPICE", ".IC", ".INC", ".INCLUDE", ".LIB", ".LIBRARY",
    ".LOADBIAS", ".MACRO", ".MC", ".MODEL", ".NODEORDER", ".NODESET", ".NOISE", ".OP", ".OPTION", ".OPTIONS",
    ".PARAM", ".PLOT", ".PRINT", ".PROBE", ".PROTECT", ".PZ", ".SAVE", ".SAVEBIAS", ".SAVEOPB", ".SENS", ".STAT",
    ".STEP", ".SUBCKT", ".TEMP", ".TEXT", ".TF", ".TRAN", ".WATCH", ".WC", ".WCASE", ".WIDTH"};
// Position of ".ENDS" in the table above, counted from 0; a word added or removed before it must
// move this number too.
constexpr int kEndsIndex = 10;

const char* const kModelKeywords[] = {
    "ABSTOL", "AC", "ACCT", "ACM", "ADD", "AGAUSS", "AND", "ARECT", "ATOD", "BUF3", "CAP", "CAPSHUNT", "CHGTOL",
    "CLOCK", "COMP", "COMPFUN", "COMPINV", "CORE", "COUNT", "CSW", "DATA", "DC", "DEC", "DEFAD", "DEFAS", "DEFL",
    "DEFNRD", "DEFNRS", "DEFW", "DELAY", "DFF", "DIGFREQ", "DIGVGND", "DIGVPWR", "DIGZLEV", "DIM2", "DIM3", "DISTO",
    "DIVIDE", "DIVN", "DLATCH", "DTEMP", "DTOA", "FECAP", "FILE", "FILOUT", "FREQ", "GASD", "GASFET", "GAUSS",
    "GSHUNT", "GSHUNTDC", "GMIN", "HD2", "HD3", "HPNP", "HNPN", "HSMOS", "IC", "IND", "INV", "IS", "ITL1", "ITL2",
    "ITL3", "ITL4", "ITL5", "ITL6", "ITL7", "ITL8", "ITL9", "ITL10", "ITL11", "ITL12", "JKFF", "LAPLACE", "LIMITER",
    "LIMPTS", "LIST", "LOT", "LPNP", "LTRA", "LVLTIM", "MAXORD", "METHOD", "MU", "MULTIPLY", "MUX", "NAND", "NJF",
    "NMF", "NMOS", "NOBYPASS", "NODE", "NOISE", "NOMOD", "NOPAGE", "NOR", "NOWATCH", "NPN", "NUMDGT", "OPAMP", "OPTS",
    "OR", "OTA", "PARITY", "PENC", "PIVREL", "PIVTOL", "PJF", "PMF", "PMOS", "PNP", "POLY", "PSREG", "PULSE", "PWL",
    "QCOPCALC", "RAM", "RECT", "RELTOL", "RES", "RESISTOR", "ROM", "RSFF", "SCALE", "SCHMITT", "SCHMITTINV", "SFFM",
    "SIM2", "SIN", "SREG", "SREGP", "SRFF", "SRLATCH", "SW", "TABLE", "TEMP", "TNOM", "TRAN", "TRN", "TRTOL",
    "TRTOLTT", "TRYTOCOMPACT", "U3GATE", "UALU", "UCOUNT", "UEFF", "UGATE", "UGFF", "UIC", "UIO", "UMUX", "UPULSE",
    "URAM", "UROM", "URC", "USEL", "USREG", "USTIM", "VALUE", "VNTOL", "VSWITCH", "WRAP", "XNOR", "XOR"};

// A table word matches when its first `length` characters equal the text's (any case) and it ends there.
int FindWord(const char* const* table, int size, const char* text, int length) {
  for (int i = 0; i < size; ++i) {
    const char* word = table[i];
    int k = 0;
    // The casts matter for bytes above 127: toupper is undefined for a negative char.
    while (k < length && word[k] != '\0' &&
           std::toupper(static_cast<unsigned char>(word[k])) == std::toupper(static_cast<unsigned char>(text[k])))
      ++k;
    if (k == length && word[k] == '\0') return i;
  }
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// The dot belongs to the word, so ".TRAN" is looked up whole and never as "TRAN".
bool IsTokenChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

}  // namespace

bool IsDirectiveKeyword(const char* text, int length) {
  int i = FindWord(kDirectiveKeywords, static_cast<int>(sizeof kDirectiveKeywords / sizeof *kDirectiveKeywords), text, length);
  // The lookup has a side effect: asking about ".ENDS" in any case changes how later lines are
  // parsed.
  if (i == kEndsIndex) gEndsSeen = 1;
  return i >= 0;
}

bool IsModelKeyword(const char* text, int length) {
  return FindWord(kModelKeywords, static_cast<int>(sizeof kModelKeywords / sizeof *kModelKeywords), text, length) >= 0;
}

// Index 11, used for quoted and braced text, has no case and takes the default red.
COLORREF SpiceColor(int index) {
  switch (index) {
    case 0:
    case 1: return GetSysColor(COLOR_WINDOW);
    case 2: return GetSysColor(COLOR_WINDOWTEXT);
    case 3: return GetSysColor(COLOR_SCROLLBAR);
    case 4: return RGB(0, 0, 0);
    case 5: return RGB(255, 255, 255);
    case 6: return RGB(0, 0, 255);
    case 7: return RGB(128, 0, 128);
    case 8: return RGB(0, 128, 0);
    case 9: return RGB(128, 0, 0);
    case 10: return RGB(0, 0, 0);
    case 12: return RGB(0, 128, 192);
    case 13: return RGB(0, 0, 128);
    default: return RGB(255, 0, 0);
  }
}

// The caller sets count before the call, as blocks are appended after it. With count 0, ".TRAN 1N"
// gives (0,2), (0,6), (5,2): normal text, the keyword over it, then normal again from the space.
DWORD ParseSpiceLine(DWORD cookie, int lineIndex, const char* text, int length, TEXTBLOCK* blocks, int& count) {
  // The title line gets no blocks, and parsing it makes " $" plain text again until the next
  // ".ENDS".
  if (lineIndex == 0) {
    gEndsSeen = 0;
    return cookie;
  }
  if (length <= 0) return cookie & PARSE_BLOCK_COMMENT;
  auto add = [&](int pos, int color) {
    if (blocks == nullptr) return;
    if (count == 0 || blocks[count - 1].m_nCharPos <= pos) {
      blocks[count].m_nCharPos = pos;
      blocks[count].m_nColorIndex = color;
      ++count;
    }
  };
  auto lookUp = [&](int start, int end) {
    if (IsDirectiveKeyword(text + start, end - start)) add(start, 6);
    else if (IsModelKeyword(text + start, end - start)) add(start, 13);
  };
  // False on a line that continues a comment, directive or quote, so a leading '*' or '#' has no
  // special meaning there. An open block comment doesn't count, as it may end on this line.
  bool firstChar = (cookie & ~PARSE_BLOCK_COMMENT) == 0;
  int tokenStart = -1;
  bool redefine = true;
  bool backUp = false;
  int i = 0;
  for (;; ++i) {
    if (redefine) {
      int color = (cookie & (PARSE_COMMENT | PARSE_BLOCK_COMMENT))   ? 8
                  : (cookie & (PARSE_QUOTED | PARSE_APOSTROPHE))    ? 11
                  : (cookie & PARSE_DIRECTIVE)                      ? 12
                                                                     : 2;
      add(backUp ? i - 1 : i, color);
      redefine = false;
      backUp = false;
    }
    // Tested after the colour step, so that a word ended by the last character is still closed: in
    // "AC)" the ')' gets its own block at 2.
    if (i == length) break;
    if (cookie & PARSE_COMMENT) {
      add(i, 8);
      cookie |= PARSE_COMMENT;
      break;
    }
    char c = text[i];
    if (i == 0) {
      if (cookie & PARSE_QUOTED) {
        cookie &= ~PARSE_QUOTED;
        redefine = true;
        continue;
      }
      if (cookie & PARSE_APOSTROPHE) {
        cookie &= ~PARSE_APOSTROPHE;
        redefine = true;
        continue;
      }
    } else {
      char before = text[i - 1];
      if (cookie & PARSE_QUOTED) {
        if ((c == '"' || c == '}') && before != '\\') {
          cookie &= ~PARSE_QUOTED;
          // The new colour starts at the next character, so the closing mark keeps the quoted
          // colour. After a word, backUp moves the start back by one, because the character that
          // ended the word is not part of it.
          redefine = true;
        }
        continue;
      }
      if (cookie & PARSE_APOSTROPHE) {
        if (c == '\'' && before != '\\') {
          cookie &= ~PARSE_APOSTROPHE;
          redefine = true;
        }
        continue;
      }
      if (cookie & PARSE_BLOCK_COMMENT) {
        if (c == '/' && before == '*') {
          cookie &= ~PARSE_BLOCK_COMMENT;
          redefine = true;
        }
        continue;
      }
      if (c == ';' || (gEndsSeen && c == '$' && before == ' ')) {
        // Starts one character early: at the space before '$', or at the 'k' in "1k;load".
        add(i - 1, 8);
        cookie |= PARSE_COMMENT;
        break;
      }
      if (cookie & PARSE_DIRECTIVE) {
        if (c == '*' && before == '/') {
          add(i - 1, 8);
          cookie |= PARSE_BLOCK_COMMENT;
        }
        // Quotes and keywords are not looked for in the rest of a directive line.
        continue;
      }
    }
    // Normal text.
    if (c == '"' || c == '{') {
      add(i, 11);
      cookie |= PARSE_QUOTED;
      continue;
    }
    if (c == '`' || c == '\'') {
      add(i, 11);
      cookie |= PARSE_APOSTROPHE;
      continue;
    }
    if (i > 0 && c == '*' && text[i - 1] == '/') {
      add(i - 1, 8);
      cookie |= PARSE_BLOCK_COMMENT;
      continue;
    }
    if (firstChar) {
      if (c == '#') {
        if (!(cookie & PARSE_BLOCK_COMMENT)) {
          add(i, 12);
          cookie |= PARSE_DIRECTIVE;
        }
        continue;
      }
      if (c == '*') {
        // The comment bit set below ends the scan on the next pass, before the '/' is examined, so
        // the block comment has to be closed here.
        if (i + 1 < length && text[i + 1] == '/') {
          cookie &= ~PARSE_BLOCK_COMMENT;
          redefine = true;
        }
        add(i, 8);
        cookie |= PARSE_COMMENT;
        continue;
      }
      if (c == ';' || c == '$') {
        add(i, 8);
        cookie |= PARSE_COMMENT;
        continue;
      }
      if (!IsSpace(c)) firstChar = false;
    }
    // Tokens, only when the blocks are wanted.
    if (blocks == nullptr) continue;
    if (IsTokenChar(c)) {
      if (tokenStart == -1) tokenStart = i;
      continue;
    }
    if (tokenStart >= 0) {
      lookUp(tokenStart, i);
      redefine = true;
      backUp = true;
      tokenStart = -1;
    }
  }
  // Column 0 can start a word even inside a block comment. Without the cookie test, a
  // commented-out ".ENDS" line would be coloured as a keyword and set gEndsSeen.
  if (tokenStart >= 0 && !(cookie & PARSE_BLOCK_COMMENT) && blocks != nullptr) lookUp(tokenStart, i);
  // A trailing backslash carries every open state over: after "#define X \" the cookie is 2 and
  // the next line starts in colour 12. Otherwise only a block comment outlives its line.
  if (text[length - 1] == '\\') return cookie;
  return cookie & PARSE_BLOCK_COMMENT;
}

}  // namespace ved
