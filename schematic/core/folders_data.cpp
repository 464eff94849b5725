// The program's and the document's folders, defined apart from the code that sets them: the text,
// path and model-database helpers read them, and a program that uses only those helpers (the
// simulator bridge) then links none of the editor's documents and windows.
#include "core/documents.h"
#include "core/folders.h"

char gProgramFolder[512];
char gDocumentFolder[512];
