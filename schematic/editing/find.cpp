// Find: the options dialog, the searches by kind over the current page or every page, the report
// of a match with its coordinates, and its selection.
#include "editing/find.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/pagecommands.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "netlist/nodes.h"
#include "parts/symbols/symbolrecord.h"
#include "platform/winuser.h"
#include "probe/probe.h"

// Searches the page or all pages for a part, label, text, node number or subcircuit and shows the
// match. RunFind edits a copy of the options in the dialog and passes them to FindNext, which
// picks the node-number or the list search, goes to the page of the first match, reports it,
// selects it and asks for the view to be centred there. gFindOptions doubles as the search
// position: its index and page say where the next call resumes, and startNew makes it ignore them.
FindOptions gFindOptions{};
int gFindHitCount = 0;
CircuitBlock* gFoundSubcircuit = nullptr;

namespace {

std::string Upper(const char* text) {
  std::string s(text ? text : "");
  // Both texts in a comparison pass through this limit, so characters beyond 1023 play no part in
  // a match.
  if (s.size() > 1023) s.resize(1023);
  // The cast to unsigned char is required, as toupper is undefined for negative values, which
  // accented characters can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "[x,y]" of a world point in sheet units, with the zone letter when the ruler border shows.
std::string Coordinates(int x, int y) {
  char out[96];
  // One sheet unit is 160 world units: the point (400, 800) prints as "[ 2.50, 5.00]", padded to
  // width 5.
  const double fx = x / 160.0, fy = y / 160.0;
  if (gPageViewSettings.border == 1) {
    char zone[16] = "";
    FormatZoneLetter(x / ZONE_SIZE, zone, sizeof zone);
    std::snprintf(out, sizeof out, "[%s(%5.2f),%5.2f]", zone, fx, fy);
  } else {
    std::snprintf(out, sizeof out, "[%5.2f,%5.2f]", fx, fy);
  }
  return out;
}

// One kind's view of its list: the text compared, the position, whether it is a candidate.
struct Match {
  void* object = nullptr;
  int page = -1;
  int x = 0, y = 0;
  std::string text;
};

// Kind 1 searches part values; the other part search, kind 0, uses references.
const char* PartText(const PartRecord* p) { return gFindOptions.kind == 1 ? p->value : p->reference; }
// A text box is searched by its box text, any other text object by its plain text.
const char* TextText(const TextObject* t) { return t->box && t->boxText != nullptr ? t->boxText : t->text; }

// Ground symbols are never offered as part matches.
bool PartCandidate(const PartRecord* p) { return !(p->symbol != nullptr && p->symbol->kind == SYMBOL_KIND_GROUND); }
// Boxes without text are left out before TextText is called, so its fallback to the plain text is
// not used for them.
bool TextCandidate(const TextObject* t) { return !(t->box && (t->boxText == nullptr || t->boxText[0] == '\0')); }

// Scans one list from the start index; marks every match with "Select all instances".
template <class T, class TextOf, class Candidate, class Position>
T* ScanList(T* head, int count, int start, CircuitBlock* block, TextOf textOf, Candidate candidate, Position position, Match* first) {
  T* result = nullptr;
  int i = 0;
  for (T* o = head; o != nullptr && i < count; o = o->next, ++i) {
    // The position counts every record of the list, including those filtered out below, so an
    // index saved by one search means the same record in the next as long as the list is
    // unchanged.
    if (!gFindOptions.startNew && i < start) continue;
    // Without the subcircuit option, only objects owned by the page's top-level block qualify.
    if (o->owner != block && !gFindOptions.searchSubcircuits) continue;
    if (!candidate(o)) continue;
    if (!TextMatches(textOf(o), gFindOptions.text, gFindOptions.exactMatch)) continue;
    gFindHitCount++;
    if (result == nullptr) {
      result = o;
      // One past the match, so a continued search starts at the following record: a hit at
      // position 4 stores 5. Only the first match sets it, even when all are being marked.
      gFindOptions.index = i + 1;
      first->object = o;
      first->text = textOf(o);
      position(o, &first->x, &first->y);
    }
    // Without "Select all instances" the scan ends here and adds one hit at most; with it, the
    // rest of the list is marked too.
    if (!gFindOptions.selectAll) break;
    o->selected = 1;
    o->color = gSelectionColor;
  }
  return result;
}

// The lists of page p: the live ones for the current page.
template <class F>
void WithPageLists(int p, F f) {
  // The current page's objects are in the live lists, so its table entry is not used for them.
  if (p == gCurrentPage) {
    f(gPartList, gLabelList, gTextList, gBlockList);
  } else {
    const PageRecord& r = gPageTable[p];
    f(r.parts, r.labels, r.texts, r.blocks.head);
  }
}

// Runs the scan of the kind over one page; true when it matched.
bool ScanPage(int p, int start, Match* first) {
  bool found = false;
  WithPageLists(p, [&](const ObjectList<PartRecord>& parts, const ObjectList<NodeLabel>& labels, const ObjectList<TextObject>& texts,
                       CircuitBlock* blocks) {
    // The first block in the list is the page's own circuit, and ScanList compares owners with it.
    CircuitBlock* top = blocks;
    switch (gFindOptions.kind) {
      case 0:
      case 1:
        found = ScanList(parts.head, parts.count, start, top, PartText, PartCandidate,
                         [](const PartRecord* o, int* x, int* y) { *x = o->position[0], *y = o->position[1]; }, first) != nullptr;
        break;
      case 2:
        found = ScanList(labels.head, labels.count, start, top, [](const NodeLabel* l) { return l->name; },
                         [](const NodeLabel*) { return true; }, [](const NodeLabel* o, int* x, int* y) { *x = o->x, *y = o->y; },
                         first) != nullptr;
        break;
      case 4:
        found = ScanList(texts.head, texts.count, start, top, TextText, TextCandidate,
                         [](const TextObject* o, int* x, int* y) { *x = o->x, *y = o->y; }, first) != nullptr;
        break;
      case 5: {
        int i = 0;
        for (CircuitBlock* b = blocks; b != nullptr; b = b->next, ++i) {
          if (i == 0) continue;  // the page's own circuit
          if (!gFindOptions.startNew && i < start) continue;
          if (!TextMatches(b->name, gFindOptions.text, gFindOptions.exactMatch)) continue;
          // Set rather than added to, since only the first matching subcircuit is ever taken and
          // "Select all instances" does not apply.
          gFindHitCount = 1;
          gFindOptions.index = i + 1;
          first->object = b;
          first->text = b->name;
          // A subcircuit is reported at the centre of its area: edges at 100 and 300 give 200.
          first->x = (b->area[0] + b->area[2]) / 2;
          first->y = (b->area[1] + b->area[3]) / 2;
          found = true;
          break;
        }
        break;
      }
      default: break;
    }
  });
  if (found) first->page = p;
  return found;
}

int SearchPages(Match* first) {
  gFindHitCount = 0;
  const bool allPages = gPageCount > 1 && gFindOptions.searchAllSheets;
  if (!allPages) {
    if (ScanPage(gCurrentPage, gFindOptions.index, first)) gFindOptions.page = gCurrentPage;
    return gFindHitCount;
  }
  // A page of -1, as left by a reset, starts at the first page just as a new search does.
  const int startPage = gFindOptions.startNew || gFindOptions.page < 0 ? 0 : gFindOptions.page;
  bool matched = false;
  for (int p = startPage; p < gPageCount; ++p) {
    if (!gPageTable[p].inUse && p != gCurrentPage) continue;
    // The saved index belongs to the page of the last match; every other page is scanned from its
    // beginning.
    const int start = !gFindOptions.startNew && p == gFindOptions.page ? gFindOptions.index : 0;
    Match m;
    const int hitsBefore = gFindHitCount;
    const bool selectAll = gFindOptions.selectAll;
    if (matched && !selectAll) break;
    // After the first match, later pages write into a throwaway Match, so the caller keeps the
    // first one to show while gFindHitCount goes on adding up.
    if (!ScanPage(p, matched ? 0 : start, matched ? &m : first)) {
      // When a continued search runs out of matches, the index goes back to the beginning, so the
      // next call starts from the top of the saved page.
      if (gFindHitCount == hitsBefore && !gFindOptions.startNew) gFindOptions.index = 0;
      continue;
    }
    if (!matched) {
      matched = true;
      gFindOptions.page = p;
    }
    if (gFindOptions.kind == 5) break;
  }
  return gFindHitCount;
}

void Report(const Match& m, int hits) {
  const char* search = gFindOptions.text;
  const int kind = gFindOptions.kind;
  if (hits == 0) {
    switch (kind) {
      case 0:
      case 1: ShowInfoMessage("Part matching%s %s not found", kind == 1 ? " val" : "", search); break;
      case 2: ShowInfoMessage("Label matching %s not found", search); break;
      case 4: ShowInfoMessage("Text object matching '%s' not found", search); break;
      case 3: ShowInfoMessage("Node number %s not found", search); break;
      case 5: ShowInfoMessage("Subcircuit matching %s not found", search); break;
      default: break;
    }
    return;
  }
  std::string at = Coordinates(m.x, m.y);
  if (kind == 3) {
    char zone[16] = "", out[96];
    FormatZoneLetter(m.x / ZONE_SIZE, zone, sizeof zone);
    // The row number starts at 1, so y = 800 gives 800 / 160 + 1 = 6.
    std::snprintf(out, sizeof out, "[%s,%d (%5.2f,%5.2f)]", zone, m.y / 160 + 1, m.x / 160.0, m.y / 160.0);
    at = out;
  }
  // This option hides only the position message; a failed search and the count of several matches
  // are reported regardless.
  if (gFindOptions.showCoordinates) {
    switch (kind) {
      case 0:
      case 1: ShowInfoMessage("Part%s %s found at %s", kind == 1 ? " val" : "", m.text.c_str(), at.c_str()); break;
      case 2: ShowInfoMessage("Label %s found at %s", m.text.c_str(), at.c_str()); break;
      case 4: ShowInfoMessage("Text '%s' found at %s", m.text.c_str(), at.c_str()); break;
      case 3: ShowInfoMessage("Node number %s found at %s", m.text.c_str(), at.c_str()); break;
      case 5: ShowInfoMessage("Subcircuit %s found at %s", m.text.c_str(), at.c_str()); break;
      default: break;
    }
  }
  // Subcircuits are left out because their search stops at one hit.
  if (gFindOptions.selectAll && hits >= 2 && kind != 5) {
    switch (kind) {
      case 0:
      case 1: ShowInfoMessage("%d parts found matching%s %s", hits, kind == 1 ? " val" : "", search); break;
      case 2: ShowInfoMessage("%d labels found matching %s", hits, search); break;
      case 4: ShowInfoMessage("%d text objects found matching '%s'", hits, search); break;
      default: break;
    }
  }
}

// The match selected as the single selected object of its kind.
void SelectMatch(const Match& m) {
  switch (gFindOptions.kind) {
    case 0:
    case 1: SelectPart(static_cast<PartRecord*>(m.object)); break;
    case 2: {
      auto* l = static_cast<NodeLabel*>(m.object);
      l->selected = 1;
      l->color = gSelectionColor;
      gSelectedObjects.label = l;
      break;
    }
    case 4: SelectTextObject(static_cast<TextObject*>(m.object)); break;
    // Node numbers and subcircuits have no record to select here; FindNext handles both itself.
    default: break;
  }
}

// ---- node numbers ----

// The node-number search of the current page from the start index: the node tables of the
// page's top-level block and, with "Search subcircuits", of its other blocks; names placed and
// drawn first, then the others. 1 with the match's position in *first.
int FindNodeNumber(int start, Match* first) {
  const int placed = PlaceNodeAnnotations();
  // A result of 0 means there is nothing to search on this page.
  if (placed == 0) return 0;
  if (placed == 2) {
    // On result 2 the saved position is discarded and the page is searched from its beginning.
    start = -1;
    gFindOptions.index = -1;
  }
  CircuitBlock* previous = gCurrentBlock;
  int found = 0;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    const int state = pass == 0 ? -1 : 0;
    int counter = 0;
    for (CircuitBlock* b = gBlockList; b != nullptr && !found; b = b->next) {
      if (b != gBlockList && !gFindOptions.searchSubcircuits) break;
      // The node table is loaded block by block, which is why the current block is changed here
      // and put back, with its own table, after the loops.
      gCurrentBlock = b;
      LoadBlockNodeTable();
      for (int i = 0; i < gNodeCount && gNodeTable != nullptr; ++i) {
        const CircuitNode& n = gNodeTable[i];
        if (n.annotationState != state) continue;
        ++counter;
        if (!gFindOptions.startNew && i < start) continue;
        // Node names are compared exactly whatever the option says, so 1 does not find 10.
        if (!TextMatches(n.name, gFindOptions.text, 1)) continue;
        gFindHitCount = 1;
        gFindOptions.index = counter + 1;
        first->x = n.annotationPos[0];
        first->y = n.annotationPos[1];
        first->text = n.name;
        first->page = gCurrentPage;
        found = 1;
        break;
      }
    }
  }
  gCurrentBlock = previous;
  LoadBlockNodeTable();
  return found;
}

int SearchNodeNumbers(Match* first) {
  gFindHitCount = 0;
  gNodeNameMode = 1;
  if (gPageCount <= 1 || !gFindOptions.searchAllSheets) {
    if (FindNodeNumber(gFindOptions.index, first)) gFindOptions.page = gCurrentPage;
    return gFindHitCount;
  }
  const int original = gCurrentPage;
  const int startPage = gFindOptions.startNew || gFindOptions.page < 0 ? 0 : gFindOptions.page;
  for (int p = startPage; p < gPageCount; ++p) {
    if (!gPageTable[p].inUse) continue;
    // Node tables exist only for the live page, so each page in turn takes the place of the
    // current one. It is saved again after its search, whether or not it matched.
    ResetLivePageState(p);
    if (!LoadPageLists(p)) continue;
    // Set again for each page, since the page's own state has just been loaded over the live one.
    gNodeNameMode = 1;
    const int start = !gFindOptions.startNew && p == gFindOptions.page ? gFindOptions.index : -1;
    const int matched = FindNodeNumber(start, first);
    SavePageLists(p);
    if (matched) {
      gFindOptions.page = p;
      break;
    }
    AdjustLaterPagesFirstNode();
  }
  // The starting page comes back even after a match elsewhere; going to the match is left to
  // FindNext.
  ResetLivePageState(original);
  LoadPageLists(original);
  return gFindHitCount;
}

// ---- FIND_OPTS_DLG ----

FindOptions gDialogOptions{};

void UpdateFindDialog(HWND dialog) {
  const bool node = IsDlgButtonChecked(dialog, 105) != 0;
  const bool sub = IsDlgButtonChecked(dialog, 107) != 0;
  if (node) {
    // A node number cannot be selected, so its coordinates are the result and the option is forced
    // on. For the same reason find-and-select is disabled.
    CheckDlgButton(dialog, 112, BST_CHECKED);
    gDialogOptions.showCoordinates = 1;
  }
  EnableWindow(GetDlgItem(dialog, 108), node ? FALSE : TRUE);
  const bool findAndSelect = !node;
  EnableWindow(GetDlgItem(dialog, 109), findAndSelect && !sub ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, 111), gPageCount > 1 ? TRUE : FALSE);
  // The page's own circuit is not a subcircuit, hence the minus one. Only whether the total
  // exceeds zero matters, as it decides if the subcircuit option can be used.
  int subcircuits = gBlockCount - 1;
  if (gPageCount > 1 && IsDlgButtonChecked(dialog, 111))
    for (int p = 0; p < gPageCount; ++p)
      if (p != gCurrentPage && gPageTable[p].inUse && gPageTable[p].blocks.count > 1) subcircuits += gPageTable[p].blocks.count;
  EnableWindow(GetDlgItem(dialog, 110), !sub && subcircuits > 0 ? TRUE : FALSE);
}

INT_PTR FindDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // Works on the dialog's copy, so cancelling leaves gFindOptions untouched.
  FindOptions& o = gDialogOptions;
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, 101, o.text);
      SendDlgItemMessage(dialog, 101, EM_LIMITTEXT, 127, 0);
      // The radio buttons 102 to 107 stand for kinds 0 to 5 in order; a kind out of range selects
      // the first.
      CheckRadioButton(dialog, 102, 107, 102 + (o.kind >= 0 && o.kind <= 5 ? o.kind : 0));
      // Starting anew is preset only when there is no earlier text, so reopening the dialog and
      // confirming continues the last search.
      CheckDlgButton(dialog, 113, o.text[0] == '\0' ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, 108, o.findAndSelect ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, 109, o.selectAll ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, 110, o.searchSubcircuits ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, 111, o.searchAllSheets ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, 112, o.showCoordinates ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, 114, o.exactMatch ? BST_CHECKED : BST_UNCHECKED);
      EnableWindow(GetDlgItem(dialog, 105), gNodeNameMode != 0 ? TRUE : FALSE);
      UpdateFindDialog(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Changing the kind or the all-sheets option can change which other options are available.
      if ((id >= 102 && id <= 107) || id == 111) {
        UpdateFindDialog(dialog);
        return TRUE;
      }
      switch (id) {
        case IDOK: {
          if (SendDlgItemMessage(dialog, 101, EM_GETMODIFY, 0, 0)) GetDlgItemText(dialog, 101, o.text, sizeof o.text);
          for (int k = 0; k <= 5; ++k)
            if (IsDlgButtonChecked(dialog, 102 + k)) {
              o.kind = k;
              break;
            }
          if (o.kind == 3) {
            // A non-digit keeps the dialog open with the focus on the text. Empty text passes this
            // loop and is turned away later by FindNext.
            for (const char* c = o.text; *c; ++c)
              if (!std::isdigit(static_cast<unsigned char>(*c))) {
                ShowInfoMessage("Invalid node number - must be an integer");
                SetFocus(GetDlgItem(dialog, 101));
                return TRUE;
              }
          }
          o.startNew = IsDlgButtonChecked(dialog, 113) ? 1 : 0;
          o.findAndSelect = IsDlgButtonChecked(dialog, 108) ? 1 : 0;
          o.selectAll = IsDlgButtonChecked(dialog, 109) ? 1 : 0;
          o.searchSubcircuits = IsDlgButtonChecked(dialog, 110) ? 1 : 0;
          o.searchAllSheets = IsDlgButtonChecked(dialog, 111) ? 1 : 0;
          o.showCoordinates = IsDlgButtonChecked(dialog, 112) ? 1 : 0;
          o.exactMatch = IsDlgButtonChecked(dialog, 114) ? 1 : 0;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool TextMatches(const char* text, const char* search, int exact) {
  const std::string t = Upper(text), s = Upper(search);
  // Case never matters. Searching for "r1" finds "R10" as well as "R1", but only "R1" when exact.
  // An empty search text would match everything in the inexact case, which FindNext prevents.
  return exact ? t == s : t.find(s) != std::string::npos;
}

void ResetFindOptions() {
  // Options not set below become zero: parts by reference, no selecting of all instances and no
  // exact match.
  gFindOptions = FindOptions{};
  gFindOptions.startNew = 1;
  gFindOptions.findAndSelect = 1;
  gFindOptions.searchSubcircuits = 1;
  gFindOptions.searchAllSheets = 1;
  gFindOptions.index = -1;
  gFindOptions.page = -1;
}

int FindNext() {
  if (gFindOptions.text[0] == '\0') {
    ShowInfoMessage("Nothing to find");
    return 0;
  }
  // Has to come before the search, because ScanList already marks matches as it goes.
  ClearSelection();
  // The node-number search replaces the live lists and loads this page again at the end, so its
  // present state must be in the page table first.
  if (gPageCount > 1 && gFindOptions.searchAllSheets) SavePageLists(gCurrentPage);
  Match first;
  const int hits = gFindOptions.kind == 3 ? SearchNodeNumbers(&first) : SearchPages(&first);
  // Cleared after the search has used it, so the next call continues from the saved index and
  // page.
  gFindOptions.startNew = 0;
  if (hits > 0 && first.page >= 0 && first.page != gCurrentPage && gFindOptions.searchAllSheets) {
    // The page is changed before reporting and selecting, so both act on the page that holds the
    // match.
    GoToPage(first.page);
    // The page's objects now live in the live lists: the match is found there again by address.
  }
  Report(first, hits);
  if (hits > 0) {
    if (gFindOptions.kind == 5) {
      if (gFindOptions.findAndSelect) {
        gFoundSubcircuit = static_cast<CircuitBlock*>(first.object);
        gCurrentBlock = gFoundSubcircuit;
        gSelectionMode = SELECT_SUBCIRCUIT;
      }
    } else if (gFindOptions.kind == 3) {
      gNodeNameMode = 1;
    } else if (gFindOptions.selectAll && hits >= 2) {
      gSelectionMode = SELECT_GROUP;
      gSelectedCount = hits;
    } else if (gFindOptions.findAndSelect || gFindOptions.selectAll) {
      SelectMatch(first);
    }
    // The view moves to the match even when nothing gets selected, as with node numbers.
    gViewCentre[0] = first.x;
    gViewCentre[1] = first.y;
    gRecentrePending = 1;
  }
  InvalidateSheetWindow();
  return hits;
}

void RunFind(HWND window) {
  gDialogOptions = gFindOptions;
  INT_PTR result = DialogBoxParam(gInstance, "FIND_OPTS_DLG", window, FindDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return;
  }
  if (result != 1) return;
  const FindOptions& n = gDialogOptions;
  const FindOptions& o = gFindOptions;
  // Compared before the assignment below, because o refers to gFindOptions itself. Options that
  // only affect how a result is shown or selected singly are left out, so changing them does not
  // restart the search.
  const bool changed = std::strcmp(n.text, o.text) != 0 || n.kind != o.kind || n.selectAll != o.selectAll ||
                       n.searchSubcircuits != o.searchSubcircuits || n.searchAllSheets != o.searchAllSheets ||
                       n.exactMatch != o.exactMatch;
  gFindOptions = n;
  if (changed || n.startNew) {
    // The saved position belongs to the old search, so a changed search begins again from the
    // first page.
    gFindOptions.startNew = 1;
    gFindOptions.index = -1;
    gFindOptions.page = -1;
  }
  FindNext();
}
