// The framework's rich-text view over Qt's rich-text editor. Each paragraph is one text block; the
// exact values of the rich-text model (twips, half-points, the face name as the file gave it) ride
// along as properties of the block and character formats, so what is read back is what was put in.
#include "platform/frameworkrich.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>
#include <QUrl>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "framework/plaintextpane.h"
#include "framework/tabs.h"
#include "gui/gui_internal.h"
#include "platform/wintext.h"

using plat::gui::FromQ;
using plat::gui::ToQ;

namespace rich = plat::rich;

namespace {

// The text of rich runs is UTF-8 (any script), as the program's own strings are.
QString RunText(const std::string& utf8) { return ToQ(utf8); }
std::string RunBytes(const QString& text) { return FromQ(text); }

constexpr int kTwipsPerPixel = 15;  // 1440 twips per inch at 96 pixels per inch
enum : int {
  kFaceProperty = QTextFormat::UserProperty + 1,
  kHalfPointsProperty,
  kAutoColorProperty,
  kLeftProperty,
  kRightProperty,
  kFirstProperty,
  kTabsProperty,
  kBulletProperty,
  kObjectProperty,        // the bytes of an embedded object's group, on its placeholder text
  kObjectSerialProperty,  // tells neighbouring objects apart, so that their placeholders stay apart
  kHiddenProperty,        // hidden text, on the character of no size that keeps it in the text
};

// The selection as plain text: paragraphs end with CR LF, and hidden text, kept in the document as
// a character of no size, is left out (it is not part of the text shown).
QString SelectedText(QTextEdit* e) {
  const QTextCursor c = e->textCursor();
  const int from = c.selectionStart(), to = c.selectionEnd();
  QString out;
  for (QTextBlock b = e->document()->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
    if (b.position() > from) out += QStringLiteral("\r\n");
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      const int start = std::max(from, f.position()), end = std::min(to, f.position() + f.length());
      if (start >= end) continue;
      if (f.charFormat().isImageFormat() && f.charFormat().hasProperty(kHiddenProperty)) continue;
      out += f.text().mid(start - f.position(), end - start);
    }
  }
  return out;
}

int CharactersOutside1252(const std::string& text) {
  int lost = 0;
  plat::text::Windows1252FromUtf8(text, &lost);
  return lost;
}

QTextCharFormat ToQt(const rich::CharFormat& f) {
  QTextCharFormat q;
  q.setFontFamilies({plat::gui::FaceFor(f.face.c_str(), 0)});
  q.setFontPointSize(f.halfPoints / 2.0);
  q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  q.setFontItalic(f.italic);
  q.setFontUnderline(f.underline);
  q.setFontStrikeOut(f.strike);
  q.setVerticalAlignment(f.offset == rich::kSuperscript ? QTextCharFormat::AlignSuperScript
                         : f.offset == rich::kSubscript ? QTextCharFormat::AlignSubScript
                                                        : QTextCharFormat::AlignNormal);
  if (f.autoColor) q.clearForeground();
  else q.setForeground(QColor(GetRValue(f.color), GetGValue(f.color), GetBValue(f.color)));
  q.setProperty(kFaceProperty, ToQ(f.face));
  q.setProperty(kHalfPointsProperty, f.halfPoints);
  q.setProperty(kAutoColorProperty, f.autoColor);
  return q;
}

// A format that names no face or size (Qt gives such a one to text typed where a paragraph's own
// format was taken away, a list's for one) shows in the document's default font: it is read as that.
rich::CharFormat FromQt(const QTextCharFormat& q, const rich::CharFormat& base) {
  rich::CharFormat f;
  f.face = q.hasProperty(kFaceProperty) ? FromQ(q.stringProperty(kFaceProperty))
                                         : (q.fontFamilies().toStringList().isEmpty() ? base.face : FromQ(q.fontFamilies().toStringList().first()));
  f.halfPoints = q.hasProperty(kHalfPointsProperty) ? q.intProperty(kHalfPointsProperty)
                 : q.fontPointSize() > 0           ? std::max(1, static_cast<int>(q.fontPointSize() * 2 + 0.5))
                                                   : base.halfPoints;
  f.bold = q.fontWeight() >= QFont::DemiBold;
  f.italic = q.fontItalic();
  f.underline = q.fontUnderline();
  f.strike = q.fontStrikeOut();
  f.offset = q.verticalAlignment() == QTextCharFormat::AlignSuperScript ? rich::kSuperscript
             : q.verticalAlignment() == QTextCharFormat::AlignSubScript ? rich::kSubscript
                                                                        : rich::kBaseline;
  f.autoColor = q.hasProperty(kAutoColorProperty) ? q.boolProperty(kAutoColorProperty) : !q.hasProperty(QTextFormat::ForegroundBrush);
  if (!f.autoColor) {
    QColor c = q.foreground().color();
    f.color = RGB(c.red(), c.green(), c.blue());
  }
  return f;
}

QTextBlockFormat ToQt(const rich::ParaFormat& f) {
  QTextBlockFormat q;
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignHCenter, Qt::AlignRight | Qt::AlignAbsolute,
                                         Qt::AlignJustify};
  q.setAlignment(kAlign[std::clamp(f.alignment, 0, 3)]);
  q.setLeftMargin(f.leftIndent / static_cast<double>(kTwipsPerPixel));
  q.setRightMargin(f.rightIndent / static_cast<double>(kTwipsPerPixel));
  q.setTextIndent(f.firstIndent / static_cast<double>(kTwipsPerPixel));
  QList<QTextOption::Tab> tabs;
  QVariantList tabTwips;
  for (int t : f.tabs) {
    tabs.append(QTextOption::Tab(t / static_cast<double>(kTwipsPerPixel), QTextOption::LeftTab));
    tabTwips.append(t);
  }
  q.setTabPositions(tabs);
  q.setProperty(kLeftProperty, f.leftIndent);
  q.setProperty(kRightProperty, f.rightIndent);
  q.setProperty(kFirstProperty, f.firstIndent);
  q.setProperty(kTabsProperty, tabTwips);
  q.setProperty(kBulletProperty, f.bullet);
  return q;
}

rich::ParaFormat FromQt(const QTextBlock& block) {
  QTextBlockFormat q = block.blockFormat();
  rich::ParaFormat f;
  Qt::Alignment a = q.alignment() & Qt::AlignHorizontal_Mask;
  f.alignment = (a & Qt::AlignHCenter) ? rich::kCenter : (a & Qt::AlignRight) ? rich::kRight : (a & Qt::AlignJustify) ? rich::kJustify : rich::kLeft;
  auto twips = [&](int property, double pixels) {
    return q.hasProperty(property) ? q.intProperty(property) : static_cast<int>(pixels * kTwipsPerPixel + (pixels < 0 ? -0.5 : 0.5));
  };
  f.leftIndent = twips(kLeftProperty, q.leftMargin());
  f.rightIndent = twips(kRightProperty, q.rightMargin());
  f.firstIndent = twips(kFirstProperty, q.textIndent());
  if (q.hasProperty(kTabsProperty)) {
    for (const QVariant& v : q.property(kTabsProperty).toList()) f.tabs.push_back(v.toInt());
  } else {
    for (const QTextOption::Tab& t : q.tabPositions()) f.tabs.push_back(static_cast<int>(t.position * kTwipsPerPixel + 0.5));
  }
  f.bullet = q.hasProperty(kBulletProperty) ? q.boolProperty(kBulletProperty) : block.textList() != nullptr;
  return f;
}

// The room a bullet takes before the text of its paragraph's first line.
constexpr int kBulletRoomTwips = 360;

// Where the first line of a paragraph starts relative to its left indent, in pixels: its own
// first-line indent, or, for a bulleted paragraph, far enough right of where the bullet stands
// (the first-line indent) that the bullet, drawn just before the text, lies on the page. Without
// this a paragraph with no left indent would draw its bullet left of the text area, unseen.
double ShownFirstIndent(const QTextBlockFormat& f, bool bullet) {
  const int first = f.hasProperty(kFirstProperty) ? f.intProperty(kFirstProperty)
                                                  : static_cast<int>(std::lround(f.textIndent() * kTwipsPerPixel));
  return (bullet ? std::max(0, first + kBulletRoomTwips) : first) / static_cast<double>(kTwipsPerPixel);
}

void ShowFirstIndent(QTextBlock b, bool bullet) {
  QTextBlockFormat f = b.blockFormat();
  const double shown = ShownFirstIndent(f, bullet);
  if (f.textIndent() == shown) return;
  f.setTextIndent(shown);
  QTextCursor(b).setBlockFormat(f);
}

// Shows a bullet before each bulleted paragraph: consecutive ones share one list.
void ApplyBullets(QTextDocument* doc) {
  QTextList* list = nullptr;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    bool bullet = b.blockFormat().boolProperty(kBulletProperty);
    ShowFirstIndent(b, bullet);
    if (!bullet) {
      if (b.textList()) b.textList()->remove(b);
      list = nullptr;
      continue;
    }
    if (list == nullptr) {
      QTextListFormat lf;
      lf.setStyle(QTextListFormat::ListDisc);
      lf.setIndent(0);
      list = b.textList() ? b.textList() : QTextCursor(b).createList(lf);
    } else if (b.textList() != list) {
      list->add(b);
    }
  }
}

void Fill(QTextDocument* d, const rich::Document& doc);

// The editor with its margins open to the view, whose copies offer the view's formats and which
// takes rich text pasted or dropped with its formats, as the system's rich-text control does.
class RichEdit : public QTextEdit {
 public:
  using QTextEdit::QTextEdit;
  using QTextEdit::setViewportMargins;
  CRichTextView* view = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Return always ends the paragraph, the new one taking its formats. (The editor's own Return
    // in an empty paragraph that has any format of its own only clears that format: the key was
    // lost, and text typed next had no face or size.)
    const bool plainReturn = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                             (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plainReturn && !isReadOnly()) {
      QTextCursor c = textCursor();
      c.beginEditBlock();
      if (c.hasSelection()) c.removeSelectedText();
      c.insertBlock(c.blockFormat(), c.charFormat());
      c.endEditBlock();
      setTextCursor(c);
      ensureCursorVisible();
      e->accept();
      return;
    }
    if (e == QKeySequence::Paste) {
      PasteClipboard();
      e->accept();
      return;
    }
    QTextEdit::keyPressEvent(e);
  }
  QMimeData* createMimeDataFromSelection() const override {
    if (view != nullptr) {
      const std::vector<ClipboardData> formats = view->GetClipboardData();
      if (!formats.empty()) return plat::gui::MimeDataOf(formats);
    }
    return QTextEdit::createMimeDataFromSelection();
  }

 public:
  static constexpr const char* kRichTextMime = "text/rtf";
  // Rich text pasted on purpose (Paste Special): what a paste of the data would do.
  void InsertRichMime(const QMimeData* source) { insertFromMimeData(source); }
  // What the clipboard holds of the forms a paste takes (rich text, text), copied out of it at
  // once; null when it holds none. The system's clipboard data belongs to the program that copied
  // (or to nobody, when that program has ended or nothing was copied since the desktop started):
  // it may be absent, and it is never kept while the text changes.
  static std::unique_ptr<QMimeData> ClipboardSnapshot() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr) return nullptr;
    auto copy = std::make_unique<QMimeData>();
    const QStringList formats = data->formats();
    if (formats.contains(QLatin1String(kRichTextMime))) {
      const QByteArray rich = data->data(kRichTextMime);
      if (!rich.isEmpty()) copy->setData(kRichTextMime, rich);
    }
    if (data->hasText()) {
      const QString text = data->text();
      if (!text.isEmpty()) copy->setText(text);
    }
    if (copy->formats().isEmpty()) return nullptr;
    return copy;
  }
  // The paste of the clipboard (Ctrl+V, Edit > Paste, the editor's own menu): nothing happens
  // when it holds nothing that can be pasted.
  void PasteClipboard() {
    if (isReadOnly()) return;
    const std::unique_ptr<QMimeData> snapshot = ClipboardSnapshot();
    if (snapshot) insertFromMimeData(snapshot.get());
  }

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override {
    return source != nullptr && (source->hasFormat(kRichTextMime) || QTextEdit::canInsertFromMimeData(source));
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (source == nullptr || isReadOnly()) return;
    rich::Document doc;
    const QByteArray bytes = source->hasFormat(kRichTextMime) ? source->data(kRichTextMime) : QByteArray();
    // Rich text that cannot be read is taken as the plain text beside it (the editor takes no
    // other form).
    if (bytes.isEmpty() || rich::Read(bytes.toStdString(), &doc) != rich::ReadStatus::kOk) {
      const QString text = source->hasText() ? source->text() : QString();
      if (text.isEmpty()) return;
      QTextCursor c = textCursor();
      c.insertText(text);
      setTextCursor(c);
      ensureCursorVisible();
      return;
    }
    QTextDocument scratch;
    Fill(&scratch, doc);
    // The pictures of pasted objects are resources of the scratch document: they come along.
    for (QTextBlock b = scratch.begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) {
          const QUrl name(it.fragment().charFormat().toImageFormat().name());
          document()->addResource(QTextDocument::ImageResource, name, scratch.resource(QTextDocument::ImageResource, name));
        }
    QTextCursor c = textCursor();
    c.insertFragment(QTextDocumentFragment(&scratch));
    setTextCursor(c);
    ApplyBullets(document());
    ensureCursorVisible();
  }
};

// The picture an embedded object keeps for showing it, decoded (a metafile drawn at the size the
// object gives it, up to the largest picture drawn here); null when it keeps none that can be read.
QImage ObjectImage(const rich::ObjectPicture& picture) {
  QImage image;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.bytes.data());
  switch (picture.kind) {
    case rich::ObjectPicture::kPng:
    case rich::ObjectPicture::kJpeg:
      image.loadFromData(bytes, static_cast<qsizetype>(picture.bytes.size()));
      break;
    case rich::ObjectPicture::kDib: image = plat::gui::DibImage(bytes, picture.bytes.size()); break;
    case rich::ObjectPicture::kWindowsMetafile:
    case rich::ObjectPicture::kEnhancedMetafile: {
      QSizeF size(picture.widthTwips / static_cast<double>(kTwipsPerPixel), picture.heightTwips / static_cast<double>(kTwipsPerPixel));
      const double limit = plat::gui::kMaxMetafilePixels / 4;
      if (size.width() > limit || size.height() > limit) size.scale(limit, limit, Qt::KeepAspectRatio);
      const QSize pixels(std::max(1, static_cast<int>(std::lround(size.width()))), std::max(1, static_cast<int>(std::lround(size.height()))));
      image = plat::gui::RenderMetafile(bytes, picture.bytes.size(), picture.kind == rich::ObjectPicture::kEnhancedMetafile, pixels);
      break;
    }
  }
  return image;
}

// The character that stands for an embedded object: its stored picture, at the size the object
// gives it, where the picture can be shown; else the placeholder text.
void InsertObject(QTextCursor& c, const rich::Run& r, QTextCharFormat q) {
  static int serial = 0;
  q.setProperty(kObjectProperty, QByteArray(r.object.data(), static_cast<qsizetype>(r.object.size())));
  q.setProperty(kObjectSerialProperty, ++serial);
  rich::ObjectPicture picture;
  QImage image;
  if (rich::ReadObjectPicture(r.object, &picture)) image = ObjectImage(picture);
  if (image.isNull()) {
    c.insertText(RunText(r.text), q);
    return;
  }
  const QString name = QStringLiteral("orvantis-object:%1").arg(serial);
  c.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextImageFormat f;
  f.merge(q);
  f.setName(name);
  f.setWidth(picture.widthTwips / static_cast<double>(kTwipsPerPixel));
  f.setHeight(picture.heightTwips / static_cast<double>(kTwipsPerPixel));
  c.insertImage(f);
}

// Hidden text is not shown: it rides on one character of no size (a picture of nothing), which
// the caret passes over in one step and which a cut or copy takes along with its text.
void InsertHidden(QTextCursor& c, const rich::Run& r, const QTextCharFormat& q) {
  static int serial = 0;
  QTextImageFormat f;
  f.merge(q);
  f.setProperty(kHiddenProperty, QByteArray(r.text.data(), static_cast<qsizetype>(r.text.size())));
  f.setProperty(kObjectSerialProperty, ++serial);
  f.setName(QStringLiteral("orvantis-hidden"));
  f.setWidth(0);
  f.setHeight(0);
  c.insertImage(f);
}

// Fills a text document with rich text: a block for each paragraph, the object's bytes on the
// character that shows it.
void Fill(QTextDocument* d, const rich::Document& doc) {
  QTextCursor c(d);
  for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
    const rich::Paragraph& p = doc.paragraphs[i];
    if (i == 0) c.setBlockFormat(ToQt(p.format));
    else c.insertBlock(ToQt(p.format), p.runs.empty() ? QTextCharFormat() : ToQt(p.runs.front().format));
    for (const rich::Run& r : p.runs) {
      if (!r.object.empty()) InsertObject(c, r, ToQt(r.format));
      else if (r.format.hidden) InsertHidden(c, r, ToQt(r.format));
      else c.insertText(RunText(r.text), ToQt(r.format));
    }
  }
  ApplyBullets(d);
}

// Keys meant for the frame's accelerators reach it before the editor sees them.
class AcceleratorFilter : public QObject {
 public:
  explicit AcceleratorFilter(HWND view) : view_(view) {}
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(object, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* frame = dynamic_cast<CFrameWnd*>(TheMainWindow());
    if (frame == nullptr || frame->m_hWnd == nullptr || frame->m_hAccelTable == nullptr) return false;
    Qt::KeyboardModifiers mods = key->modifiers();
    UINT vk = plat::gui::VirtualKeyFromQt(key->key(), mods);
    if (vk == 0) return false;
    // Ctrl+End goes to the end of the whole text: a view still being filled completes it first.
    if (vk == VK_END && (mods & Qt::ControlModifier) != 0)
      if (auto* view = dynamic_cast<CRichTextView*>(CWnd::FromHandle(view_))) view->OnBeforeMoveToEnd();
    bool alt = (mods & Qt::AltModifier) != 0;
    plat::gui::SetModifierState((mods & Qt::ControlModifier) != 0, (mods & Qt::ShiftModifier) != 0, alt);
    MSG msg{view_, static_cast<UINT>(alt ? WM_SYSKEYDOWN : WM_KEYDOWN), vk, 1, 0, {0, 0}};
    if (TranslateAccelerator(frame->m_hWnd, frame->m_hAccelTable, &msg)) {
      event->accept();
      return true;
    }
    return false;
  }

 private:
  HWND view_;
};

// Automatic word selection in the rich-text editor: the drag's selection, computed as the plain
// pane computes it, replaces the editor's own.
class WordDragFilter : public QObject {
 public:
  WordDragFilter(QTextEdit* editor, const bool* on) : editor_(editor), on_(on) {}
  bool eventFilter(QObject* object, QEvent* event) override {
    // Only mouse events look at the editor: other events also come while it is being destroyed.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) return false;
    if (editor_ == nullptr) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() == Qt::LeftButton)
        press_ = (m->modifiers() & Qt::ShiftModifier) ? editor_->textCursor().anchor() : editor_->cursorForPosition(m->position().toPoint()).position();
      return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      press_ = -1;
      return false;
    }
    if (!*on_ || press_ < 0) return QObject::eventFilter(object, event);
    auto* m = static_cast<QMouseEvent*>(event);
    if (!(m->buttons() & Qt::LeftButton)) return false;
    QTextDocument* d = editor_->document();
    const long length = std::max(0, d->characterCount() - 1);
    long to = editor_->cursorForPosition(m->position().toPoint()).position();
    auto at = [d](long i) {
      QChar c = d->characterAt(static_cast<int>(i));
      return c.isLetterOrNumber() || c == QLatin1Char('_') ? 'a' : ' ';
    };
    plat::framework::WordSelection range = plat::framework::ExtendToWords(at, length, press_, to);
    QTextCursor c(d);
    c.setPosition(static_cast<int>(std::clamp(range.anchor, 0L, length)));
    c.setPosition(static_cast<int>(std::clamp(range.caret, 0L, length)), QTextCursor::KeepAnchor);
    editor_->setTextCursor(c);
    editor_->ensureCursorVisible();
    return true;
  }

 private:
  QTextEdit* editor_;  // the filter's parent: it lives as long as the filter
  const bool* on_;
  long press_ = -1;
};

// A widget of the view: the frame's keys reach the frame, and its context menu is the view's.
void ServeView(QWidget* widget, HWND view) {
  auto* filter = new AcceleratorFilter(view);
  filter->setParent(widget);
  widget->installEventFilter(filter);
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [view, widget](const QPoint& p) {
    if (!IsWindow(view)) return;
    QPoint g = widget->mapToGlobal(p);
    ::SendMessage(view, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view), MAKELPARAM(g.x(), g.y()));
  });
}

}  // namespace

struct CRichTextView::Impl {
  QPointer<QTextEdit> editor;
  // Plain text (a listing) is held by its own pane: Qt's rich-text document would need minutes
  // and gigabytes for a listing of hundreds of megabytes.
  QPointer<plat::framework::PlainTextPane> plain;
  bool plainMode = false;
  rich::CharFormat plainFormat;
  void ShowPlain(bool on) {
    // The keyboard stays in the text: hiding the editor that has the focus would hand it on to
    // the next widget of the window (a bar's box or button).
    QWidget* hidden = on ? static_cast<QWidget*>(editor.data()) : plain.data();
    QWidget* shown = on ? static_cast<QWidget*>(plain.data()) : editor.data();
    const bool hadFocus = hidden != nullptr && hidden->window()->focusWidget() == hidden;
    plainMode = on;
    if (shown) shown->setVisible(true);
    if (hadFocus && shown) shown->setFocus(Qt::OtherFocusReason);
    if (hidden) hidden->setVisible(false);
  }
  bool pendingCR = false;
  // The line ends of the plain text as it was streamed in, by kind: a save writes them back as
  // they were.
  long long crlfEnds = 0, crEnds = 0, lfs = 0;
  std::string piece;  // a piece of plain text with its line ends made '\n' (kept warm between pieces)
  bool quiet = false;  // no change notices while the program fills the view
  bool autoWord = true;  // a drag across words selects whole words
  long pressAt = -1;     // where a drag in the rich-text editor started
  int rulerWidth = 8640;
  int offsetLeft = 0, offsetTop = 0;
  // The text laid out on pages (in pixels of 96 per inch) for printing.
  std::unique_ptr<QTextDocument> pages;
  QRectF pageBody;  // the text's place on the paper
  // Plain text is paged by lines of the text format, however long it is: each page starts at a
  // paragraph (its byte offset) and a wrapped line within it. Lines break at word boundaries of
  // the paragraph with its tabs set out, measured with each byte's advance in the text's font.
  struct PlainPageStart {
    size_t paragraph;
    size_t line;
  };
  std::vector<PlainPageStart> plainPages;
  QFont plainFont;
  double lineHeight = 0;
  double lineWidth = 1;
  double advance[256] = {};
  int linesPerPage = 1;
  // The lines of the paragraph [at, end) of the plain text, as printed: each [start, end) of the
  // paragraph with its tabs set out, which goes into *expanded.
  std::vector<std::pair<size_t, size_t>> PrintedLines(size_t at, size_t end, std::string* expanded) const {
    *expanded = plat::framework::ExpandTabs(plain->Text(), at, end);
    std::vector<std::pair<size_t, size_t>> lines;
    for (size_t start = 0;;) {
      const size_t stop = plat::framework::WrappedLineEnd(*expanded, start, advance, lineWidth);
      lines.emplace_back(start, stop);
      if (stop >= expanded->size()) break;
      start = stop;
    }
    return lines;
  }
};

CRichTextView::CRichTextView() : m_impl(std::make_unique<Impl>()) {
  // The editor's copies ask the view for their formats; the plain pane's are put here.
  auto copyPlain = [this] {
    const std::vector<ClipboardData> formats = GetClipboardData();
    if (formats.empty()) QApplication::clipboard()->setText(RunText(GetSelTextUtf8()));
    else QApplication::clipboard()->setMimeData(plat::gui::MimeDataOf(formats));
  };
  AddCommand(ID_EDIT_COPY, [this, copyPlain] {
    if (m_impl->plainMode) copyPlain();
    else if (m_impl->editor) m_impl->editor->copy();
  });
  AddCommand(ID_EDIT_CUT, [this, copyPlain] {
    if (m_impl->plainMode) {
      copyPlain();
      ReplaceSel(std::string());
    } else if (m_impl->editor) {
      m_impl->editor->cut();
    }
  });
  AddCommand(ID_EDIT_PASTE, [this] {
    if (m_impl->plainMode) {
      const std::unique_ptr<QMimeData> snapshot = RichEdit::ClipboardSnapshot();
      if (snapshot && snapshot->hasText()) m_impl->plain->InsertTyped(snapshot->text());
    } else if (m_impl->editor) {
      static_cast<RichEdit*>(m_impl->editor.data())->PasteClipboard();
    }
  });
  // Paste is offered only while the clipboard holds something it takes.
  AddUpdate(ID_EDIT_PASTE, [this](CCmdUI* ui) { ui->Enable(!PasteForms().empty()); });
  AddCommand(ID_EDIT_UNDO, [this] {
    if (m_impl->plainMode && m_impl->plain) m_impl->plain->Undo();
    else if (m_impl->editor) m_impl->editor->undo();
  });
  AddCommand(ID_EDIT_SELECT_ALL, [this] { SetSel(0, -1); });
  auto hasSelection = [this](CCmdUI* ui) {
    long start = 0, end = 0;
    GetSel(&start, &end);
    ui->Enable(start != end);
  };
  AddUpdate(ID_EDIT_COPY, hasSelection);
  AddUpdate(ID_EDIT_CUT, hasSelection);
  AddUpdate(ID_EDIT_UNDO, [this](CCmdUI* ui) {
    if (m_impl->plainMode) ui->Enable(m_impl->plain && m_impl->plain->CanUndo());
    else ui->Enable(m_impl->editor && m_impl->editor->document()->isUndoAvailable());
  });
}

CRichTextView::~CRichTextView() {
  if (m_impl->editor) {
    QObject::disconnect(m_impl->editor, nullptr, nullptr, nullptr);
    static_cast<RichEdit*>(m_impl->editor.data())->view = nullptr;
  }
  if (m_impl->plain) {
    m_impl->plain->onChange = nullptr;
    m_impl->plain->onUnencodable = nullptr;
  }
}

BOOL CRichTextView::Create(CWnd* parent, UINT id, CDocument* document) {
  if (!CView::Create(parent, id, document)) return FALSE;
  HWND hwnd = m_hWnd;
  auto* e = new RichEdit(hwnd->client);
  e->view = this;
  m_impl->editor = e;
  e->setAcceptRichText(false);
  e->setLineWrapMode(QTextEdit::NoWrap);
  e->document()->setDocumentMargin(0);
  ServeView(e, hwnd);
  auto* words = new WordDragFilter(e, &m_impl->autoWord);
  words->setParent(e);
  e->viewport()->installEventFilter(words);
  QObject::connect(e, &QTextEdit::textChanged, e, [this] {
    if (!m_impl->quiet) OnTextChanged();
  });
  QObject::connect(e, &QTextEdit::cursorPositionChanged, e, [this] {
    if (!m_impl->quiet) OnSelectionChanged();
  });
  QObject::connect(e, &QTextEdit::selectionChanged, e, [this] {
    if (!m_impl->quiet) OnSelectionChanged();
  });
  auto* plain = new plat::framework::PlainTextPane(hwnd->client);
  m_impl->plain = plain;
  ServeView(plain, hwnd);
  plain->onChange = [this] { OnTextChanged(); };
  // A text kept in Windows-1252 (as its file is) cannot take every character: that is said, not
  // turned into '?'.
  plain->onUnencodable = [this] {
    MessageBox(m_hWnd,
               "This text is kept in the Windows-1252 character set of the file it came from, which has no place "
               "for that character: it was not inserted.",
               "Character not inserted", MB_OK | MB_ICONINFORMATION);
  };
  plain->SetAutoWordSelection(m_impl->autoWord);
  RECT r;
  GetClientRect(&r);
  e->setGeometry(0, 0, r.right, r.bottom);
  plain->setGeometry(0, 0, r.right, r.bottom);
  m_impl->ShowPlain(false);
  return TRUE;
}

LRESULT CRichTextView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  QTextEdit* e = m_impl->editor;
  switch (msg) {
    case WM_SIZE:
      if (e) e->setGeometry(0, 0, LOWORD(lParam), HIWORD(lParam));
      if (m_impl->plain) m_impl->plain->setGeometry(0, 0, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_SETFOCUS: {
      LRESULT r = CView::WindowProc(msg, wParam, lParam);
      QWidget* shown = m_impl->plainMode ? static_cast<QWidget*>(m_impl->plain.data()) : e;
      if (shown && !shown->hasFocus()) shown->setFocus();
      return r;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      // Mouse messages sent to the view (a script's click or drag) reach the shown editor as
      // its own mouse events.
      QAbstractScrollArea* shown = m_impl->plainMode ? static_cast<QAbstractScrollArea*>(m_impl->plain.data()) : e;
      if (shown == nullptr) break;
      QWidget* target = shown->viewport();
      QPointF local = target->mapFrom(shown, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      QEvent::Type type = msg == WM_LBUTTONDOWN ? QEvent::MouseButtonPress : msg == WM_LBUTTONUP ? QEvent::MouseButtonRelease : QEvent::MouseMove;
      Qt::MouseButtons buttons = (wParam & MK_LBUTTON) ? Qt::LeftButton : Qt::NoButton;
      Qt::MouseButton button = msg == WM_MOUSEMOVE ? Qt::NoButton : Qt::LeftButton;
      Qt::KeyboardModifiers mods = (wParam & MK_SHIFT) ? Qt::ShiftModifier : Qt::NoModifier;
      QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, mods);
      plat::gui::SendMouseToChild(m_hWnd, target, &event);
      return 0;
    }
    case WM_CHAR:
      // A character past the code page's bytes is the character of that number, as a window
      // that takes Unicode gets it: the rich text holds any script.
      if (e && wParam >= 0x100 && wParam <= 0x10FFFF) {
        const char32_t character = static_cast<char32_t>(wParam);
        if (m_impl->plainMode) {
          m_impl->plain->InsertTyped(QString::fromUcs4(&character, 1));
          return 0;
        }
        QTextCursor c = e->textCursor();
        c.insertText(QString::fromUcs4(&character, 1));
        e->setTextCursor(c);
        return 0;
      }
      if (e && (wParam >= 32 || wParam == '\t' || wParam == 10) && wParam != 127) {
        ReplaceSel(wParam == 10 ? std::string("\n") : std::string(1, static_cast<char>(wParam)));
        return 0;
      }
      if (e && wParam == 8) {
        if (m_impl->plainMode) {
          long start = 0, end = 0;
          GetSel(&start, &end);
          if (start == end && start > 0) SetSel(start - 1, start);
          ReplaceSel(std::string());
        } else {
          e->textCursor().deletePreviousChar();
        }
        return 0;
      }
      break;
    case WM_KEYDOWN: {
      // Keys sent to the view reach the shown editor as the keys it takes from the keyboard, with
      // the Ctrl and Shift held: Shift extends the selection, Ctrl moves to the text's ends.
      static const struct { WPARAM vk; Qt::Key key; } kKeys[] = {
          {VK_HOME, Qt::Key_Home}, {VK_END, Qt::Key_End}, {VK_LEFT, Qt::Key_Left}, {VK_RIGHT, Qt::Key_Right},
          {VK_UP, Qt::Key_Up}, {VK_DOWN, Qt::Key_Down}, {VK_PRIOR, Qt::Key_PageUp}, {VK_NEXT, Qt::Key_PageDown},
          {VK_DELETE, Qt::Key_Delete}, {VK_RETURN, Qt::Key_Return}};
      QWidget* shown = m_impl->plainMode ? static_cast<QWidget*>(m_impl->plain.data()) : e;
      if (shown == nullptr) break;
      for (const auto& k : kKeys) {
        if (k.vk != wParam) continue;
        Qt::KeyboardModifiers mods;
        if (GetKeyState(VK_CONTROL) < 0) mods |= Qt::ControlModifier;
        if (GetKeyState(VK_SHIFT) < 0) mods |= Qt::ShiftModifier;
        QKeyEvent event(QEvent::KeyPress, k.key, mods);
        QCoreApplication::sendEvent(shown, &event);
        return 0;
      }
      break;
    }
    default: break;
  }
  return CView::WindowProc(msg, wParam, lParam);
}

// ---- Contents -------------------------------------------------------------------------------------------

void CRichTextView::ClearContents() {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return;
  m_impl->quiet = true;
  e->document()->clear();
  if (m_impl->plain) m_impl->plain->Clear();
  m_impl->crlfEnds = m_impl->crEnds = m_impl->lfs = 0;
  // An empty view is a rich-text one: only BeginPlainText makes it hold plain text again, so that
  // a new rich-text document made in a window that showed a listing takes formats.
  m_impl->ShowPlain(false);
  m_impl->quiet = false;
}

void CRichTextView::SetRichText(const rich::Document& doc) {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return;
  m_impl->quiet = true;
  if (m_impl->plain) m_impl->plain->Clear();
  m_impl->ShowPlain(false);
  QTextDocument* d = e->document();
  d->setUndoRedoEnabled(false);
  d->clear();
  Fill(d, doc);
  d->setUndoRedoEnabled(true);
  d->setModified(false);
  e->moveCursor(QTextCursor::Start);
  m_impl->quiet = false;
}

rich::Document CRichTextView::GetRichText() const { return GetRichText(0, -1); }

rich::Document CRichTextView::GetRichText(long start, long end) const {
  rich::Document doc;
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return doc;
  const long length = GetTextLength();
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0L, end);
  if (m_impl->plainMode) {
    const std::string& text = m_impl->plain->Text();
    size_t at = static_cast<size_t>(start);
    const size_t stop = static_cast<size_t>(end);
    for (;;) {
      size_t nl = text.find('\n', at);
      rich::Paragraph p;
      p.Append(RunBytes(m_impl->plain->Decode(text.substr(at, std::min(nl, stop) - at))), m_impl->plainFormat);
      doc.paragraphs.push_back(std::move(p));
      if (nl == std::string::npos || nl >= stop) break;
      at = nl + 1;
    }
    return doc;
  }
  for (QTextBlock b = e->document()->findBlock(static_cast<int>(start)); b.isValid() && b.position() <= end; b = b.next()) {
    rich::Paragraph p;
    p.format = FromQt(b);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      const QTextCharFormat q = f.charFormat();
      const long from = std::max<long>(start, f.position()), to = std::min<long>(end, f.position() + f.length());
      if (from >= to) continue;
      if (q.hasProperty(kHiddenProperty) && q.isImageFormat()) {
        const QByteArray hidden = q.property(kHiddenProperty).toByteArray();
        rich::CharFormat format = FromQt(q, m_impl->plainFormat);
        format.hidden = true;
        for (long i = from; i < to; ++i) p.Append(std::string(hidden.constData(), static_cast<size_t>(hidden.size())), format);
        continue;
      }
      if (q.hasProperty(kObjectProperty) && q.isImageFormat()) {
        // A shown picture is one character per object (a copy of it pasted beside holds the same).
        const QByteArray group = q.property(kObjectProperty).toByteArray();
        for (long i = from; i < to; ++i) p.AppendObject(std::string(group.constData(), static_cast<size_t>(group.size())), FromQt(q, m_impl->plainFormat));
        continue;
      }
      const std::string text = RunBytes(f.text().mid(static_cast<qsizetype>(from - f.position()), static_cast<qsizetype>(to - from)));
      if (!q.hasProperty(kObjectProperty)) {
        p.Append(text, FromQt(q, m_impl->plainFormat));
        continue;
      }
      // Text typed next to an object takes on its format, and a placeholder the user cut into is
      // no longer the object: each whole placeholder is the object, anything else is text.
      const QByteArray group = q.property(kObjectProperty).toByteArray();
      const std::string placeholder = rich::kObjectPlaceholder;
      size_t at = 0;
      for (size_t hit; (hit = text.find(placeholder, at)) != std::string::npos; at = hit + placeholder.size()) {
        p.Append(text.substr(at, hit - at), FromQt(q, m_impl->plainFormat));
        p.AppendObject(std::string(group.constData(), static_cast<size_t>(group.size())), FromQt(q, m_impl->plainFormat));
      }
      p.Append(text.substr(at), FromQt(q, m_impl->plainFormat));
    }
    doc.paragraphs.push_back(std::move(p));
  }
  return doc;
}

long CRichTextView::FormatRange(HDC dc, long start, long end, RECT* rect, bool draw) const {
  if (rect == nullptr || m_impl->editor == nullptr) return 0;
  const long length = GetTextLength();
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0L, end);
  if (end == start) return 0;
  QTextDocument layout;
  layout.setDefaultFont(m_impl->editor->document()->defaultFont());
  layout.setDocumentMargin(0);
  QTextOption option = layout.defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setDefaultTextOption(option);
  Fill(&layout, GetRichText(start, end));
  layout.setTextWidth(std::max(1.0, (rect->right - rect->left) / static_cast<double>(kTwipsPerPixel)));
  const int height = static_cast<int>(std::ceil(layout.size().height() * kTwipsPerPixel));
  rect->bottom = std::min(rect->bottom, rect->top + height);
  QImage* image = draw ? plat::gui::ImageOfDC(dc) : nullptr;
  if (image != nullptr && !image->isNull()) {
    const int dpi = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
    QPainter painter(image);
    painter.translate(rect->left * dpi / 1440.0, rect->top * dpi / 1440.0);
    painter.scale(dpi / 96.0, dpi / 96.0);
    const QRectF clip(0, 0, (rect->right - rect->left) / static_cast<double>(kTwipsPerPixel),
                      (rect->bottom - rect->top) / static_cast<double>(kTwipsPerPixel));
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = clip;
    layout.documentLayout()->draw(&painter, context);
  }
  return end - start;
}

bool CRichTextView::HasHorizontalScrollBar() const {
  if (m_impl->plainMode) return m_impl->plain && m_impl->plain->horizontalScrollBar()->isVisible();
  return m_impl->editor && m_impl->editor->horizontalScrollBar()->isVisible();
}

void CRichTextView::BeginPlainText(const rich::CharFormat& format, size_t expectedBytes) {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr || m_impl->plain == nullptr) return;
  m_impl->quiet = true;
  e->document()->clear();
  m_impl->plain->Clear();
  m_impl->plain->Reserve(expectedBytes);
  m_impl->ShowPlain(true);
  SetDefaultCharFormat(format, false);
  m_impl->pendingCR = false;
  m_impl->crlfEnds = m_impl->crEnds = m_impl->lfs = 0;
}

void CRichTextView::KeepPlainTextInCodePage() {
  if (m_impl->plain) m_impl->plain->KeepInCodePage();
}

void CRichTextView::ShowPlainTextSoFar() {
  if (m_impl->plain == nullptr) return;
  m_impl->plain->ShowSoFar();
  m_impl->plain->modified = false;
  m_impl->plain->SetSel(0, 0);
  m_impl->quiet = false;
}

void CRichTextView::AppendPlainText(const char* bytes, size_t count) {
  if (!m_impl->plainMode || m_impl->plain == nullptr) return;
  // Line ends become '\n': the runs between carriage returns are copied whole (a listing of
  // hundreds of megabytes passes through here).
  std::string& piece = m_impl->piece;
  piece.clear();
  piece.reserve(count + 1);
  size_t at = 0;
  m_impl->lfs += std::count(bytes, bytes + count, '\n');
  if (m_impl->pendingCR && count > 0) {
    // A carriage return that ended the last piece: its line feed, if any, starts this one.
    m_impl->pendingCR = false;
    piece += '\n';
    if (bytes[0] == '\n') at = 1;
    ++(at == 1 ? m_impl->crlfEnds : m_impl->crEnds);
  }
  while (at < count) {
    const void* cr = std::memchr(bytes + at, '\r', count - at);
    const size_t stop = cr ? static_cast<size_t>(static_cast<const char*>(cr) - bytes) : count;
    piece.append(bytes + at, stop - at);
    if (cr == nullptr) break;
    at = stop + 1;
    if (at == count) {
      m_impl->pendingCR = true;  // the next piece (or the end) says which line end this is
      break;
    }
    piece += '\n';
    if (bytes[at] == '\n') {
      ++at;
      ++m_impl->crlfEnds;
    } else {
      ++m_impl->crEnds;
    }
  }
  if (m_impl->quiet) m_impl->plain->Append(piece.data(), piece.size());
  else m_impl->plain->AppendShown(piece.data(), piece.size());
}

void CRichTextView::EndPlainText() {
  if (m_impl->plain == nullptr) return;
  if (m_impl->pendingCR) {
    m_impl->plain->Append("\n", 1);
    ++m_impl->crEnds;
  }
  m_impl->pendingCR = false;
  m_impl->plain->Finish();
  std::string().swap(m_impl->piece);
  if (m_impl->quiet) {
    m_impl->plain->modified = false;
    m_impl->plain->SetSel(0, 0);
  }
  // Shown early, the text keeps the place, selection and edits the user has made meanwhile.
  m_impl->quiet = false;
}

const char* CRichTextView::PlainTextLineEnd() const {
  const long long loneLFs = m_impl->lfs - m_impl->crlfEnds;
  // The kind most of them are; a text without any takes CR LF.
  if (loneLFs > m_impl->crlfEnds && loneLFs >= m_impl->crEnds) return "\n";
  if (m_impl->crEnds > m_impl->crlfEnds && m_impl->crEnds > loneLFs) return "\r";
  return "\r\n";
}

bool CRichTextView::PlainTextHasMixedLineEnds() const {
  const long long loneLFs = m_impl->lfs - m_impl->crlfEnds;
  return (m_impl->crlfEnds > 0) + (m_impl->crEnds > 0) + (loneLFs > 0) > 1;
}

namespace {

// The characters of the rich text, paragraphs ended by eol.
QString RichPlainText(QTextEdit* e, const char* eol) {
  QString out;
  for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
    if (b != e->document()->begin()) out += QLatin1String(eol);
    // A shown picture stands in the text as the placeholder of its object.
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      if (f.charFormat().isImageFormat() && f.charFormat().hasProperty(kObjectProperty)) {
        for (int i = 0; i < f.length(); ++i) out += QLatin1String(rich::kObjectPlaceholder);
      } else if (f.charFormat().isImageFormat() && f.charFormat().hasProperty(kHiddenProperty)) {
        continue;  // hidden text is not part of the text shown
      } else {
        out += f.text();
      }
    }
  }
  return out;
}

}  // namespace

std::string CRichTextView::GetPlainText(const char* eol) const {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return {};
  if (m_impl->plainMode) {
    const std::string& text = m_impl->plain->Text();
    if (std::strcmp(eol, "\n") == 0) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
      out.append(text, at, nl - at);
      out += eol;
    }
    out.append(text, at, std::string::npos);
    return out;
  }
  const QString out = RichPlainText(e, eol);
  // Windows-1252 where every character has its byte there; else UTF-8, which holds any script.
  int lost = 0;
  const std::string bytes = plat::gui::To1252(out, &lost);
  return lost == 0 ? bytes : RunBytes(out);
}

std::string CRichTextView::GetPlainTextUtf8(const char* eol) const {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return {};
  if (!m_impl->plainMode) return RunBytes(RichPlainText(e, eol));
  if (m_impl->plain->Utf8()) return GetPlainText(eol);
  return RunBytes(m_impl->plain->Decode(GetPlainText(eol)));
}

long CRichTextView::GetTextLength() const {
  QTextEdit* e = m_impl->editor;
  if (m_impl->plainMode) return m_impl->plain->Length();
  return e ? std::max(0, e->document()->characterCount() - 1) : 0;
}

// ---- Selection, editing, search ---------------------------------------------------------------------

void CRichTextView::GetSel(long* start, long* end) const {
  if (m_impl->plainMode) {
    if (start) *start = m_impl->plain->SelStart();
    if (end) *end = m_impl->plain->SelEnd();
    return;
  }
  QTextEdit* e = m_impl->editor;
  QTextCursor c = e ? e->textCursor() : QTextCursor();
  if (start) *start = e ? c.selectionStart() : 0;
  if (end) *end = e ? c.selectionEnd() : 0;
}

void CRichTextView::SetSel(long start, long end) {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return;
  long length = GetTextLength();
  if (start < 0) start = end = length;
  if (end < 0 || end > length) end = length;
  start = std::min(start, length);
  if (m_impl->plainMode) {
    m_impl->plain->SetSel(start, end);
    return;
  }
  QTextCursor c = e->textCursor();
  c.setPosition(static_cast<int>(start));
  c.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
  e->setTextCursor(c);
  e->ensureCursorVisible();
}

std::string CRichTextView::GetSelTextUtf8() const {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return {};
  if (m_impl->plainMode) {
    const std::string& text = m_impl->plain->Text();
    const std::string selected = text.substr(static_cast<size_t>(m_impl->plain->SelStart()),
                                             static_cast<size_t>(m_impl->plain->SelEnd() - m_impl->plain->SelStart()));
    QString t = m_impl->plain->Decode(selected);
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return RunBytes(t);
  }
  return RunBytes(SelectedText(e));
}

std::string CRichTextView::GetSelText() const {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return {};
  if (m_impl->plainMode) {
    const std::string& text = m_impl->plain->Text();
    std::string selected = text.substr(static_cast<size_t>(m_impl->plain->SelStart()),
                                       static_cast<size_t>(m_impl->plain->SelEnd() - m_impl->plain->SelStart()));
    std::string out;
    for (char c : selected) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return m_impl->plain->ToProgram(out);
  }
  return FromQ(SelectedText(e));
}

namespace {
// The clipboard's picture: an image as the toolkit offers it, or the first picture type it can read.
QImage ClipboardImage(const QMimeData* data) {
  if (data == nullptr) return QImage();
  if (data->hasImage()) {
    QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull()) return image;
  }
  for (const QString& type : data->formats())
    if (type.startsWith(QLatin1String("image/"))) {
      QImage image = QImage::fromData(data->data(type));
      if (!image.isNull()) return image;
    }
  return QImage();
}
}  // namespace

std::vector<CRichTextView::PasteForm> CRichTextView::PasteForms() const {
  std::vector<PasteForm> forms;
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data == nullptr || m_impl->editor == nullptr) return forms;
  const bool rich = !m_impl->plainMode;
  if (rich && data->hasFormat(RichEdit::kRichTextMime)) forms.push_back(kPasteRichText);
  if (data->hasText()) forms.push_back(kPastePlainText);
  // A picture is offered by its type alone: it is decoded when it is pasted.
  bool picture = data->hasImage();
  for (const QString& type : data->formats()) picture = picture || type.startsWith(QLatin1String("image/"));
  if (rich && picture) forms.push_back(kPastePicture);
  return forms;
}

BOOL CRichTextView::PasteAs(PasteForm form) {
  const std::vector<PasteForm> forms = PasteForms();
  if (std::find(forms.begin(), forms.end(), form) == forms.end()) return FALSE;
  const QMimeData* data = QApplication::clipboard()->mimeData();
  auto* editor = static_cast<RichEdit*>(m_impl->editor.data());
  switch (form) {
    case kPasteRichText: {
      QMimeData only;
      only.setData(RichEdit::kRichTextMime, data->data(RichEdit::kRichTextMime));
      editor->InsertRichMime(&only);
      break;
    }
    case kPastePlainText:
      // Rich text takes the text in any script; a listing holds the code page's characters.
      if (m_impl->plainMode) {
        m_impl->plain->InsertTyped(data->text());
      } else {
        QTextCursor c = editor->textCursor();
        c.insertText(data->text());
        editor->setTextCursor(c);
      }
      break;
    case kPastePicture: {
      const QImage image = ClipboardImage(data);
      if (image.isNull()) return FALSE;
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      if (!image.save(&buffer, "PNG")) return FALSE;
      rich::Run run{rich::kObjectPlaceholder, GetSelectionCharFormat(),
                    rich::WritePictureObject(png.toStdString(), image.width(), image.height())};
      QTextCursor c = editor->textCursor();
      c.beginEditBlock();
      c.removeSelectedText();
      InsertObject(c, run, c.charFormat());
      c.endEditBlock();
      editor->setTextCursor(c);
      break;
    }
  }
  editor->ensureCursorVisible();
  return TRUE;
}

void CRichTextView::ReplaceSel(const std::string& text) {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return;
  if (m_impl->plainMode) {
    std::string t;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        t += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        t += text[i];
      }
    }
    m_impl->plain->ReplaceSel(m_impl->plain->FromProgram(t));
    return;
  }
  QTextCursor c = e->textCursor();
  QString t = ToQ(text);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  c.insertText(t);
  e->setTextCursor(c);
}

long CRichTextView::FindText(const std::string& what, long from, long to, bool matchCase, bool wholeWord, long* end) const {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr || what.empty()) return -1;
  QTextDocument::FindFlags flags;
  if (matchCase) flags |= QTextDocument::FindCaseSensitively;
  if (wholeWord) flags |= QTextDocument::FindWholeWords;
  long length = GetTextLength();
  if (to < 0 || to > length) to = length;
  if (from < 0) from = 0;
  if (m_impl->plainMode) {
    // A text held in Windows-1252 has no place for a character outside it: such a text is not
    // there (its '?' stand-in must not be found instead).
    if (!m_impl->plain->Utf8() && CharactersOutside1252(what) > 0) return -1;
    const std::string bytes = m_impl->plain->FromProgram(what);
    const long hit = m_impl->plain->Find(bytes, from, to, matchCase, wholeWord);
    if (hit >= 0 && end != nullptr) *end = hit + static_cast<long>(bytes.size());
    return hit;
  }
  QTextCursor hit = e->document()->find(ToQ(what), static_cast<int>(from), flags);
  if (hit.isNull() || hit.selectionEnd() > to) return -1;
  if (end != nullptr) *end = hit.selectionEnd();
  return hit.selectionStart();
}

BOOL CRichTextView::GetModify() const {
  if (m_impl->plainMode) return m_impl->plain->modified ? TRUE : FALSE;
  return m_impl->editor && m_impl->editor->document()->isModified() ? TRUE : FALSE;
}

void CRichTextView::SetModify(BOOL modified) {
  if (m_impl->plain) m_impl->plain->modified = modified != FALSE;
  if (m_impl->editor) m_impl->editor->document()->setModified(modified != FALSE);
}

void CRichTextView::EmptyUndoBuffer() {
  if (m_impl->editor) m_impl->editor->document()->clearUndoRedoStacks();
  if (m_impl->plain) m_impl->plain->ClearUndo();
}

// ---- Lines and scrolling ------------------------------------------------------------------------------

int CRichTextView::GetLineCount() const {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return 1;
  if (m_impl->plainMode) return m_impl->plain->LineCount();
  // Without wrapping a paragraph is one line; laying out a whole long listing only to count would
  // cost more than the count is worth.
  if (m_wrap == WRAP_NONE) return e->document()->blockCount();
  return std::max(1, e->document()->lineCount());
}

int CRichTextView::GetFirstVisibleLine() const {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return 0;
  if (m_impl->plainMode) return m_impl->plain->FirstVisibleLine();
  QTextCursor c = e->cursorForPosition(QPoint(1, 1));
  if (m_wrap == WRAP_NONE) return c.blockNumber();
  QTextBlock b = c.block();
  int line = b.firstLineNumber();
  if (QTextLayout* layout = b.layout()) line += layout->lineForTextPosition(c.positionInBlock()).lineNumber();
  return line;
}

void CRichTextView::LineScroll(int lines) {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr || lines == 0) return;
  if (m_impl->plainMode) {
    m_impl->plain->ScrollLines(lines);
    return;
  }
  QScrollBar* bar = e->verticalScrollBar();
  int step = std::max(1, e->fontMetrics().lineSpacing());
  QTextCursor top = e->cursorForPosition(QPoint(1, 1));
  // Line heights differ in rich text: move by whole lines from the first visible one.
  QTextCursor target = top;
  target.movePosition(lines > 0 ? QTextCursor::Down : QTextCursor::Up, QTextCursor::MoveAnchor, std::abs(lines));
  QRectF from = e->document()->documentLayout()->blockBoundingRect(top.block());
  QRectF to = e->document()->documentLayout()->blockBoundingRect(target.block());
  int delta = static_cast<int>(to.top() - from.top());
  if (delta == 0) delta = lines * step;
  bar->setValue(bar->value() + delta);
}

// ---- Formats -------------------------------------------------------------------------------------------

void CRichTextView::SetDefaultCharFormat(const rich::CharFormat& format, bool applyToAll) {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return;
  QTextCharFormat q = ToQt(format);
  QFont font(plat::gui::FaceFor(format.face.c_str(), 0));
  font.setPointSizeF(format.halfPoints / 2.0);
  font.setBold(format.bold);
  font.setItalic(format.italic);
  font.setUnderline(format.underline);
  e->document()->setDefaultFont(font);
  m_impl->plainFormat = format;
  if (m_impl->plain) m_impl->plain->SetFont(font);
  e->setCurrentCharFormat(q);
  if (applyToAll) {
    bool wasQuiet = m_impl->quiet;
    m_impl->quiet = true;
    QTextCursor c(e->document());
    c.select(QTextCursor::Document);
    c.setCharFormat(q);
    c.setBlockCharFormat(q);
    m_impl->quiet = wasQuiet;
  }
}

rich::CharFormat CRichTextView::GetSelectionCharFormat() const {
  QTextEdit* e = m_impl->editor;
  if (m_impl->plainMode) return m_impl->plainFormat;
  return e ? FromQt(e->textCursor().charFormat(), m_impl->plainFormat) : rich::CharFormat();
}

void CRichTextView::SetSelectionCharFormat(const rich::CharFormat& format) {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr || m_impl->plainMode) return;  // plain text has the one format of the view
  QTextCursor c = e->textCursor();
  c.setCharFormat(ToQt(format));
  e->setTextCursor(c);
}

void CRichTextView::ModifySelectionCharFormats(const std::function<void(rich::CharFormat&)>& change) {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr || m_impl->plainMode) return;
  QTextCursor c = e->textCursor();
  if (!c.hasSelection()) {
    // The format that typing at the caret takes.
    rich::CharFormat f = FromQt(c.charFormat(), m_impl->plainFormat);
    change(f);
    c.setCharFormat(ToQt(f));
    e->setTextCursor(c);
    return;
  }
  // Each run of the selection keeps what the change leaves alone.
  const int start = c.selectionStart(), end = c.selectionEnd();
  QTextDocument* d = e->document();
  struct Piece {
    int from, to;
    rich::CharFormat format;
    QTextCharFormat object;  // an embedded object's properties, which a new format must not drop
  };
  std::vector<Piece> pieces;
  for (QTextBlock b = d->findBlock(start); b.isValid() && b.position() <= end; b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int from = std::max(start, fragment.position()), to = std::min(end, fragment.position() + fragment.length());
      if (from >= to) continue;
      const QTextCharFormat q = fragment.charFormat();
      QTextCharFormat object;
      if (q.hasProperty(kObjectProperty) || q.hasProperty(kHiddenProperty)) {
        for (int property : {static_cast<int>(kObjectProperty), static_cast<int>(kHiddenProperty), static_cast<int>(kObjectSerialProperty)})
          if (q.hasProperty(property)) object.setProperty(property, q.property(property));
        // A shown picture stays the picture it is.
        for (int property : {static_cast<int>(QTextFormat::ObjectType), static_cast<int>(QTextFormat::ImageName),
                             static_cast<int>(QTextFormat::ImageWidth), static_cast<int>(QTextFormat::ImageHeight)})
          if (q.hasProperty(property)) object.setProperty(property, q.property(property));
      }
      pieces.push_back({from, to, FromQt(q, m_impl->plainFormat), object});
    }
  QTextCursor edit(d);
  edit.beginEditBlock();
  for (Piece& piece : pieces) {
    change(piece.format);
    edit.setPosition(piece.from);
    edit.setPosition(piece.to, QTextCursor::KeepAnchor);
    QTextCharFormat q = ToQt(piece.format);
    q.merge(piece.object);
    edit.setCharFormat(q);
  }
  edit.endEditBlock();
}

rich::ParaFormat CRichTextView::GetSelectionParaFormat() const {
  QTextEdit* e = m_impl->editor;
  if (m_impl->plainMode) return rich::ParaFormat();
  return e ? FromQt(e->textCursor().block()) : rich::ParaFormat();
}

void CRichTextView::SetSelectionParaFormat(const rich::ParaFormat& format) {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr || m_impl->plainMode) return;
  QTextCursor c = e->textCursor();
  c.setBlockFormat(ToQt(format));
  ApplyBullets(e->document());
}

std::vector<rich::ParaFormat> CRichTextView::GetSelectionParaFormats() const {
  std::vector<rich::ParaFormat> formats;
  QTextEdit* e = m_impl->editor;
  if (e == nullptr || m_impl->plainMode) return formats;
  QTextCursor c = e->textCursor();
  QTextDocument* d = e->document();
  for (QTextBlock b = d->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
    formats.push_back(FromQt(b));
    if (b.contains(c.selectionEnd()) || b.position() > c.selectionEnd()) break;
  }
  return formats;
}

void CRichTextView::ModifySelectionParaFormats(const std::function<void(rich::ParaFormat&)>& change) {
  QTextEdit* e = m_impl->editor;
  if (e == nullptr || m_impl->plainMode) return;
  QTextCursor c = e->textCursor();
  QTextDocument* d = e->document();
  QTextCursor edit(d);
  edit.beginEditBlock();
  for (QTextBlock b = d->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
    // Each paragraph keeps what the change leaves alone (its own bullet, tabs, indents).
    rich::ParaFormat f = FromQt(b);
    change(f);
    edit.setPosition(b.position());
    edit.setBlockFormat(ToQt(f));
    if (b.contains(c.selectionEnd()) || b.position() > c.selectionEnd()) break;
  }
  edit.endEditBlock();
  ApplyBullets(d);
}

void CRichTextView::SetWordWrap(int mode, int rulerWidthTwips) {
  m_wrap = mode;
  m_impl->rulerWidth = rulerWidthTwips;
  QTextEdit* e = m_impl->editor;
  if (e == nullptr) return;
  if (mode == WRAP_TO_WINDOW) {
    e->setLineWrapMode(QTextEdit::WidgetWidth);
  } else if (mode == WRAP_TO_RULER) {
    e->setLineWrapMode(QTextEdit::FixedPixelWidth);
    e->setLineWrapColumnOrWidth(std::max(1, rulerWidthTwips / kTwipsPerPixel));
  } else {
    e->setLineWrapMode(QTextEdit::NoWrap);
  }
}

void CRichTextView::SetAutoWordSelection(bool on) {
  m_impl->autoWord = on;
  if (m_impl->plain) m_impl->plain->SetAutoWordSelection(on);
}

bool CRichTextView::GetAutoWordSelection() const { return m_impl->autoWord; }

void CRichTextView::SetFormatOffsets(int left, int top) {
  m_impl->offsetLeft = left;
  m_impl->offsetTop = top;
  if (m_impl->editor) static_cast<RichEdit*>(m_impl->editor.data())->setViewportMargins(left, top, 0, 0);
  if (m_impl->plain) m_impl->plain->SetOffsets(left, top);
}

int CRichTextView::LayOutPages(int paperWidthTwips, int paperHeightTwips, const RECT& marginsTwips) {
  Impl& d = *m_impl;
  QTextEdit* e = d.editor;
  d.pages.reset();
  d.plainPages.clear();
  if (e == nullptr) return 1;
  auto pixels = [](int twips) { return twips / static_cast<double>(kTwipsPerPixel); };
  const double width = std::max(1.0, pixels(paperWidthTwips - marginsTwips.left - marginsTwips.right));
  const double height = std::max(1.0, pixels(paperHeightTwips - marginsTwips.top - marginsTwips.bottom));
  d.pageBody = QRectF(pixels(marginsTwips.left), pixels(marginsTwips.top), width, height);
  if (d.plainMode) {
    // A listing in the view's text format, one pass over the text whatever its size.
    d.plainFont = QFont(plat::gui::FaceFor(d.plainFormat.face.c_str(), 0));
    d.plainFont.setPointSizeF(d.plainFormat.halfPoints / 2.0);
    d.plainFont.setBold(d.plainFormat.bold);
    d.plainFont.setItalic(d.plainFormat.italic);
    QImage probe = plat::gui::MetricsProbe();  // metrics at 96 dots per inch, as the layout is
    const QFontMetricsF metrics(d.plainFont, &probe);
    d.lineHeight = std::max(1.0, metrics.lineSpacing());
    d.linesPerPage = std::max(1, static_cast<int>(height / d.lineHeight));
    d.lineWidth = width;
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b == 0 ? ' ' : b);
      const QString character = plat::gui::From1252(std::string_view(&byte, 1));
      d.advance[b] = character.isEmpty() ? 0 : metrics.horizontalAdvance(character);
    }
    const std::string empty;
    const std::string& text = d.plain ? d.plain->Text() : empty;
    d.plainPages.push_back({0, 0});
    int used = 0;
    std::string expanded;
    for (size_t at = 0; at <= text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const size_t lines = d.plain ? d.PrintedLines(at, end, &expanded).size() : 1;
      for (size_t line = 0; line < lines; ++line) {
        if (used == d.linesPerPage) {
          d.plainPages.push_back({at, line});
          used = 0;
        }
        ++used;
      }
      if (end == text.size()) break;
      at = end + 1;
      if (at == text.size()) break;  // the text's last paragraph end opens no further line
    }
    return static_cast<int>(d.plainPages.size());
  }
  d.pages.reset(e->document()->clone());
  d.pages->setDocumentMargin(0);
  QTextOption option = d.pages->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  d.pages->setDefaultTextOption(option);
  d.pages->setPageSize(QSizeF(width, height));
  return std::max(1, d.pages->pageCount());
}

void CRichTextView::DrawLaidOutPage(HDC dc, int page, int dotsPerInch, int offsetX, int offsetY) {
  Impl& d = *m_impl;
  if (page < 0 || dotsPerInch <= 0) return;
  if (d.pages == nullptr && static_cast<size_t>(page) >= d.plainPages.size()) return;
  // A printer's page takes the text as text; any other device context gets its pixels.
  QPainter* printer = plat::gui::PrinterPainterOf(dc);
  QImage* image = printer != nullptr ? nullptr : plat::gui::ImageOfDC(dc);
  if (printer == nullptr && (image == nullptr || image->isNull())) return;
  std::optional<QPainter> onImage;
  if (printer == nullptr) {
    onImage.emplace(image);
    onImage->setRenderHint(QPainter::TextAntialiasing, false);
  }
  QPainter& painter = printer != nullptr ? *printer : *onImage;
  painter.save();
  painter.translate(-offsetX, -offsetY);
  painter.scale(dotsPerInch / 96.0, dotsPerInch / 96.0);
  painter.translate(d.pageBody.topLeft());
  painter.setClipRect(QRectF(QPointF(0, 0), d.pageBody.size()));
  if (d.pages == nullptr) {
    painter.setPen(Qt::black);
    const std::string empty;
    const std::string& text = d.plain ? d.plain->Text() : empty;
    // Each line is laid out for 96 dots per inch, as it was measured, whatever the device's own
    // resolution: the scale above takes it to the device.
    QImage probe = plat::gui::MetricsProbe();
    size_t at = d.plainPages[static_cast<size_t>(page)].paragraph, line = d.plainPages[static_cast<size_t>(page)].line;
    std::string paragraph;
    for (int row = 0; row < d.linesPerPage && at <= text.size() && d.plain;) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::vector<std::pair<size_t, size_t>> lines = d.PrintedLines(at, end, &paragraph);
      for (; row < d.linesPerPage && line < lines.size(); ++line, ++row) {
        QTextLayout layout(d.plain->Decode(paragraph.substr(lines[line].first, lines[line].second - lines[line].first)), d.plainFont, &probe);
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        if (laid.isValid()) laid.setLineWidth(1e9);
        layout.endLayout();
        layout.draw(&painter, QPointF(0, row * d.lineHeight));
      }
      if (end >= text.size() || end + 1 == text.size()) break;
      at = end + 1;
      line = 0;
    }
    painter.restore();
    return;
  }
  painter.translate(0, -page * d.pageBody.height());
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, Qt::black);
  context.clip = QRectF(0, page * d.pageBody.height(), d.pageBody.width(), d.pageBody.height());
  d.pages->documentLayout()->draw(&painter, context);
  painter.restore();
}

std::vector<std::string> AvailableFontFaces() {
  plat::gui::EnsureApplication();
  std::vector<std::string> faces;
  for (const QString& family : QFontDatabase::families()) {
    // A face whose name the program's code page cannot hold cannot be named in a document.
    // A family that several foundries make comes as "Name [Foundry]": the face is the name.
    QString name = family;
    if (const qsizetype bracket = name.lastIndexOf(QStringLiteral(" [")); bracket > 0 && name.endsWith(QLatin1Char(']')))
      name.truncate(bracket);
    QByteArray bytes = name.toLatin1();
    if (bytes.isEmpty() || QString::fromLatin1(bytes) != name) continue;
    faces.push_back(bytes.toStdString());
  }
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  return faces;
}
