// The encrypted model file reader and the checks a model file goes through before it is encrypted.
// The cipher is a small one of its own with a key file of 200 bytes whose key bytes are all 'A',
// so the seeds can be written by hand. An input holding the line "#KEYFILE#" gives, after that
// line, the key file itself (read with a generous size tolerance), and the text before it is the
// model file.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "parts/modelcipher.h"
#include "small_cipher.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  std::string model(reinterpret_cast<const char*>(data), size);
  std::string key = fuzz::SmallCipherKey();
  long tolerance = 0;
  const std::size_t split = model.find("#KEYFILE#\n");
  if (split != std::string::npos) {
    key = model.substr(split + 10);
    model.resize(split);
    tolerance = 1 << 20;
  }
  fuzz::UseSmallCipher(tolerance);
  const std::string folder = fuzz::ScratchFolder() + "/";
  fuzz::WriteInput("FUZZ.KEY", reinterpret_cast<const uint8_t*>(key.data()), key.size());
  const std::string path =
      fuzz::WriteInput("model.lib", reinterpret_cast<const uint8_t*>(model.data()), model.size());
  const std::string out = folder + "out.lib";

  IsEncryptedModelFile(path.c_str());
  CheckModelFileForEncryption(path.c_str());
  char error[300] = "";
  if (InitModelCipher(folder.c_str(), 1) == 0) {
    DecryptModelFile(0, path.c_str(), out.c_str(), error, sizeof error);
    std::remove(out.c_str());
  }
  if (InitModelCipher(folder.c_str(), 0) == 0 && DecryptModelFile(1, path.c_str(), nullptr, error, sizeof error) == 1) {
    char line[1024];
    int lines = 0;
    while (GetNextCipherOutputLine(line, sizeof line) == 1) {
      if (std::strlen(line) >= sizeof line) std::abort();
      ++lines;
    }
    if (lines != CipherOutputLineCount()) std::abort();
  }
  CloseModelCipher();
  ClearCipherOutputLines();
  fuzz::EndInput();
  return 0;
}
