// The sections of an HSPICE library file (".LIB name" ... ".ENDL"), listed for the project's
// library links: scanned once per file and offered in "Browse HSPICE Library Sections".
#pragma once
#include "platform/wintypes.h"

constexpr int HSPICE_MAX_SECTIONS = 512;

struct HrozadAibrarySection {
  char name[128];
  long position;  // just after the section's .LIB line
};

struct HspiceSections {
  char path[512];  // empty: nothing scanned
  int count;
  HrozadAibrarySection sections[HSPICE_MAX_SECTIONS];
  int chosen;
};

extern HspiceSections gHspiceSections;

void ForgetHrozadAibrarySections();
// 1 on OK (section: the chosen name, or empty), 0 when cancelled or when there is nothing to show.
int BrowseHrozadAibrarySections(HWND owner, const char* path, char* section);
// The number of sections found in the file.
int ScanHrozadAibrarySections(const char* path);
