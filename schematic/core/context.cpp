// The document context kept while another schematic is shown or read in the document's place.
#include "core/context.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/documents.h"
#include "core/schreader.h"
#include "core/filelinks_data.h"
#include "core/hierarchy.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "editing/objects.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "parts/symbols/symboltable.h"

int gBlockFileDocument = 0;
int gSetAsideHierarchyDocument = 0;
char gHierarchyFilePath[512] = "";
char gHierarchyBaseFolder[512] = "";

namespace {

struct DocumentContext {
  int kept;
  char path[512];
  ObjectList<FileLink> links;
  SymbolTable symbols;
  int pageCount;
  int currentPage;
  PageInfo info[MAX_PAGES];
  PageRecord records[MAX_PAGES];
  int modified;
  int untitled;
};

DocumentContext gContext = {};
void SwapWithLive(DocumentContext& context) {
  std::swap(context.links, gFileLinks);
  std::swap(context.symbols, gSymbolTable);
  std::swap(context.pageCount, gPageCount);
  std::swap(context.currentPage, gCurrentPage);
  for (int i = 0; i < MAX_PAGES; i++) {
    std::swap(context.info[i], gPageInfo[i]);
    std::swap(context.records[i], gPageTable[i]);
  }
  std::swap(context.modified, gDocumentModified);
  std::swap(context.untitled, gDocumentUntitled);
}

DocumentContext gLevelCache = {};  // one lower hierarchy level, kept so that returning needs no read

// The live page's object lists and circuit blocks. Freeing a kept context makes each of its pages'
// lists live in turn and forgets them afterwards; the shown document's own lists are set aside
// meanwhile, or its parts would be left without their block and dropped as invalid at the next save.
struct LiveLists {
  decltype(gPartList) parts;
  decltype(gWireList) wires;
  decltype(gJunctionList) junctions;
  decltype(gLabelList) labels;
  decltype(gTextList) texts;
  decltype(gGraphicsList) graphics;
  decltype(gPictureList) pictures;
  CircuitBlock* blocks;
  CircuitBlock* blocksTail;
  int blockCount;
  CircuitBlock* current;

  LiveLists()
      : parts(gPartList), wires(gWireList), junctions(gJunctionList), labels(gLabelList), texts(gTextList),
        graphics(gGraphicsList), pictures(gPictureList), blocks(gBlockList), blocksTail(gBlockListTail),
        blockCount(gBlockCount), current(gCurrentBlock) {}
  void PutBack() const {
    gPartList = parts;
    gWireList = wires;
    gJunctionList = junctions;
    gLabelList = labels;
    gTextList = texts;
    gGraphicsList = graphics;
    gPictureList = pictures;
    gBlockList = blocks;
    gBlockListTail = blocksTail;
    gBlockCount = blockCount;
    gCurrentBlock = current;
  }
};

// Frees what a context holds (brought live for a moment, freed, and the live one put back).
void FreeContextContents(DocumentContext& context) {
  if (!context.kept) return;
  const LiveLists shown;
  SwapWithLive(context);
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) FreePageObjects(page);
  FreeFileLinks();
  InitSymbolTable(0);
  FreeIfNotNull(gSymbolTable.entries);
  gSymbolTable = SymbolTable{};
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) FreeIfNotNull(gPageInfo[page].description);
  SwapWithLive(context);
  shown.PutBack();
  context.kept = 0;
  context.path[0] = '\0';
  context.links = {};
  context.symbols = SymbolTable{};
  context.pageCount = 0;
  context.modified = 0;
  context.untitled = 0;
}

// The live document copied into context, its unused symbols and file links purged first.
void KeepLiveIn(DocumentContext& context) {
  PurgeUnusedSymbols();
  PurgeUnusedFileLinks();
  SavePageLists(gCurrentPage);
  CopyText(context.path, gDocumentPath, sizeof context.path);
  context.links = gFileLinks;
  context.symbols = gSymbolTable;
  context.pageCount = gPageCount;
  context.currentPage = gCurrentPage;
  for (int i = 0; i < MAX_PAGES; i++) {
    context.info[i] = gPageInfo[i];
    context.records[i] = gPageTable[i];
  }
  context.modified = gDocumentModified;
  context.untitled = gDocumentUntitled;
  context.kept = 1;
}

// The live document freed and the one the context kept made live in its place.
void BringLive(DocumentContext& context) {
  FreeLiveDocument();
  FreeIfNotNull(gSymbolTable.entries);
  gSymbolTable = SymbolTable{};
  SwapWithLive(context);
  context.kept = 0;
}

// The object lists of the live current page loaded, or of the first page when that fails.
void LoadLiveCurrentPage() {
  const int page = gCurrentPage;
  ResetLivePageState(page);
  if (!LoadPageLists(page)) {
    ResetLivePageState(0);
    LoadPageLists(0);
  }
}

}  // namespace

int MakeHierarchyBasePath(const char* path, char* out, size_t size) {
  if (gHierarchyBaseFolder[0] == '\0' || path == nullptr) return 0;
  char name[512];
  GetFileNameWithExtension(path, name, sizeof name);
  std::snprintf(out, size, "%s%s", gHierarchyBaseFolder, name);
  return 1;
}

void FreeLiveDocument() {
  FreeFileLinks();
  FreeAllPages();
  InitSymbolTable(0);
}

int SaveDocumentContext() {
  if (gContext.kept) return 1;
  KeepLiveIn(gContext);
  gSetAsideHierarchyDocument = gIsHierarchyDocument;
  return 1;
}

void ClearDocumentContext() {
  gFileLinks = {};
  gSymbolTable = SymbolTable{};
  // The page descriptions belong to the kept context: forget them before the tables start again.
  for (int i = 0; i < MAX_PAGES; i++) gPageInfo[i].description = nullptr;
  InitPageTables();
}

int RestoreDocumentContext() {
  if (!gContext.kept) return 0;
  BringLive(gContext);
  ForgetKeptSimulationBlock();  // the program's setup is this document's
  SetDocumentName(gContext.path);
  gIsHierarchyDocument = gSetAsideHierarchyDocument;
  gDocumentSetAside = 0;
  LoadLiveCurrentPage();
  return 1;
}

void ResetDocumentContext() {
  FreeContextContents(gContext);
  FreeContextContents(gLevelCache);
  ClearHierarchyState();
  gDocumentSetAside = 0;
  gSetAsideHierarchyDocument = 0;
  gBlockFileDocument = 0;
}

int IsDocumentContextKept() { return gContext.kept; }

int KeepLevelCache() {
  FreeContextContents(gLevelCache);
  KeepLiveIn(gLevelCache);
  ClearDocumentContext();
  return 1;
}

int TakeLevelCache() {
  if (!gLevelCache.kept) return 0;
  BringLive(gLevelCache);
  gLevelCache.links = {};
  gLevelCache.symbols = SymbolTable{};
  LoadLiveCurrentPage();
  return 1;
}

int IsLevelCacheKept() { return gLevelCache.kept; }
void FreeLevelCache() { FreeContextContents(gLevelCache); }
