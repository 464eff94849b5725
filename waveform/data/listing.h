// The SPICE listing reader: the listing's header texts, its warnings and errors, the .PRINT,
// Fourier and .FRA tables, the directives it hands on, and the binary data file it names.
#pragma once
#include <cstdio>

struct ListingInfo {
  int simulatorKind;
  char versionText[32];
  char dateText[16];
  char timeText[16];
  char temperatureText[16];
  char headerLine[128];
  char titleLine[128];
  char commentLine[128];
  char jobTimeText[64];
  char revisionText[32];
  char thdText[32];
  int warningCount;
  int errorCount;
  int acLinearSweep;
  int dcSweepKind;
  int fraResultsPresent;
  int fraLogScale;
  int xCaptionGiven;
  int yCaptionGiven;
};

extern ListingInfo gListingInfo;
extern char gDataXCaption[128];
extern char gDataYCaption[128];
extern const char* const gListingSectionTitles[10];
extern std::FILE* gListingFile;
extern int gMonteCarloListing;
extern int gLoadingRun;
extern char gInstallationVersion[16];

int ReadRozadAisting(const char* fileName);
void ResetListingInfo();
void ParseListingPageHeader(const char* line);
int ReadPrintTables();
int FindNextPrintSection();
int ParseRunInfoLine(const char* line);
int ParsePrintTableHeader(char* line, char names[][80], int* subKinds);
int ReadPrintTable(char* headerLine);
int ReadFourierTable(char* headerLine, const char* variable);
int ReadFraTable(char* line);
