// Reading the DC bias file. The file comes from outside the editor, so every count is checked
// against the file's size before anything is allocated: a damaged or foreign file is reported and
// leaves the tables empty, never a crash or a huge allocation.
#include "probe/biasdata.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/documents.h"
#include "core/messages.h"
#include "core/strings.h"
#include "platform/files.h"

// Parses the binary bias file into four tables in the shared gBiasData and answers look-ups by
// name from them. LoadBiasFile derives the path from the netlist name and hands it to
// LoadBiasFileFrom, which checks the version and lets ReadTables pull the records through a
// Reader. Once the version is accepted, a read that fails empties all four tables, so look-ups
// then find nothing. The look-ups return pointers into the tables, which must not be kept across a
// load or a release.
OpBiasData gBiasData;

namespace {

template <typename T>
void Release(BiasTable<T>* table) {
  // Resetting the whole table also zeroes capacity, so the next Reserve with a positive count
  // allocates instead of reusing a freed pointer.
  FreeIfNotNull(table->entries);
  *table = BiasTable<T>{};
}

void ReleaseTables() {
  Release(&gBiasData.nodes);
  Release(&gBiasData.devices);
  Release(&gBiasData.transistors);
  Release(&gBiasData.powers);
}

// Makes room for count entries: a table that is large enough is reused, else allocated anew.
template <typename T>
bool Reserve(BiasTable<T>* table, int count) {
  // Emptied first, so old entries are out of reach while new ones are read. A count of 0 fits any
  // capacity, so entries may stay null.
  table->count = 0;
  if (count <= table->capacity) return true;
  Release(table);
  table->entries = static_cast<T*>(AllocateMemory(static_cast<int>(sizeof(T)) * count, 0));
  if (table->entries == nullptr) return false;
  table->capacity = count;
  return true;
}

class Reader {
 public:
  explicit Reader(std::FILE* file) : file_(file) {}
  bool Bytes(void* out, size_t n) { return std::fread(out, 1, n, file_) == n; }
  bool Int(int* out) {
    // Assembled byte by byte, lowest first, so the result does not depend on the host's byte
    // order: 2C 01 00 00 gives 300. On a short read out keeps its old value.
    unsigned char b[4];
    if (!Bytes(b, 4)) return false;
    *out = static_cast<int>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    return true;
  }
  bool Float(float* out) {
    int bits = 0;
    if (!Int(&bits)) return false;
    // The four bytes are a float's bit pattern, copied rather than converted: 0x3F800000 becomes
    // 1.0, not 1065353216.
    std::memcpy(out, &bits, sizeof *out);
    return true;
  }
  // A 64-byte name cut at its trailing blanks (or first NUL); an empty name is a damaged record.
  bool Name(char* out) {
    char field[65];
    if (!Bytes(field, 64)) return false;
    field[64] = '\0';
    TrimFieldRight(field, 64);
    // Entry names hold 63 characters and a NUL. Cutting a full 64-character field here can leave a
    // blank at the new end, so the loop trims once more; otherwise Find would miss the name.
    field[63] = '\0';
    for (size_t n = std::strlen(field); n > 0 && field[n - 1] == ' '; --n) field[n - 1] = '\0';
    if (field[0] == '\0') return false;
    CopyText(out, field, 64);
    return true;
  }

 private:
  std::FILE* file_;
};

enum class Load { kRead, kDamaged, kNoMemory };

Load ReadTables(Reader* in, long long fileSize) {
  char skipped[112];
  int nameLength = 0;
  int counts[4] = {};
  // These 112 bytes, the version already read, the name length and the four counts make up the 136
  // bytes of kBiasHeaderSize. Name reads fixed 64-byte fields, so no other name length is
  // accepted.
  if (!in->Bytes(skipped, 24 + 16 + 8 + 64) || !in->Int(&nameLength) || nameLength != 64) return Load::kDamaged;
  for (int& c : counts)
    if (!in->Int(&c) || c < 0) return Load::kDamaged;
  // Summed in 64 bits so that large counts cannot wrap round and pass the size test. Two nodes and
  // one device need 136 + 2 * 68 + 76 = 348 bytes; a longer file is accepted.
  const long long needed = kBiasHeaderSize + static_cast<long long>(kBiasNodeRecord) * counts[0] +
                           static_cast<long long>(kBiasDeviceRecord) * counts[1] +
                           static_cast<long long>(kBiasTransistorRecord) * counts[2] +
                           static_cast<long long>(kBiasPowerRecord) * counts[3];
  if (counts[0] + static_cast<long long>(counts[1]) + counts[2] + counts[3] == 0 || needed > fileSize)
    return Load::kDamaged;

  if (!Reserve(&gBiasData.nodes, counts[0])) return Load::kNoMemory;
  for (int i = 0; i < counts[0]; i++) {
    BiasNodeEntry& e = gBiasData.nodes.entries[i];
    if (!in->Name(e.name) || !in->Float(&e.voltage)) return Load::kDamaged;
    // Counted only once the whole record is in, so count never covers a half-read entry.
    gBiasData.nodes.count++;
  }
  if (!Reserve(&gBiasData.devices, counts[1])) return Load::kNoMemory;
  for (int i = 0; i < counts[1]; i++) {
    BiasDeviceEntry& e = gBiasData.devices.entries[i];
    // The file stores current, flag, voltage, an order that differs from the struct's, so the
    // record is read field by field.
    if (!in->Name(e.name) || !in->Float(&e.current) || !in->Int(&e.flag) || !in->Float(&e.voltage))
      return Load::kDamaged;
    gBiasData.devices.count++;
  }
  if (!Reserve(&gBiasData.transistors, counts[2])) return Load::kNoMemory;
  for (int i = 0; i < counts[2]; i++) {
    BiasTransistorEntry& e = gBiasData.transistors.entries[i];
    if (!in->Name(e.name) || !in->Float(&e.current[0]) || !in->Float(&e.current[1]) || !in->Float(&e.current[2]) ||
        !in->Int(&e.flag) || !in->Float(&e.voltage1) || !in->Float(&e.voltage2))
      return Load::kDamaged;
    gBiasData.transistors.count++;
  }
  if (!Reserve(&gBiasData.powers, counts[3])) return Load::kNoMemory;
  for (int i = 0; i < counts[3]; i++) {
    BiasPowerEntry& e = gBiasData.powers.entries[i];
    if (!in->Name(e.name) || !in->Float(&e.power) || !in->Int(&e.flag)) return Load::kDamaged;
    gBiasData.powers.count++;
  }
  return Load::kRead;
}

template <typename T>
const T* Find(const BiasTable<T>& table, const char* name) {
  if (name == nullptr) return nullptr;
  // Of entries whose names differ only in case, the first wins.
  for (int i = 0; i < table.count; i++)
    if (strcasecmp(table.entries[i].name, name) == 0) return &table.entries[i];
  return nullptr;
}

}  // namespace

void GetBiasFilePath(char* out, int size) {
  if (size <= 0) return;
  out[0] = '\0';
  if (gCompanionNames.netlist[0] == '\0') return;
  CopyText(out, gCompanionNames.netlist, static_cast<size_t>(size));
  ReplaceFileExtension(out, ".OPB", static_cast<size_t>(size));
  // The simulator names the file in its own letter case.
  char found[MAX_PATH * 2];
  if (FindFileNoCase(out, found, sizeof found)) CopyText(out, found, static_cast<size_t>(size));
}

int LoadBiasFile() {
  char path[MAX_PATH * 2];
  GetBiasFilePath(path, sizeof path);
  if (path[0] == '\0') return 0;
  return LoadBiasFileFrom(path);
}

int LoadBiasFileFrom(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  struct stat info {};
  // An unknown size counts as 0, so ReadTables rejects the file.
  const long long size = fstat(fileno(file), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
  Reader in(file);
  int version = 0;
  // If fewer than four bytes can be read, version stays 0 and the file ends up as kDamaged; only a
  // version actually read is called outdated.
  if (in.Int(&version) && version < kBiasFileVersion) {
    std::fclose(file);
    ShowInfoMessage("Outdated format DC bias data file\n\nPlease rerun simulation");
    return 0;
  }
  const Load result = version >= kBiasFileVersion ? ReadTables(&in, size) : Load::kDamaged;
  std::fclose(file);
  if (result == Load::kRead) return 1;
  ReleaseTables();
  if (result == Load::kDamaged) ShowErrorMessage(0, "Error reading bias data file %s", path);
  return 0;
}

void InitBiasData() {
  ReleaseTables();
  Release(&gBiasData.list);
  gBiasData.showVoltage = gBiasData.showCurrent = gBiasData.showPower = 0;
  gBiasData.loadState = 0;
  gBiasData.listKey = -1;
  // Lets MapBiasToNodes report a missing file once. FreeBiasData clears this flag instead and
  // leaves loadState alone.
  gBiasData.reportMissing = 1;
}

void FreeBiasData() {
  ReleaseTables();
  Release(&gBiasData.list);
  gBiasData.showVoltage = gBiasData.showCurrent = gBiasData.showPower = 0;
  gBiasData.listKey = -1;
  gBiasData.reportMissing = 0;
}

void DeleteBiasDataFile() {
  char path[MAX_PATH * 2];
  GetBiasFilePath(path, sizeof path);
  if (path[0] != '\0') unlink(path);
}

const BiasNodeEntry* FindBiasNode(const char* name) { return Find(gBiasData.nodes, name); }
const BiasDeviceEntry* FindBiasDevice(const char* name) { return Find(gBiasData.devices, name); }
const BiasTransistorEntry* FindBiasTransistor(const char* name) { return Find(gBiasData.transistors, name); }
const BiasPowerEntry* FindBiasPower(const char* name) { return Find(gBiasData.powers, name); }

void FormatBiasValue(double value, int digits, const char* unit, char* out, int size) {
  char number[32];
  FormatEngineeringNumber(value, digits, number, sizeof number);
  FormatText(out, static_cast<size_t>(size), "%s%s", number, unit);
}
