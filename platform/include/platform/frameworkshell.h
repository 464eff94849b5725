// The shell's folder browser: a folder chosen from the file system.
#pragma once
#include <string>

#include "platform/wintypes.h"

namespace plat {
// Shows the folder browser titled `title`, starting in *path; TRUE with the chosen folder in *path,
// FALSE when cancelled. Scripted mode answers it as a file dialog (its line in the transcript is a
// "file" line with the title).
BOOL BrowseForFolder(HWND owner, const char* title, std::string* path);
}  // namespace plat
