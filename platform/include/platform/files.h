// Files and folders: current folder, temporary files, the user's configuration folder
// (the "Windows folder" of the programs), LZ copy.
#pragma once
#include "platform/wintypes.h"

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);
// The user's configuration folder ($ORVANTIS_CONFIG_DIR, else $XDG_CONFIG_HOME/orvantis), created
// when missing; no trailing separator. 0 when it cannot be had.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
DWORD GetTempPath(DWORD size, LPSTR buffer);  // with a trailing separator
UINT GetTempFileName(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out);
DWORD GetFullPathName(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);
BOOL DeleteFile(LPCSTR path);
BOOL CopyFile(LPCSTR source, LPCSTR target, BOOL failIfExists);
BOOL MoveFile(LPCSTR source, LPCSTR target);
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))
#define FILE_ATTRIBUTE_READONLY 0x01
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80
DWORD GetFileAttributes(LPCSTR path);

// Finds an existing file whose name matches without regard to case when the exact name does not
// exist (files copied from other systems rarely match the case). Writes the found path into out
// and returns 1, or copies path unchanged and returns 0.
int FindFileNoCase(LPCSTR path, LPSTR out, DWORD size);

// LZ copy as a plain file copy: no compressed format is expanded. Only regular files are opened.
#define OF_READ 0x0000
#define OF_CREATE 0x1000
struct OFSTRUCT { BYTE cBytes; BYTE fFixedDisk; WORD nErrCode; WORD reserved1; WORD reserved2; char szPathName[128]; };
#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
int LZOpenFile(LPCSTR path, OFSTRUCT* info, WORD style);  // handle >= 0, negative on failure
LONG LZCopy(int source, int target);                      // bytes copied, negative on failure
void LZClose(int handle);
