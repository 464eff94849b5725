// The bridge's planner of stepped, Monte Carlo, worst-case and frequency response runs on any
// netlist text: every run's copy is made, and every notice names a line of the netlist.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "simulator/prepare.h"
#include "simulator/runs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::vector<std::string> netlist = sim::SplitLines(std::string(reinterpret_cast<const char*>(data), size));
  const sim::PreparedNetlist prepared = sim::PrepareNetlist(netlist);
  const sim::RunPlan plan = sim::PlanRuns(netlist, prepared.lines);
  for (const sim::Notice& n : plan.notices)
    if (n.line < 0 || n.line > static_cast<int>(netlist.size()) + 1) std::abort();
  for (const sim::RunSpec& run : plan.runs) {
    const sim::PreparedNetlist copy = sim::RunNetlistOf(prepared, run);
    if (copy.lines.size() < prepared.lines.size()) std::abort();  // a run edits lines, it drops none
  }
  return 0;
}
