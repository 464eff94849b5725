// The browser's dialog foundations in-process: the choice dialog's layout, keys and answers; the
// context help of the dialogs and settings pages reaching the help call with each control's topic;
// the help document shipped with the program and the messages when it cannot be shown; the
// start-up scan of the command line; and the save question of a Word 6 document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "outputbrowser/browser.h"
#include "outputbrowser/dialogs.h"
#include "outputbrowser/tests/appsupport.h"
#include "outputbrowser/tests/filesupport.h"
#include "platform/resources.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"

namespace {

using namespace browser_test;

namespace fs = std::filesystem;

fs::path ShippedHelp() { return fs::path(OUTPUTBROWSER_FIXTURES) / "../../../programs/Lisdorn/help/LISDORN.html"; }

RECT ClientRectOf(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ScreenToClient(parent, &tl);
  ScreenToClient(parent, &br);
  return RECT{tl.x, tl.y, br.x, br.y};
}

// Presses a key in a dialog as its message loop would hand it over.
void PressKey(HWND dialog, UINT key) {
  MSG msg{};
  msg.hwnd = dialog;
  msg.message = WM_KEYDOWN;
  msg.wParam = key;
  IsDialogMessage(dialog, &msg);
}

class BrowserDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lisdorn-dialogs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "program");
    fs::copy_file(ShippedHelp(), dir_ / "program" / "LISDORN.html");
    // No office converter: Word documents are not written here.
    setenv("ORVANTIS_OFFICE_COMMAND", (dir_ / "no-office").c_str(), 1);
    ResetDocTypeTable();
    setenv("ORVANTIS_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    setenv("ORVANTIS_PROGRAM_DIR", (dir_ / "program").c_str(), 1);
    fs::create_directories(dir_ / "bus");
    fs::permissions(dir_ / "bus", fs::perms::owner_all);
    setenv("ORVANTIS_BUS_DIR", (dir_ / "bus").c_str(), 1);
    plat::testkit::ClearTranscript();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "file" && !files_.empty()) {
        std::string a = files_.front();
        files_.pop_front();
        return a;
      }
      if (r.kind != "dialog") return std::nullopt;
      auto it = inDialog_.find(r.caption);
      if (it == inDialog_.end() || it->second.empty()) return std::nullopt;
      auto step = it->second.front();
      it->second.pop_front();
      return step();
    });
    SetHelpOpener([this](const std::string& path, const std::string& anchor) {
      opened_.push_back(path + "#" + anchor);
      return opens_;
    });
    SetWhatsThisAsker([this](HWND, POINT) { return whatsThis_; });
    app_ = std::make_unique<CBrowserApp>();
  }
  void TearDown() override {
    if (app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) app_->m_pMainWnd->DestroyWindow();
    app_.reset();
    SetHelpOpener(nullptr);
    SetWhatsThisAsker(nullptr);
    plat::testkit::SetHook(nullptr);
    unsetenv("ORVANTIS_PROGRAM_DIR");
    unsetenv("ORVANTIS_OPEN_COMMAND");
    unsetenv("ORVANTIS_OFFICE_COMMAND");
    ResetDocTypeTable();
    fs::remove_all(dir_);
  }
  void Start(const char* commandLine = "") {
    app_->m_lpCmdLine = commandLine;
    ASSERT_TRUE(app_->InitInstance());
  }
  CBrowserDoc* Doc() { return static_cast<CBrowserDoc*>(app_->Templates().front()->GetDocuments().front()); }
  void Command(UINT id) { app_->m_pMainWnd->SendMessage(WM_COMMAND, id, 0); }
  std::vector<std::string> Boxes() { return TranscriptBoxes(); }
  std::string Help(const char* anchor) { return (dir_ / "program" / "LISDORN.html").string() + "#" + anchor; }

  fs::path dir_;
  std::unique_ptr<CBrowserApp> app_;
  std::deque<std::string> files_;
  // What runs inside a dialog, by its template, once per opening; it answers the dialog.
  std::map<std::string, std::deque<std::function<std::optional<std::string>()>>> inDialog_;
  std::vector<std::string> opened_;
  bool opens_ = true;
  bool whatsThis_ = true;
};

// ---- Choice dialog -----------------------------------------------------------------------------------

struct ChoiceLook {
  RECT client{}, icon{}, text{};
  std::vector<RECT> buttons;
  std::vector<std::string> labels;
  int focused = -1;
  std::string caption, message;
  bool contextHelp = false;
  int averageCharWidth = 0;  // of the text's font
};

ChoiceLook LookAt(HWND dialog) {
  ChoiceLook look;
  GetClientRect(dialog, &look.client);
  char text[1024];
  GetWindowText(dialog, text, sizeof text);
  look.caption = text;
  look.contextHelp = (GetWindowLong(dialog, GWL_STYLE) & DS_CONTEXTHELP) != 0;
  for (int i = 0;; ++i) {
    HWND button = GetDlgItem(dialog, CChoiceDialog::kFirstButtonId + i);
    if (button == nullptr) break;
    look.buttons.push_back(ClientRectOf(dialog, button));
    GetWindowText(button, text, sizeof text);
    look.labels.push_back(text);
    if (GetFocus() == button) look.focused = i;
  }
  // The two statics have no id of their own (65535): ask the dialog object for them.
  auto* object = reinterpret_cast<CChoiceDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  if (object != nullptr && object->m_icon != nullptr && object->m_textStatic != nullptr) {
    EXPECT_EQ(GetDlgCtrlID(object->m_icon), 0xFFFF);
    EXPECT_EQ(GetDlgCtrlID(object->m_textStatic), 0xFFFF);
    look.icon = ClientRectOf(dialog, object->m_icon);
    look.text = ClientRectOf(dialog, object->m_textStatic);
    GetWindowText(object->m_textStatic, text, sizeof text);
    look.message = text;
    HDC dc = GetDC(object->m_textStatic);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(object->m_textStatic, WM_GETFONT, 0, 0)));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    look.averageCharWidth = tm.tmAveCharWidth;
    SelectObject(dc, old);
    ReleaseDC(object->m_textStatic, dc);
  }
  return look;
}

TEST_F(BrowserDialogs, TheChoiceDialogLaysOutItsButtonsFocusesTheDefaultAndAnswersItsIndex) {
  Start();
  const int iconWidth = GetSystemMetrics(SM_CXICON), iconHeight = GetSystemMetrics(SM_CYICON);
  const int m = iconWidth / 2;
  ChoiceLook look;
  auto capture = [&look]() -> std::optional<std::string> {
    look = LookAt(FindWindow("#32770", "Keep it?"));
    return std::nullopt;
  };
  // Escape ends with the cancel index; the dialog was laid out as the rules say.
  inDialog_["LISDORN_CHOICE_DLG"] = {[&]() -> std::optional<std::string> {
    capture();
    PressKey(FindWindow("#32770", "Keep it?"), VK_ESCAPE);
    return std::nullopt;
  }};
  EXPECT_EQ(ShowChoiceDialog("Short text.", "Keep it?", "&Save\nSave &As...\nCancel", MB_ICONQUESTION, 1, 2, nullptr,
                             app_->m_pMainWnd),
            2);
  ASSERT_EQ(look.labels, (std::vector<std::string>{"&Save", "Save &As...", "Cancel"}));
  EXPECT_EQ(look.focused, 1);
  EXPECT_EQ(look.caption, "Keep it?");
  EXPECT_EQ(look.message, "Short text.");
  EXPECT_FALSE(look.contextHelp);  // no help table
  EXPECT_EQ(look.icon.left, m);
  EXPECT_EQ(look.icon.top, m);
  EXPECT_EQ(look.text.left, 2 * m + iconWidth);
  EXPECT_EQ(look.text.top, m);
  // One row of buttons m apart, centred, below the icon (taller than one line of text).
  const int rowTop = 2 * m + std::max<int>(look.text.bottom - look.text.top, iconHeight);
  int rowWidth = m;
  for (size_t i = 0; i < look.buttons.size(); ++i) {
    EXPECT_EQ(look.buttons[i].top, rowTop) << i;
    EXPECT_EQ(look.buttons[i].bottom - look.buttons[i].top, look.buttons[0].bottom - look.buttons[0].top);
    if (i > 0) {
      EXPECT_EQ(look.buttons[i].left, look.buttons[i - 1].right + m) << i;
    }
    rowWidth += look.buttons[i].right - look.buttons[i].left + m;
  }
  EXPECT_EQ(look.buttons[0].left, (2 * m + look.client.right - rowWidth) / 2);
  EXPECT_GE(look.client.right, rowWidth);
  EXPECT_EQ(look.client.bottom, look.buttons[0].bottom + m);
  // Wider labels get wider buttons: each is its label's width and the same padding.
  EXPECT_GT(look.buttons[1].right - look.buttons[1].left, look.buttons[0].right - look.buttons[0].left);

  // A button answers with its index; Enter presses the focused default.
  inDialog_["LISDORN_CHOICE_DLG"] = {[] { return std::optional<std::string>("press 10"); },
                                     [] {
                                       PressKey(FindWindow("#32770", "Keep it?"), VK_RETURN);
                                       return std::optional<std::string>();
                                     }};
  EXPECT_EQ(ShowChoiceDialog("Short text.", "Keep it?", "&Save\nSave &As...\nCancel", MB_ICONQUESTION, 1, 2, nullptr,
                             app_->m_pMainWnd),
            0);
  EXPECT_EQ(ShowChoiceDialog("Short text.", "Keep it?", "&Save\nSave &As...\nCancel", MB_ICONQUESTION, 1, 2, nullptr,
                             app_->m_pMainWnd),
            1);
}

TEST_F(BrowserDialogs, ALongMessageWrapsAndTheDialogGrowsInHeightOnly) {
  Start();
  const int fiveEighths = GetSystemMetrics(SM_CXSCREEN) * 5 / 8;
  std::string sentence = "The simulator wrote a listing that this browser can show but not write back as it was. ";
  std::string longText;
  for (int i = 0; i < 12; ++i) longText += sentence;
  ChoiceLook shortLook, longLook;
  inDialog_["LISDORN_CHOICE_DLG"] = {[&] {
                                       shortLook = LookAt(FindWindow("#32770", "Wrap"));
                                       return std::optional<std::string>("press 10");
                                     },
                                     [&] {
                                       longLook = LookAt(FindWindow("#32770", "Wrap"));
                                       return std::optional<std::string>("press 11");
                                     }};
  EXPECT_EQ(ShowChoiceDialog(sentence, "Wrap", "OK\nCancel", MB_ICONASTERISK, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(ShowChoiceDialog(longText, "Wrap", "OK\nCancel", MB_ICONASTERISK, 0, 1, nullptr, nullptr), 1);
  EXPECT_LE(longLook.client.right, fiveEighths);
  // Its lines are of a readable length: about 64 characters of the dialog's font, on any screen.
  EXPECT_GE(longLook.text.right - longLook.text.left, 60 * longLook.averageCharWidth);
  EXPECT_LE(longLook.text.right - longLook.text.left, 64 * longLook.averageCharWidth);
  EXPECT_GT(longLook.text.bottom - longLook.text.top, 3 * (shortLook.text.bottom - shortLook.text.top));
  EXPECT_GT(longLook.client.bottom, shortLook.client.bottom);
  EXPECT_EQ(longLook.buttons[0].top - longLook.text.bottom, GetSystemMetrics(SM_CXICON) / 2);
  // A caption or a row of buttons wider than the text widens the dialog to hold it.
  ChoiceLook wide;
  std::string caption(120, 'W');
  inDialog_["LISDORN_CHOICE_DLG"] = {[&] {
    wide = LookAt(FindWindow("#32770", caption.c_str()));
    return std::optional<std::string>("press 10");
  }};
  EXPECT_EQ(ShowChoiceDialog("x", caption, "A\nB", 0, 0, 1, nullptr, nullptr), 0);
  HDC dc = GetDC(app_->m_pMainWnd->m_hWnd);
  SIZE captionSize{};
  LOGFONT lf{};
  lf.lfHeight = -10;
  lf.lfWeight = FW_NORMAL;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "MS Sans Serif");
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &captionSize);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(app_->m_pMainWnd->m_hWnd, dc);
  EXPECT_EQ(wide.client.right, captionSize.cx);
}

TEST_F(BrowserDialogs, CancelWithoutACancelIndexAndNoButtonsAtAll) {
  Start();
  // Without a cancel index, Escape and the close box end the dialog as Cancel does: 2.
  inDialog_["LISDORN_CHOICE_DLG"] = {[] {
                                       PressKey(FindWindow("#32770", "Q"), VK_ESCAPE);
                                       return std::optional<std::string>();
                                     },
                                     [] {
                                       SendMessage(FindWindow("#32770", "Q"), WM_CLOSE, 0, 0);
                                       return std::optional<std::string>();
                                     }};
  EXPECT_EQ(ShowChoiceDialog("?", "Q", "Yes\nNo\nMaybe\nLater", MB_ICONQUESTION, 0, -1, nullptr, nullptr), 2);
  EXPECT_EQ(ShowChoiceDialog("?", "Q", "Yes\nNo\nMaybe\nLater", MB_ICONQUESTION, 0, 3, nullptr, nullptr), 3);
  // Without a default button Enter chooses nothing; the dialog ends only by a button or Cancel.
  inDialog_["LISDORN_CHOICE_DLG"] = {[] {
    HWND dialog = FindWindow("#32770", "Q");
    PressKey(dialog, VK_RETURN);  // had it ended the dialog, the answer would be 1
    return std::optional<std::string>("press 12");
  }};
  EXPECT_EQ(ShowChoiceDialog("?", "Q", "Yes\nNo\nMaybe\nLater", MB_ICONQUESTION, -1, 3, nullptr, nullptr), 2);
  // No button text: the cancel index (0 without one) and nothing shown.
  plat::testkit::ClearTranscript();
  EXPECT_EQ(ShowChoiceDialog("?", "Q", "", MB_ICONQUESTION, 0, 1, nullptr, nullptr), 1);
  EXPECT_EQ(ShowChoiceDialog("?", "Q", "", MB_ICONQUESTION, 0, -1, nullptr, nullptr), 0);
  EXPECT_TRUE(plat::testkit::Transcript().empty());
  // Texts given as string resources.
  ChoiceLook look;
  inDialog_["LISDORN_CHOICE_DLG"] = {[&] {
    look = LookAt(FindWindow("#32770", "Orvantis File Browser"));
    return std::optional<std::string>("press 12");
  }};
  EXPECT_EQ(ShowChoiceDialog(126, 57344, 127, MB_ICONQUESTION, 1, 2, nullptr, nullptr), 2);
  EXPECT_EQ(look.labels, (std::vector<std::string>{"&Save", "Save &As...", "Cancel"}));
  EXPECT_EQ(look.message.rfind("This document was created by Word 6.0.", 0), 0u);
}

TEST_F(BrowserDialogs, TheChoiceDialogsHelpTableNamesItsButtonsAndF1ShowsTheirTopics) {
  Start();
  HelpPair table[] = {{0, 1004}, {0, 1005}, {0, 1006}, {0, 0}};
  bool contextHelp = false;
  inDialog_["LISDORN_CHOICE_DLG"] = {[&] {
    HWND dialog = FindWindow("#32770", "Tabs?");
    contextHelp = (GetWindowLong(dialog, GWL_STYLE) & DS_CONTEXTHELP) != 0;
    SetFocus(GetDlgItem(dialog, 11));
    PressKey(dialog, VK_F1);
    return std::optional<std::string>("press 12");
  }};
  EXPECT_EQ(ShowChoiceDialog("Which?", "Tabs?", "Set\nClear\nClear All", MB_ICONQUESTION, 0, 2, table, nullptr), 2);
  EXPECT_EQ(table[0].controlId, 10u);
  EXPECT_EQ(table[1].controlId, 11u);
  EXPECT_EQ(table[2].controlId, 12u);
  EXPECT_EQ(table[3].controlId, 0u);
  EXPECT_TRUE(contextHelp);
  EXPECT_EQ(opened_, (std::vector<std::string>{Help("tabs-clear")}));
}

// ---- Context help --------------------------------------------------------------------------------

TEST_F(BrowserDialogs, F1AndWhatsThisInTheDialogsOpenTheTopicOfTheControl) {
  Start();
  fs::path rtf = dir_ / "doc.rtf";
  std::ofstream(rtf) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 text\\par}";
  ASSERT_NE(app_->OpenDocumentFile(rtf.c_str()), nullptr);
  auto inside = [](const char* caption, std::function<void(HWND)> act) {
    return [caption, act]() -> std::optional<std::string> {
      act(FindWindow("#32770", caption));
      return std::string("press 2");
    };
  };
  auto f1On = [](int id) {
    return [id](HWND dialog) {
      SetFocus(GetDlgItem(dialog, id));
      PressKey(dialog, VK_F1);
    };
  };
  auto rightClickOn = [](int id) {
    return [id](HWND dialog) { SendMessage(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), MAKELPARAM(5, 5)); };
  };
  // Paragraph: the right indent by F1, the alignment box and its label by the right button, a
  // control without a topic (OK) gives the dialog's section.
  inDialog_["143"] = {inside("Paragraph", f1On(1001)), inside("Paragraph", rightClickOn(111)),
                      inside("Paragraph", rightClickOn(1017)), inside("Paragraph", f1On(IDOK))};
  inDialog_["145"] = {inside("Tabs", f1On(1019)), inside("Tabs", rightClickOn(1007))};
  inDialog_["151"] = {inside("Date and Time", f1On(1018))};
  inDialog_["150"] = {inside("Page Setup", f1On(1005))};
  inDialog_["LISDORN_FIND_DLG"] = {inside("Find", f1On(1152))};
  for (int i = 0; i < 4; ++i) Command(32780);
  Command(32781);
  Command(32781);
  Command(32778);
  app_->m_units = 0;
  RECT margins{1800, 1440, 1800, 1440};
  RunMarginsDialog(app_->m_pMainWnd, &margins);
  Command(57636);  // Find: a dialog without topics opens its own section
  EXPECT_EQ(opened_, (std::vector<std::string>{Help("paragraph-right"), Help("paragraph-alignment"),
                                               Help("paragraph-alignment"), Help("dialog-143"), Help("tabs-position"),
                                               Help("tabs-clear-all"), Help("datetime-formats"), Help("margin-bottom"),
                                               Help("dialog-LISDORN_FIND_DLG")}));
  // "What's This?" not chosen: nothing opens.
  opened_.clear();
  whatsThis_ = false;
  inDialog_["143"] = {inside("Paragraph", rightClickOn(1000))};
  Command(32780);
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BrowserDialogs, TheOptionsSheetPassesHelpToTheOpenPage) {
  Start();
  auto helpOnSheetFor = [](int id) {
    return [id]() -> std::optional<std::string> {
      // The request reaches the sheet; the page that is open over it answers it with its table.
      HWND sheet = FindWindow("#32770", "Options");
      HWND page = GetParent(GetFocus());  // the page that has just opened over the sheet
      HELPINFO info{};
      info.cbSize = sizeof info;
      info.iContextType = HELPINFO_WINDOW;
      info.iCtrlId = id;
      info.hItemHandle = GetDlgItem(page, id);
      SendMessage(sheet, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      return std::string("press 2");
    };
  };
  inDialog_["LISDORN_OPTIONS_DLG"] = {[] { return std::optional<std::string>("press 1101; select 1100 0; press 1101; press 2"); },
                                      [] {
                                        HWND sheet = FindWindow("#32770", "Options");
                                        SetFocus(GetDlgItem(sheet, 1100));
                                        PressKey(sheet, VK_F1);
                                        return std::optional<std::string>("press 2");
                                      }};
  inDialog_["159"] = {helpOnSheetFor(1029)};
  inDialog_["158"] = {helpOnSheetFor(1025)};
  Command(32776);
  Command(32776);
  EXPECT_EQ(opened_, (std::vector<std::string>{Help("bars-format-bar"), Help("units-centimeters"),
                                               Help("dialog-LISDORN_OPTIONS_DLG")}));
}

TEST_F(BrowserDialogs, EveryTopicOfTheDialogsHasItsPlaceInTheShippedHelp) {
  const std::string html = ReadFile(ShippedHelp());
  ASSERT_FALSE(html.empty());
  // The topics of the dialogs' and pages' help tables.
  for (DWORD topic : {1001, 1003, 1004, 1005, 1006, 1007, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027,
                      1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038}) {
    const std::string anchor = HelpTopicAnchor(topic);
    ASSERT_FALSE(anchor.empty()) << topic;
    EXPECT_NE(html.find("id=\"" + anchor + "\""), std::string::npos) << anchor;
  }
  EXPECT_STREQ(HelpTopicAnchor(9999), "");
  for (const char* section : {"contents", "dialog-143", "dialog-145", "dialog-150", "dialog-151", "dialog-158", "dialog-159",
                              "dialog-LISDORN_NEWTYPE_DLG", "dialog-LISDORN_OPTIONS_DLG", "dialog-LISDORN_CHOICE_DLG",
                              "dialog-LISDORN_FIND_DLG", "dialog-LISDORN_PASTESPECIAL_DLG"})
    EXPECT_NE(html.find(std::string("id=\"") + section + "\""), std::string::npos) << section;
  // Every link inside the document leads to a place in it.
  for (size_t at = html.find("href=\"#"); at != std::string::npos; at = html.find("href=\"#", at + 1)) {
    const size_t start = at + 7, end = html.find('"', start);
    const std::string target = html.substr(start, end - start);
    EXPECT_NE(html.find("id=\"" + target + "\""), std::string::npos) << target;
  }
}

// ---- The frame's help mode --------------------------------------------------------------------------

class BrowserHelpMode : public BrowserDialogs {
 protected:
  CMainFrame* Frame() { return static_cast<CMainFrame*>(app_->m_pMainWnd); }
  // Runs what is queued the way the program's message loop does.
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (app_->PreTranslateMessage(&m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // A key as a person presses it on the frame (the modifiers held while the loop translates it).
  void Key(const char* key) {
    ASSERT_TRUE(plat::gui::RunDriveLine((std::string("key ScribraClass ") + key).c_str()));
    Pump();
    plat::gui::RunDriveLine("idle");  // the modifiers are let go
  }
  void EnterHelpMode() {
    Key("shift+F1");
    ASSERT_TRUE(Frame()->m_bHelpMode);
    ASSERT_TRUE(plat::testkit::HelpCursorShown());
  }
  void ExpectModeOver() {
    EXPECT_FALSE(Frame()->m_bHelpMode);
    EXPECT_FALSE(plat::testkit::HelpCursorShown());
  }
  // The middle of a toolbar button, in the toolbar's client coordinates.
  POINT ButtonCentre(HWND toolbar, UINT command) {
    RECT r{};
    EXPECT_TRUE(::SendMessage(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r)));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  POINT Centre(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(BrowserHelpMode, ShiftF1ThenAButtonOrAMenuItemShowsItsHelpInsteadOfRunningIt) {
  Start();
  fs::path listing = dir_ / "run.out";
  std::ofstream(listing) << "Circuit: rc\n*ERROR*: unknown model\nend\n";
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  ASSERT_NE(view, nullptr);
  view->SetSel(0, 0);

  // The toolbar's Find Next Error button: its help, and no search.
  EnterHelpMode();
  HWND toolbar = Frame()->m_wndToolBar.m_hWnd;
  ASSERT_TRUE(plat::testkit::PointerClick(toolbar, ButtonCentre(toolbar, 32816)));
  EXPECT_EQ(opened_, std::vector<std::string>{Help("find-error")});
  ExpectModeOver();
  long start = -1, end = -1;
  view->GetSel(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  // Out of help mode the same click searches.
  ASSERT_TRUE(plat::testkit::PointerClick(toolbar, ButtonCentre(toolbar, 32816)));
  Pump();
  view->GetSel(&start, &end);
  EXPECT_GT(end, start);
  EXPECT_EQ(opened_.size(), 1u);

  // A menu item: the menu bar still opens its menus, and the item chosen (Search > End of file, as
  // the menu sends it) shows its help; the caret stays.
  view->SetSel(0, 0);
  opened_.clear();
  EnterHelpMode();
  std::vector<std::string> items;
  ASSERT_TRUE(plat::testkit::ClickMenuBarItem(Frame()->m_hWnd, 2, &items));
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0], "Find Next &Error Message\tF9");
  EXPECT_TRUE(Frame()->m_bHelpMode);
  PostMessage(Frame()->m_hWnd, WM_COMMAND, MAKEWPARAM(32819, 0), 0);
  Pump();
  EXPECT_EQ(opened_, std::vector<std::string>{Help("cmd-end-of-file")});
  ExpectModeOver();
  view->GetSel(&start, &end);
  EXPECT_EQ(end, 0);

  // An accelerator in help mode (Ctrl+F, Find) is a command too: its help, no dialog.
  opened_.clear();
  EnterHelpMode();
  Key("ctrl+F");
  EXPECT_EQ(opened_, std::vector<std::string>{Help("cmd-find")});
  ExpectModeOver();
}

TEST_F(BrowserHelpMode, EachBarAndTheTextHaveTheirOwnTopicAndEscapeLeavesTheMode) {
  Start();
  fs::path rtf = dir_ / "doc.rtf";
  std::ofstream(rtf) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 text\\par}";
  ASSERT_NE(app_->OpenDocumentFile(rtf.c_str()), nullptr);
  CMainFrame* frame = Frame();
  ASSERT_TRUE(frame->FormatBarShown());
  ASSERT_TRUE(frame->RulerShown());
  HWND buttons = frame->m_wndFormatBar.Buttons();
  const struct {
    HWND window;
    POINT at;
    const char* anchor;
  } places[] = {
      {buttons, ButtonCentre(buttons, 32799), "cmd-bold"},
      {buttons, ButtonCentre(buttons, 32801), "cmd-color"},
      {frame->m_wndFormatBar.FontBox(), Centre(frame->m_wndFormatBar.FontBox()), "window-font-box"},
      {frame->m_wndFormatBar.SizeBox(), Centre(frame->m_wndFormatBar.SizeBox()), "window-size-box"},
      {frame->m_wndRuler.m_hWnd, Centre(frame->m_wndRuler.m_hWnd), "window-ruler"},
      {frame->m_wndStatusBar.m_hWnd, Centre(frame->m_wndStatusBar.m_hWnd), "window-status-bar"},
      {Doc()->GetView()->m_hWnd, Centre(Doc()->GetView()->m_hWnd), "window-view"},
      // Between the toolbar's buttons: the toolbar as a whole.
      {frame->m_wndToolBar.m_hWnd, POINT{1, 1}, "window-toolbar"},
  };
  for (const auto& place : places) {
    opened_.clear();
    EnterHelpMode();
    ASSERT_TRUE(plat::testkit::PointerClick(place.window, place.at)) << place.anchor;
    EXPECT_EQ(opened_, std::vector<std::string>{Help(place.anchor)}) << place.anchor;
    ExpectModeOver();
  }
  // Bold was not set by the click on its button.
  EXPECT_EQ(::SendMessage(buttons, TB_ISBUTTONCHECKED, 32799, 0), FALSE);

  // Escape, from the keyboard focus or as a key the loop gets, and the right button end the mode
  // without help; the next click works as usual.
  opened_.clear();
  for (int way = 0; way < 3; ++way) {
    EnterHelpMode();
    if (way == 0) {
      ASSERT_TRUE(plat::testkit::PointerKey(Doc()->GetView()->m_hWnd, VK_ESCAPE));
    } else if (way == 1) {
      Key("Escape");
    } else {
      ASSERT_TRUE(plat::testkit::PointerClick(frame->m_wndRuler.m_hWnd, Centre(frame->m_wndRuler.m_hWnd), true));
    }
    ExpectModeOver();
  }
  EXPECT_TRUE(opened_.empty());
  ASSERT_TRUE(plat::testkit::PointerClick(buttons, ButtonCentre(buttons, 32799)));
  Pump();
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(::SendMessage(buttons, TB_ISBUTTONCHECKED, 32799, 0), TRUE);

  // A place of the frame that names nothing (the frame itself) gives the contents.
  EnterHelpMode();
  frame->OnHelpModeClick(frame->m_hWnd, POINT{0, 0});
  EXPECT_EQ(opened_, std::vector<std::string>{Help("")});
  ExpectModeOver();
}

TEST_F(BrowserHelpMode, EveryCommandOfTheMenusAndBarsHasItsPlaceInTheShippedHelp) {
  Start();
  const std::string html = ReadFile(ShippedHelp());
  std::vector<UINT> commands;
  std::function<void(HMENU)> collect = [&](HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      if (HMENU sub = GetSubMenu(menu, i)) collect(sub);
      else if (UINT id = GetMenuItemID(menu, i); id != 0 && id != static_cast<UINT>(-1)) commands.push_back(id);
    }
  };
  for (int menuId : {128, 152}) {
    HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(menuId));
    ASSERT_NE(menu, nullptr) << menuId;
    collect(menu);
    DestroyMenu(menu);
  }
  ASSERT_GT(commands.size(), 50u);
  for (UINT id : Frame()->m_wndToolBar.m_buttons)
    if (id != 0) commands.push_back(id);
  // The format bar's buttons, the help keys and the recent files beyond the first.
  for (UINT id : std::initializer_list<UINT>{32799, 32800, 32802, 32801, 32803, 32804, 32805, 32777, 57670, ID_CONTEXT_HELP,
                  static_cast<UINT>(ID_FILE_MRU_FILE1 + 3)})
    commands.push_back(id);
  std::vector<DWORD> ids;
  for (UINT id : commands) ids.push_back(HID_BASE_COMMAND + id);
  for (UINT window : std::initializer_list<UINT>{kToolBarId, kFormatBarId, kFontBoxId, kSizeBoxId, kRulerId, kStatusBarId,
                      static_cast<UINT>(ID_PANE_FIRST)})
    ids.push_back(HID_BASE_RESOURCE + window);
  for (DWORD id : ids) {
    const std::string anchor = HelpTopicAnchor(id);
    ASSERT_FALSE(anchor.empty()) << std::hex << id;
    EXPECT_NE(html.find("id=\"" + anchor + "\""), std::string::npos) << anchor;
  }
  EXPECT_STREQ(HelpTopicAnchor(HID_BASE_COMMAND + 40000), "");
}

// ---- Objects in the profile ------------------------------------------------------------------------

TEST_F(BrowserDialogs, ABarLayoutGoesToTheProfileAsItsBytesInHexadecimal) {
  Start();
  // Toolbar (59392 = E800) hidden, status bar (E801), format bar (E804) and ruler (E805) shown, as
  // the settings have always kept them.
  const std::string stored = "00E800000001E800000104E800000105E8000001";
  ASSERT_TRUE(app_->WriteProfileString("RTF", "Layout2", stored.c_str()));
  BarLayout layout;
  ASSERT_TRUE(ReadObjectFromProfile(layout, "RTF", "Layout2"));
  ASSERT_EQ(layout.entries.size(), 4u);
  EXPECT_FALSE(layout.Shows(kToolBarId));
  EXPECT_TRUE(layout.Shows(kStatusBarId));
  EXPECT_TRUE(layout.Shows(kFormatBarId));
  EXPECT_TRUE(layout.Shows(kRulerId));
  ASSERT_TRUE(WriteObjectToProfile(layout, "Write", "LayoutAux2"));
  EXPECT_EQ(app_->GetProfileString("Write", "LayoutAux2"), stored);
  // The settings read and write the layouts this way.
  app_->LoadSettings();
  EXPECT_FALSE(app_->SettingsForType(DOCTYPE_WRITE).auxiliary.Shows(kToolBarId));
  EXPECT_TRUE(app_->SettingsForType(DOCTYPE_WRITE).primary.Empty());
  app_->SettingsForType(DOCTYPE_TEXT).primary.Set(kRulerId, false);
  app_->SaveSettings();
  EXPECT_EQ(app_->GetProfileString("Text", "Layout2"), "05E8000000");
  EXPECT_EQ(app_->GetProfileString("Write", "Layout2"), "");  // never laid out: not stored

  // Lower-case digits are read too; a layout of one bar leaves the others shown.
  ASSERT_TRUE(app_->WriteProfileString("RTF", "Layout2", "05e8000000"));
  ASSERT_TRUE(ReadObjectFromProfile(layout, "RTF", "Layout2"));
  EXPECT_FALSE(layout.Shows(kRulerId));
  EXPECT_TRUE(layout.Shows(kToolBarId));
  EXPECT_TRUE(BarLayout().Shows(kFormatBarId));
  // What is not such a layout is refused and changes nothing: missing, empty, cut short, an
  // unknown bar or visibility, a bar twice, five entries, not hexadecimal; and of the layouts with
  // places (ABarLayoutKeepsWhereEachBarStands): the status bar with a place, an edge past floating,
  // an unknown flag, an edge or a point cut short.
  EXPECT_FALSE(ReadObjectFromProfile(layout, "RTF", "NoSuchEntry"));
  for (const char* bad : {"", "00E80000", "00E8000002", "06E8000001", "00E800000000E8000001", "00E80000zz",
                          "00E800000001E800000104E800000105E800000100E8000001", "0xE8000001", "00E800000",
                          "01E800000300", "00E800000305", "00E800000500", "00E8000007", "00E800000300E8",
                          "00E8000003", "00E80000030428000000", "00E80000030428000000F40100"}) {
    ASSERT_TRUE(app_->WriteProfileString("RTF", "Layout2", bad));
    BarLayout kept;
    kept.Set(kRulerId, false);
    EXPECT_FALSE(ReadObjectFromProfile(kept, "RTF", "Layout2")) << bad;
    ASSERT_EQ(kept.entries.size(), 1u) << bad;
    EXPECT_FALSE(kept.Shows(kRulerId)) << bad;
    EXPECT_FALSE(kept.entries[0].placed) << bad;
  }
}

TEST_F(BrowserDialogs, ABarLayoutKeepsWhereEachBarStands) {
  Start();
  // Written by hand: per bar its id, 1 shown + 2 placed, the edge (0 top, 1 bottom, 2 left, 3 right,
  // 4 floating) and for a floating bar its point as two signed 32-bit numbers.
  struct Case {
    const char* stored;
    UINT bar;
    bool visible;
    int edge, x, y;
  };
  const Case cases[] = {
      {"00E800000302", kToolBarId, true, BarLayout::kLeft, 0, 0},
      {"00E800000203", kToolBarId, false, BarLayout::kRight, 0, 0},
      {"04E800000301", kFormatBarId, true, BarLayout::kBottom, 0, 0},
      {"05E800000300", kRulerId, true, BarLayout::kTop, 0, 0},
      {"05E80000030428000000F4010000", kRulerId, true, BarLayout::kFloating, 40, 500},
      {"00E800000304F6FFFFFF00000080", kToolBarId, true, BarLayout::kFloating, -10, INT32_MIN},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(app_->WriteProfileString("RTF", "Layout2", (std::string(c.stored) + "01E8000000").c_str()));
    BarLayout layout;
    ASSERT_TRUE(ReadObjectFromProfile(layout, "RTF", "Layout2")) << c.stored;
    ASSERT_EQ(layout.entries.size(), 2u) << c.stored;
    const BarLayout::Entry& e = layout.entries[0];
    EXPECT_EQ(e.bar, c.bar) << c.stored;
    EXPECT_EQ(e.visible, c.visible) << c.stored;
    EXPECT_TRUE(e.placed) << c.stored;
    EXPECT_EQ(e.edge, c.edge) << c.stored;
    EXPECT_EQ(e.x, c.x) << c.stored;
    EXPECT_EQ(e.y, c.y) << c.stored;
    EXPECT_FALSE(layout.Shows(kStatusBarId));
    EXPECT_FALSE(layout.entries[1].placed);
    ASSERT_TRUE(WriteObjectToProfile(layout, "Write", "Layout2"));
    EXPECT_EQ(app_->GetProfileString("Write", "Layout2"), std::string(c.stored) + "01E8000000");
  }
}

// ---- Help commands ---------------------------------------------------------------------------------

TEST_F(BrowserDialogs, TheHelpCommandsOpenTheContentsOrSayWhyTheyCannot) {
  Start();
  // Help topics, F1, Help Index and Default Help: the contents.
  for (UINT id : {32818u, 57670u, 57666u, 57671u}) Command(id);
  EXPECT_EQ(opened_, std::vector<std::string>(4, Help("")));
  EXPECT_TRUE(Boxes().empty());
  // The desktop has no program for the document.
  opened_.clear();
  opens_ = false;
  Command(32818);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("There is no program on this system to show the help file " + (dir_ / "program" / "LISDORN.html").string()),
            std::string::npos);
  // The document is missing.
  plat::testkit::ClearTranscript();
  fs::remove(dir_ / "program" / "LISDORN.html");
  opened_.clear();
  opens_ = true;
  Command(57670);
  EXPECT_TRUE(opened_.empty());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("Cannot find the help file " + (dir_ / "program" / "LISDORN.html").string()), std::string::npos);
}

TEST_F(BrowserDialogs, TheDesktopsHandlerGetsTheDocumentAndTheTopicsAddress) {
  Start();
  SetHelpOpener(nullptr);
  // A folder with a blank in its name travels escaped in the address of a topic.
  fs::path opener = dir_ / "opener.sh";
  fs::path seen = dir_ / "seen.txt";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << seen.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  setenv("ORVANTIS_OPEN_COMMAND", opener.c_str(), 1);
  auto waitForLines = [&seen](size_t n) {
    std::vector<std::string> lines;
    for (int i = 0; i < 500 && lines.size() < n; ++i) {
      lines.clear();
      std::istringstream in(ReadFile(seen));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
  };
  Command(32818);
  ASSERT_EQ(waitForLines(1), (std::vector<std::string>{(dir_ / "program" / "LISDORN.html").string()}));
  fs::create_directories(dir_ / "my help");
  fs::copy_file(ShippedHelp(), dir_ / "my help" / "LISDORN.html");
  setenv("ORVANTIS_PROGRAM_DIR", (dir_ / "my help").c_str(), 1);
  ParseProgramCommandLine(nullptr, "");
  BrowserHelp(nullptr, HELP_CONTEXT, 1037);
  const std::string expected = "file://" + dir_.string() + "/my%20help/LISDORN.html#margin-left";
  EXPECT_EQ(waitForLines(2).back(), expected);
  // No program to hand it to: said so.
  setenv("ORVANTIS_OPEN_COMMAND", (dir_ / "no-such-opener").c_str(), 1);
  Command(32818);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("There is no program on this system"), std::string::npos);
}

// ---- Start-up --------------------------------------------------------------------------------------

TEST_F(BrowserDialogs, TheStartUpScanFindsTheProgramFolderAndShowMax) {
  struct Case {
    const char* line;
    int showMax;
    const char* file;
  } cases[] = {
      {"\"/tmp/my runs/a b.out\" -showmax", 1, "/tmp/my runs/a b.out"},
      {"-SHOWMAX /tmp/x.out", 1, "/tmp/x.out"},
      {"/SHOWMAX x.out", 0, "x.out"},         // only the minus form
      {"-SHOWMAXIMIZED x.out", 0, "x.out"},   // the whole token
      {"x.out \"\" -SHOWMAX", 0, "x.out"},    // an empty token ends the scan
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    ParseProgramCommandLine(nullptr, c.line);
    EXPECT_EQ(gShowMaximized, c.showMax) << c.line;
    EXPECT_EQ(std::string(gProgramFolder), (dir_ / "program").string() + "/") << c.line;
    bool text = false, error = false;
    std::string file;
    ParseBrowserCommandLine(c.line, &text, &error, &file);
    EXPECT_EQ(file, c.file) << c.line;
  }
}

TEST_F(BrowserDialogs, ShowMaxMaximisesTheFirstWindow) {
  Start("-SHOWMAX");
  EXPECT_TRUE(IsZoomed(app_->m_pMainWnd->m_hWnd));
}

// ---- The save question of a Word 6 document ---------------------------------------------------------

TEST_F(BrowserDialogs, AWord6DocumentAsksSaveSaveAsOrCancel) {
  Start();
  fs::path original = dir_ / "report.doc";
  std::ofstream(original, std::ios::binary) << "word bytes";
  fs::path listing = dir_ / "report.txt";
  std::ofstream(listing) << "text of the report\n";
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserDoc* doc = Doc();
  ChoiceLook look;
  auto answer = [&look](const char* action) {
    return [&look, action]() -> std::optional<std::string> {
      look = LookAt(FindWindow("#32770", "Orvantis File Browser"));
      return std::string(action);
    };
  };
  // Cancel: nothing written, the type kept.
  doc->m_docType = DOCTYPE_WORD6_EXTERNAL;
  inDialog_["LISDORN_CHOICE_DLG"] = {answer("press 12")};
  EXPECT_FALSE(doc->DoSave(original.c_str(), TRUE));
  EXPECT_EQ(look.labels, (std::vector<std::string>{"&Save", "Save &As...", "Cancel"}));
  EXPECT_EQ(look.focused, 1);
  EXPECT_EQ(look.message.rfind("This document was created by Word 6.0.", 0), 0u);
  EXPECT_EQ(ReadFile(original), "word bytes");
  EXPECT_EQ(doc->m_docType, DOCTYPE_WORD6_EXTERNAL);
  // Save As: the name and type are asked for.
  fs::path copy = dir_ / "copy.txt";
  files_ = {copy.string()};
  inDialog_["LISDORN_CHOICE_DLG"] = {answer("press 11")};
  EXPECT_TRUE(doc->DoSave(original.c_str(), TRUE));
  EXPECT_NE(ReadFile(copy).find("text of the report"), std::string::npos);
  EXPECT_EQ(ReadFile(original), "word bytes");
  // Save: Word files are not written here, so the name and type are asked for too rather than
  // writing another format under the Word name; a Cancel there leaves everything as it was.
  doc->m_docType = DOCTYPE_WORD6_EXTERNAL;
  files_ = {"CANCEL"};
  inDialog_["LISDORN_CHOICE_DLG"] = {answer("press 10")};
  EXPECT_FALSE(doc->DoSave(original.c_str(), TRUE));
  EXPECT_EQ(ReadFile(original), "word bytes");
  EXPECT_EQ(doc->m_docType, DOCTYPE_WORD6_EXTERNAL);
}

}  // namespace
