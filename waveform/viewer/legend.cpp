// Plot header texts, run information lines, the legend and trace labels.
#include "viewer/legend.h"
#include "viewer/quietrun.h"
#include <algorithm>
#include <map>
#include <string>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "data/hooks.h"
#include "viewer/commands.h"
#include "viewer/fonts.h"
#include "viewer/plots.h"
#include "viewer/text.h"
#include "viewer/ticklabels.h"
#include "viewer/traces.h"

PlotHeaderText gPlotTitleText;
PlotHeaderText gPlotSubtitleText;
PlotHeaderText gPlotCommentText;
PlotTextRecord gRunInfoLines[12];
LegendCursor gLegendCursor = {};
TextList gTraceLabelList = {nullptr, nullptr, 0};

namespace {

int Cw() { return gBaseTextMetrics.v[3] > 0 ? gBaseTextMetrics.v[3] : 1; }
int Ch() { return gBaseTextMetrics.v[4] > 0 ? gBaseTextMetrics.v[4] : 1; }
bool OnScreen() { return gOutputDevice == OUTPUT_SCREEN; }
bool Square() { return gPlotOptions.areaShape == 0; }

// The legend is written one or two sizes smaller on paper and in pictures.
void LegendFont() {
  if (!OnScreen()) SetPlotFontSize(gTextMetrics.v[1] - (Square() ? 1 : 2));
}
void RestoreFont() {
  if (!OnScreen()) SetPlotFontSize(gTextMetrics.v[1]);
}

void WriteAtCursor(int x, int y, const char* text, int colour) {
  MoveToPlot(x, y);
  SetTextColorIndex(colour);
  SetTextAlignment(0, 1);
  DrawTextAtCurrentPos(text);
}

}  // namespace

void InitPlotHeaderText(PlotHeaderText* header) {
  header->text[0] = '\0';
  header->x = header->y = 0;
  header->horizontal = 0;
  header->vertical = 1;
  header->colour = gColorRoles.text;
  header->metrics = gBaseTextMetrics;
}

void DrawPlotHeaderText(const PlotHeaderText* header) {
  if (!header->text[0]) {
    MoveToPlot(header->x, header->y);
    return;
  }
  SetTextColorIndex(header->colour);
  SetTextAlignment(header->horizontal, header->vertical);
  // A line wider than the page (a long title over a narrow window) is shortened, ending in
  // "..", rather than cut at the page's edges.
  const int cw = Cw();
  const int room = header->horizontal == 1   ? PAGE_WIDTH - cw
                   : header->horizontal == 2 ? header->x - cw / 2
                                             : PAGE_WIDTH - header->x - cw / 2;
  const double sx = gDeviceMapping.scaleX > 0 ? gDeviceMapping.scaleX : 1;
  char cut[sizeof header->text + 4];
  if (room > 0 && ShortenTextToFit(header->text, room * sx, 3, cut, sizeof cut)) DrawTextAt(header->x, header->y, cut);
  else DrawTextAt(header->x, header->y, header->text);
}

void DrawPlotHeader() {
  int cw = Cw(), ch = Ch();
  if (!OnScreen()) SetPlotFontSize(gTextMetrics.v[1] + 2);
  gPlotTitleText.x = static_cast<int>(PAGE_WIDTH * 0.5);
  gPlotTitleText.y = 0;
  gPlotTitleText.horizontal = 1;
  gPlotTitleText.vertical = 2;
  DrawPlotHeaderText(&gPlotTitleText);
  int d = static_cast<int>(ch * 1.2);
  if (!OnScreen()) SizeFontForOutput();
  gPlotSubtitleText.x = static_cast<int>(PAGE_WIDTH * 0.5);
  gPlotSubtitleText.y = d;
  gPlotSubtitleText.horizontal = 1;
  gPlotSubtitleText.vertical = 2;
  DrawPlotHeaderText(&gPlotSubtitleText);
  gPlotCommentText.x = static_cast<int>(cw * 0.5);
  gPlotCommentText.y = PAGE_HEIGHT;
  gPlotCommentText.horizontal = 0;
  if (!OnScreen()) SetPlotFontSize(gTextMetrics.v[1] - 1);
  auto placeLine = [&](PlotTextRecord& line) {
    if (!line.text[0]) {
      line.y = 0;
      return;
    }
    d = static_cast<int>(ch * 1.2 + d);
    line.x = static_cast<int>(cw * 0.5);
    line.y = d;
    line.hAlign = 0;
    line.vAlign = 2;
    line.plotRelative = 0;
    DrawPlotTextRecord(&line);
  };
  if (gPlotOptions.runInfo && Square()) {
    if (!OnScreen()) DrawPlotHeaderText(&gPlotCommentText);
    for (PlotTextRecord& line : gRunInfoLines) placeLine(line);
  } else if (gPlotOptions.runInfo) {
    for (int i = 3; i < 12; ++i) placeLine(gRunInfoLines[i]);
    if (!OnScreen()) {
      PlotHeaderText joined = gPlotCommentText;
      char line[512];
      std::snprintf(line, sizeof line, "%s         %s     %s  %s", gPlotCommentText.text, gRunInfoLines[0].text,
                    gRunInfoLines[1].text, gRunInfoLines[2].text);
      wv::CopyText(joined.text, sizeof joined.text, line);
      DrawPlotHeaderText(&joined);
    }
  } else if (!OnScreen()) {
    DrawPlotHeaderText(&gPlotCommentText);
  }
  SizeFontForOutput();
}

void LayOutLegend() {
  int cw = Cw(), ch = Ch();
  LegendFont();
  LegendCursor& c = gLegendCursor;
  c.sampleLength = (gOutputDevice == OUTPUT_PRINTER && Square()) ? cw * 4 : static_cast<int>(cw * 3.5);
  c.x = static_cast<int>(cw * 0.5);
  c.full = c.wrapped = 0;
  if (!Square()) {
    c.y = gPlotArea.top + gPlotArea.height + 4 * ch + (OnScreen() ? 0 : ch / 2);
    if (gOutputDevice == OUTPUT_METAFILE) {
      c.rightLimit = PAGE_WIDTH - 8 * cw;
    } else {
      int w = 0, h = 0;
      MeasureText("  ... ", &w, &h);
      int px, py;
      DeviceToPage(gDeviceMapping.right - 2 * w, 0, &px, &py);
      c.rightLimit = px;
    }
  } else {
    c.rightLimit = 0;  // set by the plot layout when the axis texts leave less room
    c.y = static_cast<int>(ch * 1.2 * 5.5);
    int lowest = 0;
    if (gPlotOptions.runInfo)
      for (const PlotTextRecord& line : gRunInfoLines)
        if (line.text[0] && line.y > lowest) lowest = line.y;
    if (lowest > 0 && lowest + 1.2 * ch > c.y) c.y = lowest + 2 * ch;
  }
  RestoreFont();
}

namespace {
bool LaterMonteCarloRun(const TraceItem* t) { return gFormatMode == 1 && t->yVector && t->yVector->run >= 2; }
}  // namespace

bool TraceHasLegendEntry(const TraceItem* t) { return gFormatMode != 2 && !LaterMonteCarloRun(t); }

bool TraceLabelDrawn(const TraceItem* t) { return !LaterMonteCarloRun(t); }

int LegendColumnRight() {
  int cw = Cw();
  LegendFont();
  const double sx = gDeviceMapping.scaleX > 0 ? gDeviceMapping.scaleX : 1;
  auto width = [&](const char* text) {
    int w = 0, h = 0;
    MeasureText(text, &w, &h);
    if (w <= 0) w = static_cast<int>(std::strlen(text)) * (gBaseTextMetrics.v[5] > 0 ? gBaseTextMetrics.v[5] : 1);
    return static_cast<int>(w / sx);
  };
  int widest = gPlotCount > 1 ? width("Plot 8:") : 0;
  for (int i = 0; i < gTraceCount; ++i) {
    const TraceItem* t = gTraceItems[i];
    if (t->display == -1 || (t->lineType == 0 && t->symbol == 0) || !TraceHasLegendEntry(t)) continue;
    widest = std::max(widest, width(t->label));
  }
  RestoreFont();
  const LegendCursor& c = gLegendCursor;
  return c.x + c.sampleLength + cw + widest;
}

int RunInfoColumnRight() {
  if (!gPlotOptions.runInfo || !Square()) return 0;
  const double sx = gDeviceMapping.scaleX > 0 ? gDeviceMapping.scaleX : 1;
  int widest = 0;
  for (const PlotTextRecord& line : gRunInfoLines) {
    if (!line.text[0]) continue;
    int w = 0, h = 0;
    MeasureText(line.text, &w, &h);
    widest = std::max(widest, static_cast<int>(w / sx));
  }
  return widest > 0 ? static_cast<int>(Cw() * 0.5) + widest : 0;
}

void DrawLegendEntry(int continued, const LegendEntry* entry) {
  LegendCursor& c = gLegendCursor;
  if (c.full || !gPlotOptions.traceInfo) return;
  int cw = Cw(), ch = Ch();
  LegendFont();
  if (!continued) {
    if (Square()) c.y += ch / 2;
    if (gPlotCount > 1) {
      if (!Square() && gCurrentPlot > 0) c.x += 2 * cw;
      char heading[32];
      std::snprintf(heading, sizeof heading, "Plot %d:", gCurrentPlot + 1);
      WriteAtCursor(c.x, c.y, heading, gColorRoles.text);
      if (!Square()) {
        int ex, ey;
        GetCurrentPlotPoint(&ex, &ey);
        c.x = gOutputDevice == OUTPUT_METAFILE ? c.x + 4 * cw : ex;
      }
    }
    if (Square()) c.y += static_cast<int>(1.2 * ch);
  }
  bool marker = entry->markerShape != 0 && entry->markerShape != 8 && gPlotTable[gCurrentPlot].markersOn;
  if (entry->lineStyle == 0 && !marker) {
    RestoreFont();
    return;
  }
  bool full = false;
  if (Square()) {
    full = c.y > PAGE_HEIGHT - 4 * ch;
  } else {
    c.x += 2 * cw;
    full = c.x >= c.rightLimit;
    if (full && !OnScreen() && !c.wrapped) {
      c.wrapped = 1;
      c.x = static_cast<int>(cw * 0.5);
      c.y += ch;
      full = false;
    }
  }
  if (full) {
    WriteAtCursor(c.x, c.y, Square() ? "-- more --" : "  ...", gColorRoles.text);
    c.full = 1;
    RestoreFont();
    return;
  }
  int colour = gColorRoles.trace[entry->colourSlot >= 0 && entry->colourSlot < 28 ? entry->colourSlot : 16];
  SetPlotPen(0, LineWidthForOutput(entry->width), colour);
  int sy = c.y - ch / 4;
  if (entry->lineStyle != 0) {
    bool dashed = entry->lineStyle != 1 && (gDeviceMapping.colourCount < 3 || gDisplayMode > 1);
    if (dashed) {
      SetDashStyle(entry->lineStyle - 1);
      DashedMoveTo(c.x, sy);
      DashedLineTo(c.x + c.sampleLength, sy);
    } else {
      MoveToPlot(c.x, sy);
      LineToPlot(c.x + c.sampleLength, sy);
    }
  }
  if (marker) {
    int dx, dy;
    PageToDevice(c.x + c.sampleLength / 2, sy, &dx, &dy);
    DrawMarker(dx, dy, entry->markerShape, colour);
  }
  MoveToPlot(c.x + c.sampleLength + cw, c.y);
  SetTextColorIndex(colour);
  SetTextAlignment(0, 1);
  const char* text = entry->text ? entry->text : "";
  char cut[160];
  if (Square() && c.rightLimit > 0) {
    // The column ends before the axis texts: a name too long for it is shortened.
    const double sx = gDeviceMapping.scaleX > 0 ? gDeviceMapping.scaleX : 1;
    const int room = c.rightLimit - (c.x + c.sampleLength + cw);
    ShortenTextToFit(text, room * sx, 1, cut, sizeof cut);
    text = cut;
  }
  DrawTextAtCurrentPos(text);
  if (!Square()) {
    int ex, ey;
    GetCurrentPlotPoint(&ex, &ey);
    int length = entry->text ? static_cast<int>(std::strlen(entry->text)) : 0;
    c.x = gOutputDevice == OUTPUT_METAFILE ? c.x + (length + 2) * cw + c.sampleLength : ex;
  } else {
    c.y += static_cast<int>(1.2 * ch);
  }
  RestoreFont();
}

TextItem* NewTraceLabelItem() {
  TextList saved = gLegendItems;
  gLegendItems = gTraceLabelList;
  TextItem* item = NewTextItem();
  gTraceLabelList = gLegendItems;
  gLegendItems = saved;
  return item;
}

namespace {
struct PageBox {
  int left, top, right, bottom;
};
// The texts on the page so far that a trace label must not cover (page units).
std::vector<PageBox> gTextsOnPage;

PageBox BoxOfText(int x, int y, int width, int hAlign, int vAlign) {
  const int ch = Ch();
  PageBox b{x, y, x + width, y};
  if (hAlign == 1) b.left -= width / 2, b.right -= width / 2;
  else if (hAlign == 2) b.left -= width, b.right -= width;
  if (vAlign == 2) b.bottom += ch;  // top
  else if (vAlign == 0) b.top -= ch;  // bottom
  else b.top -= ch * 3 / 4, b.bottom += ch / 4;  // baseline
  return b;
}

int PageWidthOfText(const char* text) {
  const double sx = gDeviceMapping.scaleX > 0 ? gDeviceMapping.scaleX : 1;
  return static_cast<int>(TextDeviceWidth(text) / sx);
}
}  // namespace

void NoteTextOnPage(int x, int y, const char* text, int hAlign, int vAlign) {
  if (text && text[0]) NoteBoxOnPage(x, y, PageWidthOfText(text), hAlign, vAlign);
}

void NoteBoxOnPage(int x, int y, int width, int hAlign, int vAlign) {
  if (width > 0) gTextsOnPage.push_back(BoxOfText(x, y, width, hAlign, vAlign));
}

void FreeSavedLegendList() {
  gTextsOnPage.clear();
  TextList saved = gLegendItems;
  gLegendItems = gTraceLabelList;
  for (TextItem* p = gLegendItems.head; p; p = p->next) p->text = nullptr;
  FreeLegendTextList();
  gTraceLabelList = gLegendItems;
  gLegendItems = saved;
}

namespace {

// A label of this width (page units) at a candidate point would cover a text already on the page:
// another trace's label, or a chart's own labels. The whole label counts, however long its name.
bool Collides(int x, int y, int width, int hAlign) {
  const PageBox b = BoxOfText(x, y + Ch() / 4, width, hAlign, 0);
  for (const PageBox& p : gTextsOnPage)
    if (b.left < p.right && p.left < b.right && b.top < p.bottom && p.top < b.bottom) return true;
  return false;
}

}  // namespace

namespace {
// Where the walk along a trace starts (an end of it) and the first point it tries: with X never
// falling, the points outside the X range are passed over by a binary search.
struct LabelWalk {
  int start, step, first, skippedOver;
};
LabelWalk StartOfLabelWalk(const double* xs, const double* ys, int n, int mode) {
  const AxisMapping& m = gAxisMapping;
  const bool falling = xs[n - 1] < xs[0];
  LabelWalk w{};
  if (mode == 2) w.start = xs[n - 1] >= xs[0] ? n - 1 : 0;
  else if (mode == 3) w.start = xs[n - 1] >= xs[0] ? 0 : n - 1;
  else w.start = (mode == 0 && falling) ? 0 : n - 1;
  w.step = w.start == 0 ? 1 : -1;
  w.first = w.start;
  if (XRisingSummary(xs, ys, n)) {
    w.first = w.step < 0 ? std::min(w.start, static_cast<int>(std::upper_bound(xs, xs + n, m.xMax) - xs) - 1)
                         : std::max(w.start, static_cast<int>(std::lower_bound(xs, xs + n, m.xMin) - xs));
    w.skippedOver = w.step < 0 ? w.start - w.first : w.first - w.start;
  }
  return w;
}
bool InsidePlot(double x, double y) {
  const AxisMapping& m = gAxisMapping;
  return x >= m.xMin && x <= m.xMax && y >= m.yMin && y <= m.yMax;
}
}  // namespace

bool TraceLabelFirstY(const double* xs, const double* ys, int n, const LegendEntry* entry, int* py) {
  if (n <= 0) return false;
  const LabelWalk w = StartOfLabelWalk(xs, ys, n, entry->placement);
  for (int i = w.first, tried = w.skippedOver; i >= 0 && i < n && tried < n; i += w.step, ++tried) {
    if (!InsidePlot(xs[i], ys[i])) continue;
    int px;
    DataToPage(xs[i], ys[i], &px, py);
    return true;
  }
  return false;
}

std::vector<std::pair<int, int>> TraceLabelStacking(const std::vector<int>& firstYs) {
  std::vector<std::pair<int, int>> order;
  const int ch = Ch(), bottom = gAxisMapping.yOrigin + gAxisMapping.plotHeight;
  const int count = static_cast<int>(firstYs.size());
  for (int first = 0; first < count;) {
    // A run: each next end lies within a label's height of the place the one before it takes; a
    // label reaches a quarter of its height below its place, and the plot's bottom ends the stack.
    int last = first, place = firstYs[first] >= bottom ? firstYs[first] - 3 * ch / 5 : firstYs[first];
    while (last + 1 < count && firstYs[last + 1] < place + ch) place = std::max(place + ch, firstYs[++last]);
    const bool upward = last > first && place + ch / 4 > bottom;
    for (int k = first; k <= last; ++k)
      order.emplace_back(upward ? last - (k - first) : k, upward ? kStackUp : kStackDown);
    first = last + 1;
  }
  return order;
}

void DrawTraceLabel(const double* xs, const double* ys, int n, const LegendEntry* entry, double yStart, int stack) {
  if (!gPlotOptions.labelTraces || !entry->text || !entry->text[0] || n <= 0) return;
  TextItem* item = NewTraceLabelItem();
  if (!item) return;
  int cw = Cw(), ch = Ch();
  item->text = const_cast<char*>(entry->text);
  item->length = static_cast<int>(std::strlen(entry->text));
  int colour = gColorRoles.trace[entry->colourSlot >= 0 && entry->colourSlot < 28 ? entry->colourSlot : 16];
  item->colour = colour;
  PlotRecord& plot = gPlotTable[gCurrentPlot];
  const AxisMapping& m = gAxisMapping;
  if (plot.kind == PLOT_KIND_DIGITAL) {
    int px, py;
    DataToPage(m.xMin, yStart, &px, &py);
    item->x = px - cw / 2;
    item->y = py - ch / 2 + ch / 4;
    item->hAlign = 2;
    int captionX = static_cast<int>(item->x - 1.8 * item->length * cw);
    if (plot.yAxis.captionX == 0 || captionX < plot.yAxis.captionX) plot.yAxis.captionX = captionX;
    DrawTextItem(item);
    return;
  }
  int mode = entry->placement;
  bool falling = xs[n - 1] < xs[0];
  const LabelWalk walk = StartOfLabelWalk(xs, ys, n, mode);
  const int step = walk.step;
  double yRange = m.yMax - m.yMin;
  int bx = 0, by = 0;
  bool found = false;
  const int first = walk.first, skippedOver = walk.skippedOver;
  bool firstInside = true;  // the first point inside the plot is yet to be tried
  const int labelWidth = PageWidthOfText(item->text);
  const double sx = gDeviceMapping.scaleX > 0 ? gDeviceMapping.scaleX : 1;
  // A label starting inside the frame ends before the frame's edge; one starting outside it ends
  // at the page's edge (on the side the label runs to). A name too long for that room is
  // shortened, ending in "..", rather than written across the frame, its ticks and their labels.
  // (A chart's round grid has no frame at the plot area's edges: there the page's edge bounds.)
  const bool framed = gChartKind == 0;
  const int frameLeft = framed ? m.xOrigin : 0, frameRight = framed ? m.xOrigin + m.plotWidth : PAGE_WIDTH;
  auto roomAt = [&](int px) {
    if (mode == 2) return px - (px > frameLeft ? frameLeft : 0) - cw / 2;
    return (px < frameRight ? frameRight : PAGE_WIDTH) - px - cw / 2;
  };
  std::map<int, std::string> shortened;  // by room: a long trace tries many points
  auto shownAt = [&](int px) -> const std::string* {
    const int room = roomAt(px);
    auto it = shortened.find(room);
    if (it != shortened.end()) return it->second.empty() ? nullptr : &it->second;
    char cut[160];
    std::string text;
    if (room > 0 && ShortenTextToFit(item->text, room * sx, 3, cut, sizeof cut)) text = cut;
    return shortened.emplace(room, text).first->second.empty() ? nullptr : &shortened[room];
  };
  const std::string* shownText = nullptr;
  int fallbackX = 0, fallbackY = 0;
  bool fallback = false;
  for (int i = first, tried = skippedOver; i >= 0 && i < n && tried < n; i += step, ++tried) {
    if (!InsidePlot(xs[i], ys[i])) continue;
    const bool atFirst = firstInside;
    firstInside = false;
    int px, py;
    DataToPage(xs[i], ys[i], &px, &py);
    px += mode == 2 ? -cw / 2 : cw / 2;
    if (i != n - 1) {
      if (std::fabs(ys[i] - ys[n - 1]) < 0.01 * yRange) py -= static_cast<int>(0.6 * ch);
      else px += cw;
    } else if (falling) {
      py -= static_cast<int>(0.6 * ch);
    }
    int bottom = m.yOrigin + m.plotHeight, top = m.yOrigin;
    if (py >= bottom) py -= static_cast<int>(0.6 * ch);
    int neighbour = i + step >= 0 && i + step < n ? i + step : i;
    bool higher = ys[neighbour] > ys[i];
    if (mode == 3 || mode == 2) {
      if (py - top < ch / 2) py += ch;
      else if (bottom - py < ch) py -= static_cast<int>(0.6 * ch);
      else if (mode == 3) py += higher ? static_cast<int>(0.6 * ch) : -static_cast<int>(0.6 * ch);
      else py += higher ? static_cast<int>(1.5 * ch) : -static_cast<int>(0.6 * ch);
    }
    // A point whose label would cover a text already drawn is passed over; a trace with no
    // free point gets no label (its legend entry still names it).
    // A name too long for the room left inside the frame is written beside the frame instead,
    // level with its point, where the page leaves it more room.
    if (mode != 2 && framed && px < frameRight && labelWidth > roomAt(px) && PAGE_WIDTH - frameRight > frameRight - px)
      px = frameRight + cw / 2;
    const std::string* text = shownAt(px);
    if (text == nullptr) {
      // Not even a few characters fit beside this point: the label is taken whole, moved inside
      // the page, only where no point of the trace has room.
      if (!fallback && !Collides(px, py, labelWidth, mode == 2 ? 2 : 0)) fallback = true, fallbackX = px, fallbackY = py;
      continue;
    }
    const int shownWidth = PageWidthOfText(text->c_str());
    if (Collides(px, py, shownWidth, mode == 2 ? 2 : 0)) {
      if (stack == kNoStack || !atFirst) continue;
      // Below (or above) the labels already beside this end, while the plot has room.
      const int side = mode == 2 ? 2 : 0;
      int next = py;
      if (stack == kStackUp) {
        // A little room is kept below: the page's rounding must not let the letters' feet touch
        // the label under them.
        auto taken = [&](int y) { return Collides(px, y, shownWidth, side) || Collides(px, y + ch / 8, shownWidth, side); };
        while (next - ch / 4 >= top && taken(next)) next -= ch / 4;
        if (taken(next)) continue;
      } else {
        while (next + ch / 4 <= bottom && Collides(px, next, shownWidth, side)) next += ch / 4;
        if (next + ch / 4 > bottom) continue;
      }
      py = next;
    }
    shownText = text;
    bx = px;
    by = py;
    found = true;
    break;
  }
  if (!found && fallback) {
    bx = fallbackX;
    by = fallbackY;
    found = true;
  }
  if (!found) {
    item->text = nullptr;  // nothing of the trace is visible, or no free place: no label
    return;
  }
  // The label stays inside the page, also the whole one of a point without room.
  char cut[160];
  const char* shown = item->text;
  if (shownText != nullptr) {
    wv::CopyText(cut, sizeof cut, shownText->c_str());
    shown = cut;
    item->length = static_cast<int>(std::strlen(cut));
  }
  const int width = static_cast<int>(TextDeviceWidth(shown) / sx) + cw / 2;
  if (mode != 2 && bx + width > PAGE_WIDTH) bx = PAGE_WIDTH - width;
  if (mode == 2 && bx - width < 0) bx = width;
  if (bx < 0) bx = 0;
  item->x = bx;
  item->y = by + ch / 4;
  item->hAlign = mode == 2 ? 2 : 0;
  TextItem drawn = *item;
  drawn.text = const_cast<char*>(shown);
  DrawTextItem(&drawn);
  gTextsOnPage.push_back(BoxOfText(item->x, item->y, PageWidthOfText(shown), item->hAlign, item->vAlign));
}
