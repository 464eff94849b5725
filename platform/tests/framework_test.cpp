// The document/view framework on its own: command routing view -> document -> frame ->
// application with update handlers, the single-document template, views hosting a control, and
// the registry profile with its recent-file list.
#include "platform/framework.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/testkit.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gCalls;

class TestView : public CView {
 public:
  TestView() {
    AddCommand(100, [] { gCalls.push_back("view 100"); });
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

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-framework-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("ORVANTIS_CONFIG_DIR", root_.c_str(), 1);
    gCalls.clear();
    plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDNO"; });
    app_ = std::make_unique<TestApp>();
    templ_ = new CSingleDocTemplate(
        4711, [] { return new TestDoc; }, [] { return new TestFrame; }, [] { return new TestView; });
    app_->AddDocTemplate(templ_);
  }
  void TearDown() override {
    if (app_->m_pMainWnd != nullptr) app_->m_pMainWnd->SendMessage(WM_CLOSE);
    app_.reset();
    plat::testkit::SetHook({});
    fs::remove_all(root_);
  }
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
  for (UINT id : {100u, 101u, 102u, 103u, 104u}) frame->SendMessage(WM_COMMAND, id, 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"view 100", "doc 101", "frame 102", "app 103"}));

  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  for (UINT id : {100u, 101u, 102u, 103u, 104u, 105u, 106u}) AppendMenu(popup, MF_STRING, id, ("item " + std::to_string(id)).c_str());
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Test");
  SetMenu(frame->m_hWnd, bar);
  frame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  for (UINT id : {100u, 101u, 102u, 103u}) EXPECT_FALSE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED) << id;
  EXPECT_TRUE(GetMenuState(bar, 104, MF_BYCOMMAND) & MF_GRAYED) << "a command nobody handles is grey";
  EXPECT_TRUE(GetMenuState(bar, 105, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(bar, 106, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(FrameworkTest, TheSingleDocumentTemplateReusesItsDocumentAndFrame) {
  CDocument* first = templ_->OpenDocumentFile(nullptr);
  TestFrame* frame = Frame();
  app_->m_pMainWnd = frame;
  first->SetModifiedFlag(TRUE);
  std::string path = root_ + "/doc.txt";
  CDocument* second = templ_->OpenDocumentFile(path.c_str());
  EXPECT_EQ(second, first);
  EXPECT_EQ(Frame(), frame);
  EXPECT_EQ(static_cast<TestDoc*>(second)->opened, path);
  EXPECT_EQ(second->GetTitle(), "doc.txt");
  EXPECT_EQ(templ_->GetDocuments().size(), 1u);
}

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
  list->MoveWindow(0, 0, 120, 80);
  RECT c;
  GetClientRect(list->GetControl(), &c);
  EXPECT_EQ(c.right, 120);
  EXPECT_EQ(c.bottom, 80);
  frame->DestroyWindow();
}

TEST_F(FrameworkTest, TheProfileAndTheRecentFiles) {
  app_->SetRegistryKey("Test Maker");
  EXPECT_EQ(app_->ProfilePath(), root_ + "/Test Maker/FrameworkTest.INI");
  app_->WriteProfileInt("Settings", "Size", 7);
  EXPECT_EQ(app_->GetProfileInt("settings", "size", 0), 7u);
  app_->LoadStdProfileSettings(3);
  for (const char* f : {"/a/1.txt", "/a/2.txt", "/a/3.txt", "/a/4.txt", "/a/2.txt"}) app_->AddToRecentFileList(f);
  EXPECT_EQ(app_->RecentFiles(), (std::vector<std::string>{"/a/2.txt", "/a/4.txt", "/a/3.txt"}));
  app_->SaveStdProfileSettings();
  EXPECT_EQ(app_->GetProfileString("Recent File List", "File1"), "/a/2.txt");
  app_->LoadStdProfileSettings(2);
  EXPECT_EQ(app_->RecentFiles(), (std::vector<std::string>{"/a/2.txt", "/a/4.txt"}));
  EXPECT_EQ(FilterFromPipes("Text (*.txt)|*.txt||"), std::string("Text (*.txt)\0*.txt\0\0", 20));
}

}  // namespace
