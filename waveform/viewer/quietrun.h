// Thin drawing passes over every point that lies inside the plot and the clip limits and within
// a pixel of the last point drawn. A long run of such points is found here in one tight loop,
// with the very tests the drawing loop makes, so the lines drawn are the same as walking the
// points one by one.
#pragma once

struct QuietBounds {
  double axisXMin, axisXMax, axisYMin, axisYMax;
  double clipXMin, clipXMax, clipYMin, clipYMax;
};

// The first point from `from` up to (not including) `to` that thin drawing would not pass over
// with lastDrawnY as the last value drawn; `to` when it passes over all of them.
int SkipQuietPoints(const double* xs, const double* ys, int from, int to, const QuietBounds& b, double lastDrawnY,
                    double pixelY);

// Tests turn the fast walk off to compare the pictures with the point-by-point walk.
extern int gSkipQuietRuns;
