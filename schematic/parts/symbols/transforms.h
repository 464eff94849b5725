// Rotation and mirror steps of a placed part applied to everything taken from its symbol.
#pragma once

struct PartRecord;

constexpr int STEP_QUARTER_TURN = 1;
constexpr int STEP_MIRROR_X = 5;
constexpr int STEP_MIRROR_Y = 6;
constexpr int MAX_TRANSFORM_STEPS = 8;

void TransformPointByPart(const PartRecord* part, int* x, int* y);
void TransformArcAnglesByPart(const PartRecord* part, int* start, int* end);
void TransformDirectionByPart(const PartRecord* part, int* direction);
void TransformPartRegion(PartRecord* part);
void TransformTextAlignmentByPart(const PartRecord* part, int* vertical, int* horizontalAlign,
                                  int* verticalAlign);
void SetPartRegionFromSymbol(PartRecord* part);
void ResetPartRegion(PartRecord* part);
