#include "data/raw.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/columns.h"
#include "data/listing.h"
#include "data/names.h"
#include "data/store.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"

using namespace wv;

namespace {

struct RawTexts {
  const char* cannotOpen;
  const char* reading;
  const char* varNames;
  const char* data;
  const char* load;
  const char* save;
  const char* readError;  // with %s, or with %d and %s when codes is set
  bool codes;
  const char* noScratch;
  const char* invalid;
};

const RawTexts kSpice3Texts = {
    "Cannot open SPICE3 RAW data file:\n%s",
    "Reading SPICE3 RAW data file...",
    "Reading SPICE3 RAW file var. names...\nVars=%d  Data points=%lu",
    "Reading SPICE3 RAW file data...\nVars=%d  Data points=%lu",
    "Reading SPICE3 RAW file...\nVars=%d  Data points=%lu\nLoad data %d%%",
    "Reading SPICE3 RAW file...\nVars=%d  Data points=%lu\nSave var# %d",
    "Error reading SPICE3 RAW data file:\n%s",
    false,
    "Cannot create temporary SPICE3 RAW data file",
    "SPICE3 RAW data file: %s\ncontains %d invalid or out of range numbers",
};

const RawTexts kRawTexts = {
    "Cannot open RAW data file:\n%s",
    "Reading RAW data file...",
    "Reading RAW file var. names...\nVars=%d  Data points=%lu",
    "Reading RAW file data...\nVars=%d  Data points=%lu",
    "Reading RAW file...\nVars=%d  Data points=%lu\nLoad data %d%%",
    "Reading RAW file...\nVars=%d  Data points=%lu\nSave var# %d",
    "Error code %d reading RAW data file:\n%s",
    true,
    "Cannot create temporary RAW data file",
    "RAW data file: %s\ncontains %d invalid or out of range numbers",
};

// The big real columns of binary rows of at most this many bytes get their block extremes as
// they are read (a plot of so few of them is plotted whole, and soon); those of wider rows are
// summarised when they are first drawn, as most of them never are.
constexpr std::int64_t kAllColumnsRowBytes = 64;
// Up to this many bytes a row, the rows of a binary plot are made into all their columns as they
// are read; wider ones are kept as they are, each column made when it is first used. Beyond it
// a buffer of whole pages of every column grows past what the store gathers before it writes, and
// the writes of each column's share grow so small that copying the rows whole and making a
// column when it is used costs less.
constexpr std::int64_t kTurnedRowBytes = 8192;

// Variables a plot may name: far more than any simulator writes, and each needs a line.
constexpr long long kMaxVariables = 4000000;

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The failure, then what is wrong and where in the file (a line or a byte, and the field).
void ReportReadError(const RawTexts& tx, int code, const char* fileName, const std::string& detail) {
  char text[1024];
  if (tx.codes) std::snprintf(text, sizeof text, tx.readError, code, fileName);
  else std::snprintf(text, sizeof text, tx.readError, fileName);
  if (detail.empty()) ShowViewerInfo("%s", text);
  else ShowViewerInfo("%s\n%s", text, detail.c_str());
}

// The number (from 1) of the line of the file that holds byte `offset`: counted only when a
// failure is told, so reading never pays for it.
long long LineAt(int fd, std::int64_t offset) {
  long long line = 1;
  char buffer[65536];
  for (std::int64_t at = 0; at < offset;) {
    const ssize_t n = pread(fd, buffer, static_cast<std::size_t>(std::min<std::int64_t>(sizeof buffer, offset - at)), at);
    if (n <= 0) break;
    line += std::count(buffer, buffer + n, '\n');
    at += n;
  }
  return line;
}

// The text after a header line's ':' as the file has it, for a message.
std::string FieldText(const char* line) {
  const char* colon = std::strchr(line, ':');
  std::string text = colon ? colon + 1 : "";
  const std::size_t start = text.find_first_not_of(" \t");
  text = start == std::string::npos ? std::string() : text.substr(start);
  if (text.size() > 40) text = text.substr(0, 40) + "...";
  return text;
}

// The whole number after the line's ':' (or -1 when there is none).
long long NumberAfterColon(const char* line) {
  const char* colon = std::strchr(line, ':');
  if (!colon) return -1;
  const char* p = colon + 1;
  while (*p == ' ' || *p == '\t') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
  long long n = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    n = n * 10 + (*p - '0');
    if (n > (1LL << 50)) return -1;
    ++p;
  }
  return n;
}

int PlotAnalysisType(const char* line) {
  std::string u(line);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u.find("DC") != std::string::npos) return 1;
  if (u.find("TRANSIENT") != std::string::npos) return 2;
  if (u.find("AC") != std::string::npos) return 3;
  if (u.find("NOISE") != std::string::npos) return 4;
  if (u.find("DISTORTION") != std::string::npos) return 5;
  if (u.find("POLE-ZERO") != std::string::npos) return 6;
  if (u.find("OPERATING POINT") != std::string::npos) return 8;
  if (u.find("TRANSFER FUNCTION") != std::string::npos) return 8;
  return 0;
}

int SplitFields(char* line, char* fields[], int maxFields) {
  int n = 0;
  char* p = line;
  while (n < maxFields) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    fields[n++] = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    if (*p) *p++ = '\0';
  }
  return n;
}

// A read-only view of a stretch of the file.
struct Mapping {
  void* base = MAP_FAILED;
  std::size_t length = 0;
  const unsigned char* data = nullptr;
  bool Map(int fd, std::int64_t offset, std::int64_t bytes) {
    long page = sysconf(_SC_PAGESIZE);
    std::int64_t aligned = offset - offset % page;
    length = static_cast<std::size_t>(bytes + (offset - aligned));
    if (length == 0) return false;
    base = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, aligned);
    if (base == MAP_FAILED) return false;
    madvise(base, length, MADV_SEQUENTIAL);
    data = static_cast<const unsigned char*>(base) + (offset - aligned);
    return true;
  }
  ~Mapping() {
    if (base != MAP_FAILED) munmap(base, length);
  }
  // Brings the view's pages of that stretch in at once; false when the file no longer holds them
  // (cut short since the view was made: touching them would be a bus error). Kernels that cannot
  // do this leave the view to be read as it is.
  static bool BringIn(const void* from, std::size_t bytes) {
#ifdef MADV_POPULATE_READ
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(from);
    const std::uintptr_t start = at / page * page;
    if (madvise(reinterpret_cast<void*>(start), at + bytes - start, MADV_POPULATE_READ) != 0 && errno != EINVAL)
      return false;
#else
    (void)from;
    (void)bytes;
#endif
    return true;
  }
  // A file cut short inside the page its view ends in shows zeros past its new end, not a fault:
  // what was read is the file's only if it still holds the first `bytes` bytes from `offset` on.
  static bool StillHolds(int fd, std::int64_t offset, std::int64_t bytes) {
    struct stat st {};
    return fstat(fd, &st) == 0 && st.st_size >= offset + bytes;
  }
};

// The words of a view of a text file. The view's pages are brought in a stretch at a time ahead
// of the words, so that a file cut short while it is read ends the words instead of faulting on
// the first page past its new end.
struct Tokenizer {
  const char* p;
  const char* end;
  const char* ready = p;  // the pages before this are in
  bool Next(const char** start, std::size_t* len) {
    for (;;) {
      while (p < ready && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
      if (p < ready) break;
      if (!BringInMore()) return false;
    }
    *start = p;
    for (;;) {
      while (p < ready && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
      if (p < ready || ready == end) break;
      if (!BringInMore()) return false;
    }
    *len = static_cast<std::size_t>(p - *start);
    return true;
  }

 private:
  bool BringInMore() {
    if (ready == end) return false;
    const char* to = end - ready > (1 << 20) ? ready + (1 << 20) : end;
    if (!Mapping::BringIn(ready, static_cast<std::size_t>(to - ready))) {
      end = ready;  // no word past what is in
      return false;
    }
    ready = to;
    return true;
  }
};

// True when anything but blanks and line ends lies between the stream's position and the end.
bool HoldsMoreThanBlanks(std::FILE* f, std::int64_t fileSize) {
  char bytes[4096];
  for (std::int64_t at = ftell(f); at >= 0 && at < fileSize;) {
    const ssize_t got = pread(fileno(f), bytes, sizeof bytes, at);
    if (got <= 0) return false;
    for (ssize_t i = 0; i < got; ++i)
      if (!std::isspace(static_cast<unsigned char>(bytes[i]))) return true;
    at += got;
  }
  return false;
}

bool ParseDouble(const char* s, std::size_t n, double* v) {
  if (n > 0 && *s == '+') { ++s; --n; }
  if (n == 0) return false;
  auto r = std::from_chars(s, s + n, *v);
  return r.ec == std::errc() && r.ptr == s + n;
}

bool ParseIndex(const char* s, std::size_t n, long long* v) {
  auto r = std::from_chars(s, s + n, *v);
  return r.ec == std::errc() && r.ptr == s + n;
}

struct PlotState {
  int type = 0;
  bool complex = false;
  long long nVars = 0;
  long long nPoints = 0;
  std::vector<std::string> names;
};

// Why a plot's values stopped being read.
enum class ValuesResult { Done, ReadError, OutOfSync, WriteError, Cancelled, Changed };

// A file written again while its values were read gives values of two runs (or of none): the
// size and the time of the last change, taken when it was opened and again after its values were
// read, tell. A file that no longer holds the values read (cut short meanwhile) is a read error,
// as one cut short before they were read is; any other change is told as such.
ValuesResult CheckUnchanged(int fd, const struct stat& opened, std::int64_t valuesEnd) {
  struct stat now {};
  if (fstat(fd, &now) != 0 || now.st_size < valuesEnd) return ValuesResult::ReadError;
  if (now.st_size != opened.st_size || now.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec)
    return ValuesResult::Changed;
  return ValuesResult::Done;
}

struct Progress {
  const RawTexts& tx;
  const PlotState& plot;
  int lastPercent = -1;
  bool cancelled = false;
  std::chrono::steady_clock::time_point lastShown{};
  bool shown = false;
  // Shows the percentage read; false when the user pressed Esc (or the right button) and chose to
  // cancel. The keys are looked at on every percent, but the text is painted at the start, at
  // most ten times a second and at the end: painted on every percent, it took a sixth of the
  // time a fast load of a big file takes.
  bool Update(long long done) {
    int percent = plot.nPoints > 0 ? static_cast<int>(done * 100 / plot.nPoints) : 100;
    if (percent > lastPercent) {
      lastPercent = percent;
      const auto now = std::chrono::steady_clock::now();
      if (!shown || percent >= 100 || now - lastShown >= std::chrono::milliseconds(100)) {
        UpdateStatusText(tx.load, static_cast<int>(plot.nVars), static_cast<unsigned long>(plot.nPoints), percent);
        shown = true;
        lastShown = now;
      }
      if (CancelKeyConfirmed()) cancelled = true;
    }
    return !cancelled;
  }
};

std::vector<ColumnSpec> PlotColumns(const PlotState& plot) {
  std::vector<ColumnSpec> specs;
  int w = plot.complex ? 2 : 1;
  for (long long j = 0; j < plot.nVars; ++j) {
    int at = static_cast<int>(j) * w;
    if (plot.type == 6 && plot.complex) {
      specs.push_back({at, 1});
      specs.push_back({at + 1, 1});
    } else if (j == 0 || !plot.complex) {
      specs.push_back({at, 1});
    } else {
      specs.push_back({at, 2});
    }
  }
  return specs;
}

// A binary plot of rows up to kTurnedRowBytes is made into its columns as it is read: every
// column of a plot of few values a row is needed as soon as anything is plotted (the sweep and the
// traces), and for wider rows the whole copy of the rows a column would be made from later costs
// as much as making all the columns at once (and then a first vector read costs a pass over all
// of them again). The rows are read, turned and written a piece at a time on a few threads (never
// through a view of the file, which a file cut short meanwhile would turn into a fault).
ValuesResult ReadBinaryColumns(int fd, std::int64_t offset, const PlotState& plot, ColumnSink& sink,
                               Progress& progress) {
  const std::size_t rowBytes = static_cast<std::size_t>(plot.nVars) * (plot.complex ? 16 : 8);
  auto tell = [](std::int64_t rowsDone, void* p) { return static_cast<Progress*>(p)->Update(rowsDone); };
  switch (sink.PutFile(fd, offset, rowBytes, tell, &progress)) {
    case ColumnSink::FileRows::Done:
      return ValuesResult::Done;
    case ColumnSink::FileRows::ReadFailed:
      return ValuesResult::ReadError;
    case ColumnSink::FileRows::Stopped:
      return ValuesResult::Cancelled;
    case ColumnSink::FileRows::WriteFailed:
      break;
  }
  return ValuesResult::WriteError;
}

// The plot's rows are copied whole into the class file (by the kernel where it can, without
// passing through this program), and each vector's column is made from them when it is first
// used: a load costs about one copy of the file, and a vector never looked at costs nothing
// more. The copy is the store's own, so a simulator that writes the file again later, or cuts it
// short, changes nothing the viewer holds.
ValuesResult CopyBinaryRows(int fd, std::int64_t offset, const PlotState& plot, Progress& progress,
                            std::int64_t* rowsPos) {
  const std::int64_t rowBytes = plot.nVars * (plot.complex ? 16 : 8);
  struct Context {
    Progress& progress;
    std::int64_t rowBytes;
  } context{progress, rowBytes};
  auto tell = [](std::int64_t done, void* c) {
    auto* cx = static_cast<Context*>(c);
    return cx->progress.Update(done / cx->rowBytes);
  };
  *rowsPos = CopyIntoClassFile(0, fd, offset, plot.nPoints * rowBytes, tell, &context);
  if (*rowsPos == -3) return ValuesResult::Cancelled;
  if (*rowsPos == -2) return ValuesResult::ReadError;
  if (*rowsPos < 0) return ValuesResult::WriteError;
  return ValuesResult::Done;
}

// Where the values of a plot stopped being read or first held a number that is not one: the byte
// of the file, the point and the variable (-1: the point's index).
struct ValuePlace {
  std::int64_t byte = -1;
  long long point = 0, variable = -1;
  std::string found;  // the word found there, when there was one
};

ValuesResult ReadTextValues(int fd, std::int64_t offset, std::int64_t fileSize, const PlotState& plot,
                            ColumnSink& sink, Progress& progress, int* invalid, std::int64_t* endOffset,
                            long long* badIndex, ValuePlace* failed, ValuePlace* firstInvalid) {
  Mapping map;
  std::int64_t bytes = fileSize - offset;
  if (bytes <= 0 || !map.Map(fd, offset, bytes)) return ValuesResult::ReadError;
  Tokenizer tok{reinterpret_cast<const char*>(map.data), reinterpret_cast<const char*>(map.data) + bytes};
  int w = plot.complex ? 2 : 1;
  std::size_t rowDoubles = static_cast<std::size_t>(plot.nVars) * static_cast<std::size_t>(w);
  std::int64_t block = ColumnSink::RowsPerBlock(rowDoubles * 8);
  std::vector<double> rows(rowDoubles * static_cast<std::size_t>(std::min<std::int64_t>(block, static_cast<std::int64_t>(plot.nPoints))));
  std::int64_t inBlock = 0;
  const char* s;
  std::size_t n;
  const char* base = reinterpret_cast<const char*>(map.data);
  auto place = [&](ValuePlace* at, long long point, long long variable, const char* word, std::size_t length) {
    at->byte = offset + ((word ? word : tok.p) - base);
    at->point = point;
    at->variable = variable;
    at->found = word ? std::string(word, std::min<std::size_t>(length, 40)) : std::string();
  };
  // A value that is no number, or not a finite one (NaN or infinite), is counted among the invalid
  // ones: the simulator wrote no usable number there. The first one's place is kept.
  auto noteInvalid = [&](long long point, long long variable, const char* word, std::size_t length) {
    if (*invalid == 0) place(firstInvalid, point, variable, word, length);
    ++*invalid;
  };
  for (long long point = 0; point < plot.nPoints; ++point) {
    long long index = -1;
    if (!tok.Next(&s, &n)) {
      place(failed, point, -1, nullptr, 0);
      return ValuesResult::ReadError;
    }
    if (!ParseIndex(s, n, &index)) {
      place(failed, point, -1, s, n);
      return ValuesResult::ReadError;
    }
    if (index != point) {
      *badIndex = point;
      place(failed, point, -1, s, n);
      return ValuesResult::OutOfSync;
    }
    double* row = rows.data() + static_cast<std::size_t>(inBlock) * rowDoubles;
    for (long long j = 0; j < plot.nVars; ++j) {
      double re = 0, im = 0;
      if (!tok.Next(&s, &n)) {
        place(failed, point, j, nullptr, 0);
        return ValuesResult::ReadError;
      }
      if (plot.complex) {
        const char* comma = static_cast<const char*>(std::memchr(s, ',', n));
        bool ok;
        if (comma && comma + 1 < s + n) {
          ok = ParseDouble(s, static_cast<std::size_t>(comma - s), &re) &&
               ParseDouble(comma + 1, static_cast<std::size_t>(s + n - comma - 1), &im);
        } else if (comma) {  // "re," then the imaginary part as the next word
          ok = ParseDouble(s, n - 1, &re);
          const char* s2;
          std::size_t n2;
          ok = tok.Next(&s2, &n2) && ParseDouble(s2, n2, &im) && ok;
        } else {
          ok = false;
        }
        if (!ok || !std::isfinite(re) || !std::isfinite(im)) noteInvalid(point, j, s, n);
        if (!ok) re = im = 0;
        row[2 * j] = re;
        row[2 * j + 1] = im;
      } else {
        const bool ok = ParseDouble(s, n, &re);
        if (!ok || !std::isfinite(re)) noteInvalid(point, j, s, n);
        if (!ok) re = 0;
        row[j] = re;
      }
    }
    if (++inBlock == block || point + 1 == plot.nPoints) {
      if (!sink.Put(reinterpret_cast<const unsigned char*>(rows.data()), rowDoubles * 8, inBlock))
        return ValuesResult::WriteError;
      inBlock = 0;
      if (!progress.Update(point + 1)) return ValuesResult::Cancelled;
    }
  }
  *endOffset = offset + (tok.p - reinterpret_cast<const char*>(map.data));
  if (!Mapping::StillHolds(fd, offset, *endOffset - offset)) {
    place(failed, plot.nPoints, -1, nullptr, 0);
    return ValuesResult::ReadError;
  }
  return ValuesResult::Done;
}

// The binary values of a plot that are not finite numbers (NaN, infinities): their count, and
// the first one's place. The values are looked at through a view of the file a stretch at a
// time, as the file's pages are still in memory from the read; a file cut short meanwhile ends
// the look.
long long CountNonFiniteBinary(int fd, std::int64_t offset, std::int64_t bytes, const PlotState& plot,
                               ValuePlace* first) {
  Mapping map;
  if (bytes <= 0 || !map.Map(fd, offset, bytes)) return 0;
  const std::int64_t rowBytes = plot.nVars * (plot.complex ? 16 : 8);
  const std::int64_t values = bytes / 8;
  constexpr std::int64_t kStretch = 1 << 17;  // values (1 MB) a stretch
  long long count = 0;
  for (std::int64_t at = 0; at < values; at += kStretch) {
    const std::int64_t n = std::min(kStretch, values - at);
    const unsigned char* p = map.data + at * 8;
    if (!Mapping::BringIn(p, static_cast<std::size_t>(n * 8)) || !Mapping::StillHolds(fd, offset, (at + n) * 8)) break;
    std::int64_t k = -1;
    const std::int64_t here = CountNonFiniteValues(p, n, &k);
    if (here > 0 && count == 0) {
      const std::int64_t byte = (at + k) * 8;
      first->byte = offset + byte;
      first->point = byte / rowBytes;
      first->variable = byte % rowBytes / (plot.complex ? 16 : 8);
    }
    count += here;
  }
  return count;
}

void TakeDateLine(const std::string& dateLine) {
  std::string text = dateLine.size() > 5 ? dateLine.substr(5) : std::string();
  std::size_t colon = text.find(':');
  if (colon != std::string::npos && colon >= 2)
    CopyText(gListingInfo.timeText, sizeof gListingInfo.timeText, text.substr(colon - 2, 8).c_str());
  char date[32];
  if (text.find('-') != std::string::npos) {
    CopySubstring(date, text.c_str(), 1, 11);
  } else {
    char a[16], b[16];
    CopySubstring(a, text.c_str(), 5, 11);
    CopySubstring(b, text.c_str(), 21, 25);
    std::snprintf(date, sizeof date, "%s%s", a, b);
  }
  CopyText(gListingInfo.dateText, sizeof gListingInfo.dateText, date);
}

int ReadRawCommon(const char* fileName, int takeInfo, const RawTexts& tx, bool refuseBinary) {
  std::FILE* f = fileName ? std::fopen(fileName, "rb") : nullptr;
  if (!f) {
    ShowViewerError(0, tx.cannotOpen, fileName ? fileName : "");
    return 0;
  }
  struct stat st {};
  fstat(fileno(f), &st);
  const std::int64_t fileSize = st.st_size;
  ShowStatusText("%s", tx.reading);

  int added = 0;
  int invalid = 0;
  double lastTemperature = 27;
  int temperatureChanges = 0;
  std::string dateLine;
  PlotState plot;
  char line[256];
  int len;
  bool stop = false;
  std::string invalidPlace;  // where the first invalid number is, for the message at the end
  std::int64_t lineStart = 0;
  std::int64_t pointsLineAt = -1;  // the current plot's No. Points: line
  std::int64_t emptyPlotAt = -1;   // the No. Points: line of the first plot of 0 points
  std::string incompleteLine;  // the No. Points: 0 line of a plot whose values are still being written
  long long incompletePoints = 0;
  bool told = false;               // a message about the file was shown
  // "line N" of the line that starts at byte `at`, or of the header line just read.
  auto lineOf = [&](std::int64_t at) { return "line " + std::to_string(LineAt(fileno(f), at)); };
  auto fail = [&](int code, const std::string& detail) {
    ReportReadError(tx, code, fileName, detail);
    stop = told = true;
  };
  auto variableName = [&](long long j) {
    return j >= 0 && j < static_cast<long long>(plot.names.size()) ? plot.names[static_cast<std::size_t>(j)]
                                                                    : std::to_string(j);
  };
  // "point P, variable NAME" (or "the index of point P") of a place among the values.
  auto valueField = [&](const ValuePlace& at) {
    if (at.variable < 0) return Printed("the index of point %lld", at.point);
    return Printed("point %lld, variable %s", at.point, variableName(at.variable).c_str());
  };
  while (!stop && (lineStart = ftell(f), len = ReadRawFileLine(f, line, sizeof line)) >= 0) {
    if (len == 0) continue;
    if (StartsWithNoCase(line, "title:")) {
      if (takeInfo && added == 0) CopySubstring(gListingInfo.titleLine, line, 7, 85);
    } else if (StartsWithNoCase(line, "date:")) {
      if (takeInfo && added == 0) dateLine = line;
    } else if (StartsWithNoCase(line, "plotname:")) {
      plot.type = PlotAnalysisType(line);
    } else if (StartsWithNoCase(line, "flags:")) {
      std::string u(line);
      for (char& c : u) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      plot.complex = u.find("complex") != std::string::npos;
    } else if (StartsWithNoCase(line, "no. variables:")) {
      plot.nVars = NumberAfterColon(line);
      if (plot.nVars < 1)
        fail(120, lineOf(lineStart) + ": No. Variables \"" + FieldText(line) + "\" is not a whole number of 1 or more");
    } else if (StartsWithNoCase(line, "no. points:")) {
      plot.nPoints = NumberAfterColon(line);
      pointsLineAt = lineStart;
      if (plot.nPoints < 0)
        fail(120, lineOf(lineStart) + ": No. Points \"" + FieldText(line) + "\" is not a whole number of 0 or more");
    } else if (StartsWithNoCase(line, "command:")) {
      if (takeInfo) {
        const char* lt = std::strstr(line, "LTspice");
        if (lt) CopyText(gListingInfo.versionText, sizeof gListingInfo.versionText, lt);
        else CopySubstring(gListingInfo.versionText, line, 10, 27);
      }
    } else if (StartsWithNoCase(line, "source:")) {
      if (takeInfo) {
        char text[64];
        CopySubstring(text, line, 8, 40);
        CopyText(gListingInfo.versionText, sizeof gListingInfo.versionText, text);
      }
    } else if (StartsWithNoCase(line, "temperature:")) {
      if (takeInfo && len > 13) {
        double value = 0;
        if (ReadNumberField(line + 13, &value, 0) || std::sscanf(line + 13, "%lf", &value) == 1) {
          if (value != lastTemperature) ++temperatureChanges;
          lastTemperature = value;
          if (temperatureChanges >= 2) {
            gListingInfo.temperatureText[0] = '\0';
          } else if (value != 27) {
            char text[64];
            std::snprintf(text, sizeof text, "Temp=%g C", value);
            CopyText(gListingInfo.temperatureText, sizeof gListingInfo.temperatureText, text);
          }
        }
      }
    } else if (StartsWithNoCase(line, "variables:")) {
      UpdateStatusText(tx.varNames, static_cast<int>(plot.nVars), static_cast<unsigned long>(plot.nPoints));
      // Each variable needs a line of at least a few characters: a count beyond what the file
      // can hold is damage, not a reason to allocate.
      std::int64_t remaining = fileSize - ftell(f);
      if (plot.nVars <= 0) {
        fail(120, lineOf(lineStart) + ": Variables: without a No. Variables line before it");
        break;
      }
      if (plot.nVars > kMaxVariables || plot.nVars > remaining / 4 + 1) {
        fail(120, lineOf(lineStart) + Printed(": No. Variables %lld: more than the %lld bytes that follow can list",
                                              plot.nVars, static_cast<long long>(remaining)));
        break;
      }
      plot.names.assign(static_cast<std::size_t>(plot.nVars), std::string());
      char fieldsLine[256];
      CopyText(fieldsLine, sizeof fieldsLine, line + 10);
      char* fields[4];
      long long j = 0;
      int nf = SplitFields(fieldsLine, fields, 4);
      bool bad = false;
      auto take = [&](int count) {
        if (count < 3) return false;
        char name[64];
        UpperCase(fields[1]);
        UpperCase(fields[2]);
        ConvertSpice3VariableName(fields[1], fields[2], plot.type, name);
        plot.names[static_cast<std::size_t>(j++)] = name;
        return true;
      };
      if (nf >= 3) take(nf);
      std::int64_t at = ftell(f);
      while (j < plot.nVars) {
        at = ftell(f);
        if (ReadRawFileLine(f, fieldsLine, sizeof fieldsLine) < 0) { bad = true; break; }
        nf = SplitFields(fieldsLine, fields, 4);
        if (!take(nf)) { bad = true; break; }
      }
      if (bad) {
        if (std::feof(f))
          fail(120, Printed("the file ends in the Variables: list, at variable %lld of %lld", j + 1, plot.nVars));
        else
          fail(120, lineOf(at) + Printed(": variable %lld of %lld: an index, a name and a type were expected", j + 1,
                                         plot.nVars));
      }
    } else if (StartsWithNoCase(line, "values:") || StartsWithNoCase(line, "binary:")) {
      bool binary = std::toupper(static_cast<unsigned char>(line[0])) != 'V';
      if (binary && refuseBinary) {
        ShowViewerInfo("LTspice compressed binary RAW file not supported.\nSelect the ASCII output option");
        told = true;
        break;
      }
      // ngspice writes a plot's count when the plot is complete: a file it is still writing says 0
      // with the values under way after it. Binary rows show as many as are whole; text says so.
      if (plot.nPoints == 0 && plot.nVars > 0 && static_cast<long long>(plot.names.size()) == plot.nVars &&
          HoldsMoreThanBlanks(f, fileSize)) {
        if (!binary) {
          fail(100, lineOf(pointsLineAt) +
                        ": No. Points is 0, but values follow: the file is incomplete (the simulator may still be "
                        "writing it)");
          break;
        }
        const std::int64_t rowBytes = plot.nVars * (plot.complex ? 16 : 8);
        plot.nPoints = (fileSize - ftell(f)) / rowBytes;
        if (plot.nPoints > 0 && incompleteLine.empty()) incompleteLine = lineOf(pointsLineAt), incompletePoints = plot.nPoints;
      }
      UpdateStatusText(tx.data, static_cast<int>(plot.nVars), static_cast<unsigned long>(plot.nPoints));
      if (plot.nPoints == 0 && emptyPlotAt < 0) emptyPlotAt = pointsLineAt;
      if (plot.nVars <= 0 || plot.nPoints <= 0) continue;
      if (static_cast<long long>(plot.names.size()) != plot.nVars) {  // no variable list before the values
        fail(120, lineOf(lineStart) + ": " + (binary ? "Binary:" : "Values:") + " without a Variables: list before it");
        break;
      }
      std::int64_t offset = ftell(f);
      std::int64_t remaining = fileSize - offset;
      std::int64_t rowBytes = plot.nVars * (plot.complex ? 16 : 8);
      // Every point takes at least rowBytes (binary) or two characters a value (text).
      std::int64_t leastRow = binary ? rowBytes : plot.nVars * (plot.complex ? 4 : 2);
      if (remaining <= 0 || plot.nPoints > remaining / leastRow || plot.nPoints > 0x7fffffffLL) {
        fail(210, Printed("byte %lld: No. Points %lld: the %lld bytes of values that follow %s hold fewer points "
                          "(each takes at least %lld bytes)",
                          static_cast<long long>(offset), plot.nPoints, static_cast<long long>(std::max<std::int64_t>(remaining, 0)),
                          binary ? "Binary:" : "Values:", static_cast<long long>(leastRow)));
        break;
      }
      const std::vector<ColumnSpec> columns = PlotColumns(plot);
      const bool keepRows = binary && rowBytes > kTurnedRowBytes;
      ColumnSink sink;
      // (The text reader checks each value as it parses it; binary columns count theirs here.)
      if (!keepRows && !sink.Begin(0, columns, plot.nPoints, !binary || rowBytes <= kAllColumnsRowBytes, binary)) {
        ShowViewerError(0, "%s", tx.noScratch);
        break;
      }
      Progress progress{tx, plot};
      ValuesResult result;
      std::int64_t endOffset = offset + plot.nPoints * rowBytes;
      std::int64_t rowsPos = -1;
      long long badIndex = 0;
      ValuePlace failedAt, firstInvalid;
      const int invalidBefore = invalid;
      if (keepRows) {
        result = CopyBinaryRows(fileno(f), offset, plot, progress, &rowsPos);
      } else if (binary) {
        result = ReadBinaryColumns(fileno(f), offset, plot, sink, progress);
      } else {
        result = ReadTextValues(fileno(f), offset, fileSize, plot, sink, progress, &invalid, &endOffset, &badIndex,
                                &failedAt, &firstInvalid);
      }
      if (binary && result == ValuesResult::Done) {
        // Columns count theirs as they are made; kept rows are looked at once more.
        long long bad = 0;
        std::int64_t row = 0;
        int at = 0;
        if (keepRows) {
          bad = CountNonFiniteBinary(fileno(f), offset, endOffset - offset, plot, &firstInvalid);
        } else if ((bad = sink.NonFinite()) > 0 && sink.FirstNonFinite(&row, &at)) {
          const int valueDoubles = plot.complex ? 2 : 1;
          firstInvalid.point = row;
          firstInvalid.variable = at / valueDoubles;
          firstInvalid.byte = offset + row * rowBytes + static_cast<std::int64_t>(at) * 8;
        }
        invalid = static_cast<int>(std::min<long long>(invalid + bad, 0x7fffffff));
      }
      if (invalidPlace.empty() && invalid > invalidBefore && firstInvalid.byte >= 0)
        invalidPlace = (binary ? Printed("byte %lld", static_cast<long long>(firstInvalid.byte))
                               : lineOf(firstInvalid.byte)) + ", " + valueField(firstInvalid) +
                       (firstInvalid.found.empty() ? "" : ": \"" + firstInvalid.found + "\"");
      if (gRawValuesReadHook) gRawValuesReadHook(fileName);
      if (result == ValuesResult::Done) result = CheckUnchanged(fileno(f), st, endOffset);
      if (result == ValuesResult::Changed) {
        ShowViewerInfo("The data file changed while it was read:\n%s\nLoad it again once the simulator has written it.",
                       fileName);
        told = true;
        break;
      }
      // Cancelled by the user: the plot being read and any after it are left out, quietly; plots
      // read whole before it stay.
      if (result == ValuesResult::Cancelled) {
        told = true;
        break;
      }
      if (result == ValuesResult::OutOfSync) {
        ShowViewerError(0, "RAW data index out of sync:\nType=%d  Index=%lld", plot.type, badIndex);
        fail(210, lineOf(failedAt.byte) + Printed(": point %lld has the index %s", badIndex, failedAt.found.c_str()));
        break;
      }
      if (result == ValuesResult::WriteError) {
        fail(230, "the values could not be written to the temporary data file");
        break;
      }
      if (result != ValuesResult::Done) {
        std::string detail;
        if (binary)
          detail = Printed("bytes %lld to %lld: the file no longer holds the values of its %lld points (cut short while "
                           "it was read)",
                           static_cast<long long>(offset), static_cast<long long>(endOffset), plot.nPoints);
        else if (failedAt.byte < 0 || failedAt.point >= plot.nPoints)
          detail = Printed("the file was cut short while its values were read");
        else if (failedAt.found.empty())
          detail = Printed("the file ends at %s of %lld points", valueField(failedAt).c_str(), plot.nPoints);
        else
          detail = lineOf(failedAt.byte) + ": " + valueField(failedAt) + ": a whole number was expected, not \"" +
                   failedAt.found + "\"";
        fail(210, detail);
        break;
      }
      // Register the plot's vectors in order; the first is the sweep.
      int points = static_cast<int>(plot.nPoints);
      // The vectors of kept rows stay among them until used; the others were made into columns
      // as they were read.
      auto add = [&](int column, const char* name, int type, int subKind, int isComplex, DataVector* x) {
        if (keepRows)
          return AddRowsDataVector(rowsPos, static_cast<int>(rowBytes), columns[static_cast<std::size_t>(column)].offset * 8,
                                   points, name, 0, type, subKind, isComplex, x);
        DataVector* v = AddStoredDataVector(sink.Position(column), points, name, 0, type, subKind, isComplex, x);
        if (v && !isComplex) v->extremes = sink.TakeExtremes(column);
        return v;
      };
      DataVector* sweep = nullptr;
      bool failed = false;
      long long failedVariable = 0;
      int column = 0;
      for (long long j = 0; j < plot.nVars && !failed; ++j) {
        if ((j & 255) == 0 || j + 1 == plot.nVars)
          UpdateStatusText(tx.save, static_cast<int>(plot.nVars), static_cast<unsigned long>(plot.nPoints),
                           static_cast<int>(j));
        const char* name = plot.names[static_cast<std::size_t>(j)].c_str();
        if (plot.type == 6 && plot.complex) {
          char rname[64];
          std::snprintf(rname, sizeof rname, "R[%s]", name);
          DataVector* r = add(column++, rname, 6, ClassifyVariableName(6, "OMEGA"), 0, nullptr);
          DataVector* i = r ? add(column++, name, 6, ClassifyVariableName(6, name), 0, r) : nullptr;
          if (!r || !i) failed = true, failedVariable = j;
          else added += 2;
          continue;
        }
        bool isComplex = plot.complex && j > 0;
        DataVector* v = add(column++, name, plot.type, ClassifyVariableName(plot.type, name), isComplex ? 1 : 0,
                            j == 0 ? nullptr : sweep);
        if (!v) {
          failed = true;
          failedVariable = j;
        } else {
          ++added;
          if (j == 0) sweep = v;
        }
      }
      if (failed) {
        fail(230, Printed("the vectors of variable %s could not be stored", variableName(failedVariable).c_str()));
        break;
      }
      if (!dateLine.empty()) TakeDateLine(dateLine);
      dateLine.clear();
      std::fseek(f, static_cast<long>(endOffset), SEEK_SET);
      plot = PlotState();
    }
  }
  // A file that gave no vectors and no reason is refused with one: an empty file, plots of 0
  // points, or a header without values.
  if (!told && added == 0) {
    if (fileSize == 0)
      fail(100, "the file is empty: it holds no points");
    else if (emptyPlotAt >= 0)
      fail(100, lineOf(emptyPlotAt) + ": No. Points is 0: the file holds no points");
    else
      fail(100, "no Values: or Binary: section: the file holds no points");
  }
  std::fclose(f);
  if (!incompleteLine.empty() && added > 0)
    ShowViewerInfo("%s\n%s: No. Points is 0, but %lld whole points follow: the file is incomplete (the simulator may "
                   "still be writing it). The points it holds are shown.",
                   fileName, incompleteLine.c_str(), incompletePoints);
  if (invalid > 0) {
    char text[1024];
    std::snprintf(text, sizeof text, tx.invalid, fileName, invalid);
    if (invalidPlace.empty()) ShowViewerInfo("%s", text);
    else ShowViewerInfo("%s\nthe first at %s", text, invalidPlace.c_str());
  }
  EndStatusText();
  return added;
}

}  // namespace

void (*gRawValuesReadHook)(const char* fileName) = nullptr;

int ReadRawFileLine(std::FILE* file, char* buffer, int size) {
  buffer[0] = '\0';
  if (!file || size < 2 || !std::fgets(buffer, size, file)) {
    buffer[0] = '\0';
    return -1;
  }
  CutAtCarriageReturn(buffer);
  CutAtNewline(buffer);
  TrimStringRight(buffer);
  return static_cast<int>(std::strlen(buffer));
}

int ReadSpice3RawFile(const char* fileName, int takeInfo) {
  return ReadRawCommon(fileName, takeInfo, kSpice3Texts, false);
}

int ReadRawFile(const char* fileName, int takeInfo) { return ReadRawCommon(fileName, takeInfo, kRawTexts, true); }
