// Common controls: status bar and toolbar, with the class names and styles the resource scripts
// may name for the other common controls.
#pragma once
#include "platform/winuser.h"

#define STATUSCLASSNAME "msctls_statusbar32"
#define TOOLBARCLASSNAME "ToolbarWindow32"
#define TRACKBAR_CLASS "msctls_trackbar32"
#define UPDOWN_CLASS "msctls_updown32"
#define WC_LISTVIEW "SysListView32"
#define WC_TREEVIEW "SysTreeView32"
#define RICHEDIT_CLASS "RichEdit20A"

void InitCommonControls();

// Common styles
#define CCS_TOP 0x0001L
#define CCS_BOTTOM 0x0003L
#define CCS_NORESIZE 0x0004L
#define CCS_NODIVIDER 0x0040L
#define CCS_VERT 0x0080L  // a toolbar's buttons one below the other (a bar docked at a side)
#define SBARS_SIZEGRIP 0x0100L

// Status bar
#define SB_SETTEXT 0x0401
#define SB_GETTEXT 0x0402
#define SB_GETTEXTLENGTH 0x0403
#define SB_SETPARTS 0x0404
#define SB_GETPARTS 0x0406
#define SB_GETRECT 0x040A
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200
HWND CreateStatusWindow(LONG style, LPCSTR text, HWND parent, UINT id);

// Toolbar
#define TBSTYLE_BUTTON 0x0000
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_CHECK 0x0002
#define TBSTYLE_GROUP 0x0004
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_AUTOSIZE 0x0010
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_LIST 0x1000
#define BTNS_BUTTON TBSTYLE_BUTTON
#define BTNS_SEP TBSTYLE_SEP
#define BTNS_CHECK TBSTYLE_CHECK
#define BTNS_CHECKGROUP TBSTYLE_CHECKGROUP
#define BTNS_AUTOSIZE TBSTYLE_AUTOSIZE
#define BTNS_SHOWTEXT 0x0040
#define TBSTYLE_EX_MIXEDBUTTONS 0x00000008
// While the mouse rests on a button the parent is sent WM_SETMESSAGESTRING with the button's command,
// and with 0 when the mouse leaves it (a frame shows the command's prompt in its status bar).
#define TBSTYLE_EX_FLYBY 0x40000000
#define WM_SETMESSAGESTRING 0x0362
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  std::uintptr_t dwData;
  std::intptr_t iString;  // a text pointer, or -1 for none
};
#define TB_ENABLEBUTTON 0x0401
#define TB_CHECKBUTTON 0x0402
#define TB_ISBUTTONENABLED 0x0409
#define TB_ISBUTTONCHECKED 0x040A
#define TB_SETBUTTONSIZE 0x041F  // lParam: MAKELONG(width, height) of the buttons that show only their image
#define TB_GETBUTTONSIZE 0x043A  // returns MAKELONG(width, height)
#define TB_GETRECT 0x0433  // wParam: the command; lParam: the RECT filled in the toolbar's client coordinates
#define TB_BUTTONSTRUCTSIZE 0x041E
#define TB_ADDBUTTONS 0x0414
#define TB_ADDBITMAP 0x0413
struct TBADDBITMAP { HINSTANCE hInst; UINT_PTR nID; };  // nID: the bitmap resource of the images
#define TB_BUTTONCOUNT 0x0418
#define TB_DELETEBUTTON 0x0416  // wParam: the button's position
#define TB_AUTOSIZE 0x0421
#define TB_GETMAXSIZE 0x0453  // lParam: the SIZE filled with the room all buttons take in the bar's direction
#define TB_SETEXTENDEDSTYLE 0x0454
#define TB_GETEXTENDEDSTYLE 0x0455
HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int bitmapCount, HINSTANCE instance, UINT_PTR bitmapId,
                     const TBBUTTON* buttons, int buttonCount, int buttonWidth, int buttonHeight, int bitmapWidth,
                     int bitmapHeight, UINT structSize);

// Tooltips asked of the toolbar's parent with WM_NOTIFY
#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFO (TTN_FIRST - 0)
#define TTN_NEEDTEXT TTN_GETDISPINFO
struct NMTTDISPINFO {
  NMHDR hdr;
  LPSTR lpszText;  // a text, or MAKEINTRESOURCE(string id) with hinst
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using TOOLTIPTEXT = NMTTDISPINFO;
// The tooltip text a toolbar button shows now (asked of the parent as when the mouse rests on it).
int GetToolbarButtonTip(HWND toolbar, int command, LPSTR buffer, int size);

// Styles the resource scripts may name for the other common controls
#define TBS_AUTOTICKS 0x0001L
#define TBS_VERT 0x0002L
#define TBS_HORZ 0x0000L
#define TBS_NOTICKS 0x0010L
#define UDS_WRAP 0x0001L
#define UDS_SETBUDDYINT 0x0002L
#define UDS_ALIGNRIGHT 0x0004L
#define UDS_ALIGNLEFT 0x0008L
#define UDS_AUTOBUDDY 0x0010L
#define UDS_ARROWKEYS 0x0020L
#define UDS_HORZ 0x0040L
#define UDS_NOTHOUSANDS 0x0080L
#define LVS_ICON 0x0000L
#define LVS_REPORT 0x0001L
#define LVS_SMALLICON 0x0002L
#define LVS_LIST 0x0003L
#define LVS_SINGLESEL 0x0004L
#define LVS_SHOWSELALWAYS 0x0008L
#define LVS_NOSORTHEADER 0x8000L
#define TVS_HASBUTTONS 0x0001L
#define TVS_HASLINES 0x0002L
#define TVS_LINESATROOT 0x0004L
#define TVS_SHOWSELALWAYS 0x0020L
