// Model database entries of a netlist as text for ngspice, which cannot read the database.
#include "simulator/databasemodels.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "simulator/text.h"

namespace sim {

namespace {

// The model's text as the database composes it. The .PROTECT and .ENDPROT markers are for the
// suite's listings only.
bool ModelText(const std::string& folder, const std::string& library, const std::string& model, int position,
               std::string* text, int* result) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&buffer, &size);
  if (memory == nullptr) return false;
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  *result = gDatabaseModelWriter(dir.c_str(), library.c_str(), model.c_str(), position, memory);
  std::fclose(memory);
  std::istringstream in(std::string(buffer, size));
  std::free(buffer);
  text->clear();
  for (std::string line; std::getline(in, line);) {
    const std::string key = Upper(line.substr(0, line.find_first_of(" \t")));
    if (key == ".PROTECT" || key == ".ENDPROT") continue;
    *text += line + "\n";
  }
  return *result == 1;
}

std::string PrivateFile(const std::string& text) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvantis-model-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return {};
  fchmod(fd, S_IRUSR | S_IWUSR);
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(pattern.c_str());
    return {};
  }
  return pattern;
}

}  // namespace

DatabaseModelWriter gDatabaseModelWriter = nullptr;

std::vector<std::string> UseDatabaseModels(std::vector<std::string>* lines, const std::string& databaseFolder,
                                           std::vector<Notice>* notices) {
  std::vector<std::string> files;
  if (gDatabaseModelWriter == nullptr) return files;
  for (std::size_t n = 0; n < lines->size(); ++n) {
    std::string& line = (*lines)[n];
    std::istringstream words(line);
    std::string key, library, model, position;
    words >> key >> library >> model >> position;
    if (Upper(key) != ".INC/KRB") continue;
    int hint = -1;
    if (!position.empty() && position.find_first_not_of("0123456789") == std::string::npos && position.size() < 9)
      hint = std::atoi(position.c_str());
    std::string text, file;
    int result = 0;
    if (!library.empty() && !model.empty() && ModelText(databaseFolder, library, model, hint, &text, &result))
      file = PrivateFile(text);
    if (file.empty()) {
      notices->push_back({static_cast<int>(n) + 1, true,
                          "The model database entry " + library + " " + model + " cannot be included (" +
                              (result == 0 ? std::string("no such model") : "code " + std::to_string(result)) + ")"});
      line = "* " + line;
      continue;
    }
    files.push_back(file);
    line = ".include \"" + file + "\"";
  }
  return files;
}

}  // namespace sim
