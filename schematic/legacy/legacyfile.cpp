// Header, version and dispatch of the older binary schematic files, and the end of every load.
#include "legacy/legacyfile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/context.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/schreader.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/view.h"
#include "legacy/legacyio.h"
#include "netlist/commands.h"
#include "parts/symbols/symboltable.h"

using legacy::gLegacyFile;

// Eight characters from the header and a terminator. Empty until a version was read, which
// ReportLoadError uses to leave it out of its message; a leading '1' selects the V1 reader.
char gLegacyVersionText[9] = "";
// Stays 0 for files before 7.00, which have no format word; otherwise 70, 80 or 85.
int gLegacyFormatNumber = 0;

namespace {

template <class T>
int CountDisabled(const T* head) {
  int n = 0;
  for (const T* item = head; item != nullptr; item = item->next) n += item->disabled != 0 ? 1 : 0;
  return n;
}

// Counts in the live lists only, so it has to run after the page to be shown is loaded.
void CountDisabledObjects() {
  gDisabledCount = CountDisabled(gPartList.head) + CountDisabled(gWireList.head) + CountDisabled(gJunctionList.head) +
                   CountDisabled(gLabelList.head) + CountDisabled(gTextList.head) + CountDisabled(gPictureList.head);
}

void ReportLoadError(int code, const char* path) {
  char text[512];
  if (gLegacyVersionText[0] != '\0')
    FormatText(text, sizeof text, "Error %d: reading file %s - Ver %s", code, path, gLegacyVersionText);
  else
    FormatText(text, sizeof text, "Error %d: reading file %s", code, path);
  // Cuts the message to 72 characters, so a long path can push the version text out. For a shorter
  // message this writes behind the terminator, still inside the buffer.
  text[72] = '\0';
  ShowErrorMessage(0, "%s", text);
}

// The companion setup file of the document (the oldest formats keep their setup beside it). A
// temporary read leaves the document's setup alone.
void ReadCompanionSetup(int mode) {
  if (mode == 2) return;
  ReadLegacySetupFile(gCompanionNames.setupFile);
}

}  // namespace

// Looks for the name at every position and without regard to case, so a path in front of it does
// not matter. Null gives false.
bool NamesDefaultLibrary(const char* path) {
  if (path == nullptr) return false;
  for (const char* p = path; *p != '\0'; p++)
    if (strncasecmp(p, "DEFAULT.SYM", 11) == 0) return true;
  return false;
}

// Returns the first entry with this file index, or -1. Entries reset by ForgetSymbolIndexes cannot
// match a key of 0 or above.
int FindSymbolTablePosition(int key) {
  for (int i = 0; i < gSymbolTable.count; i++) {
    const SymbolRecord* symbol = gSymbolTable.entries[i].symbol;
    if (symbol != nullptr && symbol->index == key) return i;
  }
  return -1;
}

// Caps the map by the bytes left in the file. With 3080 bytes left and entries of 308, a claimed
// count of 100000 gets 3080 / 308 + 1 = 11 slots. A count of 0 succeeds without a map.
bool PrepareSymbolIndexMap(int count, size_t entryBytes) {
  const long long room = static_cast<long long>(gLegacyFile.Remaining() / entryBytes) + 1;
  const int slots = static_cast<int>(count < room ? count : room);
  return slots <= 0 || InitSymbolIndexMap(slots) != 0;
}

void ForgetSymbolIndexes() {
  for (int i = 0; i < gSymbolTable.count; i++)
    if (gSymbolTable.entries[i].symbol != nullptr) gSymbolTable.entries[i].symbol->index = -1;
}

// Returns 0 or a code from 10 to 19, all below the limit of 20 under which ReadLegacySchematic
// gives up the document.
int ReadLegacyHeader(const char* path) {
  gLegacyVersionText[0] = '\0';
  gLegacyFormatNumber = 0;
  gFileVersionNumber = 0;
  char magic[8];
  if (!gLegacyFile.Read(magic, 8)) return 10;
  if (std::strncmp(magic, "ORVNET", 6) != 0 && std::strncmp(magic, "ORVSCH", 6) != 0) {
    ShowErrorMessage(0, "%s is not a Orvantis schematic file", path);
    return 11;
  }
  char version[8];
  if (!gLegacyFile.Read(version, 8)) return 12;
  // The version text has no terminator of its own.
  std::memcpy(gLegacyVersionText, version, 8);
  gLegacyVersionText[8] = '\0';
  CopyText(gFileVersionText, gLegacyVersionText, sizeof gFileVersionText);
  // These files end their header here, with gFileVersionNumber still 0, so callers must test the
  // version text before the number.
  if (gLegacyVersionText[0] == '1') return 0;
  char first[5];
  CopyText(first, gLegacyVersionText, sizeof first);
  const double value = std::atof(first);
  // Only four characters are converted: "7.02" gives 702. Adding 0.5 rounds, since the product may
  // fall just under the whole number. The range test matters even for so short a text, as "9e99"
  // would not fit an int.
  gFileVersionNumber = std::isfinite(value) && std::fabs(value) < 1e6 ? static_cast<int>(value * 100 + 0.5) : 0;
  if (gFileVersionNumber < 700) return 0;
  int format = 0;
  if (!gLegacyFile.ReadInt32(&format)) return 15;
  if (format != 70 && format != 80 && format != 85) {
    ShowInfoMessage("Orvantis schematic file format %d not supported", format);
    return 19;
  }
  gLegacyFormatNumber = format;
  gFileFormatNumber = format;
  return 0;
}

// Loads a file as the current document and returns 1 if there is one to show, even if only partly
// read, or 0 if not. Mode 2 is a temporary read: it leaves the setup alone and never starts a new
// schematic after a failure.
int ReadLegacySchematic(const char* path, int reportMissing, int mode) {
  gLegacyVersionText[0] = '\0';
  if (!gLegacyFile.Load(path)) {
    if (reportMissing) {
      ShowInfoMessage("Cannot open %s", path);
      if (mode != 2) NewSchematic();
    }
    return 0;
  }
  int code = ReadLegacyHeader(path);
  if (code == 0) {
    // Done only once the header is accepted, so in mode 2 a file of the wrong type leaves the open
    // document as it was.
    ClearDocument();
    if (mode == 0 || mode == 1) ResetDocumentContext();
    gRenumberAllBlocks = 1;
    gDocumentModified = 0;
    if (mode == 1 || mode == 2) gBlockFileDocument = 1;
    if (gLegacyVersionText[0] == '1') {
      code = ReadLegacySchematicV1();
      gLegacyFile.Close();
      ReadCompanionSetup(mode);
    } else if (gFileVersionNumber < 700) {
      code = ReadLegacySchematicV6(path);
      gLegacyFile.Close();
      ReadCompanionSetup(mode);
    } else if (gLegacyFormatNumber == 70) {
      code = ReadLegacyDocument70();
      // The setup is read only if the document will be kept, by the same limit of 20 that is
      // applied after the load.
      if (mode != 2 && (code == 0 || code >= 20)) ReadCompanionSetup(mode);
    } else {
      code = ReadLegacyDocument(mode);
    }
  }
  gLegacyFile.Close();
  if (code != 0) {
    ReportLoadError(code, path);
    // From 20 on, the error is reported but the part that was read goes through the same closing
    // steps as a complete document.
    if (code < 20) {
      if (mode != 2) NewSchematic();
      return 0;
    }
  }
  PurgeUnusedSymbols();
  gEditState = -1;
  // Applies the centre a page reader parked during the load, and clears the flag so that it is
  // used once.
  if (gViewCentrePending) {
    gViewOrigin[0] = gViewCentre[0];
    gViewOrigin[1] = gViewCentre[1];
    gViewCentrePending = 0;
  }
  if (mode != 2) ShowPageOriginAtNextPaint();
  SetSheetSizeExtents();
  UpdateTitleBlockPageAndFile();
  CountDisabledObjects();
  gSaveBackupPending = gPageCount;
  return 1;
}

// Reads one symbol from a hierarchy part file into a scratch record. out is written only on
// success, by a plain copy that also hands over the buffers, so scratch must not be cleared after
// that; on a read error it is cleared and out stays untouched.
int ReadHierarchyPartFile(const char* path, SymbolRecord* out) {
  SymbolRecord scratch;
  InitSymbolRecord(&scratch);
  if (!gLegacyFile.Load(path)) {
    ShowErrorMessage(0, "Cannot open hierarchy part file:\n%s", path);
    return 0;
  }
  int code = ReadLegacyHeader(path);
  // Files before 7.00 have format number 0 and are turned away here too.
  if (code == 0 && gLegacyFormatNumber < 70) {
    ShowInfoMessage("Hierarchy part not supported for this version");
    gLegacyFile.Close();
    return 0;
  }
  if (code == 0) code = ReadLegacyDocument(3, &scratch);
  gLegacyFile.Close();
  if (code != 0) {
    ClearSymbolRecord(&scratch);
    if (gLegacyVersionText[0] != '\0')
      ShowInfoMessage("Error %d: reading hierarchy part file\n%s\nFile Version: %s", code, path, gLegacyVersionText);
    else
      ShowInfoMessage("Error %d: reading hierarchy part file\n%s", code, path);
    return 0;
  }
  *out = scratch;
  return 1;
}
