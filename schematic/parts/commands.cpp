// Entry points of the part dialogs and commands. The dialogs, the user-part files, the model
// import and encryption come later; until then each entry point
// is reached from its menu command and does nothing, and the choosers report "cancelled".
#include "parts/commands.h"
#include <cstdio>
#include <cstring>
#include "platform/files.h"

void ImportModelAsUserPart(HWND /*window*/) {}
void ImportSParameterFile(HWND /*window*/) {}
void ImportIbisModel(HWND /*window*/) {}
