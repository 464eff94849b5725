// Grid indexes of wires, pins and dots for the batch clean-ups and connectivity walks.
#include "editing/connindex.h"

#include <algorithm>
#include <bit>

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

// Bits of a power-of-two table with at least twice as many places as items (64 at least).
int TableBits(size_t items) {
  int bits = 6;
  while (bits < 40 && (size_t{1} << bits) < 2 * items) ++bits;
  return bits;
}

// Fibonacci hashing: the key times 2^64 over the golden ratio, its top bits.
size_t HashTop(std::uint64_t key, int shift) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift); }

// Frees place i of a linear-probing table without leaving a tombstone: each later member of the
// run moves back into the hole when its home allows. Returns the place that ends up free.
template <class T, class Used, class HomeOf>
size_t CloseGap(std::vector<T>& table, size_t i, Used used, HomeOf homeOf) {
  const size_t mask = table.size() - 1;
  for (size_t j = (i + 1) & mask; used(table[j]); j = (j + 1) & mask) {
    const size_t home = homeOf(table[j]);
    if (((j - home) & mask) >= ((j - i) & mask)) {
      table[i] = table[j];
      i = j;
    }
  }
  return i;
}

// The cells of an item's box: false for one kept in the wide list.
bool CellsOf(int x1, int y1, int x2, int y2, int* cx1, int* cy1, int* cx2, int* cy2) {
  *cx1 = Cell(std::min(x1, x2));
  *cy1 = Cell(std::min(y1, y2));
  *cx2 = Cell(std::max(x1, x2));
  *cy2 = Cell(std::max(y1, y2));
  return !TooWide(*cx1, *cy1, *cx2, *cy2);
}

// The extent of the items' cells and the number of (cell, item) pairs, to fit the buckets to.
struct Extent {
  int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
  size_t pairs = 0;
  void Add(int ax1, int ay1, int ax2, int ay2) {
    if (pairs == 0) {
      cx1 = ax1, cy1 = ay1, cx2 = ax2, cy2 = ay2;
    } else {
      cx1 = std::min(cx1, ax1), cy1 = std::min(cy1, ay1), cx2 = std::max(cx2, ax2), cy2 = std::max(cy2, ay2);
    }
    pairs += static_cast<size_t>((static_cast<long>(ax2) - ax1 + 1) * (static_cast<long>(ay2) - ay1 + 1));
  }
};

}  // namespace

std::uint64_t PointKey(int x, int y) { return CellKey(x, y); }

// ---- cells to buckets ----

void CellBuckets::Fit(int cx1, int cy1, int cx2, int cy2, size_t items) {
  originX_ = cx1;
  originY_ = cy1;
  width_ = static_cast<long long>(cx2) - cx1 + 1;
  height_ = static_cast<long long>(cy2) - cy1 + 1;
  // At most 2^26 cells a side, so the product stays far inside 64 bits.
  hashed_ = width_ * height_ > 2 * static_cast<long long>(items) + 4096;
  if (hashed_) {
    const int bits = TableBits(items);
    shift_ = 64 - bits;
    count_ = size_t{1} << bits;
  } else {
    count_ = static_cast<size_t>(width_ * height_);
  }
}

size_t CellBuckets::Of(int cx, int cy) const {
  if (hashed_) return HashTop(CellKey(cx, cy), shift_);
  const long long x = std::clamp(cx - originX_, 0LL, width_ - 1), y = std::clamp(cy - originY_, 0LL, height_ - 1);
  return static_cast<size_t>(y * width_ + x);
}

// ---- wires ----

// The home place of a wire in the ordinal table.
size_t WireGrid::Home(const WireSegment* wire) const {
  return HashTop(reinterpret_cast<std::uintptr_t>(wire), 64 - std::countr_zero(ordinals_.size()));
}

long WireGrid::Find(const WireSegment* wire) const {
  if (wire == nullptr) return -1;
  if (hint_ + 1 < entries_.size() && entries_[hint_ + 1].wire == wire) return static_cast<long>(++hint_);
  const long ordinal = Lookup(wire);
  if (ordinal >= 0) hint_ = static_cast<size_t>(ordinal);
  return ordinal;
}

long WireGrid::Lookup(const WireSegment* wire) const {
  if (ordinals_.empty()) return -1;
  const size_t mask = ordinals_.size() - 1;
  for (size_t i = Home(wire);; i = (i + 1) & mask) {
    const int ordinal = ordinals_[i];
    if (ordinal < 0) return -1;
    if (entries_[static_cast<size_t>(ordinal)].wire == wire) return ordinal;
  }
}

bool WireGrid::Remember(long ordinal) {
  if (2 * (ordinalCount_ + 1) > ordinals_.size()) {
    std::vector<int> old(size_t{1} << TableBits(ordinalCount_ + 1), -1);
    old.swap(ordinals_);
    ordinalCount_ = 0;
    for (int o : old)
      if (o >= 0) Remember(o);
  }
  const size_t mask = ordinals_.size() - 1;
  const WireSegment* wire = entries_[static_cast<size_t>(ordinal)].wire;
  size_t i = Home(wire);
  for (; ordinals_[i] >= 0; i = (i + 1) & mask)
    if (entries_[static_cast<size_t>(ordinals_[i])].wire == wire) return false;
  ordinals_[i] = static_cast<int>(ordinal);
  ordinalCount_++;
  return true;
}

void WireGrid::Forget(long ordinal) {
  const size_t mask = ordinals_.size() - 1;
  size_t i = Home(entries_[static_cast<size_t>(ordinal)].wire);
  while (ordinals_[i] != ordinal) {
    if (ordinals_[i] < 0) return;
    i = (i + 1) & mask;
  }
  i = CloseGap(ordinals_, i, [](int o) { return o >= 0; },
               [this](int o) { return Home(entries_[static_cast<size_t>(o)].wire); });
  ordinals_[i] = -1;
  ordinalCount_--;
}

WireGrid::Box WireGrid::BoxOf(const WireSegment* wire) {
  return Box{std::min(wire->x1, wire->x2), std::min(wire->y1, wire->y2), std::max(wire->x1, wire->x2),
             std::max(wire->y1, wire->y2)};
}

void WireGrid::Place(long ordinal) {
  Entry& entry = entries_[static_cast<size_t>(ordinal)];
  WireSegment* wire = entry.wire;
  const Box& b = entry.box;
  int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
  entry.wide = !CellsOf(b.x1, b.y1, b.x2, b.y2, &cx1, &cy1, &cx2, &cy2);
  if (entry.wide) {
    wide_.push_back(Link{b, static_cast<int>(ordinal), -1, wire});
    return;
  }
  for (int cy = cy1; cy <= cy2; ++cy)
    for (int cx = cx1; cx <= cx2; ++cx) {
      int link = freeLinks_;
      if (link >= 0) {
        freeLinks_ = links_[static_cast<size_t>(link)].next;
      } else {
        link = static_cast<int>(links_.size());
        links_.emplace_back();
      }
      int& head = heads_[buckets_.Of(cx, cy)];
      links_[static_cast<size_t>(link)] = Link{b, static_cast<int>(ordinal), head, wire};
      head = link;
    }
}

void WireGrid::Unplace(long ordinal) {
  const Entry& entry = entries_[static_cast<size_t>(ordinal)];
  if (entry.wide) {
    auto it = std::find_if(wide_.begin(), wide_.end(), [ordinal](const Link& l) { return l.ordinal == ordinal; });
    if (it != wide_.end()) wide_.erase(it);
    return;
  }
  // One link per covered cell; cells that share a bucket each take one of its links.
  int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
  CellsOf(entry.box.x1, entry.box.y1, entry.box.x2, entry.box.y2, &cx1, &cy1, &cx2, &cy2);
  for (int cy = cy1; cy <= cy2; ++cy)
    for (int cx = cx1; cx <= cx2; ++cx) {
      int* at = &heads_[buckets_.Of(cx, cy)];
      while (*at >= 0 && links_[static_cast<size_t>(*at)].ordinal != ordinal) at = &links_[static_cast<size_t>(*at)].next;
      if (*at < 0) continue;
      const int link = *at;
      *at = links_[static_cast<size_t>(link)].next;
      links_[static_cast<size_t>(link)].next = freeLinks_;
      freeLinks_ = link;
    }
}

void WireGrid::Build() {
  // One walk of the list records each wire with its box; everything is then sized once from
  // them, with room for the wires a clean-up splits off, and filled from the records.
  entries_.clear();
  entries_.reserve(static_cast<size_t>(std::max(gWireList.count, 0)) * 5 / 4);
  Extent extent;
  WireSegment* wire = gWireList.head;
  for (int i = 0; wire != nullptr && i < gWireList.count; ++i, wire = wire->next) {
    entries_.push_back(Entry{wire, BoxOf(wire), false});
    const Box& b = entries_.back().box;
    int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    if (CellsOf(b.x1, b.y1, b.x2, b.y2, &cx1, &cy1, &cx2, &cy2)) extent.Add(cx1, cy1, cx2, cy2);
  }
  buckets_.Fit(extent.cx1, extent.cy1, extent.cx2, extent.cy2, extent.pairs);
  heads_.assign(buckets_.Count(), -1);
  links_.clear();
  links_.reserve(extent.pairs + extent.pairs / 4);
  freeLinks_ = -1;
  wide_.clear();
  ordinals_.assign(size_t{1} << TableBits(entries_.size()), -1);
  ordinalCount_ = 0;
  hint_ = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // A wire met twice (a list that runs into itself) is indexed once; its second record stays dead.
    if (Remember(static_cast<long>(i)))
      Place(static_cast<long>(i));
    else
      entries_[i].wire = nullptr;
  }
}

void WireGrid::Insert(WireSegment* wire) {
  if (heads_.empty()) heads_.assign(buckets_.Count(), -1);
  if (Contains(wire)) return;
  const long ordinal = static_cast<long>(entries_.size());
  entries_.push_back(Entry{wire, BoxOf(wire), false});
  Remember(ordinal);
  Place(ordinal);
}

void WireGrid::Remove(const WireSegment* wire) {
  const long ordinal = Find(wire);
  if (ordinal < 0) return;
  Unplace(ordinal);
  Forget(ordinal);
  entries_[static_cast<size_t>(ordinal)].wire = nullptr;
}

void WireGrid::Update(WireSegment* wire) {
  const long ordinal = Find(wire);
  if (ordinal < 0) return;
  Unplace(ordinal);
  entries_[static_cast<size_t>(ordinal)].box = BoxOf(wire);
  Place(ordinal);
}

void WireGrid::Query(int x1, int y1, int x2, int y2, std::vector<WireSegment*>* out) const {
  QuerySlots(x1, y1, x2, y2, &found_);
  out->clear();
  for (const Slot& s : found_) out->push_back(s.second);
}

void WireGrid::QuerySlots(int x1, int y1, int x2, int y2, std::vector<Slot>* found) const {
  found->clear();
  int cx1 = Cell(x1), cy1 = Cell(y1), cx2 = Cell(x2), cy2 = Cell(y2);
  if (TooWide(cx1, cy1, cx2, cy2)) {
    // Every wire, already in list order.
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].wire != nullptr && entries_[i].box.Meets(x1, y1, x2, y2))
        found->emplace_back(static_cast<long>(i), entries_[i].wire);
    return;
  }
  if (!heads_.empty()) {
    for (int cy = cy1; cy <= cy2; ++cy)
      for (int cx = cx1; cx <= cx2; ++cx)
        for (int link = heads_[buckets_.Of(cx, cy)]; link >= 0; link = links_[static_cast<size_t>(link)].next) {
          const Link& l = links_[static_cast<size_t>(link)];
          if (l.box.Meets(x1, y1, x2, y2)) found->emplace_back(l.ordinal, l.wire);
        }
  }
  for (const Link& l : wide_)
    if (l.box.Meets(x1, y1, x2, y2)) found->emplace_back(l.ordinal, l.wire);
  // Mostly a handful, often already in order.
  if (found->size() > 1) {
    std::sort(found->begin(), found->end());
    found->erase(std::unique(found->begin(), found->end()), found->end());
  }
}

// ---- pins ----

void PinGrid::Build() {
  pins_.clear();
  wide_.clear();
  // Sized once: a table grown step by step touches fresh memory for every copy it leaves behind.
  size_t count = 0;
  PartRecord* part = gPartList.head;
  for (int i = 0; part != nullptr && i < gPartList.count; ++i, part = part->next)
    if (part->symbol != nullptr && part->symbol->pins != nullptr && part->symbol->pinCount > 0)
      count += static_cast<size_t>(part->symbol->pinCount);
  pins_.reserve(count);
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
  // The pins of each bucket side by side: count them, lay the buckets out, then fill them.
  Extent extent;
  for (const IndexedPin& p : pins_) {
    int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    if (CellsOf(p.x, p.y, p.farX, p.farY, &cx1, &cy1, &cx2, &cy2)) extent.Add(cx1, cy1, cx2, cy2);
  }
  buckets_.Fit(extent.cx1, extent.cy1, extent.cx2, extent.cy2, extent.pairs);
  starts_.assign(buckets_.Count() + 1, 0);
  cellPins_.assign(extent.pairs, 0);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < static_cast<int>(pins_.size()); ++i) {
      const IndexedPin& p = pins_[static_cast<size_t>(i)];
      int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
      if (!CellsOf(p.x, p.y, p.farX, p.farY, &cx1, &cy1, &cx2, &cy2)) {
        if (pass == 0) wide_.push_back(i);
        continue;
      }
      for (int cy = cy1; cy <= cy2; ++cy)
        for (int cx = cx1; cx <= cx2; ++cx) {
          const size_t b = buckets_.Of(cx, cy);
          if (pass == 0)
            starts_[b + 1]++;
          else
            cellPins_[static_cast<size_t>(starts_[b]++)] = i;
        }
    }
    // After the count each bucket's start; after the fill each start has moved to the next
    // bucket's, so one step back restores them.
    if (pass == 0) {
      for (size_t b = 1; b < starts_.size(); ++b) starts_[b] += starts_[b - 1];
    } else {
      for (size_t b = starts_.size() - 1; b > 0; --b) starts_[b] = starts_[b - 1];
      starts_[0] = 0;
    }
  }
}

void PinGrid::Query(int x1, int y1, int x2, int y2, std::vector<const IndexedPin*>* out) const {
  out->clear();
  std::vector<int>& found = found_;
  found.clear();
  auto meets = [&](int i) {
    const IndexedPin& p = pins_[static_cast<size_t>(i)];
    return std::max(p.x, p.farX) >= x1 && std::min(p.x, p.farX) <= x2 && std::max(p.y, p.farY) >= y1 &&
           std::min(p.y, p.farY) <= y2;
  };
  int cx1 = Cell(x1), cy1 = Cell(y1), cx2 = Cell(x2), cy2 = Cell(y2);
  if (TooWide(cx1, cy1, cx2, cy2)) {
    for (int i = 0; i < static_cast<int>(pins_.size()); ++i)
      if (meets(i)) found.push_back(i);
  } else {
    if (!starts_.empty()) {
      for (int cy = cy1; cy <= cy2; ++cy)
        for (int cx = cx1; cx <= cx2; ++cx) {
          const size_t b = buckets_.Of(cx, cy);
          for (int k = starts_[b]; k < starts_[b + 1]; ++k)
            if (meets(cellPins_[static_cast<size_t>(k)])) found.push_back(cellPins_[static_cast<size_t>(k)]);
        }
    }
    for (int i : wide_)
      if (meets(i)) found.push_back(i);
  }
  std::sort(found.begin(), found.end());  // pins_ is in part order, then pin order
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (int i : found) out->push_back(&pins_[static_cast<size_t>(i)]);
}

// ---- dots ----

size_t DotSets::Home(std::uint64_t key) const { return HashTop(key, 64 - std::countr_zero(places_.size())); }

size_t DotSets::Slot(std::uint64_t key) const {
  const size_t mask = places_.size() - 1;
  size_t i = Home(key);
  while ((places_[i].any != 0 || places_[i].enabled != 0) && places_[i].key != key) i = (i + 1) & mask;
  return i;
}

DotSets::Place DotSets::Counts(int x, int y) const {
  if (places_.empty()) return Place{0, 0, 0};
  return places_[Slot(PointKey(x, y))];
}

void DotSets::Grow() {
  std::vector<Place> old(places_.empty() ? 64 : 2 * places_.size(), Place{0, 0, 0});
  old.swap(places_);
  for (const Place& p : old)
    if (p.any != 0 || p.enabled != 0) places_[Slot(p.key)] = p;
}

void DotSets::Build() {
  size_t dots = 0;
  for (JunctionDot* dot = gJunctionList.head; dot != nullptr && dots < static_cast<size_t>(gJunctionList.count); dot = dot->next)
    dots++;
  // Room for as many dots again as a clean-up adds them, so the table rarely grows mid-batch.
  places_.assign(size_t{1} << TableBits(2 * dots), Place{0, 0, 0});
  used_ = 0;
  JunctionDot* dot = gJunctionList.head;
  for (int i = 0; dot != nullptr && i < gJunctionList.count; ++i, dot = dot->next) Add(dot->x, dot->y, dot->owner, dot->disabled);
}

void DotSets::Add(int x, int y, const CircuitBlock* owner, int disabled) {
  if (2 * (used_ + 1) > places_.size()) Grow();
  const std::uint64_t key = PointKey(x, y);
  Place& p = places_[Slot(key)];
  if (p.any == 0 && p.enabled == 0) {
    p.key = key;
    used_++;
  }
  p.any++;
  if (owner == gCurrentBlock && !disabled) p.enabled++;
}

void DotSets::Remove(int x, int y, const CircuitBlock* owner, int disabled) {
  if (places_.empty()) return;
  size_t i = Slot(PointKey(x, y));
  Place& p = places_[i];
  if (p.any > 0) p.any--;
  if (owner == gCurrentBlock && !disabled && p.enabled > 0) p.enabled--;
  if (p.any != 0 || p.enabled != 0) return;
  i = CloseGap(places_, i, [](const Place& q) { return q.any != 0 || q.enabled != 0; },
               [this](const Place& q) { return Home(q.key); });
  places_[i] = Place{0, 0, 0};
  used_--;
}

const PinGrid& ConnectIndex::PinIndex() {
  if (!pinsBuilt) {
    pins.Build();
    pinsBuilt = true;
  }
  return pins;
}

// One index serves every batch: its tables keep their memory from one batch to the next, so a
// clean-up on a sheet no bigger than the last touches no fresh pages (on this kind of machine a
// page touched for the first time costs far more than filling it).
ConnectBatch::ConnectBatch() {
  if (gConnectIndex != nullptr) return;
  static ConnectIndex kept;
  own_ = &kept;
  own_->pinsBuilt = false;
  own_->wires.Build();
  own_->dots.Build();
  gConnectIndex = own_;
}

ConnectBatch::~ConnectBatch() {
  if (own_ != nullptr) gConnectIndex = nullptr;
}
