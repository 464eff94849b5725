// The schematic clipboard: the paste buffer as one flat little-endian block in the private
// clipboard format "Orvantis Schematic", so that another editor (or this one) can paste it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/wintypes.h"

constexpr int CLIPBOARD_HEADER_SIZE = 24;
constexpr int CLIPBOARD_STRING_MAX = 512;
// Image sizes of the records in the block.
constexpr int CLIP_WIRE_SIZE = 72;
constexpr int CLIP_JUNCTION_SIZE = 56;
constexpr int CLIP_LABEL_SIZE = 80;
constexpr int CLIP_TEXT_SIZE = 904;
constexpr int CLIP_PART_SIZE = 336;
constexpr int CLIP_OPTION_SIZE = 24;
constexpr int CLIP_SYMBOL_SIZE = 752;
constexpr int CLIP_SYMBOL_PIN_SIZE = 40;
constexpr int CLIP_DRAW_COMMAND_SIZE = 88;
constexpr int CLIP_BLOCK_SIZE = 296;
constexpr int CLIP_PARAMETER_SIZE = 32;
constexpr int CLIP_DEFINITION_SIZE = 264;
constexpr int CLIP_DEFINITION_PIN_SIZE = 28;

extern UINT gClipboardFormat;

// The bytes the block of the current paste buffer needs; 0 when nothing is to be copied.
std::size_t ClipboardBlockSize();
// Writes the paste buffer into the block: the bytes written, 0 when refused.
std::size_t PackClipboardBlock(std::uint8_t* block, std::size_t size);
// Empties the paste buffer and reads the block into it: the bytes read, 0 when refused (the
// paste buffer is then empty).
std::size_t UnpackClipboardBlock(const std::uint8_t* block, std::size_t size);
// Puts the paste buffer on the clipboard in the private format.
void CopyToSchematicClipboard(HWND owner);
