// Thin drawing of a loud dense trace (noise that spans many pixels in each column) draws most of
// its points, so passing over quiet runs saves little: the walk reads every point. But the lines
// of one pixel column are vertical, and together they set every row from the column's highest
// point drawn to its lowest. So only the points near the column's extremes need to be known as
// drawn or not, and whether a point is drawn depends on the last point drawn before it only, which
// a walk of a few points before it settles: from whatever state a walk starts there, all walks
// meet at the first point they all draw. A point more than two pixels from the point after it
// needs not even that: it is drawn, or passed over just before a point drawn, whatever the state.
#pragma once

// What thin drawing carries from point to point: the last value drawn and the point passed over
// last (drawn before the next line, -1 when none).
struct ThinState {
  double lastDrawnY;
  int skipped;
  int columnPoints;  // points in the dense column walked last (0 none yet): a guess for the next one's end
};

// Draws the pixel columns of a trace from point `from` on as thin drawing with every point does,
// for a thin solid pen drawn without a raster operation in device units, where X never falls, the
// view has no clip limits and the pen stands on the last point drawn, inside the view. A column
// is drawn so only when its points and the point after it lie inside the view and it is loud: its
// points span more than two pixels, and a few of them tell its highest and lowest rows drawn
// (few points near its extremes, or else points far from the point after them). Stops before the
// first column that is not (and sets *retry to the first point after it), or at `to` (a point
// after the columns remains); returns the first point not drawn (`from` when none is), with the
// state and the pen where the walk over every point leaves them.
int WalkThinColumnSpans(const double* xs, const double* ys, int from, int to, double pixelY, ThinState* state,
                        int* retry);

// Lines from the pen along one pixel column to the rows of its first point, its highest, its lowest
// and its last: the pixels every line between its points sets, where a line follows on from its
// last point (each line leaves its end out, and the next one starts there).
void DrawColumnSpan(int column, int first, int top, int bottom, int last);

// How many pixel columns were drawn so (counted on, for tests).
extern long long gThinColumnSpansDrawn;
