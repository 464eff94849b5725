// Independent voltage and current sources: the structured setup (DC with ramp, AC, noise and one
// of nine transient functions) in its working record, kept in the part's option list and turned
// into the texts shown on the sheet.
#pragma once
#include "platform/wintypes.h"

struct PartRecord;

constexpr int SOURCE_FUNCTION_COUNT = 10;  // ids 0 (none) .. 9
constexpr int SOURCE_FUNCTION_TEXTS = 9;
constexpr int SOURCE_OPTION_HEADER = 20;   // entries 0..19; function blocks start here

enum SourceFunctionId {
  SOURCE_NONE = 0,
  SOURCE_EXP = 1,
  SOURCE_FILE = 2,
  SOURCE_PULSE = 3,
  SOURCE_PWL = 4,
  SOURCE_SFFM = 5,
  SOURCE_SIN = 6,
  SOURCE_RANDOM = 7,
  SOURCE_AM = 8,
  SOURCE_SFAM = 9,
};

struct SourceFunctionSetup {
  int state;  // -1 never confirmed, 1 confirmed
  char texts[SOURCE_FUNCTION_TEXTS][64];
};

struct SourceSetup {
  int present;
  int dcEnabled;
  char dcValue[128];
  int acEnabled;
  char acMagnitude[64];
  char acPhase[64];
  int transientFunction;
  int hideParameters;
  int userAttributes;
  SourceFunctionSetup functions[SOURCE_FUNCTION_COUNT];
  char fileName[256];
  int pwlCount;
  char (*pwlRows)[64];
  int noiseEnabled;
  int noiseKind;
  char noiseTexts[6][64];
  int rampEnabled;
  char rampTime[64];
};

extern SourceSetup gSourceSetup;
extern int gNoiseAllowed;
// Per noise kind (1..5 at index 0..4) the six texts the noise dialog remembers.
extern char gNoiseKindTexts[5][6][64];

// "EXP", "FILE", ... for ids 1..9, "NONE" for 0; null outside 0..9.
const char* SourceFunctionName(int id);
// Parameter count of a function id (0 outside 1..9).
int SourceFunctionParameterCount(int id);
// "WHITE" .. "SHOT" for kinds 1..5; null otherwise.
const char* NoiseKindName(int kind);
// Number of noise parameter texts a kind takes in the statement: 3 for white and shot, else 6.
int NoiseKindParameterCount(int kind);

int ClassifySourcePart(const PartRecord* part);
void ResetSourceSetup();
void FreePwlSourcePoints();
void LoadSourceSetupFromPart(PartRecord* part);
int StoreSourceSetupInPart(PartRecord* part);
int FindSelectedSourceFunction(const PartRecord* part);
void BuildSourceDisplayTexts(PartRecord* part);


// The dialogs: "IVSOURCE_ATTR_DLG" on the selected part (-1 when it is no independent source),
// each function's parameter dialog and the noise dialog on gSourceSetup.
int EditIndependentSource(HWND owner);
int ShowSourceFunctionDialog(HWND owner, int id);
int ShowNoiseSourceDialog(HWND owner);
// Hands the exponential function's dialog procedure to the editor core's launcher.
void RegisterSourceDialogs();
