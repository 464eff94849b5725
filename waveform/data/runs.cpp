/*
 * Keeps a table of result files named in the runs file, loads them into the data store and shows
 * them. Loading starts by re-reading the list through ReadRunsFile, then goes entry by entry
 * through LoadRunEntry, and ends by redrawing the present plot's traces or opening a new plot.
 * gCurrentRun is the cursor: the step functions move it before they call LoadCurrentRun, and next,
 * previous and last put it back when that returns 0. A negative cursor turns stepping off.
 */
#include "data/runs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/directives.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/listing.h"
#include "data/openfile.h"
#include "data/probe.h"
#include "data/store.h"
#include "viewer/messages.h"
#include "viewer/text.h"

using namespace wv;

RunEntry gRunTable[MAX_RUN_ENTRIES];
// Listed runs take entries 1 to gRunCount, with entry 0 outside the count, so loops over the table
// run up to and including gRunCount.
int gRunCount = 0;

namespace {

bool gRunsFileRead = false;  // the last ReadRunsFile opened the file (it may list no runs)

// A run's file as listed: a relative name is taken from the runs file's folder (the current
// folder may be anywhere), and separators written the other way are turned around.
void RunFileName(const char* line, char* out, std::size_t size) {
  std::string name(line);
  for (char& c : name)
    if (c == '\\') c = '/';
  // A leading slash or a colon as second character marks a full path. With the runs file at
  // C:/sim/a.runs, out\r1.out becomes C:/sim/out/r1.out, while D:/r1.out stays as it is.
  bool absolute = !name.empty() && (name[0] == '/' || (name.size() > 1 && name[1] == ':'));
  if (!absolute) {
    std::string folder(gRunsFileName);
    std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos) name = folder.substr(0, slash + 1) + name;
  }
  CopyText(out, size, name.c_str());
}

// Runs the new-plot sequence of an open for the data loaded.
void ShowInNewPlot(HWND window) {
  if (gViewerHooks.resetPlotWindowState) gViewerHooks.resetPlotWindowState(window);
  if (gViewerHooks.applyAutoplotSettings) gViewerHooks.applyAutoplotSettings();
  if (!gViewerHooks.selectAnalysis) return;
  int chosen = gViewerHooks.selectAnalysis(1);
  if (chosen == 0 && gViewerHooks.newProbePlot) gViewerHooks.newProbePlot(window);
  else if (chosen > 0 && gViewerHooks.loadAutoplotAndDraw) gViewerHooks.loadAutoplotAndDraw(0);
}

// Loads entry j under the tag "#n"; true when the listing reader read it.
bool LoadRunEntry(int j, int tagNumber) {
  RunEntry& e = gRunTable[j];
  if (tagNumber > 0) std::snprintf(gRunTag, sizeof gRunTag, "#%d", tagNumber);
  else gRunTag[0] = '\0';
  // Noted before the load so that the first vector this run adds can be found afterwards: with 12
  // vectors present, 12 steps along the list reach the 13th. This relies on new vectors going to
  // the list's end.
  int before = gDataClassCount > 0 ? gDataClasses[0].count : 0;
  SetOutputFileNames(e.fileName, 0);
  bool ok = LoadDataFile(0, 0) != 0;
  if (ok) {
    e.loaded = 1;
    // Data blocks with names of their own (the suite's simulator names a run's blocks by what it
    // varied) come in under that name instead of the tag: the run is found again by it.
    const char* source = nullptr;
    if (gDataClassCount > 0 && gDataClasses[0].count > before) {
      DataVector* v = gDataClasses[0].head;
      for (int k = 0; v && k < before; ++k) v = v->next;
      if (v) source = GetVectorSourceName(v);
    }
    CopyText(e.runTag, sizeof e.runTag, source && *source ? source : gRunTag);
  }
  gRunTag[0] = '\0';
  return ok;
}

}  // namespace

// If the file cannot be opened, the table and gRunCount stay as they were. A file that opens but
// lists nothing also returns 0; gRunsFileRead tells the two cases apart.
int ReadRunsFile() {
  std::FILE* f = gRunsFileName[0] ? std::fopen(gRunsFileName, "r") : nullptr;
  gRunsFileRead = f != nullptr;
  if (!f) {
    ShowViewerInfo("No multiple/parallel runs available");
    return 0;
  }
  gRunCount = 0;
  char line[512];
  while (ReadTextLine(f, line, sizeof line) > 0) {
    // Entry 0 is reserved, so 31 lines fit; a 32nd brings the message and the first 31 are kept.
    if (gRunCount == MAX_RUN_ENTRIES - 1) {
      ShowViewerInfo("Number of multiple/parallel runs exceeds the limit of %d", MAX_RUN_ENTRIES - 1);
      break;
    }
    RunEntry& e = gRunTable[++gRunCount];
    RunFileName(line, e.fileName, sizeof e.fileName);
    e.runTag[0] = '\0';
    e.loaded = 0;
  }
  std::fclose(f);
  return gRunCount;
}

// Makes the open data file entry 0. Higher entries keep their old text, but a count of 0 puts them
// out of use until ReadRunsFile fills them again.
void ResetRunTable() {
  CopyText(gRunTable[0].fileName, sizeof gRunTable[0].fileName, gDataFileName);
  gRunTable[0].runTag[0] = '\0';
  gRunTable[0].loaded = 0;
  gRunCount = 0;
  gCurrentRun = 0;
}

int LoadCurrentRun(HWND window) {
  if (ReadRunsFile() == 0) {
    if (gRunsFileRead) ShowViewerInfo("No multiple/parallel runs available");
    return 0;
  }
  if (gCurrentRun < 0) return 0;
  if (gCurrentRun > gRunCount) {
    ShowViewerInfo("No more multiple/parallel runs available");
    return 0;
  }
  bool keep = false;
  if (gDataVectorCount > 0) {
    if (AskViewerQuestion(0, "Do you want to clear previous runs data?") == 1) {
      if (gViewerHooks.clearPlot) gViewerHooks.clearPlot();
      if (gViewerHooks.clearPostprocessorState) gViewerHooks.clearPostprocessorState();
      ClearAllDataClasses();
      ClearUserParameters();
      ResetListingInfo();
      // The vectors are gone, so the flags must drop as well, entry 0 included, or the run asked
      // for would pass as present and not be loaded.
      for (int j = 0; j <= gRunCount; ++j) gRunTable[j].loaded = 0;
    } else {
      keep = true;
    }
  }
  RunEntry& e = gRunTable[gCurrentRun];
  if (!e.loaded) {
    gLoadingRun = 1;
    // Run 0 gets no tag and run 3 gets #4, which leaves #1 for entry 0 when LoadAllRuns tags it.
    bool ok = LoadRunEntry(gCurrentRun, gCurrentRun > 0 ? gCurrentRun + 1 : 0);
    gLoadingRun = 0;
    if (!ok) return 0;
  }
  if (gPlotLoaded && keep) {
    // The kept plot still goes by entry 0's file, so the output names return to it after the load
    // changed them.
    SetOutputFileNames(gRunTable[0].fileName, 0);
    if (gViewerHooks.reloadTracesFromSource) gViewerHooks.reloadTracesFromSource(e.runTag);
    return 2;
  }
  ShowInNewPlot(window);
  return 1;
}

void LoadAllRuns(HWND window) {
  if (ReadRunsFile() == 0) return;
  int start = 0;
  if (gPlotLoaded) {
    if (AskViewerQuestion(0, "Do you want to clear plot?") == 1) {
      if (gViewerHooks.clearPlot) gViewerHooks.clearPlot();
      ClearUserParameters();
      ResetListingInfo();
    }
    start = 1;
  }
  char remembered[260];
  CopyText(remembered, sizeof remembered, gDataFileName);
  gLoadingRun = 1;
  int loaded = 0;
  bool anyFile = false;
  for (int j = start; j <= gRunCount; ++j) {
    if (gRunTable[j].loaded) {
      ++loaded;
      continue;
    }
    anyFile = true;
    if (LoadRunEntry(j, j + 1)) ++loaded;
  }
  gLoadingRun = 0;
  if (anyFile) SetOutputFileNames(remembered, 0);
  if (loaded == 0) return;
  if (gPlotLoaded) {
    if (gViewerHooks.reloadTracesForRun) gViewerHooks.reloadTracesForRun(0);
    return;
  }
  ShowInNewPlot(window);
}

void ShowFirstRun(HWND window) {
  if (gCurrentRun < 0) return;
  if (gCurrentRun == 0) {
    ShowViewerInfo("At first multiple/parallel run");
    return;
  }
  gCurrentRun = 0;
  LoadCurrentRun(window);
}

void ShowLastRun(HWND window) {
  if (gCurrentRun < 0) return;
  if (ReadRunsFile() == 0) return;
  int former = gCurrentRun;
  gCurrentRun = gRunCount;
  if (LoadCurrentRun(window) == 0) gCurrentRun = former;
}

void ShowNextRun(HWND window) {
  if (gCurrentRun < 0) return;
  ++gCurrentRun;
  // Stepping past the last run is caught inside LoadCurrentRun, which reports it and returns 0, so
  // the cursor goes back to the last run.
  if (LoadCurrentRun(window) == 0) --gCurrentRun;
}

void ShowPreviousRun(HWND window) {
  if (gCurrentRun < 0) return;
  if (gCurrentRun == 0) {
    ShowViewerInfo("At first multiple/parallel run");
    return;
  }
  --gCurrentRun;
  if (LoadCurrentRun(window) == 0) ++gCurrentRun;
}
