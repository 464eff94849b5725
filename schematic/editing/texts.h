// Text objects and text boxes: their dialogs, measuring, the Insert Text and Insert Text Box tools
// (editing state 4) and the placement of a pasted text.
#pragma once
#include "platform/wintypes.h"

struct TextObject;

constexpr int PLAIN_TEXT_UNITS = 255;   // UTF-16 units of a plain text
constexpr int BOX_TEXT_UNITS = 15999;   // UTF-16 units of a box's text

extern TextObject gPlacementText;

// The dialogs: the text's length on OK, -1 on Cancel, 0 when the dialog cannot be shown.
int EditPlainText(HWND window, TextObject* text);
int EditTextBox(HWND window, TextObject* text);
// Attributes of the selected text.
void EditSelectedTextObject(HWND window);

int TextObjectFontSize(const TextObject* text);
void MeasureTextBox(TextObject* text);
void MeasureTextObject(const TextObject* text);

// Copies every field, duplicating the box texts; the destination keeps its colour, owner and
// link and is not selected.
void CopyTextObject(TextObject* destination, const TextObject* source);
void DrawTextObject(TextObject* text);

void BeginTextPlacement(const TextObject* text);
int HandleTextToolClick(HWND window, UINT message, LPARAM point);
void StartPasteTextObject(const TextObject* text);
