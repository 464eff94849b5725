// The framework's rich-text view: a view whose client area is a rich-text editing control holding
// formatted paragraphs (platform/richtext.h), with the selection, find, scrolling, word-wrap and
// format operations that programs over it rely on. Character positions count one position for
// each character and one for each paragraph end.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/framework.h"
#include "platform/richtext.h"

// Word-wrap modes of the view.
#define WRAP_NONE 0
#define WRAP_TO_WINDOW 1
#define WRAP_TO_RULER 2

// The font faces the system offers for text, sorted, each once.
std::vector<std::string> AvailableFontFaces();

class CRichTextView : public CView {
 public:
  CRichTextView();
  ~CRichTextView() override;
  BOOL Create(CWnd* parent, UINT id, CDocument* document) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Contents. SetRichText replaces everything; the plain-text calls stream a text in pieces (each
  // "\r\n", "\r" or "\n" ends a paragraph), every piece in the view's text format.
  void SetRichText(const plat::rich::Document& doc);
  plat::rich::Document GetRichText() const;
  // The characters [start, end) (end -1: to the end) with their formats; an object is in it only
  // when the range holds all of its placeholder.
  plat::rich::Document GetRichText(long start, long end) const;
  void ClearContents();
  // expectedBytes: the size of the whole text when known, so that it is held in one block.
  void BeginPlainText(const plat::rich::CharFormat& format, size_t expectedBytes = 0);
  // After BeginPlainText: the text is held in Windows-1252 even where it begins as UTF-8 (a text
  // that is converted from and to another code page).
  void KeepPlainTextInCodePage();
  void AppendPlainText(const char* bytes, size_t count);
  void EndPlainText();
  // Shows the plain text streamed so far; later pieces are shown as they are appended, until
  // EndPlainText (which then keeps the selection and the edits made meanwhile).
  void ShowPlainTextSoFar();
  // The text with paragraph ends written as eol.
  std::string GetPlainText(const char* eol = "\r\n") const;
  // The same in UTF-8 whatever the text is held in (a byte of a UTF-8 text that is no part of a
  // character stays as it is), for a file written in another code page.
  std::string GetPlainTextUtf8(const char* eol = "\r\n") const;
  // The line end of the plain text streamed in since BeginPlainText: the kind most of its line
  // ends are ("\r\n" where it has none), and whether they are of more than one kind.
  const char* PlainTextLineEnd() const;
  bool PlainTextHasMixedLineEnds() const;
  long GetTextLength() const;

  // Selection, editing and search.
  void GetSel(long* start, long* end) const;
  void SetSel(long start, long end);
  std::string GetSelText() const;
  // The same in UTF-8, with every character of any script.
  std::string GetSelTextUtf8() const;
  void ReplaceSel(const std::string& text);
  // Searches forward for what in [from, to) (to -1: the end); the position of the hit or -1, and
  // where the hit ends in *end when given (a character may take several positions).
  long FindText(const std::string& what, long from, long to, bool matchCase, bool wholeWord, long* end = nullptr) const;
  BOOL GetModify() const;
  void SetModify(BOOL modified);
  void EmptyUndoBuffer();

  // Lines and scrolling: lines as laid out (a wrapped paragraph has several).
  int GetLineCount() const;
  int GetFirstVisibleLine() const;
  void LineScroll(int lines);

  // Formats: the view's default character format (new text and, with applyToAll, all text), and
  // those of the selection.
  void SetDefaultCharFormat(const plat::rich::CharFormat& format, bool applyToAll);
  plat::rich::CharFormat GetSelectionCharFormat() const;
  void SetSelectionCharFormat(const plat::rich::CharFormat& format);
  // A change made to the format of each run of the selection (what it does not touch stays each
  // run's own); without a selection, to the format typing at the caret takes.
  void ModifySelectionCharFormats(const std::function<void(plat::rich::CharFormat&)>& change);
  plat::rich::ParaFormat GetSelectionParaFormat() const;
  void SetSelectionParaFormat(const plat::rich::ParaFormat& format);
  // The formats of every paragraph the selection touches, and a change made to each of them
  // (what the change does not touch stays each paragraph's own).
  std::vector<plat::rich::ParaFormat> GetSelectionParaFormats() const;
  void ModifySelectionParaFormats(const std::function<void(plat::rich::ParaFormat&)>& change);

  // Word wrap (WRAP_*); wrap to the ruler uses the line width in twips.
  void SetWordWrap(int mode, int rulerWidthTwips = 8640);
  int GetWordWrap() const { return m_wrap; }
  void SetAutoWordSelection(bool on);
  bool GetAutoWordSelection() const;
  // The text's distance from the client edges (pixels): left and top.
  void SetFormatOffsets(int left, int top);

  // Printing and its preview: lays the text out on pages of the paper's size (twips) inside the
  // margins (twips from the paper's edges); the count of pages, at least 1.
  int LayOutPages(int paperWidthTwips, int paperHeightTwips, const RECT& marginsTwips);
  // Draws page (0-based) of that layout on dc at dotsPerInch, with the paper's top left corner at
  // (-offsetX, -offsetY) of the device context (a printer's surface starts inside the paper).
  void DrawLaidOutPage(HDC dc, int page, int dotsPerInch, int offsetX = 0, int offsetY = 0);

  // Lays the characters [start, end) out as the view shows them in a column as wide as rect
  // (twips), from its top: the bottom of rect moves up to the end of the text (it never moves
  // down). With draw, the text is drawn on dc (at its resolution, rect's top left corner at the
  // device point that many twips from its origin). The count of characters laid out; 0 leaves
  // rect as it was.
  long FormatRange(HDC dc, long start, long end, RECT* rect, bool draw) const;
  // Whether the view shows a horizontal scroll bar now.
  bool HasHorizontalScrollBar() const;
  // The formats a copy (or a drag) of the selection offers; empty: the text as the editor offers
  // it.
  virtual std::vector<ClipboardData> GetClipboardData() { return {}; }
  // The forms the clipboard's content can be pasted in, in the order they are offered (plain text
  // only while the view shows plain text), and the paste of one of them in place of the
  // selection: rich text with its formats, plain text in the format at the caret, a picture as an
  // object that shows it (kept as a PNG picture and written with the document). FALSE, changing
  // nothing, when the clipboard holds no such form now.
  enum PasteForm { kPasteRichText, kPastePlainText, kPastePicture };
  std::vector<PasteForm> PasteForms() const;
  BOOL PasteAs(PasteForm form);

  // Called after each change of the text by the user or by the calls above.
  virtual void OnTextChanged() {}
  // Called after the selection or the caret of the rich text moved (by the user or by a call).
  virtual void OnSelectionChanged() {}
  // Called when a key (Ctrl+End) is about to move the caret to the end of the text: a view whose
  // text is still coming in completes it first.
  virtual void OnBeforeMoveToEnd() {}

  struct Impl;

 protected:
  std::unique_ptr<Impl> m_impl;
  int m_wrap = WRAP_NONE;
};
