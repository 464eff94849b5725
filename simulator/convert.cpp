#include "simulator/convert.h"
#include "simulator/printtables.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "simulator/text.h"

namespace sim {
namespace {

// "i(@r1[i])" and "@r1[i]" -> "@r1[i]"; anything else is returned empty.
std::string DeviceVector(const std::string& lowerName) {
  std::string name = lowerName;
  if (StartsWith(name, "i(") && name.back() == ')') name = name.substr(2, name.size() - 3);
  return StartsWith(name, "@") && name.back() == ']' ? name : std::string();
}

bool IsAdded(const PreparedNetlist& netlist, const std::string& deviceVector) {
  return std::find(netlist.addedVectors.begin(), netlist.addedVectors.end(), deviceVector) !=
         netlist.addedVectors.end();
}

// kPeriodicTime and kPeriodicSpectrum: the two plots of a periodic steady state (.pss), over time
// and over the harmonics' frequencies; kScattering: the S, Y and Z parameters of an .sp analysis.
enum class PlotKind {
  kTransient, kAc, kDc, kNoise, kOperatingPoint, kPoleZero, kPeriodicTime, kPeriodicSpectrum, kScattering, kTable, kOther
};

// The data file's kind of block for a plot: a sweep over time, frequency or a source. A plot of
// another kind goes by its scale.
int BlockType(const RawPlot& plot, PlotKind kind) {
  if (kind == PlotKind::kTransient || kind == PlotKind::kPeriodicTime) return 2;
  if (kind == PlotKind::kDc) return 1;
  if (kind != PlotKind::kOther) return 3;
  std::string scale = plot.names.empty() ? std::string() : Lower(plot.names[0]);
  return scale == "time" ? 2 : scale == "frequency" ? 3 : 1;
}

// The kind a plot's name tells; kOther for a name of none (a plot of one point is then a table).
PlotKind KindByName(const RawPlot& plot) {
  std::string name = Lower(plot.name);
  if (StartsWith(name, "transient")) return PlotKind::kTransient;
  if (StartsWith(name, "ac analysis")) return PlotKind::kAc;
  if (StartsWith(name, "dc transfer")) return PlotKind::kDc;
  if (StartsWith(name, "noise spectral")) return PlotKind::kNoise;
  if (StartsWith(name, "operating point")) return PlotKind::kOperatingPoint;
  if (StartsWith(name, "pole-zero")) return PlotKind::kPoleZero;
  if (StartsWith(name, "time domain periodic steady state")) return PlotKind::kPeriodicTime;
  if (StartsWith(name, "frequency domain periodic steady state")) return PlotKind::kPeriodicSpectrum;
  if (StartsWith(name, "sp analysis")) return PlotKind::kScattering;
  return PlotKind::kOther;
}

PlotKind KindOf(const RawPlot& plot) {
  PlotKind kind = KindByName(plot);
  return kind == PlotKind::kOther && plot.Points() == 1 ? PlotKind::kTable : kind;
}

std::string XName(const RawPlot& plot, PlotKind kind, const PreparedNetlist& netlist) {
  if (BlockType(plot, kind) == 2) return "TIME";
  if (BlockType(plot, kind) == 3) return "FREQ";
  if (kind == PlotKind::kDc && !netlist.dcSweepName.empty()) return netlist.dcSweepName;
  return Upper(plot.names[0]);
}

// Which variables of a waveform plot go into the data file, and under which names: the block
// without values, and the plot's variable each of its names takes its values from.
DataBlock MakeBlock(const RawPlot& plot, PlotKind kind, const PreparedNetlist& netlist, std::vector<std::size_t>* columns) {
  DataBlock block;
  block.analysisType = BlockType(plot, kind);
  block.noise = kind == PlotKind::kNoise;
  block.names.push_back(XName(plot, kind, netlist));
  // What ngspice saved of its own accord (a current of ngspice's .probe, "i(r1)") stands for the
  // device vector the bridge saved under the same name.
  std::vector<std::string> own;
  for (std::size_t v = 1; v < plot.names.size(); ++v) {
    std::string device = DeviceVector(Lower(plot.names[v]));
    if (device.empty() || !IsAdded(netlist, device)) own.push_back(SuiteVariableName(plot.names[v]));
  }
  std::sort(own.begin(), own.end());
  columns->assign(1, 0);
  for (std::size_t v = 1; v < plot.names.size(); ++v) {
    std::string lower = Lower(plot.names[v]);
    std::string device = DeviceVector(lower);
    if (!device.empty() && IsAdded(netlist, device)) {
      // Device currents of a small-signal analysis are not computed by ngspice; powers are only
      // for the bias file.
      if (block.analysisType == 3 || device.find("[p]") != std::string::npos) continue;
      if (std::binary_search(own.begin(), own.end(), SuiteVariableName(plot.names[v]))) continue;
    }
    std::string name;
    if (kind == PlotKind::kNoise && lower == "onoise_spectrum") name = "V(ONOISE)";
    else if (kind == PlotKind::kNoise && lower == "inoise_spectrum") name = "V(INOISE)";
    else name = SuiteVariableName(plot.names[v]);
    block.names.push_back(name);
    columns->push_back(v);
  }
  return block;
}

// ngspice's pole-zero plot holds each root as a complex vector of one point ("pole(1)", "zero(2)");
// the data file holds each as ngspice names it, a block of its own whose X is the root's real part
// ("R[POLE(1)]") and whose value is its imaginary part, as a raw file of pole-zero results is read.
// "v(pole(1))" -> "POLE(1)": ngspice writes the roots of a transfer function as voltages, and
// prints them by their own names.
std::string RootName(const std::string& ngspiceName) {
  std::string name = Upper(ngspiceName);
  if ((StartsWith(name, "V(") || StartsWith(name, "I(")) && name.back() == ')') name = name.substr(2, name.size() - 3);
  return name;
}

// re, im: the plot's one point.
template <class Emit>
void PoleZeroBlocks(const RawPlot& plot, const double* re, const double* im, Emit emit) {
  for (std::size_t v = 0; v < plot.names.size(); ++v) {
    std::string name = RootName(plot.names[v]);
    DataBlock block;
    block.analysisType = 6;
    block.names = {"R[" + name + "]", name};
    const double point[2] = {re[v], plot.complex ? im[v] : 0.0};
    emit(block, point);
  }
}

// The bias tables from the values of the operating point, looked up by ngspice's vector names.
BiasTables MakeBias(const std::map<std::string, double>& values, const PreparedNetlist& netlist) {
  BiasTables t;
  for (const auto& [name, value] : values)
    if (StartsWith(name, "v(") && name.back() == ')') t.nodes.push_back({Upper(name.substr(2, name.size() - 3)), value});
  auto find = [&](const std::string& name, double* out) {
    auto it = values.find(name);
    if (it == values.end()) it = values.find("i(" + name + ")");
    if (it == values.end()) return false;
    *out = it->second;
    return true;
  };
  auto node = [&](const std::string& n, double* out) {
    if (n == "0" || n == "gnd") {
      *out = 0;
      return true;
    }
    return find("v(" + n + ")", out);
  };
  for (const BiasDevice& d : netlist.devices) {
    std::string suite = Upper(d.name);
    std::string at = "@" + d.name + "[";
    double v[3] = {0, 0, 0};
    bool nodesKnown = true;
    for (std::size_t i = 0; i < d.nodes.size() && i < 3; ++i) nodesKnown = node(d.nodes[i], &v[i]) && nodesKnown;
    double current = 0, power = 0;
    switch (d.letter) {
      case 'R': case 'D': case 'V': case 'E': case 'H': {
        bool known = d.letter == 'R'   ? find(at + "i]", &current)
                     : d.letter == 'D' ? find(at + "id]", &current)
                                       : find(d.name, &current) || find(d.name + "#branch", &current);
        if (known && nodesKnown) t.devices.push_back({suite, current, v[0] - v[1]});
        break;
      }
      case 'Q': case 'M': case 'J': {
        static const char* const kBipolar[] = {"ic]", "ib]", "ie]"};
        static const char* const kField[] = {"id]", "ig]", "is]"};
        const char* const* names = d.letter == 'Q' ? kBipolar : kField;
        BiasTransistor tr{suite, {0, 0, 0}, {v[0] - v[2], v[1] - v[2]}};
        bool known = nodesKnown;
        for (int i = 0; i < 3; ++i) known = find(at + names[i], &tr.current[i]) && known;
        if (known) t.transistors.push_back(tr);
        break;
      }
      default: break;
    }
    if (d.letter != 'E' && d.letter != 'H' && find(at + "p]", &power)) t.powers.push_back({suite, power});
  }
  return t;
}

}  // namespace

std::string SuiteVariableName(const std::string& ngspiceName) {
  std::string lower = Lower(ngspiceName);
  std::string device = DeviceVector(lower);
  if (!device.empty()) {
    std::size_t open = device.find('[');
    std::string name = device.substr(1, open - 1);
    std::string param = device.substr(open + 1, device.size() - open - 2);
    return Upper(param) + "(" + Upper(name) + ")";
  }
  if (lower.size() > 7 && lower.compare(lower.size() - 7, 7, "#branch") == 0)
    return "I(" + Upper(lower.substr(0, lower.size() - 7)) + ")";
  return Upper(ngspiceName);
}

std::vector<std::string> UnsavedDeviceVectors(const std::vector<RawPlot>& plots, const PreparedNetlist& netlist) {
  std::vector<std::string> missing;
  for (const RawPlot& plot : plots) {
    PlotKind kind = KindOf(plot);
    if (kind != PlotKind::kTransient && kind != PlotKind::kDc && kind != PlotKind::kOperatingPoint) continue;
    std::vector<std::string> there;
    for (const std::string& name : plot.names) there.push_back(DeviceVector(Lower(name)));
    std::sort(there.begin(), there.end());
    for (const std::string& v : netlist.addedVectors)
      if (!std::binary_search(there.begin(), there.end(), v) &&
          std::find(missing.begin(), missing.end(), v) == missing.end())
        missing.push_back(v);
  }
  return missing;
}

std::string AnalysisOf(const RawPlot& plot) {
  switch (KindOf(plot)) {
    case PlotKind::kTransient: return "TRAN";
    case PlotKind::kAc: return "AC";
    case PlotKind::kDc: return "DC";
    case PlotKind::kNoise: return "NOISE";
    case PlotKind::kOperatingPoint: return "OP";
    case PlotKind::kPeriodicTime: case PlotKind::kPeriodicSpectrum: return "PSS";
    case PlotKind::kScattering: return "SP";
    default: return std::string();
  }
}

bool ConvertBias(const std::vector<RawPlot>& plots, const PreparedNetlist& netlist, BiasTables* bias) {
  for (const RawPlot& plot : plots) {
    if (KindOf(plot) != PlotKind::kOperatingPoint || plot.Points() == 0) continue;
    std::map<std::string, double> values;
    for (std::size_t v = 0; v < plot.names.size(); ++v) values[Lower(plot.names[v])] = plot.At(0, v);
    *bias = MakeBias(values, netlist);
    return !bias->nodes.empty() || !bias->devices.empty() || !bias->transistors.empty() || !bias->powers.empty();
  }
  return false;
}

PlotConverter::PlotConverter(const PreparedNetlist& netlist, BlockSink* sink, bool keepPrinted)
    : netlist_(netlist), sink_(sink), keepPrinted_(keepPrinted) {
  if (!keepPrinted_) return;
  for (const PrintRequest& request : netlist.prints) {
    std::pair<int, bool> table{request.analysis == "TRAN" ? 2 : request.analysis == "DC" ? 1 : 3,
                               request.analysis == "NOISE"};
    if (std::find(printed_.begin(), printed_.end(), table) == printed_.end()) printed_.push_back(table);
  }
}

// The .PRINT tables take the first block of their analysis, and a DC table the parts of a nested
// sweep that follow it under the same names: those are kept as they are written.
void PlotConverter::Begin(const DataBlock& block) {
  ++out_.count;
  sink_->Begin(block);
  if (!keepPrinted_) return;
  kept_ = nullptr;
  // A kept block holds only the variables its tables read (a run of thousands of them need not be
  // held for a few printed columns): the same tables, a fraction of the memory.
  auto keep = [this](const DataBlock& whole) {
    keptVariables_ = PrintedVariables(netlist_, whole);
    DataBlock kept = whole;
    kept.names.clear();
    for (std::size_t v : keptVariables_) kept.names.push_back(whole.names[v]);
    out_.blocks.push_back(std::move(kept));
    kept_ = &out_.blocks.back();
  };
  if (partsLeft_ > 0) {
    if (block.analysisType == 1 && block.names == headNames_) {
      --partsLeft_;
      keep(block);
      return;
    }
    partsLeft_ = 0;
  }
  auto table = std::find(printed_.begin(), printed_.end(), std::make_pair(block.analysisType, block.noise));
  if (table == printed_.end()) return;
  printed_.erase(table);
  keep(block);
  headOf_ = out_.blocks.size() - 1;
  headNames_ = block.names;
  if (block.analysisType == 1 && netlist_.dcSecondValues.size() > 1) partsLeft_ = netlist_.dcSecondValues.size() - 1;
}

void PlotConverter::Point(const double* values, const double* imag) {
  sink_->Point(values, imag);
  if (!kept_) return;
  for (std::size_t v : keptVariables_) kept_->values.push_back(values[v]);
  if (kept_->analysisType == 3)
    for (std::size_t v : keptVariables_) kept_->imag.push_back(imag[v]);
}

void PlotConverter::Take(const RawPlot& plot, RawReader& reader) {
  NextPointBytes bytes;
  if (reader.Binary()) bytes = [&reader] { return reader.NextPointBytes(); };
  Take(plot, reader.Points(), [&reader](double* re, double* im) { return reader.NextPoint(re, im); }, bytes);
}

void PlotConverter::Take(const RawPlot& plot, long long points, const NextPoint& next, const NextPointBytes& nextBytes) {
  const std::size_t width = plot.names.size();
  std::vector<double> re(width), im(width);
  PlotKind kind = KindByName(plot);
  // A plot of no name the bridge knows is a table when it holds one point: the first two tell.
  std::vector<double> secondRe, secondIm;
  long long have = 0;  // points read ahead, in re/im and the second's
  if (kind == PlotKind::kOther) {
    if (!next(re.data(), im.data())) return;
    have = 1;
    secondRe.resize(width);
    secondIm.resize(width);
    if (next(secondRe.data(), secondIm.data())) have = 2;
    else kind = PlotKind::kTable;
  }
  switch (kind) {
    case PlotKind::kTransient: case PlotKind::kAc: case PlotKind::kDc: case PlotKind::kNoise:
    case PlotKind::kPeriodicTime: case PlotKind::kPeriodicSpectrum: case PlotKind::kScattering:
    case PlotKind::kOther: {
      std::vector<std::size_t> columns;
      DataBlock block = MakeBlock(plot, kind, netlist_, &columns);
      if (block.names.size() < 2) return;
      const bool complex = block.analysisType == 3;
      // A nested sweep: one run per value of the second variable, named by that value.
      const std::size_t runs = netlist_.dcSecondValues.size();
      const bool nested = kind == PlotKind::kDc && runs >= 2 && points > 0 && points % static_cast<long long>(runs) == 0;
      const long long perRun = nested ? points / static_cast<long long>(runs) : 0;
      std::vector<double> values(columns.size()), imag(complex ? columns.size() : 0);
      long long at = 0;
      auto put = [&](const double* r, const double* i) {
        if (nested && at % perRun == 0) {
          char name[64];
          std::snprintf(name, sizeof name, "%s=%.6g", netlist_.dcSecondName.c_str(),
                        netlist_.dcSecondValues[static_cast<std::size_t>(at / perRun)]);
          block.name = name;
          Begin(block);
        } else if (!nested && at == 0) {
          Begin(block);
        }
        for (std::size_t c = 0; c < columns.size(); ++c) {
          values[c] = r[columns[c]];
          if (complex) imag[c] = plot.complex ? i[columns[c]] : 0.0;
        }
        Point(values.data(), complex ? imag.data() : nullptr);
        ++at;
      };
      if (have >= 1) put(re.data(), im.data());
      if (have >= 2) put(secondRe.data(), secondIm.data());
      // Every variable as it is: the points are copied from the file as they are, unless the block
      // is kept for a table too.
      if (!nested && nextBytes && columns.size() == width && complex == plot.complex && sink_->TakesPointBytes()) {
        if (at == 0) {
          const char* first = nextBytes();
          if (!first) return;
          Begin(block);
          ++at;
          if (kept_) {
            const std::size_t each = complex ? 16 : 8;
            for (std::size_t v = 0; v < width; ++v) {
              std::memcpy(&re[v], first + each * v, 8);
              if (complex) std::memcpy(&im[v], first + each * v + 8, 8);
            }
            Point(re.data(), complex ? im.data() : nullptr);
          } else {
            sink_->PointBytes(first);
          }
        }
        if (!kept_) {
          for (const char* raw; (raw = nextBytes()) != nullptr;) sink_->PointBytes(raw);
          return;
        }
      }
      // Never more parts than the header said, however many points follow.
      while ((!nested || at < points) && next(re.data(), im.data())) put(re.data(), im.data());
      return;
    }
    case PlotKind::kPoleZero: case PlotKind::kOperatingPoint: case PlotKind::kTable: {
      if (have == 0) {
        if (!next(re.data(), im.data())) return;
        have = 1;
      }
      // The first point is the result; a plot of more holds no roots.
      while (next(secondRe.empty() ? nullptr : secondRe.data(), nullptr)) ++have;
      if (kind == PlotKind::kPoleZero && have == 1)
        PoleZeroBlocks(plot, re.data(), im.data(), [this](const DataBlock& root, const double* point) {
          Begin(root);
          Point(point, nullptr);
        });
      ResultTable table{Upper(plot.name), {}, {}};
      for (std::size_t v = 0; v < width; ++v) {
        std::string device = DeviceVector(Lower(plot.names[v]));
        // Device vectors added for the bias mean nothing in the results of other analyses.
        if (!device.empty() && IsAdded(netlist_, device) &&
            (kind != PlotKind::kOperatingPoint || device.find("[p]") != std::string::npos))
          continue;
        table.values.push_back({kind == PlotKind::kPoleZero ? RootName(plot.names[v]) : SuiteVariableName(plot.names[v]),
                                re[v]});
        if (plot.complex) table.imaginary.push_back(im[v]);
      }
      out_.tables.push_back(std::move(table));
      return;
    }
  }
}

namespace {

// Blocks made whole in memory.
class BlockCollector : public BlockSink {
 public:
  explicit BlockCollector(std::vector<DataBlock>* blocks) : blocks_(blocks) {}
  void Begin(const DataBlock& block) override { blocks_->push_back(block); }
  void Point(const double* values, const double* imag) override {
    DataBlock& b = blocks_->back();
    b.values.insert(b.values.end(), values, values + b.names.size());
    if (b.analysisType == 3) b.imag.insert(b.imag.end(), imag, imag + b.names.size());
  }

 private:
  std::vector<DataBlock>* blocks_;
};

}  // namespace

Converted ConvertPlots(std::vector<RawPlot>& plots, const PreparedNetlist& netlist) {
  std::vector<DataBlock> blocks;
  BlockCollector collector(&blocks);
  PlotConverter converter(netlist, &collector, false);
  for (RawPlot& plot : plots) {
    std::size_t point = 0;
    const std::size_t width = plot.names.size();
    converter.Take(plot, static_cast<long long>(plot.Points()), [&](double* re, double* im) {
      if (point >= plot.Points()) return false;
      for (std::size_t v = 0; v < width; ++v) {
        if (re) re[v] = plot.At(point, v);
        if (im) im[v] = plot.complex ? plot.ImagAt(point, v) : 0.0;
      }
      ++point;
      return true;
    });
    std::vector<double>().swap(plot.values);
    std::vector<double>().swap(plot.imag);
  }
  Converted out = std::move(converter.result());
  out.blocks = std::move(blocks);
  return out;
}

}  // namespace sim
