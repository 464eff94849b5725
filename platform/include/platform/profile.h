// Profile (INI) files with the semantics the programs rely on: sections and keys without
// regard to case, the default when missing, truncation to the buffer, the file created on
// first write, entries kept in place.
#pragma once
#include "platform/wintypes.h"

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
