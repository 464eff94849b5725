// Pages of a document: the current page's lists live in globals, every other page is parked in
// its record of the page table; the page switch stores and loads them.
#pragma once
#include "editing/objects.h"
#include "netlist/blocks.h"
#include "parts/designators.h"
#include "parts/partrecords.h"
#include "core/titleblock.h"

constexpr int MAX_PAGES = 100;

// The view settings of the current page; 16-bit values as the schematic file keeps them.
struct PageViewSettings {
  short zoom;
  short border;
  short grid;
  short title;
  short size;
  short scale;
};

struct PageRecord {
  int inUse;
  ObjectList<PartRecord> parts;
  ObjectList<WireSegment> wires;
  ObjectList<JunctionDot> junctions;
  ObjectList<NodeLabel> labels;
  ObjectList<TextObject> texts;
  ObjectList<GraphicShape> graphics;
  ObjectList<PictureObject> pictures;
  ObjectList<CircuitBlock> blocks;  // the head is the page's top-level circuit
  TitleBlock titleBlock;
  int firstNode;
  PageViewSettings view;
  int nodeNameMode;
  int viewOrigin[2];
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

extern PageViewSettings gPageViewSettings;  // live view settings of the current page
extern int gFirstNodeNumber;                // first node number of the current page
extern int gViewOrigin[2];                  // world point at the sheet window's upper-left corner
extern int gViewCentre[2];                  // remembered centre point read from a file
extern int gViewCentrePending;              // the next paint sets the view origin from gViewCentre
constexpr int DEFAULT_ZOOM_CODE = 4;        // 100 %

void MarkDocumentModified();
// The live lists and circuit blocks emptied without freeing anything.
void ForgetLiveLists();
// Live state of page n from scratch (the page being left was saved by the caller).
void ResetLivePageState(int page);
// As ResetLivePageState, with a fresh top-level circuit block.
void StartNewPageState(int page);
// Frees every object of page n (its record is loaded into the live lists first); 0 when unused.
int FreePageObjects(int page);
// Frees the objects of every stored page (the live lists are stored first), then ResetPageTables.
void FreeAllPages();
// Frees the page descriptions, then InitPageTables.
void ResetPageTables();
void InitPageTables();
int SavePageLists(int page);
int LoadPageLists(int page);
void AdjustLaterPagesFirstNode();
// The page's view origin becomes the remembered centre and the next paint sets the origin from it
// (SetViewOriginX/Y keep it inside the sheet and clear of the ruler): a page switch and a file
// read show a page this way.
void ShowPageOriginAtNextPaint();
