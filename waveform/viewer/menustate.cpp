// The menu's greying and check marks, worked out afresh from the viewer's state every time the
// menu bar is opened.
#include <cstdio>
#include <initializer_list>
#include "data/store.h"
#include "platform/winuser.h"
#include "viewer/chartcommands.h"
#include "viewer/commands.h"
#include "viewer/cursors.h"
#include "viewer/drawing.h"
#include "viewer/fonts.h"
#include "viewer/graphics.h"
#include "viewer/plots.h"
#include "viewer/runformats.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/settings.h"
#include "data/hooks.h"
#include "data/openfile.h"

int gFormatMode = 0;      // 1 Monte Carlo, 2 I-V curves

namespace {

// Sets both ways: a false argument enables the items, so no state is left over from the last
// opening. When two calls name the same item, the later one wins.
void Grey(HMENU menu, std::initializer_list<int> ids, bool grey) {
  for (int id : ids) EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
}

void Check(HMENU menu, int id, bool on) {
  CheckMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

// Item 4231 stays available while gTransformKind is 1 even if the analysis shown is not a
// transient one; 4232 has no such exception. Both need a loaded plot, while 4230 depends on the
// transform kind alone.
void UpdateTransformMenuItems(HMENU menu) {
  if (!menu) return;
  const bool tran = gAnalysisState[0] == ANALYSIS_TRANSIENT;
  Grey(menu, {4231}, !(gPlotLoaded && (tran || gTransformKind == 1)));
  Grey(menu, {4232}, !(gPlotLoaded && tran));
  Grey(menu, {4230}, gTransformKind == 0);
}

void UpdateMenuState(HMENU menu) {
  if (!menu) return;
  const bool noData = gDataVectorCount <= 0;
  Grey(menu, {4140, 4141, 4145, 4146, 4148, 4150, 4193, 4265, 4264, 4263, 4262, 4261, 4266, 4267, 4273, 4272, 4270,
              4271, 4269, 4260, 4291, 4292, 4283},
       noData);
  if (gHistoryMaxKeep == 0) Grey(menu, {4164, 4165}, true);
  const bool noPlot = !gPlotLoaded;
  Grey(menu, {4102, 4114, 4129, 4112, 4113, 4109, 4103, 4110, 4111, 4105, 4131, 4134, 4133, 4135, 4132, 4147, 4142,
              4160, 4161, 4162, 4163, 4136, 4276, 4277, 4190, 4192, 4250, 4240, 4241, 4247, 4248, 4251, 4252, 4249,
              4253, 4254, 4311, 4312, 4313, 4310},
       noPlot);
  const bool smith = gChartKind == 1, polar = gChartKind == 2;
  Grey(menu, {4182, 4180, 4181, 4200, 4201}, smith || noPlot);
  // Runs after the line above because that line would enable these items again. 4181 is left out,
  // so with a loaded polar chart it stays available while its neighbours are grey.
  if (polar) Grey(menu, {4182, 4180, 4200, 4201}, true);
  const int c = gDataSourceClass[0], a = gAnalysisState[0];
  // The range tests come before the table lookup and short-circuit, so an unset class or analysis
  // of -1 gives false and indexes nothing. A highest run of 1 is not enough; the items need at
  // least 2.
  const bool runs = gPlotLoaded && c >= 0 && a >= 0 && c < gDataClassCount && a < ANALYSIS_SLOTS &&
                    gDataClasses[c].maxRun[a] >= 2;
  Grey(menu, {4191}, !runs);
  // The I-V curves format also splits a nested DC sweep of one run into its inner sweeps.
  Grey(menu, {4195}, !runs && gFormatMode != 2 && !(gPlotLoaded && NestedSweepPlotted()));
  UpdateTransformMenuItems(menu);
  UpdateCursorMenuItems(menu);
  Grey(menu, {4314, 4315}, gGraphicsObjectCount == 0);
  // The mouse is in one state at a time, so at most one of the mouse items ends up checked: state
  // 5 checks 4132 and clears the other three here.
  Check(menu, 4134, gMouseState == 3);
  Check(menu, 4133, gMouseState == 4);
  Check(menu, 4132, gMouseState == 5);
  Check(menu, 4135, gMouseState == 6);
  // Outside state 7 the four graphics items are cleared. Within it gGraphicsKind picks the one to
  // check: 1 gives 4310, 0 gives 4311, 2 gives 4312 and other values 4313.
  if (gMouseState != 7)
    for (int id : {4310, 4311, 4312, 4313}) Check(menu, id, false);
  else
    Check(menu, gGraphicsKind == 1 ? 4310 : gGraphicsKind == 0 ? 4311 : gGraphicsKind == 2 ? 4312 : 4313, true);
  Check(menu, 4314, gMouseState == 8);
  Check(menu, 4315, gMouseState == 9);
  Check(menu, 4163, gTraceLabelsOn != 0);
  Check(menu, 4231, gTransformKind == 1);
  Check(menu, 4232, gTransformKind == 2);
  Check(menu, 4191, gFormatMode == 1);
  Check(menu, 4195, gFormatMode == 2);
  Check(menu, 4194, gAutoRecallFormat != 0);
  UpdateChartMenuItems(menu);
  // An empty face name means no user font has been set.
  Check(menu, 4204, gUserPlotFont.lfFaceName[0] == '\0');
  Check(menu, 4208, gOpaqueLabels == 0);
  // These four compare against one value, so at most one is checked; a saved mode of 2 checks none
  // of them.
  Check(menu, 4205, gSavedDisplayMode == 0);
  Check(menu, 4206, gSavedDisplayMode == 1);
  Check(menu, 4219, gSavedDisplayMode == 3);
  Check(menu, 4220, gSavedDisplayMode == 4);
  Check(menu, 4221, gRenderMode == 0);
  Check(menu, 4222, gRenderMode == 1);
  Check(menu, 4290, gAutoCloseOption != 0);
  if (gRunCount) {
    char text[128];
    std::snprintf(text, sizeof text, "All Runs (%d)", gRunCount);
    // The id is passed twice: the first finds the item, the second is the id it has afterwards, so
    // the command stays the same. With no runs the old text is left standing.
    ModifyMenu(menu, 4124, MF_BYCOMMAND | MF_STRING, 4124, text);
  }
}
