// The document/view framework on its own: command routing view -> document -> frame ->
// application with update handlers, the single-document template, views hosting a control, and
// the registry profile with its recent-file list.
#include "platform/framework.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/testkit.h"

namespace {

namespace fs = std::filesystem;

// The log shared by all command handlers below: each appends its class and command number, so a
// test can read who answered and in what order. SetUp empties it.
std::vector<std::string> gCalls;

// The command numbers overlap on purpose from class to class: 100 is in view and document, 101 in
// document and frame, 102 in frame and application. The label logged shows which one got the
// command first.
class TestView : public CView {
 public:
  TestView() {
    AddCommand(100, [] { gCalls.push_back("view 100"); });
    // Command 105 has an update handler but no command handler, as has 106 in the document, so
    // their menu state comes from the update alone.
    AddUpdate(105, [](CCmdUI* ui) { ui->SetCheck(1); });
  }
};

class TestDoc : public CDocument {
 public:
  TestDoc() {
    AddCommand(100, [] { gCalls.push_back("doc 100"); });
    AddCommand(101, [] { gCalls.push_back("doc 101"); });
    AddUpdate(106, [](CCmdUI* ui) { ui->Enable(FALSE); });
  }
  BOOL OnOpenDocument(const char* path) override {
    // Noted before the base class runs, so the path is kept whatever the base returns.
    opened = path;
    return CDocument::OnOpenDocument(path);
  }
  std::string opened;
};

class TestFrame : public CFrameWnd {
 public:
  TestFrame() {
    AddCommand(101, [] { gCalls.push_back("frame 101"); });
    AddCommand(102, [] { gCalls.push_back("frame 102"); });
  }
};

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("FrameworkTest") {
    AddCommand(102, [] { gCalls.push_back("app 102"); });
    AddCommand(103, [] { gCalls.push_back("app 103"); });
  }
};

// Gives each test its own application, template and configuration directory. The window, the hook
// and the directory are global or on disk, so TearDown has to undo them for the next test.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orv-framework-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Set before the application is made, so that profile files land in the temporary directory,
    // as the path checked in the profile test shows.
    setenv("ORVANTIS_CONFIG_DIR", root_.c_str(), 1);
    gCalls.clear();
    // Every request that reaches the hook is answered with IDNO, so a question about unsaved
    // changes does not wait for a user.
    plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDNO"; });
    app_ = std::make_unique<TestApp>();
    // The template makes the document, frame and view through these three functions, which is why
    // the casts to TestDoc and TestFrame in the tests hold.
    templ_ = new CSingleDocTemplate(
        4711, [] { return new TestDoc; }, [] { return new TestFrame; }, [] { return new TestView; });
    app_->AddDocTemplate(templ_);
  }
  void TearDown() override {
    // The window is closed while the application, the hook and the directory still exist, since
    // closing may need them. Tests that never set m_pMainWnd skip this.
    if (app_->m_pMainWnd != nullptr) app_->m_pMainWnd->SendMessage(WM_CLOSE);
    app_.reset();
    plat::testkit::SetHook({});
    fs::remove_all(root_);
  }
  // Reaches the frame by way of the first document's first view; null while no document is open or
  // it has no view.
  TestFrame* Frame() const {
    const auto& docs = templ_->GetDocuments();
    return docs.empty() || docs.front()->GetViews().empty() ? nullptr
                                                            : static_cast<TestFrame*>(docs.front()->GetViews().front()->GetParentFrame());
  }

  std::string root_;
  std::unique_ptr<TestApp> app_;
  CSingleDocTemplate* templ_ = nullptr;
};

TEST_F(FrameworkTest, CommandsGoFromTheViewToTheApplication) {
  ASSERT_NE(templ_->OpenDocumentFile(nullptr), nullptr);
  TestFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  app_->m_pMainWnd = frame;
  EXPECT_EQ(templ_->GetDocuments().front()->GetTitle(), "Untitled1");
  // SendMessage returns only after the command has been dealt with, so the log is complete after
  // the loop. 104 has no handler and must leave no entry, hence four entries for five commands.
  for (UINT id : {100u, 101u, 102u, 103u, 104u}) frame->SendMessage(WM_COMMAND, id, 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"view 100", "doc 101", "frame 102", "app 103"}));

  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  // 104 to 106 are added to the handled commands to show the three other outcomes: grey for want
  // of a handler, checked by an update, and greyed by an update.
  for (UINT id : {100u, 101u, 102u, 103u, 104u, 105u, 106u}) AppendMenu(popup, MF_STRING, id, ("item " + std::to_string(id)).c_str());
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Test");
  SetMenu(frame->m_hWnd, bar);
  // Sent by hand, as the system would before showing the menu; this is what makes the frame run
  // the update handlers for the items.
  frame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  for (UINT id : {100u, 101u, 102u, 103u}) EXPECT_FALSE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED) << id;
  EXPECT_TRUE(GetMenuState(bar, 104, MF_BYCOMMAND) & MF_GRAYED) << "a command nobody handles is grey";
  EXPECT_TRUE(GetMenuState(bar, 105, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(bar, 106, MF_BYCOMMAND) & MF_GRAYED);
}

// A popup whose items draw themselves: each fills its rectangle with its item data as a colour,
// inside a black frame of 2 pixels while it is the selected item.
class SwatchMenu : public CMenu {
 public:
  // Even and odd commands get different heights, 14 for 100 and 18 for 101, so the test can tell
  // that each item's own measure was used and not one height for all.
  void MeasureItem(MEASUREITEMSTRUCT* mis) override {
    measured.push_back(mis->itemID);
    mis->itemWidth = 60;
    mis->itemHeight = mis->itemID % 2 == 0 ? 14 : 18;
  }
  void DrawItem(DRAWITEMSTRUCT* dis) override {
    // A later draw of the same item overwrites its state, so the map holds what the last drawing
    // was told.
    states[dis->itemID] = dis->itemState;
    RECT r = dis->rcItem;
    if (dis->itemState & ODS_SELECTED) {
      FillRect(dis->hDC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      // Shrinking the rectangle by 2 on each side before the colour is filled leaves the black
      // underneath showing as the frame.
      r = RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    }
    HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(dis->itemData));
    FillRect(dis->hDC, &r, fill);
    DeleteObject(fill);
  }
  std::vector<UINT> measured;
  std::map<UINT, UINT> states;
};

TEST_F(FrameworkTest, OwnerDrawnMenuItemsAreMeasuredAndDrawnByTheirMenu) {
  ASSERT_NE(templ_->OpenDocumentFile(nullptr), nullptr);
  TestFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  app_->m_pMainWnd = frame;
  auto menu = std::make_unique<SwatchMenu>();
  ASSERT_TRUE(menu->CreatePopupMenu());
  const COLORREF red = RGB(220, 0, 0), green = RGB(0, 200, 0), blue = RGB(0, 0, 230);
  // For an owner-drawn item the text argument carries the item data instead of a string. The
  // colour travels through the pointer and comes back in DrawItem as itemData.
  menu->AppendMenu(MF_OWNERDRAW, 100, reinterpret_cast<const char*>(static_cast<UINT_PTR>(red)));
  menu->AppendMenu(MF_OWNERDRAW, 101, reinterpret_cast<const char*>(static_cast<UINT_PTR>(green)));
  menu->AppendMenu(MF_SEPARATOR, 0);
  menu->AppendMenu(MF_STRING, 103, "plain 103");
  menu->AppendMenu(MF_OWNERDRAW, 104, reinterpret_cast<const char*>(static_cast<UINT_PTR>(blue)));  // nobody handles 104
  EXPECT_TRUE(GetMenuState(menu->m_hMenu, 100, MF_BYCOMMAND) & MF_OWNERDRAW);
  EXPECT_FALSE(GetMenuState(menu->m_hMenu, 103, MF_BYCOMMAND) & MF_OWNERDRAW);
  EXPECT_EQ(CMenu::FromHandle(menu->m_hMenu), menu.get());
  // The search by command finds owner-drawn items only: 101 leads to its menu, while 103 in the
  // same menu is a string item and gives null.
  EXPECT_EQ(CMenu::FromOwnerDrawnCommand(101), menu.get());
  EXPECT_EQ(CMenu::FromOwnerDrawnCommand(103), nullptr);

  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  std::vector<RECT> items;
  // The 1 is the position of the item shown as selected, here command 101, as the checks of its
  // frame and state confirm.
  ASSERT_TRUE(plat::testkit::GrabPopupMenu(menu->m_hMenu, frame->m_hWnd, 1, &width, &height, &pixels, &items));
  // The separator counts as an item too, so command 104 is at index 4.
  ASSERT_EQ(items.size(), 5u);
  // The pixels lie row by row, width to a row, so a point is found at y * width + x.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; };
  // Each owner-drawn item has the height its menu measured, and at least the width.
  EXPECT_EQ(items[0].bottom - items[0].top, 14);
  EXPECT_EQ(items[1].bottom - items[1].top, 18);
  EXPECT_EQ(items[4].bottom - items[4].top, 14);
  EXPECT_GE(items[0].right - items[0].left, 60);
  for (UINT id : {100u, 101u, 104u}) EXPECT_NE(std::find(menu->measured.begin(), menu->measured.end(), id), menu->measured.end()) << id;
  // What the menu drew is what shows, in each item's own rectangle; the selected one with its frame.
  auto centre = [&](const RECT& r) { return at((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
  EXPECT_EQ(centre(items[0]), red);
  EXPECT_EQ(centre(items[1]), green);
  EXPECT_EQ(centre(items[4]), blue);
  // The corner tells selected from unselected: item 0 has its colour right up to the edge, item 1
  // has black there and its colour only from 2 pixels in.
  EXPECT_EQ(at(items[0].left, items[0].top), red);
  EXPECT_EQ(at(items[1].left, items[1].top), RGB(0, 0, 0));
  EXPECT_EQ(at(items[1].left + 2, items[1].top + 2), green);
  EXPECT_TRUE(menu->states[101] & ODS_SELECTED);
  EXPECT_FALSE(menu->states[100] & ODS_SELECTED);
  // The frame's update of the popup greys a command nobody handles: its item is told so.
  EXPECT_TRUE(menu->states[104] & ODS_GRAYED);
  // 100 was added to the same popup but has a handler in the view, so the update leaves it
  // enabled.
  EXPECT_FALSE(menu->states[100] & ODS_GRAYED);

  // The handle is copied first because the menu object is gone after the reset; both lookups must
  // then have forgotten it and not return a dangling pointer.
  HMENU handle = menu->m_hMenu;
  menu.reset();
  EXPECT_EQ(CMenu::FromHandle(handle), nullptr);
  EXPECT_EQ(CMenu::FromOwnerDrawnCommand(100), nullptr);
}

TEST_F(FrameworkTest, TheSingleDocumentTemplateReusesItsDocumentAndFrame) {
  CDocument* first = templ_->OpenDocumentFile(nullptr);
  TestFrame* frame = Frame();
  app_->m_pMainWnd = frame;
  // Marked as modified so that the second open meets a document with unsaved changes; the same
  // document and frame must still be used again.
  first->SetModifiedFlag(TRUE);
  std::string path = root_ + "/doc.txt";
  CDocument* second = templ_->OpenDocumentFile(path.c_str());
  EXPECT_EQ(second, first);
  EXPECT_EQ(Frame(), frame);
  EXPECT_EQ(static_cast<TestDoc*>(second)->opened, path);
  EXPECT_EQ(second->GetTitle(), "doc.txt");
  EXPECT_EQ(templ_->GetDocuments().size(), 1u);
}

// A file whose path is longer than a thousand characters, dropped on the frame, opens under its
// whole name, and opening it again finds the document that holds it.
TEST_F(FrameworkTest, ADroppedFileWithALongPathKeepsItsWholeName) {
  // The document opened here is the one the drop must reuse, so the later checks look at this same
  // pointer.
  CDocument* doc = templ_->OpenDocumentFile(nullptr);
  TestFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  app_->m_pMainWnd = frame;
  fs::path deep = root_;
  while (deep.string().size() < 1100) deep /= std::string(100, 'd');
  // Each directory name is only 100 characters, which file systems accept; it is the joined path
  // that passes a thousand.
  fs::create_directories(deep);
  const std::string path = (deep / "far.txt").string();
  // An empty file is enough: the test is about the name, but the file should exist when it is
  // dropped.
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(plat::testkit::MakeDrop({path})), 0);
  EXPECT_EQ(static_cast<TestDoc*>(doc)->opened, path);
  EXPECT_EQ(doc->GetPathName(), path);
  EXPECT_EQ(doc->GetTitle(), "far.txt");
  // Cleared so that a second reading would show: OnOpenDocument would fill it again, and the check
  // after the next open expects it empty.
  static_cast<TestDoc*>(doc)->opened.clear();
  EXPECT_EQ(app_->OpenDocumentFile(path.c_str()), doc);
  EXPECT_TRUE(static_cast<TestDoc*>(doc)->opened.empty());  // found open, not read again
}

// Builds a frame and a list view directly, without the template, so only the view's hosting of its
// control is tested.
TEST_F(FrameworkTest, AControlViewFillsItsWindowWithTheControl) {
  auto* frame = new CFrameWnd;  // frames and views delete themselves with their windows
  RECT r{0, 0, 300, 200};
  ASSERT_TRUE(frame->CreateEx(0, "OrvTestFrame", "", WS_OVERLAPPEDWINDOW, r, nullptr, 0));
  auto* list = new CListView;
  ASSERT_TRUE(list->Create(frame, ID_PANE_FIRST, nullptr));
  ASSERT_NE(list->GetControl(), nullptr);
  char name[64];
  GetClassName(list->GetControl(), name, sizeof name);
  EXPECT_STREQ(name, WC_LISTVIEW);
  // Only the view is moved. The control's client area must follow to exactly 120 by 80, which also
  // means no border or scroll bar takes space from it.
  list->MoveWindow(0, 0, 120, 80);
  RECT c;
  GetClientRect(list->GetControl(), &c);
  EXPECT_EQ(c.right, 120);
  EXPECT_EQ(c.bottom, 80);
  frame->DestroyWindow();
}

TEST_F(FrameworkTest, TheProfileAndTheRecentFiles) {
  app_->SetRegistryKey("Test Maker");
  // The registry key becomes a directory and the application's name the file in it, both under the
  // directory set in SetUp.
  EXPECT_EQ(app_->ProfilePath(), root_ + "/Test Maker/FrameworkTest.INI");
  app_->WriteProfileInt("Settings", "Size", 7);
  // Written as "Settings" and "Size" but read in lower case: section and entry names are matched
  // without regard to case.
  EXPECT_EQ(app_->GetProfileInt("settings", "size", 0), 7u);
  app_->LoadStdProfileSettings(3);
  // The newest goes first and three are kept: after four files the list is 4, 3, 2. Adding 2 again
  // moves it to the front and drops nothing, leaving 2, 4, 3.
  for (const char* f : {"/a/1.txt", "/a/2.txt", "/a/3.txt", "/a/4.txt", "/a/2.txt"}) app_->AddToRecentFileList(f);
  EXPECT_EQ(app_->RecentFiles(), (std::vector<std::string>{"/a/2.txt", "/a/4.txt", "/a/3.txt"}));
  app_->SaveStdProfileSettings();
  EXPECT_EQ(app_->GetProfileString("Recent File List", "File1"), "/a/2.txt");
  // Loads again from what was just saved, now with room for two, so the order survives the profile
  // and the oldest entry falls away. Without the save before it, there would be nothing to read
  // back.
  app_->LoadStdProfileSettings(2);
  EXPECT_EQ(app_->RecentFiles(), (std::vector<std::string>{"/a/2.txt", "/a/4.txt"}));
  // The length 20 is given because the string has NULs inside: 12 characters and a NUL, 5 and a
  // NUL, then the closing NUL. Without it the literal would end at the first one.
  EXPECT_EQ(FilterFromPipes("Text (*.txt)|*.txt||"), std::string("Text (*.txt)\0*.txt\0\0", 20));
}

TEST_F(FrameworkTest, BinaryProfileValuesAreTheirBytesInHexadecimal) {
  app_->SetRegistryKey("Test Maker");
  // The bytes include zero, values on both sides of 0x80 and 0x0A, so a stop at NUL, a sign
  // extension or a lost leading zero would show in the text.
  const unsigned char bytes[] = {0x00, 0xE8, 0x7F, 0x80, 0xFF, 0x0A};
  ASSERT_TRUE(app_->WriteProfileBinary("Bin", "Value", bytes, sizeof bytes));
  EXPECT_EQ(app_->GetProfileString("Bin", "Value"), "00E87F80FF0A");
  std::vector<unsigned char> read;
  ASSERT_TRUE(app_->GetProfileBinary("bin", "value", &read));
  EXPECT_EQ(read, std::vector<unsigned char>(bytes, bytes + sizeof bytes));
  // Writing gives capital digits, but reading must take small ones as well.
  app_->WriteProfileString("Bin", "Lower", "0aff");
  ASSERT_TRUE(app_->GetProfileBinary("Bin", "Lower", &read));
  EXPECT_EQ(read, (std::vector<unsigned char>{0x0A, 0xFF}));
  // Missing, empty, an odd count of digits or a non-digit: refused, the data as it was.
  app_->WriteProfileString("Bin", "Empty", "");
  app_->WriteProfileString("Bin", "Odd", "0AF");
  app_->WriteProfileString("Bin", "Letters", "0G");
  for (const char* entry : {"Missing", "Empty", "Odd", "Letters"}) {
    // Filled anew for each entry, so that a refused read that still cleared or changed the vector
    // is noticed.
    read = {1, 2};
    EXPECT_FALSE(app_->GetProfileBinary("Bin", entry, &read)) << entry;
    EXPECT_EQ(read, (std::vector<unsigned char>{1, 2})) << entry;
  }
}

}  // namespace
