#include "simulator/listing.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace sim {

const char* const kSuiteVersion = "10.24a";

namespace {

std::string Trim(const std::string& text) {
  std::size_t a = text.find_first_not_of(" \t\r\f");
  if (a == std::string::npos) return std::string();
  std::size_t b = text.find_last_not_of(" \t\r\f");
  return text.substr(a, b - a + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A line of other text that the listing readers must not take for a card, a directive, a comment
// or a count: such lines get a ";" in front, which the readers skip.
std::string PlainLine(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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

}  // namespace

std::string ErrorLine(const std::string& text) { return "0*ERROR*: " + text; }
std::string WarningLine(const std::string& text) { return "0WARNING: " + text; }

std::vector<std::string> ListSimulatorOutput(const std::string& log, const std::vector<std::string>& addedVectors,
                                             int* errorCount, std::string* banner) {
  std::vector<std::string> out;
  int errors = 0;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = Trim(log.substr(start, end - start));
    start = end + 1;
    std::string lower = Lower(line);
    if (line.empty() || StartsWith(line, "******")) continue;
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
    if (StartsWith(lower, "error") || lower.find("error:") != std::string::npos ||
        lower.find("error on line") != std::string::npos || lower.find("aborted") != std::string::npos ||
        StartsWith(lower, "doanalyses:") || lower.find("fatal") != std::string::npos) {
      out.push_back(ErrorLine(line));
      ++errors;
    } else if (lower.find("warning") != std::string::npos) {
      out.push_back(WarningLine(line));
    } else {
      out.push_back(PlainLine(line));
    }
  }
  if (errorCount) *errorCount = errors;
  return out;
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
  for (const ResultTable& table : parts.tables) {
    line("");
    line(" **** " + table.heading);
    line("");
    for (const auto& [name, value] : table.values) {
      std::snprintf(text, sizeof text, "   %-32s %14.6E", name.c_str(), value);
      line(text);
    }
  }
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
