// The private clipboard format "Orvantis Schematic": a 24-byte header and the images of the
// copied records with the variable parts that hang off them, little-endian and without padding.
// A pointer field of an image only says whether its variable part follows; the reader never
// follows it. Every count and length is checked against what the block holds before it is used.
#include "editing/schclipboard.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/filelinks_data.h"
#include "core/messages.h"
#include "core/schreader.h"
#include "core/strings.h"
#include "editing/commands.h"
#include "editing/junctions.h"
#include "editing/labels.h"
#include "editing/objectcopies.h"
#include "editing/pastebuffer.h"
#include "editing/recordlists.h"
#include "editing/wires.h"
#include "parts/symbols/symboldefinition.h"
#include "platform/clipboard.h"

// Turns the global paste buffer into one flat byte block for the system clipboard and builds it up
// again from such a block. Copying first adds up the exact size with the section-size functions,
// then fills a block of that size through an Out cursor; pasting runs an In cursor over the bytes,
// makes new records in gPasteBuffer and starts the paste. For each kind of section the size
// function, the writer and the reader must agree on order, offsets and the tests for what follows,
// so a change to one needs the same change in the others. Both cursors remember a failure, and a
// refused block leaves the paste buffer freed. gClipboardFormat must be registered first: while it
// is 0, copying does nothing and pasting reports an error.
UINT gClipboardFormat = 0;

namespace {

// Limits on counts a block may claim, beyond which it is refused rather than allocated for.
constexpr int kMaxPins = 4096;
// Checked before AllocatePartOptions is called, so a block claiming millions of options costs no
// memory. Symbol and definition pins have the limit above; draw commands and block parameters are
// held to MAX_DRAW_COMMANDS and MAX_BLOCK_PARAMETERS.
constexpr int kMaxOptions = 4096;

// ---- writing ----

struct Out {
  // The caller owns the bytes; Out neither allocates nor frees. pos stays at or below size, which
  // is what lets Take compute size - pos without wrapping round.
  std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
  // Goes false on the first request that does not fit and stays false. Writers can therefore carry
  // on after a failure, and PackClipboardBlock needs to look at it just once, at the end.
  bool ok;
  // Reserves the next n bytes and returns their start, or null when they do not fit. On failure
  // pos does not move, and later calls fail too, even small ones that would have fitted, so no
  // section can end up behind a gap.
  std::uint8_t* Take(std::size_t n) {
    if (!ok || n > size - pos) {
      ok = false;
      return nullptr;
    }
    std::uint8_t* p = data + pos;
    // Writers set just the fields they know, so the gaps in an image, the ends of short texts and
    // the upper halves of pointer fields rely on this clearing. Without it old memory contents
    // would reach other programs, and Present could see a pointer that is not there.
    std::memset(p, 0, n);
    pos += n;
    return p;
  }
  void Int(std::int32_t v) {
    if (std::uint8_t* p = Take(4)) Put32(p, 0, v);
  }
  // Stores the low byte first whatever the byte order of the machine: 0x12345678 becomes 78 56 34
  // 12, and -2 becomes FE FF FF FF. Going through the unsigned type keeps the shifts well defined
  // for negative values. The offset is not checked; it must lie inside an image that Take has
  // returned.
  static void Put32(std::uint8_t* image, int offset, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; i++) image[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
};

void Put32(std::uint8_t* image, int offset, std::int32_t v) { Out::Put32(image, offset, v); }
// The bit pattern is copied with memcpy and then stored as an integer, so the value comes back
// from GetFloat bit for bit: 1.0f travels as 00 00 80 3F.
void PutFloat(std::uint8_t* image, int offset, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  Put32(image, offset, static_cast<std::int32_t>(u));
}
// The low half goes first and the high half four bytes later, which makes the eight bytes
// little-endian as a whole. GetDouble joins them in the same order.
void PutDouble(std::uint8_t* image, int offset, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  Put32(image, offset, static_cast<std::int32_t>(u & 0xffffffffu));
  Put32(image, offset + 4, static_cast<std::int32_t>(u >> 32));
}
// A pointer field says only present or absent: 1 or 0 (the writer's addresses stay private).
void PutPointer(std::uint8_t* image, int offset, const void* p) { Put32(image, offset, p != nullptr ? 1 : 0); }
// Copies up to width characters and stops at the terminator. A text that fills the field is stored
// without a terminator, which GetChars allows for; a shorter one ends in the zeros Take left. text
// must not be null.
void PutChars(std::uint8_t* image, int offset, const char* text, int width) {
  for (int i = 0; i < width && text[i] != '\0'; i++) image[offset + i] = static_cast<std::uint8_t>(text[i]);
}

// Null counts as an empty text, so the string functions built on this accept both.
std::size_t Length(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

// Bytes that WriteClipboardString will use: a four-byte count and, for a text that is not empty,
// its characters and one byte more. "abc" needs 4 + 3 + 1 = 8, an empty text just the 4 of its
// zero count. Longer texts are counted as cut to CLIPBOARD_STRING_MAX.
std::size_t StringSize(const char* text) {
  const std::size_t n = Length(text);
  return 4 + (n == 0 ? 0 : std::min<std::size_t>(n, CLIPBOARD_STRING_MAX) + 1);
}

// When the text is cut, the extra byte is its next character and not a zero. ReadClipboardString
// does not depend on it: it goes by the count and adds its own terminator.
void WriteClipboardString(Out& out, const char* text) {
  const std::size_t length = Length(text);
  const int n = static_cast<int>(std::min<std::size_t>(length, CLIPBOARD_STRING_MAX));
  out.Int(n);
  if (n == 0) return;
  // The first n characters and the byte after them: the terminator when the text fits.
  if (std::uint8_t* p = out.Take(static_cast<std::size_t>(n) + 1)) std::memcpy(p, text, static_cast<std::size_t>(n) + 1);
}

// Images follow one another without a count of their own; the reader takes the count from the
// section they belong to. The caller must pass the same count that is written there.
void WritePins(Out& out, const SymbolPin* pins, int count) {
  for (int i = 0; i < count; i++) {
    std::uint8_t* p = out.Take(CLIP_SYMBOL_PIN_SIZE);
    if (p == nullptr) return;
    Put32(p, 0, pins[i].kind);
    Put32(p, 4, pins[i].x);
    Put32(p, 8, pins[i].y);
    Put32(p, 12, pins[i].end);
    Put32(p, 16, pins[i].number);
    Put32(p, 20, pins[i].reserved);
    PutChars(p, 24, pins[i].name, 16);  // the name runs on into the reserved bytes
  }
}

// The parameters start at 8 and the text at 72, which leaves room for 16 four-byte parameters. A
// larger DRAW_COMMAND_PARAMS would run into the text, so it cannot grow without a new layout.
// Bytes 1 to 3 after the letter stay zero.
void WriteCommands(Out& out, const DrawCommand* commands, int count) {
  for (int i = 0; i < count; i++) {
    std::uint8_t* p = out.Take(CLIP_DRAW_COMMAND_SIZE);
    if (p == nullptr) return;
    p[0] = static_cast<std::uint8_t>(commands[i].letter);
    Put32(p, 4, commands[i].count);
    for (int k = 0; k < DRAW_COMMAND_PARAMS; k++) Put32(p, 8 + 4 * k, commands[i].p[k]);
    PutChars(p, 72, commands[i].text, 16);
  }
}

// Decides both whether pins are counted in the size and whether they are written. A pin pointer
// with a count of 0 still sets the presence flag, but nothing follows, and the reader's own test
// for a positive count matches that.
bool HasPins(const SymbolRecord* s) { return s->pins != nullptr && s->pinCount > 0; }

// Must visit the same parts under the same conditions as WriteClipboardSymbol. If it came out too
// small, Take would fail and the whole copy would be refused. Negative counts add nothing, because
// they are raised to 0 or stopped by HasPins before the cast to an unsigned size.
std::size_t SymbolSectionSize(const SymbolRecord* s) {
  std::size_t n = CLIP_SYMBOL_SIZE;
  if (HasPins(s)) n += CLIP_SYMBOL_PIN_SIZE * static_cast<std::size_t>(s->pinCount);
  if (s->commands != nullptr) n += CLIP_DRAW_COMMAND_SIZE * static_cast<std::size_t>(std::max(0, s->commandCount));
  if (s->secondCommands != nullptr) n += CLIP_DRAW_COMMAND_SIZE * static_cast<std::size_t>(std::max(0, s->secondCommandCount));
  if (s->secondPins != nullptr) n += CLIP_SYMBOL_PIN_SIZE * static_cast<std::size_t>(std::max(0, s->pinCount));
  for (const char* t : {s->bitmapPath, s->netlistTemplate, s->secondTemplate, s->linkFile, s->symbolFile})
    if (t != nullptr) n += StringSize(t);
  return n;
}

// Writes the fixed image first and then the variable parts: pins, commands, second commands,
// second pins and five strings. That order, not the order of the offsets, is what
// ReadClipboardSymbol follows.
void WriteClipboardSymbol(Out& out, const SymbolRecord* s) {
  std::uint8_t* p = out.Take(CLIP_SYMBOL_SIZE);
  if (p == nullptr) return;
  Put32(p, 0, s->index);
  Put32(p, 4, s->kind);
  Put32(p, 8, s->attributeMode);
  PutChars(p, 12, s->name, 32);
  PutChars(p, 44, s->description, 64);
  PutChars(p, 108, s->value, 64);
  PutChars(p, 172, s->package, 32);
  PutChars(p, 204, s->referencePrefix, 2);
  PutChars(p, 206, s->spiceLetter, 2);
  for (int i = 0; i < 4; i++) Put32(p, 208 + 4 * i, s->region[i]);
  // This one count serves both pin lists. The second list has no count field, so it must hold as
  // many pins as the first.
  Put32(p, 224, s->pinCount);
  PutPointer(p, 232, s->pins);
  Put32(p, 240, s->commandCount);
  PutPointer(p, 248, s->commands);
  Put32(p, 448, s->rotatable);
  Put32(p, 452, s->secondViewKind);
  Put32(p, 456, s->secondCommandCount);
  PutPointer(p, 464, s->secondCommands);
  for (int i = 0; i < 4; i++) Put32(p, 472 + 4 * i, s->secondRegion[i]);
  PutPointer(p, 680, s->secondPins);
  PutPointer(p, 688, s->bitmapPath);
  PutPointer(p, 712, s->netlistTemplate);
  PutPointer(p, 720, s->secondTemplate);
  Put32(p, 728, s->linkKind);
  PutPointer(p, 736, s->linkFile);
  PutPointer(p, 744, s->symbolFile);
  if (HasPins(s)) WritePins(out, s->pins, s->pinCount);
  if (s->commands != nullptr) WriteCommands(out, s->commands, s->commandCount);
  if (s->secondCommands != nullptr) WriteCommands(out, s->secondCommands, s->secondCommandCount);
  if (s->secondPins != nullptr) WritePins(out, s->secondPins, s->pinCount);
  for (const char* t : {s->bitmapPath, s->netlistTemplate, s->secondTemplate, s->linkFile, s->symbolFile})
    if (t != nullptr) WriteClipboardString(out, t);
}

// The size of what WriteClipboardPart produces. Pins and package add nothing here, because the
// image holds a mark for each of them and no data follows. A link adds its path as a counted
// string and 8 bytes for its kind and origin.
std::size_t PartSectionSize(const PartRecord* part, const FileLink* link) {
  std::size_t n = CLIP_PART_SIZE;
  for (const char* t : part->parameterText)
    if (t != nullptr) n += StringSize(t);
  if (part->options != nullptr && part->optionCount > 0) {
    n += CLIP_OPTION_SIZE * static_cast<std::size_t>(part->optionCount);
    for (int i = 0; i < part->optionCount; i++)
      if (part->options[i].name != nullptr) n += StringSize(part->options[i].name);
  }
  if (part->syntax != nullptr) n += StringSize(part->syntax);
  if (link != nullptr) n += StringSize(link->path) + 8;
  return n;
}

// The part section; the buffer keeps the part's link as its own copy beside the part.
void WriteClipboardPart(Out& out, const PartRecord* part, const SymbolRecord* symbol, const FileLink* link) {
  // The symbol's section must already have been written just before this one: the reader makes the
  // part's pins from that symbol and has no other way to find it.
  std::uint8_t* p = out.Take(CLIP_PART_SIZE);
  if (p == nullptr) return;
  PutPointer(p, 0, symbol);
  PutChars(p, 8, part->symbolName, 32);
  PutChars(p, 40, part->reference, 32);
  PutChars(p, 72, part->value, 64);
  for (int i = 0; i < 4; i++) PutPointer(p, 136 + 8 * i, part->parameterText[i]);
  for (int i = 0; i < 4; i++) Put32(p, 168 + 4 * i, part->parameterShown[i]);
  PutChars(p, 184, part->elementType, 4);
  for (int i = 0; i < 4; i++) Put32(p, 188 + 4 * i, part->region[i]);
  Put32(p, 204, part->position[0]);
  Put32(p, 208, part->position[1]);
  Put32(p, 212, part->rotationCount);
  for (int i = 0; i < 8; i++) Put32(p, 216 + 4 * i, part->rotationSteps[i]);
  Put32(p, 248, part->alternateView);
  Put32(p, 252, part->color);
  Put32(p, 256, part->selected);
  Put32(p, 260, part->disabled);
  PutFloat(p, 264, part->scale);
  // Tells the reader that the part has pins; the pins themselves are not sent. ReadClipboardPart
  // makes new ones with NewPartPins from the symbol.
  PutPointer(p, 272, part->pins);
  Put32(p, 280, part->optionCount);
  PutPointer(p, 288, part->options);
  PutPointer(p, 296, part->syntax);
  PutPointer(p, 304, part->package);
  PutPointer(p, 312, link);
  for (const char* t : part->parameterText)
    if (t != nullptr) WriteClipboardString(out, t);
  if (part->options != nullptr && part->optionCount > 0) {
    for (int i = 0; i < part->optionCount; i++) {
      std::uint8_t* o = out.Take(CLIP_OPTION_SIZE);
      if (o == nullptr) return;
      Put32(o, 0, part->options[i].ival);
      PutDouble(o, 8, part->options[i].dval);
      PutPointer(o, 16, part->options[i].name);
    }
    // Names come after all the option images rather than between them, so that the images form one
    // run whose length the reader can check at once. Options without a name are skipped here, and
    // the flag in each image tells the reader which.
    for (int i = 0; i < part->optionCount; i++)
      if (part->options[i].name != nullptr) WriteClipboardString(out, part->options[i].name);
  }
  if (part->syntax != nullptr) WriteClipboardString(out, part->syntax);
  if (link != nullptr) {
    // Written even when the path is null or empty, as a count of 0. The reader then still makes
    // the link, with a null path.
    WriteClipboardString(out, link->path);
    out.Int(link->kind);
    out.Int(link->origin);
  }
}

// Accepts null, since the definition section is part of every circuit block: without a definition
// it is the fixed image alone.
std::size_t DefinitionSize(const SymbolDefinition* d) {
  std::size_t n = CLIP_DEFINITION_SIZE;
  if (d != nullptr && d->pins != nullptr && d->pinCount > 0) n += CLIP_DEFINITION_PIN_SIZE * static_cast<std::size_t>(d->pinCount);
  return n;
}

// Take comes before the null test on purpose. A missing definition still uses up its
// CLIP_DEFINITION_SIZE bytes, all zero, and the reader, which does not look at the pointer flag at
// 272 of the block image, stays in step with the block symbol that follows.
void WriteClipboardSymbolDefinition(Out& out, const SymbolDefinition* d) {
  std::uint8_t* p = out.Take(CLIP_DEFINITION_SIZE);
  if (p == nullptr || d == nullptr) return;  // a block without a definition carries an empty one
  PutChars(p, 0, d->name, 32);
  PutChars(p, 32, d->description, 64);
  PutChars(p, 96, d->value, 64);
  PutChars(p, 160, d->package, 32);
  PutChars(p, 192, d->standardSymbol, 32);
  Put32(p, 224, d->mode);
  Put32(p, 228, d->shape);
  Put32(p, 232, d->showPinName);
  Put32(p, 236, d->showPinOrder);
  Put32(p, 240, d->maxPins);
  Put32(p, 244, d->pinCount);
  Put32(p, 248, d->userPinSet);
  Put32(p, 252, d->fillColor);
  PutPointer(p, 256, d->pins);
  if (d->pins == nullptr || d->pinCount <= 0) return;
  for (int i = 0; i < d->pinCount; i++) {
    std::uint8_t* q = out.Take(CLIP_DEFINITION_PIN_SIZE);
    if (q == nullptr) return;
    PutChars(q, 0, d->pins[i].name, 16);
    Put32(q, 16, d->pins[i].type);
    Put32(q, 20, d->pins[i].side);
    Put32(q, 24, d->pins[i].pos);
  }
}

// The size of what WriteClipboardCircuitBlock produces, with the definition always counted and the
// block symbol counted when there is one. The parts drawn inside a block are not covered here;
// they travel as entries of their own.
std::size_t BlockSectionSize(const CircuitBlock* b) {
  std::size_t n = CLIP_BLOCK_SIZE;
  if (b->description != nullptr) n += StringSize(b->description);
  if (b->parameters != nullptr && b->parameterCount > 0) {
    n += CLIP_PARAMETER_SIZE * static_cast<std::size_t>(b->parameterCount);
    for (int i = 0; i < b->parameterCount; i++)
      if (b->parameters[i].description != nullptr) n += StringSize(b->parameters[i].description);
  }
  n += DefinitionSize(b->symbolDefinition);
  if (b->blockSymbol != nullptr) n += SymbolSectionSize(b->blockSymbol);
  return n;
}

void WriteClipboardCircuitBlock(Out& out, const CircuitBlock* b) {
  std::uint8_t* p = out.Take(CLIP_BLOCK_SIZE);
  if (p == nullptr) return;
  Put32(p, 0, b->index);
  PutPointer(p, 8, b->description);
  PutChars(p, 16, b->name, 64);
  Put32(p, 80, 0);  // the I/O pin list is made again from the block's own I/O pin parts
  // The counters lie between 112 and the area at 216, which is room for 26 of them. More
  // DESIGNATOR_SLOTS would overwrite the area.
  for (int i = 0; i < DESIGNATOR_SLOTS; i++) Put32(p, 112 + 4 * i, b->designators.counter[i]);
  Put32(p, 96, b->parameterCount);
  PutPointer(p, 104, b->parameters);
  for (int i = 0; i < 4; i++) Put32(p, 216 + 4 * i, b->area[i]);
  Put32(p, 232, b->border);
  Put32(p, 236, b->firstNode);
  Put32(p, 256, b->renumber);
  Put32(p, 260, b->autoSymbol);
  Put32(p, 264, b->disabled);
  PutPointer(p, 272, b->symbolDefinition);
  PutPointer(p, 280, b->blockSymbol);
  if (b->description != nullptr) WriteClipboardString(out, b->description);
  if (b->parameters != nullptr && b->parameterCount > 0) {
    for (int i = 0; i < b->parameterCount; i++) {
      std::uint8_t* q = out.Take(CLIP_PARAMETER_SIZE);
      if (q == nullptr) return;
      PutChars(q, 0, b->parameters[i].name, 16);
      PutFloat(q, 16, b->parameters[i].value);
      PutPointer(q, 24, b->parameters[i].description);
    }
    for (int i = 0; i < b->parameterCount; i++)
      if (b->parameters[i].description != nullptr) WriteClipboardString(out, b->parameters[i].description);
  }
  WriteClipboardSymbolDefinition(out, b->symbolDefinition);
  if (b->blockSymbol != nullptr) WriteClipboardSymbol(out, b->blockSymbol);
}

void WriteWireImage(Out& out, const WireSegment* w) {
  std::uint8_t* p = out.Take(CLIP_WIRE_SIZE);
  if (p == nullptr) return;
  // The order of this list is the file layout: value i lands at byte 4 * i, so x1 is at 4 and node
  // at 44. ReadWireImage has the same list and must be changed together with it.
  const int v[] = {w->direction, w->x1, w->y1, w->x2, w->y2, w->dx, w->dy, w->color, w->selected, w->disabled, w->rubberBand, w->node};
  for (int i = 0; i < 12; i++) Put32(p, 4 * i, v[i]);
}

void WriteJunctionImage(Out& out, const JunctionDot* d) {
  std::uint8_t* p = out.Take(CLIP_JUNCTION_SIZE);
  if (p == nullptr) return;
  // Ten values at four bytes each, in the order that ReadJunctionImage expects. The owner and list
  // pointers are not sent; the reader sets them to null.
  const int v[] = {d->x, d->y, d->area[0], d->area[1], d->area[2], d->area[3], d->color, d->selected, d->disabled, d->rubberBand};
  for (int i = 0; i < 10; i++) Put32(p, 4 * i, v[i]);
}

void WriteLabelImage(Out& out, const NodeLabel* l) {
  std::uint8_t* p = out.Take(CLIP_LABEL_SIZE);
  if (p == nullptr) return;
  Put32(p, 0, l->index);
  PutChars(p, 4, l->name, 32);
  // These start at 36, right behind the index (4 bytes) and the name (32 bytes).
  const int v[] = {l->length, l->global, l->x, l->y, l->color, l->selected, l->disabled};
  for (int i = 0; i < 7; i++) Put32(p, 36 + 4 * i, v[i]);
}

// The 5 is the four-byte count and the terminator of the counted text, so a text of 10 characters
// adds 15 bytes. An empty text adds nothing at all, not even a zero count, unlike the result of
// StringSize.
std::size_t TextSize(const TextObject* t) {
  const std::size_t n = Length(t->text);
  return CLIP_TEXT_SIZE + (n != 0 ? n + 5 : 0);
}

// The text is carried twice: as a fixed field of the image and again as a counted string behind
// it. The reader takes the first byte of the field as the sign that the string follows, so the two
// must not disagree about being empty.
void WriteTextImage(Out& out, const TextObject* t) {
  std::uint8_t* p = out.Take(CLIP_TEXT_SIZE);
  if (p == nullptr) return;
  PutChars(p, 0, t->text, 256);
  PutPointer(p, 256, t->boxText);
  for (int i = 0; i < 256; i++) {
    // Each 16-bit unit is split into low and high byte. The 256 units fill 264 to 775 and end
    // exactly where the next pointer field begins.
    p[264 + 2 * i] = static_cast<std::uint8_t>(t->wideText[i] & 0xff);
    p[265 + 2 * i] = static_cast<std::uint8_t>(t->wideText[i] >> 8);
  }
  PutPointer(p, 776, t->wideBoxText);
  const int v[] = {t->box, t->netlistOption, t->x, t->y, t->area[0], t->area[1], t->area[2], t->area[3], t->direction, t->font};
  for (int i = 0; i < 10; i++) Put32(p, 784 + 4 * i, v[i]);
  PutFloat(p, 824, t->sizeFactor);
  Put32(p, 828, t->fontSize);
  Put32(p, 832, t->normalColour);
  Put32(p, 840, t->border);
  Put32(p, 844, t->background);
  Put32(p, 876, t->color);
  Put32(p, 880, t->selected);
  Put32(p, 884, t->disabled);
  if (Length(t->text) != 0) WriteClipboardString(out, t->text);
}

// ---- reading ----

struct In {
  // The bytes belong to the caller and must outlive the cursor. Readers copy what they keep, so no
  // record points into the block afterwards.
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
  bool ok;
  // Comparing n with size - pos avoids the sum pos + n, which a huge n could wrap round to a small
  // number. The returned pointer is good for n bytes and no more; fixed offsets are used without
  // further checks because each image is taken at its full size.
  const std::uint8_t* Take(std::size_t n) {
    if (!ok || n > size - pos) {
      ok = false;
      return nullptr;
    }
    const std::uint8_t* p = data + pos;
    pos += n;
    return p;
  }
  // Leaves *v as it was when the bytes run out, so callers set a start value first.
  bool Int(std::int32_t* v) {
    const std::uint8_t* p = Take(4);
    // The top byte is made unsigned before the shift, because 0x80 shifted left by 24 does not fit
    // a signed int.
    if (p != nullptr) *v = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    return p != nullptr;
  }
  // Returns false, so a reader can mark the cursor as failed and leave in one statement. The
  // failure also reaches callers that test in.ok instead of a result.
  bool Fail() { return ok = false; }
};

// The counterpart of Put32, for an image already taken; it moves no cursor and makes no check.
std::int32_t Get32(const std::uint8_t* image, int offset) {
  const std::uint8_t* p = image + offset;
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
// Positions, sizes and areas come from another process: they are held to the range the file
// reader accepts, so that the sums and differences of drawing and hit-testing cannot overflow.
std::int32_t GetCoord(const std::uint8_t* image, int offset) {
  return std::clamp(Get32(image, offset), -schreader::MAX_FILE_COORDINATE, schreader::MAX_FILE_COORDINATE);
}
// The same limit as GetCoord, for records filled through a list of pointers: there all fields are
// read alike and the coordinates are clamped afterwards. Colours, flags and node numbers must stay
// out of the list, or large values would be changed.
void HoldCoords(std::initializer_list<int*> values) {
  for (int* v : values) *v = std::clamp(*v, -schreader::MAX_FILE_COORDINATE, schreader::MAX_FILE_COORDINATE);
}
float GetFloat(const std::uint8_t* image, int offset) {
  const auto u = static_cast<std::uint32_t>(Get32(image, offset));
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}
// The low half must be unsigned before it is joined, otherwise a set top bit would extend over the
// high half and fill it with ones.
double GetDouble(const std::uint8_t* image, int offset) {
  const std::uint64_t u = static_cast<std::uint32_t>(Get32(image, offset)) |
                          static_cast<std::uint64_t>(static_cast<std::uint32_t>(Get32(image, offset + 4))) << 32;
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}
// Looks at all eight bytes of the field, although PutPointer sets just the first. Any value that
// is not zero therefore counts as present, even one whose low half is zero.
bool Present(const std::uint8_t* image, int offset) {
  for (int i = 0; i < 8; i++)
    if (image[offset + i] != 0) return true;
  return false;
}
// width is the room in the image and size the room in the record. At most size - 1 characters are
// copied into a cleared buffer, so the result ends in a zero even when the field has no
// terminator: a full 32-byte field read into 32 characters gives 31.
void GetChars(const std::uint8_t* image, int offset, char* text, int width, int size) {
  std::memset(text, 0, static_cast<std::size_t>(size));
  const int n = std::min(width, size - 1);
  for (int i = 0; i < n && image[offset + i] != 0; i++) text[i] = static_cast<char>(image[offset + i]);
}

// A counted string: an own copy (at most 511 characters), or null for an empty text. *ok goes
// false on a refused string.
char* ReadClipboardString(In& in) {
  // Null alone does not mean failure, since an empty text gives null as well. Callers must look at
  // in.ok to tell the two apart.
  std::int32_t n = 0;
  if (!in.Int(&n)) return nullptr;
  if (n < 0 || n > CLIPBOARD_STRING_MAX) {
    in.Fail();
    return nullptr;
  }
  if (n == 0) return nullptr;
  const std::uint8_t* p = in.Take(static_cast<std::size_t>(n) + 1);
  if (p == nullptr) return nullptr;
  // A count equal to the limit is accepted, but one character is dropped so that text and
  // terminator fit in CLIPBOARD_STRING_MAX bytes. The cursor has already moved past the full n + 1
  // bytes, so the next field is still read from the right place.
  const int keep = std::min(n, CLIPBOARD_STRING_MAX - 1);
  int length = 0;
  while (length < keep && p[length] != 0) length++;
  auto* text = static_cast<char*>(AllocateMemory(length + 1, 0));
  if (text == nullptr) {
    in.Fail();
    return nullptr;
  }
  // length ends at the first zero byte, so a block whose count is larger than its text gives the
  // shorter text and no stray bytes behind it.
  std::memcpy(text, p, static_cast<std::size_t>(length));
  text[length] = '\0';
  return text;
}

// A count of 0 or less is no error and leaves *out alone. Otherwise the count is checked against
// the limit and the bytes left before memory is taken; that check is also why the Take in the loop
// needs no null test. Nothing can fail after the allocation, so handing over the array at the end
// loses no memory.
bool ReadPins(In& in, SymbolPin** out, int count) {
  if (count <= 0) return true;
  if (count > kMaxPins || static_cast<std::size_t>(count) * CLIP_SYMBOL_PIN_SIZE > in.size - in.pos) return in.Fail();
  auto* pins = static_cast<SymbolPin*>(AllocateMemory(count * static_cast<int>(sizeof(SymbolPin)), 0));
  if (pins == nullptr) return in.Fail();
  for (int i = 0; i < count; i++) {
    const std::uint8_t* p = in.Take(CLIP_SYMBOL_PIN_SIZE);
    InitSymbolPin(&pins[i]);
    pins[i].kind = Get32(p, 0);
    pins[i].x = GetCoord(p, 4);
    pins[i].y = GetCoord(p, 8);
    pins[i].end = Get32(p, 12);
    pins[i].number = Get32(p, 16);
    pins[i].reserved = Get32(p, 20);
    GetChars(p, 24, pins[i].name, 16, sizeof pins[i].name);
  }
  *out = pins;
  return true;
}

// The array is given to the record before it is filled, unlike in ReadPins, because a bad
// parameter count can still end the loop. The record then owns it, and freeing the record frees
// the array.
bool ReadCommands(In& in, DrawCommand** out, int count) {
  if (count <= 0) return true;
  if (count > MAX_DRAW_COMMANDS || static_cast<std::size_t>(count) * CLIP_DRAW_COMMAND_SIZE > in.size - in.pos) return in.Fail();
  auto* commands = static_cast<DrawCommand*>(AllocateMemory(count * static_cast<int>(sizeof(DrawCommand)), 0));
  if (commands == nullptr) return in.Fail();
  *out = commands;
  for (int i = 0; i < count; i++) {
    const std::uint8_t* p = in.Take(CLIP_DRAW_COMMAND_SIZE);
    std::memset(static_cast<void*>(&commands[i]), 0, sizeof commands[i]);
    commands[i].letter = static_cast<char>(p[0]);
    commands[i].count = Get32(p, 4);
    // Refused rather than clamped: the record has exactly DRAW_COMMAND_PARAMS parameters, and code
    // that goes by the count would read past them.
    if (commands[i].count < 0 || commands[i].count > DRAW_COMMAND_PARAMS) return in.Fail();
    for (int k = 0; k < DRAW_COMMAND_PARAMS; k++) commands[i].p[k] = Get32(p, 8 + 4 * k);
    GetChars(p, 72, commands[i].text, 16, sizeof commands[i].text);
  }
  return true;
}

// A symbol section into a new record; null when refused.
SymbolRecord* ReadClipboardSymbol(In& in) {
  const std::uint8_t* p = in.Take(CLIP_SYMBOL_SIZE);
  if (p == nullptr) return nullptr;
  // From here on each piece is stored in the record as soon as it is read, so a failure at any
  // later point can be cleaned up with one FreeSymbolRecord.
  SymbolRecord* s = NewSymbolRecord();
  if (s == nullptr) return in.Fail(), nullptr;
  s->index = Get32(p, 0);
  s->kind = Get32(p, 4);
  s->attributeMode = Get32(p, 8);
  GetChars(p, 12, s->name, 32, sizeof s->name);
  GetChars(p, 44, s->description, 64, sizeof s->description);
  GetChars(p, 108, s->value, 64, sizeof s->value);
  GetChars(p, 172, s->package, 32, sizeof s->package);
  GetChars(p, 204, s->referencePrefix, 2, sizeof s->referencePrefix);
  GetChars(p, 206, s->spiceLetter, 2, sizeof s->spiceLetter);
  for (int i = 0; i < 4; i++) s->region[i] = GetCoord(p, 208 + 4 * i);
  const int pinCount = Get32(p, 224);
  const int commandCount = Get32(p, 240);
  s->rotatable = Get32(p, 448);
  s->secondViewKind = Get32(p, 452);
  const int secondCount = Get32(p, 456);
  for (int i = 0; i < 4; i++) s->secondRegion[i] = GetCoord(p, 472 + 4 * i);
  s->linkKind = Get32(p, 728);
  // Negative counts are refused even when the lists are marked absent. Upper limits for the
  // commands are left to ReadCommands.
  bool ok = pinCount >= 0 && pinCount <= kMaxPins && commandCount >= 0 && secondCount >= 0;
  if (ok && Present(p, 232) && pinCount > 0) ok = ReadPins(in, &s->pins, pinCount);
  // The count follows what was really read. An image that names 8 pins but has no pin list gives a
  // symbol with 0 pins, so nobody walks a null array.
  s->pinCount = s->pins != nullptr ? pinCount : 0;
  // The comma makes this two steps: ok takes the result of the read, then the count is set whether
  // or not the read succeeded. A count without an array is put back to 0 further down.
  if (ok && Present(p, 248)) ok = ReadCommands(in, &s->commands, commandCount), s->commandCount = commandCount;
  if (ok && Present(p, 464)) ok = ReadCommands(in, &s->secondCommands, secondCount), s->secondCommandCount = secondCount;
  // Rotated-view pins without pins of the normal view would have no count to go by.
  if (ok && Present(p, 680) && pinCount > 0) {
    // These pins have to be read even when they will be thrown away, because the cursor must get
    // past them to reach the strings.
    ok = ReadPins(in, &s->secondPins, pinCount);
    if (ok && s->pins == nullptr) FreeIfNotNull(s->secondPins), s->secondPins = nullptr;
  }
  if (s->commands == nullptr) s->commandCount = 0;
  if (s->secondCommands == nullptr) s->secondCommandCount = 0;
  // Same order as in the writer's two string loops; the offsets are the presence flags that belong
  // to them. An entry added to one list needs its partner in the other.
  char** strings[] = {&s->bitmapPath, &s->netlistTemplate, &s->secondTemplate, &s->linkFile, &s->symbolFile};
  const int offsets[] = {688, 712, 720, 736, 744};
  for (int i = 0; i < 5 && ok; i++)
    if (Present(p, offsets[i])) *strings[i] = ReadClipboardString(in), ok = in.ok;
  if (!ok || !in.ok) {
    in.Fail();
    FreeSymbolRecord(s);
    return nullptr;
  }
  return s;
}

// A part section into a new record whose pins follow the symbol just read; the link copy into
// *link. Null when refused.
PartRecord* ReadClipboardPart(In& in, const SymbolRecord* symbol, FileLink** link) {
  *link = nullptr;
  // *link is null unless a link was read completely, so the caller may free or use it without
  // asking how far the reading got.
  const std::uint8_t* p = in.Take(CLIP_PART_SIZE);
  if (p == nullptr) return nullptr;
  auto* part = static_cast<PartRecord*>(AllocateMemory(static_cast<int>(sizeof(PartRecord)), 0));
  if (part == nullptr) return in.Fail(), nullptr;
  InitPartRecord(part);
  GetChars(p, 8, part->symbolName, 32, sizeof part->symbolName);
  GetChars(p, 40, part->reference, 32, sizeof part->reference);
  GetChars(p, 72, part->value, 64, sizeof part->value);
  for (int i = 0; i < 4; i++) part->parameterShown[i] = Get32(p, 168 + 4 * i);
  GetChars(p, 184, part->elementType, 4, sizeof part->elementType);
  for (int i = 0; i < 4; i++) part->region[i] = GetCoord(p, 188 + 4 * i);
  part->position[0] = GetCoord(p, 204);
  part->position[1] = GetCoord(p, 208);
  part->rotationCount = Get32(p, 212);
  for (int i = 0; i < 8; i++) part->rotationSteps[i] = Get32(p, 216 + 4 * i);
  part->alternateView = Get32(p, 248);
  part->color = Get32(p, 252);
  part->selected = Get32(p, 256);
  part->disabled = Get32(p, 260);
  part->scale = GetFloat(p, 264);
  const int optionCount = Get32(p, 280);
  // rotationSteps has 8 places, so a larger count would send later loops past its end.
  bool ok = part->rotationCount >= 0 && part->rotationCount <= 8 && optionCount >= 0;
  for (int i = 0; i < 4 && ok; i++)
    if (Present(p, 136 + 8 * i)) part->parameterText[i] = ReadClipboardString(in), ok = in.ok;
  // The symbol decides how many pins are made, and its count has already been checked. A part
  // marked as having pins is refused if they cannot be made.
  if (ok && symbol != nullptr && symbol->pinCount > 0 && Present(p, 272)) {
    part->pins = NewPartPins(symbol);
    ok = part->pins != nullptr;
  }
  if (ok && Present(p, 288) && optionCount > 0) {
    // The order matters: limit, then bytes left, then allocation. && stops at the first failure,
    // so memory is taken just for a count that the block can really fill.
    ok = optionCount <= kMaxOptions &&
         static_cast<std::size_t>(optionCount) * CLIP_OPTION_SIZE <= in.size - in.pos &&
         AllocatePartOptions(part, optionCount);
    // Remembers which options have a name until all images are past, because the names come after
    // the last of them. It stays empty when the checks failed, and both loops are then skipped.
    std::vector<bool> named(static_cast<std::size_t>(ok ? optionCount : 0));
    for (int i = 0; ok && i < optionCount; i++) {
      const std::uint8_t* o = in.Take(CLIP_OPTION_SIZE);
      part->options[i].ival = Get32(o, 0);
      part->options[i].dval = GetDouble(o, 8);
      named[static_cast<std::size_t>(i)] = Present(o, 16);
    }
    for (int i = 0; ok && i < optionCount; i++)
      if (named[static_cast<std::size_t>(i)]) part->options[i].name = ReadClipboardString(in), ok = in.ok;
  }
  if (ok && Present(p, 296)) part->syntax = ReadClipboardString(in), ok = in.ok;
  if (ok && Present(p, 312)) {
    char* path = ReadClipboardString(in);
    std::int32_t kind = 0, origin = 0;
    ok = in.ok && in.Int(&kind) && in.Int(&origin);
    // After a successful allocation the copy owns the path. If the numbers are missing or memory
    // runs out, the path still belongs to this function and is freed in the else branch.
    auto* copy = ok ? static_cast<FileLink*>(AllocateMemory(static_cast<int>(sizeof(FileLink)), 0)) : nullptr;
    if (copy != nullptr) {
      InitFileLink(copy);
      copy->path = path;
      copy->kind = kind;
      copy->origin = origin;
      *link = copy;
    } else {
      FreeIfNotNull(path);
      ok = false;
    }
  }
  // The part borrows the symbol and does not own it. The caller keeps the symbol in its own slot,
  // so that slot must live as long as the part.
  part->symbol = const_cast<SymbolRecord*>(symbol);
  if (!ok || !in.ok) {
    in.Fail();
    FreePartContents(part);
    FreeIfNotNull(part);
    // The link is released here and cleared, so a caller that frees its slots after a failure does
    // not free it a second time.
    if (*link != nullptr) FreeFileLinkPath(*link), FreeIfNotNull(*link), *link = nullptr;
    return nullptr;
  }
  return part;
}

// Gives the block a definition even when the sender had none; it is then an empty one. The pins
// are checked and stepped over so that the block symbol behind them is found, and pinCount is set
// to 0 to match the null pin list.
bool ReadClipboardSymbolDefinition(In& in, CircuitBlock* block) {
  const std::uint8_t* p = in.Take(CLIP_DEFINITION_SIZE);
  if (p == nullptr) return false;
  const int pinCount = Get32(p, 244);
  if (pinCount < 0) return in.Fail();
  if (Present(p, 256) && pinCount > 0) {
    if (pinCount > kMaxPins || static_cast<std::size_t>(pinCount) * CLIP_DEFINITION_PIN_SIZE > in.size - in.pos)
      return in.Fail();
    in.Take(static_cast<std::size_t>(pinCount) * CLIP_DEFINITION_PIN_SIZE);  // the buffer keeps the definition without pins
  }
  auto* d = static_cast<SymbolDefinition*>(AllocateMemory(static_cast<int>(sizeof(SymbolDefinition)), 0));
  if (d == nullptr) return in.Fail();
  InitSymbolDefinition(d);
  GetChars(p, 0, d->name, 32, sizeof d->name);
  GetChars(p, 32, d->description, 64, sizeof d->description);
  GetChars(p, 96, d->value, 64, sizeof d->value);
  GetChars(p, 160, d->package, 32, sizeof d->package);
  GetChars(p, 192, d->standardSymbol, 32, sizeof d->standardSymbol);
  d->mode = Get32(p, 224);
  d->shape = Get32(p, 228);
  d->showPinName = Get32(p, 232);
  d->showPinOrder = Get32(p, 236);
  d->maxPins = Get32(p, 240);
  d->pinCount = 0;
  d->userPinSet = Get32(p, 248);
  d->fillColor = Get32(p, 252);
  d->pins = nullptr;
  block->symbolDefinition = d;
  return true;
}

// A circuit block section into the record (cleared first); false when refused, the record then
// owning whatever was read.
bool ReadClipboardCircuitBlock(In& in, CircuitBlock* block) {
  // Cleared before the first possible failure, so the caller can free the record after any result
  // without meeting pointers that were not set.
  InitCircuitBlock(block);
  const std::uint8_t* p = in.Take(CLIP_BLOCK_SIZE);
  if (p == nullptr) return false;
  // Not the sender's index: a value other than 0 is how the paste buffer shows that its block slot
  // is in use. renumber is likewise set to 1 whatever the image says.
  block->index = 1;
  GetChars(p, 16, block->name, 64, sizeof block->name);
  for (int i = 0; i < DESIGNATOR_SLOTS; i++) block->designators.counter[i] = Get32(p, 112 + 4 * i);
  const int parameterCount = Get32(p, 96);
  for (int i = 0; i < 4; i++) block->area[i] = GetCoord(p, 216 + 4 * i);
  block->border = Get32(p, 232);
  block->firstNode = Get32(p, 236);
  block->renumber = 1;
  block->autoSymbol = Get32(p, 260);
  block->disabled = Get32(p, 264);
  if (parameterCount < 0) return in.Fail();
  if (Present(p, 8)) {
    block->description = ReadClipboardString(in);
    if (!in.ok) return false;
  }
  if (Present(p, 104) && parameterCount > 0) {
    if (parameterCount > MAX_BLOCK_PARAMETERS ||
        static_cast<std::size_t>(parameterCount) * CLIP_PARAMETER_SIZE > in.size - in.pos)
      return in.Fail();
    block->parameters = static_cast<SubcircuitParameter*>(
        AllocateMemory(parameterCount * static_cast<int>(sizeof(SubcircuitParameter)), 0));
    if (block->parameters == nullptr) return in.Fail();
    // The descriptions are read in a second pass that may stop half way. Clearing the array first
    // makes those not reached null, so the block can still be freed.
    std::memset(static_cast<void*>(block->parameters), 0, sizeof(SubcircuitParameter) * static_cast<std::size_t>(parameterCount));
    block->parameterCount = parameterCount;
    std::vector<bool> described(static_cast<std::size_t>(parameterCount));
    for (int i = 0; i < parameterCount; i++) {
      const std::uint8_t* q = in.Take(CLIP_PARAMETER_SIZE);
      GetChars(q, 0, block->parameters[i].name, 16, sizeof block->parameters[i].name);
      block->parameters[i].value = GetFloat(q, 16);
      described[static_cast<std::size_t>(i)] = Present(q, 24);
    }
    for (int i = 0; i < parameterCount; i++) {
      if (!described[static_cast<std::size_t>(i)]) continue;
      block->parameters[i].description = ReadClipboardString(in);
      if (!in.ok) return false;
    }
  }
  // Read without a look at the flag, since the writer sends this section for every block.
  if (!ReadClipboardSymbolDefinition(in, block)) return false;
  if (Present(p, 280)) {
    block->blockSymbol = ReadClipboardSymbol(in);
    if (block->blockSymbol == nullptr) return in.Fail();
  }
  return true;
}

// Fills a record from bytes that the caller has already taken, so it cannot fail. The pointers are
// set to null because the wire belongs to no list or owner yet.
void ReadWireImage(const std::uint8_t* p, WireSegment* w) {
  int* v[] = {&w->direction, &w->x1, &w->y1, &w->x2, &w->y2, &w->dx, &w->dy, &w->color, &w->selected, &w->disabled, &w->rubberBand, &w->node};
  for (int i = 0; i < 12; i++) *v[i] = Get32(p, 4 * i);
  HoldCoords({&w->x1, &w->y1, &w->x2, &w->y2, &w->dx, &w->dy});
  w->label = nullptr, w->owner = nullptr, w->next = nullptr;
}

void ReadJunctionImage(const std::uint8_t* p, JunctionDot* d) {
  int* v[] = {&d->x, &d->y, &d->area[0], &d->area[1], &d->area[2], &d->area[3], &d->color, &d->selected, &d->disabled, &d->rubberBand};
  for (int i = 0; i < 10; i++) *v[i] = Get32(p, 4 * i);
  HoldCoords({&d->x, &d->y, &d->area[0], &d->area[1], &d->area[2], &d->area[3]});
  d->owner = nullptr, d->next = nullptr;
}

void ReadLabelImage(const std::uint8_t* p, NodeLabel* l) {
  l->index = Get32(p, 0);
  GetChars(p, 4, l->name, 32, sizeof l->name);
  int* v[] = {&l->length, &l->global, &l->x, &l->y, &l->color, &l->selected, &l->disabled};
  for (int i = 0; i < 7; i++) *v[i] = Get32(p, 36 + 4 * i);
  HoldCoords({&l->x, &l->y});
  l->owner = nullptr, l->next = nullptr;
}

// A text image and its counted 8-bit text; the box texts are not carried.
bool ReadTextImage(In& in, TextObject* t) {
  const std::uint8_t* p = in.Take(CLIP_TEXT_SIZE);
  if (p == nullptr) return false;
  InitTextObject(t);
  GetChars(p, 0, t->text, 256, sizeof t->text);
  for (int i = 0; i < 256; i++) t->wideText[i] = static_cast<std::uint16_t>(p[264 + 2 * i] | p[265 + 2 * i] << 8);
  // The sender may have filled all 256 units; the last is given up to make sure the text ends.
  t->wideText[255] = 0;
  int* v[] = {&t->box, &t->netlistOption, &t->x, &t->y, &t->area[0], &t->area[1], &t->area[2], &t->area[3], &t->direction, &t->font};
  for (int i = 0; i < 10; i++) *v[i] = Get32(p, 784 + 4 * i);
  HoldCoords({&t->x, &t->y, &t->area[0], &t->area[1], &t->area[2], &t->area[3]});
  t->sizeFactor = GetFloat(p, 824);
  t->fontSize = Get32(p, 828);
  t->normalColour = Get32(p, 832);
  t->border = Get32(p, 840);
  t->background = Get32(p, 844);
  t->color = Get32(p, 876);
  // The sender's selection is dropped for texts, whereas the wire, junction and label images keep
  // theirs at this stage.
  t->selected = 0;
  t->disabled = Get32(p, 884);
  // An empty field means that no counted string follows. Reading one anyway would take the count
  // from the next entry.
  if (t->text[0] == '\0') return true;
  char* text = ReadClipboardString(in);
  if (!in.ok) return false;
  // The counted string replaces the text of the fixed field. If its count is 0 the text is left
  // empty.
  std::memset(t->text, 0, sizeof t->text);
  if (text != nullptr) CopyText(t->text, text, sizeof t->text);  // cut between characters
  FreeIfNotNull(text);
  return true;
}

// A fixed-size image into a new record of the entry, through the editor's field copy of that kind
// (which takes only the fields a copy carries); false when refused.
template <class T, class Read, class Copy>
bool ReadImageEntry(In& in, std::size_t size, T** slot, Read read, Copy copy) {
  const std::uint8_t* p = in.Take(size);
  if (p == nullptr || (*slot = NewClearedRecord<T>()) == nullptr) return in.Fail();
  T image{};
  read(p, &image);
  copy(*slot, &image);
  return true;
}

// One group entry's payload into the entry; false when refused.
bool ReadEntry(In& in, PasteEntry* e) {
  switch (e->kind) {
    case PASTE_PART: {
      // Stored in the entry before the part is read, because the part needs it for its pins and
      // keeps a pointer to it.
      e->symbol = ReadClipboardSymbol(in);
      if (e->symbol == nullptr) return false;
      e->part = ReadClipboardPart(in, e->symbol, &e->link);
      return e->part != nullptr;
    }
    case PASTE_JUNCTION: return ReadImageEntry(in, CLIP_JUNCTION_SIZE, &e->junction, ReadJunctionImage, CopyJunctionFields);
    case PASTE_WIRE: return ReadImageEntry(in, CLIP_WIRE_SIZE, &e->wire, ReadWireImage, CopyWireFields);
    case PASTE_LABEL:
      // The label is given its starting values before the copy, so fields that the copy leaves out
      // are set as well.
      return ReadImageEntry(in, CLIP_LABEL_SIZE, &e->label, ReadLabelImage, [](NodeLabel* label, const NodeLabel* image) {
        InitNodeLabel(label);
        CopyNodeLabelFields(label, image);
      });
    case PASTE_TEXT:
      if ((e->text = NewClearedRecord<TextObject>()) == nullptr) return in.Fail();
      return ReadTextImage(in, e->text);
    case PASTE_BLOCK_ENTRY:
      if ((e->block = NewClearedRecord<CircuitBlock>()) == nullptr) return in.Fail();
      return ReadClipboardCircuitBlock(in, e->block);
    default: return true;
  }
}

}  // namespace

// The exact number of bytes that PackClipboardBlock will need for the present buffer, or 0 when
// there is nothing that can be sent. Kind 0 is a group with its entries; the other kinds handled
// are a single object behind the header. The buffer must not change between this call and the
// packing.
std::size_t ClipboardBlockSize() {
  const PasteBuffer& b = gPasteBuffer;
  std::size_t n = CLIPBOARD_HEADER_SIZE;
  switch (b.kind) {
    case PASTE_PART:
      if (b.symbol == nullptr) return 0;
      return n + SymbolSectionSize(b.symbol) + PartSectionSize(&b.part, b.link);
    case PASTE_WIRE: return n + CLIP_WIRE_SIZE;
    case PASTE_LABEL: return n + CLIP_LABEL_SIZE;
    case PASTE_TEXT: return n + TextSize(&b.text);
    case 0: break;
    default: return 0;
  }
  // An empty group is not offered at all; the reader refuses a group with a count of 0 as well.
  if (b.entryCount <= 0) return 0;
  if (b.block.index != 0) n += BlockSectionSize(&b.block);
  int count = 0;
  // Ends at the end of the list or after entryCount entries, whichever comes first. The packing
  // loop has the same condition, so both see the same entries.
  for (const PasteEntry* e = b.first; e != nullptr && count < b.entryCount; e = e->next, count++) {
    // The kind word of the entry. An entry of a kind without a case below consists of this word
    // alone.
    n += 4;
    switch (e->kind) {
      case PASTE_PART:
        if (e->symbol == nullptr || e->part == nullptr) return 0;  // a part without its symbol cannot travel
        n += SymbolSectionSize(e->symbol) + PartSectionSize(e->part, e->link);
        break;
      case PASTE_JUNCTION: n += CLIP_JUNCTION_SIZE; break;
      case PASTE_WIRE: n += CLIP_WIRE_SIZE; break;
      case PASTE_LABEL: n += CLIP_LABEL_SIZE; break;
      case PASTE_TEXT: n += e->text != nullptr ? TextSize(e->text) : 0; break;
      case PASTE_BLOCK_ENTRY: n += e->block != nullptr ? BlockSectionSize(e->block) : 0; break;
      default: break;
    }
  }
  return n;
}

// Returns the bytes written, or 0 when the buffer is empty, holds something that cannot be sent,
// or does not fit. After a 0 the block may be partly filled and must not be used.
std::size_t PackClipboardBlock(std::uint8_t* block, std::size_t size) {
  const PasteBuffer& b = gPasteBuffer;
  if ((b.kind == 0 && b.entryCount <= 0) || size <= CLIPBOARD_HEADER_SIZE || block == nullptr) return 0;
  Out out{block, size, 0, true};
  // Six values of four bytes make the 24-byte header: kind, entry count, two for the reference
  // point, scale and the flag for a circuit block around the group. UnpackClipboardBlock reads
  // them in this order.
  out.Int(b.kind);
  out.Int(b.kind == 0 ? b.entryCount : 0);
  out.Int(b.reference[0]);
  out.Int(b.reference[1]);
  out.Int(b.scale);
  out.Int(b.kind == 0 && b.block.index != 0 ? 1 : 0);
  switch (b.kind) {
    case PASTE_PART:
      if (b.symbol == nullptr) return 0;
      WriteClipboardSymbol(out, b.symbol);
      WriteClipboardPart(out, &b.part, b.symbol, b.link);
      break;
    case PASTE_WIRE: WriteWireImage(out, &b.wire); break;
    case PASTE_LABEL: WriteLabelImage(out, &b.label); break;
    case PASTE_TEXT: WriteTextImage(out, &b.text); break;
    case 0: {
      if (b.block.index != 0) WriteClipboardCircuitBlock(out, &b.block);
      int count = 0;
      for (const PasteEntry* e = b.first; e != nullptr && count < b.entryCount; e = e->next, count++) {
        if (out.pos >= size) return 0;
        out.Int(e->kind);
        switch (e->kind) {
          case PASTE_PART:
            if (e->symbol == nullptr || e->part == nullptr) return 0;
            WriteClipboardSymbol(out, e->symbol);
            WriteClipboardPart(out, e->part, e->symbol, e->link);
            break;
          case PASTE_JUNCTION: WriteJunctionImage(out, e->junction); break;
          case PASTE_WIRE: WriteWireImage(out, e->wire); break;
          case PASTE_LABEL: WriteLabelImage(out, e->label); break;
          case PASTE_TEXT: WriteTextImage(out, e->text); break;
          case PASTE_BLOCK_ENTRY: WriteClipboardCircuitBlock(out, e->block); break;
          default: break;
        }
      }
      break;
    }
    default: return 0;
  }
  return out.ok ? out.pos : 0;
}

// Replaces the paste buffer with the contents of the block and returns the bytes used, or 0 after
// a refusal. The old contents are freed first, so they are gone even when the new block is
// refused.
std::size_t UnpackClipboardBlock(const std::uint8_t* block, std::size_t size) {
  FreePasteBuffer();
  if (block == nullptr || size <= CLIPBOARD_HEADER_SIZE) return 0;
  PasteBuffer& b = gPasteBuffer;
  In in{block, size, 0, true};
  std::int32_t kind = 0, count = 0, flag = 0;
  // The results need no test here: size is larger than the header, so these 24 bytes are there.
  in.Int(&kind);
  in.Int(&count);
  in.Int(&b.reference[0]);
  in.Int(&b.reference[1]);
  in.Int(&b.scale);
  in.Int(&flag);
  bool ok = true;
  switch (kind) {
    case PASTE_PART: {
      b.symbol = ReadClipboardSymbol(in);
      PartRecord* part = b.symbol != nullptr ? ReadClipboardPart(in, b.symbol, &b.link) : nullptr;
      ok = part != nullptr;
      if (ok) {
        b.kind = PASTE_PART;
        // A shallow copy moves the part's strings, pins and options into the buffer's own record.
        // Therefore just the outer record is freed below; freeing its contents too would leave the
        // buffer with dead pointers.
        b.part = *part;
        // The symbol is kept in b.symbol. The part in the buffer does not point to it as well,
        // unlike the parts of group entries.
        b.part.symbol = nullptr;
        b.part.next = nullptr;
        FreeIfNotNull(part);
      }
      break;
    }
    case PASTE_WIRE: {
      const std::uint8_t* p = in.Take(CLIP_WIRE_SIZE);
      if ((ok = p != nullptr)) ReadWireImage(p, &b.wire), b.kind = PASTE_WIRE;
      break;
    }
    case PASTE_LABEL: {
      const std::uint8_t* p = in.Take(CLIP_LABEL_SIZE);
      if ((ok = p != nullptr)) ReadLabelImage(p, &b.label), b.kind = PASTE_LABEL;
      break;
    }
    case PASTE_TEXT:
      b.kind = PASTE_TEXT;  // the slot is freed with the buffer even when half read
      ok = ReadTextImage(in, &b.text);
      break;
    case 0: {
      if (count <= 0) {
        ok = false;
        break;
      }
      if (flag != 0) {
        ok = ReadClipboardCircuitBlock(in, &b.block);
        b.block.index = 1;
        FreeIfNotNull(b.block.ioPins);
        b.block.ioPins = nullptr;
        b.block.ioPinCount = 0;
      }
      // The count comes from the block and has no upper limit of its own, but each turn uses at
      // least four bytes. A block of 100 bytes thus ends the loop after 19 turns at the latest,
      // however large the count is.
      for (int i = 0; ok && i < count; i++) {
        std::int32_t entryKind = 0;
        if (in.pos >= size || !in.Int(&entryKind)) {
          ok = false;
          break;
        }
        // Graphic shapes and pictures travel as their kind word alone: there is nothing to place.
        if (entryKind == PASTE_GRAPHIC_ENTRY || entryKind == PASTE_PICTURE_ENTRY) continue;
        // An unknown kind is passed over as a single word, on the assumption that it has no
        // payload, just as the writer sends it.
        if (entryKind < PASTE_PART || entryKind > PASTE_BLOCK_ENTRY) continue;
        PasteEntry* e = NewPasteEntry();
        if (e == nullptr) {
          ok = false;
          break;
        }
        e->kind = entryKind;
        // The entry is not freed here after a failure; ok ends the loop, and FreePasteBuffer below
        // clears up.
        ok = ReadEntry(in, e);
      }
      break;
    }
    default:
      b.kind = kind;  // a kind this editor never writes: nothing follows the header
      break;
  }
  if (!ok || !in.ok || in.pos > size) {
    FreePasteBuffer();
    return 0;
  }
  // Can be less than size: bytes after the last section are ignored, since a clipboard memory
  // block may be larger than what was stored in it.
  return in.pos;
}

// The system gives the same number to every program that registers this name, which is how two
// running editors find each other's data. Call it before the other clipboard functions; a result
// of 0 means failure, and they treat it as no format.
UINT RegisterSchematicClipboardFormat() {
  gClipboardFormat = RegisterClipboardFormat("Orvantis Schematic");
  return gClipboardFormat;
}

int IsSchematicClipboardAvailable() {
  return gClipboardFormat != 0 && IsClipboardFormatAvailable(gClipboardFormat) ? 1 : 0;
}

// Puts the paste buffer on the clipboard. The size is worked out before the clipboard is opened,
// so with nothing to send the present contents stay untouched.
void CopyToSchematicClipboard(HWND owner) {
  if (gClipboardFormat == 0) return;
  const std::size_t size = ClipboardBlockSize();
  if (size == 0 || !OpenClipboard(owner)) return;
  EmptyClipboard();
  // The size is held to the largest int for the cast, and the test below then refuses anything
  // larger, so a block shorter than size is never packed.
  auto* block = static_cast<std::uint8_t*>(AllocateMemory(static_cast<int>(std::min<std::size_t>(size, 0x7fffffff)), 0));
  if (block == nullptr || size > 0x7fffffff) {
    FreeIfNotNull(block);
    CloseClipboard();
    ShowInfoMessage("Clipboard copy memory allocation failed");
    return;
  }
  const std::size_t written = PackClipboardBlock(block, size);
  // A result of 0 means that packing was refused, and nothing is stored. Otherwise the bytes
  // really written are stored, not the size asked for.
  if (written != 0) SetClipboardBytes(gClipboardFormat, block, written);
  FreeIfNotNull(block);
  CloseClipboard();
}

// Fetches the block, unpacks it into the paste buffer and lets the user place it. Each way out
// after a successful OpenClipboard must close the clipboard again, or other programs could not
// open it.
void PasteFromClipboard(HWND owner) {
  if (gClipboardFormat == 0 || !OpenClipboard(owner)) {
    ShowInfoMessage("Cannot retrieve clipboard paste data");
    return;
  }
  const std::vector<std::uint8_t> data = GetClipboardBytes(gClipboardFormat);
  if (data.empty()) {
    CloseClipboard();
    ShowInfoMessage("Cannot retrieve clipboard paste data");
    return;
  }
  if (UnpackClipboardBlock(data.data(), data.size()) == 0) {
    FreePasteBuffer();
    CloseClipboard();
    ShowInfoMessage("Cannot retrieve clipboard paste data");
    return;
  }
  // Closed before the placing starts. The unpacked records are copies, so nothing more is needed
  // from the clipboard, and other programs do not have to wait for the user.
  CloseClipboard();
  StartPaste(owner);
}
