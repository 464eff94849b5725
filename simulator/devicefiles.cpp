#include "simulator/devicefiles.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace sim {
namespace {

const char* const kParameters[] = {"rootfile", "ic.file", "infile"};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// A file name of the folder ngspice runs in: letters, digits and "._-" only, and
// neither "." nor "..".
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("._-", c)) return false;
  return true;
}

// A file parameter in a text: where its value begins and ends, and the value (without quotes and
// the parentheses that close the model's list).
struct Parameter {
  const char* name;
  std::size_t valueStart;
  std::size_t valueEnd;  // npos: the line ends before a value
  std::string value;
};

// Every file parameter word of the text: its name and, when the line holds it, its value. ngspice
// takes a blank or "=" between a parameter and its value.
std::vector<Parameter> FileParameters(const std::string& text) {
  std::vector<Parameter> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && NameChar(text[i - 1])) continue;
    for (const char* name : kParameters) {
      const std::size_t n = std::strlen(name);
      if (strncasecmp(text.c_str() + i, name, n) != 0 || (i + n < text.size() && NameChar(text[i + n]))) continue;
      std::size_t at = i + n;
      while (at < text.size() && (Blank(text[at]) || text[at] == '=')) ++at;
      Parameter p{name, at, std::string::npos, std::string()};
      if (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && !Blank(text[end])) ++end;
        p.valueEnd = end;
        std::string value = text.substr(at, end - at);
        while (!value.empty() && value.back() == ')') value.pop_back();
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
          value = value.substr(1, value.size() - 2);
        p.value = value;
      }
      found.push_back(p);
      i += n - 1;
      break;
    }
  }
  return found;
}

std::string Trimmed(const std::string& line) {
  std::size_t a = 0;
  while (a < line.size() && (Blank(line[a]) || line[a] == '\r')) ++a;
  return line.substr(a);
}

}  // namespace

std::vector<DeviceFileRefusal> RefuseDeviceFilesOutsideTheRun(std::vector<std::string>* lines, std::size_t firstCard) {
  std::vector<DeviceFileRefusal> refused;
  std::vector<std::string>& in = *lines;
  for (std::size_t first = firstCard; first < in.size(); ++first) {
    if (strncasecmp(Trimmed(in[first]).c_str(), ".model", 6) != 0) continue;
    // The card: its first line, its "+" lines and the comments between them.
    std::vector<std::size_t> cardLines = {first};
    std::string joined = Trimmed(in[first]);
    std::size_t last = first;
    for (std::size_t i = first + 1; i < in.size(); ++i) {
      const std::string t = Trimmed(in[i]);
      if (t.empty() || t[0] == '*') continue;
      if (t[0] != '+') break;
      cardLines.push_back(i);
      joined += ' ' + t.substr(1);
      last = i;
    }
    // ngspice reads the card whole; each value must stand beside its parameter, where it is checked.
    const std::vector<Parameter> all = FileParameters(joined);
    std::string why;
    for (const Parameter& p : all)
      if (why.empty() && (p.valueEnd == std::string::npos || !PlainName(p.value)))
        why = std::string(p.name) + " must be a plain file name (no folder, no \"~\")";
    std::size_t inLines = 0;
    for (std::size_t i : cardLines) inLines += FileParameters(in[i]).size();
    if (why.empty() && inLines != all.size()) why = "a file parameter and its value must stand on one line";
    if (why.empty()) {
      first = last;
      continue;
    }
    for (std::size_t i : cardLines) in[i] = "* " + in[i];
    refused.push_back({last, "A numerical device's model names a file ngspice would read or write outside the run (" + why +
                                 "): the model was not given to ngspice"});
    first = last;
  }
  return refused;
}

}  // namespace sim
