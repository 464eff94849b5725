// SPICE3 and LTspice raw files: text or binary values, real or complex, several plots a file.
#pragma once
#include <cstdio>

int ReadSpice3RawFile(const char* fileName, int takeInfo);
int ReadRawFile(const char* fileName, int takeInfo);
int ReadRawFileLine(std::FILE* file, char* buffer, int size);
// Called after a plot's values were read, before the file is looked at for changes made
// meanwhile (tests write the file there); null in the viewer.
extern void (*gRawValuesReadHook)(const char* fileName);
