// Resource compiler: turns a program's resource script into a C++ source holding its menus,
// accelerator tables, string table, images and dialog templates, registered at start-up.
// Usage: orvrc <script.rc> <output.cpp> [<depfile>]
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "platform/commctrl.h"
#include "platform/resources.h"
#include "platform/winuser.h"

namespace {

struct Token {
  enum Kind { Name, Number, String, Punct, End } kind = End;
  std::string text;
  long value = 0;
  int line = 0;
};

std::string gScript;

[[noreturn]] void Fail(int line, const std::string& message) {
  std::fprintf(stderr, "%s:%d: error: %s\n", gScript.c_str(), line, message.c_str());
  std::exit(1);
}

// Text in the script may be UTF-8; the programs keep Windows-1252.
std::string ToCodePage(const std::string& in, int line) {
  static const unsigned short high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  for (size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) { out.push_back(static_cast<char>(c)); ++i; continue; }
    unsigned cp = 0;
    int len = 0;
    if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    bool valid = len > 0 && i + static_cast<size_t>(len) <= in.size();
    for (int k = 1; valid && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    if (!valid) { out.push_back(static_cast<char>(c)); ++i; continue; }  // already 8-bit text
    i += static_cast<size_t>(len);
    if (cp >= 0xA0 && cp < 0x100) { out.push_back(static_cast<char>(cp)); continue; }
    int found = -1;
    for (int k = 0; k < 32; ++k) if (high[k] == cp) found = k;
    if (found < 0) Fail(line, "character outside the Windows-1252 code page");
    out.push_back(static_cast<char>(0x80 + found));
  }
  return out;
}

class Lexer {
 public:
  explicit Lexer(const std::string& text) : text_(text) {}
  Token Next() {
    if (peeked_) { peeked_ = false; return peek_; }
    return Read();
  }
  const Token& Peek() {
    if (!peeked_) { peek_ = Read(); peeked_ = true; }
    return peek_;
  }

 private:
  Token Read() {
    for (;;) {
      while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ >= text_.size()) return Token{Token::End, "", 0, line_};
      if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        continue;
      }
      if (text_.compare(pos_, 2, "/*") == 0) {
        int start = line_;
        pos_ += 2;
        while (pos_ < text_.size() && text_.compare(pos_, 2, "*/") != 0) {
          if (text_[pos_] == '\n') ++line_;
          ++pos_;
        }
        if (pos_ >= text_.size()) Fail(start, "comment not closed");
        pos_ += 2;
        continue;
      }
      if (text_[pos_] == '#' && AtLineStart()) {  // preprocessor lines are not used by the scripts
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        continue;
      }
      break;
    }
    Token t;
    t.line = line_;
    char c = text_[pos_];
    if (c == '"') {
      t.kind = Token::String;
      ++pos_;
      std::string s;
      for (;;) {
        if (pos_ >= text_.size() || text_[pos_] == '\n') Fail(t.line, "string not closed");
        char d = text_[pos_++];
        if (d == '"') {
          if (pos_ < text_.size() && text_[pos_] == '"') { s.push_back('"'); ++pos_; continue; }
          break;
        }
        if (d == '\\' && pos_ < text_.size()) {
          char e = text_[pos_++];
          switch (e) {
            case 't': s.push_back('\t'); break;
            case 'n': s.push_back('\n'); break;
            case 'r': s.push_back('\r'); break;
            case 'a': s.push_back('\b'); break;
            case '\\': s.push_back('\\'); break;
            case '"': s.push_back('"'); break;
            default: Fail(t.line, std::string("unknown escape \\") + e);
          }
          continue;
        }
        s.push_back(d);
      }
      t.text = ToCodePage(s, t.line);
      return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && pos_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
      t.kind = Token::Number;
      size_t start = pos_;
      if (c == '-') ++pos_;
      int base = 10;
      if (text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0X") == 0) { base = 16; pos_ += 2; }
      while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_])) && (base == 16 || std::isdigit(static_cast<unsigned char>(text_[pos_])))) ++pos_;
      t.text = text_.substr(start, pos_ - start);
      if (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l' || text_[pos_] == 'U' || text_[pos_] == 'u')) ++pos_;
      if (pos_ < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
        // a name that starts with digits (a resource named 3000ABC is not supported)
        Fail(t.line, "bad number '" + t.text + text_[pos_] + "'");
      }
      t.value = std::strtol(t.text.c_str(), nullptr, base == 16 ? 16 : 10);
      if (base == 16 && c == '-') t.value = -std::strtol(t.text.c_str() + 1, nullptr, 16);
      return t;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      t.kind = Token::Name;
      size_t start = pos_;
      while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' || text_[pos_] == '.')) ++pos_;
      t.text = text_.substr(start, pos_ - start);
      return t;
    }
    if (c == ',' || c == '|' || c == '{' || c == '}' || c == '(' || c == ')') {
      t.kind = Token::Punct;
      t.text = std::string(1, c);
      ++pos_;
      return t;
    }
    Fail(line_, std::string("unexpected character '") + c + "'");
  }
  bool AtLineStart() const {
    size_t p = pos_;
    while (p > 0 && (text_[p - 1] == ' ' || text_[p - 1] == '\t')) --p;
    return p == 0 || text_[p - 1] == '\n';
  }

  const std::string& text_;
  size_t pos_ = 0;
  int line_ = 1;
  bool peeked_ = false;
  Token peek_;
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

#define C(x) {#x, static_cast<long>(x)}
const std::map<std::string, long>& Constants() {
  static const std::map<std::string, long> table = {
      C(WS_OVERLAPPED), C(WS_POPUP), C(WS_CHILD), C(WS_MINIMIZE), C(WS_VISIBLE), C(WS_DISABLED), C(WS_CLIPSIBLINGS),
      C(WS_CLIPCHILDREN), C(WS_MAXIMIZE), C(WS_CAPTION), C(WS_BORDER), C(WS_DLGFRAME), C(WS_VSCROLL), C(WS_HSCROLL),
      C(WS_SYSMENU), C(WS_THICKFRAME), C(WS_GROUP), C(WS_TABSTOP), C(WS_MINIMIZEBOX), C(WS_MAXIMIZEBOX),
      C(WS_OVERLAPPEDWINDOW), C(WS_POPUPWINDOW), C(WS_CHILDWINDOW), C(WS_TILEDWINDOW),
      C(WS_EX_CLIENTEDGE), C(WS_EX_DLGMODALFRAME), C(WS_EX_TOPMOST), C(WS_EX_ACCEPTFILES), C(WS_EX_TOOLWINDOW),
      C(WS_EX_WINDOWEDGE), C(WS_EX_STATICEDGE),
      C(ES_LEFT), C(ES_CENTER), C(ES_RIGHT), C(ES_MULTILINE), C(ES_UPPERCASE), C(ES_LOWERCASE), C(ES_PASSWORD),
      C(ES_AUTOVSCROLL), C(ES_AUTOHSCROLL), C(ES_NOHIDESEL), C(ES_OEMCONVERT), C(ES_READONLY), C(ES_WANTRETURN),
      C(ES_NUMBER),
      C(BS_PUSHBUTTON), C(BS_DEFPUSHBUTTON), C(BS_CHECKBOX), C(BS_AUTOCHECKBOX), C(BS_RADIOBUTTON), C(BS_3STATE),
      C(BS_AUTO3STATE), C(BS_GROUPBOX), C(BS_AUTORADIOBUTTON), C(BS_OWNERDRAW), C(BS_LEFTTEXT), C(BS_TEXT),
      C(BS_LEFT), C(BS_RIGHT), C(BS_CENTER), C(BS_MULTILINE), C(BS_NOTIFY), C(BS_FLAT),
      C(SS_LEFT), C(SS_CENTER), C(SS_RIGHT), C(SS_ICON), C(SS_BLACKRECT), C(SS_GRAYRECT), C(SS_WHITERECT),
      C(SS_BLACKFRAME), C(SS_GRAYFRAME), C(SS_WHITEFRAME), C(SS_LEFTNOWORDWRAP), C(SS_BITMAP), C(SS_ETCHEDHORZ),
      C(SS_ETCHEDVERT), C(SS_ETCHEDFRAME), C(SS_NOPREFIX), C(SS_NOTIFY), C(SS_CENTERIMAGE), C(SS_SUNKEN),
      C(SS_ENDELLIPSIS), C(SS_PATHELLIPSIS),
      C(LBS_NOTIFY), C(LBS_SORT), C(LBS_MULTIPLESEL), C(LBS_HASSTRINGS), C(LBS_USETABSTOPS), C(LBS_NOINTEGRALHEIGHT),
      C(LBS_WANTKEYBOARDINPUT), C(LBS_EXTENDEDSEL), C(LBS_DISABLENOSCROLL), C(LBS_STANDARD),
      C(CBS_SIMPLE), C(CBS_DROPDOWN), C(CBS_DROPDOWNLIST), C(CBS_AUTOHSCROLL), C(CBS_SORT), C(CBS_HASSTRINGS),
      C(CBS_NOINTEGRALHEIGHT), C(CBS_DISABLENOSCROLL),
      C(SBS_HORZ), C(SBS_VERT), C(SBS_TOPALIGN), C(SBS_LEFTALIGN), C(SBS_BOTTOMALIGN), C(SBS_RIGHTALIGN), C(SBS_SIZEGRIP),
      C(DS_ABSALIGN), C(DS_SYSMODAL), C(DS_3DLOOK), C(DS_FIXEDSYS), C(DS_NOFAILCREATE), C(DS_LOCALEDIT), C(DS_SETFONT),
      C(DS_MODALFRAME), C(DS_NOIDLEMSG), C(DS_SETFOREGROUND), C(DS_CONTROL), C(DS_CENTER), C(DS_CENTERMOUSE),
      C(DS_CONTEXTHELP),
      C(TBS_AUTOTICKS), C(TBS_VERT), C(TBS_HORZ), C(TBS_NOTICKS), C(UDS_WRAP), C(UDS_SETBUDDYINT), C(UDS_ALIGNRIGHT),
      C(UDS_ALIGNLEFT), C(UDS_AUTOBUDDY), C(UDS_ARROWKEYS), C(UDS_HORZ), C(UDS_NOTHOUSANDS), C(LVS_ICON), C(LVS_REPORT),
      C(LVS_SMALLICON), C(LVS_LIST), C(LVS_SINGLESEL), C(LVS_SHOWSELALWAYS), C(LVS_NOSORTHEADER), C(TVS_HASBUTTONS),
      C(TVS_HASLINES), C(TVS_LINESATROOT), C(TVS_SHOWSELALWAYS),
      C(IDOK), C(IDCANCEL), C(IDABORT), C(IDRETRY), C(IDIGNORE), C(IDYES), C(IDNO), C(IDC_STATIC),
      C(VK_BACK), C(VK_TAB), C(VK_RETURN), C(VK_SHIFT), C(VK_CONTROL), C(VK_MENU), C(VK_PAUSE), C(VK_CAPITAL),
      C(VK_ESCAPE), C(VK_SPACE), C(VK_PRIOR), C(VK_NEXT), C(VK_END), C(VK_HOME), C(VK_LEFT), C(VK_UP), C(VK_RIGHT),
      C(VK_DOWN), C(VK_INSERT), C(VK_DELETE), C(VK_MULTIPLY), C(VK_ADD), C(VK_SUBTRACT), C(VK_DECIMAL), C(VK_DIVIDE),
      C(VK_F1), C(VK_F2), C(VK_F3), C(VK_F4), C(VK_F5), C(VK_F6), C(VK_F7), C(VK_F8), C(VK_F9), C(VK_F10), C(VK_F11),
      C(VK_F12), C(VK_OEM_PLUS), C(VK_OEM_MINUS), C(VK_OEM_COMMA), C(VK_OEM_PERIOD), C(VK_NUMPAD0), C(VK_NUMPAD9),
  };
  return table;
}
#undef C

struct MenuLineOut { int kind; std::string text; long id; unsigned flags; };
struct MenuOut { std::string name; std::vector<MenuLineOut> lines; };
struct AccelOut { unsigned flags; long key; long cmd; };
struct AccelTableOut { std::string name; std::vector<AccelOut> entries; };
struct ImageOut { std::string name; int kind; std::string data; long hotX = 0, hotY = 0; };
struct ControlOut { std::string cls; std::string text; long id, x, y, cx, cy; unsigned long style, exStyle; };
struct DialogOut {
  std::string name;
  long x, y, cx, cy;
  unsigned long style;
  std::string caption;
  long fontSize = 0;
  std::string fontFace;
  std::vector<ControlOut> controls;
};

class Parser {
 public:
  Parser(Lexer& lex, std::string folder) : lex_(lex), folder_(std::move(folder)) {}

  void Run() {
    for (;;) {
      Token t = lex_.Next();
      if (t.kind == Token::End) break;
      if (t.kind == Token::Name && Upper(t.text) == "STRINGTABLE") { StringTable(); continue; }
      if (t.kind == Token::Punct) Fail(t.line, "unexpected '" + t.text + "'");
      std::string name = t.text;
      Token type = lex_.Next();
      if (type.kind != Token::Name) Fail(type.line, "resource type expected after '" + name + "'");
      std::string kind = Upper(type.text);
      if (kind == "MENU" || kind == "MENUEX") Menu(name);
      else if (kind == "ACCELERATORS") Accelerators(name);
      else if (kind == "CURSOR") Image(name, plat::res::kImageCursor, type.line);
      else if (kind == "ICON") Image(name, plat::res::kImageIcon, type.line);
      else if (kind == "BITMAP") Image(name, plat::res::kImageBitmap, type.line);
      else if (kind == "DIALOG" || kind == "DIALOGEX") Dialog(name);
      else Fail(type.line, "unknown resource type '" + type.text + "'");
    }
  }

  std::vector<MenuOut> menus;
  std::vector<AccelTableOut> accels;
  std::vector<std::pair<long, std::string>> strings;
  std::vector<ImageOut> images;
  std::vector<DialogOut> dialogs;
  std::vector<std::string> inputs;

 private:
  bool IsBegin(const Token& t) { return (t.kind == Token::Name && Upper(t.text) == "BEGIN") || (t.kind == Token::Punct && t.text == "{"); }
  bool IsEnd(const Token& t) { return (t.kind == Token::Name && Upper(t.text) == "END") || (t.kind == Token::Punct && t.text == "}"); }
  void ExpectBegin() {
    // Memory options (DISCARDABLE, PRELOAD...) may stand before BEGIN.
    for (;;) {
      Token t = lex_.Next();
      if (IsBegin(t)) return;
      if (t.kind == Token::Name && IsMemoryOption(Upper(t.text))) continue;
      Fail(t.line, "BEGIN expected");
    }
  }
  static bool IsMemoryOption(const std::string& s) {
    return s == "DISCARDABLE" || s == "PRELOAD" || s == "LOADONCALL" || s == "MOVEABLE" || s == "FIXED" || s == "PURE" || s == "IMPURE";
  }
  bool SkipComma() {
    if (lex_.Peek().kind == Token::Punct && lex_.Peek().text == ",") { lex_.Next(); return true; }
    return false;
  }
  void ExpectComma() {
    Token t = lex_.Next();
    if (!(t.kind == Token::Punct && t.text == ",")) Fail(t.line, "',' expected");
  }
  std::string ExpectString() {
    Token t = lex_.Next();
    if (t.kind != Token::String) Fail(t.line, "text in double quotes expected");
    return t.text;
  }
  long Id() {
    Token t = lex_.Next();
    if (t.kind == Token::Number) return t.value;
    if (t.kind == Token::Name) {
      std::string u = Upper(t.text);
      if (u == "IDOK" || u == "IDCANCEL" || u == "IDYES" || u == "IDNO" || u == "IDC_STATIC" || u == "IDABORT" || u == "IDRETRY" || u == "IDIGNORE")
        return Constants().at(u);
    }
    Fail(t.line, "id expected (a number, IDOK, IDCANCEL, IDYES, IDNO or IDC_STATIC)");
  }
  long Number() {
    Token t = lex_.Next();
    if (t.kind != Token::Number) Fail(t.line, "number expected");
    return t.value;
  }
  // style := term ('|' term)* ; term := [NOT] (number | constant)
  void Style(unsigned long& set, unsigned long& cleared) {
    for (;;) {
      Token t = lex_.Next();
      bool negate = false;
      if (t.kind == Token::Name && Upper(t.text) == "NOT") { negate = true; t = lex_.Next(); }
      long v;
      if (t.kind == Token::Number) v = t.value;
      else if (t.kind == Token::Name && Constants().count(Upper(t.text))) v = Constants().at(Upper(t.text));
      else Fail(t.line, "style constant expected, found '" + t.text + "'");
      if (negate) { cleared |= static_cast<unsigned long>(v); set &= ~static_cast<unsigned long>(v); }
      else set |= static_cast<unsigned long>(v);
      if (lex_.Peek().kind == Token::Punct && lex_.Peek().text == "|") { lex_.Next(); continue; }
      break;
    }
  }
  bool StartsStyle() {
    const Token& p = lex_.Peek();
    return p.kind == Token::Number || (p.kind == Token::Name && (Upper(p.text) == "NOT" || Constants().count(Upper(p.text))));
  }

  void StringTable() {
    ExpectBegin();
    for (;;) {
      Token t = lex_.Peek();
      if (IsEnd(t)) { lex_.Next(); return; }
      if (t.kind == Token::End) Fail(t.line, "END expected");
      long id = Id();
      SkipComma();
      int line = lex_.Peek().line;
      std::string text = ExpectString();
      for (auto& s : strings)
        if (s.first == id) Fail(line, "string " + std::to_string(id) + " given twice");
      strings.emplace_back(id, text);
    }
  }

  void MenuBlock(MenuOut& m, int depth) {
    for (;;) {
      Token t = lex_.Next();
      if (IsEnd(t)) return;
      if (t.kind == Token::End) Fail(t.line, "END expected");
      std::string kw = Upper(t.text);
      if (t.kind == Token::Name && kw == "MENUITEM") {
        if (lex_.Peek().kind == Token::Name && Upper(lex_.Peek().text) == "SEPARATOR") {
          lex_.Next();
          m.lines.push_back({plat::res::kMenuSeparator, "", 0, 0});
          continue;
        }
        std::string text = ExpectString();
        ExpectComma();
        long id = Id();
        unsigned flags = ItemOptions();
        m.lines.push_back({plat::res::kMenuItem, text, id, flags});
      } else if (t.kind == Token::Name && kw == "POPUP") {
        std::string text = ExpectString();
        unsigned flags = ItemOptions();
        ExpectBegin();
        m.lines.push_back({plat::res::kMenuPopup, text, 0, flags});
        if (depth > 8) Fail(t.line, "popups nested too deeply");
        MenuBlock(m, depth + 1);
        m.lines.push_back({plat::res::kMenuEnd, "", 0, 0});
      } else {
        Fail(t.line, "MENUITEM or POPUP expected, found '" + t.text + "'");
      }
    }
  }
  unsigned ItemOptions() {
    unsigned flags = 0;
    for (;;) {
      bool comma = SkipComma();
      const Token& p = lex_.Peek();
      if (p.kind != Token::Name) {
        if (comma) Fail(p.line, "menu item option expected");
        return flags;
      }
      std::string o = Upper(p.text);
      if (o == "GRAYED") flags |= MF_GRAYED;
      else if (o == "CHECKED") flags |= MF_CHECKED;
      else if (o == "INACTIVE") flags |= MF_DISABLED;
      else if (o == "MENUBARBREAK" || o == "MENUBREAK" || o == "HELP") {}
      else {
        if (comma) Fail(p.line, "unknown menu item option '" + p.text + "'");
        return flags;
      }
      lex_.Next();
    }
  }
  void Menu(const std::string& name) {
    MenuOut m;
    m.name = name;
    ExpectBegin();
    MenuBlock(m, 0);
    menus.push_back(std::move(m));
  }

  void Accelerators(const std::string& name) {
    AccelTableOut table;
    table.name = name;
    ExpectBegin();
    for (;;) {
      Token t = lex_.Next();
      if (IsEnd(t)) break;
      if (t.kind == Token::End) Fail(t.line, "END expected");
      AccelOut a{0, 0, 0};
      bool forceVirt = false;
      std::string keyText;
      if (t.kind == Token::String) {
        keyText = t.text;
        if (keyText.size() == 2 && keyText[0] == '^') {
          char c = static_cast<char>(std::toupper(static_cast<unsigned char>(keyText[1])));
          if (c < '@' || c > '_') Fail(t.line, "bad control key '" + keyText + "'");
          a.key = c - '@';
        } else if (keyText.size() == 1) {
          a.key = static_cast<unsigned char>(keyText[0]);
        } else {
          Fail(t.line, "accelerator key must be one character or ^X");
        }
      } else if (t.kind == Token::Number) {
        a.key = t.value;
      } else if (t.kind == Token::Name && Upper(t.text).rfind("VK_", 0) == 0 && Constants().count(Upper(t.text))) {
        a.key = Constants().at(Upper(t.text));
        forceVirt = true;
      } else {
        Fail(t.line, "accelerator key expected");
      }
      ExpectComma();
      a.cmd = Id();
      bool virt = forceVirt;
      while (SkipComma()) {
        Token o = lex_.Next();
        std::string u = Upper(o.text);
        if (o.kind != Token::Name) Fail(o.line, "accelerator option expected");
        if (u == "VIRTKEY") virt = true;
        else if (u == "ASCII") virt = false;
        else if (u == "CONTROL") a.flags |= FCONTROL;
        else if (u == "SHIFT") a.flags |= FSHIFT;
        else if (u == "ALT") a.flags |= FALT;
        else if (u == "NOINVERT") a.flags |= FNOINVERT;
        else Fail(o.line, "unknown accelerator option '" + o.text + "'");
      }
      if (virt) {
        a.flags |= FVIRTKEY;
        if (keyText.size() == 2 && keyText[0] == '^') Fail(t.line, "^X keys are not virtual keys");
        // A letter names its key whatever its case: "a" with VIRTKEY is the A key.
        if (keyText.size() == 1) a.key = std::toupper(static_cast<unsigned char>(keyText[0]));
      }
      if (a.key < 0 || a.key > 0xFFFF || a.cmd < 0 || a.cmd > 0xFFFF) Fail(t.line, "accelerator key or id out of range");
      table.entries.push_back(a);
    }
    accels.push_back(std::move(table));
  }

  std::string ReadFileOrFail(const std::string& rel, int line) {
    std::string path = rel;
    for (char& c : path) if (c == '\\') c = '/';
    if (path.empty() || path[0] != '/') path = folder_ + "/" + path;
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(line, "cannot read '" + rel + "'");
    std::ostringstream data;
    data << in.rdbuf();
    inputs.push_back(path);
    return data.str();
  }

  void Image(const std::string& name, int kind, int line) {
    ImageOut img;
    img.name = name;
    img.kind = kind;
    Token file = lex_.Next();
    if (file.kind != Token::String && file.kind != Token::Name) Fail(file.line, "file name expected");
    img.data = ReadFileOrFail(file.text, line);
    if (kind == plat::res::kImageCursor && lex_.Peek().kind == Token::Number) {
      img.hotX = Number();
      SkipComma();
      img.hotY = Number();
    }
    images.push_back(std::move(img));
  }

  void Dialog(const std::string& name) {
    DialogOut d;
    d.name = name;
    d.x = Number(); ExpectComma();
    d.y = Number(); ExpectComma();
    d.cx = Number(); ExpectComma();
    d.cy = Number();
    if (SkipComma()) Number();  // help id of DIALOGEX
    unsigned long style = WS_POPUP | WS_BORDER | WS_SYSMENU, cleared = 0;
    bool hasCaption = false;
    for (;;) {
      Token t = lex_.Next();
      if (IsBegin(t)) break;
      std::string u = Upper(t.text);
      if (t.kind != Token::Name) Fail(t.line, "dialog option or BEGIN expected");
      if (u == "STYLE") { style = 0; Style(style, cleared); }
      else if (u == "EXSTYLE") { unsigned long ex = 0, c2 = 0; Style(ex, c2); }
      else if (u == "CAPTION") { d.caption = ExpectString(); hasCaption = true; }
      else if (u == "FONT") {
        d.fontSize = Number();
        ExpectComma();
        d.fontFace = ExpectString();
        while (SkipComma()) Number();  // weight, italic, charset of DIALOGEX
      } else if (u == "MENU" || u == "CLASS") { lex_.Next(); }
      else if (u == "LANGUAGE") { Number(); ExpectComma(); Number(); }
      else if (IsMemoryOption(u)) {}
      else Fail(t.line, "unknown dialog option '" + t.text + "'");
    }
    if (hasCaption && !(cleared & WS_CAPTION)) style |= WS_CAPTION;
    d.style = style;
    for (;;) {
      Token t = lex_.Next();
      if (IsEnd(t)) break;
      if (t.kind != Token::Name) Fail(t.line, "control statement expected");
      d.controls.push_back(Control(t));
    }
    dialogs.push_back(std::move(d));
  }

  ControlOut Control(const Token& t) {
    std::string kw = Upper(t.text);
    ControlOut c{};
    unsigned long base = WS_CHILD | WS_VISIBLE;
    struct Kind { const char* kw; const char* cls; unsigned long style; bool hasText; };
    static const Kind kinds[] = {
        {"LTEXT", "Static", SS_LEFT | WS_GROUP, true},
        {"RTEXT", "Static", SS_RIGHT | WS_GROUP, true},
        {"CTEXT", "Static", SS_CENTER | WS_GROUP, true},
        {"EDITTEXT", "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
        {"PUSHBUTTON", "Button", BS_PUSHBUTTON | WS_TABSTOP, true},
        {"DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
        {"CHECKBOX", "Button", BS_CHECKBOX | WS_TABSTOP, true},
        {"AUTOCHECKBOX", "Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
        {"STATE3", "Button", BS_3STATE | WS_TABSTOP, true},
        {"AUTO3STATE", "Button", BS_AUTO3STATE | WS_TABSTOP, true},
        {"RADIOBUTTON", "Button", BS_RADIOBUTTON, true},
        {"AUTORADIOBUTTON", "Button", BS_AUTORADIOBUTTON, true},
        {"GROUPBOX", "Button", BS_GROUPBOX, true},
        {"LISTBOX", "ListBox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, false},
        {"COMBOBOX", "ComboBox", CBS_SIMPLE | WS_TABSTOP, false},
        {"SCROLLBAR", "ScrollBar", SBS_HORZ, false},
    };
    if (kw == "CONTROL") {
      Token text = lex_.Next();
      if (text.kind != Token::String && text.kind != Token::Name && text.kind != Token::Number) Fail(text.line, "control text expected");
      c.text = text.text;
      ExpectComma();
      c.id = Id();
      ExpectComma();
      Token cls = lex_.Next();
      if (cls.kind != Token::String && cls.kind != Token::Name) Fail(cls.line, "control class expected");
      static const char* known[] = {"Button", "Edit", "Static", "ListBox", "ComboBox", "ScrollBar", "msctls_trackbar32",
                                    "msctls_updown32", "SysListView32", "SysTreeView32", "RichEdit20A", "msctls_progress32"};
      c.cls.clear();
      for (const char* k : known)
        if (Upper(k) == Upper(cls.text)) c.cls = k;
      if (c.cls.empty()) Fail(cls.line, "unknown control class '" + cls.text + "'");
      ExpectComma();
      unsigned long style = base, cleared = 0;
      Style(style, cleared);
      ExpectComma();
      c.x = Number(); ExpectComma();
      c.y = Number(); ExpectComma();
      c.cx = Number(); ExpectComma();
      c.cy = Number();
      if (SkipComma()) { unsigned long ex = 0, c2 = 0; Style(ex, c2); c.exStyle = ex; }
      c.style = style;
      return c;
    }
    if (kw == "ICON") {
      Token text = lex_.Next();
      c.text = text.text;
      c.cls = "Static";
      ExpectComma();
      c.id = Id(); ExpectComma();
      c.x = Number(); ExpectComma();
      c.y = Number();
      c.cx = c.cy = 0;
      c.style = base | SS_ICON;
      if (SkipComma()) { c.cx = Number(); ExpectComma(); c.cy = Number(); }
      if (SkipComma()) { unsigned long s = c.style, cl = 0; Style(s, cl); c.style = s; }
      return c;
    }
    const Kind* k = nullptr;
    for (const auto& kk : kinds)
      if (kw == kk.kw) k = &kk;
    if (k == nullptr) Fail(t.line, "unknown control '" + t.text + "'");
    c.cls = k->cls;
    if (k->hasText) {
      c.text = ExpectString();
      ExpectComma();
    }
    c.id = Id(); ExpectComma();
    c.x = Number(); ExpectComma();
    c.y = Number(); ExpectComma();
    c.cx = Number(); ExpectComma();
    c.cy = Number();
    unsigned long style = base | k->style, cleared = 0;
    if (SkipComma()) Style(style, cleared);
    if (SkipComma()) { unsigned long ex = 0, c2 = 0; Style(ex, c2); c.exStyle = ex; }
    c.style = style;
    return c;
  }

  Lexer& lex_;
  std::string folder_;
};

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') { out.push_back('\\'); out.push_back(static_cast<char>(c)); }
    else if (c >= 0x20 && c < 0x7F && c != '?') out.push_back(static_cast<char>(c));
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string Hex(unsigned long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%lXu", v);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: orvrc <script.rc> <output.cpp> [<depfile>]\n");
    return 2;
  }
  gScript = argv[1];
  std::ifstream in(gScript, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s:0: error: cannot read the script\n", gScript.c_str());
    return 1;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  std::string folder = gScript.find('/') == std::string::npos ? "." : gScript.substr(0, gScript.rfind('/'));
  Lexer lex(text);
  Parser p(lex, folder);
  p.Run();

  std::ostringstream o;
  o << "// Generated from " << gScript << " by orvrc; do not edit.\n";
  o << "#include \"platform/resources.h\"\n\nnamespace {\nusing namespace plat::res;\n";
  for (size_t i = 0; i < p.menus.size(); ++i) {
    o << "const MenuLine kMenu" << i << "[] = {\n";
    for (auto& l : p.menus[i].lines) o << "  {" << l.kind << ", " << Quote(l.text) << ", " << l.id << ", " << l.flags << "u},\n";
    if (p.menus[i].lines.empty()) o << "  {3, \"\", 0, 0u},\n";
    o << "};\n";
  }
  for (size_t i = 0; i < p.accels.size(); ++i) {
    o << "const AccelDef kAccel" << i << "[] = {\n";
    for (auto& a : p.accels[i].entries) o << "  {" << a.flags << ", " << a.key << ", " << a.cmd << "},\n";
    if (p.accels[i].entries.empty()) o << "  {0, 0, 0},\n";
    o << "};\n";
  }
  for (size_t i = 0; i < p.images.size(); ++i) {
    o << "const unsigned char kImage" << i << "[] = {";
    const std::string& d = p.images[i].data;
    for (size_t k = 0; k < d.size(); ++k) {
      if (k % 24 == 0) o << "\n  ";
      o << static_cast<unsigned>(static_cast<unsigned char>(d[k])) << ",";
    }
    if (d.empty()) o << "0";
    o << "\n};\n";
  }
  for (size_t i = 0; i < p.dialogs.size(); ++i) {
    o << "const ControlDef kControls" << i << "[] = {\n";
    for (auto& c : p.dialogs[i].controls)
      o << "  {" << Quote(c.cls) << ", " << Quote(c.text) << ", " << c.id << ", " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy
        << ", " << Hex(c.style) << ", " << Hex(c.exStyle) << "},\n";
    if (p.dialogs[i].controls.empty()) o << "  {\"Static\", \"\", 0, 0, 0, 0, 0, 0u, 0u},\n";
    o << "};\n";
  }
  o << "const MenuDef kMenus[] = {\n";
  for (size_t i = 0; i < p.menus.size(); ++i) o << "  {" << Quote(p.menus[i].name) << ", kMenu" << i << ", " << p.menus[i].lines.size() << "},\n";
  o << "  {nullptr, nullptr, 0}};\n";
  o << "const AccelTableDef kAccels[] = {\n";
  for (size_t i = 0; i < p.accels.size(); ++i) o << "  {" << Quote(p.accels[i].name) << ", kAccel" << i << ", " << p.accels[i].entries.size() << "},\n";
  o << "  {nullptr, nullptr, 0}};\n";
  o << "const StringDef kStrings[] = {\n";
  for (auto& s : p.strings) o << "  {" << static_cast<unsigned long>(s.first) << "u, " << Quote(s.second) << "},\n";
  o << "  {0u, nullptr}};\n";
  o << "const ImageDef kImages[] = {\n";
  for (size_t i = 0; i < p.images.size(); ++i)
    o << "  {" << Quote(p.images[i].name) << ", " << p.images[i].kind << ", kImage" << i << ", " << p.images[i].data.size() << "u, "
      << p.images[i].hotX << ", " << p.images[i].hotY << "},\n";
  o << "  {nullptr, 0, nullptr, 0u, 0, 0}};\n";
  o << "const DialogDef kDialogs[] = {\n";
  for (size_t i = 0; i < p.dialogs.size(); ++i) {
    auto& d = p.dialogs[i];
    o << "  {" << Quote(d.name) << ", " << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy << ", " << Hex(d.style) << ", "
      << Quote(d.caption) << ", " << d.fontSize << ", " << Quote(d.fontFace) << ", kControls" << i << ", " << d.controls.size() << "},\n";
  }
  o << "  {nullptr, 0, 0, 0, 0, 0u, nullptr, 0, nullptr, nullptr, 0}};\n";
  o << "const ResourceSet kSet = {kMenus, " << p.menus.size() << ", kAccels, " << p.accels.size() << ", kStrings, " << p.strings.size()
    << ", kImages, " << p.images.size() << ", kDialogs, " << p.dialogs.size() << "};\n";
  o << "struct Registrar {\n  Registrar() { RegisterResources(kSet); }\n};\nconst Registrar gRegistrar;\n}  // namespace\n";

  std::string out = o.str();
  std::ifstream old(argv[2], std::ios::binary);
  std::ostringstream oldText;
  if (old) oldText << old.rdbuf();
  if (!old || oldText.str() != out) {
    std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
    f << out;
    if (!f) {
      std::fprintf(stderr, "%s:0: error: cannot write %s\n", gScript.c_str(), argv[2]);
      return 1;
    }
  }
  if (argc > 3) {
    std::ofstream dep(argv[3], std::ios::trunc);
    // The script itself is always named: a depfile without inputs is dropped by the build's depfile
    // transform, and the build would then compile the script again every time.
    dep << argv[2] << ": " << argv[1];
    for (auto& path : p.inputs) dep << " " << path;
    dep << "\n";
  }
  return 0;
}
