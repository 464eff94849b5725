// Independent source setup as data: the working record, its place in the part's option list and
// the value and parameter lines shown on the sheet.
#include "parts/sourcesetup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/strings.h"
#include "parts/partrecords.h"

// Moves the settings of an independent source between a single global record, the part's flat
// option array and the short texts on the sheet. Resetting gives the record its defaults, loading
// then overlays whatever the options hold, and storing builds a fresh option array from the
// record. Loading does not clear old values itself, so a reset has to come first or settings of
// the previous source show through. The display texts are built from the record, not from the
// options. Since the record is shared, it describes one source at a time.
SourceSetup gSourceSetup = {};
int gNoiseAllowed = 0;
char gNoiseKindTexts[5][6][64] = {
    {"0"}, {"0"}, {"0"}, {"0", "0"}, {"0"},
};

namespace {

struct FunctionInfo {
  const char* name;
  int count;
};
// Indexed by function id. The count is the number of text entries a stored block carries, so both
// the size calculation and the writing in StoreSourceSetupInPart depend on it.
constexpr FunctionInfo kFunctions[SOURCE_FUNCTION_COUNT] = {
    {"NONE", 0}, {"EXP", 6}, {"FILE", 1}, {"PULSE", 8}, {"PWL", 5},
    {"SFFM", 5}, {"SIN", 6}, {"RANDOM", 9}, {"AM", 5}, {"SFAM", 5},
};
constexpr const char* kNoiseNames[5] = {"WHITE", "PINK", "THERMAL", "FLICKER", "SHOT"};

void SetOptionText(PartOption* option, const char* text) {
  if (text && text[0]) option->name = DuplicateString(text);
}

// A null name leaves the target as it was, which is how the default AC magnitude "1" survives
// loading an entry without text.
void CopyOptionText(char* out, const PartOption& option, size_t size) {
  if (option.name) CopyText(out, option.name, size);
}

// Replaces one of the part's parameter texts by a copy (or nothing for an empty text).
void SetParameterText(PartRecord* part, int i, const std::string& text) {
  // The old copy is released before its pointer is overwritten. The shown flag is set for a new
  // text but is not cleared for an empty one.
  FreeIfNotNull(part->parameterText[i]);
  part->parameterText[i] = text.empty() ? nullptr : DuplicateString(text.c_str());
  if (part->parameterText[i]) part->parameterShown[i] = 1;
}

// A display line longer than 32 characters: its first 29 and two full stops.
std::string ShortenLine(const std::string& line) {
  if (line.size() > 32) return line.substr(0, 29) + "..";
  return line;
}

// Finds where trailing empty texts begin, so that they can be dropped from a display line; -1
// means the whole range is empty.
int LastNonEmpty(const SourceFunctionSetup& f, int first, int last) {
  int found = -1;
  for (int i = first; i <= last; i++)
    if (f.texts[i][0]) found = i;
  return found;
}

// An empty text becomes 0 because the values are told apart by position: "1", "" and "3" give "1 0
// 3 ".
void AppendParameter(std::string* line, const char* text) {
  *line += text[0] ? text : "0";
  *line += ' ';
}

}  // namespace

const char* SourceFunctionName(int id) {
  return id >= 0 && id < SOURCE_FUNCTION_COUNT ? kFunctions[id].name : nullptr;
}

int SourceFunctionParameterCount(int id) {
  return id >= 1 && id < SOURCE_FUNCTION_COUNT ? kFunctions[id].count : 0;
}

const char* NoiseKindName(int kind) { return kind >= 1 && kind <= 5 ? kNoiseNames[kind - 1] : nullptr; }

int NoiseKindParameterCount(int kind) { return kind == 1 || kind == 5 ? 3 : 6; }

// Returns 1 for a voltage source, 2 for a current source and 0 for anything else. The power rail
// test comes first, so a rail is refused whatever its device letter.
int ClassifySourcePart(const PartRecord* part) {
  if (!part) return 0;
  if (part->symbol && part->symbol->kind == SYMBOL_KIND_POWER_RAIL) return 0;
  if (PartHasDeviceLetter(part, "V")) return 1;
  if (PartHasDeviceLetter(part, "I")) return 2;
  return 0;
}

void FreePwlSourcePoints() {
  FreeIfNotNull(gSourceSetup.pwlRows);
  gSourceSetup.pwlRows = nullptr;
  gSourceSetup.pwlCount = 0;
}

void ResetSourceSetup() {
  // The rows must be released while the record still points to them; the assignment below wipes
  // that pointer.
  FreePwlSourcePoints();
  SourceSetup& s = gSourceSetup;
  s = SourceSetup{};
  // -1 means not set yet, as distinct from 0 for off. For the functions it also decides whether a
  // block is stored at all.
  s.dcEnabled = -1;
  s.acEnabled = -1;
  CopyText(s.acMagnitude, "1", sizeof s.acMagnitude);
  CopyText(s.acPhase, " ", sizeof s.acPhase);
  s.transientFunction = -1;
  for (auto& f : s.functions) f.state = -1;
  s.noiseEnabled = -1;
}

void LoadSourceSetupFromPart(PartRecord* part) {
  SourceSetup& s = gSourceSetup;
  if (!part) return;
  // Too few entries for the fixed fields counts as having no stored setup. A value text present in
  // that case marks the attributes as the user's own, which keeps BuildSourceDisplayTexts from
  // overwriting them.
  if (part->optionCount <= 10 || !part->options) {
    if (part->value[0]) s.userAttributes = 1;
    return;
  }
  const PartOption* o = part->options;
  const int count = part->optionCount;
  s.present = 1;
  s.dcEnabled = o[0].ival;
  CopyOptionText(s.dcValue, o[1], sizeof s.dcValue);
  s.acEnabled = o[2].ival;
  CopyOptionText(s.acMagnitude, o[3], sizeof s.acMagnitude);
  CopyOptionText(s.acPhase, o[4], sizeof s.acPhase);
  s.transientFunction = o[5].ival;
  s.userAttributes = o[6].ival;
  s.hideParameters = o[7].ival;
  if (count > 19) {
    s.rampEnabled = o[18].ival;
    CopyOptionText(s.rampTime, o[19], sizeof s.rampTime);
  }
  const int first = o[8].ival;
  // Entries 10 to 17 hold noise data only if the function blocks start at 20 or later; with a
  // lower start they can belong to a block.
  if (first >= 20 && count > 17) {
    s.noiseEnabled = o[10].ival;
    s.noiseKind = o[11].ival;
    for (int i = 0; i < 6; i++) CopyOptionText(s.noiseTexts[i], o[12 + i], sizeof s.noiseTexts[i]);
  }
  int b = first;
  // Each block is id, state, text count n and n texts, so an EXP block at 20 with 6 texts is
  // followed by one at 29. An id of 0 ends the chain, and the limit of ten rounds bounds the walk.
  for (int blocks = 0; blocks < 10 && b > 0 && b < count; blocks++) {
    const int id = o[b].ival;
    if (id <= 0) break;
    // Entry 9 should give the start of the selected function's block. If the block is found
    // elsewhere, the stale offset is cleared in the part itself, so loading can modify the part.
    if (o[9].ival != 0 && s.transientFunction > 0 && id == s.transientFunction && b != o[9].ival)
      part->options[9].ival = 0;
    if (b + 2 >= count) break;
    const int n = o[b + 2].ival;
    if (n < 0 || b + 3 + n > count) break;
    if (id < SOURCE_FUNCTION_COUNT) {
      SourceFunctionSetup& f = s.functions[id];
      f.state = o[b + 1].ival;
      if (id == SOURCE_FILE) {
        if (n > 0) CopyOptionText(s.fileName, o[b + 3], sizeof s.fileName);
      } else {
        // Texts beyond the record's nine are skipped, while the walk still advances by the full n.
        for (int i = 0; i < n && i < SOURCE_FUNCTION_TEXTS; i++)
          CopyOptionText(f.texts[i], o[b + 3 + i], sizeof f.texts[i]);
      }
    }
    int next = b + 3 + n;
    if (id == SOURCE_PWL) {
      if (next >= count) break;
      int m = o[next].ival;
      // The point count comes from the file: never read past the option array.
      if (m < 0) m = 0;
      // With 60 entries and the point count at index 50, at most 9 rows fit, at 51 to 59.
      if (m > count - next - 1) m = count - next - 1;
      FreePwlSourcePoints();
      if (m > 0) {
        s.pwlRows = static_cast<char(*)[64]>(AllocateMemory(m * 64, 0));
        if (!s.pwlRows) break;
        // A row without text ends the reading, and pwlCount becomes the number of rows really
        // copied.
        int read = 0;
        for (; read < m; read++) {
          const char* row = o[next + 1 + read].name;
          if (!row) break;
          CopyText(s.pwlRows[read], row, 64);
        }
        s.pwlCount = read;
      }
      // Advances by the stored count rather than the limited one. An excessive count takes b past
      // the array, and the loop condition then ends the walk.
      next += 1 + (o[next].ival > 0 ? o[next].ival : 0);
    }
    b = next;
  }
}

int StoreSourceSetupInPart(PartRecord* part) {
  if (!part) return 0;
  const SourceSetup& s = gSourceSetup;
  FreePartOptions(part);
  // Twenty header entries plus one for the closing 0. With EXP and a PWL of 4 rows set, the size
  // is 21 + 9 + 8 + 5 = 43.
  int size = 21;
  for (int id = 1; id < SOURCE_FUNCTION_COUNT; id++)
    if (s.functions[id].state != -1) size += 3 + kFunctions[id].count;
  if (s.functions[SOURCE_PWL].state != -1) size += s.pwlCount + 1;
  if (!AllocatePartOptions(part, size)) return 0;
  PartOption* o = part->options;
  o[0].ival = s.dcEnabled;
  SetOptionText(&o[1], s.dcValue);
  o[2].ival = s.acEnabled;
  SetOptionText(&o[3], s.acMagnitude);
  SetOptionText(&o[4], s.acPhase);
  o[5].ival = s.transientFunction;
  o[6].ival = s.userAttributes;
  o[7].ival = s.hideParameters;
  o[8].ival = SOURCE_OPTION_HEADER;
  o[9].ival = 0;
  o[10].ival = s.noiseEnabled;
  o[11].ival = s.noiseKind;
  for (int i = 0; i < 6; i++) SetOptionText(&o[12 + i], s.noiseTexts[i]);
  o[18].ival = s.rampEnabled;
  SetOptionText(&o[19], s.rampTime);
  o[20].ival = 0;
  int b = SOURCE_OPTION_HEADER;
  for (int id = 1; id < SOURCE_FUNCTION_COUNT; id++) {
    const SourceFunctionSetup& f = s.functions[id];
    if (f.state == -1) continue;
    const int n = kFunctions[id].count;
    // This must agree with the size computed above; the check below catches a mismatch before
    // anything is written past the array.
    int need = 3 + n + (id == SOURCE_PWL ? 1 + s.pwlCount : 0);
    if (b + need > part->optionCount) {
      ShowErrorMessage(0, "Source part %s options internal allocation error", part->reference);
      return 0;
    }
    o[b].ival = id;
    o[b + 1].ival = f.state;
    o[b + 2].ival = n;
    if (id == SOURCE_FILE) {
      SetOptionText(&o[b + 3], s.fileName);
    } else {
      for (int i = 0; i < n; i++) SetOptionText(&o[b + 3 + i], f.texts[i]);
    }
    // Remembers where the selected function's block starts; it stays 0 if that function has no
    // block.
    if (id == s.transientFunction) o[9].ival = b;
    int next = b + 3 + n;
    if (id == SOURCE_PWL) {
      o[next].ival = s.pwlCount;
      for (int r = 0; r < s.pwlCount; r++) SetOptionText(&o[next + 1 + r], s.pwlRows[r]);
      next += 1 + s.pwlCount;
    }
    b = next;
  }
  // The closing 0 stops the walks in LoadSourceSetupFromPart and FindSelectedSourceFunction. In
  // the 43-entry example it lands at index 42.
  if (b < part->optionCount) o[b].ival = 0;
  return 1;
}

// Walks the blocks as loading does and returns the index of the one whose id equals entry 5. 0 can
// serve as "not found" because the header occupies that index.
int FindSelectedSourceFunction(const PartRecord* part) {
  if (!part || !part->options || part->optionCount <= 20) return 0;
  const PartOption* o = part->options;
  const int count = part->optionCount;
  int b = o[8].ival;
  if (b < 0 || b >= count) b = 0;
  for (int blocks = 0; blocks < 10 && b > 0 && b < count && o[b].ival > 0; blocks++) {
    if (o[b].ival == o[5].ival) return b;
    if (b + 2 >= count) return 0;
    const int n = o[b + 2].ival;
    if (n < 0) return 0;
    int next = b + 3 + n;
    if (o[b].ival == SOURCE_PWL) {
      if (next >= count) return 0;
      next += 1 + (o[next].ival > 0 ? o[next].ival : 0);
    }
    if (next >= count) return 0;
    b = next;
  }
  return 0;
}

void BuildSourceDisplayTexts(PartRecord* part) {
  const SourceSetup& s = gSourceSetup;
  if (!part || s.userAttributes) return;
  std::string a, b;
  part->value[0] = 0;
  // Cleared first because the noise line at the end picks its place by which of these texts are
  // still null.
  for (int i = 0; i < 3; i++) SetParameterText(part, i, "");
  auto setValue = [part](const std::string& text) { CopyText(part->value, text.substr(0, 31).c_str(), sizeof part->value); };

  // The value line collects DC, AC and the function name: DC "5", AC "1" with phase "0" and SIN
  // give "5 AC 1 0 SIN ".
  if (s.dcEnabled > 0) {
    a += s.dcValue;
    a += ' ';
    if (s.rampEnabled > 0) SetParameterText(part, 0, std::string("RAMP ") + s.rampTime);
  }
  if (s.acEnabled > 0) {
    a += "AC ";
    a += s.acMagnitude;
    a += ' ';
    a += s.acPhase;
    a += ' ';
  }
  const int id = s.transientFunction;
  if (id < 1 || id >= SOURCE_FUNCTION_COUNT) {
    setValue(a);
  } else {
    a += kFunctions[id].name;
    a += ' ';
    setValue(a);
    a.clear();
    if (!s.hideParameters) {
      const SourceFunctionSetup& f = s.functions[id];
      // Puts the first inA parameters on line a and the rest on b, without trailing empty ones. If
      // all are empty, a single 0 is still shown.
      auto split = [&](int inA) {
        int last = LastNonEmpty(f, 0, kFunctions[id].count - 1);
        if (last < 0) last = 0;
        for (int i = 0; i <= last; i++) AppendParameter(i < inA ? &a : &b, f.texts[i]);
      };
      switch (id) {
        case SOURCE_EXP:
        case SOURCE_PULSE: split(2); break;
        case SOURCE_SFFM:
        case SOURCE_SIN:
        case SOURCE_AM:
        case SOURCE_SFAM: split(3); break;
        case SOURCE_FILE:
          a += s.fileName;
          a += ' ';
          break;
        case SOURCE_PWL:
          for (int r = 0; r < s.pwlCount && r < 3; r++) {
            a += s.pwlRows[r];
            a += ' ';
          }
          if (s.pwlCount > 3) a += "...";
          break;
        case SOURCE_RANDOM: {
          // The first text is always shown, as 0 when empty. Texts 1 to 3 follow up to the last
          // filled one, and text 4 decides whether the GAUSS line is added.
          int last = LastNonEmpty(f, 1, 3);
          if (last < 0) last = 0;
          for (int i = 0; i <= last; i++) AppendParameter(&a, f.texts[i]);
          if (f.texts[4][0]) {
            b += "GAUSS ";
            const int lastGauss = LastNonEmpty(f, 5, 8);
            for (int i = 5; i <= lastGauss; i++) AppendParameter(&b, f.texts[i]);
          }
          break;
        }
        default: break;
      }
    }
    if (!a.empty()) SetParameterText(part, 0, ShortenLine(a));
    if (!b.empty()) SetParameterText(part, 1, ShortenLine(b));
  }
  if (s.noiseEnabled > 0) {
    const char* name = NoiseKindName(s.noiseKind);
    // Noise without a chosen kind has no name to show: the line is left out.
    if (name) {
      std::string na = std::string("NOISE ") + name + " ";
      std::string nb;
      for (int i = 0; i < 6; i++) {
        nb += s.noiseTexts[i];
        nb += ' ';
      }
      // Noise goes into the place after the last one used: text 2, 1 or 0. If even the value is
      // empty, the value takes the name and text 0 the numbers.
      if (part->parameterText[1])
        SetParameterText(part, 2, na + nb);
      else if (part->parameterText[0])
        SetParameterText(part, 1, na + nb);
      else if (part->value[0])
        SetParameterText(part, 0, na + nb);
      else {
        setValue(na);
        SetParameterText(part, 0, nb);
      }
    }
  }
}
