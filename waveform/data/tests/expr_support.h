// Shared by the expression tests: a store with a small transient data set in class 0 (TIME,
// V(1), V(2)) selected for evaluation, and helpers that evaluate a text into its values.
#pragma once
#include <cmath>
#include <complex>
#include <cstring>

#include "data/calc.h"
#include "data/complexeval.h"
#include "data/expressions.h"
#include "test_support.h"

class ExpressionTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ClearUserParameters();
    ResetCalcDefinitions();
    gAnalysisState[0] = ANALYSIS_TRANSIENT;
    gDataSourceClass[0] = 0;
    gDataSourceClass[1] = 0;
  }
  void TearDown() override {
    FreeCalcDefinitions();
    StoreTest::TearDown();
  }
  DataVector* Add(const char* name, std::vector<double> values, DataVector* x, int dataClass = 0,
                  int type = ANALYSIS_TRANSIENT) {
    DataVector* v = AddDataVector(values.data(), static_cast<int>(values.size()), name, dataClass, type, 0, 0, x, -1);
    EXPECT_NE(v, nullptr) << name;
    return v;
  }
  DataVector* AddComplex(const char* name, std::vector<std::complex<double>> values, DataVector* x,
                         int dataClass = 0, int type = ANALYSIS_AC) {
    std::vector<double> pairs;
    for (auto z : values) {
      pairs.push_back(z.real());
      pairs.push_back(z.imag());
    }
    DataVector* v = AddDataVector(pairs.data(), static_cast<int>(values.size()), name, dataClass, type, 0, 1, x, -1);
    EXPECT_NE(v, nullptr) << name;
    return v;
  }
  // TIME 0, 1, 2 with V(1) 1, 2, 4 and V(2) 2, -3, 0.5.
  void AddSmallTransient() {
    time = Add("TIME", {0, 1, 2}, nullptr);
    v1 = Add("V(1)", {1, 2, 4}, time);
    v2 = Add("V(2)", {2, -3, 0.5}, time);
  }
  // The values of text evaluated as a new vector (empty when nothing was made).
  std::vector<double> Eval(const std::string& text, DataVector* x = nullptr) {
    DataVector* v = EvaluateExpressionToVector(text.c_str(), x);
    last = v;
    if (!v) return {};
    return v->complex ? std::vector<double>{} : Values(v);
  }
  std::vector<std::complex<double>> EvalComplex(const std::string& text) {
    DataVector* v = EvaluateExpressionToVector(text.c_str(), nullptr);
    last = v;
    std::vector<std::complex<double>> out;
    if (!v || !v->complex) return out;
    for (auto [re, im] : ComplexValues(v)) out.emplace_back(re, im);
    return out;
  }
  DataVector* time = nullptr;
  DataVector* v1 = nullptr;
  DataVector* v2 = nullptr;
  DataVector* last = nullptr;
};

// Equal to a relative 1e-9 (both NaN, or the same infinity, count as equal).
inline ::testing::AssertionResult Near(double expected, double actual, double relative = 1e-9) {
  if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
  if (expected == actual) return ::testing::AssertionSuccess();
  double scale = std::max(std::fabs(expected), std::fabs(actual));
  if (std::fabs(expected - actual) <= relative * scale + 1e-300) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << " got " << actual;
}
