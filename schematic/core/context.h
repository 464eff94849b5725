// The document context: the whole live document (names, file links, symbols in use, pages) set
// aside while another schematic is shown or read in its place, and given back afterwards.
#pragma once
#include <cstddef>

extern int gBlockFileDocument;          // the document was opened as a hierarchy block file
extern int gSetAsideHierarchyDocument;  // the set-aside document is itself a hierarchy schematic
extern char gHierarchyFilePath[512];    // the hierarchy file last opened
extern char gHierarchyBaseFolder[512];  // its folder with a trailing separator, or empty

// out = gHierarchyBaseFolder + name and extension of path; 0 when no base folder is set.
int MakeHierarchyBasePath(const char* path, char* out, size_t size);

// Keeps the live document in the context (the live lists still point at it): 1.
int SaveDocumentContext();
// The live document becomes empty without freeing anything (the context owns it now).
void ClearDocumentContext();
// Frees the live document and brings the kept one back: 1, or 0 when nothing was kept.
int RestoreDocumentContext();
// Forgets (frees) any kept document, clears the hierarchy state and both set-aside flags and
// gBlockFileDocument.
void ResetDocumentContext();
// 1 while a document is kept.
int IsDocumentContextKept();
// Frees every object of the live document: file links, all pages, the symbols in use.
void FreeLiveDocument();

// The level cache: one lower hierarchy level set aside whole (the live document is left empty),
// and taken back live in place of the (freed) live document. Take gives 0 when nothing is kept.
int KeepLevelCache();
int TakeLevelCache();
int IsLevelCacheKept();
void FreeLevelCache();
