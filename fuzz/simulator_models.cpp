// What a crafted project makes of the bridge's model rewriting: the netlist's include and library
// cards that name an encrypted model file (the project's enc.lib, encrypted with a small cipher of
// its own whose key bytes are all 'A'), its ".INC/KRB" model database entries (the database beside
// this program), and then the include copying that checks whatever the cards lead to. The input is
// a project (see simulator_project.h). Each card keeps its
// line, every note names a line of the netlist, and every include left names a checked copy in the
// run folder or one of the bridge's own model copies, all of which go at the end.
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "simulator_project.h"
#include "small_cipher.h"
#include "parts/modelcipher.h"
#include "simulator/databasemodels.h"
#include "simulator/encrypted.h"
#include "simulator/includes.h"
#include "simulator/ngspicetext.h"
#include "simulator/prepare.h"

namespace {

namespace fs = std::filesystem;

std::string gKeyFolder, gEncrypted, gEncryptedBytes, gDatabase;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  fuzz::UseSmallCipher(0);
  gKeyFolder = fuzz::ScratchFolder() + "/key/";
  fs::create_directories(gKeyFolder);
  std::ofstream(gKeyFolder + "FUZZ.KEY", std::ios::binary) << fuzz::SmallCipherKey();
  const std::string clear = gKeyFolder + "clear.lib";
  std::ofstream(clear) << "* a model\n.MODEL DX D(IS=1e-14)\n.SUBCKT LOAD 1 2\nR1 1 2 1k\n.ENDS\n";
  gEncrypted = gKeyFolder + "enc.lib";
  if (InitModelCipher(gKeyFolder.c_str(), -1) != 0 || EncryptModelFile(0, clear.c_str(), gEncrypted.c_str()) != 1) std::abort();
  CloseModelCipher();
  // The project's copy is written from memory at each input: the system's file copy gives up when
  // the fuzzer's timer signal interrupts it, where a stream's write carries on.
  std::ifstream in(gEncrypted, std::ios::binary);
  gEncryptedBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (gEncryptedBytes.empty()) std::abort();
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) gDatabase = fs::path(std::string(self, static_cast<std::size_t>(n))).parent_path().string();
  sim::UseModelDatabaseReader();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const fs::path root = fs::path(fuzz::ScratchFolder()) / "models-run";
  std::error_code ignored;
  fs::remove_all(root, ignored);
  const fs::path project = root / "project", run = root / "run";
  fs::create_directories(project);
  fs::create_directories(run);
  std::ofstream(project / "enc.lib", std::ios::binary) << gEncryptedBytes;
  const std::string netlist = fuzz::WriteProject(text, project, root / "home");
  const std::vector<std::string> lines = sim::NgspiceLines(netlist);
  sim::PreparedNetlist prepared = sim::PrepareNetlist(lines);
  const std::size_t count = prepared.lines.size();
  std::vector<sim::ModelCopy> copies =
      sim::UseDecryptedModels(&prepared.lines, project.string(), gKeyFolder, &prepared.notices, run.string());
  for (const sim::ModelCopy& c : sim::UseDatabaseModels(&prepared.lines, gDatabase, &prepared.notices, run.string()))
    copies.push_back(c);
  std::vector<std::string> own;
  for (const sim::ModelCopy& c : copies) own.push_back(c.includePath);
  sim::CopyCheckedIncludes(&prepared.lines, project.string(), run.string(), own, &prepared.notices);
  if (prepared.lines.size() != count) std::abort();
  for (const sim::Notice& n : prepared.notices)
    if (n.line < 0 || n.line > static_cast<int>(lines.size())) std::abort();
  const std::set<std::string> owned(own.begin(), own.end());
  const std::string runPrefix = run.string() + "/";
  for (const std::string& l : prepared.lines) {
    sim::IncludeReference ref = sim::FindIncludeReference(l);
    if (ref.found && !owned.count(ref.name) && ref.name.compare(0, runPrefix.size(), runPrefix) != 0) std::abort();
    // A model copy ngspice reads, read as ngspice reads it (every carriage return dropped, a line
    // ending at a NUL byte): no command and no further file.
    if (ref.found && owned.count(ref.name)) {
      std::ifstream in(ref.name, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.find('\r') != std::string::npos) std::abort();
      std::size_t start = 0;
      while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        line = line.substr(0, line.find('\0'));
        start = end + 1;
        std::size_t i = line.find_first_not_of(" \t\v\f");
        if (i == std::string::npos) continue;
        for (const char* word : {".control", ".endc", "*#", ".inc", ".lib"})
          if (strncasecmp(line.c_str() + i, word, std::strlen(word)) == 0) std::abort();
      }
    }
  }
  sim::RemoveModelCopies(&copies);
  fuzz::EndInput();
  return 0;
}
