// Placement transforms: a part's rotation and mirror steps applied, first to last, to points,
// arc angles, pin directions, its region and text alignments taken from its symbol.
#include "parts/symbols/transforms.h"

#include <cstring>

#include "parts/partrecords.h"

namespace {

// Replays a part's recorded quarter turns and mirrors, in order, on geometry given in the symbol's
// own coordinates. Each transform walks the same step list, limited to between 0 and
// MAX_TRANSFORM_STEPS, and ignores step codes it does not know. Order matters: a quarter turn then
// an x mirror takes (10, 0) to (0, -10), the reverse order to (0, 10). The region is stored in the
// part and rebuilt from the symbol before the steps are applied, whereas the other transforms
// change the caller's values in place.
int StepCount(const PartRecord* part) {
  if (!part) return 0;
  int n = part->rotationCount;
  if (n < 0) return 0;
  return n > MAX_TRANSFORM_STEPS ? MAX_TRANSFORM_STEPS : n;
}

// Gives 180 - x, moved up by 360 where that would be negative: 30 becomes 150 and 200 becomes 340.
int MirrorAngle(int x) { return x <= 180 ? 180 - x : 540 - x; }

// Only brings large angles down, 450 to 90 and 360 to 0; a negative angle is returned unchanged.
int ReduceAngle(int a) {
  while (a >= 360) a -= 360;
  return a;
}

// Swaps 0 and 2, the two opposite alignments; other values stay.
int FlipAlignment(int a) { return a == 0 ? 2 : (a == 2 ? 0 : a); }

}  // namespace

void TransformPointByPart(const PartRecord* part, int* x, int* y) {
  for (int i = 0; i < StepCount(part); i++) {
    switch (part->rotationSteps[i]) {
      case STEP_QUARTER_TURN: {
        // Kept because x is overwritten before y is computed from it.
        const int oldX = *x;
        *x = *y;
        *y = -oldX;
        break;
      }
      case STEP_MIRROR_X:
        *x = -*x;
        break;
      case STEP_MIRROR_Y:
        *y = -*y;
        break;
      default:
        break;
    }
  }
}

// A mirror reverses the sense of the arc, so start and end also change places: 30 to 100 mirrored
// in x becomes 80 to 150. Without the swap the arc would cover the rest of the circle.
void TransformArcAnglesByPart(const PartRecord* part, int* start, int* end) {
  for (int i = 0; i < StepCount(part); i++) {
    const int a = *start;
    const int b = *end;
    switch (part->rotationSteps[i]) {
      case STEP_QUARTER_TURN:
        *start = a + 90;
        *end = b + 90;
        break;
      case STEP_MIRROR_X:
        *start = MirrorAngle(b);
        *end = MirrorAngle(a);
        break;
      case STEP_MIRROR_Y:
        *start = 360 - b;
        *end = 360 - a;
        break;
      default:
        break;
    }
    *start = ReduceAngle(*start);
    *end = ReduceAngle(*end);
  }
}

void TransformDirectionByPart(const PartRecord* part, int* direction) {
  for (int i = 0; i < StepCount(part); i++) {
    const int d = *direction;
    // Values outside 1 to 8 pass through all steps unchanged.
    if (d < 1 || d > 8) continue;
    switch (part->rotationSteps[i]) {
      // Directions form two rings, 1 to 4 and 5 to 8, and a turn moves one place within its ring,
      // so 4 wraps to 1 and 8 to 5.
      case STEP_QUARTER_TURN:
        *direction = d == 4 ? 1 : (d == 8 ? 5 : d + 1);
        break;
      case STEP_MIRROR_X:
        // Swaps 2 with 4, and 6 with 8 below. Both tests read the saved d, so one swap cannot
        // trigger the other.
        if (d == 2 || d == 4) *direction = 6 - d;
        if (d == 6 || d == 8) *direction = 14 - d;
        break;
      case STEP_MIRROR_Y:
        if (d == 1 || d == 3) *direction = 4 - d;
        if (d == 5 || d == 7) *direction = 12 - d;
        break;
      default:
        break;
    }
  }
}

// Discards earlier turns and mirrors from the region: both corners are copied from the symbol and
// scaled again.
void SetPartRegionFromSymbol(PartRecord* part) {
  if (!part || !part->symbol) return;
  std::memcpy(part->region, part->symbol->region, sizeof(part->region));
  ScaleSymbolPoint(&part->region[0], &part->region[1]);
  ScaleSymbolPoint(&part->region[2], &part->region[3]);
}

void TransformPartRegion(PartRecord* part) {
  if (StepCount(part) == 0) return;
  // Starting from the symbol's region keeps repeated calls from adding the steps up.
  SetPartRegionFromSymbol(part);
  int* r = part->region;
  for (int i = 0; i < StepCount(part); i++) {
    const int x1 = r[0], y1 = r[1], x2 = r[2], y2 = r[3];
    switch (part->rotationSteps[i]) {
      case STEP_QUARTER_TURN:
        // The corners are exchanged as well as turned so that the smaller coordinates stay first:
        // (0, 0, 40, 20) becomes (0, -40, 20, 0).
        r[0] = y1;
        r[1] = -x2;
        r[2] = y2;
        r[3] = -x1;
        break;
      case STEP_MIRROR_X:
        r[0] = -x2;
        r[2] = -x1;
        break;
      case STEP_MIRROR_Y:
        r[1] = -y2;
        r[3] = -y1;
        break;
      default:
        break;
    }
  }
}

void TransformTextAlignmentByPart(const PartRecord* part, int* vertical, int* horizontalAlign,
                                  int* verticalAlign) {
  // Saved so that a fourth quarter turn can put back what the caller passed in.
  const int givenVertical = *vertical;
  const int givenHorizontal = *horizontalAlign;
  const int givenVerticalAlign = *verticalAlign;
  int quarterTurns = 0;
  for (int i = 0; i < StepCount(part); i++) {
    switch (part->rotationSteps[i]) {
      case STEP_QUARTER_TURN:
        quarterTurns++;
        if (quarterTurns == 1 || quarterTurns == 3) {
          *vertical = 1;
        } else if (quarterTurns == 2) {
          *vertical = 0;
          *horizontalAlign = FlipAlignment(*horizontalAlign);
          *verticalAlign = FlipAlignment(*verticalAlign);
        } else {
          // The count starts over, so a fifth turn acts like the first.
          quarterTurns = 0;
          *vertical = givenVertical;
          *horizontalAlign = givenHorizontal;
          *verticalAlign = givenVerticalAlign;
        }
        break;
      case STEP_MIRROR_X:
        // An x mirror flips the alignment along the text when it runs horizontally, and the one
        // across it when it is vertical. The y mirror does the opposite.
        if (*vertical == 0)
          *horizontalAlign = FlipAlignment(*horizontalAlign);
        else
          *verticalAlign = FlipAlignment(*verticalAlign);
        break;
      case STEP_MIRROR_Y:
        if (*vertical == 0)
          *verticalAlign = FlipAlignment(*verticalAlign);
        else
          *horizontalAlign = FlipAlignment(*horizontalAlign);
        break;
      default:
        break;
    }
  }
}

void ResetPartRegion(PartRecord* part) {
  if (!part) return;
  // With no steps left TransformPartRegion returns at once, so the plain region has to be restored
  // here.
  part->rotationCount = 0;
  std::memset(part->rotationSteps, 0, sizeof(part->rotationSteps));
  SetPartRegionFromSymbol(part);
}
