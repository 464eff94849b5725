// The simulator bridge's readers of what goes in and comes out of ngspice: the raw file reader (the
// input read whole, and read from a file in pieces as the bridge reads ngspice's files, whose plots
// converted point by point must give the data file the plots converted whole give), the netlist
// preparation on the same input taken as netlist text, the .PRINT tables of
// that netlist made from the raw file's plots, the bridge's commands for it, and the same input
// read as ngspice's messages.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "simulator/commands.h"
#include "simulator/convert.h"
#include "simulator/listing.h"
#include "simulator/prepare.h"
#include "simulator/printtables.h"
#include "simulator/rawfile.h"
#include "simulator/results.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::vector<sim::RawPlot> plots = sim::ParseRawFile(text, &error);
  for (const sim::RawPlot& plot : plots) {
    // Every point the reader kept must be readable whole.
    if (plot.names.size() != plot.kinds.size()) std::abort();
    if (!plot.names.empty() && plot.values.size() % plot.names.size() != 0) std::abort();
    if (plot.complex && plot.imag.size() != plot.values.size()) std::abort();
    double sum = 0;
    for (std::size_t p = 0; p < plot.Points(); ++p)
      for (std::size_t v = 0; v < plot.names.size(); ++v) sum += plot.At(p, v) + (plot.complex ? plot.ImagAt(p, v) : 0);
    (void)sum;
  }
  const std::vector<std::string> netlist = sim::SplitLines(text);
  sim::PreparedNetlist prepared = sim::PrepareNetlist(netlist);
  for (const sim::Notice& n : prepared.notices)
    if (n.line < 0 || n.line > static_cast<int>(netlist.size())) std::abort();
  {
    // The same bytes read from a file through a buffer of a few bytes, each plot converted as its
    // points come: the same plots and the same data file as the plots read and converted whole.
    static const int fd = ::memfd_create("raw", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    sim::RawReader reader(fd, size, 0, 1 + (size > 0 ? data[size - 1] % 29 : 0));
    std::string streamed;
    sim::ProbeWriter writer(&streamed, false, "12/18/26", "12:00:00", "fuzz");
    sim::PlotConverter converter(prepared, &writer, true);
    std::size_t count = 0;
    sim::RawPlot header;
    while (reader.NextPlot(&header)) {
      if (count >= plots.size() || header.names != plots[count].names || header.name != plots[count].name) std::abort();
      converter.Take(header, reader);
      ++count;
    }
    writer.Finish(nullptr);
    if (count != plots.size() || reader.error() != error) std::abort();
    std::vector<sim::RawPlot> copy = plots;
    sim::Converted whole = sim::ConvertPlots(copy, prepared);
    if (streamed != sim::BuildProbeFile(whole.blocks, false, "12/18/26", "12:00:00", "fuzz")) std::abort();
    if (converter.result().count != whole.blocks.size() || converter.result().tables.size() != whole.tables.size())
      std::abort();
  }
  {
    // Every other variable left out of each plot: the points hold the kept variables' values of
    // the plots read whole, and nothing else.
    sim::RawReader reader(reinterpret_cast<const char*>(data), size);
    sim::RawPlot header;
    for (std::size_t count = 0; reader.NextPlot(&header) && count < plots.size(); ++count) {
      const sim::RawPlot& p = plots[count];
      std::vector<std::size_t> keep;
      for (std::size_t v = 0; v < p.names.size(); v += 2) keep.push_back(v);
      reader.KeepOnly(keep);
      std::vector<double> re(p.names.size() + 1, 0.0), im(p.names.size() + 1, 0.0);
      for (std::size_t point = 0; reader.NextPoint(re.data(), im.data()); ++point) {
        if (point >= p.Points()) std::abort();
        for (std::size_t k = 0; k < keep.size(); ++k) {
          double want = p.At(point, keep[k]), got = re[k];
          if (std::memcmp(&want, &got, sizeof want) != 0) std::abort();
        }
      }
    }
  }
  std::vector<sim::Notice> notices;
  std::vector<std::vector<sim::RawPlot>> columns(prepared.prints.size(), plots);
  sim::BuildPrintTables(prepared, sim::ConvertPlots(plots, prepared).blocks, columns, &notices);
  // No word of the netlist reaches ngspice's command language with a character it would act on.
  for (const std::string& command : sim::BridgeCommands(prepared, {"/r/bias.raw", "/r"}))
    if ((command.rfind("let ", 0) == 0 || command.rfind("save ", 0) == 0) &&
        command.find_first_of("`$<>;&|'\"\\!~{}\n\r\t") != std::string::npos)
      std::abort();
  int errors = 0;
  std::string banner;
  sim::ListSimulatorOutput(text, prepared.addedVectors, &errors, &banner);
  fuzz::EndInput();
  return 0;
}
