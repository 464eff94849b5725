// The round charts: polar (chart kind 2) and Smith (chart kind 1), drawn through plot 1.
#pragma once

void DrawPolarGrid();
void DrawSmithGrid();
void DrawPolarPlot();
void DrawSmithPlot();
