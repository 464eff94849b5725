// The File menu's document commands: new, open, save and load.
#pragma once
#include "platform/wintypes.h"

void NewSchematic();
void OpenSchematicCommand(HWND window);
void OpenInNewWindow(HWND window);
int SaveSchematic(HWND window);
void SaveSchematicAs(HWND window);
void OpenRecentDocument(int id);
int LoadSchematicByFormat(const char* path, int report, int block);
