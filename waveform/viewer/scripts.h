// Postprocessor directives that only set texts (#SUBTITLE, #RUNSCRIPT), the state every new
// data file clears, and script files of directives run on demand.
#pragma once
#include "platform/wintypes.h"

extern char gScriptFileName[512];
extern int gScriptDepth;

void ClearPostprocessorState();
int ParseSubtitleDirective(const char* upperLine, const char* writtenLine, int length);
int ParseCommentDirective(const char* upperLine, const char* writtenLine);
int ParseRunScriptDirective(const char* upperLine);
int RunScriptFile();
int OpenScriptFile(HWND window);
