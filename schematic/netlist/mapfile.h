// The node cross-reference file written beside every netlist: which schematic node became which
// netlist node, the wires and pins on each, and the label and connection problems found.
#pragma once
#include <cstdio>

#include "netlist/nodetable.h"  // gMapFile: null whenever no netlist is being written

// Opens the file named after the netlist path with the extension ".MAP" and writes its heading;
// 1, or 0 after the error message (gMapFile stays null).
int OpenNetlistMapFile(const char* netlistPath);
void CloseNetlistMapFile();

// A model written into a library or model file needs no cross-reference file beside it: made
// before such a compile, this removes the one the compile writes, unless a file of that name was
// there before (it then belongs to something else, and was overwritten as before).
class ModelMapFileCleanup {
 public:
  explicit ModelMapFileCleanup(const char* modelPath);
  ~ModelMapFileCleanup();
  ModelMapFileCleanup(const ModelMapFileCleanup&) = delete;
  ModelMapFileCleanup& operator=(const ModelMapFileCleanup&) = delete;

 private:
  char path_[1024];
  bool existed_;
};
// The node table of gCurrentBlock from gNodeTable and gNodeCount.
void WriteNodeTable();
// printf into the open cross-reference file; nothing while it is closed.
void WriteMapText(const char* format, ...) __attribute__((format(printf, 1, 2)));
