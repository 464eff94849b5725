// Open and save file dialogs, and the font dialog.
#pragma once
#include "platform/wingdi.h"
#include "platform/winuser.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010  // accepted; the dialogs have no help button
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // "Name\0*.ext;*.ext2\0...\0\0"
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPSTR lpstrFile;     // in: initial name; out: the chosen path
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;  // out: the name without folder
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);

// An added panel: with OFN_ENABLETEMPLATE the dialog template lpTemplateName (the program's
// resources, a WS_CHILD template) is made into a panel beside the file chooser, as a child of a
// window that stands for the file dialog. With OFN_ENABLEHOOK, lpfnHook is the panel's dialog
// procedure: WM_INITDIALOG (lParam: the OPENFILENAME), WM_PAINT and its controls' messages, and
// WM_NOTIFY with an OFNOTIFY when the selection changes (CDN_SELCHANGE) and when a file has been
// chosen (CDN_FILEOK, before the dialog returns). CDM_GETFILEPATH sent to the panel's parent copies
// the selected path (wParam: buffer size, lParam: buffer) and returns its length with the
// terminator, or -1 when nothing is selected.
struct OFNOTIFY {
  NMHDR hdr;  // hwndFrom: the panel's parent
  OPENFILENAME* lpOFN;
  LPSTR pszFile;
};
#define CDN_FIRST (0U - 601U)
#define CDN_SELCHANGE (CDN_FIRST - 1U)
#define CDN_FILEOK (CDN_FIRST - 5U)
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)

#define FNERR_BUFFERTOOSMALL 0x3003
#define FNERR_INVALIDFILENAME 0x3002
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_FINDRESFAILURE 0x0006  // the panel's template is not among the resources
#define CDERR_NOHOOK 0x000B          // OFN_ENABLEHOOK without a hook
DWORD CommDlgExtendedError();

// The font dialog. iPointSize is in tenths of a point; lpLogFont receives the chosen font with its
// height as a character height at the screen's 96 dots per inch.
#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004
#define CF_ENABLEHOOK 0x00000008
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_LIMITSIZE 0x00002000
#define CF_FORCEFONTEXIST 0x00010000
#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400
#define SCREEN_FONTTYPE 0x2000
#define PRINTER_FONTTYPE 0x4000
#define CFERR_NOFONTS 0x2001

using LPCFHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
struct CHOOSEFONT {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;  // printer whose fonts are listed with CF_PRINTERFONTS
  LOGFONT* lpLogFont;
  int iPointSize;  // out: tenths of a point
  DWORD Flags;
  COLORREF rgbColors;  // text colour with CF_EFFECTS
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;
  WORD nFontType;  // out: BOLD_FONTTYPE, ITALIC_FONTTYPE, REGULAR_FONTTYPE, SCREEN_FONTTYPE
  int nSizeMin, nSizeMax;  // with CF_LIMITSIZE, in points
};
// TRUE when a font was chosen; FALSE for Cancel or an error (CommDlgExtendedError tells which).
BOOL ChooseFont(CHOOSEFONT* cf);
