// Tagged setup lists of the older binary setup data: a 16-byte tag, a count and the entries.
#pragma once
#include "netlist/setuplists.h"

namespace legacy {

class Stream;

// wide: int32 counts and name lengths (schematic files) or int16 (the .SIM file). 0 read,
// 1 the tag differs or the file ends early. A list whose memory fails is left empty.
int ReadLegacyVarList(Stream& file, SetupVarList* list, const char* tag, bool wide);
int ReadLegacyValueList(Stream& file, SetupValueList* list, const char* tag, bool wide);
// Fixed text fields of setup records, terminated.
void SetupTextAt(const unsigned char* record, unsigned offset, unsigned size, char* out, unsigned outSize);

}  // namespace legacy
