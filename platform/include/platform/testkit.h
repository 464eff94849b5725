// Scripted mode: with ORVANTIS_TEST_SCRIPT set, no message box, dialog or common dialog waits for
// a person; each is answered from the script and written as one line to ORVANTIS_TEST_TRANSCRIPT.
// Tests inside the process can set a hook instead.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "platform/wintypes.h"

namespace plat::testkit {

// A drop of files (an HDROP) as the desktop hands it to a window with WM_DROPFILES, for tests.
void* MakeDrop(const std::vector<std::string>& files);

// True while boxes and dialogs must not wait (script given, or a hook installed).
bool IsScripted();

// Message boxes: the answer (IDOK, IDCANCEL, IDYES, IDNO...) the script or hook gives; nullopt when
// neither answers (the caller then takes the box's default and records it so).
std::optional<int> AnswerBox(const std::string& caption, const std::string& text, UINT style,
                             const std::vector<std::string>& buttons = {});
// Open and save dialogs: the chosen path and filter index, or nullopt for Cancel.
struct FileAnswer { std::string path; int filterIndex = 0; };
std::optional<FileAnswer> AnswerFile(const std::string& title, bool save);
// Font dialogs: nullopt when neither script nor hook answers (the dialog is then cancelled as its
// default); an answer with cancel set is an explicit Cancel.
struct FontAnswer { std::string face; int points = 0; bool bold = false; bool italic = false; bool cancel = false; };
std::optional<FontAnswer> AnswerFont(const std::string& title);
// "<face> <points> [bold] [italic]" (face may hold blanks) or "CANCEL"; nullopt when malformed.
std::optional<FontAnswer> ParseFontAnswer(const std::string& text);
// Dialogs from templates: the actions to run once WM_INITDIALOG has been handled.
struct DialogAction { std::string verb; int id = 0; std::string arg; };
std::optional<std::vector<DialogAction>> AnswerDialog(const std::string& templateName);

// Transcript lines: box|<caption>|<text, newlines as \n>|<answer>[|default], dialog|..., file|...
// The Answer functions record nothing: the caller records the outcome, answered or default.
void RecordBox(const std::string& caption, const std::string& text, const std::string& answer, bool isDefault);
void RecordDialog(const std::string& templateName, const std::string& answer, bool isDefault);
void RecordFile(const std::string& title, const std::string& answer, bool isDefault);
void RecordFont(const std::string& title, const std::string& answer, bool isDefault);
// script|<drive line>|<outcome>: a drive line that could not run as written (e.g. "no window").
void RecordScript(const std::string& line, const std::string& outcome);

// The driving lines of the script (command, post, click, drag, key, idle, grab, close), in order.
struct DriveLine { std::string verb; std::vector<std::string> args; int lineNumber = 0; };
std::vector<DriveLine> TakeDriveLines();

// In-process hook for GoogleTest: it sees every box (kind "box", "file", "font" or "dialog") and answers.
// The answer is written as in a script line: a box answer ("IDYES"), a file answer ("<path>
// [<filter-index>]" or "CANCEL"), a font answer ("Arial 12 bold" or "CANCEL"), or dialog actions ("set 101 text; press 1"). nullopt means the
// default. While a hook is set the script is not asked. For "dialog", caption holds the template;
// for "font", the dialog's title.
// For a box whose buttons carry texts of the program's own (MessageBoxWithButtonTexts), buttons
// holds them in the order of the box's button set; it is empty otherwise.
struct Request {
  std::string kind;
  std::string caption;
  std::string text;
  UINT style = 0;
  bool save = false;
  std::vector<std::string> buttons;
};
using Hook = std::function<std::optional<std::string>(const Request&)>;
void SetHook(Hook hook);  // an empty hook removes it
// The added panel of an open or save dialog that the script or hook answered with a path: the panel
// hook (in-process tests) is called with the panel and that path after the panel has been told of
// the selection and has painted, before the file is confirmed (CDN_FILEOK) and the panel closes, so
// that a test can read its controls and pixels. An empty hook removes it.
using PanelHook = std::function<void(HWND panel, const std::string& path)>;
void SetPanelHook(PanelHook hook);
void InspectPanel(HWND panel, const std::string& path);  // called by the file dialogs
// Everything recorded in this process, newest last (the same lines as the transcript).
const std::vector<std::string>& Transcript();
void ClearTranscript();

// Loads a script now, replacing the one read from ORVANTIS_TEST_SCRIPT (or loaded before); an empty
// path unloads it. False when the file cannot be read. Lines that cannot be understood are skipped
// and listed by ScriptProblems() (also written to standard error).
bool LoadScript(const std::string& path);
const std::vector<std::string>& ScriptProblems();
// "IDOK", "IDCANCEL", "IDYES", "IDNO", "IDABORT", "IDRETRY", "IDIGNORE" and their ids; a plain
// number is accepted as the id.
std::string AnswerName(int id);
std::optional<int> AnswerFromName(const std::string& name);

// Clicks the menu bar of a window (or of the top-level window of a child) on the item at position,
// with mouse events on the bar as a person's click gives, and lets the events that follow run;
// true when that item's popup is then open. The texts of its items (a separator as an empty
// text) go to items. The popup is closed before the return, without a choice, unless keepOpen.
bool ClickMenuBarItem(HWND window, int position, std::vector<std::string>* items, bool keepOpen = false);

// A person's click (left, or right) at a point of a window's client area, given as the pointer's
// press and release to the widget under it (a control's part, a toolbar's button) so that the
// program's own watch of the pointer sees it; the events that follow run before the return.
bool PointerClick(HWND window, POINT client, bool right = false);
// A key (VK_ESCAPE, VK_RETURN, a letter 'A'..'Z'), with Alt held when alt is set, pressed and
// released where the keyboard goes: an open popup menu, else the focus of the window's top-level
// window (its menu bar, when that took the keyboard), else the window's own focus.
bool PointerKey(HWND window, UINT virtualKey, bool alt = false);
// Whether a popup of the menu bar of the window's top-level window is open.
bool MenuBarPopupOpen(HWND window);
// Whether the pointer shows the help cursor over the whole program (a frame's help mode).
bool HelpCursorShown();

// A popup menu as TrackPopupMenu shows it for owner (after WM_INITMENU and WM_INITMENUPOPUP), drawn
// without waiting for a choice, the item at activePosition (-1: none) under the pointer: its pixels
// (as below) and each item's rectangle in them, by position.
bool GrabPopupMenu(HMENU menu, HWND owner, int activePosition, int* width, int* height, std::vector<COLORREF>* pixels,
                   std::vector<RECT>* items = nullptr);

// The entries of an owner-drawn combo box's list as its list shows them (drawn by the parent with
// WM_DRAWITEM at the given width and the measured height), the entry at selected (-1: none)
// selected; false for a box whose entries are not owner-drawn.
struct ComboEntryImage { int width = 0, height = 0; std::vector<COLORREF> pixels; };
bool DrawComboEntries(HWND combo, int selected, int width, std::vector<ComboEntryImage>* entries);

// Pixel images for golden-file tests, as 0x00BBGGRR colours row by row: PNG files written and read.
bool WritePng(const std::string& path, int width, int height, const std::vector<COLORREF>& pixels);
bool ReadPng(const std::string& path, int* width, int* height, std::vector<COLORREF>* pixels);
// Every pixel of a device context's surface (device units), or false when it has none.
bool ReadDcPixels(HDC dc, int* width, int* height, std::vector<COLORREF>* pixels);
// The same of a bitmap (a window's captured image, a loaded strip); the bitmap stays the caller's.
bool ReadBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<COLORREF>* pixels);
// The bytes a window keeps for the pixels of its client area: none while every pixel is one colour
// (nothing drawn but its background or other fills of the whole area), and none once it is gone.
std::size_t WindowPixelBytes(HWND window);

// The texts drawn on any device context with a surface while recording is on, for layout tests:
// each text, the box its glyphs' ink covers on the surface (device pixels; empty when none shows)
// and its whole cell, unclipped (where it would lie on a surface without edges). Turning recording
// on forgets what was recorded.
struct DrawnText {
  std::string text;
  RECT ink{};
  RECT cell{};
};
void RecordDrawnTexts(bool on);
std::vector<DrawnText> DrawnTexts();

}  // namespace plat::testkit
