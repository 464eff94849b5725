// #WRITEDATA: variables and expressions of the loaded data written to text or CSV files once a
// listing (or script) has been read and its other directives have run.
#pragma once
#include <string>

#include "viewer/varselect.h"

constexpr int MAX_WRITEDATA_ENTRIES = 32;
constexpr int MAX_WRITEDATA_VARIABLES = 8;

struct WriteDataVariable {
  VariableSelection selection;
  int foundCount;  // analyses the variable was written in during the current run of the statement
  int runSuffix;   // run number of a run suffix, 0 none
};

struct WriteDataEntry {
  char fileName[512];  // empty: the data file itself
  int analysis;        // -1 every analysis
  int newFile;
  int dataOnly;
  int csv;
  int variableCount;
  WriteDataVariable variables[MAX_WRITEDATA_VARIABLES];
  VariableSelection xSelection;
};

extern WriteDataEntry gWriteDataEntries[MAX_WRITEDATA_ENTRIES];
extern int gWriteDataCount;
extern int gWriteDataOverflow;
extern char gWriteDataFileName[512];  // the current "FILE=" name

// writtenLine (the line as read, or null) gives the file names their letter case.
void ParseWriteDataDirective(const char* upperLine, const char* writtenLine = nullptr);
void RunWriteDataDirectives();
void ClearWriteDataEntries();
void InitWriteDataEntry(WriteDataEntry* entry);
int LoadWriteDataVariables(int entryIndex);
int WriteDataEntryToFile(const WriteDataEntry* entry);
// The expression text of a token written with braces (nameOut gets a name before "=" or is
// emptied); null for a token without braces. The text lives until the next call.
const char* SplitExpressionToken(const char* token, char* nameOut);
void ApplyAcExpressionForm(WriteDataVariable* variable);

// The file a name stands for: a relative name is taken beside the data file, and an existing file
// is found in any letter case. Empty when no such file exists; lookedFor gets the name looked for.
std::string FindBesideDataFile(const char* name, std::string* lookedFor = nullptr);
