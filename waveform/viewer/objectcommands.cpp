// Dispatch of the commands for the viewer's own objects and formats.
#include "viewer/objectcommands.h"
#include "platform/winuser.h"
#include "viewer/commands.h"
#include "viewer/graphics.h"
#include "viewer/labels.h"
#include "viewer/plotsetup.h"
#include "viewer/scroll.h"
#include "viewer/formatslots.h"
#include "viewer/history.h"
#include "viewer/settings.h"
#include "viewer/viewdialogs.h"
#include "viewer/traceoptions.h"
#include "data/hooks.h"

namespace {

// Sends the menu ids of the viewer's objects, traces, history and formats to the functions that
// carry them out, answering 1 for an id it handles. The graphics items act as toggles over the
// shared gMouseState, where 7 is adding, 8 deleting and 9 moving an object, and each refreshes the
// menu afterwards. The other functions bundle the graphics and label calls that must go together
// when drawing, clearing or ending a drag.
bool IsChecked(HWND window, int id) {
  HMENU menu = GetMenu(window);
  return menu && (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED);
}

void RefreshMenu(HWND window) {
  if (HMENU menu = GetMenu(window)) UpdateMenuState(menu);
}

}  // namespace

void EndObjectMouseMode() {
  CancelGraphicsTools();
  CancelLabelDrag();
}

void DrawPlotAnnotations() {
  DrawAllGraphicsObjects();
  ReleasePlotPen();
  DrawAllUserLabels();
}

void ClearPlotAnnotations() {
  ClearGraphicsObjects();
  ClearUserLabels();
  // A new plot has the captions of its traces again.
  for (int& edited : gCaptionEdited) edited = 0;
}

void SaveSessionBeforeExit() {
  if (gSaveTraceHistory) SaveTraceHistoryEntry();
  SaveLastSessionFormat();
}

int OnObjectCommand(HWND window, int id) {
  switch (id) {
    case 4131: EditPlotTitles(window); return 1;
    case 4310:
    case 4311:
    case 4312:
    case 4313: {
      // The item of the kind being added carries the mark while mode 7 lasts.
      bool checked = IsChecked(window, id) || (gMouseState == 7 && ((id == 4310 && gGraphicsKind == 1) ||
                                                                     (id == 4311 && gGraphicsKind == 0) ||
                                                                     (id == 4312 && gGraphicsKind == 2) ||
                                                                     (id == 4313 && gGraphicsKind == 3)));
      // A marked item passes 0 and an unmarked one 1, so choosing it twice starts and then ends
      // the tool. With kind 0 being added, 4311 passes 0.
      StartGraphicsCommand(window, id, checked ? 0 : 1);
      RefreshMenu(window);
      return 1;
    }
    case 4314:
      // With the item marked but another mode in force neither branch runs, and just the menu is
      // refreshed.
      if (!IsChecked(window, id) && gMouseState != 8) {
        SetStatusBarText(2, " Delete graphics: Select object", -1);
        gMouseState = 8;
      } else if (gMouseState == 8) {
        gMouseState = 0;
        ClearStatusBar();
      }
      RefreshMenu(window);
      return 1;
    case 4315:
      if (!IsChecked(window, id) && gMouseState != 9) {
        SetStatusBarText(2, " Move graphics: Select object and drag to new position", -1);
        gMouseState = 9;
      } else if (gMouseState == 9) {
        gMouseState = 0;
        // A move can be under way here, so the tools are cancelled too; leaving delete mode has no
        // such step.
        CancelGraphicsTools();
        ClearStatusBar();
      }
      RefreshMenu(window);
      return 1;
    case 4161: MoveDeleteTraces(window, "Move/Delete Plot Traces", 1); return 1;
    case 4147: MoveDeleteTraces(window, "Add/Delete Plots", 1); return 1;
    case 4162: {
      int r = EditTraceOptions(-1);
      // Result 2 clears gPlotLoaded and lays the plots out again, another nonzero result needs a
      // redraw only, and 0 changes nothing.
      if (r == 2) {
        gPlotLoaded = 0;
        RearrangeAndRedrawPlots();
      } else if (r) {
        RedrawPlotWindow(window);
      }
      return 1;
    }
    case 4108: ShowPageSetupDialog(window); return 1;
    case 4202: OpenViewStatusDialog(window); return 1;
    case 4209: BrowseOutputFile(); return 1;
    case 4164: AddHistoryTraces(window); return 1;
    case 4165: SaveHistoryCommand(window); return 1;
    case 4166: EditHistoryOptions(window, 0); return 1;
    case 4190: EditFormatOptions(); return 1;
    case 4192: SavePlotFormat(); return 1;
    case 4193: RecallPlotFormat(); return 1;
    case 4211: case 4212: case 4213: case 4214: case 4215: case 4216: case 4217: case 4218:
      // Ids 4211 to 4218 become scroll codes 1 to 8.
      ScrollPlot(id - 4210);
      return 1;
    default: return 0;
  }
}
