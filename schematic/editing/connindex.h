// Spatial indexes that let the clean-ups and the connectivity walks find the wires, dots and pins
// at a point or in a box without scanning every object, while keeping the results in list order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct WireSegment;
struct PartRecord;
struct CircuitBlock;

// The buckets of a grid of cells of 64 world units. A sheet of ordinary extent gets one bucket per
// cell, row by row, so that neighbouring cells are neighbours in memory; a cell outside that extent
// (an item added later) falls in the nearest border bucket. When the extent would need far more
// cells than there are items (a far outlier, coordinates near the int limits) the cells share the
// buckets of a hashed table sized from the item count instead. Either way a bucket may hold items
// of other cells, which the exact box test of every query drops.
class CellBuckets {
 public:
  void Fit(int cx1, int cy1, int cx2, int cy2, size_t items);  // the cells of the items' extent
  size_t Count() const { return count_; }
  size_t Of(int cx, int cy) const;

 private:
  bool hashed_ = false;
  long long originX_ = 0, originY_ = 0, width_ = 1, height_ = 1;
  int shift_ = 58;  // hashed: 64 - log2 of the bucket count
  size_t count_ = 1;
};

// Wires of the page in a uniform grid; each wire carries its list position (ordinal), so that
// query results come back in list order. Appended wires get ordinals after every other. Each
// bucket's wires are a chain through one pool of links, sized once from the wire count: no memory
// of its own per cell.
class WireGrid {
 public:
  void Build();  // every wire of gWireList
  void Insert(WireSegment* wire);
  void Remove(const WireSegment* wire);
  void Update(WireSegment* wire);  // after its ends changed
  bool Contains(const WireSegment* wire) const { return Find(wire) >= 0; }
  long Ordinal(const WireSegment* wire) const { return Find(wire); }
  // Wires whose ends box meets the box (edges included), in list order.
  void Query(int x1, int y1, int x2, int y2, std::vector<WireSegment*>* out) const;
  // The same with each wire's ordinal.
  void QuerySlots(int x1, int y1, int x2, int y2, std::vector<std::pair<long, WireSegment*>>* out) const;

 private:
  // A wire's ends box as it was indexed (the list operations re-index a wire whenever its ends
  // change), kept beside each of its links so that a query tests candidates without reading the
  // wire records scattered over the heap.
  struct Box {
    int x1, y1, x2, y2;  // x1 <= x2, y1 <= y2
    bool Meets(int bx1, int by1, int bx2, int by2) const { return x2 >= bx1 && x1 <= bx2 && y2 >= by1 && y1 <= by2; }
  };
  struct Entry {
    WireSegment* wire;  // null once removed
    Box box;
    bool wide;  // kept in the wide list rather than in cells
  };
  struct Link {
    Box box;
    int ordinal;
    int next;  // next link of the bucket, -1 at its end
    WireSegment* wire;
  };
  using Slot = std::pair<long, WireSegment*>;  // ordinal, wire
  static Box BoxOf(const WireSegment* wire);
  long Find(const WireSegment* wire) const;    // tries the ordinal after the last one found first
  long Lookup(const WireSegment* wire) const;  // the ordinal table alone
  void Place(long ordinal);  // into the cells of its entry's box
  void Unplace(long ordinal);
  size_t Home(const WireSegment* wire) const;
  bool Remember(long ordinal);  // false when the wire is in the table already
  void Forget(long ordinal);
  std::vector<Entry> entries_;  // by ordinal
  CellBuckets buckets_;
  std::vector<int> heads_;  // first link of each bucket, -1 for none
  std::vector<Link> links_;
  int freeLinks_ = -1;      // chain of unused links through Link::next
  std::vector<Link> wide_;  // wires spanning too many cells, always candidates
  // Wire to ordinal: the ordinals in a table by the wire's hash, linear probing, at most half
  // full, -1 for a free place.
  std::vector<int> ordinals_;
  size_t ordinalCount_ = 0;
  mutable size_t hint_ = 0;  // the last ordinal found: walks in list order ask for the next one
  mutable std::vector<Slot> found_;
};

// One pin of a part with its pin line, and the pins of the page's parts in a grid.
struct IndexedPin {
  PartRecord* part;
  int pin;
  long partOrdinal;
  int x, y;        // connection point
  int farX, farY;  // far end of the pin line
};
class PinGrid {
 public:
  void Build();  // every pin of every part of gPartList with a symbol
  // Pins whose line box meets the box, ordered by part list position and pin number.
  void Query(int x1, int y1, int x2, int y2, std::vector<const IndexedPin*>* out) const;
  const std::vector<IndexedPin>& Pins() const { return pins_; }

 private:
  std::vector<IndexedPin> pins_;
  CellBuckets buckets_;
  std::vector<int> starts_;  // bucket b holds the pins cellPins_[starts_[b]] .. cellPins_[starts_[b + 1] - 1]
  std::vector<int> cellPins_;
  std::vector<int> wide_;
  mutable std::vector<int> found_;
};

std::uint64_t PointKey(int x, int y);

// Dots by point while a batch runs: how many of any block, and how many enabled ones of
// gCurrentBlock. One flat table, linear probing, at most half full.
class DotSets {
 public:
  void Build();
  void Add(int x, int y, const CircuitBlock* owner, int disabled);
  void Remove(int x, int y, const CircuitBlock* owner, int disabled);
  bool AnyAt(int x, int y) const { return Counts(x, y).any > 0; }
  bool EnabledAt(int x, int y) const { return Counts(x, y).enabled > 0; }

 private:
  struct Place {
    std::uint64_t key;
    int any, enabled;  // free when both are 0
  };
  size_t Home(std::uint64_t key) const;
  size_t Slot(std::uint64_t key) const;  // the key's place, or the free place that ends its run
  Place Counts(int x, int y) const;
  void Grow();
  std::vector<Place> places_;
  size_t used_ = 0;
};

// The indexes of a running batch (null otherwise): the list operations keep them current.
struct ConnectIndex {
  WireGrid wires;
  DotSets dots;
  PinGrid pins;
  bool pinsBuilt = false;
  const PinGrid& PinIndex();
};
extern ConnectIndex* gConnectIndex;

// Sets up the indexes for the lifetime of the object unless a batch already runs.
class ConnectBatch {
 public:
  ConnectBatch();
  ~ConnectBatch();
  ConnectBatch(const ConnectBatch&) = delete;
  ConnectBatch& operator=(const ConnectBatch&) = delete;

 private:
  ConnectIndex* own_ = nullptr;
};
