// Reading the model definitions file.
#include "core/modeldefinitions.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"

// Reads the section MODEL of the definitions file into one global table and answers look-ups from
// it. LoadModelDefinitions comes first: it fills the entries and leaves the file open, because
// FindModelDefinitionsSection later positions that same handle for further reading.
// FindModelDefinition uses only the entries and finds nothing before a load. A successful load is
// kept until FreeModelDefinitions.
ModelDefinitionTable gModelDefinitions = {};

namespace {

constexpr const char* kFileName = "QVPMODEL.DEF";
constexpr int kLineSize = 257;  // lines of up to 256 characters

bool ReadLine(FILE* file, char* line) {
  if (!std::fgets(line, kLineSize, file)) return false;
  // The file is opened in binary mode, so a CR LF ending arrives whole and both characters are
  // cut. A line too long for the buffer comes in pieces, each taken as a line.
  line[std::strcspn(line, "\r\n")] = 0;
  return true;
}

// An optional sign and the leading digits; 0 when there are none.
int DecimalValue(const char* text) {
  const char* s = text;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  long value = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    value = value * 10 + (*s - '0');
    if (value > 1000000000L) break;
  }
  return static_cast<int>(negative ? -value : value);
}

// Positions the file after the first line that begins with '[' and holds "[name]".
bool SeekSection(FILE* file, const char* name) {
  char heading[300];
  // The closing bracket is part of the text sought, so "[MODELS]" does not match MODEL. Case
  // counts.
  FormatText(heading, sizeof heading, "[%s]", name);
  char line[kLineSize];
  while (ReadLine(file, line))
    if (line[0] == '[' && std::strstr(line, heading)) return true;
  return false;
}

bool ParseDefinition(char* line, ModelDefinition* entry) {
  char* fields[10];
  int n = 0;
  // strtok writes into the line and skips runs of separators, so "A = 1" and "A,1" split alike and
  // no field is ever empty.
  for (char* token = std::strtok(line, " ,=\t"); token && n < 10; token = std::strtok(nullptr, " ,=\t"))
    fields[n++] = token;
  // Nine fields are required although fields[7] is not stored. A short line is rejected before the
  // entry is touched.
  if (n < 9) return false;
  std::memset(entry, 0, sizeof *entry);
  CopyText(entry->name, fields[0], sizeof entry->name);
  entry->field2 = DecimalValue(fields[1]);
  CopyText(entry->typeText, fields[2], sizeof entry->typeText);
  entry->typeNumber = DecimalValue(fields[3]);
  entry->field5 = DecimalValue(fields[4]);
  entry->field6 = DecimalValue(fields[5]);
  entry->parameterCount = DecimalValue(fields[6]);
  if (entry->field6 < entry->parameterCount) entry->field6 = entry->parameterCount + 1;
  CopyText(entry->shortText, fields[8], sizeof entry->shortText);
  return true;
}

}  // namespace

int LoadModelDefinitions() {
  ModelDefinitionTable& table = gModelDefinitions;
  if (table.loaded) return 1;
  // An earlier attempt that failed after opening the file left it open; it is closed here before
  // the retry.
  if (table.file) std::fclose(table.file);
  table.file = nullptr;
  table.count = 0;
  char path[600];
  if (gProgramFolder[0])
    FormatText(path, sizeof path, "%s%s", gProgramFolder, kFileName);
  else
    CopyText(path, kFileName, sizeof path);
  table.file = std::fopen(path, "rb");
  if (!table.file) {
    ShowInfoMessage("Cannot open model definitions file:\n%s", path);
    return 0;
  }
  if (!SeekSection(table.file, "MODEL")) return 0;
  char line[kLineSize];
  while (table.count < MAX_MODEL_DEFINITIONS && ReadLine(table.file, line)) {
    if (line[0] == '[') break;
    if (line[0] == '*' || line[0] == 0) continue;
    // The count moves on only for an accepted line, so a rejected one leaves no gap.
    if (ParseDefinition(line, &table.entries[table.count])) table.count++;
  }
  if (table.count == 0) {
    ShowInfoMessage("ERROR: no model definitions found in file:\n%s", kFileName);
    return 0;
  }
  table.loaded = 1;
  return 1;
}

int FindModelDefinition(const char* name, char* text) {
  // Cleared first, so the caller has an empty text on each path that finds nothing.
  if (text) text[0] = 0;
  if (!name) return 0;
  for (int i = 0; i < gModelDefinitions.count; i++) {
    const ModelDefinition& entry = gModelDefinitions.entries[i];
    // With duplicate names the first entry in the file wins.
    if (strcasecmp(entry.name, name) != 0) continue;
    if (text) CopyText(text, entry.typeText, sizeof entry.typeText);
    return entry.typeNumber;
  }
  return 0;
}

int FindModelDefinitionsSection(const char* name) {
  if (!name || !name[0] || !gModelDefinitions.file) return 0;
  // The load or an earlier look-up left the position somewhere in the file, and SeekSection only
  // searches forward.
  std::rewind(gModelDefinitions.file);
  return SeekSection(gModelDefinitions.file, name) ? 1 : 0;
}

void FreeModelDefinitions() {
  if (gModelDefinitions.file) std::fclose(gModelDefinitions.file);
  // Also clears loaded and file, so a second call does nothing more and a later load reads the
  // file again.
  std::memset(&gModelDefinitions, 0, sizeof gModelDefinitions);
}
