// The symbol draw-command language: one letter with arguments in parentheses, commands separated
// by ";" (R(0,-32,64,32);L(R,0,16,-20);M(0,0);V(16,0)), parsed into DrawCommand records and
// written back.
#pragma once
#include "parts/symbols/symbolrecord.h"

constexpr const char* DRAW_COMMAND_LETTERS = "FVMCEARPZTLDSO";
constexpr int MAX_DRAW_COMMAND_TEXT = 127;
constexpr int MAX_POLYGON_POINTS = 7;

void InitDrawCommand(DrawCommand* command);
void SetDrawOriginOffset(int x, int y);
void GetDrawOriginOffset(int* x, int* y);
int ParseDrawCommand(const char* text, DrawCommand* command);
// view 0: the normal view; any other value: the second view (its kind becomes view).
int ParseDrawCommandList(const char* text, SymbolRecord* symbol, int view);
void FreeDrawCommands(int count, DrawCommand* array);
// Writes the command without a trailing ";" into text (size bytes); returns the length written.
int WriteDrawCommand(char* text, const DrawCommand* command, int size = 256);
