// The Page commands: new page, previous, next, first, and the page dialog that opens, adds and
// deletes pages. The live lists of the page left are stored in its record before each switch.
#include "core/pagecommands.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "editing/commands.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "editing/selection.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "platform/winuser.h"

// Moves the editor between pages, adds and deletes them, and greys the matching menu items. The
// page on show lives in the live lists, while gPageInfo and gPageTable hold a record for each
// page. GoToPage does not store the page being left, so its callers run SavePageLists first. The
// dialog changes no page itself: it leaves its choice in gPageDialogSelection and gDeleteChosen,
// and RunPageDialog acts on it once the dialog has closed. Page indices count from 0; the dialog
// shows them from 1.
int gPageDialogSelection = 0;

int GoToPage(int page) {
  // Checked before any state is touched, so a bad index leaves the current page as it was.
  if (page < 0 || page >= gPageCount) {
    ShowErrorMessage(0, "Cannot open page %d - invalid page number", page);
    return 0;
  }
  int previous = gCurrentPage;
  ResetLivePageState(page);
  if (!LoadPageLists(page)) {
    ShowErrorMessage(0, "Cannot open schematic page %d", page + 1);
    int back = previous == page ? 0 : previous;
    ResetLivePageState(back);
    LoadPageLists(back);
  }
  ShowPageOriginAtNextPaint();
  RecentreView();
  SetSheetSizeExtents();
  gRenumberAllBlocks = 1;
  gEditState = -1;
  UpdateTitleBlockPageAndFile();
  RefreshStatusPanes();
  return 1;
}

int AddPage() {
  if (gPageCount >= MAX_PAGES) {
    ShowInfoMessage("Exceeds maximum number of pages");
    return 0;
  }
  // The live lists still belong to the old page here; they must be stored before StartNewPageState
  // sets up the new one.
  SavePageLists(gCurrentPage);
  int b = gPageCount++;
  // The last page, not the current one: a new page always goes at the end. At least one page must
  // exist.
  PageInfo& before = gPageInfo[b - 1];
  PageInfo& info = gPageInfo[b];
  info.renumbered = 1;
  // Not positive, so if another page is added while this still stands, its first node is worked
  // out from firstNode instead.
  info.lastNode = -1;
  // Integer division starts the page at the next multiple of ten: a last node of 37 or 30 gives
  // 40. Without a positive last node, a first node of 1 gives 10 and one of 40 gives 50.
  info.firstNode = before.lastNode > 0 ? (before.lastNode / 10 + 1) * 10 : ((before.firstNode + 10) / 10) * 10;
  // Copied before StartNewPageState, so that these four texts carry over to the new page whatever
  // that call does to the title block.
  TitleBlock kept = gTitleBlock;
  ClearSelection();
  StartNewPageState(b);
  CopyText(gTitleBlock.title, kept.title, sizeof gTitleBlock.title);
  CopyText(gTitleBlock.number, kept.number, sizeof gTitleBlock.number);
  CopyText(gTitleBlock.rev, kept.rev, sizeof gTitleBlock.rev);
  CopyText(gTitleBlock.drawnBy, kept.drawnBy, sizeof gTitleBlock.drawnBy);
  UpdateTitleBlockPageAndFile();
  gRenumberAllBlocks = 1;
  if (gBlockList != nullptr) gBlockList->renumber = 1;
  gDocumentModified = 1;
  InvalidateSheetWindow();
  RefreshStatusPanes();
  return 1;
}

void RunPageCommand(HWND /*window*/, int id) {
  int target;
  switch (id) {
    // One past the last page stands for "add a page"; the dialog uses the same convention.
    case 110: target = gPageCount; break;
    case 112:
      if (gCurrentPage <= 0) return;
      target = gCurrentPage - 1;
      break;
    case 113:
      if (gCurrentPage >= gPageCount - 1) return;
      target = gCurrentPage + 1;
      break;
    case 114: target = 0; break;
    default: return;
  }
  if (target == gCurrentPage) return;
  // Tested before the store below, as AddPage stores the current page itself and also checks the
  // page limit.
  if (target == gPageCount) {
    AddPage();
    return;
  }
  SavePageLists(gCurrentPage);
  GoToPage(target);
}

// ---- The page dialog ----

namespace {

constexpr int ID_PAGE_LIST = 101, ID_NEW = 102, ID_PREVIOUS = 103, ID_NEXT = 104, ID_DELETE = 105;
constexpr int ID_NUMBER = 106, ID_DESCRIPTION = 107;
constexpr INT_PTR RESULT_DELETE = 2;  // Delete closes with the Cancel code and a flag
// Needed because RESULT_DELETE has the same value as IDCANCEL; RunPageDialog resets it before each
// run.
bool gDeleteChosen = false;

void ShowSelection(HWND dialog) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", gPageDialogSelection + 1);
  SetDlgItemText(dialog, ID_NUMBER, text);
  if (gPageDialogSelection < gPageCount && gPageInfo[gPageDialogSelection].description != nullptr)
    SetDlgItemText(dialog, ID_DESCRIPTION, gPageInfo[gPageDialogSelection].description);
  // The first page can never be deleted, so at least one page always remains.
  EnableWindow(GetDlgItem(dialog, ID_DELETE), gPageCount > 1 && gPageDialogSelection != 0);
  SendDlgItemMessage(dialog, ID_PAGE_LIST, LB_SETCURSEL, static_cast<WPARAM>(gPageDialogSelection), 0);
}

INT_PTR PageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      for (int i = 0; i < gPageCount; ++i) {
        char line[16];
        // Page 7 is listed as 007. Lines are added in page order, which lets a list index serve as
        // the page index.
        std::snprintf(line, sizeof line, "%3.3d", i + 1);
        SendDlgItemMessage(dialog, ID_PAGE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
      }
      EnableWindow(GetDlgItem(dialog, ID_PREVIOUS), gPageCount > 1);
      EnableWindow(GetDlgItem(dialog, ID_NEXT), gPageCount > 1);
      ShowSelection(dialog);
      SetFocus(GetDlgItem(dialog, ID_PAGE_LIST));
      // FALSE tells the dialog manager to leave the focus where SetFocus has just put it.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_PAGE_LIST:
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            LRESULT sel = SendDlgItemMessage(dialog, ID_PAGE_LIST, LB_GETCURSEL, 0, 0);
            if (sel >= 0 && sel < gPageCount) gPageDialogSelection = static_cast<int>(sel);
            ShowSelection(dialog);
          }
          return TRUE;
        case ID_NUMBER:
          // The typed number counts once the field is left. Text that is no number reads as 0 and,
          // like a number out of range, keeps the old selection, which ShowSelection then writes
          // back into the field.
          if (HIWORD(wParam) == EN_KILLFOCUS) {
            char text[32] = "";
            GetDlgItemText(dialog, ID_NUMBER, text, sizeof text);
            long n = std::strtol(text, nullptr, 10);
            if (n >= 1 && n <= gPageCount) gPageDialogSelection = static_cast<int>(n - 1);
            ShowSelection(dialog);
          }
          return TRUE;
        case ID_PREVIOUS:
          // Steps from the page selected in the dialog, which may differ from the page on show,
          // and closes at once so that RunPageDialog makes the switch.
          if (gPageDialogSelection > 0) --gPageDialogSelection;
          EndDialog(dialog, IDOK);
          return TRUE;
        case ID_NEXT:
          if (gPageDialogSelection < gPageCount - 1) ++gPageDialogSelection;
          EndDialog(dialog, IDOK);
          return TRUE;
        case ID_NEW:
          gPageDialogSelection = gPageCount;
          EndDialog(dialog, IDOK);
          return TRUE;
        case ID_DELETE:
          if (gPageDialogSelection == 0) {
            ShowInfoMessage("Cannot delete first page");
            return TRUE;
          }
          gDeleteChosen = true;
          EndDialog(dialog, RESULT_DELETE);
          return TRUE;
        case IDOK: {
          // Read again because Enter can press OK while the number field still has the focus. An
          // invalid number falls back to the last selection.
          char text[32] = "";
          GetDlgItemText(dialog, ID_NUMBER, text, sizeof text);
          long n = std::strtol(text, nullptr, 10);
          if (n >= 1 && n <= gPageCount) gPageDialogSelection = static_cast<int>(n - 1);
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

void DeletePage(HWND window, int page) {
  if (AskQuestion(0, "Are you sure you want to delete page %d?", page + 1) != 1) return;
  // Brings the current page's record up to date before records are freed or moved.
  SavePageLists(gCurrentPage);
  (void)window;
  int current = gCurrentPage;
  // The deleted page's objects and description go with it: nothing refers to them any more.
  FreePageObjects(page);
  // Must come before the shift below, which overwrites this pointer.
  FreeIfNotNull(gPageInfo[page].description);
  // Closes the gap by copying records down; the pointers move with them, and nothing they point to
  // is duplicated.
  for (int i = page; i < gPageCount - 1; ++i) {
    gPageInfo[i] = gPageInfo[i + 1];
    gPageTable[i] = gPageTable[i + 1];
  }
  --gPageCount;
  // The vacated slot still holds copies of the last page's pointers. Clearing both tables leaves
  // each with one owner, and AddPage, which does not set the description, later finds none here.
  gPageInfo[gPageCount] = PageInfo{1, -1, 1, nullptr};
  std::memset(static_cast<void*>(&gPageTable[gPageCount]), 0, sizeof gPageTable[gPageCount]);
  // The index stays unless it now lies past the end: with five pages and index 4 on show, a
  // deletion leaves four pages and index 3 is opened.
  int next = current < gPageCount ? current : gPageCount - 1;
  ClearSelection();
  gCurrentPage = -1;  // the live lists were stored; none of them belongs to a page now
  GoToPage(next);
  gDocumentModified = 1;
}

}  // namespace

// Returns IDOK when the dialog was accepted, even if the page stayed the same, and 0 after a
// cancel, a failure or a deletion.
int RunPageDialog(HWND window) {
  gPageDialogSelection = gCurrentPage;
  gDeleteChosen = false;
  INT_PTR result = DialogBoxParam(gInstance, "SHEET_SEL_DLG", window, PageDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result == IDOK) {
    // Done before any page is stored or switched, and also when the selection turns out to be the
    // current page.
    CloseSubcircuitBlock(window);
    if (gPageDialogSelection == gPageCount) {
      AddPage();
    } else if (gPageDialogSelection != gCurrentPage) {
      ClearSelection();
      SavePageLists(gCurrentPage);
      GoToPage(gPageDialogSelection);
      ClearSelection();
    }
    return static_cast<int>(result);
  }
  if (gDeleteChosen) {
    CloseSubcircuitBlock(window);
    DeletePage(window, gPageDialogSelection);
  }
  return 0;
}

// The conditions mirror the early returns of RunPageCommand and the limit in AddPage; change them
// together, or an enabled item will do nothing.
void UpdatePageMenuStates(HMENU menu) {
  auto grey = [menu](UINT id, bool greyed) { EnableMenuItem(menu, id, MF_BYCOMMAND | (greyed ? MF_GRAYED : MF_ENABLED)); };
  grey(111, false);
  grey(110, gPageCount >= MAX_PAGES);
  grey(112, gCurrentPage <= 0);
  grey(113, gCurrentPage >= gPageCount - 1);
  grey(114, gCurrentPage <= 0);
}
