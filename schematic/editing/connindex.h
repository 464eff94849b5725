// Spatial indexes that let the clean-ups and the connectivity walks find the wires, dots and pins
// at a point or in a box without scanning every object, while keeping the results in list order.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

struct WireSegment;
struct PartRecord;
struct CircuitBlock;

// Wires of the page in a uniform grid; each wire carries its list position (ordinal), so that
// query results come back in list order. Appended wires get ordinals after every other.
class WireGrid {
 public:
  void Build();  // every wire of gWireList
  void Insert(WireSegment* wire);
  void Remove(const WireSegment* wire);
  void Update(WireSegment* wire);  // after its ends changed
  bool Contains(const WireSegment* wire) const { return entries_.count(wire) != 0; }
  long Ordinal(const WireSegment* wire) const;
  // Wires whose ends box meets the box (edges included), in list order.
  void Query(int x1, int y1, int x2, int y2, std::vector<WireSegment*>* out) const;
  // The same with each wire's ordinal.
  void QuerySlots(int x1, int y1, int x2, int y2, std::vector<std::pair<long, WireSegment*>>* out) const;

 private:
  struct Entry {
    long ordinal;
    int cx1, cy1, cx2, cy2;  // cells covered; cx1 > cx2 for a wire kept in the wide list
  };
  void Place(WireSegment* wire, Entry* entry);
  void Unplace(const WireSegment* wire, const Entry& entry);
  using Slot = std::pair<long, WireSegment*>;  // ordinal, wire
  std::unordered_map<std::uint64_t, std::vector<Slot>> cells_;
  std::vector<Slot> wide_;  // wires spanning too many cells, always candidates
  mutable std::vector<Slot> found_;
  std::unordered_map<const WireSegment*, Entry> entries_;
  long next_ = 0;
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
  std::unordered_map<std::uint64_t, std::vector<int>> cells_;
  std::vector<int> wide_;
};

std::uint64_t PointKey(int x, int y);

// Enabled dots of gCurrentBlock and dots of any block by point, kept while a batch runs.
struct DotSets {
  std::unordered_map<std::uint64_t, int> blockEnabled;
  std::unordered_map<std::uint64_t, int> any;
  void Build();
  void Add(int x, int y, const CircuitBlock* owner, int disabled);
  void Remove(int x, int y, const CircuitBlock* owner, int disabled);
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
