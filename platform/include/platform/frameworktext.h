// The framework's text editing classes: a text buffer that documents own and views share, and
// the editing view over it with line-by-line colouring asked of the program (a parser returning
// colour blocks and a state word, the cookie, carried from each line into the next).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/framework.h"

// Line-end styles of a buffer.
#define CRLF_STYLE_AUTOMATIC (-1)
#define CRLF_STYLE_DOS 0
#define CRLF_STYLE_UNIX 1
#define CRLF_STYLE_MAC 2

// Edit commands of the view beyond the framework's standard ones.
#define ID_EDIT_DELETE 37000
#define ID_EDIT_FIND_PREVIOUS 37126
// Status-bar indicators of the view: line end style, read-only, the caret's line and column, and
// overtype.
#define ID_EDIT_INDICATOR_CRLF 37900
#define ID_EDIT_INDICATOR_READ 37901
#define ID_EDIT_INDICATOR_COL 37902
#define ID_EDIT_INDICATOR_POSITION 37903
#define ID_INDICATOR_OVR 59140
// Bookmarks: ten numbered ones (set and go to), and any number of plain ones.
#define ID_EDIT_TOGGLE_BOOKMARK0 37200
#define ID_EDIT_GO_BOOKMARK0 37210
#define ID_EDIT_CLEAR_BOOKMARKS 37220
#define ID_EDIT_TOGGLE_BOOKMARK 37223
#define ID_EDIT_GOTO_NEXT_BOOKMARK 37224
#define ID_EDIT_GOTO_PREV_BOOKMARK 37225
#define ID_EDIT_CLEAR_ALL_BOOKMARKS 37226
// The find and replace dialogs come from the program's resources under these template names:
// edits 1152 (find what) and 1153 (replace with), check box 1040 (match case), radio buttons 1056
// and 1057 (up, down) in the find dialog; buttons IDOK (find next), 1054 (replace), 1055
// (replace all) and IDCANCEL.
#define FIND_DIALOG_TEMPLATE "ORV_FIND_DLG"
#define REPLACE_DIALOG_TEMPLATE "ORV_REPLACE_DLG"

struct TEXTBLOCK {
  int m_nCharPos;
  int m_nColorIndex;
};

class CTextView;

class CTextBuffer {
 public:
  CTextBuffer();
  virtual ~CTextBuffer();
  CTextBuffer(const CTextBuffer&) = delete;
  CTextBuffer& operator=(const CTextBuffer&) = delete;
  BOOL InitNew(int crlfStyle = CRLF_STYLE_DOS);
  // Loads the file (line ends found from the first one); FALSE with the reason in error.
  BOOL LoadFromFile(const char* path, int crlfStyle = CRLF_STYLE_AUTOMATIC, std::string* error = nullptr);
  // The same, but a big file shows at once: its first part is read now and the rest a piece at a
  // time between messages. Until the whole file is in, the text is read-only (a user's edit reads
  // the rest first), collects no undo and stays unmodified; whatever needs the whole text (saving,
  // GetText, finding, printing) reads the rest first. OnLoadingEnded tells when the rest is in.
  BOOL LoadFromFileInBackground(const char* path, int crlfStyle = CRLF_STYLE_AUTOMATIC, std::string* error = nullptr);
  BOOL IsLoading() const;
  // Reads what is still unread now; then the text is the whole file.
  void FinishLoading();
  // Reads on for about that many milliseconds (the background reading's steps).
  void ContinueLoading(long long budgetMs);
  // Called when background reading has ended: complete, or with the reason the rest could not be
  // read (then the text stays read-only and is never saved).
  virtual void OnLoadingEnded(const char* path, BOOL complete, const std::string& error);
  // Writes the text into a new file beside the target, then puts it in the target's place, so an
  // unfinished save never destroys the previous file; FALSE with the reason in error.
  BOOL SaveToFile(const char* path, int crlfStyle = CRLF_STYLE_AUTOMATIC, BOOL clearModified = TRUE,
                  std::string* error = nullptr);
  void FreeAll();
  BOOL IsModified() const;
  virtual void SetModified(BOOL modified = TRUE);
  int GetLineCount() const;
  std::string GetLineText(int line) const;  // without its line end
  // The characters of a line (without its line end) where the buffer keeps them, valid until the
  // text changes; length gets their count.
  const char* GetLineChars(int line, int* length) const;
  std::string GetText() const;              // the bytes as they would be saved
  void SetText(const std::string& text);    // replaces everything (an undoable edit)
  BOOL GetReadOnly() const { return m_readOnly; }
  void SetReadOnly(BOOL readOnly);
  int GetCRLFMode() const { return m_crlf; }
  // The file held a NUL byte: its text is kept exactly and line ends are not converted.
  bool IsBinary() const { return m_binary; }
  BOOL CanUndo() const;
  BOOL CanRedo() const;

  // Internal: the views attached to this buffer's text.
  void AttachView(CTextView* view);
  void DetachView(CTextView* view);
  struct Impl;
  Impl* impl() const { return m_impl.get(); }

 private:
  std::unique_ptr<Impl> m_impl;
  BOOL BeginLoading(const char* path, int crlfStyle, std::string* error);
  bool ReadPieces(long long budgetMs, std::string* error);
  void EndLoading(bool complete, bool notify, const std::string& why = std::string());
  BOOL EndLoadingNow(const std::string& why, std::string* error);
  void StopLoading();
  void SilenceChanges(bool silent);
  void ApplyReadOnly();
  BOOL m_readOnly = FALSE;
  int m_crlf = CRLF_STYLE_DOS;
  bool m_binary = false;
};

class CTextView : public CView {
 public:
  CTextView();
  ~CTextView() override;
  virtual CTextBuffer* LocateTextBuffer() = 0;
  // The colour blocks of one line and the cookie of the next; blocks may be null (cookie only).
  virtual DWORD ParseLine(DWORD cookie, int lineIndex, TEXTBLOCK* blocks, int& count);
  virtual COLORREF GetColor(int colorIndex);
  void SetFont(const LOGFONT& font);
  void GetFont(LOGFONT* font) const;
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint) override;
  BOOL Create(CWnd* parent, UINT id, CDocument* document) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Styles every line again (after the parser's rules or a flag it reads changed).
  void RecolorAll();
  // Caret and selection, in lines and characters.
  void SetCursorPos(int line, int column);
  void GetCursorPos(int* line, int* column) const;
  void SetSelection(int line1, int col1, int line2, int col2);
  // The texts given and taken here are the program's (UTF-8); the document holds them in
  // Windows-1252, the code page of its files.
  std::string GetSelectedText() const;
  // Whether the document can hold every character of the text.
  static bool CanHoldText(const std::string& text);
  // Types text at the caret as the keyboard would (replacing the selection); a character the
  // document cannot hold becomes '?' (ask CanHoldText first).
  void ReplaceSelection(const std::string& text);
  // The colour index the view gave character col of line (after colouring).
  int GetColorIndexAt(int line, int column);
  // Searches forward or backward from the caret; selects the hit. FALSE when none.
  BOOL FindText(const std::string& what, BOOL matchCase, BOOL forward = TRUE);
  HWND GetEditorWindow() const { return m_hWnd; }
  // Replaces every occurrence in the document; the count replaced.
  int ReplaceAll(const std::string& what, const std::string& with, BOOL matchCase);
  // The line of the numbered bookmark (0..9), -1 when it is not set.
  int GetBookmarkLine(int number) const;
  bool HasBookmark(int line) const;
  // Sets numbered bookmark `number` on a line (-1 removes it).
  void SetBookmark(int number, int line);
  void TogglePlainBookmark(int line);
  void JumpToPlainBookmark(bool forward);
  void ClearPlainBookmarks();
  // Printing: the text in the view's font scaled to the printer, long lines wrapped at the page's
  // width, inside margins (twips). LayOutPrintPages gives the count of pages of a paper of the
  // given size in dots; DrawPrintPage draws one with the paper's corner at (-offsetX, -offsetY).
  int LayOutPrintPages(int dotsPerInch, int paperWidth, int paperHeight);
  void DrawPrintPage(HDC dc, int page, int offsetX = 0, int offsetY = 0);
  // Asks for the printer (none asked with direct) and prints; false when nothing was printed.
  bool Print(bool direct);
  // The print preview window (m_hPreview while it is open) and its page turning.
  void PrintPreview();
  void TurnPreviewPage(int step);
  void PaintPreview(HWND hwnd, HDC dc);
  int GetPreviewPage() const { return m_previewPage; }
  RECT m_printMargins{1080, 1080, 1080, 1080};
  HWND m_hPreview = nullptr;
  struct Impl;
  Impl* impl() const { return m_impl.get(); }

 protected:
  std::unique_ptr<Impl> m_impl;
  void AddSearchCommands();
  void ApplyStyles();
  LOGFONT m_font{};
  struct PrintLayout {
    int dpi = 0;
    RECT body{};
    int charWidth = 1, lineHeight = 1, charsPerLine = 1, linesPerPage = 1;
    std::vector<std::pair<int, int>> pageStarts;  // line and character where each page starts
  };
  PrintLayout m_printLayout;
  SIZE m_previewPaper{11906, 16838};  // twips (A4)
  int m_previewPage = 0;
  int PreviewDpi(const RECT& client) const;
  std::string m_lastFind;
  BOOL m_lastMatchCase = FALSE;
};
