// Conversions of the option lists of independent source parts read from older files.
#include "legacy/sourceoptions.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/messages.h"
#include "core/schreader.h"
#include "core/strings.h"
#include "parts/partrecords.h"
#include "parts/sourcesetup.h"

namespace {

// Option lists of source parts are brought to a newer arrangement along three separate routes. One
// widens the list and moves a block up to index 20; one walks the blocks in place and adds point
// texts beside the PWL numbers. The third copies the old positions into gOldSourceSetup, transfers
// that to gSourceSetup and stores it back into the part. Both records are shared by successive
// conversions, so a route that fills one resets it first, and two conversions must not overlap.
const char* OptionName(const PartRecord* part, int i) {
  if (i < 0 || i >= part->optionCount || part->options == nullptr) return nullptr;
  return part->options[i].name;
}

// The absent value lets a caller tell a missing option from a stored 0; block positions need this,
// as 0 is a valid index.
int OptionInt(const PartRecord* part, int i, int absent = 0) {
  if (i < 0 || i >= part->optionCount || part->options == nullptr) return absent;
  return part->options[i].ival;
}

double OptionDouble(const PartRecord* part, int i) {
  if (i < 0 || i >= part->optionCount || part->options == nullptr) return 0.0;
  return part->options[i].dval;
}

void SetOptionName(PartRecord* part, int i, const char* text) {
  if (i < 0 || i >= part->optionCount) return;
  // Copying before freeing keeps the old name if the copy fails.
  char* copy = DuplicateString(text);
  if (copy == nullptr) return;
  FreeIfNotNull(part->options[i].name);
  part->options[i].name = copy;
}

// "time,value" of one PWL point, each in its engineering form.
void FormatPoint(double time, double value, char* out, size_t size) {
  // Two texts of at most 31 characters, the comma and the terminator fill exactly the 64-byte rows
  // the callers pass.
  char t[32], v[32];
  FormatEngineeringNumber(time, -1, t, sizeof t);
  FormatEngineeringNumber(value, -1, v, sizeof v);
  FormatText(out, size, "%s,%s", t, v);
}

}  // namespace

void ExpandLegacySourceOptions(PartRecord* part) {
  if (part == nullptr || part->options == nullptr || part->optionCount < 10 || ClassifySourcePart(part) == 0) return;
  const int n = part->options[8].ival;
  // A start of 20 needs no move, and a successful run leaves 20 in option 8, so a second call
  // changes nothing.
  if (n < 1 || n > 19) return;
  const int count = part->optionCount;
  const int widened = count + 10;
  auto* options = static_cast<PartOption*>(AllocateMemory(static_cast<int>(sizeof(PartOption)) * widened, 0));
  if (options == nullptr) return;
  std::memset(options, 0, sizeof(PartOption) * static_cast<size_t>(widened));
  PartOption* old = part->options;
  for (int i = 0; i < 10; i++) {
    options[i] = old[i];
    // The name now belongs to the new entry; clearing the old pointer keeps the clean-up loop
    // below from freeing it.
    old[i].name = nullptr;
  }
  options[8].ival = 20;
  // Option 9 shifts by the same distance as the block: a start of 10 adds 10.
  options[9].ival += 20 - n;
  // The block moves to index 20 on; a start below 10 would run past the widened list, so only
  // what fits is taken. Entries among the first ten are copied, the others moved.
  for (int j = n; j < count && 20 + (j - n) < widened; j++) {
    // With 30 options and a start of 10, the list grows to 40 and entries 10 to 29 land on 20 to
    // 39, leaving 10 to 19 zeroed.
    PartOption& target = options[20 + (j - n)];
    if (j < 10) {
      target.ival = options[j].ival;
      target.dval = options[j].dval;
      target.name = options[j].name != nullptr ? DuplicateString(options[j].name) : nullptr;
    } else {
      target = old[j];
      old[j].name = nullptr;
    }
  }
  // Moved names are null by now, so this frees the names of entries that did not fit.
  for (int j = 0; j < count; j++) FreeIfNotNull(old[j].name);
  FreeIfNotNull(old);
  part->options = options;
  part->optionCount = widened;
}

void ConvertLegacySourceOptions(PartRecord* part) {
  if (gFileVersionNumber > 844 || part == nullptr || part->options == nullptr || part->optionCount <= 10 ||
      ClassifySourcePart(part) == 0)
    return;
  ResetSourceSetup();
  const int last = part->optionCount - 1;
  int p = part->options[8].ival;
  if (p < 0 || p > last) return;
  // A block is a function code, a state, a text count t and then t texts. Each pass advances p by
  // at least three entries, so the walk cannot stall.
  for (int block = 0; block < 10 && p < last; block++) {
    const int k = OptionInt(part, p);
    if (k <= 0) break;
    if (k < 10) gSourceSetup.functions[k].state = OptionInt(part, p + 1);
    const int t = OptionInt(part, p + 2);
    // Testing t alone first keeps the sum on the next line from overflowing.
    if (t < 0 || t > last) break;
    // The block's last index: p = 10 and t = 6 give 18, and the next block is looked for at 19.
    int end = p + 2 + t;
    if (end > last) break;
    // Function 2 holds one file name, so its block ends at p + 3 whatever t says.
    if (k == 2) {
      const char* name = OptionName(part, p + 3);
      if (name != nullptr) CopyText(gSourceSetup.fileName, name, sizeof gSourceSetup.fileName);
      end = p + 3;
    } else if (k < 10) {
      for (int i = 0; i < t && i < SOURCE_FUNCTION_TEXTS; i++) {
        const char* name = OptionName(part, p + 3 + i);
        if (name != nullptr) CopyText(gSourceSetup.functions[k].texts[i], name, sizeof gSourceSetup.functions[k].texts[i]);
      }
      if (k == 4) {
        const int countAt = p + 3 + t;
        const int m = OptionInt(part, countAt);
        for (int i = 0; i < m; i++) {
          // Point i is read from a pair of entries but its text goes to the i-th entry after the
          // count. With the count at 20, point 1 comes from 23 and 24 and is written to 22. Only
          // names change, so numbers still to be read stay intact.
          const int q = countAt + 1 + 2 * i;
          if (q + 1 > last) break;
          char row[64];
          FormatPoint(OptionDouble(part, q), OptionDouble(part, q + 1), row, sizeof row);
          // The shortest full row is one character on each side of the comma.
          if (std::strlen(row) < 3) break;
          SetOptionName(part, countAt + 1 + i, row);
        }
      }
    }
    p = end + 1;
  }
}

namespace {

// The working record of one conversion of the old arrangement.
struct OldSourceSetup {
  int setupFlag;
  int dcFlag;
  char dcText[128];
  int acFlag;
  char acMagnitude[64];
  char acPhase[64];
  int transientFunction;
  int attributeWord;
  int words[7];          // record words of functions 1 (EXP) .. 6 (SIN)
  // The function number is the index, so row 0 stays unused.
  char texts[7][8][64];  // texts 1.. of functions 1 .. 6
  char fileName[256];
  int pwlCount;
  // Both arrays belong to this record and are released by ResetOldSourceSetup.
  double* pwlTimes;
  double* pwlValues;
};
// Static storage starts zeroed, so the first reset finds null pointers.
OldSourceSetup gOldSourceSetup;

void ResetOldSourceSetup() {
  OldSourceSetup& s = gOldSourceSetup;
  // The arrays must be freed before the memset wipes their pointers. The defaults follow it, with
  // -1 marking a function that has no block.
  FreeIfNotNull(s.pwlTimes);
  FreeIfNotNull(s.pwlValues);
  std::memset(&s, 0, sizeof s);
  s.dcFlag = -1;
  s.acFlag = -1;
  CopyText(s.acMagnitude, "1", sizeof s.acMagnitude);
  CopyText(s.acPhase, " ", sizeof s.acPhase);
  s.transientFunction = -1;
  s.attributeWord = 1;
  for (int f = 1; f <= 6; f++) s.words[f] = -1;
  for (int f : {SOURCE_EXP, SOURCE_PULSE, SOURCE_SFFM, SOURCE_SIN}) CopyText(s.texts[f][0], "0", sizeof s.texts[f][0]);
}

// Texts first..last of a block into the function's slots 0.. (absent options leave them).
void TakeTexts(const PartRecord* part, int p, int function, int count) {
  // The count may not exceed the eight slots of a function.
  for (int i = 0; i < count; i++) {
    const char* name = OptionName(part, p + 1 + i);
    if (name != nullptr) CopyText(gOldSourceSetup.texts[function][i], name, sizeof gOldSourceSetup.texts[function][i]);
  }
}

// Expects a freshly reset record, because options without a name leave the defaults standing.
void LoadOldSourceOptions(const PartRecord* part, int pulseTexts) {
  OldSourceSetup& s = gOldSourceSetup;
  s.setupFlag = 1;
  s.dcFlag = OptionInt(part, 0);
  if (const char* dc = OptionName(part, 1)) CopyText(s.dcText, dc, sizeof s.dcText);
  s.acFlag = OptionInt(part, 2);
  if (const char* magnitude = OptionName(part, 3)) CopyText(s.acMagnitude, magnitude, sizeof s.acMagnitude);
  else FormatText(s.acMagnitude, sizeof s.acMagnitude, "%G", OptionDouble(part, 3));
  // A phase without text is taken from the number only when that is nonzero, so 0 keeps the blank
  // default. The magnitude above has no such test, and 0 replaces its default "1".
  if (const char* phase = OptionName(part, 4)) CopyText(s.acPhase, phase, sizeof s.acPhase);
  else if (OptionDouble(part, 4) != 0.0) FormatText(s.acPhase, sizeof s.acPhase, "%G", OptionDouble(part, 4));
  s.transientFunction = OptionInt(part, 5);
  s.attributeWord = OptionInt(part, 6);
  // Options 7 to 12 hold the block positions of EXP, FILE, PULSE, PWL, SFFM and SIN; a position
  // outside the option list is taken as no block.
  static const int kFunctions[6] = {SOURCE_EXP, SOURCE_FILE, SOURCE_PULSE, SOURCE_PWL, SOURCE_SFFM, SOURCE_SIN};
  for (int b = 0; b < 6; b++) {
    const int p = OptionInt(part, 7 + b, -1);
    if (p < 0 || p >= part->optionCount) continue;
    const int f = kFunctions[b];
    s.words[f] = OptionInt(part, p);
    switch (f) {
      case SOURCE_EXP: TakeTexts(part, p, f, 6); break;
      case SOURCE_FILE:
        if (const char* name = OptionName(part, p + 1)) CopyText(s.fileName, name, sizeof s.fileName);
        break;
      case SOURCE_PULSE: TakeTexts(part, p, f, pulseTexts); break;
      case SOURCE_PWL: {
        TakeTexts(part, p, f, 5);
        int n = OptionInt(part, p + 6);
        // The pairs start at p + 7: with 30 options and p = 13, room is (30 - 20) / 2 = 5, and a
        // larger stored count is cut to that.
        const int room = (part->optionCount - (p + 7)) / 2;
        if (n > room) n = room;
        if (n <= 0) break;
        s.pwlTimes = static_cast<double*>(AllocateMemory(static_cast<int>(sizeof(double)) * n, 0));
        s.pwlValues = static_cast<double*>(AllocateMemory(static_cast<int>(sizeof(double)) * n, 0));
        // If either allocation fails, pwlCount stays 0, no points are applied, and the later reset
        // frees the array that succeeded.
        if (s.pwlTimes == nullptr || s.pwlValues == nullptr) break;
        for (int i = 0; i < n; i++) {
          s.pwlTimes[i] = OptionDouble(part, p + 7 + 2 * i);
          s.pwlValues[i] = OptionDouble(part, p + 8 + 2 * i);
        }
        s.pwlCount = n;
        break;
      }
      case SOURCE_SFFM: TakeTexts(part, p, f, 5); break;
      default: TakeTexts(part, p, f, 6); break;
    }
  }
}

void ApplyOldSourceSetup() {
  const OldSourceSetup& s = gOldSourceSetup;
  SourceSetup& d = gSourceSetup;
  d.present = s.setupFlag;
  d.dcEnabled = s.dcFlag;
  CopyText(d.dcValue, s.dcText, sizeof d.dcValue);
  d.acEnabled = s.acFlag;
  CopyText(d.acMagnitude, s.acMagnitude, sizeof d.acMagnitude);
  CopyText(d.acPhase, s.acPhase, sizeof d.acPhase);
  d.transientFunction = s.transientFunction;
  // The sense is inverted: a stored 0 turns the flag on, and another value leaves it as
  // ResetSourceSetup set it.
  if (s.attributeWord == 0) d.userAttributes = 1;
  for (int f = 1; f <= 6; f++) {
    d.functions[f].state = s.words[f];
    for (int i = 0; i < 8; i++) CopyText(d.functions[f].texts[i], s.texts[f][i], sizeof d.functions[f].texts[i]);
  }
  CopyText(d.fileName, s.fileName, sizeof d.fileName);
  if (s.pwlCount > 0) {
    d.pwlRows = static_cast<char(*)[64]>(AllocateMemory(64 * s.pwlCount, 0));
    if (d.pwlRows != nullptr) {
      // The count is set only once the rows exist, so it never promises missing rows.
      d.pwlCount = s.pwlCount;
      for (int i = 0; i < s.pwlCount; i++) FormatPoint(s.pwlTimes[i], s.pwlValues[i], d.pwlRows[i], sizeof d.pwlRows[i]);
    }
  }
}

void UpgradeSource(PartRecord* part, int pulseTexts) {
  if (part == nullptr || part->optionCount == 0 || part->options == nullptr) return;
  ResetOldSourceSetup();
  // The settings are copied out of the part before StoreSourceSetupInPart is handed the same part.
  LoadOldSourceOptions(part, pulseTexts);
  ResetSourceSetup();
  ApplyOldSourceSetup();
  StoreSourceSetupInPart(part);
  FreePwlSourcePoints();
  ResetOldSourceSetup();
}

}  // namespace

void UpgradeSourcePartOptions(PartRecord* part) { UpgradeSource(part, 8); }

// With seven texts, option p + 8 is not read as part of the PULSE block, and the eighth slot stays
// empty.
void UpgradeSourcePartOptionsV5(PartRecord* part) { UpgradeSource(part, 7); }
