// A small generator of older binary schematic and setup files, written from the file layouts
// field by field (it shares no code with the readers): a byte sink, fixed-size records
// filled at their offsets, and builders for whole files of each format.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace legacybytes {

// Appends little-endian fields.
struct Sink {
  std::string data;
  Sink& I32(int32_t v) {
    for (int i = 0; i < 4; i++) data.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    return *this;
  }
  Sink& I16(int v) {
    data.push_back(static_cast<char>(v & 0xFF));
    data.push_back(static_cast<char>((v >> 8) & 0xFF));
    return *this;
  }
  Sink& F64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; i++) data.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return *this;
  }
  Sink& Zero(size_t n) {
    data.append(n, '\0');
    return *this;
  }
  // A text in a field of size bytes, zero-padded (no terminator when it fills the field).
  Sink& Text(const std::string& text, size_t size) {
    std::string field = text.substr(0, size);
    field.resize(size, '\0');
    data += field;
    return *this;
  }
  Sink& Marker(const std::string& text) { return Text(text, 16); }
  // int16 length, text and its zero; nothing after a length of 0.
  Sink& Counted(const std::string& text) {
    I16(static_cast<int>(text.size()));
    if (!text.empty()) {
      data += text;
      data.push_back('\0');
    }
    return *this;
  }
  // int32 (or int16) length L and L + 1 bytes.
  Sink& Long(const std::string& text, bool wide = true) {
    if (wide) I32(static_cast<int32_t>(text.size()));
    else I16(static_cast<int>(text.size()));
    if (!text.empty()) {
      data += text;
      data.push_back('\0');
    }
    return *this;
  }
  Sink& Raw(const std::string& bytes) {
    data += bytes;
    return *this;
  }
};

// A record of fixed size filled field by field at its offsets.
struct Record {
  std::string bytes;
  explicit Record(size_t size) : bytes(size, '\0') {}
  Record& I32(size_t offset, int32_t v) {
    for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  Record& I16(size_t offset, int v) {
    bytes[offset] = static_cast<char>(v & 0xFF);
    bytes[offset + 1] = static_cast<char>((v >> 8) & 0xFF);
    return *this;
  }
  Record& F32(size_t offset, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return I32(offset, static_cast<int32_t>(u));
  }
  Record& F64(size_t offset, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; i++) bytes[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return *this;
  }
  Record& Text(size_t offset, const std::string& text) {
    std::memcpy(&bytes[offset], text.data(), text.size());
    return *this;
  }
  Record& Byte(size_t offset, char c) {
    bytes[offset] = c;
    return *this;
  }
};

// ---- the small circuit that every format carries ----
//
// Page 1 "Main": resistor R1 (symbol key 7) at (100, 100) and capacitor C1 (key 9) at (200, 100),
// a wire from (116, 100) to (184, 100) labelled OUT, a junction dot at (150, 100) and the text
// "Hello". Page 2: resistor R2 at (300, 300).

struct Pin {
  int kind, x, y, end, number;
  std::string name;
};

inline std::vector<Pin> TwoPins() { return {{2, -16, 0, -10, 1, "A"}, {4, 16, 0, 10, 2, "B"}}; }

}  // namespace legacybytes
