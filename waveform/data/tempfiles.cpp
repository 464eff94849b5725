/*
 * Makes and removes the viewer's temporary files, which are of two kinds. Scratch streams live in
 * two numbered slots: CreateScratchFile goes through a row of folders until one takes the file,
 * and DeleteScratchFile closes and removes it. Copies of data files are reserved, then filled,
 * then released, in that order, and a shared map from name to open descriptor links the three
 * steps. Both kinds are registered through HoldScratchFile, and what dead viewers left is cleared
 * away as new files are made.
 */
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/store.h"
#include "platform/files.h"
#include "platform/scratch.h"
#include "viewer/messages.h"
#include "viewer/text.h"

using namespace wv;

// The folder to try first for each slot; empty when none is remembered.
char gScratchFolders[2][260];
char gScratchFileNames[2][260];
std::FILE* gScratchFiles[2];

int GetSystemTempFolder(char* out, int size) {
  char folder[260];
  DWORD n = GetTempPath(sizeof folder, folder);
  // When the buffer is too small, GetTempPath returns the size it needs and the folder is not
  // usable.
  if (n == 0 || n >= sizeof folder) return 0;
  return CopyText(out, static_cast<std::size_t>(size), folder) > 0 ? 1 : 0;
}

int GetUserConfigFolder(char* out, int size) {
  char folder[260];
  UINT n = GetWindowsDirectory(folder, sizeof folder);
  if (n == 0 || n >= sizeof folder) return 0;
  return CopyText(out, static_cast<std::size_t>(size), folder) > 0 ? 1 : 0;
}

void SweepDeadScratchFiles(const char* folder) {
  static std::set<std::string> swept;
  // The insert fails for a folder already in the set, so each is swept once per process.
  if (!folder || !*folder || !swept.insert(folder).second) return;
  plat::scratch::SweepDead(folder, "KVW", ".TMP");
}

int HoldScratchFile(int fd) { return plat::scratch::Hold(fd) ? 1 : 0; }

// The caller owns the descriptor returned; -1 means no file was left behind. The size asked of out
// is that of path, so the name fits whole.
int CreateTempFileHandleIn(const char* folder, char* out, int size) {
  if (!folder || !*folder || size < 260) return -1;
  SweepDeadScratchFiles(folder);
  char path[260] = "";
  // Made with O_EXCL and kept open: the file is never looked up by its name again, so nobody can
  // slip another file (or a link) under that name in between.
  int fd = CreateTempFileHandle(folder, "KVW", path);
  if (fd < 0 || !path[0]) {
    if (fd >= 0) close(fd);
    return -1;
  }
  HoldScratchFile(fd);
  CopyText(out, static_cast<std::size_t>(size), path);
  return fd;
}

std::FILE* CreateScratchFile(int slot) {
  if (slot < 0 || slot > 1) return nullptr;
  // The slot's old stream must go first: overwriting its pointer would leak it and leave its file
  // on disk.
  DeleteScratchFile(slot);
  char path[260];
  auto attempt = [&](const char* folder) -> bool {
    int fd = folder && *folder ? CreateTempFileHandleIn(folder, path, sizeof path) : -1;
    if (fd < 0) return false;
    std::FILE* f = fdopen(fd, "w+b");
    if (!f) {
      // fdopen takes over the descriptor only when it succeeds.
      close(fd);
      unlink(path);
      return false;
    }
    gScratchFiles[slot] = f;
    CopyText(gScratchFileNames[slot], 260, path);
    return true;
  };
  char folder[260];
  if (gScratchFolders[slot][0] && attempt(gScratchFolders[slot])) return gScratchFiles[slot];
  if (gDataFolder[0] && attempt(gDataFolder)) {
    CopyText(gScratchFolders[slot], 260, gDataFolder);
    return gScratchFiles[slot];
  }
  if (GetSystemTempFolder(folder, sizeof folder) && attempt(folder)) {
    CopyText(gScratchFolders[slot], 260, folder);
    return gScratchFiles[slot];
  }
  if (gViewerFolder[0] && attempt(gViewerFolder)) return gScratchFiles[slot];
  if (GetUserConfigFolder(folder, sizeof folder) && attempt(folder)) {
    CopyText(gScratchFolders[slot], 260, folder);
    return gScratchFiles[slot];
  }
  if (getcwd(folder, sizeof folder) && attempt(folder)) {
    CopyText(gScratchFolders[slot], 260, folder);
    return gScratchFiles[slot];
  }
  ShowViewerError(0, "Cannot create temporary data file");
  // With the folder forgotten, the next call starts again from the data folder.
  gScratchFolders[slot][0] = '\0';
  gScratchFileNames[slot][0] = '\0';
  return nullptr;
}

// Clearing the stream and the name makes a second call for the same slot do nothing.
void DeleteScratchFile(int slot) {
  if (slot < 0 || slot > 1) return;
  if (gScratchFiles[slot]) std::fclose(gScratchFiles[slot]);
  gScratchFiles[slot] = nullptr;
  if (gScratchFileNames[slot][0]) unlink(gScratchFileNames[slot]);
  gScratchFileNames[slot][0] = '\0';
}

namespace {

// The copies of data files this viewer reads, each held open and locked while it lives, so that one a
// killed viewer left is told from one a living viewer reads.
std::map<std::string, int>& HeldCopies() {
  static std::map<std::string, int> held;
  return held;
}

}  // namespace

// For "run.sav" the names are run.sav.0.TMP to run.sav.99.TMP; while a living viewer holds number
// 0, number 1 is tried.
int ReserveTemporaryCopyName(const char* fileName, char* out, int size) {
  char name[600];
  for (int n = 0; n < 100; ++n) {
    int len = std::snprintf(name, sizeof name, "%s.%d.TMP", fileName, n);
    // Later numbers are no shorter, so a name that does not fit ends the search.
    if (len <= 0 || len >= size) break;
    struct stat st {};
    // A copy a dead viewer left is taken away and its name used again.
    if (lstat(name, &st) == 0 && !plat::scratch::RemoveIfDead(name)) continue;
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) break;
    HoldScratchFile(fd);
    HeldCopies()[name] = fd;
    CopyText(out, static_cast<std::size_t>(size), name);
    return 1;
  }
  ShowViewerError(0, "Cannot create temporary copy of .SAV data file");
  return 0;
}

// Works only on a name this process has reserved. After a failure the copy may be partly written
// and is still held, so it must be released all the same.
int FillTemporaryCopy(const char* copyName, const char* source) {
  auto held = HeldCopies().find(copyName ? copyName : "");
  if (held == HeldCopies().end() || !source) return 0;
  const int out = held->second;
  const int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return 0;
  // Written through the descriptor that holds the lock: the copy is never replaced by name.
  bool ok = ftruncate(out, 0) == 0;
  std::vector<char> buffer(1 << 20);
  off_t at = 0;
  while (ok) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // pwrite may take less than it is given: if 4096 bytes of a full buffer are written, done and
    // at both move on by 4096 and the rest follows.
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t put = pwrite(out, buffer.data() + done, static_cast<std::size_t>(got - done), at);
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      if (ok) done += put, at += put;
    }
  }
  close(in);
  return ok ? 1 : 0;
}

void ReleaseTemporaryCopy(const char* copyName) {
  if (!copyName || !*copyName) return;
  // The name goes while the file is still held, so no other viewer finds it unlocked and takes it
  // for a dead one's. A name missing from the map is removed too.
  unlink(copyName);
  auto held = HeldCopies().find(copyName);
  if (held == HeldCopies().end()) return;
  close(held->second);
  HeldCopies().erase(held);
}
