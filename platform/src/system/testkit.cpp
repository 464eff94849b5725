// Scripted answers for message boxes, dialogs and file dialogs, the driving lines of a test script,
// and the transcript of everything that was answered.
#include "platform/testkit.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/winuser.h"
#include "system/textutil.h"

namespace plat::testkit {
namespace {

// Answers boxes, file, font and other dialogs without a user, from a hook if one is set, otherwise
// from a script. LoadScript sorts the script's lines into answer lists and driving lines, and
// keeps a report of each line it cannot use. The Answer functions then hand out each listed answer
// once, in script order, and the Record functions write the transcript. All of it shares one state
// behind one mutex, and the script named in the environment is loaded at the first query that
// needs it.
struct BoxAnswer { std::string substring; int answer = 0; bool used = false; };
// An entry without an answer stands for CANCEL in the script, which is how a cancelled file dialog
// is kept in the list.
struct FileEntry { std::optional<FileAnswer> answer; bool used = false; };
struct FontEntry { FontAnswer answer; bool used = false; };
struct DialogEntry { std::string templateName; std::vector<DialogAction> actions; bool used = false; };

struct State {
  // Recursive because the calls nest: LoadScript holds it while a bad line goes through Problem to
  // Record, which locks again, and EnsureScript calls LoadScript with it already held. A plain
  // mutex would deadlock there.
  std::recursive_mutex mutex;
  // Set once the environment has been looked at or LoadScript was called, so a script loaded
  // explicitly is not replaced later by the one in the environment.
  bool envChecked = false;
  bool scriptLoaded = false;
  std::vector<BoxAnswer> boxes;
  std::vector<FileEntry> files;
  std::vector<DialogEntry> dialogs;
  std::vector<FontEntry> fonts;
  std::vector<DriveLine> drive;
  std::vector<std::string> problems;
  std::vector<std::string> transcript;
  // While set, it answers in place of the script: the script's answers are neither consulted nor
  // used up.
  Hook hook;
  PanelHook panelHook;
};

State& S() {
  static State* state = new State;  // kept until exit: boxes may be shown from static destructors
  return *state;
}

using sys::SplitBlanks;
using sys::Trim;
using sys::EqualNoCase;
using sys::ParseInt;

struct NamedAnswer { const char* name; int id; };
constexpr NamedAnswer kAnswers[] = {
    {"IDOK", IDOK},       {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY},
    {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},     {"IDNO", IDNO},
};

// Declared ahead because Problem writes to the transcript too.
void Record(const std::string& line);

// A script line that cannot be used: reported on standard error and in the transcript, so that a
// mistake in a script is seen instead of silently changing what the test does.
void Problem(int lineNumber, const std::string& line, const std::string& why) {
  std::string text = "test script line " + std::to_string(lineNumber) + ": " + why + ": " + line;
  std::fprintf(stderr, "%s\n", text.c_str());
  S().problems.push_back(text);
  Record("script|" + line + "|" + why);
}

// "IDOK" and friends, or a plain number, as a control id.
std::optional<int> ParseId(const std::string& token) {
  if (auto named = AnswerFromName(token)) return named;
  return std::nullopt;
}

// Two kinds of empty result are told apart by *ok: true means CANCEL was given, false means there
// was no text at all.
std::optional<FileAnswer> ParseFileAnswer(const std::string& rest, bool* ok) {
  *ok = true;
  std::string text = Trim(rest);
  if (text.empty()) {
    *ok = false;
    return std::nullopt;
  }
  if (EqualNoCase(text, "CANCEL")) return std::nullopt;
  FileAnswer answer;
  answer.path = text;
  size_t blank = text.find_last_of(" \t");
  if (blank != std::string::npos) {
    std::string last = text.substr(blank + 1);
    // A last word that is a number of 0 or more is the filter index: "out.txt 2" gives path
    // "out.txt" and index 2. With any other last word the whole text is the path, so a path may
    // contain blanks.
    if (auto index = ParseInt(last); index && *index >= 0) {
      answer.filterIndex = *index;
      answer.path = Trim(text.substr(0, blank));
    }
  }
  return answer;
}

// "set 101 text; check 102 1; select 103 2; press 1"
bool ParseActions(const std::string& text, std::vector<DialogAction>* out, std::string* why) {
  size_t start = 0;
  // In "check 102 1; press 1" the first piece ends at 11 and the next starts at 12; the second
  // ends at the text size, 20, which sets start to 21 and ends the loop. Empty pieces are skipped,
  // so a trailing semicolon does no harm.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string piece = Trim(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    std::vector<std::string> words = SplitBlanks(piece, 3);
    DialogAction action;
    action.verb = words[0];
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    for (char& c : action.verb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (words.size() < 2) {
      *why = "action without a control id";
      return false;
    }
    auto id = ParseId(words[1]);
    if (!id) {
      *why = "bad control id '" + words[1] + "'";
      return false;
    }
    action.id = *id;
    action.arg = words.size() > 2 ? words[2] : std::string();
    if (action.verb == "set" || action.verb == "setw") {
      // the text keeps its inner blanks; an empty text clears the field
    } else if (action.verb == "check") {
      if (action.arg != "0" && action.arg != "1") {
        *why = "check needs 0 or 1";
        return false;
      }
    } else if (action.verb == "select") {
      if (!ParseInt(action.arg)) {
        *why = "select needs an index";
        return false;
      }
    } else if (action.verb == "press") {
      if (!action.arg.empty()) {
        *why = "press takes only a control id";
        return false;
      }
    } else {
      *why = "unknown dialog action '" + words[0] + "'";
      return false;
    }
    out->push_back(action);
  }
  if (out->empty()) {
    *why = "dialog answer without actions";
    return false;
  }
  return true;
}

// Reads what follows "answer": a kind, then its own form. An entry joins its list only after the
// whole line has been read, so a bad line leaves a report and no half-filled answer.
void ParseAnswerLine(const std::string& rest, int lineNumber, const std::string& line) {
  std::vector<std::string> words = SplitBlanks(rest, 2);
  if (words.empty()) {
    Problem(lineNumber, line, "answer without a kind");
    return;
  }
  std::string kind = words[0];
  std::string tail = words.size() > 1 ? words[1] : std::string();
  State& s = S();
  if (EqualNoCase(kind, "box")) {
    // The answer is the last word, since the text may hold blanks: "Save changes? IDYES" splits
    // into the text "Save changes?" and the answer IDYES.
    size_t blank = tail.find_last_of(" \t");
    if (blank == std::string::npos) {
      Problem(lineNumber, line, "box answer needs a text and an answer");
      return;
    }
    auto answer = AnswerFromName(tail.substr(blank + 1));
    std::string substring = Trim(tail.substr(0, blank));
    if (!answer || substring.empty()) {
      Problem(lineNumber, line, "bad box answer");
      return;
    }
    s.boxes.push_back({substring, *answer, false});
  } else if (EqualNoCase(kind, "file")) {
    bool ok = false;
    auto answer = ParseFileAnswer(tail, &ok);
    if (!ok) {
      Problem(lineNumber, line, "file answer needs a path or CANCEL");
      return;
    }
    s.files.push_back({answer, false});
  } else if (EqualNoCase(kind, "font")) {
    auto answer = ParseFontAnswer(tail);
    if (!answer) {
      Problem(lineNumber, line, "font answer needs a face and a size in points, or CANCEL");
      return;
    }
    s.fonts.push_back({*answer, false});
  } else if (EqualNoCase(kind, "dialog")) {
    std::vector<std::string> parts = SplitBlanks(tail, 2);
    DialogEntry entry;
    std::string why;
    if (parts.size() < 2) {
      Problem(lineNumber, line, "dialog answer needs a template and actions");
      return;
    }
    entry.templateName = parts[0];
    if (!ParseActions(parts[1], &entry.actions, &why)) {
      Problem(lineNumber, line, why);
      return;
    }
    s.dialogs.push_back(std::move(entry));
  } else {
    Problem(lineNumber, line, "unknown answer kind '" + kind + "'");
  }
}

// Reads a line that is not an answer. The verb may be in any case, but the button word of a click
// must be lower case. The finished line waits in the list until TakeDriveLines fetches it.
void ParseDriveLine(const std::string& verbWord, const std::string& rest, int lineNumber, const std::string& line) {
  DriveLine drive;
  drive.verb = verbWord;
  for (char& c : drive.verb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  drive.args = SplitBlanks(rest, 0);
  drive.lineNumber = lineNumber;
  const std::vector<std::string>& a = drive.args;
  const std::string& v = drive.verb;
  // Only the shape is checked here; the numbers are read (and refused) where the line runs.
  bool ok = true;
  if (v == "command") {
    ok = a.size() == 2;
  } else if (v == "post") {
    ok = a.size() == 4;
  } else if (v == "click") {
    // Three arguments are enough; a fourth must name the button, so "click 5 10 20" and "click 5
    // 10 20 right" pass and "click 5 10 20 middle" is reported.
    ok = (a.size() == 3 || a.size() == 4) && (a.size() == 3 || a[3] == "left" || a[3] == "right" || a[3] == "double");
  } else if (v == "drag") {
    ok = a.size() == 5;
  } else if (v == "key") {
    ok = a.size() == 2;
  } else if (v == "idle") {
    ok = a.empty();
  } else if (v == "grab") {
    ok = a.size() == 2;
  } else if (v == "close") {
    ok = a.size() == 1;
  } else {
    Problem(lineNumber, line, "unknown verb '" + verbWord + "'");
    return;
  }
  if (!ok) {
    Problem(lineNumber, line, "wrong arguments for " + v);
    return;
  }
  S().drive.push_back(std::move(drive));
}

// Drops everything that came from a script. The hooks, the transcript and envChecked stay as they
// are.
void ClearScript() {
  State& s = S();
  s.scriptLoaded = false;
  s.boxes.clear();
  s.files.clear();
  s.dialogs.clear();
  s.fonts.clear();
  s.drive.clear();
  s.problems.clear();
}

// Call with the mutex held. The flag is set before loading, so a script that cannot be read is
// reported once and not tried again at every query.
void EnsureScript() {
  State& s = S();
  if (s.envChecked) return;
  s.envChecked = true;
  const char* path = std::getenv("ORVANTIS_TEST_SCRIPT");
  if (path && *path) LoadScript(path);
}

bool EnvScripted() {
  const char* path = std::getenv("ORVANTIS_TEST_SCRIPT");
  return path && *path;
}

// Keeps a transcript entry on one line: CR LF, a lone LF and a lone CR each become a backslash and
// an n. The CR of a pair is skipped so that the pair gives one mark, not two.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

void Record(const std::string& line) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.transcript.push_back(line);
  // Looked up for each line, so the file can be switched during a run. The line is in memory
  // already and stays there if the file cannot be opened.
  const char* path = std::getenv("ORVANTIS_TEST_TRANSCRIPT");
  if (!path || !*path) return;
  // Opened for each line so that a crash later keeps everything written before it.
  if (std::FILE* f = std::fopen(path, "ab")) {
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fflush(f);
    std::fclose(f);
  }
}

// The first script answer not used yet that fits, marked used; null when none is left.
template <class Entry, class Fits>
Entry* TakeAnswer(std::vector<Entry>& entries, Fits fits) {
  for (Entry& entry : entries) {
    if (entry.used || !fits(entry)) continue;
    entry.used = true;
    return &entry;
  }
  return nullptr;
}

}  // namespace

std::string AnswerName(int id) {
  for (const auto& a : kAnswers) {
    if (a.id == id) return a.name;
  }
  return std::to_string(id);
}

// The names are tried first, in any case, then a plain number, so "idyes" and the number behind
// IDYES give the same result. Empty when the text is neither.
std::optional<int> AnswerFromName(const std::string& name) {
  std::string text = Trim(name);
  for (const auto& a : kAnswers) {
    if (EqualNoCase(text, a.name)) return a.id;
  }
  return ParseInt(text);
}

// Replaces the script loaded before; an empty path only clears it. True means the file could be
// read, even when some lines were bad: ScriptProblems tells those.
bool LoadScript(const std::string& path) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.envChecked = true;
  ClearScript();
  if (path.empty()) return true;
  // Set before the file is opened, so IsScripted stays true for a script that cannot be read.
  s.scriptLoaded = true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Problem(0, path, "cannot read the script");
    return false;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    // Blank lines and comments count too, so a report gives the line's place in the file. Number 0
    // is used for the file as a whole.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    std::vector<std::string> words = SplitBlanks(text, 2);
    std::string rest = words.size() > 1 ? words[1] : std::string();
    if (EqualNoCase(words[0], "answer")) {
      ParseAnswerLine(rest, lineNumber, text);
    } else {
      ParseDriveLine(words[0], rest, lineNumber, text);
    }
  }
  return true;
}

const std::vector<std::string>& ScriptProblems() {
  std::lock_guard lock(S().mutex);
  EnsureScript();
  return S().problems;
}

bool IsScripted() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  EnsureScript();
  // The variable counts by itself, so this stays true after LoadScript was called with an empty
  // path while the variable is set.
  return s.hook || s.scriptLoaded || EnvScripted();
}

std::optional<int> AnswerBox(const std::string& caption, const std::string& text, UINT style,
                             const std::vector<std::string>& buttons) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  EnsureScript();
  if (s.hook) {
    // The hook is copied and called without the mutex, so it may take its time or wait for another
    // thread that uses these functions, and SetHook may replace it meanwhile. The other Answer
    // functions do the same.
    Hook hook = s.hook;
    lock.unlock();
    auto answer = hook(Request{"box", caption, text, style, false, buttons});
    if (!answer) return std::nullopt;
    return AnswerFromName(*answer);
  }
  // Only the text is searched, not the caption, and "*" fits every box. The first unused fit wins,
  // so a "*" line placed before a specific one is taken first.
  BoxAnswer* box = TakeAnswer(s.boxes, [&text](const BoxAnswer& b) {
    return b.substring == "*" || text.find(b.substring) != std::string::npos;
  });
  if (box == nullptr) return std::nullopt;
  return box->answer;
}

std::optional<FileAnswer> AnswerFile(const std::string& title, bool save) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  EnsureScript();
  if (s.hook) {
    Hook hook = s.hook;
    lock.unlock();
    auto answer = hook(Request{"file", title, std::string(), 0, save, {}});
    if (!answer) return std::nullopt;
    bool ok = false;
    return ParseFileAnswer(*answer, &ok);
  }
  FileEntry* entry = TakeAnswer(s.files, [](const FileEntry&) { return true; });
  if (entry == nullptr) return std::nullopt;
  return entry->answer;
}

// Reads from the end, because a face name may hold blanks: "Courier New 10 bold italic" loses
// italic, then bold, then gives 10 points and the face "Courier New". Cancel is a flag in the
// result; an empty result means the text was no font.
std::optional<FontAnswer> ParseFontAnswer(const std::string& text) {
  std::string rest = Trim(text);
  if (EqualNoCase(rest, "CANCEL")) {
    FontAnswer cancel;
    cancel.cancel = true;
    return cancel;
  }
  FontAnswer answer;
  // Style words come last, in either order; the word before them is the size.
  for (int i = 0; i < 2; ++i) {
    size_t blank = rest.find_last_of(" \t");
    if (blank == std::string::npos) break;
    std::string last = rest.substr(blank + 1);
    // Each style counts once: in "Arial 10 bold bold" the second one found stays, is then read as
    // the size, and the text is refused.
    if (EqualNoCase(last, "bold") && !answer.bold) {
      answer.bold = true;
    } else if (EqualNoCase(last, "italic") && !answer.italic) {
      answer.italic = true;
    } else {
      break;
    }
    rest = Trim(rest.substr(0, blank));
  }
  size_t blank = rest.find_last_of(" \t");
  if (blank == std::string::npos) return std::nullopt;
  auto points = ParseInt(rest.substr(blank + 1));
  if (!points || *points < 1 || *points > 1638) return std::nullopt;
  answer.points = *points;
  answer.face = Trim(rest.substr(0, blank));
  if (answer.face.empty()) return std::nullopt;
  return answer;
}

std::optional<FontAnswer> AnswerFont(const std::string& title) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  EnsureScript();
  if (s.hook) {
    Hook hook = s.hook;
    lock.unlock();
    auto answer = hook(Request{"font", title, std::string(), 0, false, {}});
    if (!answer) return std::nullopt;
    auto font = ParseFontAnswer(*answer);
    if (!font) std::fprintf(stderr, "test hook answer for font dialog %s: not a font: %s\n", title.c_str(), answer->c_str());
    return font;
  }
  FontEntry* entry = TakeAnswer(s.fonts, [](const FontEntry&) { return true; });
  if (entry == nullptr) return std::nullopt;
  return entry->answer;
}

std::optional<std::vector<DialogAction>> AnswerDialog(const std::string& templateName) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  EnsureScript();
  if (s.hook) {
    Hook hook = s.hook;
    lock.unlock();
    auto answer = hook(Request{"dialog", templateName, std::string(), 0, false, {}});
    if (!answer) return std::nullopt;
    std::vector<DialogAction> actions;
    std::string why;
    // A hook's answer has the same form as the actions in a script. One that cannot be read is
    // reported on standard error only and counts as no answer.
    if (!ParseActions(*answer, &actions, &why)) {
      std::fprintf(stderr, "test hook answer for dialog %s: %s\n", templateName.c_str(), why.c_str());
      return std::nullopt;
    }
    return actions;
  }
  DialogEntry* entry = TakeAnswer(s.dialogs, [&templateName](const DialogEntry& e) {
    return EqualNoCase(e.templateName, templateName);
  });
  if (entry == nullptr) return std::nullopt;
  return entry->actions;
}

void SetPanelHook(PanelHook hook) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.panelHook = std::move(hook);
}

void InspectPanel(HWND panel, const std::string& path) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  PanelHook hook = s.panelHook;
  // Unlocked before the call for the same reason as in AnswerBox: the hook runs foreign code of
  // unknown length.
  lock.unlock();
  if (hook) hook(panel, path);
}

// Fields are parted by bars, and the last is there only for a default answer:
// box|Title|Text|IDOK|default.
void RecordBox(const std::string& caption, const std::string& text, const std::string& answer, bool isDefault) {
  Record("box|" + Escape(caption) + "|" + Escape(text) + "|" + answer + (isDefault ? "|default" : ""));
}

void RecordDialog(const std::string& templateName, const std::string& answer, bool isDefault) {
  Record("dialog|" + templateName + "|" + Escape(answer) + (isDefault ? "|default" : ""));
}

void RecordScript(const std::string& line, const std::string& outcome) {
  Record("script|" + Escape(line) + "|" + outcome);
}

void RecordFile(const std::string& title, const std::string& answer, bool isDefault) {
  Record("file|" + Escape(title) + "|" + Escape(answer) + (isDefault ? "|default" : ""));
}

void RecordFont(const std::string& title, const std::string& answer, bool isDefault) {
  Record("font|" + Escape(title) + "|" + Escape(answer) + (isDefault ? "|default" : ""));
}

std::vector<DriveLine> TakeDriveLines() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  EnsureScript();
  std::vector<DriveLine> lines;
  // The swap empties the stored list, so each line is handed out once; a second call gets nothing
  // until a script is loaded again.
  lines.swap(s.drive);
  return lines;
}

void SetHook(Hook hook) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.hook = std::move(hook);
}

const std::vector<std::string>& Transcript() {
  std::lock_guard lock(S().mutex);
  return S().transcript;
}

// Empties the list in memory only; lines already written to the transcript file stay there.
void ClearTranscript() {
  std::lock_guard lock(S().mutex);
  S().transcript.clear();
}

}  // namespace plat::testkit
