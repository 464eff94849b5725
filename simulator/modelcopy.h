// The clear text of a model that ngspice must read but that is kept from the disk: an anonymous
// memory file that ngspice inherits and opens as /dev/fd/N. It is gone when the last process that
// holds it ends, however it ends. Where the system has no memory files the text goes into a
// private file (mode 0600) in the given folder, which the caller removes.
#pragma once
#include <string>
#include <vector>

namespace sim {

struct ModelCopy {
  int fd = -1;              // the memory file, inherited by ngspice; -1 for a file on disk
  std::string includePath;  // the name ngspice opens ("/dev/fd/N" or the file's path)
  std::string writePath;    // a name this process writes it through
  // What the user named ("the file /p/m.lib", "the model database entry LIB MODEL"): the listing
  // speaks of it, never of the copy.
  std::string source;
};

// Makes an empty copy; false when neither a memory file nor a private file could be made.
bool MakeModelCopy(const std::string& fallbackFolder, ModelCopy* copy);
// Closes the memory file, or removes the file on disk.
void RemoveModelCopy(const ModelCopy& copy);
// Closes the memory files and removes the files on disk.
void RemoveModelCopies(std::vector<ModelCopy>* copies);

}  // namespace sim
