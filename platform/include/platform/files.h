// Files and folders: current folder, temporary files, the user's configuration folder
// (the "Windows folder" of the programs), LZ copy.
#pragma once
#include <cstdio>

#include "platform/wintypes.h"

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);
// The user's configuration folder ($ORVANTIS_CONFIG_DIR, else $XDG_CONFIG_HOME/orvantis), created
// when missing; no trailing separator. 0 when it cannot be had.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
DWORD GetTempPath(DWORD size, LPSTR buffer);  // with a trailing separator
// TRUE when path is the program's own folder (the same directory, however it is spelled). The
// program folder may be read-only and is no place for documents.
BOOL IsProgramFolder(LPCSTR path);
// The folder in which a program starts the user's work when nothing names one: the current folder
// unless that is the program folder, else the user's home folder. No trailing separator; 0 when
// there is none.
DWORD GetUserStartFolder(DWORD size, LPSTR buffer);
// An example shipped in a folder the user cannot write (a system install) cannot run there: its
// netlist and results are written beside it. It is opened from a copy in the user's configuration
// folder ("Examples" below it), made together with the other files of its folder not there yet
// (the models it includes). A copy already there may hold the user's edits: it is opened as it is,
// never replaced. out gets the path to open (the example itself where its folder can be written);
// 0 when no copy could be made.
DWORD GetWritableExamplePath(LPCSTR example, LPSTR out, DWORD size);
UINT GetTempFileName(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out);
// GetTempFileName's file kept open: created with O_EXCL|O_NOFOLLOW (mode 0600) and returned open
// for reading and writing, so that nobody can put another file under its name before it is used.
// The descriptor (close-on-exec), or -1 with nothing made; out gets the name (MAX_PATH bytes).
int CreateTempFileHandle(LPCSTR folder, LPCSTR prefix, LPSTR out);

// The scratch file of an atomic save of target: a new file under a unique name beside target
// (target's name, ".orvsave-" and six random letters or digits), made with O_EXCL so that no
// existing file or link is ever written through. It gets the mode a plain creation gives (0666 less
// the umask); the caller writes it and renames it over target (or removes it). It is held (see
// MarkSaveInProgress) while its descriptor is open, and what dead writers of target left beside it
// is removed first, so that a write killed in the middle leaves nothing behind for long.
// Returns the descriptor (close-on-exec) and its name in scratch (size bytes), or -1.
int CreateScratchBeside(LPCSTR target, LPSTR scratch, DWORD size);
// The same with the unique part before the target's extension ("plot.pdf" gives "plot.XXXXXX.pdf"),
// for a file that another program writes and knows by its extension.
int CreateScratchBesideKeepingExtension(LPCSTR target, LPSTR scratch, DWORD size);
// The same as a stdio stream opened for binary writing, or null.
std::FILE* OpenScratchBeside(LPCSTR target, LPSTR scratch, DWORD size);

// A file written beside a user's work (a netlist, a listing, a library, a backup): the new content
// goes to a new file under a unique name beside target (O_EXCL, so no link or file that someone
// else put there is written through) and takes target's name only when it is complete, replacing
// whatever entry had that name, a link included, without following it.
// startWith names a file whose content the new file begins with (target itself for an append, the
// old file for a backup); it is read only when it is a regular file and no link, else the new file
// begins empty. The stream for binary writing, or null (nothing made; also when target is a
// folder); scratch gets its name.
std::FILE* OpenReplacement(LPCSTR target, LPCSTR startWith, LPSTR scratch, DWORD size);
// Closes stream and renames scratch over target when every write succeeded. TRUE when target now
// holds the new content; FALSE with scratch removed and target unchanged otherwise.
BOOL CommitReplacement(std::FILE* stream, LPCSTR scratch, LPCSTR target);
// Closes stream and removes scratch: target stays as it was.
void DiscardReplacement(std::FILE* stream, LPCSTR scratch);
// Writes size bytes to target as a replacement; TRUE when target holds them.
BOOL WriteReplacement(LPCSTR target, const void* data, DWORD size);

// What a file was when a document read or wrote it: enough to tell a later change by anyone (a
// write in place changes its time or size, a replacement its identity).
struct FileStamp {
  bool valid = false;
  unsigned long long device = 0, inode = 0, size = 0;
  long long seconds = 0, nanoseconds = 0;
};
// The stamp of the file at path now; not valid when nothing is there.
FileStamp StampOfFile(LPCSTR path);
// TRUE when the file at path is no longer the one stamp describes. FALSE for an invalid stamp and
// when nothing is at path any more (a save then replaces nobody's work).
BOOL FileChangedSince(LPCSTR path, const FileStamp& stamp);

// A save writes its new file under a scratch name beside the document and renames it into place.
// MarkSaveInProgress(fd) holds a lock on that scratch file for as long as the writing process
// lives, so that a save killed in the middle is told from one still running.
void MarkSaveInProgress(int fd);
// Removes what dead saves of target left: the entries beside target named target + infix + six
// letters or digits that are regular files of this user with one name and that no living writer
// holds locked. Links, folders, other users' files and other names are never touched. Returns how
// many were removed.
int RemoveDeadSaveScratch(LPCSTR target, LPCSTR infix);

// Makes path a new empty file (O_EXCL: never through a link, a dangling one included). FALSE when
// anything has that name already or the file cannot be made.
BOOL CreateEmptyFile(LPCSTR path);

// The program's own temporary folder (mode 0700, made on first use in the temporary path, removed
// with what it holds when the program ends), with a trailing separator: files in it cannot be
// swapped or linked by anybody else, so they may be written and read again by name. The length,
// or 0 when it cannot be had.
DWORD GetPrivateTempPath(DWORD size, LPSTR buffer);
// A new file under a unique name in the private temporary folder, keeping the extension of name
// ("plot.bmp" gives ".../plot.XXXXXX.bmp"). The descriptor (close-on-exec), or -1; out gets the path.
int CreatePrivateTempFile(LPCSTR name, LPSTR out, DWORD size);

DWORD GetFullPathName(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);
BOOL DeleteFile(LPCSTR path);
BOOL CopyFile(LPCSTR source, LPCSTR target, BOOL failIfExists);
BOOL MoveFile(LPCSTR source, LPCSTR target);
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))
#define FILE_ATTRIBUTE_READONLY 0x01
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80
DWORD GetFileAttributes(LPCSTR path);
// TRUE when path names a file that is there (not a folder).
BOOL FileIsThere(LPCSTR path);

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
