// Inside the expression evaluators: a token list parsed once by the shift-reduce tables into a
// list of steps in evaluation order, which the real and the complex evaluator then run over
// a block of points at a time. One parse per expression, not one per point, is what keeps an
// expression over millions of points close to the speed of a hand-written loop.
#pragma once
#include <vector>

#include "data/expressions.h"

// The built-in functions, in the order the scanner tries them.
enum ExpressionFunction {
  FN_ABS, FN_ACOS, FN_ASIN, FN_ATAN, FN_COSH, FN_COS, FN_EXP, FN_LOG10, FN_LOG, FN_POW10,
  FN_ROUND, FN_SINH, FN_SIN, FN_SQRT, FN_SQR, FN_TANH, FN_TAN, FN_TRUNC, FN_DIFF, FN_S,
  FN_MEAN, FN_RMS, FN_DB, FN_M, FN_P, FN_R, FN_IMG, FN_JCMPLX, FN_URAMP, FN_AVG,
  FN_COUNT
};
inline constexpr const char* kExpressionFunctionNames[FN_COUNT] = {
    "ABS", "ACOS", "ASIN", "ATAN", "COSH", "COS", "EXP", "LOG10", "LOG", "POW10",
    "ROUND", "SINH", "SIN", "SQRT", "SQR", "TANH", "TAN", "TRUNC", "DIFF", "S",
    "MEAN", "RMS", "DB", "M", "P", "R", "IMG", "JCMPLX", "URAMP", "AVG"};

enum ProgramOp { OP_CONSTANT, OP_VARIABLE, OP_ADD, OP_SUBTRACT, OP_MULTIPLY, OP_DIVIDE, OP_POWER, OP_NEGATE, OP_FUNCTION };

struct ProgramStep {
  int op;
  double constant;
  DataVector* vector;
  int function;
  int statisticsSlot;
};

struct ExpressionProgram {
  std::vector<ProgramStep> steps;
  int depth = 0;      // the most values held at once
  int diffCalls = 0;  // DIFF calls share one memory, so more than one forces point-by-point order
};

// Parses the current token list. complex: the complex grammar ("^" is an error there) and its
// message. 1 with the program; 0 after the messages of a syntax error or a stack overflow.
int CompileExpression(int complex, ExpressionProgram* program);

// Runs the program over points first .. first+count-1 (real results into out). Read failures
// set the context's errorNumber and give +infinity.
void RunRealProgram(const ExpressionProgram& program, long long first, int count, double* out);
void RunComplexProgram(const ExpressionProgram& program, long long first, int count, double* re, double* im);

// The points one block of the evaluators holds: few enough that the block's operands and the
// values a step keeps stay in the first-level cache while every step passes over them.
constexpr int kExpressionBlock = 512;
// The points of the result written to the class file at once.
constexpr int kExpressionWriteBlock = 64 * kExpressionBlock;

// The slot of a registered variable with its values loaded (the complex reader keeps real and
// imaginary parts, the real one magnitudes), or -1 after setting the read error code.
int LoadExpressionVariable(const DataVector* vector, bool complexReader);

// Allocates the evaluation's value arrays (slots and X values); tests replace it to reach the
// out-of-memory codes.
extern void* (*gExpressionArrayAllocator)(long long count);
