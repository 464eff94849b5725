// The draw-command language: parser of one command, of a ";"-separated list into a symbol view,
// and the writer of one command.
#include "parts/symbols/drawcommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/strings.h"

namespace {

// Translates symbol draw commands between text and records. A list is cut at semicolons, each
// piece is parsed alone, and the accepted records are copied into an array owned by the symbol.
// Parsing adds a shared origin offset to coordinates, and an O command replaces that offset for
// everything parsed afterwards, later lists included. The result therefore depends on the order of
// commands and on the offset set beforehand. The writer prints the stored coordinates as they are,
// without taking the offset off again.
int gOriginX = 0;
int gOriginY = 0;

// The longest command is a polygon of 7 points, which needs 16 items: letter, point count and 14
// coordinates.
constexpr int kMaxItems = 20;
constexpr int kItemSize = 16;  // 15 characters and the terminator

// Optional blanks and sign, then leading decimal digits; no digits gives 0.
int ItemInteger(const char* item) {
  while (*item == ' ' || *item == '\t') item++;
  int sign = 1;
  if (*item == '+' || *item == '-') {
    if (*item == '-') sign = -1;
    item++;
  }
  long value = 0;
  while (*item >= '0' && *item <= '9') {
    // Digits stop counting once the value reaches 100000000, so the result has at most nine digits
    // and fits an int. Further digits are still passed over.
    if (value < 100000000) value = value * 10 + (*item - '0');
    item++;
  }
  return static_cast<int>(sign * value);
}

// A decimal number (sign, digits, optional fraction) read without regard to the locale.
double ItemDecimal(const char* item) {
  while (*item == ' ') item++;
  double sign = 1;
  if (*item == '+' || *item == '-') {
    if (*item == '-') sign = -1;
    item++;
  }
  double value = 0;
  while (*item >= '0' && *item <= '9') {
    if (value < 1e9) value = value * 10 + (*item - '0');
    item++;
  }
  if (*item == '.') {
    double scale = 0.1;
    for (item++; *item >= '0' && *item <= '9'; item++, scale /= 10) value += (*item - '0') * scale;
  }
  return sign * value;
}

// Brackets and commas separate just like blanks, so "R(0,-32,64,32)" yields R, 0, -32, 64 and 32.
// Runs of separators count as one, so an omitted argument moves the later ones forward.
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '(' || c == ')' || c == '\t'; }

int SplitItems(const char* text, char items[kMaxItems][kItemSize]) {
  int n = 0;
  const char* s = text;
  while (*s && n < kMaxItems) {
    while (*s && IsSeparator(*s)) s++;
    if (!*s) break;
    int length = 0;
    while (*s && !IsSeparator(*s)) {
      // Characters beyond the limit are dropped but still consumed, so the tail of a long item
      // does not turn into another item.
      if (length < kItemSize - 1) items[n][length++] = *s;
      s++;
    }
    items[n][length] = 0;
    n++;
  }
  return n;
}

}  // namespace

void InitDrawCommand(DrawCommand* command) { std::memset(command, 0, sizeof(*command)); }

void SetDrawOriginOffset(int x, int y) {
  gOriginX = x;
  gOriginY = y;
}

void GetDrawOriginOffset(int* x, int* y) {
  *x = gOriginX;
  *y = gOriginY;
}

int ParseDrawCommand(const char* text, DrawCommand* command) {
  InitDrawCommand(command);
  // The empty text needs its own test because strchr also finds the terminating zero of the letter
  // list.
  if (!text || !text[0] || !std::strchr(DRAW_COMMAND_LETTERS, text[0])) return 0;
  char buffer[MAX_DRAW_COMMAND_TEXT + 1];
  CopyText(buffer, text, sizeof(buffer));
  const char letter = buffer[0];

  char quoted[MAX_DRAW_COMMAND_TEXT + 1] = "";
  bool hasQuoted = false;
  // A quoted text may contain blanks, commas or brackets that would split it. It is set aside and
  // replaced by one plain word first: T("A B",0,1.5) is split as T(TEXT,0,1.5).
  if (letter == 'T') {
    char* first = std::strchr(buffer, '"');
    char* second = first ? std::strchr(first + 1, '"') : nullptr;
    if (second) {
      size_t length = static_cast<size_t>(second - first - 1);
      std::memcpy(quoted, first + 1, length);
      quoted[length] = 0;
      hasQuoted = true;
      char rebuilt[MAX_DRAW_COMMAND_TEXT + 8];
      *first = 0;
      std::snprintf(rebuilt, sizeof(rebuilt), "%sTEXT%s", buffer, second + 1);
      CopyText(buffer, rebuilt, sizeof(buffer));
    }
  }

  char items[kMaxItems][kItemSize];
  const int n = SplitItems(buffer, items);
  if (n == 0) return 0;
  command->letter = letter;
  // Item 0 is the letter, so arguments count from 1; a missing one reads as 0.
  auto arg = [&](int i) { return i < n ? ItemInteger(items[i]) : 0; };
  int* p = command->p;
  switch (letter) {
    case 'M':
    case 'V':
      p[0] = arg(1) + gOriginX;
      p[1] = arg(2) + gOriginY;
      break;
    case 'C':
      p[0] = arg(1) + gOriginX;
      p[1] = arg(2) + gOriginY;
      p[2] = arg(3);
      break;
    case 'E':
      p[0] = arg(1) + gOriginX;
      p[1] = arg(2) + gOriginY;
      p[2] = arg(3);
      p[3] = arg(4);
      break;
    case 'A':
      p[0] = arg(1) + gOriginX;
      p[1] = arg(2) + gOriginY;
      for (int i = 2; i < 6; i++) p[i] = arg(i + 1);
      break;
    case 'R':
      // Coordinates alternate, with x at even and y at odd indexes, and each gets the matching
      // offset.
      for (int i = 0; i < 4; i++) p[i] = arg(i + 1) + (i % 2 ? gOriginY : gOriginX);
      break;
    case 'D':
      for (int i = 0; i < 6; i++) p[i] = arg(i + 1) + (i % 2 ? gOriginY : gOriginX);
      break;
    case 'P':
    case 'Z': {
      int points = arg(1);
      if (points < 0) points = 0;
      if (points > MAX_POLYGON_POINTS) {
        ShowWarningMessage("Error: number of parameters exceed limit in symbol plot command:\n%s", buffer);
        points = MAX_POLYGON_POINTS;
      }
      command->count = 2 * points;
      for (int i = 0; i < command->count; i++) p[i] = arg(i + 2) + (i % 2 ? gOriginY : gOriginX);
      break;
    }
    case 'T': {
      CopyText(command->text, hasQuoted ? quoted : (n > 1 ? items[1] : ""), sizeof(command->text));
      p[0] = arg(2);
      if (p[0] != 0 && p[0] != 1) p[0] = 0;
      if (n > 3) {
        double size = ItemDecimal(items[3]);
        if (!(size > 0)) size = 1.0;
        if (size > 1000) size = 1000;
        // The size is kept as an integer in hundredths, rounded to the nearest: 1.5 becomes 150.
        // The limits above keep it from exceeding 100000.
        p[1] = static_cast<int>(size * 100 + 0.5);
        p[2] = n > 4 ? arg(4) : 1;
        p[3] = n > 5 ? arg(5) : 1;
      } else {
        p[1] = 100;
        p[2] = 1;
        p[3] = 1;
      }
      break;
    }
    case 'L': {
      // R, V and P become 0, 1 and 2. Anything else is read as a number and raised by 10 to stay
      // apart from them, so 3 is stored as 13, and WriteDrawCommand subtracts the 10 again.
      const char kind = n > 1 ? items[1][0] : 0;
      if (kind == 'R' || kind == 'r')
        p[0] = 0;
      else if (kind == 'V' || kind == 'v')
        p[0] = 1;
      else if (kind == 'P' || kind == 'p')
        p[0] = 2;
      else
        p[0] = 10 + arg(1);
      p[1] = arg(2);
      if (p[1] != 0 && p[1] != 1) p[1] = 0;
      p[2] = arg(3) + gOriginX;
      p[3] = arg(4) + gOriginY;
      if (n > 5) {
        p[4] = arg(5);
        p[5] = n > 6 ? arg(6) : 2;
      } else {
        p[4] = 0;
        p[5] = 2;
      }
      break;
    }
    case 'S':
      // Only the A form is accepted. The letter is already set at this point, so the record is
      // cleared again before refusing.
      if (n < 2 || (items[1][0] != 'A' && items[1][0] != 'a')) {
        InitDrawCommand(command);
        return 0;
      }
      p[0] = 0;
      p[1] = arg(2);
      for (int i = 2; i < 6; i++) p[i] = arg(i + 1) + (i % 2 ? gOriginY : gOriginX);
      break;
    case 'O':
      // The offset is absorbed into the following coordinates, so the record itself keeps 0,0.
      // O(10,20);M(5,5) is written back as O(0,0) and M(15,25), which parses to the same position.
      gOriginX = arg(1);
      gOriginY = arg(2);
      p[0] = 0;
      p[1] = 0;
      break;
    default:  // F
      break;
  }
  return 1;
}

int ParseDrawCommandList(const char* text, SymbolRecord* symbol, int view) {
  if (!symbol) return 0;
  DrawCommand*& array = view == 0 ? symbol->commands : symbol->secondCommands;
  int& count = view == 0 ? symbol->commandCount : symbol->secondCommandCount;
  // The view's old commands go first, so every later return of 0 leaves the view empty.
  FreeIfNotNull(array);
  array = nullptr;
  count = 0;
  if (!text) return 0;

  // Static storage means all calls share this one buffer; it is copied to an array of the exact
  // size at the end.
  static DrawCommand collected[MAX_DRAW_COMMANDS];
  int found = 0;
  const char* s = text;
  while (*s) {
    const char* end = std::strchr(s, ';');
    size_t length = end ? static_cast<size_t>(end - s) : std::strlen(s);
    // A piece of fewer than two characters ends the whole list, so nothing after an empty piece
    // such as ";;" is read.
    if (length < 2) break;
    char command[MAX_DRAW_COMMAND_TEXT + 1];
    size_t kept = length < MAX_DRAW_COMMAND_TEXT ? length : MAX_DRAW_COMMAND_TEXT;
    std::memcpy(command, s, kept);
    command[kept] = 0;
    DrawCommand parsed;
    // A command that does not parse is skipped and the list goes on, whereas too many commands
    // reject the list as a whole.
    if (ParseDrawCommand(command, &parsed)) {
      if (found == MAX_DRAW_COMMANDS) {
        ShowInfoMessage("Error: symbol %s number of draw commands exceed limit", symbol->name);
        return 0;
      }
      collected[found++] = parsed;
    }
    if (!end) break;
    s = end + 1;
  }
  if (found == 0) return 0;
  if (view != 0) symbol->secondViewKind = view;
  auto* commands = static_cast<DrawCommand*>(AllocateMemory(found * static_cast<int>(sizeof(DrawCommand)), 0));
  if (!commands) return 0;
  std::memcpy(commands, collected, sizeof(DrawCommand) * found);
  array = commands;
  count = found;
  return found;
}

void FreeDrawCommands(int count, DrawCommand* array) {
  // A count of 0 is taken to mean that no array exists, in line with ParseDrawCommandList, which
  // sets both together.
  if (count != 0) FreeIfNotNull(array);
}

int WriteDrawCommand(char* text, const DrawCommand* command, int size) {
  if (!text || size <= 0) return 0;
  text[0] = 0;
  if (!command) return 0;
  int used = 0;
  auto put = [&](const char* format, auto... values) {
    if (used >= size) return;
    int n = std::snprintf(text + used, static_cast<size_t>(size - used), format, values...);
    // snprintf reports the length it wanted, not what fitted. Capping at size - 1 keeps the
    // returned length true and leaves later calls room for just the terminator.
    if (n > 0) used = used + n < size ? used + n : size - 1;
  };
  const int* p = command->p;
  auto numbers = [&](int from, int to, bool leadingComma) {
    for (int i = from; i <= to; i++) put(i == from && !leadingComma ? "%d" : ",%d", p[i]);
  };
  put("%c(", command->letter);
  switch (command->letter) {
    case 'M':
    case 'V':
    case 'O':
      numbers(0, 1, false);
      break;
    case 'C':
      numbers(0, 2, false);
      break;
    case 'E':
    case 'R':
      numbers(0, 3, false);
      break;
    case 'A':
    case 'D':
      numbers(0, 5, false);
      break;
    case 'P':
    case 'Z': {
      int count = command->count;
      if (count < 0) count = 0;
      if (count > DRAW_COMMAND_PARAMS) count = DRAW_COMMAND_PARAMS;
      // The record counts coordinates but the text counts points, so 6 stored values are written
      // as 3.
      put("%d", count / 2);
      if (count > 0) numbers(0, count - 1, true);
      break;
    }
    case 'L':
      if (p[0] >= 0 && p[0] <= 2)
        put("%c,", "RVP"[p[0]]);
      else
        put("%d,", p[0] - 10);
      numbers(1, 5, false);
      break;
    case 'S':
      put("%s", "A,");
      numbers(1, 5, false);
      break;
    case 'T': {
      char quoted[20];
      std::snprintf(quoted, sizeof(quoted), "\"%.15s\"", command->text);
      put("%s,%d", quoted, p[0]);
      // The size is stored in hundredths: six decimals, written without regard to the locale.
      const int hundredths = p[1];
      const int whole = hundredths / 100;
      // The sign comes from the whole part, so the remainder is made positive: -150 gives
      // -1.500000. For -50 the whole part is 0 and has no sign, hence the separate format with a
      // fixed minus.
      const int part = hundredths % 100 < 0 ? -(hundredths % 100) : hundredths % 100;
      put(hundredths < 0 && whole == 0 ? ",-%d.%02d0000" : ",%d.%02d0000", whole, part);
      put(",%d,%d", p[2], p[3]);
      break;
    }
    default:  // F
      break;
  }
  put("%s", ")");
  return used;
}
