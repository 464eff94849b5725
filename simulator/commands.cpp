#include "simulator/commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "simulator/dialect.h"
#include "simulator/text.h"

namespace sim {
namespace {

// The plot an analysis leaves in a fresh ngspice: the first of its kind.
const char* PlotOf(const std::string& analysis) {
  if (analysis == "TRAN") return "tran1";
  if (analysis == "AC") return "ac1";
  if (analysis == "DC") return "dc1";
  return "noise1";
}

// The command with the vectors as its words, over commands of bounded length; first begins the
// first of them, command the others.
void Spread(const std::string& command, const std::string& first, const std::vector<std::string>& vectors,
            std::vector<std::string>* commands) {
  if (vectors.empty()) return;
  std::string line = first;
  for (const std::string& v : vectors) {
    if (line.size() > 200) {
      commands->push_back(line);
      line = command;
    }
    line += " " + v;
  }
  commands->push_back(line);
}

// The device values ("@m1[vbs]") the .PRINT cards name: ngspice keeps a device's value at each
// point only when it is saved, and an unsaved one in an expression after the run is the device's
// last value alone, which no table may show for every row.
std::vector<std::string> PrintedDeviceVectors(const PreparedNetlist& netlist) {
  std::vector<std::string> vectors;
  for (const PrintRequest& request : netlist.prints)
    for (const std::string& item : request.items) {
      if (!PlainExpression(item)) continue;
      for (std::size_t at = item.find('@'); at != std::string::npos; at = item.find('@', at + 1)) {
        std::size_t close = item.find(']', at);
        std::size_t open = item.find('[', at);
        if (close == std::string::npos || open == std::string::npos || open > close) continue;
        std::string vector = Lower(item.substr(at, close - at + 1));
        bool plain = open > at + 1 && close > open + 1;
        for (std::size_t i = 1; i + 1 < vector.size() && plain; ++i)
          plain = i == open - at || std::isalnum(static_cast<unsigned char>(vector[i])) || std::strchr("_.:#", vector[i]);
        if (plain && std::find(vectors.begin(), vectors.end(), vector) == vectors.end() &&
            std::find(netlist.addedVectors.begin(), netlist.addedVectors.end(), vector) == netlist.addedVectors.end())
          vectors.push_back(vector);
      }
    }
  return vectors;
}

}  // namespace

const char* const kResultsMark = "vezeZu-results";
const char* const kBiasMark = "vezeZu-bias";

std::string PlotsFile(const std::string& folder) { return folder + "/plots.raw"; }

std::string PrintColumnFile(const std::string& folder, std::size_t request, std::size_t item) {
  return folder + "/print-" + std::to_string(request) + "-" + std::to_string(item) + ".raw";
}

bool PlainExpression(const std::string& item) {
  if (item.empty() || item.size() > 400) return false;
  for (std::size_t i = 0; i < item.size(); ++i) {
    char c = item[i];
    bool ok = std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_.:@[]()+-*/^, ", c) != nullptr ||
              // a branch current "vin#branch": never at a word's start, where it opens a comment
              (c == '#' && i > 0 && item[i - 1] != ' ');
    if (!ok || c == '\0') return false;
  }
  return true;
}

namespace {

// A word the command language takes as a vector name and nothing else: letters, digits and the
// characters of ngspice's node, branch and device names.
bool VectorWord(const std::string& word) {
  if (word.empty() || word.size() > 200 || word[0] == '#') return false;
  for (char c : word)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("_.:#@[]", c)) return false;
  return true;
}

// The vectors a card's text may name, over-counted rather than missed (ngspice passes over a saved
// name that is no vector without a word): V(..) and I(..) in any of their forms (VDB(a,b) names
// v(a) and v(b)), device values, branches and every other bare word that is no number. Sets
// *everything when the text needs what no list can name: a par() expression (ngspice turns it into
// a source of its own) or the word ALL.
void NamedVectors(const std::string& text, std::vector<std::string>* vectors, bool* everything) {
  auto add = [vectors](const std::string& v) {
    if (std::find(vectors->begin(), vectors->end(), v) == vectors->end()) vectors->push_back(v);
  };
  const std::string lower = Lower(text);
  auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_.:#@[]", c); };
  for (std::size_t i = 0; i < lower.size();) {
    if (!wordChar(lower[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < lower.size() && wordChar(lower[end])) ++end;
    std::string word = lower.substr(i, end - i);
    std::size_t after = end;
    while (after < lower.size() && lower[after] == ' ') ++after;
    if (after < lower.size() && lower[after] == '(') {
      if (word == "par") *everything = true;
      static const char* const kVoltage[] = {"v", "vm", "vdb", "vp", "vr", "vi"};
      static const char* const kCurrent[] = {"i", "im", "idb", "ip", "ir", "ii"};
      bool voltage = std::find_if(std::begin(kVoltage), std::end(kVoltage), [&](const char* f) { return word == f; }) !=
                     std::end(kVoltage);
      bool current = std::find_if(std::begin(kCurrent), std::end(kCurrent), [&](const char* f) { return word == f; }) !=
                     std::end(kCurrent);
      std::size_t close = lower.find(')', after);
      if ((voltage || current) && close != std::string::npos) {
        std::string inside = lower.substr(after + 1, close - after - 1);
        for (std::size_t from = 0; from <= inside.size();) {
          std::size_t comma = inside.find(',', from);
          std::string node = Trim(inside.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
          if (VectorWord(node) && node != "0") add(std::string(voltage ? "v(" : "i(") + node + ")");
          if (comma == std::string::npos) break;
          from = comma + 1;
        }
        i = close + 1;
        continue;
      }
      i = after + 1;  // a function: its arguments are read as words of their own
      continue;
    }
    if (word == "all") *everything = true;
    bool number = std::isdigit(static_cast<unsigned char>(word[0])) ||
                  (word[0] == '.' && word.size() > 1 && std::isdigit(static_cast<unsigned char>(word[1])));
    if (!number && VectorWord(word)) add(word);
    i = end;
  }
}

// The voltage of a node of the top-level circuit ("v(n1)"), empty when the netlist has none that
// the command language takes as a name.
std::string AnyNode(const PreparedNetlist& netlist) {
  for (const BiasDevice& d : netlist.devices)
    for (const std::string& n : d.nodes)
      if (n != "0" && VectorWord(n)) return "v(" + n + ")";
  int depth = 0;
  for (const std::string& line : netlist.circuit) {
    std::istringstream words(Lower(Trim(line)));
    std::string name, a, b;
    if (!(words >> name)) continue;
    if (StartsWith(name, ".subckt")) ++depth;
    if (StartsWith(name, ".ends") && depth > 0) --depth;
    if (depth > 0 || !std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == 'k') continue;
    words >> a >> b;
    for (const std::string& n : {a, b})
      if (!n.empty() && n != "0" && VectorWord(n)) return "v(" + n + ")";
  }
  return std::string();
}

// The text of the card whose last line is last (1-based) in the copy's lines: that line and the
// continuation lines before it.
std::string CardText(const std::vector<std::string>& lines, int last) {
  if (last < 1 || static_cast<std::size_t>(last) > lines.size()) return std::string();
  std::size_t first = static_cast<std::size_t>(last) - 1;
  while (first > 0 && StartsWith(Trim(lines[first]), "+")) --first;
  std::string text;
  for (std::size_t i = first; i < static_cast<std::size_t>(last); ++i) text += Trim(lines[i]).substr(StartsWith(Trim(lines[i]), "+") ? 1 : 0) + " ";
  return text;
}

// The lines of the copy with commands put in before the end.
std::string CopyWith(const PreparedNetlist& netlist, const std::vector<std::string>& commands) {
  std::vector<std::string> lines = netlist.lines;
  // ngspice reads the rest of a longer first line as a line of its own, which nobody checked.
  if (!lines.empty() && lines[0].size() > kTitleBytes) lines[0].resize(kTitleBytes);
  TranslatePassiveModels(&lines);
  std::size_t at = std::min(netlist.commandsAt, lines.size());
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), commands.begin(), commands.end());
  std::string copy;
  for (const std::string& l : lines) copy += l + "\n";
  return copy;
}

}  // namespace

bool WantsCards(const PreparedNetlist& netlist) {
  return !netlist.prints.empty() || !netlist.measurements.empty() || !netlist.fourier.empty();
}

std::vector<std::string> CardVectors(const PreparedNetlist& netlist) {
  std::vector<std::string> vectors;
  bool everything = false;
  for (const PrintRequest& request : netlist.prints)
    for (const std::string& item : request.items)
      if (PlainExpression(item)) NamedVectors(item, &vectors, &everything);
  for (const std::string& command : netlist.fourier)
    if (StartsWith(command, "fourier ")) NamedVectors(command.substr(command.find(' ', 8) + 1), &vectors, &everything);
  for (const MeasureCard& m : netlist.measurements) {
    std::string text = CardText(netlist.lines, m.line);
    // The card's kind, analysis and name are no vectors.
    std::istringstream words(text);
    std::string skip;
    for (int i = 0; i < 3 && words >> skip;) ++i;
    std::string rest;
    std::getline(words, rest, '\0');
    NamedVectors(rest, &vectors, &everything);
  }
  // An analysis other than these saves, under a list, only what the list names of its own outputs
  // (a noise analysis with none of them does not run at all): its run keeps everything.
  for (const std::string& line : netlist.circuit) {
    std::string card = Lower(Trim(line));
    if (!StartsWith(card, ".")) continue;
    std::string key = card.substr(0, card.find_first_of(" \t"));
    if (key == ".noise" || key == ".pz" || key == ".sens" || key == ".tf" || key == ".pss" || key == ".sp" ||
        key == ".disto")
      everything = true;
  }
  if (everything) return {"all"};
  // ngspice does not run an analysis that would save no vector at all (the cards may name none
  // that is one): a node of the circuit is saved besides.
  std::string node = AnyNode(netlist);
  if (!node.empty() && std::find(vectors.begin(), vectors.end(), node) == vectors.end()) vectors.push_back(node);
  return vectors;
}

std::vector<std::string> BridgeCommands(const PreparedNetlist& netlist, const CommandFiles& files) {
  std::vector<std::string> c = {".control"};
  // Only what the cards need is kept: ngspice keeps each vector it saves for the whole run, and
  // the waveforms come from a run of their own. Without a .SAVE list an empty list would save
  // everything; a name that is no vector ngspice passes over.
  std::vector<std::string> saved = CardVectors(netlist), printed = PrintedDeviceVectors(netlist);
  for (const std::string& v : printed)
    if (std::find(saved.begin(), saved.end(), v) == saved.end()) saved.push_back(v);
  if (saved.empty()) saved.push_back("time");
  Spread("save", "save", saved, &c);
  // ngspice reads the number of threads as a number when an analysis sets the circuit up: a "set"
  // before the run is what a start-up file's line does (on its command line it is a text, which
  // it ignores).
  if (netlist.threads >= 0) c.push_back("set num_threads=" + std::to_string(netlist.threads));
  c.push_back("run");
  if (!netlist.fourier.empty()) {
    c.push_back("setplot tran1");
    c.insert(c.end(), netlist.fourier.begin(), netlist.fourier.end());
  }
  c.push_back("echo " + std::string(kResultsMark));
  c.push_back("set filetype=binary");
  for (std::size_t r = 0; r < netlist.prints.size(); ++r) {
    const PrintRequest& request = netlist.prints[r];
    c.push_back(std::string("setplot ") + PlotOf(request.analysis));
    for (std::size_t i = 0; i < request.items.size(); ++i) {
      if (!PlainExpression(request.items[i])) continue;
      std::string name = "vezezu_p" + std::to_string(r) + "_" + std::to_string(i);
      c.push_back("let " + name + " = " + request.items[i]);
      c.push_back("write " + PrintColumnFile(files.folder, r, i) + " " + name);
    }
  }
  c.insert(c.end(), {"quit", ".endc"});
  return c;
}

std::string NetlistCopy(const PreparedNetlist& netlist, const CommandFiles& files) {
  return CopyWith(netlist, BridgeCommands(netlist, files));
}

std::vector<std::string> BiasCommands(const PreparedNetlist& netlist, const CommandFiles& files) {
  // Every node for the bias file, whatever the user's .SAVE list, and the devices' currents and
  // powers; no analysis of the user's runs here.
  std::vector<std::string> c = {".control"};
  Spread("save", "save all", netlist.addedVectors, &c);
  c.insert(c.end(), {std::string("echo ") + kBiasMark, "op", "remzerovec", "set filetype=binary", "write " + files.bias,
                     "quit", ".endc"});
  return c;
}

std::string BiasCopy(const PreparedNetlist& netlist, const CommandFiles& files) {
  return CopyWith(netlist, BiasCommands(netlist, files));
}

std::vector<std::string> SaveCards(const PreparedNetlist& netlist) {
  // The devices' currents for the probe (their powers are the bias file's only, and would cost the
  // run as much again), and the device values the .PRINT cards name (as plain ngspice saves what
  // its cards name); without a .SAVE list every node and branch too.
  std::vector<std::string> saved, printed = PrintedDeviceVectors(netlist), cards;
  for (const std::string& v : netlist.addedVectors)
    if (v.find("[p]") == std::string::npos) saved.push_back(v);
  saved.insert(saved.end(), printed.begin(), printed.end());
  if (saved.empty()) return cards;
  Spread(".save", netlist.limitedSave ? ".save" : ".save all", saved, &cards);
  return cards;
}

std::string MainCopy(const PreparedNetlist& netlist) {
  std::vector<std::string> cards = SaveCards(netlist);
  // The threads of the start-up file: a batch run carries out a control section before it runs the
  // analyses, so a "set" there is read when the circuit is set up, and nothing else is commanded.
  if (netlist.threads >= 0)
    cards.insert(cards.end(), {".control", "set num_threads=" + std::to_string(netlist.threads), ".endc"});
  return CopyWith(netlist, cards);
}

}  // namespace sim
