#include "simulator/devicefiles.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace sim {
namespace {

// The file parameters of the numerical devices' models, each on its card: "rootfile" (output),
// "ic.file" (options) and "infile" (doping). ngspice takes any prefix that names one parameter of
// the card ("ro", "i"); the prefixes of these names are taken wherever they stand in such a model,
// so that no card or reading of which prefix is unique lets one through.
const char* const kModelParameters[] = {"rootfile", "ic.file", "infile"};
// On the device line ngspice takes the whole name only ("ic.fil" is an error there).
const char* const kDeviceParameters[] = {"ic.file"};
// The model types of ngspice's numerical devices.
const char* const kNumericalModels[] = {"numd", "numd2", "nbjt", "nbjt2", "numos"};

// The code models whose parameter names a data file they read.
struct CodeModelFile {
  const char* type;
  const char* parameter;
  const char* fallback;  // the file the model reads when its card names none
};
const CodeModelFile kCodeModelFiles[] = {{"filesource", "file", "filesource.txt"},
                                         {"table2d", "file", "2D-table-model.txt"},
                                         {"table3d", "file", "3D-table-model.txt"},
                                         {"d_source", "input_file", "source.txt"},
                                         {"d_state", "state_file", "state.txt"}};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r'; }

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A file name of the folder ngspice runs in: letters, digits and "._-" only, and
// neither "." nor "..".
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("._-", c)) return false;
  return true;
}

// How a parameter word is matched against the names.
enum class Match { kWhole, kPrefix };

// The name word names, or null.
const char* Matching(const std::string& word, const char* const* names, std::size_t count, Match match) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t n = std::strlen(names[k]);
    if (match == Match::kWhole ? word.size() == n && strncasecmp(word.c_str(), names[k], n) == 0
                               : !word.empty() && word.size() <= n && strncasecmp(word.c_str(), names[k], word.size()) == 0)
      return names[k];
  }
  return nullptr;
}

// A file parameter in a text: where its value begins and ends, and the value (without quotes and
// the parentheses around it).
struct Parameter {
  const char* name;
  std::size_t valueStart;
  std::size_t valueEnd;  // npos: the line ends before a value
  std::string value;
};

// Every file parameter word of the text: its name and, when the text holds it, its value. ngspice
// takes blanks, "=" and "," between a parameter and its value.
std::vector<Parameter> FileParameters(const std::string& text, const char* const* names, std::size_t count, Match match) {
  std::vector<Parameter> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!NameChar(text[i]) || (i > 0 && NameChar(text[i - 1]))) continue;
    std::size_t end = i;
    while (end < text.size() && NameChar(text[end])) ++end;
    const char* name = Matching(text.substr(i, end - i), names, count, match);
    if (!name) {
      i = end - 1;
      continue;
    }
    std::size_t at = end;
    while (at < text.size() && (Blank(text[at]) || text[at] == '=' || text[at] == ',')) ++at;
    Parameter p{name, at, std::string::npos, std::string()};
    std::size_t next = end;  // where the next parameter may begin
    if (at < text.size()) {
      std::size_t valueEnd = at;
      while (valueEnd < text.size() && !Blank(text[valueEnd])) ++valueEnd;
      p.valueEnd = valueEnd;
      std::string value = text.substr(at, valueEnd - at);
      while (!value.empty() && value.back() == ')') value.pop_back();
      while (!value.empty() && value.front() == '(') value.erase(0, 1);
      if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
      p.value = value;
      // The value is no parameter word ("rootfile=r"); a quoted one ends at its quote, whatever follows.
      const std::size_t close = text[at] == '"' ? text.find('"', at + 1) : std::string::npos;
      next = close != std::string::npos && close < valueEnd ? close + 1 : valueEnd;
    }
    found.push_back(p);
    i = next - 1;
  }
  return found;
}

std::string Trimmed(const std::string& line) {
  std::size_t a = 0;
  while (a < line.size() && Blank(line[a])) ++a;
  return line.substr(a);
}

// One card: its first line, its "+" lines and the comments between them.
struct Card {
  std::vector<std::size_t> lines;
  std::string joined;
  std::size_t last;
};

Card CardAt(const std::vector<std::string>& in, std::size_t first) {
  Card card{{first}, Trimmed(in[first]), first};
  for (std::size_t i = first + 1; i < in.size(); ++i) {
    const std::string t = Trimmed(in[i]);
    if (t.empty() || t[0] == '*') continue;
    if (t[0] != '+') break;
    card.lines.push_back(i);
    card.joined += ' ' + t.substr(1);
    card.last = i;
  }
  return card;
}

// The type of a .model card ("numd" of ".model m NUMD(level=1"), lower case.
std::string ModelType(const std::string& joined) {
  std::size_t i = 0;
  for (int word = 0; word < 2; ++word) {
    while (i < joined.size() && !Blank(joined[i]) && joined[i] != '(') ++i;
    while (i < joined.size() && Blank(joined[i])) ++i;
  }
  std::size_t end = i;
  while (end < joined.size() && !Blank(joined[end]) && joined[end] != '(') ++end;
  return Lower(joined.substr(i, end - i));
}

bool IsModelCard(const std::string& trimmed) { return strncasecmp(trimmed.c_str(), ".model", 6) == 0; }

}  // namespace

std::vector<DeviceFileRefusal> RefuseDeviceFilesOutsideTheRun(std::vector<std::string>* lines, std::size_t firstCard) {
  std::vector<DeviceFileRefusal> refused;
  std::vector<std::string>& in = *lines;
  for (std::size_t first = firstCard; first < in.size(); ++first) {
    const std::string trimmed = Trimmed(in[first]);
    const bool model = IsModelCard(trimmed);
    // A device line: ngspice reads a numerical device's "ic.file" there too.
    const bool device = !trimmed.empty() && std::isalpha(static_cast<unsigned char>(trimmed[0]));
    if (!model && !device) continue;
    const Card card = CardAt(in, first);
    const char* const* names = kDeviceParameters;
    std::size_t count = std::size(kDeviceParameters);
    Match match = Match::kWhole;
    if (model) {
      names = kModelParameters;
      count = std::size(kModelParameters);
      const std::string type = ModelType(card.joined);
      bool numerical = false;
      for (const char* t : kNumericalModels) numerical = numerical || type == t;
      // Other models have none of these parameters: the whole names are looked for all the same.
      match = numerical ? Match::kPrefix : Match::kWhole;
    }
    // ngspice reads the card whole; each value must stand beside its parameter, where it is checked.
    const std::vector<Parameter> all = FileParameters(card.joined, names, count, match);
    std::string why;
    for (const Parameter& p : all)
      if (why.empty() && (p.valueEnd == std::string::npos || !PlainName(p.value)))
        why = std::string(p.name) + " must be a plain file name (no folder, no \"~\")";
    std::size_t inLines = 0;
    for (std::size_t i : card.lines) inLines += FileParameters(Trimmed(in[i]), names, count, match).size();
    if (why.empty() && inLines != all.size()) why = "a file parameter and its value must stand on one line";
    if (why.empty()) {
      first = card.last;
      continue;
    }
    for (std::size_t i : card.lines) in[i] = "* " + in[i];
    refused.push_back({card.last, std::string(model ? "A numerical device's model" : "A numerical device") +
                                      " names a file ngspice would read or write outside the run (" + why +
                                      "): " + (model ? "the model" : "the device") + " was not given to ngspice"});
    first = card.last;
  }
  return refused;
}

std::vector<DataFileReference> FindCodeModelFiles(const std::vector<std::string>& lines, std::size_t firstCard) {
  std::vector<DataFileReference> found;
  for (std::size_t first = firstCard; first < lines.size(); ++first) {
    if (!IsModelCard(Trimmed(lines[first]))) continue;
    const Card card = CardAt(lines, first);
    const std::string type = ModelType(card.joined);
    const char* parameter = nullptr;
    const char* fallback = nullptr;
    for (const CodeModelFile& f : kCodeModelFiles)
      if (type == f.type) {
        parameter = f.parameter;
        fallback = f.fallback;
      }
    if (!parameter) {
      first = card.last;
      continue;
    }
    // The model's name, for the listing.
    std::size_t nameStart = card.joined.find_first_of(" \t");
    nameStart = nameStart == std::string::npos ? card.joined.size() : card.joined.find_first_not_of(" \t", nameStart);
    if (nameStart == std::string::npos) nameStart = card.joined.size();
    std::size_t nameEnd = nameStart;
    while (nameEnd < card.joined.size() && !Blank(card.joined[nameEnd]) && card.joined[nameEnd] != '(') ++nameEnd;
    const std::string what = "the " + std::string(parameter) + " parameter of the " + type + " model " +
                             Lower(card.joined.substr(nameStart, nameEnd - nameStart));
    const char* const names[] = {parameter};
    std::size_t inLines = 0;
    for (std::size_t i : card.lines) {
      const std::string& line = lines[i];
      for (const Parameter& p : FileParameters(line, names, 1, Match::kWhole)) {
        ++inLines;
        DataFileReference ref;
        ref.first = first;
        ref.last = card.last;
        ref.line = i;
        ref.what = what;
        if (p.valueEnd == std::string::npos) {
          ref.problem = "its value must stand on the line of the parameter";
          found.push_back(ref);
          continue;
        }
        ref.valueStart = p.valueStart;
        if (line[p.valueStart] == '"') {
          // ngspice reads what the quotes hold as it is, but in lower case.
          const std::size_t close = line.find('"', p.valueStart + 1);
          if (close == std::string::npos) {
            ref.problem = "its quotes are not closed";
          } else {
            ref.valueEnd = close + 1;
            ref.name = Lower(line.substr(p.valueStart + 1, close - p.valueStart - 1));
          }
        } else {
          // A word of a path alone: ngspice splits others ("~/x" is "~"), a list ("[") is no file.
          std::size_t end = p.valueStart;
          while (end < line.size() && !Blank(line[end]) && line[end] != ')') ++end;
          ref.valueEnd = end;
          ref.name = Lower(line.substr(p.valueStart, end - p.valueStart));
          for (char c : ref.name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("._-/", c))
              ref.problem = "a file name with other characters than letters, digits and \"._-/\" must be in double quotes";
        }
        if (ref.problem.empty() && ref.name.empty()) ref.problem = "it names no file";
        found.push_back(ref);
      }
    }
    if (inLines == 0 && FileParameters(card.joined, names, 1, Match::kWhole).empty()) {
      // No file named: the default one, whose parameter goes before the card's closing parenthesis.
      DataFileReference ref;
      ref.first = first;
      ref.last = ref.line = card.last;
      ref.what = what;
      ref.absent = true;
      ref.parameter = parameter;
      ref.name = fallback;
      const std::string& line = lines[card.last];
      const std::size_t close = line.rfind(')');
      ref.valueStart = ref.valueEnd = card.joined.find('(') != std::string::npos && close != std::string::npos ? close : line.size();
      found.push_back(ref);
    } else if (FileParameters(card.joined, names, 1, Match::kWhole).size() != inLines) {
      // The parameter split from its value by a line end: reported where the card ends.
      DataFileReference ref;
      ref.first = first;
      ref.last = ref.line = card.last;
      ref.what = what;
      ref.problem = "a file parameter and its value must stand on one line";
      found.push_back(ref);
    }
    first = card.last;
  }
  return found;
}

}  // namespace sim
