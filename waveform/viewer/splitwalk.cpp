#include "viewer/splitwalk.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <pthread.h>
#include <sched.h>

#include "viewer/drawing.h"
#include "viewer/plotareas.h"

int gSplitWalkMinPoints = 1 << 18;
int gSplitWalkPiece = 0;
int gSplitWalkWarmUp = 16384;
int gSplitWalk = 1;
int gSplitWalkLoudPercent = 25;
long long gSplitWalkPieces = 0, gSplitWalkRewalked = 0, gSplitWalkRewalkedInParts = 0;
long long gStretchesAheadTaken = 0;

namespace {

// A few threads made once, which run the tasks of one job at a time together with the thread
// that hands the job over; that thread returns when every task ran. Only the drawing hands jobs
// over, from one thread. A job can also be started on the threads alone while the caller does
// other work; the next job, or Finish, waits for it.
class WalkPool {
 public:
  static WalkPool& Shared() {
    static WalkPool pool;
    return pool;
  }
  // Threads that take tasks, the caller's included.
  int Workers() const { return static_cast<int>(threads_.size()) + 1; }

  // Hands the tasks to the threads and returns at once; false, with nothing started, when there
  // are fewer threads than tasks (the caller then does better to take a share with Run) or no
  // room to note the job.
  bool Start(int count, std::function<void(int)> task) {
    Finish();
    if (count > static_cast<int>(threads_.size())) return false;
    try {
      started_ = std::make_unique<Started>();
    } catch (const std::bad_alloc&) {
      return false;
    }
    started_->task = std::move(task);
    Open(started_->job, count, &started_->task, count);
    return true;
  }
  // Returns when every task of the job started is done (the caller takes those no thread took).
  void Finish() {
    if (!started_) return;
    Close(started_->job);
    started_.reset();
  }

  template <typename Task>
  void Run(int count, const Task& task) {
    Finish();
    Job job;
    Open(job, count, &task, count - 1);  // the caller takes tasks too
    Close(job);
  }

  WalkPool(const WalkPool&) = delete;
  WalkPool& operator=(const WalkPool&) = delete;

 private:
  struct Job {
    int count = 0;
    std::atomic<int> next{0};
    void (*run)(const void*, int) = nullptr;
    const void* task = nullptr;
  };

  WalkPool() {
    if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) CPU_ZERO(&allowed_);
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned k = 1; k < cores; ++k) {
      try {
        threads_.emplace_back([this] { Serve(); });
      } catch (const std::exception&) {  // no thread (or no room for it): fewer helpers
        break;
      }
    }
  }
  ~WalkPool() {
    Finish();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Hands the job of `count` calls of *task to the threads, and wakes as many sleeping threads as
  // `tasks` says there are tasks for them, at most all: on a virtual machine each wake of an idle
  // processor costs the waker a while, so a job of two tasks does not pay for waking seven threads
  // that find nothing left to take.
  template <typename Task>
  void Open(Job& job, int count, const Task* task, int tasks) {
    job.count = count;
    job.run = [](const void* t, int k) { (*static_cast<const Task*>(t))(k); };
    job.task = task;
    KeepOffCaller();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      current_ = &job;
      ++generation_;
    }
    const int n = std::min(tasks, static_cast<int>(threads_.size()));
    if (n >= static_cast<int>(threads_.size())) {
      wake_.notify_all();
      return;
    }
    for (int k = 0; k < n; ++k) wake_.notify_one();
  }

  // On a virtual machine a processor left idle for a while counts as busy to the scheduler (its
  // host has set it aside), so a helper woken there is put on the waker's own processor, and runs
  // first: the drawing thread then waits for a processor while its own helpers run (8 ms of a
  // redraw traced after a pause). The helpers are kept off the processor jobs are handed over on;
  // where that leaves them none, they go anywhere.
  void KeepOffCaller() {
    const int cpu = sched_getcpu();
    if (cpu < 0 || cpu == keptOff_ || cpu >= CPU_SETSIZE) return;
    cpu_set_t mask = allowed_;
    CPU_CLR(cpu, &mask);
    if (CPU_COUNT(&mask) == 0) return;
    for (std::thread& t : threads_) pthread_setaffinity_np(t.native_handle(), sizeof mask, &mask);
    keptOff_ = cpu;
  }
  cpu_set_t allowed_;  // the processors the program may run on
  int keptOff_ = -1;

  struct Started {
    Job job;
    std::function<void(int)> task;
  };
  std::unique_ptr<Started> started_;

  // Takes the job's tasks left, then closes it to threads that wake only now and waits for those
  // that took it (they hold no pointer to it afterwards).
  void Close(Job& job) {
    Work(job);
    std::unique_lock<std::mutex> lock(mutex_);
    current_ = nullptr;
    done_.wait(lock, [this] { return busy_ == 0; });
  }

  static void Work(Job& job) {
    for (int k = job.next.fetch_add(1); k < job.count; k = job.next.fetch_add(1)) job.run(job.task, k);
  }

  void Serve() {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      Job* job = current_;
      if (job == nullptr) continue;  // closed before this thread woke
      ++busy_;
      lock.unlock();
      Work(*job);
      lock.lock();
      if (--busy_ == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  Job* current_ = nullptr;
  unsigned generation_ = 0;
  int busy_ = 0;
  bool stop_ = false;
};

// The lines of a piece, a run of lines along one pixel column kept as three: to its lowest and
// highest rows and to its last. The rows such a run sets are all those between the lowest and the
// highest row a line of it starts on, and those from there towards the last row, that row left
// out (each line leaves its end out, and every other end is the start of the next line). Three
// lines in the order below set exactly those, and leave the pen where the run left it.
class Gather {
 public:
  Gather(std::vector<POINT>* out, POINT pen) : out_(out), pen_(pen) {}

  void To(int x, int y) {
    if (x == pen_.x) {
      if (y == pen_.y) return;  // a line to where the pen stands sets nothing
      if (!run_) {
        run_ = true;
        start_ = lo_ = hi_ = pen_.y;
      } else {
        lo_ = std::min(lo_, static_cast<int>(pen_.y));
        hi_ = std::max(hi_, static_cast<int>(pen_.y));
      }
      pen_.y = y;
      return;
    }
    Close();
    out_->push_back(POINT{x, y});
    pen_ = POINT{x, y};
  }

  // To(x, DeviceRow(y)) for each of `count` values, in order. The values lie in the view, where a
  // value's row follows its order (falls as it rises, or rises with it): the rows of a run of
  // them reach no further than those of its highest and its lowest value.
  void AlongColumn(int x, const double* ys, int count) {
    int k = 0;
    if (count > 0 && x != pen_.x) To(x, DeviceRow(ys[k++]));
    if (k == count) return;
    // Along the column a line to another row starts on the row the pen stands on, and a line to
    // the same row sets nothing and moves nothing: the lines that move start on every row of the
    // pen's and those of the values up to the trailing run of the last row (each row before
    // that run is left by some line), and on none of that run.
    const int last = DeviceRow(ys[count - 1]);
    int m = count - 1;
    while (m > k && DeviceRow(ys[m - 1]) == last) --m;
    const int pen = pen_.y;
    if (m == k && pen == last) return;
    int lo = pen, hi = pen;
    if (m > k) {
      double low = ys[k], high = ys[k];
      for (int j = k + 1; j < m; ++j) {
        low = std::min(low, ys[j]);
        high = std::max(high, ys[j]);
      }
      const int a = DeviceRow(low), b = DeviceRow(high);
      lo = std::min({lo, a, b});
      hi = std::max({hi, a, b});
    }
    if (!run_) {
      run_ = true;
      start_ = pen;
      lo_ = lo;
      hi_ = hi;
    } else {
      lo_ = std::min(lo_, lo);
      hi_ = std::max(hi_, hi);
    }
    pen_.y = last;
  }

  void Close() {
    if (!run_) return;
    run_ = false;
    const int last = pen_.y;
    // Through the extreme the last row is not beyond first: the other one is then passed whole.
    const bool highFirst = last == hi_ || last < lo_;
    int at = start_;
    for (int row : {highFirst ? hi_ : lo_, highFirst ? lo_ : hi_, last}) {
      if (row == at) continue;
      out_->push_back(POINT{pen_.x, row});
      at = row;
    }
  }

 private:
  std::vector<POINT>* out_;
  POINT pen_;
  bool run_ = false;
  int start_ = 0, lo_ = 0, hi_ = 0;
};

struct Trace {
  const double* xs;
  const double* ys;
  double pixelY;
  // Block extremes of these arrays the gathering walk passes over quiet blocks by (null: it walks
  // every point, as it does over noise, where few blocks are quiet).
  const QuietSummary* quiet = nullptr;
};

// The first point of [j, limit) that is not within a pixel of `last` (NaN is not), or limit: the
// same test as the walk's own, a few values at a time, since most points of a smooth trace are
// passed over.
int FirstAway(const double* ys, int j, int limit, double last, double pixel) {
#if defined(__SSE2__)
  const __m128d l = _mm_set1_pd(last), p = _mm_set1_pd(pixel), sign = _mm_set1_pd(-0.0);
  auto away = [&](int k) { return _mm_cmpnle_pd(_mm_andnot_pd(sign, _mm_sub_pd(_mm_loadu_pd(ys + k), l)), p); };
  for (; j + 4 <= limit; j += 4)
    if (_mm_movemask_pd(_mm_or_pd(away(j), away(j + 2))) != 0) break;
#endif
  for (; j < limit; ++j)
    if (!(std::fabs(ys[j] - last) <= pixel)) return j;
  return limit;
}

// Thin drawing over points [from, to) of a stretch inside the view: a point within a pixel of
// the last one drawn is passed over; any other is drawn, after the point passed over last if that
// is the point just before it. Inside the view (and the clip limits) only that distance decides.
// The values of the points drawn along a column are written to a short list, gathered a list at
// a time (their rows are found there, a few for the list). With `gather` null only the state is
// followed.
template <bool kPassQuietBlocks>
void WalkWith(const Trace& t, int from, int to, SplitWalkState* s, Gather* gather) {
  if (from >= to) return;
  const double pixel = t.pixelY;
  double last = s->lastDrawnY;
  int drawn = s->drawn;
  const int drawnBefore = drawn;
  if (!gather) {
    for (int j = from; j < to; ++j) {
      const double y = t.ys[j];
      if (std::fabs(y - last) <= pixel) continue;
      last = y;
      drawn = j;
    }
  }
  constexpr int kChunk = 256;
  double drawnYs[2 * kChunk];
  // The whole blocks of the summary (Y go one way in some of them; the stretch lies in the view).
  const std::size_t blocks = kPassQuietBlocks ? static_cast<std::size_t>(t.quiet->n / kQuietBlock) : 0;
  int skipped = s->skipped;
  int width = 1;  // points in the column before
  for (int i = from; gather && i < to;) {
    // The points of one pixel column (X never falls, so neither does its column).
    const int column = DeviceColumn(t.xs[i]);
    const int end =
        RunEnd(t.xs, i + 1, to, i + width, [column](double x) { return DeviceColumn(x) == column; });
    width = end - i;
    // Its first point; after it, the point passed over last lies in the same column.
    const double first = t.ys[i];
    if (!(std::fabs(first - last) <= pixel)) {
      if (skipped >= 0) gather->To(DeviceColumn(t.xs[skipped]), DeviceRow(t.ys[skipped]));
      gather->To(column, DeviceRow(first));
      last = first;
      drawn = i;
    }
    for (int j = i + 1; j < end;) {
      const int stop = std::min(end, j + kChunk);
      int count = 0;
      while (j < stop) {
        // A whole block of the column within a pixel of the last value drawn by its extremes is
        // passed over (rounding is monotonic: so is every value between them).
        if (kPassQuietBlocks && j % kQuietBlock == 0 && j + kQuietBlock <= end) {
          const std::size_t k = static_cast<std::size_t>(j / kQuietBlock);
          if (t.quiet->yHigh[k] - last <= pixel && last - t.quiet->yLow[k] <= pixel) {
            j += kQuietBlock;
            continue;
          }
        }
        if constexpr (kPassQuietBlocks) {
          // Up to the next block's start, where its extremes may pass it over whole. (Noise is
          // drawn every few points: there a test at a time is quicker.)
          const int limit = std::min(stop, (j / kQuietBlock + 1) * kQuietBlock);
          const std::size_t k = static_cast<std::size_t>(j / kQuietBlock);
          j = k < blocks && t.quiet->yOrder[k] != 0 ? FirstAwayInOrderedBlock(t.quiet, k, t.ys, j, limit, last, pixel)
                                                     : FirstAway(t.ys, j, limit, last, pixel);
          if (j == limit) continue;
        } else if (std::fabs(t.ys[j] - last) <= pixel) {
          ++j;
          continue;
        }
        const double y = t.ys[j];
        if (drawn != j - 1) drawnYs[count++] = t.ys[j - 1];  // passed over just before: drawn first
        drawnYs[count++] = y;
        last = y;
        drawn = j;
        ++j;
      }
      gather->AlongColumn(column, drawnYs, count);
    }
    skipped = drawn == end - 1 ? -1 : end - 1;
    i = end;
  }
  s->lastDrawnY = last;
  s->skipped = drawn == to - 1 ? -1 : to - 1;
  s->drawn = drawn;
  if (drawn != drawnBefore) s->pen = POINT{DeviceColumn(t.xs[drawn]), DeviceRow(t.ys[drawn])};
}

void Walk(const Trace& t, int from, int to, SplitWalkState* s, Gather* gather) {
  if (t.quiet) WalkWith<true>(t, from, to, s, gather);
  else WalkWith<false>(t, from, to, s, gather);
}

// Two states from which the walk goes on alike, and leaves the same last point drawn.
bool Same(const SplitWalkState& a, const SplitWalkState& b) {
  return a.lastDrawnY == b.lastDrawnY && a.skipped == b.skipped && a.drawn == b.drawn && a.pen.x == b.pen.x &&
         a.pen.y == b.pen.y;
}

struct Piece {
  int begin = 0, end = 0;
  SplitWalkState start, finish;
  std::vector<POINT> lines;
  bool settled = false;
  bool failed = false;
};

// Walks a piece from its start state, gathering its lines.
void WalkPiece(const Trace& t, Piece* p) {
  try {
    p->lines.clear();
    SplitWalkState s = p->start;
    Gather gather(&p->lines, s.pen);
    Walk(t, p->begin, p->end, &s, &gather);
    gather.Close();
    p->finish = s;
  } catch (const std::bad_alloc&) {
    p->failed = true;
  }
}

// Where a walk reaches `begin` from a guess: the point `warmUp` before it (a point of the stretch
// from `from` on) taken as drawn.
SplitWalkState Guess(const Trace& t, int from, int begin, int warmUp) {
  const int w = std::max(from + 1, begin - warmUp);
  SplitWalkState s;
  s.lastDrawnY = t.ys[w - 1];
  s.drawn = w - 1;
  s.pen = POINT{DeviceColumn(t.xs[w - 1]), DeviceRow(t.ys[w - 1])};
  Walk(t, w, begin, &s, nullptr);
  return s;
}

// Lays out points [begin, end) as `count` pieces of `length` points in `pieces` (which holds at
// least that many) and walks them on every thread, the first from `start`, the others from
// guesses made from the points of the stretch from `from` on.
void WalkPieces(const Trace& t, WalkPool& pool, int from, int warmUp, int begin, int end, long long length,
                int count, const SplitWalkState& start, std::vector<Piece>* pieces) {
  for (int k = 0; k < count; ++k) {
    Piece& p = (*pieces)[static_cast<std::size_t>(k)];
    p.begin = static_cast<int>(begin + k * length);
    p.end = static_cast<int>(std::min<long long>(end, p.begin + length));
    p.failed = false;
  }
  pool.Run(count, [&](int k) {
    Piece& p = (*pieces)[static_cast<std::size_t>(k)];
    p.start = k == 0 ? start : Guess(t, from, p.begin, warmUp);
    WalkPiece(t, &p);
  });
}

// Walks piece `p` again from its start, cut into as many parts as there are threads, each but
// the first from a guess, and those whose guess did not meet once more in order. Its lines are
// those of the parts, one after another, as the pieces' lines are drawn.
void RewalkInPieces(const Trace& t, WalkPool& pool, int from, int warmUp, Piece* p) {
  const int workers = pool.Workers();
  const long long length = (static_cast<long long>(p->end) - p->begin + workers - 1) / workers;
  if (workers < 2 || length < std::max(2 * warmUp, 4096)) {
    WalkPiece(t, p);
    return;
  }
  ++gSplitWalkRewalkedInParts;
  static std::vector<Piece> parts;
  try {
    if (parts.size() < static_cast<std::size_t>(workers)) parts.resize(static_cast<std::size_t>(workers));
    const int count = static_cast<int>((p->end - p->begin + length - 1) / length);
    WalkPieces(t, pool, from, warmUp, p->begin, p->end, length, count, p->start, &parts);
    p->lines.clear();
    for (int k = 0; k < count; ++k) {
      Piece& part = parts[static_cast<std::size_t>(k)];
      if (k > 0 && !Same(part.start, parts[static_cast<std::size_t>(k - 1)].finish)) {
        part.start = parts[static_cast<std::size_t>(k - 1)].finish;
        WalkPiece(t, &part);
      }
      if (part.failed) {
        p->failed = true;
        return;
      }
      p->lines.insert(p->lines.end(), part.lines.begin(), part.lines.end());
    }
    p->finish = parts[static_cast<std::size_t>(count - 1)].finish;
  } catch (const std::bad_alloc&) {
    p->failed = true;
  }
}

// Whether most blocks of points [from, to) span less than a pixel (fewer than
// gSplitWalkLoudPercent of those looked at span more): the walk in order passes over most of them
// whole and is quick, while guesses on a smooth trace seldom meet (two walks from different states
// can stay out of step for ever) and would only add to it. Noise spans a pixel or more in most
// blocks.
bool MostlyQuiet(const QuietSummary* s, const double* xs, const double* ys, int from, int to, double pixelY) {
  if (!s || s->xs != xs || s->ys != ys || to > s->n) return false;
  constexpr std::size_t kStep = 16;  // blocks apart
  std::size_t looked = 0, loud = 0;
  for (std::size_t k = static_cast<std::size_t>(from / kQuietBlock); k < static_cast<std::size_t>(to / kQuietBlock);
       k += kStep) {
    ++looked;
    loud += !(s->yHigh[k] - s->yLow[k] < pixelY);  // (NaN bounds count as loud)
  }
  return 100 * loud < static_cast<std::size_t>(std::max(0, gSplitWalkLoudPercent)) * looked;
}

// The stretches walked ahead, with their lines.
struct WalkedAhead {
  StretchAhead stretch;
  Piece walk;
};
std::vector<WalkedAhead> gWalkedAhead;

// The lines of the stretch [from, to) of these arrays walked ahead from this state, handed to
// `draw` as one piece, if it was walked ahead; false, with nothing handed over, when it was not.
bool TakeWalkedAhead(const double* xs, const double* ys, int from, int to, double pixelY,
                     const QuietSummary* summary, SplitWalkState* state,
                     const std::function<bool(const POINT*, int, int)>& draw) {
  for (std::size_t k = 0; k < gWalkedAhead.size(); ++k) {
    const WalkedAhead& w = gWalkedAhead[k];
    const StretchAhead& a = w.stretch;
    if (a.xs != xs || a.ys != ys || a.from != from || a.to != to || a.pixelY != pixelY || a.summary != summary ||
        !Same(a.start, *state) || w.walk.failed)
      continue;
    // Taken out first: a drawing started from a message seen while the lines are drawn walks
    // ahead anew.
    const Piece walk = std::move(gWalkedAhead[k].walk);
    gWalkedAhead.erase(gWalkedAhead.begin() + static_cast<std::ptrdiff_t>(k));
    *state = walk.finish;
    ++gStretchesAheadTaken;
    draw(walk.lines.data(), static_cast<int>(walk.lines.size()), to - from);
    return true;
  }
  return false;
}

}  // namespace

void FinishStretchesAhead() { WalkPool::Shared().Finish(); }

int StretchEnd(const double* xs, const double* ys, int from, int limit, const QuietBounds& view,
               const QuietSummary* summary) {
  FinishStretchesAhead();
  for (const WalkedAhead& w : gWalkedAhead) {
    const StretchAhead& a = w.stretch;
    if (a.xs == xs && a.ys == ys && a.from == from && a.limit == limit && a.summary == summary && a.to >= 0 &&
        a.view == view)
      return a.to;
  }
  return InViewStretchEnd(xs, ys, from, limit, view, summary);
}

bool WalkedAheadFrom(const double* xs, const double* ys, int from) {
  FinishStretchesAhead();
  return std::any_of(gWalkedAhead.begin(), gWalkedAhead.end(), [&](const WalkedAhead& w) {
    return w.stretch.xs == xs && w.stretch.ys == ys && w.stretch.from == from && !w.walk.failed;
  });
}

void ForgetStretchesAhead() {
  FinishStretchesAhead();
  gWalkedAhead.clear();
}

void WalkStretchesAhead(const std::vector<StretchAhead>& stretches, bool meanwhile) {
  ForgetStretchesAhead();
  if (!gSplitWalk) return;
  try {
    for (const StretchAhead& a : stretches) {
      const QuietSummary* s = a.summary;
      if (a.limit - a.from < std::max(2, gSplitWalkMinPoints) || !s || s->xs != a.xs || s->ys != a.ys ||
          a.limit > s->n)
        continue;
      gWalkedAhead.push_back(WalkedAhead{a, Piece{}});
    }
  } catch (const std::bad_alloc&) {
    gWalkedAhead.clear();
    return;
  }
  WalkPool& pool = WalkPool::Shared();
  if (gWalkedAhead.size() < 2 || pool.Workers() < 2) {
    gWalkedAhead.clear();
    return;
  }
  auto walk = [](int k) {
    WalkedAhead& w = gWalkedAhead[static_cast<std::size_t>(k)];
    StretchAhead& a = w.stretch;
    // Where the stretch ends, and whether it is mostly quiet, are found on the helper too: a pass
    // over the block extremes each, which the drawing need not wait for. A stretch not walked here
    // is walked by the drawing itself.
    a.to = InViewStretchEnd(a.xs, a.ys, a.from, a.limit, a.view, a.summary);
    if (a.to - a.from < std::max(2, gSplitWalkMinPoints) ||
        !MostlyQuiet(a.summary, a.xs, a.ys, a.from, a.to, a.pixelY)) {
      w.walk.failed = true;
      return;
    }
    w.walk.begin = a.from;
    w.walk.end = a.to;
    w.walk.start = a.start;
    WalkPiece(Trace{a.xs, a.ys, a.pixelY, a.summary}, &w.walk);
  };
  const int count = static_cast<int>(gWalkedAhead.size());
  if (!meanwhile || !pool.Start(count, walk)) pool.Run(count, walk);
}

int InViewStretchEnd(const double* xs, const double* ys, int from, int limit, const QuietBounds& v,
                     const QuietSummary* s) {
  // Inside the view and the clip limits, as thin drawing's test has it.
  const double xLow = std::max(v.axisXMin, v.clipXMin), xHigh = std::min(v.axisXMax, v.clipXMax);
  const double yLow = std::max(v.axisYMin, v.clipYMin), yHigh = std::min(v.axisYMax, v.clipYMax);
  if (from >= limit || !(xs[from] >= xLow)) return from;
  // X never falls: the first X right of the view ends the stretch.
  const int end = static_cast<int>(std::upper_bound(xs + from, xs + limit, xHigh) - xs);
  if (s && (s->xs != xs || s->ys != ys || end > s->n)) s = nullptr;
  int i = from;
  while (i < end) {
    if (s && i % kQuietBlock == 0) {
      // The whole blocks from here that end by `end` and lie inside by their extremes, in one
      // tight loop (a block with a NaN has NaN extremes, which fail both tests).
      const double* low = s->yLow;
      const double* high = s->yHigh;
      std::size_t k = static_cast<std::size_t>(i / kQuietBlock);
      const std::size_t whole = static_cast<std::size_t>(end / kQuietBlock);
      while (k < whole && low[k] >= yLow && high[k] <= yHigh) ++k;
      i = static_cast<int>(k) * kQuietBlock;
      if (i >= end) break;
    }
    if (!(ys[i] >= yLow && ys[i] <= yHigh)) break;
    ++i;
  }
  return i;
}

bool SplitThinWalk(const double* xs, const double* ys, int from, int to, double pixelY,
                   const QuietSummary* summary, SplitWalkState* state,
                   const std::function<bool(const POINT*, int, int)>& draw) {
  if (!gSplitWalk || to - from < std::max(2, gSplitWalkMinPoints)) return false;
  // The pieces are kept for the next walk; a drawing started while these are handed over (from a
  // message seen meanwhile) walks in order.
  static std::atomic<bool> busy{false};
  if (busy.exchange(true)) return false;
  struct Release {
    ~Release() { busy = false; }
  } release;
  FinishStretchesAhead();
  if (MostlyQuiet(summary, xs, ys, from, to, pixelY))
    return TakeWalkedAhead(xs, ys, from, to, pixelY, summary, state, draw);
  WalkPool& pool = WalkPool::Shared();
  const int workers = pool.Workers();
  if (workers < 2) return false;
  const long long points = to - from;
  // A few pieces a thread, so that one slowed down (the machine is shared) holds up little.
  const long long length = gSplitWalkPiece > 0 ? gSplitWalkPiece : (points + 4 * workers - 1) / (4 * workers);
  const int count = static_cast<int>((points + length - 1) / length);
  if (count < 2) return false;
  // Kept from walk to walk: the room of their lines is written again, not taken afresh.
  static std::vector<Piece> pieces;
  try {
    if (pieces.size() < static_cast<std::size_t>(count)) pieces.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const Trace t{xs, ys, pixelY};
  const int warmUp = std::max(0, gSplitWalkWarmUp);
  WalkPieces(t, pool, from, warmUp, from, to, length, count, *state, &pieces);
  for (int k = 0; k < count; ++k) pieces[static_cast<std::size_t>(k)].settled = k == 0;
  // A piece whose start is the state the settled piece before it ends in is settled; those that
  // are not are walked again from that state, all such of a round at once.
  long long rewalked = 0;
  std::vector<int> again;
  try {
    again.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (;;) {
    again.clear();
    for (int k = 1; k < count; ++k) {
      Piece& p = pieces[static_cast<std::size_t>(k)];
      const Piece& before = pieces[static_cast<std::size_t>(k - 1)];
      if (p.settled || !before.settled) continue;
      if (Same(p.start, before.finish)) {
        p.settled = true;
        continue;
      }
      p.start = before.finish;
      again.push_back(k);
    }
    // (The first piece not settled always has a settled one before it: none is left open.)
    if (again.empty()) break;
    rewalked += static_cast<long long>(again.size());
    auto rewalk = [&](int a) {
      Piece& p = pieces[static_cast<std::size_t>(again[static_cast<std::size_t>(a)])];
      WalkPiece(t, &p);
      p.settled = true;
    };
    // Guesses that never meet (a smooth trace, whose walks from two states can stay out of step
    // for ever) leave a chain of pieces, one a round: such a piece is walked again in pieces of
    // its own, so that the threads do not wait for one of them.
    if (again.size() == 1) {
      Piece& p = pieces[static_cast<std::size_t>(again[0])];
      RewalkInPieces(t, pool, from, warmUp, &p);
      p.settled = true;
    } else {
      pool.Run(static_cast<int>(again.size()), rewalk);
    }
  }
  for (int k = 0; k < count; ++k)
    if (pieces[static_cast<std::size_t>(k)].failed) return false;
  gSplitWalkPieces += count;
  gSplitWalkRewalked += rewalked;
  for (int k = 0; k < count; ++k) {
    const Piece& p = pieces[static_cast<std::size_t>(k)];
    *state = p.finish;
    if (!draw(p.lines.data(), static_cast<int>(p.lines.size()), p.end - p.begin)) break;
  }
  return true;
}
