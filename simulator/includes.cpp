#include "simulator/includes.h"

#include <fstream>
#include <set>

#include "simulator/text.h"

namespace sim {
namespace {

const int kMaxDepth = 16;  // ngspice itself refuses includes nested deeper than a few levels

// The file an include card names, or empty when the line is no include card. A .LIB card with one
// word inside a library opens a section and names no file.
std::string IncludedName(const std::string& line, bool topLevel) {
  std::string text = Trim(line);
  std::size_t keyEnd = text.find_first_of(" \t");
  if (keyEnd == std::string::npos) return {};
  std::string key = Upper(text.substr(0, keyEnd));
  if (key != ".INCLUDE" && key != ".INC" && key != ".LIB") return {};
  std::string rest = Trim(text.substr(keyEnd));
  if (rest.empty()) return {};
  std::string name;
  std::size_t end;
  if (rest[0] == '"' || rest[0] == '\'') {
    end = rest.find(rest[0], 1);
    if (end == std::string::npos) return {};
    name = rest.substr(1, end - 1);
    ++end;
  } else {
    end = rest.find_first_of(" \t");
    name = rest.substr(0, end);
  }
  if (key == ".LIB" && !topLevel && Trim(end == std::string::npos ? std::string() : rest.substr(end)).empty()) return {};
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The paths ngspice may open for name, named in a file of folder `near`.
std::vector<std::string> Candidates(const std::string& name, const std::string& near, const std::string& folder) {
  if (name.empty()) return {};
  if (name[0] == '/') return {name};
  std::vector<std::string> paths = {near + "/" + name};
  if (folder != near) paths.push_back(folder + "/" + name);
  return paths;
}

class Scanner {
 public:
  explicit Scanner(const std::string& folder) : folder_(folder) {}

  // True when the file, or a file it includes, holds a .CONTROL block.
  bool HoldsCommands(const std::string& path, int depth) {
    if (depth > kMaxDepth) return false;
    if (!seen_.insert(path).second) return verdict_.count(path) > 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;  // ngspice reports a file it cannot read
    std::string line;
    bool found = false;
    while (!found && std::getline(in, line)) {
      std::string text = Trim(line);
      std::string first = Upper(text.substr(0, text.find_first_of(" \t")));
      if (first == ".CONTROL" || first == ".ENDC") {
        found = true;
        break;
      }
      for (const std::string& p : Candidates(IncludedName(text, false), FolderOf(path), folder_))
        if (HoldsCommands(p, depth + 1)) found = true;
    }
    if (found) verdict_.insert(path);
    return found;
  }

 private:
  std::string folder_;
  std::set<std::string> seen_;
  std::set<std::string> verdict_;
};

}  // namespace

void DropIncludesWithCommands(std::vector<std::string>* lines, const std::string& folder, std::vector<Notice>* notices) {
  Scanner scanner(folder);
  for (std::size_t n = 1; n < lines->size(); ++n) {
    std::string& line = (*lines)[n];
    std::string name = IncludedName(line, true);
    for (const std::string& p : Candidates(name, folder, folder)) {
      if (!scanner.HoldsCommands(p, 0)) continue;
      notices->push_back({static_cast<int>(n) + 1, true,
                          "The file " + name + " holds a .CONTROL block (ngspice commands): it was not given to ngspice"});
      line = "* " + line;
      break;
    }
  }
}

}  // namespace sim
