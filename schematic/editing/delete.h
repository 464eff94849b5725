// Delete by selection mode and the page's count of disabled objects.
#pragma once

// Deletes every selected object of every kind; the number deleted.
int DeleteSelectedObjects();
// Counts the disabled parts, wires, junction dots, node labels and texts of the current page into
// gDisabledCount.
int CountDisabledObjects();
