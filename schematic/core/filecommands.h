// The File menu's document commands: new, open by kind, save with its backup, Save As, the
// recent documents, and the search for a schematic file another file refers to.
#pragma once
#include <cstddef>
#include "platform/wintypes.h"

void NewSchematic();
// The name of a document never saved where no CircuitN name is free: in the format its first
// save writes, so that the name shown and the name proposed agree.
const char* UntitledDocumentName();
void OpenSchematicCommand(HWND window);
void OpenInNewWindow(HWND window);
// 1 saved (or Save As shown), 0 failed.
int SaveSchematic(HWND window);
// 1 when the file at path is the document's file as last read or saved here, and someone has
// changed it since; else 0.
int DocumentFileChangedElsewhere(const char* path);
// 1 saved, 0 failed, -1 the name dialog cancelled.
int SaveSchematicAs(HWND window);
void OpenRecentDocument(int id);
// 1 when the reader read the file (wholly or in part), else 0. report 1: "Cannot open %s" and a
// new document when the file cannot be opened. mode 0 plain, 1 hierarchical block, 2 temporary.
int LoadSchematicByFormat(const char* path, int report, int mode);

// Frees every object of every page, the file links, symbols in use, circuit blocks and bias data.
void ClearDocument();
// Open dialog: 1 with the chosen path in buffer (512) and the filter number - 1 in *filterIndex.
int ChooseSchematicFile(HWND window, char* buffer, int* filterIndex);
// The open steps without the dialog: kind 0 plain, 1 hierarchical block, -1 by the extension.
int OpenSchematicFile(const char* path, int kind);
// Writes the document to path (a legacy name is changed to the text extension in place; path
// must have room for 512 characters). The previous file stays whole until the new one is
// complete. 1 saved, 0 failed (reported; the document stays modified).
int SaveSchematicFile(char* path);
// 0 not found, 1..6 the rule that found it (path rewritten for rules 2..6; room for 512).
int LocateSchematicFile(char* path, int report, int search);
