// The '#' directives and .WATCH requests a listing hands on to the viewer. The listing reader
// acts on #COMMENT and #REVISION: itself; the others wait here, in the order met, until the
// viewer's directive and autoplot code takes them.
#pragma once

enum DirectiveKind {
  DIRECTIVE_AUTOPLOT,  // #AUTOPLOT lines and .WATCH requests
  DIRECTIVE_QUEUED,    // #CALC, #MEASURE, #DATA: run after the load
  DIRECTIVE_PARAM,     // #PARAM
  DIRECTIVE_OTHER,     // #TABULATE, #SUBTITLE, #RUNSCRIPT, #WRITEDATA and unknown ones
};

struct HandedDirective {
  int kind;
  char upperLine[512];
  char writtenLine[512];
};

// A #SUBTITLE line without a quoted text asks for the next listing line's characters from the
// first to the last column (0-based, inclusive) as the subtitle.
extern int gSubtitleCaptureRequested;
extern int gSubtitleCaptureFirst;
extern int gSubtitleCaptureLast;

int DispatchDirective(char* upperLine, char* writtenLine, int length);
// Records a #AUTOPLOT or .WATCH line among the handed lines (the viewer's parser takes it).
void NoteAutoplotLine(const char* upperLine, const char* writtenLine);
int HandedDirectiveCount();
const HandedDirective* GetHandedDirective(int index);
void ClearHandedDirectives();
// Runs the #CALC, #DATA and #MEASURE lines queued since the last run, each on its own, in order.
int RunQueuedDirectives();
