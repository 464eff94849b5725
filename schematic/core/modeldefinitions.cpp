#include "core/modeldefinitions.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"

ModelDefinitions gModelDefinitions = {};

namespace {

constexpr const char* kFileName = "QVPMODEL.DEF";
std::FILE* gDefinitionsFile = nullptr;

// Reads one line of at most 255 characters without its line end; 0 at the end of the file.
int ReadDefinitionLine(char* line, int size) {
  if (!std::fgets(line, size, gDefinitionsFile)) return 0;
  const size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] != '\n' && !std::feof(gDefinitionsFile)) {
    int c;
    while ((c = std::fgetc(gDefinitionsFile)) != EOF && c != '\n') {
    }
  }
  line[std::strcspn(line, "\r\n")] = '\0';
  return 1;
}

// An optional sign and the leading digits; 0 when there are none.
int ReadInteger(const char* text) {
  int sign = 1, value = 0;
  if (*text == '+' || *text == '-') sign = *text++ == '-' ? -1 : 1;
  for (; *text >= '0' && *text <= '9'; ++text)
    if (value < 100000000) value = value * 10 + (*text - '0');
  return sign * value;
}

}  // namespace

int FindModelDefinitionsSection(const char* name) {
  if (gDefinitionsFile == nullptr || name == nullptr || name[0] == '\0') return 0;
  std::rewind(gDefinitionsFile);
  char wanted[64], line[256];
  std::snprintf(wanted, sizeof wanted, "[%s]", name);
  while (ReadDefinitionLine(line, sizeof line))
    if (line[0] == '[' && std::strstr(line, wanted)) return 1;
  return 0;
}

int LoadModelDefinitions() {
  ModelDefinitions& d = gModelDefinitions;
  if (d.loaded) return 1;
  char path[600];
  std::snprintf(path, sizeof path, "%s%s", gProgramFolder, kFileName);
  if (gDefinitionsFile == nullptr) gDefinitionsFile = std::fopen(path, "r");
  if (gDefinitionsFile == nullptr) {
    ShowInfoMessage("Cannot open model definitions file:\n%s", path);
    return 0;
  }
  if (!FindModelDefinitionsSection("MODEL")) return 0;
  d.count = 0;
  char line[256];
  while (d.count < MAX_MODEL_DEFINITIONS && ReadDefinitionLine(line, sizeof line)) {
    if (line[0] == '[') break;
    if (line[0] == '*' || line[0] == '\0') continue;
    char fields[9][64];
    char* words[9];
    for (int i = 0; i < 9; i++) words[i] = fields[i];
    if (SplitString(line, " ,=\t", words, 64, 9) < 9) continue;
    ModelDefinition& e = d.entries[d.count++];
    e = ModelDefinition{};
    CopyText(e.name, fields[0], sizeof e.name);
    e.kind = ReadInteger(fields[1]);
    CopyText(e.typeText, fields[2], sizeof e.typeText);
    e.typeNumber = ReadInteger(fields[3]);
    e.field5 = ReadInteger(fields[4]);
    e.field6 = ReadInteger(fields[5]);
    e.parameterCount = ReadInteger(fields[6]);
    if (e.field6 < e.parameterCount) e.field6 = e.parameterCount + 1;
    CopyText(e.shortText, fields[8], sizeof e.shortText);
  }
  if (d.count == 0) {
    ShowInfoMessage("ERROR: no model definitions found in file:\n%s", kFileName);
    return 0;
  }
  d.loaded = 1;
  return 1;
}

int FindModelDefinition(const char* typeName, char* text) {
  for (int i = 0; i < gModelDefinitions.count; i++) {
    const ModelDefinition& e = gModelDefinitions.entries[i];
    if (strcasecmp(e.name, typeName) == 0) {
      if (text) CopyText(text, e.typeText, sizeof e.typeText);
      return e.typeNumber;
    }
  }
  if (text) text[0] = '\0';
  return 0;
}

void FreeModelDefinitions() {
  if (gDefinitionsFile) std::fclose(gDefinitionsFile);
  gDefinitionsFile = nullptr;
  gModelDefinitions.loaded = 0;
  gModelDefinitions.count = 0;
}
