/*
 * Turns the text of one IBIS file into the tables of gIbisFile. LoadIbisFile makes one forward
 * pass and hands each section line to DispatchIbisSection, whose parsers pull further lines
 * through ReadIbisLine until they meet a section line that is not theirs. That line stays in
 * gIbisFile.line, and a result of 2 tells the loop to act on it instead of reading another. Line
 * buffer, section texts and end flag are shared by all parsers, so each read overwrites what the
 * previous one left. V-I tables are kept only as file positions; SeekIbisModelSection searches the
 * file again and needs gIbisFile.file reopened, since the load closes it.
 */
#include "parts/imports/ibisreader.h"

#include <strings.h>

#include <cstring>

#include "core/messages.h"
#include "core/strings.h"
#include "parts/imports/importtext.h"

IbisFile gIbisFile = {};

namespace {

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }
bool Equal(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Only the exact upper-case NA clears a value; the comparison is case-sensitive, unlike that of
// section keywords.
void SetValue(IbisValue* value, const char* word) {
  if (std::strcmp(word, "NA") == 0) {
    value->given = 0;
    value->text[0] = '\0';
    return;
  }
  value->given = 1;
  CopyText(value->text, word, sizeof value->text);
}

// Words 1 to 3 of a row (or from first on) as typ, min, max.
void SetCornerValues(IbisValue* values, char words[9][64], int count, int first) {
  // Stops where the row ends: "C_comp 5p" has two words, so with first = 1 only typ is set, and
  // min and max keep what they held (not given, in a cleared struct).
  for (int c = 0; c < 3 && first + c < count; c++) SetValue(&values[c], words[first + c]);
}

// Splits a section line into gIbisFile's keyword and rest; 0 (after the message) without ']'.
int ParseIbisSectionHeader() {
  IbisFile& f = gIbisFile;
  const char* close = std::strchr(f.line, ']');
  if (close == nullptr) {
    ShowInfoMessage("IBIS file invalid/unsupported data section:\n\n%s", f.line);
    return 0;
  }
  // For "[Pin] signal_name" the bracket is at offset 4, so the 3 characters from offset 1 are the
  // keyword.
  CopySubstring(f.sectionKeyword, f.line, 1, static_cast<int>(close - f.line) - 1, sizeof f.sectionKeyword);
  const char* rest = close + 1;
  while (*rest == ' ' || *rest == '\t') rest++;
  CopyText(f.sectionRest, rest, sizeof f.sectionRest);
  return 1;
}

// Reads rows up to the next section line (left in the buffer) or the end of the file; each row
// with at least min words goes to take.
template <typename Take>
void ReadRows(int min, Take take) {
  char words[9][64];
  while (ReadIbisLine() >= 0) {
    // Returns without reading on, so that the caller finds this section line still in the buffer.
    if (gIbisFile.line[0] == '[') return;
    const int n = SplitIbisRow(gIbisFile.line, words);
    if (n >= min) take(words, n);
  }
}

// Fills the current slot, not a component; ParseIbisComponent clears the slot beforehand and
// copies it afterwards.
void ParseIbisPackage() {
  IbisPackage& p = gIbisFile.currentPackage;
  ReadRows(2, [&](char words[9][64], int n) {
    if (std::strcmp(words[0], "R_pkg") == 0) SetCornerValues(p.rPkg, words, n, 1);
    else if (std::strcmp(words[0], "L_pkg") == 0) SetCornerValues(p.lPkg, words, n, 1);
    else if (std::strcmp(words[0], "C_pkg") == 0) SetCornerValues(p.cPkg, words, n, 1);
  });
}

void ParseIbisPins() {
  IbisFile& f = gIbisFile;
  ReadRows(3, [&](char words[9][64], int n) {
    if (f.currentPinCount >= IBIS_MAX_PINS) return;
    // Pins without a buffer model take no slot, so an index into currentPins is not the row number
    // in the file.
    if (Equal(words[2], "NC") || Equal(words[2], "GND") || Equal(words[2], "POWER")) return;
    IbisPin& pin = f.currentPins[f.currentPinCount++];
    pin = IbisPin{};
    CopyText(pin.name, words[0], sizeof pin.name);
    CopyText(pin.signal, words[1], sizeof pin.signal);
    CopyText(pin.modelName, words[2], sizeof pin.modelName);
    pin.modelIndex = -1;
    // The package values are optional: a row of four words sets rPin only, and lPin and cPin stay
    // not given from the cleared pin.
    if (n > 3) SetValue(&pin.rPin, words[3]);
    if (n > 4) SetValue(&pin.lPin, words[4]);
    if (n > 5) SetValue(&pin.cPin, words[5]);
  });
}

// The closing bracket is part of the prefix, so "[Model]" does not cover "[Model Selector]", which
// needs its own test.
bool EndsComponent(const char* line) {
  return StartsWith(line, "[Model]") || StartsWith(line, "[Component]") || StartsWith(line, "[Model Selector]");
}

// Fills the next free component slot and raises componentCount only when the component ends.
// Returns 2 when a section line for the caller is in the buffer, 1 when the caller has to read on.
// A component beyond the table's room is read past with c null, and one without a name takes no
// slot.
int ParseIbisComponent(const char* name) {
  IbisFile& f = gIbisFile;
  f.currentPinCount = 0;
  f.currentPackage = IbisPackage{};
  const bool store = f.componentCount < IBIS_MAX_COMPONENTS;
  IbisComponent* c = store ? &f.components[f.componentCount] : nullptr;
  if (c) {
    c->name[0] = c->manufacturer[0] = '\0';
    c->package = IbisPackage{};
    c->pinCount = 0;
  }
  if (name[0] == '\0') return 1;
  if (c) CopyText(c->name, name, sizeof c->name);
  if (f.firstComponentName[0] == '\0') CopyText(f.firstComponentName, name, sizeof f.firstComponentName);
  bool haveLine = ReadIbisLine() >= 0;
  while (haveLine) {
    if (EndsComponent(f.line)) {
      if (store) f.componentCount++;
      return 2;
    }
    // Without a slot the loop always continues here, which is why the branches below may use c
    // unchecked.
    if (!store || f.line[0] != '[' || !ParseIbisSectionHeader()) {
      haveLine = ReadIbisLine() >= 0;
      continue;
    }
    if (Equal(f.sectionKeyword, "Manufacturer")) {
      CopyText(c->manufacturer, f.sectionRest, sizeof c->manufacturer);
    } else if (Equal(f.sectionKeyword, "Package")) {
      ParseIbisPackage();
      c->package = f.currentPackage;
      // The row reader has already fetched the next section line, so the loop goes round without
      // reading; at the end of the file there is no such line.
      haveLine = !f.endFlag;
      continue;
    } else if (Equal(f.sectionKeyword, "Pin")) {
      ParseIbisPins();
      // Finds only models read so far. LoadIbisFile repeats the lookup after the pass, when models
      // that follow the component are known too.
      for (int i = 0; i < f.currentPinCount; i++) f.currentPins[i].modelIndex = FindIbisModel(f.currentPins[i].modelName);
      // ParseIbisPins appends to currentPins, so after a second [Pin] section of the same
      // component this copies the pins of both.
      std::memcpy(c->pins, f.currentPins, sizeof(IbisPin) * static_cast<size_t>(f.currentPinCount));
      c->pinCount = f.currentPinCount;
      haveLine = !f.endFlag;
      continue;
    }
    haveLine = ReadIbisLine() >= 0;
  }
  if (!store) return 1;
  if (c->pinCount == 0) ShowInfoMessage("No pin data found in IBIS model file:\n\n%s", f.path);
  f.componentCount++;
  return 1;
}

// The slash is no delimiter in SplitIbisRow, so a ramp such as 1.2/0.3n stays one word and is
// stored whole.
void ParseIbisRamp(IbisModel* m) {
  ReadRows(2, [m](char words[9][64], int n) {
    if (std::strcmp(words[0], "dV/dt_r") == 0) SetCornerValues(m->dvdtRise, words, n, 1);
    else if (std::strcmp(words[0], "dV/dt_f") == 0) SetCornerValues(m->dvdtFall, words, n, 1);
  });
}

void ParseIbisModelSpec() {
  // The rows are read and dropped. Left to ParseIbisModel, a Vinh or Vinl row of this section
  // would overwrite the value of the model body.
  ReadRows(2, [](char[9][64], int) {});
}

void InitIbisModel(IbisModel* m) {
  *m = IbisModel{};
  // A cleared kind would be 0, which is IBIS_KIND_UNSUPPORTED, so unknown has to be set
  // explicitly.
  m->kind = IBIS_KIND_UNKNOWN;
}

// The numbers are IbisModelKind values. The whole type is compared without regard to case, and a
// type not listed gives IBIS_KIND_UNKNOWN.
int ModelKindOfType(const char* type) {
  static const struct {
    const char* type;
    int kind;
  } kKinds[] = {
      {"Input", 1},           {"Input_ECL", 1},       {"Terminator", 1},         {"Output", 2},
      {"Output_ECL", 2},      {"Open_drain", 2},      {"Open_sink", 2},          {"Open_source", 2},
      {"I/O", 3},             {"I/O_open_drain", 3},  {"I/O_open_sink", 3},      {"I/O_open_source", 3},
      {"I/O_ECL", 3},         {"3-state", 4},         {"Series", 0},             {"Series_switch", 0},
  };
  for (const auto& k : kKinds)
    if (Equal(type, k.type)) return k.kind;
  return IBIS_KIND_UNKNOWN;
}

// Handles one section line inside a model body. 1 when the line now in the buffer (the one that
// ended a row section) is still to be acted on.
int ModelSection(IbisModel* m) {
  IbisFile& f = gIbisFile;
  const char* k = f.sectionKeyword;
  char words[9][64];
  if (Equal(k, "Model Spec")) {
    ParseIbisModelSpec();
    return 1;
  }
  if (Equal(k, "Ramp")) {
    ParseIbisRamp(m);
    return 1;
  }
  if (Equal(k, "Voltage Range") || Equal(k, "GND Clamp Reference") || Equal(k, "POWER Clamp Reference")) {
    // These values stand on the section line itself, hence first = 0: "[Voltage Range] 3.3 3.0
    // 3.6" gives typ 3.3, min 3.0 and max 3.6.
    IbisValue* values = Equal(k, "Voltage Range") ? m->voltageRange : Equal(k, "GND Clamp Reference") ? m->gndClampRef : m->powerClampRef;
    const int n = SplitIbisRow(f.sectionRest, words);
    SetCornerValues(values, words, n, 0);
    return 0;
  }
  // The section line has been read, so this is the offset of the line after it.
  const long here = std::ftell(f.file);
  if (Equal(k, "GND Clamp") || Equal(k, "GND_clamp")) {
    m->gndClampTable = here;
    // Remembers which spelling the file uses, because SeekIbisModelSection compares whole keywords
    // and a blank does not match an underscore.
    m->gndClampSpelling = Equal(k, "GND Clamp") ? 1 : 2;
  } else if (Equal(k, "POWER Clamp") || Equal(k, "POWER_clamp")) {
    m->powerClampTable = here;
    m->powerClampSpelling = Equal(k, "POWER Clamp") ? 1 : 2;
  } else if (Equal(k, "Pulldown")) {
    m->pulldownTable = here;
  } else if (Equal(k, "Pullup")) {
    m->pullupTable = here;
  }
  return 0;
}

// Reads a body up to the next [Model] line (result 2) or the end of the file (result 1); other
// section lines on the way go to ModelSection. Models beyond the table's room are read past into
// scratch and not counted.
int ParseIbisModel(const char* name) {
  IbisFile& f = gIbisFile;
  const bool store = f.modelCount < IBIS_MAX_MODELS;
  IbisModel scratch;
  IbisModel* m = store ? &f.models[f.modelCount] : &scratch;
  InitIbisModel(m);
  if (name[0] == '\0') return 1;
  CopyText(m->name, name, sizeof m->name);
  // Lies behind the model's own [Model] line, which would otherwise end a search by
  // SeekIbisModelSection at once.
  m->bodyStart = std::ftell(f.file);
  int result = 1;
  bool haveLine = ReadIbisLine() >= 0;
  while (haveLine) {
    if (StartsWith(f.line, "[Model]")) {
      result = 2;
      break;
    }
    if (store && f.line[0] == '[') {
      if (ParseIbisSectionHeader() && ModelSection(m)) {
        haveLine = !f.endFlag;
        continue;
      }
    } else if (store) {
      char words[9][64];
      const int n = SplitIbisRow(f.line, words);
      if (n >= 2) {
        if (Equal(words[0], "Model_type")) CopyText(m->modelType, words[1], sizeof m->modelType);
        else if (Equal(words[0], "Polarity")) CopyText(m->polarity, words[1], sizeof m->polarity);
        else if (Equal(words[0], "Enable")) CopyText(m->enable, words[1], sizeof m->enable);
        else if (std::strcmp(words[0], "Vinh") == 0) SetValue(&m->vinh, words[1]);
        else if (std::strcmp(words[0], "Vinl") == 0) SetValue(&m->vinl, words[1]);
        else if (std::strcmp(words[0], "C_comp") == 0) SetCornerValues(m->cComp, words, n, 1);
      }
    }
    haveLine = ReadIbisLine() >= 0;
  }
  if (!store) return result;
  // A model without a type is not counted, so the next model reuses its slot. The pass goes on,
  // but errorFlag makes LoadIbisFile return -1 at its end.
  if (m->modelType[0] == '\0') {
    ShowInfoMessage("Error:\n\nIBIS model type for %s not found or invalid", m->name);
    f.errorFlag = 1;
    return result;
  }
  m->kind = ModelKindOfType(m->modelType);
  f.modelCount++;
  return result;
}

// The selector's rows up to the next section line; beyond the tables' room rows are read past.
void ParseIbisSelector(const char* name) {
  IbisFile& f = gIbisFile;
  IbisModelSelector scratch;
  const bool store = f.selectorCount < IBIS_MAX_SELECTORS;
  IbisModelSelector* s = store ? &f.selectors[f.selectorCount] : &scratch;
  *s = IbisModelSelector{};
  CopyText(s->name, name, sizeof s->name);
  ReadRows(1, [s](char words[9][64], int) {
    if (words[0][0] == '\0' || s->count >= IBIS_MAX_SELECTOR_ENTRIES) return;
    IbisSelectorEntry& e = s->entries[s->count++];
    CopyText(e.modelName, words[0], sizeof e.modelName);
    // Taken from the whole line, since the split words would break up the description: "buf25 2.5V
    // driver" gives "2.5V driver". Leading blanks are already trimmed, so the first blank follows
    // the model name.
    const char* rest = std::strpbrk(gIbisFile.line, " \t");
    e.description[0] = '\0';
    if (rest) {
      while (*rest == ' ' || *rest == '\t') rest++;
      CopyText(e.description, rest, sizeof e.description);
    }
    e.modelIndex = -1;
  });
  if (store) f.selectorCount++;
}

// Only 2 means that an unhandled line is in the buffer. For 0 and 1 the caller reads on, and the
// rows of an unknown section drop out there because they do not start with '['.
int DispatchIbisSection(const char* keyword, const char* rest) {
  IbisFile& f = gIbisFile;
  if (Equal(keyword, "File Name") || Equal(keyword, "Notes") || Equal(keyword, "Disclaimer") || Equal(keyword, "Copyright"))
    return 0;
  if (Equal(keyword, "IBIS Ver")) CopyText(f.ibisVersion, rest, sizeof f.ibisVersion);
  else if (Equal(keyword, "File Rev")) CopyText(f.fileRevision, rest, sizeof f.fileRevision);
  else if (Equal(keyword, "Date")) CopyText(f.date, rest, sizeof f.date);
  else if (Equal(keyword, "Source")) CopyText(f.source, rest, sizeof f.source);
  else if (Equal(keyword, "Component")) return ParseIbisComponent(rest);
  else if (Equal(keyword, "Model")) return ParseIbisModel(rest);
  else if (Equal(keyword, "Model Selector")) {
    ParseIbisSelector(rest);
    return 2;
  }
  return 1;
}

}  // namespace

int SplitIbisRow(const char* line, char words[9][64]) {
  char copy[1024];
  CopyText(copy, line, sizeof copy);
  char* pointers[9];
  for (int i = 0; i < 9; i++) {
    pointers[i] = words[i];
    // Emptied first, so words beyond the returned count can be read as empty texts.
    words[i][0] = '\0';
  }
  return SplitString(copy, " \t=", pointers, 64, 9);
}

int ReadIbisLine() {
  IbisFile& f = gIbisFile;
  while (!f.endFlag) {
    if (ReadTextLine(f.file, f.line, sizeof f.line) < 0) break;
    f.lineCount++;
    TrimLeadingBlanks(f.line);
    if (f.line[0] == '\0' || f.line[0] == '|') continue;
    if (StartsWith(f.line, "[End]")) break;
    return 1;
  }
  // Stays set until LoadIbisFile or SeekIbisModelSection clears it, so nested parsers all see the
  // end and nothing after [End] is read.
  f.endFlag = 1;
  return -1;
}

// Ignores case; of several models with the same name the first is found.
int FindIbisModel(const char* name) {
  for (int i = 0; i < gIbisFile.modelCount; i++)
    if (Equal(gIbisFile.models[i].name, name)) return i;
  return -1;
}

// The current slots are copies, so changing them leaves the component as it was. An index out of
// range keeps the present selection.
void SelectIbisComponent(int index) {
  IbisFile& f = gIbisFile;
  if (index < 0 || index >= f.componentCount) return;
  const IbisComponent& c = f.components[index];
  f.currentComponent = index;
  f.currentPackage = c.package;
  f.currentPinCount = c.pinCount;
  std::memcpy(f.currentPins, c.pins, sizeof(IbisPin) * static_cast<size_t>(c.pinCount));
}

int SeekIbisModelSection(long position, const char* section) {
  IbisFile& f = gIbisFile;
  if (f.file == nullptr || std::fseek(f.file, position, SEEK_SET) != 0) {
    ShowInfoMessage("Error loading IBIS model section %s", section);
    f.errorFlag = 1;
    return 0;
  }
  // The load leaves this flag set, and ReadIbisLine would return -1 without reading.
  f.endFlag = 0;
  while (ReadIbisLine() >= 0) {
    if (f.line[0] != '[') continue;
    if (StartsWith(f.line, "[Model]")) return 0;
    const char* close = std::strchr(f.line, ']');
    if (close == nullptr) continue;
    char keyword[64];
    CopySubstring(keyword, f.line, 1, static_cast<int>(close - f.line) - 1, sizeof keyword);
    if (Equal(keyword, section)) return 1;
  }
  return 0;
}

int LoadIbisFile() {
  IbisFile& f = gIbisFile;
  f.file = std::fopen(f.path, "r");
  if (f.file == nullptr) {
    ShowErrorMessage(0, "Cannot open IBIS model file:\n%s", f.path);
    return 0;
  }
  // The fields are reset one by one because path is the input and must survive.
  f.endFlag = f.errorFlag = f.lineCount = 0;
  f.ibisVersion[0] = f.fileRevision[0] = f.date[0] = f.source[0] = f.firstComponentName[0] = '\0';
  f.currentPinCount = f.modelCount = f.componentCount = f.selectorCount = 0;
  f.currentPackage = IbisPackage{};
  f.currentComponent = 0;

  bool haveLine = ReadIbisLine() >= 0;
  while (haveLine) {
    if (f.line[0] != '[' || !ParseIbisSectionHeader() || f.sectionKeyword[0] == '\0') {
      haveLine = ReadIbisLine() >= 0;
      continue;
    }
    // Handlers are given copies, because the next section line they parse overwrites the shared
    // keyword and rest.
    char keyword[64], rest[256];
    CopyText(keyword, f.sectionKeyword, sizeof keyword);
    CopyText(rest, f.sectionRest, sizeof rest);
    if (DispatchIbisSection(keyword, rest) == 2) haveLine = !f.endFlag;
    else haveLine = ReadIbisLine() >= 0;
  }
  std::fclose(f.file);
  f.file = nullptr;
  if (f.errorFlag) return -1;
  if (f.modelCount == 0) {
    ShowInfoMessage("No models found in IBIS model file:\n\n%s", f.path);
    return -1;
  }
  // After several components the current slots hold the last one read, so the first is selected; a
  // single component is there already.
  if (f.componentCount > 1) SelectIbisComponent(0);
  // Selectors and pins may name models that come later in the file, so the indices are settled
  // only now. The current pins are a separate copy and need their own loop.
  for (int s = 0; s < f.selectorCount; s++)
    for (int e = 0; e < f.selectors[s].count; e++)
      f.selectors[s].entries[e].modelIndex = FindIbisModel(f.selectors[s].entries[e].modelName);
  for (int i = 0; i < f.currentPinCount; i++) f.currentPins[i].modelIndex = FindIbisModel(f.currentPins[i].modelName);
  for (int c = 0; c < f.componentCount; c++)
    for (int i = 0; i < f.components[c].pinCount; i++)
      f.components[c].pins[i].modelIndex = FindIbisModel(f.components[c].pins[i].modelName);
  return 1;
}
