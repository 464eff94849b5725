// The 32-bit records of the older binary schematics and their converters into the document's own
// records. Words that were memory addresses in the program that wrote a file are returned as
// flags (something follows the record in the file) and never reach a pointer field.
#pragma once
#include <cstdint>

#include "core/filelinks_data.h"
#include "editing/objects.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symbolrecord.h"

namespace legacy {

constexpr int PAGE_HEADER_BYTES = 1608;
constexpr int FILE_LINK_BYTES = 28;
constexpr int SYMBOL_RECORD_BYTES = 700;
constexpr int DRAW_COMMAND_BYTES = 88;
constexpr int SYMBOL_PIN_BYTES = 40;
constexpr int CIRCUIT_BLOCK_BYTES = 252;
constexpr int PARAMETER_BYTES = 24;
constexpr int SYMBOL_DEFINITION_BYTES = 260;
constexpr int DEFINITION_PIN_BYTES = 28;
constexpr int NODE_LABEL_BYTES = 72;
constexpr int PART_BYTES = 280;
constexpr int PART_OPTION_BYTES = 24;
constexpr int WIRE_BYTES = 60;
constexpr int JUNCTION_BYTES = 48;
constexpr int TEXT_BYTES = 372;
constexpr int PICTURE_BYTES = 612;
constexpr int GRAPHIC_BYTES = 172;
constexpr int GRAPHIC_TEXT_BYTES = 28;

struct SymbolFlags {
  int rotatedPins, bitmap, netlistTemplate, secondTemplate, linkFile, symbolFile;
};
struct BlockFlags {
  int description, parameterCount, symbolDefinition, blockSymbol;
};
struct PartFlags {
  int optionCount, syntax, package;
};

// Takes the page count and the page rows; returns the page the file names as current, which the
// caller checks and shows once every page is read (the current page stays the one being read).
int ConvertLegacyPageHeader(const uint8_t* record);
void ConvertLegacyFileLink(const uint8_t* record, FileLink* link);
void ConvertLegacySymbol(const uint8_t* record, SymbolRecord* symbol, SymbolFlags* flags);
// One 88-byte draw command and one 40-byte pin as a symbol holds them, with their counts, texts
// and direction codes made safe.
void ConvertLegacyDrawCommand(const uint8_t* record, DrawCommand* command);
void ConvertLegacySymbolPin(const uint8_t* record, SymbolPin* pin);
void ConvertLegacyCircuitBlock(const uint8_t* record, CircuitBlock* block, BlockFlags* flags);
// Returns the description flag.
int ConvertLegacyParameter(const uint8_t* record, SubcircuitParameter* parameter);
// Returns the pins flag.
int ConvertLegacySymbolDefinition(const uint8_t* record, SymbolDefinition* definition);
void ConvertLegacyDefinitionPin(const uint8_t* record, SymbolDefinitionPin* pin);
void ConvertLegacyNodeLabel(const uint8_t* record, NodeLabel* label);
void ConvertLegacyPart(const uint8_t* record, PartRecord* part, PartFlags* flags);
void ConvertLegacyPartOption(const uint8_t* record, PartOption* option);
void ConvertLegacyWire(const uint8_t* record, WireSegment* wire);
void ConvertLegacyJunction(const uint8_t* record, JunctionDot* dot);
void ConvertLegacyText(const uint8_t* record, TextObject* text);
// Returns the description flag.
int ConvertLegacyPicture(const uint8_t* record, PictureObject* picture);
void ConvertLegacyGraphic(const uint8_t* record, GraphicShape* shape);
void ConvertLegacyGraphicText(const uint8_t* record, GraphicShape* shape);

// Pin direction codes run from 1 to 8; anything else is taken as 1.
int SafePinKind(int kind);
// The rotation step count of a part is at most the eight steps it holds.
int SafeRotationCount(int count);

}  // namespace legacy
