// Scripted mode: with ORVANTIS_TEST_SCRIPT set, no message box, dialog or common dialog waits for
// a person; each is answered from the script and written as one line to ORVANTIS_TEST_TRANSCRIPT.
// Tests inside the process can set a hook instead.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "platform/wintypes.h"

namespace plat::testkit {

// True while boxes and dialogs must not wait (script given, or a hook installed).
bool IsScripted();

// Message boxes: the answer (IDOK, IDCANCEL, IDYES, IDNO...) the script or hook gives; nullopt when
// neither answers (the caller then takes the box's default and records it so).
std::optional<int> AnswerBox(const std::string& caption, const std::string& text, UINT style);
// Open and save dialogs: the chosen path and filter index, or nullopt for Cancel.
struct FileAnswer { std::string path; int filterIndex = 0; };
std::optional<FileAnswer> AnswerFile(const std::string& title, bool save);
// Dialogs from templates: the actions to run once WM_INITDIALOG has been handled.
struct DialogAction { std::string verb; int id = 0; std::string arg; };
std::optional<std::vector<DialogAction>> AnswerDialog(const std::string& templateName);

// Transcript lines: box|<caption>|<text, newlines as \n>|<answer>[|default], dialog|..., file|...
void RecordBox(const std::string& caption, const std::string& text, const std::string& answer, bool isDefault);
void RecordDialog(const std::string& templateName, const std::string& answer, bool isDefault);
void RecordFile(const std::string& title, const std::string& answer, bool isDefault);

// The driving lines of the script (command, post, click, drag, key, idle, grab, close), in order.
struct DriveLine { std::string verb; std::vector<std::string> args; int lineNumber = 0; };
std::vector<DriveLine> TakeDriveLines();

// In-process hook for GoogleTest: it sees every box (kind "box", "file" or "dialog") and answers.
struct Request { std::string kind; std::string caption; std::string text; UINT style = 0; bool save = false; };
using Hook = std::function<std::optional<std::string>(const Request&)>;
void SetHook(Hook hook);  // an empty hook removes it
// Everything recorded in this process, newest last (the same lines as the transcript).
const std::vector<std::string>& Transcript();
void ClearTranscript();

}  // namespace plat::testkit
