// Node labels: list operations, snapshots, drawing and editing, the Label Node tool and the
// one-line text input dialog.
#pragma once
#include "platform/wintypes.h"

struct NodeLabel;

extern NodeLabel gPlacementLabel;  // the label being placed

void InitNodeLabel(NodeLabel* label);
int DeleteNodeLabel(NodeLabel* label);
void RemoveNodeLabel(NodeLabel* label);
void ReplaceLabelReferences(const NodeLabel* oldLabel, NodeLabel* newLabel);
void FreeNodeLabelList();
void FreeNodeLabelChain(NodeLabel* chain, int* count);
NodeLabel* FindNodeLabelAtCursor();
void CopyNodeLabelFields(NodeLabel* destination, const NodeLabel* source);
NodeLabel* DuplicateNodeLabelChain(NodeLabel* chain, int count, int* copied);
NodeLabel* SnapshotNodeLabels(int* count);
int RestoreNodeLabels(const NodeLabel* array, int count, NodeLabel** table);
void FreeNodeLabelSnapshot(NodeLabel* array);
void MeasureNodeLabel(const NodeLabel* label, int* width, int* height);
void DrawNodeLabel(const NodeLabel* label);
int SelectNodeLabel(NodeLabel* label);
void DeselectNodeLabel();
void EditNodeLabelText();

// Label Node tool (editing state 3); mode 0 ends, 1 asks for a name, 2 enters the state.
void StartLabelNode(HWND window, int mode);
int HandleLabelToolClick(HWND window, UINT message, LPARAM point);
void BeginLabelPlacement(const NodeLabel* label);
void StartPasteNodeLabel(const NodeLabel* label);
void EndLabelTool();
extern int gPastingLabel;  // the label being placed came from the paste buffer

// One-line text input (INPUT_TEXT_DLG): the text's length, -1 when cancelled, 0 when the dialog
// cannot be shown.
int InputTextDialog(const char* caption, const char* prompt, char* text, int size);
