/*
 * Turns text tables into stored data vectors and writes the plotted traces back out as text or
 * CSV. On reading, rows are parsed one at a time into a scratch file of doubles, regrouped into
 * columns, and registered as vectors with the first column as X of the others. Both writers fetch
 * traces one by one through the shared gTraceDataCache, whose contents must be used or copied
 * before the next load. Their output goes to a scratch copy beside the target, which has to end up
 * either renamed into place or removed. The save commands make sure there are traces, ask for a
 * name, and then choose the writer.
 */
#include "platform/files.h"
#include "data/texttables.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/columns.h"
#include "data/hooks.h"
#include "data/listing.h"
#include "data/names.h"
#include "data/openfile.h"
#include "data/store.h"
#include "platform/pictureexport.h"
#include "platform/winuser.h"
#include "viewer/legend.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/text.h"
#include "viewer/traces.h"

using namespace wv;

namespace {

constexpr const char* kSeparators = " ,\t";

// A run of separators counts as one, so "1,,2" gives two fields and no field is ever empty. Fields
// beyond the limit are ignored.
std::vector<std::string> SplitFields(const char* line, int limit) {
  std::vector<std::string> fields;
  const char* p = line;
  while (static_cast<int>(fields.size()) < limit) {
    p += std::strspn(p, kSeparators);
    if (!*p) break;
    std::size_t n = std::strcspn(p, kSeparators);
    fields.emplace_back(p, n);
    p += n;
  }
  return fields;
}

// Case matters, and any character not listed gets the default value, so a digital column never
// makes a row invalid.
double DigitalState(char c) {
  switch (c) {
    case '0': return 0.01;
    case '1': return 5.01;
    case 'F': return 2.01;
    case 'R': return 3.01;
    case 'Z': return 6.01;
    default: return 1.01;
  }
}

// The dot must come after the last slash: "runs.csv/table" has no extension of its own and is not
// CSV.
bool HasCsvExtension(const char* fileName) {
  const char* dot = std::strrchr(fileName, '.');
  const char* slash = std::strrchr(fileName, '/');
  return dot && (!slash || dot > slash) && EqualNoCase(dot, ".CSV");
}

// Reads the tables from the file's current position. Returns the vectors made; -1 when a
// vector could not be added (reading ends).
int ReadTables(std::FILE* f, const char* fileName) {
  int made = 0;
  char line[2048];
  bool more = true;
  while (more) {
    // The names line of the next table.
    int length;
    do {
      length = ReadTextLine(f, line, sizeof line);
    } while (length == 0);
    if (length < 0) break;
    std::vector<std::string> names = SplitFields(line, MAX_TABLE_COLUMNS);
    int columns = static_cast<int>(names.size());
    // A line of nothing but separators is not empty but has no names, so the search for a names
    // line goes on.
    if (columns == 0) continue;
    // The kind of the X variable, taken from the first name, decides how the names of the columns
    // are classified.
    int type = GetXVariableKind(names[0].c_str());
    std::vector<int> subKinds;
    for (const std::string& n : names) subKinds.push_back(ClassifyVariableName(type, n.c_str()));
    std::FILE* scratch = CreateScratchFile(0);
    if (!scratch) {
      ShowViewerError(0, "Cannot create temporary data file");
      return made;
    }
    long long rows = 0;
    std::vector<double> row(static_cast<std::size_t>(columns));
    bool writeFailed = false;
    for (;;) {
      if (ReadTextLine(f, line, sizeof line) < 0) {
        more = false;
        break;
      }
      std::vector<std::string> fields = SplitFields(line, columns);
      // Too few fields end the table, and an empty line has none. The line that ends a table is
      // used up, so the next names line is looked for after it. Extra fields in a row are ignored.
      if (static_cast<int>(fields.size()) < columns) break;
      bool ok = true;
      for (int k = 0; k < columns && ok; ++k) {
        const std::string& field = fields[static_cast<std::size_t>(k)];
        // Columns of kind 9 hold state letters, of which the first character counts. The first
        // column is X and is read as a number whatever its kind.
        if (k > 0 && subKinds[static_cast<std::size_t>(k)] == 9) row[static_cast<std::size_t>(k)] = DigitalState(field[0]);
        else ok = ReadNumberField(field.c_str(), &row[static_cast<std::size_t>(k)], 1);
      }
      if (!ok) break;
      // The row count is later passed as an int, so reading stops at its largest value. The rows
      // written until then are still stored, and no further table is read.
      if (rows == 0x7fffffffLL || WriteDoubles(row.data(), row.size(), scratch) != row.size()) {
        writeFailed = true;
        break;
      }
      ++rows;
    }
    // A names line with no valid row under it yields no vectors, which is how stray text between
    // tables is passed over.
    if (rows == 0) continue;
    std::vector<ColumnSpec> specs;
    for (int k = 0; k < columns; ++k) specs.push_back({k, 1});
    ColumnSink sink;
    if (!StoreScratchRows(scratch, columns, rows, 1, specs, &sink)) {
      ShowViewerError(0, "Cannot read binary data temporary file. Reading:\n%s", fileName);
      // Vectors of earlier tables are kept and counted. With none, -1 tells ReadTextDataFile that
      // this was a failure and not a file without tables, so it does not read the file a second
      // time.
      return made > 0 ? made : -1;
    }
    DataVector* x = nullptr;
    for (int k = 0; k < columns; ++k) {
      DataVector* v = AddStoredDataVector(sink.Position(k), static_cast<int>(rows), names[static_cast<std::size_t>(k)].c_str(),
                                          1, type, subKinds[static_cast<std::size_t>(k)], 0, x);
      if (!v) return made > 0 ? made : -1;
      // The first column is added with no X of its own and then serves as X for the columns after
      // it.
      if (k == 0) x = v;
      ++made;
    }
    if (writeFailed) break;
  }
  return made;
}

}  // namespace

// Text before the first empty line is first taken as the header and the rest as tables. If that
// yields nothing, the file is reread from the start as tables alone: "TIME V(1)", "0 1", "1 2" has
// no empty line, so the second pass makes its two vectors. The header buffers are emptied even
// when opening fails.
int ReadTextDataFile(const char* fileName, char* line1, char* line2, char* line3, char* line4) {
  char* header[4] = {line1, line2, line3, line4};
  const int limits[4] = {126, 60, 60, 126};
  for (char* h : header) h[0] = '\0';
  std::FILE* f = std::fopen(fileName, "r");
  if (!f) {
    ShowViewerError(0, "Cannot open text data file %s", fileName);
    return 0;
  }
  // Tried before any parsing, so that a missing scratch file is reported at once; ReadTables asks
  // for it again for each table.
  if (!CreateScratchFile(0)) {
    std::fclose(f);
    ShowViewerError(0, "Cannot create temporary data file");
    return 0;
  }
  gListingInfo.xCaptionGiven = gListingInfo.yCaptionGiven = 0;
  int made = 0;
  // A CSV file has no header, so its first line with fields is already a names line.
  if (!HasCsvExtension(fileName)) {
    char line[2048];
    bool endedInHeader = true;
    for (int n = 0;; ++n) {
      int length = ReadTextLine(f, line, sizeof line);
      if (length < 0) break;
      if (length == 0) {
        endedInHeader = false;
        break;
      }
      // Header lines after the fourth are read and dropped until the empty line.
      if (n < 4) {
        CopyText(header[n], static_cast<std::size_t>(limits[n]) + 1, line);
        if (n == 1) gListingInfo.xCaptionGiven = 1;
        if (n == 2) gListingInfo.yCaptionGiven = 1;
      }
    }
    if (!endedInHeader) made = ReadTables(f, fileName);
    if (made <= 0) {
      // No table after a header: the whole file is tables.
      for (char* h : header) h[0] = '\0';
      // What was stored as header turned out to be table lines or led to no data, so the captions
      // must not count as given.
      gListingInfo.xCaptionGiven = gListingInfo.yCaptionGiven = 0;
      if (made == 0) {
        std::rewind(f);
        made = ReadTables(f, fileName);
      }
    }
  } else {
    made = ReadTables(f, fileName);
  }
  if (made < 0) made = 0;
  if (made == 0) ShowViewerWarning("No data found in text file:\n%s", fileName);
  DeleteScratchFile(0);
  std::fclose(f);
  return made;
}

// ---- Writers ----------------------------------------------------------------------------

namespace {

// Zero falls below 0.001 and so counts as needing an exponent; callers that want a plain 0 test
// for it first. 1000 and 0.001 themselves are still written without one.
bool UsesExponent(double v) { return std::fabs(v) > 1000 || std::fabs(v) < 0.001; }

std::string TraceXName(const TraceItem* t) {
  if (t->xName && t->xName[0]) return t->xName;
  return t->xVector ? t->xVector->name : "";
}

// 0.5 gives "0.5" and 1500 gives "1.500000000000E+03".
std::string CsvNumber(double v) {
  if (v == 0) return "0";
  char b[64];
  std::snprintf(b, sizeof b, UsesExponent(v) ? "%.12E" : "%.12G", v);
  return b;
}

// A new file beside fileName under a unique name (never a link or file someone put there), its name
// in partial.
std::FILE* OpenScratchCopy(const char* fileName, std::string* partial) {
  char scratch[4096] = "";
  std::FILE* out = OpenScratchBeside(fileName, scratch, sizeof scratch);
  *partial = out ? scratch : "";
  return out;
}

// A copy of the file (empty when there is none yet) open for appending; null when the copy
// cannot be made.
std::FILE* OpenCopyForAppend(const char* fileName, std::string* partialOut) {
  std::FILE* out = OpenScratchCopy(fileName, partialOut);
  if (!out) return nullptr;
  const std::string& partial = *partialOut;
  if (std::FILE* in = std::fopen(fileName, "rb")) {
    char buffer[8192];
    std::size_t n;
    bool ok = true;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, out) == n;
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and a half-copied file must not replace the original.
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (!ok) {
      std::fclose(out);
      std::remove(partial.c_str());
      return nullptr;
    }
  }
  return out;
}

// Closes the written copy and puts it in the file's place; false (the copy removed) when any
// write failed.
bool CloseAndRename(std::FILE* f, const std::string& partial, const char* fileName) {
  // Flushing first brings out errors of data still in the buffer, such as a full disk, before the
  // old file is replaced.
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  // fclose stands first in the condition so that the file is closed even when an earlier step
  // failed.
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(partial.c_str(), fileName) == 0;
  if (!ok) std::remove(partial.c_str());
  return ok;
}

}  // namespace

int WriteTracesAsText(const char* fileName, const char* title, const char* xCaption, const char* yCaption,
                      const char* comment, int mode, int create) {
  if (!fileName || !fileName[0] || gTraceCount <= 0) return 0;
  // Written into a copy beside the file (what it held first, when appending) and renamed into
  // place when whole: a failed write leaves the file as it was and no partial file behind.
  std::string partial;
  std::FILE* f = create ? OpenScratchCopy(fileName, &partial) : OpenCopyForAppend(fileName, &partial);
  if (!f) {
    ShowViewerError(0, "Cannot open save as file %s", fileName);
    return 0;
  }
  auto text = [](const char* s) { return s ? s : ""; };
  if (mode == 0) {
    std::fprintf(f, "%s\n", text(title));
    const char* more[3] = {text(xCaption), text(yCaption), text(comment)};
    // The header stops at the first empty text, because an empty line would end it on reading:
    // with a title, no X caption and a Y caption, only the title is written.
    bool all = text(title)[0] != '\0';
    for (const char* line : more) {
      all = all && line[0];
      if (all) std::fprintf(f, "%s\n", line);
    }
  } else if (mode == 2) {
    // No line end here, since each trace's heading starts with one. In mode 0 that same line end
    // makes the empty line that separates tables.
    std::fprintf(f, "* %s", text(title));
  }
  int written = 0;
  for (int i = 0; i < gTraceCount; ++i) {
    // A trace that cannot be loaded ends the loop; those written before it stay in the file and in
    // the count.
    if (!LoadTraceData(i, 0, 0, 1)) break;
    const TraceItem* t = gTraceItems[i];
    std::string xName = TraceXName(t);
    int xWidth = std::max<int>(20, static_cast<int>(xName.size()));
    int yWidth = std::max<int>(20, static_cast<int>(std::strlen(t->label)));
    if (mode == 0) std::fprintf(f, "\n%-*s  %-*s\n", xWidth, xName.c_str(), yWidth, t->label);
    else if (mode == 2) std::fprintf(f, "\n* %-*s  %-*s\n", xWidth, xName.c_str(), yWidth, t->label);
    const TraceDataCache& c = gTraceDataCache;
    for (int p = 0; p < c.count; ++p) {
      if (mode == 2) std::fputs("+ ", f);
      double x = c.x[p], y = c.y[p];
      // Zero would otherwise get the exponent form, as a Y of zero does; X is written as a plain 0
      // followed by 20 blanks.
      if (x == 0) std::fprintf(f, "0%20s", "");
      else std::fprintf(f, UsesExponent(x) ? "%-*.12E  " : "%-*.12G  ", xWidth, x);
      std::fprintf(f, UsesExponent(y) ? "%-*.12E\n" : "%-*.12G\n", yWidth, y);
    }
    ++written;
  }
  // Data only is one line a point and nothing else, so that its lines are the trace's points;
  // the other layouts end with an empty line.
  if (mode != 1) std::fputs("\n", f);
  FreeTraceDataCache();
  if (!CloseAndRename(f, partial, fileName)) {
    ShowViewerError(0, "Cannot open save as file %s", fileName);
    return 0;
  }
  return written;
}

// CSV needs the values of all traces side by side, while the cache holds one trace at a time, so
// they are copied first and written row by row afterwards.
int WriteTracesAsCsv(const char* fileName) {
  if (!fileName || !fileName[0] || gTraceCount <= 0) return 0;
  std::string partial;
  std::FILE* f = OpenScratchCopy(fileName, &partial);
  if (!f) {
    ShowViewerError(0, "Cannot open save as CSV file %s", fileName);
    return 0;
  }
  // Every column shares the first trace's X values: a trace over other X values would be paired
  // with the wrong X, so it is left out with a warning.
  std::vector<double> xs;
  std::vector<std::vector<double>> ys;
  std::vector<std::string> labels;
  std::string xName;
  int rows = 0;
  // The limit applies to the columns kept, so a trace that is left out does not take up a place.
  for (int i = 0; i < gTraceCount && static_cast<int>(ys.size()) < MAX_CSV_TRACES; ++i) {
    if (!LoadTraceData(i, 0, 0, 1)) break;
    const TraceDataCache& c = gTraceDataCache;
    const TraceItem* t = gTraceItems[i];
    if (ys.empty()) {
      xs.assign(c.x, c.x + c.count);
      xName = TraceXName(t);
      rows = c.count;
    } else {
      // X values must match exactly, but only over the rows both have. Traces of 100 and 80 points
      // give 80 rows, and a third of 90 is then compared over those 80.
      int common = std::min(rows, c.count);
      bool same = true;
      for (int p = 0; p < common && same; ++p) same = c.x[p] == xs[static_cast<std::size_t>(p)];
      if (!same) {
        ShowViewerWarning("Trace %s has X values other than those of the first trace; it is left out of the CSV file",
                          t->label);
        continue;
      }
      rows = common;
    }
    // The whole trace is copied, though only the first rows values are written; rows never exceeds
    // the length of a kept column.
    ys.emplace_back(c.y, c.y + c.count);
    labels.emplace_back(t->label);
  }
  FreeTraceDataCache();
  // Nothing could be loaded, so the copy is removed and an existing file under the target name
  // stays untouched.
  if (ys.empty()) {
    std::fclose(f);
    std::remove(partial.c_str());
    return 0;
  }
  std::fputs(xName.c_str(), f);
  for (const std::string& l : labels) std::fprintf(f, ",%s", l.c_str());
  std::fputs("\n", f);
  for (int p = 0; p < rows; ++p) {
    std::fputs(CsvNumber(xs[static_cast<std::size_t>(p)]).c_str(), f);
    for (const auto& y : ys) std::fprintf(f, ",%s", CsvNumber(y[static_cast<std::size_t>(p)]).c_str());
    std::fputs("\n", f);
  }
  std::fputs("\n", f);
  if (!CloseAndRename(f, partial, fileName)) {
    ShowViewerError(0, "Cannot open save as CSV file %s", fileName);
    return 0;
  }
  return static_cast<int>(ys.size());
}

// Either hook may be unset. Success is judged by whether traces exist afterwards, so a user who
// selects nothing ends up with false.
bool EnsureTracesForExport() {
  if (gTraceCount > 0) return true;
  if (gViewerHooks.selectAnalysis) gViewerHooks.selectAnalysis(1);
  if (gViewerHooks.selectVariablesForExport) gViewerHooks.selectVariablesForExport("SELECT SAVE VARIABLES", 0);
  return gTraceCount > 0;
}

bool AskSaveFileName(HWND owner, const char* title, const char* filter, const char* defaultExtension, char* name,
                     int size) {
  // Stays zero when the user cancels, so that only a real dialog failure shows a message.
  unsigned long code = 0;
  if (AskExportFileName(owner, title, filter, defaultExtension, name, size, &code)) return true;
  if (code) ShowViewerError(0, "GetSaveFileName error 0x%lx", code);
  return false;
}

int SaveTracesAsText(HWND owner, int mode) {
  if (!EnsureTracesForExport()) return 0;
  char name[512];
  bool csv = mode == 3;
  // The filter strings hold pairs of description and patterns separated by zero characters; the
  // literal's own terminator adds the second zero that closes the list.
  if (!AskSaveFileName(owner, csv ? "Save As CSV Text Data File" : "Save As Data File",
                       csv ? "CSV text file (*.csv,*.txt)\0*.csv;*.txt\0"
                           : "Text (ASCII) data file (*.txt,*.asc,*.inc)\0*.txt;*.asc;*.inc\0",
                       csv ? "CSV" : "TXT", name, sizeof name))
    return 0;
  // Set once the dialog is done; no return may come between here and the restoring call, or the
  // wait cursor would stay.
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int written;
  if (csv) {
    written = WriteTracesAsCsv(name);
  } else {
    // The dialog has asked before replacing an existing file, so the file is written anew.
    written = WriteTracesAsText(name, gPlotTitle, gXAxis.caption, gPlotTable[0].yAxis.caption,
                                gPlotCommentText.text, mode, 1);
  }
  SetCursor(previous);
  return written > 0 ? 1 : 0;
}

int SaveTracesAsCsv(HWND owner) { return SaveTracesAsText(owner, 3); }
