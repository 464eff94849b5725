// #WRITEDATA: the statements parsed into a fixed table while a listing or script is read, and
// run after everything else: each statement's variables loaded as traces, analysis by analysis,
// and handed to the text and CSV trace writers.
#include "data/writedata.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/expressions.h"
#include "data/hooks.h"
#include "data/listing.h"
#include "data/names.h"
#include "data/openfile.h"
#include "data/texttables.h"
#include "platform/files.h"
#include "viewer/autoplot.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"
#include "viewer/traces.h"

using wv::CopyText;

WriteDataEntry gWriteDataEntries[MAX_WRITEDATA_ENTRIES];
int gWriteDataCount = 0;
// Counts the statements turned away by a full table; the warning appears for the first of them and
// not again until the table is cleared.
int gWriteDataOverflow = 0;
// The last FILE= name, which stays in force for later statements until ClearWriteDataEntries
// empties it.
char gWriteDataFileName[512] = "";

std::string FindBesideDataFile(const char* name, std::string* lookedFor) {
  std::string path(name ? name : "");
  for (char& c : path)
    if (c == '\\') c = '/';
  // The folder is put straight in front of the name, so gDataFolder must end with its separator.
  // Names starting with a slash are left as they are.
  if (!path.empty() && path[0] != '/' && gDataFolder[0]) path = std::string(gDataFolder) + path;
  // Given out before the search, so that a caller can create the file when none exists yet.
  if (lookedFor) *lookedFor = path;
  char found[1024];
  FindFileNoCase(path.c_str(), found, sizeof found);
  return found;
}

namespace {

// Tokens separated by blanks, commas and tabs, except inside brackets, braces, parentheses and
// quotes. Positions are kept so that the same token can be cut from the line as written.
struct Token {
  std::size_t start, length;
};

std::vector<Token> SplitStatement(const char* line) {
  std::vector<Token> tokens;
  int level = 0;
  std::size_t start = 0;
  bool inToken = false;
  const std::size_t n = std::strlen(line);
  // Runs one step past the text so that the terminator closes the last token, even inside an
  // unclosed bracket.
  for (std::size_t i = 0; i <= n; ++i) {
    const char c = line[i];
    // A stray closing bracket can take the level below zero, and blanks still separate there.
    const bool separator = c == '\0' || ((c == ' ' || c == ',' || c == '\t') && level <= 0);
    if (separator) {
      if (inToken) tokens.push_back(Token{start, i - start});
      inToken = false;
      continue;
    }
    if (!inToken) {
      inToken = true;
      start = i;
    }
    if (c == '(' || c == '[' || c == '{') ++level;
    else if (c == ')' || c == ']' || c == '}') --level;
    else if (c == '"') level += level > 0 ? -1 : 1;
  }
  return tokens;
}

// A relative name is taken beside the data file; an existing file is found in any letter case.
std::string ResolveTarget(const char* name) {
  std::string lookedFor;
  std::string found = FindBesideDataFile(name, &lookedFor);
  return found.empty() ? lookedFor : found;
}

bool SameFile(const std::string& a, const char* b) {
  char ra[PATH_MAX], rb[PATH_MAX];
  // Resolving both paths sees through links and relative parts. It fails when either file does not
  // exist, and then the texts are compared.
  if (realpath(a.c_str(), ra) && realpath(b, rb)) return std::strcmp(ra, rb) == 0;
  return a == b;
}

void ReportMissing(const WriteDataEntry& e) {
  for (int i = 0; i < e.variableCount; ++i) {
    const WriteDataVariable& v = e.variables[i];
    if (v.foundCount != 0) continue;
    if (v.selection.expression) ShowViewerInfo("#WRITEDATA: expression %s cannot be evaluated", v.selection.expression);
    else ShowViewerInfo("#WRITEDATA: variable %s not found", v.selection.name);
  }
}

bool ClassHoldsAnalysis(int dataClass, int analysis) {
  // The ranges are tested first, so callers may ask about a class that is not there or an analysis
  // of -1 and get false.
  if (dataClass >= gDataClassCount || analysis < 0 || analysis >= ANALYSIS_SLOTS) return false;
  for (DataVector* v = gDataClasses[dataClass].head; v; v = v->next)
    if (v->analysisType == analysis) return true;
  return false;
}

}  // namespace

void InitWriteDataEntry(WriteDataEntry* entry) {
  // The old expressions must be freed before the reset below, or their text would leak when an
  // entry is used again.
  for (WriteDataVariable& v : entry->variables) FreeVariableSelection(&v.selection);
  FreeVariableSelection(&entry->xSelection);
  entry->fileName[0] = '\0';
  // -1 stands for no analysis named; the run then tries 0 to 9 in turn.
  entry->analysis = -1;
  entry->newFile = entry->dataOnly = entry->csv = 0;
  entry->variableCount = 0;
  for (WriteDataVariable& v : entry->variables) {
    ResetVariableSelection(&v.selection);
    v.foundCount = 0;
    v.runSuffix = 0;
  }
  ResetVariableSelection(&entry->xSelection);
}

void ClearWriteDataEntries() {
  for (WriteDataEntry& e : gWriteDataEntries) InitWriteDataEntry(&e);
  gWriteDataCount = 0;
  gWriteDataOverflow = 0;
  gWriteDataFileName[0] = '\0';
}

// Takes the braces out of a token: "A={V(1)*2}" gives the name A and the text "A=V(1)*2",
// "{V(1)*2}" gives an empty name and "V(1)*2", and a token without a brace gives null. The name
// buffer needs 64 bytes. The result points to static text that the next call overwrites, so it has
// to be copied at once.
const char* SplitExpressionToken(const char* token, char* nameOut) {
  static std::string text;
  nameOut[0] = '\0';
  const char* open = std::strchr(token, '{');
  if (open == nullptr) return nullptr;
  const char* close = std::strrchr(token, '}');
  // Without a closing brace after the opening one, the expression runs to the end of the token.
  if (close == nullptr || close < open) close = token + std::strlen(token);
  std::string inner(open + 1, close);
  const char* equals = std::strchr(token, '=');
  // The "=" makes a name only when it stands directly before the brace.
  if (equals != nullptr && equals + 1 == open) {
    std::string name(token, equals);
    CopyText(nameOut, 64, name.c_str());
    text = name + "=" + inner;
  } else {
    text = inner;
  }
  return text.c_str();
}

// Handles a form written around an expression: "DB[{V(1)/V(2)}]" yields the expression V(1)/V(2)
// and a form parsed from the text in front. The selection's name is then rebuilt from the
// expression's result name and that form. A selection that ends up without an expression is left
// unchanged.
void ApplyAcExpressionForm(WriteDataVariable* variable) {
  VariableSelection& s = variable->selection;
  const char* open = std::strstr(s.name, "[{");
  const char* close = open ? std::strstr(open + 2, "}]") : nullptr;
  if (open && close) {
    std::string inner(open + 2, close);
    std::free(s.expression);
    s.expression = wv::DuplicateString(inner.c_str());
  }
  if (s.expression == nullptr) return;
  // What remains after a name and "=" before the bracket is the form prefix.
  const char* rest = s.name;
  const char* equals = std::strchr(s.name, '=');
  // An "=" behind the bracket belongs to the expression and does not end a name.
  if (equals && (!open || equals < open)) rest = equals + 1;
  const int form = ParseFormPrefix(rest);
  s.form = form >= 0 ? form : 2;
  char result[64] = "";
  MakeExpressionResultName(s.expression, result);
  // Without a result name, the form and expression are already set but both names stay as they
  // were.
  if (!result[0]) return;
  CopyText(s.baseName, sizeof s.baseName, result);
  char built[64] = "";
  if (MakeOutputVariableFormName(result, s.form, built) && built[0]) CopyText(s.name, sizeof s.name, built);
}

void ParseWriteDataDirective(const char* upperLine, const char* writtenLine) {
  if (gWriteDataCount >= MAX_WRITEDATA_ENTRIES) {
    if (gWriteDataOverflow++ == 0) ShowViewerWarning("Number of #WRITEDATA statements exceed limit");
    return;
  }
  // The entry is counted before it is parsed, so even a statement without variables keeps its
  // place, and the number in later messages is its position in the table.
  WriteDataEntry& e = gWriteDataEntries[gWriteDataCount++];
  InitWriteDataEntry(&e);
  // The written line gives quoted file names their case when it matches the upper-cased one.
  const bool haveWritten = writtenLine && std::strlen(writtenLine) == std::strlen(upperLine);
  const std::vector<Token> tokens = SplitStatement(upperLine);
  int count = 0;
  // Token 0 is the directive word itself.
  for (std::size_t n = 1; n < tokens.size(); ++n) {
    const std::string token(upperLine + tokens[n].start, tokens[n].length);
    const char* t = token.c_str();
    // An analysis name counts as first or second argument, and just once; a further one is taken
    // for a variable.
    if ((n == 1 || n == 2) && e.analysis < 0) {
      const int analysis = ParseAnalysisTypeName(t, 0);
      if (analysis >= 0) {
        e.analysis = analysis;
        continue;
      }
    }
    // NEW is a keyword among the first four arguments and a variable name after them, while
    // NEWFILE is recognised anywhere.
    if ((token == "NEW" && n <= 4) || token == "NEWFILE") {
      e.newFile = 1;
    } else if (token == "DATAONLY") {
      e.dataOnly = 1;
    } else if (token == "CSV") {
      e.csv = 1;
    } else if (!std::strncmp(t, "X=", 2)) {
      VariableSelection& x = e.xSelection;
      if (t[2] == '{') {
        // The expression ends at the first closing brace, or at the token's end if there is none;
        // the name keeps the text with its braces.
        std::string inner(t + 3);
        const std::size_t close = inner.find('}');
        if (close != std::string::npos) inner.resize(close);
        std::free(x.expression);
        x.expression = wv::DuplicateString(inner.c_str());
        CopyText(x.name, sizeof x.name, t + 2);
      } else {
        CopyText(x.name, sizeof x.name, t + 2);
      }
    } else if (!std::strncmp(t, "FILE=", 5)) {
      const std::string source = haveWritten ? std::string(writtenLine + tokens[n].start, tokens[n].length) : token;
      char name[512];
      if (ExtractQuotedText(source.c_str(), name, sizeof name) > 0) CopyText(gWriteDataFileName, sizeof gWriteDataFileName, name);
    } else {
      // The file name is taken over when a variable is met, so a FILE= behind the last variable
      // takes effect from the next statement on.
      CopyText(e.fileName, sizeof e.fileName, gWriteDataFileName);
      if (count >= MAX_WRITEDATA_VARIABLES) {
        ShowViewerWarning("Number of #WRITEDATA statement variables exceed limit");
        break;
      }
      WriteDataVariable& v = e.variables[count++];
      VariableSelection& s = v.selection;
      char name[64];
      const char* expression = SplitExpressionToken(t, name);
      if (expression != nullptr) {
        std::free(s.expression);
        s.expression = wv::DuplicateString(expression);
        // A form around an expression in brackets keeps the whole token as the name to be built.
        CopyText(s.name, sizeof s.name, name[0] && !std::strstr(t, "[{") ? name : t);
        if (e.analysis == ANALYSIS_AC) ApplyAcExpressionForm(&v);
      } else {
        char base[64];
        v.runSuffix = SplitRunSuffix(t, base);
        s.run = v.runSuffix;
        CopyText(s.name, sizeof s.name, v.runSuffix ? base : t);
      }
    }
  }
  e.variableCount = count;
  if (e.analysis == ANALYSIS_AC)
    for (int i = 0; i < count; ++i)
      if (!e.variables[i].selection.expression) ApplyAcExpressionForm(&e.variables[i]);
}

int LoadWriteDataVariables(int entryIndex) {
  if (entryIndex < 0 || entryIndex >= gWriteDataCount) return 0;
  WriteDataEntry& e = gWriteDataEntries[entryIndex];
  if (e.variableCount <= 0) return 0;
  const int analysis = gAnalysisState[0];
  // Class 0 is preferred and class 1 is used when class 0 holds nothing of this analysis.
  // gAnalysisState[0] must have been set by the caller.
  int dataClass = ClassHoldsAnalysis(0, analysis) ? 0 : ClassHoldsAnalysis(1, analysis) ? 1 : -1;
  if (dataClass < 0) return 0;
  // Loading works on copies, so the parsed statement stays unchanged for its next analysis;
  // foundCount alone is carried back.
  VariableSelection copies[MAX_WRITEDATA_VARIABLES];
  for (int i = 0; i < e.variableCount; ++i) {
    ResetVariableSelection(&copies[i]);
    CopyVariableSelection(&copies[i], &e.variables[i].selection);
    copies[i].matchCount = e.variables[i].foundCount > 0 ? 1 : 0;
  }
  // Released before the copy so that its expression does not leak; RunWriteDataDirectives holds
  // the user's selection meanwhile.
  FreeVariableSelection(&gXVariableSelection);
  CopyVariableSelection(&gXVariableSelection, &e.xSelection);
  const int before = gTraceCount;
  LoadPlotVariables(copies, e.variableCount, dataClass);
  bool all = true;
  for (int i = 0; i < e.variableCount; ++i) all = all && copies[i].matchCount != 0;
  // When class 0 leaves a variable unmatched, the same copies are tried again in class 1, which
  // then becomes the source class.
  if (dataClass == 0 && !all && ClassHoldsAnalysis(1, analysis)) {
    LoadPlotVariables(copies, e.variableCount, 1);
    dataClass = 1;
  }
  gDataSourceClass[0] = dataClass;
  for (int i = 0; i < e.variableCount; ++i) {
    if (copies[i].matchCount != 0) ++e.variables[i].foundCount;
    FreeVariableSelection(&copies[i]);
  }
  return gTraceCount - before;
}

int WriteDataEntryToFile(const WriteDataEntry* entry) {
  std::string path;
  char header[600];
  // A statement without a file name has its output added to the data file itself, under a short
  // heading.
  if (entry->fileName[0]) {
    path = ResolveTarget(entry->fileName);
    if (gListingInfo.titleLine[0]) CopyText(header, sizeof header, gListingInfo.titleLine);
    else std::snprintf(header, sizeof header, "KELVANE #WRITEDATA data source file: %s", gDataFileName);
  } else {
    path = gDataFileName;
    CopyText(header, sizeof header, "\nKELVANE #WRITEDATA:");
  }
  // The data file itself is only ever appended to: a new file or a CSV file in its place would
  // destroy the listing.
  if ((entry->newFile || entry->csv) && SameFile(path, gDataFileName)) {
    ShowViewerInfo("#WRITEDATA: the data file %s is not overwritten", gDataFileName);
    return 0;
  }
  // CSV output takes neither the header nor the dataOnly and newFile settings.
  if (entry->csv) return WriteTracesAsCsv(path.c_str());
  return WriteTracesAsText(path.c_str(), header, "", "", "", entry->dataOnly ? 1 : 0, entry->newFile);
}

void RunWriteDataDirectives() {
  if (gWriteDataCount <= 0) return;
  UpdateStatusText("Writing data variables to file...");
  const int savedAnalysis = gAnalysisState[0], savedClass = gDataSourceClass[0];
  VariableSelection savedX;
  // The local must be reset before the copy, which expects a valid selection. The copy is needed
  // because loading replaces the global one for each statement.
  ResetVariableSelection(&savedX);
  CopyVariableSelection(&savedX, &gXVariableSelection);
  int total = 0;
  for (int k = 0; k < gWriteDataCount; ++k) {
    WriteDataEntry& e = gWriteDataEntries[k];
    if (e.variableCount <= 0) continue;
    for (int i = 0; i < e.variableCount; ++i) e.variables[i].foundCount = 0;
    total = 0;
    // A named analysis makes this a single pass; without one, all ten from 0 to 9 are tried.
    const int first = e.analysis >= 0 ? e.analysis : 0, last = e.analysis >= 0 ? e.analysis : 9;
    bool written = false;
    for (int a = first; a <= last; ++a) {
      // Each analysis is written on its own: the traces of the one before are not written again.
      ClearTraceList();
      gAnalysisState[0] = a;
      if (LoadWriteDataVariables(k) <= 0) continue;
      // Later analyses of one statement are added to the file its first analysis made.
      const int newFile = e.newFile;
      if (written) e.newFile = 0;
      const int n = WriteDataEntryToFile(&e);
      // Put back so that the entry still holds what was parsed if the directives are run again.
      e.newFile = newFile;
      total += n;
      written = written || n > 0;
    }
    // An analysis that loads no trace adds nothing, so 0 means that no analysis of this statement
    // wrote anything.
    if (total == 0) ShowViewerInfo("No matching data found for #WRITEDATA statement %d", k + 1);
    else if (total < e.variableCount) ReportMissing(e);
  }
  // The traces of the last analysis are removed before the saved analysis, class and x selection
  // return.
  ClearTraceList();
  gAnalysisState[0] = savedAnalysis;
  gDataSourceClass[0] = savedClass;
  FreeVariableSelection(&gXVariableSelection);
  gXVariableSelection = savedX;  // takes over the saved copy's expression
  UpdateStatusText("#WRITEDATA %d variables written", total);
}
