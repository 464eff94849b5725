// The IBIS file reader: one .ibs file read in a single pass into its header texts, components
// with package values and pins, model selectors, and for each buffer model the scalar keywords
// plus the file positions of its body and of its V-I tables (the tables stay in the file).
// Values stay the texts written in the file; "NA" means no value.
#pragma once
#include <cstdio>

constexpr int IBIS_MAX_COMPONENTS = 20;
constexpr int IBIS_MAX_PINS = 400;
constexpr int IBIS_MAX_MODELS = 50;
constexpr int IBIS_MAX_SELECTORS = 50;
constexpr int IBIS_MAX_SELECTOR_ENTRIES = 20;
constexpr int IBIS_MAX_PIN_MODEL_CHOICES = IBIS_MAX_SELECTORS * IBIS_MAX_SELECTOR_ENTRIES;

enum IbisCorner { IBIS_TYPICAL = 0, IBIS_MINIMUM = 1, IBIS_MAXIMUM = 2 };

enum IbisModelKind {
  IBIS_KIND_UNKNOWN = -1,
  IBIS_KIND_UNSUPPORTED = 0,
  IBIS_KIND_INPUT = 1,
  IBIS_KIND_OUTPUT = 2,
  IBIS_KIND_IO = 3,
  IBIS_KIND_THREE_STATE = 4,
  IBIS_KIND_INPUT_LOGIC = 5,
};

struct IbisValue {
  int given;
  char text[32];
};

struct IbisPin {
  char name[16];
  char signal[64];
  char modelName[64];
  int modelIndex;
  IbisValue rPin, lPin, cPin;
};

struct IbisPackage {
  IbisValue rPkg[3], lPkg[3], cPkg[3];
};

struct IbisComponent {
  char name[64];
  char manufacturer[64];
  IbisPackage package;
  int pinCount;
  IbisPin pins[IBIS_MAX_PINS];
};

struct IbisSelectorEntry {
  char modelName[64];
  char description[128];
  int modelIndex;
};

struct IbisModelSelector {
  char name[64];
  int count;
  IbisSelectorEntry entries[IBIS_MAX_SELECTOR_ENTRIES];
};

struct IbisModel {
  char name[64];
  char modelType[32], polarity[32], enable[32];
  int kind;
  IbisValue vinh, vinl;
  IbisValue cComp[3];
  IbisValue voltageRange[3], gndClampRef[3], powerClampRef[3];
  IbisValue dvdtRise[3], dvdtFall[3];
  long bodyStart;
  long gndClampTable, powerClampTable, pulldownTable, pullupTable;
  int gndClampSpelling, powerClampSpelling;
};

struct IbisPinModelChoice {
  char text[200];
  int modelIndex;
};

struct IbisFile {
  char path[512];
  char ibisVersion[64], fileRevision[64], date[64], source[64];
  char firstComponentName[64];
  int componentCount;
  IbisComponent components[IBIS_MAX_COMPONENTS];
  int modelCount;
  IbisModel models[IBIS_MAX_MODELS];
  int selectorCount;
  IbisModelSelector selectors[IBIS_MAX_SELECTORS];
  int currentComponent;  // the component the current slots hold
  IbisPackage currentPackage;
  int currentPinCount;
  IbisPin currentPins[IBIS_MAX_PINS];
  // Reading state.
  std::FILE* file;
  char line[1024];
  int lineCount;
  int endFlag;
  int errorFlag;
  char sectionKeyword[64];
  char sectionRest[256];
  // The import's selection.
  int chosenCorner;
  int chosenPin;
  int chosenModel;
  int logicOutput;
  int nameEdited;
  char userModelName[64];
  int pinModelChoiceCount;
  IbisPinModelChoice pinModelChoices[IBIS_MAX_PIN_MODEL_CHOICES];
};

extern IbisFile gIbisFile;

// Reads the file named by gIbisFile.path: 1 loaded, 0 cannot be opened, -1 unusable.
int LoadIbisFile();
void SelectIbisComponent(int index);
int FindIbisModel(const char* name);
// Repositions the open file at position and reads to the section line of that name: 1 when found
// (the file stands at the section's first row), 0 when a [Model] line or the end comes first.
int SeekIbisModelSection(long position, const char* section);
// The next significant line into gIbisFile.line; -1 at the end of the file or at [End].
int ReadIbisLine();
// Splits a row at blanks, tabs and '=' into at most 9 words of up to 63 characters.
int SplitIbisRow(const char* line, char words[9][64]);
