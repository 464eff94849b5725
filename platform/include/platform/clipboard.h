// The system clipboard in the Windows shape: open, empty, put and get data by format, and
// private formats registered by name. A registered format travels as its own MIME type, so that
// another process of the suite finds exactly the bytes that were put.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/wintypes.h"

// The id of a private format (0xC000 and above), the same id for the same name (any case) within
// a process; 0 for an empty name.
UINT RegisterClipboardFormat(LPCSTR name);
// The MIME type a registered format travels under; empty for an unknown id.
std::string ClipboardFormatMimeType(UINT format);

// FALSE while the clipboard is open already (it is "busy") or cannot be had.
BOOL OpenClipboard(HWND owner);
// Ends the open clipboard; what was put since EmptyClipboard becomes the clipboard's content.
BOOL CloseClipboard();
// Drops what the clipboard held; only while it is open.
BOOL EmptyClipboard();
// Puts the bytes under the format (a registered one, CF_DIB, CF_METAFILEPICT or
// CF_ENHMETAFILE); only while the clipboard is open and after EmptyClipboard.
BOOL SetClipboardBytes(UINT format, const void* data, std::size_t size);
// The bytes the clipboard holds in the format; empty when none. The clipboard must be open.
std::vector<std::uint8_t> GetClipboardBytes(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

// One of the formats of a selection offered at once (a copy): the bytes of the format. CF_TEXT is
// the program's text, CF_UNICODETEXT the same text in UTF-8 (both hold any script; CF_UNICODETEXT
// wins over CF_TEXT); the
// registered "Rich Text Format" and "PNG" travel as the types other programs on this system read
// (text/rtf, image/png).
struct ClipboardData {
  UINT format;
  std::string bytes;
};
// Puts them all on the clipboard at once, replacing what it held; FALSE when it cannot be had.
BOOL PutDataOnClipboard(const std::vector<ClipboardData>& formats);

namespace plat::testkit {
// Tests: the next OpenClipboard calls fail, as when another program holds the clipboard.
void SetClipboardBusy(bool busy);
}
