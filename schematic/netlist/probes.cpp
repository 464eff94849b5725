// Probe variables of directive texts and expressions.
#include "netlist/probes.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/strings.h"
#include "editing/objects.h"
#include "editing/textlines.h"
#include "netlist/blocks.h"
#include "netlist/setup.h"
#include "probe/outputnames.h"

// Finds the output variables, such as V(1) or IC(Q1), that #AUTOPLOT and #CALC texts use and
// writes them as .PROBE lines. WriteAutoplotProbeLines walks the page's texts and hands candidates
// to WriteDirectiveProbeLine, which has CollectDirectiveProbeVariables split the line into tokens
// and run braced expressions through the scanner. gProbeVariables holds the names of one directive
// and is refilled for the next, while gProbedNames lasts for the whole walk, so a variable is not
// written again for a later directive. The scanner keeps its place in gScan, so
// StartExpressionScan has to come first and expressions cannot be scanned side by side.
char gProbeVariables[MAX_PROBE_VARIABLES][PROBE_NAME_SIZE];
int gProbeVariableCount = 0;

namespace {

// Names are kept in capitals, so v(out) and V(OUT) count as one.
std::vector<std::string> gProbedNames;

// prefix must be in capitals, since only text is folded. A text shorter than prefix fails at its
// terminator, so nothing past it is read.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; text++, prefix++)
    if (std::toupper(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// 1 when the name was probed already on this page; otherwise it is remembered and 0.
int RecordProbedName(const std::string& name) {
  const std::string key = Upper(name);
  for (const auto& known : gProbedNames)
    if (known == key) return 1;
  gProbedNames.push_back(key);
  return 0;
}

// Returns 1 for a name stored, 0 for one probed before and -1 when the table of 64 is full.
int AddOneProbeVariable(const std::string& name) {
  if (RecordProbedName(name)) return 0;
  if (gProbeVariableCount >= MAX_PROBE_VARIABLES) return -1;
  CopyText(gProbeVariables[gProbeVariableCount++], name.c_str(), PROBE_NAME_SIZE);
  return 1;
}

// A differential voltage V(a,b) probes V(a) and V(b), except V(a,0), which is one name.
int AddProbeVariable(const std::string& name) {
  // V(1,2) has its comma at index 3: the part before it becomes V(1), and the rest becomes V(2).
  // For V(3,0) the second part is V(0), so the whole name is kept.
  const size_t comma = name.find(',');
  if (name.size() > 2 && StartsWithNoCase(name.c_str(), "V(") && comma != std::string::npos && name.back() == ')') {
    const std::string first = name.substr(0, comma) + ")";
    const std::string second = "V(" + name.substr(comma + 1);
    if (second != "V(0)") {
      int added = 0;
      for (const auto& part : {first, second}) {
        const int r = AddOneProbeVariable(part);
        if (r < 0) return -1;
        added += r;
      }
      return added;
    }
  }
  return AddOneProbeVariable(name);
}

struct ExpressionScan {
  std::string text;
  size_t position = 0;
} gScan;

// The search stops at the first name that matches, even without a bracket after it, so a longer
// name has to stand before its own beginning. With COS ahead of COSH, the text COSH( would match
// COS, meet H instead of the bracket and not be taken as a function.
constexpr const char* kScanFunctions[] = {"ABS", "ACOS", "ASIN", "ATAN", "COSH", "COS", "EXP", "LOG10", "LOG", "POW10",
                                          "ROUND", "SINH", "SIN", "SQRT", "SQR", "TANH", "TAN", "TRUNC", "DIFF", "S",
                                          "AVG", "RMS", "DB", "M", "P", "R", "IMG", "JCMPLX", "URAMP"};

}  // namespace

int ExtractBracedExpression(const char* text, char* out, size_t size) {
  if (out && size) out[0] = 0;
  if (!text || !out || size == 0) return 0;
  const char* open = std::strchr(text, '{');
  if (!open) return 0;
  std::string inner = open + 1;
  const size_t close = inner.find('}');
  if (close != std::string::npos) inner.resize(close);
  CopyText(out, inner.c_str(), size);
  return out[0] ? 1 : 0;
}

int IsProbeOutputVariable(const char* text) {
  if (!text) return 0;
  const size_t n = std::strlen(text);
  // The closing bracket is required: V(1)+2 begins like a variable but is an expression.
  if (n == 0 || text[n - 1] != ')') return 0;
  for (const char* p : {"V(", "I(", "D(", "B(", "H("})
    if (StartsWithNoCase(text, p)) return 1;
  for (const char* p : {"I1(", "I2(", "I3(", "I4(", "IC(", "IB(", "IE(", "ID(", "IG(", "IS("})
    if (StartsWithNoCase(text, p)) return 2;
  return 0;
}

int ProbeVariableOfToken(const char* token, char* out) {
  if (out) out[0] = 0;
  if (!token || !out) return 0;
  if (IsProbeOutputVariable(token)) {
    CopyText(out, token, 64);
    return 1;
  }
  char base[64];
  // A token that is no variable itself may still wrap one. The name found in base is then probed,
  // without anything from an '@' on.
  if (ParseOutputFunctionName(token, base) > 0 && std::strcmp(base, token) != 0 && IsProbeOutputVariable(base)) {
    char* at = std::strchr(base, '@');
    if (at) *at = 0;
    CopyText(out, base, 64);
    return 1;
  }
  return 0;
}

void StartExpressionScan(const char* expression) {
  gScan.text = Upper(expression ? expression : "");
  gScan.position = 0;
}

// Every path that does not return -1 moves the position by at least one character, which is what
// lets NextExpressionVariable loop until the end.
int ScanProbeExpressionToken(char* out) {
  if (out) out[0] = 0;
  const std::string& t = gScan.text;
  size_t& p = gScan.position;
  while (p < t.size() && t[p] == ' ') p++;
  if (p >= t.size()) return -1;
  const unsigned char c = static_cast<unsigned char>(t[p]);
  if (std::isdigit(c) || c == '.') {
    const size_t start = p;
    bool point = false;
    while (p < t.size() && (std::isdigit(static_cast<unsigned char>(t[p])) || (t[p] == '.' && !point))) {
      if (t[p] == '.') point = true;
      p++;
    }
    if (p - start == 1 && t[start] == '.') return 0;
    // An exponent is taken only when a digit follows: 1E-3 is consumed whole, while in 2E+V(1) the
    // E is skipped as a suffix letter and the scan goes on at the plus sign.
    if (p < t.size() && (t[p] == 'E' || t[p] == 'e')) {
      size_t q = p + 1;
      if (q < t.size() && (t[q] == '+' || t[q] == '-')) q++;
      size_t digits = 0;
      while (q < t.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(t[q]))) q++, digits++;
      if (digits > 0) p = q;
    }
    while (p < t.size() && std::isalpha(static_cast<unsigned char>(t[p]))) p++;
    return 0;
  }
  for (const char* name : kScanFunctions) {
    const size_t n = std::strlen(name);
    if (t.size() - p >= n + 2 && t.compare(p, n, name) == 0) {
      if (t[p + n] == '(') {
        // Only the name is skipped, so the arguments become tokens of their own: DB(V(1)) gives
        // DB, the bracket and then V(1).
        p += n;
        return 0;
      }
      break;
    }
  }
  if (std::isalpha(c)) {
    std::string word;
    int depth = 0;
    // Operators end the word even inside brackets, but a comma does not, so V(1,2) stays whole for
    // AddProbeVariable to split. A closing bracket with no opening one in the word belongs to an
    // enclosing call and ends the word.
    while (p < t.size() && word.size() < 64) {
      const char d = t[p];
      if (d == ' ' || d == '*' || d == '+' || d == '-' || d == '/' || d == '^') break;
      if (d == ')') {
        if (depth == 0) break;
        depth--;
      }
      if (d == '(') depth++;
      word += d;
      p++;
    }
    char variable[64];
    if (ProbeVariableOfToken(word.c_str(), variable)) {
      if (out) CopyText(out, variable, PROBE_NAME_SIZE);
      return 1;
    }
    return 0;
  }
  p++;
  return 0;
}

int NextExpressionVariable(char* out) {
  for (;;) {
    const int r = ScanProbeExpressionToken(out);
    if (r == 1) return 1;
    if (r == -1) return 0;
  }
}

// Works on a copy of at most 1024 characters. A result of 0 can also mean that earlier directives
// already probed all the variables of this one.
int CollectDirectiveProbeVariables(const char* line) {
  gProbeVariableCount = 0;
  std::string text = Upper(std::string(line ? line : "").substr(0, 1024));
  std::vector<std::string> tokens;
  std::string token;
  int level = 0;
  auto finish = [&]() {
    while (!token.empty() && token.back() == ' ') token.pop_back();
    if (!token.empty()) tokens.push_back(token);
    token.clear();
  };
  for (char c : text) {
    const bool separator = c == ' ' || c == ',' || c == '\t';
    // Separators split only outside brackets: #CALC X {V(1) + V(2)} gives three tokens, the last
    // one with its blanks.
    if (separator && level == 0) {
      finish();
      continue;
    }
    if (c == '(' || c == '[' || c == '{' || c == '\'') {
      level++;
    } else if (c == ')' || c == ']' || c == '}') {
      if (level > 0) level--;
    } else if (c == '"') {
      level = level == 0 ? 1 : level - 1;
    }
    if (level < 0) level = 0;
    if (token.size() < 512) token += c;
  }
  finish();
  // Token 0 is the directive word itself.
  for (size_t i = 1; i < tokens.size(); i++) {
    const std::string& t = tokens[i];
    // A token has at most 512 characters, so its expression fits.
    char expression[1100];
    if (t.find('{') != std::string::npos && ExtractBracedExpression(t.c_str(), expression, sizeof expression)) {
      StartExpressionScan(expression);
      char variable[PROBE_NAME_SIZE];
      while (NextExpressionVariable(variable)) AddProbeVariable(variable);
      continue;
    }
    char variable[64];
    if (IsProbeOutputVariable(t.c_str())) {
      // A negative result means that the table is full, so the remaining tokens are not looked at.
      if (AddProbeVariable(t.substr(0, PROBE_NAME_SIZE - 1)) < 0) break;
    } else if (ProbeVariableOfToken(t.c_str(), variable)) {
      if (AddProbeVariable(variable) < 0) break;
    }
  }
  return gProbeVariableCount;
}

void WriteDirectiveProbeLine(FILE* stream, const char* line) {
  if (!stream || !line) return;
  while (*line == ' ') line++;
  if (!StartsWithNoCase(line, "#AUTOPLOT") && !StartsWithNoCase(line, "#CALC")) return;
  if (CollectDirectiveProbeVariables(line) == 0) return;
  std::string out = ".PROBE";
  bool pending = false;
  for (int i = 0; i < gProbeVariableCount; i++) {
    out += " ";
    out += gProbeVariables[i];
    pending = true;
    // The line ends after the name that takes it past 256 characters, and the next starts with its
    // own .PROBE. pending keeps a bare .PROBE from being written when the names end right there.
    if (out.size() > 256) {
      fprintf(stream, "%s\n", out.c_str());
      out = ".PROBE";
      pending = false;
    }
  }
  if (pending) fprintf(stream, "%s\n", out.c_str());
}

void WriteAutoplotProbeLines(FILE* stream) {
  if (!stream || gSaveSetup.MODE != 2) return;
  // Names left from an earlier walk would suppress variables that this page needs.
  gProbedNames.clear();
  gCurrentBlock = gBlockList;
  std::string line(TEXT_LINE_SIZE, '\0');
  for (TextObject* t = gTextList.head; t; t = t->next) {
    if (t->netlistOption > 1 || t->netlistOption < 0 || t->owner != gBlockList || t->disabled) continue;
    if (!t->box) {
      const int c = t->text[0] ? ClassifyRozadAine(t->text) : 0;
      // Option 1 also admits a text classed 0; WriteDirectiveProbeLine still drops whatever does
      // not begin with one of the two directives.
      if (c == 1 || (t->netlistOption == 1 && c == 0)) WriteDirectiveProbeLine(stream, t->text);
      continue;
    }
    if (ClassifyTextObjectLines(t) != 1 || !t->boxText || !t->boxText[0]) continue;
    fputc('\n', stream);
    // A second argument of 0 starts the walk through the box's lines and 1 moves on. A negative
    // result ends it, and count bounds it.
    int n = NextTextObjectLine(t, 0, line.data(), line.size());
    for (int count = 0; n >= 0 && count < MAX_TEXT_BOX_LINES; count++) {
      // The probe line's own walk is over before the next line is taken.
      const std::string current = line.c_str();
      if (ClassifyRozadAine(current.c_str()) != 0) WriteDirectiveProbeLine(stream, current.c_str());
      n = NextTextObjectLine(t, 1, line.data(), line.size());
    }
  }
  gProbedNames.clear();
}
