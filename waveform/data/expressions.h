// Expressions over waveforms (GAIN=V(OUT)/V(IN), DB(V(2)), S(I(R1))*1K): the scanner that turns
// a text into tokens and resolves its names, the user parameters, the real evaluator, the
// running statistics, and the driver that computes a new vector point by point.
// One expression is tokenized and evaluated at a time; the state is module-wide.
#pragma once
#include <cstdio>

#include "data/store.h"

// ---- The selection that names resolve in ----------------------------------------------------
// [0] the analysis type shown (-1 none); expressions resolve their variables under it.
extern int gAnalysisState[2];
// [0] the data class the plot draws from (results go there), [1] the selected run (0 any).
extern int gDataSourceClass[2];
// "DC" 1, "TRAN" 2, "AC" 3, "NOISE" 4, "DISTO" 5, "OTHER"/"ASCII"/"MEASURE" 0, "FOUR..." 7, else -1
// (with report set, after "Invalid analysis type %s specified").
int ParseAnalysisTypeName(const char* name, int report);

// ---- Tokens ---------------------------------------------------------------------------------
enum ExpressionTokenKind {
  TOKEN_PLUS = 0,
  TOKEN_MINUS = 1,
  TOKEN_TIMES = 2,
  TOKEN_DIVIDE = 3,
  TOKEN_POWER = 4,
  TOKEN_COLON = 5,
  TOKEN_OPEN = 6,
  TOKEN_CLOSE = 7,
  TOKEN_NUMBER = 8,
  TOKEN_VARIABLE = 9,
  TOKEN_FUNCTION = 10,
  TOKEN_END = 11,
  TOKEN_ERROR = 12,
};

constexpr int MAX_EXPRESSION_TOKENS = 64;
constexpr int MAX_EXPRESSION_LENGTH = 256;
constexpr int MAX_EXPRESSION_VARIABLES = 32;
constexpr int MAX_STATISTICS_SLOTS = 32;

struct ExpressionToken {
  int kind;
  double number;        // kind 8
  DataVector* vector;   // kind 9
  char function[8];     // kind 10: the name, at most 6 characters
  int statisticsSlot;   // kind 10 for S, AVG, RMS and MEAN; -1 otherwise
};

struct ExpressionVariableSlot {
  int pointCount;
  double* values;
  double* imaginary;
  DataVector* vector;
};

struct ExpressionContext {
  const char* text;
  int errorNumber;
  int diffUsed;
  int complexResult;
  int sourceIndex;
  long long pointIndex;
  long long pointCount;
  long long xCapacity;
  double* xValues;
  DataVector* xVector;
  int variableCount;
  ExpressionVariableSlot slots[MAX_EXPRESSION_VARIABLES];
  int checkOnly;
};

extern ExpressionContext gExpressionContext;
extern int gExpressionCheckOnly;

int TokenizeExpression(const char* text);
int ScanExpressionToken();
int MatchFunctionName();
DataVector* ScanVariableName(char** cursor);
DataVector* FindExpressionVariable(const char* name);
int ExpandDifferentialVoltage();
int CheckParentheses(const char* text);
ExpressionToken* NextExpressionToken();
void RewindExpressionTokens();
int ExpressionTokenCount();
const ExpressionToken* GetExpressionToken(int index);
int CheckExpression(const char* text);
// Resets the context for a new evaluation of text with the given X vector (null: found later).
void ResetExpressionContext(const char* text, DataVector* xVector);
double ParseNumberText(const char* text, int* error);

// ---- User parameters --------------------------------------------------------------------------
constexpr int MAX_USER_PARAMETERS = 512;
struct UserParameter {
  char name[32];
  double value;
};
extern UserParameter gUserParameters[MAX_USER_PARAMETERS];
extern int gUserParameterCount;

void ClearUserParameters();
int GetUserParameter(const char* name, double* value);
int AddUserParameter(const char* name, double value);
int ParseParamDirective(char* line);
// Reads the table after a "**** USER GLOBAL PARAMETERS" line of the open listing.
int ReadUserParameterTable(char* lineBuffer);

// ---- Running statistics and resampling ------------------------------------------------------
void ResetStatisticsSlots();
int AllocateStatisticsSlot();
double RunningIntegral(double y, int slot);
double RunningAverage(double y, int slot);
double RunningRms(double y, int slot);
double RunningMean(double y, int slot);
double DifferentiateAtPoint(double y);
void ResetInterpolationCursor();
double InterpolateAt(double x, const double* xs, const double* ys, int n);
double InterpolateLinear(double x1, double y1, double x2, double y2, double x);
int ResampleUniform(int n, const double* xs, const double* ys, double start, double stop, double step, int count,
                    double* outX, double* outY);

// ---- Evaluation -------------------------------------------------------------------------------
double EvaluateRealExpression(int* equationType);
DataVector* EvaluateExpressionToVector(const char* text, DataVector* xVector);
int MakeExpressionResultName(const char* text, char* name);
int FindExpressionXVariable();
double ReadRealVariableValue(DataVector* vector);
int ReadComplexVariableValue(DataVector* vector, double* pair);
double ReadXValueAtPoint();
void FreeSlotValues(int slot);
void FreeSlotImaginary(int slot);
void FreeXValues();
