// Little helpers of the model database's readers: little-endian fields, texts ended inside their
// fields, and the paths of the database files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

inline int32_t LoadInt32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

inline bool ReadInt32(FILE* file, int32_t* value) {
  unsigned char raw[4];
  if (std::fread(raw, 1, 4, file) != 4) return false;
  *value = LoadInt32(raw);
  return true;
}

inline bool ReadInt16(FILE* file, int16_t* value) {
  unsigned char raw[2];
  if (std::fread(raw, 1, 2, file) != 2) return false;
  *value = static_cast<int16_t>(raw[0] | raw[1] << 8);
  return true;
}

// A fixed-width text field: copied, and ended at its last byte when no NUL is inside.
inline void LoadText(char* out, const unsigned char* field, size_t width) {
  std::memcpy(out, field, width);
  out[width - 1] = '\0';
}

// folder + name, with a separator between them when the folder has none at its end.
std::string JoinFolder(const char* folder, const char* name);
// Opens a database file for binary reading, finding it whatever the case of its name.
FILE* OpenBinary(const char* path);
// Lets the netlist writer include model-database models (the writer lives below this library).
void RegisterModelDatabaseIncluder();
