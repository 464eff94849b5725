// Plot format files: the look of the current plot (traces by name and their attributes, axis
// captions, limits, scales and units, titles, user labels, format options) as a binary file of
// fixed-size records, and its readers for the current layout and the two older ones.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int RECALL_OPTION_COUNT = 32;
// Which groups of stored settings a read applies (only the first twelve are used):
// 0 captions, 1 limits, 2 scales, 3 units, 4 plot options, 5 comment, 6 subtitle, 7 title,
// 8 user labels, 9 traces, 10 trace options, 11 trace labels.
extern int gRecallOptions[RECALL_OPTION_COUNT];

void ResetRecallOptions();
int WritePlotFormatFile(const char* path, const char* description);
// mode 0: a user's recall (refuses another analysis); 1: the start-up recall (adopts it).
int ReadPlotFormatFile(const char* path, int mode);
int RecallPlotFormatFile(const char* path);
// The same reading over bytes already in memory (the fuzz target's entry).
int ReadPlotFormatBytes(const std::uint8_t* data, std::size_t size, int mode);
