// The output browser Lisdorn: document types and their detection, the files that read and write
// documents (with progress, in the MS-DOS code page), the measurement units, printing with its
// page setup and preview, the Options sheet, and the application, its frame, document and view
// with the listing navigation.
#pragma once
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework.h"
#include "platform/files.h"
#include "platform/frameworkrich.h"

namespace lsd {

// ---- Document types ------------------------------------------------------------------------------
enum DocType {
  DOCTYPE_WORD2 = 0,
  DOCTYPE_WORD6_EXTERNAL = 1,
  DOCTYPE_WORD6 = 2,
  DOCTYPE_WRITE = 3,
  DOCTYPE_RTF = 4,
  DOCTYPE_TEXT = 5,
  DOCTYPE_OEMTEXT = 6,
  DOCTYPE_ALL = 7,
  DOCTYPE_EXE = 8,
  DOCTYPE_EMBEDDED = 9,
};

struct DocTypeEntry {
  int type;
  int stringId;  // 0: none
  BOOL canRead;
  BOOL canWrite;
  BOOL duplicate;
  const char* converter;  // null: no converter
  // Part n (0-based) of the row's newline-separated string; empty when absent.
  std::string NamePart(int n) const;
};

constexpr int kDocTypeRows = 12;
extern DocTypeEntry gDocTypeTable[kDocTypeRows];

// Why a file operation failed, as the messages tell it apart.
struct FileError {
  enum Cause {
    none, generic, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile, removeCurrentDir,
    directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull, endOfFile
  };
  int cause = none;
  int osError = 0;
  static FileError FromErrno(int error);
};

void InitDocTypeTable();
// Withdraws the rows again (tests): the next InitDocTypeTable runs anew.
void ResetDocTypeTable();
// The type of the file at path, or -1 when it cannot be opened (error filled in).
int DetectDocumentType(const char* path, FileError* error);
// Row index of a type (the first row with that id), -1 when none.
int FindDocTypeRow(int type);
std::string RowExtension(int row);
// The framework's filter string: pairs of name and pattern, each ended by NUL.
std::string BuildFileFilter(bool forOpen);
int FilterIndexToRow(int index, bool forOpen);
int RowToFilterIndex(int row, bool forOpen);
// The text converters of other word processors do not exist on this system: no converter accepts
// a file, and their rows are withdrawn at first use.
bool ConverterAcceptsFile(const char* converter, const char* path);

// MS-DOS text (OEM, code page 437) and the program's text, UTF-8. Read, each byte is its character.
std::string OemToUtf8(const char* bytes, size_t count);
// Written, each character is its byte of the code page, and one the code page lacks '?'. A byte of
// the text that is no part of a UTF-8 character stands for its Windows-1252 character, as the text
// shows it.
std::string Utf8ToOem(const std::string& text);
// The characters of a text that the code page lacks: each once, in the order met (UTF-8), and how
// many there are in all.
struct OemLoss {
  std::vector<std::string> characters;
  size_t count = 0;
};
OemLoss OemLacking(const std::string& text);

// A file read or written in pieces that shows its progress in the frame's message bar.
class CProgressFile {
 public:
  explicit CProgressFile(CFrameWnd* frame) : m_frame(frame) {}
  virtual ~CProgressFile();
  CProgressFile(const CProgressFile&) = delete;
  CProgressFile& operator=(const CProgressFile&) = delete;
  // Opens for reading, or for writing into a new file beside path that Commit puts in its place.
  BOOL Open(const char* path, bool write, FileError* error);
  virtual size_t Read(char* buffer, size_t count);
  virtual BOOL Write(char* buffer, size_t count);
  // Ends a write: the new file takes the target's place. FALSE (error filled) when it cannot.
  BOOL Commit(FileError* error);
  unsigned long long Length() const { return m_fileLength; }
  bool Failed() const { return m_failed; }
  FileError LastError() const { return m_error; }
  unsigned long long m_lengthForProgress = 0;

 protected:
  void ShowPercent(int percent);
  CFrameWnd* m_frame;
  std::FILE* m_file = nullptr;
  std::string m_target, m_temporary;
  unsigned long long m_position = 0, m_fileLength = 0;
  int m_lastPercent = -1;
  bool m_failed = false;
  bool m_writing = false;
  FileError m_error;
};

// An MS-DOS text file: read as UTF-8, written from UTF-8 (whole characters each Write).
class COemTextFile : public CProgressFile {
 public:
  using CProgressFile::CProgressFile;
  size_t Read(char* buffer, size_t count) override;
  BOOL Write(char* buffer, size_t count) override;

 private:
  // A byte of the upper half becomes two or three of UTF-8: what a read made beyond the count
  // asked for waits for the next.
  std::string m_converted;
  size_t m_convertedAt = 0;
};

// ---- Measurement units ------------------------------------------------------------------------
struct MeasurementUnit {
  int twipsPerUnit;
  int smallDivision, mediumDivision, largeDivision;  // ruler ticks, twips
  int minimumMove;                                   // twips
  int abbreviationId;                                // string resource
  bool spaceBefore;                                  // a blank between number and abbreviation
  std::string abbreviation;
};
// The width of the page a text wrapped to the ruler is laid out on (8.5 inches), margins included.
constexpr int kRulerPageTwips = 12240;
constexpr int kMeasurementUnitCount = 7;
extern MeasurementUnit gMeasurementUnits[kMeasurementUnitCount];
void LoadUnitAbbreviations();
// The application's unit (index 0 to 3).
const MeasurementUnit& CurrentUnit();
// A length typed with or without a unit's abbreviation, in twips; false when it cannot be read.
bool MeasurementFromText(const char* text, int* twips);
// A length in the current unit with at most the given decimals (trailing zeros left out).
std::string MeasurementToText(int twips, int decimals);
// Reads a dialog's length field as the measurement exchange does: an empty or unreadable field, or
// one beyond ±limit twips, is told and focused and gives false.
bool ExchangeMeasurement(CDialog* dialog, int id, int limit, int* twips);

// ---- Printing ---------------------------------------------------------------------------------------
class CBrowserView;
// The page margins, in twips, as the Page Setup dialog edits them; IDOK when they were changed.
INT_PTR RunMarginsDialog(CWnd* parent, RECT* margins);
// Dotted lines at the four margins of a page drawn at dotsPerInch on dc (whose origin is the
// paper's top left corner), each across the whole device.
void DrawMarginGuides(HDC dc, int dotsPerInch, int paperWidthTwips, int paperHeightTwips, const RECT& marginsTwips);
// The paper of the default printer (twips); A4 portrait when there is no printer to ask.
SIZE DefaultPaperTwips();
// Page of the view as print preview shows it: the paper at dotsPerInch with the text and the
// margin guides. The caller deletes the bitmap; the count of pages comes back through pages.
HBITMAP RenderPreviewPage(CBrowserView* view, int page, int dotsPerInch, int* pages);
// The Options sheet starting at the given page (0 units, 1 Text, 2 Rich Text, 3 Word 6, 4 Write,
// 5 Embedded); IDOK when its settings were taken.
INT_PTR RunOptionsSheet(CWnd* parent, int startPage);

// ---- Application state ----------------------------------------------------------------------------
// The frame's bars by their ids.
constexpr UINT kToolBarId = 59392;
constexpr UINT kStatusBarId = 59393;
constexpr UINT kFormatBarId = 59396;
constexpr UINT kRulerId = 59397;

// The bytes of a serialisable object. A storing archive collects what the object writes; a loading
// one hands out the bytes it was given, in order, and fails when the object asks for more than is
// left or finds them not to be its own (the object then stays as it was).
class ByteArchive {
 public:
  ByteArchive() = default;  // storing
  explicit ByteArchive(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)), m_storing(false) {}
  bool IsStoring() const { return m_storing; }
  void WriteByte(unsigned char value) { m_bytes.push_back(value); }
  void WriteUInt32(uint32_t value);  // little-endian
  bool ReadByte(unsigned char* value);
  bool ReadUInt32(uint32_t* value);
  bool AtEnd() const { return m_at >= m_bytes.size(); }
  void Fail() { m_failed = true; }
  bool Failed() const { return m_failed; }
  const std::vector<unsigned char>& Bytes() const { return m_bytes; }

 private:
  std::vector<unsigned char> m_bytes;
  size_t m_at = 0;
  bool m_storing = true;
  bool m_failed = false;
};

class CSerializable {
 public:
  virtual ~CSerializable() = default;
  virtual void Serialize(ByteArchive& ar) = 0;
};

// Which of the frame's bars show, and where each stands: one entry per bar, the bars of each edge
// in the order of their row. A layout without entries was never stored, and every bar counts as
// shown, in its place at the top.
struct BarLayout : CSerializable {
  // Where a bar stands: docked on an edge, or floating in its own window.
  enum Edge { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3, kFloating = 4 };
  struct Entry {
    UINT bar;
    bool visible;
    bool placed = false;  // false: a layout stored before bars could move, the bar at its place at the top
    int edge = kTop;
    int x = 0, y = 0;  // a floating bar's window: its client area's screen point
  };
  std::vector<Entry> entries;
  bool Empty() const { return entries.empty(); }
  // The visibility of a bar: its entry's, shown when it has none.
  bool Shows(UINT bar) const;
  void Set(UINT bar, bool visible);
  // The entry of a bar; null when it has none.
  const Entry* Find(UINT bar) const;
  // Per bar its id as a 32-bit little-endian number and a byte: 1 shown, 0 hidden, plus 2 when the
  // bar's place follows: a byte with its edge, and for a floating bar the point as two 32-bit
  // little-endian signed numbers. Loading takes only a layout of the frame's four bars, each at most
  // once (the status bar, always at the bottom, without a place), so that a layout stored before
  // the bars could move (five bytes per bar) reads as those bars at the top.
  void Serialize(ByteArchive& ar) override;
};

struct DocTypeSettings {
  const char* section;  // null: never stored
  int wordWrap;
  int defaultWordWrap;
  BarLayout primary;    // the main frame's bars for the type's documents
  BarLayout auxiliary;  // a container's bars (embedded documents; kept and stored as read)
};

// A print command of the shell: /p file (the default printer) or /pt file printer driver port.
struct ShellPrint {
  enum Command { kNone, kPrint, kPrintTo };
  int command = kNone;
  std::string file, printer, driver, port;
};
void ParseShellPrint(const char* commandLine, ShellPrint* print);
// The printer names of a /pt command as one DEVNAMES block: four 16-bit offsets (driver = 8, device,
// output, default flag 0), then the driver, printer and port names, each ended by NUL. Empty unless
// all three names are given.
std::vector<unsigned char> MakeDevNames(const std::string& driver, const std::string& printer, const std::string& port);
// The printer named in a DEVNAMES block; empty when the block holds none.
std::string DevNamesPrinter(const std::vector<unsigned char>& devNames);
// Whether a stored frame rectangle can place the window: a positive size, and both its top-left and
// its bottom-right corner on the screen (the screen's right and bottom edges lie outside it).
bool FrameRectFitsScreen(const RECT& r, int screenWidth, int screenHeight);

class CBrowserView;
class CBrowserDoc;
class CEmbeddedItem;

// Removes the copies this browser handed to the mail program (Send), with their folders.
void RemoveSentCopies();

class CBrowserApp : public CWinApp {
 public:
  CBrowserApp();
  BOOL InitInstance() override;
  int ExitInstance() override;
  // A file already shown comes to the front; where it changed on disk since it was read, its new
  // text is read first (see CBrowserDoc::ReadAgainIfChanged).
  CDocument* OpenDocumentFile(const char* path) override;
  // The help call of the frame's help mode: a contents request shows the contents as the Help
  // commands do (HELP_FINDER); anything else goes to the browser's help call as it is.
  void WinHelp(UINT_PTR data, UINT command) override;
  void LoadSettings();
  void SaveSettings();
  DocTypeSettings& SettingsForType(int type);
  // The windows told of printer changes (views and format bars); each adds itself when created and
  // leaves when destroyed.
  void AddNoticeWindow(HWND window);
  void RemoveNoticeWindow(HWND window);
  // Tells every notice window that the printer or its settings changed: the views take the
  // printer's page anew, the format bars their fonts.
  void BroadcastPrinterChange(bool updateSelection);
  // The printer names of the command line's /pt (a DEVNAMES block); empty without them.
  std::vector<unsigned char> BuildPrinterNames() const;
  // The printer documents go to: the one /pt named, or the default one (empty).
  std::string PrinterName() const { return DevNamesPrinter(m_printerNames); }
  // True when a running browser shows the file (it has come to the front).
  bool FindWindowWithFile(const char* fileName);
  BOOL AskFileName(char* fileName, UINT titleId, DWORD flags, BOOL open, int* docType);
  // The /p and /pt commands: prints the named file and lets the program end; FALSE when nothing
  // was printed.
  BOOL PrintFromShell();
  void OnFileNewCommand();
  void OnFileOpenCommand();
  BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;
  // Command-line state.
  bool m_forceText = false;
  bool m_selectFirstError = false;
  bool m_promptForType = true;
  int m_newDocType = DOCTYPE_TEXT;
  bool m_forceOem = false;
  std::string m_commandFile;
  // Settings.
  int m_wordSel = 1;
  int m_units = 0;
  int m_maximized = 0;
  RECT m_frameRect{0, 0, 0, 0};
  RECT m_pageMargin{1800, 1440, 1800, 1440};
  DocTypeSettings m_settings[6] = {{"Text", 0, 0, {}, {}},  {"RTF", 1, 1, {}, {}}, {"Word6", 2, 2, {}, {}},
                                   {"Write", 2, 2, {}, {}}, {"IP", 2, 2, {}, {}},  {nullptr, 0, 0, {}, {}}};
  bool m_settingsLoaded = false;
  UINT m_openMessage = 0;
  UINT m_printerMessage = 0;
  bool m_largeIcons = false;  // the screen has 120 or more dots per inch
  ShellPrint m_shellPrint;
  std::vector<unsigned char> m_printerNames;
  std::vector<HWND> m_noticeWindows;
};

CBrowserApp* BrowserApp();
std::string LoadText(UINT id);
// The string resource with its first "%1", "%2" ... replaced by the arguments in turn.
std::string LoadTextWith(UINT id, std::initializer_list<std::string> arguments);
// Reads the command line as the browser does: switches (after '-' or '/') and the file name.
void ParseBrowserCommandLine(const char* commandLine, bool* forceText, bool* selectFirstError, std::string* file);

// ---- Format bar ------------------------------------------------------------------------------------
// Notifications of the format bar to its frame, which passes them to the view: the header, then the
// character format they carry (the mask tells which fields count).
constexpr UINT FORMATBAR_SETFORMAT = 0x1000;
constexpr UINT FORMATBAR_GETFORMAT = 0x1001;
constexpr DWORD kFormatFace = 0x20000000;  // face (and character set)
constexpr DWORD kFormatSize = 0x80000000;  // height in twips
struct FormatBarNotify {
  NMHDR hdr;
  DWORD mask = 0;
  char face[32] = "";
  int twips = 0;
};
constexpr UINT kFontBoxId = 165;
constexpr UINT kSizeBoxId = 166;
constexpr UINT kFormatButtonsId = 0x100;  // the button strip inside the bar

// The text of a size (twips) as the size box shows it: whole or half points, empty when negative.
std::string FormatSizeText(int twips);
// The size typed into the size box, in twips: -1 for an empty text, -2 for one that is not a number.
int ParseSizeText(const char* text);
// The popup of the 17 colour commands (32782 to 32798): owner-drawn items, each a swatch of its
// colour (ColorFromCommand) and its name (the command's string); the item data is the command.
class CColorMenu : public CMenu {
 public:
  CColorMenu();
  // The name's width on the display plus 50 pixels for the swatch, and the name's height.
  void MeasureItem(MEASUREITEMSTRUCT* mis) override;
  // The swatch from 5 to 45 pixels from the left and 2 pixels inside the top and bottom, the name
  // 50 pixels from the left; the highlight colours while the item is selected.
  void DrawItem(DRAWITEMSTRUCT* dis) override;
};

// One entry of the font name box: the face with the script it was offered in, and where it came
// from (0x100 the printer, 0x200 an outline (TrueType) font, 0x400 a device font).
constexpr int kFontOnPrinter = 0x100, kFontTrueType = 0x200, kFontDevice = 0x400;
struct FontItem {
  std::string face;
  std::string script;
  BYTE charset = 0;
  BYTE pitchAndFamily = 0;
  int flags = 0;
};
// The texts of the font list's entries for the items in their order: the face, followed by
// " (script)" when the face comes more than once and the item has a script.
std::vector<std::string> FontListTexts(const std::vector<FontItem>& items);

// The images of the format bar's buttons: bitmap 139 with 16-pixel images on 23 x 22 buttons, or on
// screens of 120 pixels per logical inch and more bitmap 141 with 24-pixel images on 31 x 30 buttons.
struct FormatBarImages {
  UINT bitmap;
  int imageSize;
  int buttonWidth, buttonHeight;
};
FormatBarImages FormatBarImagesFor(int pixelsPerInch);

// The bars take no keyboard: focus given to one (a click on it) goes to the frame's text.
void GiveKeyboardToText(const CWnd* bar);

// The second bar of the frame: font name and size boxes and the character and paragraph buttons.
class CFormatBar : public CWnd {
 public:
  ~CFormatBar() override;
  BOOL Create(CFrameWnd* frame);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override {}
  // Buttons from the frame's update handlers, and both boxes from the selection unless the keyboard
  // focus is in one of them.
  void Update(CFrameWnd* frame);
  void SyncBoxes();
  // Refills the font list (fonts or printer changed), keeping what the box shows.
  void FillFonts();
  // Fills the size box with the sizes offered for a face.
  void FillSizes();
  // Shows a size (twips; negative: none) unless the box shows it already.
  void ShowSize(int twips);
  void ShowFace(const std::string& face);
  // What leaving a box does: the typed face or size sent to the frame; false when nothing was sent.
  bool CommitFace();
  bool CommitSize();
  HWND FontBox() const { return GetDlgItem(m_hWnd, kFontBoxId); }
  HWND SizeBox() const { return GetDlgItem(m_hWnd, kSizeBoxId); }
  HWND Buttons() const { return m_buttons; }
  int Height() const { return m_height; }
  // The bar's size lying along an edge or floating: the boxes and all the buttons.
  SIZE BarSize() const;
  // The entry of the font list at an index; null when there is none.
  const FontItem* FontEntry(int index) const;
  int m_lastSize = 240;

 private:
  void Notify(UINT code, FormatBarNotify* note);
  // An entry of the font list: the glyph of a TrueType or device font at the left, the text at x 22.
  void DrawFontEntry(const DRAWITEMSTRUCT* dis);
  HWND m_buttons = nullptr;
  int m_height = 28;
  int m_fontItemHeight = 15;  // the larger of 15 and the interface font's height
  std::vector<std::unique_ptr<FontItem>> m_fontItems;  // the font list's entries, by their item data
  HBITMAP m_fontGlyphs = nullptr;                      // bitmap 167: printer glyph at x 0, TrueType at x 16
};

// The ruler above the text: the page's text width in the current unit, and the selected paragraphs'
// left, first-line and right indents and tab stops as markers that the mouse drags.
class CIndentRuler : public CWnd {
 public:
  enum Marker { kNone = -1, kLeftBlock = 0, kLeftArrow = 1, kFirstLine = 2, kRightIndent = 3, kFirstTab = 10 };
  static constexpr int kTabCount = 32;
  static constexpr int kBandTop = 4;
  static constexpr int kBandHeight = 17;
  BOOL Create(CFrameWnd* frame);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override {}
  // The markers from the view's page, margins and the selection's paragraph format (not while a
  // marker is dragged).
  void Update(CBrowserView* view);
  int Height() const { return kBandHeight + 9; }
  // The ruler's size floating: as long as the page is wide.
  SIZE BarSize() const;
  bool Tracking() const { return m_tracked != kNone; }
  // Pixels in the ruler of a position in twips from the left margin, and back.
  int XOf(int twips) const;
  int TwipsOf(int x) const;
  // The marker under a point of the ruler (kFirstTab + i for tab marker i), kNone when none.
  int HitTest(POINT p) const;
  int m_left = 0, m_first = 0, m_right = 8640;  // twips from the left margin
  int m_tabs[kTabCount] = {};                   // 0: no tab stop
  int m_textWidth = 8640, m_pageRight = 10440;  // twips: text width, page width less the left margin
  int m_textLeft = 15, m_scroll = 0, m_dpi = 96;

 private:
  void Paint(HDC dc);
  void BeginDrag(POINT p);
  void DragTo(POINT p);
  void EndDrag();
  CBrowserView* View() const;
  int m_tracked = kNone;
  int m_min = 0, m_max = 0;
};

// ---- Frame, document and view -----------------------------------------------------------------
class CMainFrame : public CFrameWnd {
 public:
  CMainFrame();
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void ActivateFrame(int cmdShow = -1) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Whether a bar shows, by its id (toolbar, status bar, format bar, ruler).
  bool BarShownById(UINT bar) const;
  // The bars' visibility and places into a layout, and a layout onto the bars: a bar the layout
  // gives no place (or one it may not take) goes back to its place at the top; for a text
  // document a layout without entries leaves the format bar and the ruler hidden.
  void StoreLayout(BarLayout* layout) const;
  void ApplyLayout(const BarLayout& layout, bool textType);
  // The window icons of the document kinds: rich text and the others, text, Write.
  HICON m_iconRich = nullptr, m_iconText = nullptr, m_iconWrite = nullptr;
  void UpdateControlBars() override;
  void ShowFormatBar(bool show);
  bool FormatBarShown() const;
  // The colour popup below the bar's Color button.
  void ShowColorMenu();
  CFormatBar m_wndFormatBar;
  CIndentRuler m_wndRuler;
  void ShowRuler(bool show);
  bool RulerShown() const;
  // Sets the message bar's text and repaints it at once.
  void SetMessageText(const char* text);
  // Whether the frame's document is the file at fullPath (case ignored).
  bool ShowsFile(const std::string& fullPath);
};

class CBrowserDoc : public CDocument {
 public:
  CBrowserDoc();
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(const char* path) override;
  BOOL OnSaveDocument(const char* path) override;
  BOOL DoSave(const char* path, BOOL replace = TRUE) override;
  BOOL IsModified() override;
  void SetModifiedFlag(BOOL modified = TRUE) override;
  void OnCloseDocument() override;
  void ReportSaveLoadException(const char* path, const FileError& error, bool saving, UINT defaultId);
  void ChangeType(int type, bool quiet);
  void StoreTypeLayout(int type);
  void ApplyTypeLayout(int type);
  int SettingsTypeOf(int type) const;
  void OnOptions();
  // File > Send: the document attached to a new message of the desktop's mail program.
  void Send();
  CBrowserView* GetView() const;
  // The item standing for the whole document.
  CEmbeddedItem GetEmbeddedItem();
  // A long text file is shown after its first piece and read on behind it: ContinueLoading reads
  // up to budget bytes more (false once the whole file is in), FinishLoading reads the rest now
  // (before a search, a save or printing), StopLoading gives up (another file, closing).
  bool IsLoading() const { return m_loading != nullptr; }
  bool ContinueLoading(size_t budget);
  void FinishLoading();
  void StopLoading();
  // Opened again while shown: where the file changed on disk since it was read or saved here (a
  // new run rewrote the listing), it is read again; a document with changes of its own asks
  // first, keeping them unless told otherwise. False only when that read failed.
  bool ReadAgainIfChanged();
  int m_docType = -1;
  int m_incomingType = -1;
  bool m_richText = true;

 private:
  BOOL ReadInto(const char* path, FileError* error);
  // Converts a Word or Write document into rich text, or rich text into a Word document, with the
  // office converter, showing its progress in the status bar; Escape stops it. False when it
  // failed (error says how), or was cancelled or stopped at the time limit and said so
  // (m_conversionReported: nothing more to tell).
  bool Convert(const std::string& input, const char* inputName, const char* format, const char* outputExtension,
               std::string* output, FileError* error);
  bool m_conversionReported = false;
  // What the rich text read left out (DroppedPart flags): a save says so first, as the file it
  // writes will be without it.
  unsigned m_droppedParts = 0;
  // The paper and margins the rich text read gave (none for a new document or text): a save
  // writes them back.
  plat::rich::PageSetup m_page;
  // The document's file as it was when read or last saved here (size, time, identity): a save
  // that finds it changed since, by another program or another window, asks before replacing it.
  bool AgreesToReplaceChangedFile(const std::string& path);
  FileStamp m_diskStamp;
  // True when the user has been told and wants to save without what the read left out.
  bool AgreesToDropParts(int type);
  // True when the text has no characters the file's code page lacks, or the user, told which,
  // wants them written as '?'.
  bool AgreesToLoseCharacters(const OemLoss& loss);
  std::unique_ptr<CProgressFile> m_loading;
  std::string m_loadingPath;
  // The text was read from a file that holds binary data (NUL bytes: a word processor's
  // document, a picture, a program): it is shown, but never written back as text, nor over its
  // file in another type, which would destroy it.
  bool m_binaryText = false;
  void NoteBinary(const char* bytes, size_t count);
  // Says so and is true when the document is not to be written to path for that reason.
  bool RefusesBinaryWrite(const std::string& path);
  // A text whose line ends are of several kinds is written with one kind: true when the user,
  // told so, wants that.
  bool AgreesToUnifyLineEnds(int type);
};

// The texts the date and time dialog offers for a moment: short dates, long dates and times, each
// text once.
std::vector<std::string> DateTimeTexts(std::time_t when);
// Paste Special: its command and the names its dialog gives the clipboard's forms.
constexpr UINT kPasteSpecialId = 57638;
const char* PasteFormName(CRichTextView::PasteForm form);
// The colour of a colour command (32782 to 32797 the default palette's colours, 32798 and any other
// the window text colour).
COLORREF ColorFromCommand(UINT command);

// The aspects an item is shown in; only the content is measured here.
constexpr int DVASPECT_CONTENT = 1;
constexpr int DVASPECT_ICON = 4;

// A range of the document's characters as another program takes it: as rich text (its native
// data) and as a picture of the range laid out as the view shows it. Object embedding does not
// exist on this system: the item serves the copies of the view (the whole document or a copied
// selection), not other programs' containers.
class CEmbeddedItem {
 public:
  // end -1: to the end of the text. The whole document is 0, -1.
  CEmbeddedItem(CBrowserDoc* document, long start, long end) : m_document(document), m_start(start), m_end(end) {}
  // The rich text the view gives for a copied selection; without it the item stands for the
  // whole document.
  void AttachSourceData(std::string richText) {
    m_sourceData = std::move(richText);
    m_hasSource = true;
  }
  // The item's native data: the source's rich text, all of it; else the document as it saves.
  std::string Serialize() const;
  // The size of the rendered range in HIMETRIC (0.01 mm); FALSE for an aspect other than the
  // content or without a view (size unchanged).
  BOOL OnGetExtent(int aspect, SIZE* size) const;
  // Renders the range into dc and gives its size (HIMETRIC); FALSE without a view.
  BOOL OnDraw(HDC dc, SIZE* size) const;
  CBrowserView* GetView() const;

 private:
  BOOL MeasureAndDraw(HDC dc, SIZE* size, bool draw) const;
  CBrowserDoc* m_document;
  long m_start, m_end;
  std::string m_sourceData;
  bool m_hasSource = false;
};

class CBrowserView : public CRichTextView {
 public:
  CBrowserView();
  // A copy of the selection: its text, its rich text and a picture of it (the embedded item's).
  std::vector<ClipboardData> GetClipboardData() override;
  CBrowserDoc* GetDocument() const { return static_cast<CBrowserDoc*>(m_pDocument); }
  BOOL Create(CWnd* parent, UINT id, CDocument* document) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void FindNextErrorMessage();
  void FindNextWarningMessage();
  // The timer that reads the rest of a long file in the background.
  void StartBackgroundLoading();
  void StopBackgroundLoading();
  void SelectFirstError();
  void ScrollToTop();
  void ScrollToEnd();
  // Selects the next hit of what from the selection as the view's find does; false when none.
  bool FindAndSelect(const std::string& what, bool matchCase, bool wholeWord);
  void ApplyDefaultFormat(bool text);
  void OnPageSetup();
  // Print (direct: the default printer without asking); false when nothing was printed.
  bool Print(bool direct);
  void OnPrintPreview();
  void ResetFirstSearch() { m_firstSearch = true; }
  // The frame's bars follow the selection: one update after the moves a message brings.
  void OnSelectionChanged() override;
  // Ctrl+End while a long listing is read: the rest is read first, so the end is the file's.
  void OnBeforeMoveToEnd() override;
  plat::rich::CharFormat m_textFormat, m_richFormat;
  bool m_errorSearchActive = false;
  bool m_warningSearchActive = false;
  RECT m_margins{1800, 1440, 1800, 1440};
  // The paper (twips) of the printer the view prints on, taken anew at each printer change; the
  // print preview lays the pages out on it.
  SIZE m_printerPaper{11906, 16838};

 private:
  void FindNextMarker(const char* marker, bool* active, const char* notFound);
  void OnFindCommand();
  // One Find Next of the find dialog: searches on from the selection, reports the end of the search.
  void FindFromDialog(const std::string& what, bool matchCase);
  bool m_firstSearch = true;
  long m_initialPosition = 0;
  std::string m_lastFind;
  bool m_lastMatchCase = false;
  bool m_barUpdatePending = false;
};

}  // namespace lsd

using namespace lsd;
