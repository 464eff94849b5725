// A big netlist shows its first screen at once and is read on behind it: while it comes in the
// document stays unmodified with nothing to undo; an edit, a save, a search, Select All, Run and
// printing read the rest first; closing or opening other files meanwhile is safe. Once in, the
// text is the file's bytes, line ends and binary bytes found late are handled as in a small file,
// and the colours are those the parser gives each line with the cookies of the lines above it.
#include "testsupport.h"

#include <algorithm>

#include "../../platform/src/framework/lineends.h"
#include "texteditor/syntax.h"

namespace {

using namespace edtest;

// Lines of every colour the parser gives, repeated up to about `bytes`, after a title line.
std::string BigNetlist(size_t bytes, const std::string& eol = "\n") {
  const char* const kLines[] = {"* a comment line", ".MODEL QN NPN (IS=1E-16 BF=100 VAF=50)", "R1 1 2 1k ; load",
                                "XU1 1 2 3 OPAMP PARAMS: GAIN={2*A}", "V1 4 0 PULSE(0 5 1N 1N 1N 10U 20U)", "#COMMENT a directive",
                                ".TRAN 1N 100U", ""};
  std::string block;
  for (const char* line : kLines) block += line + eol;
  std::string text = "Big netlist" + eol;
  text.reserve(bytes + block.size());
  while (text.size() < bytes) text += block;
  return text;
}

// Where line `line` of a text starts (a CR LF pair, a lone CR and a lone LF each end a line).
size_t LineStart(const std::string& text, int line) {
  size_t at = 0;
  for (int i = 0; i < line; ++i) {
    at = text.find_first_of("\r\n", at);
    at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
  }
  return at;
}

// The lines of a text: one more than its line ends.
int LineCount(const std::string& text) {
  int lines = 1;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// The colour index of each character of the wanted lines when every line from the top is parsed
// with its blocks in turn: a block means "from this position on, this colour"; before the first
// block the line has the view's default (0).
std::vector<std::vector<int>> ExpectedColours(const std::vector<std::string>& lines, const std::vector<int>& wanted) {
  std::vector<std::vector<int>> colours(wanted.size());
  const int keep = ved::gEndsSeen;
  DWORD cookie = 0;
  int last = wanted.empty() ? 0 : *std::max_element(wanted.begin(), wanted.end());
  for (int i = 0; i <= last; ++i) {
    const std::string& line = lines[static_cast<size_t>(i)];
    std::vector<TEXTBLOCK> blocks(line.size() * 2 + 16);
    int count = 0;
    DWORD next = ved::ParseSpiceLine(cookie, i, line.data(), static_cast<int>(line.size()), blocks.data(), count);
    for (size_t w = 0; w < wanted.size(); ++w) {
      if (wanted[w] != i) continue;
      for (int c = 0; c < static_cast<int>(line.size()); ++c) {
        int colour = 0;
        for (int b = 0; b < count && blocks[static_cast<size_t>(b)].m_nCharPos <= c; ++b) colour = blocks[static_cast<size_t>(b)].m_nColorIndex;
        colours[w].push_back(colour);
      }
    }
    cookie = next;
  }
  ved::gEndsSeen = keep;
  return colours;
}

// Texts of megabytes are compared without a printed difference: the first byte that differs is told.
::testing::AssertionResult SameText(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size() << ", first difference at byte " << i
                                       << ": \"" << got.substr(i, 40) << "\" instead of \"" << want.substr(i, 40) << "\"";
}

class LoadingTest : public EditorTest {
 protected:
  // Opens a file as File Open does; the document comes back as soon as its first part is in.
  ved::CSampleDoc* Open(const std::string& path) { return static_cast<ved::CSampleDoc*>(app_->OpenDocumentFile(path.c_str())); }
  // Lets the program's loop run until the rest of the file has been read behind the first screen.
  static void WaitUntilRead(CTextBuffer& buffer) {
    for (int i = 0; i < 1000000 && buffer.IsLoading(); ++i) {
      MSG m;
      if (GetMessage(&m, nullptr, 0, 0) <= 0) break;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  void ExpectColours(ved::CSampleView* view, const std::vector<std::string>& lines, const std::vector<int>& wanted) {
    std::vector<std::vector<int>> expected = ExpectedColours(lines, wanted);
    for (size_t w = 0; w < wanted.size(); ++w) {
      std::vector<int> shown;
      for (size_t c = 0; c < expected[w].size(); ++c) shown.push_back(view->GetColorIndexAt(wanted[w], static_cast<int>(c)));
      EXPECT_EQ(shown, expected[w]) << "line " << wanted[w] << ": " << lines[static_cast<size_t>(wanted[w])];
    }
  }
};

TEST_F(LoadingTest, TheFirstScreenShowsAtOnceAndTheRestComesInUnmodifiedWithNothingToUndo) {
  const std::string text = BigNetlist(6u << 20) + "R_LAST 9 0 1k\n";
  WriteFile(root_ + "/big.cir", text);
  const std::vector<std::string> lines = SplitLines(text);
  Start("");
  Command(ID_FILE_CLOSE);
  ved::CSampleDoc* doc = Open(root_ + "/big.cir");
  ASSERT_NE(doc, nullptr);
  CTextBuffer& buffer = doc->m_xTextBuffer;
  ASSERT_TRUE(buffer.IsLoading()) << "a file of 6 MiB is read behind its first screen";
  EXPECT_LT(buffer.GetLineCount(), static_cast<int>(lines.size()));
  EXPECT_GT(buffer.GetLineCount(), 100);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_FALSE(buffer.GetReadOnly()) << "the document is not made read-only for the user";
  EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
  // The first screen has its colours while the rest is still coming.
  std::vector<int> firstScreen;
  for (int i = 0; i < 60; ++i) firstScreen.push_back(i);
  ExpectColours(View(), lines, firstScreen);
  EXPECT_TRUE(buffer.IsLoading());

  WaitUntilRead(buffer);
  ASSERT_FALSE(buffer.IsLoading());
  EXPECT_EQ(buffer.GetLineCount(), static_cast<int>(lines.size()));
  EXPECT_TRUE(SameText(buffer.GetText(), text));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_FALSE(buffer.CanUndo()) << "the loading cannot be undone";
  Command(ID_EDIT_UNDO);
  EXPECT_TRUE(SameText(buffer.GetText(), text));
  EXPECT_FALSE(doc->IsModified());
  // A user's edit is undone back to the file, and no further.
  View()->SetCursorPos(1, 0);
  Type("C1 1 0 1u\n");
  EXPECT_TRUE(doc->IsModified());
  for (int i = 0; i < 20 && buffer.CanUndo(); ++i) Command(ID_EDIT_UNDO);
  EXPECT_TRUE(SameText(buffer.GetText(), text));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_TRUE(requests_.empty());
}

TEST_F(LoadingTest, EditingSavingFindingAndSelectingAllReadTheRestFirst) {
  const std::string text = BigNetlist(4u << 20) + "R_LAST 9 0 1k\n";
  for (const char* name : {"a.cir", "b.cir", "c.cir", "d.cir"}) WriteFile(root_ + "/" + name, text);
  Start("");
  Command(ID_FILE_CLOSE);

  // Typing while the file comes in: the rest is read, then the keys go in where they were typed.
  ved::CSampleDoc* doc = Open(root_ + "/a.cir");
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->m_xTextBuffer.IsLoading());
  View()->SetCursorPos(1, 0);
  Type("C1 1 0 1u\n");
  EXPECT_FALSE(doc->m_xTextBuffer.IsLoading());
  EXPECT_TRUE(doc->IsModified());
  Command(ID_FILE_SAVE);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_TRUE(SameText(ReadFile(root_ + "/a.cir"), "Big netlist\nC1 1 0 1u\n" + text.substr(12)));
  for (int i = 0; i < 20 && doc->m_xTextBuffer.CanUndo(); ++i) Command(ID_EDIT_UNDO);
  EXPECT_TRUE(SameText(doc->m_xTextBuffer.GetText(), text)) << "only the typing is undone";

  // A save writes the whole file, never the part read so far.
  doc = Open(root_ + "/b.cir");
  ASSERT_TRUE(doc->m_xTextBuffer.IsLoading());
  ASSERT_TRUE(doc->OnSaveDocument((root_ + "/b.copy").c_str()));
  EXPECT_TRUE(SameText(ReadFile(root_ + "/b.copy"), text));
  EXPECT_FALSE(doc->IsModified());

  // A search finds what lies in the part not read yet.
  doc = Open(root_ + "/c.cir");
  ASSERT_TRUE(doc->m_xTextBuffer.IsLoading());
  ASSERT_TRUE(View()->FindText("R_LAST", TRUE));
  EXPECT_EQ(View()->GetSelectedText(), "R_LAST");
  EXPECT_FALSE(doc->IsModified());

  // Select All selects the whole file.
  doc = Open(root_ + "/d.cir");
  ASSERT_TRUE(doc->m_xTextBuffer.IsLoading());
  Command(ID_EDIT_SELECT_ALL);
  EXPECT_TRUE(SameText(View()->GetSelectedText(), text));
  EXPECT_TRUE(requests_.empty());
}

TEST_F(LoadingTest, RunAndPrintingReadTheRestFirst) {
  const std::string text = BigNetlist(4u << 20) + "R_LAST 9 0 1k\n";
  std::string log = root_ + "/sim.log";
  WriteFakeProgram(program_ + "/vezezu", log);
  WriteFile(root_ + "/run.cir", text);
  WriteFile(root_ + "/print.cir", text);
  Start("-qvs");
  Command(ID_FILE_CLOSE);
  // The simulator is started on a circuit whose file the editor has finished reading.
  ved::CSampleDoc* doc = Open(root_ + "/run.cir");
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->m_xTextBuffer.IsLoading());
  ASSERT_TRUE(Enabled(32809));
  ved::RunSimulation();  // the Run command's handler, without the messages the command goes through
  EXPECT_FALSE(doc->m_xTextBuffer.IsLoading());
  EXPECT_EQ(WaitForLog(log, 3), (std::vector<std::string>{root_ + "/run.cir", "-QVS", root_}));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_TRUE(SameText(ReadFile(root_ + "/run.cir"), text));
  // The printed pages hold the whole file.
  doc = Open(root_ + "/print.cir");
  ASSERT_TRUE(doc->m_xTextBuffer.IsLoading());
  const int pages = View()->LayOutPrintPages(150, 1240, 1754);
  EXPECT_FALSE(doc->m_xTextBuffer.IsLoading());
  EXPECT_EQ(pages, View()->LayOutPrintPages(150, 1240, 1754));
  EXPECT_GT(pages, doc->m_xTextBuffer.GetLineCount() / 100);
  EXPECT_TRUE(requests_.empty());
}

TEST_F(LoadingTest, ClosingAndOpeningOtherFilesWhileOneComesInIsSafe) {
  const std::string first = BigNetlist(5u << 20) + "R_FIRST 9 0 1k\n";
  const std::string second = BigNetlist(5u << 20, "\r\n") + "R_SECOND 9 0 1k\r\n";
  WriteFile(root_ + "/first.cir", first);
  WriteFile(root_ + "/second.cir", second);
  WriteFile(root_ + "/third.cir", first);
  Start("");
  Command(ID_FILE_CLOSE);
  ved::CSampleDoc* a = Open(root_ + "/first.cir");
  ASSERT_NE(a, nullptr);
  CMDIChildWnd* firstFrame = Child();
  ved::CSampleDoc* b = Open(root_ + "/second.cir");
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(a->m_xTextBuffer.IsLoading());
  ASSERT_TRUE(b->m_xTextBuffer.IsLoading());
  // The first one closes half read; the second reads on to its end.
  firstFrame->ActivateFrame();
  Command(ID_FILE_CLOSE);
  EXPECT_EQ(Frame()->Children().size(), 1u);
  EXPECT_EQ(Doc(), b);
  WaitUntilRead(b->m_xTextBuffer);
  EXPECT_TRUE(SameText(b->m_xTextBuffer.GetText(), second));
  EXPECT_EQ(b->m_xTextBuffer.GetCRLFMode(), CRLF_STYLE_DOS);
  EXPECT_FALSE(b->IsModified());
  // The same file opened again while it comes in is the same document, still coming in.
  ved::CSampleDoc* c = Open(root_ + "/third.cir");
  ASSERT_TRUE(c->m_xTextBuffer.IsLoading());
  EXPECT_EQ(Open(root_ + "/third.cir"), c);
  // The program ends with a file half read (the fixture's end closes everything).
  EXPECT_TRUE(c->m_xTextBuffer.IsLoading());
  EXPECT_TRUE(requests_.empty());
}

TEST_F(LoadingTest, LineEndsAndBinaryBytesFoundLateAreTreatedAsInASmallFile) {
  // Pieces of 1 MiB are read: the first line end is a CR LF pair split between the first two, and
  // a lone CR (to become CR LF) ends the second.
  std::string split = std::string((1u << 20) - 1, 'T') + "\r\n";
  split += std::string((2u << 20) - 1 - split.size(), 'U') + "\r" + "R_CR 1 0 1k\r\n" + BigNetlist(1u << 20, "\r\n").substr(13);
  WriteFile(root_ + "/split.cir", split);
  // A DOS file with one UNIX line end far down: every line end becomes CR LF, as in a small file.
  std::string mixed = BigNetlist(3u << 20, "\r\n") + "R_UNIX 1 0 1k\n" + BigNetlist(1u << 20, "\r\n").substr(13);
  WriteFile(root_ + "/mixed.cir", mixed);
  // Old Macintosh line ends only, and a UNIX file with one CR LF far down.
  std::string mac = BigNetlist(3u << 20, "\r");
  WriteFile(root_ + "/mac.cir", mac);
  std::string unix = BigNetlist(3u << 20) + "R_DOS 1 0 1k\r\n" + BigNetlist(1u << 20).substr(12);
  WriteFile(root_ + "/unix.cir", unix);
  // A NUL byte far down: the document becomes read-only and keeps every byte.
  std::string binary = BigNetlist(3u << 20) + std::string("bin\0ary\r\n", 9) + "after\n";
  WriteFile(root_ + "/binary.cir", binary);
  Start("");
  Command(ID_FILE_CLOSE);

  ved::CSampleDoc* doc = Open(root_ + "/split.cir");
  ASSERT_NE(doc, nullptr);
  WaitUntilRead(doc->m_xTextBuffer);
  EXPECT_EQ(doc->m_xTextBuffer.GetCRLFMode(), CRLF_STYLE_DOS);
  std::string splitConverted = split;
  splitConverted.insert((2u << 20), "\n");
  EXPECT_TRUE(SameText(doc->m_xTextBuffer.GetText(), splitConverted));

  doc = Open(root_ + "/mixed.cir");
  ASSERT_TRUE(doc->m_xTextBuffer.IsLoading());
  WaitUntilRead(doc->m_xTextBuffer);
  std::string converted = mixed;
  converted.replace(converted.find("R_UNIX 1 0 1k\n"), 14, "R_UNIX 1 0 1k\r\n");
  EXPECT_TRUE(SameText(doc->m_xTextBuffer.GetText(), converted));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_FALSE(doc->m_xTextBuffer.CanUndo());
  // Read whole at once, the file gives the same text.
  {
    CTextBuffer whole;
    ASSERT_TRUE(whole.LoadFromFile((root_ + "/mixed.cir").c_str()));
    EXPECT_FALSE(whole.IsLoading());
    EXPECT_EQ(whole.GetCRLFMode(), CRLF_STYLE_DOS);
    EXPECT_TRUE(SameText(whole.GetText(), converted));
    EXPECT_FALSE(whole.IsModified());
  }

  doc = Open(root_ + "/mac.cir");
  WaitUntilRead(doc->m_xTextBuffer);
  EXPECT_EQ(doc->m_xTextBuffer.GetCRLFMode(), CRLF_STYLE_MAC);
  EXPECT_TRUE(SameText(doc->m_xTextBuffer.GetText(), mac));
  doc = Open(root_ + "/unix.cir");
  WaitUntilRead(doc->m_xTextBuffer);
  EXPECT_EQ(doc->m_xTextBuffer.GetCRLFMode(), CRLF_STYLE_UNIX);
  std::string unixConverted = unix;
  unixConverted.erase(unixConverted.find("R_DOS 1 0 1k\r\n") + 12, 1);
  EXPECT_TRUE(SameText(doc->m_xTextBuffer.GetText(), unixConverted));

  doc = Open(root_ + "/binary.cir");
  ASSERT_TRUE(doc->m_xTextBuffer.IsLoading());
  EXPECT_FALSE(doc->m_xTextBuffer.IsBinary());
  EXPECT_FALSE(Saw("binary data"));
  WaitUntilRead(doc->m_xTextBuffer);
  EXPECT_TRUE(doc->m_xTextBuffer.IsBinary());
  EXPECT_TRUE(doc->m_xTextBuffer.GetReadOnly());
  EXPECT_TRUE(Saw("The file holds binary data and is opened read-only:\n" + root_ + "/binary.cir"));
  EXPECT_TRUE(SameText(doc->m_xTextBuffer.GetText(), binary));
  Type("typed");
  EXPECT_FALSE(doc->IsModified());

  // A line break typed while such a file comes in reads the rest, finds the NUL byte and is
  // refused; the message comes after the editor's own key handling.
  WriteFile(root_ + "/late.cir", binary);
  requests_.clear();
  doc = Open(root_ + "/late.cir");
  ASSERT_TRUE(doc->m_xTextBuffer.IsLoading());
  View()->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(doc->m_xTextBuffer.IsLoading());
  EXPECT_TRUE(doc->m_xTextBuffer.GetReadOnly());
  EXPECT_FALSE(Saw("binary data"));
  Pump();
  EXPECT_TRUE(Saw("The file holds binary data and is opened read-only:\n" + root_ + "/late.cir"));
  EXPECT_TRUE(SameText(doc->m_xTextBuffer.GetText(), binary));
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(LoadingTest, LinesPassedByAreColouredWhenShownWithTheCookiesOfTheLinesAbove) {
  // A block comment opens in one piece of the file and closes a piece further on; ".ENDS" stands
  // further down, and lines with " $" before and after it.
  std::string text = BigNetlist(1500000) + "R1 1 2 1k /* a comment\n" + BigNetlist(1000000).substr(12) +
                     "end */ R3 3 0 1k $ a note\n" + BigNetlist(1000000).substr(12) + ".ENDS\n" + BigNetlist(200000).substr(12) +
                     "R5 5 0 1k $ a note\n" + BigNetlist(1000000).substr(12) + "R4 4 0 1k\n";
  WriteFile(root_ + "/comment.cir", text);
  const std::vector<std::string> lines = SplitLines(text);
  const int count = static_cast<int>(lines.size());
  auto find = [&](const std::string& part) {
    for (int i = 0; i < count; ++i)
      if (lines[static_cast<size_t>(i)].find(part) != std::string::npos) return i;
    return -1;
  };
  const int open = find("/*"), close = find("*/"), ends = find(".ENDS"), after = find("R5 5");
  Start("");
  Command(ID_FILE_CLOSE);
  ved::CSampleDoc* doc = Open(root_ + "/comment.cir");
  ASSERT_NE(doc, nullptr);
  WaitUntilRead(doc->m_xTextBuffer);
  ved::CSampleView* view = View();
  // Going to the end gives every line its cookie but parses none of the lines passed by for their
  // words: ".ENDS" is not drawn, and the " $" of the line that closes the comment is plain text.
  view->SetCursorPos(count - 1, 0);
  Pump();
  EXPECT_EQ(ved::gEndsSeen, 0);
  ExpectColours(view, lines, {count - 5, count - 4, open, open + 1, close - 1, close});
  EXPECT_EQ(view->GetColorIndexAt(close, 18), 2);
  EXPECT_EQ(ved::gEndsSeen, 0);
  // Shown now, the lines around ".ENDS" are coloured as they are drawn.
  view->SetCursorPos(ends, 0);
  Pump();
  EXPECT_EQ(ved::gEndsSeen, 1);
  ExpectColours(view, lines, {ends - 1, ends, ends + 1});
  // A line first shown after ".ENDS" was drawn has its " $" comment.
  view->SetCursorPos(after, 0);
  Pump();
  EXPECT_EQ(view->GetColorIndexAt(after, 9), 8);
  EXPECT_EQ(view->GetColorIndexAt(after, 8), 2);
  EXPECT_TRUE(requests_.empty());
}

// A big file is given room for some typing: the first keys typed at its end go into that room,
// not into a new copy of the whole text (which took half a minute for hundreds of megabytes).
TEST_F(LoadingTest, TypingAtTheEndOfABigFileDoesNotCopyItsText) {
  WriteFile(root_ + "/room.cir", BigNetlist(3000000));
  Start("");
  Command(ID_FILE_CLOSE);
  ved::CSampleDoc* doc = Open(root_ + "/room.cir");
  ASSERT_NE(doc, nullptr);
  WaitUntilRead(doc->m_xTextBuffer);
  CTextBuffer& buffer = doc->m_xTextBuffer;
  const int last = buffer.GetLineCount() - 1;
  int length = 0;
  const char* before = buffer.GetLineChars(0, &length);
  ASSERT_GT(length, 0);
  View()->SetCursorPos(last, 0);
  Type("R9 9 0 1k\n");
  Pump();
  ASSERT_EQ(buffer.GetLineText(last), "R9 9 0 1k");
  EXPECT_EQ(buffer.GetLineChars(0, &length), before) << "the text was copied to make room";
  EXPECT_TRUE(buffer.IsModified());
}

// The room a big file is given beyond its bytes goes back to the system until it is typed into:
// the text stays the file's bytes to the last one whatever its line ends, its last line and where
// it ends within a page, and what is typed at its end, typed in its middle (the text moving into
// that room) and pasted there in a block of many pages reads back and is saved, and undone it
// leaves the file's bytes.
TEST_F(LoadingTest, TheRoomGivenBackHoldsWhatIsTypedAndPastedIntoIt) {
  constexpr size_t kFirstPiece = 1 << 20;
  std::string longLine = "title\r\n" + std::string(kFirstPiece + kFirstPiece / 2, 'L') + "\r\n";
  while (longLine.size() < 3 * kFirstPiece) longLine += "R4 4 0 1k\r\n";
  std::string high = BigNetlist(5u << 19) + "* \xb5" "F \xe9t\xe9 \xff";
  const struct {
    const char* name;
    std::string text;
  } texts[] = {{"line feeds, bytes above 127 and no final line end", high},
               {"carriage returns only", BigNetlist(5u << 19, "\r")},
               {"CR LF pairs and a line longer than the first piece", longLine}};
  const std::string pasted = BigNetlist(48u << 10).substr(12);
  Start("");
  for (const auto& t : texts) {
    // The text ends at several places within a page.
    for (size_t tail : {size_t{0}, size_t{4095}}) {
      SCOPED_TRACE(std::string(t.name) + ", " + std::to_string(tail) + " bytes more");
      const std::string text = t.text + std::string(tail, 'z');
      Command(ID_FILE_CLOSE);
      WriteFile(root_ + "/room.cir", text);
      ved::CSampleDoc* doc = Open(root_ + "/room.cir");
      ASSERT_NE(doc, nullptr);
      CTextBuffer& buffer = doc->m_xTextBuffer;
      ASSERT_TRUE(buffer.IsLoading());
      WaitUntilRead(buffer);
      ASSERT_FALSE(buffer.IsLoading());
      ASSERT_TRUE(SameText(buffer.GetText(), text));
      const int last = buffer.GetLineCount() - 1;
      View()->SetCursorPos(last, static_cast<int>(buffer.GetLineText(last).size()));
      Type("END");
      std::string want = text + "END";
      EXPECT_TRUE(SameText(buffer.GetText(), want));
      const int middle = buffer.GetLineCount() / 2;
      View()->SetCursorPos(middle, 0);
      Type("MID");
      View()->ReplaceSelection(pasted);
      const std::string before = buffer.GetText();
      want.insert(LineStart(want, middle), "MID" + pasted);
      EXPECT_TRUE(SameText(before, want));
      Command(ID_FILE_SAVE);
      EXPECT_TRUE(SameText(ReadFile(root_ + "/room.cir"), want));
      for (int i = 0; i < 50 && buffer.CanUndo(); ++i) Command(ID_EDIT_UNDO);
      EXPECT_TRUE(SameText(buffer.GetText(), text));
      Command(ID_FILE_SAVE);
      EXPECT_TRUE(SameText(ReadFile(root_ + "/room.cir"), text));
    }
  }
  EXPECT_TRUE(requests_.empty());
}

// The line index is given its room at once after the first screen, while the text is small, by
// as many line ends as the rest of the file has, added at the end and taken away again. Whatever
// the lines of the rest are like (more of them or fewer than in the first piece, ended by carriage
// returns, line feeds or both), whatever stands where that piece ends (a carriage return whose
// line feed comes with the next piece), and wherever the caret is, the text comes in as the file's
// bytes, unmodified, with nothing to undo and the caret where it was.
TEST_F(LoadingTest, TheRoomMadeForTheLinesLeavesNoTraceInTheText) {
  constexpr size_t kFirstPiece = 1 << 20;  // as much as the first screen is read from
  // Short lines after long ones, long after short, and a carriage return ending the first piece
  // with its line feed at the start of the second.
  std::string shortAfterLong(kFirstPiece, 'R');
  for (size_t i = 59; i < shortAfterLong.size(); i += 60) shortAfterLong[i] = '\n';
  while (shortAfterLong.size() < 8 * kFirstPiece) shortAfterLong += "R1 1 0 1\n";
  std::string longAfterShort;
  while (longAfterShort.size() < kFirstPiece) longAfterShort += "C1 1 0 1\n";
  longAfterShort += std::string(3 * kFirstPiece, 'x') + "\nR2 2 0 1k\n";
  std::string splitCrLf = "title\r\n";
  while (splitCrLf.size() < kFirstPiece - 12) splitCrLf += "R3 3 0 1k\r\n";
  splitCrLf.resize(kFirstPiece - 1, 'y');
  splitCrLf += "\r\n";
  while (splitCrLf.size() < 3 * kFirstPiece) splitCrLf += "R4 4 0 1k\r\n";
  // Carriage returns only, pairs of them split at every boundary of the pieces the line ends are
  // counted in, and a first piece without any line end.
  std::string crOnly = "title\r";
  while (crOnly.size() < 3 * kFirstPiece) crOnly += "R5 5 0 1k\r";
  constexpr size_t kCountPiece = plat::framework::FileLineEnds::kPiece;  // what the count reads at a time
  std::string crLfAtBoundaries;
  for (size_t k = 1; k * kCountPiece < 3 * kFirstPiece; ++k) {
    crLfAtBoundaries.resize(k * kCountPiece - 1, 'c');
    crLfAtBoundaries += "\r\n";
  }
  std::string noLineEndFirst = std::string(kFirstPiece + 100, 'w') + "\n";
  while (noLineEndFirst.size() < 3 * kFirstPiece) noLineEndFirst += "R6 6 0 1k\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {{"short lines after long ones", shortAfterLong},
               {"long lines after short ones", longAfterShort},
               {"a line end split between the pieces", splitCrLf},
               {"carriage returns only", crOnly},
               {"CR LF pairs split between the pieces counted", crLfAtBoundaries},
               {"a first piece without a line end", noLineEndFirst}};
  Start("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Command(ID_FILE_CLOSE);
    WriteFile(root_ + "/room.cir", c.text);
    ved::CSampleDoc* doc = Open(root_ + "/room.cir");
    ASSERT_NE(doc, nullptr);
    CTextBuffer& buffer = doc->m_xTextBuffer;
    ASSERT_TRUE(buffer.IsLoading());
    // The caret at the end of what is in so far, where the line ends are added (before a carriage
    // return that ends it: a caret between it and its line feed goes before the pair).
    int last = buffer.GetLineCount() - 1;
    if (last > 0 && buffer.GetLineText(last).empty()) --last;
    const int column = static_cast<int>(buffer.GetLineText(last).size());
    View()->SetCursorPos(last, column);
    WaitUntilRead(buffer);
    ASSERT_FALSE(buffer.IsLoading());
    EXPECT_TRUE(SameText(buffer.GetText(), c.text));
    EXPECT_EQ(buffer.GetLineCount(), LineCount(c.text));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(buffer.CanUndo());
    int line = -1, at = -1;
    View()->GetCursorPos(&line, &at);
    EXPECT_EQ(line, last);
    EXPECT_EQ(at, column);
  }
  EXPECT_TRUE(requests_.empty());
}

// Lines whose cookies are all 0 keep no state in the document until a line has another cookie:
// a block comment opened or a line continued above a long text, and taken away again, colours
// the lines below as parsing from the top does, at every step.
TEST_F(LoadingTest, CookiesThatAppearAndGoAwayColourTheLinesBelow) {
  std::string text = "title\n";
  while (text.size() < 200000) text += "R1 1 2 1k ; load\n.TRAN 1N 100U\n";
  WriteFile(root_ + "/cookies.cir", text);
  Start(root_ + "/cookies.cir");
  ved::CSampleView* view = View();
  ASSERT_NE(view, nullptr);
  CTextBuffer& buffer = Doc()->m_xTextBuffer;
  WaitUntilRead(buffer);
  const int count = buffer.GetLineCount();
  auto lines = [&] {
    std::vector<std::string> all;
    for (int i = 0; i < count + 4 && i < buffer.GetLineCount(); ++i) all.push_back(buffer.GetLineText(i));
    return all;
  };
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    const int n = buffer.GetLineCount();
    view->SetCursorPos(n - 1, 0);
    Pump();
    ExpectColours(view, lines(), {1, 2, 3, 4, n - 3, n - 2});
  };
  check("as read");
  view->SetCursorPos(2, 0);
  Type("V2 2 0 1 ; a note \\\n");
  check("a commented line continued");
  view->SetCursorPos(5, 0);
  Type("C1 1 0 1u /* opened\n");
  check("a block comment opened");
  for (int i = 0; i < 40 && buffer.GetText().find("/*") != std::string::npos; ++i) Command(ID_EDIT_UNDO);
  ASSERT_EQ(buffer.GetText().find("/*"), std::string::npos);
  check("the block comment undone");
  for (int i = 0; i < 100 && buffer.CanUndo(); ++i) Command(ID_EDIT_UNDO);
  EXPECT_TRUE(SameText(buffer.GetText(), text));
  check("everything undone");
}

}  // namespace
