// #DATA: a new vector made from an existing one by limiting its values (LIMIT), cutting it to an
// X window (WINDOW) or resampling it on an even X step (INTERPOLATE), e.g.
// #DATA INTERPOLATE TRAN VOUTI VAR V(OUT) DX 1N.
#pragma once
#include "data/store.h"

struct DataDirective {
  int kind;  // 1 LIMIT, 2 WINDOW, 3 INTERPOLATE; 0 none (the line is not run)
  int analysis;
  int run;   // -1 every run ("ALL"), else the variable's "@" run, 0 any
  char name[64];
  char variable[64];
  double dx;
  double minimum;  // UNSET_VALUE when not given
  double maximum;
  int flag;  // CLIP (LIMIT) or ZERO (WINDOW)
};

extern DataDirective gDataDirective;

void ResetDataDirective();
void ParseDataDirective(char* line);
void RunDataDirective();
int MatchDataKeyword(const char* word);
int FindDataVariableClass(const char* variable);
int LimitDataVector();
int WindowDataVector();
int InterpolateDataVector();
int StoreDataResult(const double* xs, const double* ys, int n, const char* name, DataVector* sourceX, int dataClass,
                    int sameX);
