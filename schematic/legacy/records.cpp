// Converters of the 32-bit records of older binary schematics into the document's records.
#include "legacy/records.h"

#include <algorithm>
#include <cstring>

#include "core/pages.h"
#include "core/strings.h"
#include "legacy/legacyio.h"
#include "parts/symbols/drawcommands.h"

namespace legacy {

// Turns fixed-size records, already in memory, into the document's records by picking each field
// at its byte offset, so the layout of the structs in this program does not matter. The caller
// must pass a complete record, since no converter checks its length. Positions go through
// Coordinate, floating values through SaneFloat or SaneDouble, and texts are cut to fit. Many
// other words pass as they stand, so a count needs its own check before it sizes a read. The
// arrays and longer texts that belong to a record are not attached here; returned flags and counts
// guide the caller to them.
int SafePinKind(int kind) { return kind >= 1 && kind <= 8 ? kind : 1; }

// The limit matches the eight entries of rotationSteps: -3 gives 0 and 12 gives 8.
int SafeRotationCount(int count) { return std::clamp(count, 0, 8); }

int ConvertLegacyPageHeader(const uint8_t* record) {
  gPageCount = Int32At(record, 0);
  for (int i = 0; i < MAX_PAGES; i++) {
    // Two words come before rows of 16 bytes, so page 3 starts at 8 + 48 = 56. A hundred rows end
    // at 1608, the size of the record. The fourth word of a row is not used.
    const size_t row = 8 + 16 * static_cast<size_t>(i);
    gPageInfo[i].firstNode = Int32At(record, row);
    gPageInfo[i].lastNode = Int32At(record, row + 4);
    gPageInfo[i].renumbered = Int32At(record, row + 8);
  }
  return Int32At(record, 4);
}

void ConvertLegacyFileLink(const uint8_t* record, FileLink* link) {
  // Kept aside across the reset so that the link stays joined to the rest of its list.
  FileLink* next = link->next;
  // The path must be freed while the link still refers to it, before the link is set up afresh.
  FreeFileLinkPath(link);
  InitFileLink(link);
  link->next = next;
  link->index = Int32At(record, 0);
  link->kind = Int32At(record, 4);
  link->origin = Int32At(record, 12);
  link->reserved[0] = Int32At(record, 16);
  link->reserved[1] = Int32At(record, 20);
}

void ConvertLegacySymbol(const uint8_t* record, SymbolRecord* symbol, SymbolFlags* flags) {
  // Starting from a fresh record gives the fields that are not filled below a defined value.
  InitSymbolRecord(symbol);
  symbol->index = Int32At(record, 0);
  symbol->kind = Int32At(record, 4);
  symbol->attributeMode = Int32At(record, 8);
  TextAt(record, 12, 32, symbol->name, sizeof symbol->name);
  TextAt(record, 44, 64, symbol->description, sizeof symbol->description);
  TextAt(record, 108, 64, symbol->value, sizeof symbol->value);
  TextAt(record, 172, 32, symbol->package, sizeof symbol->package);
  // This field and the next are two bytes each and adjacent. A field with no zero in it still ends
  // at its size, so the letter at 206 cannot run into the prefix.
  TextAt(record, 204, 2, symbol->referencePrefix, sizeof symbol->referencePrefix);
  TextAt(record, 206, 2, symbol->spiceLetter, sizeof symbol->spiceLetter);
  for (int i = 0; i < 4; i++) symbol->region[i] = Coordinate(Int32At(record, 208 + 4 * static_cast<size_t>(i)));
  // This count and the command counts are taken as the file gives them, and no arrays exist for
  // them yet. Check them against the bytes left before reading or allocating by them.
  symbol->pinCount = Int32At(record, 224);
  symbol->commandCount = Int32At(record, 232);
  symbol->rotatable = Int32At(record, 432);
  // Only 0, 1 and 2 can result: -1 becomes 0 and 5 becomes 2.
  symbol->secondViewKind = std::clamp(Int32At(record, 436), 0, 2);
  symbol->secondCommandCount = Int32At(record, 440);
  for (int i = 0; i < 4; i++) symbol->secondRegion[i] = Coordinate(Int32At(record, 640 + 4 * static_cast<size_t>(i)));
  flags->rotatedPins = Int32At(record, 656);
  flags->bitmap = Int32At(record, 660);
  flags->netlistTemplate = Int32At(record, 680);
  flags->secondTemplate = Int32At(record, 684);
  symbol->linkKind = Int32At(record, 688);
  flags->linkFile = Int32At(record, 692);
  flags->symbolFile = Int32At(record, 696);
}

void ConvertLegacyDrawCommand(const uint8_t* record, DrawCommand* command) {
  InitDrawCommand(command);
  command->letter = static_cast<char>(record[0]);
  // Keeps the count within the array p, so a loop up to count cannot leave it.
  command->count = std::clamp(Int32At(record, 4), 0, DRAW_COMMAND_PARAMS);
  // Every slot is converted, also those beyond count. The bytes from 8 up to the text at 72 have
  // room for sixteen values.
  for (int i = 0; i < DRAW_COMMAND_PARAMS; i++) command->p[i] = Coordinate(Int32At(record, 8 + 4 * static_cast<size_t>(i)));
  TextAt(record, 72, 16, command->text, sizeof command->text);
}

void ConvertLegacySymbolPin(const uint8_t* record, SymbolPin* pin) {
  InitSymbolPin(pin);
  // A code outside 1 to 8, such as 0 or 9, becomes 1.
  pin->kind = SafePinKind(Int32At(record, 0));
  pin->x = Coordinate(Int32At(record, 4));
  pin->y = Coordinate(Int32At(record, 8));
  pin->end = Coordinate(Int32At(record, 12));
  pin->number = Int32At(record, 16);
  pin->reserved = 0;
  // The field has 16 bytes but at most 7 characters are kept, so a name of eight loses its last
  // one.
  TextAt(record, 24, 16, pin->name, sizeof pin->name, 7);
}

void ConvertLegacyCircuitBlock(const uint8_t* record, CircuitBlock* block, BlockFlags* flags) {
  ClearCircuitBlock(block);
  block->index = Int32At(record, 0);
  flags->description = Int32At(record, 4);
  // At most 31 characters are kept of a field of 64 bytes.
  TextAt(record, 8, 64, block->name, sizeof block->name, 31);
  block->ioPinCount = 0;
  flags->parameterCount = Int32At(record, 80);
  // The counters lie between 88 and the area at 192, which is room for 26 values.
  for (int i = 0; i < DESIGNATOR_SLOTS; i++) block->designators.counter[i] = Int32At(record, 88 + 4 * static_cast<size_t>(i));
  for (int i = 0; i < 4; i++) block->area[i] = Coordinate(Int32At(record, 192 + 4 * static_cast<size_t>(i)));
  block->border = Int32At(record, 208);
  block->firstNode = Int32At(record, 212);
  // Capacity and count start at zero together because the record brings no node array with it.
  block->nodeCapacity = 0;
  block->nodeCount = 0;
  // Set to 1 for every block, whatever the file holds.
  block->renumber = 1;
  block->autoSymbol = Int32At(record, 232);
  flags->symbolDefinition = Int32At(record, 240);
  flags->blockSymbol = Int32At(record, 244);
}

int ConvertLegacyParameter(const uint8_t* record, SubcircuitParameter* parameter) {
  TextAt(record, 0, 16, parameter->name, sizeof parameter->name, 15);
  parameter->value = SaneFloat(FloatAt(record, 16));
  // No reset runs on the parameter here, so the pointer is cleared by hand; the returned word says
  // whether a description has to be read.
  parameter->description = nullptr;
  return Int32At(record, 20);
}

int ConvertLegacySymbolDefinition(const uint8_t* record, SymbolDefinition* definition) {
  InitSymbolDefinition(definition);
  TextAt(record, 0, 32, definition->name, sizeof definition->name, 31);
  TextAt(record, 32, 64, definition->description, sizeof definition->description);
  TextAt(record, 96, 64, definition->value, sizeof definition->value);
  TextAt(record, 160, 32, definition->package, sizeof definition->package);
  TextAt(record, 192, 32, definition->standardSymbol, sizeof definition->standardSymbol);
  definition->mode = Int32At(record, 224);
  definition->shape = Int32At(record, 228);
  definition->showPinName = Int32At(record, 232);
  definition->showPinOrder = Int32At(record, 236);
  definition->maxPins = Int32At(record, 240);
  // Until the caller has read the pins, pinCount can be above zero while pins is null, so nothing
  // may walk the pins before that.
  definition->pinCount = Int32At(record, 244);
  definition->userPinSet = Int32At(record, 248);
  definition->fillColor = Int32At(record, 252);
  definition->pins = nullptr;
  return Int32At(record, 256);
}

void ConvertLegacyDefinitionPin(const uint8_t* record, SymbolDefinitionPin* pin) {
  // Zeroing the whole pin also gives fixed content to the fields not assigned below.
  std::memset(pin, 0, sizeof *pin);
  TextAt(record, 0, 16, pin->name, sizeof pin->name, 15);
  pin->type = Int32At(record, 16);
  pin->side = Int32At(record, 20);
  pin->pos = Int32At(record, 24);
}

void ConvertLegacyNodeLabel(const uint8_t* record, NodeLabel* label) {
  // The label is not reset here: a field that is not assigned keeps what the caller left in it.
  // The same holds for parts, wires, junctions, texts, pictures and shapes.
  label->index = Int32At(record, 0);
  TextAt(record, 4, 32, label->name, sizeof label->name, 31);
  label->length = Coordinate(Int32At(record, 36));
  label->global = Int32At(record, 40);
  label->x = Coordinate(Int32At(record, 44));
  label->y = Coordinate(Int32At(record, 48));
  // Any nonzero word becomes 1, so the flag holds only 0 or 1.
  label->disabled = Int32At(record, 60) != 0 ? 1 : 0;
}

void ConvertLegacyPart(const uint8_t* record, PartRecord* part, PartFlags* flags) {
  // The first word of the record is passed over; the fields begin at offset 4.
  TextAt(record, 4, 32, part->symbolName, sizeof part->symbolName);
  // The reference is cut to 15 characters and the value below to 31, though their fields are
  // longer.
  TextAt(record, 36, 32, part->reference, sizeof part->reference, 15);
  TextAt(record, 68, 64, part->value, sizeof part->value, 31);
  for (int i = 0; i < 4; i++) part->parameterShown[i] = Int32At(record, 148 + 4 * static_cast<size_t>(i));
  TextAt(record, 164, 4, part->elementType, sizeof part->elementType);
  for (int i = 0; i < 4; i++) part->region[i] = Coordinate(Int32At(record, 168 + 4 * static_cast<size_t>(i)));
  part->position[0] = Coordinate(Int32At(record, 184));
  part->position[1] = Coordinate(Int32At(record, 188));
  // Only the count is limited. The eight steps after it are copied as found, also those beyond the
  // count.
  part->rotationCount = SafeRotationCount(Int32At(record, 192));
  for (int i = 0; i < 8; i++) part->rotationSteps[i] = Int32At(record, 196 + 4 * static_cast<size_t>(i));
  part->alternateView = Int32At(record, 228);
  part->disabled = Int32At(record, 240) != 0 ? 1 : 0;
  part->scale = SaneFloat(FloatAt(record, 244));
  // The option count goes to the flags and not into the part, because the options are separate
  // records that the caller still has to read.
  flags->optionCount = Int32At(record, 252);
  flags->syntax = Int32At(record, 260);
  flags->package = Int32At(record, 264);
}

void ConvertLegacyPartOption(const uint8_t* record, PartOption* option) {
  option->ival = Int32At(record, 0);
  // The double starts at offset 8; bytes 4 to 7 are passed over. An infinite or undefined value
  // becomes 0.
  option->dval = SaneDouble(DoubleAt(record, 8));
}

void ConvertLegacyWire(const uint8_t* record, WireSegment* wire) {
  wire->direction = Int32At(record, 0);
  wire->x1 = Coordinate(Int32At(record, 4));
  wire->y1 = Coordinate(Int32At(record, 8));
  wire->x2 = Coordinate(Int32At(record, 12));
  wire->y2 = Coordinate(Int32At(record, 16));
  wire->dx = Coordinate(Int32At(record, 20));
  wire->dy = Coordinate(Int32At(record, 24));
  wire->disabled = Int32At(record, 36) != 0 ? 1 : 0;
  // Copied as found, unlike the disabled flag above, so it is not sure to be 0 or 1.
  wire->rubberBand = Int32At(record, 40);
  wire->node = Int32At(record, 44);
}

void ConvertLegacyJunction(const uint8_t* record, JunctionDot* dot) {
  dot->x = Coordinate(Int32At(record, 0));
  dot->y = Coordinate(Int32At(record, 4));
  for (int i = 0; i < 4; i++) dot->area[i] = Coordinate(Int32At(record, 8 + 4 * static_cast<size_t>(i)));
  dot->disabled = Int32At(record, 32) != 0 ? 1 : 0;
  dot->rubberBand = Int32At(record, 36);
}

void ConvertLegacyText(const uint8_t* record, TextObject* text) {
  TextAt(record, 0, 256, text->text, sizeof text->text);
  text->box = Int32At(record, 260);
  text->netlistOption = Int32At(record, 264);
  text->x = Coordinate(Int32At(record, 268));
  text->y = Coordinate(Int32At(record, 272));
  for (int i = 0; i < 4; i++) text->area[i] = Coordinate(Int32At(record, 276 + 4 * static_cast<size_t>(i)));
  text->direction = Int32At(record, 292);
  text->font = Int32At(record, 296);
  text->sizeFactor = SaneFloat(FloatAt(record, 300));
  // Limited like a position although it is a size, which keeps an absurd value out of later
  // arithmetic.
  text->fontSize = Coordinate(Int32At(record, 304));
  text->normalColour = Int32At(record, 308);
  text->border = Int32At(record, 312);
  text->background = Int32At(record, 316);
  text->color = Int32At(record, 352);
  text->disabled = Int32At(record, 360) != 0 ? 1 : 0;
}

int ConvertLegacyPicture(const uint8_t* record, PictureObject* picture) {
  picture->index = Int32At(record, 0);
  picture->type = Int32At(record, 4);
  // The field ends at 8 + 512 = 520, exactly where the returned flag lies. A path without a zero
  // stops there and is cut further if picture->path is smaller.
  TextAt(record, 8, 512, picture->path, sizeof picture->path);
  picture->x = Coordinate(Int32At(record, 528));
  picture->y = Coordinate(Int32At(record, 532));
  picture->right = Coordinate(Int32At(record, 536));
  picture->bottom = Coordinate(Int32At(record, 540));
  picture->width = Coordinate(Int32At(record, 544));
  picture->height = Coordinate(Int32At(record, 548));
  picture->border = Int32At(record, 552);
  picture->keepAspect = Int32At(record, 556);
  picture->scalePercent = Int32At(record, 560);
  picture->showArrow = Int32At(record, 564);
  picture->color = Int32At(record, 568);
  picture->disabled = Int32At(record, 576) != 0 ? 1 : 0;
  return Int32At(record, 520);
}

void ConvertLegacyGraphic(const uint8_t* record, GraphicShape* shape) {
  shape->type = Int32At(record, 0);
  shape->option = Int32At(record, 4);
  // The eight values fill bytes 8 to 39; the bytes from 40 up to fpar at 72 are passed over.
  for (int i = 0; i < 8; i++) shape->parameters[i] = Int32At(record, 8 + 4 * static_cast<size_t>(i));
  shape->fpar = SaneFloat(FloatAt(record, 72));
  shape->x = Coordinate(Int32At(record, 76));
  shape->y = Coordinate(Int32At(record, 80));
  for (int i = 0; i < 4; i++) shape->area[i] = Coordinate(Int32At(record, 84 + 4 * static_cast<size_t>(i)));
  shape->penWidth = Coordinate(Int32At(record, 100));
  shape->penStyle = Int32At(record, 104);
  shape->color = Int32At(record, 108);
  shape->normalColour = Int32At(record, 112);
  shape->fill = Int32At(record, 116);
}

void ConvertLegacyGraphicText(const uint8_t* record, GraphicShape* shape) {
  // Shapes of these files carry no text: the text stays empty, its settings are kept.
  shape->textLength = Int32At(record, 4);
  shape->justification = Int32At(record, 8);
  shape->customFont = Int32At(record, 12);
  // The size is stored as a whole number here, unlike fpar in the shape record, so it is converted
  // and not read as float bits: 12 becomes 12.0.
  shape->textSize = SaneFloat(static_cast<float>(Int32At(record, 16)));
  shape->textColour = Int32At(record, 20);
  shape->border = Int32At(record, 24);
}

}  // namespace legacy
