// Message boxes and memory wrappers: captions, styles, answers and the fatal quit.
#include "core/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testkit.h"
#include "platform/winuser.h"

namespace {

// The tests call the message and memory wrappers and check what each leaves behind: the box shown,
// the value returned and the quit code in the message queue. The fixture's hook plays the user: it
// stores each box request in boxes_ and replies with answer_, so a test sets answer_ before a call
// and reads boxes_ after it. Reading the quit code empties the queue, so it can be read only once
// per call. Tests that loop over cases clear boxes_ at the start of each pass, because the list
// otherwise keeps growing.
struct Box {
  std::string caption;
  std::string text;
  UINT style;
};

class MessagesTest : public ::testing::Test {
 protected:
  // The hook captures this fixture, so TearDown has to remove it before the object goes away. The
  // queue is drained here as well, so that a WM_QUIT left over from earlier is not taken for one
  // posted by this test.
  void SetUp() override {
    gMainWindow = nullptr;
    plat::testkit::SetHook([this](const plat::testkit::Request& request) -> std::optional<std::string> {
      // Requests of other kinds are not recorded, so boxes_.size() counts message boxes alone.
      if (request.kind != "box") return std::nullopt;
      boxes_.push_back(Box{request.caption, request.text, request.style});
      return answer_;
    });
    DrainQueue();
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    DrainQueue();
  }
  // The exit code of a WM_QUIT waiting in the queue, or -1 when there is none.
  static int TakeQuitCode() {
    MSG msg{};
    int code = -1;
    // Every message is removed, not just WM_QUIT, which is why DrainQueue can reuse this loop. If
    // several quits are waiting, the last code wins.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      if (msg.message == WM_QUIT) code = static_cast<int>(msg.wParam);
    return code;
  }
  static void DrainQueue() { TakeQuitCode(); }

  std::vector<Box> boxes_;
  // The hook reads this when a box is shown, so a new value takes effect from the next box on.
  std::string answer_ = "IDOK";
};

TEST_F(MessagesTest, ReportsHaveTheirCaptionsIconsAndFormattedText) {
  struct Case {
    // A plain function pointer is enough because the lambdas capture nothing; each one holds its
    // own format and arguments.
    int (*show)();
    const char* caption;
    const char* text;
    UINT style;
  };
  // The warning has the same icon and buttons as the information box, so only the caption tells
  // them apart. The debug box is the one case without a modality flag.
  const Case cases[] = {
      {[] { return ShowInfoMessage("Part %s has %d pins", "R1", 2); }, "Orvantis Schematic", "Part R1 has 2 pins",
       MB_OK | MB_ICONINFORMATION | MB_TASKMODAL},
      {[] { return ShowWarningMessage("Default symbols not available"); }, "Orvantis Schematic - Warning",
       "Default symbols not available", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL},
      {[] { return ShowErrorMessage(0, "Cannot open %s", "a.qvc"); }, "Orvantis Schematic - Error", "Cannot open a.qvc",
       MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL},
      {[] { return ShowDialogFailedMessage(); }, "Orvantis Schematic - System Error", "Unable to display dialog",
       MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL | MB_SYSTEMMODAL},
      {[] { return ShowDebugMessage("x=%d", 7); }, "DRELMOEDX - DEBUG", "x=7", MB_OK},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    EXPECT_EQ(c.show(), IDOK) << c.caption;
    ASSERT_EQ(boxes_.size(), 1u) << c.caption;
    EXPECT_EQ(boxes_[0].caption, c.caption);
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].style, c.style) << c.caption;
  }
  EXPECT_EQ(TakeQuitCode(), -1);  // none of these ends the program
}

TEST_F(MessagesTest, FatalErrorShowsItsBoxAndAsksTheLoopToQuit) {
  // The first argument is an exit code. Zero gives the ordinary error box and returns its answer;
  // here 7 changes caption and icon, makes the call return 0 although the hook answers IDOK, and
  // puts 7 into the queue as the quit code.
  EXPECT_EQ(ShowErrorMessage(7, "Broken %s", "state"), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Orvantis Schematic - Fatal Error");
  EXPECT_EQ(boxes_[0].text, "Broken state");
  EXPECT_EQ(boxes_[0].style, static_cast<UINT>(MB_OK | MB_ICONSTOP | MB_TASKMODAL));
  EXPECT_EQ(TakeQuitCode(), 7);
}

TEST_F(MessagesTest, QuestionKindsGiveButtonsIconsAndAnswers) {
  struct Case {
    bool warning;
    int kind;
    const char* answer;
    UINT buttons;
    int result;
  };
  // Yes and OK map to 1, No to 0 and Cancel to -1. Kind 7 has no buttons of its own and falls back
  // to OK and Cancel.
  const Case cases[] = {
      {false, 0, "IDYES", MB_YESNO | MB_ICONQUESTION, 1},
      {false, 0, "IDNO", MB_YESNO | MB_ICONQUESTION, 0},
      {false, 1, "IDOK", MB_OKCANCEL | MB_ICONQUESTION, 1},
      {false, 1, "IDCANCEL", MB_OKCANCEL | MB_ICONQUESTION, -1},
      {false, 2, "IDNO", MB_YESNOCANCEL | MB_ICONQUESTION, 0},
      {false, 2, "IDCANCEL", MB_YESNOCANCEL | MB_ICONQUESTION, -1},
      {false, 10, "IDYES", MB_YESNO | MB_ICONINFORMATION, 1},
      {false, 7, "IDOK", MB_OKCANCEL | MB_ICONQUESTION, 1},
      {true, 0, "IDNO", MB_YESNO | MB_ICONQUESTION, 0},
      {true, 2, "IDYES", MB_YESNOCANCEL | MB_ICONQUESTION, 1},
      {true, 10, "IDCANCEL", MB_OKCANCEL | MB_ICONQUESTION, -1},  // kind 10 belongs to AskQuestion only
  };
  for (const Case& c : cases) {
    boxes_.clear();
    answer_ = c.answer;
    int result = c.warning ? AskWarningQuestion(c.kind, "Save %s?", "amp") : AskQuestion(c.kind, "Save %s?", "amp");
    EXPECT_EQ(result, c.result) << c.kind << " " << c.answer;
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, c.warning ? "Orvantis Schematic - Warning" : "Orvantis Schematic");
    EXPECT_EQ(boxes_[0].text, "Save amp?");
    EXPECT_EQ(boxes_[0].style, c.buttons | MB_TASKMODAL) << c.kind << " " << c.answer;
  }
}

TEST_F(MessagesTest, LongTextIsCutToTheMessageBuffer) {
  // The prefix of 12 characters and the 3000 here make 3012, which has to fill gMessageText for
  // the cut to show. If the buffer grows beyond 3013 bytes, this string must grow too.
  std::string longPath(3000, 'p');
  ShowErrorMessage(0, "Cannot open %s", longPath.c_str());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.size(), sizeof gMessageText - 1);
  EXPECT_EQ(boxes_[0].text.compare(0, 12, "Cannot open "), 0);
}

TEST_F(MessagesTest, RefusedAllocationsAreReported) {
  struct Case {
    void* (*allocate)();
    const char* caption;
    // Only the beginning is compared, since the first two texts go on after "Available ".
    const char* textStart;
    int quitCode;
  };
  // Negative sizes are requests that must be refused. The second argument is the exit code of the
  // error: 0 leaves no quit, so -1 is expected, while 3 makes the same failure fatal and quits
  // with 3.
  const Case cases[] = {
      {[] { return AllocateMemory(-1, 0); }, "Orvantis Schematic - Error", "Cannot allocate memory.\n\nAvailable ", -1},
      {[] { return AllocateMemory(-1, 3); }, "Orvantis Schematic - Fatal Error", "Cannot allocate memory.\n\nAvailable ", 3},
      {[] { return AllocateLocalMemory(-8, 0); }, "Orvantis Schematic - Error", "Cannot allocate local memory", -1},
      {[] { return static_cast<void*>(AllocatePointerArray(-2)); }, "Orvantis Schematic - Error", "Cannot allocate memory.", -1},
      {[] { return static_cast<void*>(AllocateValueArray(-2)); }, "Orvantis Schematic - Error", "Cannot allocate memory.", -1},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    EXPECT_EQ(c.allocate(), nullptr) << c.textStart;
    ASSERT_EQ(boxes_.size(), 1u) << c.textStart;
    EXPECT_EQ(boxes_[0].caption, c.caption);
    EXPECT_EQ(boxes_[0].text.compare(0, std::strlen(c.textStart), c.textStart), 0) << boxes_[0].text;
    EXPECT_EQ(TakeQuitCode(), c.quitCode) << c.textStart;
  }
}

TEST_F(MessagesTest, SuccessfulAllocationsAreSilentAndCleared) {
  void** pointers = AllocatePointerArray(16);
  double* values = AllocateValueArray(8);
  // Exit code 1 would make a failure fatal; on success it must have no effect, which the last
  // check of the queue confirms.
  char* block = static_cast<char*>(AllocateMemory(32, 1));
  ASSERT_NE(pointers, nullptr);
  ASSERT_NE(values, nullptr);
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pointers[i], nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i], 0.0);
  // Five bytes cover the four letters and the terminator, so the block can be compared as a
  // string.
  std::memcpy(block, "kept", 5);
  EXPECT_EQ(ReallocateMemory(block, -1, 0), nullptr);  // refused: the old block stays valid
  EXPECT_STREQ(block, "kept");
  // After this succeeds the old pointer must not be used again; grown owns the memory, and it
  // alone is freed below.
  char* grown = static_cast<char*>(ReallocateMemory(block, 4096, 0));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "kept");
  FreeIfNotNull(pointers);
  FreeValuesIfNotNull(values);
  FreeBlockIfNotNull(grown);
  FreeObjectIfNotNull(nullptr);
  EXPECT_EQ(boxes_.size(), 1u);  // only the refused reallocation
  EXPECT_EQ(TakeQuitCode(), -1);
}

TEST_F(MessagesTest, ExpSourceDialogWithoutItsProcedureReportsTheFailure) {
  gExpSourceSetupProc = nullptr;
  // The failure shows twice: in the result 0 and in the same text that ShowDialogFailedMessage
  // gives.
  EXPECT_EQ(ShowExpSourceSetupDialog(nullptr), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Unable to display dialog");
}

}  // namespace
