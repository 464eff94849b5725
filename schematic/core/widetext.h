// Text kept twice: 8-bit (each byte the code unit of the same value) and UTF-16 ("wide"). The
// schematic file stores a wide text that needs more than 8 bits as four hexadecimal digits per unit.
#pragma once
#include <cstddef>
#include <cstdint>

using WideChar = std::uint16_t;

// Writes at most size - 1 bytes; the destination is always terminated. Units of 256 or more become
// "?"; a surrogate pair of the planes 1 to 4 (high unit D800..D8FF) becomes one "?".
void WideToNarrowText(const WideChar* source, char* destination, size_t size);
// Each byte becomes the unit of the same value; at most size - 1 units. Returns the units written
// including the terminator.
int NarrowToWideText(const char* source, WideChar* destination, size_t size);
// Own copy (AllocateMemory), or null for null.
WideChar* DuplicateWideString(const WideChar* text);
size_t WideLength(const WideChar* text);
// "%04X" per unit into destination (size bytes, always terminated); returns the units encoded.
int WideTextToHex(const WideChar* text, char* destination, size_t size);
// Decodes groups of four hexadecimal digits into at most size - 1 units; returns the units decoded.
int HexToWideText(const char* text, WideChar* destination, size_t size);
bool NeedsWideStorage(const WideChar* text);
