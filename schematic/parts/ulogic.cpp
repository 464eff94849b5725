// Digital primitives and U logic symbols: the primitive table, the U Logic Symbol dialog, the
// symbol name built from the primitive and its sizes, and the symbols generated for gates,
// buffers, register-like and decoder-like primitives.
#include "parts/ulogic.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "core/messages.h"
#include "core/startup.h"
#include "editing/placement.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symboltable.h"
#include "platform/winuser.h"

// Lets the user pick a digital primitive and its sizes, forms a symbol name from them and supplies
// the matching symbol. The working state is gULogicSelection: the dialog fills it and the
// generators read it, so a selection must be in place before GenerateULogicSymbol runs. A
// generator puts pins and region straight into the record and returns the outline as draw-command
// text, which GenerateULogicSymbol parses into that same record. ChooseULogicSymbolPart and
// GetULogicSymbol both look in a library before they generate. A cancelled or failed dialog puts
// the earlier selection back.
const ULogicPrimitive kULogicPrimitives[ULOGIC_PRIMITIVE_COUNT] = {
    {"ADD", 0, "bits:", 4, "", 0},        {"AND", 1, "#inputs:", 2, "", 0},     {"BUF", 2, "#gates:", 1, "", 0},
    {"BUF3", 3, "#gates:", 1, "", 0},     {"CLOCK", 4, "", 0, "", 0},           {"COMP", 5, "bits:", 4, "", 0},
    {"COUNT", 6, "count:", 2, "bits:", 4}, {"DATA", 7, "", 0, "", 0},           {"DEC", 8, "lines", 2, "", 0},
    {"DELAY", 9, "#gates:", 1, "", 0},    {"DFF", 10, "", 0, "", 0},            {"DIVN", 11, "count:", 2, "", 0},
    {"DLATCH", 12, "", 0, "", 0},         {"INV", 13, "#gates:", 1, "", 0},     {"JKFF", 14, "", 0, "", 0},
    {"MUX", 15, "bits:", 4, "", 0},       {"NAND", 16, "#inputs:", 2, "", 0},   {"NOR", 17, "#inputs:", 2, "", 0},
    {"OR", 18, "#inputs:", 2, "", 0},     {"PARITY", 19, "bits:", 4, "", 0},    {"PENC", 20, "lines", 2, "", 0},
    {"PSREG", 21, "bits:", 4, "", 0},     {"PSREGA", 32, "bits:", 4, "", 0},    {"PULSE", 22, "", 0, "", 0},
    {"RAM", 23, "#outputs:", 1, "#address:", 1}, {"ROM", 24, "#outputs:", 1, "#address:", 1},
    {"RSFF", 25, "", 0, "", 0},           {"SREG", 26, "bits:", 4, "", 0},      {"SREGP", 27, "bits:", 4, "", 0},
    {"SRFF", 28, "", 0, "", 0},           {"SRLATCH", 29, "", 0, "", 0},        {"XNOR", 30, "#inputs:", 2, "", 0},
    {"XOR", 31, "#inputs:", 2, "", 0},
};

ULogicSelection gULogicSelection{-1, "", 0, 0, 0, "", 0, 0, "", ""};

namespace {

// These values repeat the type column of kULogicPrimitives, not its row numbers. The two part ways
// after PSREG: PSREGA sits in row 22 with type 32, and PULSE in row 23 with type 22. A row number
// must therefore go through SelectULogicPrimitive before it is compared with one of these.
enum { T_ADD = 0, T_AND = 1, T_BUF = 2, T_BUF3 = 3, T_PULSE = 22, T_COMP = 5, T_COUNT = 6, T_DEC = 8, T_DELAY = 9,
       T_DIVN = 11, T_INV = 13, T_MUX = 15, T_NAND = 16, T_NOR = 17, T_OR = 18, T_PARITY = 19, T_PENC = 20,
       T_PSREG = 21, T_PSREGA = 32, T_RAM = 23, T_ROM = 24, T_SREG = 26, T_SREGP = 27, T_XNOR = 30, T_XOR = 31 };

constexpr int ID_NAME = 101, ID_LIST = 102, ID_OPTION1 = 103, ID_OPTION2 = 104, ID_PRIMITIVE = 105, ID_LABEL2 = 106,
              ID_LABEL1 = 107;

// The attribute makes the compiler check the arguments against the format. One call adds at most
// 255 characters and anything longer is cut, so long command lists are built from several calls.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  out += buffer;
}

// Here x and y give the outer tip of the pin, and end is the coordinate where it meets the body:
// an x for left and right pins, a y for top and bottom ones. The generators use kind 1 for top, 2
// for left, 3 for bottom and 4 for right, with 8 replacing 4 on inverted outputs.
struct PinSpec {
  int kind, x, y, end;
  std::string name;
};

// Gives the symbol its pins; false when memory is short.
bool SetPins(SymbolRecord* symbol, const std::vector<PinSpec>& pins) {
  // Old pins are released and the count zeroed first, so a failed allocation leaves a record with
  // no pins rather than a count that points at nothing.
  FreeIfNotNull(symbol->pins);
  symbol->pins = nullptr;
  symbol->pinCount = 0;
  if (pins.empty()) return true;
  symbol->pins = static_cast<SymbolPin*>(AllocateMemory(static_cast<int>(pins.size() * sizeof(SymbolPin)), 0));
  if (symbol->pins == nullptr) return false;
  for (size_t i = 0; i < pins.size(); i++) {
    SymbolPin& p = symbol->pins[i];
    InitSymbolPin(&p);
    p.kind = pins[i].kind;
    p.x = pins[i].x;
    p.y = pins[i].y;
    p.end = pins[i].end;
    p.number = -1;
    std::snprintf(p.name, sizeof p.name, "%s", pins[i].name.c_str());
  }
  // The count is set only after every pin is filled in, which keeps it in step with the array.
  symbol->pinCount = static_cast<int>(pins.size());
  return true;
}

void SetRegion(SymbolRecord* symbol, int x1, int y1, int x2, int y2) {
  symbol->region[0] = x1;
  symbol->region[1] = y1;
  symbol->region[2] = x2;
  symbol->region[3] = y2;
}

std::string Named(const char* prefix, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

// These four share the curved back, so their input pins need individual end points, while the AND
// family has a straight back at x = 16.
bool OrShaped(int type) { return type == T_OR || type == T_NOR || type == T_XOR || type == T_XNOR; }

// The current dialog selection saved while a dialog runs.
ULogicSelection gSavedSelection{};

INT_PTR ULogicDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  ULogicSelection& s = gULogicSelection;
  // Pushes the whole selection into the controls and recomposes the name. Any name typed earlier
  // is replaced when another primitive is picked.
  auto showOptions = [&]() {
    SetDlgItemText(dialog, ID_PRIMITIVE, s.primitive);
    SetDlgItemText(dialog, ID_LABEL1, s.option1Label);
    SetDlgItemInt(dialog, ID_OPTION1, static_cast<UINT>(s.option1), FALSE);
    EnableWindow(GetDlgItem(dialog, ID_OPTION1), s.optionCount >= 1 && s.type != T_PULSE);
    SetDlgItemText(dialog, ID_LABEL2, s.option2Label);
    SetDlgItemInt(dialog, ID_OPTION2, static_cast<UINT>(s.option2), FALSE);
    EnableWindow(GetDlgItem(dialog, ID_OPTION2), s.optionCount >= 2);
    ComposeULogicSymbolName();
    SetDlgItemText(dialog, ID_NAME, s.symbolName);
  };
  // Reads an option field after it lost the focus (or before OK).
  auto readOption = [&](int id) {
    HWND field = GetDlgItem(dialog, id);
    // Only a field with its modify flag set is read. Clearing the flag at once means that OK does
    // not process a value again that was already taken when the field lost the focus.
    if (field == nullptr || !SendMessage(field, EM_GETMODIFY, 0, 0)) return;
    SendMessage(field, EM_SETMODIFY, 0, 0);
    char text[32] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    int value = std::atoi(text);
    const bool first = id == ID_OPTION1;
    // The minimum of 2 is applied before the default is considered, so typing 0 or 1 for PSREG
    // gives 2, not its default of 4.
    if (first && (s.type == T_PSREG || s.type == T_PULSE) && value < 2) value = 2;
    // Text that is not a number reads as 0 through atoi, so it ends up here too: "abc" or -3 for
    // ADD becomes the default 4.
    if (value <= 0) value = first ? s.option1Default : s.option2Default;
    (first ? s.option1 : s.option2) = value;
    ComposeULogicSymbolName();
    SetDlgItemText(dialog, ID_NAME, s.symbolName);
    SetDlgItemInt(dialog, id, static_cast<UINT>(value), FALSE);
  };
  switch (message) {
    case WM_INITDIALOG: {
      HWND list = GetDlgItem(dialog, ID_LIST);
      // The list row is later used as a table index. The table is in alphabetical order, so rows
      // and entries agree even in a list box that sorts; a new entry has to keep that order.
      for (const ULogicPrimitive& p : kULogicPrimitives) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name));
      EnableWindow(GetDlgItem(dialog, ID_OPTION1), FALSE);
      EnableWindow(GetDlgItem(dialog, ID_OPTION2), FALSE);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case ID_LIST:
          if (code != LBN_SELCHANGE) return FALSE;
          // With nothing selected LB_GETCURSEL gives -1, which SelectULogicPrimitive ignores,
          // leaving the selection as it was.
          SelectULogicPrimitive(static_cast<int>(SendMessage(GetDlgItem(dialog, ID_LIST), LB_GETCURSEL, 0, 0)));
          showOptions();
          SetFocus(GetDlgItem(dialog, ID_OPTION1));
          return TRUE;
        case ID_OPTION1:
        case ID_OPTION2:
          if (code == EN_KILLFOCUS) {
            readOption(id);
            // Leaving the first field leads to the second when the primitive has two options,
            // otherwise to OK.
            SetFocus(GetDlgItem(dialog, id == ID_OPTION1 && s.optionCount == 2 ? ID_OPTION2 : IDOK));
          }
          return TRUE;
        case IDOK: {
          // Both options are read before the name, because a pending option rewrites the name
          // field. Only a name still marked as modified after that replaces the composed one.
          readOption(ID_OPTION1);
          readOption(ID_OPTION2);
          HWND name = GetDlgItem(dialog, ID_NAME);
          if (name && SendMessage(name, EM_GETMODIFY, 0, 0)) GetDlgItemText(dialog, ID_NAME, s.symbolName, sizeof s.symbolName);
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Smallest k with 2^k >= n, the number of select or code lines for n choices: 5 gives 3, 8 gives
// 3, 9 gives 4, and 1 or less gives 0.
int BitsNeeded(int n) {
  if (n <= 1) return 0;
  // Large values use the logarithm, so the shift in the loop never goes beyond 17 and cannot
  // overflow a 32-bit long. The small subtraction stops rounding error from lifting an exact
  // power: 131072 stays 17.
  if (n > 66000) return static_cast<int>(std::ceil(std::log2(static_cast<double>(n)) - 1e-10));
  int k = 0;
  while ((1L << k) < n) k++;
  return k;
}

void ResetULogicSelection() {
  gULogicSelection = ULogicSelection{};
  // Zero is the type number of ADD, so an empty selection has to be marked with -1.
  gULogicSelection.type = -1;
}

void SelectULogicPrimitive(int entry) {
  if (entry < 0 || entry >= ULOGIC_PRIMITIVE_COUNT) return;
  ULogicSelection& s = gULogicSelection;
  s.type = kULogicPrimitives[entry].type;
  std::snprintf(s.primitive, sizeof s.primitive, "%s", kULogicPrimitives[entry].name);
  SetULogicOptions();
}

// Derives labels, count and defaults from s.type alone and overwrites any sizes already entered. A
// type that is not in the table ends with no options and empty labels.
void SetULogicOptions() {
  ULogicSelection& s = gULogicSelection;
  const ULogicPrimitive* found = nullptr;
  for (const ULogicPrimitive& p : kULogicPrimitives)
    if (p.type == s.type) found = &p;
  // Everything is cleared before the lookup, so the second label and size of RAM, for example, do
  // not linger when AND is chosen next.
  s.optionCount = 0;
  s.option1Label[0] = s.option2Label[0] = '\0';
  s.option1Default = s.option1 = s.option2Default = s.option2 = 0;
  if (found == nullptr) return;
  if (found->option1Label[0]) {
    s.optionCount = 1;
    std::snprintf(s.option1Label, sizeof s.option1Label, "%s", found->option1Label);
    s.option1Default = s.option1 = found->option1Default;
  }
  if (found->option2Label[0]) {
    s.optionCount = 2;
    std::snprintf(s.option2Label, sizeof s.option2Label, "%s", found->option2Label);
    s.option2Default = s.option2 = found->option2Default;
  }
}

// Sizes appear only when they differ from the defaults: ADD with 4 bits is UADD, with 8 bits
// UADD(8). With two options a change in either prints both, so RAM with 1 output and 8 address
// lines is URAM(1,8). The result is also the library lookup key, so the format must match the
// names stored there.
void ComposeULogicSymbolName() {
  ULogicSelection& s = gULogicSelection;
  if (s.optionCount == 2 && (s.option1 != s.option1Default || s.option2 != s.option2Default))
    std::snprintf(s.symbolName, sizeof s.symbolName, "U%.15s(%d,%d)", s.primitive, s.option1, s.option2);
  else if (s.optionCount >= 1 && s.option1 != s.option1Default)
    std::snprintf(s.symbolName, sizeof s.symbolName, "U%.15s(%d)", s.primitive, s.option1);
  else
    std::snprintf(s.symbolName, sizeof s.symbolName, "U%.15s", s.primitive);
}

int RunULogicSymbolDialog(HWND owner) {
  // The dialog works directly on the global selection, so this copy is the only way back after a
  // cancel or failure.
  gSavedSelection = gULogicSelection;
  ResetULogicSelection();
  INT_PTR result = DialogBoxParam(gInstance, "ULOGIC_SYMBOL_DLG", owner, ULogicDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    gULogicSelection = gSavedSelection;
    return 0;
  }
  // Pressing OK without choosing a primitive or typing a name leaves the name empty, which is
  // treated like a cancel.
  if (result != 1 || gULogicSelection.symbolName[0] == '\0') {
    gULogicSelection = gSavedSelection;
    return 0;
  }
  ULogicSelection& s = gULogicSelection;
  for (char* p = s.symbolName; *p; p++) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (s.symbolName[0] != 'U') {
    // The name keeps its first 30 characters behind the prefix.
    char named[32];
    // The prefixed name is built in a second buffer because snprintf must not read from the buffer
    // it writes to. "ADD8" becomes "UADD8".
    std::snprintf(named, sizeof named, "U%.30s", s.symbolName);
    std::snprintf(s.symbolName, sizeof s.symbolName, "%s", named);
    ShowWarningMessage("Logic symbol name must start with U./nName changed to %s", s.symbolName);
  }
  return 1;
}

// Returns a new record that the caller must free, or null. The drawing follows the type and sizes,
// while the name is whatever symbolName holds, even if the user typed something unrelated.
SymbolRecord* GenerateULogicSymbol() {
  ULogicSelection& s = gULogicSelection;
  SymbolRecord* symbol = NewSymbolRecord();
  if (symbol == nullptr) return nullptr;
  std::snprintf(symbol->name, sizeof symbol->name, "%s", s.symbolName);
  symbol->kind = SYMBOL_KIND_PART;
  std::string text;
  switch (s.type) {
    case T_AND: case T_NAND: case T_NOR: case T_OR: case T_XNOR: case T_XOR: text = GenerateGateSymbol(symbol); break;
    case T_BUF: case T_BUF3: case T_DELAY: case T_INV: text = GenerateBufferSymbol(symbol); break;
    case T_ADD: case T_COMP: case T_COUNT: case T_PSREG: case T_PSREGA: case T_SREG: case T_SREGP:
      text = GenerateRegisterSymbol(symbol);
      break;
    case T_DEC: case T_MUX: case T_PARITY: case T_PENC: case T_RAM: case T_ROM: text = GenerateDecoderSymbol(symbol); break;
    // DIVN has no generator: the symbol UDIVN is looked up and copied, whatever the count is.
    case T_DIVN: {
      char base[40];
      std::snprintf(base, sizeof base, "U%s", "DIVN");
      SymbolRecord* found = FindOrLoadSymbol(base, 0);
      if (found == nullptr) {
        ShowInfoMessage("U logic symbol %s not found", s.primitive);
        FreeSymbolRecord(symbol);
        return nullptr;
      }
      ClearSymbolRecord(symbol);
      if (!CopySymbolRecord(found, symbol)) {
        FreeSymbolRecord(symbol);
        return nullptr;
      }
      // The name is written again after the copy, so the record carries the requested one, such as
      // UDIVN(5).
      std::snprintf(symbol->name, sizeof symbol->name, "%s", s.symbolName);
      return symbol;
    }
    // Types without a generator, such as DFF, CLOCK or PULSE, and a typed name with type -1 leave
    // the text empty and so yield null. Their symbols can come only from a library.
    default: break;
  }
  if (text.empty() || !ParseDrawCommandList(text.c_str(), symbol, 0)) {
    FreeSymbolRecord(symbol);
    return nullptr;
  }
  return symbol;
}

// Draws one gate with n inputs on the left and the output on the right. Up to four inputs use the
// small body with a half height of 32 and a pitch of 16; from five on it is 56 and 24.
std::string GenerateGateSymbol(SymbolRecord* symbol) {
  const ULogicSelection& s = gULogicSelection;
  const int n = std::max(1, s.option1), type = s.type;
  const bool small = n <= 4, orShape = OrShaped(type);
  const int H = small ? 32 : 56, X = small ? 55 : 79, step = small ? 16 : 24;
  const bool inverted = type == T_NAND || type == T_NOR || type == T_XNOR;
  std::vector<PinSpec> pins;
  // The output goes in first, so the inputs start at pins[1]. Its end lies on the tip of the body:
  // for a small AND that is 2 * 32 + 16 = 80.
  pins.push_back({inverted ? 8 : 4, 2 * H + 40, 0, (orShape && small) ? 82 : 2 * H + 16, ""});
  // First input position: 2 inputs give -8 and 8, 4 give -24 to 24, and 5 give -48 to 48 in steps
  // of 24. With 6 inputs the row runs from -48 to 72, off centre.
  const int y0 = (1 - (n + 1) / 2) * step - (small ? 8 : 0);
  for (int i = 1; i <= n; i++) {
    const int y = y0 + (i - 1) * step, a = std::abs(y);
    // On a curved back the input must reach further in the nearer it is to the middle. In the
    // small body a pin at y = 8 ends at 31 and one at 24 ends at 27. Pins beyond the curve keep
    // 16, where the straight extension is drawn.
    int inner = 16;
    if (orShape) {
      if (a == 48) inner = 25;
      else if (a == 24) inner = small ? 27 : 29;
      else if (a == 8 || a == 0) inner = 31;
    }
    pins.push_back({2, 0, y, inner, ""});
  }
  if (!SetPins(symbol, pins)) return "";
  const int y1 = pins[1].y, yn = pins.back().y;
  std::string t;
  if (!orShape) {
    Append(t, "M(%d,%d);", H + 16, -H);
    Append(t, "V(16,%d);V(16,%d);V(%d,%d);A(%d,0,%d,%d,270,90);", -H, H, H + 16, H, H + 16, H, H);
    Append(t, "M(16,%d);V(16,%d);", y1, yn);
  } else {
    Append(t, "A(16,0,16,%d,270,90);", H);
    Append(t, "M(16,%d);V(%d,%d);M(16,%d);V(%d,%d);", H, X, H, -H, X, -H);
    Append(t, "A(%d,%d,%d,%d,50,90);A(%d,%d,%d,%d,270,312);", X, H, H, 2 * H, X, -H, H, 2 * H);
    if (type == T_XOR || type == T_XNOR) Append(t, "A(10,0,16,%d,270,90);", H);
    // With many inputs the row is taller than the body, so the back is extended to the outermost
    // pins: 8 inputs run from -72 to 96 against a half height of 56.
    if (y1 < -H) Append(t, "M(16,%d);V(16,%d);", y1, -H);
    if (yn > H) Append(t, "M(16,%d);V(16,%d);", H, yn);
  }
  Append(t, "L(R,0,%d,%d);", H + 4, -(H + 20));
  Append(t, "L(V,0,%d,%d);L(1,0,%d,%d)", H + 4, H, H + 4, H + 18);
  SetRegion(symbol, 0, std::min(y1, -(H + 16)) - 8, 2 * H + 40, std::max(yn, H + 16) + 8);
  symbol->rotatable = 1;
  return t;
}

// Stacks n separate triangles at a pitch of 40 in one box. Gate i has its input and output at y =
// 40 * i, level with the tip of its triangle.
std::string GenerateBufferSymbol(SymbolRecord* symbol) {
  const ULogicSelection& s = gULogicSelection;
  const int n = std::max(1, s.option1), type = s.type;
  std::string t;
  for (int i = 0; i < n; i++) {
    const int top = 40 * i - 16;
    Append(t, "M(32,%d);V(32,%d);V(%d,%d);V(32,%d);", top, top + 32, 56, top + 16, top);
    if (type == T_BUF3) Append(t, "M(%d,%d);V(%d,%d);", 44, top + 24, 64, top + 24);
  }
  // Bottom of the box, 24 for one gate and 64 for two. The labels below are placed from B, so
  // DELAY raises it after the box is drawn to make room for its caption.
  int B = 40 * n - 16;
  Append(t, "R(16,-24,72,%d);", B);
  if (type == T_DELAY) {
    Append(t, "M(44,%d);T(DELAY,0);", B + 16);
    B += 20;
  }
  std::vector<PinSpec> pins;
  for (int i = 0; i < n; i++) pins.push_back({type == T_INV ? 8 : 4, 88, 40 * i, 56, ""});
  // One pin serves all the gates: it rises from y = 40 * n to y = 8 at x = 64, where the short
  // line drawn for each triangle meets it. It sits between the outputs and the inputs in the pin
  // order.
  if (type == T_BUF3) pins.push_back({3, 64, 40 * n, 8, ""});
  for (int i = 0; i < n; i++) pins.push_back({2, 0, 40 * i, 32, ""});
  if (!SetPins(symbol, pins)) return "";
  // The shared pin leaves through the bottom edge, so these labels go above the box, and the
  // region starts at -64 to include them.
  if (type == T_BUF3)
    Append(t, "L(R,0,16,%d);L(V,0,16,%d)", -64, -44);
  else
    Append(t, "L(R,0,32,%d);L(V,0,16,%d);L(1,0,16,%d);L(2,0,16,%d);L(3,0,16,%d)", -44, B, B + 20, B + 38, B + 56);
  SetRegion(symbol, 0, type == T_BUF3 ? -64 : -44, 88, B + 20);
  symbol->rotatable = 0;
  return t;
}

// The lists top and bottom say where each pin is drawn, and order says in which sequence the pins
// are stored. A name has to be in one of the edge lists as well as in order, since a name missing
// from either produces no pin.
std::string GenerateRegisterSymbol(SymbolRecord* symbol) {
  const ULogicSelection& s = gULogicSelection;
  const int type = s.type, n = std::max(1, s.option1);
  std::vector<std::string> top, bottom, order;
  char title[32];
  // Both ends are included and the direction follows from them: 3 to 0 gives Q3, Q2, Q1, Q0. The
  // sizes are held at 1 or more, because 0 to -1 would count down and create a pin Q-1.
  auto range = [](std::vector<std::string>& list, const char* prefix, int from, int to) {
    const int step = from <= to ? 1 : -1;
    for (int i = from;; i += step) {
      list.push_back(Named(prefix, i));
      if (i == to) break;
    }
  };
  switch (type) {
    case T_ADD:
      std::snprintf(title, sizeof title, "ADD(%d)", n);
      top.push_back("CI"), range(top, "Q", n - 1, 0), top.push_back("CO");
      range(bottom, "A", n - 1, 0), range(bottom, "B", n - 1, 0);
      range(order, "Q", n - 1, 0), order.push_back("CO"), range(order, "A", n - 1, 0), range(order, "B", n - 1, 0);
      order.push_back("CI");
      break;
    case T_COMP:
      std::snprintf(title, sizeof title, "COMP(%d)", n);
      range(top, "B", n - 1, 0), top.push_back("A>B"), top.push_back("A<B");
      range(bottom, "A", n - 1, 0), bottom.push_back("A=B");
      order = {"A>B", "A=B", "A<B"};
      range(order, "A", n - 1, 0), range(order, "B", n - 1, 0);
      break;
    case T_COUNT: {
      // The number of Q and D pins comes from the second option. The first, the count, appears
      // only in the title, so COUNT(10,4) has four of each.
      const int b = std::max(1, s.option2);
      std::snprintf(title, sizeof title, "COUNT(%d,%d)", n, b);
      top = {"UD", "LD"};
      range(top, "Q", b - 1, 0), top.push_back("RC");
      bottom = {"CK"};
      range(bottom, "D", b - 1, 0), bottom.push_back("CL"), bottom.push_back("EN");
      range(order, "Q", b - 1, 0);
      for (const char* name : {"RC", "UD", "CL", "LD", "EN", "CK"}) order.push_back(name);
      range(order, "D", b - 1, 0);
      break;
    }
    case T_PSREG:
    case T_PSREGA:
      std::snprintf(title, sizeof title, type == T_PSREG ? "PSREG(%d)" : "PSREGA(%d)", n);
      top = {"CL", "S1", "S0"};
      range(top, "Q", 0, n - 1);
      bottom = {"CK", "IR", "IL"};
      range(bottom, "D", 0, n - 1);
      range(order, "Q", 0, n - 1);
      for (const char* name : {"CL", "S1", "S0", "CK", "IR", "IL"}) order.push_back(name);
      range(order, "D", 0, n - 1);
      break;
    case T_SREG:
      std::snprintf(title, sizeof title, "SREG(%d)", n);
      range(top, "Q", 0, n - 1);
      bottom = {"IN", "CLK", "CLR"};
      range(order, "Q", 0, n - 1);
      for (const char* name : {"CLR", "CLK", "IN"}) order.push_back(name);
      break;
    default:  // SREGP
      std::snprintf(title, sizeof title, "SREGP(%d)", n);
      top = {"IN", "CLK", "LD", "CLR", "OUT"};
      range(bottom, "D", 0, n - 1);
      order = {"OUT", "CLR", "LD", "CLK", "IN"};
      range(order, "D", 0, n - 1);
      break;
  }
  // Each edge's cursor advances by 24, or 32 for names of three or more characters.
  std::vector<PinSpec> placed;
  for (int edge = 0; edge < 2; edge++) {
    int cursor = -8;
    for (const std::string& name : edge == 0 ? top : bottom) {
      // The first pin lands at x = 16, or at 24 for a long name such as CLK. Q10 also counts as
      // long, so the pitch widens from the tenth bit on.
      cursor += name.size() >= 3 ? 32 : 24;
      placed.push_back(edge == 0 ? PinSpec{1, cursor, -48, -32, name} : PinSpec{3, cursor, 48, 32, name});
    }
  }
  std::vector<PinSpec> pins;
  int M = 0;
  for (const std::string& name : order)
    for (const PinSpec& p : placed)
      if (p.name == name) {
        pins.push_back(p);
        // The rightmost pin sets the width. For ADD(4) the lower edge has eight pins from 16 to
        // 184, so the box ends at 200.
        M = std::max(M, p.x);
        break;
      }
  if (!SetPins(symbol, pins)) return "";
  std::string t;
  Append(t, "R(0,%d,%d,%d);", -32, M + 16, 32);
  Append(t, "M(%d,4);T(\"%s\",0);", (M + 16) / 2 - 4, title);
  Append(t, "L(R,0,%d,0,0,1);L(V,0,%d,20,0,1);L(1,0,%d,38,0,1)", M + 20, M + 20, M + 20);
  SetRegion(symbol, 0, -50, M + 48, 50);
  symbol->rotatable = 0;
  return t;
}

// Lays out named pins in rows of 16 down both sides of a box whose height follows the lowest pin.
std::string GenerateDecoderSymbol(SymbolRecord* symbol) {
  const ULogicSelection& s = gULogicSelection;
  const int type = s.type, n = std::max(1, s.option1), k = BitsNeeded(n);
  std::vector<PinSpec> pins;
  auto left = [&pins](const std::string& name, int y) { pins.push_back({2, -56, y, -40, name}); };
  auto right = [&pins](const std::string& name, int y) { pins.push_back({4, 56, y, 40, name}); };
  char title[32];
  switch (type) {
    case T_DEC:
      std::snprintf(title, sizeof title, "DEC(%d)", n);
      for (int i = 0; i < n; i++) right(Named("Q", i), 16 * (i + 1));
      // The select lines fill rows 1 to k and one row is left empty before the controls. DEC(8)
      // has S2 to S0 at 16 to 48 and LM at 80.
      left("LM", 16 * k + 32), left("EN", 16 * k + 48), left("HLD", 16 * k + 64);
      for (int i = k - 1, y = 16; i >= 0; i--, y += 16) left(Named("S", i), y);
      break;
    case T_MUX: {
      std::snprintf(title, sizeof title, "MUX(%d)", n);
      // The right side needs k + 2 rows for OUT, the selects and ST, and the left side n. MUX(4)
      // gets T = 64, with S1 at 32, S0 at 48 and ST at 64, level with D0.
      const int T = 16 * std::max(k + 2, n);
      right("OUT", 16), right("ST", T);
      for (int i = k - 1, y = T - 16 * k; i >= 0; i--, y += 16) right(Named("S", i), y);
      for (int i = n - 1, y = 16; i >= 0; i--, y += 16) left(Named("D", i), y);
      break;
    }
    case T_PARITY:
      std::snprintf(title, sizeof title, "PARITY(%d)", n);
      right("EVEN", 16), right("ODD", 32);
      for (int i = 0; i < n; i++) left(Named("D", i), 16 * (i + 1));
      break;
    case T_PENC:
      std::snprintf(title, sizeof title, "PENC(%d)", n);
      for (int i = k - 1, y = 16; i >= 0; i--, y += 16) right(Named("Q", i), y);
      right("EOUT", 16 * k + 16), right("PM", 16 * k + 32);
      for (int i = 0; i < n; i++) left(Named("D", i), 16 * (i + 1));
      break;
    case T_RAM: {
      // q is at least 2 so that EN stays below the last Q pin even with one address line. With m =
      // 4 and a = 8, EN is at 176 and RW at 192.
      const int m = n, a = std::max(1, s.option2), q = std::max(a, 2);
      std::snprintf(title, sizeof title, "RAM(%d,%d)", m, a);
      for (int i = m - 1, y = 16; i >= 0; i--, y += 16) right(Named("Q", i), y);
      right("EN", 16 * (m - 1 + q)), right("RW", 16 * (m + q));
      // The start is chosen so that A0 always ends level with RW: for m = 4 and a = 8 the
      // addresses run from 80 to 192.
      for (int i = a - 1, y = 16 * (m + 1 + q - a); i >= 0; i--, y += 16) left(Named("A", i), y);
      for (int i = m - 1, y = 16; i >= 0; i--, y += 16) left(Named("D", i), y);
      break;
    }
    default: {  // ROM
      const int m = n, a = std::max(1, s.option2);
      std::snprintf(title, sizeof title, "ROM(%d,%d)", m, a);
      for (int i = m - 1, y = 16; i >= 0; i--, y += 16) right(Named("Q", i), y);
      // EN goes below the last address or level with the last output, whichever is lower.
      left("EN", 16 * std::max(a + 1, m));
      for (int i = a - 1, y = 16; i >= 0; i--, y += 16) left(Named("A", i), y);
      break;
    }
  }
  int M = 0;
  for (const PinSpec& p : pins) M = std::max(M, p.y);
  if (!SetPins(symbol, pins)) return "";
  std::string t;
  Append(t, "R(%d,0,%d,%d);", -40, 40, M + 16);
  Append(t, "M(0,-4);T(\"%s\",0);", title);
  Append(t, "L(R,0,0,%d,1);L(V,0,0,%d,1);L(1,0,0,%d,1);L(2,0,0,%d,1);L(3,0,0,%d,1)", M + 20, M + 40, M + 58, M + 76, M + 94);
  SetRegion(symbol, -56, -20, 56, M + 36);
  symbol->rotatable = 0;
  return t;
}

int ChooseULogicSymbolPart(HWND owner) {
  if (!RunULogicSymbolDialog(owner)) return 0;
  const char* name = gULogicSelection.symbolName;
  SymbolRecord* symbol = FindLibrarySymbol(name, 0);
  if (symbol != nullptr) {
    int index = -1;
    // From here on symbol is the pointer returned for the table entry, not the library's record.
    // It may be null, which the check below reports.
    symbol = AddSymbolToTable(name, symbol, SYMBOL_USE_LIBRARY, &index);
  } else {
    SymbolRecord* generated = GenerateULogicSymbol();
    if (generated != nullptr) {
      int index = -1;
      symbol = AddSymbolToTable(name, generated, SYMBOL_USE_GENERATED, &index);
      FreeSymbolRecord(generated);
    }
  }
  if (symbol == nullptr) {
    ShowInfoMessage("U digital symbol %s not found", name);
    return 0;
  }
  SetPlacementPartFromSymbol(symbol, "", "");
  return 1;
}

// Unlike ChooseULogicSymbolPart, this leaves the symbol table and the placement alone and hands
// back a record of its own, which the caller must free.
SymbolRecord* GetULogicSymbol(HWND owner) {
  if (!RunULogicSymbolDialog(owner)) return nullptr;
  const char* name = gULogicSelection.symbolName;
  SymbolRecord* result = nullptr;
  // When this library does not open, nothing is generated either and the user gets the "not found"
  // message.
  if (OpenSymbolsFolderLibrary("Digital.sym")) {
    if (SymbolRecord* found = FindLibrarySymbol(name, 0)) {
      // The library's record is copied, so the caller can free the result whether it was found or
      // generated.
      result = NewSymbolRecord();
      if (result != nullptr && !CopySymbolRecord(found, result)) {
        FreeSymbolRecord(result);
        result = nullptr;
      }
    } else {
      result = GenerateULogicSymbol();
    }
  }
  if (result == nullptr) ShowInfoMessage("U digital symbol %s not found", name);
  return result;
}
