// The checks run on a page after it was read and before it is written: damaged lists are cut,
// unusable objects removed and the user told; parts outside the sheet; moved hierarchy files.
#pragma once

// 1 when damage was found that calls for reloading the symbols or the file, else 0.
int CheckPageConsistency();
// Offers to delete each part that lies wholly outside the sheet.
void CheckPartsInsidePage();
// Hierarchy files found only under another name or folder get the path found.
void RelocateHierarchyFiles();
// Sheet extents of a sheet size code (world units): minimum x, minimum y, width, height.
void GetSheetExtents(int sizeCode, int extents[4]);
