// The part, user-part, model and symbol commands the editor's menus open, and the model database
// reader's start and end.
#pragma once
#include "platform/wintypes.h"

struct PartRecord;

int ChoosePartToPlace(HWND window, PartRecord* part);
int ChooseAmmeterPart(HWND window);
int ChooseULogicSymbolPart(HWND window);
void EditSelectedPartAttributes(HWND window);
int CreateUserPart(HWND window);
int OpenAndEditUserPart(HWND window);
void ImportModelAsUserPart(HWND window);
void ImportSParameterFile(HWND window);
void ImportIbisModel(HWND window);
void OpenModelFileInTextEditor(HWND window);
void PromptEncryptModelFile(HWND window);
void ShowSymbolUtilities(HWND window);
void WritePartListFile(HWND window);

// The model database reader's start and end and the hand-over file's deletion.
#include "parts/modeldb/modeldb.h"
