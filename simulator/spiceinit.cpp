#include "simulator/spiceinit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "simulator/text.h"
#include "simulator/userfile.h"

namespace sim {
namespace {

// A start-up file is a few lines of settings: a larger one is no such file.
constexpr std::uint64_t kMostBytes = 64 * 1024;

// The variables taken, each with what its value may be. None names a file, a folder or a program,
// none changes what ngspice writes or where.
enum class Value { kNone, kLetters, kDigits };
struct Variable {
  const char* name;
  Value value;
};
constexpr Variable kVariables[] = {
    {"ngbehavior", Value::kLetters},   // the compatibility mode models of other simulators need
    {"num_threads", Value::kDigits},   // threads of the device evaluation
    {"rndseed", Value::kDigits},       // the seed of the random functions
    {"ng_nomodcheck", Value::kNone},   // no model parameter checks
    {"skywaterpdk", Value::kNone},     // a faster reading of that process kit's libraries
    {"auto_bridge", Value::kDigits},   // bridges between digital and analog nodes made by ngspice
};

bool Only(const std::string& text, int (*test)(int), std::size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text)
    if (!test(static_cast<unsigned char>(c))) return false;
  return true;
}

// One "name", "name=value" of a set line as ngspice's "-D" takes it; false when it is not taken.
bool Setting(const std::string& word, std::string* setting) {
  std::size_t equals = word.find('=');
  std::string name = word.substr(0, equals);
  std::string value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
  // A quoted value is the same value to the command language.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  for (const Variable& v : kVariables) {
    if (name != v.name) continue;
    bool plain = false;
    switch (v.value) {
      case Value::kNone: plain = equals == std::string::npos; break;
      case Value::kLetters: plain = Only(value, std::isalpha, 32); break;
      case Value::kDigits: plain = Only(value, std::isdigit, 9); break;
    }
    if (!plain) return false;
    *setting = equals == std::string::npos ? name : name + "=" + value;
    return true;
  }
  return false;
}

// The settings of one line "set a=1 b = 2": false when any word is not taken.
bool SetLine(const std::string& line, std::vector<std::string>* settings) {
  // "name = value" is "name=value" to the command language.
  std::string joined;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '=') {
      while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t')) joined.pop_back();
      joined += '=';
      while (i + 1 < line.size() && (line[i + 1] == ' ' || line[i + 1] == '\t')) ++i;
    } else {
      joined += line[i];
    }
  }
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < joined.size()) {
    while (i < joined.size() && (joined[i] == ' ' || joined[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < joined.size() && joined[i] != ' ' && joined[i] != '\t') ++i;
    if (i > start) words.push_back(joined.substr(start, i - start));
  }
  if (words.size() < 2 || words[0] != "set") return false;
  std::vector<std::string> taken;
  for (std::size_t w = 1; w < words.size(); ++w) {
    std::string setting;
    if (!Setting(words[w], &setting)) return false;
    taken.push_back(setting);
  }
  settings->insert(settings->end(), taken.begin(), taken.end());
  return true;
}

std::string Numbers(const std::vector<std::size_t>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += i + 1 == lines.size() ? " and " : ", ";
    text += std::to_string(lines[i]);
  }
  return text;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

SpiceInit ParseSpiceInit(const std::string& text, const std::string& path) {
  SpiceInit init;
  init.path = path;
  std::vector<std::size_t> left;
  std::size_t number = 0, start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    // ngspice drops every carriage return before it reads a line.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '*') continue;
    if (!SetLine(trimmed, &init.settings)) left.push_back(number);
  }
  if (!left.empty())
    init.notices.push_back(
        {0, false, std::string(left.size() == 1 ? "Line " : "Lines ") + Numbers(left) + " of the ngspice settings file " +
                       path + (left.size() == 1 ? " was" : " were") +
                       " left out: only a set of how ngspice reads or simulates a netlist is taken from it (ngbehavior, "
                       "num_threads, rndseed, ng_nomodcheck, skywaterpdk, auto_bridge)"});
  // A variable set twice keeps its last value; ngspice's "-D" takes each once.
  std::vector<std::string> last;
  for (std::size_t i = init.settings.size(); i-- > 0;) {
    std::string name = init.settings[i].substr(0, init.settings[i].find('='));
    bool later = std::any_of(last.begin(), last.end(),
                             [&](const std::string& s) { return s.substr(0, s.find('=')) == name; });
    if (!later) last.insert(last.begin(), init.settings[i]);
  }
  init.settings.clear();
  for (const std::string& s : last) {
    if (s.rfind("num_threads=", 0) == 0) init.threads = std::atoi(s.c_str() + 12);
    else init.settings.push_back(s);
  }
  return init;
}

PsMode PsModeOf(const std::vector<std::string>& settings) {
  PsMode mode;
  for (const std::string& s : settings) {
    if (s.rfind("ngbehavior=", 0) != 0) continue;
    const std::string value = s.substr(11);
    // As ngspice reads the value: every mode whose letters it holds; Spectre's turns ps off.
    mode.includedFiles = value.find("ps") != std::string::npos && value.find("spe") == std::string::npos;
    mode.netlist = mode.includedFiles && value.find('a') != std::string::npos;
  }
  return mode;
}

SpiceInit ReadSpiceInit(const std::string& folder, const std::string& home) {
  std::vector<std::string> candidates;
  if (const char* dir = std::getenv("SPICE_USERINIT_DIR"); dir && *dir) candidates.push_back(std::string(dir) + "/.spiceinit");
  candidates.push_back(folder + "/.spiceinit");
  std::string userHome = home;
  if (userHome.empty())
    if (const char* h = std::getenv("HOME")) userHome = h;
  if (!userHome.empty()) candidates.push_back(userHome + "/.spiceinit");
  for (const std::string& path : candidates) {
    if (!Exists(path)) continue;
    std::string text, error;
    if (!ReadUserFile(path, kMostBytes, &text, &error)) {
      SpiceInit init;
      init.path = path;
      init.notices.push_back({0, false, "The ngspice settings file " + path + " was not read: " +
                                            (error.rfind("is ", 0) == 0 ? "it " : "") + error});
      return init;
    }
    return ParseSpiceInit(text, path);
  }
  return SpiceInit();
}

}  // namespace sim
