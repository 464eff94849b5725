/*
 * Turns a network-parameter text file into AC vectors. The port count found in the file name picks
 * the line layout, and a header loop takes in option lines until the first data line is in the
 * buffer. Complete points then gather in one column per number, and after the file is closed the
 * frequency column is scaled and stored as the x vector, with a complex vector per matrix element
 * tied to it. Without a known number format no data line is parsed and the result is 0.
 */
#include "data/touchstone.h"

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

struct PortLayout {
  int numbers;     // per frequency point: the frequency and two per matrix element
  int firstLine;   // fields on the first line of a point
  int furtherLine; // fields on each further line of the point
};

// Indexed by port count; entry 0 is a filler. Three ports need 1 + 2 * 9 = 19 numbers per point,
// spread as 7 + 6 + 6, and four ports need 33, spread as 9 + 8 + 8 + 8. A furtherLine of 0 means
// the point fits on its first line.
constexpr PortLayout kLayouts[5] = {{0, 0, 0}, {3, 3, 0}, {9, 9, 0}, {19, 7, 6}, {33, 9, 8}};

enum class Format { Unknown, RI, MA, DB };

// The extension is matched anywhere in the upper-cased name, not just at its end, so "amp.s2p.bak"
// still gives 2. No match gives 0, which the reader rejects.
int PortsFromName(const char* fileName) {
  std::string upper(fileName);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int ports = 1; ports <= 4; ++ports) {
    char ext[6];
    std::snprintf(ext, sizeof ext, ".S%dP", ports);
    if (upper.find(ext) != std::string::npos) return ports;
  }
  return 0;
}

// Element names in the order of a point's numbers after the frequency (kind letter k).
std::vector<std::string> ElementNames(int ports, char kind) {
  std::vector<std::string> names;
  auto add = [&](int row, int column) { names.push_back(std::string(1, kind) + char('0' + row) + char('0' + column)); };
  // Two-port points run column by column, 11, 21, 12, 22, the larger ones row by row. The order
  // must match the file, since name e is paired with columns 1 + 2e and 2 + 2e.
  if (ports == 2) {
    add(1, 1);
    add(2, 1);
    add(1, 2);
    add(2, 2);
  } else {
    for (int row = 1; row <= ports; ++row)
      for (int column = 1; column <= ports; ++column) add(row, column);
  }
  return names;
}

// A run of separators counts as one, so "1,,2" gives two fields, and a blank line gives none.
std::vector<std::string> Split(const char* line, const char* separators) {
  std::vector<std::string> fields;
  const char* p = line;
  for (;;) {
    p += std::strspn(p, separators);
    if (!*p) break;
    std::size_t n = std::strcspn(p, separators);
    fields.emplace_back(p, n);
    p += n;
  }
  return fields;
}

void CutAtComment(char* line) {
  if (char* bang = std::strchr(line, '!')) *bang = '\0';
}

// One option line: by position, the unit, the parameter kind and the number format; a field
// with another text leaves its setting as it was.
void ParseOptionLine(const std::vector<std::string>& fields, double* unit, char* kind, Format* format,
                     std::string* kindAsWritten) {
  // Fields 1 to 3 are read unchecked: the caller must pass at least four, with the "#" as field 0.
  const std::string& u = fields[1];
  if (EqualNoCase(u.c_str(), "KHZ")) *unit = 1e3;
  else if (EqualNoCase(u.c_str(), "MHZ")) *unit = 1e6;
  else if (EqualNoCase(u.c_str(), "GHZ")) *unit = 1e9;
  const std::string& k = fields[2];
  for (const char* letter : {"S", "Y", "Z", "G"})
    if (EqualNoCase(k.c_str(), letter)) *kind = letter[0];
  *kindAsWritten = k;
  const std::string& f = fields[3];
  if (EqualNoCase(f.c_str(), "RI")) *format = Format::RI;
  else if (EqualNoCase(f.c_str(), "MA")) *format = Format::MA;
  else if (EqualNoCase(f.c_str(), "DB")) *format = Format::DB;
}

// Reads the numbers of a data line into out; false when a field is not a number.
bool ParseNumbers(const std::vector<std::string>& fields, std::vector<double>* out) {
  for (const std::string& f : fields) {
    double v;
    // On failure the numbers before the bad field stay in out; the caller stops reading then, so
    // the broken point is never stored.
    if (!ReadNumberField(f.c_str(), &v, 1)) return false;
    out->push_back(v);
  }
  return true;
}

}  // namespace

int ReadTouchstoneFile(const char* fileName, int takeInfo) {
  int ports = PortsFromName(fileName);
  if (ports == 0) {
    ShowViewerInfo("Not supported number of ports for Touchstone file:\n%s", fileName);
    return 0;
  }
  std::FILE* f = std::fopen(fileName, "r");
  if (!f) {
    ShowViewerError(0, "Cannot open Touchstone data file:\n%s", fileName);
    return 0;
  }
  const PortLayout& layout = kLayouts[ports];
  double unit = 1;
  char kind = 'S';
  Format format = Format::Unknown;
  std::string kindAsWritten;
  char line[1024];
  bool haveData = false;
  for (;;) {
    if (ReadTextLine(f, line, sizeof line) < 0) break;
    TrimLeadingBlanks(line);
    if (!line[0] || line[0] == '!' || line[0] == '[') continue;
    CutAtComment(line);
    if (line[0] == '#') {
      std::vector<std::string> fields = Split(line, " \t");
      if (fields.size() >= 4) ParseOptionLine(fields, &unit, &kind, &format, &kindAsWritten);
      continue;
    }
    haveData = true;
    break;
  }
  // The numbers of every point, by position within the point.
  std::vector<std::vector<double>> columns(static_cast<std::size_t>(layout.numbers));
  int points = 0;
  bool dropped = false;
  if (format == Format::Unknown) {
    ShowViewerInfo("Unknown data format in Touchstone file:\n%s", fileName);
  } else if (haveData) {
    std::vector<double> point;
    bool first = true;
    for (;;) {
      // The header loop has already read and cut the first data line, so the first pass uses the
      // buffer as it stands.
      if (!first) {
        if (ReadTextLine(f, line, sizeof line) < 0) break;
        CutAtComment(line);
      }
      first = false;
      std::vector<std::string> fields = Split(line, " ,\t");
      if (fields.empty()) continue;
      // An empty point means a new one starts here. Any other field count ends the reading, and an
      // unfinished point is lost: in a two-port file a five-field noise line after the nine-field
      // lines stops the loop.
      int want = point.empty() ? layout.firstLine : layout.furtherLine;
      if (static_cast<int>(fields.size()) != want) break;
      if (!ParseNumbers(fields, &point)) break;
      if (static_cast<int>(point.size()) < layout.numbers) continue;
      // Tested once a further complete point is at hand, so a file with exactly the maximum gives
      // no warning.
      if (points == MAX_TOUCHSTONE_POINTS) {
        dropped = true;
        break;
      }
      for (int k = 0; k < layout.numbers; ++k) columns[static_cast<std::size_t>(k)].push_back(point[static_cast<std::size_t>(k)]);
      ++points;
      point.clear();
    }
  }
  std::fclose(f);
  if (dropped)
    ShowViewerWarning("Touchstone file holds more than %d frequency points; the later points are not read:\n%s",
                      MAX_TOUCHSTONE_POINTS, fileName);
  int added = 0;
  if (points > 0) {
    std::vector<double>& freq = columns[0];
    for (double& v : freq) v *= unit;
    DataVector* x = AddDataVector(freq.data(), points, "FREQ", 0, ANALYSIS_AC, ClassifyVariableName(ANALYSIS_AC, "FREQ"),
                                  0, nullptr, -1);
    std::vector<std::string> names = ElementNames(ports, kind);
    std::vector<double> pairs(static_cast<std::size_t>(points) * 2);
    // If the frequency vector could not be stored, x is null and the loop does not run, which
    // leads to the "No data found" warning.
    for (std::size_t e = 0; x && e < names.size(); ++e) {
      std::vector<double>& a = columns[1 + 2 * e];
      std::vector<double>& b = columns[2 + 2 * e];
      // Decibels become magnitudes first, -20 giving 0.1, so that DB and MA share the polar
      // conversion; RI pairs are used as read.
      if (format == Format::DB)
        for (double& v : a) v = std::pow(10.0, v / 20.0);
      if (format != Format::RI) PolarToRectangularArrays(a.data(), b.data(), points);
      for (int i = 0; i < points; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = a[static_cast<std::size_t>(i)];
        pairs[static_cast<std::size_t>(2 * i + 1)] = b[static_cast<std::size_t>(i)];
      }
      const char* name = names[e].c_str();
      if (!AddDataVector(pairs.data(), points, name, 0, ANALYSIS_AC, ClassifyVariableName(ANALYSIS_AC, name), 1, x, -1))
        break;
      ++added;
    }
  }
  // Titles change just when a vector was stored, so a failed read leaves the plot's captions
  // alone.
  if (added > 0 && takeInfo) {
    std::snprintf(gPlotTitle, sizeof gPlotTitle, "Touchstone %s-parameter data", kindAsWritten.c_str());
    std::snprintf(gDataYCaption, sizeof gDataYCaption, "%sn", kindAsWritten.c_str());
    CopyText(gDataXCaption, sizeof gDataXCaption, "FREQUENCY");
    gPlotSubtitle[0] = '\0';
  }
  if (added == 0) ShowViewerWarning("No data found in Touchstone file:\n%s", fileName);
  return added;
}
