// Page tables and the page switch: the live lists of the current page are stored into its record
// and another page's record is loaded into the live lists.
#include "core/pages.h"

#include <cstring>

PageRecord gPageTable[MAX_PAGES] = {};
PageInfo gPageInfo[MAX_PAGES] = {};
int gPageCount = 1;
int gCurrentPage = 0;
int gDocumentModified = 0;

void MarkDocumentModified() { gDocumentModified++; }

void InitPageTables() {
  for (int page = 0; page < MAX_PAGES; page++) {
    std::memset(&gPageTable[page], 0, sizeof(gPageTable[page]));
    gPageInfo[page].firstNode = 1;
    gPageInfo[page].lastNode = -1;
    gPageInfo[page].renumbered = 1;
    gPageInfo[page].description = nullptr;
  }
  gPageCount = 1;
  gCurrentPage = 0;
  gPartList = {};
  gWireList = {};
  gJunctionList = {};
  gLabelList = {};
  gTextList = {};
  gBlockList = nullptr;
  gBlockListTail = nullptr;
  gBlockCount = 0;
  gCurrentBlock = nullptr;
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
  if (gBlockCount <= 0) {
    gBlockList = nullptr;
    gBlockListTail = nullptr;
    gBlockCount = 0;
  }
  record.blocks.head = gBlockList;
  record.blocks.tail = gBlockListTail;
  record.blocks.count = gBlockCount;
  if (page == gCurrentPage) {
    SaveDesignatorCountersToPage();
    RecomputeDesignatorCounters();
  }
  record.inUse = 1;
  return 1;
}

int LoadPageLists(int page) {
  if (page < 0 || page >= MAX_PAGES || !gPageTable[page].inUse) return 0;
  const PageRecord& record = gPageTable[page];
  gPartList = record.parts;
  gWireList = record.wires;
  gJunctionList = record.junctions;
  gLabelList = record.labels;
  gTextList = record.texts;
  gBlockList = record.blocks.head;
  gBlockListTail = record.blocks.tail;
  gBlockCount = record.blocks.count;
  gCurrentBlock = gBlockList;
  gCurrentPage = page;
  LoadDesignatorCountersFromPage();
  RecomputeDesignatorCounters();
  return 1;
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
