// Starting programs and documents, and the program's own folder.
#pragma once
#include <string>
#include <vector>
#include "platform/wintypes.h"

// Starts a program detached; 32 or more when started, 2 when the program was not found.
// The suite's programs (and the simulator bridge "vezeZu") are found in the program folder by name (any case, with or without ".exe" or
// a trailing "d"); other names as a path, else on PATH. No shell is involved.
UINT WinExec(LPCSTR commandLine, UINT showCommand);
// Opens a document, folder, web or mailto link with the desktop's handler (xdg-open, or the
// program named by ORVANTIS_OPEN_COMMAND, given the target as its one argument); > 32 when the
// handler was started, 2 when the file is missing, 31 when there is no handler. Only "open".
HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand);
// The program file's path (ORVANTIS_PROGRAM_DIR replaces its folder in tests).
DWORD GetModuleFileName(HINSTANCE module, LPSTR buffer, DWORD size);

// From now on SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) end the program's
// message loop as WM_QUIT does (exit code 128 + the signal's number), with a Qt dialog open at that
// moment cancelled, so that the program ends by its usual path and removes its temporary files.
void QuitOnTerminationSignals();

// From now on a write past the file-size limit (ulimit -f, as shared machines set) fails with EFBIG,
// as one on a full disk fails with ENOSPC, so that a save says why it failed and the program lives
// on, instead of SIGXFSZ ending it in the middle of the save. Programs it starts get the signal's
// default action back.
void FailWritesPastTheFileSizeLimit();

// Runs the converter command (a program and its first arguments, split as a command line, started
// without a shell) with the input and the target path as its last two arguments, and waits for it
// at most timeoutMs. 1 when it ran and exited with 0; 0 when it could not be started; -1 when it
// failed or did not finish in time (it is then stopped). exitCode gets its exit status.
int RunPictureConverter(const char* command, const char* bitmapPath, const char* targetPath, int timeoutMs,
                        int* exitCode);

// The converter run on bitmapPath to make the picture file targetPath: it writes into the
// program's private temporary folder (a name with target's extension, by which it knows the kind),
// and the picture then replaces targetPath as a new file (never written through a link, never a
// part of a picture). The results of RunPictureConverter, and -2 when the picture could not be put
// in place.
int ConvertPictureInto(const char* command, const char* bitmapPath, const char* targetPath, int timeoutMs,
                       int* exitCode);
// A bitmap's path for such a conversion: a new file in the private temporary folder named after
// target with ".bmp", so that no file beside target is used. 1, or 0 when none could be made.
int MakePrivateBitmapPath(const char* targetPath, char* out, unsigned size);

namespace plat {
// Splits a command line as Windows does: the program name ends at a blank or its closing quote;
// in arguments quotes group blanks, backslashes before a quote escape it, "" inside quotes is one
// quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// One argument in double quotes such that SplitCommandLine gives it back unchanged, whatever
// quotes or backslashes it holds.
std::string QuoteArgument(const std::string& argument);
}  // namespace plat
