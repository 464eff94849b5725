// What the browser's dialogs stand on: context help for dialogs, settings pages and the settings
// sheet; the help document shipped beside the program and the help calls that open it; the choice
// dialog (a message box whose buttons are given as texts); and the scan of the program's own path
// and command line at start-up.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "outputbrowser/browser.h"
#include "platform/resources.h"

namespace lsd {

// ---- Start-up ------------------------------------------------------------------------------------
extern char gProgramFolder[512];  // the program's folder, with a trailing separator; empty when unknown
extern int gShowMaximized;        // 1 when the command line holds "-SHOWMAX"

// The command line's tokens: blanks separate them; a token that starts with a double quote runs
// to the next one (the quotes are dropped, and "" gives an empty token).
std::vector<std::string> SplitCommandLine(const char* commandLine);
// Stores the program's folder and recognises "-SHOWMAX" (any letter case) up to the first empty
// token; every other token is left to the browser's own command-line reading.
void ParseProgramCommandLine(HINSTANCE instance, const char* commandLine);

// ---- Objects in the profile ------------------------------------------------------------------------
// Stores an object's bytes as a binary value of the application's profile (hexadecimal digits, two
// per byte); FALSE when the profile cannot be written.
BOOL WriteObjectToProfile(CSerializable& object, const char* section, const char* entry);
// The loading side: the object reads the value's bytes. FALSE, and the object as it was, for a
// value that is missing, not such digits, or not the object's bytes.
BOOL ReadObjectFromProfile(CSerializable& object, const char* section, const char* entry);

// ---- Help ----------------------------------------------------------------------------------------
// One pair of a help table: a control and its help topic; a table ends with a pair of zeros.
struct HelpPair {
  DWORD controlId;
  DWORD topicId;
};

// The help document: an HTML file beside the program (found without regard to case); empty when
// there is none.
constexpr const char* kHelpFileName = "LISDORN.html";
// The texts of the help calls.
constexpr UINT IDS_HELP_MISSING = 210;    // the document is not there (%1 its path)
constexpr UINT IDS_HELP_NO_VIEWER = 211;  // the desktop has no program for it (%1 its path)
constexpr UINT IDS_WHATS_THIS = 212;      // the one entry of the context-help popup
std::string HelpFilePath();
// The anchor of a help topic in the help document: a topic of the dialogs' help tables, or a help
// id of the frame's help mode (HID_BASE_COMMAND + a command, HID_BASE_RESOURCE + a window of the
// frame); empty for a topic it does not know.
const char* HelpTopicAnchor(DWORD topicId);

// The browser's help call. HELP_FINDER and HELP_CONTENTS open the contents; HELP_CONTEXT the topic
// data names; HELP_WM_HELP the topic of the control `window` in the help table `data` (the
// dialog's section, the anchor `section`, when the table has none for it); HELP_CONTEXTMENU first offers "What's
// This?" at the mouse and then does the same. A missing document or a desktop without a program
// for it is told in a message box. TRUE when the document was handed over.
BOOL BrowserHelp(HWND window, UINT command, UINT_PTR data, const char* section = nullptr);

// What the help call hands on: the document's path and the anchor to show ("" for the start).
// Tests put their own in place; an empty function restores the desktop's handler.
using HelpOpener = std::function<bool(const std::string& path, const std::string& anchor)>;
void SetHelpOpener(HelpOpener opener);
// Whether "What's This?" was chosen at a point (screen coordinates); tests put their own answer in
// place; an empty function restores the popup menu.
using WhatsThisAsker = std::function<bool(HWND owner, POINT at)>;
void SetWhatsThisAsker(WhatsThisAsker asker);

// A dialog with context help: F1 and the right mouse button on a control show that control's help
// topic from the table HelpTable gives.
class CHelpDialog : public CDialog {
 public:
  using CDialog::CDialog;
  BOOL OnInitDialog() override;
  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;
  // The dialog's pairs of control id and help topic, ended by a pair of zeros; null for none.
  virtual const HelpPair* HelpTable() const { return nullptr; }
  // The dialog's own section of the help document: "dialog-" and its template's name.
  std::string HelpSection() const { return "dialog-" + m_templateName; }
};

// A page of a settings sheet with context help (here each page is a dialog of its own).
class CHelpPropertyPage : public CHelpDialog {
 public:
  using CHelpDialog::CHelpDialog;
};

// A settings sheet with context help: its help requests go to the page that is open, if any;
// otherwise to its own table.
class CHelpPropertySheet : public CHelpDialog {
 public:
  using CHelpDialog::CHelpDialog;
  BOOL OnInitDialog() override;
  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;
  CHelpPropertyPage* m_activePage = nullptr;
};

// ---- Choice dialog ---------------------------------------------------------------------------------
// A text, caption or button list given as a string resource id (up to 65535) or as text.
struct ChoiceText {
  ChoiceText(UINT id) : m_id(id) {}  // NOLINT: ids and texts both stand here
  ChoiceText(const char* text) : m_text(text ? text : "") {}  // NOLINT
  ChoiceText(const std::string& text) : m_text(text) {}  // NOLINT
  std::string Resolve() const;
  UINT m_id = 0;
  std::string m_text;
};

class CChoiceDialog : public CHelpDialog {
 public:
  static constexpr int kFirstButtonId = 10;
  CChoiceDialog(const ChoiceText& text, const ChoiceText& caption, const ChoiceText& buttons, int iconStyle,
                int defaultIndex, int cancelIndex, HelpPair* helpTable, CWnd* parent);
  ~CChoiceDialog() override;
  CChoiceDialog(const CChoiceDialog&) = delete;
  CChoiceDialog& operator=(const CChoiceDialog&) = delete;
  // The button pressed; the cancel index (0 without one) when there are no buttons; 2 when the
  // dialog cannot be made.
  INT_PTR Run();
  BOOL OnInitDialog() override;
  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;
  void OnCancel() override;
  // Enter reaches the default button; without one it chooses nothing (it would otherwise end the
  // dialog as IDOK, which is the index of the second button).
  void OnOK() override {}
  const HelpPair* HelpTable() const override { return m_helpTable; }
  std::string m_message, m_caption;
  std::vector<std::string> m_buttonTexts;
  int m_iconStyle;
  int m_defaultIndex, m_cancelIndex;
  HelpPair* m_helpTable;
  HFONT m_font = nullptr;
  HWND m_icon = nullptr, m_textStatic = nullptr;
  std::vector<HWND> m_buttons;

 private:
  void Layout();
  plat::res::DialogDef m_template{};
  std::string m_faceName;
};

// Shows the choice dialog and returns the index of the button pressed (see CChoiceDialog::Run).
// The button list is one text with the labels separated by newlines ("&Save\nSave &As...\nCancel").
int ShowChoiceDialog(const ChoiceText& text, const ChoiceText& caption, const ChoiceText& buttons, int iconStyle,
                     int defaultIndex, int cancelIndex, HelpPair* helpTable, CWnd* parent);

}  // namespace lsd
