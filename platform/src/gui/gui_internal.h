// Shared state of the window layer: the objects behind HWND, HMENU, HACCEL, HCURSOR and HDC, the
// message queue and the conversions between the layer's 8-bit (UTF-8) text and Qt strings.
#pragma once
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QStringList>
class QFontMetrics;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "platform/clipboard.h"
#include "platform/commctrl.h"
#include "platform/resources.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

class QMenuBar;
class QScrollBar;
class QTimer;

// Key codes of the keys of punctuation (by their places on a US keyboard), and of a key that types a
// character no key code names (a letter of another script, an emoji): its character messages
// carry what it typed.
#define VK_OEM_1 0xBA
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_PACKET 0xE7

namespace plat::gui {

// Text: the layer's narrow strings are UTF-8; Qt sees Unicode. Every conversion between the two
// goes through this pair. A byte that begins no well-formed UTF-8 character (text kept from before,
// in Windows-1252) is read as its Windows-1252 character.
QString ToQ(const char* text);
QString ToQ(const std::string& text);
QString ToQ(std::string_view text);
std::string FromQ(const QString& text);
// Bytes of a text held in Windows-1252 (a file of that code page), each its character, and back; a
// character the code page lacks becomes '?', counted in *lost when given.
QString From1252(std::string_view bytes);
std::string To1252(const QString& text, int* lost = nullptr);
// Copies text into a caller's buffer of size bytes, cut between characters (always terminated when
// size > 0); returns the count of bytes written, without the terminator.
int CopyOut(const std::string& text, char* buffer, int size);
std::string Upper(std::string text);

// The font a LOGFONT names on this system (its face mapped to the installed Liberation faces, the
// weight, italic, underline and strike-out), without a size; shared by the GDI and the font dialog.
QString FaceFor(const char* face, int pitchAndFamily);
QFont LogFontStyle(const LOGFONT& lf);
// The font behind a font handle (made by CreateFontIndirect or a stock font); false for anything else.
bool FontOfHandle(HGDIOBJ handle, QFont* font);

// Makes sure a QApplication exists (created on first use, without command line).
void EnsureApplication();
// A message box on screen, with the buttons of its type (and texts of the program's own, when given).
int ShowBoxOnScreen(HWND owner, const std::string& caption, const std::string& text, UINT type,
                    const std::vector<int>& buttons, const std::vector<std::string>& labels);

enum class Kind {
  Custom,      // a registered class: events become messages for its procedure
  Dialog,      // a dialog made from a template
  Button, Edit, Static, ListBox, ComboBox, ScrollBar,
  TrackBar, UpDown, ListView, TreeView, RichEdit,
  StatusBar, ToolBar
};

struct ClassInfo {
  std::string name;  // as registered
  WNDCLASS wc{};
  std::string menuName;  // lpszMenuName kept as a string (or "#id")
  bool intMenu = false;
};

class FrameWidget;
class ClientWidget;

}  // namespace plat::gui

namespace plat {

struct Window {
  gui::Kind kind = gui::Kind::Custom;
  std::string className;
  WNDPROC proc = nullptr;
  DLGPROC dlgProc = nullptr;
  HWND parent = nullptr;  // parent (child windows) or owner (top-level)
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  std::intptr_t userData = 0;
  std::intptr_t msgResult = 0;  // DWLP_MSGRESULT of dialogs
  HBRUSH background = nullptr;
  HCURSOR classCursor = nullptr;
  HMENU menu = nullptr;
  // The table TranslateAccelerator last used for this window: its keys win over the menu bar's
  // mnemonics (Alt+O is Format > Options where the table says so, not the menu with O marked).
  HACCEL accelerators = nullptr;
  HICON icons[2] = {nullptr, nullptr};  // WM_SETICON: small and big
  bool destroyed = false;  // DestroyWindow has begun
  bool createDone = false;
  std::string text;        // window text of registered-class windows and dialogs
  QSize lastClientSize{-1, -1};
  QPoint lastClientPos{-100000, -100000};
  // Widgets: frame is the outer widget (geometry of the window), client the drawing surface; for
  // controls both are the Qt control.
  QPointer<QWidget> frame;
  QPointer<QWidget> client;
  QPointer<QMenuBar> menuBar;
  QPointer<QScrollBar> hScroll;
  QPointer<QScrollBar> vScroll;
  SCROLLINFO scroll[2]{};
  bool scrollShown[2]{false, false};
  // Drawing. The client area's image is backingSize large. A window that has drawn nothing but
  // whole fills of one colour (a frame under its views, a view under a control, a window never
  // shown) holds no pixels for it: backing stays null and every pixel is backingFill until
  // something else is drawn or read (BackingImage).
  QImage backing;
  QSize backingSize;
  QColor backingFill;
  QRegion dirty;
  // What drawing on the window's device contexts changed since the widget was last asked to show
  // it: one bounding rectangle, handed to the widget once when control returns to the event loop
  // (or the device context is released) rather than once for every line of a long trace.
  QRect shownPending;
  bool erasePending = false;
  bool beganPaint = false;  // BeginPaint ran during the current WM_PAINT
  std::vector<HDC> openDCs;
  // Dialog state
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;
  int defaultId = IDOK;
  bool modal = false;
  std::string templateName;
  int baseX = 6, baseY = 13;  // dialog base units (pixels per 4 horizontal and 8 vertical units)
  // Control state
  int checkState = 0;
  bool editModified = false;
  bool suppressNotify = false;
  std::vector<LPARAM> itemData;  // list and combo item data
  HGDIOBJ font = nullptr;        // the font WM_SETFONT gave a control
  std::vector<int> statusEdges;  // status bar part right edges
  std::vector<std::string> statusTexts;
  void* extra = nullptr;  // per-kind state owned by the control's code
  std::function<void()> freeExtra;
};

struct Menu {
  struct Item {
    UINT id = 0;
    std::string text;
    UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED
    bool separator = false;
    bool radio = false;
    bool ownerDraw = false;  // MF_OWNERDRAW: measured and drawn by the owner window
    UINT_PTR data = 0;       // the owner's item data of an owner-drawn item
    HMENU sub = nullptr;
  };
  bool isBar = false;
  std::vector<Item> items;
  HWND ownerWindow = nullptr;  // the window whose bar shows it
};

struct AcceleratorTable {
  std::vector<res::AccelDef> entries;
};

struct Cursor {
  QCursor cursor;
  bool system = false;
};

struct Icon {
  QIcon icon;
  QImage image;
};

}  // namespace plat

namespace plat::gui {

// Window registry
bool IsLive(HWND hwnd);
const ClassInfo* FindClass(const std::string& name);
std::vector<HWND> TopLevelWindows();
std::vector<HWND> AllWindows();
void NoteWindowCreated(HWND hwnd);
void NoteWindowGone(HWND hwnd);
HWND FindChildByClass(HWND parent, const std::string& className);
HWND FindWindowByClassDeep(const std::string& className);

// Qt widget <-> window
HWND WindowOf(const QWidget* widget);
void Attach(QWidget* widget, HWND hwnd);

// Queue
void Post(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Posts a key for a window with the modifiers held now, given back while it is handled; a press's
// text (what TranslateMessage makes its characters of) goes with it.
void PostKey(HWND hwnd, UINT msg, WPARAM w, LPARAM l, const QString* text = nullptr);
// A key message made of input from the keyboard, with the modifiers held and the text typed.
struct KeyMessage {
  MSG msg{};
  bool ctrl = false, shift = false, alt = false;
  bool hasText = false;
  QString text;
};
// The messages a window's own surface makes of a key (its key message) or of text an input method
// composed (a character message for each of the text's bytes); none for a key it has no use for.
std::vector<KeyMessage> SurfaceKeyMessages(HWND hwnd, const QKeyEvent* key, const QInputMethodEvent* composed);
// Runs the shortcut of a key (a menu bar's Alt+letter) at the target as a key typed now would;
// true when a shortcut took it.
bool RunShortcut(QWidget* target, int key, Qt::KeyboardModifiers mods);
// Opens the menu bar of the window's top-level window from the keyboard (F10).
void OpenMenuBarByKeyboard(HWND hwnd);
// A box keeps out the keys typed before it appeared (typed ahead, they would answer it unread).
void KeepKeysTypedBefore(QWidget* box);
bool HasPostedMessages();
// Runs Qt events once: waiting when wait is set and nothing is pending.
void PumpOnce(bool wait);
// Takes the next message the way GetMessage does, without waiting; false when there is none.
bool TakeMessage(MSG* msg, HWND hwnd, UINT minMsg, UINT maxMsg, bool remove);
// Key state kept from the input that was posted.
void SetModifierState(bool ctrl, bool shift, bool alt);
void RememberKeyText(UINT vk, const QString& text);
UINT VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods);

// Painting
// Sizes the window's client image to its client area, without pixels while it is one colour.
void EnsureBacking(HWND hwnd);
// The window's client image with its pixels (made now when it had none); null for a window
// without a client area.
QImage* BackingImage(HWND hwnd);
// A copy of what the window's client image shows, made without keeping pixels for a window of one
// colour; null for a window without a client area.
QImage BackingCopy(HWND hwnd);
// Shows the client image on the client widget for a paint event.
void PaintBacking(HWND hwnd, QPainter& painter);
void Repaint(HWND hwnd);  // the widget shows the backing image again
void Invalidate(HWND hwnd, const QRect& rect, bool erase);
HBRUSH ClassBrush(HWND hwnd);
QColor ToColor(COLORREF c);
COLORREF FromColor(const QColor& c);
QFont DefaultFont(int pointSize = 8);
// Text drawn without smoothing, as every text of the programs is: pixel glyphs on pixel advances.
void MakeAliased(QFont* font);
void FillWithBrush(QImage& image, const QRect& rect, HBRUSH brush);

// Layout of a window's frame: menu bar, scroll bars and client area; SyncGeometry also sends
// WM_SIZE and WM_MOVE when the client area changed.
void LayoutFrame(HWND hwnd);
void SyncGeometry(HWND hwnd);
// Creates the widgets of a registered-class window or dialog frame.
void BuildFrame(HWND hwnd, QWidget* parentWidget, bool topLevel);
HWND NewWindow();
void SetFocusRecord(HWND hwnd);
// Hands a mouse event that `from` got as a message to one of the widgets inside it. An event the
// widget leaves unaccepted climbs back to the window's own client and is not posted to it again:
// each round would post the next message, without end.
void SendMouseToChild(HWND from, QWidget* target, QMouseEvent* event);
// Keeps GetFocus and WM_SETFOCUS/WM_KILLFOCUS in step with Qt's keyboard focus.
void InstallFocusTracking();
// Whether a widget is the client area of one of the layer's windows, whose keys become messages.
bool IsWindowSurface(const QObject* object);
// A scroll bar of a window (SB_HORZ or SB_VERT) whose actions become WM_HSCROLL/WM_VSCROLL.
void MakeWindowScrollBar(HWND hwnd, int bar);
// The scroll code (SB_LINEUP ... SB_THUMBTRACK) of a slider action of Qt's scroll bars; -1 for none.
int ScrollCodeOfSliderAction(int action);

// Menus
void AttachMenuBar(HWND hwnd);
void InitMenuFor(HWND hwnd, HMENU menu);
Menu::Item* FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner = nullptr);

// Controls (dialog.cpp / controls.cpp)
HWND CreateControl(Kind kind, const std::string& className, const std::string& text, DWORD style, DWORD exStyle,
                   const QRect& rect, HWND parent, int id);
bool IsControlClass(const std::string& className, Kind* kind);
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
LRESULT StatusBarProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
LRESULT ToolBarProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
QWidget* MakeCommonControl(Kind kind, HWND hwnd, QWidget* parent);
void Notify(HWND control, WORD code);
// The focus notification a control sends its parent when it gains or loses the focus.
void NotifyFocus(HWND control, bool gained);

// Handler depth: widgets are not deleted while one of our Qt event handlers runs.
void EnterHandler();
void LeaveHandler();
struct HandlerGuard {
  HandlerGuard() { EnterHandler(); }
  ~HandlerGuard() { LeaveHandler(); }
  HandlerGuard(const HandlerGuard&) = delete;
  HandlerGuard& operator=(const HandlerGuard&) = delete;
};
void KillWindowTimers(HWND hwnd);
class ForeignLoopPump {
 public:
  ForeignLoopPump();
  ~ForeignLoopPump();
  ForeignLoopPump(const ForeignLoopPump&) = delete;
  ForeignLoopPump& operator=(const ForeignLoopPump&) = delete;

 private:
  QTimer* timer_;
};
void DropPostedFor(HWND hwnd);

// Script driver: runs one drive line when the program is idle; true when one ran.
bool RunNextDriveLine();

}  // namespace plat::gui

// Metafile recording: a device context made by the metafile functions carries a recorder; the
// drawing calls on it are recorded (in logical units) instead of drawn.
namespace plat {
struct MetafileRecorder;
}
namespace plat::gui {
struct MfObject {
  int type = 0;  // 0 pen, 1 brush, 2 font
  int style = 0;
  int width = 1;
  COLORREF color = 0;
  int hatch = -1;
  bool nullBrush = false;
  LOGFONT font{};
};
enum class MfCall {
  MapMode, WindowExt, WindowOrg, ViewportExt, ViewportOrg, BkMode, PolyFillMode, Rop2, TextAlign, TextColor,
  BkColor, MoveTo, LineTo, Rectangle, Ellipse, Arc, Pie, Chord, ClipRect, Pixel
};
// The MIME data of the formats of a copy (CF_TEXT as text); the caller owns it.
QMimeData* MimeDataOf(const std::vector<ClipboardData>& formats);
// The image a device context draws on (a window's backing or a bitmap); null when it has none.
QImage* ImageOfDC(HDC dc);
// An owner-drawn item as its owner draws it, on an image of that size: a memory device context
// with the font and colours given goes into dis (with the whole item to draw), and draw hands dis to
// the owner (WM_DRAWITEM). Null when no device context could be made.
QImage DrawOwnerDrawnItem(DRAWITEMSTRUCT dis, QSize size, HGDIOBJ font, COLORREF background, COLORREF text,
                          const std::function<void(DRAWITEMSTRUCT*)>& draw);
// A surface of 96 dots per inch for font metrics, the resolution every layout here assumes.
QImage MetricsProbe();
// The lines DrawText breaks a text into at a width (DT_WORDBREAK, DT_SINGLELINE, DT_EXPANDTABS).
QStringList BreakTextLines(const QFontMetrics& fm, const QString& text, int width, UINT format);
// The painter on the open page of a printer's device context (in the device context's pixels:
// the printer's resolution, the origin at the corner of its printable area), for drawing text as
// text; null for any other device context or outside a page. The device context's own page
// picture is printed only when something was drawn on it.
QPainter* PrinterPainterOf(HDC dc);
// The image behind a bitmap handle; null for anything else.
const QImage* BitmapImage(HBITMAP bitmap);
HDC CreateRecordingDC(MetafileRecorder* recorder);
MetafileRecorder* RecorderOf(HDC dc);  // null for an ordinary device context
void FreeRecordingDC(HDC dc);
void MfRecord(MetafileRecorder* r, MfCall call, std::initializer_list<int> args);
void MfPoints(MetafileRecorder* r, bool polygon, const POINT* points, int count);
void MfText(MetafileRecorder* r, int x, int y, const QString& text);
void MfSelect(MetafileRecorder* r, const void* handle, const MfObject& object);
void MfFillRect(MetafileRecorder* r, const RECT& rect, COLORREF color);
// A single text line at a reference point with a temporary alignment (for DrawText).
void MfTextAligned(MetafileRecorder* r, int x, int y, UINT align, const QString& text);
// UTF-16 text of edit controls (line ends CR LF as the 8-bit text has them).
void SetWidgetTextWide(HWND h, const QString& text);
QString WidgetTextWide(HWND h);
// Pictures on a device context: the device rectangle of a logical one and the part of it that
// can show (inside the surface, the DC's clip and a logical clip); false for a DC without pixels
// (metafile recordings among them). Then an image drawn at a device point, with an optional
// one-pixel black frame.
bool DcPictureArea(HDC dc, const RECT& logical, const RECT& logicalClip, QRect* device, QRect* visible);
bool DcDrawPicture(HDC dc, const QImage& part, const QPoint& at, const QRect& frame);
// A packed DIB (a .BMP file without its file header) decoded; null when it cannot be read.
QImage DibImage(const std::uint8_t* bytes, size_t size);
// A metafile picture (Windows format, with or without its placeable header, or enhanced) drawn
// on white into an image of the given size; null when the bytes are no metafile of that kind or
// the size is larger than kMaxMetafilePixels either way.
constexpr int kMaxMetafilePixels = 8192;
QImage RenderMetafile(const std::uint8_t* bytes, size_t size, bool enhanced, QSize pixels);
}  // namespace plat::gui
