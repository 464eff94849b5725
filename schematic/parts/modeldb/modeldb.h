// The suite's SPICE model database: the main index QUORVELL.MXM, one library index (.KRX) and
// data file (.KRB) per library, the index of all models QUORVELL.MXA, the model records, the
// model text composed from a record, and the model-selection hand-over file KRBSELMODEL.INF.
// The reader keeps one main index, one open library and one model record at a time.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int MODEL_DB_FORMAT_VERSION = 140;
constexpr int MAX_MAIN_INDEX_ITEMS = 256;
constexpr int MAX_LIBRARY_MODELS = 2500;
constexpr int MODEL_TYPE_COUNT = 14;
constexpr int MAX_MODEL_TEXT_LINES = 3000;
constexpr int MAX_TEXT_LIST_LINES = 128;
constexpr int MAX_STORED_LINE = 256;
constexpr int MAX_MODEL_PARAMETERS = 512;
constexpr int MAX_MODEL_PINS = 64;
constexpr int MAX_SECOND_TABLE = 512;

// File record sizes.
constexpr int MAIN_INDEX_ITEM_SIZE = 200;
constexpr int MODEL_ENTRY_SIZE = 308;
constexpr int INDEX_ALL_ENTRY_SIZE = 76;
constexpr int MODEL_RECORD_HEADER_SIZE = 248;
constexpr int MODEL_SELECTION_SIZE = 264;

struct MainIndexItem {
  char description[128];
  char file[64];
  int32_t level;
  int32_t reserved;
};
static_assert(sizeof(MainIndexItem) == MAIN_INDEX_ITEM_SIZE);

struct ModelIndexEntry {
  int32_t listed;
  int32_t modelType;
  char subtype[16];
  char modelName[64];
  char partNumber[32];
  char symbol[32];
  char deviceClass[32];
  char subclass[32];
  char description[64];
  int32_t pinNames;
  int32_t isProtected;
  int64_t recordPosition;
};

struct IndexAllEntry {
  char modelName[64];
  int32_t library;
  int32_t model;
  int32_t linkKind;
};
static_assert(sizeof(IndexAllEntry) == INDEX_ALL_ENTRY_SIZE);

struct MainIndexState {
  int count;
  MainIndexItem items[MAX_MAIN_INDEX_ITEMS];
  int selectedLibrary;
  char folder[512];
  char versionText[16];
  int version;
};

struct ModelIndexState {
  int version;
  int flagWord;
  int count;
  int capacity;
  ModelIndexEntry entries[MAX_LIBRARY_MODELS];
  int duplicates[MAX_LIBRARY_MODELS];
  int typeCounts[MODEL_TYPE_COUNT];
  char text1[64];
  char text2[256];
  char dataPath[512];   // .KRB
  char indexPath[512];  // .KRX
};

struct IndexAllState {
  int count;
  IndexAllEntry* entries;
  char symbolLibrary[64];
};

struct TextLineList {
  int count;
  char* lines[MAX_TEXT_LIST_LINES];
};

struct ModelParameter {
  char name[16];
  float value;
  int32_t unused;
};

struct ModelPinEntry {
  int32_t word;
  char name[20];
  char reserved[8];
};

struct ModelRecord {
  int32_t recordWord;
  int32_t isProtected;
  int32_t modelType;
  char modelName[64];
  int32_t nameLength;
  char partNumber[32];
  int32_t partNumberLength;
  char symbol[32];
  int32_t symbolLength;
  char unused64[64];
  char unused32[32];
  TextLineList description;
  TextLineList syntax;
  TextLineList example;
  char keyword[16];
  int32_t parameterCount;
  ModelParameter parameters[MAX_MODEL_PARAMETERS];
  int32_t lineCount;
  char* lines[MAX_MODEL_TEXT_LINES];
  int32_t secondCount;
  unsigned char secondTable[MAX_SECOND_TABLE][24];
  int32_t pinCount;
  ModelPinEntry pins[MAX_MODEL_PINS];
};

struct ModelSelection {
  int32_t library;
  int32_t model;
  char modelName[128];
  char libraryFile[128];
};
static_assert(sizeof(ModelSelection) == MODEL_SELECTION_SIZE);

extern MainIndexState gMainIndex;
extern ModelIndexState gModelIndex;
extern IndexAllState gIndexAll;
extern ModelRecord gModelRecord;
extern char gModelSelectionPath[512];

// ---- Reader (index files) ----
void ResetModelDatabaseReader();
int LoadMainIndex(const char* folder);
int EnsureMainIndexLoaded(const char* folder);
int FindLibraryByFileName(const char* name);
int GetLibraryVersionText(char* buffer);
char DeviceLetterOfModelType(int id);
int ModelTypeOfDeviceLetter(char letter);
int SetLibraryFilePaths(const char* folder, const char* file);
int OpenLibrary(int position);
int LoadLibraryIndex();
void ResetModelIndex();
void ClearLibraryIndex();
void ClearModelIndexTable(ModelIndexEntry* table);
int FindModelInLibrary(char letter, const char* name, int* position);
int FindModelInAllLibraries(char letter, const char* name, int* library, int* position);
int CountDuplicateModels();
int WriteLibraryIndexTable(FILE* stream);
int LoadIndexAll(const char* folder);
int AllocateIndexAll(int count);
void ClearIndexAll();
void FreeIndexAll();
void CloseModelDatabase();
void ShowModelDatabaseError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Restores a text stored last-first: reverses its first length bytes and ends it there.
void RestoreReversedText(char* field, int width, int length);

// ---- Records ----
int ReadModelAt(int position);
int ReadModelRecord(FILE* file);
int ReadTextLineList(FILE* file, TextLineList* list);
void SetSkipProtectedModelText(int flag);
int GetSkipProtectedModelText();
void ClearModelRecord();
void ClearModelTextLists();
void InitModelRecord();
void ClearTextLineList(TextLineList* list);
void FreeTextLineList(TextLineList* list);

// ---- Model text ----
int WriteModelText(int position, FILE* stream);
int IncludeLibraryModel(const char* folder, const char* letterText, const char* modelName, const char* libraryFile,
                        int positionHint, FILE* stream, int includeProtected);
int BlankLeadingCommentChar(char* text);
// Writes the model-database links of a netlist for simulators that cannot read the database:
// link text "LIBRARY MODEL [POSITION]", letter the device letter of the part that uses it.
int IncludeModelDatabaseLink(FILE* stream, const char* linkText, const char* letterText);

// ---- Hand-over file ----
void DeleteModelSelectionFile(const char* folder);
// The hand-over file of the user: KRBSELMODEL.INF in the user's configuration folder, where the
// model browser writes it and the schematic editor reads it, whatever folder either was started in;
// a stale one is deleted. Without a configuration folder there is no hand-over file.
void UseUserModelSelectionFile();
int WriteModelSelectionFile(int library, int model, const char* modelName, const char* libraryFile);
int ReadModelSelectionFile();
