// The shift-reduce parser of expressions, the real evaluator, the reading of variables at a
// point, and the evaluation of a whole expression into a new data vector.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "data/complexeval.h"
#include "data/exprlanes.h"
#include "data/exprprogram.h"
#include "data/names.h"
#include "data/probe.h"
#include "data/storeview.h"
#include "platform/hugepages.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"

using namespace wv;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kStackSize = 50;
constexpr int kErrorState = 30;

enum ActionKind { ACT_ERROR, ACT_SHIFT, ACT_REDUCE, ACT_ACCEPT };
struct Action {
  ActionKind kind;
  int n;
};

Action Shift(int n) { return {ACT_SHIFT, n}; }
Action Reduce(int n) { return {ACT_REDUCE, n}; }
constexpr Action kError = {ACT_ERROR, 0};

Action Operand(int token) {
  switch (token) {
    case TOKEN_NUMBER: return Shift(10);
    case TOKEN_VARIABLE: return Shift(7);
    case TOKEN_FUNCTION: return Shift(11);
    case TOKEN_MINUS: return Shift(5);
    case TOKEN_OPEN: return Shift(9);
    default: return kError;
  }
}

Action LookUpAction(int state, int token) {
  switch (state) {
    case 0: case 9: case 12: case 13: case 14: case 15: case 16: case 20: return Operand(token);
    case 5: return token == TOKEN_MINUS ? kError : Operand(token);
    case 1:
      if (token == TOKEN_END) return {ACT_ACCEPT, 0};
      if (token == TOKEN_PLUS) return Shift(12);
      if (token == TOKEN_MINUS) return Shift(13);
      return kError;
    case 2:
      if (token == TOKEN_TIMES) return Shift(14);
      if (token == TOKEN_DIVIDE) return Shift(15);
      return Reduce(3);
    case 3: return Reduce(6);
    case 4: return token == TOKEN_POWER ? Shift(16) : Reduce(8);
    case 6: return Reduce(10);
    case 7: return token == TOKEN_COLON ? Shift(18) : Reduce(13);
    case 8: return Reduce(12);
    case 10: return Reduce(15);
    case 11: return token == TOKEN_OPEN ? Shift(20) : kError;
    case 17: return Reduce(9);
    case 18: return token == TOKEN_VARIABLE ? Shift(26) : kError;
    case 19:
    case 28:
      if (token == TOKEN_PLUS) return Shift(12);
      if (token == TOKEN_MINUS) return Shift(13);
      if (token == TOKEN_CLOSE) return Shift(state == 19 ? 27 : 29);
      return kError;
    case 21:
    case 22:
      if (token == TOKEN_TIMES) return Shift(14);
      if (token == TOKEN_DIVIDE) return Shift(15);
      return Reduce(state == 21 ? 1 : 2);
    case 23: return Reduce(4);
    case 24: return Reduce(5);
    case 25: return Reduce(7);
    case 26: return Reduce(11);
    case 27: return Reduce(14);
    case 29: return Reduce(16);
    default: return kError;
  }
}

bool In(int state, std::initializer_list<int> states) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

// The state after a reduction to the rule's left side with `state` on top.
int GotoState(int rule, int state) {
  if (rule <= 3) return state == 0 ? 1 : state == 9 ? 19 : state == 20 ? 28 : kErrorState;
  if (rule <= 6) {
    if (In(state, {0, 9, 20})) return 2;
    return state == 12 ? 21 : state == 13 ? 22 : kErrorState;
  }
  if (rule <= 8) {
    if (In(state, {0, 9, 12, 13, 20})) return 3;
    return state == 14 ? 23 : state == 15 ? 24 : state == 16 ? 25 : kErrorState;
  }
  if (rule <= 10) return In(state, {0, 9, 12, 13, 14, 15, 16, 20}) ? 4 : kErrorState;
  if (rule <= 12) {
    if (In(state, {0, 9, 12, 13, 14, 15, 16, 20})) return 6;
    return state == 5 ? 17 : kErrorState;
  }
  return In(state, {0, 5, 9, 12, 13, 14, 15, 16, 20}) ? 8 : kErrorState;
}

// Symbols each rule pops (rule 11, and "^" in complex expressions, pop nothing).
constexpr int kRuleLength[17] = {0, 3, 3, 1, 3, 3, 1, 3, 1, 2, 1, 0, 1, 1, 3, 1, 4};

struct StackEntry {
  int state;
  double number;
  DataVector* vector;
  int function;
  int statisticsSlot;
};

int FunctionIndex(const char* name) {
  for (int i = 0; i < FN_COUNT; ++i)
    if (std::strcmp(name, kExpressionFunctionNames[i]) == 0) return i;
  return -1;
}

const char* ContextText() { return gExpressionContext.text ? gExpressionContext.text : ""; }

}  // namespace

int CompileExpression(int complex, ExpressionProgram* program) {
  program->steps.clear();
  program->depth = 0;
  program->diffCalls = 0;
  StackEntry stack[kStackSize];
  int top = -1;
  bool error = false;
  int depth = 0;
  StackEntry work{};
  int token = TOKEN_END;

  auto push = [&]() {
    if (top >= kStackSize - 1) {
      ShowViewerError(0, "Expression parser stack overflow processing:\n%s", ContextText());
      error = true;
      return;
    }
    stack[++top] = work;
  };
  auto read = [&]() {
    ExpressionToken* t = NextExpressionToken();
    token = t ? t->kind : TOKEN_END;
    if (!t) return;
    if (t->kind == TOKEN_NUMBER) work.number = t->number;
    else if (t->kind == TOKEN_VARIABLE) work.vector = t->vector;
    else if (t->kind == TOKEN_FUNCTION) {
      work.function = FunctionIndex(t->function);
      work.statisticsSlot = t->statisticsSlot;
    }
  };
  auto emit = [&](int op, const StackEntry* from) {
    ProgramStep s{};
    s.op = op;
    s.statisticsSlot = -1;
    if (from) {
      s.constant = from->number;
      s.vector = from->vector;
      s.function = from->function;
      s.statisticsSlot = from->statisticsSlot;
    }
    if (op == OP_CONSTANT || op == OP_VARIABLE) depth += 1;
    else if (op != OP_NEGATE && op != OP_FUNCTION) depth -= 1;
    program->depth = std::max(program->depth, depth);
    if (op == OP_FUNCTION && s.function == FN_DIFF) ++program->diffCalls;
    program->steps.push_back(s);
  };

  RewindExpressionTokens();
  work.state = 0;
  push();
  read();
  while (!error) {
    Action a = LookUpAction(stack[top].state, token);
    if (a.kind == ACT_ACCEPT) {
      RewindExpressionTokens();
      return 1;
    }
    if (a.kind == ACT_ERROR) break;
    if (a.kind == ACT_SHIFT) {
      work.state = a.n;
      push();
      read();
      continue;
    }
    int rule = a.n;
    bool popsNothing = rule == 11 || (complex && rule == 7);
    int length = popsNothing ? 0 : kRuleLength[rule];
    if (top + 1 < length + 1) break;
    const StackEntry* right = &stack[top];
    switch (popsNothing ? 0 : rule) {
      case 1: emit(OP_ADD, nullptr); break;
      case 2: emit(OP_SUBTRACT, nullptr); break;
      case 4: emit(OP_MULTIPLY, nullptr); break;
      case 5: emit(OP_DIVIDE, nullptr); break;
      case 7: emit(OP_POWER, nullptr); break;
      case 9: emit(OP_NEGATE, nullptr); break;
      case 13: emit(OP_VARIABLE, right); break;
      case 15: emit(OP_CONSTANT, right); break;
      case 16: emit(OP_FUNCTION, &stack[top - 3]); break;
      default: break;
    }
    top -= length;
    work.state = popsNothing ? kErrorState : GotoState(rule, stack[top].state);
    push();
  }
  ShowViewerError(0, complex ? "Complex expression invalid state - stack=%u token=%d processing:\n%s"
                             : "Expression invalid state - stack=%u token=%d processing:\n%s",
                  static_cast<unsigned>(top >= 0 ? stack[top].state : 0), token, ContextText());
  RewindExpressionTokens();
  return 0;
}

// ---- Reading variables ------------------------------------------------------------------------

void* (*gExpressionArrayAllocator)(long long count) = AllocatePointerArray;

namespace {

int FindSlot(const DataVector* vector) {
  for (int i = 0; i < gExpressionContext.variableCount; ++i)
    if (gExpressionContext.slots[i].vector == vector) return i;
  return -1;
}

void SetError(int code) {
  if (gExpressionContext.errorNumber == 0) gExpressionContext.errorNumber = code;
}

// Loads a slot on its first read; codes base+0 .. base+2 for the value array, the imaginary
// array and no values (the real reader's codes are 5..7, the complex reader's 1..3).
bool LoadSlot(int index, bool complexReader) {
  ExpressionContext& cx = gExpressionContext;
  ExpressionVariableSlot& slot = cx.slots[index];
  if (slot.values) return true;
  int base = complexReader ? 1 : 5;
  // A big real vector read as real values is used where it lies in the class file.
  if (!slot.vector->complex && !complexReader && slot.pointCount <= slot.vector->pointCount) {
    if (const double* mapped = MapVectorValues(slot.vector)) {
      slot.values = const_cast<double*>(mapped);  // only ever read
      if (slot.vector->pointCount != slot.pointCount) {
        slot.pointCount = slot.vector->pointCount;
        cx.pointCount = std::max<long long>(cx.pointCount, slot.pointCount);
      }
      return true;
    }
  }
  long long n = std::max(slot.pointCount, slot.vector->pointCount);
  slot.values = static_cast<double*>(gExpressionArrayAllocator(std::max(n, 1LL)));
  if (!slot.values) {
    SetError(base);
    return false;
  }
  int read = 0;
  if (slot.vector->complex || complexReader) {
    slot.imaginary = static_cast<double*>(gExpressionArrayAllocator(std::max(n, 1LL)));
    if (!slot.imaginary) {
      SetError(base + 1);
      FreeSlotValues(index);
      return false;
    }
  }
  if (slot.vector->complex) {
    read = ReadComplexVectorData(slot.vector, slot.values, slot.imaginary);
    if (!complexReader) {
      for (int i = 0; i < read; ++i) slot.values[i] = ComplexMagnitude({slot.values[i], slot.imaginary[i]});
      FreeSlotImaginary(index);
    }
  } else {
    read = ReadVectorData(slot.vector, slot.values);
    if (complexReader) std::fill(slot.imaginary, slot.imaginary + std::max(read, 0), 0.0);
  }
  if (read != slot.pointCount) {
    slot.pointCount = read;
    cx.pointCount = std::max<long long>(cx.pointCount, read);
  }
  if (read < 1) {
    SetError(base + 2);
    FreeSlotValues(index);
    FreeSlotImaginary(index);
    return false;
  }
  return true;
}

}  // namespace

// The slot of a registered variable with its values loaded, or -1 after the error code.
int LoadExpressionVariable(const DataVector* vector, bool complexReader) {
  int index = FindSlot(vector);
  if (index < 0) {
    SetError(complexReader ? 4 : 8);
    return -1;
  }
  return LoadSlot(index, complexReader) ? index : -1;
}

double ReadRealVariableValue(DataVector* vector) {
  int index = LoadExpressionVariable(vector, false);
  if (index < 0) return kInfinity;
  const ExpressionVariableSlot& slot = gExpressionContext.slots[index];
  long long i = std::min<long long>(gExpressionContext.pointIndex, slot.pointCount - 1);
  return slot.values[i];
}

int ReadComplexVariableValue(DataVector* vector, double* pair) {
  int index = LoadExpressionVariable(vector, true);
  if (index < 0) {
    pair[0] = pair[1] = kInfinity;
    return 0;
  }
  const ExpressionVariableSlot& slot = gExpressionContext.slots[index];
  long long i = std::min<long long>(gExpressionContext.pointIndex, slot.pointCount - 1);
  pair[0] = slot.values[i];
  pair[1] = slot.imaginary[i];
  return 1;
}

double ReadXValueAtPoint() {
  ExpressionContext& cx = gExpressionContext;
  if (cx.pointIndex == 0 || !cx.xValues) {
    DataVector* x = cx.xVector;
    if (!x || x->pointCount < 1) {
      SetError(10);
      return kInfinity;
    }
    if (!cx.xValues || cx.xCapacity < x->pointCount) {
      FreeXValues();
      cx.xValues = static_cast<double*>(gExpressionArrayAllocator(x->pointCount));
      if (!cx.xValues) {
        SetError(9);
        return kInfinity;
      }
      cx.xCapacity = x->pointCount;
    }
    int read = ReadVectorData(x, cx.xValues);
    if (read < 1) {
      SetError(10);
      FreeXValues();
      return kInfinity;
    }
    cx.xCapacity = read;
    cx.pointCount = std::max<long long>(cx.pointCount, read);
  }
  return cx.xValues[std::min(cx.pointIndex, cx.xCapacity - 1)];
}

void FreeSlotValues(int slot) {
  if (slot < 0 || slot >= MAX_EXPRESSION_VARIABLES) return;
  if (!ReleaseMappedVector(gExpressionContext.slots[slot].values)) FreeIfNotNull(gExpressionContext.slots[slot].values);
  gExpressionContext.slots[slot].values = nullptr;
}

void FreeSlotImaginary(int slot) {
  if (slot < 0 || slot >= MAX_EXPRESSION_VARIABLES) return;
  FreeIfNotNull(gExpressionContext.slots[slot].imaginary);
  gExpressionContext.slots[slot].imaginary = nullptr;
}

void FreeXValues() {
  FreeIfNotNull(gExpressionContext.xValues);
  gExpressionContext.xValues = nullptr;
  gExpressionContext.xCapacity = 0;
}

// ---- The real evaluator ----------------------------------------------------------------------

namespace {

// A 32-bit integer as a double; anything outside that range (NaN too) gives its lowest value.
double ToInt32(double v) {
  if (!(v >= -2147483648.0 && v < 2147483648.0)) return -2147483648.0;
  return static_cast<double>(static_cast<int>(v));
}

double RealFunction(int function, double x) {
  switch (function) {
    case FN_ABS: return std::fabs(x);
    case FN_ACOS: return std::acos(x);
    case FN_ASIN: return std::asin(x);
    case FN_ATAN: return std::atan(x);
    case FN_COS: return std::cos(x);
    case FN_SIN: return std::sin(x);
    case FN_TAN: return std::tan(x);
    case FN_COSH: return std::cosh(x);
    case FN_SINH: return std::sinh(x);
    case FN_TANH: return std::tanh(x);
    case FN_EXP: return std::exp(x);
    case FN_LOG: return std::log(x);
    case FN_LOG10: return std::log10(x);
    case FN_POW10: return std::pow(10.0, x);
    case FN_SQRT: return std::sqrt(x);
    case FN_SQR: return x * x;
    // x + 0.5 truncated toward zero: ROUND(-2.7) is -2 and ROUND(-2.2) is -1, as the suite's
    // scripts expect.
    case FN_ROUND: return ToInt32(std::trunc(x + 0.5));
    case FN_TRUNC: return ToInt32(std::trunc(x));
    case FN_URAMP: return x < 0 ? 0 : x;
    // A real value seen as the complex value (x, 0).
    case FN_DB: return 20 * std::log10(std::fabs(x));
    case FN_M: return std::fabs(x);
    case FN_P: return x < 0 ? 3.141592653589793 : 0;
    case FN_IMG: return 0;
    default: return x;  // R, JCMPLX
  }
}

// The values of a variable at the block's points: the slot's own array where it covers them,
// else a copy that holds the last value past the end.
const double* VariableBlock(DataVector* vector, long long first, int count, double* own) {
  int index = LoadExpressionVariable(vector, false);
  if (index < 0) {
    std::fill(own, own + count, kInfinity);
    return own;
  }
  const ExpressionVariableSlot& slot = gExpressionContext.slots[index];
  if (first + count <= slot.pointCount) return slot.values + first;
  for (int k = 0; k < count; ++k) own[k] = slot.values[std::min<long long>(first + k, slot.pointCount - 1)];
  return own;
}

void ApplyRealFunction(const ProgramStep& step, const double* a, double* out, long long first, int count) {
  ExpressionContext& cx = gExpressionContext;
  int slot = step.statisticsSlot;
  switch (step.function) {
    case FN_DIFF:
    case FN_S:
    case FN_AVG:
    case FN_RMS:
    case FN_MEAN:
      for (int k = 0; k < count; ++k) {
        cx.pointIndex = first + k;
        double y = a[k];
        switch (step.function) {
          case FN_DIFF: out[k] = DifferentiateAtPoint(y); break;
          case FN_S: out[k] = RunningIntegral(y, slot); break;
          case FN_AVG: out[k] = RunningAverage(y, slot); break;
          case FN_RMS: out[k] = RunningRms(y, slot); break;
          default: out[k] = RunningMean(y, slot); break;
        }
      }
      return;
    // The commonest functions several points to an instruction; the values are RealFunction's.
    case FN_ABS:
    case FN_SQRT:
    case FN_SQR: ApplyLanes(step.function, a, out, count); return;
    default:
      for (int k = 0; k < count; ++k) out[k] = RealFunction(step.function, a[k]);
  }
}

}  // namespace

namespace {

// A power step over the block (the other steps of two operands are CombineLanes'); a or b may be
// a single value (blockA or blockB false) instead of the block's values.
template <typename Op>
void Combine(const double* a, bool blockA, const double* b, bool blockB, double* out, int count, Op op) {
  if (blockA && blockB) {
    for (int k = 0; k < count; ++k) out[k] = op(a[k], b[k]);
  } else if (blockA) {
    const double y = *b;
    for (int k = 0; k < count; ++k) out[k] = op(a[k], y);
  } else {
    const double x = *a;
    for (int k = 0; k < count; ++k) out[k] = op(x, b[k]);
  }
}

}  // namespace

void RunRealProgram(const ExpressionProgram& program, long long first, int count, double* out) {
  static std::vector<double> buffers;
  int depth = std::max(program.depth, 1);
  std::size_t need = static_cast<std::size_t>(depth) * kExpressionBlock;
  if (buffers.size() < need) buffers.resize(need);
  // A constant, and any step over constants only, stays one value rather than a block of copies
  // of it: the steps that take it read the value, not a block.
  const double* values[MAX_EXPRESSION_TOKENS];
  bool block[MAX_EXPRESSION_TOKENS];
  double single[MAX_EXPRESSION_TOKENS];
  int sp = 0;
  const std::size_t last = program.steps.size() - 1;
  for (std::size_t i = 0; i <= last && !program.steps.empty(); ++i) {
    const ProgramStep& s = program.steps[i];
    double* own = buffers.data() + static_cast<std::size_t>(sp) * kExpressionBlock;
    switch (s.op) {
      case OP_CONSTANT:
        single[sp] = s.constant;
        values[sp] = &single[sp];
        block[sp++] = false;
        break;
      case OP_VARIABLE:
        values[sp] = VariableBlock(s.vector, first, count, own);
        block[sp++] = true;
        break;
      case OP_NEGATE: {
        own -= kExpressionBlock;
        if (!block[sp - 1]) {
          single[sp - 1] = -single[sp - 1];
          break;
        }
        // The last step writes into the result itself.
        if (i == last) own = out;
        ApplyLanes(-1, values[sp - 1], own, count);
        values[sp - 1] = own;
        break;
      }
      case OP_FUNCTION:
        own -= kExpressionBlock;
        if (!block[sp - 1]) {  // the running functions see the value at every point
          std::fill(own, own + count, single[sp - 1]);
          values[sp - 1] = own;
          block[sp - 1] = true;
        }
        if (i == last) own = out;
        ApplyRealFunction(s, values[sp - 1], own, first, count);
        values[sp - 1] = own;
        break;
      default: {
        own -= 2 * kExpressionBlock;
        const double* a = values[sp - 2];
        const double* b = values[sp - 1];
        const bool blockA = block[sp - 2], blockB = block[sp - 1];
        --sp;
        if (!blockA && !blockB) {
          const double x = *a, y = *b;
          switch (s.op) {
            case OP_ADD: single[sp - 1] = x + y; break;
            case OP_SUBTRACT: single[sp - 1] = x - y; break;
            case OP_MULTIPLY: single[sp - 1] = x * y; break;
            case OP_DIVIDE: single[sp - 1] = x / y; break;
            default: single[sp - 1] = std::pow(x, y); break;
          }
          values[sp - 1] = &single[sp - 1];
          break;
        }
        if (i == last) own = out;
        // IEEE division: 1/0 is +infinity, -1/0 -infinity, 0/0 NaN.
        if (s.op == OP_POWER) Combine(a, blockA, b, blockB, own, count, [](double x, double y) { return std::pow(x, y); });
        else CombineLanes(s.op, a, blockA, b, blockB, own, count);
        values[sp - 1] = own;
        block[sp - 1] = true;
      }
    }
  }
  if (sp <= 0) return;
  if (!block[0]) std::fill(out, out + count, single[0]);
  else if (values[0] != out) std::copy(values[0], values[0] + count, out);
}

double EvaluateRealExpression(int* equationType) {
  ExpressionProgram program;
  if (!CompileExpression(0, &program)) {
    *equationType = 0;
    return 0;
  }
  double value = 0;
  RunRealProgram(program, gExpressionContext.pointIndex, 1, &value);
  *equationType = 1;
  return value;
}

// ---- Whole expressions into vectors ----------------------------------------------------------

int MakeExpressionResultName(const char* text, char* name) {
  std::string t(text ? text : "");
  std::size_t equals = t.find('=');
  std::string result;
  if (equals != std::string::npos && equals > 0) {
    result = t.substr(0, std::min<std::size_t>(equals, 55));
    while (!result.empty() && result.back() == ' ') result.pop_back();
  } else if (t.find('[') != std::string::npos && !t.empty() && t.back() == ']') {
    result = t.substr(0, 59);
  } else {
    result = "{";
    result.append(t, 0, 55);
    result += t.size() < 56 ? "}" : "..}";
  }
  return CopyText(name, 64, result.c_str());
}

int FindExpressionXVariable() {
  ExpressionContext& cx = gExpressionContext;
  int dataClass = gDataSourceClass[0];
  int run = gDataSourceClass[1];
  if (dataClass >= 0 && dataClass < gDataClassCount) {
    for (DataVector* v = gDataClasses[dataClass].head; v; v = v->next) {
      if (v->complex || v->analysisType != gAnalysisState[0] || v->xVector) continue;
      if (run > 0 && v->run != run) continue;
      if (dataClass == 2 && v->filePos < 0 && !LoadProbeVector(v, v->name)) break;
      cx.xVector = v;
      if (v->sourceIndex != 0 && cx.sourceIndex == 0) cx.sourceIndex = v->sourceIndex;
      return 1;
    }
  }
  ShowViewerError(0, "Cannot find expression X variable for:\n%s", cx.text ? cx.text : "");
  return 0;
}

namespace {

// Loads every variable the program reads, as the first point's reads would, so that the count
// of points is known before the loop.
void LoadProgramVariables(const ExpressionProgram& program, bool complexReader) {
  for (const ProgramStep& s : program.steps)
    if (s.op == OP_VARIABLE) LoadExpressionVariable(s.vector, complexReader);
}

void FreeContextArrays() {
  for (int i = 0; i < MAX_EXPRESSION_VARIABLES; ++i) {
    FreeSlotValues(i);
    FreeSlotImaginary(i);
  }
  FreeXValues();
}

}  // namespace

DataVector* EvaluateExpressionToVector(const char* text, DataVector* xVector) {
  int savedMode = gExpressionCheckOnly;
  gExpressionCheckOnly = 0;
  ResetExpressionContext(text, xVector);
  ExpressionContext& cx = gExpressionContext;
  // The mode as it was; and the caller's text need not outlive the evaluation.
  struct Restore {
    int mode;
    ~Restore() {
      gExpressionCheckOnly = mode;
      gExpressionContext.text = nullptr;
    }
  } restore{savedMode};
  if (!text) return nullptr;
  if (std::strlen(text) > MAX_EXPRESSION_LENGTH) {
    ShowViewerError(0, "Expression too long");
    return nullptr;
  }
  char name[64];
  MakeExpressionResultName(text, name);
  const char* equals = std::strchr(text, '=');
  std::string expression = equals && equals != text ? equals + 1 : text;
  std::size_t lead = expression.find_first_not_of(' ');
  expression.erase(0, lead == std::string::npos ? expression.size() : lead);
  int subKind = ClassifyVariableName(gAnalysisState[0], name);
  cx.pointCount = 0;
  if (TokenizeExpression(expression.c_str()) <= 0) {
    FreeContextArrays();
    return nullptr;
  }
  if (!cx.xVector && !FindExpressionXVariable()) {
    FreeContextArrays();
    return nullptr;
  }
  cx.pointCount = std::max<long long>(cx.pointCount, cx.xVector->pointCount);
  bool complex = cx.complexResult != 0;
  ExpressionProgram program;
  DataVector* result = nullptr;
  long long done = 0;
  if (CompileExpression(complex, &program)) {
    LoadProgramVariables(program, complex);
    const long long total = cx.pointCount;
    const int dataClass = gDataSourceClass[0];
    const std::int64_t pointBytes = complex ? 16 : 8;
    // The values go straight into room reserved at the end of the class file, a buffer at a
    // time: no array of the whole result is made, filled and then copied there. A result of a
    // huge page or more is written a huge page at a time, as a column: the kernel then keeps it
    // in huge pages, and drawing it again after a pause does not wait for the translation of
    // page after page.
    constexpr auto kHugePage = static_cast<std::int64_t>(plat::memory::kHugePage);
    const std::int64_t resultBytes = total * pointBytes;
    std::int64_t roomStart = -1;
    const std::int64_t position = total > 0 ? ReserveClassFileColumn(dataClass, resultBytes, &roomStart) : -1;
    const long long writeBlock = resultBytes >= kHugePage ? kHugePage / pointBytes : kExpressionWriteBlock;
    std::unique_ptr<double, decltype(&std::free)> buffer(nullptr, &std::free);
    if (position >= 0) {
      buffer.reset(static_cast<double*>(plat::memory::AllocateHugeBlock(static_cast<std::size_t>(writeBlock * pointBytes),
                                                                         static_cast<std::size_t>(kHugePage))));
      if (!buffer) ReportOutOfMemory(0);
    } else if (total > 0 && (dataClass < 0 || dataClass >= gDataClassCount)) {
      ShowViewerError(0, "Invalid data class index %d", dataClass);
    } else if (total > 0) {
      ShowViewerError(0, "Cannot save waveform data to temporary file");
    }
    if (buffer) {
      bool status = cx.pointCount > 50;
      if (status) ShowStatusText("Calculating expression:\n%s\n%lu points", expression.c_str(),
                                 static_cast<unsigned long>(cx.pointCount));
      // DIFF calls share one memory, so two of them must see the points one at a time.
      int block = program.diffCalls > 1 ? 1 : kExpressionBlock;
      double re[kExpressionBlock], im[kExpressionBlock];
      double head[3] = {0, 0, 0};  // the first values, for the DIFF fix-up of the first point
      long long written = 0;       // points already in the file; done - written wait in the buffer
      bool writeFailed = false;
      auto flush = [&]() {
        if (done > written &&
            !WriteClassFileAt(dataClass, position + written * pointBytes, buffer.get(), (done - written) * pointBytes))
          writeFailed = true;
        written = done;
      };
      // The point count shown moves on in steps of 50 points, and of at least a hundredth of the
      // points, and no more often than a person can read it: each drawing of the status text
      // costs about as much as the arithmetic of some tens of thousands of points.
      long long step = std::max(50LL, cx.pointCount / 100 / 50 * 50);
      long long nextShown = step;
      constexpr auto kShownEvery = std::chrono::milliseconds(100);
      auto lastShown = std::chrono::steady_clock::now();
      while (cx.errorNumber == 0 && !writeFailed && done < total) {
        int count = static_cast<int>(std::min<long long>(block, total - done));
        if (status && done >= nextShown) {
          nextShown = done + step;
          const auto now = std::chrono::steady_clock::now();
          if (now - lastShown >= kShownEvery) {
            UpdateStatusText("Calculating expression:\n%s\nPoint=%lu of %lu", expression.c_str(),
                             static_cast<unsigned long>(done / 50 * 50), static_cast<unsigned long>(cx.pointCount));
            lastShown = now;
          }
        }
        if (done - written + count > writeBlock) flush();
        double* into = buffer.get() + (done - written) * (complex ? 2 : 1);
        if (complex) {
          RunComplexProgram(program, done, count, re, im);
          for (int k = 0; k < count; ++k) {
            into[2 * k] = re[k];
            into[2 * k + 1] = im[k];
          }
        } else {
          RunRealProgram(program, done, count, into);
          for (long long k = done; k < 3 && k < done + count; ++k) head[k] = into[k - done];
        }
        if (cx.errorNumber != 0) break;
        done += count;
      }
      if (!writeFailed) flush();
      if (cx.errorNumber != 0)
        ShowViewerInfo("Error evaluating expression:\n%s\n\nEQNTYPE=%d ERROR#=%d\n\nAnalysis/data type selected: %s",
                       text, 1, cx.errorNumber, AnalysisTypeName(gAnalysisState[0]));
      if (status) EndStatusText();
      if (done > 0 && !writeFailed && cx.diffUsed && !complex) {
        // The first point has no DIFF of its own: it takes the second's, or the line through
        // the second and third.
        double first = head[1];
        bool mend = done == 2;
        if (done > 2 && cx.xValues && cx.xCapacity > 2) {
          const double* x = cx.xValues;
          first = (head[2] - head[1]) / (x[2] - x[1]) * (x[0] - x[1]) + head[1];
          mend = true;
        }
        if (mend) writeFailed = !WriteClassFileAt(dataClass, position, &first, 8);
      }
      if (writeFailed) ShowViewerError(0, "Cannot save waveform data to temporary file");
      if (done > 0 && !writeFailed) {
        SetCurrentSource(dataClass, cx.sourceIndex);
        result = AddStoredDataVector(position, static_cast<int>(done), name, dataClass, gAnalysisState[0], subKind,
                                     complex ? 1 : 0, cx.xVector);
        ResetCurrentSource(dataClass);
        if (result) {
          FreeDataVectorText(result);
          result->expression = DuplicateString(text);
        }
      }
    }
    // Room the result did not use (an evaluation cut short, a vector the class refused) is given
    // back when nothing was stored behind it since.
    if (position >= 0 && gDataClasses[dataClass].fileEnd == position + resultBytes)
      gDataClasses[dataClass].fileEnd = result ? position + done * pointBytes : roomStart;
  } else {
    ShowViewerInfo("Error evaluating expression:\n%s\n\nEQNTYPE=%d ERROR#=%d\n\nAnalysis/data type selected: %s",
                   text, 0, cx.errorNumber, AnalysisTypeName(gAnalysisState[0]));
  }
  FreeContextArrays();
  return result;
}
