// The directive dispatcher and the small directives that only set texts: which lines are
// directives, what is queued once, the subtitle, comment, revision and script names, and the
// script runner's handling of the lines it does not run.
#include "../../data/tests/test_support.h"

#include <cstring>

#include "data/directives.h"
#include "data/listing.h"
#include "data/openfile.h"
#include "viewer/autoplot.h"
#include "viewer/scripts.h"

namespace {

class DirectivesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ClearPostprocessorState();
    gPlotSubtitle[0] = '\0';
  }
  void TearDown() override {
    ClearPostprocessorState();
    StoreTest::TearDown();
  }
  // Dispatches a line as a listing reader does: leading blanks gone, an upper-cased copy.
  static int Dispatch(const std::string& line) {
    char written[512], upper[512];
    CopyText(written, sizeof written, line.c_str());
    CopyText(upper, sizeof upper, line.c_str());
    UpperCase(upper);
    return DispatchDirective(upper, written, static_cast<int>(std::strlen(written)));
  }
  static int Queued() {
    int n = 0;
    for (int k = 0; k < HandedDirectiveCount(); ++k) n += GetHandedDirective(k)->kind == DIRECTIVE_QUEUED;
    return n;
  }
};

TEST_F(DirectivesTest, WhichLinesAreDirectivesAndWhatIsQueuedOnce) {
  EXPECT_EQ(Dispatch("#CALC TRAN A=V(1)*2"), 1);
  EXPECT_EQ(Dispatch("#CALC TRAN A=V(1)*2"), 1);
  EXPECT_EQ(Dispatch("#MEASURE TRAN MAX V(1)"), 1);
  EXPECT_EQ(Dispatch("#MEASURE TRAN MAX V(1)"), 1);
  EXPECT_EQ(Dispatch("#DATA TRAN X"), 1);
  EXPECT_EQ(Dispatch("#DATA TRAN X"), 1);
  EXPECT_EQ(Queued(), 4);  // one #CALC, one #MEASURE, both #DATA lines
  EXPECT_EQ(Dispatch("#AUTOPLOT"), 0);  // without its blank no autoplot line
  EXPECT_EQ(Dispatch("#NOSUCH THING"), 0);
  EXPECT_EQ(Dispatch("#AUTOPLOT\tTRAN V(1)"), 0);  // the blank must follow the keyword itself
  EXPECT_EQ(Dispatch("#AUTOPLOT TRAN\tV(1)"), 1);
  EXPECT_EQ(gAutoplotDirective.count, 1);
}

TEST_F(DirectivesTest, SubtitleCommentRevisionAndScriptNames) {
  Dispatch("#SUBTITLE \"Gain of the Output Stage\"");
  EXPECT_STREQ(gPlotSubtitle, "Gain of the Output Stage");
  EXPECT_EQ(gSubtitleCaptureRequested, 0);
  struct Case { const char* line; int first, last; };
  const Case cases[] = {{"#SUBTITLE 5 20", 5, 20}, {"#SUBTITLE 12 3", 12, 125}, {"#SUBTITLE 40,60", 0, 60},
                        {"#SUBTITLE", 0, 125}, {"#SUBTITLE -3 500", 0, 125}};
  for (const Case& c : cases) {
    Dispatch(c.line);
    EXPECT_EQ(gSubtitleCaptureRequested, 1) << c.line;
    EXPECT_EQ(gSubtitleCaptureFirst, c.first) << c.line;
    EXPECT_EQ(gSubtitleCaptureLast, c.last) << c.line;
  }
  Dispatch("#SUBTITLE \"\"");  // nothing quoted: the subtitle stays, the request ends
  EXPECT_STREQ(gPlotSubtitle, "Gain of the Output Stage");
  EXPECT_EQ(gSubtitleCaptureRequested, 0);

  Dispatch("#COMMENT");
  EXPECT_STREQ(gListingInfo.commentLine, " ");
  Dispatch("#COMMENT   Word");
  EXPECT_STREQ(gListingInfo.commentLine, "Word");
  Dispatch("#COMMENT \"Quoted Text\" and more");
  EXPECT_STREQ(gListingInfo.commentLine, "Quoted Text");
  Dispatch("#REVISION: B2");
  EXPECT_STREQ(gListingInfo.revisionText, "B2");
  Dispatch("#RUNSCRIPT \"a b.kvs\"");
  EXPECT_STREQ(gScriptFileName, "A B.KVS");
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

TEST_F(DirectivesTest, ScriptsRunWhatTheyMayAndFindTheirFileInAnyCase) {
  // A script named by a listing, upper-cased by the dispatch, is found beside the data file.
  Write("only.kvs", "#DATA TRAN X\n#PARAM A=1\n#COMMENT x\n#REVISION: r\n\n");
  Dispatch("#RUNSCRIPT only.kvs");
  EXPECT_EQ(RunScriptFile(), 0);  // none of these lines runs from a script
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
  Write("two.kvs", "#AUTOPLOT TRAN V(1)\n  #AUTOPLOT TRAN V(2)\n");
  Dispatch("#RUNSCRIPT two.kvs");
  EXPECT_EQ(RunScriptFile(), 2);
  EXPECT_EQ(gAutoplotDirective.count, 2);  // the list is cleared once, before the first line
  // Unbalanced brackets and unknown names in a script end cleanly.
  Write("bad.kvs", "#AUTOPLOT TRAN {V(1\n#CALC TRAN ((((\n#AUTOPLOT TRAN NOSUCH\n");
  Dispatch("#RUNSCRIPT bad.kvs");
  EXPECT_EQ(RunScriptFile(), 3);
  EXPECT_EQ(gAutoplotDirective.count, 2);
}

}  // namespace
