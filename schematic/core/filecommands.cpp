// The File menu's document commands. Reading and writing schematic files come with the file
// formats; until then the commands reach these entry points and do nothing, and a save reports
// that nothing was saved.
#include "core/filecommands.h"

void NewSchematic() {}
void OpenSchematicCommand(HWND /*window*/) {}
void OpenInNewWindow(HWND /*window*/) {}
int SaveSchematic(HWND /*window*/) { return 0; }
void SaveSchematicAs(HWND /*window*/) {}
void OpenRecentDocument(int /*id*/) {}
int LoadSchematicByFormat(const char* /*path*/, int /*report*/, int /*block*/) { return 0; }
