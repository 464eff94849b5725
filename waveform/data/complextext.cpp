/*
 * Reads a text file of frequency-domain tables into complex AC vectors. Up to four header lines
 * are kept until a blank line ends the header; then each table starts with a line of names,
 * followed by rows of numbers. The rows go to a scratch file as they are read, and BuildTable then
 * fetches them column by column, the first as X and the others in pairs. The header reaches the
 * plot titles only if at least one vector was made.
 */
#include "data/complextext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/complexeval.h"
#include "data/listing.h"
#include "data/names.h"
#include "data/openfile.h"
#include "data/store.h"
#include "viewer/messages.h"
#include "viewer/text.h"

using namespace wv;

namespace {

// One X column and up to 16 pairs.
constexpr int kMaxNames = 33;

// A run of separators counts as one, so no field is empty. Text after the first limit fields is
// ignored.
std::vector<std::string> Split(const char* line, const char* separators, int limit) {
  std::vector<std::string> fields;
  const char* p = line;
  while (static_cast<int>(fields.size()) < limit) {
    p += std::strspn(p, separators);
    if (!*p) break;
    std::size_t n = std::strcspn(p, separators);
    fields.emplace_back(p, n);
    p += n;
  }
  return fields;
}

// Reads column k of every row back from the scratch file.
bool ReadColumn(std::FILE* scratch, int width, long long rows, int k, std::vector<double>* out) {
  out->resize(static_cast<std::size_t>(rows));
  // Each column takes a full pass over the file, which keeps memory down to one column and one row
  // however wide the table is.
  if (std::fseek(scratch, 0, SEEK_SET) != 0) return false;
  std::vector<double> row(static_cast<std::size_t>(width));
  for (long long r = 0; r < rows; ++r) {
    if (ReadDoubles(row.data(), row.size(), scratch) != row.size()) return false;
    (*out)[static_cast<std::size_t>(r)] = row[static_cast<std::size_t>(k)];
  }
  return true;
}

// Builds the X vector and the complex vectors of one table; false when a vector could not be
// added (reading ends).
bool BuildTable(std::FILE* scratch, const std::vector<std::string>& names, long long rows, const char* fileName,
                int* made) {
  int width = static_cast<int>(names.size());
  if (std::fflush(scratch) != 0) return false;
  std::vector<double> xs, a, b;
  if (!ReadColumn(scratch, width, rows, 0, &xs)) {
    ShowViewerError(0, "Cannot read binary data temporary file. Reading:\n%s", fileName);
    return false;
  }
  int points = static_cast<int>(rows);
  const char* xName = names[0].c_str();
  DataVector* x = AddDataVector(xs.data(), points, xName, 0, ANALYSIS_AC, ClassifyVariableName(ANALYSIS_AC, xName), 0,
                                nullptr, -1);
  if (!x) return false;
  std::vector<double> pairs(static_cast<std::size_t>(points) * 2);
  // Columns pair up from the first value column; a last column without a partner is not read.
  for (int k = 1; k + 1 < width; k += 2) {
    if (!ReadColumn(scratch, width, rows, k, &a) || !ReadColumn(scratch, width, rows, k + 1, &b)) {
      ShowViewerError(0, "Cannot read binary data temporary file. Reading:\n%s", fileName);
      return false;
    }
    char base[64];
    // The name of a pair's first column decides how both columns are read and supplies the
    // vector's name; the second column's name is not used.
    int form = SplitOutputVariableForm(names[static_cast<std::size_t>(k)].c_str(), base);
    // Decibels back to magnitude: 20 dB becomes 10.
    if (form == 0)
      for (double& v : a) v = std::pow(10.0, v / 20.0);
    // Forms 0 to 3 are magnitude and phase in degrees, and a and b hold real and imaginary parts
    // after this call. Other columns are taken as real and imaginary parts already.
    if (form >= 0 && form <= 3) PolarToRectangularArrays(a.data(), b.data(), points);
    for (int i = 0; i < points; ++i) {
      pairs[static_cast<std::size_t>(2 * i)] = a[static_cast<std::size_t>(i)];
      pairs[static_cast<std::size_t>(2 * i + 1)] = b[static_cast<std::size_t>(i)];
    }
    if (!AddDataVector(pairs.data(), points, base, 0, ANALYSIS_AC, ClassifyVariableName(ANALYSIS_AC, base), 1, x, -1))
      return false;
    ++*made;
  }
  return true;
}

}  // namespace

int ReadComplexTextFile(const char* fileName, int setTitles) {
  std::FILE* f = std::fopen(fileName, "r");
  if (!f) {
    ShowViewerError(0, "Cannot open complex data text file:\n%s", fileName);
    return 0;
  }
  std::FILE* scratch = CreateScratchFile(0);
  if (!scratch) {
    std::fclose(f);
    ShowViewerError(0, "Cannot create temporary data file");
    return 0;
  }
  char header[4][128] = {};
  const int limits[4] = {126, 60, 60, 126};
  char line[2048];
  bool headerEnded = false;
  // Header lines after the fourth are read and dropped. If the file ends before a blank line,
  // headerEnded stays false and no table is read.
  for (int n = 0;; ++n) {
    int length = ReadTextLine(f, line, sizeof line);
    if (length < 0) break;
    if (length == 0) {
      headerEnded = true;
      break;
    }
    if (n < 4) CopyText(header[n], static_cast<std::size_t>(limits[n]) + 1, line);
    if (n == 1) gListingInfo.xCaptionGiven = 1;
    if (n == 2) gListingInfo.yCaptionGiven = 1;
  }
  int made = 0;
  bool reading = headerEnded;
  while (reading) {
    int length;
    do {
      length = ReadTextLine(f, line, sizeof line);
    } while (length == 0);
    if (length < 0) break;
    std::vector<std::string> names = Split(line, " \t", kMaxNames);
    // A table needs X and at least one pair.
    if (names.size() < 3) break;
    int width = static_cast<int>(names.size());
    if (!CreateScratchFile(0)) {
      ShowViewerError(0, "Cannot create temporary data file");
      break;
    }
    scratch = gScratchFiles[0];
    long long rows = 0;
    std::vector<double> row(static_cast<std::size_t>(width));
    for (;;) {
      if (ReadTextLine(f, line, sizeof line) < 0) {
        reading = false;
        break;
      }
      std::vector<std::string> fields = Split(line, " ,\t", width);
      // A blank line, a short line or one with a field that is not a number ends the table. That
      // line is used up, so the next names come from a later line.
      if (static_cast<int>(fields.size()) < width) break;
      bool ok = true;
      for (int k = 0; k < width && ok; ++k)
        ok = ReadNumberField(fields[static_cast<std::size_t>(k)].c_str(), &row[static_cast<std::size_t>(k)], 1);
      if (!ok) break;
      // The row count becomes an int point count in BuildTable, hence the limit. Rows gathered
      // before this stop, or before the end of the file, still become vectors.
      if (rows == 0x7fffffffLL || WriteDoubles(row.data(), row.size(), scratch) != row.size()) {
        reading = false;
        break;
      }
      ++rows;
    }
    // With no rows there is nothing to build; the loop goes on to the next table unless reading
    // has ended.
    if (rows == 0) continue;
    if (!BuildTable(scratch, names, rows, fileName, &made)) break;
  }
  DeleteScratchFile(0);
  std::fclose(f);
  if (made > 0 && setTitles) {
    CopyText(gPlotTitle, sizeof gPlotTitle, header[0]);
    CopyText(gDataXCaption, sizeof gDataXCaption, header[1]);
    CopyText(gDataYCaption, sizeof gDataYCaption, header[2]);
    CopyText(gPlotSubtitle, sizeof gPlotSubtitle, header[3]);
  }
  if (made == 0) ShowViewerWarning("No complex data found in text file:\n%s", fileName);
  return made;
}
