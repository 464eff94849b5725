/*
 * Sorts the '#' lines of a listing by their prefix. Some are acted on at once by the parser of
 * their kind, while #CALC, #MEASURE and #DATA lines wait in the list behind Handed() until
 * RunQueuedDirectives takes them. The same list also records several kinds that were acted on at
 * once, and gNextQueuedToRun marks how far the runs have come in it, so the two must be cleared
 * together.
 */
#include "data/directives.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/calc.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/listing.h"
#include "data/tabulate.h"
#include "data/writedata.h"
#include "viewer/datadirective.h"
#include "viewer/autoplot.h"
#include "viewer/messages.h"
#include "viewer/scripts.h"
#include "viewer/text.h"

using namespace wv;

int gSubtitleCaptureRequested = 0;
int gSubtitleCaptureFirst = 0;
int gSubtitleCaptureLast = 125;

namespace {

// A local static is built on first use, so the list is ready even for a call made during static
// initialisation.
std::vector<HandedDirective>& Handed() {
  static std::vector<HandedDirective> list;
  return list;
}

// The queued lines before this index have run.
std::size_t gNextQueuedToRun = 0;

void Hand(int kind, const char* upper, const char* written) {
  HandedDirective d{};
  d.kind = kind;
  CopyText(d.upperLine, sizeof d.upperLine, upper);
  CopyText(d.writtenLine, sizeof d.writtenLine, written);
  Handed().push_back(d);
}

}  // namespace

int DispatchDirective(char* upperLine, char* writtenLine, int length) {
  if (StartsWith(upperLine, "#AUTOPLOT ")) {
    ReplaceTabsWithBlanks(upperLine);
    NoteAutoplotLine(upperLine, writtenLine);
    return ParseAutoplotDirective(upperLine, writtenLine);
  }
  if (StartsWith(upperLine, "#COMMENT")) return ParseCommentDirective(upperLine, writtenLine);
  if (StartsWith(upperLine, "#REVISION:")) {
    char text[512];
    // "#REVISION:" is 10 characters long. The written line keeps the letter case, so "#Revision:
    // Rev b" stores "Rev b".
    CopyText(text, sizeof text, writtenLine + 10);
    TrimLeadingBlanks(text);
    CopyText(gListingInfo.revisionText, sizeof gListingInfo.revisionText, text);
    return 1;
  }
  if (StartsWith(upperLine, "#CALC") || StartsWith(upperLine, "#MEASURE") || StartsWith(upperLine, "#DATA")) {
    // Lines are compared in upper case, so two that differ in letter case alone count as one. A
    // line that has already run still counts until ClearHandedDirectives empties the list.
    ReplaceTabsWithBlanks(upperLine);
    // The same #CALC or #MEASURE line twice is queued once; #DATA lines are all kept.
    if (!StartsWith(upperLine, "#DATA"))
      for (const HandedDirective& d : Handed())
        if (d.kind == DIRECTIVE_QUEUED && !std::strcmp(d.upperLine, upperLine)) return 1;
    Hand(DIRECTIVE_QUEUED, upperLine, writtenLine);
    return 1;
  }
  if (StartsWith(upperLine, "#SUBTITLE")) return ParseSubtitleDirective(upperLine, writtenLine, length);
  if (StartsWith(upperLine, "#RUNSCRIPT")) {
    Hand(DIRECTIVE_OTHER, upperLine, writtenLine);
    ParseRunScriptDirective(upperLine);
    return 1;
  }
  if (StartsWith(upperLine, "#PARAM")) {
    Hand(DIRECTIVE_PARAM, upperLine, writtenLine);
    ParseParamDirective(writtenLine);
    return 1;
  }
  if (StartsWith(upperLine, "#TABULATE") || StartsWith(upperLine, "#WRITEDATA")) {
    ReplaceTabsWithBlanks(upperLine);
    Hand(DIRECTIVE_OTHER, upperLine, writtenLine);
    if (StartsWith(upperLine, "#TABULATE")) AddTabulateEntry(upperLine);
    else ParseWriteDataDirective(upperLine, writtenLine);
    return 1;
  }
  return 0;  // no directive ("#AUTOPLOT" without its blank among them)
}

void NoteAutoplotLine(const char* upperLine, const char* writtenLine) {
  Hand(DIRECTIVE_AUTOPLOT, upperLine, writtenLine);
}

int HandedDirectiveCount() { return static_cast<int>(Handed().size()); }

// The pointer leads into the list itself and holds only until another line is added or the list is
// cleared.
const HandedDirective* GetHandedDirective(int index) {
  if (index < 0 || index >= HandedDirectiveCount()) return nullptr;
  return &Handed()[static_cast<std::size_t>(index)];
}

void ClearHandedDirectives() {
  Handed().clear();
  // Left at 3, say, it would make the next run pass over the first three lines of a new list.
  gNextQueuedToRun = 0;
}

// Goes on from where the last call stopped and rereads the list size at each step, so lines added
// while one runs are taken in the same call.
int RunQueuedDirectives() {
  int ran = 0;
  for (; gNextQueuedToRun < Handed().size(); ++gNextQueuedToRun) {
    // A copy: what runs may hand on further lines, which moves the list.
    HandedDirective d = Handed()[gNextQueuedToRun];
    if (d.kind != DIRECTIVE_QUEUED) continue;
    char line[512];
    CopyText(line, sizeof line, d.upperLine);
    if (StartsWith(line, "#CALC")) {
      // Dropped first so that definitions from an earlier #CALC line do not run again with this
      // one.
      FreeCalcDefinitions();
      ParseCalcDirective(line);
      RunCalcDirectives();
    } else if (StartsWith(line, "#DATA")) {
      ParseDataDirective(line);
      RunDataDirective();
    } else if (StartsWith(line, "#MEASURE")) {
      if (gViewerHooks.parseMeasureDirective) gViewerHooks.parseMeasureDirective(d.upperLine, d.writtenLine);
    } else {
      ShowViewerError(0, "Unknown postprocessor directive:\n%s", d.writtenLine);
    }
    ++ran;
  }
  return ran;
}
