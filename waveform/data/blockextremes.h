// The lowest and highest value of each block of kValueBlock values of a big stored vector, which
// way each block's values go, and whether the vector's values never fall. They are made while a
// reader turns rows into the vector's column (its values pass through the cache then anyway) and
// kept by the store with the vector: a plot of a big trace finds its ranges, and its drawing
// passes over quiet blocks, by them, without a second pass over the values.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kValueBlock = 64;
// Vectors of at least this many points get them.
constexpr std::int64_t kBlockExtremesPoints = 1 << 16;

// Which way the values of a block go, one step to the next: none falls (its first value is then
// its lowest and its last its highest), none rises, or both (all equal). Neither for a block with
// a NaN.
constexpr unsigned char kBlockRises = 1, kBlockFalls = 2;

struct BlockExtremes {
  std::int64_t points = 0;  // the values they are of
  bool rising = false;      // no value is below the one before it (nor a NaN)
  // Of each whole block (points / kValueBlock of them): the extremes as a walk from the block's
  // first value keeps them (the first of equal values, so the sign of a zero is the walk's); NaN
  // for both when the block holds a NaN.
  double* low = nullptr;
  double* high = nullptr;
  unsigned char* order = nullptr;  // of each whole block: kBlockRises, kBlockFalls, both or neither

  BlockExtremes() = default;
  BlockExtremes(const BlockExtremes&) = delete;
  BlockExtremes& operator=(const BlockExtremes&) = delete;
  ~BlockExtremes();
};

// The extremes of one whole block of kValueBlock values, those a walk from its first value keeps;
// true (and the extremes not to be used) when it holds a NaN.
bool SummariseBlock(const double* v, double* low, double* high);
// Which way the values of one whole block go (kBlockRises, kBlockFalls, both or neither).
unsigned char BlockOrder(const double* v);
// Whether no value of the block falls below the one before it (`before` for the first).
bool BlockRises(const double* v, double before);

// Takes a column's values in order, in pieces of any size.
class BlockExtremesMaker {
 public:
  // For a column of that many points; makes nothing for a small one, or without room.
  void Begin(std::int64_t points);
  void Take(const double* values, std::int64_t n);
  // Instead of Take, straight after Begin: the column is taken in pieces of pieceValues values
  // (a whole number of blocks; the last piece the rest), each piece by one call of TakePiece with
  // all its values, in any order and on any thread (no two at once for the same piece). Each piece
  // fills its own blocks' slots and notes its ends, and Finish joins the notes in order, so the
  // extremes are those of Take's walk. False (and none made) when the pieces are not whole blocks.
  bool SplitIntoPieces(std::int64_t pieceValues);
  void TakePiece(std::int64_t piece, const double* values, std::int64_t n) { TakePiecePart(piece, 0, values, n); }
  // A piece may also come in parts, in order, each from `at` values into the piece (a whole number
  // of blocks) and all but the last a whole number of blocks long, so that each part is taken
  // while it is still in the cache. A part out of order or of another size leaves the piece
  // untaken (and no extremes made).
  void TakePiecePart(std::int64_t piece, std::int64_t at, const double* values, std::int64_t n);
  // The extremes, once every point was taken and no more (the caller owns them); else null.
  BlockExtremes* Finish();

 private:
  // What a piece leaves for Finish: its first and last value, whether it rises inside itself, and
  // how many of its values were taken (-1 once a part came out of order).
  struct PieceEnds {
    double first = 0, last = 0;
    bool rising = false;
    std::int64_t took = 0;
  };
  std::int64_t PieceSize(std::int64_t piece) const;
  std::unique_ptr<BlockExtremes> made_;
  std::int64_t pieceValues_ = 0;  // 0 unless taken in pieces
  std::vector<PieceEnds> pieces_;
  std::int64_t taken_ = 0;
  // The block being filled, and the last value taken.
  int inBlock_ = 0;
  double low_ = 0, high_ = 0, last_ = 0;
  bool nan_ = false;
  unsigned char order_ = 0;  // of the block being filled

  void TakeOne(double v);
};
