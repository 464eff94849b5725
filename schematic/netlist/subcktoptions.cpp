// The working copy of a circuit block shared by the options dialog and the block symbol commands.
#include "netlist/subcktoptions.h"

#include <cctype>
#include <cstring>

#include "core/messages.h"
#include "core/strings.h"
#include "parts/symbols/symbolrecord.h"
#include "platform/winuser.h"

CircuitBlock gBlockEditCopy;
int gBlockSymbolChanged = 0;
int gHierarchyOptionsMode = 0;

namespace {

bool HeldByABlock(const char* description) {
  for (const CircuitBlock* block = gBlockList; block; block = block->next)
    if (block->description == description) return true;
  return false;
}

void FreeParameters(CircuitBlock* block) {
  if (block->parameters) {
    for (int i = 0; i < block->parameterCount; i++) FreeIfNotNull(block->parameters[i].description);
    FreeIfNotNull(block->parameters);
  }
  block->parameters = nullptr;
  block->parameterCount = 0;
}

}  // namespace

void CopySubcircuitOptions(CircuitBlock* target, const CircuitBlock* source) {
  if (!target || !source || target == source) return;
  size_t i = 0;
  for (; i + 1 < sizeof target->name && source->name[i]; i++)
    target->name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(source->name[i])));
  target->name[i] = 0;
  // A block handing its description over frees the one it held before, unless another block
  // (or the working copy) still points to it.
  if (target->description && target->description != source->description && target != &gBlockEditCopy &&
      target->description != gBlockEditCopy.description) {
    char* old = target->description;
    target->description = nullptr;
    if (!HeldByABlock(old)) FreeIfNotNull(old);
  }
  target->description = source->description;
  target->border = source->border;
  target->autoSymbol = source->autoSymbol;
  FreeParameters(target);
  if (source->parameterCount > 0 && source->parameters) {
    auto* copy = static_cast<SubcircuitParameter*>(
        AllocateMemory(source->parameterCount * static_cast<int>(sizeof(SubcircuitParameter)), 0));
    if (copy) {
      for (int p = 0; p < source->parameterCount; p++) {
        copy[p] = source->parameters[p];
        copy[p].description = source->parameters[p].description ? DuplicateString(source->parameters[p].description)
                                                                 : nullptr;
      }
      target->parameters = copy;
      target->parameterCount = source->parameterCount;
    }
  }
  target->blockSymbol = source->blockSymbol;
  if (!target->ioPins) target->ioPinCount = source->ioPinCount;
}

void FreeBlockEditCopy() {
  FreeParameters(&gBlockEditCopy);
  char* description = gBlockEditCopy.description;
  gBlockEditCopy.description = nullptr;
  if (description && !HeldByABlock(description)) FreeIfNotNull(description);
}

void ResetBlockEditCopy() {
  FreeBlockEditCopy();
  std::memset(&gBlockEditCopy, 0, sizeof gBlockEditCopy);
  gBlockSymbolChanged = 0;
  gHierarchyOptionsMode = 0;
}

void ShowBlockEditSymbolControls(HWND dialog) {
  if (!dialog) return;
  const BOOL manual = IsDlgButtonChecked(dialog, 103) != BST_CHECKED;
  EnableWindow(GetDlgItem(dialog, 106), manual);
  EnableWindow(GetDlgItem(dialog, 108), manual);
  const SymbolRecord* symbol = gBlockEditCopy.blockSymbol;
  SetDlgItemText(dialog, 108, symbol && symbol->symbolFile ? symbol->symbolFile : "");
}
