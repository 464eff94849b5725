// The editor's document: its text buffer, the font it starts its views with, loading and saving
// with the file's own line ends, and the job status written when a circuit closes.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "texteditor/editor.h"
#include "platform/wintext.h"

namespace ved {

void CSampleTextBuffer::SetModified(BOOL modified) {
  CTextBuffer::SetModified(modified);
  // The framework's save question follows the buffer.
  if (m_pOwnerDoc != nullptr) m_pOwnerDoc->SetModifiedFlag(modified);
}

void CSampleTextBuffer::OnLoadingEnded(const char* path, BOOL complete, const std::string& error) {
  if (m_pOwnerDoc != nullptr) m_pOwnerDoc->OnFileRead(path, complete, error);
}

CSampleDoc::CSampleDoc() : m_xTextBuffer(this), m_lf(EditorFont(gFontFace, gFontSize)) {
  AddCommand(32795, [this] {
    BOOL readOnly = !m_xTextBuffer.GetReadOnly();
    m_xTextBuffer.SetReadOnly(readOnly);
    if (readOnly) ShowEditorInfo("Document now read-only!");
  });
  AddUpdate(32795, [this](CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(m_xTextBuffer.GetReadOnly() ? 1 : 0);
  });
}

void CSampleDoc::DeleteContents() {
  CDocument::DeleteContents();
  m_xTextBuffer.FreeAll();
}

BOOL CSampleDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  m_xTextBuffer.InitNew(CRLF_STYLE_DOS);
  return TRUE;
}

BOOL CSampleDoc::OnOpenDocument(const char* path) {
  if (!CDocument::OnOpenDocument(path)) return FALSE;
  std::string why;
  // A big file shows its first lines at once; the rest is read behind them.
  if (!m_xTextBuffer.LoadFromFileInBackground(path, CRLF_STYLE_AUTOMATIC, &why)) {
    ShowEditorError(0, "Cannot open file:\n%s\n\n%s", path, why.c_str());
    return FALSE;
  }
  if (!m_xTextBuffer.IsLoading()) OnFileRead(path, TRUE, std::string());
  SetModifiedFlag(FALSE);
  RememberFile(path);
  return TRUE;
}

void CSampleDoc::RememberFile(const char* path) {
  char full[PATH_MAX];
  m_stampPath = ::realpath(path, full) != nullptr ? full : path;
  m_stamp = StampOfFile(path);
}

void CSampleDoc::OnFileRead(const char* path, BOOL complete, const std::string& error) {
  if (!complete) {
    // What was read stays on show, read-only; it is never saved over the file.
    ShowEditorError(0, "Cannot open file:\n%s\n\n%s", path, error.c_str());
    return;
  }
  if (m_xTextBuffer.IsBinary()) {
    // Every byte is kept as it was read; the text is only shown, never changed by mistake.
    m_xTextBuffer.SetReadOnly(TRUE);
    ShowEditorInfo("The file holds binary data and is opened read-only:\n%s", path);
  }
}

BOOL CSampleDoc::OnSaveDocument(const char* path) {
  // Another editor or program may have changed the file since it was read or saved here: its
  // work is not replaced unasked.
  char full[PATH_MAX];
  const std::string target = ::realpath(path, full) != nullptr ? full : path;
  if (target == m_stampPath && FileChangedSince(path, m_stamp) &&
      AskEditorQuestion(3,
                        "%s\n\nThis file has been changed by another program since it was opened or saved "
                        "here.\nDo you want to replace it with this text?",
                        path) != 1)
    return FALSE;
  std::string why;
  // A save that fails is reported and the document stays modified, so nothing is lost.
  if (!m_xTextBuffer.SaveToFile(path, CRLF_STYLE_AUTOMATIC, TRUE, &why)) {
    ShowEditorError(0, "Cannot save file:\n%s\n\n%s", path, why.c_str());
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  RememberFile(path);
  return TRUE;
}

void CSampleDoc::OnCloseDocument() {
  if (!gSuiteMode) {
    CDocument::OnCloseDocument();
    return;
  }
  std::string path = GetPathName();
  // The circuit's first line, in the file's Windows-1252, as the program's text (a setting), cut
  // between characters.
  std::string title = m_xTextBuffer.GetLineCount() > 0 ? plat::text::Utf8FromWindows1252(m_xTextBuffer.GetLineText(0)) : std::string();
  title.resize(plat::text::CutBetweenCharacters(title, 511));
  // The job is recorded once the frames are gone, so that no view of the closing document makes
  // itself the current circuit again on its way out.
  CDocument::OnCloseDocument();
  WriteJobStatus(path.c_str(), title.c_str());
}

}  // namespace ved
