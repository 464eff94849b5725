// SPICE text of a database model (a .MODEL statement or the subcircuit's lines, protected models
// inside .PROTECT/.ENDPROT or replaced by a notice), and its inclusion into a netlist for
// simulators that cannot read the database themselves.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "parts/modeldb/modeldb.h"
#include "parts/modeldb/modelfile.h"
#include "platform/files.h"
#include "core/filelinks_data.h"
#include "core/folders.h"

namespace {

bool IsHeaderContinuation(const char* line) {
  while (*line == ' ' || *line == '\t') ++line;
  return *line == '\0' || *line == '$' || *line == '*' || *line == '+' || *line == ';';
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

std::string JoinFolder(const char* folder, const char* name) {
  std::string path = folder ? folder : "";
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

FILE* OpenBinary(const char* path) {
  if (!path || !path[0]) return nullptr;
  char found[1024];
  FindFileNoCase(path, found, sizeof found);
  return std::fopen(found, "rb");
}

int BlankLeadingCommentChar(char* text) {
  if (text && (text[0] == '*' || text[0] == '$')) {
    text[0] = ' ';
    return 1;
  }
  return 0;
}

int WriteModelText(int position, FILE* stream) {
  if (position < 0 || position >= gModelIndex.count) return 0;
  int entryProtected = gModelIndex.entries[position].isProtected;
  if (ReadModelAt(position) != 0) return 0;
  const ModelRecord& r = gModelRecord;
  bool isProtected = entryProtected != 0 || r.isProtected != 0;
  if (isProtected && GetSkipProtectedModelText()) {
    std::fputs("\n*", stream);
    std::fputs("\n*** PROTECTED MODEL FOR USE BY ORVANTIS SIMULATOR ONLY ***", stream);
    std::fputs("\n*\n", stream);
    return 1;
  }
  if (r.modelType >= 1) {
    std::fputs("\n*", stream);
    if (isProtected) {
      // The two keywords each take a line of their own: run together they are no keyword at all.
      std::fputs("\n.PROTECT\n", stream);
      std::fputs(".ENDPROT\n", stream);
      return 1;
    }
    std::fprintf(stream, "\n.MODEL %s %s (", r.modelName, r.keyword);
    if (r.parameterCount == 0) std::fputs("\n+  ", stream);
    for (int i = 0; i < r.parameterCount; ++i) {
      if (i % 4 == 0) std::fputs("\n+  ", stream);
      std::fprintf(stream, " %s=%G", r.parameters[i].name, static_cast<double>(r.parameters[i].value));
    }
    std::fputs(" )\n", stream);
    return 1;
  }
  if (r.modelType == 0) {
    std::fputs("\n*", stream);
    for (int i = 0; i < r.lineCount; ++i) {
      std::fprintf(stream, "\n%s", r.lines[i]);
      if (i == 0 && isProtected) {
        int j = 1;
        for (; j < r.lineCount && IsHeaderContinuation(r.lines[j]); ++j) std::fprintf(stream, "\n%s", r.lines[j]);
        std::fputs("\n.PROTECT", stream);
        i = j - 1;
      }
    }
    std::fputs("\n", stream);
    if (isProtected) std::fputs(".ENDPROT\n", stream);
    return 1;
  }
  std::fprintf(stream, "\n*ERROR: invalid library model type = %d requested\n\n", r.modelType);
  return 1;
}

int IncludeLibraryModel(const char* folder, const char* letterText, const char* modelName, const char* libraryFile,
                        int positionHint, FILE* stream, int includeProtected) {
  if (!modelName || !modelName[0] || !stream) return -1;
  if (gMainIndex.count <= 0) {
    int loaded = LoadMainIndex(folder);
    if (loaded == 0) return -1;
    if (loaded < 0) return -4;
  }
  char letter = letterText ? letterText[0] : '\0';
  int position = -1;
  if (libraryFile && libraryFile[0]) {
    int library = FindLibraryByFileName(libraryFile);
    if (library < 0) return -2;
    int opened = OpenLibrary(library);
    if (opened == 0 || opened == 2) return -1;
    if (opened < 0) return -4;
    if (positionHint >= 0 && positionHint < gModelIndex.count &&
        EqualNoCase(gModelIndex.entries[positionHint].modelName, modelName)) {
      position = positionHint;
    } else if (!FindModelInLibrary(letter, modelName, &position)) {
      return 0;
    }
  } else {
    int library = -1;
    if (!FindModelInAllLibraries(letter, modelName, &library, &position)) return 0;
  }
  SetSkipProtectedModelText(includeProtected == 0);
  const char* libraryName = gMainIndex.selectedLibrary >= 0 ? gMainIndex.items[gMainIndex.selectedLibrary].file : "";
  std::fprintf(stream, "\n*Orvantis library: %s", libraryName);
  int written = WriteModelText(position, stream);
  std::fputs("\n", stream);
  if (written == 1) return 1;
  std::fprintf(stream, "\n*ERROR: cannot include Orvantis library model = %s\n\n", gModelIndex.entries[position].modelName);
  return -3;
}

// Defined beside the model text it includes: a program that writes database models (the simulator
// bridge) links this file without the schematic editor's file links.
ModelDatabaseIncluder gModelDatabaseIncluder = nullptr;

int IncludeModelDatabaseLink(FILE* stream, const char* linkText, const char* letterText) {
  // The link names the library, the model and, for a name that is not unique in its library,
  // the model's position: "LIBRARY MODEL" or "LIBRARY MODEL   POSITION".
  char library[512] = "", model[128] = "";
  int position = -1;
  if (!linkText || std::sscanf(linkText, "%511s %127s %d", library, model, &position) < 2) return -1;
  return IncludeLibraryModel(gProgramFolder, letterText, model, library, position, stream, 0);
}

void RegisterModelDatabaseIncluder() { gModelDatabaseIncluder = IncludeModelDatabaseLink; }
