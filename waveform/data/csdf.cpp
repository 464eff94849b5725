/*
 * Reads a CSDF file line by line, with the '#' markers H, N, C and ';' switching between header,
 * node names, values and end of block. Values gather in CsdfHeader's record, which is written to a
 * scratch file when the next 'C' or ';' marker arrives. At ';' BuildVectors turns the scratch rows
 * into stored vectors and resets the block's state, so one file can hold several blocks. NODES and
 * COMPLEXVALUES must come before the values, because they fix the width of a record.
 */
#include "data/csdf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

// Holds both the texts of the whole file and the state of the current block; ResetBlock clears
// just the latter. The character arrays have no initial value, so InitReader has to run before
// they are read.
struct CsdfHeader {
  char source[64], version[64], title[256], subtitle[256], serialNo[64], time[64], date[64];
  char analysis[64], format[256];
  double temperature = 27;
  // Counts from the initial 27: a file with 85 and then 25 has two changes, one that repeats 27
  // has none.
  int temperatureChanges = 0;
  int complex = 0;
  char sweepMode[64], sweepVar[64];
  double xBegin = 0, xEnd = 0;
  int nodes = 0;
  std::vector<std::string> names;  // NODES entries once allocated
  int namesUsed = 0;
  bool namesAllocated = false;
  bool lastNameEndedBlock = false;  // the previous name token ended with ';'
  int analysisType = 0;
  long long records = 0;
  // The next place in the record: 0 for X, 1 to nodes for the node values, nodes + 1 once the
  // record is full.
  int valueIndex = 0;
  // Set after X, when the next piece must be the number of values and not a value.
  bool countExpected = false;
  std::vector<double> record;  // X, then per node the value (a re, im pair when complex)
  // Also freezes nodes and complex, since the record has been sized from them.
  bool scratchReady = false;
  int blocks = 0;
};

void ClearText(char* s) { s[0] = '\0'; }

// Source, titles, date, temperature and the block count stay, as they apply across blocks.
void ResetBlock(CsdfHeader* h) {
  ClearText(h->analysis);
  ClearText(h->format);
  h->complex = 0;
  ClearText(h->sweepMode);
  ClearText(h->sweepVar);
  h->xBegin = h->xEnd = 0;
  h->nodes = 0;
  h->names.clear();
  h->namesUsed = 0;
  h->namesAllocated = false;
  h->lastNameEndedBlock = false;
  h->analysisType = 0;
  h->records = 0;
  h->valueIndex = 0;
  h->countExpected = false;
  h->record.clear();
  h->scratchReady = false;
}

void InitReader(CsdfHeader* h) {
  for (char* s : {h->source, h->version, h->title, h->subtitle, h->serialNo, h->time, h->date}) ClearText(s);
  h->temperature = 27;
  h->temperatureChanges = 0;
  h->blocks = 0;
  ResetBlock(h);
}

// Tokens separated by blanks; a single quote opens or closes a stretch in which blanks belong
// to the token. The quotes stay in the token; at most 255 characters are kept.
std::vector<std::string> QuotedTokens(const char* line) {
  std::vector<std::string> tokens;
  const char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string t;
    bool quoted = false;
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
      if (*p == '\'') quoted = !quoted;
      // Characters past the limit are dropped, yet the scan goes on, so the quotes still pair up
      // and the next token starts in the right place.
      if (t.size() < 255) t += *p;
    }
    tokens.push_back(t);
  }
  return tokens;
}

// Tokens separated by blanks or '/', at most 255 characters each.
std::vector<std::string> PlainTokens(const char* line) {
  std::vector<std::string> tokens;
  const char* p = line;
  for (;;) {
    p += std::strspn(p, " \t/");
    if (!*p) break;
    std::size_t n = std::strcspn(p, " \t/");
    tokens.emplace_back(p, n > 255 ? 255 : n);
    p += n;
  }
  return tokens;
}

// The token up to the first separator outside quotes, quotes dropped, at most size-1
// characters; *rest gets what follows the separator.
std::string SplitToken(const std::string& token, char separator, std::size_t size, std::string* rest) {
  std::string out;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < token.size(); ++i) {
    char c = token[i];
    if (c == '\'') {
      quoted = !quoted;
      continue;
    }
    if (c == separator && !quoted) break;
    if (out.size() + 1 < size) out += c;
  }
  if (rest) *rest = i < token.size() ? token.substr(i + 1) : std::string();
  return out;
}

// Changes the text to upper case in place, then takes the first table word found anywhere in it:
// "ac sweep" gives 3. Text without a known word gives 0.
int AnalysisFromText(char* text) {
  UpperCase(text);
  const struct { const char* word; int type; } kinds[] = {{"DC", 1}, {"TRANSIENT", 2}, {"AC", 3}, {"NOISE", 4},
                                                          {"DISTORTION", 5}, {"POLE-ZERO", 6}};
  for (const auto& k : kinds)
    if (std::strstr(text, k.word)) return k.type;
  return 0;
}

// A leading number is enough: "1.5V" gives 1.5. Only a piece without one, or an empty piece,
// fails.
bool ParseNumber(const std::string& piece, double* value) {
  if (piece.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(piece.c_str(), &end);
  return end != piece.c_str();
}

void ParseHeader(CsdfHeader* h, const std::vector<std::string>& tokens, std::size_t first) {
  for (std::size_t i = first; i < tokens.size(); ++i) {
    std::string rest;
    std::string keyword = SplitToken(tokens[i], '=', 64, &rest);
    // The token contains no '\0', so this call splits nothing; it serves to drop the quotes and
    // limit the length. For TITLE='a=b' the first call gives TITLE and this one a=b.
    std::string value = SplitToken(rest, '\0', 256, nullptr);
    bool wide = keyword == "TITLE" || keyword == "SUBTITLE" || keyword == "FORMAT";
    if (!wide && value.size() > 63) value.resize(63);
    const struct { const char* keyword; char* field; std::size_t size; } texts[] = {
        {"SOURCE", h->source, sizeof h->source},       {"VERSION", h->version, sizeof h->version},
        {"TITLE", h->title, sizeof h->title},          {"SUBTITLE", h->subtitle, sizeof h->subtitle},
        {"SERIALNO", h->serialNo, sizeof h->serialNo}, {"TIME", h->time, sizeof h->time},
        {"DATE", h->date, sizeof h->date},             {"SWEEPMODE", h->sweepMode, sizeof h->sweepMode},
        {"SWEEPVAR", h->sweepVar, sizeof h->sweepVar}, {"FORMAT", h->format, sizeof h->format}};
    bool matched = false;
    for (const auto& t : texts) {
      if (keyword == t.keyword) {
        CopyText(t.field, t.size, value.c_str());
        matched = true;
      }
    }
    if (matched) continue;
    if (keyword == "TEMPERATURE") {
      double t = std::strtod(value.c_str(), nullptr);
      if (t != h->temperature) ++h->temperatureChanges;
      h->temperature = t;
    } else if (keyword == "ANALYSIS") {
      CopyText(h->analysis, sizeof h->analysis, value.c_str());
      h->analysisType = AnalysisFromText(h->analysis);
    } else if (keyword == "XBEGIN") {
      h->xBegin = std::strtod(value.c_str(), nullptr);
    } else if (keyword == "XEND") {
      h->xEnd = std::strtod(value.c_str(), nullptr);
    } else if (keyword == "NODES") {
      // The name table and the record are sized once per block: a later header line cannot
      // resize them, so names beyond the first count are refused as too many.
      long n = std::strtol(value.c_str(), nullptr, 10);
      // A count out of range becomes 0, which AllocateNames and CreateScratch then refuse.
      if (!h->namesAllocated && !h->scratchReady) h->nodes = n < 0 || n > MAX_CSDF_NODES ? 0 : static_cast<int>(n);
    } else if (keyword == "COMPLEXVALUES") {
      if (!h->scratchReady) h->complex = value == "YES" ? 1 : 0;
    }
  }
}

bool AllocateNames(CsdfHeader* h) {
  if (h->nodes == 0) {
    ShowViewerInfo("CSDF file data block contains no nodes");
    return false;
  }
  h->names.assign(static_cast<std::size_t>(h->nodes), std::string());
  h->namesUsed = 0;
  h->namesAllocated = true;
  return true;
}

bool ParseNames(CsdfHeader* h, const std::vector<std::string>& tokens, std::size_t first) {
  if (h->namesUsed > h->nodes) return false;
  for (std::size_t i = first; i < tokens.size(); ++i) {
    // The token after one that ends with ';' is passed over, even if it stands on the next line:
    // from "a; b c" the names a and c are kept.
    bool skip = h->lastNameEndedBlock;
    h->lastNameEndedBlock = !tokens[i].empty() && tokens[i].back() == ';';
    if (skip) continue;
    std::string name = SplitToken(tokens[i], ';', 64, nullptr);
    if (h->namesUsed >= h->nodes || static_cast<std::size_t>(h->namesUsed) >= h->names.size()) {
      ShowViewerInfo("CSDF file too many node names");
      return false;
    }
    h->names[static_cast<std::size_t>(h->namesUsed++)] = name;
  }
  return true;
}

// X plus one column per node, or two when complex: 3 nodes make 4 or 7 columns.
int RecordWidth(const CsdfHeader& h) { return 1 + h.nodes * (h.complex ? 2 : 1); }

// Runs at a block's first value line, when nodes and complex must be final.
bool CreateScratch(CsdfHeader* h) {
  if (h->nodes <= 0) {
    ShowViewerInfo("CSDF file data block contains no nodes");
    return false;
  }
  if (!CreateScratchFile(0)) {
    ShowViewerError(0, "Cannot create temporary CSDF data file");
    return false;
  }
  h->record.assign(static_cast<std::size_t>(RecordWidth(*h)), 0.0);
  h->scratchReady = true;
  return true;
}

bool ParseValues(CsdfHeader* h, const std::vector<std::string>& tokens, std::size_t first) {
  std::vector<std::string> pieces;
  for (std::size_t i = first; i < tokens.size(); ++i) {
    // What follows a colon is cut off, and a piece that begins with one disappears.
    std::string piece = tokens[i].substr(0, tokens[i].find(':'));
    if (piece.size() > 31) piece.resize(31);
    if (!piece.empty()) pieces.push_back(piece);
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (h->valueIndex > h->nodes) {
      ShowViewerInfo("CSDF file too many values");
      return false;
    }
    if (h->countExpected) {
      h->countExpected = false;
      if (std::strtol(pieces[i].c_str(), nullptr, 10) != h->nodes) {
        ShowViewerInfo("CSDF file number of values and nodes mismatch");
        return false;
      }
      continue;
    }
    if (h->valueIndex == 0 || !h->complex) {
      double v;
      if (!ParseNumber(pieces[i], &v)) {
        ShowViewerInfo("CSDF file invalid real number field");
        return false;
      }
      std::size_t at = h->valueIndex == 0 ? 0 : static_cast<std::size_t>(h->valueIndex);
      h->record[at] = v;
      if (h->valueIndex == 0) h->countExpected = true;
    } else {
      double re, im;
      // Both parts must be on the same line, as the pieces come from one line only.
      if (i + 1 >= pieces.size() || !ParseNumber(pieces[i], &re) || !ParseNumber(pieces[i + 1], &im)) {
        ShowViewerInfo("CSDF file invalid complex number field");
        return false;
      }
      // Node values are numbered from 1, so the second node's pair goes to columns 3 and 4.
      std::size_t at = static_cast<std::size_t>(1 + 2 * (h->valueIndex - 1));
      h->record[at] = re;
      h->record[at + 1] = im;
      // Steps over the imaginary part, which has just been used.
      ++i;
    }
    ++h->valueIndex;
  }
  return true;
}

// Writes the record gathered so far. A record must hold the X value and one value per node: a
// shorter one would shift every later column of the block.
bool WriteRecord(CsdfHeader* h) {
  // Nothing has been gathered at a block's first 'C' marker or in a block without values, and that
  // is no error.
  if (h->valueIndex == 0) return true;
  if (h->valueIndex != h->nodes + 1 || h->countExpected) {
    ShowViewerInfo("CSDF file number of values and nodes mismatch");
    return false;
  }
  // The record count becomes an int point count in BuildVectors, which sets this limit.
  if (h->records == 0x7fffffffLL || WriteDoubles(h->record.data(), h->record.size(), gScratchFiles[0]) != h->record.size()) {
    ShowViewerError(0, "Cannot create temporary CSDF data file");
    return false;
  }
  ++h->records;
  h->valueIndex = 0;
  return true;
}

// Returns the vectors made, -1 on failure.
int BuildVectors(CsdfHeader* h, int setListingInfo) {
  int made = 0;
  if (h->records > 0 && h->scratchReady) {
    // Each spec is a first column and a width. Their order sets the sink positions, X at 0 and
    // node i at i + 1.
    std::vector<ColumnSpec> specs{{0, 1}};
    for (int i = 0; i < h->nodes; ++i) specs.push_back(h->complex ? ColumnSpec{1 + 2 * i, 2} : ColumnSpec{1 + i, 1});
    ColumnSink sink;
    if (!StoreScratchRows(gScratchFiles[0], RecordWidth(*h), h->records, 0, specs, &sink)) return -1;
    int points = static_cast<int>(h->records);
    int type = h->analysisType;
    // X is added first because the node vectors refer to it.
    DataVector* x = AddStoredDataVector(sink.Position(0), points, h->sweepVar, 0, type,
                                        ClassifyVariableName(type, h->sweepVar), 0, nullptr);
    if (!x) return -1;
    ++made;
    for (int i = 0; i < h->nodes; ++i) {
      // A block that had no name section gives its vectors empty names.
      const char* name = h->names.empty() ? "" : h->names[static_cast<std::size_t>(i)].c_str();
      if (!AddStoredDataVector(sink.Position(i + 1), points, name, 0, type, ClassifyVariableName(type, name), h->complex, x))
        return -1;
      ++made;
    }
  }
  DeleteScratchFile(0);
  if (setListingInfo) {
    // The texts come from the first block alone; later blocks leave them as they are.
    if (h->blocks == 0) {
      CopyText(gListingInfo.versionText, 32, h->source);
      CopyText(gListingInfo.titleLine, 128, h->title);
      CopyText(gListingInfo.commentLine, 128, h->subtitle);
      CopyText(gListingInfo.dateText, 16, h->date);
      CopyText(gListingInfo.timeText, 16, h->time);
    }
    // One text cannot stand for several temperatures, so it is emptied after a second change.
    if (h->temperatureChanges > 1) {
      gListingInfo.temperatureText[0] = '\0';
    } else if (h->temperature != 27) {
      char text[40];
      std::snprintf(text, sizeof text, "Temp=%g", h->temperature);
      CopyText(gListingInfo.temperatureText, sizeof gListingInfo.temperatureText, text);
    }
  }
  // Clears scratchReady and namesAllocated too, so the next block sets up its own names and
  // scratch file.
  ResetBlock(h);
  ++h->blocks;
  return made;
}

}  // namespace

// Returns the number of vectors made, X vectors included. After an error it stops reading, but the
// vectors of the blocks finished before still count.
int ReadCsdfFile(const char* fileName, int setListingInfo) {
  std::FILE* f = std::fopen(fileName, "r");
  if (!f) {
    ShowViewerError(0, "Cannot open CSDF data file:\n%s", fileName);
    return 0;
  }
  CsdfHeader h;
  InitReader(&h);
  ShowStatusText("Reading CSDF data file...");
  int total = 0;
  char section = 0;
  char line[513];
  for (;;) {
    int length = ReadTextLine(f, line, sizeof line);
    if (length < 0) break;
    if (length == 0) continue;
    std::size_t first = 0;
    // The test of line[1] is needed because strchr also finds the terminating zero, so a lone '#'
    // would pass as a marker.
    if (line[0] == '#' && std::strchr("HNUC;", line[1]) && line[1]) {
      section = line[1];
      // A record's end is known only from the next marker, so the finished record is written here,
      // before new values arrive or the block is built.
      if (section == 'C' || section == ';') {
        if (!WriteRecord(&h)) {
          ShowViewerInfo("Error: reading CSDF file");
          break;
        }
      }
      if (section == ';') {
        int made = BuildVectors(&h, setListingInfo);
        if (made < 0) {
          ShowViewerInfo("Error: reading CSDF file");
          break;
        }
        total += made;
        continue;
      }
      // The marker stands alone and there is nothing to parse. Lines without a marker continue the
      // current section; before the first marker and after ';' they are ignored.
      if (length <= 3) continue;
      // Skips the marker, which is the first token of the line.
      first = 1;
    }
    bool ok = true;
    if (section == 'H') {
      ParseHeader(&h, QuotedTokens(line), first);
    } else if (section == 'N') {
      ok = (h.namesAllocated || AllocateNames(&h)) && ParseNames(&h, QuotedTokens(line), first);
    } else if (section == 'C') {
      ok = (h.scratchReady || CreateScratch(&h)) && ParseValues(&h, PlainTokens(line), first);
    }
    if (!ok) {
      ShowViewerInfo("Error: reading CSDF file");
      break;
    }
  }
  std::fclose(f);
  DeleteScratchFile(0);
  EndStatusText();
  return total;
}
