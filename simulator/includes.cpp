#include "simulator/includes.h"

#include "simulator/devicefiles.h"
#include "simulator/dialect.h"
#include "simulator/ngspicetext.h"
#include "simulator/text.h"
#include "simulator/userfile.h"

#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace sim {
namespace {

// ngspice follows includes as deep as they go; a chain longer than this is no model library.
const int kMaxDepth = 100;

bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The user's home folder, as ngspice expands "~" (HOME, else the password entry); "~name" is
// that user's home.
std::string Home(const std::string& user) {
  if (user.empty()) {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : std::string();
  }
  const passwd* pw = ::getpwnam(user.c_str());
  return pw && pw->pw_dir ? pw->pw_dir : std::string();
}

// The paths ngspice may open for name, named in a file of folder `near`.
std::vector<std::string> Candidates(std::string name, const std::string& near, const std::string& folder) {
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) return {};
  if (name[0] == '~') {
    std::size_t slash = name.find('/');
    std::string home = Home(name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
    if (home.empty()) return {};
    return {home + (slash == std::string::npos ? std::string() : name.substr(slash))};
  }
  if (name[0] == '/') return {name};
  std::vector<std::string> paths = {near + "/" + name};
  if (folder != near) paths.push_back(folder + "/" + name);
  return paths;
}

// Why a card was left out: what was found, and in which included file when not the named one.
struct Problem {
  std::string what;
  std::string where;
};

class Copier {
 public:
  Copier(const std::string& folder, const std::string& runFolder, const std::vector<std::string>& ownCopies,
         const std::function<bool()>& stopped, bool psMode)
      : folder_(folder), runFolder_(runFolder), own_(ownCopies.begin(), ownCopies.end()), stopped_(stopped),
        psMode_(psMode) {}

  // The path of the checked copy of the file name, named in a file of folder near; empty with
  // the reason in *problem when the card naming it must be left out.
  std::string CopyOf(const std::string& name, const std::string& near, int depth, Problem* problem) {
    if (depth > kMaxDepth) {
      *problem = {"is included through more than " + std::to_string(kMaxDepth) + " nested files", name};
      return {};
    }
    if (stopped_ && stopped_()) {
      *problem = {"was not read: the run was stopped", name};
      return {};
    }
    if (own_.count(name)) return CheckOwnCopy(name, problem) ? name : std::string();
    int fd = -1;
    std::string path;
    int lastError = ENOENT;
    for (const std::string& p : Candidates(name, near, folder_)) {
      // Not blocking: a FIFO named as a library must not hold the run.
      fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      if (fd >= 0) {
        path = p;
        break;
      }
      lastError = errno;
    }
    if (fd < 0) {
      *problem = {std::string("cannot be read: ") + std::strerror(lastError), name};
      return {};
    }
    struct stat st;
    const std::string refused = Refusal(fd, &st);
    if (!refused.empty()) {
      ::close(fd);
      *problem = {refused, name};
      return {};
    }
    std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    auto done = copies_.find(key);
    if (done != copies_.end()) {
      ::close(fd);
      return done->second;
    }
    if (chain_.count(key)) {
      ::close(fd);
      *problem = {"includes itself", name};
      return {};
    }
    std::string text, why;
    bool read = ReadUserFile(fd, budget_, &text, &why);
    ::close(fd);
    if (!read) {
      *problem = {why.rfind("is larger", 0) == 0 ? TooMuch() : "cannot be read: " + why, name};
      return {};
    }
    budget_ -= text.size();
    // The devices of the suite's dialect are rewritten in an included file as in the netlist; the
    // helper subcircuits are numbered apart from the netlist's and from every other file's.
    // The rewriting takes the first line for a title, which a file included has not. A file that
    // holds commands is left out before anything of it is read as cards.
    std::vector<std::string> original = NgspiceLines(text);
    std::string().swap(text);
    for (std::string& line : original)
      if (!Checked(line, name, problem)) return {};
    chain_.insert(key);
    original.insert(original.begin(), "*");
    DialectTranslation translated = TranslateDialect(original, number_, psMode_);
    TranslatePassiveModels(&translated.lines);
    number_ += static_cast<int>(translated.lines.size()) + 1;
    std::vector<std::string> lines(translated.lines.begin() + 1, translated.lines.end());
    std::size_t end = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (Trim(Upper(lines[i])) == ".END") end = i;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), translated.definitions.begin(), translated.definitions.end());
    for (const Notice& n : translated.notices) notes_.push_back({n.error, "In " + name + ": " + n.text});
    ConfineFiles(&lines, name);
    bool ok = true;
    for (std::string& line : lines) {
      if (!Checked(line, name, problem)) {
        ok = false;
        break;
      }
      IncludeReference ref = FindIncludeReference(line);
      if (!ref.found) continue;
      std::string copy = CopyOf(ref.name, FolderOf(path), depth + 1, problem);
      if (copy.empty()) {
        ok = false;
        break;
      }
      line = line.substr(0, ref.nameStart) + "\"" + copy + "\"" + line.substr(ref.nameEnd);
    }
    chain_.erase(key);
    if (!ok) return {};
    std::string copyPath = runFolder_ + "/include-" + std::to_string(copies_.size() + 1) + ".cir";
    if (!Write(copyPath, lines)) {
      *problem = {std::string("cannot be copied for ngspice: ") + std::strerror(errno), name};
      return {};
    }
    copies_[key] = copyPath;
    return copyPath;
  }

 private:
  // false (with the reason) when ngspice would take the line for a command.
  static bool Checked(std::string& line, const std::string& name, Problem* problem) {
    switch (NgspiceCommandLine(line)) {
      case CommandLine::kControlStart:
      case CommandLine::kControlEnd:
        *problem = {"holds a .CONTROL block (ngspice commands)", name};
        return false;
      case CommandLine::kStarHash:
        *problem = {"holds a *# line (an ngspice command)", name};
        return false;
      case CommandLine::kScriptTitle:
        *problem = {"holds a .title card that makes ngspice read the netlist as commands", name};
        return false;
      case CommandLine::kNone:
        break;
    }
    // A carriage return might end the line for ngspice: the copy holds none.
    std::replace(line.begin(), line.end(), '\r', ' ');
    return true;
  }

  // The files the numerical devices of a copy name must be the run's, and the data files its code
  // models read are checked copies.
  void ConfineFiles(std::vector<std::string>* lines, const std::string& name) {
    for (const DeviceFileRefusal& r : RefuseDeviceFilesOutsideTheRun(lines)) notes_.push_back({true, "In " + name + ": " + r.text});
    for (const DeviceFileRefusal& r : CopyDataFiles(lines, 0)) notes_.push_back({true, "In " + name + ": " + r.text});
  }

 public:
  // The data files the code models' cards of lines name (a relative name is the netlist's folder's,
  // as ngspice finds it) are checked as included files are and copied into the run folder, and the
  // cards name the copies; a card whose file is refused becomes a comment and is reported.
  std::vector<DeviceFileRefusal> CopyDataFiles(std::vector<std::string>* lines, std::size_t firstCard) {
    std::vector<DeviceFileRefusal> refused;
    const std::vector<DataFileReference> refs = FindCodeModelFiles(*lines, firstCard);
    for (std::size_t a = 0; a < refs.size();) {
      std::size_t b = a;
      while (b < refs.size() && refs[b].first == refs[a].first) ++b;
      // One card: every file it names is copied, or the card is left out.
      std::string why;
      std::vector<std::string> copies;
      for (std::size_t k = a; k < b && why.empty(); ++k) {
        const DataFileReference& ref = refs[k];
        if (!ref.problem.empty()) {
          why = "The file of " + ref.what + " cannot be checked (" + ref.problem + ")";
          break;
        }
        std::string problem;
        // A default file the project does not hold is looked for in vain by ngspice too.
        if (ref.absent && ::access((folder_ + "/" + ref.name).c_str(), F_OK) != 0 && errno == ENOENT) {
          copies.push_back(std::string());
          continue;
        }
        copies.push_back(DataCopyOf(ref.name, &problem));
        if (copies.back().empty())
          why = "The file " + ref.name + ", " + (ref.absent ? "the default file of " : "") + ref.what + ", " + problem;
      }
      std::vector<std::string>& in = *lines;
      if (!why.empty()) {
        for (std::size_t i = refs[a].first; i <= refs[a].last; ++i)
          if (!in[i].empty() && in[i][0] != '*') in[i] = "* " + in[i];
        refused.push_back({refs[a].last, why + ": the model was not given to ngspice"});
      } else {
        // From the last value to the first: each keeps its place in the line until it is replaced.
        for (std::size_t k = b; k-- > a;) {
          const DataFileReference& ref = refs[k];
          std::string& line = in[ref.line];
          if (ref.absent) {
            if (!copies[k - a].empty())
              line.insert(ref.valueStart, " " + ref.parameter + "=\"" + copies[k - a] + "\"" + (ref.valueStart < line.size() ? " " : ""));
            continue;
          }
          const bool quoted = line[ref.valueStart] == '"';
          line = line.substr(0, ref.valueStart) + (quoted ? "\"" + copies[k - a] + "\"" : copies[k - a]) +
                 line.substr(ref.valueEnd);
        }
      }
      a = b;
    }
    return refused;
  }

 private:
  // The name (in the run folder) of the checked copy of a code model's data file; empty with the
  // reason in *problem when it cannot be given to ngspice. ngspice looks for a relative name beside
  // the netlist it reads first, and then in NGSPICE_INPUT_DIR: the copy's plain, lower-case name
  // (ngspice lowers a .model card) is found in the run folder, beside the netlist's copy, whatever
  // the run folder's own path.
  std::string DataCopyOf(const std::string& name, std::string* problem) {
    if (stopped_ && stopped_()) {
      *problem = "was not read: the run was stopped";
      return {};
    }
    const std::string path = name[0] == '/' ? name : folder_ + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      *problem = std::string("cannot be read: ") + std::strerror(errno);
      return {};
    }
    struct stat st;
    std::string why = Refusal(fd, &st);
    if (!why.empty()) {
      ::close(fd);
      *problem = why;
      return {};
    }
    const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    auto done = dataCopies_.find(key);
    if (done != dataCopies_.end()) {
      ::close(fd);
      return done->second;
    }
    std::string text;
    const bool read = ReadUserFile(fd, budget_, &text, &why);
    ::close(fd);
    if (!read) {
      *problem = why.rfind("is larger", 0) == 0 ? TooMuch() : "cannot be read: " + why;
      return {};
    }
    budget_ -= text.size();
    const std::string copy = "data-" + std::to_string(dataCopies_.size() + 1) + ".txt";
    if (!WriteNew(runFolder_ + "/" + copy, text)) {
      *problem = std::string("cannot be copied for ngspice: ") + std::strerror(errno);
      return {};
    }
    dataCopies_[key] = copy;
    return copy;
  }

  // Why the open file may not reach ngspice, checked before a byte of it is read (st gets its
  // status); empty when it may. A device would never end, a FIFO never begin; a private file (a
  // key, a password store) is nobody's model library: ngspice would quote its lines in its
  // messages about them, into the listing. Inside the netlist's folder the user put it there for
  // the netlist.
  std::string Refusal(int fd, struct stat* st) {
    std::string why;
    if (!CheckUserFile(fd, budget_, &why, st)) return why == "is no regular file" ? why : TooMuch();
    return Private(fd, *st);
  }

  // Why the open file (st its status) is private, to be kept from ngspice, whose messages would
  // quote its lines into the listing; empty when it is not. A file is private when it lies outside
  // the netlist's folder (or in a hidden folder below it) and others cannot reach it: neither its
  // group nor others may read it, or a folder on its path is closed to others (a key file readable
  // by all in a home folder that only its owner may enter). Inside the netlist's folder every file
  // is the project's: the user put it there for the netlist, in a private home folder too.
  std::string Private(int fd, const struct stat& st) {
    if (InsideNetlistFolder(fd)) return {};
    if ((st.st_mode & (S_IRGRP | S_IROTH)) == 0)
      return "is a private file (only its owner may read it) outside the netlist's folder";
    char target[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, PATH_MAX);
    if (n <= 0 || target[0] != '/') return "is a private file (where it lies cannot be told) outside the netlist's folder";
    std::string folder(target, static_cast<std::size_t>(n));
    for (;;) {
      const std::size_t slash = folder.rfind('/');
      folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
      struct stat f;
      if (::stat(folder.c_str(), &f) != 0 || (f.st_mode & S_IXOTH) == 0)
        return "is a private file (others may not enter its folder " + folder + ") outside the netlist's folder";
      if (folder == "/") return {};
    }
  }

  // True when the open file lies in the netlist's folder or a folder below it, links resolved, and
  // in no hidden folder there (a netlist in the home folder has ".ssh" below it).
  bool InsideNetlistFolder(int fd) {
    if (realFolder_.empty()) {
      char* real = ::realpath(folder_.c_str(), nullptr);
      realFolder_ = real ? real : "/nonexistent/";
      std::free(real);
      if (realFolder_.back() != '/') realFolder_ += '/';
    }
    char target[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, PATH_MAX);
    if (n <= 0) return false;
    const std::string path(target, static_cast<std::size_t>(n));
    if (path.rfind(realFolder_, 0) != 0) return false;
    const std::string below = "/" + path.substr(realFolder_.size());
    return below.find("/.") == std::string::npos;
  }

  // What is said of a file beyond what is left to read of the included files.
  std::string TooMuch() const {
    if (budget_ == kMaxUserFileBytes) return TooLarge(kMaxUserFileBytes) + " of the files a netlist includes";
    return "would take the files the netlist includes beyond " + TooLarge(kMaxUserFileBytes).substr(15);
  }

  // A model copy of the bridge's own: it stays where it is, so it may name no further file. It is
  // read as ngspice reads it and checked, and then holds just the lines checked.
  bool CheckOwnCopy(const std::string& name, Problem* problem) {
    std::string text, why;
    if (!ReadUserFile(name, budget_, &text, &why)) {
      *problem = {"cannot be read: " + why, name};
      return false;
    }
    budget_ -= text.size();
    std::vector<std::string> lines = NgspiceLines(text);
    std::string().swap(text);
    for (std::string& line : lines) {
      if (!Checked(line, name, problem)) return false;
      if (FindIncludeReference(line).found) {
        *problem = {"includes further files, which a model file may not", name};
        return false;
      }
    }
    ConfineFiles(&lines, name);
    if (!Rewrite(name, NgspiceText(lines))) {
      *problem = {std::string("cannot be copied for ngspice: ") + std::strerror(errno), name};
      return false;
    }
    return true;
  }

  // Replaces the text of a copy of the bridge's own (a memory file it holds, or a private file).
  static bool Rewrite(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t at = 0; ok && at < text.size();) {
      ssize_t n = ::write(fd, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      if (n <= 0) ok = false;
      else at += static_cast<std::size_t>(n);
    }
    int e = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok && e != 0) errno = e;
    return ok;
  }

  // Writes text as a new file of the user's only.
  static bool WriteNew(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return Rewrite(path, text);
  }

  // Writes the lines a buffer at a time: a large library is never held twice.
  static bool Write(const std::string& path, const std::vector<std::string>& lines) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string buffer;
    auto flush = [&] {
      std::size_t at = 0;
      while (at < buffer.size()) {
        ssize_t n = ::write(fd, buffer.data() + at, buffer.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
      }
      buffer.clear();
      return true;
    };
    bool ok = true;
    for (std::size_t i = 0; ok && i < lines.size(); ++i) {
      buffer += lines[i];
      buffer += '\n';
      if (buffer.size() >= 65536) ok = flush();
    }
    ok = ok && flush();
    int e = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok && e != 0) errno = e;
    return ok;
  }

  std::string folder_;
  std::string realFolder_;  // the netlist's folder with its links resolved, ending in "/"
  std::string runFolder_;
  std::set<std::string> own_;
  std::map<std::pair<dev_t, ino_t>, std::string> copies_;
  std::map<std::pair<dev_t, ino_t>, std::string> dataCopies_;  // the code models' data files: their copies' names
  std::set<std::pair<dev_t, ino_t>> chain_;  // the files being copied, the outermost first
  int number_ = 1000000;                       // the next helper subcircuit number of a copy
  std::uint64_t budget_ = kMaxUserFileBytes;   // what may still be read of the included files
  std::function<bool()> stopped_;
  bool psMode_;  // ngspice translates the other simulator's constructs of the files itself

 public:
  // What rewriting the dialect of the included files said, taken by the caller after each card.
  std::vector<std::pair<bool, std::string>> notes_;
};

}  // namespace

IncludeReference FindIncludeReference(const std::string& line) {
  IncludeReference ref;
  std::size_t i = 0;
  while (i < line.size() && Blank(line[i])) ++i;
  bool include = line.size() - i >= 4 && strncasecmp(line.c_str() + i, ".inc", 4) == 0;
  bool library = line.size() - i >= 4 && strncasecmp(line.c_str() + i, ".lib", 4) == 0;
  if (!include && !library) return ref;
  while (i < line.size() && !Blank(line[i])) ++i;
  while (i < line.size() && Blank(line[i])) ++i;
  if (i >= line.size()) return ref;
  std::size_t start = i, end;
  std::string name;
  if (line[i] == '"' || line[i] == '\'') {
    std::size_t close = line.find(line[i], i + 1);
    end = close == std::string::npos ? line.size() : close + 1;
    name = line.substr(i + 1, (close == std::string::npos ? line.size() : close) - i - 1);
  } else {
    end = i;
    while (end < line.size() && !Blank(line[end])) ++end;
    name = line.substr(i, end - i);
  }
  if (library) {
    // A library reference names a section after the file; a name alone opens a section.
    std::size_t j = end;
    while (j < line.size() && Blank(line[j])) ++j;
    if (j >= line.size()) return ref;
  }
  if (name.empty()) return ref;
  ref.found = true;
  ref.name = name;
  ref.nameStart = start;
  ref.nameEnd = end;
  return ref;
}

void CopyCheckedIncludes(std::vector<std::string>* lines, const std::string& netlistFolder, const std::string& runFolder,
                         const std::vector<std::string>& ownCopies, std::vector<Notice>* notices,
                         const std::function<bool()>& stopped, bool psMode) {
  Copier copier(netlistFolder, runFolder, ownCopies, stopped, psMode);
  for (const DeviceFileRefusal& r : RefuseDeviceFilesOutsideTheRun(lines, 1))
    notices->push_back({static_cast<int>(r.line) + 1, true, r.text});
  for (const DeviceFileRefusal& r : copier.CopyDataFiles(lines, 1))
    notices->push_back({static_cast<int>(r.line) + 1, true, r.text});
  // The title line too: ngspice follows an include there.
  for (std::size_t n = 0; n < lines->size(); ++n) {
    std::string& line = (*lines)[n];
    IncludeReference ref = FindIncludeReference(line);
    if (!ref.found) continue;
    Problem problem;
    std::string copy = copier.CopyOf(ref.name, netlistFolder, 0, &problem);
    for (const auto& [error, text] : copier.notes_) notices->push_back({static_cast<int>(n) + 1, error, text});
    copier.notes_.clear();
    if (!copy.empty()) {
      line = line.substr(0, ref.nameStart) + "\"" + copy + "\"" + line.substr(ref.nameEnd);
      continue;
    }
    std::string text = "The file " + ref.name + " " + problem.what;
    if (problem.where != ref.name) text += " in its include " + problem.where;
    notices->push_back({static_cast<int>(n) + 1, true, text + ": it was not given to ngspice"});
    line = "* " + line;
  }
}

}  // namespace sim
