// Plot format files. Every record is written field by field at its fixed offset, little-endian,
// with zeros in the bytes no reader uses; a reference field holds 1 where a record follows it.
// The readers take the whole file into memory and check every record and string against what
// is left of it, so a damaged file ends in the error report and never in a wild read.
#include "viewer/formatfile.h"
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/store.h"
#include "platform/files.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axes.h"
#include "viewer/labels.h"
#include "viewer/legend.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/varselect.h"

// Turns the state of the current plot into one byte buffer and back again. WritePlotFormatFile
// collects the records in an Out, then saves them through a scratch file. Reading starts in
// ReadBytes, which checks the header, picks a Layout by version and hands over to Reader::Run;
// that parses all trace records, binds them to loaded traces, and only then takes titles, axes,
// labels, plots and options. gRecallOptions decides which groups reach the viewer's globals. The
// writer's offsets and kCurrent must change together, and Run must consume the records in the
// order in which they are written.
static_assert(std::endian::native == std::endian::little, "the records are copied as little-endian");

// Stored in the file as well, but Run skips that copy, so the choices made at the time of the read
// count, not those made when saving.
int gRecallOptions[RECALL_OPTION_COUNT];

namespace {

// Must stay above 999: ReadBytes chooses kCurrent only for higher numbers, so a smaller value
// would have new files parsed with an older layout.
constexpr int kVersion = 1020;
// 67108864 bytes; ReadPlotFormatFile stops collecting once it is past this, so an oversized file
// cannot fill the memory.
constexpr std::size_t kMaxFileSize = 64u << 20;
constexpr int kGraphInfoSize = 6064;
constexpr int kPlotRecordSize = 648;
// The plot record is built on this: 56 + 296 = 352 is where the right axis starts, and 352 + 296 =
// 648 is kPlotRecordSize.
constexpr int kAxisSize = 296;

// ---- Writing ----------------------------------------------------------------------------

struct Out {
  std::string bytes;
  void Raw(const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); }
  void Int(int v) { Raw(&v, 4); }
  void Zeros(std::size_t n) { bytes.append(n, '\0'); }
  // Cuts the text to size - 1 bytes, so a terminator remains: a 300-character description in a
  // 256-byte field keeps 255. Null gives a field of zeros.
  void Field(const char* text, std::size_t size) {
    std::string f(size, '\0');
    if (text) std::memcpy(f.data(), text, std::min(std::strlen(text), size - 1));
    bytes += f;
  }
  // The length leaves out the terminator, but the terminator is stored: "abc" takes 4 + 3 + 1 = 8
  // bytes. Null and empty text both become a lone zero length, so a reader cannot tell them apart.
  void String(const char* text) {
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    Int(n);
    if (n > 0) Raw(text, static_cast<std::size_t>(n) + 1);
  }
};

void Put32(char* block, int offset, int v) { std::memcpy(block + offset, &v, 4); }

// Copying 63 bytes leaves byte 63 zero, which ends the name. The class sits at 72 because the
// reference field at 64 is eight bytes wide. The expression's length follows even when there is no
// expression.
void WriteVectorRecord(Out& out, const DataVector* v) {
  char r[152] = {};
  std::memcpy(r, v->name, 63);
  Put32(r, 72, v->dataClass);
  Put32(r, 76, v->complex);
  Put32(r, 80, v->analysisType);
  Put32(r, 84, v->run);
  Put32(r, 88, v->subKind);
  Put32(r, 96, v->pointCount);
  if (v->expression) Put32(r, 64, 1);
  out.Raw(r, sizeof r);
  out.String(v->expression);
}

// Writes only the fixed part. The flags announce what WritePlotFormatFile appends afterwards and
// must agree with it, since Run reads an X or parameter vector only where its flag is set.
void WriteTraceRecord(Out& out, const TraceItem* t) {
  char r[192] = {};
  Put32(r, 0, t->yVector ? 1 : 0);
  Put32(r, 8, t->xVector ? 1 : 0);
  Put32(r, 16, t->paramVector ? 1 : 0);
  std::memcpy(r + 24, t->label, 63);
  Put32(r, 88, t->xName ? 1 : 0);
  Put32(r, 96, t->paramName ? 1 : 0);
  const int attributes[7] = {t->display, t->plot, t->axis, t->lineType, t->colour, t->symbol, t->width};
  // Three references, the 64-byte label and two name references come first: 24 + 64 + 16 = 104.
  // Run relies on this order of the seven values.
  for (int k = 0; k < 7; ++k) Put32(r, 104 + 4 * k, attributes[k]);
  out.Raw(r, sizeof r);
}

void WriteTextItemRecord(Out& out, const TextItem* item) {
  // The struct is stored as it lies in memory, so the pointers are cleared in a copy first and no
  // address gets into the file.
  TextItem copy = *item;
  copy.text = nullptr;
  copy.next = nullptr;
  char r[144] = {};
  // Catches a change of size only. Moving plotRelative, x or y inside the struct would also break
  // TextItemRecord, which reads them at 12, 16 and 20.
  static_assert(sizeof(TextItem) == 144, "text item records are 144 bytes");
  std::memcpy(r, &copy, sizeof r);
  if (item->text) Put32(r, 0, 1);
  out.Raw(r, sizeof r);
  out.String(item->text);
}

void CopyAxis(char* at, const AxisRecord& a) { std::memcpy(at, &a, kAxisSize); }

void WriteGraphInfo(Out& out) {
  std::vector<char> block(kGraphInfoSize, '\0');
  char* b = block.data();
  Put32(b, 0, gDisplayMode);
  Put32(b, 32, gPlotCount);
  const int options[7] = {gPlotOptions.areaShape,    gPlotOptions.gridMode,  gPlotOptions.labelTraces,
                          gPlotOptions.plottingMode, gPlotOptions.direction, gPlotOptions.traceInfo,
                          gPlotOptions.runInfo};
  for (int k = 0; k < 7; ++k) Put32(b, 40 + 4 * k, options[k]);
  // The second axis begins where the first one ends, at 88 + 296 = 384.
  CopyAxis(b + 88, gXAxes[0]);
  CopyAxis(b + 384, gXAxes[1]);
  std::memcpy(b + 904, gPlotTitleText.text, 255);
  std::memcpy(b + 1268, gPlotSubtitleText.text, 255);
  std::memcpy(b + 1632, gPlotCommentText.text, 255);
  Put32(b, 3840, gLegendItems.count);
  Put32(b, 3864, gUserLabels.count);
  out.Raw(b, block.size());
  int n = 0;
  // Bounded by the count as well as by the end of the list, so the file never holds more records
  // than the block announces; a surplus one would be taken for the next tag.
  for (const TextItem* p = gLegendItems.head; p && n < gLegendItems.count; p = p->next, ++n) WriteTextItemRecord(out, p);
  n = 0;
  for (const TextItem* p = gUserLabels.head; p && n < gUserLabels.count; p = p->next, ++n) WriteTextItemRecord(out, p);
}

void WriteTag(Out& out, const char* tag) { out.Field(tag, 16); }

// ---- Reading ----------------------------------------------------------------------------

// The layout of one file version.
struct Layout {
  int vectorSize;     // 152 or 128
  int refSize;        // 8 or 4
  int traceSize;      // 192 or 152
  int legendItemSize; // 144 or 132
  int labelItemSize;
  int graphInfoSize;  // 6064 or 6024
  int legendCountAt, labelCountAt;
  int plotSize, yAxisAt, rightAxisAt;
  int trailer;        // bytes after the plot records
  int errorBase;      // 0, 500 or 400
  int vectorErrorAdd; // 100 or 500
  const char* errorText;
};

constexpr Layout kCurrent = {152, 8, 192, 144, 144, 6064, 3840, 3864, 648, 56, 352, 0, 0, 100,
                             "Error number %d reading format file"};
constexpr Layout kOlder = {128, 4, 152, 132, 132, 6024, 3828, 3840, 648, 56, 352, 72, 500, 500,
                           "Error number %d reading ver. 8.9 format file"};
// Differs from kOlder in its 144-byte label records, in plot records that are eight bytes shorter
// with both axes eight bytes earlier, and in its error base and text.
constexpr Layout kOldest = {128, 4, 152, 132, 144, 6024, 3828, 3840, 640, 48, 344, 72, 400, 500,
                            "Error number %d reading format file"};

// Keeps pos <= size, so size - pos cannot wrap around. The checks compare n with what is left
// instead of adding it to pos, which could overflow. A failed Read or Skip leaves pos where it
// was.
struct In {
  const std::uint8_t* data;
  std::size_t size, pos;
  bool Read(void* out, std::size_t n) {
    if (n > size - pos) return false;
    std::memcpy(out, data + pos, n);
    pos += n;
    return true;
  }
  bool Int(int* v) { return Read(v, 4); }
  bool Skip(std::size_t n) {
    if (n > size - pos) return false;
    pos += n;
    return true;
  }
  // A stored string; the text comes back cut to 255 characters.
  bool String(std::string* text) {
    int n;
    if (!Int(&n) || n < 0) return false;
    text->clear();
    if (n == 0) return true;
    // One byte more than n, for the stored terminator. The cast comes before the addition so that
    // the largest int does not overflow.
    if (static_cast<std::size_t>(n) + 1 > size - pos) return false;
    const char* p = reinterpret_cast<const char*>(data + pos);
    // Stops at an early zero or after n bytes, so no terminator is needed in the data. pos still
    // moves by the full stored length, even for text that was cut, which keeps the next record in
    // place.
    std::size_t len = strnlen(p, static_cast<std::size_t>(n));
    text->assign(p, std::min<std::size_t>(len, 255));
    pos += static_cast<std::size_t>(n) + 1;
    return true;
  }
  std::size_t Left() const { return size - pos; }
};

int Get32(const std::uint8_t* b, int offset) {
  int v;
  std::memcpy(&v, b + offset, 4);
  return v;
}
// Any non-zero byte counts as set, not just the 1 that the writer here puts into the field.
bool RefSet(const std::uint8_t* b, int offset, int width) {
  for (int k = 0; k < width; ++k)
    if (b[offset + k]) return true;
  return false;
}

struct VectorReference {
  char name[64];
  std::string expression;
  int dataClass = -1;
  int complex = 0;
  int analysisType = -1;
  int run = 0;
  int subKind = 0;
};

// One trace as parsed, held back until the whole trace section has been read. BindTraces uses data
// alone; x and third are filled to move past their records. bound stays null for a trace that was
// not found, and Run then skips it.
struct StoredTrace {
  VectorReference data, x, third;
  char label[64];
  std::string xName, paramName;
  int attributes[7];
  TraceItem* bound = nullptr;
};

// Each step sets error before it reads, so Fail can report the place without being told. A new
// step that does not set it would be reported under the number of the one before.
struct Reader {
  In in;
  const Layout& layout;
  int mode;
  int error = 0;

  // Raises error while the vector is read and puts it back on success. With kCurrent a trace's
  // data vector starts at 17: a short record reports 117, a bad expression 118, and a good vector
  // returns to 17.
  bool VectorRecord(VectorReference* v) {
    error += layout.vectorErrorAdd;
    std::uint8_t r[152];
    if (!in.Read(r, static_cast<std::size_t>(layout.vectorSize))) return false;
    std::memcpy(v->name, r, 63);
    v->name[63] = '\0';
    // 64 + 8 = 72 in the current layout, 64 + 4 = 68 in the older ones. The reference field itself
    // is not consulted, because the length ahead of the expression already tells whether there is
    // text.
    int at = 64 + layout.refSize;
    v->dataClass = Get32(r, at);
    v->complex = Get32(r, at + 4);
    v->analysisType = Get32(r, at + 8);
    v->run = Get32(r, at + 12);
    v->subKind = Get32(r, at + 16);
    ++error;
    if (!in.String(&v->expression)) return false;
    error -= layout.vectorErrorAdd + 1;
    return true;
  }

  // A missing tag and a wrong one get different numbers, because error goes up in between: 50 and
  // 51 for GRAPH INFO in the current layout.
  bool Tag(const char* name, bool eightBytes) {
    char tag[16];
    if (!in.Read(tag, sizeof tag)) return false;
    ++error;
    // Eight bytes cover SELWFMS and its terminator; the rest of the field is ignored.
    if (eightBytes) return std::memcmp(tag, name, 8) == 0;
    // The length test must come first, since strcmp would run past a tag that has no terminator.
    return strnlen(tag, sizeof tag) < sizeof tag && std::strcmp(tag, name) == 0;
  }

  bool TextItemRecord(int size, TextItem* out, std::string* text) {
    std::uint8_t r[144] = {};
    if (!in.Read(r, static_cast<std::size_t>(size))) return false;
    // The record size decides, not the version. With 132 bytes the leading reference is four bytes
    // narrower, so plotRelative is at 8 instead of 12; the 144-byte labels of kOldest use the
    // unshifted offsets.
    const int shift = size == 132 ? 4 : 0;
    ResetTextItem(out);
    out->plotRelative = Get32(r, 12 - shift);
    out->x = Get32(r, 16 - shift);
    out->y = Get32(r, 20 - shift);
    return in.String(text);
  }

  int Fail() {
    ShowViewerInfo(layout.errorText, error);
    return 0;
  }

  int Run();
  void BindTraces(std::vector<StoredTrace>& stored, int storedClass, int storedAnalysis, const VectorReference& x);
  void ApplyAxis(AxisRecord* to, const std::uint8_t* from);
};

// Applies the axis group by group, each under its own recall option and test, so a bad unit scale
// does not cost the axis its limits. It works on a copy because the file bytes need not be aligned
// for an AxisRecord.
void Reader::ApplyAxis(AxisRecord* to, const std::uint8_t* from) {
  AxisRecord a;
  std::memcpy(&a, from, kAxisSize);
  a.caption[sizeof a.caption - 1] = '\0';
  a.unitPrefix[sizeof a.unitPrefix - 1] = '\0';
  a.unitName[sizeof a.unitName - 1] = '\0';
  // Limits that could not have been drawn (not finite, crossed, absurd tick counts) are a damaged
  // record; the axis keeps its own then.
  const bool limitsSound = std::isfinite(a.dataMin) && std::isfinite(a.dataMax) && std::isfinite(a.min) &&
                           std::isfinite(a.max) && std::isfinite(a.tick) && a.min < a.max && a.tick >= 0 &&
                           a.tickCount >= 0 && a.tickCount <= 100 && a.logStartStep >= -100 && a.logStartStep <= 100;
  if (gRecallOptions[0]) std::memcpy(to->caption, a.caption, sizeof a.caption);
  // All or nothing: a stored min of 5 and max of 5 fail min < max, and then the tick values and
  // data range are left out too.
  if (gRecallOptions[1] && limitsSound) {
    to->fixedLimits = a.fixedLimits;
    to->dataMin = a.dataMin, to->dataMax = a.dataMax, to->min = a.min, to->max = a.max, to->tick = a.tick;
    to->tickCount = a.tickCount;
    to->logStartStep = a.logStartStep;
  }
  if (gRecallOptions[2] && a.logMode >= -2 && a.logMode <= 1) to->logMode = a.logMode;
  // Mode, scale, prefix and name are taken together or not at all, so the unit text cannot belong
  // to a different scale.
  if (gRecallOptions[3] && a.unitMode >= 0 && a.unitMode <= 3 && std::isfinite(a.unitScale) && a.unitScale != 0) {
    to->unitMode = a.unitMode;
    to->unitScale = a.unitScale;
    std::memcpy(to->unitPrefix, a.unitPrefix, sizeof a.unitPrefix);
    std::memcpy(to->unitName, a.unitName, sizeof a.unitName);
  }
}

// Gives each stored trace its loaded counterpart in bound. If the loaded traces have the same
// names in the same order, or option 9 is off, they are paired by position; otherwise the stored
// traces are loaded anew from the data. Stored A, B against loaded B, A counts as no match.
void Reader::BindTraces(std::vector<StoredTrace>& stored, int storedClass, int storedAnalysis,
                        const VectorReference& x) {
  const int n = static_cast<int>(stored.size());
  bool match = true;
  for (int i = 0; i < n && match; ++i)
    match = i < gTraceCount && gTraceItems[i]->yVector && wv::EqualNoCase(gTraceItems[i]->yVector->name, stored[i].data.name);
  // The loop also passes when the stored traces are just the first of those loaded, so the counts
  // are compared as well.
  if (n != gTraceCount) match = false;
  if (gRecallOptions[9] && !match) {
    // At least one element, since calloc may return null for zero, and an empty trace list would
    // then look like a lack of memory.
    auto* selections = static_cast<VariableSelection*>(std::calloc(static_cast<std::size_t>(n > 0 ? n : 1), sizeof(VariableSelection)));
    if (!selections) {
      ShowViewerInfo("Error: cannot select format specified traces");
      return;
    }
    ClearPlot();
    ResetPlotWindowState(nullptr);
    gAnalysisState[0] = storedAnalysis;
    ResetVariableSelection(&gXVariableSelection);
    wv::CopyText(gXVariableSelection.name, sizeof gXVariableSelection.name, x.name);
    if (!x.expression.empty()) gXVariableSelection.expression = wv::DuplicateString(x.expression.c_str());
    for (int i = 0; i < n; ++i) {
      ResetVariableSelection(&selections[i]);
      wv::CopyText(selections[i].name, sizeof selections[i].name, stored[i].data.name);
      if (!stored[i].data.expression.empty()) selections[i].expression = wv::DuplicateString(stored[i].data.expression.c_str());
      selections[i].run = stored[i].data.run;
    }
    int loaded = 0;
    if (storedClass >= 0 && storedClass < gDataClassCount) loaded = LoadPlotVariables(selections, n, storedClass);
    int other = storedClass == 0 ? 1 : 0;
    // Class 0 falls back on 1, any other class on 0. storedAnalysis may be -1 here, so its range
    // is tested before it indexes typeCount.
    if (loaded < n && other < gDataClassCount && storedAnalysis >= 0 && storedAnalysis < ANALYSIS_SLOTS &&
        gDataClasses[other].typeCount[storedAnalysis] > 0)
      loaded += LoadPlotVariables(selections, n, other);
    std::string missing;
    for (int i = 0; i < n; ++i) {
      stored[i].bound = selections[i].matchCount ? selections[i].lastTrace : nullptr;
      // Names are collected only if something was loaded; otherwise the single message below
      // covers them all.
      if (!stored[i].bound && loaded > 0) missing += std::string(missing.empty() ? "" : ", ") + stored[i].data.name;
      FreeVariableSelection(&selections[i]);
    }
    std::free(selections);
    FreeVariableSelection(&gXVariableSelection);
    if (loaded == 0) {
      ShowViewerInfo("Saved format analysis/data not available");
    } else {
      if (!missing.empty()) ShowViewerInfo("Traces of the saved format not in the data:\n%s", missing.c_str());
      SetPlotTitlesFromSource();
      ArrangePlotLayout();
      ComputePlotDataRanges();
    }
    return;
  }
  // Goes up to the shorter of the two lists; surplus stored traces keep a null bound.
  for (int i = 0; i < n && i < gTraceCount; ++i) stored[i].bound = gTraceItems[i];
}

// Returns 1, or 0 after a message. The trace section is parsed in full before a trace is touched,
// but later sections are applied as they are read, so a failure there leaves the settings taken so
// far in place.
int Reader::Run() {
  // Header, version and description are read by the caller up to the version.
  char description[256];
  error = 0;
  if (!in.Read(description, sizeof description)) return Fail();
  // From here on the numbers carry the layout's base: this step is 4, 504 or 404.
  error = layout.errorBase + 4;
  // Passes over the stored recall options, 32 * 4 = 128 bytes.
  if (!in.Skip(128)) return Fail();
  error = layout.errorBase + 5;
  int storedClass, storedAnalysis;
  if (!in.Int(&storedClass) || !in.Int(&storedAnalysis)) return Fail();
  // Both index the store's tables: a value outside them is a damaged file.
  if (storedClass < -1 || storedClass >= MAX_DATA_CLASSES || storedAnalysis < -1 || storedAnalysis >= ANALYSIS_SLOTS)
    return Fail();
  // A negative current state is not refused. Mode 0 stops here before anything has been changed,
  // while mode 1 goes on and adopts the stored analysis.
  if (gAnalysisState[0] >= 0 && storedAnalysis != gAnalysisState[0]) {
    if (mode == 0) {
      ShowViewerInfo("Saved format does not match selected analysis");
      return 0;
    }
  }
  if (mode == 1) {
    gAnalysisState[0] = storedAnalysis;
    gDataSourceClass[0] = storedClass;
  }
  error = layout.errorBase + 6;
  int n;
  if (!in.Int(&n) || n < 0) return Fail();
  VectorReference x, second;
  int flag;
  error = layout.errorBase + 7;
  if (!in.Int(&flag)) return Fail();
  error = layout.errorBase + 8;
  if (flag && !VectorRecord(&x)) return Fail();
  error = layout.errorBase + 9;
  if (!in.Int(&flag)) return Fail();
  error = layout.errorBase + 10;
  if (flag && !VectorRecord(&second)) return Fail();
  error = layout.errorBase + 11;
  if (!Tag("SELWFMS", true)) return Fail();
  // Each stored trace takes at least its record, one vector record and two string lengths.
  const std::size_t smallest = static_cast<std::size_t>(layout.traceSize + layout.vectorSize + 12);
  if (static_cast<std::size_t>(n) > in.Left() / smallest) {
    error = layout.errorBase + 16;
    return Fail();
  }
  std::vector<StoredTrace> stored(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    StoredTrace& s = stored[static_cast<std::size_t>(i)];
    std::uint8_t r[192];
    error = layout.errorBase + 16;
    if (!in.Read(r, static_cast<std::size_t>(layout.traceSize))) return Fail();
    const int w = layout.refSize;
    // Older records have the label at 3 * 4 = 12 and the attributes at 12 + 64 + 2 * 4 = 84;
    // current ones have them at 24 and 104.
    const int labelAt = 3 * w, attributesAt = layout.traceSize == 192 ? 104 : 84;
    std::memcpy(s.label, r + labelAt, 63);
    s.label[63] = '\0';
    for (int k = 0; k < 7; ++k) s.attributes[k] = Get32(r, attributesAt + 4 * k);
    error = layout.errorBase + 17;
    if (!VectorRecord(&s.data)) return Fail();
    error = layout.errorBase + 18;
    if (RefSet(r, w, w) && !VectorRecord(&s.x)) return Fail();
    error = layout.errorBase + 19;
    if (RefSet(r, 2 * w, w) && !VectorRecord(&s.third)) return Fail();
    error = layout.errorBase + 20;
    if (!in.String(&s.xName) || !in.String(&s.paramName)) return Fail();
  }
  // Stays ahead of the titles and axes: a reload in here calls SetPlotTitlesFromSource and
  // ComputePlotDataRanges, and the stored settings have to be applied after those.
  BindTraces(stored, storedClass, storedAnalysis, x);
  for (StoredTrace& s : stored) {
    TraceItem* t = s.bound;
    if (!t) continue;
    if (gRecallOptions[11]) {
      wv::CopyText(t->label, sizeof t->label, s.label);
      // An empty stored name keeps the trace's own.
      if (!s.xName.empty()) {
        std::free(t->xName);
        t->xName = wv::DuplicateString(s.xName.c_str());
      }
      if (!s.paramName.empty()) {
        std::free(t->paramName);
        t->paramName = wv::DuplicateString(s.paramName.c_str());
      }
    }
    if (gRecallOptions[10]) {
      // Each attribute indexes a table of the drawing; one outside it keeps the trace's own.
      static constexpr int kLow[7] = {-1, 0, 0, 0, 0, 0, 0}, kHigh[7] = {1, MAX_PLOTS - 1, 1, 9, 27, 11, 5};
      int* fields[7] = {&t->display, &t->plot, &t->axis, &t->lineType, &t->colour, &t->symbol, &t->width};
      // A colour of 28 is dropped while the other six values are still taken; display alone may be
      // -1.
      for (int k = 0; k < 7; ++k)
        if (s.attributes[k] >= kLow[k] && s.attributes[k] <= kHigh[k]) *fields[k] = s.attributes[k];
    }
  }
  error = layout.errorBase + 50;
  if (!Tag("GRAPH INFO", false)) return Fail();
  std::vector<std::uint8_t> block(static_cast<std::size_t>(layout.graphInfoSize));
  if (!in.Read(block.data(), block.size())) return Fail();
  const std::uint8_t* b = block.data();
  // Writes 256 bytes with the terminator, so the target must have room for that many.
  auto text = [&](int at, char* to) {
    std::memcpy(to, b + at, 255);
    to[255] = '\0';
  };
  if (gRecallOptions[7]) text(904, gPlotTitleText.text);
  if (gRecallOptions[6]) text(1268, gPlotSubtitleText.text);
  if (gRecallOptions[5]) text(1632, gPlotCommentText.text);
  ApplyAxis(&gXAxes[0], b + 88);
  ApplyAxis(&gXAxes[1], b + 384);
  // Damaged legend or label records are not reported where they are: the read then fails at the
  // next tag. A record that came back whole is applied.
  int legendCount = Get32(b, layout.legendCountAt), labelCount = Get32(b, layout.labelCountAt);
  std::string labelText;
  TextItem item;
  // Legend records are read just to reach the labels behind them. A negative count reads none.
  for (int k = 0; k < legendCount; ++k)
    if (!TextItemRecord(layout.legendItemSize, &item, &labelText)) break;
  for (int k = 0; k < labelCount; ++k) {
    if (!TextItemRecord(layout.labelItemSize, &item, &labelText)) break;
    if (gRecallOptions[8] && !labelText.empty()) {
      // Points into labelText, which the next record overwrites, so the pointer is good only
      // during the call.
      item.text = labelText.data();
      AddSavedUserLabel(&item);
    }
  }
  error = layout.errorBase + 70;
  if (!Tag("PLOTS INFO", false)) return Fail();
  int plots = Get32(b, 32);
  if (plots < 0) plots = 0;
  // The count comes from the file and indexes gPlotTable below, so it is held within the table
  // first.
  if (plots > MAX_PLOTS) plots = MAX_PLOTS;
  std::uint8_t record[kPlotRecordSize];
  for (int i = 0; i < plots; ++i) {
    error = layout.errorBase + 72;
    if (!in.Read(record, static_cast<std::size_t>(layout.plotSize))) return Fail();
    const int kind = Get32(record, 0);
    if (kind >= 0 && kind <= PLOT_KIND_DIGITAL) gPlotTable[i].kind = kind;
    // Only the kind and the two axes are taken from a plot record; its other stored values are
    // passed over.
    ApplyAxis(&gPlotTable[i].yAxis, record + layout.yAxisAt);
    ApplyAxis(&gPlotTable[i].rightAxis, record + layout.rightAxisAt);
  }
  if (layout.trailer) {
    error = layout.errorBase + 80;
    if (!in.Skip(static_cast<std::size_t>(layout.trailer))) return Fail();
  }
  gPlotCount = plots;
  if (gRecallOptions[4]) {
    int* fields[7] = {&gPlotOptions.areaShape,    &gPlotOptions.gridMode,  &gPlotOptions.labelTraces,
                      &gPlotOptions.plottingMode, &gPlotOptions.direction, &gPlotOptions.traceInfo,
                      &gPlotOptions.runInfo};
    static constexpr int kLow[7] = {0, 0, 0, -1, 0, 0, 0}, kHigh[7] = {1, 2, 1, 1, 2, 1, 1};
    for (int k = 0; k < 7; ++k) {
      int v = Get32(b, 40 + 4 * k);
      // Tested one by one, so a gridMode of 3 leaves just that option as it was.
      if (v >= kLow[k] && v <= kHigh[k]) *fields[k] = v;
    }
    gTraceLabelsOn = gPlotOptions.labelTraces;
  }
  return 1;
}

int ReadBytes(const std::uint8_t* data, std::size_t size, int mode) {
  In in{data, size, 0};
  char header[64];
  if (!in.Read(header, sizeof header)) {
    ShowViewerInfo("Error number %d reading format file", 0);
    return 0;
  }
  if (std::memcmp(header, "*KelVANE", 8) != 0) {
    ShowViewerInfo("Saved format file is not compatible with this software version");
    ShowViewerInfo("Error number %d reading format file", 1);
    return 0;
  }
  int version;
  if (!in.Int(&version)) {
    ShowViewerInfo("Error number %d reading format file", 0);
    return 0;
  }
  if (version < 680) {
    ShowViewerInfo("The saved plot format file version is no longer supported.");
    return 1;
  }
  // 887 takes kOldest, 888 to 999 kOlder, 1000 and up kCurrent. There is no upper limit, so a
  // version above kVersion is parsed with the current layout.
  const Layout& layout = version <= 887 ? kOldest : version <= 999 ? kOlder : kCurrent;
  // Gets a copy of in that already stands behind the header and version, at byte 68.
  Reader reader{in, layout, mode};
  int r = reader.Run();
  if (r && gRecallOptions[1]) UpdateAxisUnitScales();
  return r;
}

}  // namespace

// Leaves comment, subtitle and title (5, 6 and 7) off, along with the entries from 12 up.
void ResetRecallOptions() {
  for (int& o : gRecallOptions) o = 0;
  for (int k : {0, 1, 2, 3, 4, 8, 9, 10, 11}) gRecallOptions[k] = 1;
}

int WritePlotFormatFile(const char* path, const char* description) {
  Out out;
  char version[32], header[64];
  GetViewerVersionNumber(version, sizeof version);
  std::snprintf(header, sizeof header, "*KelVANE %s", version);
  out.Field(header, 64);
  out.Int(kVersion);
  // Lands at 64 + 4 = 68, where ReadFormatSlotDescription picks it up without parsing the rest;
  // moving it would break the slot lists.
  out.Field(description, 256);
  out.Raw(gRecallOptions, sizeof gRecallOptions);
  out.Int(gDataSourceClass[0]);
  out.Int(gAnalysisState[0]);
  out.Int(gTraceCount);
  const DataVector* plotX = gTraceCount > 0 ? gTraceItems[0]->xVector : nullptr;
  out.Int(plotX ? 1 : 0);
  if (plotX) WriteVectorRecord(out, plotX);
  // The flag of the second vector, which Run expects ahead of the tag.
  out.Int(0);
  WriteTag(out, "SELWFMS");
  for (int i = 0; i < gTraceCount; ++i) {
    const TraceItem* t = gTraceItems[i];
    WriteTraceRecord(out, t);
    // A trace without a Y vector still gets 152 zero bytes and a zero length, since Run reads this
    // record without looking at the flag.
    if (t->yVector) WriteVectorRecord(out, t->yVector);
    else out.Zeros(152), out.Int(0);
    if (t->xVector) WriteVectorRecord(out, t->xVector);
    if (t->paramVector) WriteVectorRecord(out, t->paramVector);
    out.String(t->xName);
    out.String(t->paramName);
  }
  WriteTag(out, "GRAPH INFO");
  WriteGraphInfo(out);
  WriteTag(out, "PLOTS INFO");
  for (int i = 0; i < gPlotCount && i < MAX_PLOTS; ++i) {
    char r[kPlotRecordSize] = {};
    const PlotRecord& p = gPlotTable[i];
    Put32(r, 0, p.kind);
    const int head[12] = {p.gridMode, p.lastStyle, p.lastColor, p.lastThird, p.markersOn, p.traceCount,
                          p.rightTraceCount, p.firstRightTrace, p.left, p.top, p.right, p.bottom};
    // Fills bytes 4 to 51; 52 to 55 stay zero ahead of the axis at 56.
    for (int k = 0; k < 12; ++k) Put32(r, 4 + 4 * k, head[k]);
    CopyAxis(r + 56, p.yAxis);
    CopyAxis(r + 352, p.rightAxis);
    out.Raw(r, sizeof r);
  }
  // The new file is complete before it takes the old one's place.
  char scratch[4096] = "";
  std::FILE* f = OpenScratchBeside(path, scratch, sizeof scratch);  // new, under a unique name
  const std::string temporary = scratch;
  if (!f) {
    ShowViewerError(0, "Cannot open file to save format info");
    return 0;
  }
  bool ok = std::fwrite(out.bytes.data(), 1, out.bytes.size(), f) == out.bytes.size();
  // fclose writes out what is still buffered, so its result counts too. It stands first in the
  // expression so that the file is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    ShowViewerError(0, "Cannot open file to save format info");
    return 0;
  }
  return 1;
}

int ReadPlotFormatBytes(const std::uint8_t* data, std::size_t size, int mode) { return ReadBytes(data, size, mode); }

int ReadPlotFormatFile(const char* path, int mode) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    ShowViewerError(0, "Cannot open plot format file:\n%s", path);
    return 0;
  }
  // Set only after the open has succeeded, so the early return above has no cursor to restore.
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= kMaxFileSize) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  int r = 0;
  // The loop can overshoot the limit by one chunk, so the size is judged here; exactly 64 MiB is
  // still accepted.
  if (bytes.size() > kMaxFileSize) ShowViewerInfo("Error number %d reading format file", 0);
  else r = ReadBytes(bytes.data(), bytes.size(), mode);
  SetCursor(previous);
  return r;
}

int RecallPlotFormatFile(const char* path) { return ReadPlotFormatFile(path, 0); }
