// Grid indexes of wires, pins and dots for the batch clean-ups and connectivity walks.
#include "editing/connindex.h"

#include <algorithm>

#include "editing/objects.h"
#include "netlist/blocks.h"
#include "netlist/connectivity.h"
#include "parts/partrecords.h"

ConnectIndex* gConnectIndex = nullptr;

namespace {

constexpr int CELL_SHIFT = 6;           // cells of 64 world units
constexpr long MAX_CELLS_PER_ITEM = 256;  // beyond this an item goes to the wide list

int Cell(int v) { return v >> CELL_SHIFT; }

std::uint64_t CellKey(int cx, int cy) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) | static_cast<std::uint32_t>(cy);
}

bool TooWide(int cx1, int cy1, int cx2, int cy2) {
  long w = static_cast<long>(cx2) - cx1 + 1, h = static_cast<long>(cy2) - cy1 + 1;
  return w > MAX_CELLS_PER_ITEM || h > MAX_CELLS_PER_ITEM || w * h > MAX_CELLS_PER_ITEM;
}

}  // namespace

std::uint64_t PointKey(int x, int y) { return CellKey(x, y); }

// ---- wires ----

void WireGrid::Place(WireSegment* wire, Entry* entry) {
  int x1 = std::min(wire->x1, wire->x2), x2 = std::max(wire->x1, wire->x2);
  int y1 = std::min(wire->y1, wire->y2), y2 = std::max(wire->y1, wire->y2);
  entry->cx1 = Cell(x1);
  entry->cy1 = Cell(y1);
  entry->cx2 = Cell(x2);
  entry->cy2 = Cell(y2);
  const Slot slot{entry->ordinal, wire};
  if (TooWide(entry->cx1, entry->cy1, entry->cx2, entry->cy2)) {
    entry->cx1 = 1;
    entry->cx2 = 0;
    wide_.push_back(slot);
    return;
  }
  for (int cx = entry->cx1; cx <= entry->cx2; ++cx)
    for (int cy = entry->cy1; cy <= entry->cy2; ++cy) cells_[CellKey(cx, cy)].push_back(slot);
}

void WireGrid::Unplace(const WireSegment* wire, const Entry& entry) {
  auto drop = [wire](std::vector<Slot>& v) {
    auto it = std::find_if(v.begin(), v.end(), [wire](const Slot& s) { return s.second == wire; });
    if (it != v.end()) v.erase(it);
  };
  if (entry.cx1 > entry.cx2) {
    drop(wide_);
    return;
  }
  for (int cx = entry.cx1; cx <= entry.cx2; ++cx)
    for (int cy = entry.cy1; cy <= entry.cy2; ++cy) {
      auto it = cells_.find(CellKey(cx, cy));
      if (it != cells_.end()) drop(it->second);
    }
}

void WireGrid::Build() {
  cells_.clear();
  wide_.clear();
  entries_.clear();
  next_ = 0;
  cells_.reserve(static_cast<size_t>(gWireList.count) * 2);
  entries_.reserve(static_cast<size_t>(gWireList.count) * 2);
  WireSegment* wire = gWireList.head;
  for (int i = 0; wire != nullptr && i < gWireList.count; ++i, wire = wire->next) Insert(wire);
}

void WireGrid::Insert(WireSegment* wire) {
  if (Contains(wire)) return;
  Entry entry{next_++, 0, 0, 0, 0};
  Place(wire, &entry);
  entries_.emplace(wire, entry);
}

void WireGrid::Remove(const WireSegment* wire) {
  auto it = entries_.find(wire);
  if (it == entries_.end()) return;
  Unplace(wire, it->second);
  entries_.erase(it);
}

void WireGrid::Update(WireSegment* wire) {
  auto it = entries_.find(wire);
  if (it == entries_.end()) return;
  Unplace(wire, it->second);
  Place(wire, &it->second);
}

long WireGrid::Ordinal(const WireSegment* wire) const {
  auto it = entries_.find(wire);
  return it == entries_.end() ? -1 : it->second.ordinal;
}

void WireGrid::Query(int x1, int y1, int x2, int y2, std::vector<WireSegment*>* out) const {
  QuerySlots(x1, y1, x2, y2, &found_);
  out->clear();
  for (const Slot& s : found_) out->push_back(s.second);
}

void WireGrid::QuerySlots(int x1, int y1, int x2, int y2, std::vector<Slot>* found) const {
  std::vector<Slot>& found_ = *found;
  found_.clear();
  auto meets = [&](const WireSegment* w) {
    return std::max(w->x1, w->x2) >= x1 && std::min(w->x1, w->x2) <= x2 && std::max(w->y1, w->y2) >= y1 &&
           std::min(w->y1, w->y2) <= y2;
  };
  int cx1 = Cell(x1), cy1 = Cell(y1), cx2 = Cell(x2), cy2 = Cell(y2);
  if (TooWide(cx1, cy1, cx2, cy2)) {
    for (const auto& [wire, entry] : entries_)
      if (meets(wire)) found_.emplace_back(entry.ordinal, const_cast<WireSegment*>(wire));
  } else {
    for (int cx = cx1; cx <= cx2; ++cx)
      for (int cy = cy1; cy <= cy2; ++cy) {
        auto it = cells_.find(CellKey(cx, cy));
        if (it == cells_.end()) continue;
        for (const Slot& s : it->second)
          if (meets(s.second)) found_.push_back(s);
      }
    for (const Slot& s : wide_)
      if (meets(s.second)) found_.push_back(s);
  }
  std::sort(found_.begin(), found_.end());
  found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
}

// ---- pins ----

void PinGrid::Build() {
  pins_.clear();
  cells_.clear();
  wide_.clear();
  // Sized once: a table grown step by step touches fresh memory for every copy it leaves behind.
  size_t count = 0;
  PartRecord* part = gPartList.head;
  for (int i = 0; part != nullptr && i < gPartList.count; ++i, part = part->next)
    if (part->symbol != nullptr && part->symbol->pins != nullptr && part->symbol->pinCount > 0)
      count += static_cast<size_t>(part->symbol->pinCount);
  pins_.reserve(count);
  cells_.reserve(count);
  long ordinal = 0;
  part = gPartList.head;
  for (int i = 0; part != nullptr && i < gPartList.count; ++i, part = part->next, ++ordinal) {
    if (part->symbol == nullptr || part->symbol->pins == nullptr) continue;
    for (int n = 0; n < part->symbol->pinCount; ++n) {
      PinEndpoints ends{};
      GetPartPinEndpoints(part, n, &ends);
      pins_.push_back(IndexedPin{part, n, ordinal, ends.x, ends.y, ends.farX, ends.farY});
    }
  }
  for (int i = 0; i < static_cast<int>(pins_.size()); ++i) {
    const IndexedPin& p = pins_[i];
    int cx1 = Cell(std::min(p.x, p.farX)), cx2 = Cell(std::max(p.x, p.farX));
    int cy1 = Cell(std::min(p.y, p.farY)), cy2 = Cell(std::max(p.y, p.farY));
    if (TooWide(cx1, cy1, cx2, cy2)) {
      wide_.push_back(i);
      continue;
    }
    for (int cx = cx1; cx <= cx2; ++cx)
      for (int cy = cy1; cy <= cy2; ++cy) cells_[CellKey(cx, cy)].push_back(i);
  }
}

void PinGrid::Query(int x1, int y1, int x2, int y2, std::vector<const IndexedPin*>* out) const {
  out->clear();
  std::vector<int> found;
  auto meets = [&](int i) {
    const IndexedPin& p = pins_[i];
    return std::max(p.x, p.farX) >= x1 && std::min(p.x, p.farX) <= x2 && std::max(p.y, p.farY) >= y1 &&
           std::min(p.y, p.farY) <= y2;
  };
  int cx1 = Cell(x1), cy1 = Cell(y1), cx2 = Cell(x2), cy2 = Cell(y2);
  if (TooWide(cx1, cy1, cx2, cy2)) {
    for (int i = 0; i < static_cast<int>(pins_.size()); ++i)
      if (meets(i)) found.push_back(i);
  } else {
    for (int cx = cx1; cx <= cx2; ++cx)
      for (int cy = cy1; cy <= cy2; ++cy) {
        auto it = cells_.find(CellKey(cx, cy));
        if (it == cells_.end()) continue;
        for (int i : it->second)
          if (meets(i)) found.push_back(i);
      }
    for (int i : wide_)
      if (meets(i)) found.push_back(i);
  }
  std::sort(found.begin(), found.end());  // pins_ is in part order, then pin order
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (int i : found) out->push_back(&pins_[i]);
}

// ---- dots ----

void DotSets::Build() {
  blockEnabled.clear();
  any.clear();
  JunctionDot* dot = gJunctionList.head;
  for (int i = 0; dot != nullptr && i < gJunctionList.count; ++i, dot = dot->next) Add(dot->x, dot->y, dot->owner, dot->disabled);
}

void DotSets::Add(int x, int y, const CircuitBlock* owner, int disabled) {
  any[PointKey(x, y)]++;
  if (owner == gCurrentBlock && !disabled) blockEnabled[PointKey(x, y)]++;
}

void DotSets::Remove(int x, int y, const CircuitBlock* owner, int disabled) {
  auto drop = [](std::unordered_map<std::uint64_t, int>& m, std::uint64_t k) {
    auto it = m.find(k);
    if (it != m.end() && --it->second <= 0) m.erase(it);
  };
  drop(any, PointKey(x, y));
  if (owner == gCurrentBlock && !disabled) drop(blockEnabled, PointKey(x, y));
}

const PinGrid& ConnectIndex::PinIndex() {
  if (!pinsBuilt) {
    pins.Build();
    pinsBuilt = true;
  }
  return pins;
}

ConnectBatch::ConnectBatch() {
  if (gConnectIndex != nullptr) return;
  own_ = new ConnectIndex();
  own_->wires.Build();
  own_->dots.Build();
  gConnectIndex = own_;
}

ConnectBatch::~ConnectBatch() {
  if (own_ == nullptr) return;
  gConnectIndex = nullptr;
  delete own_;
}
