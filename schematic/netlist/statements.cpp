// Part statements from templates and independent source statements from option lists.
#include "netlist/statements.h"

#include <cctype>
#include <cstring>

#include "core/messages.h"
#include "core/strings.h"
#include "netlist/nodes.h"
#include "parts/partrecords.h"
#include "parts/sourcesetup.h"

namespace {

// Texts of a part (value, parameters, source texts) go into one statement line: a line break or
// other control character inside them would start a new netlist line of its own (a "+" there
// would even continue the statement with the rest), so each becomes a blank.
std::string LineSafe(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return out;
}

// Gives zero when the symbol or pin array is absent; PinNodeName checks nothing itself and relies
// on callers staying below this count.
int PinCount(const PartRecord* part) {
  return part->symbol && part->pins ? part->symbol->pinCount : 0;
}

std::string PinNodeName(const PartRecord* part, int pin) { return LineSafe(NodeName(part->pins[pin].node)); }

std::string UpperSymbolName(const PartRecord* part) {
  std::string name = part->symbol ? part->symbol->name : part->symbolName;
  const size_t slash = name.find('\\');
  if (slash != std::string::npos) name.resize(slash);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The element type outranks the symbol name. With neither, the result is 0, which
// BuildDefaultTemplate rejects as below 'A'.
char DeviceLetter(const PartRecord* part, const std::string& upperName) {
  char letter = part->elementType[0] ? part->elementType[0] : (upperName.empty() ? 0 : upperName[0]);
  return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

// The statement being expanded: the checked appends wrap long lines and stop at the buffer size.
struct StatementText {
  const PartRecord* part;
  std::string text;
  // Compared with the whole statement's length, not the current line's: the first break comes past
  // 128 characters, and each break raises the threshold by 80.
  size_t limit = 128;
  bool full = false;

  // false when the statement would reach the buffer size (the error is shown once).
  bool Fits(size_t extra) {
    if (full) return false;
    // The >= keeps one character free for the terminating zero.
    if (text.size() + extra >= STATEMENT_BUFFER_SIZE) {
      ShowErrorMessage(0, "SPICE netlist statement for part %s exceeds buffer size %d", part->reference,
                       static_cast<int>(text.size() + extra));
      full = true;
      return false;
    }
    return true;
  }
  bool Checked(const std::string& piece) {
    if (!Fits(piece.size())) return false;
    if (text.size() + piece.size() > limit) {
      // The break adds three characters the first test did not count. With 120 characters present
      // and a piece of 15, 135 exceeds 128, so the piece goes behind a "+ " and the limit becomes
      // 208. A piece is never split.
      if (!Fits(piece.size() + 3)) return false;
      text += "\n+ ";
      limit += 80;
    }
    text += piece;
    return true;
  }
  // Pins, references and literals are not wrapped, but never pass the buffer either.
  bool Unchecked(const std::string& piece) {
    if (!Fits(piece.size())) return false;
    text += piece;
    return true;
  }
};

}  // namespace

// A token ends at a blank or before the next %, and its flag records whether a blank followed.
// "VI@%r %1" gives "VI@" without a blank, "%r" with one and "%1" without. Repeated blanks and a
// lone % yield nothing; tokens past MAX_TEMPLATE_TOKENS are dropped.
void SplitPartTemplate(const char* text, PartNetlistTemplate* out) {
  out->tokens.clear();
  if (!text) return;
  std::string token;
  auto finish = [&](bool blank) {
    if (!token.empty() && token != "%" && out->tokens.size() < MAX_TEMPLATE_TOKENS)
      out->tokens.push_back({token, blank});
    token.clear();
  };
  for (const char* p = text; *p; p++) {
    if (*p == ' ') {
      finish(true);
    } else if (*p == '%') {
      finish(false);
      token = "%";
    } else {
      token += *p;
    }
  }
  finish(false);
}

// Yields the same token form as SplitPartTemplate, with a blank after each token. Special symbol
// names are tested first, since FLINEAR, for one, would otherwise get the general form.
int BuildDefaultTemplate(const PartRecord* part, PartNetlistTemplate* out) {
  out->tokens.clear();
  if (!part) return 0;
  const std::string name = UpperSymbolName(part);
  const char letter = DeviceLetter(part, name);
  const std::string ref = part->reference;
  std::vector<std::string> t;
  if (StartsWith(name, "M3") && letter == 'M') {
    // %n already writes the nodes of the pins; for a three-pin symbol %3 repeats the third as the
    // fourth node an M statement takes.
    t = {ref, "%n", "%3", "%v", "%pn"};
  } else if (StartsWith(name, "FLINEAR") || StartsWith(name, "HLINEAR")) {
    // F and H sources are controlled by the current through a named voltage source, so a second
    // statement places VI@ plus the reference between pins 3 and 4.
    t = {ref, "%1", "%2", "VI@" + ref, "%v", "%pn", "\n", "VI@" + ref, "%3", "%4"};
  } else if (StartsWith(name, "EPOWER") || StartsWith(name, "GPOWER")) {
    t = {ref, "%1", "%2", "POWER", "%3", "%4", "VI@" + ref, "%v", "%pn", "\n", "VI@" + ref, "%5", "%6"};
  } else if (name == "VAMM" || name == "VAMMH") {
    t = {(ref.empty() || (ref[0] != 'V' && ref[0] != 'v')) ? "VA_" + ref : ref, "%n", "%v", "%pn"};
  } else if (letter == 'K') {
    t = {ref, "%p1", "%v", "%pn"};
  } else if (letter == 'O' && (name == "OATOD" || name == "ODTOA")) {
    t = {ref, name.substr(1), "%n", "%v", "%pn"};
  } else if (letter == 'U') {
    t = {ref, name.empty() ? "" : name.substr(1), "%n", "%v", "%pn"};
  } else if (letter == 'W') {
    t = {ref, "%n", "%p1", "%v", "%pn"};
  } else if (letter == 'X') {
    t = {ref, "%n", "%v"};
    if (part->parameterText[0]) t.push_back("PARAMS:");
    t.push_back("%pn");
  } else if (letter == 'N' || letter == 'P' || letter == 'Y' || letter < 'A' || letter > 'Z') {
    ShowErrorMessage(0, "%s no matching SPICE element %c available", part->reference, letter ? letter : '?');
    return 0;
  } else {
    t = {ref, "%n", "%v", "%pn"};
  }
  for (auto& text : t)
    if (!text.empty()) out->tokens.push_back({text, true});
  // SPICE reads the device type from the first character: reference "U1" with letter X becomes
  // "XU1", while "x1" stays as it is.
  if (!out->tokens.empty() && letter) {
    std::string& first = out->tokens[0].text;
    if (std::toupper(static_cast<unsigned char>(first[0])) != letter) first.insert(first.begin(), letter);
  }
  return static_cast<int>(out->tokens.size());
}

// Falls back to the default template when part->syntax gives no tokens, and returns 0 if that
// fails too. Reaching the size limit ends the loop early, but the text gathered so far is still
// copied and 1 returned.
int ExpandPartTemplate(const PartRecord* part, char* buffer, size_t size) {
  if (!part || !buffer || size == 0) return 0;
  buffer[0] = 0;
  PartNetlistTemplate tmpl;
  SplitPartTemplate(part->syntax, &tmpl);
  if (tmpl.tokens.empty()) {
    if (BuildDefaultTemplate(part, &tmpl) == 0) return 0;
  }
  StatementText s{part, {}};
  const int pins = PinCount(part);
  int nextParameter = 0;  // where %pn starts
  bool paramsWritten = false;
  auto remainingSet = [&]() {
    for (int i = nextParameter; i < 4; i++)
      if (part->parameterText[i]) return true;
    return false;
  };
  for (const TemplateToken& token : tmpl.tokens) {
    const std::string& t = token.text;
    bool ok = true;
    if (t.size() == 2 && t[0] == '%' && t[1] >= '1' && t[1] <= '9') {
      // Template pins count from 1, so "%3" is index 2. A pin past the count only warns, and
      // expansion goes on without it.
      const int pin = t[1] - '1';
      if (pin >= pins)
        ShowWarningMessage("Part %s netlist template contains invalid pin %c", part->reference, t[1]);
      else
        ok = s.Unchecked(PinNodeName(part, pin));
    } else if (t == "%n") {
      for (int pin = 0; pin < pins && ok; pin++) {
        const std::string name = PinNodeName(part, pin) + " ";
        ok = pin == 0 ? s.Unchecked(name) : s.Checked(name);
      }
    } else if (t == "%r") {
      std::string ref = LineSafe(part->reference);
      const char type = part->elementType[0];
      if (type && (ref.empty() || std::toupper(static_cast<unsigned char>(type)) !=
                                      std::toupper(static_cast<unsigned char>(ref[0]))))
        ref.insert(ref.begin(), type);
      ok = s.Unchecked(ref);
    } else if (t == "%v") {
      ok = s.Checked(LineSafe(part->value));
    } else if (t == "%p1" || t == "%p2" || t == "%p3") {
      const int i = t[2] - '1';
      if (part->parameterText[i]) ok = s.Checked(LineSafe(part->parameterText[i]));
      // Advances even if the parameter is unset: after %p2, %pn starts at the third.
      nextParameter = i + 1;
    } else if (t == "%pn") {
      for (int i = nextParameter; i < 4 && ok; i++)
        if (part->parameterText[i]) ok = s.Checked(LineSafe(part->parameterText[i]) + " ");
    } else if (t == "%params:") {
      // The keyword is written once, and only if %pn still has something to put after it.
      if (!paramsWritten && remainingSet()) {
        ok = s.Checked("PARAMS: ");
        paramsWritten = true;
      }
    } else {
      // Literals land here, and so do unknown codes: "%12" has three characters, fails the pin
      // test and is written as text.
      ok = s.Unchecked(t);
    }
    if (!ok) break;
    if (token.blank && !s.Unchecked(" ")) break;
  }
  CopyText(buffer, s.text.c_str(), size);
  return 1;
}

// Builds the line in the order nodes, option 1 text, AC, NOISE, time function, and flushes it to
// the stream as it wraps. Returns 0 only if nothing was written; 1 also covers the error comment.
int WriteSourceStatement(FILE* stream, const PartRecord* part) {
  if (!stream || !part) return 0;
  const int kind = ClassifySourcePart(part);
  // At least 21 options make the fixed indexes up to 20 valid; function blocks are range-checked
  // separately.
  if (kind == 0 || part->optionCount < 21 || !part->options || part->options[6].ival != 0) return 0;
  const PartOption* o = part->options;
  const int count = part->optionCount;
  auto text = [&](int i) { return LineSafe(i >= 0 && i < count ? o[i].name : nullptr); };
  auto isSet = [&](int i) { return i >= 0 && i < count && o[i].name && o[i].name[0]; };

  const std::string name = UpperSymbolName(part);
  std::string ref = LineSafe(part->reference);
  if (kind == 1 && (name == "VAMM" || name == "VAMMH") && (ref.empty() || ref[0] != 'V')) ref = "VA_" + ref;
  const int pins = PinCount(part);
  std::string line = ref + " " + (pins > 0 ? PinNodeName(part, 0) : "?") + " " +
                     (pins > 1 ? PinNodeName(part, 1) : "?") + " ";

  if (o[0].ival > 0) {
    line += text(1) + " ";
    if (o[18].ival > 0 && isSet(19)) line += "RAMP " + text(19) + " ";
  }
  if (o[2].ival > 0) {
    char number[64];
    if (isSet(3)) {
      line += "AC " + text(3) + " ";
    } else {
      snprintf(number, sizeof number, "AC %G ", o[3].dval);
      line += number;
    }
    if (isSet(4)) {
      line += text(4) + " ";
    } else if (o[4].dval != 0) {
      snprintf(number, sizeof number, "%G ", o[4].dval);
      line += number;
    }
  }
  if (kind == 2 && o[10].ival > 0 && o[11].ival >= 1 && o[11].ival <= 5) {
    line += std::string("NOISE ") + NoiseKindName(o[11].ival) + " ";
    // The values are positional, so writing stops at the first gap rather than shifting later ones
    // forward.
    for (int i = 0; i < NoiseKindParameterCount(o[11].ival) && isSet(12 + i); i++) line += text(12 + i) + " ";
  }
  const int function = o[5].ival;
  if (function >= 1 && function <= 9) {
    line += std::string(SourceFunctionName(function)) + " ";
    // Option 9 holds the start of the function's block, with 0 meaning it must be looked up. The
    // block has the function number at b, the parameter count at b + 2 and the parameters from b +
    // 3.
    int b = o[9].ival;
    if (b == 0) b = FindSelectedSourceFunction(part);
    if (b <= 0 || b >= count || o[b].ival != function || b + 2 >= count) {
      fprintf(stream, "%s", line.c_str());
      fprintf(stream, "\n*NETLIST ERROR: source part %s\n\n", LineSafe(part->reference).c_str());
      return 1;
    }
    int n = o[b + 2].ival;
    if (n < 0) n = 0;
    // Keeps first + n within the options: with count 30, b 21 and a stored 10, n becomes 6.
    if (n > count - (b + 3)) n = count - (b + 3);
    const int first = b + 3;
    // Appends parameters one by one, moving to a "+ " line once the line reaches 96 characters.
    auto appendParameters = [&](int from, int to) {
      // Unset values become "0" to keep later ones in position. The break waits for another value,
      // so no "+ " line is left empty.
      for (int i = from; i < to; i++) {
        line += (isSet(first + i) ? text(first + i) : std::string("0")) + " ";
        if (line.size() >= 96 && i + 1 < to) {
          fprintf(stream, "%s\n", line.c_str());
          line = "+ ";
        }
      }
    };
    // Index of the last set parameter, or -1. Trailing unset values are omitted while inner gaps
    // are filled: "1", unset, "5", unset gives "1 0 5".
    auto lastSet = [&](int upTo) {
      int last = -1;
      for (int i = 0; i < upTo && i < n; i++)
        if (isSet(first + i)) last = i;
      return last;
    };
    switch (function) {
      case SOURCE_FILE:
        line += "\"" + (n > 0 && isSet(first) ? text(first) : std::string()) + "\"";
        break;
      case SOURCE_PWL: {
        static const char* const kOptions[5] = {"TD=", "TS=", "TPER=", "VOFF=", "VS="};
        for (int i = 0; i < 5 && i < n; i++)
          if (isSet(first + i)) line += kOptions[i] + text(first + i) + " ";
        fprintf(stream, "%s\n", line.c_str());
        line.clear();
        // The row count sits right behind the parameters and the rows follow it: b 21 and n 5 put
        // the count at 29 and the rows from 30.
        const int rowsAt = first + n;
        const int rows = rowsAt < count ? o[rowsAt].ival : 0;
        for (int r = 0; r < rows && rowsAt + 1 + r < count; r++)
          fprintf(stream, "+ %s\n", text(rowsAt + 1 + r).c_str());
        break;
      }
      case SOURCE_RANDOM: {
        appendParameters(0, lastSet(4) + 1);
        if (n >= 5 && isSet(first + 4)) {
          line += " GAUSS ";
          int last = -1;
          for (int i = 5; i < n; i++)
            if (isSet(first + i)) last = i;
          appendParameters(5, last + 1);
        }
        break;
      }
      default:
        appendParameters(0, lastSet(n) + 1);
        break;
    }
  }
  // After PWL the line is already flushed and empty, so no blank line follows the rows.
  if (!line.empty()) fprintf(stream, "%s\n", line.c_str());
  return 1;
}
