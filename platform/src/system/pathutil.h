// Path helpers shared by the system side of the layer.
#pragma once
#include <functional>
#include <string>

namespace plat::sys {

// Backslashes become slashes and a leading drive letter ("C:\...") is dropped, so that paths kept in
// files made on Windows can be used here.
std::string NormalizeSeparators(const std::string& path);

// The path itself when it exists, else the existing path whose components match without regard to
// case; false when there is none.
bool FindNoCase(const std::string& path, std::string* found);

// The folder of the running program (ORVANTIS_PROGRAM_DIR when set), without a trailing separator.
std::string ProgramFolderOfProcess();

// The user's configuration folder, created when missing; empty when it cannot be had.
std::string ConfigFolder();

// Creates the folder and its missing parents (new ones with the given mode). True when it exists.
bool MakeFolders(const std::string& path, unsigned mode);

// True when path is no symbolic link, or one this user made: only such a link is followed when
// a file is replaced (a link in a folder others can write may be anybody's).
bool OwnLinkOrNoLink(const std::string& path);
// Writes data to a new file beside target and renames it over target, so that target is either the
// old or the new file, never a part. mode is used for a target that does not exist yet.
bool ReplaceFileAtomically(const std::string& target, const std::string& data, unsigned mode);
// The same with the content written by write into the new file's descriptor.
bool ReplaceFileWith(const std::string& target, unsigned mode, const std::function<bool(int fd)>& write);

// The process's file creation mask, read without changing it.
unsigned CurrentUmask();

}  // namespace plat::sys
