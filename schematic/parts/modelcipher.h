// The suite's encrypted model files: the key file and its checks, the fitness tests of a source
// file, the encryptor, the decryptor (to a file or to an in-memory line list) and the message
// boxes of the cipher. One cipher state for the process.
#pragma once
#include <cstdint>
#include <cstdio>

// Every constant of the cipher in one record. The compiled-in values are the defaults; a settings
// section may replace them (ReadModelCipherParams), and tests set their own. Writer, reader and
// key file must agree on all of them.
struct ModelCipherParams {
  std::uint32_t checkConstant = 0x5A3C96E1u;  // the key file's markers and the header's check field
  long keyBlockLength = 65536;                // bytes of the first key block
  long nominalSize = 1048576;                 // the key file's size
  long sizeTolerance = 0;                     // how far the size may differ from the nominal size
  int foldModulus = 127;                      // key byte folding: k % modulus ...
  int foldLow = 32;                           // ... raised by foldRaise when below foldLow
  int foldRaise = 32;
  char alphabet[17] = "KQGMTRWHNJYPSLUV";    // stands for the high hex digit of enciphered bytes
  long offsetMin = 4;                         // accepted key offsets (inside the first key block)
  long offsetMax = 4 + 65536 - 2;
  char keyFileName[64] = "HLYPDXIH.SGE";
};

extern ModelCipherParams gCipherParams;
constexpr int CIPHER_FORMAT_NUMBER = 100;
constexpr int CIPHER_MAX_SOURCE_LINES = 63999;
constexpr int CIPHER_MAX_OUTPUT_LINES = 64000;

// Reads section "ModelCipher" of a settings file into gCipherParams; a key that is missing or a
// value that would make the cipher unusable keeps the compiled-in value. Returns the count of
// values refused.
int ReadModelCipherParams(const char* iniPath);
// Checks a parameter record; 1 when usable.
int ValidModelCipherParams(const ModelCipherParams& params);

// verbose 1 reports through message boxes, 0 reports only the key file's errors and the size
// limits (as the format asks), -1 reports nothing (a program without windows); the result tells.
int InitModelCipher(const char* folder, int verbose);
void CloseModelCipher();
int IsEncryptedModelFile(const char* path);
int DetectForeignModelEncryption(const char* line);
int CheckModelFileForEncryption(const char* path);
int EncryptModelFile(int mode, const char* sourcePath, const char* outputPath);
int DecryptModelFile(int mode, const char* encryptedPath, const char* outputPath, char* errorText, int errorSize);
int DecodeCipherText(int mode, std::FILE* output, const char* text);
int EncryptModelLine(int mode, std::FILE* output, const char* line);
int ParseSubstitutedHex(const char* text, int* value);

int AddCipherOutputLine(const char* text);
void ClearCipherOutputLines();
int GetNextCipherOutputLine(char* buffer, int size);
int StepBackCipherOutputLine();
int RewindCipherOutputLines();
int CipherOutputLineCount();

int ShowEncryptModelMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int AskEncryptModelQuestion(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TrimStringRight(char* text);

// Writes the key file in folder from the raw key data in "<key file path>.DAT". verbose 1 reports
// each step in a message box; 0 prints nothing. 1 when the key file was written whole.
int MakeModelKeyFile(const char* folder, int verbose);

// Decrypts an encrypted model file for a simulator into a new private file (mode 0600) in folder
// (when null $TMPDIR, else the system's temporary folder); the caller removes it after the run. The cipher must
// be initialised. 1 with the file's path in *plainPath; 0 with the reason in errorText and no file.
int DecryptModelFileToPrivateCopy(const char* encryptedPath, const char* folder, char* plainPath, int pathSize,
                                  char* errorText, int errorSize);

// The proposed name of an encrypted copy of sourcePath: ".qv.lib" when the upper-cased path holds
// ".LIB", else ".qv.mod" when it holds ".MOD", else ".mod", in place of the extension.
void ProposeEncryptedModelName(const char* sourcePath, char* out, int size);
// 1 when two paths name the same file (both existing) or the same canonical path.
int IsSameFilePath(const char* a, const char* b);
