#include "simulator/printtables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "simulator/commands.h"
#include "simulator/convert.h"
#include "simulator/text.h"

namespace sim {
namespace {

// How one column takes its value from a block's variable: as it is, or one form of a complex one.
enum class Form { kReal, kMagnitude, kPhase, kDecibel, kRealPart, kImaginaryPart };

// A column takes its values from a variable of the block (less a second one, for the voltage
// between two nodes), or from a vector ngspice worked out.
struct Column {
  std::string name;
  std::size_t variable = 0;
  Form form = Form::kReal;
  const RawPlot* computed = nullptr;
  // A difference: variable less the variable less, where 0 (the sweep, never a node) is ground.
  bool difference = false;
  std::size_t less = 0;
  bool scale = false;  // the sweep itself
};

// The name ngspice gives the sweep of a block's analysis, under which a card can name it.
std::string ScaleName(const DataBlock& block) {
  if (block.analysisType == 2) return "time";
  if (block.analysisType == 3) return "frequency";
  std::string source = Lower(block.names[0]);
  if (source == "temp") return "temp-sweep";
  if (source.empty()) return source;
  switch (source[0]) {
    case 'v': return "v-sweep";
    case 'i': return "i-sweep";
    case 'r': return "res-sweep";
  }
  return source;
}

// The order ngspice lists a plot's vectors in: by name, digits compared as numbers ("v9" before
// "v10"); below 0 when a comes first.
int NgspiceNameOrder(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  for (;;) {
    while (i < a.size() && j < b.size() && a[i] == b[j] && !digit(a[i])) ++i, ++j;
    if (i == a.size() || j == b.size()) return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
    if (a[i] != b[j] && (!digit(a[i]) || !digit(b[j]))) return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[j]);
    unsigned long long x = 0, y = 0;
    for (; i < a.size() && digit(a[i]); ++i) x = std::min(x * 10 + static_cast<unsigned>(a[i] - '0'), 1ULL << 60);
    for (; j < b.size() && digit(b[j]); ++j) y = std::min(y * 10 + static_cast<unsigned>(b[j] - '0'), 1ULL << 60);
    if (x != y) return x < y ? -1 : 1;
  }
}

// The name ngspice keeps a variable of the block under: a node's voltage under the node's name, a
// source's current under its branch, a device value as "@name[value]".
std::string NgspiceName(const std::string& suiteName) {
  std::string lower = Lower(suiteName);
  std::size_t open = lower.find('(');
  if (open == std::string::npos || lower.back() != ')') return lower;
  std::string head = lower.substr(0, open), inside = lower.substr(open + 1, lower.size() - open - 2);
  if (head == "v") return inside;
  if (head == "i") return inside + "#branch";
  return "@" + inside + "[" + head + "]";
}

// A name of the block; the noise spectra also under ngspice's names and the suite's own.
bool FindVariable(const DataBlock& block, const std::string& name, std::size_t* at) {
  std::string lower = Lower(name);
  bool onoise = lower == "onoise_spectrum" || lower == "onoise", inoise = lower == "inoise_spectrum" || lower == "inoise";
  std::string noise = block.noise && onoise ? "V(ONOISE)" : block.noise && inoise ? "V(INOISE)" : std::string();
  for (std::size_t v = 1; v < block.names.size(); ++v)
    if (Upper(block.names[v]) == Upper(name) || block.names[v] == noise) {
      *at = v;
      return true;
    }
  return false;
}

// "VDB(OUT)" -> "V(OUT)" and decibels; an AC name without a form prints the magnitude.
bool ResolveColumn(const DataBlock& block, const std::string& name, Column* column) {
  bool complex = block.analysisType == 3;
  column->name = name;
  column->form = complex ? Form::kMagnitude : Form::kReal;
  if (Lower(name) == ScaleName(block)) {
    column->form = Form::kReal;
    column->scale = true;
    return true;
  }
  if (FindVariable(block, name, &column->variable)) return true;
  if (!complex) return false;
  // A form letter needs a name in parentheses after it ("VDB" alone names nothing).
  std::string upper = Upper(name);
  std::size_t open = upper.find('(');
  if (open == std::string::npos || open < 2 || (upper[0] != 'V' && upper[0] != 'I')) return false;
  std::string form = upper.substr(1, open - 1);
  static const std::pair<const char*, Form> kForms[] = {{"M", Form::kMagnitude}, {"P", Form::kPhase},
                                                        {"DB", Form::kDecibel},  {"R", Form::kRealPart},
                                                        {"I", Form::kImaginaryPart}};
  for (const auto& [text, f] : kForms) {
    if (form != text) continue;
    column->form = f;
    if (FindVariable(block, upper.substr(0, 1) + upper.substr(open), &column->variable)) return true;
    // The voltage between two nodes ("VP(A,B)"): the difference of theirs, in the same form as
    // one node's, a phase in degrees too; node 0 is ground.
    std::size_t comma = upper.find(',', open);
    if (upper[0] != 'V' || comma == std::string::npos || upper.back() != ')') return false;
    std::string a = Trim(upper.substr(open + 1, comma - open - 1)), b = Trim(upper.substr(comma + 1, upper.size() - comma - 2));
    if (a.empty() || b.empty()) return false;
    if (a != "0" && !FindVariable(block, "V(" + a + ")", &column->variable)) return false;
    if (b != "0" && !FindVariable(block, "V(" + b + ")", &column->less)) return false;
    if (a == "0") column->variable = 0;
    column->difference = true;
    return a != b;
  }
  return false;
}

// One row of a table: a point of a block; row counts the rows of the table, as ngspice's vectors
// count the points of the whole sweep.
struct Row {
  const DataBlock* block;
  std::size_t point;
  std::size_t row;
};

double Value(const Row& at, const Column& c) {
  if (c.computed) return c.form == Form::kImaginaryPart ? c.computed->ImagAt(at.row, 1) : c.computed->At(at.row, 1);
  const DataBlock& block = *at.block;
  const std::size_t point = at.point;
  if (c.scale) return block.At(point, 0);
  bool complex = block.analysisType == 3;
  auto re_of = [&](std::size_t v) { return c.difference && v == 0 ? 0.0 : block.At(point, v); };
  auto im_of = [&](std::size_t v) { return !complex || (c.difference && v == 0) ? 0.0 : block.ImagAt(point, v); };
  double re = re_of(c.variable), im = im_of(c.variable);
  if (c.difference) {
    re -= re_of(c.less);
    im -= im_of(c.less);
  }
  switch (c.form) {
    case Form::kReal: case Form::kRealPart: return re;
    case Form::kImaginaryPart: return im;
    case Form::kMagnitude: return std::hypot(re, im);
    case Form::kPhase: return std::atan2(im, re) * 180 / M_PI;
    case Form::kDecibel: return 20 * std::log10(std::hypot(re, im));
  }
  return re;
}

const char* Heading(const std::string& analysis) {
  if (analysis == "TRAN") return "TRANSIENT ANALYSIS";
  if (analysis == "DC") return "DC TRANSFER CURVES";
  if (analysis == "NOISE") return "NOISE ANALYSIS";
  return "AC ANALYSIS";
}

// The columns of an item ngspice worked out, when its vector has a value for each of the block's
// points: one, or its real and imaginary parts as ngspice prints a complex value. A column
// heading holds no blank (the listing readers split headings at blanks).
bool ComputedColumns(std::size_t rows, const std::string& item, const RawPlot* plot, std::vector<Column>* columns) {
  if (!plot || plot->names.size() < 2 || plot->Points() != rows) return false;
  std::string name;
  for (char c : item)
    if (c != ' ') name += c;
  bool complex = false;
  for (std::size_t p = 0; p < plot->Points() && plot->complex && !complex; ++p) complex = plot->ImagAt(p, 1) != 0;
  if (!complex) {
    columns->push_back({name, 0, Form::kReal, plot});
  } else {
    columns->push_back({"real(" + name + ")", 0, Form::kRealPart, plot});
    columns->push_back({"imag(" + name + ")", 0, Form::kImaginaryPart, plot});
  }
  return true;
}

// The rows of the table made from the block at first of blocks: a nested sweep's parts (one block
// per value of its second source, one after another) make one table, as ngspice prints it.
std::vector<Row> TableRows(const PreparedNetlist& netlist, const std::vector<DataBlock>& blocks, std::size_t first) {
  std::vector<Row> rows;
  const DataBlock& head = blocks[first];
  std::size_t last = first + 1;
  if (head.analysisType == 1 && netlist.dcSecondValues.size() > 1)
    while (last < blocks.size() && last - first < netlist.dcSecondValues.size() &&
           blocks[last].analysisType == 1 && blocks[last].names == head.names)
      ++last;
  for (std::size_t b = first; b < last; ++b)
    for (std::size_t p = 0; p < blocks[b].Points(); ++p) rows.push_back({&blocks[b], p, rows.size()});
  return rows;
}

// "ALL": every vector of the results, in ngspice's order, but what the bridge saved for itself; a
// complex one as its real and imaginary parts, as ngspice prints it. The sweep is one of them, in
// its place by name (the data holds it first).
void AllColumns(const PreparedNetlist& netlist, const DataBlock& block, std::vector<Column>* columns) {
  std::vector<std::string> added;
  for (const std::string& v : netlist.addedVectors) added.push_back(SuiteVariableName(v));
  const std::string scale = ScaleName(block);
  bool scaleAdded = false;
  for (std::size_t v = 1; v <= block.names.size(); ++v) {
    if (!scaleAdded && (v == block.names.size() || NgspiceNameOrder(scale, NgspiceName(block.names[v])) < 0)) {
      Column c;
      c.name = scale;
      c.scale = true;
      columns->push_back(c);
      scaleAdded = true;
    }
    if (v == block.names.size()) break;
    const std::string& name = block.names[v];
    if (std::find(added.begin(), added.end(), name) != added.end()) continue;
    if (block.analysisType != 3 || block.noise) {
      columns->push_back({name, v, Form::kReal, nullptr});
    } else {
      columns->push_back({"real(" + name + ")", v, Form::kRealPart, nullptr});
      columns->push_back({"imag(" + name + ")", v, Form::kImaginaryPart, nullptr});
    }
  }
}

std::string Cell(const std::string& text) {
  std::string cell = text;
  if (cell.size() < 12) cell.resize(12, ' ');
  return cell + ' ';
}

}  // namespace

std::vector<std::string> BuildPrintTables(const PreparedNetlist& netlist, const std::vector<DataBlock>& blocks,
                                          const std::vector<std::vector<RawPlot>>& computed,
                                          std::vector<Notice>* notices) {
  std::vector<std::string> lines;
  for (std::size_t r = 0; r < netlist.prints.size(); ++r) {
    const PrintRequest& request = netlist.prints[r];
    int type = request.analysis == "TRAN" ? 2 : request.analysis == "DC" ? 1 : 3;
    bool noise = request.analysis == "NOISE";
    const DataBlock* block = nullptr;
    std::vector<Row> rows;
    for (std::size_t b = 0; b < blocks.size() && !block; ++b)
      if (blocks[b].analysisType == type && blocks[b].noise == noise) {
        block = &blocks[b];
        rows = TableRows(netlist, blocks, b);
      }
    if (!block) {
      notices->push_back({request.line, false, "There are no " + request.analysis + " results to print"});
      continue;
    }
    std::vector<Column> columns;
    for (std::size_t i = 0; i < request.items.size(); ++i) {
      // The suite's names and forms first ("VDB(OUT)" in decibels, "VP(OUT)" in degrees), then
      // what ngspice made of the item as an expression of its own.
      const std::string& item = request.items[i];
      const RawPlot* plot = r < computed.size() && i < computed[r].size() ? &computed[r][i] : nullptr;
      Column c;
      if (Upper(item) == "ALL") {
        AllColumns(netlist, *block, &columns);
      } else if (ResolveColumn(*block, item, &c)) {
        columns.push_back(c);
      } else if (!ComputedColumns(rows.size(), item, plot, &columns)) {
        notices->push_back({request.line, false,
                            PlainExpression(item) ? item + " is not in the " + request.analysis +
                                                        " results: it was left out of the table"
                                                  : item + " cannot be handed to ngspice: it was left out of the table"});
      }
    }
    // ngspice prints each row's sweep first, and a column of the sweep only where it is not the first.
    if (!columns.empty() && columns.front().scale) columns.erase(columns.begin());
    if (columns.empty()) continue;
    char text[128];
    std::snprintf(text, sizeof text, " ****   %s     TEMPERATURE = %8.3f DEG C", Heading(request.analysis),
                  netlist.temperature);
    lines.push_back("");
    lines.push_back(text);
    lines.push_back("");
    std::string header = " " + Cell(block->names[0]);
    for (const Column& c : columns) header += Cell(c.name);
    lines.push_back(header.substr(0, header.find_last_not_of(' ') + 1));
    lines.push_back("");
    int precision = netlist.printDigits - 1;
    for (const Row& at : rows) {
      std::snprintf(text, sizeof text, " %.*E", precision, at.block->At(at.point, 0));
      std::string row = text;
      for (const Column& c : columns) {
        std::snprintf(text, sizeof text, "   %.*E", precision, Value(at, c));
        row += text;
      }
      lines.push_back(row);
    }
    lines.push_back("");
  }
  return lines;
}

std::vector<std::size_t> PrintedVariables(const PreparedNetlist& netlist, const DataBlock& block) {
  std::vector<std::size_t> variables = {0};
  for (const PrintRequest& request : netlist.prints) {
    int type = request.analysis == "TRAN" ? 2 : request.analysis == "DC" ? 1 : 3;
    if (type != block.analysisType || (request.analysis == "NOISE") != block.noise) continue;
    for (const std::string& item : request.items) {
      Column c;
      if (Upper(item) == "ALL") {
        variables.clear();
        for (std::size_t v = 0; v < block.names.size(); ++v) variables.push_back(v);
        return variables;
      }
      if (!ResolveColumn(block, item, &c)) continue;
      variables.push_back(c.variable);
      if (c.difference) variables.push_back(c.less);
    }
  }
  std::sort(variables.begin(), variables.end());
  variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
  while (!variables.empty() && variables.back() >= block.names.size()) variables.pop_back();
  return variables;
}

}  // namespace sim
