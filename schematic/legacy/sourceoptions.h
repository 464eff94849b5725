// Independent source parts of older files keep their DC, AC and transient-function settings in
// older arrangements of their option list; these conversions bring them to the current one.
#pragma once

struct PartRecord;

// Widens the options of a source whose option 9 points into the old 10-entry header.
void ExpandLegacySourceOptions(PartRecord* part);
// Format 80 and 85 files of version 8.44 and older: PWL point pairs become point texts.
void ConvertLegacySourceOptions(PartRecord* part);
// Files before 7.00 (5.85 on) and format 70: the old arrangement rebuilt through the source setup.
void UpgradeSourcePartOptions(PartRecord* part);
// Files before 5.85, whose PULSE block holds one text fewer.
void UpgradeSourcePartOptionsV5(PartRecord* part);
