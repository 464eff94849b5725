// The "Edit User Part" dialog and the commands that open it.
#pragma once
#include "parts/symbols/symbolrecord.h"
#include "parts/userparts/userpartfile.h"
#include "platform/wintypes.h"

constexpr int USER_PART_DEVICE_TYPE_COUNT = 37;
struct UserPartDeviceType {
  const char* code;
  const char* text;
};
extern const UserPartDeviceType gDeviceTypes[USER_PART_DEVICE_TYPE_COUNT];

// The edit dialog on a prepared part; a given symbol becomes the working (embedded) symbol when it
// has a name. The part receives the edited fields. 1 when saved, 0 when cancelled.
int EditUserPart(HWND owner, UserPart* part, const SymbolRecord* symbol);

// "Browse for User Part Symbol": 0 symbol libraries, 1 other user parts, -1 cancelled or failed.
// The answer is offered again next time.
int BrowseSymbolSourceDialog(HWND owner);
