// #SUBTITLE and #RUNSCRIPT, the clearing of directive state before a new data file, and the
// script runner with its menu command.
#include "viewer/scripts.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "data/calc.h"
#include "data/directives.h"
#include "data/listing.h"
#include "data/tabulate.h"
#include "data/writedata.h"
#include "data/openfile.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "viewer/autoplot.h"
#include "viewer/measure.h"
#include "viewer/messages.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"

using wv::CopyText;

char gScriptFileName[512] = "";
int gScriptDepth = 0;

namespace {

// A script named by a listing is looked for beside the data file when the name is relative,
// and in any letter case, since the dispatched line was upper-cased.
std::string ResolveScriptPath(const char* name) { return FindBesideDataFile(name); }

// A script's #TABULATE line is parsed and run on its own, over the data file as the listing.
void RunScriptTabulateLine(const char* upper) {
  FreeTabulateList();
  AddTabulateEntry(upper);
  std::FILE* listing = std::fopen(gDataFileName, "r");
  if (listing == nullptr) {
    FreeTabulateList();
    ShowViewerError(0, "Cannot open file %s", gDataFileName);
    return;
  }
  std::FILE* saved = gListingFile;
  gListingFile = listing;
  RunTabulateDirectives();
  gListingFile = saved;
  std::fclose(listing);
}

}  // namespace

void ClearPostprocessorState() {
  ClearHandedDirectives();
  gSubtitleCaptureRequested = 0;
  FreeAutoplotList();
  FreeMeasureSpecs();
  FreeTabulateList();
  ClearWriteDataEntries();
  gScriptFileName[0] = '\0';
}

int ParseSubtitleDirective(const char* upperLine, const char* writtenLine, int length) {
  const char* first = std::strchr(writtenLine, '"');
  if (first) {
    const char* last = std::strrchr(writtenLine, '"');
    if (last > first + 1) {
      std::string text(first + 1, last);
      CopyText(gPlotSubtitle, sizeof gPlotSubtitle, text.c_str());
    }
    gSubtitleCaptureRequested = 0;
    return 1;
  }
  // No quoted text: the next listing line's columns first..last become the subtitle.
  char copy[512];
  CopyText(copy, sizeof copy, upperLine);
  char* tokens[5] = {};
  int n = 0;
  for (char* t = std::strtok(copy, " ,=\t"); t && n < 5; t = std::strtok(nullptr, " ,=\t")) tokens[n++] = t;
  long firstColumn = n > 1 ? std::strtol(tokens[1], nullptr, 10) : 0;
  if (firstColumn < 0 || firstColumn > length - 1) firstColumn = 0;
  long lastColumn = n > 2 ? std::strtol(tokens[2], nullptr, 10) : 125;
  if (lastColumn < firstColumn || lastColumn > 125) lastColumn = 125;
  gSubtitleCaptureFirst = static_cast<int>(firstColumn);
  gSubtitleCaptureLast = static_cast<int>(lastColumn);
  gSubtitleCaptureRequested = 1;
  return 1;
}

int ParseCommentDirective(const char* /*upperLine*/, const char* writtenLine) {
  char* comment = gListingInfo.commentLine;
  const std::size_t size = sizeof gListingInfo.commentLine;
  CopyText(comment, size, " ");
  const char* first = std::strchr(writtenLine, '"');
  const char* last = first ? std::strrchr(writtenLine, '"') : nullptr;
  if (first && last > first + 1) {
    std::string text(first + 1, last);
    CopyText(comment, size, text.c_str());
  } else if (std::strlen(writtenLine) > 9) {
    const char* text = writtenLine + 9;
    while (*text == ' ') ++text;
    CopyText(comment, size, text);
  }
  return 1;
}

int ParseRunScriptDirective(const char* upperLine) {
  const char* blank = std::strchr(upperLine, ' ');
  if (!blank) {
    ShowViewerInfo("Invalid #RUNSCRIPT statement:\n%s", upperLine);
    return 0;
  }
  std::string name(blank + 1);
  std::size_t quote = name.find('"');
  if (quote != std::string::npos) {
    std::size_t end = name.find('"', quote + 1);
    name = name.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1);
  }
  std::size_t start = name.find_first_not_of(' ');
  name = start == std::string::npos ? "" : name.substr(start);
  CopyText(gScriptFileName, sizeof gScriptFileName, name.c_str());
  return 1;
}

int RunScriptFile() {
  if (!gScriptFileName[0]) return 0;
  // A script run while a script runs (a #RUNSCRIPT reached again through a load) is refused
  // rather than followed round.
  if (gScriptDepth > 0) return 0;
  std::string path = ResolveScriptPath(gScriptFileName);
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    ShowViewerError(0, "Cannot open script file %s", gScriptFileName);
    return 0;
  }
  ++gScriptDepth;
  int handled = 0;
  bool autoplotSeen = false;
  bool writeDataSeen = false;
  char line[512];
  while (wv::ReadTextLine(f, line, sizeof line) >= 0) {
    wv::CutAtNewline(line);
    wv::CutAtCarriageReturn(line);
    if (!line[0]) continue;
    char written[512], upper[512];
    CopyText(written, sizeof written, line);
    wv::TrimLeadingBlanks(written);
    CopyText(upper, sizeof upper, written);
    wv::UpperCase(upper);
    if (wv::StartsWith(upper, "#AUTOPLOT ")) {
      if (!autoplotSeen) {
        ClearPlot();
        FreeChartSetupList();
        FreeAutoplotList();
        autoplotSeen = true;
      }
      wv::ReplaceTabsWithBlanks(upper);
      ParseAutoplotDirective(upper, written);
    } else if (wv::StartsWith(upper, "#CALC")) {
      wv::ReplaceTabsWithBlanks(upper);
      FreeCalcDefinitions();
      ParseCalcDirective(upper);
      RunCalcDirectives();
    } else if (wv::StartsWith(upper, "#MEASURE")) {
      wv::ReplaceTabsWithBlanks(upper);
      ParseAndRunMeasureDirective(upper, written);
    } else if (wv::StartsWith(upper, "#SUBTITLE")) {
      ParseSubtitleDirective(upper, written, static_cast<int>(std::strlen(upper)));
    } else if (wv::StartsWith(upper, "#TABULATE")) {
      wv::ReplaceTabsWithBlanks(upper);
      RunScriptTabulateLine(upper);
    } else if (wv::StartsWith(upper, "#WRITEDATA")) {
      wv::ReplaceTabsWithBlanks(upper);
      if (!writeDataSeen) ClearWriteDataEntries();
      writeDataSeen = true;
      ParseWriteDataDirective(upper, written);
    } else {
      continue;  // #DATA, #PARAM, #COMMENT, #REVISION:, #RUNSCRIPT and the rest are not script directives
    }
    ++handled;
  }
  std::fclose(f);
  if (writeDataSeen) {
    RunWriteDataDirectives();
    ClearWriteDataEntries();
  }
  --gScriptDepth;
  return handled;
}

int OpenScriptFile(HWND window) {
  char file[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = "Kelvane script files(*.kvs,*.txt)\0*.kvs;*.txt\0All files(*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Open Kelvane Script File";
  ofn.lpstrDefExt = "KVS";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) {
    unsigned long error = CommDlgExtendedError();
    if (error) ShowViewerError(0, "GetOpenFileName error 0x%lx", error);
    return 0;
  }
  CopyText(gScriptFileName, sizeof gScriptFileName, file);
  RunScriptFile();
  if (ApplyAutoplotSettings() && SelectAnalysis(1) > 0) {
    ResetPlotWindowState(window);
    // Options the script tied to an analysis ("#AUTOPLOT TRAN YLOG") apply to its plots, as
    // they do when a listing brings them.
    ApplyAnalysisAxisOptions();
    LoadAutoplotAndDraw(1);
  }
  return 1;
}
