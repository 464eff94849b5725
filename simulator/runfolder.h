// The private folder of one run of the bridge: ngspice's netlist copy, its waveform data and its
// messages, and any model text that has to be a file, live there and nowhere else. Nobody else
// can enter it (mode 0700), so no other user can put a link or a file of theirs under the names
// ngspice is told. The run holds a lock on it while it lives; a folder whose lock is free was left
// by a run that was killed and is swept away by the next run.
#pragma once
#include <string>
#include <vector>

namespace sim {

class RunFolder {
 public:
  RunFolder() = default;
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() { Remove(); }

  // Makes the folder in parent ($TMPDIR, else /tmp, when empty) after sweeping the folders that
  // earlier runs of this user left there. false with errno's text in error when it cannot be made.
  bool Create(const std::string& parent, std::string* error);
  // Removes the folder and everything in it.
  void Remove();

  const std::string& Path() const { return path_; }
  // A path of a file in the folder.
  std::string File(const char* name) const { return path_ + "/" + name; }

  // The folder runs are made in: $TMPDIR when it is an absolute path ngspice's command language
  // can take as it is, else /tmp.
  static std::string DefaultParent();
  // Removes the run folders of this user in parent that no living run holds. Returns how many.
  static int SweepStale(const std::string& parent);

 private:
  std::string path_;
  int fd_ = -1;  // the folder, open and locked while the run lives
};

// The names in an open folder that begin with prefix, "." and ".." left out; the folder stays open.
std::vector<std::string> NamesInFolder(int dirFd, const char* prefix);

// True when text can stand as a word in ngspice's command language as it is: no blank, quote,
// substitution, redirection or command separator.
bool PlainCommandWord(const std::string& text);

}  // namespace sim
