// Profile (INI) files. Reads see the file as it is on disk with this program's own unwritten
// changes on top, so a value written is read back at once. The file itself is written once per
// change set: the changes are kept and written together when the program is idle, before it starts
// another program or tells the others something, at an explicit flush (all three names null, as on
// Windows) and when it ends; the file is then read again, the changes applied and the whole text
// written through a temporary file renamed over the old one, so programs sharing a file keep each
// other's keys and a failed write never leaves a damaged file. A flush that would not change the
// file writes nothing. Lines keep their order, comments and blank lines. A new file gets LF line
// ends; an existing file keeps the line end its first line has.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "system/pathutil.h"
#include "system/textutil.h"
#include "platform/wintext.h"

namespace {

using plat::sys::EqualNoCase;
using plat::sys::Trim;

struct Profile {
  std::vector<std::string> lines;
  bool crlf = false;
  bool exists = false;
};

enum class LineKind { Blank, Comment, Section, Entry };

struct Line {
  LineKind kind = LineKind::Blank;
  std::string name;   // section name or key
  std::string value;  // entry value, trimmed and without one pair of surrounding quotes
};

Line Classify(const std::string& raw) {
  Line line;
  std::string text = Trim(raw);
  if (text.empty()) return line;
  if (text[0] == ';') {
    line.kind = LineKind::Comment;
  } else if (text[0] == '[') {
    line.kind = LineKind::Section;
    size_t close = text.find(']');
    line.name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  } else {
    line.kind = LineKind::Entry;
    size_t eq = text.find('=');
    line.name = Trim(text.substr(0, eq));
    if (eq != std::string::npos) {
      line.value = Trim(text.substr(eq + 1));
      if (line.value.size() >= 2 && (line.value[0] == '"' || line.value[0] == '\'') &&
          line.value.back() == line.value[0]) {
        line.value = line.value.substr(1, line.value.size() - 2);
      }
    }
  }
  return line;
}

// A bare file name lives in the configuration folder, as it lived in the Windows folder; an
// existing file whose name differs only in case is used instead of making a second one.
std::string ResolvePath(const char* fileName) {
  if (!fileName || !*fileName) return std::string();
  std::string path = plat::sys::NormalizeSeparators(fileName);
  if (path.find('/') == std::string::npos) {
    std::string folder = plat::sys::ConfigFolder();
    if (folder.empty()) return std::string();
    path = folder + "/" + path;
  }
  std::string found;
  if (plat::sys::FindNoCase(path, &found)) return found;
  return path;
}

Profile Read(const std::string& path) {
  Profile profile;
  std::ifstream in(path, std::ios::binary);
  if (!in) return profile;
  profile.exists = true;
  std::ostringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    bool hasEnd = end != std::string::npos;
    if (!hasEnd) end = text.size();
    std::string line = text.substr(start, end - start);
    bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    if (first && hasEnd) {
      profile.crlf = cr;
      first = false;
    }
    profile.lines.push_back(line);
    start = end + 1;
  }
  return profile;
}

// Index of the first header of the section, or -1; *end is the index after its last line.
long FindSection(const Profile& profile, const std::string& section, size_t* end) {
  std::string wanted = Trim(section);
  for (size_t i = 0; i < profile.lines.size(); ++i) {
    Line line = Classify(profile.lines[i]);
    if (line.kind != LineKind::Section || !EqualNoCase(line.name, wanted)) continue;
    size_t j = i + 1;
    while (j < profile.lines.size() && Classify(profile.lines[j]).kind != LineKind::Section) ++j;
    *end = j;
    return static_cast<long>(i);
  }
  return -1;
}

long FindKey(const Profile& profile, size_t first, size_t end, const std::string& key) {
  std::string wanted = Trim(key);
  for (size_t i = first; i < end; ++i) {
    Line line = Classify(profile.lines[i]);
    if (line.kind == LineKind::Entry && EqualNoCase(line.name, wanted)) return static_cast<long>(i);
  }
  return -1;
}

// Names, each terminated, the whole list terminated once more; cut to the buffer as Windows does.
DWORD WriteList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  std::string all;
  for (const std::string& name : names) {
    all += name;
    all += '\0';
  }
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  if (all.empty()) {
    buffer[0] = buffer[1] = '\0';
    return 0;
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    return static_cast<DWORD>(all.size());
  }
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = buffer[size - 1] = '\0';
  return size - 2;
}

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

// Writers of one folder take turns, so that two programs closing at once do not lose each
// other's keys.
class FolderLock {
 public:
  explicit FolderLock(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// One write the program made: a key's new value, a key removed (no value) or a section removed
// (no key).
struct Change {
  std::string section;
  bool hasKey = false;
  std::string key;
  bool hasValue = false;
  std::string value;
};

void Apply(Profile& profile, const Change& change) {
  size_t end = 0;
  long header = FindSection(profile, change.section, &end);
  std::vector<std::string>& lines = profile.lines;
  if (!change.hasKey) {
    if (header < 0) return;
    lines.erase(lines.begin() + header, lines.begin() + static_cast<long>(end));
  } else if (!change.hasValue) {
    long at = header < 0 ? -1 : FindKey(profile, static_cast<size_t>(header) + 1, end, change.key);
    if (at < 0) return;
    lines.erase(lines.begin() + at);
  } else if (header < 0) {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + change.section + "]");
    lines.push_back(change.key + "=" + change.value);
  } else {
    long at = FindKey(profile, static_cast<size_t>(header) + 1, end, change.key);
    if (at >= 0) {
      // The key keeps the spelling it has in the file.
      lines[static_cast<size_t>(at)] = Classify(lines[static_cast<size_t>(at)]).name + "=" + change.value;
    } else {
      size_t insert = end;
      while (insert > static_cast<size_t>(header) + 1 && Trim(lines[insert - 1]).empty()) --insert;
      lines.insert(lines.begin() + static_cast<long>(insert), change.key + "=" + change.value);
    }
  }
}

std::string Text(const Profile& profile) {
  std::string text;
  const char* eol = profile.crlf ? "\r\n" : "\n";
  for (const std::string& line : profile.lines) {
    text += line;
    text += eol;
  }
  return text;
}

std::mutex gPendingMutex;
std::map<std::string, std::vector<Change>> gPending;  // by resolved path, in the order made

// The file as this program sees it: what is on disk and its own changes not yet written.
Profile ReadCurrent(const std::string& path) {
  Profile profile = Read(path);
  std::lock_guard guard(gPendingMutex);
  auto it = gPending.find(path);
  if (it != gPending.end())
    for (const Change& change : it->second) Apply(profile, change);
  return profile;
}

// Writes the changes into the file as it is now; nothing when they change nothing in it. False
// when the file could not be written.
bool WritePending(const std::string& path, const std::vector<Change>& changes) {
  FolderLock lock(path);
  Profile profile = Read(path);
  const std::string before = Text(profile);
  for (const Change& change : changes) Apply(profile, change);
  const std::string after = Text(profile);
  if (after == before && (profile.exists || profile.lines.empty())) return true;
  return plat::sys::ReplaceFileAtomically(path, after, 0666);
}

void FlushPendingAtExit() { FlushProfileWrites(); }

// The value of the key, or false when the file, section or key is missing.
bool Lookup(const std::string& path, const char* section, const char* key, std::string* value) {
  Profile profile = ReadCurrent(path);
  size_t end = 0;
  long header = FindSection(profile, section, &end);
  if (header < 0) return false;
  long at = FindKey(profile, static_cast<size_t>(header) + 1, end, key);
  if (at < 0) return false;
  *value = Classify(profile.lines[static_cast<size_t>(at)]).value;
  return true;
}

// A write that could never reach the disk is refused at once, not at the flush.
bool FolderWritable(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  std::string path = ResolvePath(fileName);
  if (!section || !key) {
    Profile profile = path.empty() ? Profile() : ReadCurrent(path);
    std::vector<std::string> names;
    if (!section) {
      for (const std::string& raw : profile.lines) {
        Line line = Classify(raw);
        if (line.kind != LineKind::Section) continue;
        bool seen = false;
        for (const std::string& name : names) seen = seen || EqualNoCase(name, line.name);
        if (!seen) names.push_back(line.name);
      }
    } else {
      size_t end = 0;
      long header = FindSection(profile, section, &end);
      for (size_t i = header < 0 ? end : static_cast<size_t>(header) + 1; header >= 0 && i < end; ++i) {
        Line line = Classify(profile.lines[i]);
        if (line.kind == LineKind::Entry) names.push_back(line.name);
      }
    }
    return WriteList(names, buffer, size);
  }
  std::string value;
  if (path.empty() || !Lookup(path, section, key, &value)) {
    value = defaultValue ? defaultValue : "";
    while (!value.empty() && plat::sys::IsBlank(value.back())) value.pop_back();
  }
  // The layer's text is UTF-8; a value that is not (written in Windows-1252, as the files of
  // earlier versions were) is read in that code page, so that nothing written before is lost.
  if (!plat::text::IsUtf8(value)) value = plat::text::Utf8FromWindows1252(value);
  return static_cast<DWORD>(plat::text::CopyBounded(buffer, size, value));
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  std::string path = ResolvePath(fileName);
  std::string value;
  if (!section || !key || path.empty() || !Lookup(path, section, key, &value) || value.empty()) {
    return static_cast<UINT>(defaultValue);
  }
  size_t i = 0;
  while (i < value.size() && plat::sys::IsBlank(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  long long number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    if (number <= INT_MAX) number = number * 10 + (value[i] - '0');
  }
  if (negative) number = -number;
  if (number > INT_MAX) number = INT_MAX;
  if (number < INT_MIN) number = INT_MIN;
  return static_cast<UINT>(static_cast<int>(number));
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section && !key && !value) {
    // All three null: the file's changes are written now, as Windows flushes its cache.
    const std::string path = ResolvePath(fileName);
    std::lock_guard guard(gPendingMutex);
    auto it = gPending.find(path);
    if (it == gPending.end()) return TRUE;
    const bool written = WritePending(it->first, it->second);
    gPending.erase(it);
    return written ? TRUE : FALSE;
  }
  if (!section) return FALSE;
  // A line break in any part would add lines of its own to the file (and the settings file holds
  // commands the programs run), so such a write is refused.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || std::strchr(section, ']') ||
      Trim(section).empty()) {
    return FALSE;
  }
  if (key && (std::strchr(key, '=') || Trim(key).empty() || Trim(key)[0] == '[' || Trim(key)[0] == ';')) {
    return FALSE;
  }
  std::string path = ResolvePath(fileName);
  if (path.empty() || !FolderWritable(path)) return FALSE;
  std::lock_guard guard(gPendingMutex);
  std::vector<Change>& changes = gPending[path];
  Change change{Trim(section), key != nullptr, key ? Trim(key) : std::string(), value != nullptr,
                value ? value : ""};
  // Only the last change of a key counts, and removing a section drops every earlier change in it,
  // so the list never grows beyond the keys the program touches. A new value of a key that was set
  // before takes that place, so that new keys reach the file in the order they were first written.
  auto same = [&](const Change& earlier) {
    return EqualNoCase(earlier.section, change.section) &&
           (!change.hasKey || (earlier.hasKey && EqualNoCase(earlier.key, change.key)));
  };
  auto earlier = std::find_if(changes.begin(), changes.end(), same);
  if (change.hasKey && change.hasValue && earlier != changes.end() && earlier->hasValue) {
    *earlier = std::move(change);
  } else {
    std::erase_if(changes, same);
    changes.push_back(std::move(change));
  }
  static const bool atExit = std::atexit(FlushPendingAtExit) == 0;
  (void)atExit;
  return TRUE;
}

void FlushProfileWrites() {
  std::lock_guard guard(gPendingMutex);
  for (auto it = gPending.begin(); it != gPending.end();) {
    WritePending(it->first, it->second);
    it = gPending.erase(it);
  }
}
