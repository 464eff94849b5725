/*
 * Loads a simulator's text listing in two passes over the same open file. The first recognizes the
 * simulator and collects titles, parameters, directives and the binary data file's name; the
 * second rewinds and turns printed tables into data vectors. A table's rows go to scratch file 0
 * until their number is known, then are copied as columns into data class 1. The passes share
 * gListingFile, and gListingEof stops the table search both at the end of the file and after a
 * storage failure. Queued directives run last, since they need the vectors.
 */
#include "data/listing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/columns.h"
#include "data/directives.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/names.h"
#include "data/openfile.h"
#include "data/probe.h"
#include "data/raw.h"
#include "data/runs.h"
#include "data/spice3listing.h"
#include "data/store.h"
#include "platform/files.h"
#include "viewer/autoplot.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"

using namespace wv;

ListingInfo gListingInfo;
char gDataXCaption[128];
char gDataYCaption[128];
const char* const gListingSectionTitles[10] = {
    "PARAMETRIC STEP VALUES", "TRANSFER CURVES",         "TRANSIENT ANALYSIS", "AC ANALYSIS",
    "NOISE ANALYSIS",         "DISTORTION ANALYSIS",     "POLE-ZERO ANALYSIS", "FOURIER HARMONIC ANALYSIS",
    "NOISE SPECTRAL DENSITY CURVES", "FREQUENCY RESPONSE ANALYSIS"};
std::FILE* gListingFile = nullptr;
int gMonteCarloListing = 0;
int gLoadingRun = 0;

namespace {

constexpr int kMaxColumns = 12;

bool gListingEof = false;
// Set by ReadPrintTables before a table is read; the header parser classifies the column names by
// it.
int gSectionType = 0;

// The X vector of the last .PRINT table, shared by the tables of one long request.
struct SharedX {
  DataVector* vector = nullptr;
  char name[80] = "";
  int rows = 0;
  int subKind = 0;
  int section = -1;
  double first = -9e28;
  double last = 9e28;
} gSharedX;

void ClearSharedX() { gSharedX = SharedX(); }

// Returns the line's length or a negative value at the end, which it also records so that the
// outer loop of ReadPrintTables stops after a nested reader has reached the end.
int ReadLine(char* buffer, int size) {
  int n = ReadTextLine(gListingFile, buffer, size);
  if (n < 0) gListingEof = true;
  return n;
}

// Splits in place, so the fields point into the line. With more fields than allowed it returns
// maxFields + 1, while just maxFields pointers are set: "a b c d" with a limit of 3 gives 4.
// Callers can thus demand an exact count, but must clamp the result before using it as a loop
// bound.
int SplitBlankFields(char* line, char** fields, int maxFields, const char* delimiters = " \t") {
  int n = 0;
  char* p = line;
  while (*p) {
    p += std::strspn(p, delimiters);
    if (!*p) break;
    if (n == maxFields) return maxFields + 1;  // more than asked for
    fields[n++] = p;
    p += std::strcspn(p, delimiters);
    if (*p) *p++ = '\0';
  }
  return n;
}

std::string Upper(const char* text) {
  std::string u(text);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Reads the scratch file of `rows` rows of n doubles back as columns into class 1.
bool ColumnsFromScratch(const std::vector<int>& columns, int n, long long rows, ColumnSink* sink) {
  std::vector<ColumnSpec> specs;
  for (int c : columns) specs.push_back({c, 1});
  if (!sink->Begin(1, specs, rows)) return false;
  std::FILE* f = gScratchFiles[0];
  // The file was just being written; C requires a flush or a repositioning before the same stream
  // is read, and reading must begin at the first row.
  if (!f || std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
  std::size_t rowBytes = static_cast<std::size_t>(n) * 8;
  long long block = ColumnSink::RowsPerBlock(rowBytes, 4u << 20);
  std::vector<double> buffer(static_cast<std::size_t>(std::min(block, rows)) * static_cast<std::size_t>(n));
  for (long long r = 0; r < rows; r += block) {
    // The last block may be shorter: 250 rows in blocks of 100 are read as 100, 100 and 50.
    long long k = std::min(block, rows - r);
    std::size_t count = static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
    if (ReadDoubles(buffer.data(), count, f) != count) return false;
    if (!sink->Put(reinterpret_cast<const unsigned char*>(buffer.data()), rowBytes, k)) return false;
  }
  return true;
}

// The binary data file named by the listing's .SAVE line, kept inside the data folder: only the
// file's own name is taken from the listing, whatever folders it names.
void TakeSaveFileName(const char* text) {
  std::string name(text);
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  // Both slash styles and the drive colon count as separators, so C:\runs\amp.dat is reduced to
  // amp.dat.
  std::size_t slash = name.find_last_of("/\\:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return;
  std::string folder = gDataFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string path = folder + name;
  // A path that does not fit is dropped whole, which leaves the previous name in place instead of
  // a cut one.
  if (path.size() >= sizeof gRawFileName) return;
  char found[260];
  FindFileNoCase(path.c_str(), found, sizeof found);
  CopyText(gRawFileName, sizeof gRawFileName, found);
}

// Counts on a copy because splitting would put terminators into the caller's line. The result does
// not exceed 64.
int CountFields(const char* text, const char* delimiters) {
  char copy[512];
  CopyText(copy, sizeof copy, text);
  char* fields[64];
  return SplitBlankFields(copy, fields, 63, delimiters);
}

// Works line by line on the text after the title. The order of the tests matters, because several
// branches end the handling of a line and hide it from those below.
void ReadListingBody() {
  char line[256];
  int lineNumber = 0;
  bool inComment = false;
  bool commentTaken = false;
  int len;
  while ((len = ReadLine(line, sizeof line)) >= 0) {
    TrimLeadingBlanks(line);
    // Blank lines count too, so the window for the comment line below is measured in lines of the
    // file.
    ++lineNumber;
    if (!line[0]) continue;
    if (inComment) {
      // The end mark is seen just at the start of a line, and the rest of that line is dropped.
      if (StartsWith(line, "*/")) inComment = false;
      continue;
    }
    if (StartsWith(line, "/*")) {
      inComment = true;
      continue;
    }
    // A pending request takes the next non-blank line outside a comment block. The line still goes
    // through the tests below.
    if (gSubtitleCaptureRequested) {
      char text[512];
      CopyText(text, sizeof text, line);
      TrimLeadingBlanks(text);
      CopySubstring(gPlotSubtitle, text, gSubtitleCaptureFirst, std::min(gSubtitleCaptureLast, 126));
      gSubtitleCaptureRequested = 0;
    }
    // Messages and the parameter heading can begin with a star, so they are tested before the star
    // branch, which skips the rest.
    if (StartsWith(line, "0WARNING: ") || StartsWith(line, "*WARNING: ")) ++gListingInfo.warningCount;
    if (StartsWith(line, "0*ERROR*: ") || StartsWith(line, "**ERROR*: ")) ++gListingInfo.errorCount;
    if (StartsWith(line, "**** USER GLOBAL PARAMETERS")) {
      if (ReadUserParameterTable(nullptr) < 0) break;
      continue;
    }
    if (line[0] == '*') {
      int stars = static_cast<int>(std::strspn(line, "*"));
      int n = static_cast<int>(std::strlen(line));
      // Takes the first line in the window with at least two characters behind its leading stars.
      // A row of stars alone fails: with five stars, 5 is not less than 4.
      if (lineNumber >= 5 && lineNumber <= 7 && !commentTaken && stars < n - 1) {
        CopySubstring(gListingInfo.commentLine, line, 1, 125);
        commentTaken = true;
      }
      continue;
    }
    if (line[0] == ';') continue;
    char* semicolon = std::strchr(line, ';');
    if (semicolon) *semicolon = '\0';
    char upper[256];
    CopyText(upper, sizeof upper, line);
    UpperCase(upper);
    // Noted when exactly one temperature is given and it is not 27: .TEMP 85 gives "Temp=85",
    // while .TEMP 25 85 has three fields and is ignored.
    if (StartsWith(upper, ".TEMP")) {
      char copy[256];
      CopyText(copy, sizeof copy, upper);
      char* fields[8];
      int n = SplitBlankFields(copy, fields, 7, " ,=\t");
      double value = 0;
      if (n == 2 && ReadNumberField(fields[1], &value, 1) && value != 27) {
        char text[64];
        std::snprintf(text, sizeof text, "Temp=%g", value);
        CopyText(gListingInfo.temperatureText, sizeof gListingInfo.temperatureText, text);
      }
    } else if (StartsWith(upper, ".AC ")) {
      char copy[256];
      CopyText(copy, sizeof copy, upper);
      char* fields[4];
      if (SplitBlankFields(copy, fields, 3) >= 2 && std::strcmp(fields[1], "LIN") == 0) gListingInfo.acLinearSweep = 1;
    } else if (StartsWith(upper, ".DC ")) {
      char copy[256];
      CopyText(copy, sizeof copy, upper);
      char* fields[16];
      int n = SplitBlankFields(copy, fields, 15);
      // Eight fields or more mean a second, nested sweep: .DC V1 0 5 0.1 V2 0 3 1 has nine. The
      // kind becomes 2 if the first sweep runs downward, as from 5 to 0.
      if (n >= 8) {
        gListingInfo.dcSweepKind = 1;
        double a, b;
        if (ReadNumberField(fields[2], &a, 1) && ReadNumberField(fields[3], &b, 1) && a > b)
          gListingInfo.dcSweepKind = 2;
      }
    } else if (StartsWith(upper, ".WATCH ")) {
      NoteAutoplotLine(upper, line);
      ParseAutoplotDirective(upper, line);
    } else if (StartsWith(upper, ".MC ") || StartsWith(upper, ".WC ")) {
      gMonteCarloListing = 1;
    } else if (StartsWith(upper, ".FRA ")) {
      char copy[256];
      CopyText(copy, sizeof copy, upper);
      char* fields[8];
      int n = SplitBlankFields(copy, fields, 7);
      if (std::strstr(upper, " XLOG") ||
          (n >= 3 && (std::strcmp(fields[2], "DEC") == 0 || std::strcmp(fields[2], "TABLE") == 0)))
        gListingInfo.fraLogScale = 1;
    } else if (StartsWith(upper, ".SAVE COMMAND DATA WRITTEN TO FILE:")) {
      // The prefix has 35 characters and a blank follows, so the name starts at 36. It is passed
      // in upper case; the file is then looked up without regard to case.
      if (std::strlen(upper) > 36) TakeSaveFileName(upper + 36);
    } else if (upper[0] == '#') {
      // Both spellings are passed: the upper-cased one for recognizing the directive, the written
      // one for text whose case matters.
      DispatchDirective(upper, line, static_cast<int>(std::strlen(line)));
    } else if (StartsWith(upper, "TOTAL JOB TIME ")) {
      char text[64];
      CopySubstring(text, upper, 0, 48);
      std::string job = std::string(text) + " secs.";
      CopyText(gListingInfo.jobTimeText, sizeof gListingInfo.jobTimeText, job.c_str());
    }
  }
}

}  // namespace

void ResetListingInfo() {
  gListingInfo = ListingInfo();
  gPlotSubtitle[0] = '\0';  // a #SUBTITLE of the listing before does not carry over
  gDataXCaption[0] = '\0';
  gDataYCaption[0] = '\0';
}

// Takes the date from the first field, program and version from the next two, and the time from
// the first later field with a colon. The third field counts as a version if it contains a point.
// Missing fields leave their texts unchanged.
void ParseListingPageHeader(const char* line) {
  char copy[512];
  CopyText(copy, sizeof copy, line);
  char* fields[32];
  int n = SplitBlankFields(copy, fields, 31, "\f* \t");
  if (n <= 0) return;
  // An overfull line returns 32, one more than the pointers that were set.
  if (n > 31) n = 31;
  CopyText(gListingInfo.dateText, sizeof gListingInfo.dateText, fields[0]);
  if (n < 2) return;
  const char* version = (n >= 3 && std::strchr(fields[2], '.')) ? fields[2] : "";
  char text[80];
  if (*version) std::snprintf(text, sizeof text, "%s %s", fields[1], version);
  else std::snprintf(text, sizeof text, "%s", fields[1]);
  CopyText(gListingInfo.versionText, sizeof gListingInfo.versionText, text);
  for (int i = 3; i < n; ++i)
    if (std::strchr(fields[i], ':')) {
      CopyText(gListingInfo.timeText, sizeof gListingInfo.timeText, fields[i]);
      break;
    }
}

// The marker has ten characters and a separator follows, so the name begins at offset 11. Returns
// 1 whenever the marker is present, even with no name behind it, so that the caller skips the
// line.
int ParseRunInfoLine(const char* line) {
  const char* at = std::strstr(line, "**RunInfo:");
  if (!at) return 0;
  const char* text = std::strlen(at) > 11 ? at + 11 : "";
  AddSourceFileName(text, 1);
  return 1;
}

// Returns the index of the next section title, or -1 at the end of the listing. The title must
// share its line with TEMPERATURE; a mention of it elsewhere does not start a section.
int FindNextPrintSection() {
  char line[256];
  while (ReadLine(line, sizeof line) >= 0) {
    if (!line[0]) continue;
    if (ParseRunInfoLine(line)) continue;
    std::string u = Upper(line);
    // The end of a job also ends the sharing of its X vector, so tables of a following job in the
    // same file get their own.
    if (u.find("TOTAL JOB TIME") != std::string::npos) ClearSharedX();
    for (int i = 0; i < 10; ++i) {
      // Noise and distortion are not searched by title. ReadPrintTables assigns those types from
      // the column names of an AC table.
      if (i == 4 || i == 5) continue;
      bool match = u.find(gListingSectionTitles[i]) != std::string::npos ||
                   (i == 1 && u.find("DC TRANSFER CHARACTERISTIC") != std::string::npos);
      if (match) {
        if (u.find("TEMPERATURE") != std::string::npos) return i;
        break;
      }
    }
  }
  return -1;
}

// Fills names and subKinds in step, column 0 being X. Returns 0 for fewer than two columns, since
// a table needs X and at least one variable. Columns beyond kMaxColumns are left out.
int ParsePrintTableHeader(char* line, char names[][80], int* subKinds) {
  char copy[512];
  CopyText(copy, sizeof copy, line);
  char* fields[kMaxColumns + 1];
  int n = SplitBlankFields(copy, fields, kMaxColumns);
  if (n > kMaxColumns) n = kMaxColumns;
  for (int i = 0; i < n; ++i) {
    CopyText(names[i], 80, fields[i]);
    subKinds[i] = ClassifyVariableName(gSectionType, names[i]);
    if (subKinds[i] == 9) {
      if (!RemoveSubstring("$AD", names[i])) RemoveSubstring("$DA", names[i]);
    } else {
      ConvertAmmeterCurrentName(names[i]);
    }
  }
  return n < 2 ? 0 : n;
}

// Returns the number of vectors added, 0 if the table gave none, or -1 without a scratch file,
// which ends the whole search. Rows are stored first because the column sink must be told their
// number before it takes any data.
int ReadPrintTable(char* headerLine) {
  char names[kMaxColumns][80];
  int subKinds[kMaxColumns];
  int n = ParsePrintTableHeader(headerLine, names, subKinds);
  if (n == 0) return 0;
  if (!CreateScratchFile(0)) {
    ShowViewerError(0, "Cannot create .PRINT data temporary file");
    return -1;
  }
  long long rows = 0;
  double firstX = 0, lastX = 0;
  char line[256];
  double row[kMaxColumns];
  bool writeFailed = false;
  while (ReadLine(line, sizeof line) >= 0) {
    char trimmed[256];
    CopyText(trimmed, sizeof trimmed, line);
    TrimLeadingBlanks(trimmed);
    // Before the first row, blank lines and lines starting with X are passed over; after it they
    // are judged by their field count.
    if (rows == 0 && (std::strlen(line) <= 1 || trimmed[0] == 'X')) continue;
    if (trimmed[0] == 'Y') break;
    char* fields[kMaxColumns + 1];
    int k = SplitBlankFields(trimmed, fields, kMaxColumns);
    // A different field count is still heading text before the first row, and the end of the table
    // after it.
    if (k != n) {
      if (rows > 0) break;
      continue;
    }
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
      // These columns print a state character instead of a number. Only the first character is
      // used, and an unknown one gets the default level, so such a field cannot end the table.
      if (subKinds[i] == 9) {
        switch (fields[i][0]) {
          case '0': row[i] = 0.01; break;
          case '1': row[i] = 5.01; break;
          case 'F': row[i] = 2.01; break;
          case 'R': row[i] = 3.01; break;
          case 'Z': row[i] = 6.01; break;
          default: row[i] = 1.01; break;
        }
      } else {
        ok = ReadNumberField(fields[i], &row[i], 0);
      }
    }
    if (!ok) break;
    if (WriteDoubles(row, static_cast<std::size_t>(n), gScratchFiles[0]) != static_cast<std::size_t>(n)) {
      writeFailed = true;
      break;
    }
    if (rows == 0) firstX = row[0];
    lastX = row[0];
    ++rows;
  }
  int added = 0;
  // A vector's point count is an int, so a table with more rows than that can hold is not stored,
  // nor is one whose scratch file is incomplete.
  if (rows > 0 && !writeFailed && rows <= 0x7fffffffLL) {
    // A request too wide for one table is continued in further tables with the same X column. If
    // name, row count, kind, section and both end values agree, the earlier X vector serves again.
    bool reuse = gSharedX.vector && EqualNoCase(gSharedX.name, names[0]) && gSharedX.rows == rows &&
                 gSharedX.subKind == subKinds[0] && gSharedX.section == gSectionType && gSharedX.first == firstX &&
                 gSharedX.last == lastX;
    std::vector<int> columns;
    for (int i = reuse ? 1 : 0; i < n; ++i) columns.push_back(i);
    ColumnSink sink;
    if (!ColumnsFromScratch(columns, n, rows, &sink)) {
      ShowViewerError(0, "Cannot read data from scratch file");
      gListingEof = true;
    } else {
      int points = static_cast<int>(rows);
      // Counts positions in the sink, which differ from the table's columns when X is reused: for
      // three columns, table columns 1 and 2 are then at positions 0 and 1.
      int column = 0;
      DataVector* x = gSharedX.vector;
      if (!reuse) {
        x = AddStoredDataVector(sink.Position(column++), points, names[0], 1, gSectionType, subKinds[0], 0, nullptr);
        if (x) {
          ++added;
          gSharedX.vector = x;
          CopyText(gSharedX.name, sizeof gSharedX.name, names[0]);
          gSharedX.rows = points;
          gSharedX.subKind = subKinds[0];
          gSharedX.section = gSectionType;
          gSharedX.first = firstX;
          gSharedX.last = lastX;
        }
      }
      // Without an X vector the others have nothing to refer to, so the search for tables ends
      // here.
      if (!x) gListingEof = true;
      for (int i = 1; i < n && x; ++i) {
        DataVector* v = AddStoredDataVector(sink.Position(column++), points, names[i], 1, gSectionType, subKinds[i], 0, x);
        if (!v) {
          gListingEof = true;
          break;
        }
        ++added;
      }
    }
  }
  DeleteScratchFile(0);
  return added;
}

namespace {

// Adds the chosen columns of the scratch rows as vectors of class 1 with type 7; the first
// chosen column is the X vector of the others.
int AddFourierColumns(const std::vector<int>& columns, const std::vector<std::string>& names,
                      const std::vector<int>& subKinds, int n, long long rows) {
  // The three lists run in parallel and are indexed by position in the list, not by column number
  // in the scratch file.
  ColumnSink sink;
  if (rows <= 0 || rows > 0x7fffffffLL || !ColumnsFromScratch(columns, n, rows, &sink)) return 0;
  int added = 0;
  DataVector* x = nullptr;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    DataVector* v = AddStoredDataVector(sink.Position(static_cast<int>(i)), static_cast<int>(rows), names[i].c_str(),
                                        1, ANALYSIS_FOURIER, subKinds[i], 0, i == 0 ? nullptr : x);
    if (!v) {
      gListingEof = true;
      break;
    }
    if (i == 0) x = v;
    ++added;
  }
  return added;
}

// Stops at the first field that is not a number; the values before it have already been
// overwritten.
bool AllNumbers(char** fields, int n, double* values) {
  for (int i = 0; i < n; ++i)
    if (!ReadNumberField(fields[i], &values[i], 1)) return false;
  return true;
}

}  // namespace

// Reads six-column rows and keeps frequency, magnitude and phase. The heading must have exactly
// six fields. An empty variable name leaves the general names VM(FOUR) and VP(FOUR).
int ReadFourierTable(char* headerLine, const char* variable) {
  if (CountFields(headerLine, " \t") != 6) return 0;
  char line[256];
  ReadLine(line, sizeof line);  // the header's second line
  if (!CreateScratchFile(0)) {
    ShowViewerError(0, "Cannot create .FOUR data temporary file");
    return -1;
  }
  long long rows = 0;
  bool searching = false;
  int searched = 0;
  while (ReadLine(line, sizeof line) >= 0) {
    char copy[256];
    CopyText(copy, sizeof copy, line);
    char* fields[8];
    int k = SplitBlankFields(copy, fields, 6);
    double values[6];
    bool isRow = false;
    if (k == 6) {
      if (AllNumbers(fields, 6, values)) isRow = true;
      else if (!searching) break;  // a six-field line that is not numbers ends the table
    }
    // After the rows, up to four non-blank lines are searched for the distortion figure. The line
    // that ended the rows merely starts the search and is not examined itself.
    if (searching && std::strlen(line) > 1) {
      ++searched;
      const char* thd = std::strstr(line, "THD =");
      if (thd) {
        char text[256];
        CopyText(text, sizeof text, thd);
        char* parts[8];
        // "THD = 1.5 PERCENT" splits into THD, 1.5 and PERCENT, which becomes "THD=1.5%".
        if (SplitBlankFields(text, parts, 7, " =\t") >= 3) {
          char thdText[64];
          std::snprintf(thdText, sizeof thdText, "THD=%s%%", parts[1]);
          CopyText(gListingInfo.thdText, sizeof gListingInfo.thdText, thdText);
        }
        break;
      }
    }
    if (isRow) {
      if (WriteDoubles(values, 6, gScratchFiles[0]) != 6) break;
      ++rows;
    } else if (rows > 0 && !searching) {
      searching = true;
    }
    if (searching && searched >= 4) break;
  }
  std::string mag = "VM(FOUR)", phase = "VP(FOUR)";
  if (variable && *variable) {
    char out[64];
    MakeOutputVariableFormName(variable, 2, out);
    mag = out;
    MakeOutputVariableFormName(variable, 1, out);
    phase = out;
  }
  int added = AddFourierColumns({1, 2, 4}, {"FREQ", mag, phase}, {0, 2, 5}, 6, rows);
  DeleteScratchFile(0);
  return added;
}

// Called on the title line of the results. One line is skipped, the next must be a heading of
// three fields, and rows follow until a blank line or one that is not three numbers.
int ReadFraTable(char* line) {
  (void)line;
  char text[256];
  ReadLine(text, sizeof text);
  if (ReadLine(text, sizeof text) < 0 || CountFields(text, " \t") != 3) return 0;
  if (!CreateScratchFile(0)) {
    ShowViewerError(0, "Cannot create .FRA data temporary file");
    return -1;
  }
  long long rows = 0;
  while (ReadLine(text, sizeof text) >= 0) {
    if (std::strlen(text) < 2) break;
    char* fields[4];
    int k = SplitBlankFields(text, fields, 3);
    double values[3];
    if (k != 3 || !AllNumbers(fields, 3, values)) break;
    if (WriteDoubles(values, 3, gScratchFiles[0]) != 3) break;
    ++rows;
  }
  // The results are stored under the reset source of class 1, and the source in force before is
  // put back afterwards. While that class does not exist yet, the value put back is 0.
  int saved = gDataClassCount > 1 ? gDataClasses[1].currentSource : 0;
  ResetCurrentSource(1);
  int added = AddFourierColumns({0, 1, 2}, {"FREQ", "GAINDB_FRA", "PHASE_FRA"}, {0, 6, 5}, 3, rows);
  SetCurrentSource(1, saved);
  DeleteScratchFile(0);
  // Set only if frequency, gain and phase were all stored.
  if (added == 3) gListingInfo.fraResultsPresent = 1;
  return added;
}

// Alternates between finding a section title and finding the heading of a table below it, then
// hands the heading to the matching reader. Returns the number of vectors added.
int ReadPrintTables() {
  ShowStatusText("Searching .PRINT data...");
  ResetCurrentSource(1);
  ClearSharedX();
  gListingEof = false;
  // The first pass has already read the file to its end.
  std::rewind(gListingFile);
  char line[256];
  ReadLine(line, sizeof line);
  int total = 0;
  char fourierVariable[256] = "";
  while (!gListingEof) {
    int s = FindNextPrintSection();
    if (s < 0) break;
    // Spectral density tables are read like AC ones; the test of their column names below sets the
    // noise type.
    if (s == 8) s = 3;
    // Cleared so that a section without its own title line does not take over the variable of the
    // section before.
    if (s == 7) fourierVariable[0] = '\0';
    bool found = false;
    while (ReadLine(line, sizeof line) >= 0) {
      if (std::strlen(line) < 2) continue;
      if (s == 7) {
        if (StartsWith(line, " FOURIER COMPONENTS OF TRANSIENT RESPONSE ")) {
          const char* blank = std::strrchr(line, ' ');
          CopyText(fourierVariable, sizeof fourierVariable, blank ? blank + 1 : "");
        } else if (StartsWith(line, " HARMONIC   FREQUENCY ")) {
          found = true;
          break;
        }
      } else if (s == 9) {
        if (StartsWith(line, " .FRA analysis results")) {
          found = true;
          break;
        }
      } else {
        // A legend belongs to a plot, not a table, so the search moves on to the next section.
        if (std::strstr(line, "LEGEND")) break;
        const char* p = line;
        while (*p == ' ') ++p;
        // A table heading is recognized by its first letter, as in FREQ, TIME or V(1). The test
        // for a zero character is needed because strchr would match the terminator.
        if (*p && std::strchr("FIRSTV", *p)) {
          found = true;
          break;
        }
      }
    }
    if (!found) continue;
    gSectionType = s == 9 ? ANALYSIS_FOURIER : s;
    // The type decides how the column names are classified, so it is settled before the table is
    // read: a heading with ONOISE gives 4, one with HD2 gives 5.
    if (s == 3) {
      std::string u = Upper(line);
      if (u.find("INOISE") != std::string::npos || u.find("ONOISE") != std::string::npos) gSectionType = 4;
      for (const char* d : {"HD2", "HD3", "SIM2", "SIM3", "DIM2", "DIM3"})
        if (u.find(d) != std::string::npos) gSectionType = 5;
    }
    UpdateStatusText("Loading .PRINT data...\n%s data vector %d", gListingSectionTitles[s], total);
    int r = s == 7 ? ReadFourierTable(line, fourierVariable) : s == 9 ? ReadFraTable(line) : ReadPrintTable(line);
    if (r < 0) break;
    total += r;
  }
  ResetCurrentSource(1);
  EndStatusText();
  return total;
}

// Returns 1 if the load added data vectors and 0 if not. A file that cannot be opened leaves the
// information of the previous listing untouched.
int ReadRozadAisting(const char* fileName) {
  gListingFile = fileName ? std::fopen(fileName, "r") : nullptr;
  if (!gListingFile) {
    ShowViewerError(0, "Cannot open file %s", fileName ? fileName : "");
    return 0;
  }
  ResetListingInfo();
  gSubtitleCaptureRequested = 0;
  gMonteCarloListing = 0;
  char line[512];
  int kind = 0;
  while (ReadTextLine(gListingFile, line, sizeof line) >= 0) {
    if (!line[0]) continue;
    std::string u = Upper(line);
    // ngspice names itself only in the statistics at the end of its listing; its "Circuit:"
    // title line near the top already says which family wrote it.
    if (u.rfind("CIRCUIT:", 0) == 0) {
      // The other reader is given the file's name rather than the open stream, so this one is
      // closed first.
      std::fclose(gListingFile);
      gListingFile = nullptr;
      return ReadXrozadAisting(fileName);
    }
    // The special names come first because SPICE3, XSPICE and HSPICE all contain SPICE and would
    // otherwise be taken for kind 1.
    if (u.find("SPICE3") != std::string::npos || u.find("XSPICE") != std::string::npos) kind = 2;
    else if (u.find("H S P I C E") != std::string::npos || u.find("HSPICE") != std::string::npos) kind = 3;
    else if (u.find("SPICE") != std::string::npos) kind = 1;
    if (kind) break;
  }
  if (!kind) {
    ShowViewerError(0, "Unknown SPICE output file type:\n%s", fileName);
    std::fclose(gListingFile);
    gListingFile = nullptr;
    return 0;
  }
  gListingInfo.simulatorKind = kind;
  int bodyResult = 0;
  if (kind == 2) {
    CopyText(gListingInfo.headerLine, sizeof gListingInfo.headerLine, line);
    bodyResult = ReadXrozadAistingBody();
  } else if (kind == 1) {
    ShowStatusText("Reading SPICE output file...");
    CopySubstring(gListingInfo.headerLine, line, 1, 80);
    ParseListingPageHeader(line);
    // The line after the page header is either the installation's version or of no interest. In
    // both cases one more line is skipped or tested before the title is read, and a listing that
    // ends early skips the rest.
    bool ended = ReadTextLine(gListingFile, line, sizeof line) < 0;
    if (!ended && StartsWith(line, " ORVANTIS INSTALLATION VERSION: ")) {
      // The prefix just matched is 32 characters long, so the version text starts there.
      const char* version = line + 32;
      if (std::strlen(version) > 2) {
        char text[64];
        std::snprintf(text, sizeof text, "Orvantis v%s", version);
        CopyText(gListingInfo.versionText, sizeof gListingInfo.versionText, text);
      }
      ended = ReadTextLine(gListingFile, line, sizeof line) < 0;
    }
    if (!ended && ReadTextLine(gListingFile, line, sizeof line) >= 0) {
      CopySubstring(gListingInfo.titleLine, line, 1, 125);
      ReadListingBody();
    }
    EndStatusText();
  }
  // Taken before the tables and the binary file are read; the comparison at the end uses it to
  // tell whether this load brought any data.
  long long before = gDataVectorCount;
  if (kind == 2) {
    ReadSpice3DataFiles(bodyResult);
    if (bodyResult == 0) ReadProbeFile(gRawFileName);
  } else if (kind == 1) {
    // The binary file comes after the body was read, because the listing's .SAVE line may have set
    // its name.
    ReadPrintTables();
    ReadProbeFile(gRawFileName);
  }
  if (gViewerHooks.runTabulateDirectives) gViewerHooks.runTabulateDirectives();
  std::fclose(gListingFile);
  gListingFile = nullptr;
  UpdateStatusText("Finished reading SPICE output file");
  // Directives are queued during the first pass and run now that the vectors they refer to exist.
  // The script and the data export follow, so they can use what the directives produced.
  if (gDataVectorCount > 0) RunQueuedDirectives();
  if (gViewerHooks.runScriptFile) gViewerHooks.runScriptFile();
  if (gDataVectorCount > 0 && gViewerHooks.runWriteDataDirectives) gViewerHooks.runWriteDataDirectives();
  // Compared after the directives and the script, so vectors that these added count as data too.
  if (gDataVectorCount == before) {
    if (AskViewerQuestion(0, "No data found in this file\n\nDo you want to browse .OUT file?") == 1 &&
        gViewerHooks.browseOutputFile)
      gViewerHooks.browseOutputFile(fileName);
    return 0;
  }
  // While one run of a set is being loaded, the run table must survive.
  if (!gLoadingRun) ResetRunTable();
  return 1;
}
