// The model database's index files: the main index, a library's index checked against its data
// file, and the index of all models; the model-type table and the searches by device letter and
// name.
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "parts/modeldb/modeldb.h"
#include "parts/modeldb/modelfile.h"
#include "platform/wintext.h"
#include "platform/winuser.h"

// Reads the database's index files into three global tables and searches them. LoadMainIndex fills
// the list of libraries; OpenLibrary turns a position in that list into file paths and has
// LoadLibraryIndex fill the one library table, so a single library is in memory at a time.
// LoadIndexAll fills a separate heap table whose entries name a library and a model position
// inside it. The main index must be loaded before a library is opened, because positions and
// folder come from it. Loaders return 0 for a file they cannot use and -1 for another format
// version.
MainIndexState gMainIndex;
ModelIndexState gModelIndex;
IndexAllState gIndexAll;

namespace {

// Indexed by model type id: 0 is X, 2 is Q, 13 is T. The blanks at 6 and 9 are ids without a
// letter and must stay, or the letters after them would shift to other ids.
constexpr const char kModelTypeLetters[] = "XDQJMR SO UKCT";

void CopyText(char* field, size_t width, const char* text) {
  plat::text::CopyBounded(field, width, text ? text : "");  // cut between characters
}

// The loop ends with the shorter text, so the last comparison holds only when both ended together:
// "BC54" and "bc547" are told apart there.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// Accepts both separators. A path without one is returned whole, and the result points into path,
// so it lives no longer than that text.
const char* AfterLastSeparator(const char* path) {
  const char* cut = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') cut = p + 1;
  return cut;
}

// Texts are emptied by their first byte only, and recordPosition keeps its old value: an entry has
// a meaning only below gModelIndex.count.
void ClearEntry(ModelIndexEntry* e) {
  e->listed = 0;
  e->modelType = 0;
  e->pinNames = 0;
  e->isProtected = 0;
  e->subtype[0] = e->modelName[0] = e->partNumber[0] = e->symbol[0] = '\0';
  e->deviceClass[0] = e->subclass[0] = e->description[0] = '\0';
}

// Reads one 308-byte entry; false on a short read (the loop goes on with the next one).
bool ReadModelEntry(FILE* file, ModelIndexEntry* e, int* error) {
  unsigned char raw[MODEL_ENTRY_SIZE];
  // An entry comes in two steps: 292 bytes of fields, then four lengths of 4 bytes each, 292 + 16
  // = 308.
  size_t got = std::fread(raw, 1, 288 + 4, file);
  if (got != 292) {
    *error = 540;
    return false;
  }
  e->listed = LoadInt32(raw + 0);
  e->modelType = LoadInt32(raw + 4);
  e->isProtected = LoadInt32(raw + 8);
  e->pinNames = LoadInt32(raw + 12);
  LoadText(e->subtype, raw + 16, 16);
  // The four texts stored reversed are copied raw. RestoreReversedText turns and ends them below,
  // once their lengths have been read.
  std::memcpy(e->modelName, raw + 32, 64);
  std::memcpy(e->partNumber, raw + 96, 32);
  std::memcpy(e->symbol, raw + 128, 32);
  LoadText(e->deviceClass, raw + 160, 32);
  LoadText(e->subclass, raw + 192, 32);
  std::memcpy(e->description, raw + 224, 64);
  e->recordPosition = static_cast<uint32_t>(LoadInt32(raw + 288));
  int lengths[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (!ReadInt32(file, &lengths[i])) {
      *error = 541 + i;
      // The texts keep what the file gave, each ended inside its field.
      for (int j = i; j < 4; ++j) lengths[j] = 0;
      break;
    }
  }
  RestoreReversedText(e->modelName, 64, lengths[0]);
  RestoreReversedText(e->partNumber, 32, lengths[1]);
  RestoreReversedText(e->symbol, 32, lengths[2]);
  RestoreReversedText(e->description, 64, lengths[3]);
  // A model without a part number takes its model name, cut to the 32-byte field. NOLIST is
  // written second so that it wins for unlisted entries, whatever part number they carry.
  if (e->partNumber[0] == '\0') CopyText(e->partNumber, sizeof e->partNumber, e->modelName);
  if (e->listed == 0) CopyText(e->partNumber, sizeof e->partNumber, "NOLIST");
  return true;
}

}  // namespace

// Turns a text round in place by swapping from both ends: "745CB" with length 5 swaps 0 with 4 and
// 1 with 3, leaves the middle, and gives "BC547". The length must be below width, because the NUL
// goes at field[length].
void RestoreReversedText(char* field, int width, int length) {
  // A length outside the field cannot be trusted: the text is ended at the field's last byte.
  if (length < 0 || length >= width) {
    field[width - 1] = '\0';
    return;
  }
  for (int i = 0, j = length - 1; i < j; ++i, --j) {
    char c = field[i];
    field[i] = field[j];
    field[j] = c;
  }
  field[length] = '\0';
}

// Formats into 512 bytes; vsnprintf cuts a longer message and still ends it. The box holds the
// caller until the user answers.
void ShowModelDatabaseError(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  MessageBox(nullptr, text, "Error Orvantis Model Database", MB_OK);
}

// ---- Main index --------------------------------------------------------------------------------

void ResetModelDatabaseReader() {
  ResetModelIndex();
  InitModelRecord();
  gMainIndex.count = 0;
  gMainIndex.selectedLibrary = -1;
  gMainIndex.folder[0] = '\0';
  gMainIndex.versionText[0] = '\0';
  gMainIndex.version = 0;
  gModelIndex.dataPath[0] = gModelIndex.indexPath[0] = '\0';
  // A held index of all models is released, not dropped: a second reset would lose it otherwise.
  FreeIndexAll();
  RegisterModelDatabaseIncluder();
}

// Reads 64 header bytes, the version, the item count, the items and a version text. Returns 1 when
// loaded, 0 when the file is missing or damaged, -1 for another format version. The old list is
// dropped first, so after a failure the count is 0 and no library is selected.
int LoadMainIndex(const char* folder) {
  gMainIndex.selectedLibrary = -1;
  gMainIndex.count = 0;
  std::string path = JoinFolder(folder, "QUORVELL.MXM");
  FILE* file = OpenBinary(path.c_str());
  if (!file) return 0;
  // Joining an empty name gives the folder a separator at its end. SetLibraryFilePaths needs it,
  // since it only puts the folder and the file name one after the other.
  CopyText(gMainIndex.folder, sizeof gMainIndex.folder, JoinFolder(folder, "").c_str());
  int error = 0;
  unsigned char header[64];
  if (std::fread(header, 1, 64, file) != 64) error = 501;
  int version = 0;
  if (!ReadInt32(file, &version)) error = 502;
  // Stored before the check so that a caller can name a refused version in its own message, as
  // SelectPartFromModelDatabase does.
  gMainIndex.version = version;
  if (error == 0 && version != MODEL_DB_FORMAT_VERSION) {
    ShowModelDatabaseError("Main index file not supported format version=%d\n\nContact Tervik Development support", version);
    std::fclose(file);
    return -1;
  }
  int count = 0;
  if (!ReadInt32(file, &count)) {
    std::fclose(file);
    return 0;
  }
  // The table has room for 256 items; a count outside 0..256 cannot be a main index.
  if (error == 0 && (count < 0 || count > MAX_MAIN_INDEX_ITEMS)) error = 2;
  if (error == 0) {
    for (int i = 0; i < count; ++i) {
      unsigned char raw[MAIN_INDEX_ITEM_SIZE];
      if (std::fread(raw, 1, sizeof raw, file) != sizeof raw) {
        error = 2;
        break;
      }
      MainIndexItem& item = gMainIndex.items[i];
      LoadText(item.description, raw, 128);
      LoadText(item.file, raw + 128, 64);
      item.level = LoadInt32(raw + 192);
      item.reserved = LoadInt32(raw + 196);
      // The count follows each item read, but an error sets it back to 0 below, so a cut file
      // leaves no partial list.
      gMainIndex.count = i + 1;
    }
    char trailer[16];
    // A file without this trailer still loads. Of its 16 bytes 15 are kept, which leaves the last
    // place for the NUL.
    if (error == 0 && std::fread(trailer, 1, 16, file) == 16) {
      std::memcpy(gMainIndex.versionText, trailer, 15);
      gMainIndex.versionText[15] = '\0';
    }
  }
  std::fclose(file);
  if (error != 0) gMainIndex.count = 0;
  return error == 0 ? 1 : 0;
}

// A filled index is kept whatever folder is passed; reading from another folder takes a direct
// call of LoadMainIndex.
int EnsureMainIndexLoaded(const char* folder) { return gMainIndex.count > 0 ? 1 : LoadMainIndex(folder); }

// Compares bare names: "lib\bipolar.krb" is reduced to "BIPOLAR" and matches an item whose file
// has that name in any case, without its folder. The first match wins; a null or unknown name
// gives -1.
int FindLibraryByFileName(const char* name) {
  if (!name) return -1;
  std::string key = AfterLastSeparator(name);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t cut = key.find(".KRB");
  if (cut == std::string::npos) cut = key.find(".KRX");
  if (cut != std::string::npos) key.resize(cut);
  for (int i = 0; i < gMainIndex.count; ++i)
    if (EqualNoCase(AfterLastSeparator(gMainIndex.items[i].file), key.c_str())) return i;
  return -1;
}

// The buffer needs 16 bytes, for up to 15 characters and the NUL. Returns the text's length.
int GetLibraryVersionText(char* buffer) {
  std::strcpy(buffer, gMainIndex.versionText);
  return static_cast<int>(std::strlen(buffer));
}

char DeviceLetterOfModelType(int id) { return id >= 0 && id < MODEL_TYPE_COUNT ? kModelTypeLetters[id] : ' '; }

// 'q' is raised to 'Q' and found at 2. A character outside the table gives -1, and a blank gives
// 6, the first blank slot.
int ModelTypeOfDeviceLetter(char letter) {
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (int i = 0; i < MODEL_TYPE_COUNT; ++i)
    if (kModelTypeLetters[i] == upper) return i;
  return -1;
}

// ---- Libraries ---------------------------------------------------------------------------------

int SetLibraryFilePaths(const char* folder, const char* file) {
  if (!file || !file[0]) {
    gModelIndex.dataPath[0] = gModelIndex.indexPath[0] = '\0';
    return 0;
  }
  // The files of one library differ only in their extension: .KRB holds the model records, .KRX
  // their index. The folder must already end with a separator.
  std::snprintf(gModelIndex.dataPath, sizeof gModelIndex.dataPath, "%s%s.KRB", folder, file);
  std::snprintf(gModelIndex.indexPath, sizeof gModelIndex.indexPath, "%s%s.KRX", folder, file);
  return 1;
}

// Returns 1 when the library is loaded, 0 for a bad position or an unusable index, 2 for an item
// without a file and -1 for another version. Result 2 leaves the library loaded before in place,
// so callers test for exactly 1.
int OpenLibrary(int position) {
  if (position < 0 || position >= gMainIndex.count) return 0;
  // The selected library is not read again, so its entries and duplicate counts stay as they are.
  if (position == gMainIndex.selectedLibrary) return 1;
  const MainIndexItem& item = gMainIndex.items[position];
  if (item.file[0] == '\0') return 2;
  SetLibraryFilePaths(gMainIndex.folder, item.file);
  int result = LoadLibraryIndex();
  if (result < 1) {
    // The failed load has emptied the table. If the old selection stayed, the next call for it
    // would take the shortcut above and offer an empty library.
    gMainIndex.selectedLibrary = -1;
    return result;
  }
  gMainIndex.selectedLibrary = position;
  return 1;
}

void ResetModelIndex() {
  gModelIndex.version = 0;
  gModelIndex.flagWord = 0;
  gModelIndex.count = 0;
  gModelIndex.capacity = MAX_LIBRARY_MODELS;
  std::memset(gModelIndex.duplicates, 0, sizeof gModelIndex.duplicates);
  std::memset(gModelIndex.typeCounts, 0, sizeof gModelIndex.typeCounts);
  ClearModelIndexTable(gModelIndex.entries);
}

void ClearLibraryIndex() { ResetModelIndex(); }

// The table must have MAX_LIBRARY_MODELS entries, since all of them are cleared whatever the count
// says.
void ClearModelIndexTable(ModelIndexEntry* table) {
  for (int i = 0; i < MAX_LIBRARY_MODELS; ++i) ClearEntry(&table[i]);
}

// Loads the index named by gModelIndex.indexPath, so SetLibraryFilePaths must have run. The table,
// the model record and its text lists are emptied first and cannot go on describing a model of the
// former library. Returns 1, 0 or -1 like LoadMainIndex.
int LoadLibraryIndex() {
  ResetModelIndex();
  ClearModelRecord();
  ClearModelTextLists();
  FILE* file = OpenBinary(gModelIndex.indexPath);
  if (!file) return 0;
  int error = 0;
  unsigned char header[64];
  if (std::fread(header, 1, 64, file) != 64) error = 601;
  int version = 0;
  if (!ReadInt32(file, &version)) error = 602;
  gModelIndex.version = version;
  if (error != 0) {
    std::fclose(file);
    return 0;
  }
  if (version != MODEL_DB_FORMAT_VERSION) {
    ShowModelDatabaseError("Index file: %s\nNot supported file format version=%d\n\nContact Tervik Development support",
                           gModelIndex.indexPath, version);
    std::fclose(file);
    return -1;
  }
  int stampA = 0, stampB = 0;
  if (!ReadInt32(file, &stampA) || !ReadInt32(file, &stampB)) {
    std::fclose(file);
    return 0;
  }
  // Entries hold byte positions in the data file, so an index made for other data would point to
  // wrong places. The version and the two stamps of both files are compared for that reason, as
  // far as the data file opens and its fields can be read.
  if (FILE* data = OpenBinary(gModelIndex.dataPath)) {
    bool mismatch = false;
    int dataVersion = 0;
    if (std::fread(header, 1, 64, data) == 64 && ReadInt32(data, &dataVersion)) {
      if (dataVersion != version) {
        mismatch = true;
      } else {
        int flagWord = 0, dataA = 0, dataB = 0;
        if (ReadInt32(data, &flagWord)) {
          gModelIndex.flagWord = flagWord;
          if (ReadInt32(data, &dataA) && ReadInt32(data, &dataB) && (dataA != stampA || dataB != stampB)) mismatch = true;
        }
      }
    }
    std::fclose(data);
    if (mismatch) {
      ShowModelDatabaseError("Index and database files don't match for library:\n%s\n\nContact Tervik Development support",
                             gModelIndex.dataPath);
      std::fclose(file);
      return 0;
    }
  }
  unsigned char text1[64], text2[256];
  int count = 0, typeCount = 0;
  if (std::fread(text1, 1, 64, file) != 64 || std::fread(text2, 1, 256, file) != 256 || !ReadInt32(file, &count) ||
      !ReadInt32(file, &typeCount)) {
    std::fclose(file);
    return 0;
  }
  LoadText(gModelIndex.text1, text1, 64);
  LoadText(gModelIndex.text2, text2, 256);
  // The per-type table holds 14 counts: any other number of them is not this format.
  if (typeCount != MODEL_TYPE_COUNT) {
    std::fclose(file);
    return 0;
  }
  for (int i = 0; i < typeCount; ++i) {
    if (!ReadInt32(file, &gModelIndex.typeCounts[i])) error = 531;
  }
  // An index without models is refused like a damaged one; the upper limit is the size of the
  // fixed entries table.
  if (error == 0 && (count < 1 || count > MAX_LIBRARY_MODELS)) error = 601;
  if (error != 0) {
    std::memset(gModelIndex.typeCounts, 0, sizeof gModelIndex.typeCounts);
    std::fclose(file);
    return 0;
  }
  gModelIndex.capacity = count;
  gModelIndex.count = count;
  for (int i = 0; i < count; ++i) {
    // A short entry is emptied and the loop goes on, but the error it sets has the whole index
    // dropped after the file is closed.
    if (!ReadModelEntry(file, &gModelIndex.entries[i], &error)) ClearEntry(&gModelIndex.entries[i]);
  }
  std::fclose(file);
  if (error != 0) {
    // A half-read index is not offered: its entries would point anywhere in the data file.
    ResetModelIndex();
    return 0;
  }
  return 1;
}

// Searches the loaded library for a name in any case. A letter restricts the match to its type; a
// zero letter, or one outside the table, gives id -1 and lets any type match. Returns 1 with the
// position, or 0 with -1.
int FindModelInLibrary(char letter, const char* name, int* position) {
  *position = -1;
  int id = letter ? ModelTypeOfDeviceLetter(letter) : -1;
  // The type counts settle it without comparing names: a library with no model of this type is
  // left at once.
  if (id >= 0 && gModelIndex.typeCounts[id] < 1) return 0;
  for (int i = 0; i < gModelIndex.count; ++i) {
    const ModelIndexEntry& e = gModelIndex.entries[i];
    if (EqualNoCase(e.modelName, name) && (id < 0 || e.modelType == id)) {
      *position = i;
      return 1;
    }
  }
  return 0;
}

// Opens the libraries in main index order and stops at the first match. That library stays loaded,
// so the position is valid in gModelIndex afterwards; the library loaded before the call may have
// been replaced. Items that do not open are passed over.
int FindModelInAllLibraries(char letter, const char* name, int* library, int* position) {
  *library = *position = -1;
  for (int l = 0; l < gMainIndex.count; ++l) {
    if (OpenLibrary(l) != 1) continue;
    if (FindModelInLibrary(letter, name, position)) {
      *library = l;
      return 1;
    }
  }
  *position = -1;
  return 0;
}

// Counts the repeats of a name and type on their first entry: equal models at 1, 4 and 7 give
// duplicates[1] = 2, nothing at 4 and 7, and a total of 2.
int CountDuplicateModels() {
  std::memset(gModelIndex.duplicates, 0, sizeof gModelIndex.duplicates);
  std::string marked(static_cast<size_t>(gModelIndex.count), '\0');
  int total = 0;
  for (int i = 0; i < gModelIndex.count; ++i) {
    if (marked[i]) continue;
    for (int j = i + 1; j < gModelIndex.count; ++j) {
      if (marked[j]) continue;
      const ModelIndexEntry& a = gModelIndex.entries[i];
      const ModelIndexEntry& b = gModelIndex.entries[j];
      if (a.modelType == b.modelType && EqualNoCase(a.modelName, b.modelName)) {
        gModelIndex.duplicates[i]++;
        total++;
        // A marked entry is skipped by both loops, so a repeat is not counted a second time from
        // its own position.
        marked[j] = 1;
      }
    }
  }
  return total;
}

// The DUP column shows what CountDuplicateModels left. Loading a library zeroes those counts, so
// it has to run after the load and before this.
int WriteLibraryIndexTable(FILE* stream) {
  if (!stream) return 0;
  std::fprintf(stream, "\nINDEX TABLE: %s\n\n", gModelIndex.indexPath);
  std::fprintf(stream,
               "      DUP   PROT PART#            TYPE    NAME             SYMBOL          CLASS           SUBCLASS        "
               "DESCRIPTION\n");
  for (int i = 0; i < gModelIndex.count; ++i) {
    const ModelIndexEntry& e = gModelIndex.entries[i];
    std::fprintf(stream, "%-5d %-5d %d    %-16s %c       %-16s %-15s %-15s %-15s %s\n", i, gModelIndex.duplicates[i],
                 e.isProtected, e.partNumber, DeviceLetterOfModelType(e.modelType), e.modelName, e.symbol, e.deviceClass,
                 e.subclass, e.description);
  }
  return 1;
}

// ---- Index of all models -----------------------------------------------------------------------

int AllocateIndexAll(int count) {
  gIndexAll.entries = count > 0 ? static_cast<IndexAllEntry*>(std::calloc(static_cast<size_t>(count), sizeof(IndexAllEntry))) : nullptr;
  if (!gIndexAll.entries) {
    gIndexAll.count = 0;
    return 0;
  }
  gIndexAll.count = count;
  return 1;
}

// Forgets the table without freeing it; FreeIndexAll frees it first and then comes here.
void ClearIndexAll() {
  gIndexAll.count = 0;
  gIndexAll.entries = nullptr;
  gIndexAll.symbolLibrary[0] = '\0';
}

void FreeIndexAll() {
  std::free(gIndexAll.entries);
  ClearIndexAll();
}

// Returns the number of models, 0 for an unusable file or -1 for another format version. A table
// already held is returned at once, whatever the folder.
int LoadIndexAll(const char* folder) {
  if (gIndexAll.count > 0) return gIndexAll.count;
  FILE* file = OpenBinary(JoinFolder(folder, "QUORVELL.MXA").c_str());
  if (!file) return 0;
  unsigned char header[64];
  int version = 0;
  bool headerRead = std::fread(header, 1, 64, file) == 64;
  if (!ReadInt32(file, &version) || !headerRead) {
    std::fclose(file);
    return 0;
  }
  if (version != MODEL_DB_FORMAT_VERSION) {
    std::fclose(file);
    return -1;
  }
  unsigned char name[64];
  int count = 0;
  if (std::fread(name, 1, 64, file) != 64 || !ReadInt32(file, &count)) {
    std::fclose(file);
    return 0;
  }
  // A count larger than the file can hold is refused before anything is allocated for it.
  long start = std::ftell(file);
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, start, SEEK_SET);
  // The product is formed in 64 bits so that a huge count cannot wrap round to a small size and
  // pass.
  if (count <= 0 || static_cast<long long>(count) * INDEX_ALL_ENTRY_SIZE > size - start) {
    std::fclose(file);
    return 0;
  }
  if (!AllocateIndexAll(count)) {
    std::fclose(file);
    return 0;
  }
  LoadText(gIndexAll.symbolLibrary, name, 64);
  int read = 0;
  for (; read < count; ++read) {
    unsigned char raw[INDEX_ALL_ENTRY_SIZE];
    if (std::fread(raw, 1, sizeof raw, file) != sizeof raw) break;
    IndexAllEntry& e = gIndexAll.entries[read];
    std::memcpy(e.modelName, raw, 64);
    e.modelName[63] = '\0';
    e.library = LoadInt32(raw + 64);
    e.model = LoadInt32(raw + 68);
    e.linkKind = LoadInt32(raw + 72);
  }
  std::fclose(file);
  gIndexAll.count = read;
  return read == count ? count : 0;
}

// Releases what the reader holds on the heap: text lists, record lines and the index of all
// models. The main index and the library table are fixed arrays and keep their contents.
void CloseModelDatabase() {
  ClearModelTextLists();
  ClearModelRecord();
  FreeIndexAll();
}
