// The framework's text buffer and editing view over QScintilla. The buffer holds one Scintilla
// document in single-byte mode (the bytes of the file, Windows-1252 text: the program's UTF-8 text
// is converted at the view's edges); every view of it shows
// that document, so edits, undo and the modified state are shared. Colouring asks the view's
// parser line by line and keeps each line's cookie as Scintilla's line state. The document keeps
// no style byte per text byte (for a big file that doubled the memory): the lines on screen are
// coloured with an indicator whose value is the colour.
#include "platform/frameworktext.h"
#include "framework/lineends.h"
#include "platform/files.h"

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessibleWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "gui/gui_internal.h"
#include "platform/wintext.h"
#include "system/pathutil.h"
#include "platform/winexport.h"

using plat::gui::FromQ;
using plat::gui::ToQ;

namespace {

long Sci(QsciScintilla* e, unsigned int msg, unsigned long w = 0, long l = 0) { return e->SendScintilla(msg, w, l); }

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The editing component's own accessible object turns every position it reports into a count
// of the characters before it, counted one by one from the top of the text, and it reports the
// cursor and each change as they happen: once anything has asked for it, every key in a big file
// walks the whole text several times. The editors get a plain editable-text object instead.
// (Factories installed later are asked first, so this one goes in after the component's own,
// which comes with the first editor.)
QAccessibleInterface* EditorAccessible(const QString&, QObject* object) {
  if (auto* e = qobject_cast<QsciScintillaBase*>(object)) return new QAccessibleWidget(e, QAccessible::EditableText);
  return nullptr;
}

template <class Editor = QsciScintilla>
Editor* NewEditor(QWidget* parent) {
  plat::gui::EnsureApplication();
  auto* e = new Editor(parent);
  static const bool installed = [] {
    QAccessible::installFactory(EditorAccessible);
    return true;
  }();
  (void)installed;
  // Each change notice of inserted or deleted text has the component report the change to
  // accessibility clients, whether any listens or not, at a character offset counted from the top
  // of the text: a walk of the whole document per key. Nothing here listens for those notices
  // (colouring goes by the component's styling requests, the status bar asks for the caret), so
  // the editors are not sent them. (A notice goes out when any of its bits is in the mask, and
  // text changes carry how they were made, by the user, undo or redo, so only the kinds wanted
  // are named.)
  Sci(e, QsciScintillaBase::SCI_SETMODEVENTMASK, QsciScintillaBase::SC_MOD_CHANGEFOLD | QsciScintillaBase::SC_MOD_CHANGEMARKER);
  e->setUtf8(false);
  Sci(e, QsciScintillaBase::SCI_SETCODEPAGE, 0);
  e->setMarginWidth(1, 14);  // the bookmarks' margin
  e->setWrapMode(QsciScintilla::WrapNone);
  return e;
}

std::string Bytes(QsciScintilla* e, long from, long to) {
  if (to <= from) return {};
  auto* p = reinterpret_cast<const char*>(Sci(e, QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
  return p ? std::string(p, static_cast<size_t>(to - from)) : std::string();
}

int SciEol(int crlf) { return crlf == CRLF_STYLE_UNIX ? QsciScintilla::EolUnix : crlf == CRLF_STYLE_MAC ? QsciScintilla::EolMac : QsciScintilla::EolWindows; }

// A new empty document without styles (one reference, the caller's).
long NewDocument(QsciScintilla* e) {
  return Sci(e, QsciScintillaBase::SCI_CREATEDOCUMENT, 0, QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
}

// The documents of texts closed as the program ends: the process's end gives their memory back,
// so closing the window does not wait for hundreds of megabytes to be freed page by page.
std::vector<long>& DocumentsLeftToTheEnd() {
  static auto& documents = *new std::vector<long>;
  return documents;
}

// The indicator that colours the text on screen: its value is the colour of the characters.
constexpr int kColourIndicator = QsciScintillaBase::INDIC_CONTAINER;

}  // namespace

// ---- Buffer -------------------------------------------------------------------------------------

namespace {

// A big file is read a piece at a time: the first piece at once, so the first screen shows, and
// the rest between messages, as many pieces as fit in a timer tick's time.
constexpr size_t kLoadPiece = 1 << 20;
// The rest comes in smaller pieces: the buffer they are read into is resident beside the whole
// text as the read ends.
constexpr size_t kReadOnPiece = 256 << 10;
constexpr UINT kLoadTickMs = 10;
constexpr long long kLoadTickBudgetMs = 20;

// The index of line starts grows by copies as a file comes in: the last ones, made with most of
// the text in, held the index twice over at the memory's peak. The index is grown once instead,
// while the text is still the first piece, to the lines the rest of the file has (`fileEnds`, the
// file's line ends counted; a guess from the first piece left the index a step of its growth too
// big, or too small and growing by copies after all): that many line ends are added at the end and
// taken away again, and the index keeps the room (as the text does, nothing is given back when it
// shrinks). The document's change notices are silenced and nothing is recorded for undo meanwhile.
void RoomForLines(QsciScintilla* e, size_t fileSize, long fileEnds) {
  const long length = Sci(e, QsciScintillaBase::SCI_GETLENGTH);
  const long lines = Sci(e, QsciScintillaBase::SCI_GETLINECOUNT) - 1;
  if (length <= 0 || fileEnds < 0 || fileSize <= static_cast<size_t>(length)) return;
  // A carriage return ending the text so far is counted already, whether or not a line feed
  // follows it in the file.
  const long expected = std::min(fileEnds - lines, static_cast<long>(fileSize - static_cast<size_t>(length)));
  // A few thousand lines grow the index by little; not worth the pass.
  if (expected < 65536) return;
  // Carriage returns: each is a line end of its own, even after a carriage return the text may
  // end with, so the text is as it was once they are gone.
  const std::string ends(static_cast<size_t>(expected), '\r');
  e->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(ends.size()), ends.data());
  Sci(e, QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(length), expected);
}

// The editor writes zeros into all the room it makes for a text, so the room a big file gets
// beyond its bytes (the typing room) would be resident from the start, though nothing may ever be
// typed into it. Its pages go back to the system as soon as it is made (not those the file's bytes
// will fill, which would then be touched twice), and what is left over once the file is in; typing
// takes fresh pages. The room is the editor's gap, which it keeps at the end while it hands out the
// text as one piece: from the NUL it writes after the text to where the text would go on past the
// gap. Only what lies inside that gap, the room made, and past `keep` bytes goes.
void GiveBackUnusedRoom(QsciScintilla* e, size_t room, size_t keep) {
  const auto length = static_cast<size_t>(Sci(e, QsciScintillaBase::SCI_GETLENGTH));
  const auto text = static_cast<uintptr_t>(Sci(e, QsciScintillaBase::SCI_GETCHARACTERPOINTER));
  const auto gapEnd = static_cast<uintptr_t>(Sci(e, QsciScintillaBase::SCI_GETRANGEPOINTER, length, 0));
  const size_t used = std::max(length + 1, keep);
  if (text == 0 || room <= used || gapEnd < text + room) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = (text + used + page - 1) / page * page;
  const uintptr_t to = (text + room) / page * page;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace

using plat::framework::LineEndCheck;

struct CTextBuffer::Impl {
  QsciScintilla* editor = nullptr;  // hidden: holds the document when no view shows it
  std::vector<CTextView*> views;
  // A file being read behind the first screen.
  std::FILE* file = nullptr;
  std::string path;
  UINT_PTR timer = 0;
  bool appending = false;    // the buffer's own insertions, not a user's edit
  bool editAttempt = false;  // the rest is being read for an edit the editor is making
  long changeMask = 0;     // the editors' change notices (all made alike)
  bool incomplete = false;  // reading the file failed part way: the text is not the whole file
  LineEndCheck lineEnds;
  std::vector<char> piece;
  size_t fileSize = 0;
  bool allocated = false;  // room made for the whole file
  size_t room = 0;         // the bytes of that room
  bool linesRoomMade = false;  // and for its lines
  plat::framework::FileLineEnds fileEnds;       // counted before that room is made
};

struct CTextView::Impl {
  QPointer<QsciScintilla> editor;
  class Lexer* lexer = nullptr;
  class KeyFilter* filter = nullptr;
  CTextBuffer* buffer = nullptr;
};

namespace {

// The buffers reading in the background, by the id of their timer.
std::vector<std::pair<UINT_PTR, CTextBuffer*>>& LoadingBuffers() {
  static auto& buffers = *new std::vector<std::pair<UINT_PTR, CTextBuffer*>>;
  return buffers;
}

void LoadingTick(HWND, UINT, UINT_PTR id, DWORD) {
  for (auto& [timer, buffer] : LoadingBuffers())
    if (timer == id) {
      buffer->ContinueLoading(kLoadTickBudgetMs);
      return;
    }
}

}  // namespace

CTextBuffer::CTextBuffer() : m_impl(std::make_unique<Impl>()) {
  m_impl->editor = NewEditor(nullptr);
  const long document = NewDocument(m_impl->editor);
  Sci(m_impl->editor, QsciScintillaBase::SCI_SETDOCPOINTER, 0, document);
  Sci(m_impl->editor, QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, document);
  m_impl->changeMask = Sci(m_impl->editor, QsciScintillaBase::SCI_GETMODEVENTMASK);
  QObject::connect(m_impl->editor, &QsciScintilla::modificationChanged, [this](bool m) { SetModified(m ? TRUE : FALSE); });
  // A user's edit of a text still being read reads the rest first, then goes ahead: the document
  // is read-only only while the buffer itself is filling it.
  QObject::connect(m_impl->editor, &QsciScintillaBase::SCN_MODIFYATTEMPTRO, [this] {
    if (!IsLoading() || m_impl->appending || m_readOnly) return;
    m_impl->editAttempt = true;
    FinishLoading();
    m_impl->editAttempt = false;
  });
}

CTextBuffer::~CTextBuffer() {
  StopLoading();
  QsciScintilla* e = m_impl->editor;
  m_impl->editor = nullptr;
  QObject::disconnect(e, nullptr, nullptr, nullptr);
  delete e;
}

BOOL CTextBuffer::InitNew(int crlfStyle) {
  FreeAll();
  m_crlf = crlfStyle < 0 ? CRLF_STYLE_DOS : crlfStyle;
  Sci(m_impl->editor, QsciScintillaBase::SCI_SETEOLMODE, static_cast<unsigned long>(SciEol(m_crlf)));
  return TRUE;
}

void CTextBuffer::FreeAll() {
  StopLoading();
  QsciScintilla* e = m_impl->editor;
  const bool wasModified = IsModified() != FALSE;
  // The text goes with its document: the editors take a new empty one. Nothing is deleted line
  // by line, handed round in change notices or recorded for undo (which would copy the whole
  // text, a second text's worth of memory and time when a big file closes). As the program ends
  // the old document is left for the process's end to give back.
  const long old = Sci(e, QsciScintillaBase::SCI_GETDOCPOINTER);
  CWinApp* app = TheApp();
  if (app != nullptr && app->IsClosingAllDocuments() && Sci(e, QsciScintillaBase::SCI_GETLENGTH) > 0) {
    Sci(e, QsciScintillaBase::SCI_ADDREFDOCUMENT, 0, old);
    DocumentsLeftToTheEnd().push_back(old);
  }
  const long fresh = NewDocument(e);
  for (CTextView* v : m_impl->views)
    if (v->impl()->editor) Sci(v->impl()->editor, QsciScintillaBase::SCI_SETDOCPOINTER, 0, fresh);
  Sci(e, QsciScintillaBase::SCI_SETDOCPOINTER, 0, fresh);
  Sci(e, QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, fresh);
  // The line-end style and the read-only state belong to the document.
  Sci(e, QsciScintillaBase::SCI_SETEOLMODE, static_cast<unsigned long>(SciEol(m_crlf < 0 ? CRLF_STYLE_DOS : m_crlf)));
  SetReadOnly(FALSE);
  m_binary = false;
  m_impl->incomplete = false;
  // The new document is unmodified; the owner hears so as it did from the emptied one.
  if (wasModified) SetModified(FALSE);
}

void CTextBuffer::SilenceChanges(bool silent) {
  // Change notices carry the text changed; the editors' own bookkeeping goes on without them.
  const long mask = silent ? 0 : m_impl->changeMask;
  Sci(m_impl->editor, QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
  for (CTextView* v : m_impl->views)
    if (v->impl()->editor) Sci(v->impl()->editor, QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
}

void CTextBuffer::ApplyReadOnly() {
  const int on = m_readOnly || IsLoading() ? 1 : 0;
  Sci(m_impl->editor, QsciScintillaBase::SCI_SETREADONLY, static_cast<unsigned long>(on));
  for (CTextView* v : m_impl->views)
    if (v->impl()->editor) Sci(v->impl()->editor, QsciScintillaBase::SCI_SETREADONLY, static_cast<unsigned long>(on));
}

BOOL CTextBuffer::LoadFromFile(const char* path, int crlfStyle, std::string* error) {
  if (!BeginLoading(path, crlfStyle, error)) return FALSE;
  std::string why;
  ReadPieces(-1, &why);
  return EndLoadingNow(why, error);
}

// Ends a read that is over before any background reading: a failed read leaves no part of the
// file behind and hands its reason on.
BOOL CTextBuffer::EndLoadingNow(const std::string& why, std::string* error) {
  const bool complete = why.empty();
  EndLoading(complete, false);
  if (complete) return TRUE;
  FreeAll();
  if (error) *error = why;
  return FALSE;
}

BOOL CTextBuffer::LoadFromFileInBackground(const char* path, int crlfStyle, std::string* error) {
  if (!BeginLoading(path, crlfStyle, error)) return FALSE;
  // The first piece at once; the rest behind it.
  std::string why;
  if (!ReadPieces(0, &why)) return EndLoadingNow(why, error);
  m_impl->timer = SetTimer(nullptr, 0, kLoadTickMs, &LoadingTick);
  if (m_impl->timer == 0) {
    // No timer to read on behind the first screen: the rest is read now.
    ReadPieces(-1, &why);
    return EndLoadingNow(why, error);
  }
  LoadingBuffers().push_back({m_impl->timer, this});
  return TRUE;
}

BOOL CTextBuffer::BeginLoading(const char* path, int crlfStyle, std::string* error) {
  std::FILE* f = std::fopen(path, "rb");
  struct stat st;
  if (f == nullptr || ::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = f == nullptr ? std::strerror(errno) : "It is not a file.";
    if (f) std::fclose(f);
    return FALSE;
  }
  FreeAll();
  Impl& d = *m_impl;
  d.file = f;
  d.path = path;
  d.lineEnds = LineEndCheck{};
  m_crlf = crlfStyle < 0 ? CRLF_STYLE_AUTOMATIC : crlfStyle;
  QsciScintilla* e = d.editor;
  if (m_crlf != CRLF_STYLE_AUTOMATIC) Sci(e, QsciScintillaBase::SCI_SETEOLMODE, static_cast<unsigned long>(SciEol(m_crlf)));
  // The text comes in without an undo record (the undo list starts empty).
  Sci(e, QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
  d.fileSize = static_cast<size_t>(st.st_size);
  d.allocated = false;
  d.room = 0;
  d.linesRoomMade = false;
  d.fileEnds = plat::framework::FileLineEnds{};
  // The index of a big file's line starts grows by copies as it fills. Blocks of a megabyte and
  // more are given their own mappings, so each copy left behind goes back to the system at once
  // (from the heap, tens of megabytes of them stayed resident for as long as the program ran).
  static bool ownMappings = false;
  if (!ownMappings && d.fileSize >= (64u << 20)) ownMappings = ::mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;
  ApplyReadOnly();
  return TRUE;
}

// Reads pieces of the file onto the end of the text: one piece when budgetMs is 0, all of it when
// it is negative, else pieces until that many milliseconds have passed. True while the file has
// more; on a failed read, false with the reason in error.
bool CTextBuffer::ReadPieces(long long budgetMs, std::string* error) {
  Impl& d = *m_impl;
  if (d.file == nullptr) return false;
  QsciScintilla* e = d.editor;
  // A file smaller than a piece gets a buffer of its own size and a byte more, so that its one read
  // still comes up short and ends the loading: a piece's megabyte, made and cleared for every small
  // file opened, cost more than reading the file.
  const size_t fullPiece = budgetMs == 0 ? kLoadPiece : kReadOnPiece;
  const size_t pieceSize = d.fileSize < fullPiece ? std::max<size_t>(d.fileSize + 1, 4096) : fullPiece;
  // A buffer of the other size goes at once; the one read into is made just before the reading,
  // so that it is not resident beside the text's room as that is made.
  if (d.piece.size() != pieceSize) std::vector<char>().swap(d.piece);
  const auto start = std::chrono::steady_clock::now();
  // Before the room for the lines is made, the file's line ends are counted, a tick's budget at a
  // time (all at once when the whole file is read now).
  if (!d.allocated && budgetMs != 0 && !d.linesRoomMade &&
      !d.fileEnds.CountOn(fileno(d.file), budgetMs < 0 ? std::chrono::steady_clock::time_point::max()
                                                       : start + std::chrono::milliseconds(budgetMs)))
    return true;
  // Room for the whole file is made once, before more than the first piece comes in (making it
  // takes time in proportion to the file's size, so not before the first screen). A little more
  // is left for the user's typing: room for the file alone was filled by the first key typed, and
  // the editor then made the text's room again, copying all of it (half a minute for a file of
  // hundreds of megabytes, with twice its memory meanwhile). A megabyte of typing is room enough
  // (what goes past it is a copy then); until something is typed into it, its pages are given back.
  bool more = true;
  bool read = true;
  SilenceChanges(true);
  d.appending = true;
  Sci(e, QsciScintillaBase::SCI_SETREADONLY, 0);
  if (!d.allocated && budgetMs != 0) {
    if (!d.linesRoomMade) {
      RoomForLines(e, d.fileSize, d.fileEnds.ends);
      d.linesRoomMade = true;
      // What the first screen left free in the heap goes back to the system before the text's
      // room is made, so it is not resident beside the whole text at the memory's peak.
      ::malloc_trim(0);
      // That took a tick's time and more: the text's room and the reading come with the next one.
      read = budgetMs < 0;
    }
    if (read) {
      const size_t typing = std::min<size_t>(d.fileSize / 32, 1u << 20) + 4096;
      d.room = d.fileSize + typing;
      Sci(e, QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(d.room));
      GiveBackUnusedRoom(e, d.room, d.fileSize);
      d.allocated = true;
    }
  }
  if (read && d.piece.empty()) std::vector<char>(pieceSize).swap(d.piece);
  if (read) do {
    size_t n = std::fread(d.piece.data(), 1, d.piece.size(), d.file);
    if (n > 0) {
      if (!m_binary && std::memchr(d.piece.data(), '\0', n) != nullptr) m_binary = true;
      d.lineEnds.Feed(d.piece.data(), n);
      e->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(n), d.piece.data());
    }
    if (n < d.piece.size()) {
      if (std::ferror(d.file) != 0 && error) *error = "The file cannot be read.";
      more = false;
    }
  } while (more && budgetMs != 0 &&
           (budgetMs < 0 || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(budgetMs)));
  d.appending = false;
  SilenceChanges(false);
  ApplyReadOnly();
  // The style of the file's line ends is that of its first one, as soon as it is known.
  if (m_crlf == CRLF_STYLE_AUTOMATIC && d.lineEnds.first != CRLF_STYLE_AUTOMATIC) {
    m_crlf = d.lineEnds.first;
    Sci(e, QsciScintillaBase::SCI_SETEOLMODE, static_cast<unsigned long>(SciEol(m_crlf)));
  }
  return more;
}

// The file is closed; when the whole of it was read, the text gets one line-end style (unless it is
// binary: then every byte stays) and becomes the saved, unmodified state with nothing to undo.
void CTextBuffer::EndLoading(bool complete, bool notify, const std::string& why) {
  Impl& d = *m_impl;
  if (d.timer != 0) {
    KillTimer(nullptr, d.timer);
    auto& list = LoadingBuffers();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.second == this; }), list.end());
    d.timer = 0;
  }
  if (d.file != nullptr) std::fclose(d.file);
  d.file = nullptr;
  std::vector<char>().swap(d.piece);  // the read's buffer is not kept for the document's life
  // What the read left free in the heap (the pieces' and the first screen's passing blocks) goes
  // back to the system rather than staying resident beside the text.
  ::malloc_trim(0);
  QsciScintilla* e = d.editor;
  d.lineEnds.Finish();
  if (m_crlf == CRLF_STYLE_AUTOMATIC) {
    m_crlf = d.lineEnds.first;
    Sci(e, QsciScintillaBase::SCI_SETEOLMODE, static_cast<unsigned long>(SciEol(m_crlf)));
  }
  if (complete && !m_binary && d.lineEnds.Mixed(m_crlf)) {
    SilenceChanges(true);
    Sci(e, QsciScintillaBase::SCI_SETREADONLY, 0);
    Sci(e, QsciScintillaBase::SCI_CONVERTEOLS, static_cast<unsigned long>(SciEol(m_crlf)));
    SilenceChanges(false);
  }
  if (complete && d.allocated) GiveBackUnusedRoom(e, d.room, 0);
  d.incomplete = !complete;
  // A text that is only part of its file is shown read-only (and never saved); so is a binary
  // one, whose bytes are kept as they are.
  if ((!complete && notify) || (complete && m_binary)) m_readOnly = TRUE;
  Sci(e, QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
  Sci(e, QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  Sci(e, QsciScintillaBase::SCI_SETSAVEPOINT);
  ApplyReadOnly();
  if (!notify) return;
  if (d.editAttempt) {
    // The rest was read for an edit the editor is making: what the program says about the file
    // comes once that edit is done with, not from inside it.
    std::string path = d.path;
    QTimer::singleShot(0, d.editor, [this, path, complete, why] { OnLoadingEnded(path.c_str(), complete ? TRUE : FALSE, why); });
    return;
  }
  OnLoadingEnded(d.path.c_str(), complete ? TRUE : FALSE, why);
}

BOOL CTextBuffer::IsLoading() const { return m_impl->file != nullptr ? TRUE : FALSE; }

void CTextBuffer::ContinueLoading(long long budgetMs) {
  if (!IsLoading()) return;
  std::string why;
  if (!ReadPieces(budgetMs, &why)) EndLoading(why.empty(), true, why);
}

void CTextBuffer::FinishLoading() { ContinueLoading(-1); }

void CTextBuffer::StopLoading() {
  if (!IsLoading()) return;
  EndLoading(false, false);
  m_impl->incomplete = false;
}

void CTextBuffer::OnLoadingEnded(const char*, BOOL, const std::string&) {}

BOOL CTextBuffer::SaveToFile(const char* path, int crlfStyle, BOOL clearModified, std::string* error) {
  // What is saved is the whole file, never the part read so far; a text whose file could not be
  // read to its end is never saved, since that would lose the rest of the file.
  FinishLoading();
  if (m_impl->incomplete) {
    if (error) *error = "The file was not read to its end; saving the text would lose the rest of it.";
    return FALSE;
  }
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return FALSE;
  };
  // A symbolic link of the user's own keeps pointing at its file: the new text replaces the file
  // it names. A link someone else made is replaced itself, never followed.
  char real[PATH_MAX];
  bool ownLink = plat::sys::OwnLinkOrNoLink(path);
  if (ownLink && ::realpath(path, real) != nullptr) path = real;
  struct stat st;
  bool exists = ownLink && ::stat(path, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return fail("It is not a file.");
  // A read-only file (no write permission for anyone, or none for this user) stays as it is, even
  // where the folder would allow replacing it.
  if (exists && ((st.st_mode & 0222) == 0 || ::access(path, W_OK) != 0)) return fail("The file is read-only.");
  // What a killed save of this file left is removed; one still running elsewhere keeps its file.
  std::string temp(std::strlen(path) + 32, '\0');
  int fd = CreateScratchBeside(path, temp.data(), static_cast<DWORD>(temp.size()));
  if (fd < 0) return fail(std::strerror(errno));
  temp.resize(std::strlen(temp.c_str()));
  bool ok = true;
  auto put = [&](const char* bytes, size_t count) {
    size_t done = 0;
    while (ok && done < count) {
      ssize_t w = ::write(fd, bytes + done, count - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += static_cast<size_t>(w);
    }
  };
  // The text is written from where the editor keeps it, in one piece: a copy of it (and another
  // with its line ends converted) held a text of hundreds of megabytes two or three times over.
  QsciScintilla* e = m_impl->editor;
  const auto length = static_cast<size_t>(Sci(e, QsciScintillaBase::SCI_GETLENGTH));
  const auto* text = reinterpret_cast<const char*>(Sci(e, QsciScintillaBase::SCI_GETCHARACTERPOINTER));
  if (text == nullptr) {
    ok = false;
  } else if (crlfStyle < 0 || crlfStyle == m_crlf || m_binary) {
    put(text, length);
  } else {
    // Every line end, of whatever style, becomes the one asked for; a piece at a time.
    const char* eol = crlfStyle == CRLF_STYLE_UNIX ? "\n" : crlfStyle == CRLF_STYLE_MAC ? "\r" : "\r\n";
    std::string converted;
    converted.reserve((64u << 10) + 2);
    for (size_t i = 0; ok && i < length; ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
        converted += eol;
      } else {
        converted += text[i];
      }
      if (converted.size() >= (64u << 10)) {
        put(converted.data(), converted.size());
        converted.clear();
      }
    }
    put(converted.data(), converted.size());
  }
  int saved = errno;
  if (ok && ::fsync(fd) != 0) ok = false, saved = errno;
  // The new file keeps the old one's permissions (a new one gets the usual ones).
  if (::fchmod(fd, exists ? (st.st_mode & 07777) : 0644) != 0) {
  }
  if (::close(fd) != 0 && ok) ok = false, saved = errno;
  if (ok && ::rename(temp.c_str(), path) != 0) ok = false, saved = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(std::strerror(saved));
  }
  if (clearModified) {
    Sci(m_impl->editor, QsciScintillaBase::SCI_SETSAVEPOINT);
    SetModified(FALSE);
  }
  return TRUE;
}

BOOL CTextBuffer::IsModified() const { return Sci(m_impl->editor, QsciScintillaBase::SCI_GETMODIFY) != 0; }

void CTextBuffer::SetModified(BOOL modified) {
  if (!modified && IsModified()) Sci(m_impl->editor, QsciScintillaBase::SCI_SETSAVEPOINT);
}

int CTextBuffer::GetLineCount() const { return static_cast<int>(Sci(m_impl->editor, QsciScintillaBase::SCI_GETLINECOUNT)); }

std::string CTextBuffer::GetLineText(int line) const {
  QsciScintilla* e = m_impl->editor;
  if (line < 0 || line >= GetLineCount()) return {};
  long start = Sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  long end = Sci(e, QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  return Bytes(e, start, end);
}

const char* CTextBuffer::GetLineChars(int line, int* length) const {
  QsciScintilla* e = m_impl->editor;
  *length = 0;
  if (line < 0 || line >= GetLineCount()) return "";
  long start = Sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  long end = Sci(e, QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  if (end <= start) return "";
  auto* p = reinterpret_cast<const char*>(Sci(e, QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
  if (p == nullptr) return "";
  *length = static_cast<int>(end - start);
  return p;
}

std::string CTextBuffer::GetText() const {
  // The whole text: what is still unread is read first.
  const_cast<CTextBuffer*>(this)->FinishLoading();
  QsciScintilla* e = m_impl->editor;
  return Bytes(e, 0, Sci(e, QsciScintillaBase::SCI_GETLENGTH));
}

void CTextBuffer::SetText(const std::string& text) {
  StopLoading();
  QsciScintilla* e = m_impl->editor;
  bool ro = m_readOnly;
  if (ro) Sci(e, QsciScintillaBase::SCI_SETREADONLY, 0);
  Sci(e, QsciScintillaBase::SCI_CLEARALL);
  e->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
  if (ro) Sci(e, QsciScintillaBase::SCI_SETREADONLY, 1);
}

void CTextBuffer::SetReadOnly(BOOL readOnly) {
  m_readOnly = readOnly;
  ApplyReadOnly();
}

BOOL CTextBuffer::CanUndo() const { return Sci(m_impl->editor, QsciScintillaBase::SCI_CANUNDO) != 0; }
BOOL CTextBuffer::CanRedo() const { return Sci(m_impl->editor, QsciScintillaBase::SCI_CANREDO) != 0; }

void CTextBuffer::AttachView(CTextView* view) {
  if (std::find(m_impl->views.begin(), m_impl->views.end(), view) == m_impl->views.end()) m_impl->views.push_back(view);
}

void CTextBuffer::DetachView(CTextView* view) {
  m_impl->views.erase(std::remove(m_impl->views.begin(), m_impl->views.end(), view), m_impl->views.end());
}

// ---- Colouring --------------------------------------------------------------------------------

class Lexer : public QsciLexerCustom {
 public:
  Lexer(QObject* parent, CTextView* view) : QsciLexerCustom(parent), view_(view) {}
  const char* language() const override { return "Text"; }
  QString description(int style) const override {
    return style >= 0 && style < 32 ? QString::number(style) : QString();
  }
  void Detach() { view_ = nullptr; }
  // While set, nothing is styled: the editor colours the whole text whenever a lexer is set.
  void Suspend(bool on) { suspended_ = on; }

  // The editor asks for the text from where styling stopped down to `end`. Every line on the way
  // gets its cookie, but only the lines some view of the text shows are parsed for their colours
  // (token lookups included); the others are coloured when they are shown. A line past `end` is
  // done too while its cookie differs from the one it had. (The document stores no styles: styling
  // here only moves the point up to which the cookies are known.)
  void styleText(int start, int end) override {
    QsciScintilla* e = editor();
    if (e == nullptr || view_ == nullptr || suspended_) return;
    const long lineCount = Sci(e, QsciScintillaBase::SCI_GETLINECOUNT);
    const long docLength = Sci(e, QsciScintillaBase::SCI_GETLENGTH);
    const long first = Sci(e, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long last = Sci(e, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::max(start, end - 1)));
    std::vector<std::pair<long, long>> shown = ShownLines();
    auto isShown = [&](long line) {
      for (const auto& [top, bottom] : shown)
        if (line >= top && line <= bottom) return true;
      return false;
    };
    DWORD cookie = static_cast<DWORD>(Cookie(e, first - 1));
    long pos = Sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
    StartStyling(pos);
    long uncoloured = 0;  // characters of undrawn lines not yet given their style
    for (long line = first; line < lineCount; ++line) {
      const long next = line + 1 < lineCount ? Sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1)) : docLength;
      DWORD result;
      if (isShown(line)) {
        if (uncoloured > 0) SetStyling(uncoloured, 0);
        uncoloured = 0;
        result = StyleLine(line, pos, next, cookie);
      } else {
        int count = 0;
        result = view_->ParseLine(cookie, static_cast<int>(line), nullptr, count);
        uncoloured += next - pos;
      }
      const long old = Cookie(e, line);
      if (old != static_cast<long>(result))
        Sci(e, QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line), static_cast<long>(result));
      cookie = result;
      pos = next;
      if (line >= last && old == static_cast<long>(result)) break;
    }
    if (uncoloured > 0) SetStyling(uncoloured, 0);
  }

  // Colours the lines from first to last whose cookies are known (before they are painted, or
  // when a colour is asked for); a line whose colours are on already keeps them untouched. Where a
  // line's cookie comes out as it was, the lines after it keep theirs; where it changed, styling
  // stops after it and goes on from there when the lines below are wanted.
  void ColourLines(long first, long last) {
    QsciScintilla* e = editor();
    if (e == nullptr || view_ == nullptr || suspended_) return;
    const long lineCount = Sci(e, QsciScintillaBase::SCI_GETLINECOUNT);
    const long docLength = Sci(e, QsciScintillaBase::SCI_GETLENGTH);
    const long endStyled = Sci(e, QsciScintillaBase::SCI_GETENDSTYLED);
    bool restyled = false;
    for (long line = std::max(0L, first); line <= last && line < lineCount; ++line) {
      const long pos = Sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
      if (pos >= endStyled || pos >= docLength) break;
      const long next = line + 1 < lineCount ? Sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1)) : docLength;
      const DWORD cookie = static_cast<DWORD>(Cookie(e, line - 1));
      StartStyling(pos);
      const DWORD result = StyleLine(line, pos, next, cookie);
      restyled = true;
      const long old = Cookie(e, line);
      if (old != static_cast<long>(result)) {
        Sci(e, QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line), static_cast<long>(result));
        return;  // styling now ends after this line
      }
    }
    // Styling had reached further down: the cookies below stand, so it still does.
    if (restyled) StartStyling(endStyled);
  }

  // The colour index of a character of a line whose cookie is known (0 past its end).
  int ColourIndexAt(long line, int column) {
    QsciScintilla* e = editor();
    if (e == nullptr || view_ == nullptr) return -1;
    const DWORD cookie = static_cast<DWORD>(Cookie(e, line - 1));
    ParseRuns(line, cookie);
    for (const Run& run : runs_)
      if (column >= run.from && column < run.to) return run.colour;
    return 0;
  }

 private:
  // A line's cookie. The component keeps a state for every line from the first time any line's
  // state is read, and from then on for each line added: a big text whose cookies are all 0 kept
  // four bytes per line of zeros (with the copies its growing leaves while the file comes in). A
  // line past those that have a state has the cookie 0, so those are not asked.
  static long Cookie(QsciScintilla* e, long line) {
    if (line < 0 || line >= Sci(e, QsciScintillaBase::SCI_GETMAXLINESTATE)) return 0;
    return Sci(e, QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line));
  }

  // Styling stores nothing in this document: it moves the point down to which the lines have
  // their cookies.
  void StartStyling(long pos) { Sci(editor(), QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(pos), 0xff); }
  void SetStyling(long length, int style) {
    Sci(editor(), QsciScintillaBase::SCI_SETSTYLING, static_cast<unsigned long>(length), style);
  }

  // The lines each view of the text shows (first and last).
  std::vector<std::pair<long, long>> ShownLines() const {
    std::vector<std::pair<long, long>> shown;
    CTextBuffer* buffer = view_->impl()->buffer;
    auto add = [&](QsciScintilla* v) {
      if (v == nullptr) return;
      long top = Sci(v, QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(Sci(v, QsciScintillaBase::SCI_GETFIRSTVISIBLELINE)));
      long rows = Sci(v, QsciScintillaBase::SCI_LINESONSCREEN);
      shown.push_back({top, top + std::max(1L, rows)});
    };
    if (buffer != nullptr) {
      for (CTextView* v : buffer->impl()->views) add(v->impl()->editor);
    } else {
      add(editor());
    }
    return shown;
  }

  // A line's characters from..to (within the line) in one colour index.
  struct Run {
    int from, to, colour;
  };

  // Parses one line with its colour blocks into runs_; the cookie of the next line.
  DWORD ParseRuns(long line, DWORD cookie) {
    QsciScintilla* e = editor();
    const long start = Sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineEnd = Sci(e, QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const int length = static_cast<int>(lineEnd - start);
    blocks_.assign(static_cast<size_t>(length) * 2 + 16, TEXTBLOCK{0, 0});
    int count = 0;
    DWORD result = view_->ParseLine(cookie, static_cast<int>(line), blocks_.data(), count);
    count = std::clamp(count, 0, static_cast<int>(blocks_.size()));
    runs_.clear();
    int at = 0;
    for (int i = 0; i <= count; ++i) {
      int from = i == 0 ? 0 : std::clamp(blocks_[static_cast<size_t>(i - 1)].m_nCharPos, at, length);
      int to = i == count ? length : std::clamp(blocks_[static_cast<size_t>(i)].m_nCharPos, from, length);
      int colour = i == 0 ? 0 : std::clamp(blocks_[static_cast<size_t>(i - 1)].m_nColorIndex, 0, 31);
      if (to > at) runs_.push_back({at, to, colour});
      at = std::max(at, to);
    }
    return result;
  }

  // Parses one line with its colour blocks, lays its colours on and moves styling from pos (where
  // it stands) to next.
  DWORD StyleLine(long line, long pos, long next, DWORD cookie) {
    QsciScintilla* e = editor();
    const DWORD result = ParseRuns(line, cookie);
    // The indicator is filled only where its value changes, so a line drawn again as it was
    // changes nothing (and asks for no further drawing).
    Sci(e, QsciScintillaBase::SCI_SETINDICATORCURRENT, kColourIndicator);
    for (const Run& run : runs_) {
      Sci(e, QsciScintillaBase::SCI_SETINDICATORVALUE,
          QsciScintillaBase::SC_INDICVALUEBIT | (view_->GetColor(run.colour == 0 ? 2 : run.colour) & QsciScintillaBase::SC_INDICVALUEMASK));
      Sci(e, QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(pos + run.from), run.to - run.from);
    }
    if (next > pos) SetStyling(next - pos, 0);
    return result;
  }

  CTextView* view_;
  bool suspended_ = false;
  std::vector<TEXTBLOCK> blocks_;
  std::vector<Run> runs_;
};

// Sets the lexer without the whole-text colouring that comes with it.
void SetLexerLazily(QsciScintilla* e, Lexer* lexer) {
  lexer->Suspend(true);
  e->setLexer(lexer);
  lexer->Suspend(false);
}

// The editor of a view: before it paints, the lines it is about to show that were passed by
// uncoloured get their colours.
class ViewEditor : public QsciScintilla {
 public:
  explicit ViewEditor(QWidget* parent) : QsciScintilla(parent) {}
  QPointer<Lexer> lexer;

 protected:
  // The component takes a key's text only when its first UTF-16 unit is a printable character: a
  // character beyond U+FFFF (an emoji, a rarer ideograph), two units, was dropped. Such text goes
  // in as an input method's commit does, typed text's own way into the component.
  void keyPressEvent(QKeyEvent* event) override {
    const QString text = event->text();
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate() &&
        QChar::isPrint(QChar::surrogateToUcs4(text[0], text[1])) && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
      QInputMethodEvent typed;
      typed.setCommitString(text);
      inputMethodEvent(&typed);
      event->accept();
      return;
    }
    QsciScintilla::keyPressEvent(event);
  }

  void paintEvent(QPaintEvent* event) override {
    if (lexer) {
      long top = Sci(this, SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(Sci(this, SCI_GETFIRSTVISIBLELINE)));
      lexer->ColourLines(top, top + Sci(this, SCI_LINESONSCREEN) + 1);
    }
    QsciScintilla::paintEvent(event);
  }
};

// Keys meant for the frame's accelerators reach it before the editor sees them.
class KeyFilter : public QObject {
 public:
  KeyFilter(HWND view, CTextView* textView) : view_(view), textView_(textView) {}
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return QObject::eventFilter(object, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Going to the end of the text goes to the end of the file: what is unread is read first.
    if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier) != 0)
      if (CTextBuffer* buffer = textView_->impl()->buffer) buffer->FinishLoading();
    auto* frame = dynamic_cast<CFrameWnd*>(TheMainWindow());
    if (frame == nullptr || frame->m_hWnd == nullptr) return false;
    CFrameWnd* active = frame->GetActiveFrame();
    HACCEL accel = active && active->m_hAccelTable ? active->m_hAccelTable : frame->m_hAccelTable;
    if (accel == nullptr) return false;
    Qt::KeyboardModifiers mods = key->modifiers();
    UINT vk = plat::gui::VirtualKeyFromQt(key->key(), mods);
    if (vk == 0) return false;
    bool alt = (mods & Qt::AltModifier) != 0;
    plat::gui::SetModifierState((mods & Qt::ControlModifier) != 0, (mods & Qt::ShiftModifier) != 0, alt);
    MSG msg{view_, static_cast<UINT>(alt ? WM_SYSKEYDOWN : WM_KEYDOWN), vk, 1, 0, {0, 0}};
    if (vk >= '0' && vk <= '9' && ((mods & Qt::ControlModifier) != 0) != alt && !(mods & Qt::ShiftModifier)) {
      // The bookmark keys are the view's own.
      if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return false;
      }
      ::SendMessage(view_, msg.message, vk, 1);
      return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
      // Claim the key so Qt delivers it as a key press, where it is translated once.
      return false;
    }
    if (TranslateAccelerator(frame->m_hWnd, accel, &msg)) {
      event->accept();
      return true;
    }
    return false;
  }

 private:
  HWND view_;
  CTextView* textView_;
};

// ---- View ------------------------------------------------------------------------------------------

CTextView::CTextView() : m_impl(std::make_unique<Impl>()) {
  std::snprintf(m_font.lfFaceName, sizeof m_font.lfFaceName, "%s", "Courier New");
  m_font.lfWeight = 400;
  m_font.lfPitchAndFamily = 1;
  AddCommand(ID_EDIT_UNDO, [this] { if (m_impl->editor) m_impl->editor->undo(); });
  AddCommand(ID_EDIT_REDO, [this] { if (m_impl->editor) m_impl->editor->redo(); });
  AddCommand(ID_EDIT_CUT, [this] { if (m_impl->editor) m_impl->editor->cut(); });
  AddCommand(ID_EDIT_COPY, [this] { if (m_impl->editor) m_impl->editor->copy(); });
  AddCommand(ID_EDIT_PASTE, [this] { if (m_impl->editor) m_impl->editor->paste(); });
  AddCommand(ID_EDIT_SELECT_ALL, [this] {
    if (m_impl->buffer) m_impl->buffer->FinishLoading();
    if (m_impl->editor) m_impl->editor->selectAll(true);
  });
  AddCommand(ID_EDIT_DELETE, [this] { if (m_impl->editor) Sci(m_impl->editor, QsciScintillaBase::SCI_CLEAR); });
  AddCommand(ID_EDIT_REPEAT, [this] { if (!m_lastFind.empty()) FindText(m_lastFind, m_lastMatchCase, TRUE); });
  AddCommand(ID_EDIT_FIND_PREVIOUS, [this] { if (!m_lastFind.empty()) FindText(m_lastFind, m_lastMatchCase, FALSE); });
  auto editable = [this](CCmdUI* ui) {
    CTextBuffer* b = m_impl->buffer;
    ui->Enable(b != nullptr && !b->GetReadOnly());
  };
  auto hasSelection = [this](CCmdUI* ui) { ui->Enable(m_impl->editor && m_impl->editor->hasSelectedText()); };
  AddUpdate(ID_EDIT_UNDO, [this](CCmdUI* ui) { ui->Enable(m_impl->buffer && m_impl->buffer->CanUndo() && !m_impl->buffer->GetReadOnly()); });
  AddUpdate(ID_EDIT_REDO, [this](CCmdUI* ui) { ui->Enable(m_impl->buffer && m_impl->buffer->CanRedo() && !m_impl->buffer->GetReadOnly()); });
  AddUpdate(ID_EDIT_CUT, [this, hasSelection](CCmdUI* ui) {
    hasSelection(ui);
    if (m_impl->buffer && m_impl->buffer->GetReadOnly()) ui->Enable(FALSE);
  });
  AddUpdate(ID_EDIT_COPY, hasSelection);
  // Paste is offered only while the clipboard holds text (it may hold nothing at all: nothing was
  // copied since the desktop started, or the program that copied has ended).
  AddUpdate(ID_EDIT_PASTE, [editable](CCmdUI* ui) {
    editable(ui);
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr || !data->hasText()) ui->Enable(FALSE);
  });
  AddUpdate(ID_EDIT_DELETE, editable);
  AddUpdate(ID_EDIT_SELECT_ALL, [](CCmdUI* ui) { ui->Enable(TRUE); });
  AddUpdate(ID_EDIT_REPEAT, [this](CCmdUI* ui) { ui->Enable(!m_lastFind.empty()); });
  AddUpdate(ID_EDIT_INDICATOR_POSITION, [this](CCmdUI* ui) {
    int line = 0, column = 0;
    GetCursorPos(&line, &column);
    char text[64];
    std::snprintf(text, sizeof text, "Ln %d, Col %d", line + 1, column + 1);
    ui->SetText(text);
  });
  AddUpdate(ID_EDIT_INDICATOR_CRLF, [this](CCmdUI* ui) {
    int mode = m_impl->buffer ? m_impl->buffer->GetCRLFMode() : CRLF_STYLE_DOS;
    ui->SetText(mode == CRLF_STYLE_UNIX ? "UNIX" : mode == CRLF_STYLE_MAC ? "MAC" : "DOS");
  });
  AddUpdate(ID_EDIT_INDICATOR_COL, [](CCmdUI* ui) { ui->SetText(""); });
  AddUpdate(ID_EDIT_INDICATOR_READ, [this](CCmdUI* ui) { ui->Enable(m_impl->buffer && m_impl->buffer->GetReadOnly()); });
  AddUpdate(ID_INDICATOR_OVR, [this](CCmdUI* ui) { ui->Enable(m_impl->editor && m_impl->editor->overwriteMode()); });
  AddUpdate(ID_EDIT_FIND_PREVIOUS, [this](CCmdUI* ui) { ui->Enable(!m_lastFind.empty()); });
  // Printing through the platform's printer (a PDF file where there is none).
  AddCommand(ID_FILE_PRINT, [this] { Print(false); });
  AddCommand(ID_FILE_PRINT_DIRECT, [this] { Print(true); });
  AddCommand(ID_FILE_PRINT_PREVIEW, [this] { PrintPreview(); });
  AddCommand(ID_FILE_PRINT_SETUP, [] {
    PRINTDLG pd{};
    pd.hwndOwner = TheMainWindow() ? TheMainWindow()->m_hWnd : nullptr;
    pd.Flags = PD_PRINTSETUP;
    PrintDlg(&pd);
  });
  for (UINT id : {static_cast<UINT>(ID_FILE_PRINT), static_cast<UINT>(ID_FILE_PRINT_DIRECT), static_cast<UINT>(ID_FILE_PRINT_PREVIEW),
                  static_cast<UINT>(ID_FILE_PRINT_SETUP)})
    AddUpdate(id, [](CCmdUI* ui) { ui->Enable(TRUE); });
  AddSearchCommands();
}

CTextView::~CTextView() {
  if (m_impl->buffer != nullptr) m_impl->buffer->DetachView(this);
  if (m_impl->lexer != nullptr) m_impl->lexer->Detach();
}

DWORD CTextView::ParseLine(DWORD, int, TEXTBLOCK*, int&) { return 0; }

COLORREF CTextView::GetColor(int index) {
  switch (index) {
    case 0:
    case 1: return GetSysColor(COLOR_WINDOW);
    case 3: return GetSysColor(COLOR_SCROLLBAR);
    case 4: return RGB(0, 0, 0);
    case 5: return RGB(255, 255, 255);
    default: return GetSysColor(COLOR_WINDOWTEXT);
  }
}

BOOL CTextView::Create(CWnd* parent, UINT id, CDocument* document) {
  if (!CView::Create(parent, id, document)) return FALSE;
  HWND hwnd = m_hWnd;
  auto* e = NewEditor<ViewEditor>(hwnd->client);
  m_impl->editor = e;
  // The lexer is set while the editor still shows its own empty text: setting a lexer clears the
  // styles of the whole text shown, which for a big file is a pass over all of it.
  m_impl->lexer = new Lexer(e, this);
  e->lexer = m_impl->lexer;
  ApplyStyles();
  SetLexerLazily(e, m_impl->lexer);
  Sci(e, QsciScintillaBase::SCI_INDICSETSTYLE, kColourIndicator, QsciScintillaBase::INDIC_TEXTFORE);
  Sci(e, QsciScintillaBase::SCI_INDICSETFLAGS, kColourIndicator, QsciScintillaBase::SC_INDICFLAG_VALUEBEFORE);
  m_impl->buffer = LocateTextBuffer();
  if (m_impl->buffer != nullptr) {
    Sci(e, QsciScintillaBase::SCI_SETDOCPOINTER, 0, Sci(m_impl->buffer->impl()->editor, QsciScintillaBase::SCI_GETDOCPOINTER));
    m_impl->buffer->AttachView(this);
    Sci(e, QsciScintillaBase::SCI_SETREADONLY, m_impl->buffer->GetReadOnly() || m_impl->buffer->IsLoading() ? 1 : 0);
  }
  m_impl->filter = new KeyFilter(hwnd, this);
  m_impl->filter->setParent(e);
  e->installEventFilter(m_impl->filter);
  e->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(e, &QWidget::customContextMenuRequested, e, [hwnd, e](const QPoint& p) {
    if (!IsWindow(hwnd)) return;
    QPoint g = e->mapToGlobal(p);
    ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(g.x(), g.y()));
  });
  RECT r;
  GetClientRect(&r);
  e->setGeometry(0, 0, r.right, r.bottom);
  e->show();
  return TRUE;
}

void CTextView::OnInitialUpdate() {
  if (m_impl->editor == nullptr) return;
  SetFont(m_font);
}

void CTextView::OnUpdate(CView*, LPARAM) {
  if (m_impl->editor) m_impl->editor->update();
}

void CTextView::SetFont(const LOGFONT& font) {
  m_font = font;
  if (m_impl->editor == nullptr) return;
  // Fonts and colours change how the lines look, not how they are parsed: nothing is coloured
  // again, the view is only drawn again.
  ApplyStyles();
  m_impl->editor->viewport()->update();
}

// The view's font and the colours of its parser's colour indexes, given to the editor's styles.
void CTextView::ApplyStyles() {
  QsciScintilla* e = m_impl->editor;
  QFont q = plat::gui::LogFontStyle(m_font);
  q.setStyleHint(QFont::TypeWriter);
  q.setFixedPitch(true);
  if (m_font.lfHeight != 0) q.setPixelSize(std::max(1, std::abs(static_cast<int>(m_font.lfHeight))));
  else q.setPointSize(10);
  e->setFont(q);
  if (Lexer* lexer = m_impl->lexer) {
    lexer->setFont(q, -1);
    QColor paper = ToQColor(GetColor(0));
    lexer->setDefaultPaper(paper);
    lexer->setDefaultColor(ToQColor(GetColor(2)));
    for (int style = 0; style < 32; ++style) {
      lexer->setPaper(paper, style);
      lexer->setColor(ToQColor(GetColor(style == 0 ? 2 : style)), style);
    }
  }
  e->setSelectionBackgroundColor(ToQColor(GetColor(4)));
  e->setSelectionForegroundColor(ToQColor(GetColor(5)));
}

void CTextView::GetFont(LOGFONT* font) const { *font = m_font; }

// Every line is coloured again, but only when it is drawn (or asked for): the styling is marked
// as needed from the start, and the lexer is asked for the lines down to those on screen as they
// are painted. Colouring a whole big file here took minutes.
void CTextView::RecolorAll() {
  QsciScintilla* e = m_impl->editor;
  if (e == nullptr) return;
  Sci(e, QsciScintillaBase::SCI_STARTSTYLING, 0, 0);
  e->viewport()->update();
}

LRESULT CTextView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  QsciScintilla* e = m_impl->editor;
  switch (msg) {
    case WM_SIZE:
      if (e) e->setGeometry(0, 0, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_SETFOCUS: {
      LRESULT r = CView::WindowProc(msg, wParam, lParam);
      if (e && !e->hasFocus()) e->setFocus();
      return r;
    }
    case WM_CHAR:
      // A digit typed with Ctrl or Alt was a bookmark key, not text.
      if (wParam >= '0' && wParam <= '9' && (GetKeyState(VK_CONTROL) < 0) != (GetKeyState(VK_MENU) < 0)) return 0;
      if (e && (wParam >= 32 || wParam == '\t') && wParam != 127) {
        ReplaceSelection(std::string(1, static_cast<char>(wParam)));
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
      // The numbered bookmarks: Ctrl+digit sets or clears bookmark n on the caret's line,
      // Alt+digit goes to it.
      if (wParam >= '0' && wParam <= '9' && GetKeyState(VK_SHIFT) >= 0) {
        bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
        if (ctrl != alt) {
          UINT id = (ctrl ? ID_EDIT_TOGGLE_BOOKMARK0 : ID_EDIT_GO_BOOKMARK0) + static_cast<UINT>(wParam - '0');
          if (OnCmdMsg(id, nullptr)) return 0;
        }
      }
      if (msg == WM_SYSKEYDOWN) break;
      if (e != nullptr) {
        // The keys as the editor takes them from the keyboard, with their Ctrl and Shift forms:
        // Ctrl moves by words or to the ends of the text, Shift extends the selection.
        using S = QsciScintillaBase;
        struct Keys {
          WPARAM vk;
          unsigned int plain, shift, ctrl, ctrlShift;
        };
        static const Keys kKeys[] = {
            {VK_RETURN, S::SCI_NEWLINE, S::SCI_NEWLINE, S::SCI_NEWLINE, S::SCI_NEWLINE},
            {VK_BACK, S::SCI_DELETEBACK, S::SCI_DELETEBACK, S::SCI_DELWORDLEFT, S::SCI_DELWORDLEFT},
            {VK_DELETE, S::SCI_CLEAR, S::SCI_CLEAR, S::SCI_DELWORDRIGHT, S::SCI_DELWORDRIGHT},
            {VK_LEFT, S::SCI_CHARLEFT, S::SCI_CHARLEFTEXTEND, S::SCI_WORDLEFT, S::SCI_WORDLEFTEXTEND},
            {VK_RIGHT, S::SCI_CHARRIGHT, S::SCI_CHARRIGHTEXTEND, S::SCI_WORDRIGHT, S::SCI_WORDRIGHTEXTEND},
            {VK_UP, S::SCI_LINEUP, S::SCI_LINEUPEXTEND, S::SCI_LINESCROLLUP, S::SCI_LINEUPEXTEND},
            {VK_DOWN, S::SCI_LINEDOWN, S::SCI_LINEDOWNEXTEND, S::SCI_LINESCROLLDOWN, S::SCI_LINEDOWNEXTEND},
            {VK_HOME, S::SCI_VCHOME, S::SCI_VCHOMEEXTEND, S::SCI_DOCUMENTSTART, S::SCI_DOCUMENTSTARTEXTEND},
            {VK_END, S::SCI_LINEEND, S::SCI_LINEENDEXTEND, S::SCI_DOCUMENTEND, S::SCI_DOCUMENTENDEXTEND},
            {VK_PRIOR, S::SCI_PAGEUP, S::SCI_PAGEUPEXTEND, S::SCI_PAGEUP, S::SCI_PAGEUPEXTEND},
            {VK_NEXT, S::SCI_PAGEDOWN, S::SCI_PAGEDOWNEXTEND, S::SCI_PAGEDOWN, S::SCI_PAGEDOWNEXTEND},
            {VK_INSERT, S::SCI_EDITTOGGLEOVERTYPE, 0, 0, 0},
        };
        const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
        unsigned int command = 0;
        for (const Keys& k : kKeys)
          if (k.vk == wParam) command = ctrl ? (shift ? k.ctrlShift : k.ctrl) : (shift ? k.shift : k.plain);
        if (command != 0) {
          Sci(e, command);
          return 0;
        }
      }
      break;
    case WM_DESTROY:
      if (m_hPreview != nullptr && IsWindow(m_hPreview)) ::DestroyWindow(m_hPreview);
      m_hPreview = nullptr;
      if (m_impl->buffer != nullptr) m_impl->buffer->DetachView(this);
      m_impl->buffer = nullptr;
      if (m_impl->lexer != nullptr) m_impl->lexer->Detach();
      if (e != nullptr) {
        e->removeEventFilter(m_impl->filter);
        QObject::disconnect(e, nullptr, nullptr, nullptr);
        // The lexer stays set but styles nothing more, and the editor lets go of the text (an
        // empty document of its own): the buffer alone decides when the text's memory goes.
        static_cast<ViewEditor*>(e)->lexer = nullptr;
        Sci(e, QsciScintillaBase::SCI_SETMODEVENTMASK, 0);
        Sci(e, QsciScintillaBase::SCI_SETDOCPOINTER, 0, 0);
        m_impl->lexer = nullptr;
        e->hide();
      }
      break;
    default:
      break;
  }
  return CView::WindowProc(msg, wParam, lParam);
}

void CTextView::SetCursorPos(int line, int column) {
  if (QsciScintilla* e = m_impl->editor) e->setCursorPosition(line, column);
}

void CTextView::GetCursorPos(int* line, int* column) const {
  int l = 0, c = 0;
  if (QsciScintilla* e = m_impl->editor) e->getCursorPosition(&l, &c);
  *line = l;
  *column = c;
}

void CTextView::SetSelection(int line1, int col1, int line2, int col2) {
  if (QsciScintilla* e = m_impl->editor) e->setSelection(line1, col1, line2, col2);
}

std::string CTextView::GetSelectedText() const {
  QsciScintilla* e = m_impl->editor;
  if (e == nullptr) return {};
  long a = Sci(e, QsciScintillaBase::SCI_GETSELECTIONSTART), b = Sci(e, QsciScintillaBase::SCI_GETSELECTIONEND);
  return plat::text::Utf8FromWindows1252(Bytes(e, a, b));
}

bool CTextView::CanHoldText(const std::string& text) {
  int lost = 0;
  plat::text::Windows1252FromUtf8(text, &lost);
  return lost == 0;
}

void CTextView::ReplaceSelection(const std::string& text) {
  QsciScintilla* e = m_impl->editor;
  // Typing into a text still coming in reads the rest first (as the editor's own keys do).
  if (m_impl->buffer != nullptr && m_impl->buffer->IsLoading() && !m_impl->buffer->GetReadOnly()) m_impl->buffer->FinishLoading();
  if (e == nullptr || Sci(e, QsciScintillaBase::SCI_GETREADONLY)) return;
  const std::string bytes = plat::text::Windows1252FromUtf8(text);
  Sci(e, QsciScintillaBase::SCI_REPLACESEL, 0, reinterpret_cast<long>(bytes.c_str()));
}

int CTextView::GetColorIndexAt(int line, int column) {
  QsciScintilla* e = m_impl->editor;
  if (e == nullptr) return -1;
  // Coloured down to the end of that line only: the lines after it do not change its colours.
  long lineCount = Sci(e, QsciScintillaBase::SCI_GETLINECOUNT);
  long end = line + 1 < lineCount ? Sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1))
                                  : Sci(e, QsciScintillaBase::SCI_GETLENGTH);
  // Styled from where styling stands (colourising from 0 would start again at the top), as
  // drawing the line would.
  long styled = Sci(e, QsciScintillaBase::SCI_GETENDSTYLED);
  if (end > styled) Sci(e, QsciScintillaBase::SCI_COLOURISE, static_cast<unsigned long>(styled), end);
  if (m_impl->lexer == nullptr) return -1;
  // A line passed by undrawn is coloured as it would be when shown.
  m_impl->lexer->ColourLines(line, line);
  return m_impl->lexer->ColourIndexAt(line, column);
}

BOOL CTextView::FindText(const std::string& what, BOOL matchCase, BOOL forward) {
  QsciScintilla* e = m_impl->editor;
  if (e == nullptr || what.empty()) return FALSE;
  // A search covers the whole file: what is unread is read first.
  if (m_impl->buffer) m_impl->buffer->FinishLoading();
  m_lastFind = what;
  m_lastMatchCase = matchCase;
  // The text is searched for in the document's bytes; one with a character they cannot hold is
  // not in it (its '?' stand-in must not be found instead).
  if (!CanHoldText(what)) return FALSE;
  const std::string bytes = plat::text::Windows1252FromUtf8(what);
  long length = Sci(e, QsciScintillaBase::SCI_GETLENGTH);
  long selStart = Sci(e, QsciScintillaBase::SCI_GETSELECTIONSTART), selEnd = Sci(e, QsciScintillaBase::SCI_GETSELECTIONEND);
  Sci(e, QsciScintillaBase::SCI_SETSEARCHFLAGS, matchCase ? QsciScintillaBase::SCFIND_MATCHCASE : 0);
  auto search = [&](long from, long to) {
    Sci(e, QsciScintillaBase::SCI_SETTARGETSTART, static_cast<unsigned long>(from));
    Sci(e, QsciScintillaBase::SCI_SETTARGETEND, static_cast<unsigned long>(to));
    return e->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, static_cast<unsigned long>(bytes.size()), bytes.c_str());
  };
  long hit = forward ? search(selEnd, length) : search(selStart, 0);
  if (hit < 0) hit = forward ? search(0, selEnd) : search(length, selStart);
  if (hit < 0) return FALSE;
  long end = Sci(e, QsciScintillaBase::SCI_GETTARGETEND);
  Sci(e, QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(hit), end);
  return TRUE;
}

// ---- Bookmarks and replacing ------------------------------------------------------------------

namespace {
constexpr int kPlainBookmark = 10;  // markers 0..9 are the numbered bookmarks
}

int CTextView::GetBookmarkLine(int number) const {
  QsciScintilla* e = m_impl->editor;
  if (e == nullptr || number < 0 || number > 9) return -1;
  return static_cast<int>(Sci(e, QsciScintillaBase::SCI_MARKERNEXT, 0, 1L << number));
}

bool CTextView::HasBookmark(int line) const {
  QsciScintilla* e = m_impl->editor;
  return e != nullptr && (Sci(e, QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line)) & (1L << kPlainBookmark)) != 0;
}

void CTextView::SetBookmark(int number, int line) {
  QsciScintilla* e = m_impl->editor;
  if (e == nullptr || number < 0 || number > 9) return;
  Sci(e, QsciScintillaBase::SCI_MARKERDEFINE, static_cast<unsigned long>(number), QsciScintillaBase::SC_MARK_CIRCLE);
  Sci(e, QsciScintillaBase::SCI_MARKERDELETEALL, static_cast<unsigned long>(number));
  if (line >= 0) Sci(e, QsciScintillaBase::SCI_MARKERADD, static_cast<unsigned long>(line), number);
}

void CTextView::TogglePlainBookmark(int line) {
  QsciScintilla* e = m_impl->editor;
  if (e == nullptr) return;
  Sci(e, QsciScintillaBase::SCI_MARKERDEFINE, kPlainBookmark, QsciScintillaBase::SC_MARK_ROUNDRECT);
  if (HasBookmark(line)) Sci(e, QsciScintillaBase::SCI_MARKERDELETE, static_cast<unsigned long>(line), kPlainBookmark);
  else Sci(e, QsciScintillaBase::SCI_MARKERADD, static_cast<unsigned long>(line), kPlainBookmark);
}

void CTextView::JumpToPlainBookmark(bool forward) {
  QsciScintilla* e = m_impl->editor;
  if (e == nullptr) return;
  int line = 0, column = 0;
  GetCursorPos(&line, &column);
  long mask = 1L << kPlainBookmark;
  long count = Sci(e, QsciScintillaBase::SCI_GETLINECOUNT);
  long hit = forward ? Sci(e, QsciScintillaBase::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), mask)
                     : Sci(e, QsciScintillaBase::SCI_MARKERPREVIOUS, static_cast<unsigned long>(std::max(0, line - 1)), mask);
  // The search goes round the end of the document.
  if (hit < 0) hit = forward ? Sci(e, QsciScintillaBase::SCI_MARKERNEXT, 0, mask)
                             : Sci(e, QsciScintillaBase::SCI_MARKERPREVIOUS, static_cast<unsigned long>(count - 1), mask);
  if (hit >= 0) SetCursorPos(static_cast<int>(hit), 0);
}

void CTextView::ClearPlainBookmarks() {
  if (QsciScintilla* e = m_impl->editor) Sci(e, QsciScintillaBase::SCI_MARKERDELETEALL, kPlainBookmark);
}

int CTextView::ReplaceAll(const std::string& what, const std::string& with, BOOL matchCase) {
  QsciScintilla* e = m_impl->editor;
  if (e != nullptr && m_impl->buffer) m_impl->buffer->FinishLoading();
  if (e == nullptr || what.empty() || Sci(e, QsciScintillaBase::SCI_GETREADONLY)) return 0;
  // Both texts in the document's bytes; a text they cannot hold is neither found nor written as '?'.
  if (!CanHoldText(what) || !CanHoldText(with)) return 0;
  const std::string find = plat::text::Windows1252FromUtf8(what), put = plat::text::Windows1252FromUtf8(with);
  Sci(e, QsciScintillaBase::SCI_SETSEARCHFLAGS, matchCase ? QsciScintillaBase::SCFIND_MATCHCASE : 0);
  Sci(e, QsciScintillaBase::SCI_BEGINUNDOACTION);
  int count = 0;
  long from = 0;
  for (;;) {
    long length = Sci(e, QsciScintillaBase::SCI_GETLENGTH);
    Sci(e, QsciScintillaBase::SCI_SETTARGETSTART, static_cast<unsigned long>(from));
    Sci(e, QsciScintillaBase::SCI_SETTARGETEND, static_cast<unsigned long>(length));
    long hit = e->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, static_cast<unsigned long>(find.size()), find.c_str());
    if (hit < 0) break;
    long replaced = e->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(put.size()), put.c_str());
    from = hit + replaced;
    ++count;
  }
  Sci(e, QsciScintillaBase::SCI_ENDUNDOACTION);
  return count;
}
