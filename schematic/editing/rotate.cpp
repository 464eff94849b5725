// Rotate, Mirror and Flip of the selected part or of the part being placed or moved: each command
// appends one step to the part's steps; after eight steps the next command clears them all.
#include <cstring>

#include "core/messages.h"
#include "core/pages.h"
#include "editing/commands.h"
#include "editing/editstate.h"
#include "editing/move.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "parts/symbols/transforms.h"

namespace {

bool PreviewState() { return gEditState == 0 || (gEditState >= 11 && gEditState <= 14) || gEditState == 30; }

}  // namespace

int RotateOrFlipSelection(int id) {
  PartRecord* part = gSelectedPart;
  if (part == nullptr) return 0;
  int step = 0;
  switch (id) {
    case 234: {
      if (part->symbol != nullptr && part->symbol->rotatable == 0) {
        ShowInfoMessage("Rotation not allowed for this part");
        return 0;
      }
      step = STEP_QUARTER_TURN;
      int turns = 0;
      for (int i = 0; i < part->rotationCount && i < MAX_TRANSFORM_STEPS; i++) turns += part->rotationSteps[i] == STEP_QUARTER_TURN;
      // A fourth quarter turn brings the part back to where it started, mirror steps included.
      if (turns >= 3) part->rotationCount = MAX_TRANSFORM_STEPS;
      break;
    }
    case 235: step = STEP_MIRROR_X; break;
    case 236: step = STEP_MIRROR_Y; break;
    default: return 0;
  }
  const bool preview = PreviewState();
  if (preview && gPlacementActive == 2 && !gPreviewErased) DrawPlacementPart(1);
  if (part->rotationCount < 0) part->rotationCount = 0;
  if (part->rotationCount < MAX_TRANSFORM_STEPS) {
    part->rotationSteps[part->rotationCount++] = step;
    TransformPartRegion(part);
  } else {
    part->rotationCount = 0;
    std::memset(part->rotationSteps, 0, sizeof part->rotationSteps);
    ResetPartRegion(part);
  }
  if (preview) {
    // A moved part is previewed through its copy: the copy takes the same steps.
    if (part != &gPlacementPart) {
      gPlacementPart.rotationCount = part->rotationCount;
      std::memcpy(gPlacementPart.rotationSteps, part->rotationSteps, sizeof part->rotationSteps);
      std::memcpy(gPlacementPart.region, part->region, sizeof part->region);
    }
    gPlacementActive = 1;
    gPlacementPart.position[0] = gCursorPos.x;
    gPlacementPart.position[1] = gCursorPos.y;
    DrawPlacementPart(1);
    gPlacementActive = 2;
    gPreviewErased = 0;
    return 1;
  }
  part->color = gDefaultColors.part;
  part->selected = 0;
  gSelectedPart = nullptr;
  if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
  gDocumentModified++;
  InvalidateSheetWindow();
  return 1;
}
