// The browser's document: opening with type detection and the jump to the first error line,
// saving by type with the format questions, the messages of file failures and the type switch.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "outputbrowser/browser.h"
#include "outputbrowser/dialogs.h"
#include "platform/officeconvert.h"
#include "platform/process.h"
#include "platform/richtext.h"
#include "platform/scratch.h"

namespace lsd {

namespace {

constexpr size_t kReadPiece = 1 << 20;
constexpr unsigned long long kMaxRichTextBytes = 256ull << 20;  // a rich-text file is parsed whole

CMainFrame* FrameOf(const CDocument* doc) {
  for (CView* view : doc->GetViews())
    if (auto* frame = dynamic_cast<CMainFrame*>(view->GetParentFrame())) return frame;
  return dynamic_cast<CMainFrame*>(TheMainWindow());
}

// A conversion that takes longer than this is stopped: the converter hangs or the file is more than
// it can take. (A first start with a new profile alone takes LibreOffice many seconds.)
constexpr int kConversionTimeLimitMs = 300000;

// The types read through the converter, and of them those it also writes.
bool IsWord(int type) { return type == DOCTYPE_WORD6 || type == DOCTYPE_WORD6_EXTERNAL; }
bool ReadThroughConverter(int type) { return IsWord(type) || type == DOCTYPE_WRITE; }

// The file object for a type: the MS-DOS code page for type 6, plain progress otherwise.
std::unique_ptr<CProgressFile> FileFor(int type, CFrameWnd* frame) {
  if (type == DOCTYPE_OEMTEXT) return std::make_unique<COemTextFile>(frame);
  return std::make_unique<CProgressFile>(frame);
}

}  // namespace

CBrowserDoc::CBrowserDoc() {
  AddUpdate(ID_FILE_SAVE, [](CCmdUI* ui) { ui->Enable(TRUE); });
  AddCommand(ID_FILE_SAVE_AS, [this] { DoSave(nullptr, TRUE); });
  AddCommand(32815, [this] { DoSave(nullptr, FALSE); });  // Save Copy As
  AddCommand(32776, [this] { OnOptions(); });
  AddCommand(57612, [this] { Send(); });
}

namespace {

constexpr char kSendPrefix[] = "orvantis-send-";

// The folders of the copies sent by this browser, each held open and locked so that a later
// browser does not take it for one left by a browser that died; the mail program may read the copy
// while this browser runs, and the folders go when it ends.
struct SentCopy {
  std::string folder;
  int handle;
};
std::vector<SentCopy>& SentCopies() {
  static std::vector<SentCopy> copies;
  return copies;
}

void RemoveSentCopy(const SentCopy& copy) {
  if (copy.handle >= 0) ::close(copy.handle);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(copy.folder, ignored))
    if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) std::filesystem::remove(entry.path(), ignored);
  ::rmdir(copy.folder.c_str());
}

}  // namespace

void RemoveSentCopies() {
  for (const SentCopy& copy : SentCopies()) RemoveSentCopy(copy);
  SentCopies().clear();
}

void CBrowserDoc::Send() {
  // The document goes as an attachment of a new message of the desktop's mail program: a copy in
  // its own type is written into a folder of the user's own, named by the title (with the type's
  // extension when the title has none); the document itself stays as it is.
  FinishLoading();
  std::string name = GetTitle();
  if (name.find('.') == std::string::npos) name += RowExtension(FindDocTypeRow(m_docType));
  for (char& c : name)
    if (c == '/') c = '_';
  const char* tmp = std::getenv("TMPDIR");
  const std::string root = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  // Folders that browsers which are gone left behind.
  plat::scratch::SweepDead(root.c_str(), kSendPrefix, "");
  std::string pattern = root + "/" + kSendPrefix + "XXXXXX";
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back('\0');
  if (::mkdtemp(folder.data()) == nullptr) {
    AppMessageBox("The document could not be prepared for sending.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const SentCopy copy{folder.data(), ::open(folder.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  plat::scratch::Hold(copy.handle);
  const std::string path = copy.folder + "/" + name;
  const BOOL wasModified = IsModified();
  const BOOL written = OnSaveDocument(path.c_str());
  CDocument::SetModifiedFlag(wasModified);
  if (CBrowserView* view = GetView()) view->SetModify(wasModified);
  if (!written) {
    RemoveSentCopy(copy);
    return;
  }
  const std::string command = "xdg-email --attach " + plat::QuoteArgument(path);
  if (WinExec(command.c_str(), SW_SHOWNORMAL) < 32) {
    RemoveSentCopy(copy);
    AppMessageBox("The document could not be handed to the mail program (xdg-email).", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  SentCopies().push_back(copy);
}

CBrowserView* CBrowserDoc::GetView() const {
  return m_viewList.empty() ? nullptr : dynamic_cast<CBrowserView*>(m_viewList.front());
}

BOOL CBrowserDoc::IsModified() {
  CBrowserView* view = GetView();
  return m_bModified || (view != nullptr && view->GetModify());
}

void CBrowserDoc::SetModifiedFlag(BOOL modified) {
  CDocument::SetModifiedFlag(modified);
  if (CBrowserView* view = GetView()) view->SetModify(modified);
}

int CBrowserDoc::SettingsTypeOf(int type) const {
  if (type == DOCTYPE_OEMTEXT) return DOCTYPE_TEXT;
  if (type == DOCTYPE_EMBEDDED) return DOCTYPE_RTF;  // never active in place here
  return type;
}

void CBrowserDoc::ChangeType(int type, bool quiet) {
  if (type == m_docType) return;
  m_richText = type != DOCTYPE_TEXT && type != DOCTYPE_OEMTEXT;
  if (quiet) {
    m_docType = type;
    return;
  }
  StoreTypeLayout(m_docType);
  m_docType = type;
  ApplyTypeLayout(type);
}

void CBrowserDoc::StoreTypeLayout(int type) {
  CBrowserView* view = GetView();
  if (type == -1 || view == nullptr) return;
  const int settingsType = SettingsTypeOf(type);
  BrowserApp()->SettingsForType(settingsType).wordWrap = view->GetWordWrap();
  // The frame keeps which of its bars show.
  if (CMainFrame* frame = FrameOf(this)) frame->SendMessage(WM_USER, 0, settingsType);
}

void CBrowserDoc::ApplyTypeLayout(int type) {
  CBrowserView* view = GetView();
  if (type == -1 || view == nullptr) return;
  const int settingsType = SettingsTypeOf(type);
  // The frame shows the type's bars and icon; a text document has no format bar and no ruler.
  if (CMainFrame* frame = FrameOf(this)) frame->SendMessage(WM_USER, 1, settingsType);
  const DocTypeSettings& settings = BrowserApp()->SettingsForType(settingsType);
  if (settings.wordWrap != view->GetWordWrap()) {
    CMainFrame* frame = FrameOf(this);
    if (frame) frame->SetMessageText(LoadText(115).c_str());
    const RECT& m = view->m_margins;
    view->SetWordWrap(settings.wordWrap, kRulerPageTwips - m.left - m.right);
    if (frame) frame->SetMessageText(LoadText(IDS_IDLE_MESSAGE).c_str());
  }
}

BOOL CBrowserDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  int type = BrowserApp()->m_newDocType;
  if (CBrowserView* view = GetView()) {
    bool text = type == DOCTYPE_TEXT || type == DOCTYPE_OEMTEXT;
    view->ClearContents();
    view->ApplyDefaultFormat(text);
    if (text) {
      view->BeginPlainText(view->m_textFormat);
      view->EndPlainText();
    }
  }
  ChangeType(type, false);
  m_droppedParts = 0;
  m_page = plat::rich::PageSetup();
  m_binaryText = false;
  m_diskStamp = FileStamp();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CBrowserDoc::OnOpenDocument(const char* path) {
  StopLoading();
  CBrowserApp* app = BrowserApp();
  FileError error;
  int incoming = app->m_forceText ? DOCTYPE_TEXT : DetectDocumentType(path, &error);
  if (incoming == -1) {
    ReportSaveLoadException(path, error, false, 61697);
    return FALSE;
  }
  if (incoming == DOCTYPE_TEXT && app->m_forceOem) incoming = DOCTYPE_OEMTEXT;
  InitDocTypeTable();
  int row = FindDocTypeRow(incoming);
  if (row < 0 || !gDocTypeTable[row].canRead) {
    // An executable has no row of its own: its name comes from the string that names the type.
    std::string name = row >= 0 ? gDocTypeTable[row].NamePart(0) : LoadText(135).substr(0, LoadText(135).find('\n'));
    AppMessageBox(LoadTextWith(179, {name}).c_str(), MB_OK | MB_ICONINFORMATION);
    return FALSE;
  }
  m_incomingType = incoming;
  m_conversionReported = false;
  // Taken before the read, so that a change made while it reads is found too.
  const FileStamp stamp = StampOfFile(path);
  if (!ReadInto(path, &error)) {
    if (!m_conversionReported) ReportSaveLoadException(path, error, false, 61697);
    return FALSE;
  }
  if (m_binaryText) {
    const std::string text = std::string("The file ") + path +
                             " is not a text file: it holds binary data (a word processor's document, a picture or a "
                             "program, perhaps).\n\nIt is shown as text, but it will not be saved as text, which would "
                             "damage it.";
    AppMessageBox(text.c_str(), MB_OK | MB_ICONINFORMATION);
  }
  m_diskStamp = stamp;
  CDocument::SetModifiedFlag(FALSE);
  if (app->m_selectFirstError) {
    if (CBrowserView* view = GetView()) view->SelectFirstError();
    app->m_selectFirstError = false;
  }
  // The keyboard goes to the text just opened (Page Down, Shift+Home work at once).
  if (CBrowserView* view = GetView()) view->SetFocus();
  return TRUE;
}

BOOL CBrowserDoc::ReadInto(const char* path, FileError* error) {
  CBrowserView* view = GetView();
  if (view == nullptr) return FALSE;
  std::unique_ptr<CProgressFile> file = FileFor(m_incomingType, FrameOf(this));
  if (!file->Open(path, false, error)) return FALSE;
  file->m_lengthForProgress = file->Length();
  bool text = m_incomingType == DOCTYPE_TEXT || m_incomingType == DOCTYPE_OEMTEXT;
  m_binaryText = false;
  if (!text) {
    // Rich text is parsed whole before the view changes, so a damaged file leaves it as it was.
    if (file->Length() > kMaxRichTextBytes) {
      error->cause = FileError::invalidFile;
      return FALSE;
    }
    std::string bytes(static_cast<size_t>(file->Length()), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      size_t n = file->Read(&bytes[got], std::min(kReadPiece, bytes.size() - got));
      if (n == 0) break;
      got += n;
    }
    bytes.resize(got);
    if (file->Failed()) {
      *error = file->LastError();
      return FALSE;
    }
    if (ReadThroughConverter(m_incomingType)) {
      std::string rtf;
      if (!Convert(bytes, m_incomingType == DOCTYPE_WRITE ? "document.wri" : "document.doc", "rtf", ".rtf", &rtf, error))
        return FALSE;
      bytes.swap(rtf);
    }
    plat::rich::Document doc;
    if (plat::rich::Read(bytes, &doc) != plat::rich::ReadStatus::kOk) {
      error->cause = FileError::invalidFile;
      return FALSE;
    }
    ChangeType(m_incomingType, false);
    view->ClearContents();
    view->ApplyDefaultFormat(false);
    view->SetRichText(doc);
    m_droppedParts = doc.dropped;
    m_page = doc.page;
  } else {
    m_droppedParts = 0;
    m_page = plat::rich::PageSetup();
    ChangeType(m_incomingType, false);
    view->ClearContents();
    view->ApplyDefaultFormat(true);
    // (MS-DOS text comes through its code page as UTF-8.)
    view->BeginPlainText(view->m_textFormat, static_cast<size_t>(file->Length()));
    // The first piece is shown at once; a longer text is read on behind it while the user reads.
    std::vector<char> piece(kReadPiece);
    size_t n = file->Read(piece.data(), piece.size());
    NoteBinary(piece.data(), n);
    if (n > 0) view->AppendPlainText(piece.data(), n);
    if (n == piece.size() && !file->Failed()) {
      view->ShowPlainTextSoFar();
      view->SetSel(0, 0);
      view->EmptyUndoBuffer();
      view->SetModify(FALSE);
      m_loading = std::move(file);
      m_loadingPath = path;
      view->StartBackgroundLoading();
      return TRUE;
    }
    view->EndPlainText();
    if (file->Failed()) {
      *error = file->LastError();
      return FALSE;
    }
  }
  view->SetSel(0, 0);
  view->EmptyUndoBuffer();
  view->SetModify(FALSE);
  return TRUE;
}

bool CBrowserDoc::ContinueLoading(size_t budget) {
  if (!m_loading) return false;
  CBrowserView* view = GetView();
  std::vector<char> piece(kReadPiece);
  size_t done = 0;
  size_t n = 0;
  while (done < budget && (n = m_loading->Read(piece.data(), piece.size())) > 0) {
    NoteBinary(piece.data(), n);
    if (view != nullptr) view->AppendPlainText(piece.data(), n);
    done += n;
  }
  if (n > 0 || (done >= budget && !m_loading->Failed())) return true;
  // The end of the file (or a read that failed): the text is complete as far as it could be read.
  std::unique_ptr<CProgressFile> file = std::move(m_loading);
  if (view != nullptr) {
    view->StopBackgroundLoading();
    view->EndPlainText();
  }
  if (file->Failed()) ReportSaveLoadException(m_loadingPath.c_str(), file->LastError(), false, 61697);
  return false;
}

void CBrowserDoc::FinishLoading() {
  while (ContinueLoading(static_cast<size_t>(-1))) {
  }
}

void CBrowserDoc::StopLoading() {
  if (!m_loading) return;
  m_loading.reset();
  if (CBrowserView* view = GetView()) view->StopBackgroundLoading();
}

bool CBrowserDoc::RefusesBinaryWrite(const std::string& path) {
  if (!m_binaryText) return false;
  std::error_code failed;
  const bool ownFile = !GetPathName().empty() && std::filesystem::equivalent(path, GetPathName(), failed);
  if (m_richText && !ownFile) return false;
  const std::string text = "The document was read from a file that is not text (" + GetPathName() +
                           "): written as text, or over that file, it would be damaged.\n\nIt is not saved.";
  AppMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
  return true;
}

void CBrowserDoc::NoteBinary(const char* bytes, size_t count) {
  if (!m_binaryText && count > 0 && std::memchr(bytes, '\0', count) != nullptr) m_binaryText = true;
}

BOOL CBrowserDoc::OnSaveDocument(const char* path) {
  CBrowserView* view = GetView();
  if (view == nullptr) return FALSE;
  // What is saved is the whole file, never the part read so far.
  FinishLoading();
  if (RefusesBinaryWrite(path)) return FALSE;
  // MS-DOS text is written from UTF-8 into its code page, which holds few characters: those it
  // lacks are named before they are lost.
  std::string oemText;
  if (m_docType == DOCTYPE_OEMTEXT) {
    oemText = view->GetPlainTextUtf8(view->PlainTextLineEnd());
    if (!AgreesToLoseCharacters(OemLacking(oemText))) return FALSE;
  }
  std::unique_ptr<CProgressFile> file = FileFor(m_docType, FrameOf(this));
  FileError error;
  m_conversionReported = false;
  bool ok = file->Open(path, true, &error) != FALSE;
  if (ok) {
    std::string bytes;
    if (m_docType == DOCTYPE_OEMTEXT) {
      bytes.swap(oemText);
    } else if (m_richText) {
      plat::rich::Document doc = view->GetRichText();
      doc.page = m_page;  // the paper and margins the file gave are written back
      bytes = plat::rich::Write(doc);
    } else {
      bytes = view->GetPlainText(view->PlainTextLineEnd());  // a text keeps the line ends it was read with
    }
    // A Word document is written by the converter from the rich text; the file is replaced only
    // when the conversion has succeeded.
    if (IsWord(m_docType)) {
      std::string word;
      ok = Convert(bytes, "document.rtf", "doc:MS Word 97", ".doc", &word, &error);
      bytes.swap(word);
    }
    ok = ok && file->Write(bytes.data(), bytes.size()) && file->Commit(&error);
    if (!ok && error.cause == FileError::none) error = file->LastError();
  }
  if (!ok) {
    if (!m_conversionReported) ReportSaveLoadException(path, error, true, 61698);
    return FALSE;
  }
  CDocument::SetModifiedFlag(FALSE);
  view->SetModify(FALSE);
  return TRUE;
}

BOOL CBrowserDoc::DoSave(const char* path, BOOL replace) {
  CBrowserApp* app = BrowserApp();
  int previous = m_docType;
  BOOL wasModified = IsModified();
  InitDocTypeTable();
  std::string target = path ? path : "";
  bool prompt = target.empty();
  if (!prompt) {
    int row = FindDocTypeRow(m_docType);
    if (m_docType == DOCTYPE_WORD6_EXTERNAL) {
      // A document that Word 6 itself wrote: keep it a Word file (Save), choose another name or
      // type (Save As), or Cancel.
      switch (ShowChoiceDialog(126, 57344, 127, MB_ICONQUESTION, 1, 2, nullptr, TheMainWindow())) {
        case 0:
          ChangeType(DOCTYPE_WORD6, true);
          // Without a Word writer on this system the file is never written in another format
          // under its Word name: the name and type are asked for instead.
          row = FindDocTypeRow(m_docType);
          prompt = row < 0 || !gDocTypeTable[row].canWrite;
          break;
        case 1: prompt = true; break;
        default: return FALSE;
      }
    } else if (row < 0 || !gDocTypeTable[row].canWrite) {
      if (AppMessageBox(LoadText(106).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
      prompt = true;
    }
  }
  if (prompt) {
    char name[260];
    std::snprintf(name, sizeof name, "%s", GetPathName().c_str());
    if (replace && name[0] == '\0') {
      std::string title = GetTitle();
      size_t cut = title.find_first_of(" #%;/\\");
      if (cut != std::string::npos) title.resize(cut);
      std::snprintf(name, sizeof name, "%s%s", title.c_str(), RowExtension(FindDocTypeRow(m_docType)).c_str());
    }
    int type = m_docType;
    if (!app->AskFileName(name, replace ? 61441 : 61444, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, &type)) {
      ChangeType(previous, true);
      return FALSE;
    }
    ChangeType(type, true);
    target = name;
  }
  FinishLoading();  // all of the text, as it is written
  if (RefusesBinaryWrite(target) || !AgreesToDropParts(m_docType) || !AgreesToUnifyLineEnds(m_docType) ||
      !AgreesToReplaceChangedFile(target)) {
    ChangeType(previous, true);
    return FALSE;
  }
  if (!OnSaveDocument(target.c_str())) {
    // The previous file is untouched (the new one is written beside it first): nothing to remove.
    ChangeType(previous, true);
    return FALSE;
  }
  if (replace) {
    m_droppedParts = 0;  // the document's file is now the one written without them
    m_diskStamp = StampOfFile(target.c_str());
    int chosen = m_docType;
    ChangeType(previous, true);
    ChangeType(chosen, false);
    SetPathName(target.c_str());
  } else {
    ChangeType(previous, true);
    SetModifiedFlag(wasModified);
  }
  return TRUE;
}

bool CBrowserDoc::ReadAgainIfChanged() {
  const std::string path = GetPathName();
  if (path.empty() || !FileChangedSince(path.c_str(), m_diskStamp)) return true;
  if (IsModified()) {
    const std::string text = "The file " + path +
                             " has been changed by another program or window since it was opened here.\n\n"
                             "Read it again? The changes made to it here will be lost.";
    if (AppMessageBox(text.c_str(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) return true;
  }
  return OnOpenDocument(path.c_str()) != FALSE;
}

bool CBrowserDoc::AgreesToReplaceChangedFile(const std::string& path) {
  // Only the file this document was read from or saved to: another one is the file dialog's to ask about.
  if (!m_diskStamp.valid || GetPathName().empty()) return true;
  std::error_code failed;
  if (!std::filesystem::equivalent(path, GetPathName(), failed)) return true;
  if (!FileChangedSince(path.c_str(), m_diskStamp)) return true;
  const std::string text = "The file " + path +
                           " has been changed by another program or window since it was opened here.\n\n"
                           "Replace it with this document? What was changed there will be lost.";
  return AppMessageBox(text.c_str(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

bool CBrowserDoc::AgreesToUnifyLineEnds(int type) {
  CBrowserView* view = GetView();
  if ((type != DOCTYPE_TEXT && type != DOCTYPE_OEMTEXT) || view == nullptr) return true;
  FinishLoading();  // the kinds of the whole text
  if (!view->PlainTextHasMixedLineEnds()) return true;
  const std::string eol = view->PlainTextLineEnd();
  const char* kind = eol == "\n" ? "LF (as on Linux)" : eol == "\r" ? "CR (as on old Macintosh systems)" : "CR LF (as on Windows)";
  const std::string text = std::string("The line ends of this text are of several kinds. The file saved will have them all as ") +
                           kind + ", the kind most of them are.\n\nSave anyway?";
  return AppMessageBox(text.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool CBrowserDoc::AgreesToLoseCharacters(const OemLoss& loss) {
  if (loss.count == 0) return true;
  // Named by themselves and by number (a character the font has no picture for still says which).
  std::string names;
  constexpr size_t kNamed = 12;
  for (size_t i = 0; i < loss.characters.size() && i < kNamed; ++i) {
    const std::string& c = loss.characters[i];
    char32_t code = static_cast<unsigned char>(c[0]) & (c.size() == 1 ? 0x7F : 0x3F >> (c.size() - 1));
    for (size_t k = 1; k < c.size(); ++k) code = code << 6 | (static_cast<unsigned char>(c[k]) & 0x3F);
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
    if (i > 0) names += i + 1 == std::min(loss.characters.size(), kNamed) && loss.characters.size() <= kNamed ? " and " : ", ";
    names += (code < 0x20 || (code >= 0x7F && code < 0xA0) ? std::string() : c + " ") + "(" + number + ")";
  }
  if (loss.characters.size() > kNamed) names += " and " + std::to_string(loss.characters.size() - kNamed) + " more";
  const bool one = loss.count == 1;
  const std::string text = "The text holds " + std::to_string(loss.count) + (one ? " character" : " characters") +
                           " that an MS-DOS text file cannot hold (it is written in code page 437): " + names + ". " +
                           (one ? "It" : "Each") + " would be written as '?'.\n\nSave anyway?";
  return AppMessageBox(text.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool CBrowserDoc::AgreesToDropParts(int type) {
  // Written as text, a document keeps nothing but its text, which the type's choice says.
  if (m_droppedParts == 0 || type == DOCTYPE_TEXT || type == DOCTYPE_OEMTEXT) return true;
  static const struct { unsigned part; const char* name; } kParts[] = {
      {plat::rich::kHeadersFooters, "headers and footers"},
      {plat::rich::kFootnotes, "footnotes"},
      {plat::rich::kComments, "comments"},
      {plat::rich::kFields, "fields (links, page numbers and the like; their text stays)"},
      {plat::rich::kTables, "tables (their text stays)"},
      {plat::rich::kIndexEntries, "index and contents entries"},
      {plat::rich::kHighlight, "highlighting and shading (the text stays)"},
      {plat::rich::kPageBreaks, "page breaks (the text runs on)"},
      {plat::rich::kSpacing, "space between paragraphs and line spacing"},
  };
  std::string list;
  for (const auto& p : kParts)
    if (m_droppedParts & p.part) list += std::string("\n    - ") + p.name;
  const std::string text = "This document has parts that Orvantis File Browser cannot keep:" + list +
                           "\n\nThe file saved will be without them. Save anyway?";
  return AppMessageBox(text.c_str(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

bool CBrowserDoc::Convert(const std::string& input, const char* inputName, const char* format,
                          const char* outputExtension, std::string* output, FileError* error) {
  CMainFrame* frame = FrameOf(this);
  int shownSeconds = -1;
  // Between looks at the converter: the time so far in the status bar, and Escape taken from the
  // keys typed meanwhile (the others go back in the order they came, for after the conversion).
  auto waiting = [&](int elapsedMs) {
    if (frame != nullptr && elapsedMs / 1000 != shownSeconds) {
      shownSeconds = elapsedMs / 1000;
      char text[160];
      std::snprintf(text, sizeof text, "Converting the document (%d s)... press Esc to cancel", shownSeconds);
      frame->SetMessageText(text);
      ::UpdateWindow(frame->m_hWnd);
    }
    MSG msg;
    std::vector<MSG> others;
    bool escape = false;
    while (PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
      if (msg.wParam == VK_ESCAPE) escape = true;
      else others.push_back(msg);
    }
    for (const MSG& m : others) PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
    return !escape;
  };
  const plat::OfficeResult result =
      plat::ConvertWithOffice(input, inputName, format, outputExtension, kConversionTimeLimitMs, waiting, output);
  if (frame != nullptr) frame->SetMessageText(LoadText(IDS_IDLE_MESSAGE).c_str());
  switch (result) {
    case plat::OfficeResult::kDone: return true;
    case plat::OfficeResult::kCancelled: m_conversionReported = true; return false;
    case plat::OfficeResult::kTimedOut:
      AppMessageBox("The document converter did not finish in time and was stopped.", MB_OK | MB_ICONEXCLAMATION);
      m_conversionReported = true;  // said already
      return false;
    default:
      error->cause = FileError::invalidFile;
      return false;
  }
}

void CBrowserDoc::OnCloseDocument() {
  StopLoading();
  StoreTypeLayout(m_docType);
  CDocument::OnCloseDocument();
}

void CBrowserDoc::ReportSaveLoadException(const char* path, const FileError& error, bool saving, UINT defaultId) {
  UINT id = defaultId;
  switch (error.cause) {
    case FileError::fileNotFound:
    case FileError::badPath: id = 61729; break;
    case FileError::tooManyOpenFiles: id = 180; break;
    case FileError::accessDenied:
      id = error.osError == 30 /* EROFS: the disk is write-protected */ ? 192 : saving ? 61732 : 61731;
      break;
    case FileError::directoryFull: id = 181; break;
    case FileError::sharingViolation: id = 182; break;
    case FileError::diskFull: id = 61730; break;
    case FileError::generic:
    case FileError::invalidFile:
    case FileError::badSeek:
    case FileError::hardIO:
    case FileError::lockViolation: id = saving ? 61734 : 61733; break;
    default: break;
  }
  // A message that names no cause gets the system's own reason ("File too large" under a
  // file-size limit, "Is a directory"): the user learns what to change.
  std::string text = LoadTextWith(id, {path ? path : ""});
  const bool namesNoCause = id == defaultId || id == 61733 || id == 61734;
  if (namesNoCause && error.osError > 0) text += std::string("\n\n") + std::strerror(error.osError) + ".";
  AppMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace lsd
