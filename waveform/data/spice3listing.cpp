/*
 * Loads a SPICE3-family listing: its title, date and message counts, then the simulation data that
 * belongs to it. ReadXrozadAisting opens gListingFile and looks for a banner;
 * ReadXrozadAistingBody rewinds and scans the text, returning a code that tells
 * ReadSpice3DataFiles whether to read a raw file, a probe file or printed tables. For tables,
 * ReadSpice3PrintTables rewinds once more, tracks the analysis heading and hands each table to
 * ReadSpice3PrintTable. The passes share one open file and its position, so their order matters.
 */
#include "data/spice3listing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/directives.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/listing.h"
#include "data/names.h"
#include "data/openfile.h"
#include "data/probe.h"
#include "data/raw.h"
#include "data/store.h"
#include "platform/files.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"

using namespace wv;

namespace {

constexpr int kMaxColumns = 12;
constexpr int kLineSize = 512;

bool gSpice3Eof = false;
int gSpice3Section = 0;

// The X vector of the last table, which the next table of the same sweep shares.
struct SharedX {
  // Null until a table has added its X vector. ReadSpice3PrintTables resets the whole record, so
  // that no pointer from an earlier listing is reused.
  DataVector* vector = nullptr;
  std::string name;
  int rows = 0;
  int subKind = 0;
  int section = -1;
  double first = 0;
  double last = 0;
} gShared;

int ReadLine(char* buffer) {
  int n = ReadTextLine(gListingFile, buffer, kLineSize);
  if (n < 0) gSpice3Eof = true;
  return n;
}

std::string Upper(const char* text) {
  std::string u(text);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::vector<std::string> Fields(const char* text, const char* delimiters) {
  std::vector<std::string> out;
  for (const char* p = text; *p;) {
    p += std::strspn(p, delimiters);
    if (!*p) break;
    std::size_t n = std::strcspn(p, delimiters);
    out.emplace_back(p, n);
    p += n;
  }
  return out;
}

int SectionOfHeading(const char* line) {
  std::string u = Upper(line);
  if (u.rfind("DC TRANSFER ", 0) == 0) return 1;
  if (u.rfind("TRANSIENT ANALYSIS", 0) == 0) return 2;
  if (u.rfind("AC ANALYSIS", 0) == 0 || u.rfind("NOISE SPECTRAL DENSITY CURVES", 0) == 0) return 3;
  return 0;
}

// One row's entries: a field ending in "," is the real part of a pair whose imaginary part is
// the next field.
struct Entry {
  std::string re;
  std::string im;
  bool pair;
};

// The row "0 1.0e3, 0.0 2.5, -1" gives three entries: 0 alone, then the pairs (1.0e3, 0.0) and
// (2.5, -1). A comma on the last field has no partner and stays in its text.
std::vector<Entry> RowEntries(const char* line) {
  std::vector<Entry> entries;
  std::vector<std::string> f = Fields(line, " \t");
  for (std::size_t i = 0; i < f.size(); ++i) {
    Entry e{f[i], "", false};
    if (e.re.size() > 1 && e.re.back() == ',' && i + 1 < f.size()) {
      e.re.pop_back();
      e.im = f[++i];
      e.pair = true;
    }
    entries.push_back(e);
  }
  return entries;
}

bool Number(const std::string& text, double* value) {
  char buffer[80];
  CopyText(buffer, sizeof buffer, text.c_str());
  return ParseEngineeringNumber(buffer, value, 0) > 0;
}

}  // namespace

// Reads one table whose header line is already in hand: column 0 is the index, column 1 the sweep,
// the rest dependent values. Rows are collected up to an empty line or the end of the file, then
// turned into vectors. Returns how many vectors were added; a shared X is not counted again.
int ReadSpice3PrintTable(char* headerLine) {
  std::vector<std::string> names = Fields(headerLine, " \t");
  if (names.size() > kMaxColumns) names.resize(kMaxColumns);
  if (names.size() < 3) return 0;
  int n = static_cast<int>(names.size());
  // Each column holds a value or a (re, im) pair; which, the first row tells.
  std::vector<char> complexColumn(static_cast<std::size_t>(n), 0);
  bool layoutKnown = false;
  std::vector<double> rows;  // per row: n real parts, then n imaginary parts
  std::vector<double> row(static_cast<std::size_t>(2 * n), 0.0);
  char line[kLineSize];
  while (ReadLine(line) >= 0) {
    TrimLeadingBlanks(line);
    if (!line[0]) break;
    if (std::strlen(line) == 1 || StartsWith(line, "---") || line[0] == 'I' || line[0] == '\v') continue;
    std::vector<Entry> entries = RowEntries(line);
    // A pair counts as one entry, so a row of pairs still matches the number of headings; a row
    // with another count is left out.
    if (static_cast<int>(entries.size()) != n) continue;
    if (!layoutKnown) {
      for (int c = 0; c < n; ++c) complexColumn[static_cast<std::size_t>(c)] = entries[static_cast<std::size_t>(c)].pair;
      layoutKnown = true;
    }
    for (int c = 0; c < n; ++c) {
      const Entry& e = entries[static_cast<std::size_t>(c)];
      double re, im = 0;
      if (!Number(e.re, &re) || (e.pair && !Number(e.im, &im))) break;
      row[static_cast<std::size_t>(c)] = re;
      row[static_cast<std::size_t>(n + c)] = im;
    }
    rows.insert(rows.end(), row.begin(), row.end());
  }
  long long count = static_cast<long long>(rows.size()) / (2 * n);
  if (count < 1 || count > 0x7fffffff) return 0;
  int points = static_cast<int>(count);
  // Picks one column out of the row-wise store, part 0 for real and 1 for imaginary. With n = 4,
  // the imaginary part of column 3 in row 2 is at 2 * 8 + 4 + 3 = 23.
  auto column = [&](int c, int part) {
    std::vector<double> out(static_cast<std::size_t>(points));
    for (int r = 0; r < points; ++r)
      out[static_cast<std::size_t>(r)] = rows[static_cast<std::size_t>(r) * 2 * n + static_cast<std::size_t>(part * n + c)];
    return out;
  };
  int added = 0;
  std::vector<double> xs = column(1, 0);
  std::string xName = Upper(names[1].c_str());
  int xSubKind = ClassifyVariableName(gSpice3Section, xName.c_str());
  DataVector* x = gShared.vector;
  // The two ends of the sweep stand for all of it; the points between are not compared. Exact
  // comparison works because equal printed text parses to equal values. Reuse lets the columns of
  // several tables hang on one X.
  bool reuse = x && EqualNoCase(gShared.name.c_str(), xName.c_str()) && gShared.rows == points &&
               gShared.subKind == xSubKind && gShared.section == gSpice3Section && gShared.first == xs.front() &&
               gShared.last == xs.back();
  if (!reuse) {
    // The sweep is real: the imaginary part of a frequency printed as a pair is dropped.
    x = AddDataVector(xs.data(), points, xName.c_str(), 1, gSpice3Section, xSubKind, 0, nullptr, -1);
    if (!x) {
      gSpice3Eof = true;
      return 0;
    }
    ++added;
    gShared.vector = x;
    gShared.name = xName;
    gShared.rows = points;
    gShared.subKind = xSubKind;
    gShared.section = gSpice3Section;
    gShared.first = xs.front();
    gShared.last = xs.back();
  }
  for (int c = 2; c < n; ++c) {
    char name[64];
    if (gSpice3Section == ANALYSIS_AC) CopyText(name, sizeof name, Upper(names[static_cast<std::size_t>(c)].c_str()).c_str());
    else ConvertSpice3VariableName(names[static_cast<std::size_t>(c)].c_str(), "U", gSpice3Section, name);
    int subKind = ClassifyVariableName(gSpice3Section, name);
    DataVector* v;
    if (complexColumn[static_cast<std::size_t>(c)]) {
      // A column printed as pairs is a complex quantity, kept whole.
      std::vector<double> re = column(c, 0), im = column(c, 1), pairs(2 * static_cast<std::size_t>(points));
      // Interleaved as re, im: point 3 goes to places 6 and 7. The count given to AddDataVector is
      // still the number of points, not of doubles.
      for (int r = 0; r < points; ++r) {
        pairs[2 * static_cast<std::size_t>(r)] = re[static_cast<std::size_t>(r)];
        pairs[2 * static_cast<std::size_t>(r) + 1] = im[static_cast<std::size_t>(r)];
      }
      v = AddDataVector(pairs.data(), points, name, 1, gSpice3Section, subKind, 1, x, -1);
    } else {
      std::vector<double> values = column(c, 0);
      v = AddDataVector(values.data(), points, name, 1, gSpice3Section, subKind, 0, x, -1);
    }
    if (!v) {
      gSpice3Eof = true;
      break;
    }
    ++added;
  }
  return added;
}

// A table is recognised by three signs in turn: an analysis heading, a line of at least ten
// dashes, and directly after it a line starting with Index. The heading stays in force after a
// table, so further tables without one of their own go to the same analysis.
int ReadSpice3PrintTables() {
  ShowStatusText("Searching .PRINT data...");
  ResetCurrentSource(1);
  gShared = SharedX();
  gSpice3Eof = false;
  std::rewind(gListingFile);
  int total = 0;
  int pending = 0;
  char line[kLineSize];
  while (!gSpice3Eof && ReadLine(line) >= 0) {
    TrimLeadingBlanks(line);
    if (!line[0] || line[0] == '*' || line[0] == ';') continue;
    if (int s = SectionOfHeading(line)) {
      pending = s;
      continue;
    }
    if (!pending || !StartsWith(line, "----------")) continue;
    if (ReadLine(line) < 0) break;
    TrimLeadingBlanks(line);
    if (std::strlen(line) < 2 || !StartsWith(line, "Index ")) continue;
    gSpice3Section = pending;
    UpdateStatusText("Loading .PRINT data...\n%s data vector %d", gListingSectionTitles[pending], total);
    int r = ReadSpice3PrintTable(line);
    if (r < 0) break;
    total += r;
  }
  ResetCurrentSource(1);
  EndStatusText();
  return total;
}

namespace {

// The title line of an ngspice table ("Transient Analysis  Mon Dec 14 22:42:53  2026") gives the
// run's date ("Dec 14 2026") and time when the listing has no "Date:" line.
bool AnalysisTitleDate(const char* line, char* date, std::size_t dateSize, char* time, std::size_t timeSize) {
  std::vector<std::string> w = Fields(line, " \t");
  const std::size_t n = w.size();
  // Counting from the end lets a title of any length come before the date: in the example above n
  // is 7 and the word at 1 is Analysis. The checks that follow are strict because ordinary listing
  // lines are tried here too.
  if (n < 6 || w[n - 6] != "Analysis") return false;
  const std::string &month = w[n - 4], &day = w[n - 3], &clock = w[n - 2], &year = w[n - 1];
  auto digits = [](const std::string& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (w[n - 5].size() != 3 || month.size() != 3 || !digits(day) || day.size() > 2 || year.size() != 4 ||
      !digits(year) || std::count(clock.begin(), clock.end(), ':') != 2 || clock.size() > 8)
    return false;
  std::string d = month + " " + day + " " + year;
  CopyText(date, dateSize, d.c_str());
  CopyText(time, timeSize, clock.c_str());
  return true;
}

}  // namespace

int ReadXrozadAistingBody() {
  ShowStatusText("Reading XSPICE/SPICE3 output file...");
  ListingInfo& info = gListingInfo;
  bool dateKnown = false;
  if (info.headerLine[0]) {
    std::vector<std::string> words = Fields(info.headerLine, " ");
    std::string version = words.empty() ? "" : words[0];
    if (words.size() > 1) version += " " + words[1];
    CopyText(info.versionText, sizeof info.versionText, version.c_str());
    if (words.size() > 2) {
      CopyText(info.dateText, sizeof info.dateText, words[2].c_str());
      dateKnown = true;
    }
    if (words.size() > 3) CopyText(info.timeText, sizeof info.timeText, words[3].c_str());
  }
  std::rewind(gListingFile);
  int code = 0;
  bool inDeck = false, titleTaken = false;
  char line[kLineSize];
  while (ReadTextLine(gListingFile, line, kLineSize) >= 0) {
    if (!line[0]) continue;
    if (EqualNoCase(line, "Input deck:")) {
      inDeck = true;
      continue;
    }
    TrimLeadingBlanks(line);
    // The first non-empty line after "Input deck:" is the title; whichever of the two title forms
    // comes first wins.
    if (!titleTaken && inDeck) {
      CopySubstring(info.titleLine, line, 0, 125);
      titleTaken = true;
    } else if (!titleTaken && StartsWith(line, "Circuit:")) {
      // The title after "Circuit:" and its blanks, without the "*" of a comment title.
      const char* t = line + 8;
      while (*t == ' ') ++t;
      if (*t == '*') ++t;
      CopySubstring(info.titleLine, t, 0, 115);
      titleTaken = true;
    }
    if (gSubtitleCaptureRequested) {
      char text[512];
      CopyText(text, sizeof text, line);
      TrimLeadingBlanks(text);
      CopySubstring(gPlotSubtitle, text, gSubtitleCaptureFirst, std::min(gSubtitleCaptureLast, 126));
      gSubtitleCaptureRequested = 0;
      continue;
    }
    if (!dateKnown && StartsWith(line, "Date:")) {
      // Fixed places in a line such as "Date: Mon Dec 14 22:42:53  2026": 10 to 16 hold "Dec 14 "
      // with its blank, 17 to 24 the time and 27 to 30 the year, giving "Dec 14 2026". A line of
      // 30 characters or fewer yields just the day part.
      CopySubstring(info.dateText, line, 10, 16);
      if (std::strlen(line) > 30) {
        CopySubstring(info.timeText, line, 17, 24);
        char year[8];
        CopySubstring(year, line, 27, 30);
        std::string date = std::string(info.dateText) + year;
        CopyText(info.dateText, sizeof info.dateText, date.c_str());
      }
      dateKnown = true;
      continue;
    }
    if (!dateKnown && AnalysisTitleDate(line, info.dateText, sizeof info.dateText, info.timeText, sizeof info.timeText)) {
      dateKnown = true;
      continue;
    }
    if (StartsWith(line, "Warning: ") || StartsWith(line, "*WARNING: ")) ++info.warningCount;
    if (StartsWith(line, "*ERROR*: ") || StartsWith(line, "Fatal error: ")) ++info.errorCount;
    // Comes after the counts, since some of the counted messages start with an asterisk
    // themselves.
    if (line[0] == '*') continue;
    if (char* semicolon = std::strchr(line, ';')) *semicolon = '\0';
    char upper[kLineSize];
    CopyText(upper, sizeof upper, line);
    UpperCase(upper);
    if (StartsWith(upper, "TOTAL JOB TIME") || StartsWith(upper, "TOTAL ELAPSED TIME:")) {
      CopySubstring(info.jobTimeText, line, 0, 48);
      break;
    }
    if (std::strstr(upper, ".RAW")) code = 1;
    else if (std::strstr(upper, " .PROBE BINARY FILE ")) code = 2;
    if (StartsWith(upper, ".AC ")) {
      std::vector<std::string> f = Fields(upper, " \t");
      if (f.size() >= 2 && f[1] == "LIN") info.acLinearSweep = 1;
    } else if (StartsWith(upper, ".DC ")) {
      std::vector<std::string> f = Fields(upper, " ,=\t");
      // Eight fields or more mean a second sweep source. In ".DC V1 5 0 -0.1 V2 1 3 1" the start 5
      // is above the stop 0, so the kind is 2; a rising first sweep gives 1. A single sweep has
      // five fields and leaves the kind alone.
      if (f.size() >= 8) {
        info.dcSweepKind = 1;
        char a[80], b[80];
        CopyText(a, sizeof a, f[2].c_str());
        CopyText(b, sizeof b, f[3].c_str());
        double va, vb;
        if (ParseEngineeringNumber(a, &va, 1) > 0 && ParseEngineeringNumber(b, &vb, 1) > 0 && va > vb)
          info.dcSweepKind = 2;
      }
    } else if (StartsWith(upper, ".PRINT ")) {
      code += 10;
    } else if (upper[0] == '#') {
      DispatchDirective(upper, line, static_cast<int>(std::strlen(line)));
    }
  }
  EndStatusText();
  return code;
}

void ReadSpice3DataFiles(int code) {
  // The units say which data file follows, however many .PRINT lines the tens count; the
  // tables of such a listing are SPICE3 tables.
  if (code % 10 == 1) {
    // The extension is set in capitals, so the file is looked up without regard to case and the
    // spelling found is kept.
    ReplaceFileExtension(gRawFileName, ".RAW");
    char found[260];
    FindFileNoCase(gRawFileName, found, sizeof found);
    CopyText(gRawFileName, sizeof gRawFileName, found);
    ReadSpice3RawFile(gRawFileName, 0);
  } else if (code % 10 == 2) {
    ReadProbeFile(gRawFileName);
  }
  // Code 0 means the scan met no sign of data, so tables are tried anyway; a plain 1 or 2 skips
  // them.
  if (code == 0 || code >= 10) ReadSpice3PrintTables();
}

// Returns 0 if the file cannot be opened and 1 otherwise, even when it held no data. gListingFile
// stays open until the data files and tables are read, because the functions called here read from
// it.
int ReadXrozadAisting(const char* fileName) {
  gListingFile = fileName ? std::fopen(fileName, "r") : nullptr;
  if (!gListingFile) {
    ShowViewerError(0, "Cannot open file %s", fileName ? fileName : "");
    return 0;
  }
  ResetListingInfo();
  gSubtitleCaptureRequested = 0;
  gListingInfo.simulatorKind = 0;
  char line[kLineSize];
  bool found = false, ngspice = false;
  while (ReadTextLine(gListingFile, line, kLineSize) >= 0) {
    const std::string u = Upper(line);
    if (u.find("SPICE") == std::string::npos) continue;
    if (u.find("NGSPICE") != std::string::npos) ngspice = true;
    // ngspice ends its listing with statistics ("Maximum ngspice program size = 21.8 MB."):
    // those name the program but are no banner to take the version from.
    if (u.find('=') != std::string::npos || u.rfind("CIRCUIT:", 0) == 0) continue;  // nor is the title
    found = true;
    break;
  }
  gListingInfo.simulatorKind = 2;
  // Without a banner the program name stands in. That gives ReadXrozadAistingBody a version but no
  // date, so it goes on to look for one in the text.
  CopyText(gListingInfo.headerLine, sizeof gListingInfo.headerLine, found ? line : ngspice ? "ngspice" : "SPICE3");
  int r = ReadXrozadAistingBody();
  long long before = gDataVectorCount;
  ReadSpice3DataFiles(r);
  if (gViewerHooks.runTabulateDirectives) gViewerHooks.runTabulateDirectives();
  std::fclose(gListingFile);
  gListingFile = nullptr;
  if (gDataVectorCount > 0) {
    RunQueuedDirectives();
    if (gViewerHooks.runScriptFile) gViewerHooks.runScriptFile();
  }
  UpdateStatusText("Finished reading XSPICE/SPICE3 output file");
  if (gDataVectorCount == before) ShowViewerInfo("No data found in this file");
  return 1;
}
