// Pages of a document: the current page's lists live in globals, every other page is parked in
// its record of the page table; the page switch stores and loads them.
#pragma once
#include "editing/objects.h"
#include "netlist/blocks.h"
#include "parts/designators.h"
#include "parts/partrecords.h"

constexpr int MAX_PAGES = 100;

struct PageRecord {
  int inUse;
  ObjectList<PartRecord> parts;
  ObjectList<WireSegment> wires;
  ObjectList<JunctionDot> junctions;
  ObjectList<NodeLabel> labels;
  ObjectList<TextObject> texts;
  ObjectList<CircuitBlock> blocks;  // the head is the page's top-level circuit
  int firstNode;
  DesignatorCounters designators;
};

struct PageInfo {
  int firstNode;
  int lastNode;
  int renumbered;
  char* description;  // owned, may be null
};

extern PageRecord gPageTable[MAX_PAGES];
extern PageInfo gPageInfo[MAX_PAGES];
extern int gPageCount;    // number of pages, 1..100
extern int gCurrentPage;  // index of the current page
extern int gDocumentModified;

void MarkDocumentModified();
void InitPageTables();
int SavePageLists(int page);
int LoadPageLists(int page);
void AdjustLaterPagesFirstNode();
