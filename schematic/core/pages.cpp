// Page tables and the page switch: the live lists of the current page are stored into its record
// and another page's record is loaded into the live lists.
#include "core/pages.h"

#include <cstring>

#include "core/messages.h"
#include "editing/delete.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "probe/probe.h"

PageRecord gPageTable[MAX_PAGES] = {};
PageInfo gPageInfo[MAX_PAGES] = {};
int gPageCount = 1;
int gCurrentPage = 0;
int gDocumentModified = 0;
PageViewSettings gPageViewSettings = {DEFAULT_ZOOM_CODE, 1, 1, 1, 0, 1};
int gFirstNodeNumber = 1;
int gViewOrigin[2] = {0, 0};
int gViewCentre[2] = {0, 0};
int gViewCentrePending = 0;

// A change of the drawing makes the shown DC bias values stale: they are switched off.
void MarkDocumentModified() {
  gDocumentModified++;
  if (gShowBiasVoltage) {
    gShowBiasVoltage = 0;
    FreeBiasData();
  }
  if (gNodeNameMode == 2) gNodeNameMode = 0;
}

void InitPageTables() {
  for (int page = 0; page < MAX_PAGES; page++) {
    std::memset(&gPageTable[page], 0, sizeof(gPageTable[page]));
    gPageTable[page].view = PageViewSettings{DEFAULT_ZOOM_CODE, 1, 1, 1, 0, 1};
    gPageInfo[page].firstNode = 1;
    gPageInfo[page].lastNode = -1;
    gPageInfo[page].renumbered = 1;
    gPageInfo[page].description = nullptr;
  }
  gPageCount = 1;
  gCurrentPage = 0;
  ForgetLiveLists();
}

namespace {

template <class T>
void StoreList(ObjectList<T>& target, ObjectList<T>& live) {
  if (live.count <= 0) live = {};
  target = live;
}

}  // namespace

int SavePageLists(int page) {
  if (page < 0 || page >= MAX_PAGES) return 0;
  PageRecord& record = gPageTable[page];
  StoreList(record.parts, gPartList);
  StoreList(record.wires, gWireList);
  StoreList(record.junctions, gJunctionList);
  StoreList(record.labels, gLabelList);
  StoreList(record.texts, gTextList);
  StoreList(record.graphics, gGraphicsList);
  StoreList(record.pictures, gPictureList);
  if (gBlockCount <= 0) {
    gBlockList = nullptr;
    gBlockListTail = nullptr;
    gBlockCount = 0;
  }
  record.blocks.head = gBlockList;
  record.blocks.tail = gBlockListTail;
  record.blocks.count = gBlockCount;
  record.firstNode = gFirstNodeNumber;
  record.view = gPageViewSettings;
  record.nodeNameMode = gNodeNameMode;
  record.viewOrigin[0] = gViewCentrePending ? gViewCentre[0] : gViewOrigin[0];
  record.viewOrigin[1] = gViewCentrePending ? gViewCentre[1] : gViewOrigin[1];
  StampRevision();
  record.titleBlock = gTitleBlock;
  if (page == gCurrentPage) {
    SaveDesignatorCountersToPage();
    RecomputeDesignatorCounters();
  }
  record.inUse = 1;
  return 1;
}

// The object lists and circuit blocks of a page record become the live lists; the top-level
// block is current.
static void MakeRecordListsLive(const PageRecord& record) {
  gPartList = record.parts;
  gWireList = record.wires;
  gJunctionList = record.junctions;
  gLabelList = record.labels;
  gTextList = record.texts;
  gGraphicsList = record.graphics;
  gPictureList = record.pictures;
  gBlockList = record.blocks.head;
  gBlockListTail = record.blocks.tail;
  gBlockCount = record.blocks.count;
  gCurrentBlock = gBlockList;
}

int LoadPageLists(int page) {
  if (page < 0 || page >= MAX_PAGES || !gPageTable[page].inUse) return 0;
  const PageRecord& record = gPageTable[page];
  MakeRecordListsLive(record);
  gCurrentPage = page;
  gFirstNodeNumber = record.firstNode;
  gPageViewSettings = record.view;
  gNodeNameMode = static_cast<short>(record.nodeNameMode);
  gViewOrigin[0] = record.viewOrigin[0];
  gViewOrigin[1] = record.viewOrigin[1];
  gTitleBlock = record.titleBlock;
  LoadDesignatorCountersFromPage();
  RecomputeDesignatorCounters();
  CountDisabledObjects();
  return 1;
}

void ShowPageOriginAtNextPaint() {
  gViewCentre[0] = gViewOrigin[0];
  gViewCentre[1] = gViewOrigin[1];
  gViewCentrePending = 1;
}

void AdjustLaterPagesFirstNode() {
  if (gPageCount < 2) return;
  for (int page = gCurrentPage + 1; page < gPageCount && page < MAX_PAGES; page++) {
    const int previousLast = gPageInfo[page - 1].lastNode;
    if (previousLast >= gPageInfo[page].firstNode) {
      gPageInfo[page].firstNode = (previousLast / 10 + 1) * 10;
      gPageInfo[page].renumbered = 1;
    }
  }
}

void ForgetLiveLists() {
  gPartList = {};
  gWireList = {};
  gJunctionList = {};
  gLabelList = {};
  gTextList = {};
  gGraphicsList = {};
  gPictureList = {};
  gBlockList = nullptr;
  gBlockListTail = nullptr;
  gBlockCount = 0;
  gCurrentBlock = nullptr;
}

void ResetLivePageState(int page) {
  ClearUndoBuffer();
  ForgetLiveLists();
  gEditState = -1;
  gPageViewSettings = PageViewSettings{DEFAULT_ZOOM_CODE, 1, 1, gPageViewSettings.title, gPageViewSettings.size,
                                       gPageViewSettings.scale};
  gNodeNameMode = 0;
  gShowBiasVoltage = 0;
  gViewOrigin[0] = gViewOrigin[1] = 0;
  gViewCentrePending = 0;
  if (page >= 0 && page < MAX_PAGES) gCurrentPage = page;
  ClearTitleBlock();
}

void StartNewPageState(int page) {
  ResetLivePageState(page);
  ResetCircuitBlocks();
}

int FreePageObjects(int page) {
  if (page < 0 || page >= MAX_PAGES || !gPageTable[page].inUse) return 0;
  PageRecord& record = gPageTable[page];
  // The block code stores the live block list into the current page's record: make page n current
  // while its objects go, so that no other record is touched.
  const int current = gCurrentPage;
  gCurrentPage = page;
  MakeRecordListsLive(record);
  FreeAllParts();
  FreeLiveObjectLists();
  FreeCircuitBlocks();
  ForgetLiveLists();
  record.parts = {};
  record.wires = {};
  record.junctions = {};
  record.labels = {};
  record.texts = {};
  record.graphics = {};
  record.pictures = {};
  record.blocks = {};
  gCurrentPage = current;
  return 1;
}

void FreeAllPages() {
  if (gPageCount > 0) SavePageLists(gCurrentPage);
  // Every stored record, not only those below the page count: a record is in use only while it
  // owns its lists (deleting a page clears the record it vacates).
  for (int page = 0; page < MAX_PAGES; page++) FreePageObjects(page);
  ResetPageTables();
}

void ResetPageTables() {
  // Rows beyond the page count may hold descriptions too (a file's sheet list can be longer).
  for (int page = 0; page < MAX_PAGES; page++) {
    FreeIfNotNull(gPageInfo[page].description);
    gPageInfo[page].description = nullptr;
  }
  InitPageTables();
}
