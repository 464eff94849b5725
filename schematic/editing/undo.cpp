// One level of undo. Before a move, delete, cut or paste the whole current page is copied with
// its references turned into positions (owner blocks, labels); Undo puts that copy back in place
// of the page's lists. After a tool appends one object only that record is remembered and Undo
// removes it.
#include "editing/undo.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "editing/commands.h"
#include "editing/delete.h"
#include "editing/editstate.h"
#include "editing/junctions.h"
#include "editing/labels.h"
#include "editing/objectcopies.h"
#include "editing/pastebuffer.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "parts/designators.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symboltable.h"
#include "platform/winuser.h"

UndoBuffer gUndoBuffer = {};

namespace {

// Copies of the symbols the snapshot's parts and blocks use, with the table records they were
// taken from. A save or a netlist purges symbols no part uses any more (after a delete: those of
// the deleted parts), so the snapshot cannot keep plain references into the table: on restore
// each is checked and, when gone, found again or put back from its copy.
// (Made once and never destroyed: an entry still held at exit stays reachable, as the buffer's
// own arrays are.)
std::vector<std::pair<const SymbolRecord*, SymbolRecord*>>& gSnapshotSymbols =
    *new std::vector<std::pair<const SymbolRecord*, SymbolRecord*>>();

void KeepSnapshotSymbol(const SymbolRecord* symbol) {
  if (symbol == nullptr) return;
  for (const auto& kept : gSnapshotSymbols)
    if (kept.first == symbol) return;
  gSnapshotSymbols.emplace_back(symbol, CloneSymbolRecord(symbol));
}

void FreeSnapshotSymbols() {
  for (auto& kept : gSnapshotSymbols) FreeSymbolRecord(kept.second);
  gSnapshotSymbols.clear();
}

// The table's record for a symbol the snapshot used; null when it cannot be had.
SymbolRecord* ResolveSnapshotSymbol(const SymbolRecord* original, int tableKind) {
  if (original == nullptr) return nullptr;
  for (auto& kept : gSnapshotSymbols) {
    if (kept.first != original) continue;
    if (kept.second == nullptr) return nullptr;
    for (int i = 0; i < gSymbolTable.count; i++)
      if (gSymbolTable.entries[i].symbol == original && SymbolsEqual(original, kept.second))
        return gSymbolTable.entries[i].symbol;
    return TableSymbolForCopy(kept.second, tableKind);
  }
  return nullptr;
}

enum FlagSet { FLAGS_PARTS, FLAGS_WIRES, FLAGS_DOTS, FLAGS_LABELS, FLAGS_TEXTS };

// Positions stored in pointer fields: never followed, only turned back into records.
template <class T>
T* Position(std::intptr_t value) {
  return reinterpret_cast<T*>(value);
}
template <class T>
std::intptr_t PositionOf(const T* pointer) {
  return reinterpret_cast<std::intptr_t>(pointer);
}

template <class T, class F>
void ForEach(const ObjectList<T>& list, F f) {
  int n = 0;
  for (T* r = list.head; r != nullptr && n < list.count; r = r->next, n++) f(r, n);
}

template <class T, class F>
UndoFlags* TakeFlags(const ObjectList<T>& list, F take) {
  if (list.count <= 0) return nullptr;
  auto* flags = static_cast<UndoFlags*>(AllocateMemory(static_cast<int>(sizeof(UndoFlags)) * list.count, 0));
  if (flags != nullptr) ForEach(list, [&](T* r, int n) { flags[n] = take(r); });
  return flags;
}

template <class T, class F>
void PutFlags(const ObjectList<T>& list, const UndoFlags* flags, int count, F put) {
  if (flags == nullptr) return;
  ForEach(list, [&](T* r, int n) {
    if (n < count) put(r, flags[n]);
  });
}

// The live block at position n (1 the first after the top-level circuit).
CircuitBlock* FindLiveBlock(int n) {
  CircuitBlock* b = gBlockList;
  for (int i = 0; b != nullptr && i < n; i++) b = b->next;
  return b;
}

// The owner's position among the page's blocks (0 the top-level circuit, or an owner that is no
// block of the page).
int BlockPosition(const CircuitBlock* owner) {
  if (owner == nullptr || owner == gBlockList) return 0;
  int n = 0;
  for (const CircuitBlock* b = gBlockList; b != nullptr && n < gBlockCount; b = b->next, n++)
    if (b == owner) return n;
  return 0;
}

int PinCount(const PartRecord* p) { return p->symbol != nullptr && p->pins != nullptr ? p->symbol->pinCount : 0; }

int LabelPosition(const NodeLabel* label) { return label != nullptr ? label->index + 1 : 0; }

// The page's lists set aside whole while a snapshot is put back.
struct SetAside {
  ObjectList<PartRecord> parts;
  ObjectList<WireSegment> wires;
  ObjectList<JunctionDot> junctions;
  ObjectList<NodeLabel> labels;
  ObjectList<TextObject> texts;
  ObjectList<GraphicShape> graphics;
  ObjectList<PictureObject> pictures;
  CircuitBlock* blocks;
  CircuitBlock* blockTail;
  int blockCount;
};

// Takes the page's lists out of the live state, which keeps only the top-level circuit record
// (and the current block).
SetAside TakeLists() {
  SetAside s{gPartList, gWireList, gJunctionList, gLabelList, gTextList, gGraphicsList, gPictureList,
             nullptr, nullptr, 0};
  CircuitBlock* top = gBlockList;
  CircuitBlock* current = gCurrentBlock;
  if (top != nullptr && gBlockCount > 1) {
    s.blocks = top->next;
    s.blockTail = gBlockListTail;
    s.blockCount = gBlockCount - 1;
  }
  ForgetLiveLists();
  if (top != nullptr) {
    top->next = nullptr;
    gBlockList = gBlockListTail = top;
    gBlockCount = 1;
  }
  gCurrentBlock = current;
  return s;
}

// Frees the live lists (the top-level circuit record stays) and makes the set-aside ones live.
void SwapBack(SetAside& s) {
  FreeAllParts();
  FreeLiveObjectLists();
  if (gBlockList != nullptr) {
    int rest = gBlockCount - 1;
    FreeCircuitBlockChain(gBlockList->next, &rest);
  }
  gPartList = s.parts;
  gWireList = s.wires;
  gJunctionList = s.junctions;
  gLabelList = s.labels;
  gTextList = s.texts;
  gGraphicsList = s.graphics;
  gPictureList = s.pictures;
  if (gBlockList != nullptr) {
    gBlockList->next = s.blocks;
    gBlockListTail = s.blocks != nullptr ? s.blockTail : gBlockList;
    gBlockCount = 1 + s.blockCount;
  }
  StoreBlockListInPage();
}

// Frees every record of the set-aside lists; the live lists stay as they are.
void FreeSetAside(SetAside& s) {
  CircuitBlock* current = gCurrentBlock;
  SetAside live = TakeLists();
  SwapBack(s);
  SwapBack(live);
  gCurrentBlock = current;
}

}  // namespace

void InitUndoBuffer() { gUndoBuffer = UndoBuffer{}; }

void ClearUndoBuffer() {
  UndoBuffer& u = gUndoBuffer;
  if (u.kind == 1 || u.kind == -1) {
    FreeCircuitBlockSnapshot(u.blocks, u.blockCount);
    FreePartSnapshot(u.parts, u.partCount);
    FreeNodeLabelSnapshot(u.labels);
    FreeWireSnapshot(u.wires);
    FreeJunctionSnapshot(u.junctions);
    FreeTextObjectSnapshot(u.texts, u.textCount);
    FreeGraphicShapeSnapshot(u.graphics, u.graphicCount);
    FreePictureSnapshot(u.pictures, u.pictureCount);
    for (UndoFlags* flags : u.flags) FreeIfNotNull(flags);
    FreeSnapshotSymbols();
  }
  InitUndoBuffer();
}

void SaveUndoSnapshot() {
  ClearUndoBuffer();
  UndoBuffer& u = gUndoBuffer;
  u.kind = 1;
  // The block snapshot numbers the live blocks in their index words, which are also their
  // selection marks: the marks are put back, so that taking a snapshot never marks a block whose
  // area a following move or paste would then recompute.
  std::vector<int> marks;
  for (CircuitBlock* b = gBlockList != nullptr ? gBlockList->next : nullptr; b != nullptr; b = b->next) marks.push_back(b->index);
  u.blocks = SnapshotCircuitBlocks(&u.blockCount, &u.currentBlock);
  size_t n = 0;
  for (CircuitBlock* b = gBlockList != nullptr ? gBlockList->next : nullptr; b != nullptr; b = b->next, n++)
    b->index = n < marks.size() ? marks[n] : 0;
  u.labels = SnapshotNodeLabels(&u.labelCount);
  u.parts = SnapshotParts(&u.partCount);
  u.wires = SnapshotWires(&u.wireCount);
  u.junctions = SnapshotJunctions(&u.junctionCount);
  u.texts = SnapshotTextObjects(&u.textCount);
  u.graphics = SnapshotGraphicShapes(&u.graphicCount);
  u.pictures = SnapshotPictures(&u.pictureCount);
  for (int count : {u.blockCount, u.labelCount, u.partCount, u.wireCount, u.junctionCount, u.textCount,
                    u.graphicCount, u.pictureCount})
    if (count < 0) u.kind = -1;
  if (u.kind == -1) return;
  if (gBlockList != nullptr) std::memcpy(u.topArea, gBlockList->area, sizeof u.topArea);
  // A block's definition keeps its pins too: the block copies leave them out, but Undo must give
  // the definition back as it was.
  for (int i = 1; i < u.blockCount; i++) {
    const CircuitBlock* live = FindLiveBlock(i);
    const SymbolDefinition* source = live != nullptr ? live->symbolDefinition : nullptr;
    if (source == nullptr || source->pins == nullptr || source->pinCount <= 0 || u.blocks[i].symbolDefinition == nullptr)
      continue;
    const int bytes = source->pinCount * static_cast<int>(sizeof(SymbolDefinitionPin));
    auto* pins = static_cast<SymbolDefinitionPin*>(AllocateMemory(bytes, 0));
    if (pins == nullptr) continue;
    std::memcpy(pins, source->pins, static_cast<size_t>(bytes));
    u.blocks[i].symbolDefinition->pins = pins;
    u.blocks[i].symbolDefinition->pinCount = source->pinCount;
  }
  for (int i = 0; i < u.partCount; i++) KeepSnapshotSymbol(u.parts[i].symbol);
  for (int i = 1; i < u.blockCount; i++) KeepSnapshotSymbol(u.blocks[i].blockSymbol);
  // What the copies leave out and the document keeps: disabled flags, rubber-band marks and the
  // global flag of labels. Without it an Undo would switch disabled objects back on.
  u.flags[FLAGS_PARTS] = TakeFlags(gPartList, [](PartRecord* p) { return UndoFlags{p->disabled, 0}; });
  u.flags[FLAGS_WIRES] = TakeFlags(gWireList, [](WireSegment* w) { return UndoFlags{w->disabled, w->rubberBand}; });
  u.flags[FLAGS_DOTS] = TakeFlags(gJunctionList, [](JunctionDot* d) { return UndoFlags{d->disabled, d->rubberBand}; });
  u.flags[FLAGS_LABELS] = TakeFlags(gLabelList, [](NodeLabel* l) { return UndoFlags{l->disabled, l->global}; });
  u.flags[FLAGS_TEXTS] = TakeFlags(gTextList, [](TextObject* t) { return UndoFlags{t->disabled, 0}; });

  for (int i = 0; i < u.partCount; i++) u.parts[i].owner = Position<CircuitBlock>(BlockPosition(u.parts[i].owner));
  for (int i = 0; i < u.labelCount; i++) u.labels[i].owner = Position<CircuitBlock>(BlockPosition(u.labels[i].owner));
  for (int i = 0; i < u.wireCount; i++) {
    u.wires[i].owner = Position<CircuitBlock>(BlockPosition(u.wires[i].owner));
    u.wires[i].label = Position<NodeLabel>(LabelPosition(u.wires[i].label));
  }
  for (int i = 0; i < u.junctionCount; i++)
    u.junctions[i].owner = Position<CircuitBlock>(BlockPosition(u.junctions[i].owner));
  for (int i = 0; i < u.textCount; i++) u.texts[i].owner = Position<CircuitBlock>(BlockPosition(u.texts[i].owner));
  for (int i = 0; i < u.partCount; i++) {
    const int pins = PinCount(&u.parts[i]);
    for (int n = 0; n < pins; n++) u.parts[i].pins[n].label = Position<NodeLabel>(LabelPosition(u.parts[i].pins[n].label));
  }
}

void* RememberInsertForUndo(int type) {
  ClearUndoBuffer();
  UndoBuffer& u = gUndoBuffer;
  switch (type) {
    case 0: u.kind = 2, u.record = gPartList.count > 0 ? gPartList.tail : nullptr; break;
    case 1: u.kind = 3, u.record = gWireList.count > 0 ? gWireList.tail : nullptr; break;
    case 2: u.kind = 4, u.record = gJunctionList.count > 0 ? gJunctionList.tail : nullptr; break;
    case 3: u.kind = 5, u.record = gLabelList.count > 0 ? gLabelList.tail : nullptr; break;
    case 4: u.kind = 6, u.record = gTextList.count > 0 ? gTextList.tail : nullptr; break;
    case 5: u.kind = 10, u.record = gGraphicsList.count > 0 ? gGraphicsList.tail : nullptr; break;
    case 6: u.kind = 11, u.record = gPictureList.count > 0 ? gPictureList.tail : nullptr; break;
    default: break;
  }
  return u.record;
}

int RestoreUndoSnapshot() {
  UndoBuffer& u = gUndoBuffer;
  if (gBlockList == nullptr && !ResetCircuitBlocks()) return 0;
  const int blockSlots = u.blockCount > 0 ? u.blockCount : 1;
  auto** blocks = static_cast<CircuitBlock**>(AllocateMemory(blockSlots * static_cast<int>(sizeof(CircuitBlock*)), 0));
  if (blocks == nullptr) {
    ShowErrorMessage(0, "Undo error - cannot allocate SUBCKT ptrs.");
    return 0;
  }
  const int labelSlots = u.labelCount > 0 ? u.labelCount : 1;
  auto** labels = static_cast<NodeLabel**>(AllocateMemory(labelSlots * static_cast<int>(sizeof(NodeLabel*)), 0));
  if (labels == nullptr) {
    FreeIfNotNull(blocks);
    ShowErrorMessage(0, "Undo error - cannot allocate label ptrs.");
    return 0;
  }
  for (int i = 0; i < u.partCount; i++) u.parts[i].symbol = ResolveSnapshotSymbol(u.parts[i].symbol, SYMBOL_USE_LIBRARY);
  for (int i = 1; i < u.blockCount; i++)
    u.blocks[i].blockSymbol = ResolveSnapshotSymbol(u.blocks[i].blockSymbol, SYMBOL_USE_BLOCK);
  gSelectedPart = nullptr;
  gSelectedObjects = SelectedObjects{};
  SetAside aside = TakeLists();
  const bool ok = RestoreTextObjects(u.texts, u.textCount) && RestoreJunctions(u.junctions, u.junctionCount) &&
                  RestoreWires(u.wires, u.wireCount) && RestoreNodeLabels(u.labels, u.labelCount, labels) &&
                  AppendPartsFromSnapshot(u.parts, u.partCount) &&
                  RestoreCircuitBlocks(u.blocks, u.blockCount, blocks) &&
                  RestoreGraphicShapes(u.graphics, u.graphicCount) && RestorePictures(u.pictures, u.pictureCount);
  if (!ok) {
    ShowErrorMessage(0, "Cannot complete undo");
    SwapBack(aside);
    FreeIfNotNull(blocks);
    FreeIfNotNull(labels);
    return 0;
  }
  blocks[0] = gBlockList;
  const int blockCount = u.blockCount > 0 ? u.blockCount : 1;
  auto owner = [&](const CircuitBlock* stored) {
    const std::intptr_t n = PositionOf(stored);
    return n <= 0 || n >= blockCount || blocks[n] == nullptr ? gBlockList : blocks[n];
  };
  auto label = [&](const NodeLabel* stored) -> NodeLabel* {
    const std::intptr_t v = PositionOf(stored);
    return v >= 1 && v <= u.labelCount ? labels[v - 1] : nullptr;
  };
  ForEach(gTextList, [&](TextObject* t, int n) { t->owner = owner(u.texts[n].owner); });
  ForEach(gJunctionList, [&](JunctionDot* d, int n) { d->owner = owner(u.junctions[n].owner); });
  ForEach(gWireList, [&](WireSegment* w, int n) {
    w->owner = owner(u.wires[n].owner);
    w->label = label(u.wires[n].label);
  });
  ForEach(gLabelList, [&](NodeLabel* l, int n) { l->owner = owner(u.labels[n].owner); });
  ForEach(gPartList, [&](PartRecord* p, int n) {
    p->owner = owner(u.parts[n].owner);
    for (int i = 0; i < PinCount(p); i++) p->pins[i].label = label(u.parts[n].pins != nullptr ? u.parts[n].pins[i].label : nullptr);
  });
  PutFlags(gPartList, u.flags[FLAGS_PARTS], u.partCount, [](PartRecord* p, UndoFlags f) { p->disabled = f.disabled; });
  PutFlags(gWireList, u.flags[FLAGS_WIRES], u.wireCount, [](WireSegment* w, UndoFlags f) {
    w->disabled = f.disabled;
    w->rubberBand = f.extra;
  });
  PutFlags(gJunctionList, u.flags[FLAGS_DOTS], u.junctionCount, [](JunctionDot* d, UndoFlags f) {
    d->disabled = f.disabled;
    d->rubberBand = f.extra;
  });
  PutFlags(gLabelList, u.flags[FLAGS_LABELS], u.labelCount, [](NodeLabel* l, UndoFlags f) {
    l->disabled = f.disabled;
    l->global = f.extra;
  });
  PutFlags(gTextList, u.flags[FLAGS_TEXTS], u.textCount, [](TextObject* t, UndoFlags f) { t->disabled = f.disabled; });
  std::memcpy(gBlockList->area, u.topArea, sizeof u.topArea);
  gCurrentBlock = u.currentBlock > 0 && u.currentBlock < blockCount && blocks[u.currentBlock] != nullptr
                      ? blocks[u.currentBlock]
                      : gBlockList;
  StoreBlockListInPage();
  FreeSetAside(aside);
  FreeIfNotNull(blocks);
  FreeIfNotNull(labels);
  return 1;
}

namespace {

template <class T>
bool InList(const ObjectList<T>& list, const void* record) {
  int n = 0;
  for (T* r = list.head; r != nullptr && n < list.count; r = r->next, n++)
    if (r == record) return true;
  return false;
}

// Kind 3: every wire after the remembered one (all of them when none was remembered). The
// remembered wire is looked up first: when an edit that records nothing has deleted it since,
// nothing is removed rather than wires the entry never added.
int DeleteAppendedWires(const WireSegment* last) {
  if (last != nullptr && !InList(gWireList, last)) return 0;
  int deleted = 0;
  for (;;) {
    WireSegment* w = last != nullptr ? last->next : gWireList.head;
    if (w == nullptr || gWireList.count <= 0) break;
    if (!DeleteWire(w)) break;
    deleted++;
  }
  return deleted;
}

}  // namespace

void UndoLastEdit() {
  UndoBuffer& u = gUndoBuffer;
  int deleted = 0;
  bool restored = false;
  switch (u.kind) {
    case 0: ShowErrorMessage(0, "Undo buffer empty"); return;
    case -1: ShowErrorMessage(0, "There was an error saving Undo data"); break;
    case 1:
      if (RestoreUndoSnapshot()) {
        restored = true;
        RecomputeDesignatorCounters();
        ClearSelection();
        gRenumberAllBlocks = 1;
        if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
        CountDisabledObjects();
        InvalidateSheetWindow();
      }
      break;
    case 2:
      if (InList(gPartList, u.record)) deleted = DeletePartRecord(static_cast<PartRecord*>(u.record));
      RecomputeDesignatorCounters();
      break;
    case 3: deleted = DeleteAppendedWires(static_cast<WireSegment*>(u.record)); break;
    case 4:
      if (InList(gJunctionList, u.record)) deleted = DeleteJunction(static_cast<JunctionDot*>(u.record));
      break;
    case 5:
      if (InList(gLabelList, u.record)) {
        ReplaceLabelReferences(static_cast<NodeLabel*>(u.record), nullptr);
        deleted = DeleteNodeLabel(static_cast<NodeLabel*>(u.record));
      }
      break;
    case 6: deleted = DeleteTextObject(static_cast<TextObject*>(u.record)); break;
    case 10: deleted = DeleteGraphicShape(static_cast<GraphicShape*>(u.record)); break;
    case 11: deleted = DeletePictureObject(static_cast<PictureObject*>(u.record)); break;
    default: break;
  }
  if (u.kind >= 2 && deleted) {
    CountDisabledObjects();
    if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
    InvalidateSheetWindow();
  }
  // The document is modified when it differs from its file. A save (or an auto save) may have
  // written the edit that was just taken back: the page now differs from the file, so it counts
  // as a change, and leaving asks.
  if (restored || deleted) MarkDocumentModified();
  ClearUndoBuffer();
}

void UpdateUndoMenuItem(HMENU menu) {
  EnableMenuItem(menu, 238, gUndoBuffer.kind > 0 ? MF_ENABLED : MF_GRAYED);
}
