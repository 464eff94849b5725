// The program's own folders, derived from the program file's location at start.
#include "core/folders.h"

#include <cstdio>
#include <cstring>

#include "core/strings.h"
#include "platform/process.h"

char gSymbolsFolder[512];
char gPartsFolder[512];
char gStatsDefaultPath[512];
char gProjectFolder[512];
char gExamplesFolder[512];

int InitProgramFolders() {
  gProgramFolder[0] = gSymbolsFolder[0] = gPartsFolder[0] = gStatsDefaultPath[0] = gExamplesFolder[0] = '\0';
  char programPath[257];
  DWORD length = GetModuleFileName(nullptr, programPath, 256);
  if (length == 0 || length >= 256) return 0;
  programPath[length] = '\0';
  PathParts parts;
  SplitPath(programPath, &parts);
  FormatText(gProgramFolder, sizeof gProgramFolder, "%s%s", parts.drive, parts.folder);
  size_t n = std::strlen(gProgramFolder);
  if (n == 0) {
    CopyText(gProgramFolder, "./", sizeof gProgramFolder);  // a bare name: the current folder
  } else if (gProgramFolder[n - 1] == '\\') {
    gProgramFolder[n - 1] = '/';
  }
  FormatText(gSymbolsFolder, sizeof gSymbolsFolder, "%sSymbols/", gProgramFolder);
  FormatText(gPartsFolder, sizeof gPartsFolder, "%sParts", gProgramFolder);
  FormatText(gStatsDefaultPath, sizeof gStatsDefaultPath, "%sSTATSDEFAULT.TXT", gProgramFolder);
  // The examples shipped beside the program, until the settings name another folder.
  FormatText(gExamplesFolder, sizeof gExamplesFolder, "%sExamples", gProgramFolder);
  return 1;
}
