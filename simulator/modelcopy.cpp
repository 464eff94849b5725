/*
 * Keeps a model's text in a memory file reached through its descriptor number, or failing that in
 * a temporary file on disk; fd records which, and removal goes by it.
 */
#include "simulator/modelcopy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace sim {

bool MakeModelCopy(const std::string& fallbackFolder, ModelCopy* copy) {
  *copy = ModelCopy();
  // Not close-on-exec: ngspice inherits it.
  int fd = ::memfd_create("orvantis-model", 0);
  if (fd >= 0) {
    copy->fd = fd;
    // Descriptor 5 gives /dev/fd/5, which resolves in whichever process opens it, so ngspice must
    // inherit the same number.
    copy->includePath = "/dev/fd/" + std::to_string(fd);
    copy->writePath = "/proc/self/fd/" + std::to_string(fd);
    return true;
  }
  std::string folder = fallbackFolder;
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = folder + "/orvantis-model-XXXXXX";
  // The X's are replaced in place, so pattern then holds the real path.
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600, a new name
  if (fd < 0) return false;
  ::close(fd);
  copy->includePath = copy->writePath = pattern;
  return true;
}

void RemoveModelCopy(const ModelCopy& copy) {
  // A copy that could not be made has fd -1 and no path, so nothing happens.
  if (copy.fd >= 0) ::close(copy.fd);
  else if (!copy.writePath.empty()) ::unlink(copy.writePath.c_str());
}

void RemoveModelCopies(std::vector<ModelCopy>* copies) {
  for (const ModelCopy& c : *copies) RemoveModelCopy(c);
  copies->clear();
}

}  // namespace sim
