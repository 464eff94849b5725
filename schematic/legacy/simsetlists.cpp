// Tagged setup lists shared by the setup block of format 80 and 85 files and the .SIM file.
#include "legacy/simsetlists.h"

#include <cstring>

#include "core/messages.h"
#include "core/strings.h"
#include "legacy/legacyio.h"
#include "netlist/setup.h"

namespace legacy {

namespace {

// Setup lists are read front to back from a stream into lists that the caller owns. Both readers
// first free what the list held, then require the expected tag, a count of zero or more and enough
// remaining data before they allocate, so a damaged count is turned away early. The wide flag
// picks four-byte or two-byte counts.
bool ReadTagAndCount(Stream& file, const char* tag, bool wide, int* n) {
  char marker[17];
  if (!file.ReadMarker(marker)) return false;
  if (std::strncmp(marker, tag, 16) != 0) return false;
  if (!(wide ? file.ReadInt32(n) : file.ReadInt16(n))) return false;
  return *n >= 0;
}

}  // namespace

int ReadLegacyVarList(Stream& file, SetupVarList* list, const char* tag, bool wide) {
  FreeSetupVarList(list);
  int n = 0;
  if (!ReadTagAndCount(file, tag, wide, &n)) return 1;
  if (n == 0) return 0;
  // Every name takes at least its length field.
  if (!file.Holds(n, wide ? 4 : 2)) return 1;
  const int capacity = n > 16 ? n : 16;
  auto** items = reinterpret_cast<char**>(AllocatePointerArray(capacity));
  if (items == nullptr) return 0;
  list->items = items;
  list->capacity = capacity;
  for (int i = 0; i < n; i++) {
    int length = 0;
    if (!(wide ? file.ReadInt32(&length) : file.ReadInt16(&length))) return 1;
    if (length < 0 || length > 255) return 1;
    char name[257] = "";
    // A nonzero length is followed by length + 1 bytes, so 255 reads 256 into the 257-byte buffer;
    // zero has no text after it.
    if (length > 0) {
      if (!file.Read(name, static_cast<size_t>(length) + 1)) return 1;
      name[length] = '\0';
      items[i] = DuplicateString(name);
    }
    // Counting entry by entry lets a failure at index 3 leave the three earlier entries in the
    // list.
    list->count = i + 1;
  }
  return 0;
}

int ReadLegacyValueList(Stream& file, SetupValueList* list, const char* tag, bool wide) {
  FreeSetupValueList(list);
  int n = 0;
  if (!ReadTagAndCount(file, tag, wide, &n)) return 1;
  if (n == 0) return 0;
  if (!file.Holds(n, 8)) return 1;
  double* values = AllocateValueArray(n);
  if (values == nullptr) return 0;
  for (int i = 0; i < n; i++) {
    file.ReadDouble(&values[i]);
    values[i] = SaneDouble(values[i]);
  }
  list->items = values;
  list->count = list->capacity = n;
  return 0;
}

void SetupTextAt(const unsigned char* record, unsigned offset, unsigned size, char* out, unsigned outSize) {
  TextAt(record, offset, size, out, outSize);
}

}  // namespace legacy
