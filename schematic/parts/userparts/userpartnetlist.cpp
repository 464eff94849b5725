// The model netlist buffer of user parts: shown in and taken from text fields, appended to part
// files, loaded from model files for the imports; and the user part save dialog.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dialogfields.h"
#include "core/documents.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"
#include "parts/userparts/userpartfile.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/winuser.h"

// Moves SPICE model text between one shared buffer, dialog text fields, part files and outgoing
// netlists. LoadModelTextPreview fills gModelNetlistBuffer from an open model file,
// ShowModelNetlist displays it, and the two append functions store buffer or field text between
// the "*$STARTNETLIST" and "*$ENDNETLIST" keys. WriteUserPartModelNetlist later picks the text
// between those keys out of the file, without touching the buffer. WriteUserPartFile starts a new
// file, so it has to run before a section is appended. The save dialog shares gLastPartFolder with
// the code that reads parts.
char* gModelNetlistBuffer = nullptr;
int gModelNetlistCapacity = 0;
int gLoadModelNetlist = 1;

namespace {

constexpr const char* kTooLargeNotice =
    "This model netlist is too large to display.\r\n\r\nTo view or edit the model netlist, please use a text editor "
    "to open\r\nthe QVP user part file.";

// The part file and what is added to it go to a new file that replaces it (never written through
// a link under its name); CommitReplacement puts it in place.
FILE* OpenForAppend(const char* path, char* scratch, size_t size) {
  FILE* file = path && path[0] ? OpenReplacement(path, path, scratch, static_cast<DWORD>(size)) : nullptr;
  if (!file) ShowInfoMessage("Cannot open part file:\n%s\tto save model netlist", path ? path : "");
  return file;
}

// Looks at the first character only, so the caller skips leading blanks and tests for an empty
// line itself. Key lines such as "*$ENDNETLIST" also count as comments here, so they must be
// tested for first.
bool IsCommentLine(const char* line) { return line[0] == '*' || line[0] == '$' || line[0] == ';'; }

// Appends one line and "\r\n" to the new preview buffer; false when the limit is reached.
struct PreviewBuffer {
  // Characters stored so far, without the closing null; the next write starts on that null.
  size_t length = 0;
  bool Append(const char* line) {
    const size_t n = std::strlen(line);
    // The 3 extra bytes are "\r\n" and the null. "R1" in an empty buffer needs 5 bytes and leaves
    // length at 4.
    if (length + n + 3 > static_cast<size_t>(gModelNetlistCapacity)) return false;
    std::memcpy(gModelNetlistBuffer + length, line, n);
    length += n;
    std::memcpy(gModelNetlistBuffer + length, "\r\n", 3);
    length += 2;
    return true;
  }
  void Marker(const char* marker) {
    const size_t n = std::strlen(marker);
    // Without room for the marker, length moves back so that the marker replaces the end of the
    // text and its null still fits.
    if (length + n + 1 > static_cast<size_t>(gModelNetlistCapacity)) length = static_cast<size_t>(gModelNetlistCapacity) - n - 1;
    std::memcpy(gModelNetlistBuffer + length, marker, n + 1);
    length += n;
  }
};

bool ReadLine(FILE* file, char* line, int size) {
  // False only when nothing more could be read: a blank line gives true with empty text, and a
  // last line without a newline is still delivered.
  if (!std::fgets(line, size, file)) return false;
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
  return true;
}

// The first word of a dot statement, upper case, cut at ';' and split at blanks, "(", ")", ",".
void DotWords(const char* line, std::string* first, std::string* second) {
  std::string text(line);
  const size_t semicolon = text.find(';');
  if (semicolon != std::string::npos) text.resize(semicolon);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string words[2];
  int n = 0;
  size_t i = 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == '(' || c == ')' || c == ','; };
  while (i < text.size() && n < 2) {
    while (i < text.size() && separator(text[i])) i++;
    size_t start = i;
    while (i < text.size() && !separator(text[i])) i++;
    // Trailing separators yield no word, so a missing word stays empty: ".ends" gives ".ENDS" and
    // "", while ".subckt amp(1 2)" gives ".SUBCKT" and "AMP".
    if (i > start) words[n++] = text.substr(start, i - start);
  }
  *first = words[0];
  *second = words[1];
}

}  // namespace

int ShowModelNetlist(HWND dialog, int control) {
  if (!gModelNetlistBuffer || !gModelNetlistBuffer[0]) {
    SetDlgItemText(dialog, control, "");
    return 0;
  }
  // 32000 characters are still shown; 32001 bring the notice. The notice then is the field's
  // content, so after a result of 2 the field must not be taken as the netlist.
  if (std::strlen(gModelNetlistBuffer) >= static_cast<size_t>(USER_PART_NETLIST_SHOW_LIMIT)) {
    SetDlgItemText(dialog, control, kTooLargeNotice);
    return 2;
  }
  SetDlgItemText(dialog, control, gModelNetlistBuffer);
  return 1;
}

int AppendNetlistFromEdit(HWND dialog, const char* path, int control) {
  const std::string text = DialogItemText(dialog, control);
  // Lines at "\n" (a "\r" before it is dropped); a last empty line is not written.
  std::vector<std::string> lines;
  size_t start = 0;
  // The "<=" lets the empty piece after a final "\n" through as a line; the trimming below removes
  // it again. When no "\n" is left, end is the text size and start passes it, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // At most 511 characters of each line reach the part file.
    if (line.size() > 511) line.resize(511);
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  bool any = false;
  for (const auto& line : lines) any = any || !line.empty();
  char scratch[MAX_PATH];
  FILE* file = OpenForAppend(path, scratch, sizeof scratch);
  if (!file) return 0;
  // A field with nothing but empty lines adds no section: the replacement is dropped and the part
  // file stays as it was. The file is opened before this test, so a file that cannot be opened is
  // reported even for an empty field.
  if (!any) {
    DiscardReplacement(file, scratch);
    return 0;
  }
  // The leading newline puts the key at the start of a line even if the file's last line was not
  // ended; the key is only recognised there, after blanks at most.
  std::fputs("\n*$STARTNETLIST\n", file);
  for (const auto& line : lines) std::fprintf(file, "%s\n", line.c_str());
  std::fputs("*$ENDNETLIST\n\n", file);
  return CommitReplacement(file, scratch, path) ? 1 : 0;
}

int AppendNetlistFromBuffer(const char* path) {
  char scratch[MAX_PATH];
  FILE* file = OpenForAppend(path, scratch, sizeof scratch);
  if (!file) return 0;
  const int length = gModelNetlistBuffer ? static_cast<int>(std::strlen(gModelNetlistBuffer)) : 0;
  if (length == 0) {
    DiscardReplacement(file, scratch);
    ShowInfoMessage("No model netlist available for part ILEN=%d BUF=%lu", length,
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(gModelNetlistBuffer)));
    return 0;
  }
  std::string text(gModelNetlistBuffer);
  int converted = 0;
  // Turns each "\r\n" into " \n" without changing the length: "A\r\nB" becomes "A \nB". The blank
  // left at the line end is trimmed when WriteUserPartModelNetlist reads the section. Testing i +
  // 1 against the size keeps the look at the next character inside the text.
  for (size_t i = 0; i + 1 < text.size() && converted < 100001; i++) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      text[i] = ' ';
      converted++;
    }
  }
  std::fputs("\n*$STARTNETLIST\n", file);
  std::fputs(text.c_str(), file);
  // The first newline ends a last line that has none of its own, so that the end key does not join
  // the netlist text.
  std::fputs("\n*$ENDNETLIST\n\n", file);
  return CommitReplacement(file, scratch, path) ? 1 : 0;
}

bool IsUserPartPath(const char* path) {
  if (!path) return false;
  const size_t n = std::strlen(path);
  // The length test keeps the pointer inside short names; a bare ".qvp" passes.
  return n >= 4 && strcasecmp(path + n - 4, ".qvp") == 0;
}

int WriteUserPartModelNetlist(FILE* out, const char* path) {
  if (!out || !path || !path[0]) return -1;
  FILE* file = std::fopen(path, "rb");
  // The path is tried as written first, then behind the document folder unless it starts with '/'.
  // The two are joined with no separator added, so the folder text must end in one.
  if (!file && path[0] != '/' && gDocumentFolder[0]) {
    // A link is kept relative to the document's folder.
    std::string inFolder = std::string(gDocumentFolder) + path;
    file = std::fopen(inFolder.c_str(), "rb");
  }
  if (!file) return -1;
  // Only the lines between the netlist keys are SPICE: the embedded symbol is skipped with the
  // other key lines, whatever the lines of its block look like.
  std::vector<std::string> netlist;
  bool inBlock = false, inNetlist = false, found = false, encrypted = false;
  std::string line;
  // Reads character by character, so a line may have any length. A last line without "\n" is still
  // handled, while the empty rest after a final "\n" is not counted as a line.
  for (int c = 0; c != EOF;) {
    line.clear();
    while ((c = std::fgetc(file)) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF && line.empty()) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    const char* text = first == std::string::npos ? "" : line.c_str() + first;
    if (inNetlist) {
      if (std::strncmp(text, "*$ENDNETLIST", 12) == 0) {
        inNetlist = false;
        continue;
      }
      if (std::strncmp(text, ".ENCRYPTED", 10) == 0) encrypted = true;
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
      // Lines are gathered rather than written at once, because ".ENCRYPTED" may turn up on a
      // later line and the result -2 must leave the output untouched. Leading blanks are kept.
      netlist.push_back(line);
    } else if (inBlock) {
      if (std::strncmp(text, "*/", 2) == 0) inBlock = false;
    } else if (std::strncmp(text, "/*", 2) == 0) {
      inBlock = true;
    } else if (std::strncmp(text, "*$STARTNETLIST", 14) == 0) {
      // found stays set after the section ends, so an empty section still returns 1, and the lines
      // of a further section are added to the same list.
      inNetlist = found = true;
    }
  }
  std::fclose(file);
  // An encrypted model stays in its file, which the suite's simulator decrypts whole: it reads
  // nothing of the file before the encrypted text.
  if (encrypted) return -2;
  std::fprintf(out, "* Model netlist of user part %s\n", path);
  for (const std::string& l : netlist) std::fprintf(out, "%s\n", l.c_str());
  if (!found) std::fprintf(out, "* (the user part file holds no model netlist)\n");
  std::fprintf(out, "* End of user part %s\n", path);
  return found ? 1 : 0;
}

int LoadModelTextPreview(FILE* file, int mode, const char* name) {
  // The old text is dropped before the arguments are checked, so even a call that returns 0 leaves
  // no buffer and a capacity of 0.
  FreeIfNotNull(gModelNetlistBuffer);
  gModelNetlistBuffer = nullptr;
  gModelNetlistCapacity = 0;
  gUserPartReader.netlistEncrypted = 0;
  if (!file || mode < 0 || mode > 2) return 0;
  gModelNetlistBuffer = static_cast<char*>(AllocateMemory(USER_PART_NETLIST_BUFFER, 0));
  if (!gModelNetlistBuffer) return 0;
  gModelNetlistCapacity = USER_PART_NETLIST_BUFFER;
  gModelNetlistBuffer[0] = 0;
  PreviewBuffer buffer;
  char line[256];
  int result = 1;
  bool any = false;
  if (mode == 0) {
    while (ReadLine(file, line, sizeof line)) {
      if (strncasecmp(line, ".ENCRYPTED", 10) == 0) gUserPartReader.netlistEncrypted = 1;
      // The 128 spare characters leave room for the truncation marker behind the last whole line,
      // here and in the other modes.
      if (buffer.length + std::strlen(line) + 128 >= static_cast<size_t>(USER_PART_NETLIST_BUFFER) || !buffer.Append(line)) {
        ShowInfoMessage("SPICE model too large - netlist truncated");
        buffer.Marker("\n**** MORE ... NETLIST TRUNCATED\r\n");
        break;
      }
      any = true;
    }
  } else if (mode == 1) {
    bool first = true;
    bool inComment = false;
    while (ReadLine(file, line, sizeof line)) {
      if (!first && !inComment) {
        // Has to come before the comment test below, which would accept "*$" as an ordinary '*'
        // line.
        if (std::strncmp(line, "*$", 2) == 0) {
          result = 2;
          break;
        }
        const char* s = line;
        while (*s == ' ' || *s == '\t') s++;
        // Continuations, blank lines and comments belong to the statement; anything else ends it.
        // With ".MODEL D1 D(IS=1N", "+ N=1)", "* note", ".MODEL D2 D", the first three lines are
        // kept. The line that ends it has already been read from the file.
        const bool take = *s == '+' || *s == 0 || IsCommentLine(s) || std::strncmp(s, "/*", 2) == 0;
        if (!take) break;
        if (std::strncmp(s, "/*", 2) == 0) inComment = std::strstr(s + 2, "*/") == nullptr;
      } else if (inComment && std::strstr(line, "*/")) {
        inComment = false;
      }
      first = false;
      if (buffer.length + std::strlen(line) + 128 >= static_cast<size_t>(USER_PART_NETLIST_BUFFER) || !buffer.Append(line)) {
        ShowInfoMessage("SPICE model too large - .MODEL netlist truncated");
        buffer.Marker("**** MORE ... NETLIST TRUNCATED ****\r\n");
        break;
      }
      any = true;
    }
  } else {
    std::string wanted(name ? name : "");
    for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int depth = 0;
    // Stays 0 until the closing ".ENDS" is read or the text is truncated; a file that ends earlier
    // yields no buffer.
    result = 0;
    while (ReadLine(file, line, sizeof line)) {
      if (buffer.length + std::strlen(line) + 128 >= static_cast<size_t>(USER_PART_NETLIST_BUFFER) || !buffer.Append(line)) {
        ShowInfoMessage("SPICE model too large - .SUBCKT netlist truncated");
        buffer.Marker("\n**** MORE ... NETLIST TRUNCATED\r\n");
        result = 1;
        any = true;
        break;
      }
      any = true;
      if (line[0] != '.') continue;
      std::string first, second;
      DotWords(line, &first, &second);
      if (first == ".SUBCKT") {
        depth++;
      } else if (first == ".ENDS") {
        depth--;
        // Ends at the ".ENDS" that names the wanted subcircuit or at the one that closes the
        // outermost level. For ".SUBCKT A", ".SUBCKT B", ".ENDS B", ".ENDS" with A wanted, depth
        // runs 1, 2, 1, 0 and the last line ends it. The test for an empty name keeps a bare
        // ".ENDS" of an inner subcircuit from matching it.
        if ((!wanted.empty() && second == wanted) || depth <= 0) {
          result = 1;
          break;
        }
      }
    }
  }
  if (!any || result == 0) {
    FreeIfNotNull(gModelNetlistBuffer);
    gModelNetlistBuffer = nullptr;
    gModelNetlistCapacity = 0;
    return 0;
  }
  return result;
}

void CutAtSemicolon(char* text) {
  if (!text) return;
  char* semicolon = std::strchr(text, ';');
  if (semicolon) *semicolon = 0;
}

int SaveUserPartFileDialog(HWND owner, char* path, int size) {
  char initialFolder[512] = "";
  // A remembered folder takes precedence, and the proposed name is then left as it is.
  if (gLastPartFolder[0]) {
    CopyText(initialFolder, gLastPartFolder, sizeof initialFolder);
  } else {
    CopyText(initialFolder, gPartsFolder, sizeof initialFolder);
    // A proposed name without a folder goes into the user parts folder.
    if (path[0] && !std::strchr(path, '/') && !std::strchr(path, '\\') && gPartsFolder[0]) {
      char proposed[512];
      // With the parts folder "/parts", "amp.qvp" becomes "/parts/amp.qvp".
      FormatText(proposed, sizeof proposed, "%s/%s", gPartsFolder, path);
      CopyText(path, proposed, static_cast<size_t>(size));
    }
  }
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The filter is a list of null-terminated pairs ended by an extra null, which the literal's own
  // terminator supplies.
  ofn.lpstrFilter = "User part files (*.qvp)\0*.qvp\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.lpstrInitialDir = initialFolder[0] ? initialFolder : nullptr;
  ofn.lpstrTitle = "Save User Part File";
  ofn.lpstrDefExt = "QVP";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (GetSaveFileName(&ofn)) {
    PathParts parts;
    SplitPath(path, &parts);
    FormatText(gLastPartFolder, sizeof gLastPartFolder, "%s%s", parts.drive, parts.folder);
    return 1;
  }
  // The code is 0 when the user cancelled, so only a real dialog failure is reported; path is
  // emptied in both cases.
  const DWORD code = CommDlgExtendedError();
  if (code != 0) ShowErrorMessage(0, "GetSaveFileName error 0x%lx", static_cast<unsigned long>(code));
  path[0] = 0;
  return 0;
}
