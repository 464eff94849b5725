// The rich-text view's pane for plain text: the bytes of the text ('\n' between paragraphs; UTF-8
// where the text begins as UTF-8 or plain ASCII, and in a new text, else Windows-1252) and the start of each line, drawn line by line for what is on screen only, so that a
// listing of hundreds of megabytes opens in seconds and costs little more memory than its size.
#pragma once
#include <QAbstractScrollArea>
#include <QInputMethodEvent>
#include <QRect>
#include <QFont>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat::framework {

// The selection of a drag with automatic word selection: from anchor to caret, widened to whole
// words at both ends once the drag has left the word it started in. at(i) is the character at i.
struct WordSelection {
  long anchor, caret;
};
WordSelection ExtendToWords(const std::function<char(long)>& at, long length, long anchor, long caret);

// Asks for the memory [at, at + bytes) to be backed by huge pages where the system allows it: a
// listing's hundreds of megabytes are then touched for the first time in a few hundred steps
// instead of a hundred thousand page faults, which took longer than reading the file.
void AdviseHugePages(void* at, size_t bytes);

// The allocator of the pane's big arrays: a block of many megabytes gets huge pages before
// anything is written into it.
template <class T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) {}
  T* allocate(size_t n) {
    T* p = std::allocator<T>().allocate(n);
    AdviseHugePages(p, n * sizeof(T));
    return p;
  }
  void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
  template <class U>
  bool operator==(const HugePageAllocator<U>&) const { return true; }
};

class PlainTextPane : public QAbstractScrollArea {
 public:
  explicit PlainTextPane(QWidget* parent);
  void Clear();
  void Reserve(size_t bytes);
  void Append(const char* bytes, size_t count);  // '\n' ends a paragraph
  void Finish();                                 // after the last Append
  // While the rest of a long text is still coming: shows what is there, then each further piece
  // as it is appended.
  void ShowSoFar();
  void AppendShown(const char* bytes, size_t count);
  const std::string& Text() const { return text_; }
  long Length() const { return static_cast<long>(text_.size()); }
  int LineCount() const { return static_cast<int>(lines_.size()); }
  std::string LineText(int line) const;
  long LineLength(int line) const;
  // The text's characters: UTF-8 (any script) or Windows-1252, as its first piece was. The bytes
  // are kept as read either way; a byte that is no part of a UTF-8 character shows as its
  // Windows-1252 character.
  bool Utf8() const { return utf8_; }
  // Holds the text (from now, the pane empty) in Windows-1252 whatever its first piece is: a file
  // whose code page another converts it to and from.
  void KeepInCodePage() {
    utf8_ = false;
    encodingKnown_ = true;
  }
  QString Decode(const std::string& bytes) const;
  // The program's (UTF-8) text as the pane's bytes (in Windows-1252 where the pane holds that, a
  // character it lacks as '?'), and back.
  std::string FromProgram(const std::string& text) const;
  std::string ToProgram(const std::string& bytes) const;
  // Text typed or pasted in place of the selection. A Windows-1252 text cannot hold every
  // character: then nothing is inserted and onUnencodable is told.
  void InsertTyped(const QString& text);
  std::function<void()> onUnencodable;
  long LineStart(int line) const { return static_cast<long>(lines_[static_cast<size_t>(line)]); }
  int LineOf(long position) const;
  void SetFont(const QFont& font);
  // Selection as anchor and caret (character positions).
  long SelStart() const { return std::min(anchor_, caret_); }
  long SelEnd() const { return std::max(anchor_, caret_); }
  void SetSel(long anchor, long caret, bool scrollIntoView = true);
  void ReplaceSel(const std::string& text);
  // Undo of the edits since the text was loaded: typing in one run is undone at once.
  bool CanUndo() const { return !undo_.empty(); }
  void Undo();
  void ClearUndo() { undo_.clear(); }
  // A drag that leaves the word it started in selects whole words at both ends.
  void SetAutoWordSelection(bool on) { autoWord_ = on; }
  long Find(const std::string& what, long from, long to, bool matchCase, bool wholeWord) const;
  int FirstVisibleLine() const;
  // Where the caret is drawn, in the viewport's pixels.
  QRect CaretRect() const;
  void ScrollLines(int lines);
  void SetOffsets(int left, int top);
  bool modified = false;
  std::function<void()> onChange;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Text composed by an input method (dead keys and compose sequences too): what is being composed
  // shows at the caret, underlined, and is not part of the text; the commit goes in as typed.
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  // Finds the lines of the text from the last line start known on (the text before it is
  // indexed already, the text after it not yet): each line end adds the start of the line after
  // it, and every line passed, the last one too, widens widest_ where it is wider.
  void IndexRest();
  // The lines of what came since, then the scroll bars and the view as the text now stands.
  void ShowIndexed();
  void Replace(long start, long end, const std::string& text);
  struct Edit {
    long at;
    std::string removed, inserted;
  };
  std::vector<Edit> undo_;
  bool autoWord_ = true;
  long pressAt_ = 0;  // where the mouse went down
  void UpdateScrollBars();
  long PositionAt(const QPoint& point) const;
  int LineHeight() const;
  // Widths come from each byte's advance in the font (kerning off, so that a part of a line drawn
  // on its own stands where it stands in the whole line): a long line costs a sum, not a layout.
  void MeasureFont();
  double Width(size_t from, size_t to) const;  // of the bytes [from, to) of one line
  // The byte of the line [start, end) at x pixels from its start: the first whose middle lies
  // beyond x (end when none does); with rightEdge, the first whose right edge lies beyond it.
  size_t ByteAt(size_t start, size_t end, double x, bool rightEdge) const;
  double Advance(size_t at, size_t end, size_t* length) const;  // of the character at `at`, its bytes in length
  double advance_[256] = {};
  mutable std::unordered_map<std::string, double> characterAdvance_;  // of UTF-8 characters met so far
  double fixedAdvance_ = 0;  // every byte's advance, where all are the same
  // The start of the character before or after the position (a UTF-8 character's bytes move as one).
  long PreviousCharacter(long at) const;
  long NextCharacter(long at) const;
  long CharacterStart(long at) const;
  // How many of Decode's units the first `count` bytes of a line make, and back.
  int UnitsOf(const std::string& bytes, size_t count) const;
  size_t BytesOfUnits(const std::string& bytes, int units) const;
  // The input method's text being composed, and where in it its cursor stands (UTF-16 units).
  QString preedit_;
  int preeditCursor_ = 0;
  // The part of the caret's line an input method is told of (a line may be millions of
  // characters long): from its start to its end, each at most a few hundred bytes from the caret.
  std::pair<size_t, size_t> SurroundingBytes() const;
  std::string text_;
  bool utf8_ = true;
  bool encodingKnown_ = false;
  std::vector<size_t, HugePageAllocator<size_t>> lines_{0};
  long anchor_ = 0, caret_ = 0;
  int left_ = 0, top_ = 0;
  size_t widest_ = 0;  // the longest line in characters, for the horizontal scroll bar
};

}  // namespace plat::framework
