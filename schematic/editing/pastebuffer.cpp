// The paste buffer: what Copy and Cut take from the selection, and the start of a paste. The
// buffer owns every copy; the symbol reference inside a part copy points into a document's symbol
// table and is resolved again from the buffer's own symbol copy whenever it is pasted.
#include "editing/pastebuffer.h"

#include <cstring>

#include "core/filelinks_data.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/delete.h"
#include "editing/editstate.h"
#include "editing/junctions.h"
#include "editing/labels.h"
#include "editing/objectcopies.h"
#include "editing/placement.h"
#include "editing/recordlists.h"
#include "editing/rubberbox.h"
#include "editing/schclipboard.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "editing/view.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symboltable.h"

// Holds copies of selected objects in one of two forms: a single object in the slot that kind
// names, or, with kind 0, a chain of entries for a group. Copy and Cut empty the buffer first and
// then fill one form according to gSelectionMode; StartPaste looks at kind to choose between them.
// A part travels with separate copies of its symbol and file link, which are matched against the
// document's own when it is pasted. The sheet scale is stored with the contents, and a paste at
// another scale is refused.
PasteBuffer gPasteBuffer = {};

namespace {

void FreeLinkCopy(FileLink* link) {
  if (link == nullptr) return;
  FreeFileLinkPath(link);
  FreeIfNotNull(link);
}

// Null means either that the part has no link or that memory is short; the caller gets no sign of
// which.
FileLink* CopyLinkForBuffer(const FileLink* link) {
  if (link == nullptr) return nullptr;
  auto* copy = NewClearedRecord<FileLink>();
  if (copy == nullptr) return nullptr;
  InitFileLink(copy);
  CopyFileLink(copy, link);
  return copy;
}

// A part copy as the buffer keeps it: pins reset, its own symbol and link copies, no reference
// to the source document's link.
int CopyPartForBuffer(PartRecord* copy, SymbolRecord** symbol, FileLink** link, const PartRecord* part) {
  InitPartRecord(copy);
  // On failure symbol and link are left unwritten, so they keep whatever the caller had in them.
  if (!CopyPartRecord(copy, part)) return 0;
  ResetPartPins(copy);
  // The link record belongs to the source document. The copy handed back through link stands in
  // for it until ResolvePasteLink finds or adds one at paste time.
  copy->modelLink = nullptr;
  copy->owner = nullptr;
  copy->next = nullptr;
  *symbol = part->symbol != nullptr ? CloneSymbolRecord(part->symbol) : nullptr;
  *link = CopyLinkForBuffer(part->modelLink);
  return 1;
}

// kind tells which slot owns contents, so it is reset last; cleared any earlier, the texts of that
// slot would not be released. The symbol and link copies are released whatever the kind.
void ClearSingleSlots() {
  PasteBuffer& b = gPasteBuffer;
  if (b.kind == PASTE_PART) FreePartContents(&b.part);
  FreeSymbolRecord(b.symbol);
  b.symbol = nullptr;
  FreeLinkCopy(b.link);
  b.link = nullptr;
  if (b.kind == PASTE_TEXT) FreeTextObjectContents(&b.text);
  if (b.kind == PASTE_GRAPHIC_SINGLE) FreeGraphicShapeContents(&b.graphic);
  if (b.kind == PASTE_PICTURE_SINGLE) FreePictureObjectContents(&b.picture);
  InitPartRecord(&b.part);
  b.kind = 0;
}

// Copies the single selected object of object mode into its slot, then removes it for a cut or
// deselects it for a copy; 0 when nothing is selected.
int CopySingleObject(bool cut) {
  PasteBuffer& b = gPasteBuffer;
  SelectedObjects& s = gSelectedObjects;
  // Worked out before the deletion, while the selection still names the object. The test follows
  // the order of the branches below: with both a dot and a wire selected the dot is taken, so the
  // result is false.
  const bool joinsWires = gSelectedPart != nullptr || (s.junction == nullptr && s.wire != nullptr);
  if (gSelectedPart != nullptr) {
    CopyPartForBuffer(&b.part, &b.symbol, &b.link, gSelectedPart);
    b.kind = PASTE_PART;
    if (!cut) DeselectPart();
  } else if (s.junction != nullptr) {
    // After a cut dot kind is still the 0 left by FreePasteBuffer, so a following paste reports an
    // empty buffer.
    if (!cut) {  // a cut dot is not kept
      CopyJunctionFields(&b.junction, s.junction);
      b.kind = PASTE_JUNCTION;
      DeselectJunction();
    }
  } else if (s.wire != nullptr) {
    CopyWireFields(&b.wire, s.wire);
    // These pointers refer to records of the live page, which can be deleted while the copy stays
    // in the buffer.
    b.wire.label = nullptr, b.wire.owner = nullptr, b.wire.next = nullptr;
    b.kind = PASTE_WIRE;
    if (!cut) DeselectWire();
  } else if (s.label != nullptr) {
    InitNodeLabel(&b.label);
    CopyNodeLabelFields(&b.label, s.label);
    b.kind = PASTE_LABEL;
    if (!cut) DeselectNodeLabel();
  } else if (s.text != nullptr) {
    InitTextObject(&b.text);
    CopyTextObject(&b.text, s.text);
    b.text.owner = nullptr, b.text.next = nullptr;
    b.kind = PASTE_TEXT;
    if (!cut) DeselectTextObject();
  } else if (s.graphic != nullptr) {
    InitGraphicShape(&b.graphic);
    CopyGraphicShape(&b.graphic, s.graphic);
    b.graphic.next = nullptr;
    b.kind = PASTE_GRAPHIC_SINGLE;
    if (!cut) DeselectGraphicShape();
  } else if (s.picture != nullptr) {
    InitPictureObject(&b.picture);
    CopyPictureObject(&b.picture, s.picture);
    b.picture.next = nullptr;
    b.kind = PASTE_PICTURE_SINGLE;
    if (!cut) DeselectPicture();
  } else {
    return 0;
  }
  // Deleting comes after copying because the copy reads the live record. Removing a part or a wire
  // can leave dots without a purpose, so automatic junction mode then tidies them up.
  if (cut) {
    DeleteSingleObject();
    if (joinsWires && gAutoJunctionMode) RemoveUnneededJunctions();
  }
  b.scale = gSheetScale;
  return 1;
}

// Shapes and pictures have no owner field and are counted with the main page, the first block.
// When all blocks are collected one after another they are therefore taken once, with gBlockList,
// and not again for each further block.
bool TakesGraphics(const CircuitBlock* block) { return block == nullptr || block == gBlockList; }

// A null block accepts objects of every owner, as a selection by area needs.
bool OwnedBy(const CircuitBlock* owner, const CircuitBlock* block) { return block == nullptr || owner == block; }

}  // namespace

// Clears the buffer without freeing anything, so contents it still owns have to go through
// FreePasteBuffer first.
void ResetPasteBuffer() {
  std::memset(static_cast<void*>(&gPasteBuffer), 0, sizeof gPasteBuffer);
  InitPartRecord(&gPasteBuffer.part);
  InitCircuitBlock(&gPasteBuffer.block);
  // Index 0 marks the block slot as empty; FreePasteBuffer tests it before releasing the block.
  gPasteBuffer.block.index = 0;
  gPasteBuffer.scale = 1;
}

// The conditional applies to the whole "or": a filled slot or at least one entry gives 1.
int PasteBufferHasContent() { return gPasteBuffer.kind != 0 || gPasteBuffer.entryCount > 0 ? 1 : 0; }

// The symbol and pin pointers are set to null once freed, so ClearCircuitBlock does not meet
// released memory.
void FreePasteBlock(CircuitBlock* block) {
  if (block == nullptr) return;
  FreeSymbolRecord(block->blockSymbol);
  block->blockSymbol = nullptr;
  FreeIfNotNull(block->ioPins);
  block->ioPins = nullptr;
  block->ioPinCount = 0;
  ClearCircuitBlock(block);
}

int CopyBlockForPasteBuffer(CircuitBlock* destination, const CircuitBlock* source) {
  InitCircuitBlock(destination);
  CopyCircuitBlock(destination, source);
  // The buffer keeps no pin list for a block, so the array goes and its count returns to 0 with
  // it.
  FreeIfNotNull(destination->ioPins);
  destination->ioPins = nullptr;
  destination->ioPinCount = 0;
  // Any index but 0 marks the buffer's block slot as filled, so the copy gets 1 whatever number
  // the source has.
  destination->index = 1;
  destination->nodeCount = 0;
  destination->next = nullptr;
  // The definition and the symbol are cloned so that the copy outlives the source block, which a
  // cut deletes.
  destination->symbolDefinition = CloneSymbolDefinitionWithoutPins(source->symbolDefinition);
  destination->blockSymbol = source->blockSymbol != nullptr ? CloneSymbolRecord(source->blockSymbol) : nullptr;
  return 1;
}

// Each pointer is tested on its own instead of trusting kind, because an entry whose object could
// not be allocated has a kind but no object. The entry is not unlinked; FreePasteBuffer has read
// its next beforehand.
void FreePasteEntry(PasteEntry* e) {
  if (e->part != nullptr) {
    FreePartContents(e->part);
    FreeIfNotNull(e->part);
  }
  FreeSymbolRecord(e->symbol);
  FreeLinkCopy(e->link);
  FreeIfNotNull(e->junction);
  FreeIfNotNull(e->wire);
  FreeIfNotNull(e->label);
  if (e->text != nullptr) FreeTextObjectContents(e->text);
  FreeIfNotNull(e->text);
  if (e->graphic != nullptr) FreeGraphicShapeContents(e->graphic);
  FreeIfNotNull(e->graphic);
  if (e->picture != nullptr) FreePictureObjectContents(e->picture);
  FreeIfNotNull(e->picture);
  if (e->block != nullptr) {
    FreePasteBlock(e->block);
    FreeIfNotNull(e->block);
  }
  FreeIfNotNull(e);
}

void FreePasteBuffer() {
  PasteBuffer& b = gPasteBuffer;
  ClearSingleSlots();
  if (b.block.index != 0) FreePasteBlock(&b.block);
  InitCircuitBlock(&b.block);
  // Set after InitCircuitBlock so that the slot counts as empty whatever index that function
  // writes.
  b.block.index = 0;
  PasteEntry* e = b.first;
  for (int n = 0; e != nullptr && n < b.entryCount; n++) {
    PasteEntry* next = e->next;
    FreePasteEntry(e);
    e = next;
  }
  b.first = b.last = nullptr;
  b.entryCount = 0;
  b.preview = 0;
}

// Drops the references into a document's symbol table but leaves the buffer's own symbol copies,
// from which StartPaste can resolve the part again.
void DetachPasteBufferParts() {
  if (gPasteBuffer.kind == PASTE_PART) gPasteBuffer.part.symbol = nullptr;
  for (PasteEntry* e = gPasteBuffer.first; e != nullptr; e = e->next)
    if (e->part != nullptr) e->part->symbol = nullptr;
}

// The entry joins the chain before it has any content, so FreePasteBuffer also releases one that
// was left half filled.
PasteEntry* NewPasteEntry() {
  auto* e = NewClearedRecord<PasteEntry>();
  if (e == nullptr) return nullptr;
  PasteBuffer& b = gPasteBuffer;
  if (b.last == nullptr)
    b.first = e;
  else
    b.last->next = e;
  b.last = e;
  b.entryCount++;
  return e;
}

// Appends an entry for each selected object that belongs to block, kind by kind from parts to
// pictures. The first failed allocation clears ok, after which no more entries are made and the
// result is 0; what was collected until then stays in the buffer.
int CollectSelectedIntoPasteBuffer(CircuitBlock* block) {
  bool ok = true;
  auto entry = [&ok](int kind) -> PasteEntry* {
    PasteEntry* e = ok ? NewPasteEntry() : nullptr;
    if (e == nullptr) ok = false;
    if (e != nullptr) e->kind = kind;
    return e;
  };
  ForEach(gPartList, [&](PartRecord* p) {
    if (!p->selected || !OwnedBy(p->owner, block)) return;
    PasteEntry* e = entry(PASTE_PART);
    // If there is no entry the test stops before e->part is touched. If just the record is
    // missing, the entry stays in the chain with a null part.
    if (e == nullptr || (e->part = NewClearedRecord<PartRecord>()) == nullptr) return void(ok = false);
    CopyPartForBuffer(e->part, &e->symbol, &e->link, p);
    e->part->selected = p->selected;
  });
  ForEach(gJunctionList, [&](JunctionDot* d) {
    if (!d->selected || !OwnedBy(d->owner, block)) return;
    PasteEntry* e = entry(PASTE_JUNCTION);
    if (e == nullptr || (e->junction = NewClearedRecord<JunctionDot>()) == nullptr) return void(ok = false);
    CopyJunctionFields(e->junction, d);
  });
  ForEach(gWireList, [&](WireSegment* w) {
    if (!w->selected || !OwnedBy(w->owner, block)) return;
    PasteEntry* e = entry(PASTE_WIRE);
    if (e == nullptr || (e->wire = NewClearedRecord<WireSegment>()) == nullptr) return void(ok = false);
    CopyWireFields(e->wire, w);
  });
  ForEach(gLabelList, [&](NodeLabel* l) {
    if (!l->selected || !OwnedBy(l->owner, block)) return;
    PasteEntry* e = entry(PASTE_LABEL);
    if (e == nullptr || (e->label = NewClearedRecord<NodeLabel>()) == nullptr) return void(ok = false);
    InitNodeLabel(e->label);
    CopyNodeLabelFields(e->label, l);
  });
  ForEach(gTextList, [&](TextObject* t) {
    if (!t->selected || !OwnedBy(t->owner, block)) return;
    PasteEntry* e = entry(PASTE_TEXT);
    if (e == nullptr || (e->text = NewClearedRecord<TextObject>()) == nullptr) return void(ok = false);
    InitTextObject(e->text);
    CopyTextObject(e->text, t);
    // The owner is a block of the live page, which the copy may outlast.
    e->text->owner = nullptr;
    e->text->next = nullptr;
  });
  if (TakesGraphics(block)) {
    ForEach(gGraphicsList, [&](GraphicShape* g) {
      if (!g->selected) return;
      PasteEntry* e = entry(PASTE_GRAPHIC_ENTRY);
      if (e == nullptr || (e->graphic = NewClearedRecord<GraphicShape>()) == nullptr) return void(ok = false);
      CopyGraphicShape(e->graphic, g);
      e->graphic->next = nullptr;
    });
    ForEach(gPictureList, [&](PictureObject* p) {
      if (!p->selected) return;
      PasteEntry* e = entry(PASTE_PICTURE_ENTRY);
      if (e == nullptr || (e->picture = NewClearedRecord<PictureObject>()) == nullptr) return void(ok = false);
      CopyPictureObject(e->picture, p);
      e->picture->next = nullptr;
    });
  }
  return ok ? 1 : 0;
}

// Fills the entry chain and sets the reference point, the middle of the copied area snapped to the
// grid. Returns 0 when nothing is selected, when subcircuit mode has no block other than the main
// page, or when memory runs out.
int CopyGroupToPasteBuffer() {
  PasteBuffer& b = gPasteBuffer;
  if (gSelectedCount == 0) return 0;
  b.scale = gSheetScale;
  int x = 0, y = 0;
  if (gSelectionMode == SELECT_SUBCIRCUIT) {
    if (gCurrentBlock == nullptr || gCurrentBlock == gBlockList) {
      ShowInfoMessage("No SUBCKT selected");
      return 0;
    }
    CopyBlockForPasteBuffer(&b.block, gCurrentBlock);
    // The cast drops the fraction: edges at 100 and 205 give 152.5 and so 152, before the snap to
    // the grid.
    x = static_cast<int>((gCurrentBlock->area[0] + gCurrentBlock->area[2]) * 0.5);
    y = static_cast<int>((gCurrentBlock->area[1] + gCurrentBlock->area[3]) * 0.5);
  } else {
    // ComputeSelectionBox delivers its result in gRubberBox, so the user's own box is saved and
    // put back afterwards.
    const RubberBox keep = gRubberBox;
    ComputeSelectionBox();
    x = static_cast<int>((gRubberBox.x1 + gRubberBox.x2) * 0.5);
    y = static_cast<int>((gRubberBox.y1 + gRubberBox.y2) * 0.5);
    gRubberBox = keep;
  }
  SnapToGrid(&x, &y);
  b.reference[0] = x;
  b.reference[1] = y;
  // Subcircuit mode limits the collection to the current block; the other modes that get here pass
  // null and take selected objects of any owner.
  if (gSelectionMode != SELECT_ALL) return CollectSelectedIntoPasteBuffer(gSelectionMode == SELECT_SUBCIRCUIT ? gCurrentBlock : nullptr);
  if (!CollectSelectedIntoPasteBuffer(gBlockList)) return 0;
  // Counting starts at 1 because the first block was collected above: with gBlockCount 3 the loop
  // handles two more blocks.
  int n = 1;
  for (CircuitBlock* block = gBlockList != nullptr ? gBlockList->next : nullptr; block != nullptr && n < gBlockCount;
       block = block->next, n++) {
    PasteEntry* e = NewPasteEntry();
    if (e == nullptr) return 0;
    // The block entry goes in ahead of the objects it owns. Part and text copies carry no owner,
    // so this order is what ties them to their block.
    e->kind = PASTE_BLOCK_ENTRY;
    e->block = NewClearedRecord<CircuitBlock>();
    if (e->block == nullptr) return 0;
    CopyBlockForPasteBuffer(e->block, block);
    if (!CollectSelectedIntoPasteBuffer(block)) return 0;
  }
  return 1;
}

void CopySelection(HWND window) {
  // The old contents go before the selection is checked, so copying with nothing selected also
  // empties the buffer.
  FreePasteBuffer();
  if (gSelectionMode == SELECT_OBJECT) {
    if (!CopySingleObject(false)) return NothingSelected();
  } else if (!CopyGroupToPasteBuffer()) {
    return NothingSelected();
  }
  CopyToSchematicClipboard(window);
  // In object mode CopySingleObject has already deselected the object, so the group clean-up below
  // is not needed.
  if (gSelectionMode == SELECT_OBJECT) return;
  if (gSelectionMode == SELECT_SUBCIRCUIT) gCurrentBlock = gBlockList;
  ClearSelection();
  InvalidateSheetWindow();
}

void CutSelection() {
  FreePasteBuffer();
  // The snapshot has to be taken while the page is still whole, before anything below deletes from
  // it.
  SaveUndoSnapshot();
  if (gSelectionMode == SELECT_OBJECT) {
    if (!CopySingleObject(true)) return NothingSelected();
  } else if (gSelectionMode == SELECT_ALL) {
    CopyGroupToPasteBuffer();
    ClearSelectionAndBuffers();
    ResetCircuitBlocks();
  } else {
    CopyGroupToPasteBuffer();
    // Runs after the copy, which reads the live objects, and before the block is deleted, since
    // objects point to their owner.
    const int deleted = DeleteSelectedObjects();
    // The first block stands for the main page and is not deleted. The current block returns to it
    // so as not to point at the deleted one.
    if (gSelectionMode == SELECT_SUBCIRCUIT && gCurrentBlock != nullptr && gCurrentBlock != gBlockList) {
      DeleteCircuitBlock(gCurrentBlock);
      gCurrentBlock = gBlockList;
    }
    if (gSelectionMode == SELECT_AREA) gRubberBox.state = 0;
    // Leaves before the document is marked as modified, since no object was removed.
    if (deleted == 0) return NothingSelected();
  }
  CountDisabledObjects();
  MarkDocumentModified();
  ClearSelection();
  InvalidateSheetWindow();
}

// The symbol of the document's table for a pasted part: the equal one, else a copy of the
// buffer's appended under its name. Null when the buffer has no symbol copy (after the message)
// or the symbol is a hidden one.
SymbolRecord* ResolvePasteSymbol(const PartRecord* part, const SymbolRecord* copy, int tableKind) {
  if (copy == nullptr) {
    ShowErrorMessage(0, "Paste part %s symbol info not available", part->reference);
    return nullptr;
  }
  return TableSymbolForCopy(copy, tableKind);
}

// Looks for an equal symbol first, so pasting the same part repeatedly does not fill the table
// with duplicates. Otherwise a clone is appended and stays with the table; if appending fails the
// clone is freed here. The buffer's copy is untouched and serves the next paste.
SymbolRecord* TableSymbolForCopy(const SymbolRecord* copy, int tableKind) {
  if (SymbolRecord* equal = FindEqualSymbolInTable(copy)) return equal;
  SymbolRecord* symbol = CloneSymbolRecord(copy);
  if (symbol != nullptr && !AppendSymbolToTable(symbol->name, symbol, tableKind)) {
    FreeSymbolRecord(symbol);
    return nullptr;
  }
  return symbol;
}

FileLink* ResolvePasteLink(const FileLink* copy) {
  // A missing or empty path means the part has no model file, so nothing is looked up or added.
  if (copy == nullptr || copy->path == nullptr || copy->path[0] == '\0') return nullptr;
  return FindOrAddFileLink(copy->path, copy->kind, 2);
}

void StartPaste(HWND window) {
  ClearSelection();
  PasteBuffer& b = gPasteBuffer;
  if (b.kind == 0 && b.entryCount == 0) {
    ShowInfoMessage("Paste buffer empty");
    return;
  }
  // With contents copied at scale 2 and a sheet at scale 1 the message shows x2 and the paste ends
  // here.
  if (b.scale != gSheetScale) {
    ShowWarningMessage("Paste object(s) symbol scale, x%d, is not compatible", b.scale);
    return;
  }
  // Taken after both checks, so a refused paste leaves no undo step behind.
  SaveUndoSnapshot();
  // The buffer is not empty at this point, so kind 0 means a group of entries.
  if (b.kind == 0) {
    StartPasteGroup();
    CentreCursorOnGrid();
    return;
  }
  switch (b.kind) {
    case PASTE_PART: {
      // The old reference may point into another document's table, so it is dropped before the
      // lookup and stays null if that fails.
      b.part.symbol = nullptr;
      SymbolRecord* symbol = ResolvePasteSymbol(&b.part, b.symbol, SYMBOL_USE_LIBRARY);
      if (symbol == nullptr || symbol->kind == SYMBOL_KIND_HIDDEN) break;
      b.part.symbol = symbol;
      // Resolved after the symbol is accepted, so a part that is not placed adds no file link to
      // the document.
      b.part.modelLink = ResolvePasteLink(b.link);
      StartPastePart(window, &b.part);
      break;
    }
    case PASTE_WIRE: StartPasteWire(); break;
    case PASTE_LABEL: StartPasteNodeLabel(&b.label); break;
    case PASTE_TEXT: StartPasteTextObject(&b.text); break;
    case PASTE_GRAPHIC_SINGLE: StartPasteGraphicShape(&b.graphic); break;
    case PASTE_PICTURE_SINGLE:
      // Only a picture of a file is placed again; the other kinds come only from files.
      if (b.picture.type == 0) ReopenPictureForPlacement(window, &b.picture);
      break;
    default: break;  // a junction dot is not placed
  }
  CentreCursorOnGrid();
  MarkDocumentModified();
}
