// The expression scanner: numbers, operators, built-in functions, names of data vectors (with
// the AC forms and V(a,b)), user parameters and built-in constants; and the user parameter table.
#include <cctype>
#include <cstring>
#include <string>

#include "data/complexeval.h"
#include "data/expressions.h"
#include "data/exprprogram.h"
#include "data/listing.h"
#include "data/names.h"
#include "data/probe.h"
#include "viewer/messages.h"
#include "viewer/text.h"

using namespace wv;

// Element 0 is the analysis type that FindExpressionVariable searches and that the bad-name
// message reports.
int gAnalysisState[2] = {-1, 0};
// Element 0 is the data class searched for names, element 1 the run. A lookup can move element 0
// from 0 to 1 when a name turns up in class 1 alone, and later names are then searched in class 1.
int gDataSourceClass[2] = {0, 0};
ExpressionContext gExpressionContext;
// Outlives the context: ResetExpressionContext copies it into the new context's checkOnly, which
// is the flag the scanner tests.
int gExpressionCheckOnly = 0;
UserParameter gUserParameters[MAX_USER_PARAMETERS];
int gUserParameterCount = 0;

namespace {

// TokenizeExpression fills the list and NextExpressionToken reads it. Entries below count are
// valid. A failed scan sets count to 0, so a reader gets nothing from a half-built list.
struct TokenList {
  ExpressionToken tokens[MAX_EXPRESSION_TOKENS];
  int count = 0;
  int readIndex = 0;
};
TokenList gTokens;

// The scanner: an upper-cased copy of the expression, the cursor, the last name read and the
// token being built.
char gScanText[MAX_EXPRESSION_LENGTH + 1];
char* gCursor = gScanText;
// Room for 32 characters and the terminator. When ScanVariableName finds no vector, the
// difference, parameter and constant lookups take the name from here.
char gNameBuffer[33];
ExpressionToken gCurrentToken;
// Set when the token list ran out of room, so that the error is reported once.
bool gTooManyTokens = false;

struct BuiltinConstant {
  const char* name;
  double value;
};
const BuiltinConstant kConstants[] = {{"PI", 3.141592653589793}, {"Q", 1.6e-19}, {"C", 3e8},
                                      {"EPS0", 8.85e-12},      {"MU0", 1.26e-6}, {"K", 1.38e-23}};

bool FullMode() { return !gExpressionContext.checkOnly; }

// The caller's own spelling is preferred for messages; without it the upper-cased scan copy stands
// in.
const char* ExpressionText() { return gExpressionContext.text ? gExpressionContext.text : gScanText; }

bool AppendToken(const ExpressionToken& token) {
  if (gTokens.count >= MAX_EXPRESSION_TOKENS) {
    if (!gTooManyTokens && FullMode())
      ShowViewerError(0, "Expression has too many terms (at most %d) in expression:\n%s", MAX_EXPRESSION_TOKENS,
                      ExpressionText());
    gTooManyTokens = true;
    return false;
  }
  gTokens.tokens[gTokens.count++] = token;
  return true;
}

// The slot starts at -1 because 0 is a valid slot number; a negative one means the token has none.
ExpressionToken MakeToken(int kind) {
  ExpressionToken t{};
  t.kind = kind;
  t.statisticsSlot = -1;
  return t;
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes digits with at most one point, an exponent of up to three digits, then trailing letters,
// so a suffix stays with its number: for 2.5K*3 the text is 2.5K and the cursor stops at the star.
// The cursor moves past the text even when the constant is refused.
int ScanNumberToken() {
  char* start = gCursor;
  char* p = gCursor;
  bool point = false;
  while (IsDigit(*p) || (*p == '.' && !point)) {
    if (*p == '.') point = true;
    ++p;
  }
  // A lone point has no digit to give it a value, so it is refused before the number parser sees
  // it.
  if (p - start == 1 && *start == '.') {
    if (FullMode()) ShowViewerError(0, "Bad constant %s in expression:\n%s", start, ExpressionText());
    gCursor = p;
    return TOKEN_ERROR;
  }
  if (*p == 'E' || *p == 'e') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    for (int k = 0; k < 3 && IsDigit(*p); ++k) ++p;
  }
  while (IsLetter(*p)) ++p;
  std::string taken(start, static_cast<std::size_t>(p - start));
  gCursor = p;
  int error = 0;
  double value = 0;
  // A constant is at most 63 characters; anything longer is refused rather than cut.
  if (taken.size() <= 63) value = ParseNumberText(taken.c_str(), &error);
  else error = -1;
  if (error) {
    if (FullMode()) ShowViewerError(0, "Bad constant %s in expression:\n%s", taken.c_str(), ExpressionText());
    return TOKEN_ERROR;
  }
  gCurrentToken = MakeToken(TOKEN_NUMBER);
  gCurrentToken.number = value;
  return TOKEN_NUMBER;
}

}  // namespace

double ParseNumberText(const char* text, int* error) {
  char buffer[80];
  CopyText(buffer, sizeof buffer, text);
  double value = 0;
  int status = ParseEngineeringNumber(buffer, &value, 1);
  if (error) *error = status > 0 ? 0 : status;
  return status > 0 ? value : 0;
}

// Returns the opening count minus the closing count: "(V(1)" gives 1, a balanced text 0.
int CheckParentheses(const char* text) {
  int balance = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '(') ++balance;
    else if (*p == ')') --balance;
  }
  return balance;
}

// The pointer leads into the list itself, so the next TokenizeExpression overwrites what it points
// at. After the last token the result is null until the list is rewound.
ExpressionToken* NextExpressionToken() {
  if (gTokens.readIndex >= gTokens.count) return nullptr;
  return &gTokens.tokens[gTokens.readIndex++];
}

void RewindExpressionTokens() { gTokens.readIndex = 0; }
int ExpressionTokenCount() { return gTokens.count; }
const ExpressionToken* GetExpressionToken(int index) {
  return index >= 0 && index < gTokens.count ? &gTokens.tokens[index] : nullptr;
}

int MatchFunctionName() {
  for (const char* name : kExpressionFunctionNames) {
    std::size_t n = std::strlen(name);
    // PHASE, for example, matches P first, but H follows instead of a parenthesis, so the word is
    // left to ScanVariableName.
    if (std::strncmp(gCursor, name, n) != 0) continue;
    // The first name that is a prefix decides.
    if (gCursor[n] != '(') return 0;
    gCurrentToken = MakeToken(TOKEN_FUNCTION);
    CopyText(gCurrentToken.function, sizeof gCurrentToken.function, name);
    gCursor += n;
    // A slot is requested for each call in the text, not for each function: AVG(A)+AVG(B) asks for
    // two. TokenizeExpression resets the slots before scanning.
    if (!std::strcmp(name, "S") || !std::strcmp(name, "AVG") || !std::strcmp(name, "RMS") ||
        !std::strcmp(name, "MEAN")) {
      gCurrentToken.statisticsSlot = AllocateStatisticsSlot();
      if (gCurrentToken.statisticsSlot < 0) return TOKEN_ERROR;
    }
    if (!std::strcmp(name, "JCMPLX")) gExpressionContext.complexResult = 1;
    return 1;
  }
  return 0;
}

// Leaves the name in gNameBuffer and looks it up. Null is not yet an error, since the caller goes
// on to try other meanings of the name. The cursor then already stands behind the name, unless the
// first character was no letter.
DataVector* ScanVariableName(char** cursor) {
  char* p = *cursor;
  gNameBuffer[0] = '\0';
  if (!IsLetter(*p)) return nullptr;
  bool open = false;
  std::size_t length = 0;
  while (*p) {
    char c = *p;
    if (c == ' ' || c == '*' || c == '+' || c == '-' || c == '/' || c == '^') break;
    // A closing parenthesis belongs to the name if the name opened one: in (V(3)) the first
    // completes V(3), and the second ends the name and is scanned as an operator.
    if (c == ')' && !open) break;
    if (c == '(') open = true;
    else if (c == ')') open = false;
    if (length < sizeof gNameBuffer - 1) gNameBuffer[length] = c;
    // The length keeps counting past the buffer's end, so the test after the loop can tell a long
    // name from one that just fits.
    ++length;
    ++p;
  }
  *cursor = p;
  if (length >= sizeof gNameBuffer) {
    // Longer than a name may be: it resolves to nothing rather than to a cut name.
    gNameBuffer[sizeof gNameBuffer - 1] = '\0';
    return nullptr;
  }
  gNameBuffer[length] = '\0';
  DataVector* v = FindExpressionVariable(gNameBuffer);
  if (v && v->complex) gExpressionContext.complexResult = 1;
  return v;
}

// Outside check-only mode the vector found is also prepared for evaluation: its data is loaded if
// needed, the context's point count is raised and a slot is appended. Earlier slots are not
// searched, so V(1)+V(1) takes two of them.
DataVector* FindExpressionVariable(const char* name) {
  ExpressionContext& cx = gExpressionContext;
  if (cx.variableCount >= MAX_EXPRESSION_VARIABLES) {
    ShowViewerInfo("Expression error: number of variables exceeds maximum");
    return nullptr;
  }
  int analysis = gAnalysisState[0];
  int run = gDataSourceClass[1];
  DataVector* v = FindDataVector(name, gDataSourceClass[0], analysis, -1, -1, run);
  if (!v && gDataSourceClass[0] == 0) {
    v = FindDataVector(name, 1, analysis, -1, -1, run);
    if (v) gDataSourceClass[0] = 1;
  }
  if (!v) {
    // In an AC analysis a name without a vector may ask for a form of a complex one. It is split
    // into base and form, and a vector of that form is derived. A base equal to the name holds no
    // form, so there is nothing further to look up.
    if (analysis != ANALYSIS_AC) return nullptr;
    char base[64];
    int form = SplitOutputVariableForm(name, base);
    if (form < 0 || std::strcmp(base, name) == 0) return nullptr;
    DataVector* complexBase = FindDataVector(base, gDataSourceClass[0], analysis, -1, 1, run);
    if (!complexBase) return nullptr;
    // The base is enough to show that the name resolves; returning here keeps a check from
    // creating a vector.
    if (cx.checkOnly) return complexBase;
    v = MakeComplexFormVector(complexBase, base, form, 0, ANALYSIS_AC, name, nullptr);
    if (!v) return nullptr;
  }
  if (cx.checkOnly) return v;
  if (v->dataClass == 0 && v->filePos < 0) {
    char display[80];
    if (run > 1) std::snprintf(display, sizeof display, "%s@%d", v->name, run);
    else CopyText(display, sizeof display, v->name);
    if (!LoadProbeVector(v, display)) return nullptr;
  }
  // The context keeps the largest count met so far. With 100 points and then 250 it warns and
  // rises to 250; the first variable raises it from 0 without a warning.
  if (v->pointCount < cx.pointCount) {
    ShowViewerWarning("Expression: %s\nVariable %s has fewer data points", cx.text ? cx.text : "", v->name);
  } else if (v->pointCount > cx.pointCount) {
    if (cx.pointCount > 0)
      ShowViewerWarning("Expression: %s\ncontains variables with different number of data points",
                        cx.text ? cx.text : "");
    cx.pointCount = v->pointCount;
  }
  // The first variable with a usable X vector supplies it, unless the caller passed one. If its
  // loading fails the field stays null and a later variable may still fill it.
  if (!cx.xVector && v->xVector) {
    DataVector* x = v->xVector;
    if (x->dataClass == 2 && x->filePos < 0 && !LoadProbeVector(x, x->name)) x = nullptr;
    cx.xVector = x;
  }
  ExpressionVariableSlot& slot = cx.slots[cx.variableCount++];
  slot = ExpressionVariableSlot{};
  slot.vector = v;
  slot.pointCount = v->pointCount;
  if (v->sourceIndex != 0 && cx.sourceIndex == 0) cx.sourceIndex = v->sourceIndex;
  return v;
}

// Turns V(a,b) into a parenthesized difference, so that 2/V(3,4) divides by the whole of
// V(3)-V(4). Returns 7 when the tokens were added and 0 otherwise.
int ExpandDifferentialVoltage() {
  std::string name(gNameBuffer);
  std::size_t comma = name.find(',');
  if (name.rfind("V(", 0) != 0 || comma == std::string::npos || name.back() != ')') return 0;
  // For V(3,4) the comma is at index 3, which gives V(3) and V(4).
  std::string a = name.substr(0, comma) + ")";
  std::string b = "V(" + name.substr(comma + 1);
  DataVector* va = FindExpressionVariable(a.c_str());
  if (!va) return 0;
  DataVector* vb = FindExpressionVariable(b.c_str());
  if (!vb) return 0;
  if (va->complex || vb->complex) gExpressionContext.complexResult = 1;
  // ( V(a) - V(b) and the closing parenthesis that the caller appends.
  if (gTokens.count + 5 > MAX_EXPRESSION_TOKENS) {
    // Marking the list as full makes the next append fail and set gTooManyTokens. The caller tests
    // that flag, because 0 alone also means that the name is no difference.
    gTokens.count = MAX_EXPRESSION_TOKENS;
    AppendToken(MakeToken(TOKEN_OPEN));  // reports the full list
    return 0;
  }
  AppendToken(MakeToken(TOKEN_OPEN));
  ExpressionToken t = MakeToken(TOKEN_VARIABLE);
  t.vector = va;
  AppendToken(t);
  AppendToken(MakeToken(TOKEN_MINUS));
  t.vector = vb;
  AppendToken(t);
  return 7;
}

// A word is tried as a function, a data vector, a voltage difference, a user parameter and a
// built-in constant, in that order. A vector named K therefore hides the constant K, and so does a
// parameter of that name.
int ScanExpressionToken() {
  while (*gCursor == ' ') ++gCursor;
  char c = *gCursor;
  if (!c) {
    gCurrentToken = MakeToken(TOKEN_END);
    return TOKEN_END;
  }
  if (IsDigit(c) || c == '.') return ScanNumberToken();
  if (IsLetter(c)) {
    int f = MatchFunctionName();
    if (f == TOKEN_ERROR) return TOKEN_ERROR;
    if (f == 1) return TOKEN_FUNCTION;
    DataVector* v = ScanVariableName(&gCursor);
    if (v) {
      gCurrentToken = MakeToken(TOKEN_VARIABLE);
      gCurrentToken.vector = v;
      return TOKEN_VARIABLE;
    }
    if (gTooManyTokens) return TOKEN_ERROR;
    if (ExpandDifferentialVoltage() == 7) {
      gCurrentToken = MakeToken(TOKEN_CLOSE);
      return TOKEN_CLOSE;
    }
    if (gTooManyTokens) return TOKEN_ERROR;
    double value = 0;
    if (GetUserParameter(gNameBuffer, &value)) {
      gCurrentToken = MakeToken(TOKEN_NUMBER);
      gCurrentToken.number = value;
      return TOKEN_NUMBER;
    }
    for (const BuiltinConstant& k : kConstants) {
      if (EqualNoCase(k.name, gNameBuffer)) {
        gCurrentToken = MakeToken(TOKEN_NUMBER);
        gCurrentToken.number = k.value;
        return TOKEN_NUMBER;
      }
    }
    if (gDataSourceClass[1] <= 1 && FullMode())
      ShowViewerInfo("Bad variable or function name %s in expression:\n%s\nAnalysis/data type selected: %s",
                     gNameBuffer, ExpressionText(), AnalysisTypeName(gAnalysisState[0]));
    return TOKEN_ERROR;
  }
  ++gCursor;
  // The position in this string is the token kind, so its order must agree with the TOKEN_ values:
  // + gives 0 and the closing parenthesis 7.
  static const char kOperators[] = "+-*/^:()";
  // strchr would also match the string's terminator, but a zero character has already returned
  // TOKEN_END above.
  const char* op = std::strchr(kOperators, c);
  if (!op) return TOKEN_ERROR;
  gCurrentToken = MakeToken(static_cast<int>(op - kOperators));
  return gCurrentToken.kind;
}

// Returns the number of tokens with the end token included, so 3+4 gives 4 and an empty text 1; 0
// means failure.
int TokenizeExpression(const char* text) {
  CopyText(gScanText, sizeof gScanText, text ? text : "");
  UpperCase(gScanText);
  gCursor = gScanText;
  gTokens.count = 0;
  gTokens.readIndex = 0;
  gTooManyTokens = false;
  if (CheckParentheses(gScanText) != 0) {
    if (FullMode()) ShowViewerError(0, "Mismatched parenthesis error found in expression:\n%s", ExpressionText());
    return 0;
  }
  ResetStatisticsSlots();
  for (;;) {
    int kind = ScanExpressionToken();
    if (kind == TOKEN_ERROR || !AppendToken(gCurrentToken)) {
      gTokens.count = 0;
      return 0;
    }
    if (kind == TOKEN_END) return gTokens.count;
  }
}

void ResetExpressionContext(const char* text, DataVector* xVector) {
  int checkOnly = gExpressionCheckOnly;
  // The arrays are released through the old context, so this must come before the context is
  // overwritten and their pointers are lost.
  FreeXValues();
  for (int i = 0; i < MAX_EXPRESSION_VARIABLES; ++i) {
    FreeSlotValues(i);
    FreeSlotImaginary(i);
  }
  gExpressionContext = ExpressionContext{};
  gExpressionContext.text = text;
  gExpressionContext.xVector = xVector;
  gExpressionContext.checkOnly = checkOnly;
}

// Returns 1 if the text can be scanned and its names resolve. The grammar is not tried here; that
// is left to CompileExpression.
int CheckExpression(const char* text) {
  ResetExpressionContext(nullptr, nullptr);
  if (!text || std::strlen(text) > MAX_EXPRESSION_LENGTH) return 0;
  gExpressionContext.text = text;
  const char* equals = std::strchr(text, '=');
  // A leading "name =" is dropped, so for "P1 = V(1)*2" the part after the equals sign is checked.
  std::string expression = equals ? equals + 1 : text;
  std::size_t lead = expression.find_first_not_of(' ');
  expression.erase(0, lead == std::string::npos ? expression.size() : lead);
  gExpressionContext.pointCount = 0;
  // A check is quiet: it loads nothing, derives nothing and shows no message.
  int saved = gExpressionCheckOnly;
  gExpressionCheckOnly = 1;
  gExpressionContext.checkOnly = 1;
  int ok = TokenizeExpression(expression.c_str()) > 0;
  gExpressionCheckOnly = saved;
  gExpressionContext.checkOnly = saved;
  // The context holds the caller's pointer, which may not outlive this call.
  gExpressionContext.text = nullptr;
  return ok ? 1 : 0;
}

// ---- User parameters ------------------------------------------------------------------------

void ClearUserParameters() { gUserParameterCount = 0; }

// Case is ignored and the first match wins. On a miss the value is left untouched.
int GetUserParameter(const char* name, double* value) {
  for (int i = 0; i < gUserParameterCount; ++i) {
    if (EqualNoCase(gUserParameters[i].name, name)) {
      *value = gUserParameters[i].value;
      return 1;
    }
  }
  return 0;
}

// Returns 1 when added, 0 for a name already present and -1 when the table is full. Names are cut
// to 31 characters before the comparison, so two that differ only beyond that count as the same.
int AddUserParameter(const char* name, double value) {
  if (gUserParameterCount >= MAX_USER_PARAMETERS) return -1;
  char cut[32];
  CopyText(cut, sizeof cut, name);
  for (int i = 0; i < gUserParameterCount; ++i)
    if (std::strcmp(gUserParameters[i].name, cut) == 0) return 0;
  UserParameter& p = gUserParameters[gUserParameterCount++];
  CopyText(p.name, sizeof p.name, cut);
  p.value = value;
  return 1;
}

namespace {

// Splits in place: the words point into the line, whose separators become terminators. The equals
// sign is a separator, so A=5 and A 5 both give two words. Words beyond maxWords are ignored.
int SplitWords(char* line, char** words, int maxWords) {
  int n = 0;
  for (char* p = line; *p && n < maxWords;) {
    p += std::strspn(p, " =\t");
    if (!*p) break;
    words[n++] = p;
    p += std::strcspn(p, " =\t");
    if (*p) *p++ = '\0';
  }
  return n;
}

}  // namespace

// Word 0 is the directive itself, and names and values follow in pairs: .PARAM A=5 B=10 adds two.
// It works on a copy, so the caller's line stays whole.
int ParseParamDirective(char* line) {
  char copy[512];
  CopyText(copy, sizeof copy, line);
  char* words[256];
  int n = SplitWords(copy, words, 256);
  int added = 0;
  for (int i = 1; i < n; ++i) {
    // A word that cannot start a name is passed over singly, which lets the pairing resume at the
    // next name.
    if (!IsLetter(words[i][0])) continue;
    if (gUserParameterCount >= MAX_USER_PARAMETERS) {
      ShowViewerInfo("Number of user parameters exceed - rest ignored");
      break;
    }
    if (i + 1 >= n) break;
    int error = 0;
    double value = ParseNumberText(words[i + 1], &error);
    // No search for an earlier entry: the first of equal names is the one found.
    if (!error) {
      UserParameter& p = gUserParameters[gUserParameterCount++];
      CopyText(p.name, sizeof p.name, words[i]);
      p.value = value;
      ++added;
    }
    // The value is skipped even if it could not be parsed, so it is not mistaken for a name.
    ++i;
  }
  return added;
}

// A negative result means that the listing ended, and ReadListingBody stops on it. A caller's
// buffer must hold 257 characters. The line that ends the table has been consumed.
int ReadUserParameterTable(char* lineBuffer) {
  if (gUserParameterCount >= MAX_USER_PARAMETERS || !gListingFile) return 0;
  char local[257];
  char* line = lineBuffer ? lineBuffer : local;
  int status = ReadTextLine(gListingFile, line, 257);
  if (status < 0) return status;
  if (!std::strstr(line, "NAME ") || !std::strstr(line, " VALUE")) return status;
  // The line below the heading is read and dropped.
  status = ReadTextLine(gListingFile, line, 257);
  if (status < 0) return status;
  while ((status = ReadTextLine(gListingFile, line, 257)) >= 0) {
    char copy[257];
    CopyText(copy, sizeof copy, line);
    char* words[4];
    if (SplitWords(copy, words, 2) < 2 || !IsLetter(words[0][0])) break;
    int error = 0;
    double value = ParseNumberText(words[1], &error);
    if (error || AddUserParameter(words[0], value) < 0) break;
  }
  return status;
}

// The match is case-sensitive, and any name beginning with FOUR gives 7. An unknown name gives -1,
// with a message if report is set.
int ParseAnalysisTypeName(const char* name, int report) {
  if (!name) return -1;
  static const struct {
    const char* name;
    int type;
  } kNames[] = {{"DC", 1}, {"TRAN", 2}, {"AC", 3}, {"NOISE", 4}, {"DISTO", 5}, {"OTHER", 0}, {"ASCII", 0},
                {"MEASURE", 0}};
  for (const auto& k : kNames)
    if (std::strcmp(name, k.name) == 0) return k.type;
  if (std::strncmp(name, "FOUR", 4) == 0) return 7;
  if (report) ShowViewerError(0, "Invalid analysis type %s specified", name);
  return -1;
}
