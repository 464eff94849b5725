// Basic types, handles and constants of the suite's Windows-shaped layer.
// Values are our own unless a stored file or a peer depends on them.
#pragma once
#include <cstdint>
#include <cstddef>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ATOM = WORD;
using COLORREF = DWORD;
using LPSTR = char*;
using LPCSTR = const char*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

namespace plat {
// Declared but not defined here, so handles are plain pointers to distinct types: passing an HMENU
// where an HWND is expected fails to compile without a cast.
struct Window;
struct DeviceContext;
// Pens, brushes, fonts, bitmaps and regions all share this type, so the compiler does not catch
// one handed over in place of another.
struct GdiObject;
struct Menu;
struct AcceleratorTable;
struct Cursor;
struct Icon;
struct Module;
}  // namespace plat

using HWND = plat::Window*;
using HDC = plat::DeviceContext*;
using HGDIOBJ = plat::GdiObject*;
using HPEN = plat::GdiObject*;
using HBRUSH = plat::GdiObject*;
using HFONT = plat::GdiObject*;
using HBITMAP = plat::GdiObject*;
using HRGN = plat::GdiObject*;
using HMENU = plat::Menu*;
using HACCEL = plat::AcceleratorTable*;
using HCURSOR = plat::Cursor*;
using HICON = plat::Icon*;
using HINSTANCE = plat::Module*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct POINT { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// A marker value, not the address of a window: compare against it, never dereference it.
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(0xffff)))

// Each half is cut to 16 bits before joining, so a negative low half cannot spill into the high
// one: MAKELONG(-1, 2) is 0x0002FFFF.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(a))) | ((static_cast<DWORD>(static_cast<WORD>(b))) << 16)))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// Passing through DWORD keeps a 64-bit result from being sign-extended: MAKELPARAM(0, -1) is
// 0xFFFF0000.
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define LOWORD(l) (static_cast<WORD>(static_cast<std::uintptr_t>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<std::uintptr_t>(l) >> 16) & 0xffff))
// The cast to short restores the sign that LOWORD drops: 0xFFFB gives -5, not 65531.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
// Red sits in the lowest byte: RGB(1, 2, 3) is 0x030201.
#define RGB(r, g, b) (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>((c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
// True for null too, since only the bits above the low 16 are tested.
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)

#ifndef MAX_PATH
#define MAX_PATH 260
#endif
