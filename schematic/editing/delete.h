// Delete by selection mode and the page's count of disabled objects.
#pragma once

// The "Nothing selected" message, after which the selection is cleared and the sheet redrawn.
void NothingSelected();
// Removes the single selected object of object mode: 1 when there was one.
int DeleteSingleObject();
// Deletes every selected object of every kind; the number deleted.
int DeleteSelectedObjects();
// Counts the disabled parts, wires, junction dots, node labels and texts of the current page into
// gDisabledCount.
int CountDisabledObjects();
