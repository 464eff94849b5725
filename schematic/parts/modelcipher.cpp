// The suite's model-file cipher. A source line's characters are combined by exclusive-or with
// bytes of a key file that ships with the suite, starting at a random offset recorded in the
// encrypted file's header, and written as hexadecimal pairs whose high digit passes through a
// letter alphabet. The clear text never leaves the caller's files or the in-memory line list.
#include "parts/modelcipher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/winuser.h"

ModelCipherParams gCipherParams;

namespace {

struct CipherState {
  std::FILE* key = nullptr;
  int initialised = 0;
  int verbose = 1;
  long keyOffset = 0;
  int column = 0;        // columns written on the output line; while decoding the position in the record
  int expectedLength = 0;
  bool continues = false;  // while decoding: the record being read is a piece of a longer line
  unsigned char line[260] = {};  // the enciphered bytes of one record being written
  std::string decoded;     // the clear text of the line being decoded, over all its records
  std::vector<std::string> lines;  // gCipherLines
  std::size_t readPosition = 0;
  bool seeded = false;
  std::mt19937 random;
};
CipherState gCipher;

constexpr const char* kCaption = "Encrypt Model";

void CloseKey() {
  if (gCipher.key != nullptr) std::fclose(gCipher.key);
  gCipher.key = nullptr;
  gCipher.initialised = 0;
}

int VerboseMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int VerboseMessage(const char* format, ...) {
  if (gCipher.verbose <= 0) return 0;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return MessageBox(nullptr, text, kCaption, MB_OK);
}

// The mask byte of one key byte: folded into the printable range.
int FoldKeyByte(int k) {
  const ModelCipherParams& p = gCipherParams;
  int m = k % p.foldModulus;
  if (m < p.foldLow) m += p.foldRaise;
  return m & 0xFF;
}

// The next mask byte of the key stream, or -1 when the key file has no more.
int NextMask() {
  if (gCipher.key == nullptr) return -1;
  int k = std::fgetc(gCipher.key);
  return k == EOF ? -1 : FoldKeyByte(k);
}

// Reads a 32-bit marker in the file's own byte order (little-endian, as the key file is written).
bool ReadMarker(std::FILE* f, std::uint32_t* value) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  *value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  return true;
}

bool WriteMarker(std::FILE* f, std::uint32_t value) {
  unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return std::fwrite(b, 1, 4, f) == 4;
}

int InitError(int code) {
  char text[160];
  std::snprintf(text, sizeof text, "ERROR: encrypt/decrypt function intialization error code=%d\nContact Tervik Development support", code);
  if (gCipher.verbose >= 0) MessageBox(nullptr, text, kCaption, MB_OK);
  return code;
}

// Reads one line of at most 255 characters: a longer line comes in pieces of 255. The line feed
// (and a carriage return before it) is removed. False at the end of the file.
bool ReadPiece(std::FILE* f, char* buffer, int size) {
  int n = 0;
  int c = 0;
  while (n < size - 1) {
    c = std::fgetc(f);
    if (c == EOF) break;
    if (c == '\n') break;
    buffer[n++] = static_cast<char>(c);
  }
  buffer[n] = '\0';
  if (c == EOF && n == 0) return false;
  if (n == size - 1) {
    // A piece that fills the buffer exactly before its line feed is the whole line.
    int next = std::fgetc(f);
    if (next == '\r') {
      int after = std::fgetc(f);
      if (after == '\n') next = '\n';
      else if (after != EOF) std::ungetc(after, f);
    }
    if (next != '\n' && next != EOF) std::ungetc(next, f);
  }
  if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = '\0';
  return true;
}

// One whole line of any length, without its line feed; false at the end of the file.
bool ReadWholeLine(std::FILE* f, std::string* line) {
  line->clear();
  int c = 0;
  while ((c = std::fgetc(f)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
  return c != EOF || !line->empty();
}

// Clear text is overwritten before its memory is given back.
void Forget(std::string* text) {
  std::fill(text->begin(), text->end(), '\0');
  text->clear();
}

// A prepared line: read, trailing blanks removed, empty lines skipped, leading blanks removed.
bool ReadPreparedLine(std::FILE* f, char* buffer, int size) {
  while (ReadPiece(f, buffer, size)) {
    TrimStringRight(buffer);
    if (buffer[0] == '\0') continue;
    char* p = buffer;
    while (*p == ' ' || *p == '\t') ++p;
    std::memmove(buffer, p, std::strlen(p) + 1);
    return true;
  }
  return false;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*prefix))) return false;
  return true;
}

// Reads a line of hexadecimal text for the decoder: line feed, carriage return and trailing blanks
// removed. Lines longer than the buffer come in pieces (a valid file never has them).
bool ReadCodeLine(std::FILE* f, char* buffer, int size) {
  if (!ReadPiece(f, buffer, size)) return false;
  TrimStringRight(buffer);
  return true;
}

void OutputLine(int mode, std::FILE* output, const char* text, bool* failed) {
  if (mode == 0) {
    if (output == nullptr || std::fputs(text, output) < 0 || std::fputc('\n', output) == EOF) *failed = true;
  } else if (!AddCipherOutputLine(text)) {
    *failed = true;
  }
}

void SeedOnce() {
  if (gCipher.seeded) return;
  gCipher.seeded = true;
  std::random_device device;
  auto now = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::seed_seq seq{device(), device(), now};
  gCipher.random.seed(seq);
}

int RandomBelow(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(gCipher.random)); }

bool ValidAlphabet(const char* a) {
  if (std::strlen(a) != 16) return false;
  for (int i = 0; i < 16; ++i) {
    char c = a[i];
    if (c < 'A' || c > 'Z' || (c >= 'A' && c <= 'F') || c == 'X' || c == 'Z') return false;
    for (int j = 0; j < i; ++j)
      if (a[j] == c) return false;
  }
  return true;
}

// An output file is written under a new name beside its target and takes the target's place only
// when everything went well (a link under the target's name is replaced, never written through);
// otherwise the target stays as it was. True when the output is in place.
bool FinishOutput(std::FILE* out, const char* scratch, const char* target, bool ok) {
  if (!ok) {
    DiscardReplacement(out, scratch);
    return false;
  }
  return CommitReplacement(out, scratch, target) != FALSE;
}

}  // namespace

// ---- Parameters -------------------------------------------------------------------------------

int ValidModelCipherParams(const ModelCipherParams& p) {
  if (p.keyBlockLength < 2 || p.nominalSize < p.keyBlockLength + 12 || p.sizeTolerance < 0) return 0;
  if (p.foldModulus < 1 || p.foldModulus > 256 || p.foldLow < 0 || p.foldRaise < 0 || p.foldLow + p.foldRaise > 255) return 0;
  if (!ValidAlphabet(p.alphabet)) return 0;
  if (p.offsetMin < 4 || p.offsetMax < p.offsetMin + (p.offsetMin & 1) || p.offsetMax >= 4 + p.keyBlockLength) return 0;
  if (p.keyFileName[0] == '\0' || std::strchr(p.keyFileName, '/') != nullptr || std::strchr(p.keyFileName, '\\') != nullptr) return 0;
  return 1;
}

int ReadModelCipherParams(const char* iniPath) {
  ModelCipherParams p = ModelCipherParams();
  const char* section = "ModelCipher";
  char text[128];
  auto readLong = [&](const char* key, long* value) {
    GetPrivateProfileString(section, key, "", text, sizeof text, iniPath);
    if (text[0] == '\0') return;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 0);
    if (end != text && *end == '\0' && v >= 0 && v <= INT_MAX) *value = static_cast<long>(v);
  };
  long check = static_cast<long>(p.checkConstant);
  GetPrivateProfileString(section, "CheckConstant", "", text, sizeof text, iniPath);
  if (text[0] != '\0') {
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 16);
    if (end != text && *end == '\0' && v <= 0xFFFFFFFFull) check = static_cast<long>(v);
  }
  p.checkConstant = static_cast<std::uint32_t>(check);
  readLong("KeyBlockLength", &p.keyBlockLength);
  readLong("NominalSize", &p.nominalSize);
  readLong("SizeTolerance", &p.sizeTolerance);
  long modulus = p.foldModulus, low = p.foldLow, raise = p.foldRaise;
  readLong("FoldModulus", &modulus);
  readLong("FoldLow", &low);
  readLong("FoldRaise", &raise);
  p.foldModulus = static_cast<int>(modulus);
  p.foldLow = static_cast<int>(low);
  p.foldRaise = static_cast<int>(raise);
  // A text too long for its field is refused rather than cut to a value nobody chose.
  bool fits = true;
  GetPrivateProfileString(section, "Alphabet", p.alphabet, text, sizeof text, iniPath);
  fits = fits && std::strlen(text) < sizeof p.alphabet;
  std::snprintf(p.alphabet, sizeof p.alphabet, "%.16s", text);
  readLong("OffsetMin", &p.offsetMin);
  readLong("OffsetMax", &p.offsetMax);
  GetPrivateProfileString(section, "KeyFileName", p.keyFileName, text, sizeof text, iniPath);
  fits = fits && std::strlen(text) < sizeof p.keyFileName;
  std::snprintf(p.keyFileName, sizeof p.keyFileName, "%.63s", text);
  if (!fits || !ValidModelCipherParams(p)) {
    gCipherParams = ModelCipherParams();
    return 1;
  }
  gCipherParams = p;
  return 0;
}

// ---- Messages and helpers ----------------------------------------------------------------------

int ShowEncryptModelMessage(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return MessageBox(nullptr, text, kCaption, MB_OK);
}

int AskEncryptModelQuestion(int kind, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  UINT buttons = kind == 0 ? MB_YESNO : kind == 2 ? MB_YESNOCANCEL : MB_OKCANCEL;
  int answer = MessageBox(nullptr, text, kCaption, buttons | MB_ICONQUESTION);
  if (answer == IDOK || answer == IDYES) return 1;
  return answer == IDNO ? 0 : -1;
}

void TrimStringRight(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\r')) --n;
  text[n] = '\0';
}

void ProposeEncryptedModelName(const char* sourcePath, char* out, int size) {
  std::string path = sourcePath;
  std::string upper = path;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* extension = upper.find(".LIB") != std::string::npos   ? ".qv.lib"
                          : upper.find(".MOD") != std::string::npos ? ".qv.mod"
                                                                    : ".mod";
  std::size_t nameStart = path.find_last_of("/\\");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot >= nameStart) path.erase(dot);
  path += extension;
  std::snprintf(out, static_cast<std::size_t>(size), "%s", path.c_str());
}

int IsSameFilePath(const char* a, const char* b) {
  struct stat sa, sb;
  if (::stat(a, &sa) == 0 && ::stat(b, &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  char fa[PATH_MAX], fb[PATH_MAX];
  if (GetFullPathName(a, sizeof fa, fa, nullptr) == 0 || GetFullPathName(b, sizeof fb, fb, nullptr) == 0) return 0;
  return std::strcmp(fa, fb) == 0;
}

// ---- Key file ----------------------------------------------------------------------------------

int InitModelCipher(const char* folder, int verbose) {
  CloseKey();
  gCipher.verbose = verbose;
  const ModelCipherParams& p = gCipherParams;
  std::string path = std::string(folder ? folder : "") + p.keyFileName;
  char found[PATH_MAX];
  FindFileNoCase(path.c_str(), found, sizeof found);
  struct stat st;
  if (::access(found, R_OK) != 0 || ::stat(found, &st) != 0) return InitError(101);
  long long size = st.st_size;
  if (size - p.nominalSize > p.sizeTolerance || p.nominalSize - size > p.sizeTolerance) return InitError(102);
  std::FILE* f = S_ISREG(st.st_mode) ? std::fopen(found, "rb") : nullptr;
  if (f == nullptr) return InitError(103);
  gCipher.key = f;
  // A marker that cannot be read (a short file) counts as wrong: a truncated key would otherwise
  // run out in the middle of a model.
  struct Check { long position; int seekCode; int valueCode; };
  const Check checks[3] = {{0, 0, 105}, {4 + p.keyBlockLength, 106, 107}, {p.nominalSize - 4, 108, 109}};
  for (const Check& check : checks) {
    if (check.position > size || std::fseek(f, check.position, SEEK_SET) != 0) {
      CloseKey();
      return InitError(check.seekCode);
    }
    std::uint32_t value = 0;
    if (!ReadMarker(f, &value) || value != p.checkConstant) {
      CloseKey();
      return InitError(check.valueCode);
    }
  }
  gCipher.key = f;
  gCipher.initialised = 1;
  return 0;
}

void CloseModelCipher() { CloseKey(); }

int MakeModelKeyFile(const char* folder, int verbose) {
  const ModelCipherParams& p = gCipherParams;
  std::string keyPath = std::string(folder) + p.keyFileName;
  std::string dataPath = keyPath + ".DAT";
  int saved = gCipher.verbose;
  gCipher.verbose = verbose;
  VerboseMessage("*MAKE*KEY*FILE* %s", keyPath.c_str());
  VerboseMessage("INFILE %s", dataPath.c_str());
  int ok = 0;
  std::FILE* in = std::fopen(dataPath.c_str(), "rb");
  char scratch[MAX_PATH];
  std::FILE* out = in ? OpenReplacement(keyPath.c_str(), nullptr, scratch, sizeof scratch) : nullptr;
  if (in == nullptr || out == nullptr) {
    VerboseMessage("ERROR: cannot open file: %s", in == nullptr ? dataPath.c_str() : keyPath.c_str());
  } else {
    std::fseek(in, 0, SEEK_END);
    long inSize = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    VerboseMessage("KEY INFILE SIZE: %ld", inSize);
    long copied = 0;
    bool failed = !WriteMarker(out, p.checkConstant);
    int c;
    while (!failed && (c = std::fgetc(in)) != EOF) {
      if (std::fputc(c, out) == EOF) failed = true;
      else if (++copied == p.keyBlockLength) {
        VerboseMessage("KEY OUT FILE POS: %ld", std::ftell(out));
        failed = !WriteMarker(out, p.checkConstant);
      }
    }
    if (!failed) failed = !WriteMarker(out, p.checkConstant);
    if (failed) VerboseMessage("Error writing to new key file");
    VerboseMessage("KEY OUT END FILE POS: %ld", std::ftell(out));
    VerboseMessage("NUMBER OF BYTES COPIED=%ld", copied);
    ok = !failed && copied > p.keyBlockLength;
  }
  if (in) std::fclose(in);
  if (out) ok = FinishOutput(out, scratch, keyPath.c_str(), ok != 0) ? ok : 0;
  gCipher.verbose = saved;
  return ok;
}

// ---- Fitness of a source file -----------------------------------------------------------------

int IsEncryptedModelFile(const char* path) {
  if (path == nullptr) return -1;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return -1;
  char line[260];
  int result = 0;
  while (ReadPreparedLine(f, line, 256))
    if (std::strncmp(line, ".ENCRYPTED", 10) == 0) { result = 1; break; }
  std::fclose(f);
  return result;
}

int DetectForeignModelEncryption(const char* line) {
  if (line == nullptr || line[0] == '\0') return 0;
  if (std::strcmp(line, "$CDNENCSTART") == 0) {
    VerboseMessage("This file contains PSpice encrypted models");
    return 2;
  }
  if (std::strcmp(line, "<Binary File>") == 0) {
    VerboseMessage("This is an encrypted binary model file");
    return 1;
  }
  if (std::strcmp(line, "* LTspice Encrypted File") == 0) {
    VerboseMessage("This is a LTspice encrypted model file");
    return 1;
  }
  if (std::strcmp(line, ".prot FREELIB") == 0) {
    VerboseMessage("This file contains HSPICE encrypted models");
    return 3;
  }
  return 0;
}

int CheckModelFileForEncryption(const char* path) {
  char line[260];
  if (std::FILE* f = std::fopen(path, "rb")) {
    bool encrypted = false;
    while (ReadPreparedLine(f, line, 256))
      if (std::strncmp(line, ".ENCRYPTED", 10) == 0) { encrypted = true; break; }
    std::fclose(f);
    if (encrypted) {
      VerboseMessage("This model file is already encrypted");
      return 0;
    }
  }
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    VerboseMessage("ERROR: cannot open model file:\n%s", path);
    CloseKey();
    return 0;
  }
  int models = 0;
  while (ReadPreparedLine(f, line, 256)) {
    if (StartsWithNoCase(line, ".SUBCKT") || StartsWithNoCase(line, ".MODEL")) {
      ++models;
    } else if (DetectForeignModelEncryption(line) != 0) {
      VerboseMessage("This model file cannot be encrypted");
      std::fclose(f);
      CloseKey();
      return 0;
    }
  }
  std::fclose(f);
  if (models > 0) return 1;
  if (gCipher.verbose &&
      AskEncryptModelQuestion(0, "This file does not contain any SPICE models.\n\nDo you want to continue?") == 1)
    return 1;
  CloseKey();
  return 0;
}

// ---- Encryption --------------------------------------------------------------------------------

namespace {

// A record of the format holds at most 255 characters (its length is one pair of hexadecimal
// digits). A longer line is written as several records, each but the last with the first digit of
// its length pair through the alphabet: the mark that the line goes on in the next record. A
// reader that knows no such mark reads the pieces as lines of their own; a file without longer
// lines is written exactly as before.
constexpr std::size_t kRecordCharacters = 255;

bool WriteText(std::FILE* out, const char* text) { return std::fputs(text, out) >= 0; }

// Line breaks of the encrypted file are CR LF, as the format's readers on every system expect.
bool WriteBreak(std::FILE* out) { return WriteText(out, "\r\n"); }

}  // namespace

int EncryptModelLine(int mode, std::FILE* output, const char* line) {
  if (mode != 0 || output == nullptr) return 0;
  const std::size_t total = std::strlen(line);
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(total - at, kRecordCharacters);
    const bool more = at + n < total;
    for (std::size_t i = 0; i < n; ++i) {
      int mask = NextMask();
      // A key stream that runs out would lose the line: the encryption fails instead.
      if (mask < 0) return 0;
      gCipher.line[i] = static_cast<unsigned char>(static_cast<unsigned char>(line[at + i]) ^ mask);
    }
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(n));
    if (more) pair[0] = gCipherParams.alphabet[n >> 4];
    if (!WriteText(output, pair)) return 0;
    gCipher.column += 2;
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(pair, sizeof pair, "%02X", gCipher.line[i]);
      pair[0] = gCipherParams.alphabet[gCipher.line[i] >> 4];
      if (!WriteText(output, pair)) return 0;
      gCipher.column += 2;
      if (gCipher.column > 127) {
        if (!WriteBreak(output)) return 0;
        gCipher.column = 0;
      }
    }
    std::memset(gCipher.line, 0, sizeof gCipher.line);
    at += n;
  } while (at < total);
  return 1;
}

int EncryptModelFile(int mode, const char* sourcePath, const char* outputPath) {
  if (!gCipher.initialised || mode != 0) {
    VerboseMessage("ERROR: encrypt model error code=201\nContact Tervik Development support");
    return 0;
  }
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  char scratch[MAX_PATH];
  bool ok = false;
  int count = 0;
  // Writing over the source would truncate it before it is read.
  if (IsSameFilePath(sourcePath, outputPath)) {
    VerboseMessage("ERROR: the encrypted model file cannot replace its source:\n%s", outputPath);
    CloseKey();
    return 0;
  }
  in = std::fopen(sourcePath, "rb");
  if (in == nullptr) {
    VerboseMessage("ERROR: cannot open model file:\n%s", sourcePath);
  } else if ((out = OpenReplacement(outputPath, nullptr, scratch, sizeof scratch)) == nullptr) {
    VerboseMessage("ERROR: cannot open encrypted model output file:\n%s", outputPath);
  } else {
    SeedOnce();
    const ModelCipherParams& p = gCipherParams;
    long first = p.offsetMin + (p.offsetMin & 1);
    long span = (p.offsetMax - first) / 2 + 1;
    gCipher.keyOffset = first + 2 * static_cast<long>(RandomBelow(static_cast<int>(span)));
    if (std::fseek(gCipher.key, gCipher.keyOffset, SEEK_SET) != 0) {
      VerboseMessage("ERROR: encrypt model error code=205\nContact Tervik Development support");
    } else {
      char header[64];
      std::snprintf(header, sizeof header, "%04X%08X%04X%08lX", CIPHER_FORMAT_NUMBER, p.checkConstant,
                    RandomBelow(16000), gCipher.keyOffset);
      ok = WriteText(out, "* Orvantis encrypted model file") && WriteBreak(out) && WriteText(out, ".ENCRYPTED") &&
           WriteBreak(out) && WriteText(out, header);
      gCipher.column = 20;
      // Every line whole, however long: the format carries it in as many records as it needs.
      std::string line;
      while (ok && ReadWholeLine(in, &line)) {
        if (count == CIPHER_MAX_SOURCE_LINES) {
          if (gCipher.verbose >= 0) ShowEncryptModelMessage("Model file size exceeds encrypt function limit");
          ok = false;
          break;
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        ok = EncryptModelLine(0, out, line.c_str()) == 1;
        ++count;
      }
      Forget(&line);
      if (ok && std::ferror(in)) ok = false;
      if (ok) {
        ok = WriteText(out, "ZX");
        gCipher.column += 2;
        char pair[4];
        while (ok && gCipher.column < 128) {
          std::snprintf(pair, sizeof pair, "%02X", RandomBelow(255));
          ok = WriteText(out, pair);
          gCipher.column += 2;
        }
        ok = ok && WriteBreak(out) && WriteText(out, ".ENDENCRYPTED") && WriteBreak(out) && WriteBreak(out);
      }
    }
  }
  if (in) std::fclose(in);
  if (out) ok = FinishOutput(out, scratch, outputPath, ok);
  CloseKey();
  if (ok) {
    VerboseMessage("Encrypted model [%d lines] written to:\n%s", count, outputPath);
    return 1;
  }
  // A failed output never took the target's place: whatever was there stays.
  VerboseMessage("Encrypt model file failed");
  return 0;
}

// ---- Decryption --------------------------------------------------------------------------------

namespace {

// The text as a hexadecimal number after its first character went back through the alphabet.
bool ParseSubstitutedHexWide(const char* text, std::uint32_t* value) {
  if (text == nullptr || text[0] == '\0') return false;
  std::uint64_t v = 0;
  int count = 0;
  for (const char* p = text; *p; ++p, ++count) {
    char c = *p;
    if (p == text) {
      const char* hit = std::strchr(gCipherParams.alphabet, c);
      if (hit != nullptr) c = "0123456789ABCDEF"[hit - gCipherParams.alphabet];
    }
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0 || count >= 8) return false;
    v = v * 16 + static_cast<std::uint64_t>(d);
  }
  *value = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

int ParseSubstitutedHex(const char* text, int* value) {
  std::uint32_t v = 0;
  if (!ParseSubstitutedHexWide(text, &v) || v > static_cast<std::uint32_t>(INT_MAX)) return 0;
  *value = static_cast<int>(v);
  return 1;
}

namespace {

// Outputs the line decoded so far, when anything of it is (a line cut short by the end of the
// data is output as it stands). False when the output fails.
bool OutputPartialLine(int mode, std::FILE* output) {
  bool failed = false;
  if (!gCipher.decoded.empty()) OutputLine(mode, output, gCipher.decoded.c_str(), &failed);
  Forget(&gCipher.decoded);
  gCipher.column = -1;
  gCipher.continues = false;
  return !failed;
}

}  // namespace

int DecodeCipherText(int mode, std::FILE* output, const char* text) {
  bool failed = false;
  std::size_t n = std::strlen(text);
  for (std::size_t i = 0; i < n; i += 2) {
    char pair[3] = {text[i], i + 1 < n ? text[i + 1] : '\0', '\0'};
    if (pair[0] == 'Z' && pair[1] == 'X') return OutputPartialLine(mode, output) ? -1 : 0;
    int value = 0;
    if (pair[1] == '\0' || !ParseSubstitutedHex(pair, &value)) return 0;
    if (gCipher.column < 0) {
      if (value > 256) return 0;
      // A length whose first digit went through the alphabet: the line goes on in the next record.
      gCipher.continues = std::strchr(gCipherParams.alphabet, pair[0]) != nullptr;
      if (value == 0) {
        if (gCipher.continues) continue;
        OutputLine(mode, output, gCipher.decoded.c_str(), &failed);
        Forget(&gCipher.decoded);
        if (failed) return 0;
        continue;
      }
      gCipher.expectedLength = value;
      gCipher.column = 0;
      continue;
    }
    if (gCipher.column > 255) return 0;
    int mask = NextMask();
    if (mask < 0) return 0;
    gCipher.decoded.push_back(static_cast<char>(value ^ mask));
    ++gCipher.column;
    if (gCipher.column >= gCipher.expectedLength) {
      gCipher.column = -1;
      if (gCipher.continues) continue;
      OutputLine(mode, output, gCipher.decoded.c_str(), &failed);
      Forget(&gCipher.decoded);
      if (failed) return 0;
    }
  }
  return 1;
}

int DecryptModelFile(int mode, const char* encryptedPath, const char* outputPath, char* errorText, int errorSize) {
  auto setError = [&](const char* format, const char* arg) {
    if (errorText != nullptr && errorSize > 0) std::snprintf(errorText, static_cast<std::size_t>(errorSize), format, arg);
  };
  if (!gCipher.initialised) {
    VerboseMessage("ERROR: open encrypted model file error code=301\nContact Tervik Development support");
    setError("%s", "decrypt function initialization error code=301 - contact Tervik Development support");
    return 0;
  }
  std::FILE* in = std::fopen(encryptedPath, "rb");
  std::FILE* out = nullptr;
  bool ok = false;
  bool notEncrypted = false;
  char line[4100];
  if (in == nullptr) {
    VerboseMessage("ERROR: cannot open encrypted model file:\n%s", encryptedPath);
  } else if (mode == 0 && (outputPath == nullptr || IsSameFilePath(encryptedPath, outputPath) ||
                           (out = std::fopen(outputPath, "wb")) == nullptr)) {
    VerboseMessage("ERROR: cannot open decrypted model output file:\n%s", outputPath ? outputPath : "");
  } else {
    if (mode != 0) ClearCipherOutputLines();
    bool found = false;
    while (ReadPreparedLine(in, line, 256))
      if (std::strncmp(line, ".ENCRYPTED", 10) == 0) { found = true; break; }
    if (!found) {
      notEncrypted = true;
      VerboseMessage("%s\nThis is not an encrypted model file", encryptedPath);
    } else if ((mode == 0 || AddCipherOutputLine(line)) && ReadCodeLine(in, line, sizeof line)) {
      int format = 0, offset = 0;
      std::uint32_t check = 0;
      char field[16];
      auto fieldAt = [&](int from, int count) {
        std::memcpy(field, line + from, static_cast<std::size_t>(count));
        field[count] = '\0';
        return field;
      };
      const ModelCipherParams& p = gCipherParams;
      bool checkOk = false;
      if (std::strlen(line) <= 25) {
        VerboseMessage("Invalid encrypted model file:\n%s", encryptedPath);
      } else if (!ParseSubstitutedHex(fieldAt(0, 4), &format) || format != CIPHER_FORMAT_NUMBER) {
        VerboseMessage("Invalid format encrypted model file:\n%s", encryptedPath);
      } else if (!ParseSubstitutedHexWide(fieldAt(4, 8), &check) || check != p.checkConstant) {
        VerboseMessage("Invalid check encrypted model file:\n%s", encryptedPath);
      } else if (!ParseSubstitutedHex(fieldAt(16, 8), &offset) || offset < p.offsetMin || offset > p.offsetMax) {
        VerboseMessage("Invalid coding encrypted model file:\n%s", encryptedPath);
      } else if (std::fseek(gCipher.key, offset, SEEK_SET) != 0) {
        VerboseMessage("ERROR: decrypt model error code=305\nContact Tervik Development support");
      } else {
        checkOk = true;
      }
      if (checkOk) {
        gCipher.column = -1;
        gCipher.continues = false;
        Forget(&gCipher.decoded);
        int r = DecodeCipherText(mode, out, line + 24);
        while (r == 1) {
          if (!ReadCodeLine(in, line, sizeof line) || std::strcmp(line, ".ENDENCRYPTED") == 0) {
            r = OutputPartialLine(mode, out) ? -1 : 0;
            break;
          }
          r = DecodeCipherText(mode, out, line);
        }
        ok = r == -1;
      }
    }
  }
  if (in) std::fclose(in);
  if (ok && mode != 0 && !AddCipherOutputLine(".ENDENCRYPTED")) ok = false;
  if (out && std::fclose(out) != 0) ok = false;
  CloseKey();
  std::memset(gCipher.line, 0, sizeof gCipher.line);
  Forget(&gCipher.decoded);
  gCipher.continues = false;
  std::memset(line, 0, sizeof line);
  gCipher.column = 0;
  if (notEncrypted) {
    setError("%s", "This is not an encrypted model file");
    if (out) std::remove(outputPath);
    return 0;
  }
  if (ok) {
    if (mode == 0) VerboseMessage("Decrypted model written to:\n%s", outputPath);
    return 1;
  }
  // A partly decrypted file is no use to anyone and holds clear text: it goes.
  if (out) std::remove(outputPath);
  VerboseMessage("Open encrypted model file failed");
  setError("Failed open encrypted model file: %s", encryptedPath);
  return 0;
}

int DecryptModelFileToPrivateCopy(const char* encryptedPath, const char* folder, char* plainPath, int pathSize,
                                  char* errorText, int errorSize) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = folder && *folder ? folder : tmp && *tmp ? tmp : P_tmpdir;
  if (base.back() != '/') base += '/';
  std::string pattern = base + "orvantis-model-XXXXXX";
  // mkstemp makes the file with mode 0600: the clear text is for this user's simulator only.
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    if (errorText != nullptr && errorSize > 0) std::snprintf(errorText, static_cast<std::size_t>(errorSize), "%s", "Cannot create a temporary file");
    CloseKey();
    return 0;
  }
  ::close(fd);
  if (!DecryptModelFile(0, encryptedPath, pattern.c_str(), errorText, errorSize)) {
    std::remove(pattern.c_str());
    return 0;
  }
  std::snprintf(plainPath, static_cast<std::size_t>(pathSize), "%s", pattern.c_str());
  return 1;
}

// ---- The in-memory line list -------------------------------------------------------------------

int AddCipherOutputLine(const char* text) {
  if (gCipher.lines.size() >= static_cast<std::size_t>(CIPHER_MAX_OUTPUT_LINES)) {
    if (gCipher.verbose >= 0) ShowEncryptModelMessage("Encrypted model file size exceeds decrypt function limit");
    return 0;
  }
  try {
    gCipher.lines.emplace_back(text);
  } catch (const std::bad_alloc&) {
    VerboseMessage("Decrypt model file memory allocation error");
    return 0;
  }
  return 1;
}

void ClearCipherOutputLines() {
  for (std::string& s : gCipher.lines) std::fill(s.begin(), s.end(), '\0');
  gCipher.lines.clear();
  gCipher.readPosition = 0;
}

int CipherOutputLineCount() { return static_cast<int>(gCipher.lines.size()); }

int GetNextCipherOutputLine(char* buffer, int size) {
  if (gCipher.lines.empty()) return 0;
  if (gCipher.readPosition >= gCipher.lines.size()) return -1;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", gCipher.lines[gCipher.readPosition++].c_str());
  return 1;
}

int StepBackCipherOutputLine() {
  if (gCipher.lines.empty()) return 0;
  if (gCipher.readPosition > gCipher.lines.size()) return -1;
  if (gCipher.readPosition > 0) --gCipher.readPosition;
  return 1;
}

int RewindCipherOutputLines() {
  if (gCipher.lines.empty()) return 0;
  if (gCipher.readPosition > gCipher.lines.size()) return -1;
  gCipher.readPosition = 0;
  return 1;
}
