// Symbol definitions and the generated default symbols of the ten shapes.
#include "parts/symbols/symboldefinition.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "parts/symbols/drawcommands.h"

// Turns the pin setup in gSymbolDefinition into a drawn symbol. Changing the pin count allocates a
// new pin array and gives the pins a side and a slot, by default or after the pins the user has
// set. GenerateDefaultSymbol then picks a generator by shape, which turns sides and slots into
// coordinates, builds a drawing command text and has it parsed into the new record. The pin array
// must match pinCount throughout. For the function shapes, generating also corrects sides and
// slots in the definition itself.
const AutoShapeEntry gAutoShapeList[AUTO_SHAPE_COUNT] = {
    {"Rectangle", SHAPE_RECTANGLE, 2},      {"Rectangle horizontal", SHAPE_RECTANGLE_HORIZONTAL, 2},
    {"Square", SHAPE_SQUARE, 2},            {"Circle", SHAPE_CIRCLE, 2},
    {"Function block", SHAPE_FUNCTION, 2},  {"Gain block", SHAPE_GAIN, 2},
    {"AND/NAND gate", SHAPE_AND, 3},        {"BUF/INV gate", SHAPE_BUFFER, 2},
    {"OR/NOR gate", SHAPE_OR, 3},           {"XOR/XNOR gate", SHAPE_XOR, 3},
};

SymbolDefinition gSymbolDefinition = {"", "", "", "", "", 0, 0, 1, 0, 64, 0, 0, 0, nullptr};

namespace {

// Upper bound whatever the shape; maxPins may be lower, and SetSymbolDefinitionPinCount tests
// both.
constexpr int kMaxDefinitionPins = 64;

bool ValidShape(int shape) { return shape >= 0 && shape <= 9; }
// The shapes GenerateFunctionShape can draw; the other five have a generator of their own.
bool IsFunctionShape(int shape) {
  return shape == SHAPE_GAIN || shape == SHAPE_FUNCTION || shape == SHAPE_AND || shape == SHAPE_OR || shape == SHAPE_XOR;
}

// Default names count from 1, so index 0 is named "1". The type is reset as well, which removes an
// inversion.
void NamePin(SymbolDefinitionPin* pin, int index) {
  std::snprintf(pin->name, sizeof(pin->name), "%d", index + 1);
  pin->type = 0;
}

// Appends formatted text to a command list.
void Append(std::string& text, const char* format, auto... values) {
  // One call adds at most 255 characters and the rest is cut without notice, so a long command
  // list is built by several calls.
  char buffer[256];
  std::snprintf(buffer, sizeof(buffer), format, values...);
  text += buffer;
}

// A generated pin of definition pin i with kind (before inversion), point and end.
void SetPin(SymbolRecord* symbol, const SymbolDefinition* definition, int i, int kind, int x, int y, int end) {
  SymbolPin* pin = &symbol->pins[i];
  const SymbolDefinitionPin& source = definition->pins[i];
  // Inversion adds 4 to the kind: 1 top, 2 left, 3 bottom and 4 right become 5 to 8.
  pin->kind = kind + (source.type == 1 ? 4 : 0);
  pin->x = x;
  pin->y = y;
  pin->end = end;
  // The order number is shown only together with the name; -1 stands for no number.
  pin->number = definition->showPinOrder && definition->showPinName ? i + 1 : -1;
  if (definition->showPinName)
    CopyText(pin->name, source.name, sizeof(pin->name));
  else
    pin->name[0] = 0;
}

// Returns 0 both when no pin matches and when the highest slot is 0; callers that must tell these
// apart also look at pinCount.
int HighestPos(const SymbolDefinition* d, bool (*onSide)(int side)) {
  int highest = 0;
  for (int i = 0; i < d->pinCount; i++)
    if (onSide(d->pins[i].side) && d->pins[i].pos > highest) highest = d->pins[i].pos;
  return highest;
}

bool HasSide(const SymbolDefinition* d, int side) {
  for (int i = 0; i < d->pinCount; i++)
    if (d->pins[i].side == side) return true;
  return false;
}

int CountSide(const SymbolDefinition* d, int side) {
  int n = 0;
  for (int i = 0; i < d->pinCount; i++)
    if (d->pins[i].side == side) n++;
  return n;
}

// Pins on the right side go right and those on any other side go left. Slots are 24 apart, and the
// box runs from 16 above slot 0 to 16 below the highest slot: with slot 3 the highest, h is 24 * 3
// + 16 = 88 and the last pin lies at y 72.
bool GenerateRectangle(SymbolRecord* s, const SymbolDefinition* d) {
  // The wider box leaves room for pin names inside it.
  const int w = d->pinCount > 0 && d->showPinName ? 96 : 64;
  const int highest = HighestPos(d, [](int) { return true; });
  const int h = d->pinCount > 0 && highest > 0 ? 24 * highest + 16 : 16;
  for (int i = 0; i < d->pinCount; i++) {
    const int pos = d->pins[i].pos;
    if (d->pins[i].side == PIN_SIDE_RIGHT)
      SetPin(s, d, i, 4, w + 32, 24 * pos, w + 16);
    else
      SetPin(s, d, i, 2, 0, 24 * pos, 16);
  }
  // Left, top, right, bottom. The left and right edges are the outer ends of the pins, at 0 and w
  // + 32.
  const int region[4] = {0, -38, w + 32, h + 20};
  std::memcpy(s->region, region, sizeof(region));
  s->rotatable = 0;
  std::string text;
  Append(text, "R(16,-16,%d,%d);L(R,0,16,-38);L(V,0,16,%d);L(1,0,16,%d);L(2,0,16,%d);L(3,0,16,%d)", w + 16, h, h + 2,
         h + 20, h + 38, h + 56);
  // A command text that yields no commands counts as failure, and GenerateDefaultSymbol then drops
  // the record.
  return ParseDrawCommandList(text.c_str(), s, 0) > 0;
}

// Pins on the bottom side go below and those on any other side go above, with x growing by 24 a
// slot from 16.
bool GenerateHorizontalRectangle(SymbolRecord* s, const SymbolDefinition* d) {
  for (int i = 0; i < d->pinCount; i++) {
    const int pos = d->pins[i].pos;
    if (d->pins[i].side == PIN_SIDE_BOTTOM)
      SetPin(s, d, i, 3, 24 * pos + 16, 48, 32);
    else
      SetPin(s, d, i, 1, 24 * pos + 16, -48, -32);
  }
  const int highest = HighestPos(d, [](int) { return true; });
  // With three pins in slots 0 to 2, w is 24 * 2 + 32 = 80 and the pins stand at x 16, 40 and 64,
  // so 16 is left at either end of the box.
  const int w = d->pinCount > 0 && highest > 0 ? 24 * highest + 32 : 56;
  const int x2 = d->pinCount >= 3 ? w : w - 24;
  const int region[4] = {0, -48, w + 32, 48};
  std::memcpy(s->region, region, sizeof(region));
  s->rotatable = 0;
  std::string text;
  Append(text, "R(%d,%d,%d,%d);L(R,0,%d,-20);L(V,0,%d,4);L(1,0,%d,22);L(2,0,%d,40);L(3,0,%d,58)", 0, -32, x2, 32,
         x2 + 4, x2 + 4, x2 + 4, x2 + 4, x2 + 4);
  return ParseDrawCommandList(text.c_str(), s, 0) > 0;
}

// Where the labels of a symbol go: one x for all of them, yR for the R label, yV for the V label.
// f is 1 when the numbered labels run downwards from yV and -1 when they run upwards; a is passed
// on as the last value of every label.
struct LabelPlace {
  int x, yR, yV, f, a;
};

// The first numbered label is 20 from the V label and the next ones 18 apart: yV 36 with f 1 gives
// 36, 56, 74 and 92, while yV -70 with f -1 gives -70, -90, -108 and -126.
void AppendLabels(std::string& text, const LabelPlace& l) {
  Append(text, "L(R,0,%d,%d,%d);L(V,0,%d,%d,%d);L(1,0,%d,%d,%d);L(2,0,%d,%d,%d);L(3,0,%d,%d,%d)", l.x, l.yR, l.a, l.x,
         l.yV, l.a, l.x, l.yV + 20 * l.f, l.a, l.x, l.yV + 38 * l.f, l.a, l.x, l.yV + 56 * l.f, l.a);
}

// One size must serve both directions, so the side with the highest slot decides: slot 3 on the
// left and slot 0 on top give 24 * 5 = 120. Names need at least 96, otherwise 80 is the least.
bool GenerateSquare(SymbolRecord* s, const SymbolDefinition* d) {
  const int a = HighestPos(d, [](int side) { return side == PIN_SIDE_LEFT || side == PIN_SIDE_RIGHT; });
  const int b = HighestPos(d, [](int side) { return side == PIN_SIDE_TOP || side == PIN_SIDE_BOTTOM; });
  int size = std::max({24 * (a + 2), 24 * (b + 2), d->showPinName ? 96 : 80});
  // Without pins there are no names to make room for, so the wider minimum does not apply.
  if (d->pinCount == 0) size = 80;
  // Position along a side, by the highest slot of that side and the one opposite. A single slot is
  // centred, two are placed 24 either side of the centre (24 and 72 for size 96), and more start
  // at 24 and step by 24. Opposite pins of the same slot therefore line up.
  auto along = [&](int highest, int pos) {
    if (highest == 0) return size / 2;
    if (highest == 1) return size / 2 - 24 + 48 * pos;
    return 24 * (pos + 1);
  };
  for (int i = 0; i < d->pinCount; i++) {
    const int pos = d->pins[i].pos;
    switch (d->pins[i].side) {
      case PIN_SIDE_LEFT:
        SetPin(s, d, i, 2, -16, along(a, pos), 0);
        break;
      case PIN_SIDE_RIGHT:
        SetPin(s, d, i, 4, size + 16, along(a, pos), size);
        break;
      case PIN_SIDE_TOP:
        SetPin(s, d, i, 1, along(b, pos), -16, 0);
        break;
      case PIN_SIDE_BOTTOM:
        SetPin(s, d, i, 3, along(b, pos), size + 16, size);
        break;
      // A pin with an unknown side keeps the values InitSymbolPin gave it.
      default:
        break;
    }
  }
  const bool top = HasSide(d, PIN_SIDE_TOP), bottom = HasSide(d, PIN_SIDE_BOTTOM);
  const bool left = HasSide(d, PIN_SIDE_LEFT), right = HasSide(d, PIN_SIDE_RIGHT);
  // Labels go where no pins leave the square. With neither top nor bottom pins they are split
  // above and below; with one of those sides used they all go to the other. With both used they
  // move to a free right or left side, and with all four used to the right, beside the corners.
  LabelPlace l;
  if (!top && !bottom)
    l = {0, -20, size + 4, 1, 0};
  else if (bottom && !top)
    l = {0, -20, -38, -1, 0};
  else if (top && !bottom)
    l = {0, size + 4, size + 22, 1, 0};
  else if (!right)
    l = {size + 4, size / 2, size / 2 + 18, 1, 0};
  else if (!left)
    l = {-4, size / 2, size / 2 + 18, 1, 2};
  else
    l = {size + 4, -10, size, 1, 0};
  // Labels stacked above the square start at -38, so the top edge is moved up to include the first
  // of them.
  const int region[4] = {-16, std::min(-16, l.yV), size + 16, size + 16};
  std::memcpy(s->region, region, sizeof(region));
  s->rotatable = 0;
  std::string text;
  Append(text, "R(0,0,%d,%d);", size, size);
  AppendLabels(text, l);
  return ParseDrawCommandList(text.c_str(), s, 0) > 0;
}

// Each side has a single connection point, so the slot is not used. The circle has its centre at
// (48, 0) and radius 32, which puts the inner pin ends at x 16 and 80 and at y -32 and 32. An
// unknown side counts as left.
bool GenerateCircle(SymbolRecord* s, const SymbolDefinition* d) {
  for (int i = 0; i < d->pinCount; i++) {
    switch (d->pins[i].side) {
      case PIN_SIDE_RIGHT:
        SetPin(s, d, i, 4, 96, 0, 80);
        break;
      case PIN_SIDE_TOP:
        SetPin(s, d, i, 1, 48, -48, -32);
        break;
      case PIN_SIDE_BOTTOM:
        SetPin(s, d, i, 3, 48, 48, 32);
        break;
      default:
        SetPin(s, d, i, 2, 0, 0, 16);
        break;
    }
  }
  const bool top = HasSide(d, PIN_SIDE_TOP), bottom = HasSide(d, PIN_SIDE_BOTTOM), right = HasSide(d, PIN_SIDE_RIGHT);
  // As in GenerateSquare, the labels avoid the sides with pins. The left side is not tested: when
  // top, bottom and right are used, the labels go to the right beside the corners.
  LabelPlace l;
  if (!top && !bottom)
    l = {48, -52, 36, 1, 1};
  else if (bottom && !top)
    l = {48, -52, -70, -1, 1};
  else if (top && !bottom)
    l = {48, 36, 54, 1, 1};
  else if (!right)
    l = {84, -20, 4, 1, 0};
  else
    l = {80, -32, 32, 1, 0};
  const int region[4] = {0, -52, 96, 52};
  std::memcpy(s->region, region, sizeof(region));
  s->rotatable = 1;
  std::string text;
  Append(text, "C(%d,%d,%d);", 48, 0, 32);
  AppendLabels(text, l);
  return ParseDrawCommandList(text.c_str(), s, 0) > 0;
}

bool GenerateBufferGate(SymbolRecord* s, const SymbolDefinition* d) {
  // Length and half height of the triangle; it is enlarged from three pins on, when a top or
  // bottom pin needs room on the sloping edges.
  const int a = d->pinCount >= 3 ? 48 : 24;
  const int b = d->pinCount >= 3 ? 24 : 16;
  for (int i = 0; i < d->pinCount; i++) {
    switch (d->pins[i].side) {
      case PIN_SIDE_RIGHT:
        SetPin(s, d, i, 4, a + 32, 0, a + 16);
        break;
      case PIN_SIDE_TOP:
        // The pin stands halfway along the triangle, where the sloping edge is at half its height:
        // with a 48 and b 24 it ends at (40, -12).
        SetPin(s, d, i, 1, a / 2 + 16, -b - 16, -(b / 2));
        break;
      case PIN_SIDE_BOTTOM:
        SetPin(s, d, i, 3, a / 2 + 16, b + 16, b / 2);
        break;
      default:
        SetPin(s, d, i, 2, 0, 0, 16);
        break;
    }
  }
  const int region[4] = {0, -b - 20, a + 32, b + 20};
  std::memcpy(s->region, region, sizeof(region));
  s->rotatable = 1;
  std::string text;
  Append(text, "M(%d,%d);V(%d,%d);V(%d,%d);V(%d,%d);", 16, -b, 16, b, a + 16, 0, 16, -b);
  // With a top pin the label moves to 4 right of it, otherwise it starts at the left edge. The
  // labels below do the same for a bottom pin.
  Append(text, "L(R,0,%d,%d);", HasSide(d, PIN_SIDE_TOP) ? a / 2 + 20 : 16, -b - 18);
  const int x = HasSide(d, PIN_SIDE_BOTTOM) ? a / 2 + 20 : 16;
  Append(text, "L(V,0,%d,%d);L(1,0,%d,%d);L(2,0,%d,%d);L(3,0,%d,%d)", x, b + 2, x, b + 20, x, b + 38, x, b + 56);
  return ParseDrawCommandList(text.c_str(), s, 0) > 0;
}

const char* SideWord(int side) {
  static const char* const kWords[] = {"input", "output", "top", "bottom"};
  return side >= 0 && side <= 3 ? kWords[side] : "input";
}

}  // namespace

// Keeps the pins of one side of a function shape inside its slots; returns the highest slot.
int NormalizeShapePinPositions(SymbolDefinition* d, int side, int limit) {
  // Counts the pins in each slot from 0 to limit - 1. Slots outside are moved to 0 first, since
  // they would index past this vector.
  std::vector<int> used(static_cast<size_t>(limit), 0);
  for (int i = 0; i < d->pinCount; i++) {
    SymbolDefinitionPin& pin = d->pins[i];
    if (pin.side != side) continue;
    if (pin.pos >= limit || pin.pos < 0) {
      ShowWarningMessage("Invalid %s pin position, pin# %d repositioned", SideWord(side), i);
      // Slot 0 may be taken already; that shows up as a conflict below. Slots 0, 5 and 2 with
      // limit 3 become 0, 0 and 2, and are then renumbered 0, 1 and 2.
      pin.pos = 0;
    }
    used[static_cast<size_t>(pin.pos)]++;
  }
  bool conflict = false;
  int highest = 0;
  for (int slot = 0; slot < limit; slot++) {
    if (used[static_cast<size_t>(slot)] >= 2) conflict = true;
    if (used[static_cast<size_t>(slot)] > 0) highest = slot;
  }
  // Without a conflict the slots stay as they are, gaps included. The result is 0 for a side
  // without pins too.
  if (!conflict) return highest;
  ShowWarningMessage("Conflicting %s pin positions, pins repositioned in order", SideWord(side));
  // One conflict renumbers the whole side in pin order, so slots the user chose for its other pins
  // are lost as well.
  int next = 0;
  for (int i = 0; i < d->pinCount; i++)
    if (d->pins[i].side == side) d->pins[i].pos = next++;
  return next > 0 ? next - 1 : 0;
}

namespace {

// Draws the five function shapes on a common frame: inputs at x 0, outputs at x 136, top and
// bottom pins at y -64 and 64. The definition is not const because sides and slots are corrected
// in it, so the pin dialogs later show the corrected values.
bool GenerateFunctionShape(SymbolRecord* s, SymbolDefinition* d) {
  const int shape = d->shape;
  if (!IsFunctionShape(shape)) {
    ShowErrorMessage(0, "Invalid function shape code %d", shape);
    return false;
  }
  // Counts run along in the conditions below: the third right pin, or the fourth top or bottom
  // pin, becomes an input. This must come before the slots are checked, because a moved pin brings
  // its old slot to the left side and may clash there.
  int right = 0, top = 0, bottom = 0;
  for (int i = 0; i < d->pinCount; i++) {
    SymbolDefinitionPin& pin = d->pins[i];
    if (pin.side == PIN_SIDE_RIGHT && ++right > 2) {
      ShowWarningMessage("Too many output pins, pin# %d reassigned as input", i);
      pin.side = PIN_SIDE_LEFT;
    } else if (pin.side == PIN_SIDE_TOP && ++top > 3) {
      ShowWarningMessage("Too many top pins, pin# %d reassigned as input", i);
      pin.side = PIN_SIDE_LEFT;
    } else if (pin.side == PIN_SIDE_BOTTOM && ++bottom > 3) {
      ShowWarningMessage("Too many bottom pins, pin# %d reassigned as input", i);
      pin.side = PIN_SIDE_LEFT;
    } else if (pin.side < 0 || pin.side > 3) {
      pin.side = PIN_SIDE_LEFT;
    }
  }
  // The limits equal the pin counts enforced above, so renumbering these three sides cannot run
  // past their slots.
  NormalizeShapePinPositions(d, PIN_SIDE_RIGHT, 2);
  NormalizeShapePinPositions(d, PIN_SIDE_TOP, 3);
  NormalizeShapePinPositions(d, PIN_SIDE_BOTTOM, 3);
  const int highestLeft = NormalizeShapePinPositions(d, PIN_SIDE_LEFT, 32);
  // Slots count here, not pins, so a gap left by the user keeps its space.
  const int n = highestLeft + 1;
  int spacing = 32, y0 = 0;
  if (n == 2) y0 = -16;
  if (n == 3) y0 = -32;
  if (n >= 4) {
    spacing = 24;
    // Inputs are spread about the middle: one at 0, two at -16 and 16, three at -32, 0 and 32.
    // From four on they are 24 apart and y0 stays on the same grid: n 4 gives -40, -16, 8 and 32,
    // and n 5 starts at -64.
    y0 = 8 - 24 * ((n + 1) / 2);
  }
  const bool curved = shape == SHAPE_OR || shape == SHAPE_XOR;
  const int rightCount = CountSide(d, PIN_SIDE_RIGHT);
  const int topCount = CountSide(d, PIN_SIDE_TOP);
  const int bottomCount = CountSide(d, PIN_SIDE_BOTTOM);
  for (int i = 0; i < d->pinCount; i++) {
    const int pos = d->pins[i].pos;
    switch (d->pins[i].side) {
      case PIN_SIDE_LEFT: {
        const int y = y0 + spacing * pos;
        int end = 16;
        if (curved) {
          // The input side of OR and XOR is an arc reaching x 32 in the middle and x 16 at y -48
          // and 48, so the pin is lengthened to meet it at its own height. Beyond the arc the
          // straight edge at 16 applies.
          if (std::abs(y) == 32)
            end = 27;
          else if (y == -40)
            end = 26;
          else if (y == 0 || y == 8)
            end = 32;
          else if (std::abs(y) == 16)
            end = 31;
          // The extra arc of XOR is drawn from x 10 instead of 16, so its pins end 6 earlier.
          if (shape == SHAPE_XOR) end -= 6;
        }
        SetPin(s, d, i, 2, 0, y, end);
        break;
      }
      case PIN_SIDE_RIGHT: {
        int y = 0;
        int end = curved ? 112 : 120;
        // A single output is centred whatever its slot. Two go to y -8 and 8, where the outline is
        // narrower than at its tip, so the pins reach further in by an amount that depends on the
        // shape.
        if (rightCount == 2) {
          y = 16 * pos - 8;
          end -= shape == SHAPE_GAIN ? 16 : shape == SHAPE_FUNCTION ? 8 : shape == SHAPE_AND ? 1 : 10;
        }
        SetPin(s, d, i, 4, 136, y, end);
        break;
      }
      case PIN_SIDE_TOP: {
        int x = shape == SHAPE_GAIN ? 64 : 56;
        int end = shape == SHAPE_GAIN ? -26 : -48;
        // A single pin is centred whatever its slot; several use slots 0 to 2, 16 apart, as x 40,
        // 56 and 72. On the gain triangle the edge slopes, so the ends follow it: -34, -26 and -18
        // at x 48, 64 and 80.
        if (topCount >= 2) {
          x += 16 * pos - 16;
          if (shape == SHAPE_GAIN) end += 8 * pos - 8;
        }
        SetPin(s, d, i, 1, x, -64, end);
        break;
      }
      // Only bottom pins get here, as unknown sides were turned into left ones above. The values
      // mirror those of the top pins.
      default: {
        int x = shape == SHAPE_GAIN ? 64 : 56;
        int end = shape == SHAPE_GAIN ? 26 : 48;
        if (bottomCount >= 2) {
          x += 16 * pos - 16;
          if (shape == SHAPE_GAIN) end += 8 - 8 * pos;
        }
        SetPin(s, d, i, 3, x, 64, end);
        break;
      }
    }
    // SetPin has just written the name, so the blanks have to be added after it. They go into the
    // symbol's copy of the name, not into the definition.
    if (d->pins[i].side == PIN_SIDE_RIGHT) {
      char name[32];
      std::snprintf(name, sizeof(name), "%s%s", s->pins[i].name, shape == SHAPE_GAIN ? "   " : " ");
      CopyText(s->pins[i].name, name, sizeof(s->pins[i].name));
    }
  }
  const int g = gGridStep[1] > 0 ? gGridStep[1] : 8;
  // Covers the pins at -64 and 64, or the outermost input when there are more, plus one grid step:
  // seven input slots give y0 -88 and so -88 - g to 88 + g.
  const int region[4] = {0, std::min(y0, -64) - g, 136, std::max(-y0, 64) + g};
  std::memcpy(s->region, region, sizeof(region));
  s->rotatable = 1;

  std::string text;
  switch (shape) {
    case SHAPE_GAIN:
      Append(text, "M(16,%d);", -48);
      Append(text, "V(16,%d);V(%d,0);V(16,%d);", 48, 120, -48);
      break;
    case SHAPE_FUNCTION:
      Append(text, "M(16,%d);", -48);
      Append(text, "V(16,%d);V(%d,%d);V(%d,0);V(%d,%d);V(16,%d);", 48, 72, 48, 120, 72, -48, -48);
      break;
    case SHAPE_AND:
      Append(text, "M(%d,%d);", 64, -48);
      Append(text, "V(16,%d);V(16,%d);V(%d,%d);A(%d,0,%d,%d,270,90);", -48, 48, 64, 48, 64, 56, 48);
      break;
    // OR and XOR: the arc on the input side, two straight edges up to x 71, and two arcs that meet
    // at the output.
    default:
      Append(text, "A(16,0,16,%d,270,90);", 48);
      Append(text, "M(16,%d);V(%d,%d);M(16,%d);V(%d,%d);", 48, 71, 48, -48, 71, -48);
      Append(text, "A(%d,%d,%d,%d,50,90);A(%d,%d,%d,%d,270,312);", 71, 48, 48, 96, 71, -48, 48, 96);
      if (shape == SHAPE_XOR) Append(text, "A(10,0,16,%d,270,90);", 48);
      break;
  }
  // From five slots on, the inputs reach beyond the body, whose edge ends at -48 and 48, and the
  // edge at x 16 is lengthened to carry them. With y0 -64 it runs to -8 + 64 = 56, the sixth slot.
  // Curved shapes get two pieces so that the line does not cross the arc.
  if (highestLeft >= 4) {
    if (curved)
      Append(text, "M(16,%d);V(16,%d);M(16,%d);V(16,%d);", y0, -48, 48, -8 - y0);
    else
      Append(text, "M(16,%d);V(16,%d);", y0, -8 - y0);
  }
  // Puts the labels right of the pins on that edge: with one pin at x 56 they start at 68, and
  // with two or three, which reach x 72 at most, at 84. The gain shape has both 8 further right.
  auto labelX = [&](int count) {
    int x = count == 0 ? 60 : count == 1 ? 76 : 92;
    if (shape != SHAPE_GAIN) x -= 8;
    return x;
  };
  Append(text, "L(R,0,%d,%d);", labelX(topCount), shape == SHAPE_GAIN ? -48 : -68);
  const int x = labelX(bottomCount);
  const int y = shape == SHAPE_GAIN ? 28 : 48;
  Append(text, "L(V,0,%d,%d);L(1,0,%d,%d);L(2,0,%d,%d);L(3,0,%d,%d)", x, y, x, y + 18, x, y + 36, x, y + 54);
  return ParseDrawCommandList(text.c_str(), s, 0) > 0;
}

}  // namespace

// Overwrites the pins pointer without freeing it, so a definition that owns pins has to go through
// FreeSymbolDefinition.
void InitSymbolDefinition(SymbolDefinition* definition) {
  std::memset(definition, 0, sizeof(*definition));
  definition->showPinName = 1;
  definition->maxPins = 64;
}

// The definition is left initialised and without pins, so it can be used again or freed twice.
void FreeSymbolDefinition(SymbolDefinition* definition) {
  if (!definition) return;
  FreeIfNotNull(definition->pins);
  InitSymbolDefinition(definition);
}

// Copies the pins pointer, not the pins: afterwards both definitions refer to one array, which
// must be freed through only one of them. The target's former array is not freed here.
void CopySymbolDefinitionFields(SymbolDefinition* target, const SymbolDefinition* source) {
  if (!target || !source || target == source) return;
  *target = *source;
}

// The copy keeps the shape, texts and limits but has no pins, so it does not share the source's
// array. The caller has to release the copy; nullptr means no source or no memory.
SymbolDefinition* CloneSymbolDefinitionWithoutPins(const SymbolDefinition* source) {
  if (!source) return nullptr;
  auto* copy = static_cast<SymbolDefinition*>(AllocateMemory(sizeof(SymbolDefinition), 0));
  if (!copy) return nullptr;
  *copy = *source;
  copy->pinCount = 0;
  copy->pins = nullptr;
  return copy;
}

// Zeroes the pins in place; the array and pinCount stay, so they still match.
void ClearSymbolDefinitionPins(SymbolDefinition* definition) {
  if (!definition || !definition->pins) return;
  std::memset(definition->pins, 0, sizeof(SymbolDefinitionPin) * definition->pinCount);
}

int AssignDefaultSymbolPins() {
  SymbolDefinition* d = &gSymbolDefinition;
  const int shape = d->shape;
  if (!ValidShape(shape)) return 0;
  const int n = d->pinCount;
  for (int i = 0; i < n && d->pins; i++) NamePin(&d->pins[i], i);
  if (!d->pins) return 1;
  switch (shape) {
    case SHAPE_RECTANGLE:
    case SHAPE_SQUARE:
    case SHAPE_RECTANGLE_HORIZONTAL: {
      d->maxPins = 64;
      // Pins run down the first side and back up the second, and an odd one goes to the first.
      // Five pins of a rectangle: 1 to 3 on the left in slots 0 to 2, then 4 and 5 on the right in
      // slots 1 and 0.
      const int first = (n + 1) / 2;
      const int second = n / 2;
      const int firstSide = shape == SHAPE_RECTANGLE_HORIZONTAL ? PIN_SIDE_BOTTOM : PIN_SIDE_LEFT;
      const int secondSide = shape == SHAPE_RECTANGLE_HORIZONTAL ? PIN_SIDE_TOP : PIN_SIDE_RIGHT;
      for (int i = 0; i < first; i++) {
        d->pins[i].side = firstSide;
        d->pins[i].pos = i;
      }
      for (int i = 0; i < second; i++) {
        d->pins[first + i].side = secondSide;
        d->pins[first + i].pos = second - 1 - i;
      }
      break;
    }
    case SHAPE_CIRCLE:
    case SHAPE_BUFFER: {
      d->maxPins = 4;
      if (shape == SHAPE_BUFFER) d->showPinName = 0;
      // One pin for each side in this order, all in slot 0, as these shapes have one connection
      // point a side.
      static const int kSides[] = {PIN_SIDE_LEFT, PIN_SIDE_RIGHT, PIN_SIDE_TOP, PIN_SIDE_BOTTOM};
      for (int i = 0; i < n; i++) {
        d->pins[i].side = i < 4 ? kSides[i] : PIN_SIDE_LEFT;
        d->pins[i].pos = 0;
      }
      break;
    }
    default:
      // The last pin is the output and those before it are inputs in order: with n 3, pins 1 and 2
      // are on the left in slots 0 and 1, and pin 3 is on the right.
      d->maxPins = 32;
      for (int i = 0; i < n; i++) {
        d->pins[i].side = i == n - 1 ? PIN_SIDE_RIGHT : PIN_SIDE_LEFT;
        d->pins[i].pos = i == n - 1 ? 0 : i;
      }
      break;
  }
  return 1;
}

// Places the pins from index first on and leaves those before it alone. It returns 0 without
// changing anything when there is no such pin, no array or an invalid shape.
int AssignRemainingSymbolPins(int first) {
  SymbolDefinition* d = &gSymbolDefinition;
  const int shape = d->shape;
  if (first < 0 || first >= d->pinCount || !ValidShape(shape) || !d->pins) return 0;
  int highest[4] = {0, 0, 0, 0};
  bool used[4] = {false, false, false, false};
  for (int i = 0; i < first; i++) {
    const int side = d->pins[i].side;
    // An unknown side would index past the two arrays.
    if (side < 0 || side > 3) continue;
    used[side] = true;
    highest[side] = std::max(highest[side], d->pins[i].pos);
  }
  const int r = d->pinCount - first;
  // New pins go after the highest slot in use on their side, so gaps are not filled: if slot 2 is
  // the highest, the next pins get 3 and 4.
  auto place = [&](int i, int side) {
    NamePin(&d->pins[i], i);
    d->pins[i].side = side;
    d->pins[i].pos = ++highest[side];
  };
  switch (shape) {
    case SHAPE_RECTANGLE:
    case SHAPE_SQUARE:
    case SHAPE_RECTANGLE_HORIZONTAL: {
      const int firstSide = shape == SHAPE_RECTANGLE_HORIZONTAL ? PIN_SIDE_BOTTOM : PIN_SIDE_LEFT;
      const int secondSide = shape == SHAPE_RECTANGLE_HORIZONTAL ? PIN_SIDE_TOP : PIN_SIDE_RIGHT;
      // Up to three new pins stay together on the first side; more are split, so 5 give 3 on the
      // first side and 2 on the second.
      const int onFirst = r <= 3 ? r : (r + 1) / 2;
      for (int k = 0; k < r; k++) place(first + k, k < onFirst ? firstSide : secondSide);
      break;
    }
    case SHAPE_CIRCLE:
    case SHAPE_BUFFER: {
      int side = PIN_SIDE_LEFT;
      // Looks for a side without pins from the highest side number down; when all four are used,
      // the left side is taken.
      for (int s = 3; s >= 0; s--)
        if (!used[s]) {
          side = s;
          break;
        }
      for (int i = first; i < d->pinCount; i++) {
        NamePin(&d->pins[i], i);
        d->pins[i].side = side;
        d->pins[i].pos = 0;
      }
      break;
    }
    default:
      for (int i = first; i < d->pinCount; i++) place(i, PIN_SIDE_LEFT);
      break;
  }
  return 1;
}

// Returns 1 when the count was changed, 0 when it stays as it was, and -1 when memory ran out and
// the definition is left without pins.
int SetSymbolDefinitionPinCount(int count) {
  SymbolDefinition* d = &gSymbolDefinition;
  if (count == d->pinCount || count < 0) return 0;
  if (count > d->maxPins || count > kMaxDefinitionPins) {
    ShowInfoMessage("Too many pins for this symbol");
    return 0;
  }
  const int oldCount = d->pinCount;
  // Set before the pins are assigned, because both assign functions take the number of pins from
  // the definition.
  d->pinCount = count;
  // Asked only when the user has set up pins; a yes clears the mark, and the code below then
  // starts from the defaults.
  if (d->userPinSet && AskQuestion(0, "Use default pin setup?") == 1) d->userPinSet = 0;
  SymbolDefinitionPin* pins = nullptr;
  if (count > 0) {
    pins = static_cast<SymbolDefinitionPin*>(AllocateMemory(count * static_cast<int>(sizeof(SymbolDefinitionPin)), 0));
    if (!pins) {
      // The old array no longer matches the new count, so both are dropped together.
      FreeIfNotNull(d->pins);
      d->pins = nullptr;
      d->pinCount = 0;
      return -1;
    }
    std::memset(pins, 0, sizeof(SymbolDefinitionPin) * count);
  }
  if (d->userPinSet && d->pins && pins) {
    // Going from 4 to 6 pins keeps 4 and places indexes 4 and 5; going from 6 to 4 keeps the first
    // 4 and has nothing to place. The copy must precede the freeing of the old array.
    const int kept = std::min(oldCount, count);
    std::memcpy(pins, d->pins, sizeof(SymbolDefinitionPin) * kept);
    FreeIfNotNull(d->pins);
    d->pins = pins;
    if (kept < count) AssignRemainingSymbolPins(kept);
  } else {
    // Also taken for a count of 0, where the new array is null and the default assignment returns
    // without placing anything.
    FreeIfNotNull(d->pins);
    d->pins = pins;
    AssignDefaultSymbolPins();
  }
  return 1;
}

// Returns a new record that the caller owns, or nullptr for an invalid shape or pin count, lack of
// memory or a failed generator.
SymbolRecord* GenerateDefaultSymbol() {
  SymbolDefinition* d = &gSymbolDefinition;
  if (!ValidShape(d->shape)) return nullptr;
  if (d->pinCount < 0 || d->pinCount > kMaxDefinitionPins || (d->pinCount > 0 && !d->pins)) return nullptr;
  SymbolRecord* s = NewSymbolRecord();
  if (!s) return nullptr;
  CopyText(s->name, d->name, sizeof(s->name));
  CopyText(s->value, d->value, sizeof(s->value));
  s->kind = SYMBOL_KIND_PART;
  if (d->pinCount > 0) {
    s->pins = static_cast<SymbolPin*>(AllocateMemory(d->pinCount * static_cast<int>(sizeof(SymbolPin)), 0));
    if (!s->pins) {
      FreeSymbolRecord(s);
      return nullptr;
    }
    // Every pin is initialised before the shape code runs, since a generator may skip a pin. The
    // count is set last, once the array behind it is ready.
    for (int i = 0; i < d->pinCount; i++) InitSymbolPin(&s->pins[i]);
    s->pinCount = d->pinCount;
  }
  bool ok = false;
  switch (d->shape) {
    case SHAPE_RECTANGLE:
      ok = GenerateRectangle(s, d);
      break;
    case SHAPE_RECTANGLE_HORIZONTAL:
      ok = GenerateHorizontalRectangle(s, d);
      break;
    case SHAPE_SQUARE:
      ok = GenerateSquare(s, d);
      break;
    case SHAPE_CIRCLE:
      ok = GenerateCircle(s, d);
      break;
    case SHAPE_BUFFER:
      ok = GenerateBufferGate(s, d);
      break;
    default:
      ok = GenerateFunctionShape(s, d);
      break;
  }
  if (!ok) {
    FreeSymbolRecord(s);
    return nullptr;
  }
  return s;
}
