// The list of project file links and the rules that keep it tidy.
#include "core/filelinks_data.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/documents.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "parts/symbols/symboltable.h"
#include "parts/userparts/userpartfile.h"

ObjectList<FileLink> gFileLinks = {};

void InitFileLink(FileLink* link) {
  std::memset(static_cast<void*>(link), 0, sizeof *link);
  link->index = -1;
}

FileLink* NewFileLink() {
  auto* link = static_cast<FileLink*>(AllocateMemory(static_cast<int>(sizeof(FileLink)), 0));
  if (link == nullptr) return nullptr;
  InitFileLink(link);
  if (gFileLinks.head == nullptr || gFileLinks.count <= 0) {
    gFileLinks.head = link;
    gFileLinks.count = 0;
  } else {
    gFileLinks.tail->next = link;
  }
  gFileLinks.tail = link;
  gFileLinks.count++;
  return link;
}

FileLink* FindOrAddFileLink(const char* path, int kind, int origin) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  char relative[MAX_PATH * 2];
  if (!MakePathRelativeToDocument(path, relative, sizeof relative)) CopyText(relative, path, sizeof relative);
  for (FileLink* link = gFileLinks.head; link != nullptr; link = link->next) {
    if (link->kind != kind) continue;
    if (kind != FILE_LINK_HIERARCHY && link->origin != origin) continue;
    if (link->path != nullptr && ComparePathsNoCase(link->path, relative) == 0) return link;
  }
  FileLink* link = NewFileLink();
  if (link == nullptr) return nullptr;
  link->kind = kind;
  link->origin = origin;
  link->path = DuplicateString(relative);
  return link;
}

void FreeFileLinkPath(FileLink* link) {
  FreeIfNotNull(link->path);
  link->path = nullptr;
}

void CopyFileLink(FileLink* to, const FileLink* from) {
  to->index = from->index;
  to->kind = from->kind;
  to->path = from->path != nullptr ? DuplicateString(from->path) : nullptr;
  to->origin = from->origin;
  to->reserved[0] = to->reserved[1] = 0;
  to->next = nullptr;
}

namespace {

// Calls visit for every part of every page: the live lists of the current page, the records of
// the others.
template <class Visit>
void ForEachPartOfDocument(Visit visit) {
  for (int page = 0; page < MAX_PAGES; page++) {
    if (page != gCurrentPage && !gPageTable[page].inUse) continue;
    const ObjectList<PartRecord>& parts = page == gCurrentPage ? gPartList : gPageTable[page].parts;
    PartRecord* part = parts.head;
    for (int i = 0; part != nullptr && i < parts.count; i++, part = part->next) visit(part);
  }
}

}  // namespace

int DeleteFileLink(FileLink* link) {
  // No part may keep a link that is gone.
  ForEachPartOfDocument([link](PartRecord* part) {
    if (part->modelLink == link) part->modelLink = nullptr;
  });
  FileLink* previous = nullptr;
  for (FileLink* walk = gFileLinks.head; walk != nullptr; previous = walk, walk = walk->next) {
    if (walk != link) continue;
    if (previous == nullptr) gFileLinks.head = walk->next;
    else previous->next = walk->next;
    if (gFileLinks.tail == walk) gFileLinks.tail = previous;
    gFileLinks.count--;
    FreeFileLinkPath(walk);
    FreeIfNotNull(walk);
    if (gFileLinks.count <= 0) gFileLinks = {};
    return 1;
  }
  return 0;
}

void FreeFileLinks() {
  FileLink* link = gFileLinks.head;
  while (link != nullptr) {
    FileLink* next = link->next;
    FreeFileLinkPath(link);
    FreeIfNotNull(link);
    link = next;
  }
  gFileLinks = {};
}

FileLink* FindFileLinkByIndex(int n) {
  if (n < 0 || n >= gFileLinks.count) return nullptr;
  for (FileLink* link = gFileLinks.head; link != nullptr; link = link->next)
    if (link->index == n) return link;
  return nullptr;
}

namespace {

// True when some part on some page uses the link as its model link.
bool IsLinkUsedByParts(const FileLink* link) {
  SavePageLists(gCurrentPage);
  bool used = false;
  ForEachPartOfDocument([link, &used](const PartRecord* part) { used = used || part->modelLink == link; });
  return used;
}

bool IsLinkUsedBySymbols(const FileLink* link) {
  for (int i = 0; i < gSymbolTable.count; i++) {
    const SymbolUseEntry& entry = gSymbolTable.entries[i];
    if (entry.symbol == nullptr) continue;
    if (entry.kind <= SYMBOL_USE_MODEL_DATABASE && !entry.inUse) continue;
    if (entry.symbol->linkKind == link->kind && entry.symbol->linkFile != nullptr &&
        ComparePathsNoCase(entry.symbol->linkFile, link->path) == 0)
      return true;
  }
  return false;
}

}  // namespace

int PurgeUnusedFileLinks() {
  int removed = 0;
  FileLink* link = gFileLinks.head;
  while (link != nullptr) {
    FileLink* next = link->next;
    bool keep;
    if (link->path == nullptr || link->path[0] == '\0') keep = link->origin == 0;
    else if (link->kind == FILE_LINK_HIERARCHY || link->origin == 0) keep = true;
    // A link that a part names as its model is in use whatever its origin says.
    else if (link->origin == 1) keep = IsLinkUsedBySymbols(link) || IsLinkUsedByParts(link);
    else keep = IsLinkUsedByParts(link);
    if (!keep && DeleteFileLink(link)) removed++;
    link = next;
  }
  return removed;
}

int PurgeUnusedHierarchyLinks() {
  const int start = gFileLinks.count;
  int removed = 0;
  bool again = true;
  while (again && removed < start) {
    again = false;
    for (FileLink* link = gFileLinks.head; link != nullptr; link = link->next) {
      const bool empty = link->path == nullptr || link->path[0] == '\0';
      if (empty || (link->kind == FILE_LINK_HIERARCHY && !IsLinkUsedByParts(link))) {
        DeleteFileLink(link);
        removed++;
        again = true;
        break;
      }
    }
  }
  return removed;
}

namespace {

bool HasControlCharacter(const char* text) {
  for (; *text; text++)
    if (static_cast<unsigned char>(*text) < 0x20) return true;
  return false;
}

// The device letter of the first part that takes its model from the link ("" when none does).
const char* DeviceLetterOfLinkUser(const FileLink* link) {
  SavePageLists(gCurrentPage);
  const char* letter = nullptr;
  ForEachPartOfDocument([link, &letter](const PartRecord* part) {
    if (letter == nullptr && part->modelLink == link) letter = part->symbol ? part->symbol->spiceLetter : part->elementType;
  });
  return letter ? letter : "";
}

// A ".." step in a relative path: the file lies outside the document's folder tree.
bool LeavesDocumentFolder(const char* path) {
  const char* p = path;
  while (*p) {
    const char* end = p + std::strcspn(p, "/\\");
    if (end - p == 2 && p[0] == '.' && p[1] == '.') return true;
    p = *end ? end + 1 : end;
  }
  return false;
}

}  // namespace

int WriteFileLinksToNetlist(FILE* file) {
  if (!file || gFileLinks.count <= 0 || !gFileLinks.head) return 0;
  fprintf(file, "* Project library/model file links:\n");
  int written = 0;
  for (FileLink* link = gFileLinks.head; link; link = link->next) {
    if (link->kind < 0 || link->kind > 2) continue;
    written++;
    const char* path = link->path ? link->path : "";
    if (!path[0]) continue;
    // A line break inside a link would put lines of its own into the netlist.
    if (HasControlCharacter(path)) {
      ShowErrorMessage(0, "File link holds a line break and is left out of the netlist:\n%s", path);
      fprintf(file, "* file link %d left out: it holds a line break\n", written);
      continue;
    }
    if (link->kind != 2 && LeavesDocumentFolder(path))
      ShowWarningMessage("File link leaves the document folder:\n%s", path);
    if (link->kind == 0) {
      const char* bar = std::strchr(path, '|');
      if (bar) {
        fprintf(file, ".LIB \"%.*s\" %s\n", static_cast<int>(bar - path), path, bar + 1);
      } else if (std::strchr(path, '"') || std::strchr(path, '\'') || !std::strchr(path, ' ')) {
        fprintf(file, ".LIB %s\n", path);
      } else {
        std::string upper = path;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const size_t blank = upper.find(' ');
        const size_t lib = upper.find(".LIB");
        if (lib != std::string::npos && lib + 4 <= blank)
          fprintf(file, ".LIB %s\n", path);
        else
          fprintf(file, ".LIB \"%s\"\n", path);
      }
    } else if (link->kind == 1) {
      // A user part file holds its symbol too, which no simulator reads: its model netlist goes
      // into the netlist instead of the file. A file that cannot be read stays an include, so that
      // the simulator names it; so does one with an encrypted model, which the suite's simulator
      // decrypts from the file.
      if (IsUserPartPath(path) && WriteUserPartModelNetlist(file, path) >= 0) continue;
      if (std::strchr(path, '"')) {
        // An include path with a quote cannot be quoted: the line would break.
        ShowErrorMessage(0, "Include file link holds a double quote and is left out of the netlist:\n%s", path);
        fprintf(file, "* file link %d left out: it holds a double quote\n", written);
      } else if (std::strchr(path, ' ')) {
        fprintf(file, ".INC \"%s\"\n", path);
      } else {
        fprintf(file, ".INC %s\n", path);
      }
    } else if (gSimulatorEngine == 0 || gSimulatorEngine == 1) {
      fprintf(file, ".INC/KRB %s\n", path);
    } else if (gModelDatabaseIncluder) {
      // Other simulators take the model text copied from the model database.
      int included = gModelDatabaseIncluder(file, path, DeviceLetterOfLinkUser(link));
      if (included < 1) fprintf(file, "* model database entry %s not found\n", path);
    }
  }
  fprintf(file, "* End of library/model file links\n\n");
  return written;
}
