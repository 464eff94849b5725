// Files and folders: the current folder, the configuration folder, temporary files, full paths,
// delete, copy, move, attributes, case-insensitive lookup and the LZ copy functions (a plain copy:
// no compressed format is expanded).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "system/pathutil.h"
#include "system/textutil.h"

namespace plat::sys {

// Converts every backslash, then drops a drive letter only where a slash follows it:
// "C:\data\a.txt" becomes "/data/a.txt", while "C:a.txt" stays as it is. A backslash that really
// belongs to a Linux file name is converted too.
std::string NormalizeSeparators(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  if (out.size() >= 3 && out[1] == ':' && out[2] == '/' &&
      ((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z'))) {
    out.erase(0, 2);
  }
  return out;
}

namespace {

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name matches name without regard to case (the first in byte order).
bool MatchInFolder(const std::string& folder, const std::string& name, std::string* match) {
  // FindNoCase passes an empty folder for the first part of a relative path; it stands for the
  // current folder.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    // readdir gives entries in no fixed order, so the whole folder is read and the smallest match
    // kept. With "README" and "Readme" both matching "readme", "README" wins because 'E' sorts
    // before 'e'.
    if (EqualNoCase(candidate, name) && (!found || candidate < *match)) {
      *match = candidate;
      found = true;
    }
  }
  ::closedir(dir);
  return found;
}

// One write may take only part of the data, so the rest is offered again until nothing is left; a
// call interrupted by a signal is repeated, not treated as a failure.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies everything from one descriptor to another; the count, or -1 on a read error and -2 on a
// write error.
long long CopyFd(int from, int to) {
  char buffer[65536];
  long long total = 0;
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) return total;
    if (!WriteAll(to, buffer, static_cast<size_t>(n))) return -2;
    total += n;
  }
}

// Opens an existing regular file for reading; a FIFO or device is refused instead of blocking.
int OpenRegularForRead(const std::string& path, struct stat* st) {
  // O_NONBLOCK makes the open return at once on a FIFO without a writer. The type is then checked
  // on the descriptor, not the path, so the file checked is the file read, and the flag is cleared
  // again for normal reading.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// HOME goes before the user database. The result is empty when neither names a folder, and callers
// have to test for that.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (struct passwd* pw = ::getpwuid(::getuid())) {
    if (pw->pw_dir) return pw->pw_dir;
  }
  return std::string();
}

// Works on the text alone: "a.txt" gives ".", "/a.txt" gives "/", "/x/y" gives "/x", and "x/"
// gives "x".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Windows-style return of a text into a caller's buffer: the length without the terminator, or the
// size needed (with the terminator) when it does not fit, leaving the buffer alone.
DWORD ReturnText(const std::string& text, char* buffer, DWORD size) {
  // For "/tmp/" (5 characters) a size of 6 copies the text and returns 5, while a size of 5 copies
  // nothing and returns 6. A result below the given size therefore means success, and a null
  // buffer asks for the size needed.
  if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

// Tries the path as spelled first. Otherwise it is rebuilt from left to right: a part that exists
// as spelled is kept, and another is looked up in the folder found so far. The first part without
// a match ends the search with false, and *found is then left unchanged.
bool FindNoCase(const std::string& path, std::string* found) {
  std::string p = NormalizeSeparators(path);
  if (p.empty()) return false;
  if (Exists(p)) {
    *found = p;
    return true;
  }
  std::string current = p[0] == '/' ? "/" : "";
  size_t i = 0;
  bool first = true;
  while (i < p.size()) {
    size_t slash = p.find('/', i);
    if (slash == std::string::npos) slash = p.size();
    std::string part = p.substr(i, slash - i);
    i = slash + 1;
    if (part.empty()) continue;
    std::string prefix = current;
    if (!first && !prefix.empty() && prefix.back() != '/') prefix += '/';
    std::string candidate = prefix + part;
    // MatchInFolder skips "." and "..", so these two are taken over as they stand and never looked
    // up.
    if (part != "." && part != ".." && !Exists(candidate)) {
      std::string match;
      if (!MatchInFolder(current, part, &match)) return false;
      candidate = prefix + match;
    }
    current = candidate;
    first = false;
  }
  // Splitting at the slashes loses a trailing one; it is put back so that a folder path keeps its
  // form.
  if (!p.empty() && p.back() == '/' && current.back() != '/') current += '/';
  *found = current;
  return true;
}

// Makes missing parents first by calling itself, up to a folder that exists. The mode goes to
// every folder made on the way, less the umask. A path that exists but is no folder gives false.
bool MakeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = FolderOf(path);
  if (parent != path && parent != "." && parent != "/" && !MakeFolders(parent, mode)) return false;
  // EEXIST is accepted because another process may have made the folder since the first stat, and
  // because "x/" is already there once its parent "x" was made. The last stat then confirms that
  // the name is a folder.
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The program's own variable comes first, then XDG_CONFIG_HOME if it is absolute, then .config in
// the home folder. The folder is made when missing, readable by its owner alone, so a result that
// is not empty names an existing folder.
std::string ConfigFolder() {
  std::string folder;
  const char* own = std::getenv("ORVANTIS_CONFIG_DIR");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (own && *own) {
    folder = own;
  } else if (xdg && xdg[0] == '/') {
    folder = std::string(xdg) + "/orvantis";
  } else {
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    folder = home + "/.config/orvantis";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!MakeFolders(folder, 0700)) return std::string();
  return folder;
}

// umask() can report the mask only by setting a new one, which would affect files that other
// threads create in between. The value is read from /proc instead, as an octal number, with 022
// when the line cannot be found.
unsigned CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// False only for a symbolic link that belongs to another user. A missing path, a plain file and a
// link of the effective user all give true.
bool OwnLinkOrNoLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  return st.st_uid == ::geteuid();
}

bool ReplaceFileAtomically(const std::string& target, const std::string& data, unsigned mode) {
  return ReplaceFileWith(target, mode, [&](int fd) { return WriteAll(fd, data.data(), data.size()); });
}

// The writer fills a scratch file in the target's folder, which is then renamed over the target,
// so others see either the old content or the whole new one. The writer must not close the
// descriptor, as that is done here. The mode counts only for a new target; an existing file keeps
// its own.
bool ReplaceFileWith(const std::string& target, unsigned mode, const std::function<bool(int fd)>& write) {
  std::string real = target;
  struct stat st;
  // stat follows links, so a link to nothing counts as no existing file, and the rename then
  // replaces the link itself.
  bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return false;
  // Keep a symbolic link of the user's own a link: replace the file it points to. A link that
  // someone else made (in a folder others can write) is replaced itself and never followed.
  if (existed && !OwnLinkOrNoLink(target)) existed = false;
  if (existed) {
    if (char* resolved = ::realpath(target.c_str(), nullptr)) {
      real = resolved;
      std::free(resolved);
    }
    mode = st.st_mode & 07777;
  } else {
    // fchmod takes no notice of the umask, so it is applied by hand: 0666 under a umask of 022
    // becomes 0644.
    mode &= ~CurrentUmask();
  }
  // CreateScratchBeside adds 15 characters and a terminator to the name, which the 32 spare bytes
  // cover.
  std::vector<char> temp(real.size() + 32);
  int fd = CreateScratchBeside(real.c_str(), temp.data(), static_cast<DWORD>(temp.size()));
  if (fd < 0) return false;
  // The data is forced to disk before the rename; otherwise a crash could leave the target's name
  // on a file whose content was never stored.
  bool ok = write(fd) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.data(), real.c_str()) == 0) return true;
  ::unlink(temp.data());
  return false;
}

}  // namespace plat::sys

using namespace plat::sys;

// Doubles its own buffer until the path fits, so a size too small for the caller's buffer is
// reported by ReturnText and not as an error.
DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
  std::vector<char> cwd(PATH_MAX + 1);
  while (!::getcwd(cwd.data(), cwd.size())) {
    if (errno != ERANGE) return 0;
    cwd.resize(cwd.size() * 2);
  }
  return ReturnText(cwd.data(), buffer, size);
}

BOOL SetCurrentDirectory(LPCSTR path) {
  if (!path || !*path) return FALSE;
  return ::chdir(path) == 0 ? TRUE : FALSE;
}

// Compares device and inode, not text, so the program's folder is recognised through a link or
// another spelling as well.
BOOL IsProgramFolder(LPCSTR path) {
  if (!path || !*path) return FALSE;
  struct stat given, program;
  if (::stat(path, &given) != 0 || ::stat(ProgramFolderOfProcess().c_str(), &program) != 0) return FALSE;
  return given.st_dev == program.st_dev && given.st_ino == program.st_ino ? TRUE : FALSE;
}

// Gives the current folder unless it cannot be read or is the program's own; then the home folder,
// and 0 if that is no existing folder.
DWORD GetUserStartFolder(DWORD size, LPSTR buffer) {
  char current[PATH_MAX + 1];
  if (::getcwd(current, sizeof current) && !IsProgramFolder(current)) return ReturnText(current, buffer, size);
  const std::string home = HomeFolder();
  struct stat info;
  if (home.empty() || ::stat(home.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
  return ReturnText(home, buffer, size);
}

namespace {
// A new file target with source's bytes; a file (or link) already there is left alone.
bool CopyAsNewFile(const std::string& source, const std::string& target) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // O_EXCL makes the check for an existing file and the creation one step, so a file that appears
  // after the caller's own check is not overwritten.
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; done < n && ok;) {
      const ssize_t w = ::write(out, block + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // Some write errors are reported only by close, so its result counts too.
  if (::close(out) != 0) ok = false;
  // O_EXCL showed that this call created the target, so removing the partial copy cannot delete a
  // file that was there before.
  if (!ok) ::unlink(target.c_str());
  return ok;
}
}  // namespace

// Returns the given path when its folder can be written to. Otherwise the regular files of that
// folder are copied into the configuration folder, and the path of the copy with the same name is
// returned. 0 means there is no usable path; a result of at least size means the buffer is too
// small.
DWORD GetWritableExamplePath(LPCSTR example, LPSTR out, DWORD size) {
  if (example == nullptr || *example == '\0') return 0;
  std::string path = example;
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the folder is tested; whether the example itself exists is not checked on this way out.
  if (::access(folder.c_str(), W_OK) == 0) return ReturnText(path, out, size);
  const std::string config = ConfigFolder();
  if (config.empty() || name.empty()) return 0;
  const std::string copies = config + "/Examples";
  if (!MakeFolders(copies, 0700)) return 0;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string source = folder + "/" + entry->d_name;
      struct stat info;
      // stat follows links, so a link to a regular file is copied as a file of its own, while
      // folders, "." and ".." are passed over.
      if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      const std::string target = copies + "/" + entry->d_name;
      struct stat there;
      if (::lstat(target.c_str(), &there) == 0) continue;  // the user's copy, edited or not
      // A failed copy does not stop the others; only the example asked for has to be there, which
      // is checked after the loop.
      CopyAsNewFile(source, target);
    }
    ::closedir(dir);
  }
  const std::string copy = copies + "/" + name;
  struct stat info;
  if (::stat(copy.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return ReturnText(copy, out, size);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  std::string folder = ConfigFolder();
  if (folder.empty()) return 0;
  return ReturnText(folder, buffer, size);
}

// TMPDIR is used only if it is absolute and an existing folder, else /tmp. The result ends in a
// slash, which PrivateTempFolder relies on when it appends a name directly.
DWORD GetTempPath(DWORD size, LPSTR buffer) {
  std::string folder = "/tmp";
  const char* tmpdir = std::getenv("TMPDIR");
  struct stat st;
  if (tmpdir && tmpdir[0] == '/' && ::stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode)) folder = tmpdir;
  if (folder.back() != '/') folder += '/';
  return ReturnText(folder, buffer, size);
}

namespace {

// The folder with its separator and the (at most three) letters of the prefix: a temporary
// file's name less its number.
std::string TempStem(LPCSTR folder, LPCSTR prefix) {
  // The folder "/tmp" with the prefix "orders" gives "/tmp/ord"; an empty folder becomes "./".
  std::string base = folder;
  if (base.empty()) base = ".";
  if (base.back() != '/' && base.back() != '\\') base += '/';
  return base + (prefix ? std::string(prefix).substr(0, 3) : std::string());
}

// The number is written in capital hex without leading zeros: stem "/tmp/ord" and number 26 give
// "/tmp/ord1A.TMP".
std::string TempNameFor(const std::string& stem, unsigned number) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", number);
  return stem + hex + ".TMP";
}

// Makes a new file under the first free name of the folder; the descriptor, or -1.
int CreateTempFileIn(LPCSTR folder, LPCSTR prefix, LPSTR out, unsigned* numberOut) {
  if (!folder || !out) return -1;
  std::string stem = TempStem(folder, prefix);
  // Created here with O_EXCL, so two processes never get the same name and no link is followed.
  unsigned start = (static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr))) & 0xFFFF;
  // Tries each number from 1 to 65535 once, beginning at a point that depends on process and time,
  // and wraps round: after 65535 comes 1. The number 0 is left out because GetTempFileName returns
  // it for failure.
  for (unsigned i = 0; i < 0xFFFF; ++i) {
    unsigned number = ((start + i) % 0xFFFF) + 1;
    std::string name = TempNameFor(stem, number);
    // The name and its terminator must fit into MAX_PATH bytes, which the caller's buffer has to
    // provide.
    if (name.size() >= MAX_PATH) return -1;
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      CopyOut(name, out, MAX_PATH);
      if (numberOut) *numberOut = number;
      return fd;
    }
    // Only a name already taken is worth another number; a missing or write-protected folder would
    // fail the same way each time.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

// With a number given, only the name is built: no file is made and nobody checks that the name is
// free. The name uses the low 16 bits, so 0x12345 yields "2345.TMP" after the prefix, yet the full
// number is returned. With 0 an empty file is created and left for the caller to delete.
UINT GetTempFileName(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out) {
  if (!folder || !out) return 0;
  if (unique != 0) {
    std::string name = TempNameFor(TempStem(folder, prefix), unique & 0xFFFF);
    if (name.size() >= MAX_PATH) return 0;
    CopyOut(name, out, MAX_PATH);
    return unique;
  }
  unsigned number = 0;
  int fd = CreateTempFileIn(folder, prefix, out, &number);
  if (fd < 0) return 0;
  ::close(fd);
  return number;
}

// Unlike GetTempFileName, hands over the open descriptor, so the file need not be opened again by
// name. The caller closes it and deletes the file.
int CreateTempFileHandle(LPCSTR folder, LPCSTR prefix, LPSTR out) { return CreateTempFileIn(folder, prefix, out, nullptr); }

namespace {

// Makes a new file from pattern, whose XXXXXX stands suffixLength characters before its end.
int CreateScratchFrom(const std::string& pattern, std::size_t suffixLength, LPSTR scratch, DWORD size) {
  // mkostemps replaces the X characters without changing the length, so checking the pattern is
  // enough for the final name. The scratch buffer is written only on success.
  if (pattern.size() >= size) return -1;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemps(name.data(), static_cast<int>(suffixLength), O_CLOEXEC);  // O_CREAT|O_EXCL
  if (fd < 0) return -1;
  // The mode a plain creation gives; the name is new, so nobody else holds the file open.
  ::fchmod(fd, 0666 & ~CurrentUmask());
  std::snprintf(scratch, size, "%s", name.data());
  return fd;
}

}  // namespace

// Clears what ended saves left beside this target, then makes a new scratch file and locks it, so
// that the same clearing in another process passes it over. It lies in the target's folder because
// rename works only within one filesystem. The caller has to rename or remove it.
int CreateScratchBeside(LPCSTR target, LPSTR scratch, DWORD size) {
  if (!target || !*target || !scratch || size == 0) return -1;
  RemoveDeadSaveScratch(target, ".orvsave-");
  const int fd = CreateScratchFrom(std::string(target) + ".orvsave-XXXXXX", 0, scratch, size);
  MarkSaveInProgress(fd);
  return fd;
}

// For programs that go by the extension: "/t/pic.bmp" becomes "/t/pic.XXXXXX.bmp". These files are
// neither locked nor cleared by RemoveDeadSaveScratch, whose name pattern they do not have.
int CreateScratchBesideKeepingExtension(LPCSTR target, LPSTR scratch, DWORD size) {
  if (!target || !*target || !scratch || size == 0) return -1;
  std::string t = target;
  const size_t slash = t.find_last_of('/'), dot = t.find_last_of('.');
  // A dot counts only within the last part and not as its first character after a slash:
  // "/t/.profile" and "/t.d/pic" have no extension and get the random part at the end.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string extension = hasExtension ? t.substr(dot) : std::string();
  return CreateScratchFrom((hasExtension ? t.substr(0, dot) : t) + ".XXXXXX" + extension, extension.size(), scratch,
                           size);
}

// The stream takes over the descriptor, so fclose is the only close needed. If no stream can be
// made, the scratch file is removed at once.
std::FILE* OpenScratchBeside(LPCSTR target, LPSTR scratch, DWORD size) {
  int fd = CreateScratchBeside(target, scratch, size);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(scratch);
  }
  return f;
}

// Begins a replacement: the caller writes to the stream and ends with CommitReplacement or
// DiscardReplacement, passing the same scratch name. Until the commit the target stays as it was.
// After a null result there is nothing to discard.
std::FILE* OpenReplacement(LPCSTR target, LPCSTR startWith, LPSTR scratch, DWORD size) {
  // A folder under the target's name cannot be replaced by a file: refused before anything is made.
  struct stat existing;
  if (target && ::lstat(target, &existing) == 0 && S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    return nullptr;
  }
  const int fd = CreateScratchBeside(target, scratch, size);
  if (fd < 0) return nullptr;
  // A file of the user's own keeps its permissions; anything else at target gives them no say.
  struct stat old;
  // lstat keeps a link from lending its target's permissions, and 0777 leaves out the set-user and
  // set-group bits. Without such a file the scratch keeps the mode from its creation.
  if (::lstat(target, &old) == 0 && S_ISREG(old.st_mode) && old.st_uid == ::geteuid()) ::fchmod(fd, old.st_mode & 0777);
  bool ok = true;
  if (startWith && *startWith) {
    // O_NOFOLLOW: a link under that name is not read (its target may be a file the user can read
    // and others cannot), nor is a FIFO or device that would block.
    const int in = ::open(startWith, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A start file that is missing or not regular is no error; the stream then begins empty. Only
    // a copy that breaks off makes the call fail.
    if (in >= 0) {
      struct stat st;
      if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) ok = CopyFd(in, fd) >= 0;
      ::close(in);
    }
  }
  // The descriptor's position is behind the copied bytes, so what the caller writes follows them.
  std::FILE* f = ok ? ::fdopen(fd, "wb") : nullptr;  // "wb" on a descriptor truncates nothing
  if (!f) {
    ::close(fd);
    ::unlink(scratch);
  }
  return f;
}

// Ends what OpenReplacement began. The stream is closed and the scratch name used up whether it
// succeeds or not, so neither may be used again. rename does not follow a link at target but
// replaces it, unlike ReplaceFileWith, which keeps the user's own link.
BOOL CommitReplacement(std::FILE* stream, LPCSTR scratch, LPCSTR target) {
  if (!stream || !scratch || !target) return FALSE;
  bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  // fclose stands before "&& ok" so that it runs after a failed flush too; the other way round the
  // stream would stay open.
  ok = std::fclose(stream) == 0 && ok;
  if (ok && ::rename(scratch, target) == 0) return TRUE;
  ::unlink(scratch);
  return FALSE;
}

void DiscardReplacement(std::FILE* stream, LPCSTR scratch) {
  if (stream) std::fclose(stream);
  if (scratch && *scratch) ::unlink(scratch);
}

// A size of 0 leaves an empty file, and data is then not read and may be null. A short write drops
// the scratch file and leaves the old target.
BOOL WriteReplacement(LPCSTR target, const void* data, DWORD size) {
  char scratch[PATH_MAX];
  std::FILE* f = OpenReplacement(target, nullptr, scratch, sizeof scratch);
  if (!f) return FALSE;
  if (size > 0 && std::fwrite(data, 1, size, f) != size) {
    DiscardReplacement(f, scratch);
    return FALSE;
  }
  return CommitReplacement(f, scratch, target);
}

// Fails when anything already has the name, even a link that points nowhere.
BOOL CreateEmptyFile(LPCSTR path) {
  if (!path || !*path) return FALSE;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return FALSE;
  return ::close(fd) == 0 ? TRUE : FALSE;
}

namespace {

// Guards the folder name below, which is made on first use and cleared when the program ends.
std::mutex gPrivateTempMutex;
std::string gPrivateTempFolder;  // with its trailing separator once made

// The folder's files go with it; it holds nothing else, and nobody else can put anything in it.
void RemovePrivateTempFolder() {
  std::lock_guard lock(gPrivateTempMutex);
  if (gPrivateTempFolder.empty()) return;
  if (DIR* dir = ::opendir(gPrivateTempFolder.c_str())) {
    while (struct dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") ::unlink((gPrivateTempFolder + name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(gPrivateTempFolder.c_str());
  gPrivateTempFolder.clear();
}

std::string PrivateTempFolder() {
  std::lock_guard lock(gPrivateTempMutex);
  if (gPrivateTempFolder.empty()) {
    char base[PATH_MAX];
    // A result as large as the buffer means the path did not fit and base holds nothing usable.
    if (GetTempPath(sizeof base, base) >= sizeof base) return std::string();
    std::string pattern = std::string(base) + "orvantis-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) return std::string();  // mode 0700
    static bool registered = false;
    // One registration is enough, since the handler looks up the folder's name when it runs.
    if (!registered) registered = std::atexit(RemovePrivateTempFolder) == 0;
    gPrivateTempFolder = std::string(name.data()) + "/";
  }
  return gPrivateTempFolder;
}

}  // namespace

// The first call makes the folder. 0 means it could not be made, and a result of at least size
// means the buffer was too small, so callers must check both.
DWORD GetPrivateTempPath(DWORD size, LPSTR buffer) {
  const std::string folder = PrivateTempFolder();
  if (folder.empty()) return 0;
  return ReturnText(folder, buffer, size);
}

int CreatePrivateTempFile(LPCSTR name, LPSTR out, DWORD size) {
  const std::string folder = PrivateTempFolder();
  if (folder.empty() || !out || size == 0) return -1;
  // Only the last part of the name is used, so the file lands directly in the private folder:
  // "C:\x\a.bmp" gives "a.XXXXXX.bmp". A name ending in a separator leaves nothing and becomes
  // "temp".
  std::string base = name && *name ? NormalizeSeparators(name) : std::string("temp");
  const size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  if (base.empty()) base = "temp";
  return CreateScratchBesideKeepingExtension((folder + base).c_str(), out, size);
}

// Works on the text without looking at the file, which need not exist, and does not resolve links:
// "/a/b/../c" becomes "/a/c" even where b is a link to elsewhere. Only a relative path needs the
// current folder.
DWORD GetFullPathName(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!path || !*path) return 0;
  std::string p = NormalizeSeparators(path);
  if (p.empty()) return 0;
  if (p[0] != '/') {
    std::vector<char> cwd(PATH_MAX + 1);
    if (!::getcwd(cwd.data(), cwd.size())) return 0;
    p = std::string(cwd.data()) + "/" + p;
  }
  bool trailing = p.back() == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < p.size()) {
    size_t slash = p.find('/', i);
    if (slash == std::string::npos) slash = p.size();
    std::string part = p.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to go up from, so "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string full;
  for (const std::string& part : parts) full += "/" + part;
  // A trailing slash is kept, and a path whose parts all cancel out becomes "/".
  if (full.empty() || trailing) full += "/";
  DWORD result = ReturnText(full, buffer, size);
  // ReturnText gives the bare length only when it filled the buffer, so filePart never points into
  // a buffer left unwritten. A path ending in a slash has no file part and leaves it null.
  if (result == full.size() && filePart && full.back() != '/') {
    *filePart = buffer + full.rfind('/') + 1;
  }
  return result;
}

BOOL DeleteFile(LPCSTR path) {
  if (!path) return FALSE;
  struct stat st;
  // lstat lets a link be deleted itself, even one to a folder, while a real folder is refused.
  if (::lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return FALSE;
  return ::unlink(path) == 0 ? TRUE : FALSE;
}

BOOL CopyFile(LPCSTR source, LPCSTR target, BOOL failIfExists) {
  if (!source || !target) return FALSE;
  struct stat src;
  int in = OpenRegularForRead(source, &src);
  if (in < 0) return FALSE;
  struct stat dst;
  bool targetExists = ::stat(target, &dst) == 0;
  bool ok = false;
  // Equal device and inode mean that both names lead to the same file. The write test is needed
  // because a rename asks only for rights on the folder and would replace a read-only target.
  if (targetExists && (failIfExists || (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) ||
                       !S_ISREG(dst.st_mode) || ::access(target, W_OK) != 0)) {
    ok = false;
  } else if (failIfExists) {
    // O_EXCL also refuses a target that appeared after the stat above. The copy is readable by its
    // owner alone until it is complete, and only then gets the source's permissions.
    int out = ::open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out >= 0) {
      ok = CopyFd(in, out) >= 0 && ::fchmod(out, src.st_mode & 0777) == 0;
      ok = (::close(out) == 0) && ok;
      if (!ok) ::unlink(target);
    }
  } else {
    // The old target stays whole until the new copy is complete.
    ok = ReplaceFileWith(target, src.st_mode & 0777, [&](int out) { return CopyFd(in, out) >= 0; });
  }
  ::close(in);
  return ok ? TRUE : FALSE;
}

// Renames in one step where it can, refusing an existing target. For a regular file on another
// filesystem it copies and then deletes the source. Equal names count as done once the source is
// known to exist.
BOOL MoveFile(LPCSTR source, LPCSTR target) {
  if (!source || !target) return FALSE;
  struct stat st;
  if (::lstat(source, &st) != 0) return FALSE;
  if (std::strcmp(source, target) == 0) return TRUE;
  // As on Windows, an existing target is not replaced.
  if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return TRUE;
  // The kernel or filesystem does not know RENAME_NOREPLACE, so the target is checked separately
  // before a plain rename. If that fails as well, its errno decides below whether to copy.
  if (errno == EINVAL || errno == ENOSYS) {
    struct stat existing;
    if (::lstat(target, &existing) == 0) return FALSE;
    if (::rename(source, target) == 0) return TRUE;
  }
  if (errno != EXDEV || !S_ISREG(st.st_mode)) return FALSE;
  // Another filesystem: copy, then remove the source; undo the copy when the source must stay.
  if (!CopyFile(source, target, TRUE)) return FALSE;
  // When the source cannot be removed, the copy is taken back so that the file does not end up in
  // both places.
  if (::unlink(source) != 0) {
    ::unlink(target);
    return FALSE;
  }
  return TRUE;
}

BOOL FileIsThere(LPCSTR path) {
  const DWORD attributes = path && *path ? GetFileAttributes(path) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}

// Follows links, so a link to nothing is invalid. The folder test comes first, so a
// write-protected folder is still reported as a folder and not as read-only.
DWORD GetFileAttributes(LPCSTR path) {
  if (!path) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (::stat(path, &st) != 0) return INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if (::access(path, W_OK) != 0) return FILE_ATTRIBUTE_READONLY;
  return FILE_ATTRIBUTE_NORMAL;
}

// out receives a path either way: the one found with 1, or the given spelling with 0, so the
// caller can still name the file in a message or create it.
int FindFileNoCase(LPCSTR path, LPSTR out, DWORD size) {
  if (!path) {
    CopyOut(std::string(), out, size);
    return 0;
  }
  std::string found;
  if (FindNoCase(path, &found) && out && found.size() < size) {
    CopyOut(found, out, size);
    return 1;
  }
  CopyOut(path, out, size);
  return 0;
}

// ---- LZ functions: plain copies between descriptors that LZOpenFile handed out ----------------

namespace {
// Protects the set of handles only; the copying itself runs without the lock, so a long copy does
// not hold up other threads.
std::mutex gLzMutex;
std::set<int>& LzHandles() {
  static std::set<int> handles;
  return handles;
}
bool IsLzHandle(int handle) {
  std::lock_guard lock(gLzMutex);
  return LzHandles().count(handle) != 0;
}
}  // namespace

// The handle is an ordinary descriptor, noted in the set so that LZCopy and LZClose act only on
// those opened here. A failure returns an LZERROR value that tells the reading side from the
// writing side, with errno in info.
int LZOpenFile(LPCSTR path, OFSTRUCT* info, WORD style) {
  if (info) {
    std::memset(info, 0, sizeof *info);
    info->cBytes = static_cast<BYTE>(sizeof *info);
    info->fFixedDisk = 1;
  }
  if (!path || !*path) return LZERROR_BADINHANDLE;
  int fd = -1;
  struct stat st;
  if (style & OF_CREATE) {
    // O_NOFOLLOW: a link under the target's name (someone else's, in a shared folder) is refused,
    // never written through.
    fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    // The file is emptied only after the descriptor proves to be a regular file, which is why
    // O_TRUNC is not among the flags. errno is set by hand because a wrong file type sets none.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0)) {
      ::close(fd);
      fd = -1;
      errno = EINVAL;
    }
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else {
    fd = OpenRegularForRead(path, &st);
  }
  if (info) {
    info->nErrCode = static_cast<WORD>(fd < 0 ? (errno ? errno : EINVAL) : 0);
    char full[sizeof info->szPathName];
    if (GetFullPathName(path, sizeof full, full, nullptr) < sizeof full) {
      CopyOut(full, info->szPathName, sizeof info->szPathName);
    } else {
      CopyOut(path, info->szPathName, sizeof info->szPathName);
    }
  }
  if (fd < 0) return (style & OF_CREATE) ? LZERROR_BADOUTHANDLE : LZERROR_BADINHANDLE;
  std::lock_guard lock(gLzMutex);
  LzHandles().insert(fd);
  return fd;
}

// Copies from the source's current position to its end without rewinding, so a second copy from
// the same handle finds nothing left and returns 0.
LONG LZCopy(int source, int target) {
  if (!IsLzHandle(source)) return LZERROR_BADINHANDLE;
  if (!IsLzHandle(target)) return LZERROR_BADOUTHANDLE;
  long long copied = CopyFd(source, target);
  if (copied == -1) return LZERROR_READ;
  if (copied == -2) return LZERROR_WRITE;
  // The result holds 32 bits: a copy of 3,000,000,000 bytes is carried out in full but reported as
  // 2147483647.
  return copied > INT32_MAX ? INT32_MAX : static_cast<LONG>(copied);
}

void LZClose(int handle) {
  std::lock_guard lock(gLzMutex);
  // Closes only what was still in the set, so a second close of a handle, or a descriptor from
  // elsewhere, has no effect.
  if (LzHandles().erase(handle) != 0) ::close(handle);
}

// The lock is the sign of life that RemoveDeadSaveScratch tests. A negative descriptor is ignored,
// so CreateScratchBeside can pass on its result unchecked.
void MarkSaveInProgress(int fd) {
  // flock belongs to the open file: it goes with the last descriptor, so with the writer's death.
  if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
}

// Looks in the target's folder for names made of the target's name, the infix and exactly six
// letters or digits, as mkostemps makes them. For "a.txt" and ".orvsave-", "a.txt.orvsave-Ab12Cd"
// is considered and "a.txt.orvsave-backup1" is not. Returns how many were removed.
int RemoveDeadSaveScratch(LPCSTR target, LPCSTR infix) {
  if (!target || !*target || !infix) return 0;
  const std::string path = target;
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + infix;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  // Opening, checking and deleting go through this descriptor, so they stay in the folder being
  // read even if its path is renamed meanwhile.
  const int dirFd = ::dirfd(dir);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    bool ours = true;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
      const char c = name[i];
      ours = ours && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    }
    if (!ours) continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // held describes the file opened and locked, named what the name stands for now. Both must be
    // the same file, or the unlink would hit one that took the name in between. A file with a
    // second hard link is left alone.
    struct stat held, named;
    // Only a plain file of this user's, and only when no living save holds it.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() && held.st_nlink == 1 &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlinkat(dirFd, name.c_str(), 0) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

// A missing file gives a stamp that is not valid. The inode is included because a replacement by
// rename brings a new file, which shows even when size and time are equal.
FileStamp StampOfFile(LPCSTR path) {
  FileStamp stamp;
  struct stat st;
  if (!path || !*path || ::stat(path, &st) != 0) return stamp;
  stamp.valid = true;
  stamp.device = static_cast<unsigned long long>(st.st_dev);
  stamp.inode = static_cast<unsigned long long>(st.st_ino);
  stamp.size = static_cast<unsigned long long>(st.st_size);
  stamp.seconds = static_cast<long long>(st.st_mtim.tv_sec);
  stamp.nanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
  return stamp;
}

// TRUE only when both stamps are valid and differ. A file that had no stamp, or has disappeared
// since, counts as unchanged, so callers must test for a missing file separately.
BOOL FileChangedSince(LPCSTR path, const FileStamp& stamp) {
  if (!stamp.valid) return FALSE;
  const FileStamp now = StampOfFile(path);
  if (!now.valid) return FALSE;
  return now.device != stamp.device || now.inode != stamp.inode || now.size != stamp.size ||
                 now.seconds != stamp.seconds || now.nanoseconds != stamp.nanoseconds
             ? TRUE
             : FALSE;
}
