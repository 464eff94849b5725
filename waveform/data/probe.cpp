/*
 * Reads binary simulation data files in three layouts and turns them into data vectors in two
 * stages. A first walk over the blocks stores the X columns and registers the other variables with
 * no more than their block's position. A later load returns to that position, finds the variables
 * by name and copies their columns into the class file. Both stages share gProbeRead and the
 * gProbeSources table, which give the path, version and value width to use; the negated filePos of
 * a vector not yet loaded serves as its source index. RegisterProbeSource therefore has to run
 * before ReadProbeFile.
 */
#include "data/probe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/complexeval.h"
#include "data/decimate.h"
#include "data/names.h"
#include "data/openfile.h"
#include "data/streambuffer.h"
#include "platform/files.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"

using namespace wv;

// Entry 0 stays unused: RegisterProbeSource counts up before it stores, so the first file takes
// entry 1, hence the extra element.
ProbeSource gProbeSources[MAX_PROBE_SOURCES + 1];
int gProbeSourceCount = 0;
char gRunTag[32];
// Largest number of points ReadBlocks accepts for one part of a block. The default is the greatest
// signed 32-bit value, which matters because the counts are cast to int when vectors are made.
long long gProbeMaxBlockPoints = 0x7fffffffLL;

namespace {

// The file read last and the file loads read from.
struct ProbeReadState {
  // These three names are heap strings owned by this state and released through FreeString.
  char* fileName = nullptr;
  char* decimatedName = nullptr;
  char* copyName = nullptr;
  char blockName[33] = "";
  // Zero-based, while gProbeSources is one-based: a value of 1 here means table entry 2.
  int currentSource = 0;
  std::int16_t version = 0;
  std::int16_t nameLength = 0;
  std::int32_t valueSize = 4;
  int decimated = 0;
  int copied = 0;
  // The load fields are kept apart from version and valueSize above because LoadProbeVectors may
  // point them at another source while the others still describe the file read last.
  std::string loadPath;  // file the loads of the current source read
  std::int16_t loadVersion = 0;
  std::int32_t loadValueSize = 8;
};
ProbeReadState gProbeRead;

// V1 has no file header, no block names and 20-byte variable names. V2 adds all of these with
// 64-byte names but keeps 16-bit counts and one-byte record tags. V3 has 32-bit counts, four-byte
// tags and values of either 4 or 8 bytes.
enum class Layout { V1, V2, V3 };

struct BlockHeader {
  int type = 0;
  // Held as 64-bit so that the sum of three 32-bit counts from a V3 file cannot overflow.
  // Variables are numbered analog first (nA, then nB), then digital, and the records store their
  // values in the same order.
  long long nA = 0, nB = 0, nD = 0;
  std::vector<std::string> names;  // [0] the X name, then analog, then digital
  long long Analog() const { return nA + nB; }
  long long Total() const { return nA + nB + nD; }
};

// A failure gives 0, which makes ReadBlockHeader refuse the block because its names then seem to
// lie past the end.
std::int64_t FileSize(std::FILE* f) {
  struct stat st {};
  return fstat(fileno(f), &st) == 0 ? st.st_size : 0;
}

// A short read counts as failure. A request for no bytes succeeds, which happens for a record
// whose block has no variables of that kind.
bool ReadExact(void* buffer, std::size_t n, std::FILE* f) { return n == 0 || std::fread(buffer, 1, n, f) == n; }

// Takes the bytes in the host's own order, with no conversion.
template <typename T>
bool ReadValue(T* v, std::FILE* f) { return ReadExact(v, sizeof(T), f); }

std::string TrimmedField(const char* field, int size) {
  // Work on a copy with an added zero, since a name that fills its field has no terminator for the
  // trimming to stop at.
  std::vector<char> copy(field, field + size);
  copy.push_back('\0');
  int n = TrimTrailingBlanks(copy.data(), size + 1);
  // A field without blanks or zero keeps every byte.
  if (n == size && copy[static_cast<std::size_t>(size)] == '\0') return std::string(copy.data(), static_cast<std::size_t>(size));
  return std::string(copy.data(), static_cast<std::size_t>(n));
}

// Reads a block's counts and names at the current position (just after the block name).
// errorCode gets 4 (counts), 6 (names not held), 8 (X name) or 10 (another name).
bool ReadBlockHeader(std::FILE* f, Layout layout, BlockHeader* h, int* errorCode) {
  *errorCode = 4;
  std::int64_t size = FileSize(f);
  if (layout == Layout::V3) {
    std::int32_t v[4];
    if (!ReadExact(v, sizeof v, f)) return false;
    h->type = v[0];
    h->nA = v[1];
    h->nB = v[2];
    h->nD = v[3];
  } else {
    std::int16_t v[4];
    if (!ReadExact(v, sizeof v, f)) return false;
    h->type = v[0];
    h->nA = v[1];
    h->nB = v[2];
    h->nD = v[3];
  }
  if (h->type < 0 || h->type >= ANALYSIS_SLOTS || h->nA < 0 || h->nB < 0 || h->nD < 0 || h->Total() <= 0)
    return false;
  int xWidth = layout == Layout::V3 ? 64 : 8;
  int width = layout == Layout::V1 ? 20 : 64;
  // Three V1 variables need 8 + 3 * 20 = 68 bytes, three V3 variables 64 + 3 * 64 = 256. The check
  // comes before the reserve below so that a damaged count cannot ask for a huge allocation.
  std::int64_t need = xWidth + h->Total() * width;
  if (need > size - static_cast<std::int64_t>(std::ftell(f))) return false;  // names past the end
  *errorCode = 6;
  h->names.clear();
  h->names.reserve(static_cast<std::size_t>(h->Total() + 1));
  char field[64];
  for (long long i = 0; i <= h->Total(); ++i) {
    int w = i == 0 ? xWidth : width;
    if (!ReadExact(field, static_cast<std::size_t>(w), f)) {
      *errorCode = i == 0 ? 8 : 10;
      return false;
    }
    std::string name = TrimmedField(field, w);
    if (name.empty()) {
      *errorCode = i == 0 ? 8 : 10;
      return false;
    }
    // A name filling all 64 bytes loses its last character. A load reads the header through this
    // same function, so the names are cut alike on both occasions.
    if (name.size() > 63) name.resize(63);
    h->names.push_back(std::move(name));
  }
  *errorCode = 0;
  return true;
}

struct RecordFormat {
  Layout layout;
  int valueSize;  // 8 doubles, 4 floats
  // Size of the analog values in one 'X' record, without the tag and the X value. AC values are
  // stored as pairs: 3 analog variables as floats take 3 * 4 * 2 = 24 bytes in an AC block and 12
  // in another.
  int AnalogBytes(const BlockHeader& h) const {
    return static_cast<int>(h.Analog() * valueSize * (h.type == ANALYSIS_AC ? 2 : 1));
  }
};

// Copies the bytes out because a value inside a record buffer need not be aligned for its type.
double ValueAt(const unsigned char* p, int valueSize) {
  if (valueSize == 8) {
    double d;
    std::memcpy(&d, p, 8);
    return d;
  }
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Reads one record's tag: 'X', 'D', or 0 at the end of the block's records.
char ReadRecordTag(std::FILE* f, Layout layout) {
  // The tag is consumed even when it ends the records, so the file then stands where the next
  // block's NEWDATA is expected. V3 takes four bytes and looks only at the first; the older
  // layouts take one. End of file also gives 0.
  if (layout == Layout::V3) {
    unsigned char tag[4];
    if (!ReadExact(tag, 4, f)) return 0;
    return (tag[0] == 'X' || tag[0] == 'D') ? static_cast<char>(tag[0]) : 0;
  }
  int c = std::fgetc(f);
  return (c == 'X' || c == 'D') ? static_cast<char>(c) : 0;
}

// Moves one X column from a scratch file into newly reserved class file space, since its length is
// known only after the whole block has been walked. 100000 points go as 65536 and then 34464, the
// second part at pos + 524288. The position is set only on success.
bool CopyScratchToClass(int slot, long long count, std::int64_t* position) {
  std::FILE* f = gScratchFiles[slot];
  if (!f || std::fseek(f, 0, SEEK_SET) != 0) return false;
  std::int64_t pos = ReserveClassFileSpace(0, count * 8);
  if (pos < 0) return false;
  std::vector<double> chunk(static_cast<std::size_t>(std::min<long long>(65536, count)));
  for (long long done = 0; done < count;) {
    std::size_t n = static_cast<std::size_t>(std::min<long long>(65536, count - done));
    if (ReadDoubles(chunk.data(), n, f) != n) return false;
    if (!WriteClassFileAt(0, pos + done * 8, chunk.data(), static_cast<std::int64_t>(n) * 8)) return false;
    done += static_cast<long long>(n);
  }
  *position = pos;
  return true;
}

struct ReadTexts {
  // Format strings, whose placeholders must keep the order of the arguments in ReadBlocks: status
  // takes block number, variable count and, where shown, the total; finalError takes the error
  // code and then the file name.
  const char* status;
  const char* nameLengthError;
  const char* finalError;
  const char* readBack;
};

const ReadTexts kV3Texts = {"Reading PROBE data file...\nData block %d  Vars=%d  ",
                            "Error: invalid variable name length spec found.\nReading simulation output data binary file:\n%s",
                            "Error code: %d - reading binary data file:\n%s",
                            "Cannot read binary data temporary file. Reading:\n%s"};
const ReadTexts kV2Texts = {"Reading PROBE v2.00 data file\nData block %d  Vars=%d\nTotal count %lu",
                            "Error: invalid variable name length spec found.\nReading ver. 2.00 binary data file:\n%s",
                            "Error code: %d - reading ver. 2.00 binary data file:\n%s",
                            "Cannot read binary data temporary file. Reading:\n%s"};
const ReadTexts kV1Texts = {"Reading SAVE/PROBE ver. 1.00 data file...\nData block %d  Vars=%d\nTotal count %lu", "",
                            "Error code: %d - reading ver. 1.00 SAVE file:\n%s", "Reading SAVE data from temporary file"};

bool IsNoiseName(const std::string& name) {
  return EqualNoCase(name.c_str(), "V(ONOISE)") || EqualNoCase(name.c_str(), "V(INOISE)") ||
         EqualNoCase(name.c_str(), "I(INOISE)");
}

// The real noise vectors derived from a complex noise density of an AC block.
struct NoiseForm {
  const char* source;
  // Entry k here goes with entry k of forms; the three vectors are made from the same source.
  const char* names[3];
  int forms[3];
};
const NoiseForm kNoiseForms[] = {
    {"V(INOISE)", {"VINOISE", "VM(INOISE)", "INOISE"}, {2, 2, 2}},
    {"I(INOISE)", {"IINOISE", "IM(INOISE)", "INOISE"}, {2, 2, 2}},
    {"V(ONOISE)", {"ONOISE", "VM(ONOISE)", "VTNOISE"}, {2, 2, 10}},
};

// A block too long to hold, which the user chose to decimate.
struct DecimateRequest {
  bool requested = false;
  // The least and greatest X of the block, not its first and last, so a falling or repeated sweep
  // gives the right range too.
  double xMinimum = 0, xMaximum = 0;
  long long points = 0;
};

// Walks the blocks of an open file positioned at its first block tag. Returns the X vectors made;
// every vector made is listed in made. blockNumber counts on from its value.
int ReadBlocks(std::FILE* f, const char* fileName, Layout layout, int valueSize, int* blockNumberInOut,
               DecimateRequest* decimate, std::vector<DataVector*>* made) {
  const ReadTexts& tx = layout == Layout::V3 ? kV3Texts : layout == Layout::V2 ? kV2Texts : kV1Texts;
  RecordFormat format{layout, valueSize};
  int xVectors = 0;
  int errorCode = 0;
  int& blockNumber = *blockNumberInOut;
  unsigned long total = 0;
  std::vector<unsigned char> record;
  for (;;) {
    // Cleared for every block so that a file simply ending here, with no further NEWDATA, finishes
    // without an error message.
    errorCode = 0;
    char tag[8];
    if (!ReadExact(tag, 8, f) || std::memcmp(tag, "NEWDATA", 7) != 0) break;
    char blockName[33] = "";
    if (layout != Layout::V1) {
      char field[32];
      if (!ReadExact(field, 32, f)) break;
      std::string name = TrimmedField(field, 32);
      if (name.empty() && layout == Layout::V3) name = gRunTag;
      CopyText(blockName, sizeof blockName, name.c_str());
    }
    CopyText(gProbeRead.blockName, sizeof gProbeRead.blockName, blockName);
    // This position, just past the tag and any block name, is stored with every variable and is
    // where LoadBlockVectors starts ReadBlockHeader again. The first block gives 8 in a V1 file,
    // 24 + 4 + 8 + 32 = 68 in a V2 file.
    std::int64_t blockPos = std::ftell(f);
    BlockHeader h;
    if (!ReadBlockHeader(f, layout, &h, &errorCode)) break;
    ++blockNumber;
    // One notice for the whole file, its text renewed for every block.
    if (blockNumber > 1) UpdateStatusText(tx.status, blockNumber, static_cast<int>(h.Total() + 1), total);
    else if (layout == Layout::V3) ShowStatusTextSized(300, 0, tx.status, blockNumber, static_cast<int>(h.Total() + 1));
    else ShowStatusText(tx.status, blockNumber, static_cast<int>(h.Total() + 1), total);
    errorCode = 12;
    // Slot 0 collects the X values of analog records and slot 1 those of digital ones, as the two
    // kinds are interleaved and may differ in number.
    if (!CreateScratchFile(0) || !CreateScratchFile(1)) break;
    int analogBytes = format.AnalogBytes(h);
    // The extra 8 bytes leave room for an X value even when the rest is shorter: a block with 3
    // digital variables only gets 11 bytes.
    record.resize(static_cast<std::size_t>(std::max<long long>(analogBytes, h.nD)) + 8);
    long long analogCount = 0, digitalCount = 0;
    double leastX = 0, greatestX = 0;
    bool writeFailed = false;
    for (;;) {
      char kind = ReadRecordTag(f, layout);
      if (!kind) break;
      if (!ReadExact(record.data(), static_cast<std::size_t>(valueSize), f)) break;
      // X has to be taken out now, because the next read overwrites the same buffer. That read
      // only steps over the variables' values and checks that the record is complete; a record cut
      // short ends the block, keeping the points before it.
      double x = ValueAt(record.data(), valueSize);
      std::size_t rest = kind == 'X' ? static_cast<std::size_t>(analogBytes) : static_cast<std::size_t>(h.nD);
      if (!ReadExact(record.data(), rest, f)) break;
      if (kind == 'X') {
        if (h.Analog() == 0) continue;  // analog record in a block without analog variables
        if (WriteDoubles(&x, 1, gScratchFiles[0]) != 1) { writeFailed = true; break; }
        if (analogCount == 0 || x < leastX) leastX = x;
        if (analogCount == 0 || x > greatestX) greatestX = x;
        ++analogCount;
      } else {
        if (h.nD == 0) continue;
        if (WriteDoubles(&x, 1, gScratchFiles[1]) != 1) { writeFailed = true; break; }
        ++digitalCount;
      }
    }
    if (writeFailed) break;
    std::fflush(gScratchFiles[0]);
    std::fflush(gScratchFiles[1]);
    bool failed = false;
    for (int part = 0; part < 2 && !failed; ++part) {
      long long count = part == 0 ? analogCount : digitalCount;
      if (count == 0) continue;
      errorCode = part == 0 ? 30 : 40;
      // Only an analog part, and only when the caller passed a request, leads to the question. A
      // yes clears errorCode, so the walk stops silently and ReadProbeFile takes over; otherwise
      // code 30 or 40 is reported.
      if (count > gProbeMaxBlockPoints) {
        // Too many points to hold: the current layout may be decimated into a smaller copy.
        if (part == 0 && decimate &&
            AskViewerQuestion(0,
                              "Too many data points per variable - exceeds 2GB limit.\nNumber of variables=%d\n"
                              "Number of data points per variable=%lu\n\nDecimate data to reduce number of points?",
                              static_cast<int>(h.Analog()), static_cast<unsigned long>(count)) == 1) {
          decimate->requested = true;
          decimate->xMinimum = leastX;
          decimate->xMaximum = greatestX;
          decimate->points = count;
          errorCode = 0;
        }
        failed = true;
        break;
      }
      std::int64_t pos = -1;
      if (!CopyScratchToClass(part, count, &pos)) {
        ShowViewerError(0, tx.readBack, fileName);
        failed = true;
        break;
      }
      if (layout != Layout::V1) AddSourceFileName(blockName, 0);
      errorCode = part == 0 ? 35 : 45;
      // The X vector gets a real position at once, while the variables registered below get only
      // blockPos and wait for a load.
      DataVector* x = AddStoredDataVector(pos, static_cast<int>(count), h.names[0].c_str(), 0, h.type, 0, 0, nullptr);
      if (!x) { failed = true; break; }
      made->push_back(x);
      ++xVectors;
      ++total;
      errorCode = part == 0 ? 38 : 48;
      // Name 0 is X, so with 3 analog and 4 digital variables the analog part covers names 1 to 3
      // and the digital part names 4 to 7.
      long long first = part == 0 ? 1 : h.Analog() + 1;
      long long last = part == 0 ? h.Analog() : h.Total();
      DataVector* noiseX = nullptr;
      int lastPercent = -1;
      long long span = last - first + 1;
      for (long long j = first; j <= last; ++j) {
        const std::string& name = h.names[static_cast<std::size_t>(j)];
        DataVector* v = RegisterProbeVector(h.type, name.c_str(), static_cast<int>(count), x, blockPos);
        if (!v) { failed = true; break; }
        made->push_back(v);
        ++total;
        if (layout == Layout::V3 && part == 0 && h.type == ANALYSIS_AC && IsNoiseName(name)) {
          // The noise densities give real NOISE vectors over a NOISE copy of the sweep.
          if (!noiseX) {
            // Uses the same stored column as the AC sweep, under the NOISE type. It is made at the
            // first noise name and shared by the later ones of the block.
            noiseX = AddStoredDataVector(pos, static_cast<int>(count), h.names[0].c_str(), 0, ANALYSIS_NOISE, 0, 0, nullptr);
            if (noiseX) made->push_back(noiseX);
          }
          for (const NoiseForm& nf : kNoiseForms) {
            if (!noiseX || !EqualNoCase(name.c_str(), nf.source)) continue;
            for (int k = 0; k < 3; ++k) {
              DataVector* d = MakeComplexFormVector(v, "", nf.forms[k], 0, ANALYSIS_NOISE, nf.names[k], noiseX);
              if (d) {
                made->push_back(d);
                ++total;
              }
            }
          }
        }
        if (layout == Layout::V2 && part == 0 && h.type == ANALYSIS_AC && IsNoiseName(name)) {
          // The noise densities are also offered as NOISE data, over a NOISE copy of the sweep.
          if (!noiseX) {
            noiseX = AddStoredDataVector(pos, static_cast<int>(count), h.names[0].c_str(), 0, 4, 0, 0, nullptr);
            if (noiseX) made->push_back(noiseX);
          }
          if (noiseX) {
            DataVector* n = AddDataVector(nullptr, static_cast<int>(count), name.c_str(), 0, 4,
                                          ClassifyVariableName(4, name.c_str()), 1, noiseX, blockPos);
            if (n) {
              made->push_back(n);
              ++total;
            }
          }
        }
        // Progress is shown for long lists only, and only when the percentage changes: with 2000
        // names that is at the first name and then every 20.
        if (span > 1000) {
          int percent = static_cast<int>((j - first + 1) * 100 / span);
          if (percent > lastPercent) {
            lastPercent = percent;
            UpdateStatusText("Reading PROBE data file...\nData block %d  Vars=%d  %d%% done\nTotal count %lu",
                             blockNumber, static_cast<int>(h.Total() + 1), percent, total);
          }
        }
      }
    }
    if (failed) break;
    errorCode = 0;
  }
  // Reached from every way out of the walk, so the scratch files are removed after a failure as
  // well. Vectors already made stay registered and listed in made.
  DeleteScratchFile(0);
  DeleteScratchFile(1);
  gProbeRead.blockName[0] = '\0';
  if (layout != Layout::V1) AddSourceFileName("", 0);
  if (blockNumber > 0) EndStatusText();
  if (errorCode != 0) ShowViewerError(0, tx.finalError, errorCode, fileName);
  return xVectors;
}

// The name index of the block loaded last.
struct BlockNameIndex {
  std::string path;
  std::int64_t block = -1;
  std::unordered_map<std::string, long long> byName;
} gBlockNameIndex;

// Clearing the pointer lets the same string be passed again without a second free. The string must
// come from the malloc family.
void FreeString(char*& s) {
  std::free(s);
  s = nullptr;
}

// Gathers the values of several vectors of one block in a single pass over its records.
int LoadBlockVectors(const std::string& path, Layout layout, int valueSize, std::int64_t blockPos,
                     std::vector<DataVector*>& vectors, std::vector<bool>& loaded) {
  StreamBuffer buffer;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  buffer.Give(f, 1 << 20);
  BlockHeader h;
  int errorCode = 0;
  if (std::fseek(f, static_cast<long>(blockPos), SEEK_SET) != 0 || !ReadBlockHeader(f, layout, &h, &errorCode)) {
    std::fclose(f);
    return 0;
  }
  // Each wanted variable by its name in the block (exactly, first after the X name); a name
  // that is not there loads nothing rather than another variable's values. The index of the
  // block loaded last is kept, so loading its variables one by one does not index it again.
  BlockNameIndex& index = gBlockNameIndex;
  auto rebuild = [&]() {
    index.byName.clear();
    // The index holds the variable's number without X, so name 1 becomes 0. emplace keeps the
    // first of two equal names.
    for (long long i = 1; i <= h.Total(); ++i) index.byName.emplace(h.names[static_cast<std::size_t>(i)], i - 1);
    index.path = path;
    index.block = blockPos;
  };
  if (index.path != path || index.block != blockPos || index.byName.size() > static_cast<std::size_t>(h.Total()))
    rebuild();
  // A kept index must still describe this block's names.
  auto lookup = [&](const char* name) -> long long {
    auto it = index.byName.find(name);
    if (it == index.byName.end()) return -1;
    // -1 means the name is absent, -2 that the kept index points to a different name and has to be
    // rebuilt before asking again.
    return h.names[static_cast<std::size_t>(it->second + 1)] == name ? it->second : -2;
  };
  struct Want {
    std::size_t vector;
    long long w;
    bool digital;
    int width;
    long long limit;
    long long got = 0;
    std::int64_t pos = -1;
    std::vector<double> chunk;
    bool ok = true;
  };
  std::vector<Want> wants;
  for (std::size_t i = 0; i < vectors.size(); ++i) {
    long long w = lookup(vectors[i]->name);
    if (w == -2) {
      rebuild();
      w = lookup(vectors[i]->name);
    }
    if (w < 0) continue;
    Want want;
    want.vector = i;
    want.w = w;
    want.digital = want.w >= h.Analog();
    want.width = (!want.digital && h.type == ANALYSIS_AC) ? 2 : 1;
    // A column never grows longer than the X vector it is drawn over, even if the block holds more
    // records.
    want.limit = vectors[i]->xVector ? vectors[i]->xVector->pointCount : vectors[i]->pointCount;
    if (want.limit <= 0) continue;
    // The whole column is reserved in advance, so several columns can be filled side by side in
    // one pass, each in its own region.
    want.pos = ReserveClassFileSpace(0, want.limit * want.width * 8);
    if (want.pos < 0) continue;
    wants.push_back(std::move(want));
  }
  if (wants.empty()) {
    std::fclose(f);
    return 0;
  }
  RecordFormat format{layout, valueSize};
  int analogBytes = format.AnalogBytes(h);
  std::vector<unsigned char> record(static_cast<std::size_t>(std::max<long long>(analogBytes, h.nD)) + 8);
  auto flush = [&](Want& want) {
    if (want.chunk.empty()) return;
    // got already includes the points still in the chunk, so the chunk's length is taken off to
    // find its start. With single values, 16384 points read and 8192 waiting give pos + 65536.
    // This is why got is raised before flush is called.
    std::int64_t at = want.pos + (want.got * want.width - static_cast<long long>(want.chunk.size())) * 8;
    if (!WriteClassFileAt(0, at, want.chunk.data(), static_cast<std::int64_t>(want.chunk.size()) * 8)) want.ok = false;
    want.chunk.clear();
  };
  for (;;) {
    char kind = ReadRecordTag(f, layout);
    if (!kind) break;
    std::size_t rest = static_cast<std::size_t>(valueSize) +
                       (kind == 'X' ? static_cast<std::size_t>(analogBytes) : static_cast<std::size_t>(h.nD));
    if (!ReadExact(record.data(), rest, f)) break;
    const unsigned char* values = record.data() + valueSize;
    for (Want& want : wants) {
      if (want.got >= want.limit) continue;
      if (kind == 'X' && !want.digital) {
        int step = valueSize * want.width;
        // For the fourth variable (w = 3) of an AC block with floats, the step is 8 bytes and the
        // pair starts at byte 24.
        const unsigned char* p = values + want.w * step;
        want.chunk.push_back(ValueAt(p, valueSize));
        if (want.width == 2) want.chunk.push_back(ValueAt(p + valueSize, valueSize));
      } else if (kind == 'D' && want.digital) {
        // A digital value is one signed byte, numbered after the analog variables: with 3 analog
        // variables, w = 5 is byte 2.
        auto state = static_cast<signed char>(values[want.w - h.Analog()]);
        // The older layouts keep digital values as single-precision floats.
        if (layout == Layout::V3) want.chunk.push_back(state + 0.001);
        else want.chunk.push_back(static_cast<float>(state + 0.001));
      } else {
        continue;
      }
      ++want.got;
      if (want.chunk.size() >= 8192) flush(want);
    }
  }
  std::fclose(f);
  int done = 0;
  for (Want& want : wants) {
    flush(want);
    // A vector that got no point or had a failed write keeps its negative filePos and so still
    // counts as not loaded.
    if (!want.ok || want.got == 0) continue;
    DataVector* v = vectors[want.vector];
    v->filePos = want.pos;
    // The count follows what was really read, which may be fewer points than the X vector has.
    v->pointCount = static_cast<int>(want.got);
    loaded[want.vector] = true;
    ++done;
  }
  return done;
}

}  // namespace

// Returns the number of whole floats read, stopping at the first that is incomplete.
int ReadFloats(float* buffer, int n, std::FILE* stream) {
  int i = 0;
  for (; i < n; ++i)
    if (std::fread(buffer + i, 4, 1, stream) != 1) break;
  return i;
}

// No values are passed, only the position of the block they can be loaded from. AC variables are
// marked as complex.
DataVector* RegisterProbeVector(int analysisType, const char* name, int pointCount, DataVector* xVector,
                                std::int64_t blockPosition) {
  return AddDataVector(nullptr, pointCount, name, 0, analysisType, ClassifyVariableName(analysisType, name),
                       analysisType == ANALYSIS_AC ? 1 : 0, xVector, blockPosition);
}

namespace {

// The parameters the loads of the file being read use, set before its blocks are walked (noise
// vectors are derived, and so loaded, while the file is read) and again at its end.
void SetLoadSource(const char* readName) {
  gProbeRead.loadPath = readName;
  gProbeRead.loadVersion = gProbeRead.version;
  gProbeRead.loadValueSize = gProbeRead.valueSize;
  // A source beyond the table's size is not recorded here, and LoadProbeVectors skips its vectors.
  if (gProbeSourceCount >= 1 && gProbeSourceCount <= MAX_PROBE_SOURCES) {
    ProbeSource& s = gProbeSources[gProbeSourceCount];
    s.version = gProbeRead.version;
    s.nameLength = gProbeRead.nameLength;
    s.valueSize = gProbeRead.valueSize;
    gProbeRead.currentSource = gProbeSourceCount - 1;
  }
}

// Reads an open file of any layout from its start. readName is the file the loads will read.
int ReadOpenProbeFile(std::FILE* f, const char* fileName, const char* readName, int* blockNumber,
                      DecimateRequest* decimate, std::vector<DataVector*>* made) {
  char header[24];
  if (!ReadExact(header, 24, f)) return 0;
  char magic[9];
  std::memcpy(magic, header, 8);
  magic[8] = '\0';
  if (!EqualNoCase(magic, "ORVANTIS")) {
    // Without the header text the file is taken as V1, whose first block starts at byte 0, so the
    // 24 bytes just read must be given back.
    std::rewind(f);
    gProbeRead.version = 100;
    gProbeRead.nameLength = 20;
    gProbeRead.valueSize = 4;
    SetLoadSource(readName);
    return ReadBlocks(f, fileName, Layout::V1, 4, blockNumber, nullptr, made);
  }
  std::int16_t version = 0, nameLength = 0;
  if (!ReadValue(&version, f)) return 0;
  // A version such as 150 is raised to 200, because LoadProbeVectors would choose the V1 layout
  // for anything below that.
  if (version < 300) {
    // Any file with the header text is in the ver. 2.00 layout and is loaded that way.
    gProbeRead.version = version < 200 ? 200 : version;
    gProbeRead.valueSize = 4;
    if (!ReadValue(&nameLength, f) || nameLength != 64) {
      ShowViewerInfo(kV2Texts.nameLengthError, fileName);
      return 0;
    }
    gProbeRead.nameLength = 64;
    SetLoadSource(readName);
    return ReadBlocks(f, fileName, Layout::V2, 4, blockNumber, nullptr, made);
  }
  gProbeRead.version = version;
  std::int32_t valueSize = 0;
  char texts[12 + 12 + 256];
  if (!ReadValue(&nameLength, f) || nameLength != 64) {
    ShowViewerInfo(kV3Texts.nameLengthError, fileName);
    return 0;
  }
  if (!ReadValue(&valueSize, f) || !ReadExact(texts, sizeof texts, f)) return 0;
  gProbeRead.nameLength = 64;
  // Any width other than 8 is treated as 4.
  gProbeRead.valueSize = valueSize == 8 ? 8 : 4;
  SetLoadSource(readName);
  return ReadBlocks(f, fileName, Layout::V3, gProbeRead.valueSize, blockNumber, decimate, made);
}

}  // namespace

int ReadProbeFile(const char* fileName) {
  FreeString(gProbeRead.fileName);
  // This frees only the string; the copy itself stays, as an entry of gProbeSources may still name
  // it for later loads.
  FreeString(gProbeRead.copyName);
  gProbeRead.valueSize = 4;
  gProbeRead.version = 0;
  gProbeRead.nameLength = 0;
  gProbeRead.decimated = 0;
  gProbeRead.copied = 0;
  // The new file may have the same path and block position as the last one but other names, so the
  // kept index is dropped.
  gBlockNameIndex = BlockNameIndex();
  if (!fileName || !*fileName) return 0;
  std::FILE* f = std::fopen(fileName, "rb");
  if (!f) return 0;
  gProbeRead.fileName = DuplicateString(fileName);
  // Read a copy, so that the simulator may write the file again meanwhile.
  char copy[600];
  if (ReserveTemporaryCopyName(fileName, copy, sizeof copy)) {
    std::FILE* c = FillTemporaryCopy(copy, fileName) ? std::fopen(copy, "rb") : nullptr;
    if (c) {
      std::fclose(f);
      f = c;
      gProbeRead.copied = 1;
      gProbeRead.copyName = DuplicateString(copy);
    } else {
      ReleaseTemporaryCopy(copy);
    }
  }
  StreamBuffer buffer;
  buffer.Give(f, 1 << 20);
  std::string readName = gProbeRead.copied ? gProbeRead.copyName : fileName;
  int blockNumber = 0;
  // Filled in order of creation, each X vector before the variables over it. Deleting from the
  // back therefore removes the variables before the X vector they refer to.
  std::vector<DataVector*> made;
  DecimateRequest decimate;
  int result = ReadOpenProbeFile(f, fileName, readName.c_str(), &blockNumber, &decimate, &made);
  std::fclose(f);
  if (decimate.requested) {
    result = 0;
    char decimated[260] = "";
    std::FILE* d = nullptr;
    if (DecimateProbeFile(fileName, decimate.xMinimum, decimate.xMaximum, decimate.points, decimated,
                          sizeof decimated) == 0)
      d = std::fopen(decimated, "rb");
    if (!d) {
      ShowViewerError(0, kV3Texts.finalError, 30, fileName);
    } else {
      // The decimated file holds every block again: the vectors of the blocks read before are
      // replaced by its own, so that every vector's block position is one of the file it loads from.
      for (auto it = made.rbegin(); it != made.rend(); ++it) DeleteDataVector(*it);
      made.clear();
      gProbeRead.decimated = 1;
      FreeString(gProbeRead.decimatedName);
      gProbeRead.decimatedName = DuplicateString(decimated);
      CopyText(gDecimatedFileName, sizeof gDecimatedFileName, decimated);
      StreamBuffer decimatedBuffer;
      decimatedBuffer.Give(d, 1 << 20);
      readName = decimated;
      // No request is passed this time, so a block still too long ends in an error instead of a
      // second question.
      result = ReadOpenProbeFile(d, decimated, readName.c_str(), &blockNumber, nullptr, &made);
      std::fclose(d);
    }
  }
  SetLoadSource(readName.c_str());
  if (gProbeSourceCount >= 1 && gProbeSourceCount <= MAX_PROBE_SOURCES) {
    ProbeSource& s = gProbeSources[gProbeSourceCount];
    FreeString(s.tempCopyName);
    if (gProbeRead.decimated) {
      // The source names the file its vectors' block positions belong to.
      FreeString(s.fileName);
      s.fileName = DuplicateString(readName.c_str());
    } else {
      // A second copy of the string, because the source entry and gProbeRead each free their own.
      s.tempCopyName = gProbeRead.copied ? DuplicateString(gProbeRead.copyName) : nullptr;
    }
  }
  return result;
}

int LoadProbeVectors(DataVector* const* vectors, int count) {
  // Group the not-yet-loaded vectors by source and block.
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<DataVector*>> groups;
  int loadedCount = 0;
  for (int i = 0; i < count; ++i) {
    DataVector* v = vectors[i];
    if (v && v->rowBytes > 0) {
      loadedCount += StoreVectorColumn(v);
      continue;
    }
    // Vectors of another class, already loaded ones and those without a block position are passed
    // over. The map sorts by source and then block, so each block is read once for all its vectors
    // and the source changes as seldom as possible.
    if (v && v->dataClass == 0 && v->filePos < 0 && v->sourceOffset >= 0) groups[{-v->filePos, v->sourceOffset}].push_back(v);
  }
  for (auto& [key, list] : groups) {
    std::int64_t k = key.first;
    if (k > MAX_PROBE_SOURCES) continue;  // a source the table could not record
    // With a single source the load fields already describe it. Otherwise they are switched, k
    // being one-based and currentSource zero-based.
    if (gProbeSourceCount > 1 && k >= 1 && k <= gProbeSourceCount && k - 1 != gProbeRead.currentSource) {
      ProbeSource& s = gProbeSources[k];
      if (!s.fileName) continue;
      gProbeRead.currentSource = static_cast<int>(k - 1);
      // The temporary copy comes first, since the block positions were taken from it and the file
      // under the original name may have been rewritten.
      gProbeRead.loadPath = s.tempCopyName ? s.tempCopyName : s.fileName;
      gProbeRead.loadVersion = s.version;
      gProbeRead.loadValueSize = s.valueSize;
    }
    if (gProbeRead.loadPath.empty()) continue;
    Layout layout = gProbeRead.loadVersion < 200 ? Layout::V1 : gProbeRead.loadVersion < 300 ? Layout::V2 : Layout::V3;
    int valueSize = layout == Layout::V3 ? (gProbeRead.loadValueSize == 8 ? 8 : 4) : 4;
    std::vector<bool> loaded(list.size(), false);
    loadedCount += LoadBlockVectors(gProbeRead.loadPath, layout, valueSize, key.second, list, loaded);
  }
  return loadedCount;
}

// Returns 1 if the values are in place, including when they were loaded before, and 0 after a
// message or for a null vector.
int LoadProbeVector(DataVector* vector, const char* displayName) {
  if (!vector) return 0;
  if (vector->rowBytes > 0) return StoreVectorColumn(vector);
  if (vector->filePos >= 0) return 1;
  std::int64_t k = -vector->filePos;
  // Checked first so that a vector without any file to read from gets its own message, not the one
  // for a failed read.
  bool known = k <= MAX_PROBE_SOURCES &&
               ((gProbeSourceCount > 1 && k <= gProbeSourceCount && gProbeSources[k].fileName) ||
                !gProbeRead.loadPath.empty());
  if (!known) {
    ShowViewerInfo(".PROBE data file not available:\n");
    return 0;
  }
  if (LoadProbeVectors(&vector, 1) == 1) return 1;
  bool v2 = gProbeRead.loadVersion >= 200 && gProbeRead.loadVersion < 300;
  ShowViewerInfo(v2 ? "Reading %s ver. 2.00 data vector" : "Reading %s data vector",
                 displayName ? displayName : vector->name);
  return 0;
}

int RegisterProbeSource(const char* fileName) {
  // The count goes on rising past the table's size, so later files still get distinct numbers
  // although their names are not kept.
  ++gProbeSourceCount;
  if (gProbeSourceCount >= 1 && gProbeSourceCount <= MAX_PROBE_SOURCES) {
    ProbeSource& s = gProbeSources[gProbeSourceCount];
    FreeString(s.fileName);
    s.fileName = DuplicateString(fileName ? fileName : "");
  }
  return gProbeSourceCount;
}

// Frees the names without releasing the temporary copies they stand for, so DeleteProbeTempCopies
// has to run first if those are to be released.
void ResetProbeSources() {
  for (int i = 1; i <= MAX_PROBE_SOURCES; ++i) {
    FreeString(gProbeSources[i].fileName);
    FreeString(gProbeSources[i].tempCopyName);
    gProbeSources[i].version = 0;
    gProbeSources[i].nameLength = 0;
    gProbeSources[i].valueSize = 8;
  }
  gProbeSourceCount = 0;
  gProbeRead.loadPath.clear();
}

void DeleteProbeTempCopies() {
  if (gProbeRead.copyName) {
    ReleaseTemporaryCopy(gProbeRead.copyName);
    // Loads fall back to the original file. The comparison needs the copy's name, so it comes
    // before the string is freed.
    if (gProbeRead.loadPath == gProbeRead.copyName) gProbeRead.loadPath = gProbeRead.fileName ? gProbeRead.fileName : "";
  }
  FreeString(gProbeRead.copyName);
  gProbeRead.copied = 0;
  for (int i = 1; i <= MAX_PROBE_SOURCES; ++i) {
    if (gProbeSources[i].tempCopyName) {
      ReleaseTemporaryCopy(gProbeSources[i].tempCopyName);
      // Copies of the other sources have no such fallback here: the path is emptied, and
      // LoadProbeVectors skips a group when it finds no path.
      if (gProbeRead.loadPath == gProbeSources[i].tempCopyName) gProbeRead.loadPath.clear();
    }
    FreeString(gProbeSources[i].tempCopyName);
  }
}
