// #TABULATE and Tools > Tabulate: every value printed under a name in the listing, in order,
// becomes one point of a vector of class 1 (analysis OTHER).
#include "data/tabulate.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "data/listing.h"
#include "data/openfile.h"
#include "data/store.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"

using wv::CopyText;

// Requests waiting for RunTabulateDirectives, in the order they were added. Head and tail are null
// exactly when count is 0.
TabulateList gTabulateList{nullptr, nullptr, 0};
char gTabulateName[64] = "";

namespace {

// The X vector collected last, shared by the entries over the same X variable. It is checked
// against the store before use, so data cleared since then are never reached through it.
struct XCache {
  char name[64];
  DataVector* vector;
} gXCache{"", nullptr};

// Compares addresses only and does not look inside vector, so it may be asked about one that has
// since been deleted.
bool StillStored(const DataVector* vector, const char* name) {
  int count = 0;
  DataVector* const* named = VectorsNamed(name, 1, &count);
  for (int i = 0; i < count; ++i)
    if (named[i] == vector) return true;
  return false;
}

// The value the line gives for name, if any.
bool ValueOnLine(const char* line, const char* name, double* value) {
  if (std::strstr(line, "**RunInfo: ")) return false;
  while (*line == ' ' || *line == '\t') ++line;
  // A directive repeated in the listing is no result: ".PARAM R=5" gives no value for R.
  if (*line == '.' || *line == '#') return false;
  char copy[256];
  CopyText(copy, sizeof copy, line);
  wv::CutAtNewline(copy);
  // Asked before the split, because strtok_r overwrites each "=" it stops at.
  const bool hasEquals = std::strchr(copy, '=') != nullptr;
  std::vector<char*> tokens;
  char* save = nullptr;
  for (char* t = strtok_r(copy, " =,\t\r", &save); t; t = strtok_r(nullptr, " =,\t\r", &save)) tokens.push_back(t);
  // "gain = 2.5 at= 3" splits into gain, 2.5, at, 3 and gives 2.5 for gain. Without "=", "gain
  // 2.5" is taken, but "gain 2.5 V" has a third token and is not.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (strcasecmp(tokens[i], name) != 0) continue;
    // Only the first occurrence of the name decides the line.
    if (i + 1 >= tokens.size()) return false;
    // A line without "=" is a table row: the number must end it (a value with a unit does not).
    if (!hasEquals && i + 2 != tokens.size()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(tokens[i + 1], &end);
    // The whole token must be a number: "2.5k" stops strtod at the k and is refused. Overflow
    // comes back as infinity and is refused too, as are printed "inf" and "nan".
    if (end == tokens[i + 1] || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
  }
  return false;
}

}  // namespace

void FreeTabulateList() {
  for (TabulateEntry* e = gTabulateList.head; e;) {
    TabulateEntry* next = e->next;
    delete e;
    e = next;
  }
  gTabulateList = TabulateList{nullptr, nullptr, 0};
}

// Both names must match exactly, case included, so one variable over two different X variables
// makes two requests.
TabulateEntry* FindTabulateRequest(const TabulateEntry* entry) {
  for (TabulateEntry* e = gTabulateList.head; e; e = e->next)
    if (!std::strcmp(e->name, entry->name) && !std::strcmp(e->xName, entry->xName)) return e;
  return nullptr;
}

// X= holds for the names after it on the line, until the next X=. "#TABULATE A X=T B C" queues A
// over the run number, and B and C over T. The line must be in upper case already, since a
// lower-case "x=" would be queued as a name.
void AddTabulateEntry(const char* upperLine) {
  char copy[512];
  CopyText(copy, sizeof copy, upperLine);
  char xName[64] = "";
  char* save = nullptr;
  char* token = strtok_r(copy, " \t", &save);  // the keyword
  for (token = token ? strtok_r(nullptr, " \t", &save) : nullptr; token; token = strtok_r(nullptr, " \t", &save)) {
    if (!std::strncmp(token, "X=", 2)) {
      CopyText(xName, sizeof xName, token + 2);
      continue;
    }
    TabulateEntry probe{};
    CopyText(probe.name, sizeof probe.name, token);
    CopyText(probe.xName, sizeof probe.xName, xName);
    if (FindTabulateRequest(&probe)) continue;
    auto* entry = new (std::nothrow) TabulateEntry(probe);
    // Out of memory drops the rest of the line; the entries queued before it stay.
    if (entry == nullptr) return;
    entry->next = nullptr;
    if (gTabulateList.tail) gTabulateList.tail->next = entry;
    else gTabulateList.head = entry;
    gTabulateList.tail = entry;
    ++gTabulateList.count;
  }
}

// The number of values is known only at the end of the listing, so they go to a scratch file first
// and are then read back into an array of the right size. Returns null when nothing was found, a
// file step failed or the values do not pair with xVector.
DataVector* MakeTabulateVector(const char* name, DataVector* xVector, int collapseRepeats) {
  if (gListingFile == nullptr) return nullptr;
  std::rewind(gListingFile);
  // Slot 0 is emptied by this call, so nobody else may be using it while a vector is collected.
  std::FILE* scratch = CreateScratchFile(0);
  if (scratch == nullptr) {
    ShowViewerError(0, "Cannot create temporary #TABULATE data file");
    return nullptr;
  }
  long long stored = 0;
  bool written = true;
  double previous = 0;
  char line[256];
  while (wv::ReadTextLine(gListingFile, line, sizeof line) >= 0) {
    double value = 0;
    if (!ValueOnLine(line, name, &value)) continue;
    // Only neighbours are compared: 1 1 2 2 1 becomes 1 2 1. The test of stored keeps a first
    // value of 0 from being taken for a repeat of the initial previous.
    if (collapseRepeats && stored > 0 && value == previous) continue;
    if (wv::WriteDoubles(&value, 1, scratch) != 1) {
      written = false;
      break;
    }
    previous = value;
    ++stored;
  }
  DataVector* result = nullptr;
  // Buffered values may fail to reach the disk only at the flush, so its result counts as well.
  // The upper limit keeps the count within an int for the cast below.
  if (written && stored > 0 && stored <= 100000000 && std::fflush(scratch) == 0) {
    std::vector<double> values(static_cast<std::size_t>(stored));
    std::rewind(scratch);
    const bool whole = wv::ReadDoubles(values.data(), values.size(), scratch) == values.size();
    const int n = static_cast<int>(stored);
    if (whole && xVector != nullptr && xVector->pointCount != n) {
      // Pairing values of unequal counts would shift every pair after the first gap.
      ShowViewerWarning("TABULATE %s: %d values do not pair with the %d values of %s", name, n,
                        xVector->pointCount, xVector->name);
    } else if (whole) {
      DataVector* x = xVector;
      if (x == nullptr) {
        std::vector<double> runs(values.size());
        // Three values get the run numbers 0, 1, 2 in a Monte Carlo listing and 1, 2, 3 in others.
        const int first = gMonteCarloListing ? 0 : 1;
        for (int k = 0; k < n; ++k) runs[static_cast<std::size_t>(k)] = k + first;
        x = AddDataVector(runs.data(), n, "RUN#", 1, 0, 0, 0, nullptr, -1);
      }
      if (x != nullptr) result = AddDataVector(values.data(), n, name, 1, 0, 0, 0, x, -1);
    }
  }
  // Reached after a failed write or an unpaired count too, so the slot does not stay occupied.
  DeleteScratchFile(0);
  return result;
}

// The X variable is collected with its repeats collapsed, the variable itself with all its values.
// An X printed as 1 1 2 2 thus pairs with two values of the variable.
int TabulateFromListing(const char* name, const char* xName) {
  if (name == nullptr || !name[0]) return 0;
  DataVector* x = nullptr;
  if (xName != nullptr && xName[0]) {
    if (gXCache.vector != nullptr && !std::strcmp(gXCache.name, xName) && StillStored(gXCache.vector, gXCache.name)) {
      x = gXCache.vector;
    } else {
      x = MakeTabulateVector(xName, nullptr, 1);
      // A failed collection is stored as null, which the test above refuses, so the next entry
      // over this X tries again.
      CopyText(gXCache.name, sizeof gXCache.name, xName);
      gXCache.vector = x;
    }
    if (x == nullptr) return 0;
  }
  DataVector* v = MakeTabulateVector(name, x, 0);
  return v ? v->pointCount : 0;
}

void RunTabulateDirectives() {
  if (gTabulateList.count == 0) return;
  ShowStatusText("Tabulating variables ...");
  // A variable that is not found does not stop the ones after it.
  for (TabulateEntry* e = gTabulateList.head; e; e = e->next) TabulateFromListing(e->name, e->xName);
  FreeTabulateList();
}

namespace {

INT_PTR TabulateDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, 4101, gTabulateName);
      SetFocus(GetDlgItem(dialog, 4101));
      // FALSE tells the dialog manager to leave the focus where the line above put it.
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (SendDlgItemMessage(dialog, 4101, EM_GETMODIFY, 0, 0))
          GetDlgItemText(dialog, 4101, gTabulateName, sizeof gTabulateName);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void TabulateVariable(HWND window) {
  std::FILE* listing = std::fopen(gDataFileName, "r");
  if (listing == nullptr) {
    ShowViewerError(0, "Cannot open file %s", gDataFileName);
    return;
  }
  std::FILE* saved = gListingFile;
  // The collecting functions read gListingFile, so the data file stands in for it until the end of
  // this command. Every path from here on must reach the restore.
  gListingFile = listing;
  const INT_PTR r = DialogBoxParam(gAppInstance, "KV_IDD_TABULATE_VAR", window, TabulateDialogProc, 0);
  if (r == -1) {
    ShowDialogFailure();
  } else if (r == 1) {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    char name[64];
    CopyText(name, sizeof name, gTabulateName);
    // Only the copy is changed; the dialog shows the name next time as it was typed.
    wv::UpperCase(name);
    const int found = TabulateFromListing(name, "");
    SetCursor(previous);
    if (found == 0) ShowViewerInfo("Variable %s not found", name);
    else ShowViewerInfo("TABULATE %s: %d data points found", name, found);
  }
  std::fclose(listing);
  gListingFile = saved;
}
