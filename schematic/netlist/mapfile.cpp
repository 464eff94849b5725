// Node cross-reference file.
#include "netlist/mapfile.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/help.h"
#include "core/messages.h"
#include "core/strings.h"
#include "editing/objects.h"
#include "netlist/blocks.h"
#include "netlist/nodes.h"
#include "parts/partrecords.h"
#include "platform/files.h"



namespace {
char gMapScratch[MAX_PATH] = "";  // the map being written, under its new name
char gMapTarget[MAX_PATH] = "";   // and the name it takes when done
}  // namespace

// Has to be constructed before the compile, because the check for an earlier map happens here and
// the destructor only acts on its answer.
ModelMapFileCleanup::ModelMapFileCleanup(const char* modelPath) {
  CopyText(path_, modelPath ? modelPath : "", sizeof path_);
  ReplaceFileExtension(path_, ".MAP", sizeof path_);
  struct stat info;
  // An empty path counts as existing, so the destructor then removes nothing.
  existed_ = path_[0] == '\0' || ::stat(path_, &info) == 0;
}

ModelMapFileCleanup::~ModelMapFileCleanup() {
  if (!existed_) std::remove(path_);
}

// The map takes the netlist's path with its extension changed, so amp.cir gives amp.MAP. A map
// still open from before is committed first.
int OpenNetlistMapFile(const char* netlistPath) {
  CloseNetlistMapFile();
  char path[MAX_PATH];
  CopyText(path, netlistPath ? netlistPath : "", sizeof path);
  ReplaceFileExtension(path, ".MAP", sizeof path);
  // A new file renamed into place when the netlist is done, never written through a link.
  gMapFile = OpenReplacement(path, nullptr, gMapScratch, sizeof gMapScratch);
  if (!gMapFile) {
    ShowErrorMessage(0, "Cannot open netlist map file %s", path);
    return 0;
  }
  char version[16];
  GetProgramVersionNumber(version, sizeof version);
  fprintf(gMapFile, "ORVANTIS SCHEMATIC EDITOR %s  NETLIST CROSS REFERENCE MAP\n\n", version);
  // Set only once the new file is open: the close at the top still needs the previous target to
  // commit the previous map.
  CopyText(gMapTarget, path, sizeof gMapTarget);
  return 1;
}

// Does nothing when no map is open, so a second call is harmless. It goes by gMapFile, which
// NumberCircuitNodes clears for a while and must put back before this runs.
void CloseNetlistMapFile() {
  if (gMapFile) CommitReplacement(gMapFile, gMapScratch, gMapTarget);
  gMapFile = nullptr;
}

void WriteMapText(const char* format, ...) {
  if (!gMapFile) return;
  va_list args;
  va_start(args, format);
  vfprintf(gMapFile, format, args);
  va_end(args);
}

// Reads the global table, so gNodeTable must belong to gCurrentBlock and its names must be filled
// in; NumberCircuitNodes calls it right after GenerateNames.
void WriteNodeTable() {
  if (!gMapFile || !gNodeTable) return;
  CircuitBlock* block = gCurrentBlock;
  fprintf(gMapFile, " NODE  NAME         WIRES   PART PINS\n\n");
  // Wires and pins per node in one pass each, so the table costs no more than the block's size.
  std::vector<int> wires(static_cast<size_t>(gNodeCount), 0);
  for (WireSegment* w = gWireList.head; w; w = w->next)
    if (w->owner == block && !w->disabled && w->node >= 0 && w->node < gNodeCount) wires[static_cast<size_t>(w->node)]++;
  std::vector<std::vector<std::pair<const PartRecord*, int>>> pins(static_cast<size_t>(gNodeCount));
  for (PartRecord* p = gPartList.head; p; p = p->next) {
    if (p->owner != block || !p->symbol || p->symbol->kind != SYMBOL_KIND_PART || !p->pins) continue;
    for (int k = 0; k < p->symbol->pinCount; k++) {
      const int node = p->pins[k].node;
      // Pins count from 0 in the array but from 1 in the map.
      if (node >= 0 && node < gNodeCount) pins[static_cast<size_t>(node)].push_back({p, k + 1});
    }
  }
  for (int i = 0; i < gNodeCount; i++) {
    fprintf(gMapFile, "%5d  %-12s ", i, gNodeTable[i].name);
    fprintf(gMapFile, "%5d   ", wires[static_cast<size_t>(i)]);
    std::string pending;
    for (const auto& [part, pin] : pins[static_cast<size_t>(i)]) {
      // Tested before an entry is added, so a fresh continuation line gets at least one. With
      // six-character entries such as "R1(1)," the first line takes eight (48 characters) and a
      // continuation three, since its 28 blanks count too.
      if (pending.size() > 45) {
        fprintf(gMapFile, "%s\n", pending.c_str());
        // 28 is the width of the columns before the pins: 5 + 2 + 12 + 1 for number and name, 5 +
        // 3 for the wire count.
        pending = std::string(28, ' ');
      }
      char entry[64];
      snprintf(entry, sizeof entry, "%s(%d),", part->reference, pin);
      pending += entry;
    }
    if (!pins[static_cast<size_t>(i)].empty()) {
      // Drops the comma after the last entry; lines broken off earlier keep theirs.
      pending.pop_back();
      fprintf(gMapFile, "%s\n", pending.c_str());
    }
    fputc('\n', gMapFile);
  }
  fputc('\n', gMapFile);
}
