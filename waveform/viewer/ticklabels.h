// Tick labels and axis captions: how a tick value is written, how many decimals it needs, which
// X ticks are labelled, and where the captions with their units go.
#pragma once
#include <cstddef>
#include "viewer/plots.h"

extern char gTickLabelSuffix[8];

struct TickLabelFormat {
  int kind;    // 0 general, 1 fixed, 2 mantissa x10 raised exponent, 3 decade numbers
  int digits;  // kind 0: decimals (0: the short general form); kinds 1 and 2: decimals
};

// The most decimals a tick label is written with.
constexpr int kMostDecimals = 12;
// The fewest decimals (up to kMostDecimals) that write v exactly to within a millionth of step.
int DecimalsOfTick(double v, double step);

// The text of one label; kind 2 also gives the raised exponent. Returns 0 for an unknown kind.
int FormatTickLabel(double value, int kind, int digits, char* text, std::size_t size, char* exponent,
                    std::size_t exponentSize);
int DrawTickLabel(int x, int y, double value, int kind, int digits, int hAlign, int vAlign);
// The width (page units) the label of a value would take, without drawing it.
int MeasureTickLabel(double value, int kind, int digits);
TickLabelFormat ChooseTickLabelFormat(int log, double min, double max, double step);
int DecimalsNeeded(double v, double step);
void DrawXTickLabels(AxisRecord* axis);
void DrawXCaption(AxisRecord* axis);
void DrawYCaption(AxisRecord* axis);
// The width (device units) of a text in the font now selected.
int TextDeviceWidth(const char* text);
// A text too wide for room (device units, the font now selected) shortened from its end, ".."
// marking the cut, into out; false, with out empty, when not even `least` characters fit. A text
// that fits is copied whole.
bool ShortenTextToFit(const char* text, double room, int least, char* out, std::size_t size);
void DrawLeftYTickLabels(AxisRecord* axis);
// The width (page units) of the widest left Y label the axis will get, without drawing.
int MeasureLeftYTickLabels(AxisRecord* axis);
void DrawRightYTickLabels(AxisRecord* axis);
// The width (page units) of the widest right Y label the axis will get, without drawing.
int MeasureRightYTickLabels(AxisRecord* axis);
void DrawPlotYLabels();
// The caption with its unit part as it is drawn.
void ComposeCaption(const AxisRecord* axis, bool yCaption, char* out, std::size_t size);
