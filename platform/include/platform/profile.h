// Profile (INI) files with the semantics the programs rely on: sections and keys without
// regard to case, the default when missing, truncation to the buffer, the file created on
// first write, entries kept in place.
#pragma once
#include "platform/wintypes.h"

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// A value written is read back at once by this program; the file is written when the program is
// idle or ends, before it starts another program or broadcasts, or now when section, key and
// value are all null (that file only; FALSE when it could not be written).
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// Writes every profile file's changes that this program has not written yet.
void FlushProfileWrites();

// One change set of a profile file: the writes made while it lives reach the file together when
// it ends, whichever way the function that holds it returns.
class ProfileChangeSet {
 public:
  explicit ProfileChangeSet(LPCSTR fileName) : fileName_(fileName) {}
  ~ProfileChangeSet() { WritePrivateProfileString(nullptr, nullptr, nullptr, fileName_); }
  ProfileChangeSet(const ProfileChangeSet&) = delete;
  ProfileChangeSet& operator=(const ProfileChangeSet&) = delete;

 private:
  LPCSTR fileName_;
};
