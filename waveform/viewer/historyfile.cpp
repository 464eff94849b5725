// The trace history file: a header with the run's description, traces ID, run number, entry
// count and kept-listing flag, then each plotted trace with its X vector (when it changes) and its
// Y vector under the trace's label, values included. Read back into data class 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "platform/files.h"
#include "data/hooks.h"
#include "data/store.h"
#include "viewer/app.h"
#include "viewer/history.h"
#include "viewer/messages.h"
#include "viewer/text.h"
#include "viewer/traces.h"

namespace {

// Turns the plotted traces into one binary file per run and rebuilds their data vectors from it.
// After the header, trace records follow in plot order, with an X vector stored ahead of a trace
// when it differs from the previous one; the reader finds its place by following the same rule.
// Integers and doubles are stored as they lie in memory, so both sides must share byte order and
// type sizes. Offsets in the fixed blocks are plain numbers in both the writing and the reading
// functions and have to be changed together.
constexpr int kVersion = 1020;

bool WriteInt(std::FILE* f, int v) { return std::fwrite(&v, 4, 1, f) == 1; }

// Stores the length and then the text with its terminator: "#7" takes 4 + 3 bytes. Null and empty
// text become a length of 0 with nothing after it, and ReadString reads no further in that case.
bool WriteString(std::FILE* f, const char* text) {
  int n = text ? static_cast<int>(std::strlen(text)) : 0;
  if (!WriteInt(f, n)) return false;
  return n == 0 || std::fwrite(text, 1, static_cast<std::size_t>(n) + 1, f) == static_cast<std::size_t>(n) + 1;
}

bool ReadInt(std::FILE* f, int* v) { return std::fread(v, 4, 1, f) == 1; }

// A stored string of at most `capacity - 1` characters; a longer one is refused.
bool ReadString(std::FILE* f, char* out, int capacity) {
  int n;
  out[0] = '\0';
  if (!ReadInt(f, &n)) return false;
  if (n <= 0) return true;
  if (n >= capacity) return false;
  if (std::fread(out, 1, static_cast<std::size_t>(n) + 1, f) != static_cast<std::size_t>(n) + 1) return false;
  out[n] = '\0';
  return true;
}

// Puts the read position back before returning. A failed seek or tell gives a result that is not
// positive, which makes the caller refuse the vector.
long long BytesLeft(std::FILE* f) {
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
  long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return end - here;
}

// Values of a vector as stored: point count doubles, pairs for a complex vector.
bool WriteHistoryVector(std::FILE* f, DataVector* v, const char* name, std::vector<double>& scratch) {
  // Zeroed so that unused bytes have a fixed value and the name, cut at 63 characters, keeps a
  // terminator.
  char header[152] = {};
  std::memcpy(header, v->name, 63);
  const int fields[5] = {v->dataClass, v->complex, v->analysisType, v->run, v->subKind};
  std::memcpy(header + 72, fields, sizeof fields);
  std::memcpy(header + 96, &v->pointCount, 4);
  if (std::fwrite(header, 1, sizeof header, f) != sizeof header) return false;
  if (!WriteString(f, name) || !WriteString(f, v->expression) || !WriteString(f, GetVectorSourceName(v))) return false;
  const std::size_t n = static_cast<std::size_t>(v->pointCount > 0 ? v->pointCount : 0);
  const std::size_t values = v->complex ? 2 * n : n;
  if (scratch.size() != values) scratch.assign(values, 0.0);
  if (v->complex) {
    std::vector<double> re(n), im(n);
    if (n && ReadComplexVectorData(v, re.data(), im.data()) <= 0) return false;
    for (std::size_t i = 0; i < n; ++i) scratch[2 * i] = re[i], scratch[2 * i + 1] = im[i];
  } else if (n && ReadVectorData(v, scratch.data()) <= 0) {
    return false;
  }
  return values == 0 || std::fwrite(scratch.data(), 8, values, f) == values;
}

// Adds one stored vector to class 3, or returns null if it cannot be read or added. The stored
// class and run are passed over: the vector takes the run number of the file header, by which
// AddSelectedHistoryTraces finds it.
DataVector* ReadHistoryVector(std::FILE* f, DataVector* xVector, int runNumber, bool y) {
  char header[152];
  if (std::fread(header, 1, sizeof header, f) != sizeof header) return nullptr;
  int complex, analysis, subKind, count;
  std::memcpy(&complex, header + 76, 4);
  std::memcpy(&analysis, header + 80, 4);
  std::memcpy(&subKind, header + 88, 4);
  std::memcpy(&count, header + 96, 4);
  char name[256], expression[256], source[32];
  if (!ReadString(f, name, sizeof name) || !ReadString(f, expression, sizeof expression) ||
      !ReadString(f, source, sizeof source))
    return nullptr;
  complex = complex ? 1 : 0;
  if (count <= 0 || analysis < 0 || analysis >= ANALYSIS_SLOTS) return nullptr;
  const long long values = static_cast<long long>(count) * (complex ? 2 : 1);
  // Checked before the buffer is allocated, so a damaged count cannot ask for huge memory: 1000
  // complex points need 16000 bytes left. The product is formed in 64 bits because 32 could
  // overflow.
  if (values * 8 > BytesLeft(f)) return nullptr;
  std::vector<double> buffer(static_cast<std::size_t>(values));
  if (std::fread(buffer.data(), 8, buffer.size(), f) != buffer.size()) return nullptr;
  int index = AddSourceFileName(source, 3);
  if (index >= 0) SetCurrentSource(3, index);
  DataVector* v = AddDataVector(buffer.data(), count, name, 3, analysis, subKind, complex, xVector, 0);
  if (!v) return nullptr;
  v->run = runNumber;
  // Y vectors alone raise the highest run of their analysis type; reading an older run does not
  // lower it.
  if (y && gDataClasses[3].maxRun[analysis] < runNumber) gDataClasses[3].maxRun[analysis] = runNumber;
  return v;
}

bool ReadHeader(std::FILE* f, int* version) {
  char header[64];
  if (std::fread(header, 1, sizeof header, f) != sizeof header) return false;
  if (std::memcmp(header, "*Kelvane", 8) != 0) return false;
  return ReadInt(f, version);
}

}  // namespace

// The writer uses this both to count traces and to pick them, so the stored count matches the
// records. A true result also means yVector can be dereferenced. Leaving out class 3 keeps
// overlaid old runs from being saved again with the new one.
bool IsHistoryTrace(const TraceItem* t) {
  return t->yVector && t->yVector->dataClass != 3 && t->display != -1 && !(t->lineType == 0 && t->symbol == 0);
}

int WriteTraceHistoryFile(const char* path, const char* description, const char* tracesId, int runNumber,
                          int entryCount, int keptListing) {
  if (gTraceCount <= 0) return 0;
  FreeTraceDataCache();
  char scratchName[4096] = "";
  // Writing under another name means that a failure part way leaves no half-written file at the
  // final path.
  std::FILE* f = OpenScratchBeside(path, scratchName, sizeof scratchName);  // new, under a unique name
  const std::string temporary = scratchName;
  if (!f) {
    ShowViewerError(0, "Cannot create trace history data file:\n%s", path);
    return 0;
  }
  char version[32], header[64] = {};
  GetViewerVersionNumber(version, sizeof version);
  std::snprintf(header, sizeof header, "*Kelvane %s", version);
  int t = 0;
  for (int i = 0; i < gTraceCount; ++i) t += IsHistoryTrace(gTraceItems[i]) ? 1 : 0;
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header && WriteInt(f, kVersion) &&
            WriteString(f, description) && WriteString(f, tracesId) && WriteInt(f, runNumber) &&
            WriteInt(f, entryCount) && WriteInt(f, keptListing) && WriteInt(f, t);
  std::map<const DataVector*, long long> xIds;
  const DataVector* lastX = nullptr;
  std::vector<double> scratch;
  for (int i = 0; i < gTraceCount && ok; ++i) {
    TraceItem* tr = gTraceItems[i];
    if (!IsHistoryTrace(tr)) continue;
    char record[192] = {};
    long long id = 0;
    if (tr->xVector) {
      // Ids start at 1 in order of first use; 0 means no X vector. X vectors A, A, B, A get 1, 1,
      // 2, 1, and A is written again before the fourth trace because the comparison is with the
      // previous X vector alone.
      auto [it, fresh] = xIds.emplace(tr->xVector, static_cast<long long>(xIds.size()) + 1);
      id = it->second;
    }
    std::memcpy(record + 8, &id, 8);
    std::memcpy(record + 24, tr->label, 63);
    const int attributes[7] = {tr->display, tr->plot, tr->axis, tr->lineType, tr->colour, tr->symbol, tr->width};
    std::memcpy(record + 104, attributes, sizeof attributes);
    ok = std::fwrite(record, 1, sizeof record, f) == sizeof record;
    if (ok && tr->xVector && tr->xVector != lastX) {
      ok = WriteHistoryVector(f, tr->xVector, tr->xVector->name, scratch);
      lastX = tr->xVector;
    }
    if (ok) ok = WriteHistoryVector(f, tr->yVector, tr->label, scratch);
  }
  // fclose stands first so that the file is closed even after an error. It also flushes, so a full
  // disk may show up here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    ShowViewerError(0, "Cannot create trace history data file:\n%s", path);
    return 0;
  }
  return 1;
}

// Reads no trace data, which keeps the scan short. The outputs may be partly filled when it
// returns 0 and must not be used then.
int ReadTraceHistoryHeader(const char* path, char* descriptionOut, char* tracesIdOut, int* runNumberOut,
                           int* entryCountOut, int* keptListingOut) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  int version;
  bool ok = ReadHeader(f, &version) && ReadString(f, descriptionOut, 128) && ReadString(f, tracesIdOut, 16) &&
            ReadInt(f, runNumberOut) && ReadInt(f, entryCountOut) && ReadInt(f, keptListingOut);
  std::fclose(f);
  return ok ? 1 : 0;
}

int ReadTraceHistoryFile(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    ShowViewerError(0, "Cannot open history data file:\n%s", path);
    return 0;
  }
  int error = 1, version = 0, read = 0;
  char header[64];
  bool ok = std::fread(header, 1, sizeof header, f) == sizeof header;
  if (ok && std::memcmp(header, "*Kelvane", 8) != 0) {
    ShowViewerInfo("Saved history file is not compatible with this software version");
    ok = false;
  }
  if (ok) ok = ReadInt(f, &version);
  if (ok && version < 702) {
    ShowViewerInfo("Saved trace history data format version %d is not compatible", version);
    ok = false;
  }
  char description[128], tracesId[16];
  int run = 0, entries = 0, kept = 0, count = 0;
  if (ok) {
    // Every field is attempted; the last one that failed names the error.
    if (!ReadString(f, description, sizeof description)) error = 10, ok = false;
    // The tests need ok, so reading stops at the first failure and its number stays in error: a
    // bad traces ID gives 11 and the run is not read.
    if (ok && !ReadString(f, tracesId, sizeof tracesId)) error = 11, ok = false;
    if (ok && !ReadInt(f, &run)) error = 12, ok = false;
    if (ok && !ReadInt(f, &entries)) error = 13, ok = false;
    if (ok && !ReadInt(f, &kept)) error = 14, ok = false;
    if (ok && (!ReadInt(f, &count) || count < 0)) error = 20, ok = false;
  }
  DataVector* x = nullptr;
  long long lastId = 0;
  for (int i = 0; ok && i < count; ++i) {
    char record[192];
    error = 21;
    if (std::fread(record, 1, sizeof record, f) != sizeof record) {
      ok = false;
      break;
    }
    long long id;
    std::memcpy(&id, record + 8, 8);
    // A changed id means an X vector comes next in the file. It stays in x for following traces
    // with the same id, so ids 1, 1, 2 read two X vectors.
    if (id != lastId) {
      error = 22;
      x = ReadHistoryVector(f, nullptr, run, false);
      if (!x) {
        ok = false;
        break;
      }
      lastId = id;
    }
    error = 23;
    if (!ReadHistoryVector(f, x, run, true)) {
      ok = false;
      break;
    }
    ++read;
  }
  std::fclose(f);
  // Runs on failure too, since ReadHistoryVector may have changed the current source of class 3.
  ResetCurrentSource(3);
  if (!ok) {
    ShowViewerInfo("Error %d reading data from history file:\n%s", error, path);
    return 0;
  }
  return read;
}
