#include "simulator/commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>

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
const char* const kPlotMark = "vezeZu-plot";
const char* const kBiasMark = "vezeZu-bias";

std::string PlotFile(const std::string& folder, const std::string& plot) { return folder + "/plot-" + plot + ".raw"; }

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

std::vector<std::string> BridgeCommands(const PreparedNetlist& netlist, const CommandFiles& files) {
  std::vector<std::string> c = {".control"};
  // Without a .SAVE list ngspice saves every node and branch: "all" keeps it so.
  std::vector<std::string> saved = netlist.addedVectors, printed = PrintedDeviceVectors(netlist);
  saved.insert(saved.end(), printed.begin(), printed.end());
  Spread("save", netlist.limitedSave ? "save" : "save all", saved, &c);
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
  // Every plot the analyses made, each into a file of its own named by the plot (a confined ngspice
  // may not append to a file), their order said after the mark; the constants' plot is told apart
  // by its name. The device vectors saved for the bias are empty in a small-signal plot (its scale
  // is the frequency), and write refuses a plot holding an empty vector.
  // The files are read as binary raw files, whatever ".options filetype" the netlist sets: the
  // format of a written file changes none of the results.
  c.push_back("set filetype=binary");
  c.insert(c.end(), {"foreach vezezu_plot $plots", "setplot $vezezu_plot"});
  if (!netlist.addedVectors.empty()) {
    c.push_back("if length(frequency) > 0");
    Spread("unlet", "unlet", netlist.addedVectors, &c);
    c.push_back("end");
  }
  // A vector ngspice could not save (a device parameter the device lacks) is empty, and write
  // refuses a plot that holds one: those go, the plot is kept.
  c.insert(c.end(), {"remzerovec", std::string("echo ") + kPlotMark + " $vezezu_plot",
                     "write " + files.folder + "/plot-{$vezezu_plot}.raw", "end"});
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
  if (netlist.wantsBias) {
    // Every node for the bias file, whatever the user's .SAVE list: the user's analyses have run
    // and are written, so this touches none of their results.
    if (netlist.limitedSave) c.push_back("save all");
    c.insert(c.end(), {std::string("echo ") + kBiasMark, "op", "remzerovec", "write " + files.bias});
  }
  c.insert(c.end(), {"quit", ".endc"});
  return c;
}

std::string NetlistCopy(const PreparedNetlist& netlist, const CommandFiles& files) {
  std::vector<std::string> lines = netlist.lines;
  // ngspice reads the rest of a longer first line as a line of its own, which nobody checked.
  if (!lines.empty() && lines[0].size() > kTitleBytes) lines[0].resize(kTitleBytes);
  TranslatePassiveModels(&lines);
  std::vector<std::string> commands = BridgeCommands(netlist, files);
  std::size_t at = std::min(netlist.commandsAt, lines.size());
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), commands.begin(), commands.end());
  std::string copy;
  for (const std::string& l : lines) copy += l + "\n";
  return copy;
}

}  // namespace sim
