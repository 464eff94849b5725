// The arithmetic steps of the real evaluator over a block of points, several points to an
// instruction: as wide as the processor's vector instructions go (8, 4 or 2 doubles). Addition,
// subtraction, multiplication, division and square roots are correctly rounded at every width,
// so the values are those of the same operation done one point at a time.
#pragma once

// op: OP_ADD, OP_SUBTRACT, OP_MULTIPLY or OP_DIVIDE. a or b may be a single value (blockA or
// blockB false) instead of the block's values.
void CombineLanes(int op, const double* a, bool blockA, const double* b, bool blockB, double* out, int count);
// function: FN_ABS, FN_SQRT or FN_SQR; or -1 for the negation.
void ApplyLanes(int function, const double* a, double* out, int count);

// The widest vectors, in bytes, the steps may use (64 unless lowered; the processor may allow
// fewer). Tests lower it to 32 and 16 to see that every width gives the same values.
extern int gExpressionLaneLimit;
