// The editor's one paste buffer: Copy and Cut fill it from the selection, Paste places its
// content on the current page as often as wanted, in this or another document, and the
// schematic clipboard format carries it between editors.
#pragma once
#include "editing/objects.h"
#include "netlist/blocks.h"
#include "platform/wintypes.h"

struct FileLink;
struct SymbolRecord;

// Single kinds and entry kinds.
constexpr int PASTE_PART = 1;
constexpr int PASTE_JUNCTION = 2;
constexpr int PASTE_WIRE = 3;
constexpr int PASTE_LABEL = 4;
constexpr int PASTE_TEXT = 5;
constexpr int PASTE_GRAPHIC_SINGLE = 6;  // single kind of a graphic shape
constexpr int PASTE_PICTURE_SINGLE = 7;  // single kind of a picture
constexpr int PASTE_BLOCK_ENTRY = 6;     // entry kind of a subcircuit block
constexpr int PASTE_GRAPHIC_ENTRY = 8;
constexpr int PASTE_PICTURE_ENTRY = 9;

struct PasteEntry {
  int kind;
  PartRecord* part;
  SymbolRecord* symbol;  // the part's own symbol copy
  JunctionDot* junction;
  WireSegment* wire;
  NodeLabel* label;
  TextObject* text;
  GraphicShape* graphic;
  PictureObject* picture;
  CircuitBlock* block;  // with its own definition and block symbol copies
  FileLink* link;       // the part's model link copy
  PasteEntry* next;
};

struct PasteBuffer {
  int kind;  // single kind, 0 none
  PartRecord part;
  SymbolRecord* symbol;  // copy owned by the buffer
  FileLink* link;        // copy owned by the buffer
  JunctionDot junction;
  WireSegment wire;
  NodeLabel label;
  TextObject text;
  GraphicShape graphic;
  PictureObject picture;
  // The copied subcircuit: index is the mark word (1 when the buffer holds one); its definition
  // and block symbol are the buffer's own copies.
  CircuitBlock block;
  int entryCount;
  PasteEntry* first;
  PasteEntry* last;
  int reference[2];
  int preview;  // 0 off, 1 armed, 2 drawn
  int scale;
};

extern PasteBuffer gPasteBuffer;

void FreePasteBuffer();
void DetachPasteBufferParts();
PasteEntry* NewPasteEntry();
int CopyGroupToPasteBuffer();
int CollectSelectedIntoPasteBuffer(CircuitBlock* block);
// A copy of a live block for the buffer: mark word 1, no I/O pins, its definition without pins
// and its block symbol copied; null when memory is short.
int CopyBlockForPasteBuffer(CircuitBlock* destination, const CircuitBlock* source);
void FreePasteBlock(CircuitBlock* block);
void FreePasteEntry(PasteEntry* entry);

void StartPasteGroup();
void TrackPasteGroup();
void MovePastePreview();
void DrawPastePreview();
void ErasePastePreview();
int ArmPastePreview();
int HandlePasteGroupClick(UINT message, LPARAM point);
void StartPasteWire();
int HandlePasteWireClick(HWND window, UINT message);
// The preview of state 20 drawn again after a paint wiped it.
void DrawPastePreviewAfterPaint();

// The document's symbol for a pasted part (the equal one of the table, else a copy of the
// buffer's appended with the table kind); null after the message when the copy is missing.
SymbolRecord* ResolvePasteSymbol(const PartRecord* part, const SymbolRecord* copy, int tableKind);
// The table's symbol equal to a kept symbol copy, else a new copy of it appended with the table
// kind; null when memory is short or the table refuses it.
SymbolRecord* TableSymbolForCopy(const SymbolRecord* copy, int tableKind);
// The document's link for a pasted part's link copy (origin 2); null when it has no path.
FileLink* ResolvePasteLink(const FileLink* copy);
