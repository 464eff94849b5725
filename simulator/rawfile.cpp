#include "simulator/rawfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "simulator/text.h"

namespace sim {
namespace {

// The next line from pos (without its line end); false at the end of the data.
bool NextLine(const std::string& data, std::size_t* pos, std::string* line) {
  if (*pos >= data.size()) return false;
  std::size_t end = data.find('\n', *pos);
  if (end == std::string::npos) end = data.size();
  *line = data.substr(*pos, end - *pos);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  // A last line without its line end leaves the position at the end, never past it: the values
  // that follow are counted from what is left.
  *pos = end < data.size() ? end + 1 : end;
  return true;
}

std::string After(const std::string& line, const char* prefix) {
  std::string rest = line.substr(std::strlen(prefix));
  std::size_t i = rest.find_first_not_of(" \t");
  rest = i == std::string::npos ? std::string() : rest.substr(i);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  return rest;
}

// A count of at most limit; false for anything else.
bool ReadCount(const std::string& text, long long limit, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || value < 0 || value > limit) return false;
  *out = value;
  return true;
}

double ReadDouble(const std::string& data, std::size_t at) {
  double d;
  std::memcpy(&d, data.data() + at, sizeof d);
  return d;
}

}  // namespace

std::vector<RawPlot> ParseRawFile(const std::string& data, std::string* error) {
  std::vector<RawPlot> plots;
  std::size_t pos = 0;
  std::string line;
  while (pos < data.size()) {
    RawPlot plot;
    long long variables = -1, points = -1;
    bool binary = false, ended = false;
    while (NextLine(data, &pos, &line)) {
      if (StartsWith(line, "Plotname:")) {
        plot.name = After(line, "Plotname:");
      } else if (StartsWith(line, "Flags:")) {
        plot.complex = After(line, "Flags:").find("complex") != std::string::npos;
      } else if (StartsWith(line, "No. Variables:")) {
        if (!ReadCount(After(line, "No. Variables:"), 1000000, &variables)) break;
      } else if (StartsWith(line, "No. Points:")) {
        if (!ReadCount(After(line, "No. Points:"), 1LL << 40, &points)) break;
      } else if (StartsWith(line, "Variables:")) {
        if (variables < 1) break;
        for (long long v = 0; v < variables && NextLine(data, &pos, &line); ++v) {
          // "\t<index>\t<name>\t<kind>[\t...]"
          std::vector<std::string> fields;
          std::size_t i = 0;
          while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (i > start) fields.push_back(line.substr(start, i - start));
          }
          if (fields.size() < 3) break;
          plot.names.push_back(fields[1]);
          plot.kinds.push_back(fields[2]);
        }
        if (static_cast<long long>(plot.names.size()) != variables) break;
      } else if (line == "Binary:") {
        binary = true;
        ended = true;
        break;
      } else if (line == "Values:") {
        ended = true;
        break;
      }
    }
    if (!ended || !binary || points < 0 || plot.names.empty()) {
      if (error) *error = ended && !binary ? "the data file holds text values, which are not read"
                                           : "the data file's plot header is damaged";
      break;
    }
    std::size_t width = plot.names.size() * (plot.complex ? 2 : 1) * sizeof(double);
    long long whole = static_cast<long long>((data.size() - pos) / width);
    long long taken = points <= whole ? points : whole;
    std::size_t count = static_cast<std::size_t>(taken) * plot.names.size();
    plot.values.resize(count);
    if (plot.complex) plot.imag.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      plot.values[i] = ReadDouble(data, pos);
      pos += 8;
      if (plot.complex) {
        plot.imag[i] = ReadDouble(data, pos);
        pos += 8;
      }
    }
    plots.push_back(std::move(plot));
    if (taken < points) {
      if (error) *error = "the data file ends inside a plot";
      break;
    }
  }
  return plots;
}

}  // namespace sim
