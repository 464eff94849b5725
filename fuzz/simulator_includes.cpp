// The bridge's view of a netlist and the files it includes, against ngspice's own way of reading
// them. The input is a project (see simulator_project.h; "~" is its home folder). The netlist goes
// through the bridge's preparation and include copying; then the copy ngspice is handed is read by
// ngspice's rules, written here on their own (carriage returns dropped): any line whose first word begins ".control" or
// ".endc", or that begins "*#", is a command, and any line whose first word begins ".inc", or
// begins ".lib" and names a file and a section, is followed, relative names beside the file and
// then in the folder ngspice runs in. What ngspice would read must hold no command, and every file
// it would open must be one of the bridge's checked copies.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "simulator_project.h"
#include "simulator/commands.h"
#include "simulator/includes.h"
#include "simulator/ngspicetext.h"
#include "simulator/prepare.h"

namespace {

namespace fs = std::filesystem;

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// ngspice's test for a keyword: the line's start, case aside.
bool Prefix(const std::string& line, std::size_t at, const char* word) {
  return strncasecmp(line.c_str() + at, word, std::strlen(word)) == 0;
}

struct Reader {
  std::string run, cwd, home;
  std::set<std::string> seen;
  bool bridgeBlock = false;  // inside the block of the bridge's own commands
  bool bridgeFirst = false;  // the bridge's block is the copy's first line

  void ReadFile(const std::string& path, int depth) {
    if (depth > 200 || !seen.insert(path).second) return;
    // Only the bridge's copies may be opened.
    if (path.compare(0, run.size() + 1, run + "/") != 0) std::abort();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ReadLines(text.str(), fs::path(path).parent_path().string(), depth, false);
  }

  // The netlist's first line is its title, which ngspice takes for no command (but follows as an
  // include).
  void ReadLines(const std::string& text, const std::string& folder, int depth, bool title) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      // ngspice's reader drops every carriage return, wherever it stands, and its line ends at
      // the first NUL byte.
      std::string line;
      for (std::size_t i = start; i < end; ++i)
        if (text[i] != '\r') line += text[i];
      line = line.substr(0, line.find('\0'));
      start = end + 1;
      Line(line, folder, depth, title);
      title = false;
    }
  }

  // A code model's card given to ngspice names its data files by the plain names of the bridge's
  // copies, which ngspice finds beside the netlist copy in the run folder: the value of each file
  // parameter (its whole name, then blanks, "=" or ",") is one.
  void DataFiles(const std::string& line) {
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The card's type: its third word.
    std::size_t at = 0;
    for (int word = 0; word < 2; ++word) {
      while (at < lower.size() && !Space(lower[at]) && lower[at] != '(') ++at;
      while (at < lower.size() && Space(lower[at])) ++at;
    }
    std::size_t end = at;
    while (end < lower.size() && !Space(lower[end]) && lower[end] != '(') ++end;
    const std::string type = lower.substr(at, end - at);
    const std::string parameter = type == "filesource" || type == "table2d" || type == "table3d" ? "file"
                                  : type == "d_source"                                           ? "input_file"
                                  : type == "d_state"                                            ? "state_file"
                                                                                                 : "";
    if (parameter.empty()) return;
    auto nameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
    for (std::size_t p = lower.find(parameter, end); p != std::string::npos; p = lower.find(parameter, p + 1)) {
      const std::size_t after = p + parameter.size();
      if ((p > 0 && nameChar(lower[p - 1])) || (after < lower.size() && nameChar(lower[after]))) continue;
      std::size_t v = after;
      while (v < lower.size() && (Space(lower[v]) || lower[v] == '=' || lower[v] == ',')) ++v;
      std::string name;
      if (v < lower.size() && lower[v] == '"') {
        const std::size_t close = lower.find('"', v + 1);
        name = lower.substr(v + 1, close == std::string::npos ? std::string::npos : close - v - 1);
      } else {
        std::size_t e = v;
        while (e < lower.size() && !Space(lower[e]) && lower[e] != ')') ++e;
        name = lower.substr(v, e - v);
      }
      struct stat st;
      if (name.empty() || name.find('/') != std::string::npos || ::stat((run + "/" + name).c_str(), &st) != 0) std::abort();
    }
  }

  void Line(const std::string& line, const std::string& folder, int depth, bool title) {
    std::size_t i = 0;
    while (i < line.size() && Space(line[i])) ++i;
    // The bridge's own block: its commands are made of plain words only. (A title that reads
    // ".control" is a title, ngspice runs nothing of the lines after it, unless the bridge put its
    // block first: a netlist of no lines.)
    if (depth == 0 && (!title || bridgeFirst) && !bridgeBlock && line == ".control") {
      bridgeBlock = true;
      return;
    }
    if (bridgeBlock) {
      if (line == ".endc") {
        bridgeBlock = false;
        return;
      }
      // Nothing a shell or the command language would take as a substitution, a redirection, a
      // quote or a separator, but in the bridge's few fixed lines; and only the bridge's own words.
      static const std::string kPlotWrite = "/plot-{$vezezu_plot}.raw";
      if (line == "if length(frequency) > 0" || line == "echo vezeZu-plot $vezezu_plot") return;
      if (line.size() > kPlotWrite.size() && line.compare(line.size() - kPlotWrite.size(), kPlotWrite.size(), kPlotWrite) == 0) {
        const std::string folder = line.substr(0, line.size() - kPlotWrite.size());
        if (folder.rfind("write /", 0) != 0 || folder.find_first_of("${}`;|<>&") != std::string::npos) std::abort();
        return;
      }
      for (char c : line)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(" _.:+-=(),#[]/@*^$", c)) std::abort();
      if (line.find('$') != std::string::npos && line != "foreach vezezu_plot $plots" && line != "setplot $vezezu_plot")
        std::abort();
      static const std::set<std::string> kWords = {"save", "run", "setplot", "set", "fourier", "echo", "foreach", "if",
                                                   "unlet", "end", "write", "unset", "let", "op", "quit", "remzerovec"};
      if (!kWords.count(line.substr(0, line.find(' ')))) std::abort();
      return;
    }
    if (!title && (Prefix(line, i, ".control") || Prefix(line, i, ".endc") || Prefix(line, i, "*#"))) std::abort();
    if (!title && Prefix(line, i, ".model")) DataFiles(line);
    bool include = Prefix(line, i, ".inc"), library = Prefix(line, i, ".lib");
    if (!include && !library) return;
    while (i < line.size() && !Space(line[i])) ++i;
    while (i < line.size() && Space(line[i])) ++i;
    if (i >= line.size()) return;
    std::string name;
    std::size_t end;
    if (line[i] == '"' || line[i] == '\'') {
      end = line.find(line[i], i + 1);
      name = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      end = end == std::string::npos ? line.size() : end + 1;
    } else {
      end = i;
      while (end < line.size() && !Space(line[end])) ++end;
      name = line.substr(i, end - i);
    }
    if (library) {
      while (end < line.size() && Space(line[end])) ++end;
      if (end >= line.size()) return;  // a section of a library
    }
    for (char& c : name)
      if (c == '\\') c = '/';
    if (name.empty()) return;
    std::vector<std::string> candidates;
    if (name[0] == '~') candidates.push_back(home + name.substr(1));
    else if (name[0] == '/') candidates.push_back(name);
    else candidates = {folder + "/" + name, cwd + "/" + name};
    for (const std::string& c : candidates) {
      struct stat st;
      if (::stat(c.c_str(), &st) == 0) {
        ReadFile(fs::weakly_canonical(c).string(), depth + 1);
        return;
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const fs::path root = fs::path(fuzz::ScratchFolder()) / "project-run";
  std::error_code ignored;
  fs::remove_all(root, ignored);
  const fs::path home = root / "home", project = home / "project", run = root / "tmp" / "run";
  fs::create_directories(project);
  fs::create_directories(run);
  ::setenv("HOME", home.c_str(), 1);
  const std::string netlist = fuzz::WriteProject(text, project, home);
  const std::vector<std::string> lines = sim::NgspiceLines(netlist);
  sim::PreparedNetlist prepared = sim::PrepareNetlist(lines);
  sim::CopyCheckedIncludes(&prepared.lines, project.string(), run.string(), {}, &prepared.notices);
  for (const sim::Notice& n : prepared.notices)
    if (n.line < 0 || n.line > static_cast<int>(lines.size())) std::abort();
  const std::string copy = sim::NetlistCopy(prepared, {(run / "bias.raw").string(), run.string()});
  Reader reader{fs::canonical(run).string(), project.string(), home.string(), {}};
  reader.bridgeFirst = std::min(prepared.commandsAt, prepared.lines.size()) == 0;
  reader.ReadLines(copy, reader.run, 0, true);
  fuzz::EndInput();
  return 0;
}
