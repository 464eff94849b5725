// Version 1 schematics: one sheet without symbol library, each part carrying its symbol as a
// string of draw commands with its own pins; node labels and free texts share one record kind.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/consistency.h"
#include "core/strings.h"
#include "editing/connect.h"
#include "editing/drawing.h"
#include "editing/sheetwindow.h"
#include "editing/wires.h"
#include "legacy/legacyfile.h"
#include "legacy/legacyio.h"
#include "legacy/records.h"
#include "legacy/sheetcommon.h"
#include "parts/designators.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symboltable.h"
#include "probe/probe.h"

using namespace legacy;

namespace {

// Reads a version 1 schematic front to back from gLegacyFile into the live object lists. View,
// parts, wires, labels and junctions must be read in this order, because each section starts where
// the previous one ended. Each section reader returns 0 or a code for the step that failed, and
// the first failure ends the reading while objects made so far stay. A part passes through PartV1,
// which owns its raw data until ConvertLegacyPartV1 hands it to a part and a symbol, with
// ParseDrawCommandV1 supplying the drawing. The closing checks and the save to page 0 run whatever
// the result.
constexpr int MAX_V1_PINS = 1000;

bool Short(int* v) { return gLegacyFile.ReadInt16(v); }

// Values go into the globals as they are read, so a failure halfway leaves the earlier ones set.
int ReadView() {
  int first = 0;
  if (!Short(&first)) return 100;
  // Node numbering starts at 1 or higher: a stored 0 or -5 becomes 1.
  gFirstNodeNumber = first < 1 ? 1 : first;
  if (!gLegacyFile.Skip(31 * 2)) return 1;
  int x = 0, y = 0;
  if (!gLegacyFile.ReadUInt16(&x)) return 1;
  if (!gLegacyFile.ReadUInt16(&y)) return 110;
  gCursorPos = POINT{x, y};
  // This format stores no view centre of its own, so the view is centred on the stored cursor.
  gViewCentre[0] = x, gViewCentre[1] = y;
  gViewCentrePending = 1;
  int value = 0;
  if (!Short(&value)) return 5;
  // A zoom of zero or less is ignored and the present setting stays.
  if (value >= 1) gPageViewSettings.zoom = static_cast<short>(value);
  static const int kCodes[6] = {6, 7, 8, 9, 10, 120};
  if (const int code = ReadViewWords(false, kCodes)) return code;
  uint8_t r[282];
  // The block is read whole before it is converted, so a file that ends inside it leaves the title
  // block as it was.
  if (!gLegacyFile.Read(r, sizeof r)) return 12;
  ConvertTitleBlock282(r, &gTitleBlock);
  return 0;
}

// Takes the leading integer and ignores the rest: "1.5" gives 1, and a word without leading digits
// such as "R1" gives 0.
int WholeNumber(const char* word) { return static_cast<int>(std::strtol(word, nullptr, 10)); }

// A length-prefixed text: code 0 with an owned copy (null for length 0).
int ReadText(char** out, int lengthCode, int memoryCode, int shortCode) {
  return ReadLengthText(false, 32767, out, lengthCode, lengthCode, shortCode, memoryCode);
}

// Owns the texts, draw string and pins of one part while it is read. The destructor frees what is
// still here, which covers each early return; whoever takes a pointer over must set it to null. Do
// not copy the struct, since both copies would free the same memory.
struct PartV1 {
  uint8_t record[132];
  char* texts[4] = {};
  char* drawString = nullptr;
  int pinCount = 0;
  SymbolPin* pins = nullptr;
  ~PartV1() {
    for (char* text : texts) FreeIfNotNull(text);
    FreeIfNotNull(drawString);
    FreeIfNotNull(pins);
  }
};

int ReadPartV1(PartV1* p) {
  if (!gLegacyFile.Read(p->record, sizeof p->record)) return 22;
  int code = 0;
  for (char*& text : p->texts)
    if ((code = ReadText(&text, 1, 23, 24)) != 0) return code;
  if ((code = ReadText(&p->drawString, 25, 26, 27)) != 0) return code;
  if (!Short(&p->pinCount)) return 28;
  // The count is checked before it sizes an allocation: it must lie between 0 and 1000, and the
  // file must still hold 20 bytes per pin, so 1000 pins need 20000 bytes.
  if (p->pinCount < 0 || p->pinCount > MAX_V1_PINS || !gLegacyFile.Holds(p->pinCount, 20)) return 29;
  if (p->pinCount > 0) {
    p->pins = static_cast<SymbolPin*>(AllocateMemory(static_cast<int>(sizeof(SymbolPin)) * p->pinCount, 0));
    if (p->pins == nullptr) return 29;
    for (int i = 0; i < p->pinCount; i++) {
      uint8_t r[20];
      if (!gLegacyFile.Read(r, sizeof r)) return 30;
      SymbolPin& pin = p->pins[i];
      InitSymbolPin(&pin);
      pin.kind = SafePinKind(Int16At(r, 0));
      pin.x = Int16At(r, 2), pin.y = Int16At(r, 4), pin.end = Int16At(r, 6), pin.number = Int16At(r, 8);
      TextAt(r, 10, 10, pin.name, sizeof pin.name, 7);
    }
  }
  // This last text is not used, but it has to be read so that the file stands at the start of the
  // next part.
  char* last = nullptr;
  code = ReadText(&last, 31, 32, 33);
  FreeIfNotNull(last);
  return code;
}

// Returns false only when no part record could be made. Trouble with the symbol still returns
// true, and the part then stays in the list without one.
bool ConvertLegacyPartV1(PartV1* p) {
  PartRecord* part = NewPart();
  if (part == nullptr) return false;
  const uint8_t* r = p->record;
  TextAt(r, 34, 16, part->reference, sizeof part->reference);
  TextAt(r, 50, 16, part->value, sizeof part->value);
  for (int i = 0; i < 4; i++) {
    part->parameterText[i] = p->texts[i];
    // The part owns the text from here on; without the null the destructor of PartV1 would free it
    // as well.
    p->texts[i] = nullptr;
  }
  part->position[0] = Int16At(r, 84), part->position[1] = Int16At(r, 86);
  for (int i = 0; i < 4; i++) part->region[i] = Int16At(r, 88 + 2 * static_cast<size_t>(i));
  part->rotationCount = SafeRotationCount(Int16At(r, 96));
  for (int i = 0; i < 8; i++) part->rotationSteps[i] = Int16At(r, 98 + 2 * static_cast<size_t>(i));
  part->owner = gBlockList;
  SymbolRecord* symbol = NewSymbolRecord();
  if (symbol == nullptr) return true;  // the part stays without symbol
  InitSymbolRecord(symbol);
  symbol->index = -1;
  symbol->kind = Int16At(r, 0);
  TextAt(r, 2, 32, symbol->name, sizeof symbol->name);
  std::memcpy(symbol->region, part->region, sizeof symbol->region);
  symbol->rotatable = Int16At(r, 114);
  // The prefix is the first letter of the symbol name, so "RES" gives "R".
  symbol->referencePrefix[0] = symbol->name[0];
  symbol->referencePrefix[1] = '\0';
  // One draw command per command of the draw string.
  std::vector<DrawCommand> commands;
  const char* text = p->drawString != nullptr ? p->drawString : "";
  while (commands.size() < MAX_DRAW_COMMANDS) {
    const char* end = std::strchr(text, ';');
    const size_t length = end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text);
    // A piece of one character or none ends the string, so commands behind an empty piece such as
    // ";;" are not read.
    if (length <= 1) break;
    char piece[256];
    // The size counts the closing null, since the piece ends at a semicolon: "M(0,0);" has length
    // 6 and is copied with size 7. Pieces over 255 characters are cut.
    CopyText(piece, text, length + 1 < sizeof piece ? length + 1 : sizeof piece);
    DrawCommand command;
    if (ParseDrawCommandV1(piece, &command)) commands.push_back(command);
    if (end == nullptr) break;
    text = end + 1;
  }
  if (!commands.empty()) {
    symbol->commands = static_cast<DrawCommand*>(AllocateMemory(static_cast<int>(sizeof(DrawCommand) * commands.size()), 0));
    if (symbol->commands != nullptr) {
      std::memcpy(symbol->commands, commands.data(), sizeof(DrawCommand) * commands.size());
      // The count is set only when the array exists, so a failed allocation does not leave a count
      // without commands.
      symbol->commandCount = static_cast<int>(commands.size());
    }
  }
  symbol->pins = p->pins;
  symbol->pinCount = p->pins != nullptr ? p->pinCount : 0;
  // The symbol owns the pins now, so PartV1 must let go of them before the append below can fail
  // and free the symbol.
  p->pins = nullptr;
  if (!AppendSymbolToTable(symbol->name, symbol, SYMBOL_USE_LIBRARY)) {
    FreeSymbolRecord(symbol);
    return true;
  }
  // Set only after the table has accepted the symbol, so the part never points to a freed one.
  part->symbol = symbol;
  CopyText(part->symbolName, symbol->name, sizeof part->symbolName);
  part->pins = NewPartPins(symbol);
  return true;
}

int ReadParts() {
  int count = 0;
  if (!Short(&count) || count < 0) return 130;
  for (int i = 0; i < count; i++) {
    // Declared inside the loop so that each part's leftovers are freed before the next part is
    // read, and also on an early return.
    PartV1 p;
    const int code = ReadPartV1(&p);
    if (code != 0) return code;
    if (!ConvertLegacyPartV1(&p)) return 34;
  }
  return 0;
}

int ReadWires() {
  int count = 0;
  if (!Short(&count) || count < 0) return 40;
  for (int i = 0; i < count; i++) {
    uint8_t r[18];
    if (!gLegacyFile.Read(r, sizeof r)) return 42;
    WireSegment* wire = NewWire();
    if (wire == nullptr) return 43;
    ConvertWire16(r, wire);
    wire->owner = gBlockList;
  }
  return 0;
}

int ReadLabels() {
  int count = 0;
  if (!Short(&count) || count < 0) return 50;
  for (int i = 0; i < count; i++) {
    uint8_t r[52];
    if (!gLegacyFile.Read(r, sizeof r)) return 52;
    char name[33];
    TextAt(r, 2, 32, name, sizeof name);
    const int x = Int16At(r, 44), y = Int16At(r, 46);
    // A name of at most 16 characters without a space is a node label; anything else becomes a
    // free text.
    if (std::strlen(name) <= 16 && std::strchr(name, ' ') == nullptr) {
      NodeLabel* label = NewNodeLabel();
      if (label == nullptr) return 1;
      CopyText(label->name, name, sizeof label->name);
      label->length = Int16At(r, 42);
      label->x = x, label->y = y;
      label->index = -1;
      label->owner = gBlockList;
    } else {
      TextObject* text = NewTextObject();
      if (text == nullptr) return 111;
      SetTextObjectText(text, name);
      text->x = x, text->y = y;
      int width = 0, height = 0;
      MeasureMultilineText(text->text, &width, &height);
      // Without a device to measure on, an estimate keeps the object selectable.
      if (width <= 0) width = 8 * static_cast<int>(std::strlen(text->text));
      if (height <= 0) height = 12;
      // The area is relative to the text's own point and lies above it. With the estimate, 11
      // characters give 0, -12, 88, 0.
      text->area[0] = 0, text->area[1] = -height, text->area[2] = width, text->area[3] = 0;
      text->owner = gBlockList;
    }
  }
  return 0;
}

int ReadJunctions() {
  int count = 0;
  if (!Short(&count) || count < 0) return 60;
  for (int i = 0; i < count; i++) {
    // The position takes bytes 0 to 3 and the area bytes 4 to 11; the last four are read only to
    // reach the next record.
    uint8_t r[16];
    if (!gLegacyFile.Read(r, sizeof r)) return 62;
    JunctionDot* dot = NewJunction();
    if (dot == nullptr) return 63;
    dot->x = Int16At(r, 0), dot->y = Int16At(r, 2);
    for (int k = 0; k < 4; k++) dot->area[k] = Int16At(r, 4 + 2 * static_cast<size_t>(k));
    dot->owner = gBlockList;
  }
  return 0;
}

}  // namespace

// Splits the text at blanks, commas and brackets into at most nine words of up to 15 characters.
// It returns false for an empty text or an unknown letter, and by then the command has already
// been reset.
bool ParseDrawCommandV1(const char* text, DrawCommand* command) {
  InitDrawCommand(command);
  char words[9][16];
  int n = 0;
  for (const char* p = text; *p != '\0' && n < 9;) {
    while (*p != '\0' && std::strchr(" ,()", *p) != nullptr) p++;
    if (*p == '\0') break;
    size_t length = 0;
    while (p[length] != '\0' && std::strchr(" ,()", p[length]) == nullptr) length++;
    CopyText(words[n], p, length + 1 < sizeof words[n] ? length + 1 : sizeof words[n]);
    n++;
    p += length;
  }
  if (n == 0) return false;
  const char letter = words[0][0];
  // strchr also finds the closing null of the letter list, so a null letter needs its own test.
  if (std::strchr("FVMCEARPTL", letter) == nullptr || letter == '\0') return false;
  command->letter = letter;
  int values[DRAW_COMMAND_PARAMS] = {};
  int count = 0;
  auto take = [&](int from, int to) {
    // Stops at the last word present, so "M(5)" yields one value, not two.
    for (int w = from; w <= to && w < n; w++) values[count++] = WholeNumber(words[w]);
  };
  switch (letter) {
    case 'F': break;
    case 'V': case 'M': take(1, 2); break;
    case 'C': take(1, 3); break;
    case 'E': case 'R': take(1, 4); break;
    case 'A': take(1, 6); break;
    case 'P': {
      const int k = n > 1 ? WholeNumber(words[1]) : 0;
      // The pair count comes from the text and is not relied on: a pair is taken only if both its
      // words exist and two values still fit.
      for (int pair = 0; pair < k && 3 + 2 * pair < n && count + 2 <= DRAW_COMMAND_PARAMS; pair++) {
        values[count++] = WholeNumber(words[2 + 2 * pair]);
        values[count++] = WholeNumber(words[3 + 2 * pair]);
      }
      break;
    }
    case 'T': {
      const int flag = n > 2 ? WholeNumber(words[2]) : 0;
      values[count++] = flag == 0 || flag == 1 ? flag : 0;
      const double fraction = n > 3 ? std::atof(words[3]) : 1.0;
      values[count++] = static_cast<int>(fraction * 1000);
      break;
    }
    // R, V and P become 0, 1 and 2, and a number is raised by 10 so that 0 and up stay clear of
    // these codes: 3 is stored as 13.
    default: {  // L
      const char c = words[1][0];
      if (n < 2) values[count++] = 10;
      else if (c == 'R' || c == 'r') values[count++] = 0;
      else if (c == 'V' || c == 'v') values[count++] = 1;
      else if (c == 'P' || c == 'p') values[count++] = 2;
      else values[count++] = WholeNumber(words[1]) + 10;
      const int second = n > 2 ? WholeNumber(words[2]) : 0;
      values[count++] = second == 0 || second == 1 ? second : 0;
      values[count++] = n > 3 ? WholeNumber(words[3]) : 0;
      values[count++] = n > 4 ? WholeNumber(words[4]) : 0;
      values[count++] = n > 5 ? WholeNumber(words[5]) : 0;
      values[count++] = n > 6 ? WholeNumber(words[6]) : 2;
      break;
    }
  }
  for (int i = 0; i < count; i++) command->p[i] = Coordinate(values[i]);
  command->count = count;
  // Only these two exact angle pairs are changed; other arcs keep their angles.
  if (letter == 'A' && command->p[4] == 30 && command->p[5] == 90) command->p[4] = 50;
  else if (letter == 'A' && command->p[4] == 270 && command->p[5] == 330) command->p[5] = 312;
  return true;
}

int ReadLegacySchematicV1() {
  ForgetSymbolIndexes();
  int code = ReadView();
  if (code == 0) code = ReadParts();
  if (code == 0) code = ReadWires();
  if (code == 0) code = ReadLabels();
  if (code == 0) code = ReadJunctions();
  // Labels are checked against the wires only after a complete read.
  if (code == 0) CheckLabelAssignments();
  RecomputeDesignatorCounters();
  CheckPageConsistency();
  RemoveZeroLengthWires();
  // Comes last so that page 0 receives the lists as the steps above left them, without the
  // zero-length wires.
  SavePageLists(0);
  return code;
}
