#include "simulator/listing.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simulator/text.h"

namespace sim {

const char* const kSuiteVersion = "10.24a";

namespace {

// A line of other text that the listing readers must not take for a card, a directive, a comment
// or a count: such lines get a ";" in front, which the readers skip.
std::string PlainLine(const std::string& text) {
  std::string upper = Upper(text);
  if (text.empty() || std::strchr(".#*/;+", text[0]) || std::isdigit(static_cast<unsigned char>(text[0])) ||
      StartsWith(upper, "TOTAL JOB TIME"))
    return " ; " + text;
  return "   " + text;
}

bool IsNoise(const std::string& lower) {
  static const char* const kNoise[] = {"batch mode", "simulation output goes to", "comments and warnings go to",
                                       "binary raw file", "ascii raw file", "total dram available",
                                       "dram currently available", "maximum ngspice program size",
                                       "current ngspice program size", "shared ngspice pages", "text (code) pages",
                                       "stack =", "library pages", "note: no compatibility mode selected",
                                       "please get your ngspice manual", "please file your bug-reports",
                                       "copyright", "the u. c. berkeley cad group", "creation date"};
  for (const char* n : kNoise)
    if (lower.find(n) != std::string::npos) return true;
  return false;
}

bool EndsWith(const std::string& text, const char* end) {
  std::size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Reads six numbers; false when the line holds anything else.
bool SixNumbers(const std::string& line, double* v) {
  char rest;
  return std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &rest) == 6;
}

// One of ngspice's Fourier tables (from its "Fourier analysis for v(out):" line) written as the
// listing readers take a Fourier table: the DC component apart, the harmonics with their
// normalised values, and the total harmonic distortion. Returns the index of the table's last line.
std::size_t FourierTable(const std::vector<std::string>& lines, std::size_t at, const std::string& temperature,
                         std::vector<std::string>* out) {
  std::string variable = lines[at].substr(std::strlen("Fourier analysis for "));
  if (!variable.empty() && variable.back() == ':') variable.pop_back();
  std::string thd;
  if (at + 1 < lines.size()) {
    std::size_t t = lines[at + 1].find("THD:");
    if (t != std::string::npos) {
      thd = Trim(lines[at + 1].substr(t + 4));
      thd = thd.substr(0, thd.find_first_of(" %,"));
    }
  }
  std::vector<std::string> rows;
  double dc = 0;
  std::size_t i = at + 1;
  for (; i + 1 < lines.size(); ++i) {
    double v[6];
    if (!SixNumbers(lines[i + 1], v)) {
      if (!rows.empty() || StartsWith(lines[i + 1], "Fourier analysis for ")) break;
      continue;
    }
    // A row is a harmonic's only when ngspice's numbers can be one: its number whole and small
    // enough to print, the values finite. Anything else is taken for text.
    bool finite = true;
    for (double x : v) finite = finite && std::isfinite(x);
    if (!finite || v[0] < 0 || v[0] > 99999 || v[0] != std::floor(v[0])) continue;
    if (v[0] == 0) {
      dc = v[2];
      rows.push_back("");
      continue;
    }
    char text[160];
    // ngspice: harmonic, frequency, magnitude, phase, normalised magnitude, normalised phase.
    std::snprintf(text, sizeof text, "    %2d      %.3E   %.3E   %.3E   %.3E   %.3E", static_cast<int>(v[0]), v[1], v[2],
                  v[4], v[3], v[5]);
    rows.push_back(text);
  }
  out->push_back("");
  out->push_back(" ****   FOURIER HARMONIC ANALYSIS     TEMPERATURE =   " + temperature + " DEG C");
  out->push_back("");
  out->push_back(" FOURIER COMPONENTS OF TRANSIENT RESPONSE " + SuiteVariableName(variable));
  out->push_back("");
  char text[64];
  std::snprintf(text, sizeof text, " DC COMPONENT =  %.3E", dc);
  out->push_back(text);
  out->push_back("");
  out->push_back(" HARMONIC   FREQUENCY    FOURIER    NORMALIZED    PHASE     NORMALIZED");
  out->push_back("    NO         (HZ)     COMPONENT    COMPONENT    (DEG)     PHASE (DEG)");
  out->push_back("");
  for (const std::string& r : rows)
    if (!r.empty()) out->push_back(r);
  out->push_back("");
  if (!thd.empty()) out->push_back(" THD =  " + thd + " %");
  out->push_back("");
  return i;
}

}  // namespace

std::string ErrorLine(const std::string& text) { return "0*ERROR*: " + text; }
std::string WarningLine(const std::string& text) { return "0WARNING: " + text; }

std::vector<std::string> ListSimulatorOutput(const std::string& log, const std::vector<std::string>& addedVectors,
                                             int* errorCount, std::string* banner) {
  std::vector<std::string> out;
  int errors = 0;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < log.size();) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    lines.push_back(Trim(log.substr(start, end - start)));
    start = end + 1;
  }
  std::string temperature = "27.000";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string lower = Lower(line);
    if (line.empty() || StartsWith(line, "******")) continue;
    if (StartsWith(lower, "doing analysis at temp =")) {
      double t = std::atof(line.c_str() + 24);
      if (std::isfinite(t) && t > -1e6 && t < 1e6) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", t);
        temperature = text;
      }
    }
    if (StartsWith(line, "Fourier analysis for ")) {
      i = FourierTable(lines, i, temperature, &out);
      continue;
    }
    if (StartsWith(line, "** ngspice-")) {
      if (banner && banner->empty()) {
        std::string name = line.substr(3);
        *banner = name.substr(0, name.find(' '));
      }
      continue;
    }
    if (IsNoise(lower)) continue;
    bool ours = false;
    if (lower.find("unrecognized variable") != std::string::npos)
      for (const std::string& v : addedVectors)
        if (lower.find(v) != std::string::npos) ours = true;
    if (ours) continue;
    // The results of the netlist's .MEAS cards, as ngspice printed them, under the heading the
    // listing readers know.
    if (StartsWith(line, "Measurements for ")) {
      out.insert(out.end(), {"", " ****   MEASUREMENT RESULTS", ""});
      out.push_back(PlainLine(line));
      continue;
    }
    if (StartsWith(lower, "error") || lower.find("error:") != std::string::npos ||
        lower.find("error on line") != std::string::npos || lower.find("aborted") != std::string::npos ||
        StartsWith(lower, "doanalyses:") || lower.find("fatal") != std::string::npos) {
      out.push_back(ErrorLine(line));
      ++errors;
    } else if (lower.find("warning") != std::string::npos || EndsWith(lower, " failed!")) {
      out.push_back(WarningLine(line));
    } else {
      out.push_back(PlainLine(line));
    }
  }
  if (errorCount) *errorCount = errors;
  return out;
}

std::vector<std::string> TableLines(const ResultTable& table) {
  std::vector<std::string> lines = {"", " **** " + table.heading, ""};
  char text[128];
  for (std::size_t i = 0; i < table.values.size(); ++i) {
    const auto& [name, value] = table.values[i];
    std::snprintf(text, sizeof text, "   %-32s %14.6E", name.c_str(), value);
    lines.push_back(text);
    // A complex value (a pole or zero) as ngspice prints it: the real part, then the imaginary part.
    if (i < table.imaginary.size()) {
      std::snprintf(text, sizeof text, " %14.6E", table.imaginary[i]);
      lines.back() += text;
    }
  }
  return lines;
}

std::string BuildListing(const ListingParts& parts) {
  std::string out;
  auto line = [&](const std::string& text) { out += text + "\n"; };
  char text[512];
  std::snprintf(text, sizeof text, "\f****** %s ****** ORVSPICE %s ****** %s ******%s%s", parts.date.c_str(),
                kSuiteVersion, parts.time.c_str(),
                parts.simulatorBanner.empty() ? "" : (" " + parts.simulatorBanner + " ******").c_str(), "");
  line(text);
  line(std::string(" ORVANTIS INSTALLATION VERSION: ") + kSuiteVersion);
  line("");
  line(" " + (parts.netlist.empty() ? std::string() : parts.netlist[0]));
  line("");
  if (parts.run > 0) {
    std::snprintf(text, sizeof text, " **** RUN %d OF A MULTIPLE/PARALLEL SIMULATION", parts.run);
    line(text);
  }
  line(" **** CIRCUIT DESCRIPTION");
  line("");
  // What is said of the title line comes first: the title itself stands in the heading.
  for (const Notice& n : parts.notices)
    if (n.line == 1) line(n.error ? ErrorLine(n.text) : WarningLine(n.text));
  // The netlist as it was given, each card followed by the notes about it. A comment block left
  // open by the netlist is closed, so that the lines after the echo are read.
  bool inBlock = false;
  for (std::size_t i = 1; i < parts.netlist.size(); ++i) {
    const std::string& l = parts.netlist[i];
    std::string trimmed = Trim(l);
    if (inBlock) {
      if (StartsWith(trimmed, "*/")) inBlock = false;
    } else if (StartsWith(trimmed, "/*")) {
      inBlock = true;
    }
    line(" " + l);
    for (const Notice& n : parts.notices)
      if (n.line == static_cast<int>(i) + 1) line(n.error ? ErrorLine(n.text) : WarningLine(n.text));
  }
  if (inBlock) line("*/");
  line("");
  line(" **** SIMULATION MESSAGES");
  line("");
  for (const std::string& m : parts.messages) line(m);
  for (const Notice& n : parts.notices)
    if (n.line <= 0) line(n.error ? ErrorLine(n.text) : WarningLine(n.text));
  for (const std::string& l : parts.printTables) line(l);
  for (const ResultTable& table : parts.tables)
    for (const std::string& l : TableLines(table)) line(l);
  line("");
  if (!parts.dataFileName.empty()) {
    line(" .SAVE COMMAND DATA WRITTEN TO FILE: " + parts.dataFileName);
    line("");
  }
  std::snprintf(text, sizeof text, "        TOTAL JOB TIME          %10.2f", parts.seconds);
  line(text);
  return out;
}

}  // namespace sim
