// The listing of a SPICE3-family simulator (an XSPICE build, SPICE3, ngspice): its title, date,
// warnings and directives, which data file follows it (a raw or a PROBE file), and its .print
// tables with their Index column.
#pragma once

int ReadXrozadAisting(const char* fileName);
// Reads the open listing (gListingFile) from its start. 0 no data file named and no .PRINT line,
// 1 a raw file follows, 2 a PROBE file, plus 10 for each .PRINT line after the last mention.
int ReadXrozadAistingBody();
// Reads what a listing's result code names: the raw or PROBE file, and the .print tables.
void ReadSpice3DataFiles(int code);
int ReadSpice3PrintTables();
int ReadSpice3PrintTable(char* headerLine);
