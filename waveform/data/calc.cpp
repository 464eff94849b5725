/*
 * Queues the calculations asked for by #CALC lines and later evaluates them into data vectors.
 * ParseCalcDirective picks a slot from the line and hands its words to AddCalcDefinition, which
 * appends them to a global linked list. A slot is an analysis type number, except that 6 stands
 * for FFT; -1 queues a definition for every analysis. RunCalcDirectives walks the slots, evaluates
 * what applies and then empties the queue, so the data must be loaded before it is called.
 */
#include "data/calc.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/complexeval.h"
#include "data/expressions.h"
#include "data/names.h"
#include "viewer/messages.h"
#include "viewer/text.h"

using namespace wv;

CalcDefinition* gCalcDefinitions = nullptr;
CalcDefinition* gCalcDefinitionsTail = nullptr;
int gCalcDefinitionCount = 0;
// How many queued definitions run in each slot; one queued for every analysis is counted in
// several.
int gCalcSlotCounts[CALC_SLOTS];
char* gCalcXNames[CALC_SLOTS];
// While this is null, definitions reached in the FFT slot are passed over.
int (*gCalcFftHook)(const char* variable) = nullptr;

namespace {

// Words split at blanks, commas and tabs; a delimiter inside (), [] or {} belongs to the word.
std::vector<std::string> SplitCalcWords(const char* line) {
  std::vector<std::string> words;
  std::string word;
  // Bracket depth: "V(1,2) I(R1)" gives two words, as the comma lies at depth 1. A stray closing
  // bracket does not take it below zero; an unclosed one joins the rest of the line into one word.
  int depth = 0;
  for (const char* p = line; *p; ++p) {
    char c = *p;
    if (c == '(' || c == '[' || c == '{') ++depth;
    else if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    if ((c == ' ' || c == ',' || c == '\t') && depth == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

void SetXName(int slot, const std::string& name) {
  std::free(gCalcXNames[slot]);
  gCalcXNames[slot] = DuplicateString(name.c_str());
}

// Whether a definition queued for every analysis runs in the given slot: forms only where
// complex results can arise.
bool RunsInSlot(const CalcDefinition* d, int slot) {
  if (d->analysis == slot) return true;
  if (d->analysis != -1) return false;
  // Slot 6 is included for a definition without a form, so one queued for every analysis also
  // reaches the FFT hook.
  return slot == 0 || slot == 3 || d->formIndex < 0;
}

}  // namespace

// Drops the pointers without freeing them; FreeCalcDefinitions releases the memory first and then
// calls this.
void ResetCalcDefinitions() {
  gCalcDefinitions = gCalcDefinitionsTail = nullptr;
  gCalcDefinitionCount = 0;
  for (int i = 0; i < CALC_SLOTS; ++i) {
    gCalcSlotCounts[i] = 0;
    gCalcXNames[i] = nullptr;
  }
}

void FreeCalcDefinitions() {
  for (CalcDefinition* d = gCalcDefinitions; d;) {
    CalcDefinition* next = d->next;
    std::free(d->expression);
    std::free(d->written);
    std::free(d);
    d = next;
  }
  for (int i = 0; i < CALC_SLOTS; ++i) std::free(gCalcXNames[i]);
  ResetCalcDefinitions();
}

// Compares the text as written and the same analysis number, so one text may be queued both for
// every analysis and for a single one.
CalcDefinition* FindCalcDefinition(const char* text, int analysis) {
  for (CalcDefinition* d = gCalcDefinitions; d; d = d->next)
    if (d->analysis == analysis && d->written && std::strcmp(d->written, text) == 0) return d;
  return nullptr;
}

// Takes FORM[expr], name=FORM[expr] or FORM[name=expr], told apart by where the first equals sign
// lies. Returns the form's index, or -1 with both outputs empty. The buffers must hold 512 and 64
// characters.
int ParseCalcFormSyntax(const char* text, char* expression, char* resultName) {
  expression[0] = '\0';
  resultName[0] = '\0';
  std::string t(text);
  std::size_t open = t.find('['), close = t.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return -1;
  std::string inside = t.substr(open + 1, close - open - 1);
  std::size_t equals = t.find('=');
  int form;
  std::string name;
  if (equals == std::string::npos) {
    form = ParseFormPrefix(t.c_str());
    name = t;
  } else if (equals < open) {
    name = t.substr(0, equals);
    form = ParseFormPrefix(t.c_str() + equals + 1);
  } else if (equals < close) {
    form = ParseFormPrefix(t.c_str());
    std::string base = inside.substr(0, inside.find('='));
    // In FORM[{a=b}] the base would be "{a", so the brace is dropped before the form's name is
    // made.
    if (!base.empty() && base[0] == '{') base.erase(0, 1);
    char made[64];
    if (form >= 0) MakeOutputVariableFormName(base.c_str(), form, made);
    name = form >= 0 ? made : "";
  } else {
    return -1;
  }
  if (form < 0) return -1;
  CopyText(expression, 512, inside.c_str());
  CopyText(resultName, 64, name.c_str());  // cut to 63 characters
  return form;
}

// Returns 1 when queued, 0 when memory ran out, and -1 for an analysis out of range or a
// definition already queued.
int AddCalcDefinition(const char* text, int analysis) {
  if (analysis < -1 || analysis >= CALC_SLOTS) return -1;
  if (FindCalcDefinition(text, analysis)) return -1;
  // Zeroed memory leaves next null, which ends the list once this is appended.
  auto* d = static_cast<CalcDefinition*>(std::calloc(1, sizeof(CalcDefinition)));
  if (!d) {
    ShowViewerError(0, "Cannot allocate memory");
    return 0;
  }
  d->analysis = analysis;
  char expression[512];
  d->formIndex = ParseCalcFormSyntax(text, expression, d->resultName);
  std::string e = d->formIndex >= 0 ? expression : text;
  // {text} is the text itself, name={text} the name and the text.
  if (e.size() >= 2 && e.front() == '{' && e.back() == '}') {
    e = e.substr(1, e.size() - 2);
  } else {
    std::size_t at = e.find("={");
    // Takes the braces off: p={a+b} becomes p=a+b. The text as written is kept apart for finding
    // duplicates.
    if (at != std::string::npos && e.back() == '}') e = e.substr(0, at + 1) + e.substr(at + 2, e.size() - at - 3);
  }
  d->expression = DuplicateString(e.c_str());
  d->written = DuplicateString(text);
  if (!d->expression || !d->written) {
    std::free(d->expression);
    std::free(d->written);
    std::free(d);
    return 0;
  }
  if (gCalcDefinitionsTail) gCalcDefinitionsTail->next = d;
  else gCalcDefinitions = d;
  gCalcDefinitionsTail = d;
  ++gCalcDefinitionCount;
  for (int slot = 0; slot < CALC_SLOTS; ++slot)
    if (RunsInSlot(d, slot)) ++gCalcSlotCounts[slot];
  return 1;
}

void ParseCalcDirective(char* line) {
  TrimStringRight(line);
  std::vector<std::string> words = SplitCalcWords(line);
  // Word 0 is the directive itself.
  std::size_t i = 1;
  int slot = -1;
  if (i < words.size()) {
    if (words[i] == "FFT") {
      slot = 6;
      ++i;
    } else {
      int type = ParseAnalysisTypeName(words[i].c_str(), 0);
      if (type == ANALYSIS_FOURIER) {
        // Fourier results are tables of their own: nothing is calculated over them.
        ShowViewerError(0, "#CALC cannot calculate vectors of analysis %s", words[i].c_str());
        return;
      }
      // A word that names no analysis is not consumed: it becomes the first definition, and the
      // slot stays -1.
      if (type >= 0) {
        slot = type;
        ++i;
      }
    }
  }
  for (; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.rfind("X=", 0) == 0) {
      std::string name = w.substr(2);
      // X={time} gives time; without a closing brace, the rest of the word is taken.
      if (!name.empty() && name[0] == '{') name = name.substr(1, name.find('}') == std::string::npos ? std::string::npos : name.find('}') - 1);
      // Without an analysis the name goes to the slots from 1 up, not to slot 0.
      if (slot >= 0) SetXName(slot, name);
      else
        for (int s = 1; s < CALC_SLOTS; ++s) SetXName(s, name);
      continue;
    }
    // Running out of memory ends the line; a duplicate (-1) is just passed over.
    if (AddCalcDefinition(w.c_str(), slot) == 0) break;
  }
}

void RunCalcDirectives() {
  // The evaluation is steered through these globals, so they are saved here and put back at the
  // end.
  int savedAnalysis = gAnalysisState[0];
  int savedClass = gDataSourceClass[0], savedRun = gDataSourceClass[1];
  for (int slot = CALC_SLOTS - 1; slot >= 0; --slot) {
    if (gCalcSlotCounts[slot] == 0) continue;
    // FFT definitions work on transient data.
    int type = slot == 6 ? ANALYSIS_TRANSIENT : slot;
    gAnalysisState[0] = type;
    bool inZero = gDataClassCount > 0 && gDataClasses[0].typeCount[type] > 0;
    bool inOne = gDataClassCount > 1 && gDataClasses[1].typeCount[type] > 0;
    if (!inZero && !inOne) continue;
    // Class 0 is preferred; class 1 serves when class 0 has no data of this type.
    int used = inZero ? 0 : 1;
    DataVector* x = gCalcXNames[slot] ? FindDataVector(gCalcXNames[slot], used, type, -1, 0, 0) : nullptr;
    for (CalcDefinition* d = gCalcDefinitions; d; d = d->next) {
      if (!RunsInSlot(d, slot)) continue;
      // An expression with '@' is evaluated once, with run 0; others once for each run from 1 to
      // maxRun.
      bool once = std::strchr(d->expression, '@') != nullptr;
      int runs = once ? 1 : gDataClasses[used].maxRun[type];
      for (int k = 1; k <= runs; ++k) {
        gDataSourceClass[0] = used;
        gDataSourceClass[1] = once ? 0 : k;
        if (slot == 6) {
          if (gCalcFftHook) gCalcFftHook(d->expression);
          continue;
        }
        DataVector* v = EvaluateExpressionToVector(d->expression, x);
        if (v && once) v->sourceIndex = 0;
        if (v && d->formIndex >= 0)
          MakeComplexFormVector(v, d->resultName, d->formIndex, 0, ANALYSIS_AC, d->resultName, nullptr);
      }
    }
  }
  gAnalysisState[0] = savedAnalysis;
  gDataSourceClass[0] = savedClass;
  gDataSourceClass[1] = savedRun;
  FreeCalcDefinitions();
}
