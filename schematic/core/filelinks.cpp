// Project file links. The links dialog comes with the file links of the document; the command
// reaches this entry point and does nothing yet.
#include "core/filelinks.h"

void EditFileLinks(HWND /*window*/) {}
