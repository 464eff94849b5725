// Entry points of the editing commands that the main window dispatches.
#pragma once
#include "platform/wintypes.h"

// Selection and editing states
void SetSelectionMode(HWND window, int id, int start);
void ClearSelectionAndRedraw();
void EditSelectionAttributes(HWND window);
void StartAreaSelect(int state);
void SetEditStateIdle();
int HandleSelectionClick(HWND window, UINT message, WPARAM keyFlags, LPARAM point);

// Moving, copying, pasting, rotating
void StartMove();
void StartMoveOnly();
void CutSelection();
void CopySelection(HWND window);
void StartPaste(HWND window);
int RotateOrFlipSelection(int id);  // 1 done, 0 not
void CopyPictureToClipboard(HWND window, int id);
void ResetPasteBuffer();
int PasteBufferHasContent();  // 1 while the paste buffer holds an object or a group
void ResetRubberBox();

// Undo
void InitUndoBuffer();
void UndoLastEdit();
void UpdateUndoMenuItem(HMENU menu);

// Delete, enable, disable
void DeleteSelection();
void DisableSelection();
void EnableSelection();
void EnableAllObjects();

// Insert tools (start 1 starts the tool, 0 ends it)
void ControlPartPlacement(HWND window, int start, int id);
void StartInsertWire(HWND window, int start);
void StartInsertJunction(HWND window, int start);
void StartLabelNode(HWND window, int start);
void StartInsertText(HWND window, int start);
void StartInsertTextBox(HWND window, int start);
void StartGraphicsTool(HWND window, int id, int start);
void StartInsertHighlightArea(HWND window, int start);
void StartInsertPicture(HWND window, int start);
void RedoConnections();

// Clipboard, pictures, find, bill of materials, printing
unsigned int RegisterSchematicClipboardFormat();  // the private format's id, 0 when none
int IsSchematicClipboardAvailable();
void PasteFromClipboard(HWND window);
void SaveAsBitmapPicture(HWND window);
void SaveScreenCaptureAs(HWND window);
void SaveAsWmfPicture(HWND window);
void SaveAsEmfPicture(HWND window);
int SaveAsPictureFile(HWND window, int captureFlag, int format);
void StartupGdiplus();
void ShutdownGdiplus();
void ResetFindOptions();
void RunFind(HWND window);
void ExportBillOfMaterials(HWND window);
void PrintSheets(HWND window);
void ShowPrinterSetup();
void FreePrinterDevMode();
