// Makes the shipped key file of the model cipher from the committed seed text, once: the key data
// is a deterministic stream drawn from the seed, so the same seed always gives the same file.
// Usage: makemodelkey <seed file> <output folder ending with a separator>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "parts/modelcipher.h"

namespace {

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::uint64_t SplitMix(std::uint64_t* state) {
  std::uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makemodelkey <seed file> <output folder/>\n");
    return 2;
  }
  std::ifstream seedFile(argv[1], std::ios::binary);
  std::stringstream seed;
  seed << seedFile.rdbuf();
  if (!seedFile || seed.str().empty()) {
    std::fprintf(stderr, "cannot read the seed %s\n", argv[1]);
    return 1;
  }
  std::string folder = argv[2];
  std::string dataPath = folder + gCipherParams.keyFileName + ".DAT";
  std::uint64_t state = Fnv1a(seed.str());
  {
    std::ofstream data(dataPath, std::ios::binary);
    for (long i = 0; i < gCipherParams.nominalSize - 12; ++i) data.put(static_cast<char>(SplitMix(&state) & 0xFF));
    if (!data) {
      std::fprintf(stderr, "cannot write %s\n", dataPath.c_str());
      return 1;
    }
  }
  int ok = MakeModelKeyFile(folder.c_str(), 0);
  std::remove(dataPath.c_str());
  if (!ok || InitModelCipher(folder.c_str(), 0) != 0) {
    std::fprintf(stderr, "the key file was not made\n");
    return 1;
  }
  CloseModelCipher();
  std::printf("%s%s\n", folder.c_str(), gCipherParams.keyFileName);
  return 0;
}
