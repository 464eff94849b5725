// The data store: every waveform is a DataVector whose values lie in the temporary data file
// of its data class; only the headers stay in memory.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int MAX_DATA_CLASSES = 9;

// The least multiple of `step` (> 0) that is at least `value` (>= 0): offsets of the class file
// laid out on boundaries.
inline std::int64_t RoundUp(std::int64_t value, std::int64_t step) { return (value + step - 1) / step * step; }
constexpr int ANALYSIS_SLOTS = 10;

enum AnalysisType {
  ANALYSIS_OTHER = 0,
  ANALYSIS_DC_SWEEP = 1,
  ANALYSIS_TRANSIENT = 2,
  ANALYSIS_AC = 3,
  ANALYSIS_NOISE = 4,
  ANALYSIS_DISTORTION = 5,
  ANALYSIS_PZ = 6,
  ANALYSIS_FOURIER = 7,
  ANALYSIS_DC_OP = 8,
};
const char* AnalysisTypeName(int type);

struct BlockExtremes;

struct DataVector {
  char name[64];
  char* expression;
  int dataClass;
  int complex;
  int analysisType;
  int run;
  int subKind;
  int sourceIndex;
  int pointCount;
  std::int64_t sourceOffset;
  std::int64_t filePos;
  DataVector* xVector;
  DataVector* next;
  DataVector* prev;
  // A vector still among the rows a simulator wrote (copied whole into the class file): its
  // first value lies rowOffset bytes into the row at rowsPos, rows rowBytes apart, and its
  // column is made on first use. rowBytes is 0 once the values are in a column of their own
  // (filePos), and for every other vector.
  std::int64_t rowsPos;
  std::int32_t rowBytes;
  std::int32_t rowOffset;
  // The block extremes of a big vector's values made as they were stored (data/blockextremes.h),
  // kept and freed with it; null when none were made.
  BlockExtremes* extremes;
};

struct DataClassIndex;  // name index that keeps run numbering and lookups linear

struct DataClass {
  DataVector* head;
  DataVector* tail;
  int vectorLimit;
  int count;
  int typeSlots;
  int typesPresent;
  int typeCount[ANALYSIS_SLOTS];
  int maxRun[ANALYSIS_SLOTS];
  int maxPoints[ANALYSIS_SLOTS];
  int file;                 // descriptor of the open temporary data file, -1 when closed
  std::int64_t fileEnd;     // bytes in use in the temporary data file
  char tempFileName[256];
  int currentSource;
  int sourceCount;
  int sourceCapacity;
  char** sourceNames;
  DataClassIndex* index;
};

extern DataClass gDataClasses[MAX_DATA_CLASSES];
extern int gDataClassCount;
extern long long gDataVectorCount;
// Counts the times a vector was freed or stored values were written over: anything kept from
// values read before a change of it may be stale.
extern unsigned long long gStoreGeneration;
extern int gTempNameCounter;
extern char gDataFolder[260];
extern char gViewerFolder[260];

// Class set-up and teardown
int SetDataClassCount(int n);
int InitDataClass(int dataClass, int vectorLimit);
int ClearDataClass(int dataClass);
void DestroyAllDataClasses();
void DestroyAllWaveformData();

// Vectors
DataVector* AddDataVector(const double* values, int pointCount, const char* name, int dataClass, int analysisType,
                          int subKind, int complex, DataVector* xVector, std::int64_t sourceOffset);
DataVector* FindDataVector(const char* name, int dataClass, int analysisType, int subKind, int complex, int run);
DataVector* FindVectorForRun(const DataVector* like, int run);
// Every vector of the class with that name (any case), in class order, without a walk of the
// class; count 0 and null when there is none.
DataVector* const* VectorsNamed(const char* name, int dataClass, int* count);
DataVector* FindNextSameNameVector(const DataVector* like, const DataVector* after);
int FindRunOfSourceFile(int dataClass, int analysisType, const char* sourceName);
int FindAnalysisDataClass(int analysisType);
int SplitRunSuffix(const char* name, char* out);
const char* GetVectorSourceName(const DataVector* vector);
int ReadVectorData(DataVector* vector, double* out);
int ReadComplexVectorData(const DataVector* vector, double* re, double* im);
int DeleteDataVector(DataVector* vector);
int DeleteVectorsOfAnalysis(int dataClass, int analysisType);
void FreeDataVectorText(DataVector* vector);

// Source names
int AddSourceFileName(const char* name, int dataClass);
void SetCurrentSource(int dataClass, int index);
void ResetCurrentSource(int dataClass);

// Temporary files
int OpenDataClassFile(int dataClass, int report);
int AppendVectorData(const double* values, int count, int dataClass, DataVector* vector);
// Bulk loading for the readers: reserve room for values written later at known positions, write
// them there, and register a vector whose values already lie in the class file.
// With `align`, the room starts on a multiple of it in the class file (positions past the lanes
// are the file's own offsets); the room skipped before it stays a hole of the file, and where the
// reserved room started is put in *roomStart (when given), for a writer that gives the room back.
std::int64_t ReserveClassFileSpace(int dataClass, std::int64_t bytes, std::int64_t align = 0,
                                   std::int64_t* roomStart = nullptr);
// The same for a column written a huge page at a time (every write but the last one a huge page
// of values): a column of a huge page or more starts on a huge-page boundary of the file, so that
// the kernel keeps it in huge pages, which a mapping of it takes whole (drawing a long trace
// reads a little of every page of it; after a pause each small page costs a translation).
std::int64_t ReserveClassFileColumn(int dataClass, std::int64_t bytes, std::int64_t* roomStart = nullptr);
int WriteClassFileAt(int dataClass, std::int64_t position, const void* data, std::int64_t bytes);
// For a bulk writer that writes from a helper thread: a descriptor of its own to the open class
// file (the caller closes it; -1 when the file is not open), so that nothing the class does
// meanwhile can pull the file from under it; and the note of a change of stored values, made on
// the caller's own thread, that WriteClassFileAt makes for its writes.
int DuplicateClassFile(int dataClass);
void NoteClassFileWrite();
// Stretches of positions kept in files of their own ("lanes"), one for each of count sizes, made
// beside the class file: writers on several threads write into different files side by side,
// where one file takes one buffered write at a time. Their starts are put in starts; each lane is
// one stretch of positions that nothing else uses, until the class is cleared. False (nothing
// reserved) where the system cannot make such files; the caller reserves in the class file then.
bool ReserveClassFileLanes(int dataClass, const std::int64_t* bytes, int count, std::int64_t* starts);
// The open descriptor that holds the class's bytes [position, position + bytes), the class file's
// or a lane's, and where they start in it (*at); -1 when no one file holds them all. The store
// keeps it (for use on the store's own thread, as the class file); DuplicateClassFileAt gives a
// descriptor of the caller's own to it, for a writer on a helper thread.
int ClassFileAt(int dataClass, std::int64_t position, std::int64_t bytes, std::int64_t* at);
int DuplicateClassFileAt(int dataClass, std::int64_t position, std::int64_t bytes, std::int64_t* at);
// Has the file system give the file that holds a reserved stretch (the class file or a lane) its
// blocks at once, before the stretch is written (its size stays as it is until the writes reach
// it): buffered writes into blocks already given skip the reservation each of them would make, on
// which writers on several threads otherwise wait for one another. False where the file system
// cannot (or has no room now); the writes then take their blocks as they come, as without it.
bool PreallocateClassFile(int dataClass, std::int64_t position, std::int64_t bytes);
// Writes all the bytes at that place of the file (in pieces where the system takes less at once).
bool WriteAllAt(int fd, const void* data, std::int64_t bytes, std::int64_t position);
int ReadClassFileAt(int dataClass, std::int64_t position, void* data, std::int64_t bytes);
DataVector* AddStoredDataVector(std::int64_t filePos, int pointCount, const char* name, int dataClass,
                                int analysisType, int subKind, int complex, DataVector* xVector);
// The bytes the class holds in its files: the class file's size and its lanes'.
std::int64_t DataClassFileSize(int dataClass);

// Values kept as the rows they were written in. CopyIntoClassFile copies bytes of an open file
// from offset into room at the end of the class file (in the kernel where it can, a stretch at a
// time; progress is told the bytes done and ends the copy when it says false): the position, or
// -1 when the class file cannot take them, -2 when the file gave fewer bytes, -3 when progress
// stopped it. AddRowsDataVector registers a vector whose values lie in such a copy, and
// StoreVectorColumn makes its column: 1 when the vector's values are in a column (made now if
// need be), 0 when they are not and cannot be (the store has shown why).
std::int64_t CopyIntoClassFile(int dataClass, int fd, std::int64_t offset, std::int64_t bytes,
                               bool (*progress)(std::int64_t done, void* context), void* context);
DataVector* AddRowsDataVector(std::int64_t rowsPos, int rowBytes, int rowOffset, int pointCount, const char* name,
                              int dataClass, int analysisType, int subKind, int complex, DataVector* xVector);
int StoreVectorColumn(DataVector* vector);

// Reader scratch files (slots 0 and 1)
extern char gScratchFolders[2][260];
extern char gScratchFileNames[2][260];
extern std::FILE* gScratchFiles[2];
std::FILE* CreateScratchFile(int slot);
void DeleteScratchFile(int slot);
int ReserveTemporaryCopyName(const char* fileName, char* out, int size = 260);
// Fills the reserved copy with the source file's bytes, through the copy's own descriptor; 1 when done.
int FillTemporaryCopy(const char* copyName, const char* source);
// Removes a reserved copy and lets it go.
void ReleaseTemporaryCopy(const char* copyName);
void DeleteProbeTempCopies();
int GetSystemTempFolder(char* out, int size);  // with a trailing separator; 0 when none
int GetUserConfigFolder(char* out, int size);
// A new KVW*.TMP file in folder, open for reading and writing (its name in out): the descriptor,
// or -1. Data files are used through this descriptor only, never opened again by name. The first
// file made in a folder sweeps it of the KVW*.TMP files that dead viewers left there.
int CreateTempFileHandleIn(const char* folder, char* out, int size);
// Scratch files are locked while this viewer holds them open, which marks them as a living
// viewer's; 1 when locked.
int HoldScratchFile(int fd);
// Removes the KVW*.TMP files of viewers that are gone from folder (once per folder and process).
void SweepDeadScratchFiles(const char* folder);
