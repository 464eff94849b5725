// Model database entries of a netlist as text for ngspice, which cannot read the database.
#include "simulator/databasemodels.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "simulator/ngspicetext.h"
#include "simulator/text.h"

namespace sim {

namespace {

// The model's text as the database composes it. The .PROTECT and .ENDPROT markers are for the
// suite's listings only.
bool ModelText(const std::string& folder, const std::string& library, const std::string& model, int position,
               std::string* text, int* result) {
  char* buffer = nullptr;
  size_t size = 0;
  // The stream grows the buffer itself; buffer and size can be relied on only after a flush or
  // close, so the fclose must come before they are read. The buffer is then this function's to
  // free.
  FILE* memory = open_memstream(&buffer, &size);
  if (memory == nullptr) return false;
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  *result = gDatabaseModelWriter(dir.c_str(), library.c_str(), model.c_str(), position, memory);
  std::fclose(memory);
  const std::vector<std::string> lines = NgspiceLines(std::string(buffer, size));
  std::free(buffer);
  text->clear();
  for (const std::string& line : lines) {
    // The first word alone decides, in any case; a line without blanks is compared whole.
    const std::string key = Upper(line.substr(0, line.find_first_of(" \t")));
    if (key == ".PROTECT" || key == ".ENDPROT") continue;
    *text += line + "\n";
  }
  // Only a result of 1 counts as success; any other code goes back through result for the caller's
  // notice.
  return *result == 1;
}

// The text in a private copy; false (and no copy) when it cannot be written whole.
bool PrivateCopy(const std::string& text, const std::string& fallbackFolder, ModelCopy* copy) {
  if (!MakeModelCopy(fallbackFolder, copy)) return false;
  // A copy that comes with an open descriptor is written through it. Otherwise its path is opened
  // without O_CREAT, so the file must already exist, and a symbolic link there is refused.
  int fd = copy->fd >= 0 ? copy->fd : ::open(copy->writePath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Only a descriptor opened here is closed; the copy's own stays open. The close stands before
  // the && so that it runs even after a failed write.
  if (fd >= 0 && fd != copy->fd) written = ::close(fd) == 0 && written;
  if (!written) RemoveModelCopy(*copy);
  return written;
}

}  // namespace

// While this is null, UseDatabaseModels leaves the lines as they are and returns no copies.
DatabaseModelWriter gDatabaseModelWriter = nullptr;

std::vector<ModelCopy> UseDatabaseModels(std::vector<std::string>* lines, const std::string& databaseFolder,
                                         std::vector<Notice>* notices, const std::string& fallbackFolder) {
  std::vector<ModelCopy> files;
  if (gDatabaseModelWriter == nullptr) return files;
  for (std::size_t n = 0; n < lines->size(); ++n) {
    std::string& line = (*lines)[n];
    std::istringstream words(line);
    std::string key, library, model, position;
    words >> key >> library >> model >> position;
    if (Upper(key) != ".INC/KRB") continue;
    int hint = -1;
    // At most eight digits, so the number fits an int: "12" gives 12, while "1a" or no word at all
    // leaves -1.
    if (!position.empty() && position.find_first_not_of("0123456789") == std::string::npos && position.size() < 9)
      hint = std::atoi(position.c_str());
    std::string text;
    ModelCopy file;
    int result = 0;
    bool made = !library.empty() && !model.empty() && ModelText(databaseFolder, library, model, hint, &text, &result) &&
                PrivateCopy(text, fallbackFolder, &file);
    if (!made) {
      notices->push_back({static_cast<int>(n) + 1, true,
                          "The model database entry " + library + " " + model + " cannot be included (" +
                              (result == 0 ? std::string("no such model") : "code " + std::to_string(result)) + ")"});
      // The card becomes a comment in place rather than being erased, so later lines keep their
      // numbers and the notices' n + 1 stays right.
      line = "* " + line;
      continue;
    }
    file.source = "the model database entry " + library + " " + model;
    files.push_back(file);
    line = ".include \"" + file.includePath + "\"";
  }
  return files;
}

}  // namespace sim
