// The program's own folders, derived from the program file's location at start.
#pragma once

// Folders keep a trailing '/', except gPartsFolder (the settings may replace it).
extern char gProgramFolder[512];    // folder of the program file
extern char gSymbolsFolder[512];    // gProgramFolder + "Symbols/"
extern char gPartsFolder[512];      // gProgramFolder + "Parts"; settings key PartsFolder
extern char gStatsDefaultPath[512]; // gProgramFolder + "STATSDEFAULT.TXT"
extern char gProjectFolder[512];    // settings key ProjectFolder (start folder when empty: see start-up)
extern char gExamplesFolder[512];   // settings key ExamplesPath

// Sets gProgramFolder from GetModuleFileName and derives gSymbolsFolder, gPartsFolder and
// gStatsDefaultPath from it. 1 when the program file's path was had, else 0 (folders empty).
int InitProgramFolders();
