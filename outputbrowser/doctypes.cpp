// Document types: the table the file dialogs and the document share, detection by signature, the
// filters, the MS-DOS code page, and the files that read and write with progress.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "outputbrowser/browser.h"
#include "platform/files.h"
#include "platform/officeconvert.h"

namespace lsd {

// Turns files into document types and back into dialog filters, converts text between code page
// 437 and UTF-8, and moves file contents with progress shown in the frame. All lookups share this
// one mutable table: a type is found as a row number, and the filter functions count just the rows
// that Listed accepts, so indices hold only while the table stays the same. InitDocTypeTable must
// run before the read and write flags are used. A save runs Open, Write, Commit on a
// CProgressFile: the data collects in a scratch file, Commit renames it over the target, and the
// destructor deletes it otherwise.
DocTypeEntry gDocTypeTable[kDocTypeRows] = {
    {DOCTYPE_WORD2, 134, FALSE, FALSE, FALSE, nullptr},
    {DOCTYPE_RTF, 130, TRUE, TRUE, FALSE, nullptr},
    {DOCTYPE_WORD6_EXTERNAL, 133, TRUE, FALSE, TRUE, "MSWD6_32.WPC"},
    {DOCTYPE_WORD6, 133, TRUE, TRUE, FALSE, "MSWD6_32.WPC"},
    {DOCTYPE_WRITE, 131, TRUE, FALSE, FALSE, "WRITE32.WPC"},
    {DOCTYPE_TEXT, 200, TRUE, TRUE, FALSE, nullptr},
    {DOCTYPE_TEXT, 201, TRUE, TRUE, FALSE, nullptr},
    {DOCTYPE_TEXT, 202, TRUE, TRUE, FALSE, nullptr},
    {DOCTYPE_TEXT, 129, TRUE, TRUE, FALSE, nullptr},
    {DOCTYPE_OEMTEXT, 137, TRUE, TRUE, FALSE, nullptr},
    {DOCTYPE_ALL, 132, TRUE, FALSE, FALSE, nullptr},
    {DOCTYPE_EMBEDDED, 0, FALSE, FALSE, FALSE, nullptr},
};

namespace {

// Set once the converter check has been applied to the table; ResetDocTypeTable clears it so that
// the next use checks again.
bool gTableReady = false;
// A copy taken during static initialisation, before any row can be withdrawn. It must stay below
// gDocTypeTable, because objects in one source file are initialised from top to bottom.
const DocTypeEntry kInitialTable[kDocTypeRows] = {
    gDocTypeTable[0], gDocTypeTable[1], gDocTypeTable[2], gDocTypeTable[3], gDocTypeTable[4],  gDocTypeTable[5],
    gDocTypeTable[6], gDocTypeTable[7], gDocTypeTable[8], gDocTypeTable[9], gDocTypeTable[10], gDocTypeTable[11]};

// The Word and Write types are read and written through the office converter (LibreOffice run
// headless); without it they are withdrawn from the dialogs and such files open as text.
bool FileExistsOnPath(const char*) { return plat::OfficeConverterAvailable(); }

// Reads a little-endian value on any host. Each byte is widened before its shift, since a top byte
// of 0x80 or more would not fit a signed int after a shift by 24. The bytes FE FF FF FF give
// 0xFFFFFFFE.
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

// The names of the streams and storages of a compound file, from its directory (the directory's
// sectors found through the allocation table that the header's first 109 entries list); empty
// when the file is not a compound file that can be walked.
std::vector<std::string> CompoundEntryNames(std::FILE* f) {
  std::vector<std::string> names;
  unsigned char header[512];
  if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(header, 1, sizeof header, f) != sizeof header) return names;
  // The header holds the sector size as a power of two: 9 means 512 bytes and 12 means 4096.
  // Refusing other values also keeps the shift below in range and the sector buffers small.
  const unsigned shift = static_cast<unsigned>(header[0x1E] | header[0x1F] << 8);
  if (shift != 9 && shift != 12) return names;
  const size_t sectorSize = size_t{1} << shift;
  auto readSector = [&](std::uint32_t sector, std::vector<unsigned char>* out) {
    out->assign(sectorSize, 0);
    // Sector numbers start behind the header, which takes up one whole sector's space: with
    // 512-byte sectors, sector 0 begins at byte 512 and sector 2 at byte 1536. The wider type
    // keeps the product from overflowing.
    const long long at = (static_cast<long long>(sector) + 1) * static_cast<long long>(sectorSize);
    return sector < 0xFFFFFFFAu && fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0 &&
           std::fread(out->data(), 1, sectorSize, f) == sectorSize;
  };
  std::vector<std::uint32_t> fat;
  std::vector<unsigned char> sector;
  for (int i = 0; i < 109; ++i) {
    const std::uint32_t fatSector = Le32(header + 0x4C + 4 * i);
    // Numbers from 0xFFFFFFFA up are markers, not sectors, so the first one ends the list of table
    // sectors.
    if (fatSector >= 0xFFFFFFFAu) break;
    if (!readSector(fatSector, &sector)) return names;
    // The table sectors are joined in order, so fat[n] is the sector that follows sector n in its
    // chain. A 512-byte sector holds 128 numbers, which puts the successor of sector 130 at entry
    // 2 of the second one.
    for (size_t at = 0; at + 4 <= sectorSize; at += 4) fat.push_back(Le32(sector.data() + at));
  }
  std::uint32_t next = Le32(header + 0x30);
  // A chain that loops or leaves the table ends the walk.
  for (size_t steps = 0; next < fat.size() && steps < fat.size(); ++steps, next = fat[next]) {
    // A directory sector that cannot be read in full ends the walk but keeps the names found so
    // far.
    if (!readSector(next, &sector)) break;
    for (size_t entry = 0; entry + 128 <= sectorSize; entry += 128) {
      const unsigned char* e = sector.data() + entry;
      const unsigned length = static_cast<unsigned>(e[0x40] | e[0x41] << 8);
      std::string name;
      // The length counts bytes of UTF-16 with the closing zero, which i + 2 < length leaves out:
      // a length of 26 gives the 12 characters of "WordDocument". The limit of 64 keeps a wrong
      // length inside the name field. Characters above 0xFF become '?', so they cannot match a
      // plain name by their low byte.
      for (unsigned i = 0; i + 2 < length && i < 64; i += 2) name += static_cast<char>(e[i + 1] == 0 ? e[i] : '?');
      if (!name.empty()) names.push_back(name);
    }
  }
  return names;
}

// The comparison is exact, including letter case and any leading control character.
bool HasEntry(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  if (text.size() < n) return false;
  return strncasecmp(text.c_str() + text.size() - n, tail, n) == 0;
}

// The length must not exceed the 16 bytes of the buffer. A file shorter than the signature does
// not match, and the rewind lets callers try several signatures on the same open file.
bool FileBeginsWith(std::FILE* f, const unsigned char* signature, size_t length) {
  unsigned char buffer[16] = {};
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  size_t n = std::fread(buffer, 1, length, f);
  return n == length && std::memcmp(buffer, signature, length) == 0;
}

// The one rule for which rows a dialog shows. BuildFileFilter, FilterIndexToRow and
// RowToFilterIndex must all use it, or a chosen filter would lead to the wrong row.
bool Listed(const DocTypeEntry& row, bool forOpen) {
  return !row.duplicate && (forOpen ? row.canRead : row.canWrite);
}

// The high halves of code page 437 and of Windows-1252 as Unicode (0: no character).
const unsigned short kOem[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x3B1, 0xDF, 0x393, 0x3C0, 0x3A3, 0x3C3, 0xB5, 0x3C4, 0x3A6, 0x398, 0x3A9, 0x3B4, 0x221E, 0x3C6, 0x3B5, 0x2229,
    0x2261, 0xB1, 0x2265, 0x2264, 0x2320, 0x2321, 0xF7, 0x2248, 0xB0, 0x2219, 0xB7, 0x221A, 0x207F, 0xB2, 0x25A0, 0xA0};
// Just 0x80 to 0x9F need a table; from 0xA0 up, Windows-1252 and Unicode have the same numbers.
// The five zeros are bytes without a character, which TakeCharacter handles itself.
const unsigned short kAnsi80[32] = {0x20AC, 0, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160,
                                    0x2039, 0x152, 0, 0x17D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
                                    0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0, 0x17E, 0x178};

unsigned short AnsiUnicode(unsigned char b) { return b < 0x80 ? b : b < 0xA0 ? kAnsi80[b - 0x80] : b; }

// The byte of code page 437 for each character of its upper half, by character.
const std::vector<std::pair<char32_t, unsigned char>>& OemBytes() {
  // Built at the first call and kept, sorted by character so that OemByte can search it by halves.
  static const auto bytes = [] {
    std::vector<std::pair<char32_t, unsigned char>> table;
    for (int o = 0x80; o < 0x100; ++o) table.emplace_back(kOem[o - 0x80], static_cast<unsigned char>(o));
    std::sort(table.begin(), table.end());
    return table;
  }();
  return bytes;
}

// The byte of code page 437 for a character, or -1 when it has none.
int OemByte(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  const auto& table = OemBytes();
  // The pair's byte of 0 sorts before every stored byte, as those start at 0x80, so the search
  // lands on the entry for c itself if there is one. For U+00E9 it finds the byte 0x82.
  auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(c, static_cast<unsigned char>(0)));
  return it != table.end() && it->first == c ? it->second : -1;
}

// Writes one to four bytes by the size of c and does not check it; U+00E9 becomes C3 A9 and U+2588
// becomes E2 96 88.
void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character at text[*at], *at moved past it: a well-formed UTF-8 character, else the one byte
// as its Windows-1252 character (a byte that code page leaves empty as the control of its number).
char32_t TakeCharacter(const std::string& text, size_t* at) {
  const auto b = static_cast<unsigned char>(text[*at]);
  ++*at;
  if (b < 0x80) return b;
  // The number of continuation bytes the lead byte announces. C0, C1 and everything from F5 up can
  // start no valid character and count as 0, as do stray continuation bytes.
  const size_t more = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
  if (more > 0 && *at + more <= text.size()) {
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes. For C3 A9 this leaves 3, and the loop makes it 3 << 6 | 0x29 = 0xE9.
    char32_t c = b & (0x3F >> more);
    size_t i = 0;
    for (; i < more; ++i) {
      const auto n = static_cast<unsigned char>(text[*at + i]);
      if ((n & 0xC0) != 0x80) break;
      c = c << 6 | (n & 0x3F);
    }
    // The smallest value that needs this many bytes. Overlong forms such as E0 80 80 fall below it
    // and are refused, like surrogates and values past 0x10FFFF; *at has then moved by the lead
    // byte alone, so the bytes after it are read afresh.
    const char32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    if (i == more && c >= least && c <= 0x10FFFF && (c < 0xD800 || c >= 0xE000)) {
      *at += more;
      return c;
    }
  }
  const unsigned short ansi = AnsiUnicode(b);
  return ansi != 0 ? ansi : b;
}

}  // namespace

// Part n, counted from 0, of the newline-separated string resource; empty when the row has no
// string or too few parts. In this file part 0 is the name for saving, part 1 the name for opening
// and part 2 the file pattern.
std::string DocTypeEntry::NamePart(int n) const {
  if (stringId == 0) return {};
  std::string text = LoadText(static_cast<UINT>(stringId));
  size_t start = 0;
  for (int part = 0; part < n; ++part) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) return {};
    start = nl + 1;
  }
  // Without a further newline the length becomes huge, and substr cuts it to the rest of the text.
  return text.substr(start, text.find('\n', start) - start);
}

// Groups related system errors under one cause and keeps the original number in osError, which
// Commit passes on when an earlier write failed.
FileError FileError::FromErrno(int error) {
  FileError e;
  e.osError = error;
  switch (error) {
    case 0: e.cause = none; break;
    case ENOENT: e.cause = fileNotFound; break;
    case ENOTDIR:
    case ENAMETOOLONG: e.cause = badPath; break;
    case EMFILE:
    case ENFILE: e.cause = tooManyOpenFiles; break;
    case EACCES:
    case EPERM:
    case EROFS: e.cause = accessDenied; break;
    case ETXTBSY:
    case EBUSY: e.cause = sharingViolation; break;
    case ENOSPC:
    case EDQUOT: e.cause = diskFull; break;
    case EISDIR: e.cause = invalidFile; break;
    case EIO: e.cause = hardIO; break;
    default: e.cause = generic; break;
  }
  return e;
}

void InitDocTypeTable() {
  if (gTableReady) return;
  gTableReady = true;
  for (DocTypeEntry& row : gDocTypeTable) {
    // Rows that name no converter are left alone. A withdrawn row stays in the table, so row
    // numbers do not shift; it merely drops out of the filters.
    if (row.converter != nullptr && !FileExistsOnPath(row.converter)) row.canRead = row.canWrite = FALSE;
  }
  // The double-byte rule of the MS-DOS text type never applies: this system's text is single-byte.
}

void ResetDocTypeTable() {
  for (int i = 0; i < kDocTypeRows; ++i) gDocTypeTable[i] = kInitialTable[i];
  gTableReady = false;
}

// The first matching row wins: DOCTYPE_TEXT has four rows, and this gives row 5, the first of
// them. The result is -1 for a type without a row.
int FindDocTypeRow(int type) {
  InitDocTypeTable();
  for (int i = 0; i < kDocTypeRows; ++i)
    if (gDocTypeTable[i].type == type) return i;
  return -1;
}

std::string RowExtension(int row) {
  if (row < 0 || row >= kDocTypeRows) return {};
  std::string pattern = gDocTypeTable[row].NamePart(2);
  // Drops the leading character of the pattern, so "*.txt" would give ".txt"; the test before it
  // keeps substr from running past an empty pattern.
  return pattern.empty() ? pattern : pattern.substr(1);
}

// Each listed row adds its name and its pattern, each closed by a zero byte. The result therefore
// has zeros inside and must be handled by its size or as a double-zero list, where c_str()
// supplies the last zero.
std::string BuildFileFilter(bool forOpen) {
  InitDocTypeTable();
  std::string filter;
  for (const DocTypeEntry& row : gDocTypeTable) {
    if (!Listed(row, forOpen)) continue;
    filter += row.NamePart(forOpen ? 1 : 0);
    filter += '\0';
    filter += row.NamePart(2);
    filter += '\0';
  }
  return filter;
}

// The index counts from 0 over the listed rows. When opening, index 2 is row 4 with the office
// converter present, but row 6 without it, because rows 3 and 4 are then withdrawn.
int FilterIndexToRow(int index, bool forOpen) {
  InitDocTypeTable();
  int position = 0;
  for (int i = 0; i < kDocTypeRows; ++i) {
    if (!Listed(gDocTypeTable[i], forOpen)) continue;
    if (position++ == index) return i;
  }
  return -1;
}

int RowToFilterIndex(int row, bool forOpen) {
  InitDocTypeTable();
  if (row < 0 || row >= kDocTypeRows || !Listed(gDocTypeTable[row], forOpen)) return -1;
  int position = 0;
  for (int i = 0; i < row; ++i)
    if (Listed(gDocTypeTable[i], forOpen)) ++position;
  return position;
}

// Asks for the converter first, so no file is opened when the answer is already no. The compound
// directory is read through a separate handle, which leaves the caller's file position alone.
bool ConverterAcceptsFile(const char* converter, const char* path) {
  if (converter == nullptr || !FileExistsOnPath(converter)) return false;
  if (std::strcmp(converter, "MSWD6_32.WPC") != 0) return true;  // Write: its signature says enough
  // Of the compound files the Word converter takes those that hold a Word document.
  std::FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) return false;
  const bool word = HasEntry(CompoundEntryNames(f), "WordDocument");
  std::fclose(f);
  return word;
}

static bool HasSummaryInformation(const char* path) {
  std::FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) return false;
  // The stream's name really begins with the control character 5. The escape ends there because
  // the S that follows is no hexadecimal digit.
  const bool has = HasEntry(CompoundEntryNames(f), "\x05SummaryInformation");
  std::fclose(f);
  return has;
}

int DetectDocumentType(const char* path, FileError* error) {
  InitDocTypeTable();
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  struct stat st;
  if (f == nullptr || ::fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    // fopen can succeed on a directory when only reading is asked for, hence the check above.
    // errno is saved before fclose can change it.
    int why = f == nullptr ? errno : EISDIR;
    if (f) std::fclose(f);
    if (error) *error = FileError::FromErrno(path ? why : ENOENT);
    return -1;
  }
  std::string name = path;
  // An empty file has no signature, so its extension decides, in any letter case; an empty ".doc"
  // counts as Word 6 even without the converter.
  if (st.st_size == 0) {
    std::fclose(f);
    std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : name;
    if (tail[0] == '.' && EndsWithNoCase(tail, ".doc")) return DOCTYPE_WORD6;
    if (EndsWithNoCase(tail, ".rtf")) return DOCTYPE_RTF;
    return DOCTYPE_TEXT;
  }
  static const unsigned char kRtf[] = {'{', '\\', 'r', 't', 'f'};
  static const unsigned char kWord2[] = {0xDB, 0xA5, 0x2D, 0x00};
  static const unsigned char kExe[] = {'M', 'Z'};
  static const unsigned char kWrite1[] = {0x31, 0xBE};
  static const unsigned char kWrite2[] = {0x32, 0xBE};
  static const unsigned char kCompound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  int type = DOCTYPE_TEXT;
  if (FileBeginsWith(f, kRtf, sizeof kRtf)) type = DOCTYPE_RTF;
  else if (FileBeginsWith(f, kWord2, sizeof kWord2)) type = DOCTYPE_WORD2;
  else if (FileBeginsWith(f, kExe, sizeof kExe)) type = DOCTYPE_EXE;
  else if (FileBeginsWith(f, kWrite1, sizeof kWrite1) || FileBeginsWith(f, kWrite2, sizeof kWrite2))
    type = ConverterAcceptsFile("WRITE32.WPC", path) ? DOCTYPE_WRITE : DOCTYPE_TEXT;
  else if (FileBeginsWith(f, kCompound, sizeof kCompound))
    // A compound file that is no Word document, or any without the converter, opens as text; a
    // Word document with summary information was written by a word processor itself.
    type = !ConverterAcceptsFile("MSWD6_32.WPC", path) ? DOCTYPE_TEXT
           : HasSummaryInformation(path)              ? DOCTYPE_WORD6_EXTERNAL
                                                      : DOCTYPE_WORD6;
  std::fclose(f);
  return type;
}

std::string OemToUtf8(const char* bytes, size_t count) {
  std::string out;
  out.reserve(count + count / 8);
  for (size_t i = 0; i < count; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // Bytes below 0x80, control characters included, pass through unchanged; the others grow to
    // two or three bytes.
    if (b < 0x80) out += static_cast<char>(b);
    else AppendUtf8(&out, kOem[b - 0x80]);
  }
  return out;
}

std::string Utf8ToOem(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const int b = OemByte(TakeCharacter(text, &at));
    // The output is never longer than the input, since each character taken uses at least one byte
    // and gives exactly one.
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

OemLoss OemLacking(const std::string& text) {
  OemLoss loss;
  for (size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const char32_t c = TakeCharacter(text, &at);
    if (OemByte(c) >= 0) continue;
    // Counts every occurrence, while the list below holds each character once, in order of first
    // appearance: two euro signs give a count of 2 and one entry.
    ++loss.count;
    std::string character;
    AppendUtf8(&character, c);
    if (std::find(loss.characters.begin(), loss.characters.end(), character) == loss.characters.end())
      loss.characters.push_back(std::move(character));
  }
  return loss;
}

// ---- Files with progress --------------------------------------------------------------------------

CProgressFile::~CProgressFile() {
  // The idle message goes out after the final percentage and replaces it. The frame must still
  // exist when this object is destroyed.
  ShowPercent(100);
  if (m_frame != nullptr) {
    if (auto* main = dynamic_cast<CMainFrame*>(m_frame)) main->SetMessageText(LoadText(IDS_IDLE_MESSAGE).c_str());
  }
  if (m_file != nullptr) std::fclose(m_file);
  // The name is still set unless Commit succeeded, so an abandoned or failed save leaves no
  // scratch file and the target untouched.
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
}

BOOL CProgressFile::Open(const char* path, bool write, FileError* error) {
  m_writing = write;
  m_target = path;
  if (!write) {
    m_file = std::fopen(path, "rb");
    struct stat st;
    if (m_file == nullptr || ::fstat(fileno(m_file), &st) != 0 || !S_ISREG(st.st_mode)) {
      int why = m_file == nullptr ? errno : EISDIR;
      if (m_file) std::fclose(m_file);
      m_file = nullptr;
      if (error) *error = FileError::FromErrno(why);
      return FALSE;
    }
    m_fileLength = static_cast<unsigned long long>(st.st_size);
    return TRUE;
  }
  // The previous file stays until the new one is complete.
  struct stat st;
  // A rename needs write access to the folder, not to the file, so without this check a save would
  // replace a read-only document. A target that does not exist yet passes.
  if (::stat(path, &st) == 0 && (S_ISDIR(st.st_mode) || ::access(path, W_OK) != 0)) {
    if (error) *error = FileError::FromErrno(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    return FALSE;
  }
  // The scratch file is held while this browser lives: one that a killed save left goes with the
  // next save of the document, one of a save still running elsewhere stays.
  char scratch[4096];
  int fd = CreateScratchBeside(path, scratch, sizeof scratch);
  if (fd < 0) {
    if (error) *error = FileError::FromErrno(errno ? errno : ENAMETOOLONG);
    return FALSE;
  }
  // Stored before fdopen, so the destructor also removes the scratch file when that call fails.
  m_temporary = scratch;
  m_file = ::fdopen(fd, "wb");
  if (m_file == nullptr) {
    ::close(fd);
    if (error) *error = FileError::FromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

size_t CProgressFile::Read(char* buffer, size_t count) {
  if (m_file == nullptr) return 0;
  size_t n = std::fread(buffer, 1, count, m_file);
  // A short count alone is just the end of the file; ferror tells a real failure apart.
  if (n < count && std::ferror(m_file)) {
    m_failed = true;
    m_error = FileError::FromErrno(EIO);
  }
  m_position += n;
  // With a progress length of 12000, a position of 3000 shows 25. A length of 0 shows nothing and
  // avoids a division by zero.
  if (m_lengthForProgress != 0) ShowPercent(static_cast<int>(m_position * 100 / m_lengthForProgress));
  return n;
}

BOOL CProgressFile::Write(char* buffer, size_t count) {
  // A failure is remembered: later writes are refused and Commit gives up, so a file with a gap
  // never replaces the document.
  if (m_file == nullptr || m_failed) return FALSE;
  if (std::fwrite(buffer, 1, count, m_file) != count) {
    m_failed = true;
    m_error = FileError::FromErrno(errno ? errno : EIO);
    return FALSE;
  }
  if (auto* main = dynamic_cast<CMainFrame*>(m_frame)) main->SetMessageText(LoadText(113).c_str());
  return TRUE;
}

BOOL CProgressFile::Commit(FileError* error) {
  if (!m_writing || m_file == nullptr) return FALSE;
  struct stat st;
  // The permissions are read before the rename, which puts the scratch file in the old one's
  // place; a new document gets 0644.
  mode_t mode = ::stat(m_target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  // fflush hands the buffered bytes to the system and fsync then forces them to the disk. Both
  // come before the rename, so the document's name never points to data that is not yet written
  // out.
  bool ok = !m_failed && std::fflush(m_file) == 0 && ::fsync(fileno(m_file)) == 0;
  int why = ok ? 0 : (m_failed ? m_error.osError : errno);
  // The file is closed even after a failure, and clearing m_file keeps the destructor from closing
  // it twice. An error seen only here still stops the rename, but an earlier one keeps its own
  // cause.
  if (std::fclose(m_file) != 0 && ok) {
    ok = false;
    why = errno;
  }
  m_file = nullptr;
  if (ok) ::chmod(m_temporary.c_str(), mode);
  if (ok && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    ok = false;
    why = errno;
  }
  if (!ok) {
    if (error) *error = FileError::FromErrno(why ? why : EIO);
    return FALSE;
  }
  // Tells the destructor that there is nothing left to delete.
  m_temporary.clear();
  return TRUE;
}

void CProgressFile::ShowPercent(int percent) {
  // An unchanged percentage is skipped, so many small reads do not set the same message again and
  // again.
  if (m_frame == nullptr || percent == m_lastPercent) return;
  m_lastPercent = percent;
  char text[160];
  std::snprintf(text, sizeof text, LoadText(percent >= 100 ? 104 : 105).c_str(), percent);
  if (auto* main = dynamic_cast<CMainFrame*>(m_frame)) main->SetMessageText(text);
}

size_t COemTextFile::Read(char* buffer, size_t count) {
  // The file's bytes are read into the caller's buffer and converted behind what is left over.
  while (m_converted.size() - m_convertedAt < count) {
    const size_t n = CProgressFile::Read(buffer, count);
    if (n == 0) break;
    m_converted.erase(0, m_convertedAt);
    m_convertedAt = 0;
    m_converted += OemToUtf8(buffer, n);
  }
  const size_t n = std::min(count, m_converted.size() - m_convertedAt);
  std::memcpy(buffer, m_converted.data() + m_convertedAt, n);
  m_convertedAt += n;
  return n;
}

BOOL COemTextFile::Write(char* buffer, size_t count) {
  // Converts into a copy, so the caller's buffer keeps its UTF-8 text; characters that the code
  // page lacks are written as '?'.
  std::string oem = Utf8ToOem(std::string(buffer, count));
  return CProgressFile::Write(oem.data(), oem.size());
}

}  // namespace lsd
