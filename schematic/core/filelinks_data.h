// Project file links as data: libraries, include files, model database entries and hierarchy
// schematic files that the document's netlist needs, kept in one list with the document.
#pragma once
#include <cstdio>

#include "parts/partrecords.h"

constexpr int FILE_LINK_LIBRARY = 0;
constexpr int FILE_LINK_INCLUDE = 1;
constexpr int FILE_LINK_MODEL_DATABASE = 2;
constexpr int FILE_LINK_HIERARCHY = 3;

struct FileLink {
  int index;   // -1 until the document is written
  int kind;    // FILE_LINK_*
  char* path;  // owned
  int origin;  // 0 user, 1 symbol model line, 2 part
  int reserved[2];
  FileLink* next;
};

extern ObjectList<FileLink> gFileLinks;

void InitFileLink(FileLink* link);
// A new link appended at the tail; null when memory is short.
FileLink* NewFileLink();
// The first link of the kind (and origin, for kinds 0-2) with the path (made relative to the
// document folder when it lies there); a new one when none matches. Null for an empty path.
FileLink* FindOrAddFileLink(const char* path, int kind, int origin);
int DeleteFileLink(FileLink* link);
void FreeFileLinks();
void FreeFileLinkPath(FileLink* link);
void CopyFileLink(FileLink* to, const FileLink* from);
// The link whose index is n; null when n is outside 0..count-1 or none has it.
FileLink* FindFileLinkByIndex(int n);
// Before a save: links of origin 1 or 2 that nothing uses any more, and links without a path.
int PurgeUnusedFileLinks();
int PurgeUnusedHierarchyLinks();

// Writes the library, include and model database links into the netlist; the number of links
// of kinds 0-2.
int WriteFileLinksToNetlist(FILE* file);

// Writes the model text of a model-database link into a netlist for simulators that cannot read
// the database (the parts code sets it when the model database reader starts); letterText is the
// device letter of a part that uses the link. Its result: 1 written, 0 or less not.
using ModelDatabaseIncluder = int (*)(FILE* file, const char* linkText, const char* letterText);
extern ModelDatabaseIncluder gModelDatabaseIncluder;
