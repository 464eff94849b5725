// The registry of hierarchy schematic files a document uses, directly or through other
// hierarchy files, in the order they are found.
#pragma once
#include "parts/partrecords.h"

struct HierarchyFileEntry {
  char* path;        // owned
  int useCount;      // hierarchy links that referred to the file while the registry was built
  int processed;     // the file was opened and its own links registered
  int legacyFormat;  // -1 until the file is opened, 1 for a ".HSC" file
  HierarchyFileEntry* next;
};

extern ObjectList<HierarchyFileEntry> gHierarchyFiles;

void FreeHierarchyFiles();
// The kind-3 links of the live document into the registry; the number handled.
int RegisterHierarchyLinks();
// Builds the registry from the live document and every hierarchy file it reaches; the count of
// links handled. The live document is the same afterwards.
int CollectHierarchyFiles();
