// Scratch files and folders that a program keeps while it runs (a viewer's copies of a data file, a
// document prepared for mail). Each is locked with flock while its maker holds it open, so a later
// start can tell those of instances that died (killed, or the machine went down) from those of
// instances still running, whoever started them and whatever their process ids have become since.
#pragma once

namespace plat::scratch {

// Locks the open scratch file or folder fd for as long as it stays open (the lock goes with the
// process however it ends). False when the lock cannot be had.
bool Hold(int fd);

// Removes from folder the scratch entries whose names start with prefix and end with suffix
// (letters without regard to case) that belong to this user and that no process holds: regular
// files, and folders together with the regular files in them. Links are neither followed nor
// removed, nor is anything just made (its maker may not have locked it yet). The number removed.
int SweepDead(const char* folder, const char* prefix, const char* suffix);

// Removes the one scratch file at path, as SweepDead would: only when it is a regular file of this
// user that no process holds and that was not just made. True when it was removed.
bool RemoveIfDead(const char* path);

}  // namespace plat::scratch
