// The plain-text pane of the rich-text view: the text as bytes with an index of line starts; only
// the lines on screen are converted and drawn.
#include "framework/plaintextpane.h"

#include <cstdint>

#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "gui/gui_internal.h"
#include "platform/wintext.h"

namespace plat::framework {

namespace {

// The cast is needed: bytes from 0x80 up can be negative as char, and isalnum is undefined for
// those.
bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

void AdviseHugePages(void* at, size_t bytes) {
  // Only blocks of many megabytes are worth it; the advice covers the whole pages inside the
  // block, so nothing outside it is touched.
  if (bytes < (8u << 20)) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The start is rounded up and the end down to a page, which works because a page size is a power
  // of two. With pages of 0x1000, a block at 0x10010 is advised from 0x11000.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(at) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(at) + bytes) & ~(page - 1);
  // Without huge pages (an older kernel, or switched off) the memory works as it did.
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// The advice comes after the reserve, which may have moved the block, and before the new room is
// written, since a page's size is settled when it is first touched.
void PlainTextPane::Reserve(size_t bytes) {
  text_.reserve(bytes);
  AdviseHugePages(text_.data(), text_.capacity());
}

PlainTextPane::PlainTextPane(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Dead keys, compose sequences and the input methods of other scripts come as input method
  // events, and only to a widget that takes them.
  setAttribute(Qt::WA_InputMethodEnabled, true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAutoFillBackground(true);
  QPalette p = viewport()->palette();
  // The automatic fill paints with the Window colour, so that is set to the Base colour of text
  // fields.
  p.setColor(QPalette::Window, p.color(QPalette::Base));
  viewport()->setPalette(p);
  MeasureFont();
}

// Fills the widths that all placing of text rests on. Kerning is turned off so that a run is as
// wide as the sum of its characters; otherwise Width and ByteAt would drift from what is drawn.
// Must run after each change of font.
void PlainTextPane::MeasureFont() {
  QFont f = font();
  if (f.kerning()) {
    f.setKerning(false);
    setFont(f);
    viewport()->setFont(f);
  }
  const QFontMetricsF fm(f);
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const QString one = gui::From1252(std::string_view(&c, 1));
    advance_[b] = one.isEmpty() ? 0 : fm.horizontalAdvance(one);
  }
  // The widths kept for UTF-8 characters belong to the font before.
  characterAdvance_.clear();
  // Stays set only if all 256 bytes are equally wide. A single other width makes it 0, which sends
  // Width and ByteAt through the text character by character.
  fixedAdvance_ = advance_[static_cast<unsigned char>('a')];
  for (double a : advance_)
    if (a != fixedAdvance_) fixedAdvance_ = 0;
}

// The width of the bytes from `from` up to `to`. The multiplication holds only where a byte is a
// character, so UTF-8 text is walked even in a font of fixed width.
double PlainTextPane::Width(size_t from, size_t to) const {
  if (to <= from) return 0;
  if (fixedAdvance_ > 0 && !utf8_) return fixedAdvance_ * static_cast<double>(to - from);
  double width = 0;
  for (size_t i = from; i < to;) {
    size_t length = 1;
    width += Advance(i, to, &length);
    i += length;
  }
  return width;
}

// With rightEdge the answer is the character that covers x, as painting needs; without it, the gap
// between characters nearest to x, as a click needs. With characters 8 wide, x = 13 gives 1 with
// rightEdge and 2 without. An x beyond the text gives `end`.
size_t PlainTextPane::ByteAt(size_t start, size_t end, double x, bool rightEdge) const {
  if (x <= 0) return start;
  if (fixedAdvance_ > 0 && !utf8_) {
    const double column = rightEdge ? std::floor(x / fixedAdvance_) : std::floor(x / fixedAdvance_ + 0.5);
    // The smaller value is taken while both are still double, as a huge x would not fit the
    // integer type.
    return start + static_cast<size_t>(std::min(column, static_cast<double>(end - start)));
  }
  double left = 0;
  for (size_t i = start; i < end;) {
    size_t length = 1;
    const double a = Advance(i, end, &length);
    if (left + (rightEdge ? a : a / 2) > x) return i;
    left += a;
    i += length;
  }
  return end;
}

namespace {

// The length of the well-formed UTF-8 character at bytes[at], or 0.
size_t Utf8Length(const std::string& bytes, size_t at) {
  const auto b = static_cast<unsigned char>(bytes[at]);
  if (b < 0x80) return 1;
  // The number of bytes that must follow the lead byte. 0 marks a byte that cannot start a longer
  // character: a continuation byte, 0xC0, 0xC1, or 0xF5 and above.
  const size_t more = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
  if (more == 0 || at + more >= bytes.size()) return 0;
  // Keeps the value bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 bytes more. For C3 A9
  // that is 3, and the next byte makes it 3 << 6 | 0x29 = 0xE9.
  std::uint32_t c = b & (0x3F >> more);
  for (size_t i = 1; i <= more; ++i) {
    if (at + i >= bytes.size()) return 0;
    const auto n = static_cast<unsigned char>(bytes[at + i]);
    if ((n & 0xC0) != 0x80) return 0;
    c = c << 6 | (n & 0x3F);
  }
  // Each length has a least value. E0 80 80 would decode to 0, far below 0x800, and is refused as
  // too long a form; surrogates and values above 0x10FFFF are refused as well.
  const std::uint32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
  return more + 1;
}

// Whether the bytes are UTF-8 (plain ASCII is), a character cut off at their end allowed.
bool LooksUtf8(const char* data, size_t count) {
  const std::string bytes(data, count);
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = Utf8Length(bytes, at);
    if (n == 0) {
      // A lead byte whose character the piece's end cuts off: what is there of it must fit.
      if (bytes.size() - at >= 4 || static_cast<unsigned char>(bytes[at]) < 0xC2 || static_cast<unsigned char>(bytes[at]) >= 0xF5)
        return false;
      // A piece that ends in E2 82 passes, since a third byte may still come. One that ends in E2
      // 41 does not, as 41 cannot continue a character.
      for (size_t i = at + 1; i < bytes.size(); ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return false;
      return true;
    }
    at += n;
  }
  return true;
}

}  // namespace

// A byte below 0x80, or any of a Windows-1252 text, from the table; a UTF-8 character by its own
// measure, kept for the next time; a stray byte as its Windows-1252 character.
double PlainTextPane::Advance(size_t at, size_t end, size_t* length) const {
  const auto b = static_cast<unsigned char>(text_[at]);
  *length = 1;
  if (!utf8_ || b < 0x80) return advance_[b];
  const size_t n = Utf8Length(text_, at);
  // A broken character, or one that reaches past `end`, counts as one byte. The length is
  // therefore at least 1 and the loops in Width and ByteAt move on.
  if (n == 0 || at + n > end) return advance_[b];
  *length = n;
  // The widths are kept by the character's bytes, so each character is measured once until
  // MeasureFont empties the store.
  const std::string character = text_.substr(at, n);
  auto known = characterAdvance_.find(character);
  if (known != characterAdvance_.end()) return known->second;
  const double a = QFontMetricsF(font()).horizontalAdvance(QString::fromUtf8(character.data(), static_cast<qsizetype>(n)));
  characterAdvance_.emplace(character, a);
  return a;
}

// Broken UTF-8 is turned into characters by the same rule as in Advance, so the drawn text agrees
// with the measured one. A stray byte becomes its Windows-1252 character and the reading goes on
// behind it.
QString PlainTextPane::Decode(const std::string& bytes) const {
  if (!utf8_) return gui::From1252(bytes);
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = Utf8Length(bytes, at);
    if (n == 0) {
      out += gui::From1252(std::string_view(bytes).substr(at, 1));
      ++at;
    } else {
      out += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(n));
      at += n;
    }
  }
  return out;
}

// Input methods count in UTF-16 units and the pane in bytes. In UTF-8 a euro sign is 3 bytes and 1
// unit, an emoji of 4 bytes is 2 units. In Windows-1252 the two counts are taken as equal.
int PlainTextPane::UnitsOf(const std::string& bytes, size_t count) const {
  if (!utf8_) return static_cast<int>(std::min(count, bytes.size()));
  return static_cast<int>(Decode(bytes.substr(0, std::min(count, bytes.size()))).size());
}

// The way back from UnitsOf. A count that falls between the two units of a 4-byte character goes
// past it: 1 unit into an emoji gives 4 bytes. Negative counts give 0, too large ones the whole
// length.
size_t PlainTextPane::BytesOfUnits(const std::string& bytes, int units) const {
  if (!utf8_) return std::min(static_cast<size_t>(std::max(units, 0)), bytes.size());
  size_t at = 0;
  for (int u = 0; at < bytes.size() && u < units;) {
    const size_t n = std::max<size_t>(1, Utf8Length(bytes, at));
    u += n == 4 ? 2 : 1;
    at += n;
  }
  return at;
}

// The pane holds its bytes in the encoding that utf8_ tells; this brings the program's text into
// it, and ToProgram goes the other way.
std::string PlainTextPane::FromProgram(const std::string& text) const {
  return utf8_ ? plat::text::Utf8(text) : plat::text::Windows1252FromUtf8(text);
}

std::string PlainTextPane::ToProgram(const std::string& bytes) const {
  return utf8_ ? plat::text::Utf8(bytes) : plat::text::Utf8FromWindows1252(bytes);
}

// Moves a position inside a character back to its first byte: with a two-byte character at 4,
// position 5 becomes 4. Positions at a start, at either end of the text or in Windows-1252 text
// stay as they are.
long PlainTextPane::CharacterStart(long at) const {
  if (!utf8_ || at <= 0 || at >= Length() || (static_cast<unsigned char>(text_[static_cast<size_t>(at)]) & 0xC0) != 0x80) return at;
  // Back over the continuation bytes to the byte that starts their character, if it is one.
  for (long back = at - 1; back >= 0 && at - back <= 3; --back) {
    if ((static_cast<unsigned char>(text_[static_cast<size_t>(back)]) & 0xC0) == 0x80) continue;
    const size_t n = Utf8Length(text_, static_cast<size_t>(back));
    // The lead byte found counts only if its character reaches over `at`. Otherwise the byte at
    // `at` is a stray one and stands as a character of its own.
    return n > 1 && back + static_cast<long>(n) > at ? back : at;
  }
  return at;
}

long PlainTextPane::PreviousCharacter(long at) const {
  if (at <= 0) return 0;
  return CharacterStart(at - 1);
}

long PlainTextPane::NextCharacter(long at) const {
  if (at >= Length()) return Length();
  if (!utf8_) return at + 1;
  // A stray byte has length 0 and is stepped over as one, so the caret cannot get stuck on it.
  return at + static_cast<long>(std::max<size_t>(1, Utf8Length(text_, static_cast<size_t>(at))));
}

void PlainTextPane::InsertTyped(const QString& text) {
  if (text.isEmpty()) return;
  if (utf8_) {
    ReplaceSel(gui::FromQ(text));
    return;
  }
  // Windows-1252 cannot hold every character. If even one would be lost, nothing of the input goes
  // in and the owner is told through onUnencodable.
  int lost = 0;
  const std::string bytes = gui::To1252(text, &lost);
  if (lost > 0) {
    if (onUnencodable) onUnencodable();
    return;
  }
  ReplaceSel(bytes);
}

void PlainTextPane::Clear() {
  // Swapping with a new string gives the memory back, which clear() would not do.
  std::string().swap(text_);
  // Until a first piece arrives the text counts as UTF-8, so what is typed into an empty pane is
  // kept in full.
  utf8_ = true;
  encodingKnown_ = false;
  undo_.clear();
  lines_.assign(1, 0);
  anchor_ = caret_ = 0;
  preedit_.clear();
  widest_ = 0;
  modified = false;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

// Only stores the bytes. The new lines are not indexed or shown until Finish, ShowSoFar or
// AppendShown runs.
void PlainTextPane::Append(const char* bytes, size_t count) {
  // The text's first piece tells its characters.
  if (!encodingKnown_ && count > 0) {
    // Settled once for the whole text. If the first piece is plain ASCII the text stays UTF-8, and
    // Windows-1252 bytes in later pieces are then handled as stray ones.
    utf8_ = LooksUtf8(bytes, count);
    encodingKnown_ = true;
  }
  // Grows by at least half, so that many small pieces do not each copy the text: a full block of
  // 100 MB that needs 1 MB more becomes 150 MB.
  if (text_.capacity() < text_.size() + count) Reserve(std::max(text_.size() + count, text_.capacity() + text_.capacity() / 2));
  text_.append(bytes, count);
}

// For a text of 40000 bytes the limit is 40000 + 10000 + 4096 = 54096 bytes. The index holds
// offsets and not pointers, so it stays right when the text moves.
void PlainTextPane::Finish() {
  // A block much larger than its text is given back (a copy costs less than the waste).
  if (text_.capacity() > text_.size() + text_.size() / 4 + 4096) text_.shrink_to_fit();
  ShowIndexed();
}

void PlainTextPane::ShowSoFar() {
  ShowIndexed();
  // The first part of a long text shown: the room its lines will take is guessed from the lines
  // so far, a quarter over, and made at once (room never written takes no memory), so that the
  // index is not copied again and again as the rest comes, each copy fresh memory. Where the
  // system will not give that much, the index grows as the lines come, as it would without.
  if (lines_.size() > 1 && text_.capacity() > text_.size()) {
    // With 1000 lines in the first 50000 bytes and room for 1000000, the guess is 0.02 * 1.25 *
    // 1000000 + 1, about 25001 lines.
    const double perByte = static_cast<double>(lines_.size()) / static_cast<double>(std::max<size_t>(1, text_.size()));
    const auto guess = static_cast<size_t>(perByte * 1.25 * static_cast<double>(text_.capacity())) + 1;
    try {
      // A text of n bytes has at most n + 1 lines, hence the upper limit.
      if (guess > lines_.capacity()) lines_.reserve(std::min(guess, text_.capacity() + 1));
    } catch (const std::bad_alloc&) {
    }
  }
}

void PlainTextPane::AppendShown(const char* bytes, size_t count) {
  Append(bytes, count);
  ShowIndexed();
}

void PlainTextPane::ShowIndexed() {
  // The index goes first, since the ranges of the scroll bars come from the line count and the
  // widest line.
  IndexRest();
  UpdateScrollBars();
  viewport()->update();
}

// Goes on from the start of the last known line, so a line whose end had not come yet is looked at
// again in full. "ab\ncd\n" gives the starts 0, 3 and 6, the last being an empty line. The widest
// line is counted in bytes and only grows here, also when a wide line is shortened.
void PlainTextPane::IndexRest() {
  const char* data = text_.data();
  const size_t size = text_.size();
  size_t at = lines_.back();
  while (at < size) {
    const void* nl = std::memchr(data + at, '\n', size - at);
    const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) : size;
    widest_ = std::max(widest_, end - at);
    if (!nl) break;
    at = end + 1;
    lines_.push_back(at);
  }
}

std::string PlainTextPane::LineText(int line) const {
  if (line < 0 || line >= LineCount()) return {};
  size_t start = lines_[static_cast<size_t>(line)];
  // The next line's start less one leaves out the '\n'. The last line has no such end and runs to
  // the end of the text.
  size_t end = static_cast<size_t>(line) + 1 < lines_.size() ? lines_[static_cast<size_t>(line) + 1] - 1 : text_.size();
  return text_.substr(start, end - start);
}

// The length in bytes, found from the index alone, without copying the line as LineText does.
long PlainTextPane::LineLength(int line) const {
  if (line < 0 || line >= LineCount()) return 0;
  const size_t start = lines_[static_cast<size_t>(line)];
  const size_t end = static_cast<size_t>(line) + 1 < lines_.size() ? lines_[static_cast<size_t>(line) + 1] - 1 : text_.size();
  return static_cast<long>(end - start);
}

int PlainTextPane::LineOf(long position) const {
  auto it = std::upper_bound(lines_.begin(), lines_.end(), static_cast<size_t>(std::max(0L, position)));
  return static_cast<int>(it - lines_.begin()) - 1;
}

// MeasureFont reads the widget's font, so the font is set before it; it may set it once more
// without kerning.
void PlainTextPane::SetFont(const QFont& font) {
  setFont(font);
  viewport()->setFont(font);
  MeasureFont();
  UpdateScrollBars();
  viewport()->update();
}

// At least 1, because other methods divide by it.
int PlainTextPane::LineHeight() const { return std::max(1, QFontMetrics(font()).lineSpacing()); }

void PlainTextPane::UpdateScrollBars() {
  int visible = std::max(1, (viewport()->height() - top_) / LineHeight());
  verticalScrollBar()->setPageStep(visible);
  // The vertical bar counts lines: 100 lines with 30 in view give a range of 0 to 70, where the
  // last line stands at the bottom.
  verticalScrollBar()->setRange(0, std::max(0, LineCount() - visible));
  int charWidth = std::max(1, QFontMetrics(font()).averageCharWidth());
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(charWidth);
  // A scroll bar counts in int: a line too wide for it (hundreds of megabytes) is cut there.
  const long long wide = left_ + static_cast<long long>(widest_) * charWidth - viewport()->width();
  // Half of INT_MAX leaves room for the offsets that are added to the bar's value elsewhere.
  horizontalScrollBar()->setRange(0, static_cast<int>(std::clamp<long long>(wide, 0, INT_MAX / 2)));
}

void PlainTextPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void PlainTextPane::SetOffsets(int left, int top) {
  left_ = left;
  top_ = top;
  UpdateScrollBars();
  viewport()->update();
}

int PlainTextPane::FirstVisibleLine() const { return verticalScrollBar()->value(); }

void PlainTextPane::ScrollLines(int lines) { verticalScrollBar()->setValue(verticalScrollBar()->value() + lines); }

// Every move of the caret ends here. Both ends are brought into the text and to the start of a
// character, so the rest of the pane can take them as valid positions.
void PlainTextPane::SetSel(long anchor, long caret, bool scrollIntoView) {
  anchor_ = CharacterStart(std::clamp(anchor, 0L, Length()));
  caret_ = CharacterStart(std::clamp(caret, 0L, Length()));
  if (scrollIntoView) {
    int line = LineOf(caret_);
    int first = FirstVisibleLine();
    int visible = verticalScrollBar()->pageStep();
    if (line < first) verticalScrollBar()->setValue(line);
    else if (line >= first + visible) verticalScrollBar()->setValue(line - visible + 1);
    const double width = Width(static_cast<size_t>(LineStart(line)), static_cast<size_t>(caret_));
    const int x = static_cast<int>(std::min<double>(left_ + width, INT_MAX / 2));
    QScrollBar* h = horizontalScrollBar();
    if (x < h->value()) {
      // Takes the left margin off again, so that a caret at the start of a line scrolls fully back
      // to 0.
      h->setValue(std::max(0, x - left_));
    } else if (x > h->value() + viewport()->width() - 4) {
      // The average width the range was made from may fall short of a line's own: the range
      // grows to take the caret.
      const int wanted = x - viewport()->width() + 20;
      if (wanted > h->maximum()) h->setMaximum(wanted);
      h->setValue(wanted);
    }
  }
  // An input method places its window by the caret and reads the text around it.
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
  viewport()->update();
}

// The text must already be in the pane's encoding. What it replaces is copied for undo before
// Replace takes it away.
void PlainTextPane::ReplaceSel(const std::string& text) {
  long start = SelStart(), end = SelEnd();
  if (start == end && text.empty()) return;
  std::string removed = text_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  // Characters typed one after the other join the last edit, so one undo takes back the run.
  bool typed = removed.empty() && text.size() == 1 && text != "\n";
  // An edit that removed nothing has inserted something, as the empty case returned above, so
  // back() has a byte to read. The new character must also stand directly behind that edit, and a
  // line end closes the run.
  if (typed && !undo_.empty() && undo_.back().removed.empty() && undo_.back().inserted.back() != '\n' &&
      undo_.back().at + static_cast<long>(undo_.back().inserted.size()) == start) {
    undo_.back().inserted += text;
  } else {
    // At most 100 edits are kept; the oldest goes first.
    if (undo_.size() >= 100) undo_.erase(undo_.begin());
    undo_.push_back(Edit{start, std::move(removed), text});
  }
  Replace(start, end, text);
}

void PlainTextPane::Undo() {
  if (undo_.empty()) return;
  Edit last = std::move(undo_.back());
  undo_.pop_back();
  long end = last.at + static_cast<long>(last.inserted.size());
  // Calls Replace and not ReplaceSel, so undoing is not itself recorded. If "abc" at 5 was
  // replaced by "x", bytes 5 to 6 become "abc" again and 5 to 8 are selected.
  Replace(last.at, std::min(end, Length()), last.removed);
  SetSel(last.at, last.at + static_cast<long>(last.removed.size()));
}

// The one way by which edits change the text. The line is looked up while the index still matches
// it. The time taken grows with the text behind the edit, which is searched again for line ends.
void PlainTextPane::Replace(long start, long end, const std::string& text) {
  int line = LineOf(start);
  text_.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
  // Lines before the edit keep their starts; the rest are found again.
  lines_.resize(static_cast<size_t>(line) + 1);
  IndexRest();
  long caret = start + static_cast<long>(text.size());
  modified = true;
  UpdateScrollBars();
  SetSel(caret, caret);
  // Called last, when text, index, scroll bars and caret agree again, so that the handler may ask
  // the pane for any of them.
  if (onChange) onChange();
}

// Positions are byte offsets and a negative `to` means the end of the text. The match has to end
// by `to`, but the whole-word test also looks at the byte behind it. Returns -1 if nothing is
// found.
long PlainTextPane::Find(const std::string& what, long from, long to, bool matchCase, bool wholeWord) const {
  if (what.empty()) return -1;
  to = std::min(to < 0 ? Length() : to, Length());
  from = std::max(0L, from);
  auto first = text_.begin() + from, last = text_.begin() + to;
  auto same = [matchCase](char a, char b) {
    return matchCase ? a == b : std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (first < last) {
    // With matching case the searcher can skip ahead, which pays in long texts. Otherwise bytes
    // are compared one by one in lower case.
    auto hit = matchCase ? std::search(first, last, std::boyer_moore_horspool_searcher(what.begin(), what.end()))
                         : std::search(first, last, what.begin(), what.end(), same);
    if (hit == last) return -1;
    long at = static_cast<long>(hit - text_.begin());
    long after = at + static_cast<long>(what.size());
    bool whole = !wholeWord || ((at == 0 || !WordChar(text_[static_cast<size_t>(at - 1)])) &&
                                (after >= Length() || !WordChar(text_[static_cast<size_t>(after)])));
    if (whole) return at;
    // Goes on one byte after the refused hit. Looking for the whole word "cat" in "concat cat",
    // the hit at 3 is refused and the next one, at 7, is returned.
    first = hit + 1;
  }
  return -1;
}

long PlainTextPane::PositionAt(const QPoint& point) const {
  // A point above or below the text counts as on the nearest line, so dragging out of the pane
  // still gives a position.
  int line = std::clamp(FirstVisibleLine() + (point.y() - top_) / LineHeight(), 0, LineCount() - 1);
  const auto start = static_cast<size_t>(LineStart(line));
  const int x = point.x() + horizontalScrollBar()->value() - left_;
  return static_cast<long>(ByteAt(start, start + static_cast<size_t>(LineLength(line)), x, false));
}

void PlainTextPane::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  QFontMetrics fm(font());
  int lh = LineHeight();
  int first = FirstVisibleLine();
  // Two lines more than fit whole, so that one cut off at the bottom is drawn too.
  int count = (viewport()->height() - top_) / lh + 2;
  const int scroll = horizontalScrollBar()->value();
  const int x0 = left_ - scroll;
  const int right = viewport()->width();
  long selStart = SelStart(), selEnd = SelEnd();
  QColor highlight = palette().color(QPalette::Highlight), highlightText = palette().color(QPalette::HighlightedText);
  QColor textColor = palette().color(QPalette::Text);
  for (int i = 0; i < count && first + i < LineCount(); ++i) {
    int line = first + i;
    const auto start = static_cast<size_t>(LineStart(line));
    const auto end = start + static_cast<size_t>(LineLength(line));
    int y = top_ + i * lh;
    // Only the part of the line between the viewport's edges is converted and drawn.
    const size_t from = ByteAt(start, end, scroll - left_, true);
    const double fromX = x0 + Width(start, from);
    size_t to = ByteAt(from, end, right - fromX + 1, true);
    // ByteAt gives the character that the right edge cuts through; the end moves behind it so that
    // it is drawn as well.
    if (to < end) to = static_cast<size_t>(NextCharacter(static_cast<long>(to)));
    const size_t shownEnd = std::min(end, to);
    // Measured from the first drawn character and not from the line's start, so a very long line
    // costs only its visible part.
    auto xOf = [&](size_t at) { return fromX + Width(from, at); };
    auto draw = [&](size_t a, size_t b, const QColor& colour) {
      if (b <= a) return;
      p.setPen(colour);
      p.drawText(QPointF(xOf(a), y + fm.ascent()), Decode(text_.substr(a, b - a)));
    };
    // A selection that begins at the line's end still takes its line end and counts; one that ends
    // at the line's start does not touch the line.
    bool selected = selStart != selEnd && selStart <= static_cast<long>(end) && selEnd > static_cast<long>(start);
    if (!preedit_.isEmpty() && line == LineOf(caret_)) {
      // What an input method is composing stands at the caret, underlined; the rest of the line
      // moves over to make room for it.
      const auto caret = std::clamp(static_cast<size_t>(caret_), from, shownEnd);
      draw(from, caret, textColor);
      const double x = xOf(caret);
      const double width = QFontMetricsF(font()).horizontalAdvance(preedit_);
      p.setPen(textColor);
      p.drawText(QPointF(x, y + fm.ascent()), preedit_);
      p.drawLine(QPointF(x, y + fm.ascent() + 2), QPointF(x + width, y + fm.ascent() + 2));
      if (caret < shownEnd) {
        p.setPen(textColor);
        p.drawText(QPointF(x + width, y + fm.ascent()), Decode(text_.substr(caret, shownEnd - caret)));
      }
      continue;
    }
    if (!selected) {
      draw(from, shownEnd, textColor);
      continue;
    }
    // The selection may begin lines above or end lines below. Cut down to the drawn part, it
    // splits the line into three pieces that all take their places from xOf, so selecting does not
    // shift the text.
    const size_t a = std::clamp<size_t>(static_cast<size_t>(selStart), from, shownEnd);
    const size_t b = std::clamp<size_t>(static_cast<size_t>(selEnd), from, shownEnd);
    // A selection that takes the line end shows a character's width beyond the text.
    const bool takesEnd = selEnd > static_cast<long>(end);
    const double xa = xOf(a), xb = xOf(b) + (takesEnd ? fm.averageCharWidth() : 0);
    p.fillRect(QRectF(xa, y, std::max(1.0, xb - xa), lh), highlight);
    draw(from, a, textColor);
    draw(a, b, highlightText);
    draw(b, shownEnd, textColor);
  }
  // With a selection no caret is drawn; the highlight shows the place.
  if (hasFocus() && selStart == selEnd) {
    const QRect caret = CaretRect();
    if (caret.bottom() >= 0 && caret.top() < viewport()->height()) p.fillRect(caret, textColor);
  }
}

// In the viewport's coordinates, also for a caret that is scrolled out of sight. While text is
// being composed it moves on by the part before the input method's own cursor.
QRect PlainTextPane::CaretRect() const {
  const int line = LineOf(caret_);
  double x = left_ - horizontalScrollBar()->value() + Width(static_cast<size_t>(LineStart(line)), static_cast<size_t>(caret_));
  if (!preedit_.isEmpty()) x += QFontMetricsF(font()).horizontalAdvance(preedit_.left(preeditCursor_));
  const int lh = LineHeight();
  // The width of a huge line may not fit an int, and such a conversion is undefined; one thousand
  // million either way does fit.
  return QRect(static_cast<int>(std::clamp<double>(x, -1e9, 1e9)), top_ + (line - FirstVisibleLine()) * lh, 1, lh);
}

void PlainTextPane::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The caret is drawn only with the focus, so gaining or losing it needs a repaint.
  viewport()->update();
}

void PlainTextPane::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void PlainTextPane::inputMethodEvent(QInputMethodEvent* event) {
  // The text around the caret that the commit replaces (the input method counts it from the caret
  // in UTF-16 units, on the caret's line), then the commit itself.
  if (event->replacementLength() > 0 || event->replacementStart() != 0) {
    const auto line = static_cast<size_t>(LineStart(LineOf(caret_)));
    const std::string before = text_.substr(line, static_cast<size_t>(caret_) - line);
    const int caretUnits = UnitsOf(before, before.size());
    const std::string rest = text_.substr(line, static_cast<size_t>(LineLength(LineOf(caret_))));
    // For the line "héllo" with the caret behind "é", that is 2 units. A replacement from -1 of
    // length 1 covers units 1 to 2, which are bytes 1 to 3, and selects the "é".
    const int from = std::max(0, caretUnits + event->replacementStart());
    const int to = std::max(from, from + event->replacementLength());
    SetSel(static_cast<long>(line + BytesOfUnits(rest, from)), static_cast<long>(line + BytesOfUnits(rest, to)), false);
  }
  if (!event->commitString().isEmpty()) InsertTyped(event->commitString());
  else if (event->replacementLength() > 0) ReplaceSel(std::string());
  // The composed text is kept apart and only drawn. It is in neither the text nor the undo list
  // until it is committed.
  preedit_ = event->preeditString();
  // The cursor stands behind the composed text unless an attribute places it elsewhere.
  preeditCursor_ = static_cast<int>(preedit_.size());
  for (const QInputMethodEvent::Attribute& a : event->attributes())
    if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = std::clamp(a.start, 0, static_cast<int>(preedit_.size()));
  event->accept();
  viewport()->update();
}

// Gives the input method at most 512 bytes on each side of the caret, within its line, so that a
// huge line is not decoded for each query.
std::pair<size_t, size_t> PlainTextPane::SurroundingBytes() const {
  constexpr size_t kAround = 512;
  const int line = LineOf(caret_);
  const auto start = static_cast<size_t>(LineStart(line)), end = start + static_cast<size_t>(LineLength(line));
  const auto caret = static_cast<size_t>(caret_);
  // The distance is limited before it is subtracted, so the unsigned values cannot run below zero.
  size_t from = caret - std::min(caret - start, kAround), to = caret + std::min(end - caret, kAround);
  // Whole characters only.
  from = static_cast<size_t>(CharacterStart(static_cast<long>(from)));
  if (to < end) to = static_cast<size_t>(CharacterStart(static_cast<long>(to)));
  return {from, to};
}

QVariant PlainTextPane::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImFont: return font();
    // The caret is placed in the viewport, but the input method asks in the widget's coordinates.
    case Qt::ImCursorRectangle: return QRectF(CaretRect().translated(viewport()->geometry().topLeft()));
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
      const auto [from, to] = SurroundingBytes();
      const std::string around = text_.substr(from, to - from);
      if (query == Qt::ImSurroundingText) return Decode(around);
      // The anchor may be on another line or further away than the part handed over; it is then
      // told as that part's nearest end. Both positions are counted in units from the start of
      // that part.
      const auto at = static_cast<size_t>(std::clamp(query == Qt::ImCursorPosition ? caret_ : anchor_, static_cast<long>(from), static_cast<long>(to)));
      return UnitsOf(around, at - from);
    }
    case Qt::ImCurrentSelection: return Decode(text_.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelEnd() - SelStart())));
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void PlainTextPane::mousePressEvent(QMouseEvent* event) {
  // A click ends what an input method was composing: it goes in before the caret moves.
  if (!preedit_.isEmpty()) QGuiApplication::inputMethod()->commit();
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  long at = PositionAt(event->position().toPoint());
  // With Shift the old anchor stays and the selection reaches to the click. The drag that may
  // follow starts from the same place.
  pressAt_ = (event->modifiers() & Qt::ShiftModifier) ? anchor_ : at;
  SetSel(pressAt_, at, false);
}

void PlainTextPane::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  long to = PositionAt(event->position().toPoint());
  if (!autoWord_) {
    SetSel(pressAt_, to);
    return;
  }
  // Starts from the pressed position each time and not from the present anchor, which the widening
  // has moved. Dragging back into the first word thus narrows the selection again.
  WordSelection range = ExtendToWords([this](long i) { return text_[static_cast<size_t>(i)]; }, Length(), pressAt_, to);
  SetSel(range.anchor, range.caret);
}

// The release ends the pane's own press, as the rich-text editor's does: it is not handed on.
void PlainTextPane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  event->accept();
}

// Once a drag leaves a word, both ends widen to whole words. In "foo bar baz" a drag from 5 to 9
// crosses the space at 7 and becomes 4 to 11.
WordSelection ExtendToWords(const std::function<char(long)>& at, long length, long anchor, long caret) {
  auto word = [&](long i) { return i >= 0 && i < length && WordChar(at(i)); };
  long low = std::min(anchor, caret), high = std::max(anchor, caret);
  // Within one word (no break between the two ends) the selection is what was dragged.
  bool oneWord = true;
  for (long i = low; i < high && oneWord; ++i) oneWord = word(i);
  if (oneWord) return {anchor, caret};
  while (low > 0 && word(low - 1) && word(low)) --low;
  while (high < length && word(high) && word(high - 1)) ++high;
  // Keeps the direction of the drag: dragged backwards, the caret is at the low end.
  return caret >= anchor ? WordSelection{low, high} : WordSelection{high, low};
}

void PlainTextPane::keyPressEvent(QKeyEvent* event) {
  bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  int line = LineOf(caret_);
  // Counted in bytes. If it falls inside a character of the target line, SetSel moves it to that
  // character's start.
  long column = caret_ - LineStart(line);
  // With Shift the anchor stays and the selection grows; without it both ends go to the new place.
  auto move = [&](long to) { SetSel(shift ? anchor_ : to, to); };
  auto toLine = [&](int target) {
    target = std::clamp(target, 0, LineCount() - 1);
    move(LineStart(target) + std::min(column, LineLength(target)));
  };
  switch (event->key()) {
    case Qt::Key_Left: move(PreviousCharacter(caret_)); return;
    case Qt::Key_Right: move(NextCharacter(caret_)); return;
    case Qt::Key_Up: toLine(line - 1); return;
    case Qt::Key_Down: toLine(line + 1); return;
    case Qt::Key_PageUp: toLine(line - verticalScrollBar()->pageStep()); return;
    case Qt::Key_PageDown: toLine(line + verticalScrollBar()->pageStep()); return;
    case Qt::Key_Home: move(ctrl ? 0 : LineStart(line)); return;
    case Qt::Key_End: move(ctrl ? Length() : LineStart(line) + LineLength(line)); return;
    case Qt::Key_Backspace:
      // Without a selection the character before the caret is selected first, so that the removal
      // takes the same way, with undo, as that of a selection. At the start of the text nothing is
      // selected and ReplaceSel returns at once.
      if (SelStart() == SelEnd() && caret_ > 0) SetSel(PreviousCharacter(caret_), caret_, false);
      ReplaceSel(std::string());
      return;
    case Qt::Key_Delete:
      if (SelStart() == SelEnd() && caret_ < Length()) SetSel(caret_, NextCharacter(caret_), false);
      ReplaceSel(std::string());
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: ReplaceSel("\n"); return;
    default: break;
  }
  if (ctrl && event->key() == Qt::Key_Z) {
    Undo();
    return;
  }
  if (ctrl && event->key() == Qt::Key_C) {
    QApplication::clipboard()->setText(Decode(text_.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelEnd() - SelStart()))));
    return;
  }
  const QString typed = event->text();
  // Lets in printable characters and the tab. Control characters below 32 and 127, which the
  // Delete key can produce, go on to the base class.
  if (!typed.isEmpty() && !ctrl && (typed[0].unicode() >= 32 || typed[0] == QLatin1Char('\t')) && typed[0].unicode() != 127) {
    InsertTyped(typed);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace plat::framework
