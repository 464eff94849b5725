// Tables compiled from a program's resource script. The resource compiler writes a source file
// that fills these records and hands them to RegisterResources at static-initialisation time;
// LoadMenu, LoadAccelerators, LoadString, LoadCursor, LoadIcon, LoadBitmap and the dialog
// functions look them up by name (without regard to case) or by number.
#pragma once
#include <cstddef>
#include "platform/wintypes.h"

namespace plat::res {

// One menu line. Popups open a level that a matching End closes.
enum MenuLineKind { kMenuItem = 0, kMenuPopup = 1, kMenuSeparator = 2, kMenuEnd = 3 };
struct MenuLine { int kind; const char* text; int id; UINT flags; };
struct MenuDef { const char* name; const MenuLine* lines; int count; };

// Accelerator flags
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
struct AccelDef { BYTE flags; WORD key; WORD cmd; };
struct AccelTableDef { const char* name; const AccelDef* entries; int count; };

struct StringDef { UINT id; const char* text; };

enum ImageKind { kImageCursor = 0, kImageIcon = 1, kImageBitmap = 2 };
struct ImageDef { const char* name; int kind; const unsigned char* data; std::size_t size; int hotX; int hotY; };

struct ControlDef {
  const char* className;  // Button, Edit, Static, ListBox, ComboBox, ScrollBar or a common control
  const char* text;
  int id;
  int x, y, cx, cy;  // dialog units
  DWORD style;
  DWORD exStyle;
};
struct DialogDef {
  const char* name;
  int x, y, cx, cy;  // dialog units
  DWORD style;
  const char* caption;
  int fontSize;  // 0 when the script gives no font
  const char* fontFace;
  const ControlDef* controls;
  int count;
};

struct ResourceSet {
  const MenuDef* menus; int menuCount;
  const AccelTableDef* accels; int accelCount;
  const StringDef* strings; int stringCount;
  const ImageDef* images; int imageCount;
  const DialogDef* dialogs; int dialogCount;
};

// Adds a program's tables; later sets win when names repeat.
void RegisterResources(const ResourceSet& set);

// Look-ups by resource name: a string, or MAKEINTRESOURCE(n) which matches the name "n".
const MenuDef* FindMenu(LPCSTR name);
const AccelTableDef* FindAccelerators(LPCSTR name);
const StringDef* FindString(UINT id);
const ImageDef* FindImage(LPCSTR name, int kind);
const DialogDef* FindDialog(LPCSTR name);

}  // namespace plat::res
